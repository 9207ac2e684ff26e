#include "platform/win/widgets/keyboard_layout.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>

namespace qel::win
{
namespace
{

QString &activeLayout()
{
    static QString layout;
    return layout;
}

std::function<void(const QString &)> &observer()
{
    static std::function<void(const QString &)> f;
    return f;
}

} // namespace

QString GetKeyboardLayout()
{
    if (activeLayout().isEmpty() && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::inputMethod()->locale().name();
    return activeLayout().isEmpty() ? DefaultKeyboardLayout() : activeLayout();
}

QString DefaultKeyboardLayout()
{
    return QLocale::system().name();
}

void ActivateKeyboardLayout(const QString &layout)
{
    activeLayout() = layout;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
    if (observer())
        observer()(layout);
}

void SetKeyboardLayoutObserver(std::function<void(const QString &)> f)
{
    observer() = std::move(f);
}

} // namespace qel::win
