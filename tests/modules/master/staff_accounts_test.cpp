// Staff records, login accounts and passwords end to end on the stand-in server: the staff
// dialog and list, the account list with its password panel and the own password change.
// Every stored password is the login's digest; no typed password or digest reaches the
// operation log or a log line.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/password_digest.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "core/transport/log_thread.h"
#include "framework/form_ex.h"
#include "modules/master/people/staff_dialog.h"
#include "modules/master/people/users/password_set.h"
#include "modules/master/people/users/staff_view.h"
#include "modules/master/people/users/user_dialog.h"
#include "modules/master/people/users/user_view.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/timer.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/when_shown.h"

#include <QCheckBox>
#include <QDate>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace qelmastertest;

namespace
{
// Staff of the tests: 9001 with an account whose password is "Abc" (set elsewhere, capital
// letter kept), 9002 without an account, 9003 with an account still holding the clear
// password "old1" from before digests.
class StaffAccounts : public MasterWindowTest
{
protected:
    // Keeps the operator for TearDown, freezes the tick source at `now`, and seeds the three staff
    // records and two accounts the tests use.
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        // On a fatal failure in the base SetUp the seeding is skipped.
        if (HasFatalFailure())
            return;
        m_code = session->m_opterCode;
        m_name = session->m_opterName;
        // From here, timers see time move only when a test adds to `now`, as openUsers does.
        SetTickSource([this] { return now; });
        // Each statement is asserted on its own. The deletes remove rows left by earlier runs (ids
        // from 9000, names starting with T91), and staff 8001 and its account are reset to state 0
        // because the disable test sets both to 1. 9001's password is stored as the digest of
        // "Abc" under login T9001; 9003 keeps the clear 'old1'.
        for (const QString &sql : {
                 QStringLiteral("delete from T_Bas_user where personnelfilesid >= 9000"),
                 QStringLiteral("delete from T_Bas_Personnel_Files where id >= 9000"),
                 QStringLiteral("delete from T_Bas_code_detail where name like 'T91%'"),
                 QStringLiteral("update T_Bas_Personnel_Files set state = 0 where id = 8001"),
                 QStringLiteral("update T_Bas_user set state = 0 where personnelfilesid = 8001"),
                 QString::fromUtf8(
                     "insert into T_Bas_Personnel_Files(id, code, name, roleid, deptid, sex, "
                     "birthday, entryday, convday, worktime, state) values "
                     "(9001, 'T9001', '钱一', 5, 3, '1', '1980-01-01', '2020-01-01', "
                     "'2020-02-01', '2001-01-01', 0), "
                     "(9002, 'T9002', '孙二', 0, 3, '2', '1985-01-01', '2020-01-01', "
                     "'2020-02-01', '2001-01-01', 0), "
                     "(9003, 'T9003', '李三', 5, 2, '1', '1975-01-01', '2010-01-01', "
                     "'2010-02-01', '2001-01-01', 0)"),
                 QStringLiteral("insert into T_Bas_user(personnelfilesid, soCode, password, "
                                "state) values (9001, '4', ") +
                     SqlQuoted(PasswordDigest(QStringLiteral("T9001"), QStringLiteral("Abc"))) +
                     QStringLiteral(", 0), (9003, '4', 'old1', 0)"),
             })
            ASSERT_TRUE(exec(sql)) << sql.toStdString();
    }
    // Undoes SetUp in reverse: the real tick source, then the administrator's code and name.
    // session is checked because the base SetUp may have failed before creating it.
    void TearDown() override
    {
        // The fixture's session is the administrator again for the next test.
        SetTickSource(nullptr);
        if (session) {
            session->m_opterCode = m_code;
            session->m_opterName = m_name;
        }
        MasterWindowTest::TearDown();
    }
    // What the server keeps: no connection reads a stored password back.
    QString stored(const QString &staffId)
    {
        // Read through the server object rather than the client, because no connection reads a
        // stored password back.
        return qeltest::storedValue(
            *server,
            QStringLiteral("select password from T_Bas_user where personnelfilesid = ") + staffId);
    }
    QString digest(const char *code, const QString &password)
    {
        // The digest depends on both the login code and the password, so the same password under
        // two codes gives two different digests.
        return PasswordDigest(QLatin1String(code), password);
    }
    // Whether the login finds the account with this password (the login's own steps,
    // legacy rows included); the session is the administrator's again afterwards.
    bool logsIn(const QString &code, const QString &password)
    {
        // Runs the real login with this code and password, then logs the administrator back in, so
        // later steps keep the administrator's rights.
        const bool ok = session->initData(code, password, false);
        EXPECT_TRUE(session->initData(QStringLiteral("admin"), QStringLiteral("admin123"), false));
        return ok;
    }
    // Neither the operation log nor the log folder holds a typed password or a digest: the
    // lines queued so far are written into a folder of their own and read back as bytes.
    void expectNoSecrets(const QStringList &typed)
    {
        // Points the log thread at a temporary folder, writes out what is queued, and restores the
        // old path, so only lines queued during this test are read back.
        QTemporaryDir folder;
        TLogThread &log = TLogThread::Instance();
        const QString before = log.QelLogPath();
        log.setQelLogPath(folder.path());
        log.WriteLog();
        log.setQelLogPath(before);
        QList<QByteArray> lines;
        // Reads every file under the folder as raw bytes, split into lines, so encoded text is
        // searched as written.
        QDirIterator files(folder.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            if (f.open(QIODevice::ReadOnly))
                lines << f.readAll().split('\n');
        }
        // The operation log's message and dblog are searched as well.
        for (const QString &row : rows(QStringLiteral("select message + '|' + dblog from "
                                                      "T_Sys_Opt_Log")))
            lines << row.toUtf8();
        // At least one line must exist, or the checks below would pass on nothing.
        EXPECT_FALSE(lines.isEmpty());
        for (const QByteArray &line : std::as_const(lines)) {
            // "pbkdf2$" starts every stored digest (see the first account test), so any line
            // holding a digest is caught without knowing its value.
            EXPECT_FALSE(line.contains("pbkdf2$")) << line.toStdString();
            for (const QString &secret : typed)
                EXPECT_FALSE(line.contains(secret.toUtf8())) << line.toStdString();
        }
    }
    // The first column of every row, in order.
    QStringList rows(const QString &sql)
    {
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false)) << sql.toStdString();
        QStringList out;
        // Stops at once if the query did not open.
        for (q.First(); q.Active() && !q.Eof(); q.Next())
            out << q.Fields(0)->AsString();
        return out;
    }
    // Looks past fixed and empty rows and returns the first data row whose field equals value, or
    // -1 when there is none.
    static int rowOf(TkivInputGrid *sg, const QString &field, const QString &value)
    {
        for (int r = sg->FixedRows(); r < sg->RowCount(); ++r)
            if (!sg->IsEmptyRow(r) && sg->GetValue(field, QString(), r) == value)
                return r;
        return -1;
    }
    // A new staff record's required fields in the open dialog.
    static void fillStaff(TfPersonnelFiles *d, const QString &code, const QString &name)
    {
        // Fills only what a new record needs to pass its checks; the birth date stays well inside
        // the accepted range.
        d->edtcode->setText(code);
        d->edtname->setText(name);
        d->cbbsex->setQelValue(QStringLiteral("1"));
        d->dtebirt->setDate(QDate(1990, 3, 4));
        d->btndeptid->InitValue(QStringLiteral("1"), QStringLiteral("信息科"));
    }
    static void fillAccount(TfPersonnelFiles *d, const QString &password)
    {
        // Ticking the box shows the account page; the same text goes into both password edits so
        // they match.
        d->chkAddUser->setChecked(true);
        d->edtpasswd->setText(password);
        d->edtpwdok->setText(password);
        d->btnsocode->InitValue(QStringLiteral("4"), QStringLiteral("通用"));
        d->btnroleid->InitValue(QStringLiteral("5"), QStringLiteral("临床人员"));
    }
    // The account list on the department's accounts; tab 1 lists the disabled ones.
    TfUserView *openUsers(const char *dept, int tab = 0)
    {
        // Replacing users destroys any window this test opened before.
        users = std::make_unique<TfUserView>();
        show(users.get());
        if (tab)
            clickTab(users->TC, tab);
        // Selecting the department node starts the delayed list query.
        clickNode(users->TV, nodeById(users->TV, QLatin1String(dept)));
        // The frozen clock is moved past both waits; the query event is then ticked by hand, so
        // the list loads without real time passing.
        now += TfTreeBase::kNodeWaitMs + TfTreeBase::kListWaitMs;
        if (TQelEventEx *e = users->QelFormEx1->QelEventList().GetEventEx(
                QLatin1String(TfTreeBase::kQueryEvent)))
            e->Tick();
        settle();
        return users.get();
    }
    // The account list with the panel open on the staff record's account.
    TfUserView *openPanel(const QString &code, const char *dept)
    {
        // Needs the staff code to be listed in this department's enabled accounts; row stays -1
        // otherwise.
        openUsers(dept);
        const int row = rowOf(users->SG, QStringLiteral("code"), code);
        EXPECT_GE(row, 0) << code.toStdString();
        clickRow(users->SG, row);
        // Opening the panel is expected to show it at once.
        users->ac_Passwd->Execute();
        EXPECT_TRUE(users->kivpanlpasswd->isVisible());
        return users.get();
    }
    void panelSave(const QString &oldPwd, const QString &newPwd, const QString &confirm)
    {
        users->edtoldpwd->setText(oldPwd);
        users->edtnewpwd->setText(newPwd);
        users->edtconfpwd->setText(confirm);
        QTest::mouseClick(users->btnPwdSave, Qt::LeftButton);
        settle();
    }

    // Kept as a member so the window outlives the helper that opened it.
    std::unique_ptr<TfUserView> users;
    QString m_code, m_name;
    // The frozen clock starts at 1000000 and only grows.
    qint64 now = 1000000;
};

} // namespace

TEST_F(StaffAccounts, ANewAccountStoresTheLoginsDigestAndAModifyKeepsIt)
{
    // The quote checks that the typed password reaches neither the SQL nor any log, even in its
    // escaped form.
    const QString password = QStringLiteral("Pw'1");
    {
        TfPersonnelFiles d;
        // Mode 1 opens an empty record for adding.
        ASSERT_TRUE(d.initFm(1, QString(), 80119001));
        show(&d);
        EXPECT_FALSE(d.pc->isTabVisible(1)) << "no account page until asked";
        fillStaff(&d, QStringLiteral("T9100"), QStringLiteral("新人"));
        fillAccount(&d, password);
        // Ticking the account box made the account page visible.
        EXPECT_TRUE(d.pc->isTabVisible(1));
        // The login code follows the staff code typed on the first page.
        EXPECT_EQ(d.edtlogincode->text(), QStringLiteral("T9100"));
        ctrlKey(&d, Qt::Key_S);
        EXPECT_EQ(hintText(), QStringLiteral("增加成功"));
        EXPECT_TRUE(d.m_isUser);
    }
    const QString id =
        scalar(QStringLiteral("select id from T_Bas_Personnel_Files where code = 'T9100'"));
    ASSERT_FALSE(id.isEmpty());
    const QString digestNow = stored(id);
    EXPECT_TRUE(digestNow.startsWith(QStringLiteral("pbkdf2$")));
    // The stored digest equals PasswordDigest of the new login and the typed password, which is
    // what the login checks against.
    EXPECT_EQ(digestNow, digest("T9100", password));
    EXPECT_EQ(scalar(QStringLiteral("select roleid from T_Bas_Personnel_Files where id = ") + id),
              QStringLiteral("5"));
    // The new account also gets one class 90 row named after its login.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_code_detail where classid = 90 "
                                    "and name = 'T9100'")),
              QStringLiteral("1"))
        << "the new account's parameter rights";
    EXPECT_TRUE(logsIn(QStringLiteral("T9100"), password));

    // A modify shows the account without its password and leaves the stored one alone.
    {
        TfPersonnelFiles d;
        // Mode 2 opens record id for changing.
        ASSERT_TRUE(d.initFm(2, id, 80119002));
        show(&d);
        EXPECT_TRUE(d.pc->isTabVisible(1));
        EXPECT_FALSE(d.chkAddUser->isVisible());
        // The password edits stay empty and disabled, so a modify cannot rewrite the stored
        // digest.
        for (TkivLabeledEdit *e : {d.edtpasswd, d.edtpwdok}) {
            EXPECT_TRUE(e->text().isEmpty());
            EXPECT_FALSE(e->isEnabled());
        }
        d.edtscode->setText(QStringLiteral("X"));
        ctrlKey(&d, Qt::Key_S);
        EXPECT_EQ(hintText(), QStringLiteral("修改成功"));
    }
    EXPECT_EQ(scalar(QStringLiteral("select scode from T_Bas_user where personnelfilesid = ") +
                     id),
              QStringLiteral("X"));
    EXPECT_EQ(stored(id), digestNow);
    // Every statement this test sent is searched for the typed password.
    for (const QString &s : std::as_const(sent))
        EXPECT_FALSE(s.contains(password)) << "typed passwords never reach SQL";
    expectNoSecrets({password});
}

TEST_F(StaffAccounts, TheStaffRowAndItsAccountAreOneWrite)
{
    // Without the box ticked: a staff record alone, no role.
    {
        TfPersonnelFiles d;
        ASSERT_TRUE(d.initFm(1, QString(), 80119001));
        show(&d);
        fillStaff(&d, QStringLiteral("T9101"), QStringLiteral("无账号"));
        ctrlKey(&d, Qt::Key_S);
        // Without the account box ticked, the save leaves m_isUser false and the staff role at 0.
        EXPECT_FALSE(d.m_isUser);
    }
    EXPECT_EQ(scalar(QStringLiteral("select roleid from T_Bas_Personnel_Files where code = "
                                    "'T9101'")),
              QStringLiteral("0"));
    // A refused account insert takes the staff row with it.
    {
        TfPersonnelFiles d;
        ASSERT_TRUE(d.initFm(1, QString(), 80119001));
        show(&d);
        fillStaff(&d, QStringLiteral("T9102"), QStringLiteral("失败"));
        fillAccount(&d, QStringLiteral("x"));
        // Fails the account insert; the staff insert must be rolled back with it.
        qeltest::StatementFault fault(*server, QStringLiteral("into T_Bas_user"));
        ctrlKey(&d, Qt::Key_S);
        EXPECT_EQ(fault.hits(), 1);
        EXPECT_FALSE(d.m_isOK);
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Personnel_Files where code = "
                                    "'T9102'")),
              QStringLiteral("0"));
    // An account made by another window meanwhile is not overwritten.
    {
        TfPersonnelFiles d;
        // Staff 9002 has no account yet, so the account box is offered.
        ASSERT_TRUE(d.initFm(2, QStringLiteral("9002"), 80119002));
        show(&d);
        EXPECT_TRUE(d.chkAddUser->isVisible());
        fillAccount(&d, QStringLiteral("mine"));
        // Another writer adds an account for 9002 after the dialog opened and before it saves.
        exec(QStringLiteral("insert into T_Bas_user(personnelfilesid, soCode, password) values "
                            "(9002, '1', 'theirs')"));
        ctrlKey(&d, Qt::Key_S);
        // The save is refused and the dialog turns to the account page; the other writer's row
        // stays as it was.
        EXPECT_EQ(hintText(), QStringLiteral("该编号已有账号！"));
        EXPECT_EQ(d.pc->currentIndex(), 1);
    }
    EXPECT_EQ(stored(QStringLiteral("9002")), QStringLiteral("theirs"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_user where personnelfilesid = "
                                    "9002")),
              QStringLiteral("1"));
}

TEST_F(StaffAccounts, StaffChecksMarkTheFirstWrongField)
{
    const QDate today = QDate::currentDate();
    struct Case {
        const char *what;
        QDate birth;
        QString code;
        // The permanent-staff date is set this many days after the entry date; -1 puts it one day
        // before.
        int convDays; // permanent-staff date after the entry date
        const char *marked;
        const char *error;
    };
    const QString fresh = QStringLiteral("T9110");
    // The limits sit next to each other: two days ahead is refused while tomorrow passes, and
    // 54750 days back is refused while 54749 passes. A nine-character code is too long.
    for (const Case &c : {
             Case{"birth two days ahead", today.addDays(2), fresh, 30, "dtebirt",
                  "请确认出生年月是否正确"},
             Case{"birth 54750 days back", today.addDays(-54750), fresh, 30, "dtebirt",
                  "请确认出生年月是否正确"},
             Case{"code taken", QDate(1990, 1, 1), QStringLiteral("T9001"), 30, "edtcode",
                  "工号已存在，请重新输入工号"},
             Case{"code too long", QDate(1990, 1, 1), QStringLiteral("T91100000"), 30,
                  "edtcode", "工号超出范围"},
             Case{"permanent before entry", QDate(1990, 1, 1), fresh, -1, "dtentryday",
                  "入职时间不能晚于转正时间"},
             Case{"birth tomorrow", today.addDays(1), fresh, 30, nullptr, nullptr},
             Case{"birth 54749 days back", today.addDays(-54749), fresh, 30, nullptr, nullptr},
         }) {
        SCOPED_TRACE(c.what);
        TfPersonnelFiles d;
        ASSERT_TRUE(d.initFm(1, QString(), 80119001));
        show(&d);
        fillStaff(&d, c.code, QStringLiteral("检查"));
        d.dtebirt->setDate(c.birth);
        // The permanent-staff date is set relative to the entry date the dialog already shows.
        d.dtconvday->setDate(d.dtentryday->date().addDays(c.convDays));
        if (!c.error) {
            // Passing cases only run the check, which returns false when nothing is wrong, so no
            // record is stored.
            EXPECT_FALSE(d.CheckFMErr());
            continue;
        }
        ctrlKey(&d, Qt::Key_S);
        EXPECT_FALSE(d.m_isOK);
        // The wrong field is found by object name and carries the error as its tooltip; the dialog
        // stays on the first page.
        auto *marked = d.findChild<QWidget *>(QLatin1String(c.marked));
        ASSERT_NE(marked, nullptr);
        EXPECT_EQ(marked->toolTip(), QString::fromUtf8(c.error));
        EXPECT_EQ(d.pc->currentIndex(), 0);
    }
    // Neither the refused cases nor the checked ones stored a record.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Personnel_Files where code like "
                                    "'T911%'")),
              QStringLiteral("0"));

    // Leaving the code edit tells at once that the code is taken.
    TfPersonnelFiles d;
    ASSERT_TRUE(d.initFm(1, QString(), 80119001));
    show(&d);
    // Focus moves from the code edit to the name edit, and the check on leaving marks the code at
    // once.
    d.edtcode->setFocus();
    d.edtcode->setText(QStringLiteral("T9002"));
    d.edtname->setFocus();
    settle();
    EXPECT_EQ(d.edtcode->toolTip(), QStringLiteral("工号已存在，请重新输入工号"));
}

TEST_F(StaffAccounts, ADepartmentChangeIsLoggedBesideTheSave)
{
    TfPersonnelFiles d;
    ASSERT_TRUE(d.initFm(2, QStringLiteral("9002"), 80119002));
    show(&d);
    // Moves 9002 from the 内科 department to 信息科.
    d.btndeptid->InitValue(QStringLiteral("1"), QStringLiteral("信息科"));
    ctrlKey(&d, Qt::Key_S);
    EXPECT_EQ(scalar(QStringLiteral("select deptid from T_Bas_Personnel_Files where id = 9002")),
              QStringLiteral("1"));
    // Two operation log rows carry dblog '9002', in this order: the department change first, then
    // the save's own entry.
    EXPECT_EQ(rows(QStringLiteral("select message from T_Sys_Opt_Log where dblog = '9002' "
                                  "order by id")),
              QStringList({session->m_opterName + QStringLiteral(" 修改【孙二】科室: 原科室【内科】 "
                                                                 "更改 新科室【信息科】"),
                           QStringLiteral("人事档案:孙二")}));
}

TEST_F(StaffAccounts, DisablingLeavingAndRejoiningSwitchTheAccountToo)
{
    TfPersonnelFilesView v;
    show(&v);
    // Staff state and account state joined as "p/u" for one staff id.
    auto states = [this](const char *id) {
        return scalar(QStringLiteral("select convert(varchar(2), p.state) + '/' + "
                                     "convert(varchar(2), u.state) from T_Bas_Personnel_Files p "
                                     "join T_Bas_user u on u.personnelfilesid = p.id where "
                                     "p.id = %1")
                          .arg(QLatin1String(id)));
    };
    // The default account: two questions, and No to the first writes nothing.
    clickRow(v.SG, rowOf(v.SG, QStringLiteral("code"), QStringLiteral("752")));
    // With 7 only the first question is asked and both states stay 0.
    boxAnswer = 7;
    ctrlKey(v.SG, Qt::Key_D);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否停用该账号752【系统默认】为系统默认账号？")});
    EXPECT_EQ(states("8001"), QStringLiteral("0/0"));
    // With 6 both questions are asked and both states become 1.
    boxAnswer = 6;
    boxes.clear();
    ctrlKey(v.SG, Qt::Key_D);
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_EQ(states("8001"), QStringLiteral("1/1"));

    // Leaving stamps the time and disables the account, in one transaction.
    clickRow(v.SG, rowOf(v.SG, QStringLiteral("code"), QStringLiteral("T9001")));
    {
        // Fails the account update during leaving; the staff state must be rolled back with it.
        qeltest::StatementFault fault(*server, QStringLiteral("update t_bas_user"));
        ctrlKey(v.SG, Qt::Key_L);
        EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_EQ(states("9001"), QStringLiteral("0/0")) << "nothing kept of a failed leave";
    // Repeated without the fault, it sets both states and stamps today's date as quittime.
    ctrlKey(v.SG, Qt::Key_L);
    EXPECT_EQ(states("9001"), QStringLiteral("1/1"));
    EXPECT_EQ(scalar(QStringLiteral("select convert(varchar(10), quittime, 120) from "
                                    "T_Bas_Personnel_Files where id = 9001")),
              QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(v.btnquit->text(), QStringLiteral("离职"));

    // Rejoining on the second tab: in service from today, the account with it.
    clickTab(v.TC, 1);
    settle();
    EXPECT_EQ(v.btnquit->text(), QStringLiteral("复职"));
    clickRow(v.SG, rowOf(v.SG, QStringLiteral("code"), QStringLiteral("T9001")));
    QTest::mouseClick(v.btnquit, Qt::LeftButton);
    settle();
    EXPECT_EQ(boxes.last(), QStringLiteral("是否复职【钱一】"));
    EXPECT_EQ(states("9001"), QStringLiteral("0/0"));
    // Rejoining sets the entry day to today and clears quittime.
    EXPECT_EQ(scalar(QStringLiteral("select convert(varchar(10), entryday, 120) + '/' + "
                                    "isnull(convert(varchar(10), quittime, 120), 'null') from "
                                    "T_Bas_Personnel_Files where id = 9001")),
              QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                  QStringLiteral("/null"));
    // The three actions are logged in order, and nothing is logged for the failed leave.
    EXPECT_EQ(rows(QStringLiteral("select message from T_Sys_Opt_Log order by id")),
              QStringList({QStringLiteral("停用系统默认"), QStringLiteral("离职钱一"),
                           QStringLiteral("复职钱一")}));
}

TEST_F(StaffAccounts, AnAccountIsEnabledOnlyWhileItsStaffRecordIsInService)
{
    // Both accounts are disabled, and 9003's staff record has also left.
    exec(QStringLiteral("update T_Bas_user set state = 1 where personnelfilesid in (9001, 9003)"));
    exec(QStringLiteral("update T_Bas_Personnel_Files set state = 1 where id = 9003"));
    TfUserView &v = *openUsers("2", 1);
    auto account = [this](const char *staff) {
        return scalar(QStringLiteral("select state from T_Bas_user where personnelfilesid = ") +
                      QLatin1String(staff));
    };
    clickRow(v.SG, rowOf(v.SG, QStringLiteral("code"), QStringLiteral("T9003")));
    // Refused at once because 9003's record has left; no question is shown and the account stays
    // disabled.
    v.act_Enable->Execute();
    EXPECT_EQ(hintText(), QStringLiteral("请先启用人事档案信息"));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(account("9003"), QStringLiteral("1"));

    // The staff record leaves while the question is open: the enable writes nothing.
    TfUserView &w = *openUsers("3", 1);
    clickRow(w.SG, rowOf(w.SG, QStringLiteral("code"), QStringLiteral("T9001")));
    // The staff record leaves while the question is open; the answer 6 goes ahead, yet the enable
    // must still refuse, so the record's state is checked again after the answer.
    onBox = [this](const QString &) {
        exec(QStringLiteral("update T_Bas_Personnel_Files set state = 1 where id = 9001"));
        return 6;
    };
    w.act_Enable->Execute();
    EXPECT_EQ(hintText(), QStringLiteral("请先启用人事档案信息"));
    EXPECT_EQ(account("9001"), QStringLiteral("1"));

    // With the record back in service and no handler, the enable goes through.
    onBox = nullptr;
    exec(QStringLiteral("update T_Bas_Personnel_Files set state = 0 where id = 9001"));
    w.act_Enable->Execute();
    EXPECT_EQ(account("9001"), QStringLiteral("0"));
}

TEST_F(StaffAccounts, ThePanelChangesOnlyWithTheRightOldPassword)
{
    TfUserView *v = openPanel(QStringLiteral("T9001"), "3");
    // The list stays locked until the panel is closed.
    EXPECT_FALSE(v->SG->isEnabled()) << "the list is locked while the panel is open";
    const QString before = stored(QStringLiteral("9001"));

    // Set elsewhere as "Abc": the panel lower-cases what is typed and cannot confirm it.
    panelSave(QStringLiteral("Abc"), QStringLiteral("n1"), QStringLiteral("n1"));
    EXPECT_EQ(hintText(), QStringLiteral("原密码错误")) << "the typed text is not echoed";
    EXPECT_TRUE(v->edtoldpwd->hasFocus());
    // A wrong old password with a mismatched confirmation still reports the mismatch; nothing is
    // written by either save.
    panelSave(QStringLiteral("x"), QStringLiteral("n1"), QStringLiteral("n2"));
    EXPECT_EQ(hintText(), QStringLiteral("两次输入密码不一致"));
    EXPECT_EQ(stored(QStringLiteral("9001")), before);

    // "清空": the digest of the empty password, which then logs in.
    boxAnswer = 6;
    // Cancelling closes the panel and unlocks the list.
    QTest::mouseClick(v->btnPwdCancel, Qt::LeftButton);
    EXPECT_TRUE(v->SG->isEnabled());
    v->ac_Clear->Execute();
    EXPECT_EQ(boxes.last(), QStringLiteral("是否要对工号T9001【钱一】，清空密码？"));
    EXPECT_EQ(hintText(), QStringLiteral("重置【钱一】密码成功"));
    // Clearing stores the digest of the empty password, not an empty value.
    EXPECT_EQ(stored(QStringLiteral("9001")), digest("T9001", QString()));
    EXPECT_TRUE(logsIn(QStringLiteral("T9001"), QString()));

    // A new password with a quote; the panel stores it lower-cased.
    v->ac_Passwd->Execute();
    // After clearing, the empty old password matches; "It's" and "it's" agree once lower-cased and
    // are stored as "it's".
    panelSave(QString(), QStringLiteral("It's"), QStringLiteral("it's"));
    EXPECT_EQ(hintText(), QStringLiteral("密码修改成功！"));
    EXPECT_FALSE(v->kivpanlpasswd->isVisible());
    EXPECT_EQ(stored(QStringLiteral("9001")), digest("T9001", QStringLiteral("it's")));
    EXPECT_TRUE(logsIn(QStringLiteral("T9001"), QStringLiteral("it's")));

    // A failed update shows no success.
    v->ac_Passwd->Execute();
    {
        // A failed update must not report success, and the stored digest stays the same.
        qeltest::StatementFault fault(*server, QStringLiteral("update t_bas_user"));
        panelSave(QStringLiteral("it's"), QStringLiteral("z"), QStringLiteral("z"));
        EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_NE(hintText(), QStringLiteral("密码修改成功！"));
    EXPECT_EQ(stored(QStringLiteral("9001")), digest("T9001", QStringLiteral("it's")));

    // The account removed behind the panel: a wrong old password, nothing written.
    exec(QStringLiteral("delete from T_Bas_user where personnelfilesid = 9001"));
    panelSave(QStringLiteral("it's"), QStringLiteral("z"), QStringLiteral("z"));
    EXPECT_EQ(hintText(), QStringLiteral("原密码错误"));
    expectNoSecrets({QStringLiteral("it's"), QStringLiteral("It's")});
}

TEST_F(StaffAccounts, ALegacyClearPasswordIsAcceptedOnceAndRewritten)
{
    openPanel(QStringLiteral("T9003"), "2");
    // "OLD1" is lower-cased to match the clear 'old1', and the new password is stored as a digest.
    panelSave(QStringLiteral("OLD1"), QStringLiteral("new1"), QStringLiteral("new1"));
    EXPECT_EQ(hintText(), QStringLiteral("密码修改成功！"));
    EXPECT_EQ(stored(QStringLiteral("9003")), digest("T9003", QStringLiteral("new1")));
    users->ac_Passwd->Execute();
    // The clear text is gone once the digest is written, so the same old password is refused now.
    panelSave(QStringLiteral("old1"), QStringLiteral("new2"), QStringLiteral("new2"));
    EXPECT_EQ(hintText(), QStringLiteral("原密码错误")) << "the clear text counts only once";
    EXPECT_TRUE(logsIn(QStringLiteral("T9003"), QStringLiteral("new1")));
}

TEST_F(StaffAccounts, TheOwnChangeNeedsTheOldPasswordAndWinsOnlyOnce)
{
    // The dialog changes the password of the session's operator, so the session becomes T9001.
    session->m_opterCode = QStringLiteral("T9001");
    session->m_opterName = QStringLiteral("钱一");
    // Each call opens a fresh dialog and returns it, so the caller can check its tooltips, focus
    // and m_isOK.
    auto change = [this](const QString &oldPwd, const QString &newPwd, const QString &confirm) {
        auto d = std::make_unique<TfPasswardSet>();
        EXPECT_TRUE(d->initFm(0, QString(), 80128000));
        show(d.get());
        EXPECT_EQ(d->edtaccname->text(), session->m_opterCode);
        d->edtoldpwd->setText(oldPwd);
        d->edtnewpwd->setText(newPwd);
        d->edtconfpwd->setText(confirm);
        ctrlKey(d.get(), Qt::Key_S);
        return d;
    };
    // This dialog keeps case, unlike the account panel, so the lower-cased old password is
    // refused.
    change(QStringLiteral("abc"), QStringLiteral("Neu"), QStringLiteral("Neu"));
    EXPECT_EQ(hintText(), QStringLiteral("原密码错误")) << "case counts here, as at login";
    change(QStringLiteral("Abc"), QStringLiteral("Neu"), QStringLiteral("neu"));
    EXPECT_EQ(hintText(), QStringLiteral("两次输入密码不一致"));
    {
        // Both empty edits are marked, and focus goes to the first of them.
        auto d = change(QStringLiteral("Abc"), QString(), QString());
        EXPECT_EQ(d->edtnewpwd->toolTip(), QStringLiteral("新密码不可为空！"));
        EXPECT_EQ(d->edtconfpwd->toolTip(), QStringLiteral("确认密码不可为空！"));
        EXPECT_TRUE(d->edtnewpwd->hasFocus());
    }
    EXPECT_EQ(stored(QStringLiteral("9001")), digest("T9001", QStringLiteral("Abc")));

    // Two windows change with one old password: the second finds it gone.
    auto first = change(QStringLiteral("Abc"), QStringLiteral("Neu'1"), QStringLiteral("Neu'1"));
    EXPECT_EQ(hintText(), QStringLiteral("修改密码成功"));
    EXPECT_TRUE(first->m_isOK);
    auto second = change(QStringLiteral("Abc"), QStringLiteral("Other"), QStringLiteral("Other"));
    EXPECT_EQ(hintText(), QStringLiteral("原密码错误"));
    EXPECT_FALSE(second->m_isOK);
    EXPECT_EQ(stored(QStringLiteral("9001")), digest("T9001", QStringLiteral("Neu'1")));
    // "Neu''1" is the quote-doubled form the password would take inside SQL.
    for (const QString &sql : std::as_const(sent))
        for (const char *typed : {"Abc", "Neu''1", "Other"})
            EXPECT_FALSE(sql.contains(QLatin1String(typed))) << "typed into SQL: " << typed;
    // The single success entry carries the login in both message and dblog, never the password.
    EXPECT_EQ(scalar(QStringLiteral("select message + '/' + dblog from T_Sys_Opt_Log")),
              QStringLiteral("密码修改:T9001/T9001"));

    // No account: refused like a wrong password, and no change is sent.
    session->m_opterCode = QStringLiteral("T9002");
    sent.clear();
    change(QString(), QStringLiteral("a"), QStringLiteral("a"));
    EXPECT_EQ(hintText(), QStringLiteral("原密码错误"));
    EXPECT_TRUE(takeSent(QStringLiteral("update t_bas_user")).isEmpty());
    EXPECT_TRUE(logsIn(QStringLiteral("T9001"), QStringLiteral("Neu'1")));
    expectNoSecrets({QStringLiteral("Neu'1"), QStringLiteral("Other"), QStringLiteral("Abc")});
}

TEST_F(StaffAccounts, EveryDemoRoleChangesItsOwnPasswordAndClinicansOpenTheWardWindows)
{
    // Every active role must hold privilege 80128000, the id the password dialog opens with.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Role r where r.state = 0 and not "
                                    "exists (select 1 from T_Sys_Role_Privilege p where "
                                    "p.roleid = r.id and p.privilegeid = 80128000)")),
              QStringLiteral("0"));
    EXPECT_EQ(session->getPrivilege(80114018), 1) << "the administrator merges patients";
    // T9001 holds the clinicians' role 5, as the demo staff S8002 and S8003 do.
    ASSERT_TRUE(session->initData(QStringLiteral("T9001"), QStringLiteral("Abc"), false));
    // Logs the administrator back in when the test ends, even if an ASSERT leaves it early.
    struct RestoreAdmin {
        TqelParam *session;
        ~RestoreAdmin()
        {
            session->initData(QStringLiteral("admin"), QStringLiteral("admin123"), false);
        }
    } restore{session};
    // Role 5 holds the password dialog's privilege and 80601000 and 80602000.
    for (const qint64 id : {80128000LL, 80601000LL, 80602000LL})
        EXPECT_EQ(session->getPrivilege(id), 1) << id;
    auto d = std::make_unique<TfPasswardSet>();
    ASSERT_TRUE(d->initFm(0, QString(), 80128000));
    show(d.get());
    d->edtoldpwd->setText(QStringLiteral("Abc"));
    d->edtnewpwd->setText(QStringLiteral("Xyz9"));
    d->edtconfpwd->setText(QStringLiteral("Xyz9"));
    ctrlKey(d.get(), Qt::Key_S);
    EXPECT_EQ(hintText(), QStringLiteral("修改密码成功"));
    EXPECT_EQ(stored(QStringLiteral("9001")), digest("T9001", QStringLiteral("Xyz9")));
}

TEST_F(StaffAccounts, TheAccountDialogStoresADigestAndNeverReadsItBack)
{
    {
        TfUser d;
        ASSERT_TRUE(d.initFm(1, QString(), 80108001));
        show(&d);
        // Choosing staff 9002 fills the login code and department from the record.
        d.bteName->SetValue(QStringLiteral("9002"), true);
        settle();
        EXPECT_EQ(d.edtpcode->text(), QStringLiteral("T9002"));
        EXPECT_EQ(d.edtdept->text(), QStringLiteral("内科"));
        EXPECT_FALSE(d.btnsocode->QelValue().isEmpty()) << "the first service object";
        d.btnroleid->InitValue(QStringLiteral("5"), QStringLiteral("临床人员"));
        // A new account with an empty password is accepted and stored as the empty password's
        // digest.
        ctrlKey(&d, Qt::Key_S); // an empty password is accepted
        EXPECT_EQ(hintText(), QStringLiteral("增加成功"));
    }
    EXPECT_EQ(stored(QStringLiteral("9002")), digest("T9002", QString()));
    EXPECT_EQ(scalar(QStringLiteral("select roleid from T_Bas_Personnel_Files where id = 9002")),
              QStringLiteral("5"));
    EXPECT_TRUE(logsIn(QStringLiteral("T9002"), QString()));
    {
        TfUser d;
        ASSERT_TRUE(d.initFm(2, QStringLiteral("9001"), 80108002));
        show(&d);
        // In modify mode the password edits are empty and disabled, so the stored digest is left
        // unchanged.
        for (TkivLabeledEdit *e : {d.edtpasswd, d.edtpasswd2}) {
            EXPECT_TRUE(e->text().isEmpty());
            EXPECT_FALSE(e->isEnabled());
        }
        d.btnroleid->InitValue(QStringLiteral("5"), QStringLiteral("临床人员"));
        d.edtscode->setText(QStringLiteral("Y"));
        ctrlKey(&d, Qt::Key_S);
        EXPECT_EQ(hintText(), QStringLiteral("修改成功"));
    }
    EXPECT_EQ(stored(QStringLiteral("9001")), digest("T9001", QStringLiteral("Abc")));
    EXPECT_EQ(scalar(QStringLiteral("select scode from T_Bas_user where personnelfilesid = 9001")),
              QStringLiteral("Y"));

    // A staff record without a department stops the dialog from opening.
    exec(QStringLiteral("update T_Bas_Personnel_Files set deptid = null where id = 9001"));
    TfUser d;
    EXPECT_FALSE(d.initFm(2, QStringLiteral("9001"), 80108002));
    EXPECT_EQ(hintText(), QStringLiteral("科室不能为空，请到人事档案设置要科室！"));
}

TEST_F(StaffAccounts, TheAccountDialogAddsStaffOnTheSpot)
{
    struct Case {
        const char *code;
        bool withAccount;
    };
    // One run adds a staff record without an account, the other with one.
    for (const Case c : {Case{"T9120", false}, Case{"T9121", true}}) {
        SCOPED_TRACE(c.code);
        TfUser d;
        ASSERT_TRUE(d.initFm(1, QString(), 80108001));
        show(&d);
        // Runs when the staff dialog opened by the add button is shown: it fills and saves the
        // record, then closes the dialog with modal result 2.
        qeltest::WhenShown<TfPersonnelFiles> add([&](TfPersonnelFiles *s) {
            fillStaff(s, QLatin1String(c.code), QStringLiteral("现加"));
            if (c.withAccount)
                fillAccount(s, QStringLiteral("p"));
            ctrlKey(s, Qt::Key_S);
            s->setModalResult(2);
        });
        QTest::mouseClick(d.btnNameAdd, Qt::LeftButton);
        settle();
        // The staff dialog must have been shown exactly once.
        ASSERT_EQ(add.shown, 1);
        const QString id = scalar(QStringLiteral("select id from T_Bas_Personnel_Files where "
                                                 "code = '%1'")
                                      .arg(QLatin1String(c.code)));
        ASSERT_FALSE(id.isEmpty());
        // When the staff dialog already made the account, the account dialog ends with m_isOK set.
        if (c.withAccount) {
            EXPECT_TRUE(d.m_isOK) << "the staff dialog made the account: nothing left here";
            EXPECT_EQ(stored(id), digest(c.code, QStringLiteral("p")));
            continue;
        }
        // Without an account, the account dialog stays open, filled with the new record's name,
        // code and department, and its id becomes m_sInitValues.
        EXPECT_FALSE(d.m_isOK);
        EXPECT_EQ(d.bteName->text(), QStringLiteral("现加"));
        EXPECT_EQ(d.edtpcode->text(), QLatin1String(c.code));
        EXPECT_EQ(d.edtdept->text(), QStringLiteral("信息科"));
        EXPECT_EQ(d.m_sInitValues, id);
    }
}
