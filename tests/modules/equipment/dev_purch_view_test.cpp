// The asset ledger as a user drives it: its filters and pages, the page panel's limits, the
// state menu with its guard against a change made elsewhere, printing through the styles
// and the silent export.

#include "framework/qel_print.h"
#include "modules/shared/baseforms/set_page.h"
#include "platform/report/report.h"
#include "platform/report/report_model.h"
#include "tests/support/test_support.h"
#include "tests/modules/equipment/ledger_fixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace qeleqtest;

namespace
{
using Ledger = LedgerTest;
} // namespace

TEST_F(Ledger, ListsByStateDepartmentAndSearchFromPageOne)
{
    // 120 assets at the default 50 rows a page give three pages.
    assets(120);
    TfDevPurchView *v = openLedger();
    EXPECT_EQ(v->windowTitle(), QStringLiteral("设备购增"));
    EXPECT_EQ(v->btnDevState->text(), QStringLiteral("全部"));
    EXPECT_EQ(v->btedept->text(), QStringLiteral("全部科室"));
    EXPECT_EQ(pageText(v), QStringLiteral("1 - 50  共120条   第1页  共3页  每页显示50条"));
    // The fixture's first five rows cover the five states in order.
    EXPECT_EQ(listed(v, "state").mid(0, 5), (QStringList{"空闲", "占用", "故障", "维修", "报废"}));
    EXPECT_EQ(listed(v).value(1), QStringLiteral("监护仪"));
    EXPECT_EQ(listed(v, "keepername").value(2), QStringLiteral("李护士"));

    navigate(v, 2);
    ASSERT_EQ(v->frSetPage1->PageNumber(), 2);
    // Picking a state reloads from page 1 even though page 2 was shown; 24 of the 120 assets are
    // occupied.
    pick(v->btnDevState, QStringLiteral("占用"));
    EXPECT_EQ(pageText(v), QStringLiteral("1 - 24  共24条   第1页  共1页  每页显示50条"));
    EXPECT_EQ(listed(v, "state").filter(QStringLiteral("占用")).size(), 24);

    pick(v->btedept, QStringLiteral("内科"));
    // The department filter applies together with the state filter.
    EXPECT_EQ(listed(v, "code"), (QStringList{"12", "27", "42", "57", "72", "87", "102", "117"}));
    typeText(v->bteSearch, QStringLiteral("1"));
    // The search narrows the list further, within both filters.
    EXPECT_EQ(listed(v, "code"), (QStringList{"12", "102", "117"}));
    // A quote is text to look for.
    typeText(v->bteSearch, QStringLiteral("' or '1'='1"));
    // The quoted text matches nothing and raises no SQL error.
    EXPECT_TRUE(listed(v).isEmpty());
    EXPECT_TRUE(sessionErrors.isEmpty()) << sessionErrors.join(QLatin1Char('|')).toStdString();
}

TEST_F(Ledger, ThePagePanelBringsSizesIntoRangeAndPagesToTheLast)
{
    // 100 assets, so each case's expected page text can be checked.
    assets(100);
    TfDevPurchView *v = openLedger();
    struct Case {
        const char *size, *page;
        QString text;
    };
    // A page size of 0 is raised to 1, giving 100 pages; 5000 is capped at 1000, giving one page;
    // page 5 of only 2 pages goes to the last page, rows 51 to 100.
    const Case cases[] = {
        {"0", "1", "1 - 1  共100条   第1页  共100页  每页显示1条"},
        {"5000", "1", "1 - 100  共100条   第1页  共1页  每页显示1000条"},
        {"50", "5", "51 - 100  共100条   第2页  共2页  每页显示50条"},
    };
    TfrSetPage *f = v->frSetPage1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        // Navigating with 4 opens the page panel, as the next line requires.
        navigate(v, 4);
        ASSERT_TRUE(f->pnlSetPage->isVisible());
        f->sedtPageSize->setFocus();
        // Ctrl+A selects the spin box text, so the typed size replaces it.
        QTest::keyClick(f->sedtPageSize, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(f->sedtPageSize, QString::fromLatin1(c.size));
        f->edtPage->setFocus();
        f->edtPage->selectAll();
        QTest::keyClicks(f->edtPage, QString::fromLatin1(c.page));
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
        // Lets the reload triggered by OK finish before the page text is read.
        settle();
        EXPECT_EQ(pageText(v), c.text);
        EXPECT_FALSE(f->pnlSetPage->isVisible());
    }
}

TEST_F(Ledger, TheStateMenuMovesOnlyIdleAndOccupiedAssetsAsShown)
{
    TfDevPurchView *v = openLedger();
    const auto row = [v](const char *code) {
        // Rows are found by code, because clicking and state changes do not keep a fixed row
        // index.
        return v->SG->FindRow(QStringLiteral("code"), QString::fromLatin1(code));
    };
    // Offered on 空闲 and 占用 only.
    for (const auto &[code, offered] : {std::pair{"1", true}, {"2", true}, {"3", false},
                                        {"4", false}, {"5", false}}) {
        clickRow(v->SG, row(code));
        EXPECT_EQ(v->StateMenuOffered(), offered) << code;
        // The grid's context-menu policy follows whether the menu is offered.
        EXPECT_EQ(v->SG->contextMenuPolicy() == Qt::CustomContextMenu, offered) << code;
    }

    // Each item acts on the state it names as the other one only.
    clickRow(v->SG, row("1"));
    // With asset 1 idle, 空闲 must send no update statement.
    sent.clear();
    v->Nfree->trigger();
    EXPECT_TRUE(sent.filter(QStringLiteral("update")).isEmpty());
    v->N2occupy->trigger();
    EXPECT_EQ(asset("state", QStringLiteral("id = 1")), QStringLiteral("1"));
    EXPECT_EQ(hintText(), QStringLiteral("修改成功"));
    // The grid row shows the new state without a reload.
    EXPECT_EQ(v->SG->GetValue(QStringLiteral("state"), QString(), row("1")),
              QStringLiteral("占用"));
    clickRow(v->SG, row("2"));
    v->Nfree->trigger();
    EXPECT_EQ(asset("state", QStringLiteral("id = 2")), QStringLiteral("0"));

    // Another client sent asset 1 to repair meanwhile: freeing it changes nothing.
    exec(QStringLiteral("update T_Dev_Detail set state = 3 where id = 1"));
    clickRow(v->SG, row("1"));
    // The grid still shows asset 1 as occupied, so the menu is still offered.
    ASSERT_TRUE(v->StateMenuOffered());
    v->Nfree->trigger();
    // The change made elsewhere is kept, the user is told to refresh, and the row is reloaded as
    // 维修.
    EXPECT_EQ(asset("state", QStringLiteral("id = 1")), QStringLiteral("3"));
    EXPECT_EQ(hintText(), QStringLiteral("数据有变动请刷新后再试"));
    EXPECT_EQ(v->SG->GetValue(QStringLiteral("state"), QString(), row("1")),
              QStringLiteral("维修"));
    clickRow(v->SG, row("1"));
    EXPECT_FALSE(v->StateMenuOffered());
}

TEST_F(Ledger, PrintsThroughItsStyleWithTheFiltersAndExportsSilently)
{
    TfDevPurchView *v = openLedger();
    pick(v->btnDevState, QStringLiteral("维修"));
    // -1 means the report was never printed; -2 means dataset A0 was missing.
    int rows = -1;
    TfQelPrint *print = GetPrintStyleForm();
    print->m_appPath = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    // Replaces the printing step so the test reads the row count the report received.
    print->OnPrintReport = [&](TfrxReport &report, const QString &, bool, QString *) {
        const TfrxDataSet *data = report.FindDataSet(QStringLiteral("A0"));
        rows = data ? data->RecordCount() : -2;
        return true;
    };
    v->act_Print->Execute(v->act_Print);
    settle();
    // The state filter reaches the report: only asset 4 is under repair.
    EXPECT_EQ(rows, 1) << "asset 4 only";
    EXPECT_TRUE(sessionErrors.isEmpty()) << sessionErrors.join(QLatin1Char('|')).toStdString();

    // The ledger is closed and the catalogue view opened, which prints one row per kind in use.
    views.clear();
    TfDevView *catalogue = open();
    rows = -1;
    print = GetPrintStyleForm();
    print->m_appPath = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    print->OnPrintReport = [&](TfrxReport &report, const QString &, bool, QString *) {
        const TfrxDataSet *data = report.FindDataSet(QStringLiteral("A0"));
        rows = data ? data->RecordCount() : -2;
        return true;
    };
    catalogue->act_Print->Execute(catalogue->act_Print);
    settle();
    EXPECT_EQ(rows, 7) << "the kinds in use";

    // Export: the catalogue offers its caption as file name, the ledger none; neither says
    // anything afterwards.
    const QString file = qeltest::tempDir() + QStringLiteral("/ledger.xls");
    QStringList offered;
    // Replaces the file dialog: it records the offered name and always returns the temp file.
    TkivInputGrid::SetSaveFileDialog([&](const QString &, const QString &, const QString &name) {
        offered << name;
        return file;
    });
    for (qel::equipment::TfEqFilterBase *w : {static_cast<qel::equipment::TfEqFilterBase *>(catalogue),
                                            static_cast<qel::equipment::TfEqFilterBase *>(v)}) {
        QFile::remove(file);
        // The hint is cleared first, so the check below sees that the export shows nothing.
        dm->ShowHint(QString(), 0, 0);
        w->ac_Export->Execute(w->ac_Export);
        EXPECT_TRUE(QFileInfo(file).size() > 0);
        EXPECT_EQ(hintText(), QString());
    }
    TkivInputGrid::SetSaveFileDialog(nullptr);
    // The catalogue offers its caption with .xlsx; the ledger offers an empty name.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("设备管理.xlsx"), QString()}));
}
