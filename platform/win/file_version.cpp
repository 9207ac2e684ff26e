#include "platform/win/file_version.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

namespace qel::win
{

QString normaliseVersion(const QString &version)
{
    const QStringList parts = version.trimmed().split(QLatin1Char('.'));
    QStringList out;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint n = i < parts.size() ? parts[i].trimmed().toUInt(&ok) : 0;
        out << QString::number(ok ? n : 0);
    }
    return out.join(QLatin1Char('.'));
}

QString fileVersion(const QString &path)
{
    const QString self = QCoreApplication::applicationFilePath();
    const bool isSelf =
        path.isEmpty() || (!self.isEmpty() && QFileInfo(path).canonicalFilePath() ==
                                                  QFileInfo(self).canonicalFilePath());
    if (!isSelf || QCoreApplication::applicationVersion().isEmpty())
        return QStringLiteral("0.0.0.0");
    return normaliseVersion(QCoreApplication::applicationVersion());
}

} // namespace qel::win
