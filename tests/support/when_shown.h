#pragma once
// Acting on a modal window from inside the loop that shows it: the first visible widget of
// type T (that accept takes, when given: another one of the type may be open already) gets
// the action once (a zero-time timer looks for it). It need not be a top-level window: a form
// shown modally inside its caption bar is found as well.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace qeltest
{

template <typename T> class WhenShown
{
public:
    explicit WhenShown(std::function<void(T *)> action, std::function<bool(T *)> accept = {})
        : m_action(std::move(action)), m_accept(std::move(accept))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::allWidgets())
                if (auto *f = qobject_cast<T *>(w);
                    f && f->isVisible() && (!m_accept || m_accept(f))) {
                    m_timer.stop();
                    ++shown;
                    m_action(f);
                    return;
                }
        });
        m_timer.start();
    }
    int shown = 0;

private:
    std::function<void(T *)> m_action;
    std::function<bool(T *)> m_accept;
    QTimer m_timer;
};

} // namespace qeltest
