#include "platform/win/service_manager.h"

#include <QProcess>
#include <QRegularExpression>

namespace qel::win
{
namespace
{

const QString Systemctl = QStringLiteral("systemctl");

bool validUnitName(const QString &name)
{
    static const QRegularExpression unit(QStringLiteral("^[A-Za-z0-9:_.\\\\@-]{1,250}$"));
    return !name.startsWith(QLatin1Char('-')) && unit.match(name).hasMatch();
}

QString unitOf(const QString &name)
{
    static const QRegularExpression typed(
        QStringLiteral("\\.(service|socket|timer|target|path|mount)$"));
    return typed.match(name).hasMatch() ? name : name + QStringLiteral(".service");
}

// "Key=Value" lines of one `systemctl show` block.
QString showValue(const QByteArray &block, const char *key)
{
    const QByteArray prefix = QByteArray(key) + '=';
    for (const QByteArray &line : block.split('\n')) {
        if (line.startsWith(prefix))
            return QString::fromUtf8(line.mid(prefix.size())).trimmed();
    }
    return QString();
}

// Program paths of an ExecStart value: "{ path=/usr/bin/x ; argv[]=/usr/bin/x -a ; ... }".
QStringList execPaths(const QString &execStart)
{
    QStringList paths;
    static const QRegularExpression path(QStringLiteral("path=([^;]+);"));
    for (auto it = path.globalMatch(execStart); it.hasNext();)
        paths << it.next().captured(1).trimmed();
    return paths;
}

} // namespace

int RunProcess(const QString &program, const QStringList &arguments, QByteArray &out)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, arguments, QIODevice::ReadOnly);
    if (!p.waitForStarted(5000))
        return -1;
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return -1;
    }
    out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool SystemdUserManagerRuns(const TProcessRunner &run)
{
    QByteArray out;
    return run(Systemctl,
               {QStringLiteral("--user"), QStringLiteral("show"),
                QStringLiteral("--property=Version")},
               out) == 0 &&
           out.startsWith("Version=");
}

quint32 ServiceStateFromShow(const QByteArray &showOutput)
{
    const QString load = showValue(showOutput, "LoadState");
    if (load.isEmpty() || load == QLatin1String("not-found") || load == QLatin1String("error") ||
        load == QLatin1String("bad-setting") || load == QLatin1String("masked"))
        return svcUnknown;
    const QString active = showValue(showOutput, "ActiveState");
    if (active == QLatin1String("active") || active == QLatin1String("reloading"))
        return svcRunning;
    if (active == QLatin1String("activating"))
        return svcStartPending;
    if (active == QLatin1String("deactivating"))
        return svcStopPending;
    if (active == QLatin1String("inactive") || active == QLatin1String("failed"))
        return svcStopped;
    return svcUnknown;
}

TServiceControl SystemdUserServices(TProcessRunner run)
{
    TServiceControl sc;
    sc.query = [run](const QString &name) -> quint32 {
        if (!validUnitName(name))
            return svcUnknown;
        QByteArray out;
        if (run(Systemctl,
                {QStringLiteral("--user"), QStringLiteral("show"),
                 QStringLiteral("--property=LoadState,ActiveState"), QStringLiteral("--"),
                 unitOf(name)},
                out) != 0)
            return svcUnknown;
        return ServiceStateFromShow(out);
    };
    sc.control = [run](const QString &name, bool start) {
        if (!validUnitName(name))
            return false;
        QByteArray out;
        // The caller polls for the outcome, as it does with any service manager.
        return run(Systemctl,
                   {QStringLiteral("--user"), QStringLiteral("--no-block"),
                    start ? QStringLiteral("start") : QStringLiteral("stop"), QStringLiteral("--"),
                    unitOf(name)},
                   out) == 0;
    };
    sc.findByImagePath = [run](const QString &imagePath, TServiceEntry &found) {
        QByteArray list;
        if (run(Systemctl,
                {QStringLiteral("--user"), QStringLiteral("list-unit-files"),
                 QStringLiteral("--type=service"), QStringLiteral("--no-legend"),
                 QStringLiteral("--plain")},
                list) != 0)
            return false;
        QStringList units;
        for (const QByteArray &line : list.split('\n')) {
            const QString unit =
                QString::fromUtf8(line).section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
            // Template units ("x@.service") have no program of their own.
            if (validUnitName(unit) && !unit.contains(QStringLiteral("@.")))
                units << unit;
        }
        if (units.isEmpty())
            return false;
        QByteArray shown;
        if (run(Systemctl,
                QStringList{QStringLiteral("--user"), QStringLiteral("show"),
                            QStringLiteral("--property=Id,Description,ExecStart"),
                            QStringLiteral("--")} +
                    units,
                shown) != 0)
            return false;
        // Blocks of properties are separated by blank lines.
        for (const QByteArray &block : shown.replace("\n\n", "\f").split('\f')) {
            const QStringList paths = execPaths(showValue(block, "ExecStart"));
            for (const QString &path : paths) {
                if (path.compare(imagePath, Qt::CaseInsensitive) != 0)
                    continue;
                QString id = showValue(block, "Id");
                if (id.endsWith(QLatin1String(".service")))
                    id.chop(8);
                // A unit's description is also the name it is shown by.
                found.name = id;
                found.description = showValue(block, "Description");
                found.displayName = found.description.isEmpty() ? id : found.description;
                return true;
            }
        }
        return false;
    };
    return sc;
}

} // namespace qel::win
