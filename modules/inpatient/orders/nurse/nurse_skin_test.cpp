// The nurse's skin-test action on the execution list.

#include "controls/grids/inputgrid/input_grid.h"
#include "framework/form_ex.h"
#include "modules/inpatient/orders/nurse/nurse_view.h"
#include "modules/inpatient/orders/nurse/skin_test_enter.h"
#include "modules/shared/baseforms/dialog_fields.h"

#include <QMouseEvent>

#include <memory>

namespace
{
// Runs the action on a left press over the execution list; the press goes on to the grid.
class NurseSkinTestPressFilter : public QObject
{
public:
    // The filter is parented to the view, so it is destroyed along with the view.
    NurseSkinTestPressFilter(TfNurseView *view) : QObject(view), m_view(view) {}

    // The filter always returns false, so the grid still receives the press and moves its
    // selection as usual.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::MouseButtonPress ||
            static_cast<QMouseEvent *>(e)->button() != Qt::LeftButton)
            return false;
        TkivInputGrid *g = m_view->sgAdviceExeList2;
        const QPoint at = static_cast<QMouseEvent *>(e)->position().toPoint();
        // Column 0 and the header row are skipped, and so are presses below the last row.
        const TGridCoord cell = g->MouseCoord(at.x(), at.y());
        if (cell.X < 1 || cell.Y < 1 || cell.Y >= g->RowCount())
            return false;
        // Execute passes only the sender, so the pressed cell travels to the handler through the
        // action's data.
        m_view->act_Nur_Skt->setData(QPoint(cell.X, cell.Y));
        m_view->act_Nur_Skt->Execute(g);
        return false;
    }

private:
    TfNurseView *m_view;
};
} // namespace

void wireSkinTestPress(TfNurseView *view)
{
    view->act_Nur_Skt = new TQelAction(QStringLiteral("act_Nur_Skt"), QStringLiteral("皮试"),
                                       QKeySequence(), view);
    // The handler acts only when the sender is the execution grid and the stored column is the
    // psflag column. A press on any other column does nothing.
    view->act_Nur_Skt->OnExecute = [view](QObject *sender) {
        // When the lock reports Skipped, the press is dropped without opening anything.
        TQelFormEx::TEventLock lock(view->QelFormEx1, view->act_Nur_Skt);
        if (lock.Skipped())
            return;
        TkivInputGrid *g = view->sgAdviceExeList2;
        const QPoint cell = view->act_Nur_Skt->data().toPoint();
        if (sender != g || cell.x() != g->GetFieldCol(QStringLiteral("psflag")))
            return;
        const QString flag = g->GetValue(QStringLiteral("psflag"), QStringLiteral("0"), cell.y());
        // A flag that is empty or "0" means no test is needed, so no dialog opens.
        if (flag.trimmed().isEmpty() || flag == QStringLiteral("0"))
            return;
        view->SkinTestEnter(cell.y(), TfmSkinTestEnter::kEnter);
    };
    view->sgAdviceExeList2->viewport()->installEventFilter(new NurseSkinTestPressFilter(view));
}

void TfNurseView::SkinTestEnter(int row, int mode)
{
    // Without an order-line id in the row there is nothing to enter against, so only a hint is
    // shown.
    const QString line = sgAdviceExeList2->GetValue(QStringLiteral("advdtlid"), QString(), row);
    if (line.trimmed().isEmpty()) {
        ShowHintMessage(QStringLiteral("未检测到医嘱单明细信息，请刷新后重新选择"), true, 1500);
        return;
    }
    auto dialog = std::make_unique<TfmSkinTestEnter>();
    // When initFm refuses, the dialog is freed by the unique_ptr without being shown.
    if (!dialog->initFm(mode, line, 0))
        return;
    qel::baseforms::ShowModalDialog(dialog.get());
    // The lists reload only when the dialog reports a saved result.
    if (dialog->m_isOK)
        RefreshDelayed();
}
