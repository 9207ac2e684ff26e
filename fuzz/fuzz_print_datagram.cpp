// A datagram as the print service receives it: the code and the ANSI body go through the
// service's handler (server message, task queue, ping), and the body is read as the worker
// reads a task. Inputs stay within the messenger's bound of 64,000 bytes.
#include "core/transport/udp_mess.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/string_list.h"
#include "tools/printsvc/print_service.h"
#include "tools/printsvc/print_task.h"

#include <QCoreApplication>
#include <QtEndian>
#include <cstddef>
#include <cstdint>

using namespace qel::printsvc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_print_datagram";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // Not started: nothing listens, no worker runs, and no answer can leave (port 0).
    static TQelReportService *service = [] {
        TReportServiceOptions o;
        o.port = 0;
        o.announcePort = 0;
        o.programDir = QStringLiteral("/nonexistent");
        o.maxWaiting = 8;
        return new TQelReportService(o);
    }();
    if (size < 4 || size > size_t(TkivUDPMess::MaxDatagram))
        return 0;
    const QByteArray datagram(reinterpret_cast<const char *>(data), qsizetype(size));
    const qint32 code = qFromLittleEndian<qint32>(datagram.constData());
    const QByteArray body = datagram.mid(4);
    service->HandleDatagram(code, body, TUDPBinding{QHostAddress(QHostAddress::LocalHost), 0});
    if (service->Worker().WaitingCount() > 8)
        __builtin_trap();

    TPrintTask task;
    if (ParsePrintTask(qel::ansi::decode(body), task)) {
        // A batch never holds more statements than the task has members.
        if (task.sqls.size() > body.size())
            __builtin_trap();
        TStringList variables;
        CopyJsonPairsToList(task.dataD, variables);
        if (variables.Count() > task.dataD.size())
            __builtin_trap();
        IsPlainFileName(task.printName);
    }
    TServerParam server;
    ParseServerParam(qel::ansi::decode(body), server);
    service->Worker().ClearTask();
    QCoreApplication::processEvents();
    return 0;
}
