// The dispensary on the stand-in server: dispensing charge documents, returning drugs batch
// by batch through the return dialog, and the six-tab work list. After every run the stock
// of each test batch equals its opening stock minus what was dispensed plus what came back,
// and never goes below zero.

#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_combo_edit.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/qel_param.h"
#include "modules/inpatient/billing/charge_lines.h"
#include "modules/inpatient/billing/dispensary/dispensary_view.h"
#include "modules/inpatient/billing/dispensary/dispensing_room.h"
#include "modules/inpatient/billing/dispensary/drug_return.h"
#include "peers/appserver/app_server.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/sql_engine.h"
#include "platform/vcl/timer.h"
#include "tests/support/module_fixture.h"
#include "tests/support/when_shown.h"

#include <QCheckBox>
#include <QTest>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{

// Test warehouse 7 holds drug 1005 in two batches: B1 with 6 and B2 with 4 units.
const char *const kDwh = "7";

// Fixture that rebuilds test warehouse 7 before each test and removes its traces afterwards, so
// every test in this file starts with B1 at 6 units, B2 at 4 units, and no dispensing or return
// records for the warehouse or the test line ids.
class Dispensary : public ModuleWindowTest
{
protected:
    // The warehouse row and its role links are deleted before being inserted again, so a run that
    // follows an aborted one does not collide with the rows that run left behind.
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // clear() runs before the inserts because it also deletes every stock row of warehouse 7;
        // if the order were reversed, the freshly inserted batches would be wiped.
        clear();
        exec(QStringLiteral("delete from T_Bas_Drug_Warehouse where id = 7"));
        exec(QStringLiteral("delete from T_Sys_Role_Dwh where dwhid = 7"));
        exec(QStringLiteral("insert into T_Bas_Drug_Warehouse(id, code, name, type, "
                            "state, classlist, lotnoflag, itemtype) values (7, '07', '测试药房', "
                            "1, 0, '', 0, 0)"));
        // Roles 1, 2 and 3 are linked to warehouse 7 so the windows opened later can use it.
        exec(QStringLiteral("insert into T_Sys_Role_Dwh(roleid, dwhid) values (1, 7), "
                            "(2, 7), (3, 7)"));
        // Both batches have a unit cost of 3. stockKept() hard-codes the opening amounts 6 and 4,
        // so changing them here means changing that query too.
        exec(QStringLiteral("insert into T_Stk_Stock(id, dwhId, goodsid, stockno, lotno, "
                            "stocknum, realcPrice) values (98950001, 7, 1005, 'B1', 'L1', 6, 3), "
                            "(98950002, 7, 1005, 'B2', 'L2', 4, 3)"));
    }
    // clear() runs while the base fixture is still set up; the base TearDown comes last.
    void TearDown() override
    {
        clear();
        ModuleWindowTest::TearDown();
    }
    // Removes everything a test can leave: outstock records of warehouse 7 or of a line id in the
    // 98950000–98959999 range, outstock heads of the warehouse, its stock, and the test lines.
    // Other stays' records in the demo data are left alone.
    void clear()
    {
        exec(QStringLiteral("delete from t_cli_clin_outstock_record where dwhId = 7 or raId "
                            "between 98950000 and 98959999"));
        exec(QStringLiteral("delete from t_cli_clin_outstock where dwhId = 7"));
        exec(QStringLiteral("delete from T_Stk_Stock where dwhId = 7"));
        exec(QStringLiteral("delete from T_Ihp_Advice_Exe where id between 98950000 and 98959999"));
        // p_Ihp_setAccount is run for stay 9001 only after its test lines are gone.
        exec(QStringLiteral("exec p_Ihp_setAccount 9001"));
        // ReturnRefusals sets lotnoflag to 1 for one case; resetting it here stops that case from
        // leaking into later tests.
        exec(QStringLiteral("update T_Bas_Drug_Warehouse set lotnoflag = 0 where id = 7"));
    }
    // A charged document `doc` of one line of drug 1005 (qt packs of one unit).
    void line(qint64 id, qint64 doc, int qt)
    {
        // The line is written charged but not dispensed: dispenseid is 0, and the window tests use
        // a non-zero dispenseid as the sign that it was handed out. Packingratio is 1, so qt
        // counts units directly. Every line belongs to advice 962001, whose sflag
        // BatchReturnOfTickedRowsStopsWhereTheCheckFails changes.
        exec(QStringLiteral("insert into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, "
                            "adviceid, type, itemid, feeclassid, qt, unit, packingratio, uprice, "
                            "rtamt, realamt, dwhid, deptid, state, sflag, dispenseid, chargetime) "
                            "values (%1, %2, 'T%2', 9001, 7001, 962001, 0, 1005, 1, %3, '袋', 1, "
                            "4.5, 0, 0, 7, 3, 1, 2, 0, getdate())")
                 .arg(id)
                 .arg(doc)
                 .arg(qt));
    }
    // A return application `doc` (line owner + 500) of `packs` on charge line `owner`,
    // submitted through the charge unit, and refunded when `refund`.
    void applyReturn(qint64 doc, qint64 owner, int packs, bool refund)
    {
        exec(QStringLiteral("insert into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, "
                            "adviceid, type, itemid, feeclassid, qt, returnqt, unit, "
                            "packingratio, uprice, rtamt, realamt, dwhid, state, sflag, ownerid, "
                            "executeflag) values (%1, %2, 'TF%2', 9001, 7001, 962001, 0, 1005, "
                            "1, -%3, %3, '袋', 1, 4.5, 0, 0, 7, 0, 4, %4, 0)")
                 .arg(owner + 500)
                 .arg(doc)
                 .arg(packs)
                 .arg(owner));
        // The second argument picks the step. With 0 the application is submitted, and its line
        // stays at state 0. With 1, on the next call, it is refunded, and the test below reads
        // state 1 afterwards. Each call must return "0".
        ASSERT_EQ(scalar(QStringLiteral("exec P_Ihp_Audit_InRecipe_Return %1,0,1,1").arg(doc)),
                  QStringLiteral("0"));
        if (refund) {
            ASSERT_EQ(scalar(QStringLiteral("exec P_Ihp_Audit_InRecipe_Return %1,1,1,1").arg(doc)),
                      QStringLiteral("0"));
        }
    }
    // Reads one quantity column of a line as text and normalises it through QtOf and QtText, so
    // callers can compare against two-decimal strings such as "-1.00".
    QString lineQt(const char *column, qint64 id)
    {
        return QtText(QtOf(scalar(QStringLiteral("select cast(%1 as varchar(20)) from "
                                                 "T_Ihp_Advice_Exe where id = %2")
                                      .arg(QString::fromLatin1(column))
                                      .arg(id))));
    }
    // Line 98950001 of document 98951 with 10 dispensed from B1 (6) and B2 (4), and a
    // return of `owed` applied for.
    void dispensedTen(int owed)
    {
        // P_Ihp_OutStock takes all 10 units from warehouse 7: 6 from B1 and 4 from B2, leaving
        // both at 0, as the first test checks right after.
        line(98950001, 98951, 10);
        ASSERT_EQ(scalar(QStringLiteral("exec P_Ihp_OutStock '98951',1,7,1,98951")),
                  QStringLiteral("0"));
        // returnqt is stored negative: owed 6 writes -6. This is the amount the return dialog is
        // allowed to take back.
        exec(QStringLiteral("update T_Ihp_Advice_Exe set returnqt = -%1 where id = 98950001")
                 .arg(owed));
    }
    // The batch's stock with two decimals.
    QString stock(const char *stockno)
    {
        // The batch is chosen by its stockno within warehouse 7 and drug 1005.
        return QtText(QtOf(scalar(QStringLiteral("select cast(stocknum as varchar(20)) from T_Stk_Stock where "
                                     "dwhId = 7 and goodsid = 1005 and stockno = '") +
                      QString::fromLatin1(stockno) + QLatin1Char('\''))));
    }
    // Stock of every test batch = opening - dispensed + returned, none below zero.
    bool stockKept()
    {
        // Counts the batch rows of warehouse 7 that break the rule. The expected stock is the
        // opening amount (6 for B1, 4 for B2, 0 for any other batch) minus the sum of all
        // dispensing (type 0) and return (type 1) record quantities, so return records have to
        // carry negative amounts. Example: dispense 6 from B1, then return 6: 6 - (6 + -6) = 6. A
        // negative stock also counts as bad. A batch row that no longer exists is not checked.
        const QString bad = scalar(QStringLiteral(
            "select count(1) from T_Stk_Stock s where s.dwhId = 7 and (s.stocknum < 0 or "
            "s.stocknum <> (case s.stockno when 'B1' then 6 when 'B2' then 4 else 0 end) - "
            "isnull((select sum(r.qt) from t_cli_clin_outstock_record r where r.drugid = "
            "s.goodsid and r.stockno = s.stockno and (r.type = 0 and r.dwhId = 7 or r.type = 1 "
            "and r.dwhId = 7)), 0))"));
        return bad == QLatin1String("0");
    }
    // Row 0 is the grid's title row, so the tests treat only a result above 0 as found. A document
    // that is not listed gives -1.
    int rowOf(TkivInputGrid *g, const char *stockno)
    {
        return g->FindRow(QStringLiteral("stockno"), QString::fromLatin1(stockno));
    }
};

// With all 10 units owed, the dialog spreads the line over the batches it was dispensed from: 6 on
// B1 and 4 on B2. Hand-typed quantities that no longer add up to what is owed block the save.
TEST_F(Dispensary, ReturnDialogSpreadsTheLineOverItsBatches)
{
    dispensedTen(10);
    EXPECT_EQ(stock("B1"), QStringLiteral("0.00"));
    TfReturnDrug d;
    // Clearing `sent` here means a failed initFm prints only the SQL the dialog itself sent.
    sent.clear();
    ASSERT_TRUE(d.initFm(1, QStringLiteral("9001"), QStringLiteral("98951"),
                         QString::fromLatin1(kDwh), 80403002)) << hintText().toStdString() << sent.join("\n").toStdString() << sessionErrors.join("\n").toStdString();
    const int b1 = rowOf(d.SG, "B1"), b2 = rowOf(d.SG, "B2");
    ASSERT_GT(b1, 0);
    ASSERT_GT(b2, 0);
    EXPECT_EQ(d.SG->GetValue(QStringLiteral("qt"), QString(), b1), QStringLiteral("6.00"));
    EXPECT_EQ(d.SG->GetValue(QStringLiteral("qt"), QString(), b2), QStringLiteral("4.00"));
    EXPECT_EQ(d.SG->GetValue(QStringLiteral("returnqt"), QString(), b1), QStringLiteral("0.00"));
    EXPECT_EQ(d.SG->GetValue(QStringLiteral("returnqt"), QString(), b2), QStringLiteral("0.00"));

    // What the grid's editor does after a typed value.
    const auto typed = [&d](int row, const char *qt) {
        // Sets the cell and then calls the same change handler the grid's editor calls, so any
        // capping and marking happens just as if a user had typed the value.
        d.SG->SetValue(QStringLiteral("qt"), QString::fromLatin1(qt), row);
        bool cancel = false;
        d.SG->OnQelChangeEditCell(d.SG, d.SG->GetFieldCol(QStringLiteral("qt")), row, cancel);
    };
    // 7 is more than the 6 units B1 gave out, so the dialog cuts it back to 6.
    typed(b1, "7");
    EXPECT_EQ(d.SG->GetValue(QStringLiteral("qt"), QString(), b1), QStringLiteral("6.00"));
    // B2 at 3 gives a total of 6 + 3 = 9 against the 10 owed, so both rows get the mismatch mark
    // checked below.
    typed(b2, "3");
    EXPECT_EQ(d.SG->GetValue(QStringLiteral("returnqt"), QString(), b1), QStringLiteral("1.00"));
    EXPECT_EQ(d.SG->GetValue(QStringLiteral("returnqt"), QString(), b2), QStringLiteral("1.00"));
    for (int row : {b1, b2}) {
        QString mark;
        EXPECT_TRUE(d.SG->isErrorCell(d.SG->GetFieldCol(QStringLiteral("qt")), row, mark));
        EXPECT_EQ(mark, QStringLiteral("退药数与准退数不符"));
    }
    // The marked rows stop the save before any booking: m_isOK stays false, no type 1 record
    // exists for the line, and the stock still balances.
    d.act_SaveExecute();
    EXPECT_EQ(hintText(), QStringLiteral("请检查退药数量与可退数量是否一致"));
    EXPECT_FALSE(d.m_isOK);
    EXPECT_EQ(scalar(QStringLiteral("select count(1) from t_cli_clin_outstock_record where type = 1 "
                                    "and raId = 98950001")),
              QStringLiteral("0"));
    EXPECT_TRUE(stockKept());
}

TEST_F(Dispensary, PartialReturnWritesOnlyBatchesWithAQuantityAndRecreatesAMissingBatch)
{
    // Only 6 of the 10 are owed. Filling batches in order puts all 6 on B1 (which gave out 6) and
    // none on B2.
    dispensedTen(6);
    // B1 has gone from the warehouse since: the return creates it again.
    exec(QStringLiteral("delete from T_Stk_Stock where id = 98950001"));
    TfReturnDrug d;
    // Opened with mode 2, the dialog books the return during initFm itself, which is why m_isOK is
    // checked without act_SaveExecute being called. The same pattern appears in
    // AnApplicationWhoseDrugIsBackOnTheShelfIsRefundedNotDeleted.
    ASSERT_TRUE(d.initFm(2, QStringLiteral("9001"), QStringLiteral("98951"),
                         QString::fromLatin1(kDwh), 80403002));
    EXPECT_TRUE(d.m_isOK) << hintText().toStdString();
    // B2's quantity is empty, so exactly one return record is written, and only for B1.
    EXPECT_EQ(QtOf(d.SG->GetValue(QStringLiteral("qt"), QString(), rowOf(d.SG, "B2"))),
              Currency());
    EXPECT_EQ(scalar(QStringLiteral("select count(1) from t_cli_clin_outstock_record where type = 1 "
                                    "and raId = 98950001")),
              QStringLiteral("1"));
    // B1 is created again with the 6 units returned and a validity date of 3000-01-01, while B2
    // stays at 0.
    EXPECT_EQ(stock("B1"), QStringLiteral("6.00"));
    EXPECT_EQ(scalar(QStringLiteral("select convert(varchar(10), validitydate, 120) from "
                                    "T_Stk_Stock where dwhId = 7 and stockno = 'B1'")),
              QStringLiteral("3000-01-01"));
    EXPECT_EQ(stock("B2"), QStringLiteral("0.00"));
    // The line's drugreturnqt now holds the 6 units taken back.
    EXPECT_EQ(QtText(QtOf(scalar(QStringLiteral("select cast(drugreturnqt as varchar(20)) from "
                                                "T_Ihp_Advice_Exe where id = 98950001")))),
              QStringLiteral("6.00"));
    EXPECT_TRUE(stockKept());
}

// Each case opens the return dialog on a fully dispensed line and expects the save to be refused
// with its hint. Nothing may be booked: no return record for stay 9001's lines, B1 still at 0, and
// the stock still balancing.
TEST_F(Dispensary, ReturnRefusals)
{
    struct Case {
        const char *name;
        const char *arrange; // SQL run after the dialog opened, or empty
        const char *dwh;
        const char *hint;
    } cases[] = {
        {"lotnoflag 1 refuses one line over two lots",
         "update T_Bas_Drug_Warehouse set lotnoflag = 1 where id = 7", "7", "【测试药房】仓库不支持多批号,无法继续退药"},
        {"restricted warehouse refuses a class it does not take", "", "2",
         "该仓库为限制仓库,部分药品不能入到本仓库"},
        // Another return of the line went through after this one was opened.
        {"the booking refuses above what the line still allows",
         "update T_Ihp_Advice_Exe set drugreturnqt = 5 where id = 98950001", "7", "退药数量超过可退数量"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // clear() removes warehouse 7's stock, so each case inserts the two batches again before
        // dispensing.
        clear();
        exec(QStringLiteral("insert into T_Stk_Stock(id, dwhId, goodsid, stockno, lotno, "
                            "stocknum, realcPrice) values (98950001, 7, 1005, 'B1', 'L1', 6, 3), "
                            "(98950002, 7, 1005, 'B2', 'L2', 4, 3)"));
        dispensedTen(10);
        TfReturnDrug d;
        // The second case opens the dialog on warehouse 2 instead of 7. The other two cases change
        // the database only after initFm, so the refusal has to come from the checks made at save
        // time.
        const bool opened = d.initFm(1, QStringLiteral("9001"), QStringLiteral("98951"),
                                     QString::fromLatin1(c.dwh), 80403002);
        ASSERT_TRUE(opened);
        if (*c.arrange)
            exec(QString::fromUtf8(c.arrange));
        d.act_SaveExecute();
        EXPECT_FALSE(d.m_isOK);
        EXPECT_TRUE(hintText().contains(QString::fromUtf8(c.hint))) << hintText().toStdString();
        // Records of this stay's lines only: the demo holds other stays' records.
        EXPECT_EQ(scalar(QStringLiteral("select count(1) from t_cli_clin_outstock_record where "
                                        "type = 1 and raId in (select id from "
                                        "T_Ihp_Advice_Exe where inid = 9001)")),
                  QStringLiteral("0"));
        EXPECT_EQ(stock("B1"), QStringLiteral("0.00"));
        EXPECT_TRUE(stockKept());
    }
}

// Two dispensing rooms are opened on the same document before either one saves. The first room is
// given type "9" and the second type "1".
TEST_F(Dispensary, DispensingBooksStockOnceAndSendsBothTypesAsAList)
{
    line(98950001, 98951, 3);
    TfMedicineDispensingRoom first, second;
    ASSERT_TRUE(first.initFm(1, QStringLiteral("98951"), QString::fromLatin1(kDwh), 80403001,
                             QStringLiteral("9"), false));
    ASSERT_TRUE(second.initFm(1, QStringLiteral("98951"), QString::fromLatin1(kDwh), 80403001,
                              QStringLiteral("1"), false));
    // The count includes the title row, so 2 means one line of the document is shown.
    EXPECT_EQ(first.SG->GetUseRowCount(), 2) << sent.join("\n").toStdString();
    sent.clear();
    first.act_SaveExecute();
    EXPECT_TRUE(first.m_isOK);
    // Type "9" is sent to P_Ihp_OutStock as the list '0,1' in a single call, the same text
    // TypeArgument returns at the end of the test.
    EXPECT_EQ(sent.filter(QStringLiteral("exec P_Ihp_OutStock '98951','0,1',7 ,")).size(), 1)
        << sent.join(QLatin1Char('\n')).toStdString();
    // The second room still holds the document it loaded, but its save is refused. The stock shows
    // one booking only: B1 at 6 - 3 = 3 and B2 untouched at 4.
    second.act_SaveExecute();
    EXPECT_FALSE(second.m_isOK);
    EXPECT_EQ(hintText(), QStringLiteral("该处方药品已发药"));
    EXPECT_EQ(stock("B1"), QStringLiteral("3.00"));
    EXPECT_EQ(stock("B2"), QStringLiteral("4.00"));
    EXPECT_TRUE(stockKept());
    EXPECT_EQ(first.TypeArgument(), QStringLiteral("'0,1'"));
}

// With the last initFm argument true, the save only starts a run, and each timer step sends one
// document's P_Ihp_OutStock. Document 98951 takes 2 units from B1 (6 to 4). Document 98952 takes
// 5: the 4 left on B1 and 1 from B2, which ends at 3.
TEST_F(Dispensary, PreCollectionCallsOneDocumentPerTimerStep)
{
    line(98950001, 98951, 2);
    line(98950002, 98952, 5);
    TfMedicineDispensingRoom d;
    ASSERT_TRUE(d.initFm(1, QStringLiteral("98951,98952"), QString::fromLatin1(kDwh), 80403001,
                         QStringLiteral("1"), true));
    sent.clear();
    d.act_SaveExecute();
    EXPECT_TRUE(d.Running());
    EXPECT_EQ(sent.filter(QStringLiteral("P_Ihp_OutStock")).size(), 0);
    d.StepTimer->Fire();
    EXPECT_EQ(sent.filter(QStringLiteral("P_Ihp_OutStock")).size(), 1);
    // Because this second save comes during the run, the total number of calls after the last step
    // stays at 2.
    d.act_SaveExecute(); // no second run while one is under way
    d.StepTimer->Fire();
    EXPECT_FALSE(d.Running());
    EXPECT_EQ(sent.filter(QStringLiteral("P_Ihp_OutStock")).size(), 2);
    EXPECT_TRUE(d.m_isOK);
    // m_sKeyID ends up holding both documents, separated by a comma.
    EXPECT_EQ(d.m_sKeyID.split(QLatin1Char(',')).size(), 2);
    EXPECT_EQ(stock("B1"), QStringLiteral("0.00"));
    EXPECT_EQ(stock("B2"), QStringLiteral("3.00"));
    EXPECT_TRUE(stockKept());
}

// A document whose every box was refunded before it was dispensed: the dialog says there is
// nothing to hand out and books nothing, neither stock nor a dispensing mark.
TEST_F(Dispensary, ADocumentRefundedWholeHandsOutNothing)
{
    line(98950001, 98951, 2);
    // All 2 units of the line are refunded before any dispensing, so the dialog has nothing left
    // to hand out.
    applyReturn(98952, 98950001, 2, true);
    TfMedicineDispensingRoom d;
    ASSERT_TRUE(d.initFm(1, QStringLiteral("98951"), QString::fromLatin1(kDwh), 80403001,
                         QStringLiteral("1"), false));
    d.act_SaveExecute();
    EXPECT_FALSE(d.m_isOK);
    // The refusal may arrive either as a hint or as a session error, so both are searched.
    const QString told = hintText() + sessionErrors.join(QLatin1Char('\n'));
    EXPECT_TRUE(told.contains(QStringLiteral("该处方药品已全部退费，没有可发的药品")))
        << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("配药成功")));
    EXPECT_EQ(stock("B1"), QStringLiteral("6.00"));
    EXPECT_EQ(stock("B2"), QStringLiteral("4.00"));
    // dispenseid stays 0, which means no dispensing mark was written.
    EXPECT_EQ(scalar(QStringLiteral("select dispenseid from T_Ihp_Advice_Exe where id = 98950001")),
              QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(1) from t_cli_clin_outstock_record where raId "
                                    "= 98950001")),
              QStringLiteral("0"));
    sessionErrors.clear();
}

// A box refunded once goes back on the shelf once: two pharmacists open the return of the
// same refunded box, the second save is refused and the stock counts the box once.
TEST_F(Dispensary, TwoPharmacistsReturningOneRefundedBoxTheSecondIsRefused)
{
    // The line is dispensed (6 units from B1, 4 from B2) and 1 unit is refunded. Both dialogs are
    // then opened before either saves, so each one sees 1 unit still to return.
    line(98950001, 98951, 10);
    ASSERT_EQ(scalar(QStringLiteral("exec P_Ihp_OutStock '98951',1,7,1,98951")),
              QStringLiteral("0"));
    applyReturn(98952, 98950001, 1, true);
    TfReturnDrug first, second;
    for (TfReturnDrug *d : {&first, &second})
        ASSERT_TRUE(d->initFm(1, QStringLiteral("9001"), QStringLiteral("98951"),
                              QString::fromLatin1(kDwh), 80403002));
    first.act_SaveExecute();
    EXPECT_TRUE(first.m_isOK) << hintText().toStdString();
    // The first save has already recorded the unit in drugreturnqt, so the second save goes over
    // what the line allows and is refused.
    second.act_SaveExecute();
    EXPECT_FALSE(second.m_isOK);
    EXPECT_TRUE(hintText().contains(QStringLiteral("退药数量超过可退数量")) ||
                sessionErrors.join(QString()).contains(QStringLiteral("退药数量超过可退数量")))
        << hintText().toStdString();
    // The pharmacist reads the refusal, not the number of the statement that refused.
    EXPECT_FALSE(
        (hintText() + sessionErrors.join(QString())).contains(QStringLiteral("条语句出错")))
        << sessionErrors.join(QString()).toStdString();
    // B1 went from 0 back to 1 only once, and the line shows exactly one return record.
    EXPECT_EQ(stock("B1"), QStringLiteral("1.00"));
    EXPECT_EQ(stock("B2"), QStringLiteral("0.00"));
    EXPECT_EQ(lineQt("drugreturnqt", 98950001), QStringLiteral("1.00"));
    EXPECT_EQ(lineQt("returnqt", 98950001), QStringLiteral("-1.00"));
    EXPECT_EQ(
        scalar(QStringLiteral("select count(1) from t_cli_clin_outstock_record where type = 1 "
                              "and raId = 98950001")),
        QStringLiteral("1"));
    EXPECT_TRUE(stockKept());
    sessionErrors.clear();
}

// The pharmacy took the drug of a pending return application back: the application can no
// longer be deleted (the patient would pay for stock on the shelf), only refunded.
TEST_F(Dispensary, AnApplicationWhoseDrugIsBackOnTheShelfIsRefundedNotDeleted)
{
    // Dispensing 2 units leaves B1 at 4. The return of 1, booked by the mode 2 dialog while the
    // application is still only submitted, brings B1 to 5.
    line(98950001, 98951, 2);
    ASSERT_EQ(scalar(QStringLiteral("exec P_Ihp_OutStock '98951',1,7,1,98951")),
              QStringLiteral("0"));
    applyReturn(98952, 98950001, 1, false);
    TfReturnDrug d;
    ASSERT_TRUE(d.initFm(2, QStringLiteral("9001"), QStringLiteral("98951"),
                         QString::fromLatin1(kDwh), 80403002));
    ASSERT_TRUE(d.m_isOK) << hintText().toStdString();
    EXPECT_EQ(stock("B1"), QStringLiteral("5.00"));

    // The charge flow is built on the dialog as its form, standing in for the cashier's side of
    // the module.
    TChargeFlow flow(&d); // the cashier's delete, from a form of the module
    // The delete is refused, and it leaves everything as it was: returnqt, drugreturnqt, the
    // application's state 0, and B1 at 5.
    EXPECT_FALSE(flow.DeleteReturn(QStringLiteral("98952"), QStringLiteral("9001")));
    EXPECT_TRUE(hintText().contains(QStringLiteral("该退费单的药品已退回药房")))
        << hintText().toStdString();
    EXPECT_EQ(lineQt("returnqt", 98950001), QStringLiteral("-1.00"));
    EXPECT_EQ(lineQt("drugreturnqt", 98950001), QStringLiteral("1.00"));
    EXPECT_EQ(scalar(QStringLiteral("select count(1) from T_Ihp_Advice_Exe where advexeid = 98952 "
                                    "and state = 0")),
              QStringLiteral("1"));
    EXPECT_EQ(stock("B1"), QStringLiteral("5.00"));
    sessionErrors.clear();
    // Refunding it is what is left: the stay pays for the one box it kept.
    ASSERT_EQ(scalar(QStringLiteral("exec P_Ihp_Audit_InRecipe_Return 98952,1,1,1")),
              QStringLiteral("0"));
    // After the refund, the application is at state 1 and the stock has not moved, so the balance
    // still holds.
    EXPECT_EQ(scalar(QStringLiteral("select count(1) from T_Ihp_Advice_Exe where advexeid = 98952 "
                                    "and state = 1")),
              QStringLiteral("1"));
    EXPECT_TRUE(stockKept());

    // An application with nothing taken back yet is still deleted as before.
    line(98950002, 98953, 2);
    ASSERT_EQ(scalar(QStringLiteral("exec P_Ihp_OutStock '98953',1,7,1,98953")),
              QStringLiteral("0"));
    applyReturn(98954, 98950002, 1, false);
    // Deleting this application is allowed, and returnqt on its charge line goes back to 0.
    EXPECT_TRUE(flow.DeleteReturn(QStringLiteral("98954"), QStringLiteral("9001")));
    EXPECT_EQ(lineQt("returnqt", 98950002), QStringLiteral("0.00"));
}

// Opens the dispensary work list on warehouse 7 with printing set to 0. Print requests are
// collected in `prints` instead of being printed.
class DispensaryWindow : public Dispensary
{
protected:
    void SetUp() override
    {
        Dispensary::SetUp();
        // The ini values are written before the window is created and its initFm runs.
        session->qelIni()->writeIni(QStringLiteral("LocalParam"), QStringLiteral("zyDispenDwh"),
                                    QStringLiteral("7"));
        session->qelIni()->writeIni(QStringLiteral("LocalParam"), QStringLiteral("ZYDispenPrint"),
                                    QStringLiteral("0"));
        w = std::make_unique<TfDispensaryHospitalView>();
        ASSERT_TRUE(w->initFm(1, QString(), 80403000));
        w->OnPrint = [this](const TfDispensaryHospitalView::PrintRequest &r) { prints << r; };
        show(w.get());
    }
    void TearDown() override
    {
        // The window is destroyed before the base TearDown cleans the database.
        w.reset();
        Dispensary::TearDown();
    }
    std::unique_ptr<TfDispensaryHospitalView> w;
    QList<TfDispensaryHospitalView::PrintRequest> prints;
};

// Each row of the table gives one tab's expectations: whether the list has check boxes, which of
// dispense and return are enabled, the two grid layout names, and whether the detail grid shows
// stocknum.
TEST_F(DispensaryWindow, TabsSetChecksActionsDictionariesAndStock)
{
    struct Row {
        bool checks, dispense, ret;
        const char *sg1, *sg2;
        bool stock;
    } rows[] = {
        {true, true, false, "DispensaryHospitalView_Advice", "DispensaryHospitalView_SG2", true},
        {false, false, true, "DispensaryHospitalView_Advice", "DispensaryHospitalView_SG2", true},
        {false, false, false, "DispensaryHospitalView_SG1", "DispensaryHospitalView_Nur_SG2", false},
        {false, false, false, "DispensaryHospitalView_SG1_HS", "DispensaryHospitalView_SG2", false},
        {true, true, false, "DispensaryHospitalView_Advice", "DispensaryHospitalView_Nur_SG2", true},
        {true, false, true, "DispensaryHospitalView_Advice", "DispensaryHospitalView_Nur_SG2", true},
    };
    ASSERT_EQ(w->TC->Tabs().size(), 6);
    for (int tab = 0; tab < 6; ++tab) {
        SCOPED_TRACE(tab);
        clickTab(w->TC, tab);
        EXPECT_EQ(w->SG1->QelCheckBoxed(), rows[tab].checks);
        EXPECT_EQ(w->ac_Ihp_DispensingDrug->isEnabled(), rows[tab].dispense);
        EXPECT_EQ(w->ac_Ihp_ReturnDrug->isEnabled(), rows[tab].ret);
        EXPECT_EQ(w->m_sAppEnvNameSG1, QString::fromLatin1(rows[tab].sg1));
        EXPECT_EQ(w->m_sAppEnvNameSG2, QString::fromLatin1(rows[tab].sg2));
        EXPECT_EQ(w->SG2->QelFieldSelected().IndexOf(QStringLiteral("stocknum")) >= 0,
                  rows[tab].stock);
        // Only tabs 2 and 4 show the other print action, and tab 3 is the only tab that disables
        // the warehouse button.
        EXPECT_EQ(w->ac_OtherPrint->isVisible(), tab == 2 || tab == 4);
        EXPECT_EQ(w->btnDwh->isEnabled(), tab != 3);
    }
}

TEST_F(DispensaryWindow, DispensingNeedsATickAndReturnTakesTheCurrentRowOnTabOne)
{
    line(98950001, 98951, 2);
    w->act_Refresh->trigger();
    const int row = w->SG1->FindRow(QStringLiteral("id"), QStringLiteral("98951"));
    ASSERT_GT(row, 0) << sent.join("\n").toStdString();
    // No row is ticked, so dispensing stops with a hint and dispenseid stays 0.
    w->DispenseExecute();
    EXPECT_EQ(hintText(), QStringLiteral("请选择要配药的处方单,在待发药前打勾"));
    EXPECT_EQ(scalar(QStringLiteral("select dispenseid from T_Ihp_Advice_Exe where id = 98950001")),
              QStringLiteral("0"));

    w->SG1->SetChecked(true, row);
    // The handler runs once the dialog is shown: it saves, and closes the dialog with modal result
    // 2 if the save left it open.
    qeltest::WhenShown<TfMedicineDispensingRoom> act([](TfMedicineDispensingRoom *d) {
        d->act_SaveExecute();
        if (d->isVisible())
            d->setModalResult(2);
    });
    w->DispenseExecute();
    EXPECT_EQ(act.shown, 1);
    EXPECT_NE(scalar(QStringLiteral("select dispenseid from T_Ihp_Advice_Exe where id = 98950001")),
              QStringLiteral("0"));

    // A returnqt of -2 puts the dispensed line on tab 1. There the return uses the current row,
    // chosen by a click, not a tick.
    exec(QStringLiteral("update T_Ihp_Advice_Exe set returnqt = -2 where id = 98950001"));
    clickTab(w->TC, 1);
    const int r1 = w->SG1->FindRow(QStringLiteral("id"), QStringLiteral("98951"));
    ASSERT_GT(r1, 0);
    clickRow(w->SG1, r1);
    qeltest::WhenShown<TfReturnDrug> ret([](TfReturnDrug *d) {
        d->act_SaveExecute();
        if (d->isVisible())
            d->setModalResult(2);
    });
    w->ReturnExecute();
    EXPECT_EQ(ret.shown, 1);
    EXPECT_EQ(QtText(QtOf(scalar(QStringLiteral("select cast(drugreturnqt as varchar(20)) from "
                                                "T_Ihp_Advice_Exe where id = 98950001")))),
              QStringLiteral("2.00"));
    // After the return, the list is reloaded and the document, now fully returned, is no longer
    // listed.
    EXPECT_EQ(w->SG1->FindRow(QStringLiteral("id"), QStringLiteral("98951")), -1)
        << "refreshed";
    EXPECT_TRUE(stockKept());
}

// Refunded before it was dispensed: the pharmacist dispenses only what is still charged, a
// document refunded in full is not listed, and nothing waits on "待退药" afterwards.
TEST_F(DispensaryWindow, OnlyWhatIsStillChargedIsListedAndDispensed)
{
    line(98950001, 98951, 3);
    applyReturn(98952, 98950001, 2, true);
    line(98950002, 98953, 2);
    applyReturn(98954, 98950002, 2, true);
    w->act_Refresh->trigger();
    EXPECT_EQ(w->SG1->FindRow(QStringLiteral("id"), QStringLiteral("98953")), -1);
    const int row = w->SG1->FindRow(QStringLiteral("id"), QStringLiteral("98951"));
    ASSERT_GT(row, 0);
    w->SG1->SetChecked(true, row);
    QString shownQt;
    qeltest::WhenShown<TfMedicineDispensingRoom> act([&shownQt](TfMedicineDispensingRoom *d) {
        // Row 1 is the first data row. The dialog offers only the 1 unit still charged, and B1
        // drops from 6 to 5.
        shownQt = QtText(QtOf(d->SG->GetValue(QStringLiteral("qt"), QString(), 1)));
        d->act_SaveExecute();
        if (d->isVisible())
            d->setModalResult(2);
    });
    w->DispenseExecute();
    ASSERT_EQ(act.shown, 1);
    EXPECT_EQ(shownQt, QStringLiteral("1.00"));
    EXPECT_EQ(stock("B1"), QStringLiteral("5.00"));
    EXPECT_EQ(stock("B2"), QStringLiteral("4.00"));
    EXPECT_NE(scalar(QStringLiteral("select dispenseid from T_Ihp_Advice_Exe where id = 98950001")),
              QStringLiteral("0"));
    // The 2 refunded units are counted as already returned, so tab 1 does not list the document.
    EXPECT_EQ(lineQt("drugreturnqt", 98950001), QStringLiteral("2.00"));
    clickTab(w->TC, 1);
    EXPECT_EQ(w->SG1->FindRow(QStringLiteral("id"), QStringLiteral("98951")), -1);
    EXPECT_TRUE(stockKept());
}

// The admission-department tree of the search bar and, with flow parameters 120 and 73, the
// condition panel's ward and doctor trees filter the list by what is checked in them.
TEST_F(DispensaryWindow, DepartmentWardAndDoctorTreesFilterTheList)
{
    line(98950001, 98951, 2); // stay 9001: ward 1, department 3; its sheet's doctor is 1
    const auto listed = [this] {
        return w->SG1->FindRow(QStringLiteral("id"), QStringLiteral("98951")) > 0;
    };
    // Each node click toggles that node's check. CloseUp applies the filter.
    const auto pick = [this](TkivTreeComboEdit *tree, const QString &id) {
        tree->DropDown();
        clickNode(tree->QelTreeView(), nodeById(tree->QelTreeView(), id), true);
        tree->CloseUp();
    };
    w->act_Refresh->trigger();
    ASSERT_TRUE(listed());
    TkivTreeView *depts = w->edtPnote3Docs->QelTreeView();
    ASSERT_NE(nodeById(depts, QStringLiteral("2")), nullptr);
    EXPECT_EQ(depts->Node(0)->Text(), QStringLiteral("所有科室"));
    // Department 2 alone hides the stay in department 3. Adding 3 shows it again. Unchecking both
    // leaves no filter at all.
    pick(w->edtPnote3Docs, QStringLiteral("2"));
    EXPECT_FALSE(listed());
    pick(w->edtPnote3Docs, QStringLiteral("3"));
    EXPECT_TRUE(listed());
    pick(w->edtPnote3Docs, QStringLiteral("2"));
    pick(w->edtPnote3Docs, QStringLiteral("3"));
    EXPECT_TRUE(listed()) << "nothing checked: every department";

    // With flow parameters 120 and 73 both on, the condition panel shows the ward and doctor trees
    // instead of the plain combos.
    flow(QStringLiteral("120"), 1);
    flow(QStringLiteral("73"), 1);
    QTest::mouseClick(w->btnCon, Qt::LeftButton);
    ASSERT_TRUE(w->pnSeachCon->isVisible());
    EXPECT_TRUE(w->cbWard->isHidden());
    EXPECT_FALSE(w->tceWard2->isHidden());
    EXPECT_TRUE(w->cbbDoc->isHidden());
    EXPECT_FALSE(w->cbbDoc2->isHidden());
    pick(w->tceWard2, QStringLiteral("2"));
    EXPECT_FALSE(listed());
    pick(w->tceWard2, QStringLiteral("1"));
    EXPECT_TRUE(listed());
    // Any active person other than doctor 1 will do; the smallest such id is used.
    const QString other = scalar(QStringLiteral("select min(id) from T_Bas_Personnel_Files where "
                                                "state = 0 and id <> 1"));
    ASSERT_FALSE(other.isEmpty());
    pick(w->cbbDoc2, other);
    EXPECT_FALSE(listed());
    pick(w->cbbDoc2, QStringLiteral("1"));
    EXPECT_TRUE(listed());
    // Both flow parameters are set back to 0 so later tests see the plain combos.
    flow(QStringLiteral("120"), 0);
    flow(QStringLiteral("73"), 0);
}

// The quantity of the detail stands out: a blue title over larger bold figures.
TEST_F(DispensaryWindow, TheDetailsQuantityHasABlueTitle)
{
    line(98950001, 98951, 2);
    w->act_Refresh->trigger();
    clickRow(w->SG1, w->SG1->FindRow(QStringLiteral("id"), QStringLiteral("98951")));
    w->ReloadDetail();
    ASSERT_GT(w->SG2->GetUseRowCount(), 1);
    const QImage picture = w->SG2->viewport()->grab().toImage();
    // Counts the pixels in a rectangle of the grab that are strongly blue, with blue above 180 and
    // red and green both below 80.
    const auto blue = [&picture](const QRect &r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor px = picture.pixelColor(x, y);
                n += px.blue() > 180 && px.red() < 80 && px.green() < 80;
            }
        return n;
    };
    const int qtCol = w->SG2->GetFieldCol(QStringLiteral("qt"));
    // Row 0 is the title row: the qt column's title has blue pixels, while the column to its left
    // has none.
    EXPECT_GT(blue(w->SG2->CellRect(qtCol, 0)), 0);
    EXPECT_EQ(blue(w->SG2->CellRect(qtCol - 1, 0)), 0);
}

TEST_F(DispensaryWindow, BatchReturnOfTickedRowsStopsWhereTheCheckFails)
{
    // Each of the three documents dispenses one unit, and all three are then owed a return of 1.
    for (int i = 1; i <= 3; ++i) {
        line(98950000 + i, 98950 + i, 1);
        ASSERT_EQ(scalar(QStringLiteral("exec P_Ihp_OutStock '%1',1,7,1,%1").arg(98950 + i)),
                  QStringLiteral("0"));
    }
    exec(QStringLiteral("update T_Ihp_Advice_Exe set returnqt = -1 where id between 98950001 "
                        "and 98950003"));
    clickTab(w->TC, 5);
    // Tab 5 lists order lines: make the test documents belong to an order sheet.
    exec(QStringLiteral("update T_Ihp_Advice set sflag = 1 where id = 962001"));
    w->ReloadList();
    for (int i = 1; i <= 3; ++i) {
        const int row = w->SG1->FindRow(QStringLiteral("id"), QString::number(98950 + i));
        ASSERT_GT(row, 0);
        w->SG1->SetChecked(true, row);
    }
    // The check itself fails for the third document.
    server->procedures().addProcedure(
        QStringLiteral("p_Ihp_CkDrugReturn"),
        [](qel::appserver::ProcContext &, const qel::appserver::ProcedureCall &call) {
            if (call.args.value(0).toString().trimmed() == QLatin1String("98953"))
                return qel::appserver::ProcResult::Fail(QStringLiteral("检查失败"));
            return qel::appserver::ProcResult::Rows(qel::appserver::StatusRow(0, QString()));
        });
    // The return runs through timer steps. After two steps the timer is off: the first two
    // documents were returned, and the failed check on the third one stopped the run.
    w->ReturnExecute();
    w->ReturnTimer->Fire();
    w->ReturnTimer->Fire();
    EXPECT_FALSE(w->ReturnTimer->Enabled());
    exec(QStringLiteral("update T_Ihp_Advice set sflag = 2 where id = 962001"));
    EXPECT_EQ(scalar(QStringLiteral("select count(1) from T_Ihp_Advice_Exe where id between "
                                    "98950001 and 98950003 and drugreturnqt = 1")),
              QStringLiteral("2"));
    // Because the run stopped on a failure, nothing was printed and the list was not reloaded.
    EXPECT_TRUE(prints.isEmpty());
    EXPECT_GT(w->SG1->FindRow(QStringLiteral("id"), QStringLiteral("98951")), 0)
        << "not refreshed";
    EXPECT_TRUE(stockKept());
}

TEST_F(DispensaryWindow, ListFiltersWarehouseTypeAndPushRefresh)
{
    // System parameter 48: "1" lists every warehouse, "0" the chosen one.
    for (const char *v : {"1", "0"}) {
        // Values in the parameter map carry an "I:" prefix. With "0", the list query gains a
        // warehouse condition on e.dwhid; with "1", it has none.
        para->m_ParamMap.setValue(QStringLiteral("Param_48"), QStringLiteral("I:") +
                                                                    QString::fromLatin1(v));
        sent.clear();
        w->ReloadList();
        EXPECT_EQ(sent.filter(QStringLiteral("e.dwhid =")).size(), v[0] == '0' ? 1 : 0) << v;
    }
    // The parameter is emptied again after the loop.
    para->m_ParamMap.setValue(QStringLiteral("Param_48"), QString());

    // A warehouse that is neither of the workstation's two switches the type to all.
    EXPECT_EQ(w->btnDwh->QelValue(), QStringLiteral("1"));
    // Workstation warehouse 1 is neither of the two the button switches between, so DwhChanged
    // sets the type to 9.
    session->qelIni()->writeIni(QStringLiteral("LocalParam"), QStringLiteral("zyDispenDwh"),
                                QStringLiteral("1"));
    w->DwhChanged();
    EXPECT_EQ(w->btnDwh->QelValue(), QStringLiteral("9"));

    QString pending;
    auto previous = session->OnSendFormMess;
    // Message type 3 asking about "Ihp" is answered with the pending push code. Any other message
    // is passed on to the handler that was set before.
    session->OnSendFormMess = [&](QObject *s, TQelfmMess &m) {
        if (m.iMessType == 3 && m.sValue == QLatin1String("Ihp")) {
            m.sOut = pending;
            return 1;
        }
        return previous ? previous(s, m) : 0;
    };
    TQelfmMess mess;
    mess.iMessType = 3;
    // Only push 8040202 reloads the list, which shows up as a query on T_Ihp_Advice_Exe; push
    // 80601000 sends no such query.
    for (const char *push : {"80601000", "8040202"}) {
        pending = QString::fromLatin1(push);
        sent.clear();
        w->GetFmMess(nullptr, mess);
        EXPECT_EQ(sent.filter(QStringLiteral("T_Ihp_Advice_Exe e"), Qt::CaseInsensitive).size() > 0,
                  pending == QLatin1String("8040202"))
            << push;
    }
    session->OnSendFormMess = previous;
}

TEST_F(DispensaryWindow, PrintingByTab)
{
    // Flow parameter 26 on tab 3: the consolidated numbers are needed, a current row is not
    // enough.
    line(98950001, 98951, 1);
    // Tab 3 lists the document under the first id, and printing passes the second id.
    ASSERT_EQ(scalar(QStringLiteral("exec P_Ihp_OutStock_tlcode '98951',1,7,1,98950101,98950102")),
              QStringLiteral("0"));
    // With flow parameter 26 on, a current row is not enough to print; the row has to be ticked.
    flow(QStringLiteral("26"), 1);
    clickTab(w->TC, 3);
    ASSERT_GT(w->SG1->GetUseRowCount(), 1);
    clickRow(w->SG1, 1);
    EXPECT_FALSE(w->setPrint(2, QString(), QString()));
    EXPECT_EQ(hintText(), QStringLiteral("请选择要打印的处方信息"));
    EXPECT_TRUE(prints.isEmpty());
    w->SG1->SetChecked(true, w->SG1->FindRow(QStringLiteral("id"), QStringLiteral("98950101")));
    EXPECT_TRUE(w->setPrint(2, QString(), QString()));
    ASSERT_EQ(prints.size(), 1);
    EXPECT_EQ(prints[0].params.value(0).second, QStringLiteral("98950102"));
    flow(QStringLiteral("26"), 0);

    // The designer opens on an empty list with a placeholder id.
    w->SG1->ClearGrid(2);
    prints.clear();
    w->DesignPrint();
    ASSERT_EQ(prints.size(), 1);
    EXPECT_EQ(prints[0].type, 0);
    EXPECT_EQ(prints[0].params.value(0).second, QStringLiteral("2123123"));
}

} // namespace
