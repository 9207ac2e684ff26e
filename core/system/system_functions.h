#pragma once
// System functions shared by the transport, the grids and the forms: version
// classification, file states and times, folders, the file manager, local messages.
// No state; main thread, except the file functions, which any thread may call.

#include "platform/vcl/date_time.h"
#include "platform/win/os_version.h"

#include <QString>

// Code of a Windows version (1 Windows 95 / NT 4.0 ... 14 Windows 7); 0 when no row
// of the table applies.
int ClassifySysVersion(const qel::win::WindowsVersionInfo &info);
// The running system's code: 0 on Linux, which has no Windows version.
int GetSysVersion();

// False for a missing file; True when the file cannot be opened for reading and writing
// (a file with no write permission is read-only for every user, root included) or a
// process holds it open or mapped.
bool IsFileInUse(const QString &fileName);

// Creation and modification times in local time; False when the file is not found. Where
// the file system keeps no creation time, Created is the modification time.
bool GetFileTimes(const QString &fileName, TDateTime &created, TDateTime &modified);
// Sets the access and modification times to Modified (local time, cut to the two-second
// steps of the DOS date-time form). Both times must lie in the DOS range (1980 to 2107);
// a creation time cannot be set on Linux and is only checked. False when the file cannot
// be opened or a time cannot be converted; never throws.
bool SetFileTimes(const QString &fileName, TDateTime created, TDateTime modified);
// A file time (100 ns steps since 1601-01-01 UTC) as a local date-time.
TDateTime FileTimeToLocalDateTime(qint64 fileTime);

// Makes sure the folder part of the path exists ("\" read as "/"); True when it does.
bool ForceFilePath(const QString &fileName);
// Deletes a file or a whole folder (not to a wastebasket); True on success.
bool DeleteFileOrFolder(const QString &path);
// Shows the file selected in the desktop's file manager.
void ShowFileInExplorer(const QString &fileName);

// Input methods are the desktop's business on Linux: nothing to reset.
void ResetKeyboardLayout();
// N rounds of a 1 ms pause, each followed by processing the application's pending events.
void DelayWithMessages(int n);

// Sends the text in the ANSI code page with a terminating zero byte, data kind 0, to the
// local listener of that name (local_message.h); False when it does not take it.
bool SendCopyDataText(const QString &target, const QString &text);

// Help is plain HTML here. Only for command 258 (the application's help request): the
// help file is helpFile, a program-folder path ("help\optlog.htm"), or the main form's
// help file when empty; with both it and the topic present, the topic opens in the
// desktop's handler (platform/win/desktop.h): "page.htm#anchor" names a page beside the
// help file, any other topic is an anchor in the help file. False with the reason when
// nothing was opened.
bool ShowHtmlHelpTopic(const QString &helpFile, int command, const QString &topic,
                       QString *error = nullptr);
// The main form's help file (any absolute or program-folder path); empty at start.
QString MainHelpFile();
void SetMainHelpFile(const QString &path);
