#include "platform/vcl/safe_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace qel::path {

bool SplitRelative(const QString &path, QStringList &parts)
{
    parts.clear();
    if (path.contains(QChar(0)))
        return false;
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
