#include "platform/win/widgets/desktop_widgets.h"

#include "platform/win/desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QStyle>
#include <QSystemTrayIcon>

namespace qel::win
{
namespace
{

QPointer<QSystemTrayIcon> g_trayIcon;

bool trayRequest(bool add, const QString &tip)
{
    if (!add) {
        if (!g_trayIcon)
            return false;
        g_trayIcon->hide();
        return true;
    }
    if (!qApp || !QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    if (!g_trayIcon) {
        // Owned by the application object, so it goes away with it.
        g_trayIcon = new QSystemTrayIcon(qApp);
    }
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    g_trayIcon->setIcon(icon);
    g_trayIcon->setToolTip(tip.left(127));
    g_trayIcon->show();
    return true;
}

[[maybe_unused]] const bool g_installed = [] {
    setTrayHandler(trayRequest);
    setHelpOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); });
    return true;
}();

} // namespace

QSystemTrayIcon *applicationTrayIcon()
{
    return g_trayIcon;
}

} // namespace qel::win
