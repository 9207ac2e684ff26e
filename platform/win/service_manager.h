#pragma once
// Services of the system on Linux: systemd user units, controlled through
// `systemctl --user` with fixed argument lists (no shell). The state numbers are the
// Windows service states the callers compare.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// Service states as callers compare them.
enum TServiceState : quint32 {
    svcUnknown = 0,
    svcStopped = 1,
    svcStartPending = 2,
    svcStopPending = 3,
    svcRunning = 4,
};

// A service found by its program path.
struct TServiceEntry {
    QString name, displayName, description;
};

// The service manager behind CtrlService, GetServiceStatus and GetRegByImagePath.
// Empty functions mean the manager cannot do that.
struct TServiceControl {
    // Current state; svcUnknown when the service cannot be opened or queried.
    std::function<quint32(const QString &name)> query;
    // Asks the service to start (true) or stop (false) without waiting; false when refused.
    std::function<bool(const QString &name, bool start)> control;
    // The service whose program is imagePath (letter case ignored); false when none.
    std::function<bool(const QString &imagePath, TServiceEntry &found)> findByImagePath;
    // One pause between polls (1000 ms); tests replace it.
    std::function<void(int ms)> sleep;
};

namespace qel::win
{

// Runs a program with arguments and no shell; answers its exit code (-1 when it could
// not run) and fills its standard output.
using TProcessRunner =
    std::function<int(const QString &program, const QStringList &arguments, QByteArray &out)>;

// A runner on QProcess with a time limit of 10 s.
int RunProcess(const QString &program, const QStringList &arguments, QByteArray &out);

// True when a systemd user manager answers.
bool SystemdUserManagerRuns(const TProcessRunner &run = RunProcess);

// The manager on `systemctl --user`. Service names become units "<name>.service"
// unless they name a unit type already; names outside systemd's unit-name characters
// are refused (answered as unknown services).
TServiceControl SystemdUserServices(TProcessRunner run = RunProcess);

// State of a unit from `systemctl show` output (LoadState, ActiveState lines).
quint32 ServiceStateFromShow(const QByteArray &showOutput);

} // namespace qel::win
