// The module base form against the in-process stand-in server: binding, SQL with the
// deadlock retry, procedure status rows, the operation log, text messages, privileges,
// gathered errors, keys, zoom and modal showing.
#include "controls/grids/trees/tree_combo_edit.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/hint_form.h"
#include "controls/skin/page_control.h"
#include "core/transport/tcp_client.h"
#include "framework/form_ex.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/widgets/message_box.h"
#include "tests/framework/form_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_owner.h"

#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <stdexcept>

using namespace qelformtest;

namespace
{

// Returns the trimmed text of the data module's hint form, or an empty string when no hint form
// has been created yet, so a test can assert that nothing was shown without checking for null
// first.
QString toastText(TDM *dm)
{
    return dm->m_fHintForm ? dm->m_fHintForm->QelHintText().Text().trimmed() : QString();
}

// True only when a hint form exists and its font colour equals Qt::red; the tests use this to tell
// error hints apart from ordinary notices, which are shown in another colour.
bool toastIsRed(TDM *dm)
{
    return dm->m_fHintForm && dm->m_fHintForm->FontColor() == QColor(Qt::red);
}

} // namespace

// OpenDict must take dictionary rows only from the client's SQL cache. Without the DataDict cache
// it fails, sends no SQL and names the missing dictionary in a red hint. Once the cache is loaded
// it succeeds, still without sending SQL.
TEST_F(FormServer, DictionaryGridIsServedFromTheCacheWithoutSql)
{
    TestForm form;
    form.Loaded();
    // No cache: nothing is sent and the missing dictionary is named.
    opened.clear();
    // Clearing the fixture's request log just before the call means any entry in it afterwards was
    // sent by OpenDict itself.
    EXPECT_FALSE(form.grid->OpenDict(QStringLiteral("fQelFormDemo")));
    EXPECT_TRUE(opened.isEmpty()) << opened.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(toastText(dm.get()), QStringLiteral("找不到字典记录【fQelFormDemo】"));
    EXPECT_TRUE(toastIsRed(dm.get()));

    // TestOwner fills the DataDict SQL cache through the fixture's client, and the grid reads that
    // same cache from then on.
    qeltest::TestOwner owner(client.get());
    ASSERT_TRUE(owner.LoadSQLCache(QStringLiteral("DataDict")));
    opened.clear();
    // The SQL line after the newline is not run, since the request log stays empty. Four
    // dictionary entries are loaded, and the sex field resolves to a column.
    EXPECT_TRUE(form.grid->OpenDict(QStringLiteral("fQelFormDemo\nselect * from x")));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(form.grid->GetDictCount(), 4);
    EXPECT_EQ(form.grid->GetFieldCol(QStringLiteral("sex")) >= 0, true);
}

// OpenData sends the grid's SQL through the form exactly once. Its third argument becomes the
// result-cache flag of that request, which the fixture records in openedCached.
TEST_F(FormServer, GridDataRunsThroughTheFormWithTheResultCacheFlag)
{
    TestForm form;
    form.Loaded();
    qeltest::TestOwner owner(client.get());
    ASSERT_TRUE(owner.LoadSQLCache(QStringLiteral("DataDict")));
    ASSERT_TRUE(form.grid->OpenDict(QStringLiteral("fQelFormDemo")));
    const QString sql =
        QStringLiteral("select pid, name, sex, deposit from t_inp_patient order by pid");
    opened.clear();
    // The first call passes true and the request is flagged as cached. The second call passes
    // false and the request is not flagged. Row 1 of the name column holds the first patient in
    // pid order.
    ASSERT_TRUE(form.grid->OpenData(sql, true, true));
    ASSERT_EQ(opened, QStringList{sql});
    EXPECT_TRUE(openedCached.last());
    EXPECT_EQ(form.grid->GetValue(QStringLiteral("name"), QString(), 1), QStringLiteral("张伟"));
    opened.clear();
    ASSERT_TRUE(form.grid->OpenData(sql, true, false));
    EXPECT_FALSE(openedCached.last());
}

TEST_F(FormServer, DeadlockIsRetriedOnceWithANotice)
{
    TestForm form;
    form.Loaded();
    TADOQuery q;
    deadlocksLeft = 1;
    EXPECT_TRUE(form.OpenSQL(QStringLiteral("exec p_test_deadlock"), &q));
    EXPECT_EQ(deadlockCalls.load(), 2);
    ASSERT_EQ(retryHints.size(), 1);
    EXPECT_EQ(retryHints[0].first, QStringLiteral("正第【2】次连接数据库，请稍候.."));
    EXPECT_FALSE(retryHints[0].second);
    // The retry notice is hidden once the repeated request is answered.
    EXPECT_TRUE(toastText(dm.get()).isEmpty());

    // A second deadlock is shown once, by the retry rule; the form does not repeat it.
    retryHints.clear();
    deadlockCalls = 0;
    // With two deadlocks queued, both attempts fail and no third call is made. The second retry
    // hint is red and carries the server's deadlock text. The form's own hint callback stays
    // silent, so the error is shown only once.
    deadlocksLeft = 2;
    QStringList formHints;
    // Captures every hint the form raises through its companion, so the test can count them
    // separately from the retry hints.
    form.QelFormEx1->OnQelShowHint = [&](const QString &text, const QString &) {
        formHints << text;
    };
    EXPECT_FALSE(form.ExecSQL(QStringLiteral("exec p_test_deadlock")));
    EXPECT_EQ(deadlockCalls.load(), 2);
    ASSERT_EQ(retryHints.size(), 2);
    EXPECT_TRUE(retryHints[1].second);
    EXPECT_TRUE(retryHints[1].first.contains(QStringLiteral("与另一个进程被死锁在")));
    EXPECT_TRUE(formHints.isEmpty()) << formHints.join(u'|').toStdString();
    EXPECT_TRUE(toastIsRed(dm.get()));
    // Any other failure the form shows itself.
    EXPECT_FALSE(form.ExecSQL(QStringLiteral("exec p_no_such_procedure")));
    // A failure that is not a deadlock is not retried, and the form reports it through its own
    // hint callback exactly once.
    EXPECT_EQ(formHints.size(), 1);
}

TEST_F(FormServer, FailuresComeBackFalseWithARedHint)
{
    TestForm form;
    form.Loaded();
    TADOQuery q;
    // An empty SQL text and a missing table both return false. Neither counts as a deadlock, so no
    // retry hint appears, and the error shows in a red hint.
    EXPECT_FALSE(form.OpenSQL(QString(), &q));
    EXPECT_FALSE(form.OpenSQL(QStringLiteral("select nothing from t_no_such_table"), &q));
    EXPECT_TRUE(retryHints.isEmpty());
    EXPECT_FALSE(toastText(dm.get()).isEmpty());
    EXPECT_TRUE(toastIsRed(dm.get()));

    TStringList sqls;
    sqls.Add(QStringLiteral("insert into t_bas_PatientPhone(pid, phone) values('T1', '1')"));
    sqls.Add(QStringLiteral("insert into t_no_such_table values(1)"));
    // TransSQL is given a timeout of 5, but the client's own timeout must read the same afterwards
    // even though the batch failed. The count of 0 shows that the first, valid insert was rolled
    // back along with the failing one.
    const quint16 before = client->SQLTimeOut();
    EXPECT_FALSE(form.TransSQL(sqls, 5));
    EXPECT_EQ(client->SQLTimeOut(), before);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_bas_PatientPhone where pid = 'T1'")),
              QStringLiteral("0"));
}

TEST_F(FormServer, ProcedureStatusRows)
{
    TestForm form;
    form.Loaded();
    int asked = 0;
    int answer = IDYES;
    // The message-box hook counts each question and checks its caption and flags. It returns
    // whichever answer the current case has set.
    SetMessageBoxAnswer([&](const QString &caption, const QString &, int flags) {
        ++asked;
        EXPECT_EQ(caption, QStringLiteral("提示"));
        EXPECT_EQ(flags, 0x44);
        return answer;
    });
    struct Case {
        const char *name;
        std::vector<std::pair<int, QString>> rows;
        int answer;
        bool result;
        int asked;
    };
    // Traced cases. No rows succeeds without asking. Two status-2 rows each ask, and "yes"
    // continues to the 0 row, so there are two questions and the call succeeds. A single status-2
    // row answered "no" fails after one question. A status-1 first row fails without asking, and
    // its text becomes the hint.
    const Case cases[] = {
        {"no rows", {}, IDYES, true, 0},
        {"2, 2, 0 answered yes",
         {{2, "库存不足，继续？"}, {2, "超出限额，继续？"}, {0, ""}},
         IDYES,
         true,
         2},
        {"2 answered no", {{2, "库存不足，继续？"}, {0, ""}}, IDNO, false, 1},
        {"first row 1", {{1, "病人已出院"}, {0, ""}}, IDYES, false, 0},
    };
    // statusRows and the answer are reset for every case, so no case depends on the rows or
    // answers of the one before it.
    for (const Case &c : cases) {
        statusRows = c.rows;
        asked = 0;
        answer = c.answer;
        EXPECT_EQ(form.exeCommProc(QStringLiteral("exec p_test_status 'A'"), true), c.result)
            << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
    }
    // The hint still holds the text of the last case's status-1 row, which stopped the procedure
    // without a question.
    EXPECT_EQ(toastText(dm.get()), QStringLiteral("病人已出院"));
    // The operator id and the fresh key follow the caller's arguments.
    ASSERT_EQ(statusArgs.size(), 3);
    // The procedure received three arguments. The second is "1" and the third equals the form's
    // current key id after the call.
    EXPECT_EQ(statusArgs[1], QStringLiteral("1"));
    EXPECT_EQ(statusArgs[2], form.qelCurrentKeyID());

    TStringList list;
    opened.clear();
    // With false and a list given, the statement is appended to the list verbatim and nothing is
    // sent to the server.
    EXPECT_TRUE(form.exeCommProc(QStringLiteral("exec p_test_status 'B'"), false, &list));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(list.Text().trimmed(), QStringLiteral("exec p_test_status 'B'"));
    // Removes the hook so later tests get the default message-box behaviour again.
    SetMessageBoxAnswer(nullptr);
}

TEST_F(FormServer, OperationLogRows)
{
    TestForm form;
    form.Loaded();
    // The text is 590 characters plus the 18 of the quoted tail, 608 in all. The stored message
    // equals exactly its first 500 characters, with the quotes kept as written. The dblog value
    // keeps its trailing quote too.
    const QString text = QString(590, QChar(u'甲')) + QStringLiteral("'; drop table x --");
    form.SetLogByDB(text, QStringLiteral("id=1'"));
    EXPECT_EQ(scalar(QStringLiteral("select message from T_Sys_Opt_Log order by id desc")),
              text.left(500));
    EXPECT_EQ(scalar(QStringLiteral("select dblog from T_Sys_Opt_Log order by id desc")),
              QStringLiteral("id=1'"));
    // The stored optcode and mcode are compared with fixed values that this form and session
    // produce.
    EXPECT_EQ(scalar(QStringLiteral("select optcode from T_Sys_Opt_Log order by id desc")),
              QStringLiteral("80101010"));
    EXPECT_EQ(scalar(QStringLiteral("select mcode from T_Sys_Opt_Log order by id desc")),
              QStringLiteral("HIS"));

    // Below "1.0.24." a given list takes the insert; nothing is written yet.
    TStringList list;
    // The row count is read before the call, so the test can show afterwards that passing a list
    // wrote nothing.
    const QString before = scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log"));
    form.SetLogByDB(QStringLiteral("改床位"), QStringLiteral("k"), &list, 7);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.Strings(0).startsWith(QStringLiteral("insert into T_Sys_Opt_Log(")));
    EXPECT_TRUE(list.Strings(0).contains(QStringLiteral(",7,1,'改床位','HIS',0,'k')")));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log")), before);

    // A non-numeric operator id never reaches the statement as text.
    session->m_opterID = QStringLiteral("1); delete from T_Sys_Opt_Log; --");
    // A session operator id that is not a number shows up as null in the generated insert, where a
    // numeric id would stand.
    EXPECT_TRUE(
        form.OptLogInsert(QStringLiteral("x"), QString(), 1).contains(QStringLiteral(",1,null,")));
}

TEST_F(FormServer, OperationLogGoesAsBusinessMessageFromVersion1_0_24)
{
    qel::appserver::QelAppServerOptions o;
    o.serverVersion = QStringLiteral("1.0.24.0");
    o.log = [](qel::appserver::ServerLogLevel, const QString &) {};
    auto newer = qeltest::startDemoServer(o);
    ASSERT_NE(newer, nullptr);
    auto newClient = qeltest::connectClient(*newer);
    ASSERT_NE(newClient, nullptr);
    para->ATCPClient = newClient.get();
    TestForm form;
    form.Loaded();
    TStringList list;
    form.SetLogByDB(QStringLiteral("出院召回"), QStringLiteral("inid=5"), &list);
    // From this version on, no insert is added to the list; the log goes to the server as a
    // message instead.
    EXPECT_EQ(list.Count(), 0);
    TADOQuery q;
    // The server stores the message and applies the operation-log row.
    for (int i = 0; i < 50; ++i) {
        // The row appears only after the server handles the message, so the test polls up to 50
        // times, 20 ms apart (about one second in all), before asserting.
        ASSERT_TRUE(newClient->TCPOpenSQL(
            QStringLiteral("select message from T_Sys_Opt_Log where dblog = 'inid=5'"), &q,
            QString(), false));
        if (!q.IsEmpty())
            break;
        QTest::qWait(20);
    }
    ASSERT_FALSE(q.IsEmpty());
    EXPECT_EQ(q.Fields(0)->AsString(), QStringLiteral("出院召回"));
    para->ATCPClient = client.get();
}

TEST_F(FormServer, TextMessageFromTemplates)
{
    // Logging in as clerk makes the queued message's opterID read "2" below.
    login(QStringLiteral("clerk"), QStringLiteral("clerk123"));
    // Without the demo's queued messages.
    ASSERT_TRUE(server->execSql(QStringLiteral("delete from t_bas_ShortMessage")));
    // The row counts below now cover only messages this test queues.
    TestForm form;
    form.Loaded();
    // Message type 5: admission, addressed by the stay; the patient and the phone come from
    // the stay's patient.
    form.setShortMessage(QStringLiteral("1100201"), QStringLiteral("5"));
    EXPECT_EQ(scalar(QStringLiteral("select Content from t_bas_ShortMessage where MessType = 5")),
              QStringLiteral("韩冬您好，您已办理入院，住院号ZY1100004，请按时到病区报到。"));
    EXPECT_EQ(scalar(QStringLiteral("select SendNum from t_bas_ShortMessage where MessType = 5")),
              QStringLiteral("13911000004"));
    EXPECT_EQ(scalar(QStringLiteral("select opterID from t_bas_ShortMessage where MessType = 5")),
              QStringLiteral("2"));
    EXPECT_EQ(toastText(dm.get()), QStringLiteral("写入发送短信"));
    // No phone number, a quote in the id: nothing is queued.
    form.setShortMessage(QStringLiteral("9001"), QStringLiteral("5"));
    // Stay 9001 has no phone number, and the quoted id matches nothing, so the table still holds
    // only the single type 5 row.
    form.setShortMessage(QStringLiteral("1100201' or '1'='1"), QStringLiteral("5"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_bas_ShortMessage")),
              QStringLiteral("1"));
    // Type 7, discharge, reads its own scene: only a discharged stay gets the text.
    ASSERT_TRUE(server->execSql(
        QStringLiteral("update t_cli_patient set cellphoneno = '13900000007' where id = 7002")));
    // The query joins MessType and Content, so one scalar checks both. Only the row for 97101
    // exists; stay 1100201 adds nothing for type 7.
    form.setShortMessage(QStringLiteral("1100201"), QStringLiteral("7"));
    form.setShortMessage(QStringLiteral("97101"), QStringLiteral("7"));
    EXPECT_EQ(scalar(QStringLiteral("select MessType + ':' + Content from t_bas_ShortMessage "
                                    "where MessType <> 5")),
              QStringLiteral("7:孙丽您好，您的出院手续已办理完毕。"));
}

TEST_F(FormServer, PrivilegeWalkDisablesWhatTheUserLacks)
{
    TestForm form;
    // Tags are set before Loaded because the privilege walk runs there. Each control tagged with a
    // code missing from the fixture's granted set is disabled, or hidden in the case of a menu
    // item. Untagged controls keep their state.
    SetComponentTag(form.ac_Verify, 80101011);
    SetComponentTag(form.frameEdit, 80101011);
    auto *menu = new QMenu(&form);
    QAction *menuItem = menu->addAction(QStringLiteral("审核"));
    SetComponentTag(menuItem, 80101011);
    form.ac_Verify->OnExecute = [](QObject *) {};
    form.Loaded();
    EXPECT_FALSE(form.ac_Verify->isEnabled());
    EXPECT_FALSE(form.frameEdit->isEnabled());
    EXPECT_FALSE(menuItem->isVisible());
    EXPECT_TRUE(form.edit->isEnabled());
    EXPECT_TRUE(form.act_Save->isEnabled());

    TestForm granted2;
    // Adding the code to the granted set before the second form loads leaves its tagged action
    // enabled.
    granted.insert(80101011);
    SetComponentTag(granted2.ac_Verify, 80101011);
    granted2.Loaded();
    EXPECT_TRUE(granted2.ac_Verify->isEnabled());
}

TEST_F(FormServer, FormErrorsStopAtFourLines)
{
    TestForm form;
    form.Loaded();
    std::vector<TkivEdit *> edits;
    // Five edits report errors, but the gathered hint holds only the first four texts, each
    // followed by "\r". The fifth is left out, and a red hint announces that the screen has
    // errors.
    for (int i = 0; i < 5; ++i) {
        auto *e = new TkivEdit(&form);
        e->SetError(true, QStringLiteral("错误") + QString::number(i + 1));
        edits.push_back(e);
    }
    form.ShowFormErrors(QStringLiteral("请检查"));
    EXPECT_EQ(form.m_sFMErrorHint, QStringLiteral("错误1\r错误2\r错误3\r错误4\r"));
    EXPECT_TRUE(toastText(dm.get()).startsWith(QStringLiteral("界面上有错误")));
    EXPECT_TRUE(toastIsRed(dm.get()));
}

TEST_F(FormServer, CodeLookupEditBinding)
{
    qeltest::TestOwner owner(client.get());
    ASSERT_TRUE(owner.LoadSQLCache(QStringLiteral("CodeDetail")));
    login(QStringLiteral("clerk"), QStringLiteral("clerk123"));
    // The basic parameter 13 holds "I:1,N:男". An edit whose input tag is "13" starts with value
    // "1" and text "男".
    para->m_ParamMap.setValue(QStringLiteral("13"), QStringLiteral("I:1,N:男"));
    TestForm form;
    // An edit whose input tag names a basic parameter starts with its value.
    form.edit->QelInputPara()->setQelTag(QStringLiteral("13"));
    form.Loaded();
    EXPECT_EQ(form.edit->QelValue(), QStringLiteral("1"));
    EXPECT_EQ(form.edit->text(), QStringLiteral("男"));
    const QString plain = QStringLiteral(
        "select code 编号,name 名称 from t_bas_code_detail  where state = 0  and classid = 13  "
        "order by orderno");
    // Class 13: sexes.
    for (const QString &cls : {QStringLiteral("13"), QStringLiteral("@sys_13")}) {
        TkivButtonedEdit e(&form);
        form.InitCodeLookupEdit(&e, cls, false);
        EXPECT_EQ(e.QelInputPara()->s_SQL, plain) << cls.toStdString();
        EXPECT_EQ(e.QelValue(), QStringLiteral("1"));
        EXPECT_EQ(e.text(), QStringLiteral("男"));
        EXPECT_EQ(e.QelHideColCount, 1);
        EXPECT_FALSE(e.QelShowTitle);
        EXPECT_TRUE(e.DataSet()->Active());
    }
    TkivButtonedEdit searched(&form);
    // With search on, the class-17 SQL gains like clauses on name, pinyin and wb around the
    // {QELHISV3} placeholder, and the edit starts empty. LookupSQL puts the typed text in quotes
    // and doubles any quote inside: a'b becomes '%a''b%'.
    form.InitCodeLookupEdit(&searched, QStringLiteral("17"), true);
    EXPECT_TRUE(searched.QelInputPara()->s_SQL.contains(
        QStringLiteral(" and (name  like '%{QELHISV3}%'  or pinyin  like '%{QELHISV3}%'  or wb  "
                       "like '%{QELHISV3}%' )  order by orderno")));
    EXPECT_TRUE(searched.text().isEmpty());
    // The typed text reaches the SQL only quoted.
    EXPECT_TRUE(searched.LookupSQL(QStringLiteral("a'b")).contains(QStringLiteral("'%a''b%'")));

    TkivButtonedEdit named(&form);
    // A name that is not a number is looked up as a stored template, and that template's SQL text
    // is used as it stands.
    form.InitCodeLookupEdit(&named, QStringLiteral("deptid"), true);
    // A named lookup kept as a template runs the template's SQL text.
    EXPECT_EQ(named.QelInputPara()->s_SQL,
              QStringLiteral("select id 编号, name 名称 from T_Bas_Dept where state = 0 order by code"));
    // Zero, a negative number and unknown text build no SQL at all, but the edit keeps the given
    // class as its tag.
    for (const QString &cls : {QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral("abc")}) {
        TkivButtonedEdit none(&form);
        form.InitCodeLookupEdit(&none, cls, true);
        EXPECT_TRUE(none.QelInputPara()->s_SQL.isEmpty()) << cls.toStdString();
        EXPECT_EQ(none.QelInputPara()->QelTag(), cls);
    }
}

TEST_F(FormServer, ComboCodeList)
{
    qeltest::TestOwner owner(client.get());
    ASSERT_TRUE(owner.LoadSQLCache(QStringLiteral("CodeDetail")));
    TestForm form;
    form.Loaded();
    // The root text and value set here become the first entry of the value list, ahead of the
    // class-17 rows in order.
    form.combo->setQelRootText(QStringLiteral("全部"));
    form.combo->setQelRootValue(QStringLiteral("-1"));
    // Class 17: nations.
    ASSERT_TRUE(form.LoadCodeDetail(form.combo, QStringLiteral("17")));
    EXPECT_EQ(form.combo->QelValueList().Text(),
              QStringLiteral("全部=-1\r\n汉族=01\r\n蒙古族=02\r\n回族=03\r\n"));
    // An unknown class makes both loaders return false.
    EXPECT_FALSE(form.LoadCodeDetail(form.combo, QStringLiteral("9999")));
    ASSERT_TRUE(form.LoadComboCodeDetail(form.combo, QStringLiteral("17")));
    EXPECT_FALSE(form.LoadComboCodeDetail(form.combo, QStringLiteral("9999")));
}

TEST_F(FormServer, HisCodeLookupQuotesItsClass)
{
    TestForm form;
    form.Loaded();
    TkivButtonedEdit plain(&form), searched(&form);
    // HIS codes are filtered by class code in quotes. The same hidden-column and title settings
    // are applied as for basic codes.
    form.InitHisCodeLookupEdit(&plain, QStringLiteral("abo"), false);
    EXPECT_EQ(plain.QelInputPara()->s_SQL,
              QStringLiteral("select code 编号,name 名称 from t_his_code_record  where state = 0  "
                             "and classcode = 'abo'  order by orderno"));
    EXPECT_EQ(plain.QelInputPara()->QelTag(), QStringLiteral("abo"));
    EXPECT_EQ(plain.QelHideColCount, 1);
    EXPECT_FALSE(plain.QelShowTitle);
    // Quotes inside the class code are doubled, so the whole code stays one quoted literal. The
    // search clauses follow it.
    form.InitHisCodeLookupEdit(&searched, QStringLiteral("a' or '1'='1"), true);
    EXPECT_EQ(searched.QelInputPara()->s_SQL,
              QStringLiteral("select code 编号,name 名称 from t_his_code_record  where state = 0  "
                             "and classcode = 'a'' or ''1''=''1' and (name  like '%{QELHISV3}%'  "
                             "or pinyin  like '%{QELHISV3}%'  or wb  like '%{QELHISV3}%' )  order "
                             "by orderno"));
}

TEST_F(FormServer, EscClosesOnlyAFrontFormWithoutLock)
{
    TDePageControl pages;
    auto *sheet = new TDeTabSheet(&pages);
    TestForm hosted;
    hosted.Loaded();
    // SetTabSheet stores 3 in the sheet's tag as text. When the hosted form gets Esc it stays open
    // and sends a host message of type 7 instead of closing itself.
    hosted.SetTabSheet(sheet, 3);
    EXPECT_EQ(sheet->QelTag, QStringLiteral("3"));
    hosted.show();
    frontAnswer = 0;
    QTest::keyClick(&hosted, Qt::Key_Escape);
    EXPECT_TRUE(hosted.isVisible());
    EXPECT_EQ(hostMessages.last().type, 7);

    TestForm alone;
    alone.Loaded();
    alone.show();
    QApplication::setActiveWindow(&alone);
    // A handler still running holds its lock: Esc must not close the form under it.
    ASSERT_NE(alone.QelFormEx1, nullptr);
    // While frameEdit holds the "save" lock, Esc leaves the form open. Once the lock is released,
    // the same key closes it.
    alone.QelFormEx1->LockEvent(alone.frameEdit, QStringLiteral("save"));
    QTest::keyClick(alone.frameEdit, Qt::Key_Escape);
    EXPECT_TRUE(alone.isVisible());
    alone.QelFormEx1->UnLockEvent(alone.frameEdit, QStringLiteral("save"));
    QTest::keyClick(alone.frameEdit, Qt::Key_Escape);
    EXPECT_FALSE(alone.isVisible());
    // Closing clears the Esc flag the key set, so the next handler is not refused.
    EXPECT_FALSE(alone.QelFormEx1->QelIsProcEsc());
}

// The close-query hook is asked however the form closes; a refusal keeps the form and its
// tab, consent closes both.
TEST_F(FormServer, CloseQueryCanKeepATabFormOpen)
{
    TDePageControl pages;
    // QPointer turns null if the sheet is deleted, so the test can tell whether closing the tab
    // went through.
    QPointer<TDeTabSheet> sheet = new TDeTabSheet(&pages);
    TestForm hosted;
    hosted.Loaded();
    hosted.SetTabSheet(sheet, 3);
    hosted.show();
    int asked = 0;
    bool allow = false;
    hosted.OnCloseQuery = [&](TQelForm *sender) {
        EXPECT_EQ(sender, &hosted);
        ++asked;
        return allow;
    };
    // Both ways out, closing the tab and running act_Close, consult the hook. processEvents lets
    // any deferred close run. After two refusals the form is still visible, and the sheet is alive
    // and still linked to it.
    sheet->CloseTab(true);
    hosted.act_Close->Execute();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(hosted.isVisible());
    ASSERT_FALSE(sheet.isNull());
    EXPECT_EQ(hosted.QelTabSheet, sheet);

    // With consent, closing the tab hides the form and clears its link to the sheet. The hook has
    // now been asked three times in all.
    allow = true;
    sheet->CloseTab(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(hosted.isVisible());
    EXPECT_TRUE(hosted.QelTabSheet.isNull());
}

TEST_F(FormServer, CompanionGetsHintsAndActionStates)
{
    TestForm form;
    form.Loaded();
    ASSERT_NE(form.QelFormEx1, nullptr);
    // Loaded gives the form a companion named QelFormEx1, and ShowHintMessage passes its text to
    // that companion's hint callback.
    EXPECT_EQ(form.QelFormEx1->objectName(), QStringLiteral("QelFormEx1"));
    QStringList hints;
    form.QelFormEx1->OnQelShowHint = [&](const QString &h, const QString &) { hints << h; };
    form.ShowHintMessage(QStringLiteral("请输入姓名"), false, 1000);
    EXPECT_EQ(hints, QStringList{QStringLiteral("请输入姓名")});

    // A menu item bound to an action follows the action's enabled state.
    auto *menu = new QMenu(&form);
    QAction *item = menu->addAction(QStringLiteral("审核"));
    // The bound menu item is visible while the action has no tag. After the action is tagged with
    // a code that is not granted, SetPrivilege disables the action and hides the item as well.
    TQelFormEx::BindMenuItem(item, form.ac_Verify);
    form.ac_Verify->OnExecute = [](QObject *) {};
    form.SetPrivilege();
    EXPECT_TRUE(item->isVisible());
    SetComponentTag(form.ac_Verify, 80101011);
    form.SetPrivilege();
    EXPECT_FALSE(form.ac_Verify->isEnabled());
    EXPECT_FALSE(item->isVisible());
}

TEST_F(FormServer, AltRRunsTheReadCardHandlerOnly)
{
    TestForm form;
    int reads = 0;
    form.Loaded();
    form.show();
    // Alt+R does nothing while ac_ReadCard has no handler. After the handler is set, only plain
    // Alt+R runs it, with the form as sender; the Ctrl and Shift variants are ignored, so the
    // count is 1.
    QTest::keyClick(form.frameEdit, Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(reads, 0);
    form.ac_ReadCard->OnExecute = [&](QObject *sender) {
        EXPECT_EQ(sender, &form);
        ++reads;
    };
    QTest::keyClick(form.frameEdit, Qt::Key_R, Qt::AltModifier);
    QTest::keyClick(form.frameEdit, Qt::Key_R, Qt::AltModifier | Qt::ControlModifier);
    QTest::keyClick(form.frameEdit, Qt::Key_R, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(reads, 1);
}

TEST_F(FormServer, ShortcutsWorkOnlyWithHandlersAlsoInATab)
{
    TestForm form;
    int saves = 0;
    form.act_Save->OnExecute = [&](QObject *) { ++saves; };
    form.Loaded();
    // Only an action with a handler gets its shortcut, so act_Add has none while act_Save gets
    // Ctrl+S.
    EXPECT_TRUE(form.act_Add->shortcut().isEmpty());
    EXPECT_EQ(form.act_Save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    TDePageControl pages;
    auto *sheet = new TDeTabSheet(&pages);
    form.setParent(sheet);
    // The form is placed inside a tab sheet, and Ctrl+S still reaches its action. Once the action
    // is disabled, the key runs nothing.
    form.SetTabSheet(sheet, 1);
    pages.show();
    QTest::keyClick(form.frameEdit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
    form.act_Save->setEnabled(false);
    QTest::keyClick(form.frameEdit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
    // The form lives on the stack. Taking it off the sheet keeps the page control, which is
    // destroyed first, from deleting it as a child.
    form.setParent(nullptr);
}

TEST_F(FormServer, ZoomIsKeptPerFormName)
{
    {
        // Destroying the form in this inner scope saves its zoom under the key objectName plus
        // "_ScaleSize". Afterwards the stored value reads "100", and the in-memory zoom list no
        // longer holds an entry for the form.
        TestForm form;
        form.Loaded();
        form.m_ScaleSize = 101;
        dm->FScaleSizeList.setValues(form.objectName(), QStringLiteral("101"));
    }
    EXPECT_EQ(para->GetLocalValue(QStringLiteral("fQelFormDemo_1_ScaleSize")),
              QStringLiteral("100"));
    EXPECT_TRUE(dm->FScaleSizeList.Values(QStringLiteral("fQelFormDemo_1")).isEmpty());

    struct Case {
        const char *stored;
        int zoom;
    };
    // The zoom a new form shows with comes from the stored value. 400 and 85 both give 100, while
    // 120 is kept as 120.
    for (const Case &c : {Case{"400", 100}, Case{"120", 120}, Case{"85", 100}}) {
        para->SetLocalValue(QStringLiteral("fQelFormDemo_1_ScaleSize"), QLatin1String(c.stored));
        TestForm form;
        form.show();
        EXPECT_EQ(form.m_ScaleSize, c.zoom) << c.stored;
        form.hide();
    }
}

TEST_F(FormServer, ModalShowingDisablesTheHostOnEveryWayOut)
{
    TestForm form;
    form.Loaded();
    bool barDuringShow = false;
    // Closes the form as soon as the modal show has it on screen.
    QTimer closer;
    // A zero-interval timer fires inside the modal loop. It closes the form the first time it
    // finds it visible and notes whether the form bar existed during the show.
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, &form, [&] {
        if (!form.isVisible())
            return;
        barDuringShow = form.m_kivFormBar != nullptr;
        closer.stop();
        form.close();
    });
    closer.start();
    hostMessages.clear();
    // Afterwards the bar is gone, and exactly two host messages were sent: first type 9 with id
    // -123, then id -120.
    EXPECT_EQ(form.qelShowModal(wsNormal), 2) << "closed without a result: cancel";
    EXPECT_TRUE(barDuringShow);
    EXPECT_EQ(form.m_kivFormBar, nullptr);
    ASSERT_EQ(hostMessages.size(), 2);
    EXPECT_EQ(hostMessages[0].type, 9);
    EXPECT_EQ(hostMessages[0].id, -123);
    EXPECT_EQ(hostMessages[1].id, -120);

    class RaisingForm : public TestForm
    {
    protected:
        void showEvent(QShowEvent *) override { throw std::runtime_error("show failed"); }
    } raising;
    // A showEvent that throws makes qelShowModal pass the exception on. The second host message,
    // id -120, is still sent, and the bar is still cleared.
    raising.Loaded();
    hostMessages.clear();
    EXPECT_THROW(raising.qelShowModal(wsNormal), std::runtime_error);
    ASSERT_EQ(hostMessages.size(), 2);
    EXPECT_EQ(hostMessages[1].id, -120);
    EXPECT_EQ(raising.m_kivFormBar, nullptr);

    // A result set while shown closes the form and is answered.
    TestForm ok;
    ok.Loaded();
    QTimer accept;
    accept.setInterval(0);
    // Setting result 1 while the form is in the modal loop ends the loop. qelShowModal returns
    // that result, and the form is hidden.
    QObject::connect(&accept, &QTimer::timeout, &ok, [&] {
        if (ok.isVisible()) {
            accept.stop();
            ok.setModalResult(1);
        }
    });
    accept.start();
    EXPECT_EQ(ok.qelShowModal(wsNormal), 1);
    EXPECT_FALSE(ok.isVisible());
    // Shown without the modal loop (as in a tab) the form stays.
    ok.show();
    // Outside the modal loop, setting a result leaves the form visible.
    ok.setModalResult(1);
    EXPECT_TRUE(ok.isVisible());
}

TEST_F(FormServer, HostMessagesAndCaptions)
{
    TestForm form;
    form.Loaded();
    // After initFm the caption is the form's caption followed by the code in brackets.
    form.initFm(0, QStringLiteral("v"), 80101010);
    EXPECT_EQ(form.GetFromCaption(), QStringLiteral("公共窗体示例【80101010】"));
    hostMessages.clear();
    // SetHisMainText sends a type 10 message carrying the text, and SetHisMainMess sends a message
    // carrying the given id.
    form.SetHisMainText(QStringLiteral("就绪"), 2);
    form.SetHisMainMess(4, 80201001);
    ASSERT_EQ(hostMessages.size(), 2);
    EXPECT_EQ(hostMessages[0].type, 10);
    EXPECT_EQ(hostMessages[0].value, QStringLiteral("就绪"));
    EXPECT_EQ(hostMessages[1].id, 80201001);
    // With no main page control available, the call returns -1 and names the problem in the hint.
    EXPECT_EQ(form.SetMainPCActivePage(QStringLiteral("x")), -1);
    EXPECT_EQ(toastText(dm.get()), QStringLiteral("MainPageControl有问题,请联系供应商"));
    // GetActionButton finds the button wired to ac_Verify and returns nullptr for act_Save, which
    // has no button.
    EXPECT_EQ(form.GetActionButton(form.ac_Verify), form.verifyButton);
    EXPECT_EQ(form.GetActionButton(form.act_Save), nullptr);
}

TEST_F(FormServer, StoredFormHint)
{
    login(QStringLiteral("clerk"), QStringLiteral("clerk123"));
    TestForm form;
    form.Loaded();
    // As clerk, LoadControlHint fills the form's name, caption and a non-zero hint range from the
    // server's stored rows, and GetFormHint returns the stored text.
    form.LoadControlHint();
    EXPECT_EQ(form.m_sFromName, QStringLiteral("fQelFormDemo"));
    EXPECT_EQ(form.m_sFromCaption, QStringLiteral("公共窗体示例"));
    EXPECT_NE(form.m_ControlHintRange, QPoint(0, 0));
    EXPECT_EQ(form.GetFormHint(), QStringLiteral("演示公共窗体的绑定、权限和日志"));
}

TEST_F(FormServer, EscClosesTheInnermostOpenThingFirst)
{
    TestForm form;
    // The tree edit, the panel and its edit are created before Loaded, so the form sets them up
    // along with its other controls.
    auto *tree = new TkivTreeComboEdit(&form);
    tree->setGeometry(280, 220, 120, 19);
    auto *panel = new QWidget(&form);
    panel->resize(120, 40);
    auto *panelEdit = new TkivEdit(panel);
    form.Loaded();
    form.show();
    QApplication::setActiveWindow(&form);

    // A context menu of the form's grid.
    QMenu menu(form.grid);
    // Esc in a context menu of the grid closes only the menu.
    menu.addAction(QStringLiteral("复制"));
    menu.popup(form.grid->mapToGlobal(QPoint(5, 5)));
    ASSERT_TRUE(menu.isVisible());
    QTest::keyClick(&menu, Qt::Key_Escape);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_TRUE(form.isVisible()) << "Esc in a context menu";

    // The drop-down lists of a lookup edit and of a tree edit.
    form.edit->setFocus();
    // Esc in a drop-down list closes only that list, both for the lookup edit and for the tree
    // edit.
    form.edit->DropDown();
    ASSERT_TRUE(form.edit->QelDropVisible());
    QTest::keyClick(form.edit, Qt::Key_Escape);
    EXPECT_FALSE(form.edit->QelDropVisible());
    EXPECT_TRUE(form.isVisible()) << "Esc in a lookup drop-down";
    tree->setFocus();
    tree->DropDown();
    ASSERT_TRUE(tree->ListVisible());
    QTest::keyClick(tree, Qt::Key_Escape);
    EXPECT_FALSE(tree->ListVisible());
    EXPECT_TRUE(form.isVisible()) << "Esc in a tree drop-down";

    // The popup pane: closed, its panel back on the form.
    form.QelFormEx1->PopupPanel(panel, form.edit);
    // PopupPanel moves the panel into the companion's popup pane. Esc in the panel's edit hides
    // the pane and puts the panel back on the form.
    ASSERT_TRUE(form.QelFormEx1->FmPopupPane()->isVisible());
    QTest::keyClick(panelEdit, Qt::Key_Escape);
    EXPECT_FALSE(form.QelFormEx1->FmPopupPane()->isVisible());
    EXPECT_EQ(panel->parentWidget(), &form);
    EXPECT_TRUE(form.isVisible()) << "Esc in the popup pane";

    // Nothing else open: the form.
    QApplication::setActiveWindow(&form);
    // The form is activated again after the popups, then Esc with nothing else open closes it.
    QTest::keyClick(form.frameEdit, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(FormServer, AGuardedHandlerOfATabFormRunsWhileTheHostIsDisabled)
{
    // The host disables its main window around every modal show of a module.
    QWidget host;
    // The host is disabled while the opener loads, so the privilege walk runs under a disabled
    // host. The combo is tagged with a code that is not granted.
    TestForm opener(80101010, &host);
    SetComponentTag(opener.combo, 80101011); // not granted
    host.setEnabled(false);
    opener.Loaded();
    host.show();
    int refreshes = 0;
    opener.act_PFormRefresh->OnExecute = [&](QObject *) {
        // TEventLock gives the handler its guard; Skipped is true when the lock is refused. A
        // disabled host does not refuse it, so the refresh counts once.
        TQelFormEx::TEventLock lock(opener.QelFormEx1, opener.frameEdit, QStringLiteral("load"));
        if (!lock.Skipped())
            ++refreshes;
    };
    TestForm child;
    child.Loaded();
    child.setQelParentForm(&opener);
    child.RefreshParentForm();
    EXPECT_EQ(refreshes, 1);
    // The control's own flag still counts.
    opener.frameEdit->setEnabled(false);
    // With frameEdit itself disabled, the lock is skipped and the count stays at 1.
    child.RefreshParentForm();
    EXPECT_EQ(refreshes, 1);
    // The privilege walk ran while the host was disabled, and still took its control.
    host.setEnabled(true);
    // Enabling the host again does not re-enable the combo, so the result of the privilege walk is
    // kept.
    EXPECT_FALSE(opener.combo->isEnabled());
}

TEST_F(FormServer, TreesOnTheFormLoadThroughIt)
{
    TestForm form;
    auto *tree = new TkivTreeView(&form);
    tree->setObjectName(QStringLiteral("tvDept"));
    auto *treeCombo = new TkivTreeComboEdit(&form);
    auto *own = new TkivTreeView(&form);
    int ownCalls = 0;
    own->OnQelOpenData = [&](QObject *, TADOQuery *) {
        ++ownCalls;
        return false;
    };
    form.Loaded();
    const QString sql = QStringLiteral("select id ID, 0 PID, name Name from T_Bas_Dept order by id");
    opened.clear();
    // A tree's OpenData sends its SQL through the form exactly once. All three rows have PID 0, so
    // there are three top nodes.
    ASSERT_TRUE(tree->OpenData(sql));
    EXPECT_EQ(opened, QStringList{sql});
    EXPECT_EQ(tree->TopCount(), 3);
    // The form gives the tree combo an open-data handler. Calling that handler fills the query
    // with the three rows.
    ASSERT_TRUE(bool(treeCombo->OnQelOpenData()));
    TADOQuery q;
    q.setSQL(sql);
    EXPECT_TRUE(treeCombo->OnQelOpenData()(treeCombo, &q));
    EXPECT_EQ(q.RecordCount(), 3);
    // A handler the window set itself stays.
    EXPECT_FALSE(own->OpenData(sql));
    // A handler assigned before Loaded is kept: the tree's OpenData returns that handler's false,
    // and the handler runs once.
    EXPECT_EQ(ownCalls, 1);
}

TEST_F(FormServer, ARefusedZoomReachesThePopupPaneAsLittleAsTheForm)
{
    struct Case {
        const char *stored;
        int pixels;
    };
    // The popup pane and the labels inside it take the form's zoomed font size. 400 and 85 fall
    // back to the default zoom and give 13 px, while 120 gives 16 px.
    for (const Case &c : {Case{"400", 13}, Case{"85", 13}, Case{"120", 16}}) {
        para->SetLocalValue(QStringLiteral("fQelFormDemo_1_ScaleSize"), QLatin1String(c.stored));
        TestForm form;
        auto *panel = new QWidget(&form);
        panel->resize(120, 40);
        auto *label = new QLabel(QStringLiteral("性别"), panel);
        form.show();
        form.QelFormEx1->PopupPanel(panel, form.edit);
        ASSERT_NE(form.QelFormEx1->FmPopupPane(), nullptr);
        EXPECT_EQ(form.QelFormEx1->FmPopupPane()->font().pixelSize(), c.pixels) << c.stored;
        EXPECT_EQ(label->font().pixelSize(), c.pixels) << c.stored;
        form.QelFormEx1->PopupPanelHide();
    }
}

TEST_F(FormServer, AppendedRowsKeepTheZoomedColumnWidths)
{
    qeltest::TestOwner owner(client.get());
    ASSERT_TRUE(owner.LoadSQLCache(QStringLiteral("DataDict")));
    para->SetLocalValue(QStringLiteral("fQelFormDemo_1_ScaleSize"), QStringLiteral("150"));
    TestForm form;
    form.show();
    ASSERT_EQ(form.m_ScaleSize, 150);
    ASSERT_TRUE(form.grid->OpenDict(QStringLiteral("fQelFormDemo")));
    const int col = form.grid->GetFieldCol(QStringLiteral("name"));
    ASSERT_GT(col, 0);
    // At zoom 150, the expected width is the dictionary's f_ShowLen times 1.5, rounded. For
    // example, a length of 80 gives 120. Further OpenData calls with false as the second argument
    // must keep that width rather than scale it again, which would give 180.
    const int zoomed = int(std::lround(
        form.grid->GetDict(QStringLiteral("name"), QStringLiteral("f_ShowLen")).toInt() * 1.5));
    const QString sql =
        QStringLiteral("select pid, name, sex, deposit from t_inp_patient order by pid");
    ASSERT_TRUE(form.grid->OpenData(sql, true, false));
    EXPECT_EQ(form.grid->ColWidths(col), zoomed);
    for (int append = 1; append <= 2; ++append) {
        ASSERT_TRUE(form.grid->OpenData(sql, false, false));
        EXPECT_EQ(form.grid->ColWidths(col), zoomed) << "append " << append;
    }
}

TEST_F(FormServer, HandlersAskTheirPrivilegeAgainWhenTheyRun)
{
    TestForm form;
    int saves = 0, reads = 0, refreshes = 0;
    form.act_Save->OnExecute = [&](QObject *) { ++saves; };
    form.act_Refresh->OnExecute = [&](QObject *) { ++refreshes; };
    form.ac_ReadCard->OnExecute = [&](QObject *) { ++reads; };
    // ac_ReadCard is tagged with a code that is not granted, so the privilege walk disables it and
    // Alt+R does nothing.
    SetComponentTag(form.ac_ReadCard, 80101011); // not granted
    form.Loaded();
    form.show();
    QTest::keyClick(form.frameEdit, Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(reads, 0) << "disabled by the privilege walk";
    // Enabled again by code: the privilege is asked once more and still refused.
    form.ac_ReadCard->setEnabled(true);
    // Turning the action back on by code does not bypass the check. The handler asks again when
    // run, refuses, and shows a red hint naming the read-card function.
    QTest::keyClick(form.frameEdit, Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(toastText(dm.get()), QStringLiteral("没有相关【读卡】功能权限"));
    EXPECT_TRUE(toastIsRed(dm.get()));

    QTest::keyClick(form.frameEdit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
    // The window's privilege withdrawn while it is open: saving stops, refreshing goes on.
    granted.remove(80101010);
    // After the window's own code is removed from the granted set, Ctrl+S no longer saves, but F5
    // still refreshes. Only some handlers depend on the window's privilege.
    QTest::keyClick(form.frameEdit, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(form.frameEdit, Qt::Key_F5);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(FormServer, ShowingNamesTheHelpFileAndKeyword)
{
    TestForm plain;
    plain.show();
    // On show, the help keyword is objectName, and the help file stays empty unless the form sets
    // one.
    EXPECT_EQ(plain.property("HelpKeyword").toString(), QStringLiteral("fQelFormDemo_1"));
    EXPECT_TRUE(plain.property("HelpFile").toString().isEmpty()) << "the host's file then";
    TestForm own;
    own.HelpFile = QStringLiteral("help/demo.htm");
    own.show();
    // A help file the form sets is given with m_sFileName in front of it.
    EXPECT_EQ(own.property("HelpFile").toString(), own.m_sFileName + QStringLiteral("help/demo.htm"));
}

// A descendant's eventFilter sees the objects it watches, not every event of the program:
// the form's key preview has its own application-wide filter, so a window whose members
// are still being built is never asked about other objects' events.
TEST(QelFormKeys, DescendantFiltersSeeOnlyWhatTheyWatch)
{
    // Counts every call of the overridden eventFilter. An event sent to an unrelated object never
    // reaches it, but once the member object installs the form as its filter, exactly one call
    // arrives.
    struct Watching : TQelForm {
        QObject other;
        int calls = 0;
        bool eventFilter(QObject *w, QEvent *e) override
        {
            ++calls;
            return TQelForm::eventFilter(w, e);
        }
    } form;
    QObject unrelated;
    QEvent poke(QEvent::User);
    QCoreApplication::sendEvent(&unrelated, &poke);
    EXPECT_EQ(form.calls, 0);
    form.other.installEventFilter(&form);
    QCoreApplication::sendEvent(&form.other, &poke);
    EXPECT_EQ(form.calls, 1);
}
