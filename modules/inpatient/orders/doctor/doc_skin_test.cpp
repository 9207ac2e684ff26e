/*
 * Decides which cells of the doctor's two execution grids act as links, and wires those grids so
 * the links show and open. docLink sorts a cell by its field name and value. The cursor, hint,
 * draw-style, image and draw-cell handlers use that result to set the hand cursor, the hint text,
 * the picture and the red pen. A press on the grid viewport goes through DocLinkPress to
 * docOpenLink. That opens the view's report viewer or exam request, or calls OpenDocSkinTest, each
 * under the form's event lock. Each new handler calls the grid's earlier handler first and then
 * overrides its output.
 */
#include "modules/inpatient/orders/doctor/doc_skin_test.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "framework/form_ex.h"
#include "modules/inpatient/orders/doctor/ihp_doc_view.h"
#include "modules/inpatient/form_table.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/inpatient/form_table.h"
#include "modules/shared/baseforms/dialog_fields.h"

#include <QMouseEvent>
#include <QPainter>

#include <memory>

namespace qel::inpatient
{
namespace
{
// Field names are compared without case, so a column named "PSFLAG" matches "psflag".
bool docField(const TkivInputGrid *g, int col, const char *name)
{
    return g->GetFieldName(col).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// True only for a data row's "psflag" cell whose flag and "sktid" record are both set, meaning
// neither is empty nor "0" after trimming. A flag of "1" with an sktid of "0" gives false. Rows
// above FixedRows, or at or after GetUseRowCount, are never links.
bool docSkinTestCell(TkivInputGrid *g, int col, int row)
{
    if (row < g->FixedRows() || row >= g->GetUseRowCount() || !docField(g, col, "psflag"))
        return false;
    const QString flag = g->GetValue(QStringLiteral("psflag"), QStringLiteral("0"), row).trimmed();
    const QString record = g->GetValue(QStringLiteral("sktid"), QString(), row).trimmed();
    return !flag.isEmpty() && flag != QLatin1String("0") && !record.isEmpty() &&
           record != QLatin1String("0");
}

enum class DocLink { None, Report, Request, SkinTest };

// Report and request links depend on the cell's own text. A "psflag" cell instead depends on the
// row's flag and record values. The report fields are tested first, so a "report" column never
// reaches the skin-test test.
DocLink docLink(TkivInputGrid *g, int col, int row)
{
    if (row < g->FixedRows() || row >= g->GetUseRowCount())
        return DocLink::None;
    const QString v = g->GetCellData(col, row).trimmed();
    const bool set = !v.isEmpty() && v != QLatin1String("0");
    if (docField(g, col, "report") || docField(g, col, "reportid"))
        return set ? DocLink::Report : DocLink::None;
    if (docField(g, col, "applyid"))
        return set ? DocLink::Request : DocLink::None;
    return docSkinTestCell(g, col, row) ? DocLink::SkinTest : DocLink::None;
}

// The picture stands in the report cells of the execution records and in every link of
// the line's execution details.
bool docLinkPicture(TfIhpDocView *view, TkivInputGrid *g, int col, int row)
{
    const DocLink link = docLink(g, col, row);
    if (link == DocLink::None)
        return false;
    return g == view->SGrrexedetail || docField(g, col, "report");
}

QString docLinkHint(DocLink link)
{
    switch (link) {
    case DocLink::Report:
        return QStringLiteral("查看医技报告");
    case DocLink::Request:
        return QStringLiteral("查看医技申请报告");
    case DocLink::SkinTest:
        return QStringLiteral("查看皮试结果");
    default:
        return QString();
    }
}

// Reads "advDtlID" first and falls back to the lower-case "advdtlid" only when the first is empty
// after trimming.
QString docLine(TkivInputGrid *g, int row)
{
    const QString line = g->GetValue(QStringLiteral("advDtlID"), QString(), row).trimmed();
    return line.isEmpty() ? g->GetValue(QStringLiteral("advdtlid"), QString(), row).trimmed()
                          : line;
}

void docOpenLink(TfIhpDocView *view, TkivInputGrid *g, int col, int row)
{
    switch (docLink(g, col, row)) {
    case DocLink::Report: {
        // The lock is keyed on the grid. When it reports Skipped, nothing opens.
        TQelFormEx::TEventLock lock(view->QelFormEx1, g);
        if (!lock.Skipped())
            view->OpenReportViewer(docLine(g, row));
        break;
    }
    case DocLink::Request: {
        TQelFormEx::TEventLock lock(view->QelFormEx1, g);
        if (!lock.Skipped())
            view->OpenExamRequest(docLine(g, row),
                                  g->GetValue(QStringLiteral("itemid"), QString(), row));
        break;
    }
    // OpenDocSkinTest takes its own lock, so none is taken here.
    case DocLink::SkinTest:
        OpenDocSkinTest(view, g, row);
        break;
    default:
        break;
    }
}

// A left press on a link cell outside the first column opens it; the press goes on.
class DocLinkPress : public QObject
{
public:
    DocLinkPress(TfIhpDocView *view, TkivInputGrid *grid)
        : QObject(grid), m_view(view), m_grid(grid)
    {
    }
    // Every path returns false, so the grid still gets the press (and moves its cursor) after the
    // link has opened.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::MouseButtonPress ||
            static_cast<QMouseEvent *>(e)->button() != Qt::LeftButton)
            return false;
        const QPoint at = static_cast<QMouseEvent *>(e)->position().toPoint();
        const TGridCoord cell = m_grid->MouseCoord(at.x(), at.y());
        // Column 0 is left out, so a press there never opens a link.
        if (cell.X >= 1)
            docOpenLink(m_view, m_grid, cell.X, cell.Y);
        return false;
    }

private:
    TfIhpDocView *m_view;
    TkivInputGrid *m_grid;
};
} // namespace

// Returns false without showing anything in these cases: the lock skips, the lent dialog is
// missing, the row has no line id (a hint shows then), or creating or initialising the dialog
// fails. The unique_ptr deletes the dialog once the modal call returns.
bool OpenDocSkinTest(TfIhpDocView *view, TkivInputGrid *grid, int row)
{
    TQelFormEx::TEventLock lock(view->QelFormEx1, grid);
    if (lock.Skipped() || !qel::module::IsLentDialog(QStringLiteral("TfmSkinTestEnter")))
        return false;
    QString line = grid->GetValue(QStringLiteral("advDtlID"), QString(), row).trimmed();
    if (line.isEmpty())
        line = grid->GetValue(QStringLiteral("advdtlid"), QString(), row).trimmed();
    if (line.isEmpty()) {
        view->ShowHintMessage(QStringLiteral("未检测到医嘱单明细信息，请刷新后重新选择"), true, 1500);
        return false;
    }
    std::unique_ptr<TQelForm> dialog(
        qel::module::MakeLentDialog(QStringLiteral("TfmSkinTestEnter"), nullptr));
    if (!dialog || !dialog->initFm(4, line, 0))
        return false;
    qel::baseforms::ShowModalDialog(dialog.get());
    return true;
}

void WireDocSkinTestCells(TfIhpDocView *view)
{
    // A grid that is still null is skipped, so the wiring only reaches grids that buildListPages
    // has already made.
    for (TkivInputGrid *g : {view->sgAdviceExe, view->SGrrexedetail}) {
        if (!g)
            continue;
        // Each old handler is copied into the new lambda before it is replaced, so the earlier
        // behaviour runs first and the link logic only adjusts its result.
        auto cursor = g->OnQelMoveCursor;
        g->OnQelMoveCursor = [g, cursor](QObject *s, int col, int row, Qt::CursorShape &shape) {
            if (cursor)
                cursor(s, col, row, shape);
            if (docLink(g, col, row) != DocLink::None)
                shape = Qt::PointingHandCursor;
        };
        auto hint = g->OnQelCellHint;
        g->OnQelCellHint = [g, hint](QObject *s, int col, int row, QString &text, QPoint &at) {
            if (hint)
                hint(s, col, row, text, at);
            if (const QString link = docLinkHint(docLink(g, col, row)); !link.isEmpty())
                text = link;
        };
        auto style = g->OnQelCellDrawStyle;
        g->OnQelCellDrawStyle = [view, g, style](QObject *s, int col, int row,
                                                 TCellDrawStyle &drawStyle) {
            if (style)
                style(s, col, row, drawStyle);
            if (docLinkPicture(view, g, col, row))
                drawStyle = cdsImage;
        };
        auto image = g->OnQelShowImage;
        g->OnQelShowImage = [view, g, image](QObject *s, int col, int row, QString &name) {
            if (image)
                image(s, col, row, name);
            if (docLinkPicture(view, g, col, row))
                name = QStringLiteral("list_view");
        };
        auto draw = g->OnQelDrawCell;
        g->OnQelDrawCell = [g, draw](QObject *s, int col, int row, QString &text, QPainter *canvas) {
            if (draw)
                draw(s, col, row, text, canvas);
            // Only data rows of the "psflag" column whose value contains "阳" get the red pen. It
            // is set after the earlier draw handler, so it overrides that handler's pen.
            if (row >= g->FixedRows() && docField(g, col, "psflag") &&
                g->GetValue(QStringLiteral("psflag"), QString(), row)
                    .contains(QStringLiteral("阳")))
                canvas->setPen(QColor(Qt::red));
        };
        g->setQelMoveHint(true);
        // The filter's QObject parent is the grid, so it is destroyed with the grid.
        g->viewport()->installEventFilter(new DocLinkPress(view, g));
    }
}

} // namespace qel::inpatient
