// The dialogs that move a stay (bed and nursing changes, discharge application, cancel of a
// settlement or discharge, recall) on the stand-in server, driven as a user drives them.
// "Another workstation" is a write the test runs between the dialog's checks and its save.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/skin/skinned_controls.h"
#include "modules/inpatient/registration/bed_change.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/movement_log.h"
#include "modules/inpatient/registration/nursing_change.h"
#include "platform/ado/ado_query.h"
#include "tests/modules/inpatient/module_fixture.h"
#include "tests/support/demo_server.h"

#include <QTest>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{
// The privilege id of the opener's action; the dialogs save under it.
constexpr int kStayMoveTag = 80401004;

// Fixture that resets beds and stays to fixed values and wraps the client's OpenSQL so a test can
// run a write of another workstation between a dialog's read and its save.
class StayMoveTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // Every test starts from the same beds and stays; tests that change them call resetData
        // again between cases.
        resetData();
        TkivTCPClient *c = client.get();
        // The previous OpenSQL is copied so the wrapper can forward to it; the raw client pointer
        // is captured for the race writes.
        auto sendOpen = client->OpenSQL;
        client->OpenSQL = [this, c, sendOpen](const QString &sql, TADOQuery *q,
                                              const QString &memo, bool cache) {
            // The query is sent first, so the race runs after the dialog has already read its
            // result.
            const bool ok = sendOpen(sql, q, memo, cache);
            if (!raceSql.isEmpty() && sql.contains(raceAfter, Qt::CaseInsensitive)) {
                const QString race = raceSql;
                // raceSql is cleared before the writes run, so the race happens once, and an empty
                // raceSql afterwards shows that it ran.
                raceSql.clear();
                // The race is split on ';' and each statement is sent on its own, so no statement
                // may contain a semicolon.
                for (const QString &s : race.split(u';'))
                    c->TCPExecSQL(s, QString());
            }
            return ok;
        };
    }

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
                 "(501, 7001, 'ZY501', 1, 3, null, 172, 0, 0, null), "
                 "(502, 7003, 'ZY502', 1, 3, 2, 173, 1, 1, '2026-12-01 08:00:00'), "
                 "(503, 7004, 'ZY503', 2, 2, 8, null, 1, 1, '2026-12-02 08:00:00')",
                 "delete from t_Ihp_Inchange_Log",
                 "delete from T_Sys_Opt_Log",
             })
            exec(QString::fromUtf8(sql));
    }

    // Shows the dialog modally, lets edit change it, clicks save, and answers the hint the
    // save left; the dialog is closed by its close button when the save kept it open.
    template <class D> QString save(D &dialog, const std::function<void(D *)> &edit = {})
    {
        QString hint;
        qelformtest::WhenShown<D> act([&](D *d) {
            activate(d);
            if (edit)
                edit(d);
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
            // The hint is read right after the click, when the one shown is the save's.
            hint = hintText();
            // A refused save keeps the dialog open; closing it lets ShowModalDialog return.
            if (d->isVisible())
                QTest::mouseClick(d->btnClose, Qt::LeftButton);
        });
        // ShowModalDialog blocks until the dialog closes, while the WhenShown callback does the
        // editing and saving.
        TQelIhpFrom::ShowModalDialog(&dialog);
        EXPECT_EQ(act.shown, 1);
        return hint;
    }

    // The first row's fields joined by "/" (a null as empty), "" when no row.
    QString fields(const QString &sql)
    {
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false)) << sql.toStdString();
        // An inactive or empty result gives "", which callers read as no row; a null field comes
        // out as empty text, so a free bed reads "0/".
        if (!q.Active() || q.IsEmpty())
            return QString();
        QStringList out;
        for (int i = 0; i < q.FieldCount(); ++i)
            out << q.Fields(i)->AsString();
        return out.join(u'/');
    }
    QString stay(const QString &columns, int inid)
    {
        // columns is pasted into the select as given, so a caller can ask for several at once.
        return fields(QStringLiteral("select ") + columns +
                      QStringLiteral(" from T_Ihp_Inhospital where id = ") + QString::number(inid));
    }
    QString bed(int id)
    {
        // Gives "state/inid", e.g. "1/501" for a bed used by stay 501.
        return fields(QStringLiteral("select state, inid from T_Ihp_Bed where id = ") +
                      QString::number(id));
    }
    // The stay's movement-log rows in their order, "type:memo" joined by "|".
    QString logRows(int inid)
    {
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(
            QStringLiteral("select type, memo from t_Ihp_Inchange_Log where inid = ") +
                QString::number(inid) + QStringLiteral(" order by id"),
            &q, QString(), false));
        QStringList rows;
        // The Active test stops the loop on a failed query, so the result is "" then and when the
        // stay has no rows.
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
    // The ward is set first and the bed id second; the dialog takes the bed id directly, without a
    // picker.
    d->cbbWard->setQelValue(ward);
    d->btnBed->SetValue(bedId, false);
}
} // namespace

TEST_F(StayMoveTest, MovementLogRowCarriesStayTypeTextsAndOperator)
{
    // Spaces around the stay id are accepted; the row below shows inid 501.
    const QString sql = InchangeLogInsert(QStringLiteral(" 501 "), ictBed,
                                          QStringLiteral("原'床"), QStringLiteral("备注"));
    ASSERT_FALSE(sql.isEmpty());
    ASSERT_TRUE(exec(sql));
    // The third argument lands in memo and the fourth in digest; the quote in the text is stored
    // as typed, and opterid is the session's operator.
    EXPECT_EQ(fields(QStringLiteral("select inid, type, memo, digest, opterid from "
                                    "t_Ihp_Inchange_Log")),
              QStringLiteral("501/1/原'床/备注/") + session->m_opterID);
    EXPECT_FALSE(scalar(QStringLiteral("select optdate from t_Ihp_Inchange_Log")).isEmpty());
    // A stay id that is not a plain number gives an empty string, so nothing can be executed.
    EXPECT_TRUE(InchangeLogInsert(QStringLiteral("501 or 1=1"), ictBed, QString(), QString())
                    .isEmpty());
}

TEST_F(StayMoveTest, FirstBedThenMoveToAnotherWard)
{
    {
        TfBedsChanges d;
        ASSERT_TRUE(d.initFm(1, QStringLiteral("501"), kStayMoveTag));
        // m_sBegid is "0" for a stay that never had a bed.
        EXPECT_EQ(d.m_sBegid, QStringLiteral("0"));
        const QString hint = save<TfBedsChanges>(d, [](TfBedsChanges *w) {
            pickBed(w, QStringLiteral("1"), QStringLiteral("5"));
        });
        EXPECT_EQ(hint, QStringLiteral("床位分配成功!"));
        EXPECT_TRUE(d.m_isOK);
    }
    // The first allotment puts stay 501 in state 1 in bed 5 of ward 1 and sets isHavedOut to 1.
    EXPECT_EQ(stay(QStringLiteral("state, bedid, wardid, isHavedOut"),
                   501),
              QStringLiteral("1/5/1/1"));
    const QString firstTime = stay(QStringLiteral("IhpBedTime"), 501);
    EXPECT_FALSE(firstTime.isEmpty());
    EXPECT_EQ(bed(5), QStringLiteral("1/501"));
    // The movement log row has type 1, and its memo records that the stay had no bed before.
    EXPECT_TRUE(logRows(501).startsWith(QStringLiteral("1:原病区床位：")));
    EXPECT_TRUE(logRows(501).contains(QStringLiteral("_（未分床） 分配至 新病区床位：")))
        << logRows(501).toStdString();

    // The first-bed time is set to a known value so the second move can be shown not to touch it.
    exec(QStringLiteral("update T_Ihp_Inhospital set IhpBedTime = '2026-01-01 08:30:00' "
                        "where id = 501"));
    {
        TfBedsChanges d;
        ASSERT_TRUE(d.initFm(1, QStringLiteral("501"), kStayMoveTag));
        // m_sBegid now holds the bed the first save gave.
        EXPECT_EQ(d.m_sBegid, QStringLiteral("5"));
        EXPECT_EQ(save<TfBedsChanges>(d, [](TfBedsChanges *w) {
                      pickBed(w, QStringLiteral("2"), QStringLiteral("7"));
                  }),
                  QStringLiteral("床位分配成功!"));
    }
    EXPECT_EQ(stay(QStringLiteral("state, bedid, wardid, IhpBedTime"),
                   501),
              QStringLiteral("1/7/2/2026-01-01 08:30:00"))
        << "the first-bed time is set once";
    // The old bed is freed with a null inid, and bed 7 of ward 2 is taken by stay 501.
    EXPECT_EQ(bed(5), QStringLiteral("0/"));
    EXPECT_EQ(bed(7), QStringLiteral("1/501"));
    const QStringList rows = logRows(501).split(u'|');
    // Each move adds one log row, so there are two, and the second one records a change from a
    // bed.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[1].contains(QStringLiteral("号床 更换至 新病区床位："))) << rows[1].toStdString();
}

TEST_F(StayMoveTest, BedRefusalsWriteNothing)
{
    struct Case {
        const char *name;
        int inid;
        const char *ward, *bed; // picked; an empty bed keeps the stay's own
        const char *raceAfter, *raceSql;
        const char *hint; // the save's hint ends with it
    };
    const Case cases[] = {
        {"own current bed", 502, "1", "", "", "", "该床位已经分配给其他病人请重新选择病床"},
        {"bed of another ward", 501, "1", "7", "", "", "界面上有错误"},
        {"two clients allot one bed", 501, "1", "5", "where inid =",
         "update T_Ihp_Bed set state = 1, inid = 503 where id = 5",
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
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The stay and bed 5 are read before each case so a refused save can be shown to leave
        // them as they were.
        const QString before = stay(QStringLiteral("state, bedid"), c.inid);
        const QString free5 = bed(5);
        raceAfter = QString::fromLatin1(c.raceAfter);
        raceSql = QString::fromLatin1(c.raceSql);
        TfBedsChanges d;
        ASSERT_TRUE(d.initFm(1, QString::number(c.inid), kStayMoveTag));
        const QString hint = save<TfBedsChanges>(d, [&](TfBedsChanges *w) {
            w->cbbWard->setQelValue(QString::fromLatin1(c.ward));
            // An empty bed puts the stay's own bed back into the picker, as though the user chose
            // it again.
            if (c.bed[0] == 0)
                w->btnBed->InitValue(w->m_sBegid, w->btnOldBed->text());
            else if (QString::fromLatin1(c.bed) == u"7")
                w->btnBed->InitValue(QStringLiteral("7"), QStringLiteral("01"));
            else
                w->btnBed->SetValue(QString::fromLatin1(c.bed), false);
        });
        EXPECT_TRUE(hint.contains(QString::fromUtf8(c.hint))) << hint.toStdString();
        EXPECT_FALSE(d.m_isOK);
        // For cases without a race raceSql starts empty; for the others this proves the trigger
        // text matched one of the dialog's queries.
        EXPECT_TRUE(raceSql.isEmpty()) << "the race ran";
        if (!c.raceSql[0]) {
            EXPECT_EQ(stay(QStringLiteral("state, bedid"), c.inid), before);
            EXPECT_EQ(bed(5), free5);
        } else if (QString::fromLatin1(c.raceSql).startsWith(u"update T_Ihp_Bed set state = 1, inid = 503")) {
            EXPECT_EQ(stay(QStringLiteral("state, bedid"), 501),
                      QStringLiteral("0/"));
        } else {
            // The other race cases move the stay elsewhere meanwhile, and the refused save must
            // not take bed 5.
            EXPECT_EQ(bed(5), QStringLiteral("0/")) << "the new bed stays free";
        }
        // A refused save writes no movement log row for the stay.
        EXPECT_EQ(logRows(c.inid), QString()) << "no movement logged";
        // The races change beds and stays, so the data is reset before the next case.
        resetData();
    }
}

TEST_F(StayMoveTest, NursingListLeavesOutTheCurrentLevel)
{
    TfNursingChanges d;
    ASSERT_TRUE(d.initFm(1, QStringLiteral("501"), kStayMoveTag));
    // The current level shows the stay's feeid 172 and cannot be edited.
    EXPECT_EQ(d.cbbNurse->QelValue(), QStringLiteral("172"));
    EXPECT_FALSE(d.cbbNurse->isEnabled());
    QStringList offered;
    for (int i = 0; i < d.cbbChangesNurse->count(); ++i)
        offered << d.cbbChangesNurse->itemText(i);
    // The list of new levels leaves out the current one, and the memo is filled in from the first
    // level offered.
    EXPECT_EQ(offered.join(u','), QStringLiteral("特级护理,二级护理,三级护理"));
    EXPECT_EQ(d.kivMemo->Text(),
              QStringLiteral("原护理等级：【一级护理】 更换成  新护理等级：【特级护理】"));
}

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
         "病人已出院，请刷新下！", "172", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TfNursingChanges d;
        ASSERT_TRUE(d.initFm(1, QStringLiteral("501"), kStayMoveTag));
        const QString hint = save<TfNursingChanges>(d, [&](TfNursingChanges *w) {
            // The race runs after initFm has loaded the stay and before the save, as a discharge
            // from another workstation would.
            if (c.raceSql[0])
                exec(QString::fromLatin1(c.raceSql));
            w->cbbChangesNurse->setQelValue(QStringLiteral("174"));
        });
        EXPECT_TRUE(hint.endsWith(QString::fromUtf8(c.hint))) << hint.toStdString();
        // A successful change sets feeid to 174; a refused one leaves 172.
        EXPECT_EQ(stay(QStringLiteral("feeid"), 501), QString::fromLatin1(c.feeid));
        // Only the successful change writes a type 2 log row, whose memo names the old and the new
        // level.
        EXPECT_EQ(logRows(501).startsWith(QStringLiteral("2:原护理等级：【一级护理】 更换成  新护理等级：【三级护理】")),
                  c.logged)
            << logRows(501).toStdString();
        resetData();
    }
}
