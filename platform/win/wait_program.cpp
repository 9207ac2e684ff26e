#include "platform/win/wait_program.h"

#include <QProcess>

namespace qel::waitprogram
{

bool StartDetached(const QString &program, const QStringList &args, const QString &dir,
                   qint64 *pid)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setWorkingDirectory(dir);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    return p.startDetached(pid);
}

} // namespace qel::waitprogram
