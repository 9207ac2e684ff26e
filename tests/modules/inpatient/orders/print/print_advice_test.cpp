// Order-sheet printing: the continuation arithmetic alone, then the window on the stand-in
// server, checking the data sets handed to the report layer rather than pixels (one preview
// is rendered offscreen).

#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "framework/frx_rep_ex.h"
#include "modules/inpatient/orders/print/advice_sheet.h"
#include "modules/inpatient/orders/print/print_advice.h"
#include "modules/inpatient/orders/print/print_windows.h"
#include "modules/inpatient/form_table.h"
#include "modules/shared/baseforms/set_page.h"
#include "modules/inpatient/form_table.h"
#include "modules/shared/baseforms/set_page.h"
#include "framework/form_ex.h"
#include "platform/report/widgets/report_preview.h"
#include "platform/vcl/timer.h"
#include "tests/support/module_fixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabBar>

using namespace qel::inpatient;
using namespace qelinpatienttest;

// Checks order-sheet printing. AdviceSheetRange and AdviceSheetTemplate are tested alone in a
// table of cases. The window tests build TfPrintAdvice for a stay and inspect the data sets that
// m_frx hands to the report, with one preview page rendered. PrintAdviceTest removes sheets and
// details in the id range 981000–981999, resets flow parameters 39 and 84 and clears two
// PrintLimited keys before and after each test. orders() inserts one sheet with numbered details,
// open() attaches a preview widget before initFm, and fire() runs a throttled form event at once.
TEST(AdviceSheetRangeTest, ContinuationAndPagingArithmetic)
{
    // Each case gives the inputs of AdviceSheetRange and, when ok is true, the rows it must
    // report.
    struct Case {
        const char *name;
        int orders, pageSize, page;
        bool continued;
        int startNo;
        bool ok;
        int offset, listRows, blankRows;
        const char *error;
    } cases[] = {
        {"from line 5 of 20", 20, 100, 1, true, 5, true, 5, 15, 5, ""},
        {"from line 21 of 20", 20, 100, 1, true, 21, false, 0, 0, 0,
         "选择的打印开始条数大于总数!请重新选择"},
        {"from the last line", 20, 100, 1, true, 20, true, 20, 1, 20, ""},
        {"page 2 of 25 at 10", 25, 10, 2, false, 1, true, 10, 15, 1, ""},
        {"page 2 continued from 3", 25, 10, 2, true, 3, true, 13, 12, 3, ""},
        {"page 3 continued past the end", 25, 10, 3, true, 6, false, 0, 0, 0,
         "选择的打印开始条数大于总数!请重新选择"},
        {"line 0 counts as 1", 20, 100, 1, true, 0, true, 1, 19, 1, ""},
        {"empty table", 0, 100, 1, false, 1, false, 0, 0, 0, "没有可打印的数据"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = AdviceSheetRange(c.orders, c.pageSize, c.page, c.continued, c.startNo);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.error, QString::fromUtf8(c.error));
        // offset, listRows and blankRows are checked only for accepted cases; a refusal is judged
        // by ok and its message.
        if (c.ok) {
            EXPECT_EQ(r.offset, c.offset);
            EXPECT_EQ(r.listRows, c.listRows);
            EXPECT_EQ(r.blankRows, c.blankRows);
        }
    }
    // Both flags set give the continued long-term template, and both cleared give the temporary
    // one.
    EXPECT_EQ(AdviceSheetTemplate(true, true), QStringLiteral("长期医嘱单(续).fr3"));
    EXPECT_EQ(AdviceSheetTemplate(false, false), QStringLiteral("临时医嘱单.fr3"));
}

namespace
{

// Header id of the test sheet. Its details get sheet × 100 + i, e.g. 98100005, and clear() removes
// headers and details through the 981000–981999 range.
constexpr qint64 kPrintSheet = 981000;

class PrintAdviceTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        clear();
    }
    void TearDown() override
    {
        clear();
        ModuleWindowTest::TearDown();
    }
    void clear()
    {
        exec(QStringLiteral("delete from T_Ihp_Advice_Detail where adviceid between 981000 and "
                            "981999"));
        exec(QStringLiteral("delete from T_Ihp_Advice where id between 981000 and 981999"));
        // setFlow writes "0" for an empty value, so these calls return both parameters to 0.
        setFlow(39, QString());
        setFlow(84, QString());
        // Both keys are removed so no test starts from another test's saved box state.
        session->qelIni()->DelIniKey(QStringLiteral("PrintLimited"), QStringLiteral("ISLimited"));
        session->qelIni()->DelIniKey(QStringLiteral("PrintLimited"),
                                     QStringLiteral("AdviceISLimited"));
    }
    // A flow parameter as the session read it at login (the demo database has the row).
    void setFlow(int code, const QString &value)
    {
        // Only the session's copy read at login changes; the database row is left as it was.
        TQelDataSet *ds = session->FlowParamDs();
        const int row = ds->GetRowByValue(QStringLiteral("code"), QString::number(code));
        ASSERT_GE(row, 0) << code;
        ds->setValueByName(QStringLiteral("value"), value.isEmpty() ? QStringLiteral("0") : value,
                           false, row);
    }
    // count orders of one sheet (0 long-term, 1 temporary) for a stay, named 医嘱1.. in
    // order of their start times.
    void orders(qint64 inid, int count, int sflag = 0, qint64 sheet = kPrintSheet)
    {
        exec(QStringLiteral("insert into T_Ihp_Advice(id, code, patientid, Babyid, inid, docid, "
                            "state) values (%1, 'P%1', 7001, 0, %2, 1, 0)")
                 .arg(sheet)
                 .arg(inid));
        // Start days come from 10 + i / 10, padded to two digits: day 10 for i 1–9, 11 for 10–19
        // and 12 for 20–25. For example, i = 15 gives 2026-12-11 08:00:00.
        for (int i = 1; i <= count; ++i)
            exec(QStringLiteral("insert into T_Ihp_Advice_Detail(id, adviceid, seqno, "
                                "adviceSflag, type, ztMemo, jl, startdate, state) values "
                                "(%1, %2, %3, %4, 0, '医嘱%3', 1, '2026-12-%5 08:00:00', 1)")
                     .arg(sheet * 100 + i)
                     .arg(sheet)
                     .arg(i)
                     .arg(sflag)
                     .arg(10 + i / 10, 2, 10, QLatin1Char('0')));
    }
    // Temporary orders of a stay (the demo database may hold some).
    qint64 temporaryOrders(qint64 inid)
    {
        // Temporary orders (adviceSflag 1) on the stay's sheets with Babyid 0. Demo rows are
        // counted along with the test's rows.
        return scalar(QStringLiteral("select count(*) from T_Ihp_Advice_Detail d join "
                                     "T_Ihp_Advice a on a.id = d.adviceid where a.inid = %1 and "
                                     "d.adviceSflag = 1 and a.Babyid = 0")
                          .arg(inid))
            .toLongLong();
    }
    // A window opened by a workstation for the stay, shown, previewing into a widget.
    std::unique_ptr<TfPrintAdvice> open(const QString &inid, const QString &father = QString())
    {
        auto w = std::make_unique<TfPrintAdvice>();
        // The preview stays in the fixture so tests can count its pages after printing. It is set
        // on the report before initFm loads the stay.
        preview = std::make_unique<TfrxPreviewWidget>();
        w->m_FrxRepEx->EmbeddedPreview = preview.get();
        EXPECT_TRUE(w->initFm(inid, father));
        show(w.get());
        return w;
    }
    static QString value(TfrxDataSet *ds, int rec, const QString &field)
    {
        // Moves the data set to record rec before reading, so each call reads one record.
        ds->RecNo = rec;
        return ds->Value(field).toString();
    }
    // Runs a throttled event of the form now, as its quiet period ending would.
    static void fire(TQelForm *form, const char *name)
    {
        TQelEventEx *e = form->QelFormEx1->QelEventList().GetEventEx(QLatin1String(name));
        ASSERT_NE(e, nullptr);
        // Tick times jump 60 s ahead for this one Tick, so the quiet period counts as over; the
        // tick source is reset right after.
        const qint64 later = TickCountMs() + 60000;
        SetTickSource([later] { return later; });
        e->Tick();
        SetTickSource(nullptr);
    }
    std::unique_ptr<TfrxPreviewWidget> preview;
};

} // namespace

TEST_F(PrintAdviceTest, ContinuedSheetHandsBlankLinesAndTheRestOfTheOrders)
{
    orders(9002, 20);
    auto w = open(QStringLiteral("9002"));
    ASSERT_EQ(w->m_DataSet.getRecordCount(), 20);
    // Clicking the box's left edge checks it, and that enables the start-line edit.
    QTest::mouseClick(w->kivCheckBox2, Qt::LeftButton, {}, QPoint(4, w->kivCheckBox2->height() / 2));
    ASSERT_TRUE(w->edtNO->isEnabled());
    w->edtNO->selectAll();
    typeText(w->edtNO, QStringLiteral("5"));
    ASSERT_TRUE(w->PrintAdviceSheet(1));
    EXPECT_EQ(QFileInfo(w->m_frx.PreparedPages()->Template->FileName).fileName(),
              QStringLiteral("长期医嘱单(续).fr3"));
    ASSERT_EQ(w->m_frx.DataSets().size(), 2u);
    TfrxDataSet *dl1 = w->m_frx.DataSets()[0];
    TfrxDataSet *d = w->m_frx.DataSets()[1];
    EXPECT_EQ(dl1->UserName, QStringLiteral("Dl1"));
    EXPECT_EQ(dl1->RecordCount(), 15);
    EXPECT_EQ(value(dl1, 0, QStringLiteral("ztMemo")), QStringLiteral("医嘱6"));
    EXPECT_EQ(value(dl1, 14, QStringLiteral("ztMemo")), QStringLiteral("医嘱20"));
    EXPECT_EQ(d->UserName, QStringLiteral("D"));
    EXPECT_EQ(d->RecordCount(), 5);
    EXPECT_EQ(value(d, 4, QStringLiteral("打印人")), session->m_opterName);
    // The preview shows the prepared sheet: a page with dark strokes on it.
    ASSERT_GE(preview->PageCount(), 1);
    const QImage page = w->m_frx.PreparedPages()->PageImage(0);
    // Every second pixel in both directions is sampled; more than 50 below gray 128 means
    // something was drawn.
    int dark = 0;
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2)
            dark += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(dark, 50);

    w->edtNO->selectAll();
    typeText(w->edtNO, QStringLiteral("21"));
    // 21 of 20 is refused with the range message.
    EXPECT_FALSE(w->PrintAdviceSheet(1));
    EXPECT_EQ(hintText(), QStringLiteral("选择的打印开始条数大于总数!请重新选择"));
}

TEST_F(PrintAdviceTest, SecondPagePrintsFromItsFirstOrderToTheEnd)
{
    orders(9002, 25);
    auto w = open(QStringLiteral("9002"));
    // Page size 10, page 2: LoadAdvices starts the grid at order 11, and the plain sheet lists
    // orders 11–25 with one blank record.
    w->frSetPage1->setPageSize(10);
    w->frSetPage1->setPageNumber(2);
    w->LoadAdvices();
    EXPECT_EQ(w->SG2->GetValue(QStringLiteral("ztMemo"), QString(), w->SG2->FixedRows()),
              QStringLiteral("医嘱11"));
    ASSERT_TRUE(w->PrintAdviceSheet(1));
    TfrxDataSet *dl1 = w->m_frx.DataSets()[0];
    EXPECT_EQ(dl1->RecordCount(), 15);
    EXPECT_EQ(value(dl1, 0, QStringLiteral("ztMemo")), QStringLiteral("医嘱11"));
    EXPECT_EQ(w->m_frx.DataSets()[1]->RecordCount(), 1);
    EXPECT_EQ(QFileInfo(w->m_frx.PreparedPages()->Template->FileName).fileName(),
              QStringLiteral("长期医嘱单.fr3"));
}

TEST_F(PrintAdviceTest, EmptySheetIsRefused)
{
    // With only temporary orders, the long-term tab loads none, printing is refused and the
    // preview gets no page.
    orders(9002, 3, 1); // temporary orders only: the long-term sheet is empty
    auto w = open(QStringLiteral("9002"));
    EXPECT_EQ(w->m_DataSet.getRecordCount(), 0);
    EXPECT_FALSE(w->PrintAdviceSheet(1));
    EXPECT_EQ(hintText(), QStringLiteral("没有可打印的数据"));
    EXPECT_EQ(preview->PageCount(), 0);
    // The temporary tab then loads the stay's temporary orders, demo ones included.
    w->TC1->setCurrentIndex(1);
    EXPECT_EQ(w->m_DataSet.getRecordCount(), temporaryOrders(9002));
    EXPECT_GE(w->m_DataSet.getRecordCount(), 3);
}

TEST_F(PrintAdviceTest, SettlementListLoadsADischargedStayAndHidesTheSettings)
{
    orders(9006, 4);
    // Opened by the settlement caller, the window hides the stay list and the settings and loads
    // stay 9006's four orders directly.
    auto w = open(QStringLiteral("9006"), QString::fromUtf8(TfPrintAdvice::kCallerSettlement));
    EXPECT_FALSE(w->fldrLeft->isVisible());
    EXPECT_FALSE(w->act_Set->isVisible());
    EXPECT_EQ(w->m_DataSet.getRecordCount(), 4);
    // Opened by a workstation the list stays and the settings button too.
    auto ws = open(QStringLiteral("9001"));
    EXPECT_TRUE(ws->fldrLeft->isVisible());
    EXPECT_TRUE(ws->act_Set->isVisible());
    EXPECT_EQ(ws->CurrentInid(), QStringLiteral("9001"));
}

TEST_F(PrintAdviceTest, PrintTimeGoesIntoTheLongTermQueryOnly)
{
    orders(9001, 2);
    // With flow 39 at 1, the window shows the time group and adds today's 23:59:59 limit and a
    // SelectTime parameter to the long-term query; with 0 it leaves both out. The temporary tab
    // never gets SelectTime.
    for (const char *flow : {"1", "0"}) {
        SCOPED_TRACE(flow);
        setFlow(39, QString::fromLatin1(flow));
        auto w = open(QStringLiteral("9001"));
        const bool timed = QLatin1String(flow) == QLatin1String("1");
        EXPECT_EQ(w->grptimeWeek->isVisible(), timed);
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        EXPECT_EQ(w->m_sLastAdviceSql.contains(today + QStringLiteral(" 23:59:59")), timed);
        EXPECT_EQ(w->m_sLastAdviceParams.contains(QStringLiteral("SelectTime")), timed);
        w->TC1->setCurrentIndex(1);
        EXPECT_FALSE(w->m_sLastAdviceParams.contains(QStringLiteral("SelectTime")));
        EXPECT_TRUE(
            w->m_sLastAdviceSql.contains(QStringLiteral("adviceSflag = 1"), Qt::CaseInsensitive));
    }
}

TEST_F(PrintAdviceTest, RefundedBoxStartsFromTheSettlementKeyAndWritesItsOwn)
{
    orders(9001, 2);
    session->qelIni()->writeIni(QStringLiteral("PrintLimited"), QStringLiteral("ISLimited"),
                                QStringLiteral("1"));
    // ISLimited at 1 makes the box start checked.
    auto w = open(QStringLiteral("9001"));
    ASSERT_TRUE(w->chkAdviceLimited->isChecked());
    QTest::mouseClick(w->chkAdviceLimited, Qt::LeftButton, {},
                      QPoint(4, w->chkAdviceLimited->height() / 2));
    EXPECT_FALSE(w->chkAdviceLimited->isChecked());
    auto key = [&] {
        return session->qelIni()->readIni(QStringLiteral("PrintLimited"),
                                          QStringLiteral("AdviceISLimited"), QString());
    };
    // After the first click the box is clear and AdviceISLimited reads 1. The second click writes
    // 0, and the query then carries returnflag.
    EXPECT_EQ(key(), QStringLiteral("1"));
    QTest::mouseClick(w->chkAdviceLimited, Qt::LeftButton, {},
                      QPoint(4, w->chkAdviceLimited->height() / 2));
    EXPECT_EQ(key(), QStringLiteral("0"));
    EXPECT_TRUE(w->m_sLastAdviceSql.contains(QStringLiteral("returnflag")));
}

TEST_F(PrintAdviceTest, TwoMenuWindowsKeepTheirOwnStays)
{
    orders(9002, 5);
    RegisterOrderPrintWindows();
    bool found = false;
    // Two look-ups of the same menu tag must yield two windows, each owned by its own unique_ptr.
    std::unique_ptr<TQelForm> a(FindForm(QString(), 0, found, 80413000));
    std::unique_ptr<TQelForm> b(FindForm(QString(), 0, found, 80413000));
    auto *first = dynamic_cast<TfPrintAdvice *>(a.get());
    auto *second = dynamic_cast<TfPrintAdvice *>(b.get());
    ASSERT_TRUE(first && second && first != second);
    show(first);
    show(second);
    // Both open on the list's first stay (9001, the demo orders); the first moves to 9002.
    const int r1 = first->SG1->FindRow(QStringLiteral("inid"), QStringLiteral("9002"));
    const int r2 = second->SG1->FindRow(QStringLiteral("inid"), QStringLiteral("9001"));
    ASSERT_GT(r1, 0);
    ASSERT_GT(r2, 0);
    clickRow(first->SG1, r1);
    clickRow(second->SG1, r2);
    // Row clicks run through a throttled event; fire() runs it at once so each window loads its
    // selected stay.
    for (TQelForm *f : {a.get(), b.get()})
        fire(f, "SG1ClickEx");
    EXPECT_EQ(first->m_DataSet.getRecordCount(), 5);
    const qint64 demoOrders = second->m_DataSet.getRecordCount();
    EXPECT_GT(demoOrders, 0);
    EXPECT_NE(demoOrders, 5);
    // Switching the first window's tab reloads only that window: the second keeps tab 0 and its
    // count.
    first->TC1->setCurrentIndex(1);
    EXPECT_EQ(second->TC1->currentIndex(), 0);
    EXPECT_EQ(second->m_DataSet.getRecordCount(), demoOrders);
    EXPECT_EQ(first->m_DataSet.getRecordCount(), temporaryOrders(9002));
}
