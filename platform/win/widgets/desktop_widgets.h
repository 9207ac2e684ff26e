#pragma once
// The window-system side of platform/win/desktop.h: a QSystemTrayIcon for the tray
// hook and QDesktopServices for help pages, installed when the library loads.

class QSystemTrayIcon;

namespace qel::win
{
// The tray icon the hook shows (null until the first successful show). Main thread only.
QSystemTrayIcon *applicationTrayIcon();
} // namespace qel::win
