// qelprobe: checks a workstation. The program files its check file lists, the application
// server's answer and the findings of the check file's queries on the server.
//
//   qelprobe [" IP:<address>,端口:<port>,"]
//
// The client passes the server it uses as the first argument; started by hand, the
// address and port are typed in.

#include "platform/vcl/safe_path.h"
#include "tools/probe/widgets/probe_window.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("软件检测"));
    const QStringList args = QCoreApplication::arguments();
    qel::probe::TfMain window(qel::path::ProgramDir(), args.value(1));
    window.show();
    return app.exec();
}
