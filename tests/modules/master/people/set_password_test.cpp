// The card password dialog offscreen in its three modes, typed and clicked as a user does,
// on the stand-in server: PINs stored as digests, the old PIN checked by the server's row
// count, the wrong-PIN count raised in the statement that compares, legacy clear PINs
// upgraded, and no PIN or digest in a reply or a log line.

#include "controls/grids/edits/line_edits.h"
#include "core/session/password_digest.h"
#include "core/transport/log_thread.h"
#include "framework/dm.h"
#include "modules/master/people/widgets/set_password.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "tests/support/module_fixture.h"
#include "tests/support/demo_server.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using qelinpatienttest::ModuleWindowTest;

namespace
{
// Card number of the fixture's class-2 row; the test statements also name it literally, so the two
// must change together.
const QString kCard = QStringLiteral("HY9200");

// Each test starts with an empty operation log and a fresh HY9200 row: class 2, type 9021, held by
// patient 7003, storing the digest of a three-digit PIN and a wrong-PIN count of 2.
class SetPasswordTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("delete from T_Sys_Opt_Log"));
        exec(QStringLiteral("delete from T_Bas_Card where cardno = 'HY9200'"));
        exec(QStringLiteral("insert into T_Bas_Card(cardno, CardClassID, typeid, state, patientid, "
                            "password, passErrTimes) values('HY9200', '2', '9021', 1, '7003', "
                            "'%1', 2)")
                 .arg(PasswordDigest(kCard, QStringLiteral("123"))));
        // Draining every log type here means TearDown sees only lines written during the test.
        for (int type : {ltInfo, ltSQLError, ltSQLSlowly, ltSysError, ltBusiness})
            takeLog(type);
    }
    void TearDown() override
    {
        // No log line of any type may contain a test PIN or the digest prefix.
        for (int type : {ltInfo, ltSQLError, ltSQLSlowly, ltSysError, ltBusiness})
            for (const QString &line : takeLog(type))
                for (const char *secret : {"0123", "4321", "pbkdf2$"})
                    EXPECT_FALSE(line.contains(QString::fromUtf8(secret))) << line.toStdString();
        exec(QStringLiteral("delete from T_Bas_Card where cardno = 'HY9200'"));
        ModuleWindowTest::TearDown();
    }
    // The column name is pasted into the SQL, so it takes only the fixed names the tests pass.
    QString stored(const char *column)
    {
        return scalar(QStringLiteral("select ") + QString::fromLatin1(column) +
                      QStringLiteral(" from T_Bas_Card where cardno = 'HY9200'"));
    }
    // The password is written as given: a digest or a clear legacy PIN.
    void setStored(const QString &password, int errTimes)
    {
        exec(QStringLiteral("update T_Bas_Card set password = '%1', passErrTimes = %2 where "
                            "cardno = 'HY9200'")
                 .arg(password)
                 .arg(errTimes));
    }
    // Types into the visible edits in order and clicks 确定; true when the dialog closed.
    bool submit(TfSetPassword &d, const QStringList &typed)
    {
        QList<TkivLabeledEdit *> edits;
        for (TkivLabeledEdit *e : {d.edtOldPassword, d.edtNewPassword, d.edtConfirmPassword})
            if (e->isVisible())
                edits << e;
        for (int i = 0; i < edits.size() && i < typed.size(); ++i) {
            edits[i]->clear();
            typeText(edits[i], typed[i]);
        }
        QTest::mouseClick(d.kivBitBtn1, Qt::LeftButton);
        settle();
        return !d.isVisible();
    }
    // The count comes back as text, so the tests compare it with "0".
    QString logLines()
    {
        return scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log"));
    }
};
} // namespace

// Option 1 shows the new and confirm edits, option 2 adds the old PIN, and option 3 shows only the
// new edit under its own caption; each loads the card number, member name and type. The dialog's
// query must carry passErrTimes but no password column. Option 4 and a blank card number refuse to
// open.
TEST_F(SetPasswordTest, ModesShowTheirEditsAndLoadTheCardWithoutItsPin)
{
    struct Case {
        int option;
        const char *caption;
        bool old, confirm;
        const char *newCaption;
    } cases[] = {{1, "密码重置", false, true, "新 密 码："},
                 {2, "设置密码", true, true, "新 密 码："},
                 {3, "输入密码", false, false, "输入密码："}};
    for (const Case &c : cases) {
        TfSetPassword d;
        ASSERT_TRUE(d.initFm(c.option, kCard, 0)) << c.option;
        show(&d);
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(d.edtOldPassword->isVisible(), c.old) << c.option;
        EXPECT_EQ(d.edtConfirmPassword->isVisible(), c.confirm) << c.option;
        EXPECT_TRUE(d.edtNewPassword->isVisible());
        EXPECT_EQ(d.edtNewPassword->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d.lblCardNo->text(), kCard);
        EXPECT_EQ(d.lblMemberName->text(), QStringLiteral("李强"));
        EXPECT_EQ(d.lblMemberType->text(), QStringLiteral("银卡"));
        // The card row the dialog read holds no PIN in any form.
        EXPECT_EQ(dm->qry1->FindField(QStringLiteral("password")), nullptr);
        EXPECT_NE(dm->qry1->FindField(QStringLiteral("passErrTimes")), nullptr);
    }
    TfSetPassword bad;
    EXPECT_FALSE(bad.initFm(4, kCard, 0));
    // The row is renamed to a blank number so the blank call finds it. TearDown deletes by HY9200,
    // so the renamed row is removed here by its type instead.
    exec(QStringLiteral("update T_Bas_Card set cardno = ' ' where cardno = 'HY9200'"));
    TfSetPassword blank;
    EXPECT_FALSE(blank.initFm(1, QStringLiteral(" "), 0));
    EXPECT_EQ(hintText(), QStringLiteral("卡号不能为空，请先设置卡号"));
    exec(QStringLiteral("delete from T_Bas_Card where cardno = ' ' and typeid = '9021'"));
}

// A reset drops typed letters and flags a mismatched confirmation and an empty PIN, leaving the
// count at 2 and logging nothing. A matching PIN with a leading zero is stored as the digest of
// all four digits rather than three; it zeroes the count and logs one line naming the member.
TEST_F(SetPasswordTest, ResetAndChangeWriteTheDigestAndZeroTheCount)
{
    {
        TfSetPassword d;
        ASSERT_TRUE(d.initFm(1, kCard, 0));
        show(&d);
        // Letters cannot be typed; the confirmation must match; the new PIN must not be empty.
        typeText(d.edtNewPassword, QStringLiteral("a1b"));
        EXPECT_EQ(d.edtNewPassword->text(), QStringLiteral("1"));
        EXPECT_FALSE(submit(d, {QStringLiteral("0123"), QStringLiteral("123")}));
        EXPECT_TRUE(d.edtNewPassword->QelErrorState());
        EXPECT_TRUE(hintText().contains(QStringLiteral("确认密码与新密码不一致")));
        EXPECT_FALSE(submit(d, {QString(), QString()}));
        EXPECT_TRUE(hintText().contains(QStringLiteral("新密码不为空，请输入新密码")));
        EXPECT_EQ(stored("passErrTimes"), QStringLiteral("2"));
        EXPECT_EQ(logLines(), QStringLiteral("0"));
        // Resetting never asks for the old PIN; leading zeros count.
        EXPECT_TRUE(submit(d, {QStringLiteral("0123"), QStringLiteral("0123")}));
        EXPECT_TRUE(d.m_isOK);
        EXPECT_EQ(hintText(), QStringLiteral("设置密码成功"));
    }
    EXPECT_EQ(stored("password"), PasswordDigest(kCard, QStringLiteral("0123")));
    EXPECT_NE(stored("password"), PasswordDigest(kCard, QStringLiteral("123")));
    EXPECT_EQ(stored("passErrTimes"), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select message from T_Sys_Opt_Log")),
              QStringLiteral("密码重置:李强"));

    // A change with a wrong old PIN writes nothing and stays open.
    setStored(stored("password"), 2);
    TfSetPassword d;
    ASSERT_TRUE(d.initFm(2, kCard, 0));
    show(&d);
    EXPECT_FALSE(submit(d, {QStringLiteral("123"), QStringLiteral("777"), QStringLiteral("777")}));
    EXPECT_TRUE(d.edtOldPassword->QelErrorState());
    EXPECT_TRUE(hintText().contains(QStringLiteral("原始密码有误，请重新输入")));
    EXPECT_EQ(stored("password"), PasswordDigest(kCard, QStringLiteral("0123")));
    EXPECT_EQ(stored("passErrTimes"), QStringLiteral("2"));
    EXPECT_TRUE(submit(d, {QStringLiteral("0123"), QStringLiteral("777"), QStringLiteral("777")}));
    EXPECT_EQ(stored("password"), PasswordDigest(kCard, QStringLiteral("777")));
    EXPECT_EQ(stored("passErrTimes"), QStringLiteral("0"));

    // A legacy clear PIN is accepted as the old one and replaced by a digest.
    setStored(QStringLiteral("4321"), 0);
    TfSetPassword legacy;
    ASSERT_TRUE(legacy.initFm(2, kCard, 0));
    show(&legacy);
    EXPECT_TRUE(submit(legacy, {QStringLiteral("4321"), QStringLiteral("55"),
                                QStringLiteral("55")}));
    EXPECT_EQ(stored("password"), PasswordDigest(kCard, QStringLiteral("55")));
}

// StatementFault makes the dialog's card update fail. The dialog still closes, but m_isOK stays
// false, the hint reports failure, nothing is logged and the stored digest is unchanged.
TEST_F(SetPasswordTest, AFailedSetIsNotLogged)
{
    TfSetPassword d;
    ASSERT_TRUE(d.initFm(1, kCard, 0));
    show(&d);
    qeltest::StatementFault fault(*server, QStringLiteral("update T_Bas_Card"));
    EXPECT_TRUE(submit(d, {QStringLiteral("9"), QStringLiteral("9")}));
    EXPECT_EQ(fault.hits(), 1);
    EXPECT_FALSE(d.m_isOK);
    EXPECT_EQ(hintText(), QStringLiteral("设置密码失败"));
    EXPECT_EQ(logLines(), QStringLiteral("0"));
    EXPECT_EQ(stored("password"), PasswordDigest(kCard, QStringLiteral("123")));

    // A change that fails on the server closes the same way.
    TfSetPassword change;
    ASSERT_TRUE(change.initFm(2, kCard, 0));
    show(&change);
    EXPECT_TRUE(submit(change, {QStringLiteral("123"), QStringLiteral("9"), QStringLiteral("9")}));
    // The change reaches the same faulted update exactly once more and fails the same way.
    EXPECT_EQ(fault.hits(), 2);
    EXPECT_FALSE(change.m_isOK);
    EXPECT_EQ(hintText(), QStringLiteral("设置密码失败"));
    EXPECT_EQ(logLines(), QStringLiteral("0"));
}

// Entry mode closes on every submit. A right PIN leaves the count as it is and a wrong one adds
// one. At count 3 the dialog still opens; at 4 initFm refuses with the lock hint and the count
// stays at 4. A typed leading zero makes a PIN that differs from the stored three digits.
TEST_F(SetPasswordTest, EntryCountsWrongPinsAndLocksAfterTheFourth)
{
    struct Case {
        const char *name;
        int storedCount;
        const char *typed;
        bool opens, ok;
        int countAfter;
        const char *hint;
    } cases[] = {
        {"right PIN", 2, "123", true, true, 2, ""},
        {"wrong PIN", 2, "124", true, false, 3, "密码有误，请重新输入"},
        {"count 3 still asks", 3, "124", true, false, 4, "密码有误，请重新输入"},
        {"count 4 refuses to open", 4, "", false, false, 4, "输入密码出错已超过三次，请重置密码"},
        {"leading zero counts", 0, "0123", true, false, 1, "密码有误，请重新输入"},
    };
    for (const Case &c : cases) {
        setStored(PasswordDigest(kCard, QStringLiteral("123")), c.storedCount);
        // Clears the hint so each case reads only its own; the right-PIN case expects it empty.
        dm->ShowHint(QString(), 0, 0);
        TfSetPassword d;
        ASSERT_EQ(d.initFm(3, kCard, 0), c.opens) << c.name;
        if (c.opens) {
            show(&d);
            EXPECT_TRUE(submit(d, {QString::fromLatin1(c.typed)})) << c.name;
            EXPECT_EQ(d.m_isOK, c.ok) << c.name;
        }
        EXPECT_EQ(stored("passErrTimes"), QString::number(c.countAfter)) << c.name;
        EXPECT_EQ(hintText(), QString::fromUtf8(c.hint)) << c.name;
    }

    // A legacy clear PIN matches once and is rewritten as its digest.
    setStored(QStringLiteral("4321"), 1);
    TfSetPassword legacy;
    ASSERT_TRUE(legacy.initFm(3, kCard, 0));
    show(&legacy);
    EXPECT_TRUE(submit(legacy, {QStringLiteral("4321")}));
    EXPECT_TRUE(legacy.m_isOK);
    EXPECT_EQ(stored("password"), PasswordDigest(kCard, QStringLiteral("4321")));
    EXPECT_EQ(stored("passErrTimes"), QStringLiteral("1"));
}

// Both dialogs read count 3 before either submits. The first wrong PIN raises it to 4, so the
// second must be refused with the lock hint while the count stays at 4. That holds only because
// the server raises the count in the same statement that compares, not from the count each dialog
// read.
TEST_F(SetPasswordTest, TwoWorkstationsAtCountThreeNeverPassTheLock)
{
    setStored(PasswordDigest(kCard, QStringLiteral("123")), 3);
    TfSetPassword first, second;
    ASSERT_TRUE(first.initFm(3, kCard, 0));
    ASSERT_TRUE(second.initFm(3, kCard, 0)); // both read count 3
    show(&first);
    EXPECT_TRUE(submit(first, {QStringLiteral("1")}));
    show(&second);
    EXPECT_TRUE(submit(second, {QStringLiteral("2")}));
    EXPECT_FALSE(second.m_isOK);
    EXPECT_EQ(hintText(), QStringLiteral("输入密码出错已超过三次，请重置密码"));
    EXPECT_EQ(stored("passErrTimes"), QStringLiteral("4"));
    // No reply carried the PIN or its digest (a count of legacy rows reads neither).
    for (const QString &sql : sent)
        EXPECT_FALSE(sql.startsWith(QStringLiteral("select")) && sql.contains(u"password") &&
                     !sql.startsWith(QStringLiteral("select count(*) count from")))
            << sql.toStdString();
}

// On a digest row, the typed PIN never goes out in clear. A legacy row gets exactly one clear try,
// sent after a first statement that carries a digest, and new PINs typed in a change are never
// sent in clear.
TEST_F(SetPasswordTest, PinsTravelAsDigestsWithOneClearTryForALegacyRowOnly)
{
    // What went to the server with the typed PIN quoted in clear.
    const auto clearSent = [this](const char *pin) {
        // Collects sent statements that hold the PIN between single quotes, the form a SQL literal
        // takes.
        QStringList out;
        for (const QString &sql : std::as_const(sent))
            if (sql.contains(u'\'' + QLatin1String(pin) + u'\''))
                out << sql;
        return out;
    };
    struct Case {
        const char *name;
        QString storedPin; // as the row holds it
        int option;
        QStringList typed;
        const char *clear; // the typed PIN looked for on the wire
        int clearTries;    // statements carrying it
        bool ok;
    } cases[] = {
        {"entry, wrong",
         PasswordDigest(kCard, QStringLiteral("024680")),
         3,
         {QStringLiteral("135799")},
         "135799",
         0,
         false},
        {"entry, right",
         PasswordDigest(kCard, QStringLiteral("024680")),
         3,
         {QStringLiteral("024680")},
         "024680",
         0,
         true},
        {"change",
         PasswordDigest(kCard, QStringLiteral("024680")),
         2,
         {QStringLiteral("024680"), QStringLiteral("135799"), QStringLiteral("135799")},
         "024680",
         0,
         true},
        {"entry on a legacy row, right",
         QStringLiteral("4321"),
         3,
         {QStringLiteral("4321")},
         "4321",
         1,
         true},
        {"entry on a legacy row, wrong",
         QStringLiteral("4321"),
         3,
         {QStringLiteral("4329")},
         "4329",
         1,
         false},
        {"change on a legacy row",
         QStringLiteral("4321"),
         2,
         {QStringLiteral("4321"), QStringLiteral("55"), QStringLiteral("55")},
         "4321",
         1,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A stored count of 1 keeps every case well below the lock.
        setStored(c.storedPin, 1);
        TfSetPassword d;
        ASSERT_TRUE(d.initFm(c.option, kCard, 0));
        show(&d);
        sent.clear();
        // Entry mode closes even on a wrong PIN, so the dialog must close when the PIN matched or
        // the mode is 3.
        EXPECT_EQ(submit(d, c.typed), c.ok || c.option == 3);
        EXPECT_EQ(d.m_isOK, c.ok);
        const QStringList clear = clearSent(c.clear);
        EXPECT_EQ(clear.size(), c.clearTries) << clear.join(u'\n').toStdString();
        // The clear try follows the digest's miss, never precedes it.
        if (!clear.isEmpty()) {
            EXPECT_GT(sent.indexOf(clear.first()), 0);
            EXPECT_TRUE(sent.first().contains(QStringLiteral("pbkdf2$")))
                << sent.first().toStdString();
        }
        for (const QString &pin : c.typed) {
            // The PIN under test is skipped here because it was counted above.
            if (pin != QLatin1String(c.clear)) {
                EXPECT_TRUE(clearSent(pin.toLatin1().constData()).isEmpty()) << pin.toStdString();
            }
        }
    }
}

// The same number also exists in class 0, not issued, with its own PIN. The dialog picks the
// class-2 row: entering class 0's PIN fails and raises only class 2's count from 2 to 3, and a
// change or a reset rewrites only class 2's digest.
TEST_F(SetPasswordTest, AStatementTouchesTheCardOfItsClassOnly)
{
    // The same number made in class "0" too, not issued, with a PIN of its own.
    const QString otherPin = PasswordDigest(kCard, QStringLiteral("999"));
    exec(QStringLiteral("insert into T_Bas_Card(cardno, CardClassID, typeid, state, patientid, "
                        "password, passErrTimes) values('HY9200', '0', '9001', 0, '', '%1', 0)")
             .arg(otherPin));
    const auto classZero = [this](const char *column) {
        return scalar(QStringLiteral("select ") + QLatin1String(column) +
                      QStringLiteral(" from T_Bas_Card where cardno = 'HY9200' and "
                                     "CardClassID = '0'"));
    };
    const auto issued = [this](const char *column) {
        return scalar(QStringLiteral("select ") + QLatin1String(column) +
                      QStringLiteral(" from T_Bas_Card where cardno = 'HY9200' and "
                                     "CardClassID = '2'"));
    };
    {
        TfSetPassword d;
        ASSERT_TRUE(d.initFm(3, kCard, 0));
        EXPECT_EQ(d.m_sCardClass, QStringLiteral("2"));
        show(&d);
        EXPECT_TRUE(submit(d, {QStringLiteral("999")}));
        EXPECT_FALSE(d.m_isOK) << "the other class's PIN opens nothing";
    }
    EXPECT_EQ(issued("passErrTimes"), QStringLiteral("3"));
    EXPECT_EQ(classZero("passErrTimes"), QStringLiteral("0"));
    {
        TfSetPassword d;
        ASSERT_TRUE(d.initFm(2, kCard, 0));
        show(&d);
        EXPECT_TRUE(
            submit(d, {QStringLiteral("123"), QStringLiteral("777"), QStringLiteral("777")}));
        EXPECT_TRUE(d.m_isOK);
    }
    EXPECT_EQ(issued("password"), PasswordDigest(kCard, QStringLiteral("777")));
    EXPECT_EQ(classZero("password"), otherPin);
    {
        TfSetPassword d;
        ASSERT_TRUE(d.initFm(1, kCard, 0));
        show(&d);
        EXPECT_TRUE(submit(d, {QStringLiteral("55"), QStringLiteral("55")}));
    }
    EXPECT_EQ(issued("password"), PasswordDigest(kCard, QStringLiteral("55")));
    EXPECT_EQ(classZero("password"), otherPin);
    exec(QStringLiteral("delete from T_Bas_Card where cardno = 'HY9200' and CardClassID = '0'"));
}
