#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/hint_form.h"
#include "core/session/qel_ini.h"
#include "platform/vcl/ansi_codec.h"
#include "core/system/socket_owner.h"
#include "core/transport/udp_mess.h"
#include "framework/qel_print.h"
#include "tests/support/foreign_socket.h"
#include "platform/report/report.h"
#include "platform/report/report_expr.h"
#include "platform/report/widgets/report_preview.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/message_box.h"
#include "tests/framework/form_fixture.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPrinter>
#include <QUdpSocket>
#include <QtEndian>

using namespace qelformtest;

namespace
{

const QString kCode = QStringLiteral("IhpChargePrint");

// The print service as the dialog sees it: answers every code but 120 and 121 with the same
// code and "Alive" on the sender's port (unless onPing says otherwise), and records what
// came in and from which port.
struct FakeService {
    QUdpSocket socket;
    QList<qint32> codes;
    QList<QByteArray> bodies;
    QList<quint16> ports;
    // Decides about a ping: true answers it.
    std::function<bool(qint32 code)> onPing;
    FakeService()
    {
        EXPECT_TRUE(socket.bind(QHostAddress::LocalHost, 0));
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] { read(); });
    }
    void send(qint32 code, const QHostAddress &peer, quint16 port)
    {
        QByteArray reply(4, '\0');
        qToLittleEndian<qint32>(code, reply.data());
        socket.writeDatagram(reply + "Alive", peer, port);
    }
    void read()
    {
        while (socket.hasPendingDatagrams()) {
            QByteArray d(int(socket.pendingDatagramSize()), '\0');
            QHostAddress peer;
            quint16 port = 0;
            socket.readDatagram(d.data(), d.size(), &peer, &port);
            const qint32 code = qFromLittleEndian<qint32>(d.constData());
            codes << code;
            bodies << d.mid(4);
            ports << port;
            if (code != psmServer && code != psmJob && (!onPing || onPing(code)))
                send(code, peer, port);
        }
    }
    void drain()
    {
        QCoreApplication::processEvents();
        read();
    }
    // Texts travel in the ANSI code page.
    QJsonObject json(int i) const
    {
        return QJsonDocument::fromJson(qel::ansi::decode(bodies.value(i)).toUtf8()).object();
    }
};

class PrintDialog : public FormServer
{
protected:
    void SetUp() override
    {
        FormServer::SetUp();
        login(QStringLiteral("admin"), QStringLiteral("admin123"));
        session->qelIni()->DelIniKey(QStringLiteral("多选打印"), kCode);
        SetMessageBoxAnswer([this](const QString &, const QString &text, int) {
            boxes << text;
            return 1;
        });
    }
    void TearDown() override
    {
        // Windows own other windows (menus): hold them weakly while deleting.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TfrxDesignView *>(w) || qobject_cast<TfrxPreviewDialog *>(w) ||
                dynamic_cast<TfQelPrint *>(w))
                windows << w;
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        session->qelIni()->DelIniKey(QStringLiteral("多选打印"), kCode);
        client->TCPExecSQL(QStringLiteral("update T_Bas_code_detail set value='0' where "
                                          "classid=36 and code='105'"),
                           QString());
        SetMessageBoxAnswer(nullptr);
        FormServer::TearDown();
    }
    void exec(const QString &sql)
    {
        ASSERT_TRUE(client->TCPExecSQL(sql, QString())) << client->LastError().toStdString();
    }
    void setFlow105(int v)
    {
        exec(QStringLiteral("update T_Bas_code_detail set value='%1' where classid=36 and "
                             "code='105'")
                 .arg(v));
        login(QStringLiteral("admin"), QStringLiteral("admin123"));
    }
    // A style of its own code with n data sources of its own (content for each).
    void addStyle(const QString &code, const QStringList &contents, int type = 0)
    {
        exec(QStringLiteral("insert into t_sys_app_master(id, appcode, code, name, printName, "
                             "DetailPCode, type, orderno) values('%1_1', '%1', '1', '样式%1', "
                             "'住院费用清单.fr3', '%1Sql', %2, 1)")
                 .arg(code)
                 .arg(type));
        for (int i = 0; i < contents.size(); ++i)
            exec(QStringLiteral("insert into t_sys_app_detail(id, code, appCode, name, content, "
                                 "orderno) values('%1Sql_%2', '%2', '%1Sql', 'n', %3, %2)")
                     .arg(code)
                     .arg(i + 1)
                     .arg("'" + QString(contents[i]).replace("'", "''") + "'"));
        ASSERT_TRUE(session->LoadApp_detail());
    }
    TfQelPrint *dialog()
    {
        TfQelPrint *f = GetPrintStyleForm();
        f->m_appPath = qeltest::sourcePath(QStringLiteral("data")) + "/";
        f->um->setQelLocalPort(0);
        f->um->setQelUDPPort(service.socket.localPort());
        return f;
    }
    QString hint() const
    {
        return dm->m_fHintForm ? dm->m_fHintForm->QelHintText().Text().trimmed() : QString();
    }
    FakeService service;
    QStringList boxes;
};

const QString kCharges =
    QStringLiteral("<sql><title>明细</title><value>select itemname 项目, amount 金额 from "
                   "t_inp_charge where pid = #pid#</value></sql>");

} // namespace

TEST_F(PrintDialog, StylesWithTheOperatorsDefault)
{
    TfQelPrint *f = dialog();
    ASSERT_TRUE(f->setAPPCode(kCode));
    EXPECT_EQ(f->GetID(1), QString("IhpChargePrint_1"));
    EXPECT_EQ(f->GetID(2), QString("IhpChargePrint_2"));
    EXPECT_TRUE(f->SG->QelCheckBoxed()); // the receipt may be printed in bulk
    EXPECT_EQ(f->SG->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(f->SG->GetValue("def", "", 1), QString("√"));
    EXPECT_EQ(f->m_printName, QString("住院费用清单.fr3"));
    EXPECT_EQ(f->windowTitle(), QString("打印样式【住院费用清单】"));

    f->SG->setRow(2);
    f->SetDefaultPrint();
    EXPECT_EQ(scalar("select AppMasterID from T_Sys_App_Master_Def where userID=1"),
              QString("IhpChargePrint_2"));
    EXPECT_EQ(f->SG->GetValue("def", "", 1), QString());
    EXPECT_EQ(f->SG->GetValue("def", "", 2), QString("√"));
    ASSERT_TRUE(f->setAPPCode(kCode));
    EXPECT_EQ(f->SG->Row(), 2);
    EXPECT_EQ(f->m_printName, QString("住院费用收据.fr3"));

    // Storing the first style removes the stored row.
    f->SG->setRow(1);
    f->SetDefaultPrint();
    EXPECT_EQ(scalar("select count(*) from T_Sys_App_Master_Def where userID=1"), QString("0"));
    EXPECT_EQ(f->SG->GetValue("def", "", 1), QString("√"));

    EXPECT_TRUE(f->SetDefRow(" 2 "));
    EXPECT_EQ(f->SG->Row(), 2);
    EXPECT_EQ(f->SG->GetValue("def", "", 2), QString("√"));
    EXPECT_FALSE(f->SetDefRow("9"));
    EXPECT_EQ(scalar("select count(*) from T_Sys_App_Master_Def"), QString("0"));
}

TEST_F(PrintDialog, OneStyleHasNoMenuAndNoStyleIsAHint)
{
    addStyle("OneStyle", {kCharges});
    TfQelPrint *f = dialog();
    ASSERT_TRUE(f->setAPPCode("OneStyle"));
    EXPECT_EQ(f->SG->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(f->SG->QelCheckBoxed());
    EXPECT_FALSE(f->setAPPCode("NoSuchCode"));
    EXPECT_EQ(hint(), QString("找不到可打印的信息【NoSuchCode】"));
}

TEST_F(PrintDialog, MissingDataSourceIsAnErrorHint)
{
    exec("insert into t_sys_app_master(id, appcode, code, name, printName, DetailPCode) "
         "values('NoSource_1', 'NoSource', '1', '无数据源', '住院费用清单.fr3', 'NoSuchSql')");
    QPointer<TfQelPrint> f = dialog();
    ASSERT_TRUE(f->setAPPCode("NoSource"));
    int prints = 0;
    f->OnPrintReport = [&](TfrxReport &, const QString &, bool, QString *) { return ++prints, true; };
    f->report(2, QString(), false);
    EXPECT_EQ(prints, 0);
    EXPECT_EQ(hint(), QString("没找到可打印的sql【NoSuchSql】，请更新表结构"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull()); // a hidden dialog closes after a direct report
}

TEST_F(PrintDialog, FirstSourceWithoutRowsPrintsNothingButDesignOpens)
{
    TfQelPrint *f = dialog();
    f->show();
    ASSERT_TRUE(f->setAPPCode(kCode));
    f->AddParam("pid", "NOBODY", false);
    int prints = 0;
    f->OnPrintReport = [&](TfrxReport &, const QString &, bool, QString *) { return ++prints, true; };
    f->report(2, QString(), false);
    EXPECT_EQ(prints, 0);
    f->btnDesignClick();
    TfrxDesignView *design = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TfrxDesignView *>(w))
            design = d;
    ASSERT_NE(design, nullptr);
    EXPECT_TRUE(design->Editor()->toPlainText().contains("住院费用清单"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

TEST_F(PrintDialog, NineSourcesUseEightInBothPaths)
{
    QStringList contents;
    for (int i = 0; i < 9; ++i)
        contents << kCharges;
    addStyle("NineSql", contents);
    TfQelPrint *f = dialog();
    f->show();
    ASSERT_TRUE(f->setAPPCode("NineSql"));
    f->AddParam("pid", "Z2026001", false);
    QStringList sets;
    f->OnPrintReport = [&](TfrxReport &r, const QString &, bool, QString *) {
        for (int i = 0; i < 10; ++i)
            if (r.FindDataSet(QString("A%1").arg(i)))
                sets << QString("A%1").arg(i);
        return true;
    };
    f->report(2, QString(), false);
    EXPECT_EQ(sets.size(), 8);
    EXPECT_EQ(sets.last(), QString("A7"));
    const QJsonObject job = f->BuildPrintJob();
    EXPECT_TRUE(job.contains("Data_A7"));
    EXPECT_FALSE(job.contains("Data_A8"));
    EXPECT_EQ(job.value("Data_UserName_A7").toString(), QString("A7"));
}

TEST_F(PrintDialog, RemembersTheBulkSelectionInLowerCase)
{
    // A code of its own: other tests of this suite may run at the same time on the same
    // settings file.
    const QString code = QStringLiteral("BulkCode");
    for (int i = 1; i <= 3; ++i)
        exec(QStringLiteral("insert into t_sys_app_master(id, appcode, code, name, printName, "
                             "DetailPCode, type, orderno) values('BulkCode_%1', 'BulkCode', "
                             "'%1', 'b%1', 'x.fr3', 'IhpChargePrintSql', 2, %1)")
                 .arg(i));
    TqelINI *ini = session->qelIni();
    ASSERT_NE(ini, nullptr);
    ini->writeIni("多选打印", code, ",BulkCode_2,bulkcode_9", true);
    QPointer<TfQelPrint> f = dialog();
    ASSERT_TRUE(f->setAPPCode(code));
    f->show();
    EXPECT_FALSE(f->SG->GetChecked(1));
    EXPECT_TRUE(f->SG->GetChecked(2));
    EXPECT_FALSE(f->SG->GetChecked(3));
    f->SG->SetChecked(true, 3, false);
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull());
    EXPECT_EQ(ini->readIni("多选打印", code, "", true), QString(",bulkcode_2,bulkcode_3"));
    ini->DelIniKey("多选打印", code);
}

TEST_F(PrintDialog, InProcessPrintWritesOneLogRow)
{
    const QString pdf = qeltest::tempDir() + "/print.pdf";
    TfQelPrint *f = dialog();
    f->show();
    ASSERT_TRUE(f->setAPPCode(kCode));
    f->AddParam("pid", "Z2026001", false);
    f->PrintLog("Z2026001", "住院票据", "出院结算", 2);
    f->OnPrintReport = [&](TfrxReport &r, const QString &, bool, QString *error) {
        if (!r.PrepareReport(error))
            return false;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        if (!frx::PrintPages(*r.PreparedPages(), printer, error))
            return false;
        r.OnAfterPrintReport();
        return true;
    };
    f->act_PrintExecute();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
    EXPECT_GT(QFile(pdf).size(), 1000);
    EXPECT_EQ(scalar("select count(*) from T_MT_Inchange_Log where ExeID='Z2026001'"),
              QString("1"));
    EXPECT_EQ(scalar("select type+'/'+digest+'/'+memo+'/'+sflag+'/'+convert(varchar,opterId) "
                     "from T_MT_Inchange_Log where ExeID='Z2026001'"),
              QString("6/住院票据/出院结算/1/1"));
    // The report saw the default data set and both sources of the style.
    ASSERT_NE(f->Report(), nullptr);
    EXPECT_NE(f->Report()->FindDataSet("D"), nullptr);
    TfrxDataSet *a0 = f->Report()->FindDataSet("A0");
    ASSERT_NE(a0, nullptr);
    // A money column reaches the report as its amounts (50, 28, 76.4, 50), and the
    // template's total adds them exactly.
    QStringList amounts;
    for (a0->RecNo = 0; a0->RecNo < a0->RecordCount(); ++a0->RecNo)
        amounts << frx::ToText(a0->Value("金额"));
    EXPECT_EQ(amounts, (QStringList{"50", "28", "76.4", "50"}));
    QStringList totals;
    for (const auto &page : f->Report()->PreparedPages()->Pages)
        for (const auto &it : page.Items)
            if (it.View && it.View->Name == "Sum")
                totals << it.Text;
    EXPECT_EQ(totals, QStringList{"204.40"});
}

// A source written with a title map (report names over the query's own columns), as the
// preview frame reads it, prints through the dialog too.
TEST_F(PrintDialog, TitleMappedSourcesPrint)
{
    addStyle("Titled", {QStringLiteral("<sql><title>N:日期,F:chargeday;N:项目,F:itemname;"
                                       "N:数量,F:qty;N:金额,F:amount;N:备注,F:nosuch;</title>"
                                       "<value>select chargeday, itemname, qty, amount from "
                                       "t_inp_charge where pid = #pid#</value></sql>"),
                        QStringLiteral("<sql><title fieldflag=\"0\">病人</title><value>select "
                                       "'姓名' name, name value from t_inp_patient where pid = "
                                       "#pid# union all select '住院号', pid from t_inp_patient "
                                       "where pid = #pid#</value></sql>")});
    TfQelPrint *f = dialog();
    f->show();
    ASSERT_TRUE(f->setAPPCode("Titled"));
    f->AddParam("pid", "Z2026001", false);
    QString why;
    int prints = 0;
    f->OnPrintReport = [&](TfrxReport &r, const QString &, bool, QString *error) {
        ++prints;
        const bool ok = r.PrepareReport(error);
        why = error ? *error : QString();
        return ok;
    };
    f->act_PrintExecute();
    EXPECT_EQ(prints, 1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString() << why.toStdString();
    ASSERT_NE(f->Report(), nullptr);
    TfrxDataSet *a0 = f->Report()->FindDataSet("A0");
    ASSERT_NE(a0, nullptr);
    EXPECT_EQ(a0->Fields(), (QStringList{"日期", "项目", "数量", "金额", "备注"}));
    QStringList amounts;
    for (a0->RecNo = 0; a0->RecNo < a0->RecordCount(); ++a0->RecNo) {
        amounts << frx::ToText(a0->Value("金额"));
        EXPECT_FALSE(a0->Value("备注").isValid()) << "a field the query lacks stays empty";
    }
    EXPECT_EQ(amounts, (QStringList{"50", "28", "76.4", "50"}));
}

TEST_F(PrintDialog, QueueOffSendsNothing)
{
    TfQelPrint *f = dialog();
    ASSERT_TRUE(f->setAPPCode(kCode));
    f->AddParam("pid", "Z2026001", false);
    f->OnPrintReport = [](TfrxReport &, const QString &, bool, QString *) { return true; };
    f->show();
    f->act_PrintExecute();
    service.drain();
    EXPECT_TRUE(service.codes.isEmpty());
}

TEST_F(PrintDialog, QueueModeSendsPingServerAndOneJobPerStyle)
{
    setFlow105(1);
    TfQelPrint *f = dialog();
    ASSERT_TRUE(f->setAPPCode(kCode));
    f->AddParam("pid", "Z2026001", false);
    f->qelDefaultDs().setValue("开始时间", "2026-12-01");
    f->show();
    service.drain();
    ASSERT_EQ(service.codes, QList<qint32>({0, 120}));
    const QJsonObject server = service.json(1);
    EXPECT_EQ(server.value("Host").toString(), client->TCPHost());
    EXPECT_EQ(server.value("Port").toInt(), int(client->TCPPort()));

    service.codes.clear();
    service.bodies.clear();
    f->SG->SetChecked(true, 1, false);
    f->SG->SetChecked(true, 2, false);
    f->act_PrintExecute();
    service.drain();
    // Each job is followed by a ping of a code of its own before the next goes.
    ASSERT_EQ(service.codes.size(), 6);
    EXPECT_EQ(service.codes.mid(0, 3), QList<qint32>({0, 120, 121}));
    EXPECT_EQ(service.codes[4], 121);
    EXPECT_GE(service.codes[3], psmReadBack);
    EXPECT_GE(service.codes[5], psmReadBack);
    EXPECT_NE(service.codes[3], service.codes[5]);
    EXPECT_EQ(hint(), QStringLiteral("数据已经成功发送到打印服务队列。"));
    const QJsonObject job = service.json(4);
    QStringList keys = job.keys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"Data_A0", "Data_A1", "Data_D", "Data_UserName_A1",
                                 "Data_UserName_D", "TCPHost", "TCPPort", "path", "printName"}));
    EXPECT_EQ(job.value("printName").toString(), QString("住院费用收据.fr3"));
    EXPECT_EQ(job.value("TCPPort").toInt(), int(client->TCPPort()));
    EXPECT_EQ(job.value("Data_UserName_D").toString(), QString("D"));
    const QJsonObject a0 = job.value("Data_A0").toObject();
    EXPECT_TRUE(a0.value("sql").toString().contains("'Z2026001'"));
    EXPECT_TRUE(a0.value("IsField").toBool());
    EXPECT_FALSE(job.value("Data_A1").toObject().value("IsField").toBool());
    const QJsonObject d = job.value("Data_D").toObject();
    EXPECT_EQ(d.value("开始时间").toString(), QString("2026-12-01"));
    EXPECT_EQ(d.value("pid").toString(), QString("Z2026001"));
    EXPECT_TRUE(d.contains("打印人"));
    EXPECT_EQ(service.json(2).value("printName").toString(), QString("住院费用清单.fr3"));
    setFlow105(0);
}

// A job counts as sent only when the service answers a ping sent after it: it reads in order,
// so then it has read the job while the dialog's socket still held its port.
TEST_F(PrintDialog, AQueuedJobIsSentOnlyWhenThePingAfterItIsAnswered)
{
    // What the service does with each ping that follows a job; a silent one lets the
    // dialog's wait run out.
    enum Reply { Answer, Silent, Announce, CloseThenAnswer };
    const struct {
        const char *name;
        bool shown, bulk;
        std::vector<Reply> replies;
        bool sent;
    } cases[] = {
        {"answered at once", true, false, {Answer}, true},
        {"one more ping answered", true, false, {Silent, Answer}, true},
        {"never answered", true, false, {Silent, Silent}, false},
        {"an announce is no answer", true, false, {Announce, Announce}, false},
        {"hidden dialog, answered", false, false, {Answer}, true},
        {"operator closes the dialog while it waits", true, false, {CloseThenAnswer}, true},
        {"two styles, the second answered", true, true, {Answer, Answer}, true},
        {"two styles, silent after the first", true, true, {Silent, Silent}, false},
    };
    setFlow105(1);
    TimerControl::SetManual(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (dm->m_fHintForm)
            dm->m_fHintForm->QelShowHint(QString(), false, 0);
        QPointer<TfQelPrint> f = dialog();
        ASSERT_TRUE(f->setAPPCode(kCode));
        f->AddParam("pid", "Z2026001", false);
        f->OnPrintReport = [](TfrxReport &, const QString &, bool, QString *) {
            ADD_FAILURE() << "printed in process";
            return true;
        };
        if (c.shown)
            f->show();
        if (c.bulk) {
            f->SG->SetChecked(true, 1, false);
            f->SG->SetChecked(true, 2, false);
        }
        service.drain();
        service.codes.clear();
        service.ports.clear();
        // The wait runs out (the deadline fired as its time would).
        auto runOut = [&] {
            for (TTimer *t : TimerControl::EnabledTimers())
                if (t->parent() == f->um)
                    t->Fire();
        };
        size_t after = 0;
        service.onPing = [&](qint32) {
            if (!service.codes.contains(psmJob))
                return true;  // the queue decision's ping
            const Reply r = after < c.replies.size() ? c.replies[after] : Silent;
            ++after;
            if (r == CloseThenAnswer)
                f->close();  // the window's close button: only the print action is disabled
            if (r == Announce)
                service.send(psmPing, QHostAddress::LocalHost, service.ports.last());
            if (r == Silent)
                runOut();
            return r == Answer || r == CloseThenAnswer;
        };
        // An announce the dialog has read and still waits after runs out too.
        f->um->OnQelDataMess = [&](TkivUDPMess *, qint32 code, TMemoryStream &, const TUDPBinding &) {
            if (code == psmPing && service.codes.contains(psmJob))
                runOut();
        };
        f->act_PrintExecute();
        service.onPing = nullptr;
        EXPECT_EQ(service.codes.count(psmJob), c.bulk && c.sent ? 2 : 1) << "no job twice";
        EXPECT_EQ(after, c.replies.size()) << "pings after the jobs";
        EXPECT_EQ(hint(), c.sent ? QStringLiteral("数据已经成功发送到打印服务队列。")
                                 : QStringLiteral("打印数据没有发送到打印服务队列。"));
        ASSERT_FALSE(f.isNull());
        EXPECT_EQ(f->isVisible(), !c.sent && c.shown) << "closed once sent, open when not";
        if (!c.sent) {
            // A service that wakes later reads the job from a port nobody holds, and drops it.
            EXPECT_EQ(qel::sys::UdpPortOwner(QHostAddress(QHostAddress::LocalHost),
                                             service.ports[service.codes.indexOf(psmJob)]),
                      qel::sys::TPortOwner::Free);
        }
        f->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(f.isNull());
    }
    TimerControl::SetManual(false);
    setFlow105(0);
}

TEST_F(PrintDialog, QueueModeSendsNoJobForABrokenSource)
{
    addStyle("BrokenXml", {"<sql><value>select 1"});
    setFlow105(1);
    TfQelPrint *f = dialog();
    ASSERT_TRUE(f->setAPPCode("BrokenXml"));
    f->show();
    f->act_PrintExecute();
    service.drain();
    EXPECT_FALSE(service.codes.contains(121));
    EXPECT_TRUE(service.codes.contains(120));
    EXPECT_EQ(hint(), QStringLiteral("打印数据没有发送到打印服务队列。")) << "never says it was sent";
    setFlow105(0);
}

// Another user of the workstation holding the service port gets nothing: the dialog turns
// to a service of this user on a port of its own, and says so.
TEST_F(PrintDialog, ServicePortOfAnotherUserGetsNoJob)
{
    qeltest::ForeignUdpSocket squatter;
    if (!squatter.valid())
        GTEST_SKIP() << "a socket of another user needs root";
    setFlow105(1);
    TfQelPrint *f = dialog();
    f->um->setQelUDPPort(squatter.port());
    f->m_pingWait = 0;  // this user's own service is not built here: nobody answers
    f->m_startWait = 0;
    ASSERT_TRUE(f->setAPPCode(kCode));
    f->AddParam("pid", "Z2026001", false);
    int inProcess = 0;
    f->OnPrintReport = [&](TfrxReport &, const QString &, bool, QString *) {
        ++inProcess;
        return true;
    };
    f->show();
    EXPECT_NE(f->um->QelUDPPort(), squatter.port());
    EXPECT_TRUE(hint().contains(QStringLiteral("被其他用户占用"))) << hint().toStdString();
    f->act_PrintExecute();
    QCoreApplication::processEvents();
    EXPECT_EQ(squatter.finish(), 0) << "no ping, no server, no job";
    EXPECT_GT(inProcess, 0) << "printed in this process instead";
    setFlow105(0);
}
