/*
 * Standalone helpers that the transport shares: splitting text into lists, file and folder
 * housekeeping, moving the process's clock offset, and turning version texts into numbers. None of
 * them keeps state of its own. The clock helper changes only the offset read through
 * ClockOffsetMs, not the machine's clock.
 */
#include "core/transport/transport_helpers.h"

#include "platform/vcl/date_time.h"
#include "platform/vcl/string_list.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

void SetDelimitedKeepSpace(const QString &text, TStringList &list, bool deleteEmpty)
{
    // Spaces would otherwise also split items. Swapping them for the marker keeps "a b" as one
    // item, and the Text round trip turns the marker back into spaces.
    static const QString marker = QStringLiteral("^##^");
    QString t = text;
    t.replace(QLatin1Char(' '), marker);
    list.setDelimitedText(t);
    QString back = list.Text();
    back.replace(marker, QStringLiteral(" "));
    list.setText(back);
    if (deleteEmpty) {
        // Going downward keeps Delete from shifting entries that have not been checked yet.
        for (int i = list.Count() - 1; i >= 0; --i)
            if (list[i].isEmpty())
                list.Delete(i);
    }
}

bool ForceFileDirectory(const QString &fileName)
{
    QString name = fileName;
    // With forward slashes, QFileInfo finds the folder of Windows-style names, so "C:\x\f.txt"
    // gives "C:/x".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString dir = QFileInfo(name).path();
    if (dir.isEmpty() || QDir(dir).exists())
        return true;
    return QDir().mkpath(dir);
}

bool SetLocalClock(const QString &dateTimeText)
{
    const QString text = dateTimeText.trimmed();
    if (text.isEmpty())
        return true;  // "now": nothing changes
    TDateTime target = 0;
    if (!TryStrToDateTime(text, target))
        return false;
    // Offset from the machine's clock as the process reads it without any offset.
    const qint64 machineMs =
        static_cast<qint64>(std::llround(Now() * MSecsPerDay)) - ClockOffsetMs();
    const qint64 targetMs = static_cast<qint64>(std::llround(target * MSecsPerDay));
    SetClockOffsetMs(targetMs - machineMs);
    return true;
}

QString GetFileVersionStr(const QString &fileName)
{
    const QString self =
        QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    // An empty name, or the program's own path, asks for this program's version.
    const bool isSelf = fileName.isEmpty() ||
                        (!self.isEmpty() && QFileInfo(fileName).absoluteFilePath() == self);
    if (!isSelf && !QFileInfo::exists(fileName))
        return QStringLiteral("0.0.0.0");
    if (isSelf && QCoreApplication::instance()) {
        // Programs carry their version as the application version, not a resource.
        QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
        bool numeric = !parts.isEmpty() && !parts.first().isEmpty();
        for (const QString &p : parts) {
            bool ok = false;
            p.toUInt(&ok);
            numeric = numeric && ok;
        }
        if (numeric && parts.size() <= 4) {
            while (parts.size() < 4)
                parts.append(QStringLiteral("0"));
            return parts.join(QLatin1Char('.'));
        }
    }
    return QStringLiteral("0.0.0.0");
}

bool BackupToBak(const QString &fileName, QString &message)
{
    if (!QFileInfo::exists(fileName))
        return true;
    const QString bak = fileName + QStringLiteral(".bak");
    // Unlike RotateToBak, a stale .bak that cannot be removed stops here with a message.
    if (QFileInfo::exists(bak) && !QFile::remove(bak)) {
        message = QStringLiteral("删除历史备份文件失败：") + bak;
        return false;
    }
    if (!QFile::rename(fileName, bak)) {
        message = QStringLiteral("备份改名文件失败：") + fileName;
        return false;
    }
    return true;
}

bool RotateToBak(const QString &fileName, QString *error)
{
    if (!QFileInfo::exists(fileName))
        return true;
    const QString bak = fileName + QStringLiteral(".bak");
    // A failed removal is ignored here; the rename that follows then fails and reports it.
    QFile::remove(bak);
    if (!QFile::rename(fileName, bak)) {
        if (error)
            *error = QStringLiteral("备份改名文件失败：") + fileName;
        return false;
    }
    return true;
}

double DataAccessVersionNumber(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return 0;
    // For example, "6.1" gives 6 + 1/10 = 6.1, and a text without a dot gives 0.
    return parts[0].trimmed().toInt() + parts[1].trimmed().toInt() / 10.0;
}

void GetDataAccessVersion(double &number, QString &text)
{
    text.clear();  // no registry of installed data-access components here
    // The text is always empty here, so the number is always 0.
    number = DataAccessVersionNumber(text);
}
