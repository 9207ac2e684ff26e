#pragma once
// A small shown form for the edit tests and keys sent as a user types them.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace edittest
{

// A window that is shown and active, so focus moves and focus events happen.
class Form : public QWidget
{
public:
    Form()
    {
        resize(400, 300);
        show();
        activateWindow();
        QApplication::processEvents();
    }
};

inline QWidget *focused()
{
    return QApplication::focusWidget();
}

// Press goes to the focused control, release to whichever has the focus then (a control
// that moved the focus on key-down must not see the release).
inline void typeKey(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(focused(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(focused(), &release);
}

inline void typeEnter(Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    typeKey(Qt::Key_Return, mods, QStringLiteral("\r"));
}

// Characters as key events carrying text (works for Chinese too).
inline void typeText(const QString &text)
{
    for (QChar c : text)
        typeKey(c.isDigit() ? Qt::Key(Qt::Key_0 + c.digitValue()) : Qt::Key_unknown, Qt::NoModifier,
                QString(c));
}

inline void focusOn(QWidget *w)
{
    w->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
}

} // namespace edittest
