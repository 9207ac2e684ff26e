#pragma once
// The window shown while a request waits longer than ShowWaitTime. The headless core
// knows only this interface; the widget library supplies the window.

#include <QString>
#include <functional>
#include <memory>

class IWaitWindow
{
public:
    virtual ~IWaitWindow() = default;
    virtual void ShowWait(const QString &text) = 0;
    virtual void HideWait() = 0;
    virtual bool Visible() const = 0;
};

using TWaitWindowFactory = std::function<std::unique_ptr<IWaitWindow>()>;
// The process's factory; empty (the default) shows nothing.
void SetWaitWindowFactory(TWaitWindowFactory factory);
std::unique_ptr<IWaitWindow> CreateWaitWindow();
