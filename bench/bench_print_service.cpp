// The print service end to end: 100 one-page receipt tasks sent back to back over local UDP,
// each printed to a PDF file by the service's worker with data from the stand-in server,
// against running the same query and TQelFrxHelper::report to PDF in this process.
// One figure: the ratio of the mean times per task. Goal: at most 1.5.
#include "bench/bench_widgets.h"
#include "core/data/qel_recordset_db.h"
#include "core/transport/tcp_client.h"
#include "framework/frx_helper.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "platform/report/report.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/string_list.h"
#include "tests/support/source_paths.h"
#include "tools/printsvc/print_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace qel::printsvc;

namespace
{

constexpr int Tasks = 100;
const QString kSql = QStringLiteral(
    "select itemname 项目, qty 数量, amount 金额 from t_inp_charge where pid = 'Z2026001' order by id");

QJsonObject variables()
{
    return {{"医院名称", "演示医院"}, {"姓名", "张三"},       {"票号", "P0001"},
            {"日期", "2026-12-01"},   {"打印人", "管理员"}, {"打印时间", "2026-12-01 08:00:00"}};
}

int pdfCount(const QString &dir)
{
    return int(QDir(dir).entryList({QStringLiteral("*.pdf")}, QDir::Files).size());
}

// The same work in this process: the query, the record set, the report to PDF.
double inProcessMs(quint16 serverPort, const QString &dir, QString *error)
{
    TkivTCPClient client;
    client.QelShowWaitForm = false;
    client.SetHostPort(QStringLiteral("127.0.0.1"), serverPort);
    if (!client.SyncConnected(5000)) {
        *error = QStringLiteral("no connection");
        return 0;
    }
    TQelFrxHelper helper;
    helper.setpath(QDir(QCoreApplication::applicationDirPath()).filePath("reports") + "/");
    helper.setHsName(QString());
    helper.InitRepDataList(RecordSetCount, QStringLiteral("A"), QStringLiteral("D"));
    helper.OnPrintReport = PdfPrintHook(dir);
    TADOQuery query;
    TfrxReport report;
    QElapsedTimer clock;
    for (int i = 0; i <= Tasks; ++i) {
        if (i == 1)  // the first task warms up, as on the service's side
            clock.start();
        helper.setFrxDateEnabled();
        helper.DefDsList().Clear();
        CopyJsonPairsToList(variables(), helper.DefDsList());
        if (!client.OpenSQL(kSql, &query, QStringLiteral("bench"), false)) {
            *error = QStringLiteral("query failed");
            return 0;
        }
        helper.GetQelRepData(0)->setQelEnabled(true);
        TQelRecordsetDB rows(query.Recordset());
        helper.GetQelRepData(0)->UpdateData(rows, true);
        helper.setQelPrintFile(QStringLiteral("收据.fr3"));
        helper.SetReportDataSet(&report, true);
        TStringList logs;
        if (!helper.report(2, &report, &logs)) {
            *error = logs.Text();
            return 0;
        }
    }
    return double(clock.elapsed()) / Tasks;
}

void BM_PrintServiceAgainstInProcess(benchmark::State &state)
{
    qel::appserver::QelAppServerOptions o;
    o.port = 0;
    o.demoDir = qeltest::sourcePath(QStringLiteral("peers/appserver/demo"));
    o.logLevel = qel::appserver::ServerLogLevel::Error;
    qel::appserver::QelAppServer server(o);
    if (!server.start()) {
        state.SkipWithError("server did not start");
        return;
    }
    QTemporaryDir serviceDir, referenceDir;
    QJsonObject task{{"printName", "收据.fr3"},
                     {"TCPHost", "127.0.0.1"},
                     {"TCPPort", int(server.port())},
                     {"Data_D", variables()},
                     {"Data_A0", QJsonObject{{"sql", kSql}, {"IsField", true}}}};
    QByteArray datagram(4, '\0');
    qToLittleEndian<qint32>(smTask, datagram.data());
    datagram += qel::ansi::encode(QString::fromUtf8(QJsonDocument(task).toJson(QJsonDocument::Compact)));

    for (auto _ : state) {
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        TReportServiceOptions options;
        options.port = probe.localPort();
        probe.close();
        options.announcePort = 0;
        options.settings.pdfFolder = serviceDir.path();
        TQelReportService service(options);
        if (!service.Start()) {
            state.SkipWithError("service did not listen");
            return;
        }
        // One warm-up task, so that both sides measure a connected client and a loaded font.
        // The sending socket stays open: the service reads who holds it before it takes a
        // datagram (a closed one counts as another user's).
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(options.port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        auto sendAll = [&](int n) {
            std::thread sender([&] {
                for (int i = 0; i < n; ++i)
                    ::sendto(fd, datagram.constData(), size_t(datagram.size()), 0,
                             reinterpret_cast<sockaddr *>(&to), sizeof to);
            });
            sender.join();
        };
        // A print is done when its success line reaches this thread (after its file).
        int printed = 0;
        service.Log().OnLine = [&](const QString &line) {
            if (line.endsWith(QStringLiteral("]成功。")))
                ++printed;
        };
        QTimer limit;
        limit.setSingleShot(true);
        bool late = false;
        QObject::connect(&limit, &QTimer::timeout, [&] { late = true; });
        auto waitFor = [&](int files) {
            limit.start(120000);
            while (printed < files && !late)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return printed >= files && pdfCount(serviceDir.path()) >= files;
        };
        sendAll(1);
        if (!waitFor(1)) {
            const QStringList lines = service.Log().Lines();
            state.SkipWithError(("the warm-up task was not printed: " +
                                 lines.mid(std::max<qsizetype>(0, lines.size() - 3)).join(" / "))
                                    .toUtf8()
                                    .constData());
            return;
        }
        QElapsedTimer clock;
        clock.start();
        sendAll(Tasks);
        if (!waitFor(Tasks + 1)) {
            state.SkipWithError(QStringLiteral("only %1 of %2 tasks printed")
                                    .arg(pdfCount(serviceDir.path()) - 1)
                                    .arg(Tasks)
                                    .toUtf8()
                                    .constData());
            return;
        }
        const double serviceMs = double(clock.elapsed()) / Tasks;
        QString error;
        const double referenceMs = inProcessMs(server.port(), referenceDir.path(), &error);
        if (referenceMs <= 0) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        state.counters["service_ms_per_task"] = serviceMs;
        state.counters["in_process_ms_per_task"] = referenceMs;
        state.counters["ratio"] = serviceMs / referenceMs;
        state.counters["goal_ratio"] = 1.5;
    }
}

BENCHMARK(BM_PrintServiceAgainstInProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}
