#include "modules/inpatient/orders/doctor/doc_skin_test.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "framework/form_ex.h"
#include "modules/inpatient/orders/doctor/ihp_doc_view.h"
#include "modules/inpatient/registration/form_table.h"
#include "modules/inpatient/registration/shared/dialog_fields.h"

#include <QMouseEvent>
#include <QPainter>

#include <memory>

namespace qel::inpatient
{
namespace
{
bool docSkinTestCell(TkivInputGrid *g, int col, int row)
{
    if (row < g->FixedRows() || row >= g->GetUseRowCount() ||
        g->GetFieldName(col).compare(QLatin1String("psflag"), Qt::CaseInsensitive) != 0)
        return false;
    const QString flag = g->GetValue(QStringLiteral("psflag"), QStringLiteral("0"), row).trimmed();
    const QString record = g->GetValue(QStringLiteral("sktid"), QString(), row).trimmed();
    return !flag.isEmpty() && flag != QLatin1String("0") && !record.isEmpty() &&
           record != QLatin1String("0");
}

// A left press on a record cell outside the first column opens it; the press goes on.
class DocSkinTestPress : public QObject
{
public:
    DocSkinTestPress(TfIhpDocView *view, TkivInputGrid *grid)
        : QObject(grid), m_view(view), m_grid(grid)
    {
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::MouseButtonPress ||
            static_cast<QMouseEvent *>(e)->button() != Qt::LeftButton)
            return false;
        const QPoint at = static_cast<QMouseEvent *>(e)->position().toPoint();
        const TGridCoord cell = m_grid->MouseCoord(at.x(), at.y());
        if (cell.X >= 1 && docSkinTestCell(m_grid, cell.X, cell.Y))
            OpenDocSkinTest(m_view, m_grid, cell.Y);
        return false;
    }

private:
    TfIhpDocView *m_view;
    TkivInputGrid *m_grid;
};
} // namespace

bool OpenDocSkinTest(TfIhpDocView *view, TkivInputGrid *grid, int row)
{
    TQelFormEx::TEventLock lock(view->QelFormEx1, grid);
    if (lock.Skipped() || !IsDialogRegistered(QStringLiteral("TfmSkinTestEnter")))
        return false;
    QString line = grid->GetValue(QStringLiteral("advDtlID"), QString(), row).trimmed();
    if (line.isEmpty())
        line = grid->GetValue(QStringLiteral("advdtlid"), QString(), row).trimmed();
    if (line.isEmpty()) {
        view->ShowHintMessage(QStringLiteral("未检测到医嘱单明细信息，请刷新后重新选择"), true, 1500);
        return false;
    }
    std::unique_ptr<TQelForm> dialog(CreateDialog(QStringLiteral("TfmSkinTestEnter"), nullptr));
    if (!dialog || !dialog->initFm(4, line, 0))
        return false;
    qel::baseforms::ShowModalDialog(dialog.get());
    return true;
}

void WireDocSkinTestCells(TfIhpDocView *view)
{
    for (TkivInputGrid *g : {view->sgAdviceExe, view->SGrrexedetail}) {
        if (!g)
            continue;
        auto cursor = g->OnQelMoveCursor;
        g->OnQelMoveCursor = [g, cursor](QObject *s, int col, int row, Qt::CursorShape &shape) {
            if (cursor)
                cursor(s, col, row, shape);
            if (docSkinTestCell(g, col, row))
                shape = Qt::PointingHandCursor;
        };
        auto hint = g->OnQelCellHint;
        g->OnQelCellHint = [g, hint](QObject *s, int col, int row, QString &text, QPoint &at) {
            if (hint)
                hint(s, col, row, text, at);
            if (docSkinTestCell(g, col, row))
                text = QStringLiteral("查看皮试结果");
        };
        auto draw = g->OnQelDrawCell;
        g->OnQelDrawCell = [g, draw](QObject *s, int col, int row, QString &text, QPainter *canvas) {
            if (draw)
                draw(s, col, row, text, canvas);
            if (row >= g->FixedRows() &&
                g->GetFieldName(col).compare(QLatin1String("psflag"), Qt::CaseInsensitive) == 0 &&
                g->GetValue(QStringLiteral("psflag"), QString(), row).contains(QStringLiteral("阳")))
                canvas->setPen(QColor(Qt::red));
        };
        g->viewport()->installEventFilter(new DocSkinTestPress(view, g));
    }
}

} // namespace qel::inpatient
