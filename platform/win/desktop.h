#pragma once
// Desktop services that need the window system: the notification-area icon and opening
// help pages. The headless library only holds the hooks; the widget library installs
// the real handlers (platform/win/widgets/desktop_widgets.cpp) when it loads. Without
// them both answer false.

#include <QString>
#include <QUrl>
#include <functional>

namespace qel::win
{

// add: shows the application's icon with the tip; remove (add false): takes it away.
// Answers whether the desktop has a notification area that took the request.
using TTrayHandler = std::function<bool(bool add, const QString &tip)>;
void setTrayHandler(TTrayHandler handler);
bool showTrayIcon(const QString &tip);
bool removeTrayIcon();

// Opens a local help page (with its anchor as the URL fragment) in the desktop's
// handler for it; false when none took it.
using TUrlOpener = std::function<bool(const QUrl &url)>;
void setHelpOpener(TUrlOpener opener);
bool openHelpUrl(const QUrl &url);

} // namespace qel::win
