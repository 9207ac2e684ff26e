// The doctor's view of a skin-test result from the execution records: a recorded line's
// cell drawn red for a positive result and opening the lent dialog in view mode; a line
// without a test opens nothing.

#include "controls/grids/inputgrid/input_grid.h"
#include "modules/inpatient/orders/doctor/doc_skin_test.h"
#include "modules/inpatient/orders/doctor/ihp_doc_view.h"
#include "modules/inpatient/form_table.h"
#include "tests/support/module_fixture.h"
#include "modules/inpatient/form_table.h"
#include "tests/support/module_fixture.h"

#include <QTest>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{
// Records how the lent dialog was opened.
class DocSkinTestDouble : public TQelIhpFrom
{
public:
    // The factory registered in SetUp returns a bare instance, so the form is built here in the
    // constructor.
    DocSkinTestDouble() { FormCreate(); }
    bool initFm(int iOpt, const QString &sValue, int) override
    {
        // Each opening is logged as "option:value", so one press on the tested line leaves a
        // single entry such as "4:90540106".
        opened << QString::number(iOpt) + QLatin1Char(':') + sValue;
        return true;
    }
    // Returns 1 at once instead of running a modal loop, so a press on the grid does not block the
    // test.
    int qelShowModal(TWindowState) override { return 1; }
    // Static because the view creates the instances, not the test; SetUp clears it since it
    // persists between tests.
    static inline QStringList opened;
};

class DocSkinTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // Removes anything left by an earlier aborted run, so the insert of record 97290001 below
        // does not collide with an existing row.
        restore();
        // The demo's executed amoxicillin line of stay 9005 needs a test; it came out positive.
        exec(QStringLiteral("update T_Ihp_Advice_Detail set psflag = '皮试' where id = 90540106"));
        exec(QStringLiteral("insert into t_cli_skintest_record(id, type, drugid, patientid, rdid, "
                            "state, result) values (97290001, 1, 1001, 7004, 90540106, 1, '红肿')"));
        // From here on, every request for the TfmSkinTestEnter dialog yields the recording double.
        qel::module::SetLentDialog(QStringLiteral("TfmSkinTestEnter"),
                                   [](QWidget *) { return new DocSkinTestDouble; });
        DocSkinTestDouble::opened.clear();
    }
    void TearDown() override
    {
        // The view is destroyed before the rows are restored and the factory is unregistered.
        view.reset();
        restore();
        qel::module::SetLentDialog(QStringLiteral("TfmSkinTestEnter"), nullptr);
        ModuleWindowTest::TearDown();
    }
    void restore()
    {
        exec(QStringLiteral("update T_Ihp_Advice_Detail set psflag = '0' where id = 90540106"));
        exec(QStringLiteral("delete from t_cli_skintest_record where id = 97290001"));
    }
    void press(TkivInputGrid *g, int row)
    {
        // Scrolls psflag to the left edge so its cell is on screen; an empty CellRect means it is
        // not, and the press is abandoned.
        const int col = g->GetFieldCol(QStringLiteral("psflag"));
        g->setLeftCol(col);
        settle();
        const QRect r = g->CellRect(col, row);
        ASSERT_FALSE(r.isEmpty());
        // A press and a release at the cell centre, followed by settle, act as one click through
        // the grid's mouse handling.
        QTest::mousePress(g->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QTest::mouseRelease(g->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        settle();
    }
    std::unique_ptr<TfIhpDocView> view;
};
} // namespace

TEST_F(DocSkinTest, PositiveResultIsRedAndOpensInViewModeOnlyWhereALineWasTested)
{
    view = std::make_unique<TfIhpDocView>();
    ASSERT_TRUE(view->initFm(0, QString(), int(TfIhpDocView::kPrivilegeID)));
    show(view.get());
    view->ChooseStay(QStringLiteral("9005"), QStringLiteral("7004"), QString());
    view->PC->setCurrentIndex(TfIhpDocView::pgExe);
    settle();
    TkivInputGrid *g = view->sgAdviceExe;
    const int col = g->GetFieldCol(QStringLiteral("psflag"));
    ASSERT_GT(col, 0);
    const int tested = g->FindRow(QStringLiteral("advDtlID"), QStringLiteral("90540106"));
    const int plain = g->FindRow(QStringLiteral("advDtlID"), QStringLiteral("90540105"));
    // Results above 0 mean both lines appear in the execution grid.
    ASSERT_GT(tested, 0);
    ASSERT_GT(plain, 0);
    EXPECT_EQ(g->GetValue(QStringLiteral("psflag"), QString(), tested), QStringLiteral("阳性"));
    EXPECT_EQ(g->GetValue(QStringLiteral("psflag"), QString(), plain), QStringLiteral("0"));

    g->setLeftCol(col);
    settle();
    // The grab covers the whole grid while CellRect is relative to the viewport, so each rectangle
    // is shifted by the viewport's offset.
    const QImage shot = g->grab().toImage();
    const QPoint offset = g->viewport()->mapTo(g, QPoint(0, 0));
    EXPECT_GT(redPixels(shot, g->CellRect(col, tested).translated(offset)), 0);
    EXPECT_EQ(redPixels(shot, g->CellRect(col, plain).translated(offset)), 0);

    // The plain line is pressed first and must open nothing, so the single entry logged afterwards
    // can only come from the tested line.
    press(g, plain);
    EXPECT_TRUE(DocSkinTestDouble::opened.isEmpty());
    press(g, tested);
    EXPECT_EQ(DocSkinTestDouble::opened, QStringList({QStringLiteral("4:90540106")}));
}
