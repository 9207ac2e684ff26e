#include "platform/vcl/safe_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace qel::path {

bool SplitRelative(const QString &path, QStringList &parts)
{
    parts.clear();
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;  // NUL cuts names, CR/LF/TAB forge lines of listings
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.startsWith(QLatin1Char('/')))
        return false;
    if (p.size() >= 2 && p[1] == QLatin1Char(':'))
        return false;  // drive letter
    for (const QString &part : p.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QString t = part.trimmed();
        if (t == QLatin1String("."))
            continue;
        // Windows ignores trailing dots and blanks, so "..." or ".. " would climb too.
        QString bare = t;
        while (bare.endsWith(QLatin1Char('.')) || bare.endsWith(QLatin1Char(' ')))
            bare.chop(1);
        if (t == QLatin1String("..") || (bare.isEmpty() && !t.isEmpty()) ||
            part.contains(QLatin1Char(':')))
            return false;
        parts << part;
    }
    return true;
}

QString ResolveUnder(const QString &baseDir, const QString &relativePath)
{
    QStringList parts;
    if (!SplitRelative(relativePath, parts))
        return QString();
    QString current = QDir::cleanPath(baseDir);
    for (const QString &part : parts) {
        QDir dir(current);
        QString next = dir.filePath(part);
        if (!QFileInfo::exists(next) && dir.exists()) {
            const QStringList entries =
                dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString &e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    next = dir.filePath(e);
                    break;
                }
            }
        }
        current = next;
    }
    return current;
}

QString ConfinedPath(const QString &baseDir, const QString &relativePath)
{
    const QString path = ResolveUnder(baseDir, relativePath);
    if (path.isEmpty())
        return QString();
    const QString base = QDir::cleanPath(baseDir);
    if (path == base)
        return path;
    if (!path.startsWith(base + QLatin1Char('/')))
        return QString();
    // lstat each part: a link is refused wherever it sits, so a dangling one cannot be
    // written through and a later one cannot be swapped in under a checked parent.
    qsizetype at = base.size();
    while (at < path.size()) {
        const qsizetype next = path.indexOf(QLatin1Char('/'), at + 1);
        const QString part = path.left(next < 0 ? path.size() : next);
        struct stat st;
        if (::lstat(QFile::encodeName(part).constData(), &st) != 0)
            break;  // what does not exist yet cannot be a link
        if (S_ISLNK(st.st_mode))
            return QString();
        if (next < 0)
            break;
        at = next;
    }
    return path;
}

QString ProgramDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

bool IsInside(const QString &baseDir, const QString &path)
{
    QString base = QDir::cleanPath(QDir(baseDir).absolutePath());
    QString p = QDir::cleanPath(QDir(baseDir).absoluteFilePath(path));
    return p == base || p.startsWith(base + QLatin1Char('/'));
}

}  // namespace qel::path
