// The hospital-wide settings window on the stand-in server: loading every encoding, the save
// as one transaction (class 2 replaced, daily tasks, the charging switch, payment memos),
// its refusals, and the payment key kept out of every log.

#include "core/transport/log_thread.h"
#include "core/transport/qel_stream.h"
#include "modules/master/settings/sys_set.h"
#include "tests/core/sql/qstring_printer.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/demo_server.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>

using namespace qel::master;
using qelmastertest::MasterWindowTest;

namespace
{

// WeChat Pay merchant wx0001 with the API key "K3y-Secret-0042", packed as the payment
// dialog reads it.
const char *const kGoldenWeChatMemo =
    "eF6rVnIsKPB0UbJSKq8wMDAwVNJR8k3OAAsYWloCRYDAEigIVOWdWgkU9Tau1A1OTS5KLdE1MDAxAkoFpOa6ZeakAu"
    "WSU4tKYmLKK+JBDL2C1FygLFAXumx2aiVUMqAoP6U0ucQpPwVk9PWFV3Ztv3j5sFItALgxMUQ=";
// The clear key the WeChat AppKey edit is expected to show after loading the packed memo; the log
// checks search every collected line for this exact text, so any line that contains it counts as a
// leak.
const char *const kGoldenKey = "K3y-Secret-0042";

class SysSetTest : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        // The base SetUp must succeed first; returning on a fatal failure keeps the SQL below from
        // running when the base SetUp has already failed.
        MasterWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // With class 2 emptied, every code a test does not seed has no row, which the load test
        // relies on for its "missing" cases (54, 9, 97, 53).
        exec(QStringLiteral("delete from T_Bas_code_detail where classid = 2"));
        // Leaves the save's p_AddTask calls as the only tasks, so the task checks and the final
        // count of one in the procedure test see nothing from earlier runs.
        exec(QStringLiteral("delete from T_Sys_Task"));
        // Both payment switches off hide the payment tab, so saves in the other tests need no
        // payment edits filled.
        payRows(QStringLiteral("0"), QStringLiteral("0"));
        // Automatic charging off, so that three missing times (all "now") may be saved.
        setting(40, QStringLiteral("1"));
        // The window shows this address in the application server edits when their stored values
        // are empty.
        session->m_sIP = QStringLiteral("127.0.0.1");
        session->m_iPort = 7788;
    }
    // Replaces a class 2 row with a delete followed by an insert, so seeding the same code twice
    // still leaves one row. The name 'x' is expected to be rewritten by a save (see code 59 in the
    // replace test). The ASSERT_TRUE only returns from this helper, not from the calling test.
    void setting(int code, const QString &value)
    {
        exec(QStringLiteral("delete from T_Bas_code_detail where classid = 2 and code = '%1'")
                 .arg(code));
        ASSERT_TRUE(exec(QStringLiteral("insert into T_Bas_code_detail(classid, code, name, value) "
                                        "values (2, '%1', 'x', '%2')")
                             .arg(code)
                             .arg(value)));
    }
    // Flow parameters 103 and 104 with their switch values (memos kept or set).
    void payRows(const QString &weChat, const QString &ali, const QString &weChatMemo = QString())
    {
        // Always rewrites both rows 103 and 104 together. The Alipay memo is always stored empty;
        // the WeChat memo defaults to empty.
        exec(QStringLiteral("delete from T_Bas_code_detail where classid = 36 and code in "
                            "('103', '104')"));
        // arg(weChat, weChatMemo, ali) fills %1, %2 and %3 in that order, so the WeChat switch,
        // the WeChat memo and the Alipay switch land in the value, memo and value columns.
        exec(QStringLiteral("insert into T_Bas_code_detail(classid, code, name, value, memo) "
                            "values (36, '103', '微信支付', '%1', '%2'), "
                            "(36, '104', '支付宝支付', '%3', '')")
                 .arg(weChat, weChatMemo, ali));
    }
    // The transport's log lines and error details, as the main window writes them to the log.
    void collectTransportLog()
    {
        // Replaces the client's logging and error callbacks, so every transport line written after
        // this call lands in transportLog. Error brief and detail are joined with '|' so one
        // search covers both.
        client->OnLogging = [this](TkivTCPClient *, const QString &line) { transportLog << line; };
        client->OnTCPError = [this](TkivTCPClient *, const QString &brief, const QString &detail,
                                    int) { transportLog << brief + QLatin1Char('|') + detail; };
    }
    // Grows for the whole test; nothing clears it between saves.
    QStringList transportLog;
    // Opens the window the way the module does, with mode 0 and the window's own privilege. EXPECT
    // rather than ASSERT, so a failed initFm still hands back the window for the test to inspect.
    std::unique_ptr<TfSysSet> open()
    {
        auto w = std::make_unique<TfSysSet>();
        EXPECT_TRUE(w->initFm(0, QString(), TfSysSet::PrivilegeID));
        show(w.get());
        return w;
    }
    // Clicks the real button rather than calling the save directly; settle() lets the save finish,
    // so hintText() and the database hold its outcome.
    void save(TfSysSet *w)
    {
        QTest::mouseClick(w->btnSave, Qt::LeftButton);
        settle();
    }
    QString stored(int code)
    {
        // isnull maps a NULL value to ''. The tests also expect '' for a row that a save removed,
        // as with code 150.
        return scalar(QStringLiteral("select isnull(value, '') from T_Bas_code_detail where "
                                     "classid = 2 and code = '%1'")
                          .arg(code));
    }
    static bool ticked(TfSysSet *w, int code)
    {
        // qobject_cast gives null for a control that is not a QCheckBox, so this is only called
        // for tick codes.
        return qobject_cast<QCheckBox *>(w->Control(code))->isChecked();
    }
};

} // namespace

TEST_F(SysSetTest, LoadingReadsEveryEncodingAndASaveStoresItBack)
{
    // One setting through a full round trip: what is seeded (or no row), the tick the window
    // should show, and the text expected both from ControlValue and in the database after saving.
    struct Case {
        int code;
        const char *stored; // nullptr: no row
        int shownTick;      // -1: no tick
        const char *saved;
    } cases[] = {
        {7, "1", 1, "1"},      // tick
        {54, nullptr, 0, "0"}, // tick, missing: not ticked
        {8, "1", 0, "1"},      // inverted tick: "1" is off
        {9, nullptr, 1, "0"},  // inverted tick, missing: on, stored "0"
        {97, nullptr, 0, "1"}, // read with default "1": off
        {1, "07:30:05", -1, "07:30:05"},
        {53, nullptr, -1, "1"}, // radio, missing: 主治医生
        {40, "1", -1, "1"},     // charging off
        {2, "2", -1, "2"},      // list value: 元
        {29, "1", -1, "1"},     // cash scheme code
        {88, "2", -1, "2"},     // list index
        {87, "7", -1, "7"},     // spin
        {21, "abc", -1, "0"},   // integer edit, unreadable
        {22, "-1", -1, "-1"},
        {4, "1.15", -1, "1.15"}, // text
    };
    // Only cases with a stored value are seeded; the others stay missing because SetUp cleared
    // class 2. Case 40 overwrites SetUp's row with the same "1".
    for (const Case &c : cases)
        if (c.stored)
            setting(c.code, QString::fromLatin1(c.stored));
    // Opened only after seeding, so the first read sees every case's row.
    auto w = open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // Only tick cases are checked for the tick. For example, code 8 stores "1" but is
        // inverted, so it shows unticked, and missing code 9 shows ticked and is saved as "0".
        if (c.shownTick >= 0) {
            EXPECT_EQ(ticked(w.get(), c.code), c.shownTick == 1);
        }
        // ControlValue is the text the save writes, so this checks the load and the conversion
        // back together; for example, the unreadable "abc" in integer edit 21 comes back as "0".
        EXPECT_EQ(w->ControlValue(c.code), QString::fromLatin1(c.saved));
    }
    // Code 2 stored as "2" selects the list entry 元.
    EXPECT_EQ(qobject_cast<QComboBox *>(w->Control(2))->currentText(), QStringLiteral("元"));
    // Scheme code 29 = "1" shows this description in the memo label.
    EXPECT_EQ(w->lblSchemeMemo->text(), QStringLiteral("现金收款四舍五入到角，差额记入舍入金额"));
    // Charging off disables its three times; an unreadable time shows a valid one.
    EXPECT_FALSE(w->Control(25)->isEnabled());
    EXPECT_TRUE(QTime::fromString(w->ControlValue(26), QStringLiteral("HH:mm:ss")).isValid());

    // After one save with nothing edited, each case's row must hold its saved text, including
    // codes that had no row before.
    save(w.get());
    EXPECT_EQ(hintText(), QStringLiteral("保存成功"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(stored(c.code), QString::fromLatin1(c.saved));
    }
}

TEST_F(SysSetTest, TicksWithAGroupCaptionStandInTheirGroup)
{
    auto w = open();
    const struct {
        int code;
        const char *group;
    } cases[] = {{57, "快捷收费自动生成挂号费："}, {85, "医技工作站："}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // The group box must be the tick's direct parent. isVisibleTo(box) checks visibility
        // relative to the box, so it holds even when the tab is not the current one.
        auto *box = qobject_cast<QGroupBox *>(w->Control(c.code)->parentWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), QString::fromUtf8(c.group));
        EXPECT_TRUE(w->Control(c.code)->isVisibleTo(box));
        EXPECT_FALSE(box->isHidden());
    }
    // The stored name stays the tick's own caption.
    save(w.get());
    EXPECT_EQ(scalar(QStringLiteral("select name from T_Bas_code_detail where classid = 2 and "
                                    "code = '85'")),
              QStringLiteral("已执行项目支持退费"));
}

TEST_F(SysSetTest, SaveReplacesClassTwoWithCodesOneToNinetySevenAndStoresTheTasks)
{
    // Code 150 lies outside 1..97; the save must delete it, because the save replaces the whole
    // class.
    setting(150, QStringLiteral("unknown"));
    // Charging on ("0") makes the three times count, so they are seeded distinct to pass the
    // equal-times check.
    setting(40, QStringLiteral("0"));
    setting(25, QStringLiteral("08:00:00"));
    setting(26, QStringLiteral("12:30:00"));
    setting(27, QStringLiteral("20:00:09"));
    auto w = open();
    // BuildSaveSql only fills the list, without sending it, so the order of the statements can be
    // checked before any save.
    TStringList sqls;
    ASSERT_TRUE(w->BuildSaveSql(sqls));
    const QStringList list = sqls.toQStringList();
    // The tasks follow code 28's row, the charging switch code 97's.
    const int row28 =
        int(list.indexOf(QRegularExpression(QStringLiteral(".*values\\('2','28'.*"))));
    ASSERT_GT(row28, 0);
    // The three task statements come right after code 28's insert, in the order 25, 26, 27, with
    // each time written as HHmmss: 08:00:00 becomes 080000 and 20:00:09 becomes 200009.
    EXPECT_EQ(list.mid(row28 + 1, 3),
              QStringList({QStringLiteral("exec p_AddTask @taskname='AutoAdvice_25',  @sql='exec "
                                          "P_Ihp_AutoExeAdvice' ,@time=080000"),
                           QStringLiteral("exec p_AddTask @taskname='AutoAdvice_26',  @sql='exec "
                                          "P_Ihp_AutoExeAdvice' ,@time=123000"),
                           QStringLiteral("exec p_AddTask @taskname='AutoAdvice_27',  @sql='exec "
                                          "P_Ihp_AutoExeAdvice' ,@time=200009")}));
    // Code 97's insert is the next-to-last statement and the charging switch call the last; here
    // the call passes 0 while code 40 holds "0".
    EXPECT_TRUE(list.at(list.size() - 2).contains(QStringLiteral("values('2','97'")));
    EXPECT_EQ(list.last(), QStringLiteral("exec P_Ihp_isAutoFee 0"));

    save(w.get());
    EXPECT_EQ(hintText(), QStringLiteral("保存成功"));
    // Exactly one row for each code from 1 to 97 after the save.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_code_detail where classid = 2 "
                                    "and cast(code as int) between 1 and 97")),
              QStringLiteral("97"));
    EXPECT_EQ(stored(150), QString());
    // The name column is rewritten from the seeded 'x' to the control's caption.
    EXPECT_EQ(scalar(QStringLiteral("select name from T_Bas_code_detail where classid = 2 and "
                                    "code = '59'")),
              QStringLiteral("门诊工作站开立处方必填设置：西药：频次"));
    // Each task row must carry the HHmmss time from the statement and the procedure it runs.
    for (const auto &[task, time] :
         {std::pair{"AutoAdvice_25", "080000"}, std::pair{"AutoAdvice_26", "123000"},
          std::pair{"AutoAdvice_27", "200009"}})
        EXPECT_EQ(scalar(QStringLiteral("select runtime + '|' + sqltext from T_Sys_Task where "
                                        "taskname = '%1'")
                             .arg(QLatin1String(task))),
                  QLatin1String(time) + QStringLiteral("|exec P_Ihp_AutoExeAdvice"));
    EXPECT_EQ(scalar(QStringLiteral("select value from T_Sys_Switch where name = 'IhpAutoFee'")),
              QStringLiteral("0"));
    // One success entry under the window's id 80126000, the id the settings table registers for
    // TfSysSet.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log where message = "
                                    "'修改系统设置成功' and optcode = 80126000")),
              QStringLiteral("1"));
}

TEST_F(SysSetTest, EqualChargingTimesAreRefusedOnlyWhileChargingIsOn)
{
    // Times 25 and 27 are equal while charging is on, so the save must be refused.
    setting(40, QStringLiteral("0"));
    setting(25, QStringLiteral("08:00:00"));
    setting(26, QStringLiteral("12:00:00"));
    setting(27, QStringLiteral("08:00:00"));
    setting(150, QStringLiteral("kept"));
    auto w = open();
    save(w.get());
    EXPECT_EQ(hintText(), QStringLiteral("扣费三个时间不能一样"));
    // Both controls involved in the clash, 26 and 27, are marked with the QelError property.
    EXPECT_TRUE(w->Control(26)->property("QelError").toBool());
    EXPECT_TRUE(w->Control(27)->property("QelError").toBool());
    // Code 150 still exists, so nothing of the refused save was written.
    EXPECT_EQ(stored(150), QStringLiteral("kept"));

    // "否" turns charging off: the same times are saved.
    w->pc->setCurrentIndex(3);
    settle();
    // The second radio button of code 40's group; once clicked, time 27 is disabled at once.
    w->Control(40)->findChildren<QRadioButton *>().at(1)->click();
    EXPECT_FALSE(w->Control(27)->isEnabled());
    save(w.get());
    EXPECT_EQ(hintText(), QStringLiteral("保存成功"));
    EXPECT_EQ(stored(27), QStringLiteral("08:00:00"));
    // The switch is stored as "1", and the equal times are accepted.
    EXPECT_EQ(stored(40), QStringLiteral("1"));
    // Code 150 gone shows that the whole replacing save ran this time.
    EXPECT_EQ(stored(150), QString());
}

TEST_F(SysSetTest, TheApplicationServerAddressIsStoredEmptyAndShownAgain)
{
    auto w = open();
    auto *ip = qobject_cast<QLineEdit *>(w->Control(44));
    auto *port = qobject_cast<QLineEdit *>(w->Control(45));
    // Codes 44 and 45 have no rows, so the edits show the session's address from SetUp.
    EXPECT_EQ(ip->text(), QStringLiteral("127.0.0.1"));
    const QString serverIp = ip->text(), serverPort = port->text();
    EXPECT_EQ(serverPort, QStringLiteral("7788"));
    EXPECT_EQ(qobject_cast<QLineEdit *>(w->Control(46))->text(), QStringLiteral("MTFiles"));
    save(w.get());
    // Saving the shown address unchanged stores both codes as empty values, not as the text shown.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_code_detail where classid = 2 "
                                    "and code in ('44', '45') and isnull(value, '') = ''")),
              QStringLiteral("2"));
    // Reopening shows the session's address again from the empty values.
    w = open();
    EXPECT_EQ(qobject_cast<QLineEdit *>(w->Control(44))->text(), serverIp);
    EXPECT_EQ(qobject_cast<QLineEdit *>(w->Control(45))->text(), serverPort);

    // Another template server is stored as typed.
    qobject_cast<QLineEdit *>(w->Control(44))->setText(QStringLiteral("10.0.0.9"));
    // Once the IP differs from the session's, it is stored as typed, and the port is then stored
    // as shown rather than emptied.
    save(w.get());
    EXPECT_EQ(stored(44), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(stored(45), serverPort);
}

TEST_F(SysSetTest, EmptiedDayEditsBecomeZeroOnLeaving)
{
    // A stored "-1" gives the day edit a non-empty start.
    setting(22, QStringLiteral("-1"));
    auto w = open();
    auto *days = qobject_cast<QLineEdit *>(w->Control(22));
    // Tab 0 is made current so the edit can take focus.
    w->pc->setCurrentIndex(0);
    days->setFocus();
    days->clear();
    // Moving focus away runs the edit's leave handling; settle() lets it finish before the check.
    w->btnClose->setFocus();
    settle();
    EXPECT_EQ(days->text(), QStringLiteral("0"));
}

TEST_F(SysSetTest, PaymentGroupsFollowTheirSwitchesAndTheFirstEmptyEditStopsTheSave)
{
    // One run per switch combination: which of the tab and the two groups should show, and the
    // first error when the save must stop.
    struct Case {
        const char *name;
        const char *weChat, *ali;
        bool tab, weChatShown, aliShown;
        const char *error; // first empty edit, nullptr when the save passes
    } cases[] = {
        {"both off", "0", "0", false, false, false, nullptr},
        {"WeChat only", "1", "0", true, true, false, "微信支付配置-公众账号ID：不能为空！"},
        {"Alipay only", "0", "1", true, false, true, "支付宝支付配置-应用ID：不能为空！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rewrites both switches for this case; the memos stay empty, so any group that is on has
        // empty edits.
        payRows(QString::fromLatin1(c.weChat), QString::fromLatin1(c.ali));
        // A row the save would delete, so a refused save can be told from one that ran.
        setting(150, QStringLiteral("kept"));
        auto w = open();
        // The payment tab is visible only while at least one switch is on.
        EXPECT_EQ(w->pc->isTabVisible(w->pc->indexOf(w->tsPay)), c.tab);
        EXPECT_EQ(!w->grpWeChat->isHidden(), c.weChatShown);
        EXPECT_EQ(!w->grpAli->isHidden(), c.aliShown);
        // Cleared so that takeSent sees only this save's statements; with both switches off, no
        // class 36 statement may be sent at all.
        sent.clear();
        save(w.get());
        if (!c.error) {
            EXPECT_EQ(hintText(), QStringLiteral("保存成功"));
            EXPECT_TRUE(takeSent(QStringLiteral("classID=36")).isEmpty());
            continue;
        }
        // The error names the first empty edit of the group that is on, and the window switches to
        // the payment tab to show it.
        EXPECT_EQ(hintText(), QString::fromUtf8(c.error));
        EXPECT_EQ(w->pc->currentWidget(), w->tsPay);
        EXPECT_EQ(stored(150), QStringLiteral("kept")); // nothing saved
    }

    // The Alipay group names its reply key file; a key file outside the program folder is
    // refused like an empty one.
    payRows(QStringLiteral("0"), QStringLiteral("1"));
    auto w = open();
    // Only two of the Alipay edits are filled, so the public key file is the first empty one; the
    // test then expects focus on that edit.
    w->PayEdit(QStringLiteral("leAliAppID"))->setText(QStringLiteral("2021000000000001"));
    w->PayEdit(QStringLiteral("leAliPemFile"))->setText(QStringLiteral("cert\\app.pem"));
    save(w.get());
    EXPECT_EQ(hintText(), QStringLiteral("支付宝支付配置-支付宝公钥文件：不能为空！"));
    EXPECT_EQ(QApplication::focusWidget(), w->PayEdit(QStringLiteral("leAliPublicKeyFile")));
    // A relative path that climbs out of the program folder is refused with its own message.
    w->PayEdit(QStringLiteral("leAliPublicKeyFile"))->setText(QStringLiteral("..\\gateway.pem"));
    save(w.get());
    EXPECT_EQ(hintText(),
              QStringLiteral("支付宝支付配置-支付宝公钥文件：必须是程序目录下的文件！"));
}

TEST_F(SysSetTest, APackedMemoFillsTheEditsAndASaveWritesCompactJsonWithTheKeyMasked)
{
    // Both switches on; the WeChat memo is packed, while the Alipay memo stays empty.
    payRows(QStringLiteral("1"), QStringLiteral("1"), QString::fromLatin1(kGoldenWeChatMemo));
    auto w = open();
    // The loaded memo fills the WeChat edits; the key edit is expected to echo as a password.
    EXPECT_EQ(w->PayEdit(QStringLiteral("leWeChatAppID"))->text(), QStringLiteral("wx0001"));
    EXPECT_EQ(w->PayEdit(QStringLiteral("leWeChatKeyFile"))->text(),
              QStringLiteral("cert\\wx_key.pem"));
    EXPECT_EQ(w->PayEdit(QStringLiteral("leWeChatProductBody"))->text(),
              QStringLiteral("住院费用"));
    QLineEdit *key = w->PayEdit(QStringLiteral("leWeChatAppKey"));
    EXPECT_EQ(key->text(), QString::fromLatin1(kGoldenKey));
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);

    // Fills the four Alipay edits so that the save can pass with Alipay on.
    w->PayEdit(QStringLiteral("leAliAppID"))->setText(QStringLiteral("2021000000000001"));
    w->PayEdit(QStringLiteral("leAliPemFile"))->setText(QStringLiteral("cert\\app.pem"));
    w->PayEdit(QStringLiteral("leAliPublicKeyFile"))->setText(QStringLiteral("cert\\gw.pem"));
    w->PayEdit(QStringLiteral("leAliProductBody"))->setText(QStringLiteral("住院费用"));
    // Draining these two logs first means the later takeLog calls return only lines from this
    // save.
    takeLog(ltInfo);
    takeLog(ltSQLError);
    collectTransportLog();
    save(w.get());
    ASSERT_EQ(hintText(), QStringLiteral("保存成功"));
    // A non-empty transport log shows that the leak checks below had lines to inspect.
    ASSERT_FALSE(transportLog.isEmpty());
    // Reads a stored memo and unpacks it with UnZipStr, the same packing the dialog reads.
    auto memo = [this](const char *code) {
        return TQelStream().UnZipStr(scalar(QStringLiteral("select memo from T_Bas_code_detail "
                                                           "where classid = 36 and code = '%1'")
                                                .arg(QLatin1String(code))));
    };
    // The WeChat memo must be compact JSON with its keys sorted, as a QJsonObject writes them.
    // MchID and PemFile come from the loaded memo even though no edit was changed, and JSON
    // doubles each backslash.
    EXPECT_EQ(memo("103"),
              QStringLiteral("{\"AppID\":\"wx0001\",\"AppKey\":\"K3y-Secret-0042\",\"KeyFile\":"
                             "\"cert\\\\wx_key.pem\",\"MchID\":\"1990000009\",\"PemFile\":"
                             "\"cert\\\\wx_cert.pem\",\"ProductBody\":\"住院费用\"}"));
    // The Alipay memo holds exactly its four keys; QJsonObject::keys() returns them sorted.
    const QJsonObject ali = QJsonDocument::fromJson(memo("104").toUtf8()).object();
    EXPECT_EQ(ali.keys(),
              QStringList({QStringLiteral("AppID"), QStringLiteral("PemFile"),
                           QStringLiteral("ProductBody"), QStringLiteral("PublicKeyFile")}));
    EXPECT_EQ(ali.value(QStringLiteral("PublicKeyFile")).toString(),
              QStringLiteral("cert\\gw.pem"));

    // Neither the key, nor the packed memo, nor the statement carrying it reached a log.
    const QString packed = scalar(QStringLiteral("select memo from T_Bas_code_detail where "
                                                 "classid = 36 and code = '103'"));
    // Transport lines plus every log type's queued lines, all searched below.
    QStringList lines = transportLog;
    for (int t = 0; t < LogTypeCount; ++t)
        lines += takeLog(t);
    // Neither the operation log's message nor its dblog may carry the key or a fragment of packed
    // text.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log where message like "
                                    "'%K3y%' or dblog like '%K3y%' or dblog like '%eJ%'")),
              QStringLiteral("0"));
    for (const QString &l : lines) {
        EXPECT_FALSE(l.contains(QString::fromLatin1(kGoldenKey))) << l.toStdString();
        // The first 24 characters of the memo as stored stand for the whole packed text in this
        // search.
        EXPECT_FALSE(l.contains(packed.left(24))) << l.toStdString();
    }
}

TEST_F(SysSetTest, AFailedSaveRollsBackAndItsErrorHoldsNoMemo)
{
    setting(150, QStringLiteral("kept"));
    payRows(QStringLiteral("1"), QStringLiteral("0"), QString::fromLatin1(kGoldenWeChatMemo));
    auto w = open();
    // The packed memo this save sends.
    TStringList sqls;
    // Built without sending, only to find the packed text this save is going to send; the memo
    // update is the last statement.
    ASSERT_TRUE(w->BuildSaveSql(sqls));
    const QString update = sqls.toQStringList().last();
    const qsizetype at = update.indexOf(QStringLiteral("memo='"));
    ASSERT_GT(at, 0);
    // Skips the six characters of memo=' and keeps 24 characters of the packed memo that follows.
    const QString packed = update.mid(at + 6, 24);
    {
        // Fails statements containing this text, the WeChat row's update, while the block lasts;
        // the fault is removed at the closing brace.
        qeltest::StatementFault fault(*server, QStringLiteral("SET value = '1', memo"));
        // Drains every log type so that only the failed save's lines are collected afterwards.
        for (int t = 0; t < LogTypeCount; ++t)
            takeLog(t);
        collectTransportLog();
        save(w.get());
        // Exactly one statement hit the fault, so the save did send the memo update.
        EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_EQ(hintText(), QStringLiteral("保存失败"));
    // Code 150 kept and the old memo unchanged show the whole transaction rolled back, including
    // the class 2 replacement sent before the failing update.
    EXPECT_EQ(stored(150), QStringLiteral("kept"));
    EXPECT_EQ(scalar(QStringLiteral("select memo from T_Bas_code_detail where classid = 36 and "
                                    "code = '103'")),
              QString::fromLatin1(kGoldenWeChatMemo));
    ASSERT_FALSE(transportLog.isEmpty());
    // The session's error texts, the transport's error details and all logs: none may hold the
    // packed text or the key.
    QStringList seen = sessionErrors + transportLog;
    for (int t = 0; t < LogTypeCount; ++t)
        seen += takeLog(t);
    sessionErrors.clear();
    for (const QString &l : seen) {
        EXPECT_FALSE(l.contains(packed)) << l.toStdString();
        EXPECT_FALSE(l.contains(QString::fromLatin1(kGoldenKey))) << l.toStdString();
    }
}

TEST_F(SysSetTest, AFailedFirstReadRefusesTheSave)
{
    setting(150, QStringLiteral("kept"));
    std::unique_ptr<TfSysSet> w;
    {
        // Fails the settings window's first read, so loading fails while the window still opens.
        qeltest::StatementFault fault(*server, QStringLiteral("SELECT code, value FROM"));
        w = open();
        EXPECT_EQ(fault.hits(), 1);
    }
    sessionErrors.clear();
    // SettingsRead reports the failed load; the save below is refused because of it.
    EXPECT_FALSE(w->SettingsRead());
    // The payment tab keeps its first state: shown, both groups shown.
    EXPECT_TRUE(w->pc->isTabVisible(w->pc->indexOf(w->tsPay)));
    save(w.get());
    EXPECT_EQ(hintText(), QStringLiteral("系统设置读取失败，不能保存，请重新打开窗口"));
    EXPECT_EQ(stored(150), QStringLiteral("kept"));
    // Only SetUp's code 40 and code 150 remain, so the refused save wrote nothing.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_code_detail where classid = 2")),
              QStringLiteral("2"));
}

TEST_F(SysSetTest, TheTaskProcedureRefusesWhatIsNoDailyTask)
{
    // A direct call to the task procedure, whether it must succeed, and T1's runtime expected
    // afterwards.
    struct Case {
        const char *call;
        bool ok;
        const char *runtime;
    } cases[] = {
        {"exec p_AddTask @taskname='T1', @sql='exec P_Ihp_AutoExeAdvice', @time=000500", true,
         "000500"},
        {"exec p_AddTask @taskname='T1', @sql='exec P_Ihp_AutoExeAdvice', @time=235959", true,
         "235959"}, // replaces the task
        {"exec p_AddTask @taskname='T1', @sql='x', @time=240000", false, "235959"},
        {"exec p_AddTask @taskname='T1', @sql='x', @time=126100", false, "235959"},
        {"exec p_AddTask @taskname='', @sql='x', @time=120000", false, "235959"},
        {"exec p_AddTask @taskname='T1', @sql='x', @time='12:00'", false, "235959"},
    };
    // Refused calls leave the runtime at 235959 from the second call: hour 24, minute 61, an empty
    // task name and a quoted time are all refused.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(client->TCPExecSQL(QString::fromLatin1(c.call), QString()), c.ok);
        EXPECT_EQ(scalar(QStringLiteral("select runtime from T_Sys_Task where taskname = 'T1'")),
                  QString::fromLatin1(c.runtime));
    }
    // The second call replaced T1 instead of adding a row, so only one task exists.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Task")), QStringLiteral("1"));
    // An argument of 2 is refused by the charging switch procedure.
    EXPECT_FALSE(client->TCPExecSQL(QStringLiteral("exec P_Ihp_isAutoFee 2"), QString()));
    // Running the advice procedure directly must record at least one row in T_Sys_Task_Run.
    ASSERT_TRUE(client->TCPExecSQL(QStringLiteral("exec P_Ihp_AutoExeAdvice"), QString()));
    EXPECT_NE(scalar(QStringLiteral("select count(*) from T_Sys_Task_Run")), QStringLiteral("0"));
}
