#pragma once
// Shell helpers: removing files and folders, showing a file in the file manager.

#include <QString>
#include <QStringList>

namespace qel::win
{

// Removes a file, a symbolic link or a whole folder. Refuses an empty path and the root
// folder. False with the reason when anything is left.
bool removeFileOrFolder(const QString &path, QString *error = nullptr);

// The program and arguments that show the file selected in the desktop's file manager:
// the freedesktop file-manager call over the session bus when dbus-send is installed,
// else the default opener on the file's folder. Arguments are passed without a shell.
struct ShellCommand {
    QString program;
    QStringList arguments;
};
ShellCommand fileManagerCommand(const QString &path);

// Starts that command detached; false with the reason when it cannot be started.
bool showInFileManager(const QString &path, QString *error = nullptr);

} // namespace qel::win
