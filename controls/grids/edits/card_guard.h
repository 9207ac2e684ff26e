#pragma once
// Guard of card-number edits: a card reader types a whole number within a few
// milliseconds, so a text that is still short 300 ms after the first key of a burst was
// typed by hand (or cut off) and is cleared.

#include "platform/vcl/timer.h"

#include <QString>
#include <functional>

class TCardGuard
{
public:
    // text answers the edit's current text; clear empties it.
    TCardGuard(std::function<QString()> text, std::function<void()> clear);

    // Every key-down of a card-style edit: starts the timer unless it already runs.
    void KeyDown();

    int MinLength() const { return m_minLength; }
    void setMinLength(int n) { m_minLength = n; }
    TTimer &Timer() { return m_timer; }

private:
    void fire();

    std::function<QString()> m_text;
    std::function<void()> m_clear;
    int m_minLength = 5;
    TTimer m_timer;
};
