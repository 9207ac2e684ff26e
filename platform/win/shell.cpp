#include "platform/win/shell.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace qel::win
{

bool removeFileOrFolder(const QString &path, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.trimmed().isEmpty())
        return fail(QStringLiteral("empty path"));
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink() && QDir(info.absoluteFilePath()).isRoot())
        return fail(QStringLiteral("refusing to remove the root folder"));
    if (!info.exists() && !info.isSymLink())
        return fail(QStringLiteral("not found: ") + path);
    if (info.isDir() && !info.isSymLink()) {
        QDir dir(info.absoluteFilePath());
        if (!dir.removeRecursively() || dir.exists())
            return fail(QStringLiteral("could not remove folder: ") + path);
        return true;
    }
    if (!QFile::remove(info.absoluteFilePath()))
        return fail(QStringLiteral("could not remove file: ") + path);
    return true;
}

ShellCommand fileManagerCommand(const QString &path)
{
    const QFileInfo info(path);
    const QString dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (!dbusSend.isEmpty()) {
        // dbus-send splits array items at commas.
        QString url = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
        url.replace(QLatin1Char(','), QLatin1String("%2C"));
        return {dbusSend,
                {QStringLiteral("--session"), QStringLiteral("--type=method_call"),
                 QStringLiteral("--dest=org.freedesktop.FileManager1"),
                 QStringLiteral("/org/freedesktop/FileManager1"),
                 QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                 QStringLiteral("array:string:") + url, QStringLiteral("string:")}};
    }
    return {QStringLiteral("xdg-open"), {info.absolutePath()}};
}

bool showInFileManager(const QString &path, QString *error)
{
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("empty path");
        return false;
    }
    const ShellCommand cmd = fileManagerCommand(path);
    if (!QProcess::startDetached(cmd.program, cmd.arguments)) {
        if (error)
            *error = QStringLiteral("could not start ") + cmd.program;
        return false;
    }
    return true;
}

} // namespace qel::win
