#pragma once
// Start with the desktop session: XDG autostart entries in <config>/autostart/.

#include <QString>
#include <QStringList>

namespace qel::win
{

// <config>/autostart, following XDG_CONFIG_HOME.
QString autostartFolder();

// The program of the entry named runName; empty when there is none or the name is unsafe.
QString readAutoRunValue(const QString &runName);

// Writes (isAutoRun) or removes the entry; program empty means the running program.
// Names that are not plain file names are refused. False with the reason on failure;
// removing a missing entry succeeds.
bool setAutoRun(const QString &runName, bool isAutoRun, const QString &program = QString(),
                QString *error = nullptr);

// Exec= value of a desktop entry: the arguments quoted and escaped so that a launcher
// gets them back unchanged, and the reverse.
QString desktopExecValue(const QStringList &arguments);
QStringList parseDesktopExecValue(const QString &value);

} // namespace qel::win
