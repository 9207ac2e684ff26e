// The dialogs that move a stay (bed and nursing changes, discharge application, cancel of a
// settlement or discharge, recall) on the stand-in server, driven as a user drives them.
// "Another workstation" is a write the test runs between the dialog's checks and its save.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/qel_ini.h"
#include "framework/tcp_client_ex.h"
#include "modules/inpatient/registration/apply_leave.h"
#include "modules/inpatient/registration/bed_change.h"
#include "modules/inpatient/registration/cancel_out.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/movement_log.h"
#include "modules/inpatient/registration/nursing_change.h"
#include "modules/inpatient/registration/recall_change.h"
#include "modules/inpatient/registration/registration_windows.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"
#include "tests/support/module_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_support.h"

#include <QTest>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{
// The privilege id of the opener's action; the dialogs save under it.
constexpr int kStayMoveTag = 80401004;

// Fixture for the stay dialogs. Each test starts from the rows that resetData writes. The wrapped
// OpenSQL lets a test run another workstation's write at a chosen point in a dialog's run. Tests
// that loop over cases call resetData at the end of each case, because SetUp resets only once per
// test.
class StayMoveTest : public ModuleWindowTest
{
protected:
    // Sets up the base window fixture, rewrites the data, and then wraps the client's OpenSQL. The
    // wrapper lets a test fire raceSql right after the first dialog query whose text contains
    // raceAfter.
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // When the base setup failed fatally, there is no client to wrap, so the rest is skipped.
        if (HasFatalFailure())
            return;
        resetData();
        // The raw client pointer is captured so the wrapper can run the race statements on the
        // same connection the dialog uses.
        TkivTCPClient *c = client.get();
        // The previous OpenSQL is kept by value and called first. The dialog therefore gets the
        // real result of its query before any race write runs, and the wrapper never calls itself.
        auto sendOpen = client->OpenSQL;
        client->OpenSQL = [this, c, sendOpen](const QString &sql, TADOQuery *q, const QString &memo,
                                              bool cache) {
            const bool ok = sendOpen(sql, q, memo, cache);
            // The match is a case-insensitive substring test on the SQL text. A write therefore
            // lands after the dialog has read the old data and before its next statement, which is
            // the "another workstation" timing.
            if (!raceSql.isEmpty() && sql.contains(raceAfter, Qt::CaseInsensitive)) {
                const QString race = raceSql;
                // raceSql is cleared before the statements run, so an armed race fires once even
                // if more matching queries follow. The tests check that raceSql is empty to prove
                // the race happened.
                raceSql.clear();
                // The race text is split on ';' and each piece is sent on its own through
                // TCPExecSQL. For example, the recall case runs two updates, one on T_Ihp_Bed and
                // one on T_Ihp_Inhospital, in that order.
                for (const QString &s : race.split(u';'))
                    c->TCPExecSQL(s, QString());
            }
            // The real result is returned unchanged, so the dialog sees its query answered as
            // usual.
            return ok;
        };
    }

    // Each table is emptied or its ids are deleted before the inserts, so calling this between
    // cases gives every case the same starting rows. Flow parameters 5 and 80 are set back to 1 at
    // the end.
    void resetData()
    {
        // Ward 1: 01 free, 02 used by stay 502, 03 under repair, 05 free; ward 2: 01 free,
        // 02 used by stay 503. Stays: 501 waiting for a bed (never had one), 502 in bed 02,
        // 503 in ward 2.
        for (const char *sql : {
                 "delete from T_Ihp_Bed",
                 "insert into T_Ihp_Bed(id, wardid, bedno, bedrankid, orderno, state, inid) "
                 "values (1, 1, '01', 1, 1, 0, null), (2, 1, '02', 1, 2, 1, 502), "
                 "(3, 1, '03', 1, 3, 2, null), (5, 1, '05', 1, 5, 0, null), "
                 "(7, 2, '01', 1, 1, 0, null), (8, 2, '02', 1, 2, 1, 503)",
                 "update T_Ihp_Ward set state = 0 where id in (1, 2)",
                 "delete from T_Ihp_Inhospital where id between 501 and 599",
                 "insert into T_Ihp_Inhospital(id, patientid, PatientNo, wardid, deptid, bedid, "
                 "feeid, state, isHavedOut, IhpBedTime) values "
                 "(501, 7001, 'ZY501', 1, 3, null, 104, 0, 0, null), "
                 "(502, 7003, 'ZY502', 1, 3, 2, 173, 1, 1, '2026-12-01 08:00:00'), "
                 "(503, 7004, 'ZY503', 2, 2, 8, null, 1, 1, '2026-12-02 08:00:00')",
                 "delete from t_Ihp_Inchange_Log",
                 "delete from T_Sys_Opt_Log",
                 // Discharge: 510 in bed 11; 520 settled (balance 520, payments of types
                 // 3 and 4); 530 discharge applied, its old bed 12.
                 "insert into T_Ihp_Bed(id, wardid, bedno, bedrankid, orderno, state, inid) "
                 "values (11, 1, '11', 1, 11, 1, 510), (12, 1, '12', 1, 12, 0, null)",
                 "insert into T_Ihp_Inhospital(id, patientid, PatientNo, wardid, deptid, bedid, "
                 "feeid, state, isHavedOut, IhpBedTime, outdate, calculateamt, inamt) values "
                 "(510, 7001, 'ZY510', 1, 3, 11, 104, 1, 1, '2026-12-01 08:00:00', null, 0, 0), "
                 "(520, 7002, 'ZY520', 1, 3, null, 104, 4, 1, '2026-12-01 08:00:00', "
                 "'2026-12-10 15:00:00', 1260, 1260), "
                 "(530, 7003, 'ZY530', 1, 3, 12, 104, 2, 1, '2026-12-01 08:00:00', null, 0, 0)",
                 "delete from T_Ihp_Diagnosis",
                 "delete from T_Ihp_Balance",
                 "insert into T_Ihp_Balance(id, inid, balancetime, amount, state) values "
                 "(519, 520, '2026-12-09 15:00:00', 10, 1), (520, 520, '2026-12-10 15:00:00', "
                 "1260, 0)",
                 "delete from t_cli_patient_payment where inid = 520",
                 "insert into t_cli_patient_payment(id, patientid, sflag, code, type, payflag, "
                 "amount, amount1, inid) values (52001, '7002', 1, 'YJ1', 4, '1', 1000, 1000, "
                 "520), (52002, '7002', 1, 'CY1', 3, '1', 200, 0, 520), (52003, '7002', 1, "
                 "'CY1', 3, '9', 60, 0, 520)",
                 "update t_cli_patient set disamt = 20 where id = 7002",
                 "delete from t_yb_result where rrid between 501 and 599",
             })
            exec(QString::fromUtf8(sql));
        // With flow parameter 5 at 1, a discharge-applied stay keeps its bed until settlement. The
        // discharge application test shows bed 11 still "1/510" at 1 and freed at 0.
        flow(QStringLiteral("5"), 1);
        // With flow parameter 80 at 1, cancelling a discharge restores the card balance. In the
        // cancel test, disamt goes from 20 to 80 (20 plus the 60 reversed with payflag 9) at 1,
        // and stays 20 at 0.
        flow(QStringLiteral("80"), 1);
    }

    // Shows the dialog modally, lets edit change it, clicks save, and answers the hint the
    // save left; the dialog is closed by its close button when the save kept it open.
    template <class D> QString save(D &dialog, const std::function<void(D *)> &edit = {})
    {
        // The hint is read inside the callback, right after the save click, while the dialog is
        // still up. The modal loop returns only after the dialog closes.
        QString hint;
        // The callback runs when a dialog of type D is shown, which happens inside ShowModalDialog
        // below.
        qelformtest::WhenShown<D> act([&](D *d) {
            // The dialog is activated first so that typed keys and focus changes from edit reach
            // it.
            activate(d);
            if (edit)
                edit(d);
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
            hint = hintText();
            // A refused save leaves the dialog open. Without the close click, ShowModalDialog
            // would not return and the test would hang.
            if (d->isVisible())
                QTest::mouseClick(d->btnClose, Qt::LeftButton);
        });
        // This blocks until the dialog closes, so every check after save() sees what the save
        // wrote.
        TQelIhpFrom::ShowModalDialog(&dialog);
        // Exactly one showing is expected. A count of zero means neither edit nor the save click
        // ran, and the returned hint is empty.
        EXPECT_EQ(act.shown, 1);
        return hint;
    }

    // Text typed into a lookup of a shown dialog as a user types it, then the lookup's
    // search as its timer runs it after the pause.
    static void typeAndSearch(TkivButtonedEdit *edit, const QString &text)
    {
        // The lookup takes the focus first, because typeText sends keys to the focused widget the
        // way a user's keyboard does.
        edit->setFocus();
        // Earlier text is cleared so it is not prefixed to the new search, for example a failed
        // "5'" before a retried "5".
        edit->clear();
        typeText(edit, text);
        // The timer is fired at once instead of waiting for its pause, so the search runs now and
        // deterministically.
        edit->SearchTimer().Fire();
        // Pending events are processed so the search result and its drop-down are in place before
        // the caller checks them.
        settle();
    }

    // The first row's fields joined by "/" (a null as empty), "" when no row.
    QString fields(const QString &sql)
    {
        TADOQuery q;
        // A failed open is reported with its SQL. The method then falls through to return an empty
        // string.
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false)) << sql.toStdString();
        // Returns "" for no row. Callers use this: the bed-number join in the last bed test
        // returns "" when the stay has no bed.
        if (!q.Active() || q.IsEmpty())
            return QString();
        QStringList out;
        for (int i = 0; i < q.FieldCount(); ++i)
            out << q.Fields(i)->AsString();
        // Fields are joined in select order. For example, bed(5) on the initial data gives "0/"
        // (state 0, inid null).
        return out.join(u'/');
    }
    QString stay(const QString &columns, int inid)
    {
        // Column names go into the SQL as written. For example, stay("state, bedid", 501) on the
        // initial data gives "0/".
        return fields(QStringLiteral("select ") + columns +
                      QStringLiteral(" from T_Ihp_Inhospital where id = ") + QString::number(inid));
    }
    QString bed(int id)
    {
        // Returns "state/inid" for one bed. On the initial data, bed(2) gives "1/502" and bed(3)
        // gives "2/" (under repair, no stay).
        return fields(QStringLiteral("select state, inid from T_Ihp_Bed where id = ") +
                      QString::number(id));
    }
    // The stay's movement-log rows in the order they were written (keys are not in time
    // order within a second), "type:memo" joined by "|".
    QString logRows(int inid)
    {
        TADOQuery q;
        // Rows are ordered by rowid, so they come back in the order the dialogs wrote them.
        EXPECT_TRUE(client->TCPOpenSQL(
            QStringLiteral("select type, memo from t_Ihp_Inchange_Log where inid = ") +
                QString::number(inid) + QStringLiteral(" order by rowid"),
            &q, QString(), false));
        QStringList rows;
        // The Active check keeps a failed open from reading fields of a closed query.
        for (q.First(); q.Active() && !q.Eof(); q.Next())
            rows << q.Fields(0)->AsString() + u':' + q.Fields(1)->AsString();
        return rows.join(u'|');
    }

    // A write of another workstation, run once right after the dialog's query that
    // contains raceAfter.
    QString raceAfter, raceSql;
};

// The ward and bed as the user picks them in the dialog.
void pickBed(TfBedsChanges *d, const QString &ward, const QString &bedId)
{
    // The ward is set before the bed. The bed value is a T_Ihp_Bed id, not a bed number: "5" is
    // bed 05 of ward 1, and "7" is bed 01 of ward 2.
    d->cbbWard->setQelValue(ward);
    d->btnBed->SetValue(bedId, false);
}
} // namespace

// InchangeLogInsert builds the full insert. The stay id is trimmed and checked, the texts are
// stored as given, and the operator comes from the session.
TEST_F(StayMoveTest, MovementLogRowCarriesStayTypeTextsAndOperator)
{
    // The stay id is passed with spaces around it. The stored row still shows 501, so the id is
    // trimmed before use.
    const QString sql = InchangeLogInsert(QStringLiteral(" 501 "), ictBed, QStringLiteral("原'床"),
                                          QStringLiteral("备注"));
    // An empty string means no statement, so the valid input must produce one before it is run.
    ASSERT_FALSE(sql.isEmpty());
    ASSERT_TRUE(exec(sql));
    // The memo keeps its single quote intact, digest stays empty, and opterid is the session's
    // operator id. Type ictBed is stored as 1.
    EXPECT_EQ(fields(QStringLiteral("select inid, type, memo, digest, opterid from "
                                    "t_Ihp_Inchange_Log")),
              QStringLiteral("501/1/原'床/备注/") + session->m_opterID);
    // optdate is filled even though the call passes no time.
    EXPECT_FALSE(scalar(QStringLiteral("select optdate from t_Ihp_Inchange_Log")).isEmpty());
    // A stay id that is not a plain number produces an empty string, so a caller has nothing to
    // run.
    EXPECT_TRUE(
        InchangeLogInsert(QStringLiteral("501 or 1=1"), ictBed, QString(), QString()).isEmpty());
}

// First a bed for a stay that never had one, then a move across wards. This checks the stay, the
// beds and the two log rows after each step.
TEST_F(StayMoveTest, FirstBedThenMoveToAnotherWard)
{
    {
        TfBedsChanges d;
        // Mode 1 opens the bed dialog for stay 501. initFm returns false when the dialog refuses
        // to open.
        ASSERT_TRUE(d.initFm(1, QStringLiteral("501"), kStayMoveTag));
        // A stay without a bed reads its old bed as "0".
        EXPECT_EQ(d.m_sBegid, QStringLiteral("0"));
        const QString hint = save<TfBedsChanges>(
            d, [](TfBedsChanges *w) { pickBed(w, QStringLiteral("1"), QStringLiteral("5")); });
        EXPECT_EQ(hint, QStringLiteral("床位分配成功!"));
        // m_isOK is set by a successful save, so the opener knows to refresh.
        EXPECT_TRUE(d.m_isOK);
    }
    // A first allotment sets state 1 and isHavedOut 1, besides the bed and ward.
    EXPECT_EQ(stay(QStringLiteral("state, bedid, wardid, isHavedOut"), 501),
              QStringLiteral("1/5/1/1"));
    const QString firstTime = stay(QStringLiteral("IhpBedTime"), 501);
    EXPECT_FALSE(firstTime.isEmpty());
    EXPECT_EQ(bed(5), QStringLiteral("1/501"));
    // The first row's memo starts with the old ward and bed and names the missing bed before the
    // new one.
    EXPECT_TRUE(logRows(501).startsWith(QStringLiteral("1:原病区床位：")));
    EXPECT_TRUE(logRows(501).contains(QStringLiteral("_（未分床） 分配至 新病区床位：")))
        << logRows(501).toStdString();

    // IhpBedTime is set to a known value so the second move can be shown not to rewrite it.
    exec(QStringLiteral("update T_Ihp_Inhospital set IhpBedTime = '2026-01-01 08:30:00' "
                        "where id = 501"));
    {
        TfBedsChanges d;
        ASSERT_TRUE(d.initFm(1, QStringLiteral("501"), kStayMoveTag));
        // The old bed is now read as bed 5, the one the first save wrote.
        EXPECT_EQ(d.m_sBegid, QStringLiteral("5"));
        EXPECT_EQ(
            save<TfBedsChanges>(
                d, [](TfBedsChanges *w) { pickBed(w, QStringLiteral("2"), QStringLiteral("7")); }),
            QStringLiteral("床位分配成功!"));
    }
    EXPECT_EQ(stay(QStringLiteral("state, bedid, wardid, IhpBedTime"), 501),
              QStringLiteral("1/7/2/2026-01-01 08:30:00"))
        << "the first-bed time is set once";
    // The move frees the bed it leaves: state 0 and no stay on bed 5.
    EXPECT_EQ(bed(5), QStringLiteral("0/"));
    EXPECT_EQ(bed(7), QStringLiteral("1/501"));
    const QStringList rows = logRows(501).split(u'|');
    // One row per save, so two rows after two saves.
    ASSERT_EQ(rows.size(), 2);
    // The second memo uses the "changed to" wording instead of the first allotment's "allotted
    // to".
    EXPECT_TRUE(rows[1].contains(QStringLiteral("号床 更换至 新病区床位：")))
        << rows[1].toStdString();
}

// Refused bed saves, with or without another workstation's write between the dialog's reads and
// its write. In every case the save must report the refusal, keep m_isOK false and log nothing.
TEST_F(StayMoveTest, BedRefusalsWriteNothing)
{
    struct Case {
        const char *name;
        int inid;
        const char *ward, *bed; // picked; an empty bed keeps the stay's own
        const char *raceAfter, *raceSql;
        const char *hint; // the save's hint ends with it
    };
    // Five cases. In the third, stay 503 takes bed 5 after the dialog's first "where inid ="
    // query. In the fourth, stay 501 gets bed 1 meanwhile. In the fifth, stay 502 moves from bed 2
    // to bed 1 after a query naming isHavedOut.
    const Case cases[] = {
        {"own current bed", 502, "1", "", "", "", "该床位已经分配给其他病人请重新选择病床"},
        {"bed of another ward", 501, "1", "7", "", "", "界面上有错误"},
        {"two clients allot one bed", 501, "1", "5",
         "where inid =", "update T_Ihp_Bed set state = 1, inid = 503 where id = 5",
         "该床位已经分配给其他病人请重新选择病床"},
        {"an unbedded stay allotted twice", 501, "1", "5", "where inid =",
         "update T_Ihp_Bed set state = 1, inid = 501 where id = 1;"
         "update T_Ihp_Inhospital set state = 1, bedid = 1 where id = 501",
         "病人已经分配好床位，请刷新一下！"},
        {"a bedded stay moved meanwhile", 502, "1", "5", "isHavedOut",
         "update T_Ihp_Bed set state = 0, inid = null where id = 2;"
         "update T_Ihp_Bed set state = 1, inid = 502 where id = 1;"
         "update T_Ihp_Inhospital set bedid = 1 where id = 502",
         "病人已经分配好床位，请刷新一下！"},
    };
    // resetData at the end of each case keeps one case's writes out of the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Snapshots are taken before the dialog opens, so a refused save can be checked to leave
        // them as they were.
        const QString before = stay(QStringLiteral("state, bedid"), c.inid);
        const QString free5 = bed(5);
        // The race is armed before initFm, so it can fire on the first matching query of either
        // the opening or the save.
        raceAfter = QString::fromLatin1(c.raceAfter);
        raceSql = QString::fromLatin1(c.raceSql);
        TfBedsChanges d;
        ASSERT_TRUE(d.initFm(1, QString::number(c.inid), kStayMoveTag));
        // Edits the ward and bed as each case needs, then lets save() click the save button.
        const QString hint = save<TfBedsChanges>(d, [&](TfBedsChanges *w) {
            w->cbbWard->setQelValue(QString::fromLatin1(c.ward));
            // An empty bed picks the stay's own current bed, by the dialog's read id and the old
            // bed's text.
            if (c.bed[0] == 0)
                w->btnBed->InitValue(w->m_sBegid, w->btnOldBed->text());
            else if (QString::fromLatin1(c.bed) == u"7")
                w->btnBed->InitValue(QStringLiteral("7"), QStringLiteral("01"));
            else
                w->btnBed->SetValue(QString::fromLatin1(c.bed), false);
        });
        // contains rather than equality, because the hint may carry text before the refusal
        // message.
        EXPECT_TRUE(hint.contains(QString::fromUtf8(c.hint))) << hint.toStdString();
        EXPECT_FALSE(d.m_isOK);
        // Cases that arm no race start with an empty raceSql, so this proves something only for
        // the three racing cases.
        EXPECT_TRUE(raceSql.isEmpty()) << "the race ran";
        // Without a race, neither the stay nor bed 5 may change.
        if (!c.raceSql[0]) {
            EXPECT_EQ(stay(QStringLiteral("state, bedid"), c.inid), before);
            EXPECT_EQ(bed(5), free5);
        } else if (QString::fromLatin1(c.raceSql).startsWith(
                       u"update T_Ihp_Bed set state = 1, inid = 503")) {
            // When another stay took bed 5, stay 501 must still have no bed and state 0.
            EXPECT_EQ(stay(QStringLiteral("state, bedid"), 501), QStringLiteral("0/"));
        } else {
            // When the stay got a bed meanwhile, bed 5 must not also be taken by it.
            EXPECT_EQ(bed(5), QStringLiteral("0/")) << "the new bed stays free";
        }
        EXPECT_EQ(logRows(c.inid), QString()) << "no movement logged";
        resetData();
    }
}

// Stay 501 has nursing level 104. The current level shows in a disabled box and is left out of the
// levels offered for the change.
TEST_F(StayMoveTest, NursingListLeavesOutTheCurrentLevel)
{
    TfNursingChanges d;
    ASSERT_TRUE(d.initFm(1, QStringLiteral("501"), kStayMoveTag));
    EXPECT_EQ(d.cbbNurse->QelValue(), QStringLiteral("104"));
    EXPECT_FALSE(d.cbbNurse->isEnabled());
    QStringList offered;
    for (int i = 0; i < d.cbbChangesNurse->count(); ++i)
        offered << d.cbbChangesNurse->itemText(i);
    // Three levels are offered. The current one is missing from the list.
    EXPECT_EQ(offered.join(u','), QStringLiteral("特级护理,二级护理,三级护理"));
    // The memo is prefilled from the current level and the first offered level.
    EXPECT_EQ(d.kivMemo->Text(),
              QStringLiteral("原护理等级：【一级护理】 更换成  新护理等级：【特级护理】"));
}

// The nursing change saves only while the stay is still in hospital.
TEST_F(StayMoveTest, NursingChangeOfADischargedStayIsRefused)
{
    struct Case {
        const char *name;
        const char *raceSql;
        const char *hint;
        const char *feeid; // afterwards
        bool logged;
    };
    const Case cases[] = {
        {"in hospital", "", "护理更换成功!", "174", true},
        {"discharged meanwhile", "update T_Ihp_Inhospital set state = 4 where id = 501",
         "病人已出院，请刷新下！", "104", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TfNursingChanges d;
        ASSERT_TRUE(d.initFm(1, QStringLiteral("501"), kStayMoveTag));
        // The discharge write runs inside edit, after initFm read the stay and before the save
        // click, as another workstation's write would.
        const QString hint = save<TfNursingChanges>(d, [&](TfNursingChanges *w) {
            if (c.raceSql[0])
                exec(QString::fromLatin1(c.raceSql));
            // Feeid 174 is the level named last in the logged memo below, so the memo follows the
            // level picked, not the first offered.
            w->cbbChangesNurse->setQelValue(QStringLiteral("174"));
        });
        // Checks the hint's ending, since other text may come before the message.
        EXPECT_TRUE(hint.endsWith(QString::fromUtf8(c.hint))) << hint.toStdString();
        // A refused save leaves feeid at 104.
        EXPECT_EQ(stay(QStringLiteral("feeid"), 501), QString::fromLatin1(c.feeid));
        // On an empty log, startsWith is false, so the discharged case expects false here.
        EXPECT_EQ(logRows(501).startsWith(QStringLiteral(
                      "2:原护理等级：【一级护理】 更换成  新护理等级：【三级护理】")),
                  c.logged)
            << logRows(501).toStdString();
        resetData();
    }
}

namespace
{
// Grid rows of the discharge application as the user picked them: item id, ICD, result.
void fillDiagnoses(TfApplyLeavHospital *d, const QList<QStringList> &rows)
{
    // The row count is the header row 0, one row per diagnosis (rows 1 to n), and one trailing
    // free row. For three diagnoses that makes 5 rows.
    d->SG->setRowCount(1 + int(rows.size()) + 1);
    for (int r = 0; r < rows.size(); ++r) {
        // QList::value returns an empty string past the end, so a two-item row leaves treatresult
        // empty.
        d->SG->SetValue(QStringLiteral("id"), rows[r].value(0), r + 1);
        d->SG->SetValue(QStringLiteral("ICD"), rows[r].value(1), r + 1);
        d->SG->SetValue(QStringLiteral("treatresult"), rows[r].value(2), r + 1);
    }
}
} // namespace

// The discharge application stores its fields and the diagnoses that have an ICD code. Whether bed
// 11 is freed now or at settlement depends on flow parameter 5.
TEST_F(StayMoveTest, DischargeApplicationStoresDiagnosesAndFreesTheBedByFlowParameter5)
{
    struct Case {
        const char *name;
        int flow5;
        const char *bed11; // afterwards
    };
    const Case cases[] = {
        {"bed kept until the settlement", 1, "1/510"},
        {"bed freed at the application", 0, "0/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set per case. resetData at the end of the case puts it back to 1.
        flow(QStringLiteral("5"), c.flow5);
        TfApplyLeavHospital d;
        ASSERT_TRUE(d.initFm(1, QStringLiteral("510"), kStayMoveTag));
        // The dialog reads the patient id of stay 510 while opening.
        EXPECT_EQ(d.m_sPatientId, QStringLiteral("7001"));
        const QString hint = save<TfApplyLeavHospital>(d, [](TfApplyLeavHospital *w) {
            w->cbbCytype->setQelValue(QStringLiteral("2"));
            w->cbbCyqk->setQelValue(QStringLiteral("3"));
            // The diagnosis text carries a single quote and is stored unchanged, as the expected
            // cyzd shows.
            w->bteZyzd->setText(QStringLiteral("O'Neil 综合征"));
            w->chkFollowindicator->setChecked(true);
            w->edtFollowinterval->setText(QStringLiteral("6"));
            // The second row has no ICD code: not stored, the third keeps number 3.
            fillDiagnoses(w, {{QStringLiteral("1"), QStringLiteral("I10"), QStringLiteral("1")},
                              {QStringLiteral("3"), QString(), QString()},
                              {QStringLiteral("2"), QStringLiteral("J18.9"), QString()}});
        });
        EXPECT_EQ(hint, QStringLiteral("保存成功!"));
        EXPECT_TRUE(d.m_isOK);
        // state 2 marks the stay as discharge-applied. outbedid and outdeptid keep the bed and
        // department the stay had when applying.
        EXPECT_EQ(stay(QStringLiteral("state, cytype, cyqk, cyzd, followindicator, "
                                      "followinterval, outbedid, outdeptid"),
                       510),
                  QStringLiteral("2/2/3/O'Neil 综合征/1/6/11/3"));
        EXPECT_FALSE(stay(QStringLiteral("admdate"), 510).isEmpty());
        // Two rows are stored, numbered 1 and 3. The numbers follow grid position, so the skipped
        // row still takes number 2. The highest code is J18.9.
        EXPECT_EQ(fields(QStringLiteral("select count(*), min(diagnosisno), max(diagnosisno), "
                                        "max(diseaseno), min(treatresult) from T_Ihp_Diagnosis "
                                        "where rrid = 510 and diagnosistype = 1 and sflag = 1")),
                  QStringLiteral("2/1/3/J18.9/1"));
        // "1/510" keeps the bed at flow 1. "0/" frees it at flow 0.
        EXPECT_EQ(bed(11), QString::fromLatin1(c.bed11));
        // Exactly one log row, of type 3.
        EXPECT_EQ(logRows(510), QStringLiteral("3:申请出院"));
        resetData();
    }
}

// Two grid rows with the same diagnosis mark each other and block the save, so nothing is written.
TEST_F(StayMoveTest, OneDiagnosisOnTwoRowsMarksBothRows)
{
    TfApplyLeavHospital d;
    ASSERT_TRUE(d.initFm(1, QStringLiteral("510"), kStayMoveTag));
    QString marks;
    save<TfApplyLeavHospital>(d, [&](TfApplyLeavHospital *w) {
        w->cbbCytype->setQelValue(QStringLiteral("1"));
        // Rows 1 and 3 carry the same item id 1 and code I10. Row 2 differs.
        fillDiagnoses(w, {{QStringLiteral("1"), QStringLiteral("I10")},
                          {QStringLiteral("2"), QStringLiteral("J18.9")},
                          {QStringLiteral("1"), QStringLiteral("I10")}});
        // The save is clicked inside edit so the error marks can be read before save() clicks
        // again and closes the still-open dialog.
        QTest::mouseClick(w->btnSave, Qt::LeftButton);
        const int col = w->SG->GetFieldCol(QStringLiteral("diagnosis"));
        for (int r = 1; r <= 3; ++r) {
            QString hint;
            // isErrorCell fills hint with the mark's text. An unmarked row adds "-", so the string
            // reads row 1, row 2, row 3.
            marks += w->SG->isErrorCell(col, r, hint) ? hint : QStringLiteral("-");
        }
    });
    // Each duplicate names the other's row: row 1 points to row 3 and row 3 to row 1.
    EXPECT_EQ(marks, QStringLiteral("和第【3】行重复-和第【1】行重复"));
    // The stay stays at state 1 (in hospital) and no diagnosis row exists.
    EXPECT_EQ(stay(QStringLiteral("state"), 510), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Diagnosis")), QStringLiteral("0"));
}

// A stay settled after the dialog opened is refused at save time, whether the settlement comes
// before the save starts or between the save's state check and its write.
TEST_F(StayMoveTest, ApplicationOfAStaySettledMeanwhileWritesNothing)
{
    struct Case {
        const char *name;
        const char *raceAfter; // "" settles it before the save reads the state
    };
    const Case cases[] = {
        {"settled before the save", ""},
        {"settled between the check and the save", "select state from T_Ihp_Inhospital"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // State 4 is the settled state of stay 520 in resetData.
        const QString settle =
            QStringLiteral("update T_Ihp_Inhospital set state = 4 where id = 510");
        TfApplyLeavHospital d;
        ASSERT_TRUE(d.initFm(1, QStringLiteral("510"), kStayMoveTag));
        // The race is armed after initFm, so the dialog's opening queries cannot fire it and it
        // lands in the save.
        raceAfter = QString::fromLatin1(c.raceAfter);
        // Only the second case arms a race. The first runs its write directly in edit.
        if (c.raceAfter[0])
            raceSql = settle;
        const QString hint = save<TfApplyLeavHospital>(d, [&](TfApplyLeavHospital *w) {
            if (!c.raceAfter[0])
                exec(settle);
            w->cbbCytype->setQelValue(QStringLiteral("1"));
            fillDiagnoses(w, {{QStringLiteral("1"), QStringLiteral("I10")}});
        });
        EXPECT_TRUE(hint.endsWith(QStringLiteral("病人已出院，请刷新下！"))) << hint.toStdString();
        EXPECT_FALSE(d.m_isOK);
        // cytype stays empty, so nothing of the application was written.
        EXPECT_EQ(stay(QStringLiteral("state, cytype"), 510), QStringLiteral("4/"));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Diagnosis")),
                  QStringLiteral("0"));
        EXPECT_EQ(logRows(510), QString());
        resetData();
    }
}

// Mode 1 cancels stay 520's open settlement (balance 520, state 0). The stay stays settled, and
// the prepaid sum is reversed into a new payment.
TEST_F(StayMoveTest, CancelOfASettlementKeepsTheStayState)
{
    TfCancelOutHospital d;
    ASSERT_TRUE(d.initFm(1, QStringLiteral("520"), kStayMoveTag));
    EXPECT_TRUE(d.m_isOK) << "the opener refreshes after any close";
    // Balance 520 is the one with state 0. Balance 519 has state 1 and is not offered.
    EXPECT_EQ(d.m_sBalanceID, QStringLiteral("520"));
    // The box shows the balance time of balance 520.
    EXPECT_EQ(d.edtlasttime->text(), QStringLiteral("2026-12-10 15:00:00"));
    // The payment grid is hidden in mode 1. Only the discharge cancel shows it.
    EXPECT_FALSE(d.pnlSG->isVisibleTo(&d));
    const QString hint = save<TfCancelOutHospital>(
        d, [](TfCancelOutHospital *w) { w->redtMemo->setText(QStringLiteral("收费错误")); });
    EXPECT_EQ(hint, QStringLiteral("撤消成功"));
    EXPECT_TRUE(boxes.isEmpty()) << "no payment reversed, no insurance: no question";
    // The balance is marked state 1 with type 0 and keeps the memo as its reason. The discharge
    // cancel writes type 1 instead.
    EXPECT_EQ(fields(QStringLiteral("select state, type, cancelreason from T_Ihp_Balance where "
                                    "id = 520")),
              QStringLiteral("1/0/收费错误"));
    EXPECT_EQ(stay(QStringLiteral("state"), 520), QStringLiteral("4"));
    // Ids above 60000 are the rows the cancel wrote. A type 4 row of -1000 reverses the prepaid
    // payment YJ1 of 1000.
    EXPECT_EQ(fields(QStringLiteral("select type, payflag, amount from t_cli_patient_payment "
                                    "where inid = 520 and id > 60000")),
              QStringLiteral("4/1/-1000"));
    EXPECT_TRUE(scalar(QStringLiteral("select code from t_cli_patient_payment where inid = 520 "
                                      "and id > 60000"))
                    .startsWith(QStringLiteral("CY")))
        << "numbered by the discharge-payment rule";

    // A second dialog finds no balance in state 0 and refuses to open.
    TfCancelOutHospital again;
    EXPECT_FALSE(again.initFm(1, QStringLiteral("520"), kStayMoveTag));
    EXPECT_EQ(hintText(), QStringLiteral("没找到可撤消的结算单"));
}

// Mode 2 cancels the discharge of stay 520. It reverses the checked discharge payments once,
// together with the prepaid sum, asks before doing so, and recomputes the stay's account in the
// same write.
TEST_F(StayMoveTest, CancelOfADischargeReversesThePaymentsOnce)
{
    struct Case {
        const char *name;
        int flow80;
        bool uncheck; // the user unchecks both payments
        bool insured; // an insurance record not settled at the insurer
        const char *question;
        const char *reversed; // type 3 rows written: payflag:amount:cardno
        const char *disamt;
    };
    // Four cases. The card is credited with the payflag 9 row only when flow 80 is 1. With nothing
    // checked, no discharge payment is reversed unless an unsettled insurance record exists, in
    // which case every row is reversed.
    const Case cases[] = {
        {"card balance restored", 1, false, false,
         "是否确认撤销出院缴款： 现金:-200  赠送金额:-60 ", "1:-200:|9:-60:HY1001", "80"},
        {"card balance kept", 0, false, false, "是否确认撤销出院缴款： 现金:-200  赠送金额:-60 ",
         "1:-200:|9:-60:", "20"},
        {"no payment checked", 1, true, false, "", "", "20"},
        {"an insurance record reverses every row", 1, true, true,
         "该患者是接口类型，是否撤销接口|是否确认撤销出院缴款： 现金:-200  赠送金额:-60 ",
         "1:-200:|9:-60:HY1001", "80"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        flow(QStringLiteral("80"), c.flow80);
        if (c.insured)
            exec(QStringLiteral("insert into t_yb_result(rrid, flag, state) values (520, 1, 1)"));
        boxes.clear();
        TfCancelOutHospital d;
        ASSERT_TRUE(d.initFm(2, QStringLiteral("520"), kStayMoveTag));
        // The payment grid is shown in mode 2, with one row per type 3 payment: 52002 (payflag 1,
        // 200) and 52003 (payflag 9, 60).
        EXPECT_TRUE(d.pnlSG->isVisibleTo(&d));
        // The card number is read while opening and is written only on the payflag 9 reversal.
        EXPECT_EQ(d.m_cardno, QStringLiteral("HY1001"));
        const QString hint = save<TfCancelOutHospital>(d, [&](TfCancelOutHospital *w) {
            // Both rows start checked.
            for (int r = 1; r <= 2; ++r) {
                EXPECT_FALSE(w->SG->GetValue(QStringLiteral("payflag"), QString(), r).isEmpty());
                EXPECT_EQ(w->SG->GetValue(QStringLiteral("sel"), QString(), r),
                          QStringLiteral("1"));
                if (c.uncheck)
                    w->SG->SetValue(QStringLiteral("sel"), QStringLiteral("0"), r);
            }
        });
        EXPECT_EQ(hint, QStringLiteral("撤消成功"));
        // The question lists the amounts to reverse. It is not asked when nothing is reversed.
        EXPECT_EQ(boxes.join(u'|'), QString::fromUtf8(c.question));
        // The stay goes back to state 2, with outdate cleared and calculateamt zeroed, in every
        // case.
        EXPECT_EQ(stay(QStringLiteral("state, outdate, calculateamt"), 520),
                  QStringLiteral("2//0"));
        EXPECT_EQ(fields(QStringLiteral("select state, type from T_Ihp_Balance where id = 520")),
                  QStringLiteral("1/1"));
        TADOQuery q;
        ASSERT_TRUE(client->TCPOpenSQL(
            QStringLiteral("select payflag, amount, cardno from t_cli_patient_payment where "
                           "inid = 520 and type = 3 and id > 60000 order by payflag"),
            &q, QString(), false));
        QStringList rows;
        // Rows are ordered by payflag, so the payflag 1 reversal comes before the payflag 9 one.
        for (q.First(); !q.Eof(); q.Next())
            rows << q.Fields(0)->AsString() + u':' + q.Fields(1)->AsString() + u':' +
                        q.Fields(2)->AsString().trimmed();
        EXPECT_EQ(rows.join(u'|'), QString::fromUtf8(c.reversed));
        // With flow 80 at 1, the 60 of payflag 9 is added back: 20 + 60 = 80.
        EXPECT_EQ(scalar(QStringLiteral("select disamt from t_cli_patient where id = 7002")),
                  QString::fromLatin1(c.disamt));
        // The account is recomputed from the payments in the same transaction.
        EXPECT_EQ(stay(QStringLiteral("inamt"), 520),
                  c.reversed[0] ? QStringLiteral("0") : QStringLiteral("260"));
        // The inamt check above works out like this. With reversals, 1000 + 200 + 60 - 1000 - 200
        // - 60 = 0. Without them, only the prepaid -1000 is written, so 1260 - 1000 = 260.
        resetData();
    }
}

// Cancels of a discharge that must write nothing: another workstation holds the stay's lock, the
// user declines, the insurer is settled, or the stay or balance changed between the dialog's check
// and its write.
TEST_F(StayMoveTest, CancelRefusalsWriteNothing)
{
    // A second client with its own parameters plays the other workstation that can hold the data
    // lock.
    auto otherClient = qeltest::connectClient(*server);
    ASSERT_NE(otherClient, nullptr);
    TAppPara other(qeltest::tempDir() + QStringLiteral("/other71"), false);
    other.ATCPClient = otherClient.get();
    other.OnShowHint = [](const QString &, bool, int) {};
    // Data locking is switched on for both sides so their locks conflict.
    other.FISLockData = true;
    para->FISLockData = true;
    struct Case {
        const char *name;
        const char *setup;
        const char *raceAfter, *raceSql;
        bool otherLocks;
        int answer;       // the answer to every question
        const char *hint; // ends with it; "" when none is expected
    };
    // In the second case the answer 7 declines the insurance question, so no hint is expected. In
    // the third, the insurer record is unsettled at the check and settled by the race before the
    // save.
    const Case cases[] = {
        {"another workstation holds the stay", "", "", "", true, 6, "正在撤销出院中"},
        {"insurer cancel refused by the user",
         "insert into t_yb_result(rrid, flag, state) "
         "values (520, 1, 2)",
         "", "", false, 7, ""},
        {"insurer still settled", "insert into t_yb_result(rrid, flag, state) values (520, 1, 1)",
         "select yb.state, inh.patienttype from",
         "update t_yb_result set state = 2 where rrid = 520", false, 6,
         "处方已经结算，请先撤销结算"},
        {"stay no longer discharged at the confirmation", "", "from t_cli_patient_payment pay",
         "update T_Ihp_Inhospital set state = 2 where id = 520", false, 6,
         "数据有变动请刷新后再试"},
        {"settlement cancelled between the check and the save", "",
         "select state from T_Ihp_Inhospital where id",
         "update T_Ihp_Balance set state = 1 where id = 520", false, 6, "数据有变动请刷新后再试"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setup[0])
            exec(QString::fromLatin1(c.setup));
        if (c.otherLocks) {
            // The other workstation's lock text ends with the hint the dialog is expected to show.
            ASSERT_TRUE(
                other.LockData(QStringLiteral("520"), QStringLiteral("张三 正在撤销出院中")));
        }
        boxAnswer = c.answer;
        TfCancelOutHospital d;
        // The race is armed after initFm, so only the save's queries can fire it.
        ASSERT_TRUE(d.initFm(2, QStringLiteral("520"), kStayMoveTag));
        raceAfter = QString::fromLatin1(c.raceAfter);
        raceSql = QString::fromLatin1(c.raceSql);
        // No edit: the save runs with the rows as checked by default.
        const QString hint = save<TfCancelOutHospital>(d);
        if (c.hint[0]) {
            EXPECT_TRUE(hint.endsWith(QString::fromUtf8(c.hint))) << hint.toStdString();
        }
        EXPECT_TRUE(raceSql.isEmpty()) << "the race ran";
        // Only the fourth case changes the stay's state, so only it expects state 2 afterwards.
        const bool stateRaced =
            QString::fromLatin1(c.raceSql).contains(u"state = 2 where id = 520");
        EXPECT_EQ(stay(QStringLiteral("state"), 520),
                  stateRaced ? QStringLiteral("2") : QStringLiteral("4"));
        // Still the three payments of resetData: no reversal was written.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_cli_patient_payment where inid = "
                                        "520")),
                  QStringLiteral("3"));
        EXPECT_EQ(scalar(QStringLiteral("select disamt from t_cli_patient where id = 7002")),
                  QStringLiteral("20"));
        // The balance keeps state 0 unless the race itself changed it.
        if (!QString::fromLatin1(c.raceSql).contains(u"T_Ihp_Balance")) {
            EXPECT_EQ(scalar(QStringLiteral("select state from T_Ihp_Balance where id = 520")),
                      QStringLiteral("0"));
        }
        if (c.otherLocks)
            other.unLockData(QStringLiteral("520"));
        // The save let its own lock go on every way out.
        EXPECT_TRUE(other.LockData(QStringLiteral("520"), QStringLiteral("x")));
        other.unLockData(QStringLiteral("520"));
        // The answer goes back to 6, which most cases use.
        boxAnswer = 6;
        resetData();
    }
    para->FISLockData = false;
}

// A recall returns the stay to bed 12 only while that bed is free or already its own. Otherwise
// the recall still succeeds without a bed, and it is refused when the bed is taken after the
// dialog read it or the stay is not discharge-applied.
TEST_F(StayMoveTest, RecallReturnsToTheOldBedOnlyWhileItIsFree)
{
    struct Case {
        const char *name;
        const char *setup;
        const char *raceSql; // after the save read the bed
        const char *hint;    // ends with it
        const char *stay;    // state/bedid/isHavedOut afterwards
        const char *bed12;
        const char *logged;
    };
    // Seven cases. The log row, when written, has type 5 and the hint as its memo. A bed under
    // repair (state 2) or a missing bedid counts as taken.
    const Case cases[] = {
        {"old bed free", "", "", "撤消成功! 返回到原床位【12】", "1/12/1", "1/530",
         "5:撤消成功! 返回到原床位【12】"},
        {"old bed still its own", "update T_Ihp_Bed set state = 1, inid = 530 where id = 12", "",
         "撤消成功! 返回到原床位【12】", "1/12/1", "1/530", "5:撤消成功! 返回到原床位【12】"},
        {"old bed held by another stay", "update T_Ihp_Bed set state = 1, inid = 503 where id = 12",
         "", "撤消成功! 原床位已被占用，请重新分床", "0//1", "1/503",
         "5:撤消成功! 原床位已被占用，请重新分床"},
        {"old bed under repair", "update T_Ihp_Bed set state = 2 where id = 12", "",
         "撤消成功! 原床位已被占用，请重新分床", "0//1", "2/",
         "5:撤消成功! 原床位已被占用，请重新分床"},
        {"no bed", "update T_Ihp_Inhospital set bedid = null where id = 530", "",
         "撤消成功! 原床位已被占用，请重新分床", "0//1", "0/",
         "5:撤消成功! 原床位已被占用，请重新分床"},
        {"old bed taken between reading and saving", "",
         "update T_Ihp_Bed set state = 1, inid = 503 where id = 12", "原床位已被占用，请刷新后再试",
         "2/12/1", "1/503", ""},
        {"stay not discharge-applied", "update T_Ihp_Inhospital set state = 1 where id = 530", "",
         "病人不是出院申请状态，不能召回", "1/12/1", "0/", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setup[0])
            exec(QString::fromLatin1(c.setup));
        TfRecallChanges d;
        // Mode 2 opens the recall for stay 530, which is discharge-applied with old bed 12.
        ASSERT_TRUE(d.initFm(2, QStringLiteral("530"), kStayMoveTag));
        EXPECT_EQ(d.m_Ihppatient, QStringLiteral("李强"));
        // Every case arms after the save's bed read. Only the sixth case gives it a write.
        raceAfter = QStringLiteral("bed.inid beginid");
        raceSql = QString::fromLatin1(c.raceSql);
        const QString hint = save<TfRecallChanges>(
            d, [](TfRecallChanges *w) { w->redtMemo->setText(QStringLiteral("病情反复")); });
        EXPECT_TRUE(hint.endsWith(QString::fromUtf8(c.hint))) << hint.toStdString();
        // isHavedOut stays 1 in every case. A recall without a bed sets state 0 and clears bedid.
        EXPECT_EQ(stay(QStringLiteral("state, bedid, isHavedOut"), 530),
                  QString::fromLatin1(c.stay));
        EXPECT_EQ(bed(12), QString::fromLatin1(c.bed12));
        EXPECT_EQ(logRows(530), QString::fromUtf8(c.logged));
        // A race that did not fire is cleared so it cannot land in the next case's dialog.
        raceSql.clear();
        resetData();
    }
}

// A stay recalled with no first-bed time gets one, and isHavedOut becomes 1. Other stays' times
// are left as they were.
TEST_F(StayMoveTest, RecallSetsTheFirstBedTimeOnlyForAStayThatNeverHadABed)
{
    // isHavedOut 0 and no IhpBedTime mark a stay that never had a bed.
    exec(QStringLiteral("update T_Ihp_Inhospital set isHavedOut = 0, IhpBedTime = null where "
                        "id = 530"));
    TfRecallChanges d;
    ASSERT_TRUE(d.initFm(2, QStringLiteral("530"), kStayMoveTag));
    save<TfRecallChanges>(d);
    EXPECT_EQ(stay(QStringLiteral("state, isHavedOut"), 530), QStringLiteral("1/1"));
    EXPECT_FALSE(stay(QStringLiteral("IhpBedTime"), 530).isEmpty());
    // Stay 510 still has the time resetData gave it, so the update touched only the recalled stay.
    EXPECT_EQ(stay(QStringLiteral("IhpBedTime"), 510), QStringLiteral("2026-12-01 08:00:00"));
}

// The recall shows when the discharge was applied for and done, to the second; a time the
// stay lacks hides its box.
TEST_F(StayMoveTest, RecallShowsTheTimesOfTheApplicationAndTheDischarge)
{
    // Times with seconds, to show the boxes keep them.
    exec(QStringLiteral("update T_Ihp_Inhospital set admdate = '2026-12-10 09:15:20', outdate = "
                        "'2026-12-10 15:30:05' where id = 530"));
    TfRecallChanges d;
    ASSERT_TRUE(d.initFm(2, QStringLiteral("530"), kStayMoveTag));
    // Shown so that isVisible reflects the dialog's own choice.
    show(&d);
    EXPECT_EQ(d.dtAdmdate->text(), QStringLiteral("2026-12-10 09:15:20"));
    EXPECT_EQ(d.dtOutdate->text(), QStringLiteral("2026-12-10 15:30:05"));
    // Both times are shown read-only.
    EXPECT_FALSE(d.dtAdmdate->isEnabled());
    EXPECT_FALSE(d.dtOutdate->isEnabled());

    // A stay that is only discharge-applied has no discharge time, so that box is hidden.
    exec(QStringLiteral("update T_Ihp_Inhospital set outdate = null where id = 530"));
    TfRecallChanges applied;
    ASSERT_TRUE(applied.initFm(2, QStringLiteral("530"), kStayMoveTag));
    show(&applied);
    EXPECT_TRUE(applied.dtAdmdate->isVisible());
    EXPECT_FALSE(applied.dtOutdate->isVisible());
}

// Typed diagnosis text goes into the lookup's SQL as a quoted literal with its quotes doubled. A
// normal search then still picks a row by Enter.
TEST_F(StayMoveTest, TypedDiagnosisSearchStaysAValue)
{
    TfApplyLeavHospital d;
    ASSERT_TRUE(d.initFm(1, QStringLiteral("510"), kStayMoveTag));
    save<TfApplyLeavHospital>(d, [this](TfApplyLeavHospital *w) {
        w->cbbCytype->setQelValue(QStringLiteral("1"));
        // The sent queries are cleared so the filter below sees only this search's SQL.
        sent.clear();
        w->bteZyzd->setFocus();
        typeText(w->bteZyzd, QStringLiteral("肺' or '1'='1"));
        w->bteZyzd->SearchTimer().Fire();
        settle();
        const QStringList searches =
            sent.filter(QStringLiteral("T_Bas_Diagnosis"), Qt::CaseInsensitive);
        ASSERT_FALSE(searches.isEmpty());
        // Each single quote of the typed text is doubled inside the literal, so the whole text
        // stays one string value.
        EXPECT_TRUE(searches.last().contains(QStringLiteral("'肺'' or ''1''=''1'")))
            << searches.last().toStdString();
        // The quoted text matches no diagnosis, so no drop-down with rows may show.
        EXPECT_FALSE(w->bteZyzd->QelDropVisible() && w->bteZyzd->DataSet()->RecordCount() > 0);
        // The drop-down took the focus: the user clicks back into the edit.
        activate(w);
        typeAndSearch(w->bteZyzd, QStringLiteral("肺"));
        ASSERT_TRUE(w->bteZyzd->QelDropVisible());
        // Enter takes the drop-down's current row, which for this data is the one whose name is
        // checked next.
        QTest::keyClick(w->bteZyzd, Qt::Key_Return);
        settle();
        EXPECT_EQ(w->bteZyzd->text(), QStringLiteral("肺炎"));
    });
    // The picked name is what the save stores as cyzd.
    EXPECT_EQ(stay(QStringLiteral("state, cyzd"), 510), QStringLiteral("2/肺炎"));
}

// p_Ihp_CheckOutHospital answers "type/err": 0 and no text to allow, 1 and a message to refuse.
// The second argument picks the check: 0 for applying, 1 for recall.
TEST_F(StayMoveTest, DischargeCheckAnswersByModeAndState)
{
    struct Case {
        const char *call;
        const char *answer; // type/err
    };
    // Mode 0 allows stays in hospital (501, 510) and refuses 530, which is already applied. Mode 1
    // allows only the applied 530. Settled 520, unknown 999, a non-numeric id and mode 3 are
    // refused.
    const Case cases[] = {
        {"501, 0", "0/"},
        {"510, 0", "0/"},
        {"530, 0", "1/病人已经申请出院，请刷新下！"},
        {"530, 1", "0/"},
        {"510, 1", "1/病人不是出院申请状态，不能召回"},
        {"520, 1", "1/病人已出院结账，请先撤消出院"},
        {"999, 0", "1/找不到该病人的在院信息"},
        {"'510 or 1=1', 0", "1/请选择在院病人"},
        {"510, 3", "1/出院检查方式不正确"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(fields(QStringLiteral("exec p_Ihp_CheckOutHospital ") +
                         QString::fromLatin1(c.call) + QStringLiteral(", 1, 0")),
                  QString::fromUtf8(c.answer));
    }
}

// p_Ihp_setAccount recomputes inamt, feeamt and useamt from payments in force and charged lines.
TEST_F(StayMoveTest, AccountOfEveryStayInHospitalIsRecomputed)
{
    // Only sflag 1 counts, so inamt is 300.5 and the 99 is left out.
    exec(QStringLiteral("insert into t_cli_patient_payment(id, patientid, sflag, type, payflag, "
                        "amount, inid) values (51001, '7001', 1, 1, '1', 300.5, 510), (51002, "
                        "'7001', 0, 1, '1', 99, 510)"));
    // Charged lines count, pending ones do not.
    exec(QStringLiteral("insert into T_Ihp_Advice_Exe(id, inid, realamt, state) values "
                        "(51001, 510, 100.25, 1), (51002, 510, 40, 0)"));
    // All three amounts start at 7, so unchanged values show up as 7.
    exec(QStringLiteral("update T_Ihp_Inhospital set inamt = 7, feeamt = 7, useamt = 7 where id "
                        "in (510, 520)"));
    // The argument 0 recomputes every stay in hospital.
    exec(QStringLiteral("exec p_Ihp_setAccount 0"));
    // useamt = 300.5 - 100.25 = 200.25.
    EXPECT_EQ(stay(QStringLiteral("inamt, feeamt, useamt"), 510),
              QStringLiteral("300.5/100.25/200.25"))
        << "payments of the stay that are in force, less its charged lines";
    EXPECT_EQ(stay(QStringLiteral("inamt, feeamt, useamt"), 520), QStringLiteral("7/7/7"))
        << "a discharged stay is left alone";
    // The stay id recomputes that stay even though it is settled: 1000 + 200 + 60 = 1260.
    exec(QStringLiteral("exec p_Ihp_setAccount 520"));
    EXPECT_EQ(stay(QStringLiteral("inamt"), 520), QStringLiteral("1260"));
    // resetData does not remove these rows for 510 or this table, so the test deletes them itself.
    exec(QStringLiteral("delete from t_cli_patient_payment where inid = 510"));
    exec(QStringLiteral("delete from T_Ihp_Advice_Exe where inid = 510"));
}

// Diagnoses picked through the grid's lookup store the item id and ICD code of the picked row.
// Picking in the last row adds a free row after it.
TEST_F(StayMoveTest, DiagnosisPickedInTheGridKeepsItsIdAndCode)
{
    TfApplyLeavHospital d;
    ASSERT_TRUE(d.initFm(1, QStringLiteral("510"), kStayMoveTag));
    save<TfApplyLeavHospital>(d, [this](TfApplyLeavHospital *w) {
        w->cbbCytype->setQelValue(QStringLiteral("1"));
        const int col = w->SG->GetFieldCol(QStringLiteral("diagnosis"));
        ASSERT_GT(col, 0);
        // "增加行" of the grid's menu adds a row and switches editing on.
        w->SG->actions().value(0)->trigger();
        const int rows = w->SG->RowCount();
        ASSERT_EQ(rows, 3);
        // Clicking a cell and typing opens the lookup editor. The text is typed again after
        // activation because the opening key is not kept.
        auto pick = [&](int row, const QString &typed) {
            QTest::mouseClick(w->SG->viewport(), Qt::LeftButton, Qt::NoModifier,
                              w->SG->CellRect(col, row).center());
            settle();
            typeText(w->SG, typed);
            settle();
            TkivButtonedEdit *editor = w->SG->ButtonedEdit();
            ASSERT_TRUE(editor && editor->isVisible());
            // The drop-down of the row before took the focus; the key that opened the
            // editor is not kept in it.
            activate(w);
            typeAndSearch(editor, typed);
            ASSERT_TRUE(editor->QelDropVisible());
            // The diagnosis lookup's drop-down is 350 wide. The treatment-result lookup below is
            // 100 wide.
            EXPECT_EQ(editor->QelDropDownWidth, 350);
            // The columns are the named search dictionary's: captions, the id hidden.
            QStringList titles;
            // The id column is hidden, so only the two captions are read from header row 0.
            for (int c = 0; c < editor->QelDropDownGrid()->ColCount(); ++c)
                titles << editor->QelDropDownGrid()->Cells(c, 0);
            EXPECT_EQ(titles, (QStringList{QStringLiteral("ICD编码"), QStringLiteral("诊断名称")}));
            QTest::keyClick(editor, Qt::Key_Return);
            settle();
        };
        pick(1, QStringLiteral("肺"));
        // The first row for this text has id 2 and code J18.9.
        EXPECT_EQ(w->SG->GetValue(QStringLiteral("id"), QString(), 1), QStringLiteral("2"));
        EXPECT_EQ(w->SG->GetValue(QStringLiteral("ICD"), QString(), 1), QStringLiteral("J18.9"));
        // Row 1 is not the last row, so picking in it adds none.
        EXPECT_EQ(w->SG->RowCount(), rows) << "row 1 is not the last";
        pick(2, QStringLiteral("高血压"));
        // Picking in row 2, the last, adds a free row 3.
        EXPECT_EQ(w->SG->RowCount(), rows + 1) << "a free row after the last one";
        EXPECT_EQ(w->SG->GetValue(QStringLiteral("ICD"), QString(), 2), QStringLiteral("I10"));

        // The treatment result of row 1 from its own dictionary.
        const int cyqk = w->SG->GetFieldCol(QStringLiteral("cyqk"));
        QTest::mouseClick(w->SG->viewport(), Qt::LeftButton, Qt::NoModifier,
                          w->SG->CellRect(cyqk, 1).center());
        settle();
        typeText(w->SG, QStringLiteral("好"));
        settle();
        TkivButtonedEdit *editor = w->SG->ButtonedEdit();
        ASSERT_TRUE(editor && editor->isVisible());
        activate(w);
        typeAndSearch(editor, QStringLiteral("好"));
        ASSERT_TRUE(editor->QelDropVisible());
        EXPECT_EQ(editor->QelDropDownWidth, 100);
        EXPECT_EQ(editor->QelDropDownGrid()->Cells(0, 0), QStringLiteral("治疗结果"));
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        // The picked treatment result stores its code, 2 here.
        EXPECT_EQ(w->SG->GetValue(QStringLiteral("treatresult"), QString(), 1),
                  QStringLiteral("2"));
    });
    // Two rows are stored: I10 and J18.9, the highest number 2, and the highest treatment result
    // 2.
    EXPECT_EQ(fields(QStringLiteral("select count(*), min(diseaseno), max(diseaseno), "
                                    "max(diagnosisno), max(treatresult) from T_Ihp_Diagnosis "
                                    "where rrid = 510")),
              QStringLiteral("2/I10/J18.9/2/2"));
}

// Each dialog can be made by class name and exposes its named fields. m_sInid can be read but is
// set only by initFm, and an unknown name reads empty.
TEST_F(StayMoveTest, OpenersFindTheDialogsAndTheirFieldsByName)
{
    RegisterRegistrationWindows();
    for (const char *name : {"TfBedsChanges", "TfNursingChanges", "TfApplyLeavHospital",
                             "TfCancelOutHospital", "TfRecallChanges"}) {
        SCOPED_TRACE(name);
        // The factory builds the dialog by class name after RegisterRegistrationWindows.
        std::unique_ptr<TQelForm> dialog(
            qel::module::MakeLentDialog(QString::fromLatin1(name), nullptr));
        ASSERT_NE(dialog, nullptr);
        IIhpDialogFields *fields = DialogFields(dialog.get());
        ASSERT_NE(fields, nullptr);
        // The stay id comes from initFm only: it enters the dialog's SQL.
        fields->SetDialogValue(QStringLiteral("m_sInid"), QStringLiteral("501 or 1=1"));
        // The outside write is ignored, so the id stays empty until initFm.
        EXPECT_EQ(fields->DialogValue(QStringLiteral("m_sInid")), QString());
        // The cancel dialog finds no settlement to cancel for stay 501, so only its initFm may
        // return false.
        ASSERT_TRUE(dialog->initFm(1, QStringLiteral("501"), kStayMoveTag) ||
                    QLatin1String(name) == QLatin1String("TfCancelOutHospital"));
        if (QLatin1String(name) != QLatin1String("TfCancelOutHospital")) {
            EXPECT_EQ(fields->DialogValue(QStringLiteral("m_sInid")), QStringLiteral("501"));
        }
        // An unknown field name reads as an empty string.
        EXPECT_EQ(fields->DialogValue(QStringLiteral("m_unknown")), QString());
    }
    TfBedsChanges bedDialog;
    ASSERT_TRUE(bedDialog.initFm(1, QStringLiteral("502"), kStayMoveTag));
    // The write is ignored: the dialog keeps bed 2, which it read for stay 502.
    bedDialog.SetDialogValue(QStringLiteral("m_sBegid"), QStringLiteral("5"));
    EXPECT_EQ(bedDialog.DialogValue(QStringLiteral("m_sBegid")), QStringLiteral("2"))
        << "the bed the dialog read is no caller's to change";
    TfCancelOutHospital cancel;
    ASSERT_TRUE(cancel.initFm(2, QStringLiteral("520"), kStayMoveTag));
    // m_iopt reads back the mode passed to initFm.
    EXPECT_EQ(cancel.DialogValue(QStringLiteral("m_iopt")), QStringLiteral("2"));
    EXPECT_EQ(cancel.DialogValue(QStringLiteral("m_sBalanceID")), QStringLiteral("520"));
}

// When the stay's own ward has no free bed, the bed dialog asks before opening. Declining closes
// it. Agreeing opens it with another ward.
TEST_F(StayMoveTest, AWardWithoutAFreeBedAsksBeforeOpening)
{
    // Bed 7 was ward 2's only free bed. Under repair, ward 2 has none for stay 503.
    exec(QStringLiteral("update T_Ihp_Bed set state = 2 where id = 7"));
    struct Case {
        int answer;
        bool opens;
        const char *ward; // offered first afterwards
    };
    for (const Case &c : {Case{7, false, ""}, Case{6, true, "1"}}) {
        SCOPED_TRACE(c.answer);
        boxes.clear();
        boxAnswer = c.answer;
        TfBedsChanges d;
        // initFm returns false when the user declines the question.
        EXPECT_EQ(d.initFm(1, QStringLiteral("503"), kStayMoveTag), c.opens);
        EXPECT_EQ(boxes, QStringList{
                             QStringLiteral("该病人所属病区已经没有空闲床位，是否分配到其它病区")});
        if (c.opens) {
            EXPECT_EQ(d.cbbOldWard->QelValue(), QStringLiteral("2"));
            // Ward 1 is offered as the new ward.
            EXPECT_EQ(d.cbbWard->QelValue(), QString::fromLatin1(c.ward));
        }
    }
    boxAnswer = 6;
}

// Stay 520's patient type is set to 25, which maps to connector 2100. The discharge cancel asks,
// then calls the connector's log-in (1000) and insurer cancel (2508) before any local cancel. The
// local cancel still waits while the insurer reports settled.
TEST_F(StayMoveTest, InsurerSettlementIsCancelledThroughItsConnectorFirst)
{
    // Patient type 25 pays through connector 2100, the test connector library.
    exec(QStringLiteral("insert into T_Bas_code_detail(classid, code, name, value, "
                        "orderno) values (15, '25', '测试医保', '2100', 25)"));
    exec(QStringLiteral("update T_Ihp_Inhospital set patienttype = '25' where id = 520"));
    // State 2 is the insurer record still settled, which the local cancel refuses.
    exec(QStringLiteral("insert into t_yb_result(rrid, flag, state) values (520, 1, 2)"));
    session->qelIni()->writeIni(QStringLiteral("user"), QStringLiteral("Connector"),
                                QStringLiteral("2100"), true);
    TTCPClientEx ex;
    ex.setTCPClient(client.get());
    QString loaded;
    // The client extension must load the connector the ini now names.
    ASSERT_TRUE(ex.LoadDBConnector(loaded));
    FakeConnectorLib fake;
    ASSERT_TRUE(fake.loaded());
    auto script = fake.script;
    auto calls = fake.calls;
    // Each case resets the recorded calls and sets the fake's answer script.
    auto reset = fake.reset;
    struct Case {
        const char *name;
        const char *script;
        const char *hint; // "" when none
        int calls;        // connector calls 1000 and 2508 made
    };
    // With "Connectors=1" both calls are made but the record stays settled, so the refusal hint
    // shows. With "Connectors=0" the log-in fails, the 2508 call is never made, and no hint is
    // expected.
    const Case cases[] = {
        // The insurer still answers settled afterwards: the local cancel waits for it.
        {"cancelled at the insurer", "Connectors=1", "处方已经结算，请先撤销结算", 2},
        {"log-in refused", "Connectors=0", "", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        script(c.script);
        boxes.clear();
        TfCancelOutHospital d;
        ASSERT_TRUE(d.initFm(2, QStringLiteral("520"), kStayMoveTag));
        const QString hint = save<TfCancelOutHospital>(d);
        EXPECT_EQ(boxes, QStringList{QStringLiteral("该患者是接口类型，是否撤销接口")});
        if (c.hint[0]) {
            EXPECT_TRUE(hint.endsWith(QString::fromUtf8(c.hint))) << hint.toStdString();
        }
        const QString made = QString::fromLocal8Bit(calls());
        EXPECT_EQ(made.count(QStringLiteral("Connectors:")), c.calls) << made.toStdString();
        // The log-in passes the session's operator id.
        EXPECT_TRUE(made.contains(QStringLiteral("Connectors:1000:loginid:") + session->m_opterID))
            << made.toStdString();
        if (c.calls == 2) {
            EXPECT_TRUE(made.contains(QStringLiteral("Connectors:2508:rrid:520, flag:1")))
                << made.toStdString();
        }
        // The stay and its balance are unchanged in both cases.
        EXPECT_EQ(stay(QStringLiteral("state"), 520), QStringLiteral("4"));
        EXPECT_EQ(scalar(QStringLiteral("select state from T_Ihp_Balance where id = 520")),
                  QStringLiteral("0"));
    }
    // resetData does not touch T_Bas_code_detail, so the test removes its own row.
    exec(QStringLiteral("delete from T_Bas_code_detail where classid = 15 and code = '25'"));
}

// Typing in the bed lookup searches the free beds of the new ward with the text as a LIKE pattern,
// quotes doubled. Enter then picks the one match.
TEST_F(StayMoveTest, TypedBedNumberNarrowsTheFreeBedsOfTheNewWard)
{
    TfBedsChanges d;
    ASSERT_TRUE(d.initFm(1, QStringLiteral("501"), kStayMoveTag));
    const QString hint = save<TfBedsChanges>(d, [this](TfBedsChanges *w) {
        sent.clear();
        // The quote makes the pattern '%5''%', so the quote stays inside the literal.
        typeAndSearch(w->btnBed, QStringLiteral("5'"));
        const QStringList searches =
            sent.filter(QStringLiteral("t_ihp_bed b"), Qt::CaseInsensitive);
        ASSERT_FALSE(searches.isEmpty());
        EXPECT_TRUE(searches.last().contains(QStringLiteral("'%5''%'")))
            << searches.last().toStdString();
        activate(w);
        typeAndSearch(w->btnBed, QStringLiteral("5"));
        ASSERT_TRUE(w->btnBed->QelDropVisible());
        // In ward 1 only bed 05 is free and contains "5". Bed 02 is used and bed 03 is under
        // repair.
        EXPECT_EQ(w->btnBed->DataSet()->RecordCount(), 1) << "bed 05 of ward 1 only";
        QTest::keyClick(w->btnBed, Qt::Key_Return);
        settle();
        EXPECT_EQ(w->btnBed->QelValue(), QStringLiteral("5"));
    });
    EXPECT_EQ(hint, QStringLiteral("床位分配成功!"));
    EXPECT_EQ(bed(5), QStringLiteral("1/501"));
}

// The bed saved is the bed the box shows, and the movement log names it, however the lookup
// was used: a number typed but not picked is taken only when a free bed of the new ward has
// exactly that number, else the save is refused and writes nothing.
TEST_F(StayMoveTest, TheBedSavedIsTheBedTheBoxShows)
{
    // The saved bed is the one the box shows and the log names. Typed but unpicked text is
    // accepted only when it equals a free bed's number.
    struct Case {
        const char *name;
        std::function<void(TfBedsChanges *)> pick;
        const char *bedno; // empty: refused
    };
    // Five ways to use the lookup. The first three save bed 05. A partial "5" and an unmatched "9"
    // are refused.
    const Case cases[] = {
        {"the button, an arrow and Enter",
         [](TfBedsChanges *w) {
             QTest::mouseClick(w->btnBed->Button(), Qt::LeftButton);
             settle();
             ASSERT_TRUE(w->btnBed->QelDropVisible());
             // In this data, the arrow moves the drop-down's highlight to bed 05 before Enter.
             QTest::keyClick(w->btnBed, Qt::Key_Down);
             QTest::keyClick(w->btnBed, Qt::Key_Return);
             settle();
         },
         "05"},
        {"typed and Enter",
         [](TfBedsChanges *w) {
             typeAndSearch(w->btnBed, QStringLiteral("5"));
             ASSERT_TRUE(w->btnBed->QelDropVisible());
             QTest::keyClick(w->btnBed, Qt::Key_Return);
             settle();
         },
         "05"},
        {"a whole number typed, not picked",
         [](TfBedsChanges *w) {
             w->btnBed->setFocus();
             // "05" is a whole bed number, so it is accepted without a pick.
             typeText(w->btnBed, QStringLiteral("05"));
         },
         "05"},
        {"part of a number typed, not picked",
         [](TfBedsChanges *w) {
             w->btnBed->setFocus();
             typeText(w->btnBed, QStringLiteral("5"));
         },
         ""},
        {"no free bed matches, then Enter",
         [](TfBedsChanges *w) {
             w->btnBed->setFocus();
             // No free bed contains "9", so Enter picks nothing.
             typeText(w->btnBed, QStringLiteral("9"));
             QTest::keyClick(w->btnBed, Qt::Key_Return);
             settle();
         },
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TfBedsChanges d;
        ASSERT_TRUE(d.initFm(1, QStringLiteral("501"), kStayMoveTag));
        // The box starts on the ward's first free bed, 01, before any pick.
        EXPECT_EQ(d.btnBed->text(), QStringLiteral("01")) << "the first free bed by default";
        QString memo;
        const QString hint = save<TfBedsChanges>(d, [&](TfBedsChanges *w) {
            c.pick(w);
            // The memo is read before the save so it can be matched to the log row.
            memo = w->kivMemo->Text();
        });
        const QString bedno = QString::fromLatin1(c.bedno);
        // The join gives "" when the stay has no bed.
        const QString saved = fields(QStringLiteral("select b.bedno from T_Ihp_Inhospital i join "
                                                    "T_Ihp_Bed b on b.id = i.bedid where i.id = "
                                                    "501"));
        EXPECT_EQ(saved, bedno);
        if (bedno.isEmpty()) {
            EXPECT_TRUE(hint.contains(QStringLiteral("床号不可为空"))) << hint.toStdString();
            EXPECT_EQ(logRows(501), QString());
            // Bed 01, which the box showed first, must not be saved on refusal.
            EXPECT_EQ(bed(1), QStringLiteral("0/"));
        } else {
            EXPECT_EQ(hint, QStringLiteral("床位分配成功!"));
            // The memo ends with "_05号床", the saved bed's number.
            EXPECT_TRUE(memo.endsWith(QStringLiteral("_") + bedno + QStringLiteral("号床")))
                << memo.toStdString();
            // The log row is type 1 with the memo exactly as the dialog showed it.
            EXPECT_EQ(logRows(501), QStringLiteral("1:") + memo);
        }
        resetData();
    }
}

// A second discharge application of a stay applied meanwhile (two dialogs opened together)
// is refused and the first one's record stands.
TEST_F(StayMoveTest, ASecondApplicationOfAnAppliedStayIsRefused)
{
    // Both dialogs open on stay 510 while it is still in hospital, so both pass their opening
    // checks.
    TfApplyLeavHospital first, second;
    ASSERT_TRUE(first.initFm(1, QStringLiteral("510"), kStayMoveTag));
    ASSERT_TRUE(second.initFm(1, QStringLiteral("510"), kStayMoveTag));
    save<TfApplyLeavHospital>(
        first, [](TfApplyLeavHospital *w) { w->cbbCytype->setQelValue(QStringLiteral("1")); });
    ASSERT_TRUE(first.m_isOK);
    const QString hint = save<TfApplyLeavHospital>(
        second, [](TfApplyLeavHospital *w) { w->cbbCytype->setQelValue(QStringLiteral("2")); });
    // The second save sees state 2 and refuses.
    EXPECT_TRUE(hint.endsWith(QStringLiteral("病人已经申请出院，请刷新下！")))
        << hint.toStdString();
    EXPECT_FALSE(second.m_isOK);
    // cytype stays 1, the first save's choice.
    EXPECT_EQ(stay(QStringLiteral("state, cytype"), 510), QStringLiteral("2/1"));
    EXPECT_EQ(logRows(510), QStringLiteral("3:申请出院"));
}

// A cancel of a discharge that is declined or refused takes no document number; a done one
// takes one per reversed payment.
TEST_F(StayMoveTest, CancelTakesItsDocumentNumbersOnlyWhenItWrites)
{
    // With true, the call here must read the next number without taking it, since two calls with
    // nothing between are expected to match.
    const auto next = [this] { return session->genListCode(QStringLiteral("80404000"), true); };
    const QString before = next();
    // Declines the confirmation, so the cancel stops before writing.
    boxAnswer = IDNO;
    {
        TfCancelOutHospital d;
        ASSERT_TRUE(d.initFm(2, QStringLiteral("520"), kStayMoveTag));
        save<TfCancelOutHospital>(d);
        EXPECT_EQ(boxes.size(), 1) << "the confirmation was asked";
    }
    boxAnswer = IDYES;
    // The series did not move.
    EXPECT_EQ(next(), before) << "a declined cancel takes no number";
    EXPECT_EQ(stay(QStringLiteral("state"), 520), QStringLiteral("4"));
    {
        TfCancelOutHospital d;
        ASSERT_TRUE(d.initFm(2, QStringLiteral("520"), kStayMoveTag));
        EXPECT_EQ(save<TfCancelOutHospital>(d), QStringLiteral("撤消成功"));
    }
    // The done cancel took the number read before as its first.
    EXPECT_EQ(scalar(QStringLiteral("select min(code) from t_cli_patient_payment where inid = 520 "
                                    "and id > 60000")),
              before);
    // Three numbers: one for the prepaid reversal and one for each of the two reversed discharge
    // payments.
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct code) from t_cli_patient_payment "
                                    "where inid = 520 and id > 60000")),
              QStringLiteral("3"))
        << "the prepaid sum and the two discharge payments";
}

// The first-bed time of a stay survives its settlement, the cancel and the recall (the
// settlement clears the bed flag).
TEST_F(StayMoveTest, RecallAfterACancelledSettlementKeepsTheFirstBedTime)
{
    // isHavedOut 0 stands in for a stay whose settlement cleared the flag, while its IhpBedTime
    // from resetData remains.
    exec(QStringLiteral("update T_Ihp_Inhospital set isHavedOut = 0 where id = 530"));
    TfRecallChanges d;
    ASSERT_TRUE(d.initFm(2, QStringLiteral("530"), kStayMoveTag));
    // isHavedOut 0 with a kept IhpBedTime must keep the time and still put the flag back to 1.
    save<TfRecallChanges>(d);
    EXPECT_EQ(stay(QStringLiteral("state, bedid, isHavedOut, IhpBedTime"), 530),
              QStringLiteral("1/12/1/2026-12-01 08:00:00"));
}
