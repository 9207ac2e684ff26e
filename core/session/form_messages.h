#pragma once
// The types of form messages (TQelfmMess::iMessType) between module windows and the host
// window, one line of meaning each. The host answers 1 when it handled a message, -1 when
// it could not, 0 when the type is not its own.

#include <QtGlobal>

namespace qel::fmmess
{

// To the host: push sValue to the other clients (iPrivilegeID 1: to this client too).
inline constexpr qint32 kPushText = 2;
// To the host: the last pushed text of the key sValue into sOut (iPrivilegeID 1: clear it);
// to a window: pushed texts arrived, read the keys it follows.
inline constexpr qint32 kPushedText = 3;
// To the host: restart the count to the next delivery of pushed texts.
inline constexpr qint32 kRestartPushTimer = 4;
// To the host: open the window of iPrivilegeID (value sValue) in its tab and activate it.
inline constexpr qint32 kOpenTab = 5;
// To the host: as kOpenTab without activating the tab.
inline constexpr qint32 kOpenTabQuietly = 6;
// To the host: 1 when the sender is the active tab of the active main window.
inline constexpr qint32 kIsActiveTab = 7;
// To the host: the window of iPrivilegeID (opened when needed) into outPr.
inline constexpr qint32 kWindowOf = 8;
// To the host: disable the main window for iPrivilegeID ms (-120 enables it, -123 locks).
inline constexpr qint32 kDisableMain = 9;
// To the host: sValue into the push window's grid.
inline constexpr qint32 kPushGrid = 10;
// To the host: sValue into the status bar.
inline constexpr qint32 kStatusText = 11;
// To the host: reload the code lists (iPrivilegeID 0) or the data dictionary (otherwise).
inline constexpr qint32 kReloadCache = 12;
// To the host: the menu items under iPrivilegeID (sValue) into the menu outPr.
inline constexpr qint32 kLoadMenu = 13;
// To the host: the field sValue of the privilege iPrivilegeID back into sValue.
inline constexpr qint32 kPrivilegeInfo = 14;
// To the host: rebuild the modules' navigation.
inline constexpr qint32 kReloadNavigation = 8019801;
// To a window: a request handed over by another window (sValue: the window's own protocol);
// the answer comes back in sValue or sOut.
inline constexpr qint32 kHandValue = 301;
// To the host: show the system messages (iPrivilegeID 2: open the announcements).
inline constexpr qint32 kSystemMessages = 305;

} // namespace qel::fmmess
