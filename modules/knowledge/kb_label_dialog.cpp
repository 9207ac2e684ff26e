/*
 * Edits the list of t_kb_label rows in one grid. LoadLabels reads each label's id, name, numeric
 * stateid and the derived text state, then pads the grid with empty rows for new names. A click in
 * the state column goes through FlipState, which keeps stateid and the shown text in step. The two
 * draw hooks repaint cells that read "停用" in red. act_SaveExecute turns the rows into a list of
 * statements, runs them through TransSQL, reloads and closes.
 */
#include "modules/knowledge/kb_label_dialog.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/knowledge/kb_sql.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qel::knowledge;

namespace
{
// stateid keeps the number and state the text derived from it: 0 reads "在用" and any other value
// "停用". FlipState and the save read stateid, while the drawing reads state.
const char *const kLabelsSql =
    "select id,name,state stateid,  case state when  0 then '在用' else '停用' end state   "
    "from t_kb_label ";
// The number of data rows the grid always offers, so there are empty rows to type new labels into.
constexpr int kLabelRows = 10;

// True only for a data row's cell in the state column whose text is "停用"; header rows never match.
bool stoppedCell(TkivInputGrid *grid, int col, int row)
{
    return row >= grid->FixedRows() && grid->GetFieldName(col) == QLatin1String("state") &&
           grid->GetValue(QStringLiteral("state"), QString(), row) == QStringLiteral("停用");
}
} // namespace

TfKbLabAdd::TfKbLabAdd(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fKbLabAdd"));
    setWindowTitle(QStringLiteral("标签"));
    resize(420, 420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlTool"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    btnSave = new QToolButton(bar);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefaultAction(act_Save);
    btnClose = new QToolButton(bar);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefaultAction(act_Close);
    barLayout->addWidget(btnSave);
    barLayout->addWidget(btnClose);
    barLayout->addStretch(1);
    layout->addWidget(bar);
    SG1 = new TkivInputGrid(this);
    SG1->setObjectName(QStringLiteral("SG1"));
    SG1->setQelEdit(true);
    layout->addWidget(SG1, 1);
    SG1->Loaded();

    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    // Only the name is typed; the state flips by a click.
    SG1->OnQelCanEdit = [this](QObject *, int col, int, bool &canEdit) {
        // The grid's own answer is kept and narrowed, so only the name column can be typed into.
        canEdit = canEdit && SG1->GetFieldName(col) == QLatin1String("name");
    };
    SG1->OnQelClick = [this](QObject *) {
        // The column comes from the mouse position and the row from the grid's current row.
        if (SG1->GetFieldName(SG1->QelMouseCol()) == QLatin1String("state"))
            FlipState(SG1->Row());
    };
    SG1->OnQelCellDrawStyle = [this](QObject *, int col, int row, TCellDrawStyle &style) {
        // cdsCustomer hands these cells to OnQelDrawedCell, which writes their text in red.
        if (stoppedCell(SG1, col, row))
            style = cdsCustomer;
    };
    SG1->OnQelDrawedCell = [this](QObject *, int col, int row, const QRect &r, QPainter *p) {
        if (!stoppedCell(SG1, col, row))
            return;
        p->save();
        p->setPen(ToQColor(clRed));
        // The text is inset 4 pixels on each side, left-aligned and vertically centred in the
        // cell.
        p->drawText(r.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    SG1->GetCellData(col, row));
        p->restore();
    };
    Loaded();
    SG1->OpenDict(GetDataDictSQL(QStringLiteral("t_kb_label"), true));
    LoadLabels();
}

bool TfKbLabAdd::LoadLabels()
{
    // The result of the open is returned even though the grid is padded anyway, so a failed load
    // still leaves empty rows.
    const bool ok = SG1->OpenData(QString::fromUtf8(kLabelsSql), true);
    // For example, with 1 fixed row and 3 labels the count is 4, which is below 11, so the grid
    // becomes 11 rows: 3 labels and 7 empty rows. With 10 or more labels nothing is added.
    if (SG1->RowCount() < SG1->FixedRows() + kLabelRows)
        SG1->setRowCount(SG1->FixedRows() + kLabelRows);
    return ok;
}

void TfKbLabAdd::FlipState(int row)
{
    // Header rows carry no state.
    if (row < SG1->FixedRows())
        return;
    // Only a stateid of "1" counts as stopped. Any other value, including an empty one in a padded
    // row, is treated as in use and flips to "1".
    const bool stopped =
        SG1->GetValue(QStringLiteral("stateid"), QString(), row) == QLatin1String("1");
    SG1->SetValue(QStringLiteral("stateid"), stopped ? QStringLiteral("0") : QStringLiteral("1"),
                  row);
    SG1->SetValue(QStringLiteral("state"),
                  stopped ? QStringLiteral("在用") : QStringLiteral("停用"), row);
}

void TfKbLabAdd::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return;
    TResSql *res = GetQelParam()->qelResSql();
    TStringList sqls;
    for (int r = SG1->FixedRows(); r < SG1->RowCount(); ++r) {
        const QString name = SG1->GetValue(QStringLiteral("name"), QString(), r).trimmed();
        // The first row without a name ends the list, so a name typed below an empty row is not
        // saved.
        if (name.isEmpty())
            break;
        const QString idText = SG1->GetValue(QStringLiteral("id"), QString(), r).trimmed();
        const std::optional<qint64> id = qel::sql::ParseRowId(idText);
        // An id text that is not a number also ends the list. The rows before it are still saved.
        if (!idText.isEmpty() && !id)
            break;
        // A row with an id updates both name and state. A row without one inserts only its name.
        if (id) {
            const bool stopped =
                SG1->GetValue(QStringLiteral("stateid"), QString(), r) == QLatin1String("1");
            res->setTable(QStringLiteral("t_kb_label"),
                          QStringLiteral("id = ") + QString::number(*id), true);
            res->AddParam(QStringLiteral("name"), name, qelStrQuoted);
            res->AddParam(QStringLiteral("state"),
                          stopped ? QStringLiteral("1") : QStringLiteral("0"), qelStrBare);
            sqls.Add(res->getUpdate(false));
        } else {
            res->setTable(QStringLiteral("t_kb_label"), QString(), true);
            res->AddParam(QStringLiteral("name"), name, qelStrQuoted);
            sqls.Add(res->getInsert(true));
        }
        // An empty statement from the builder ends the save before anything runs, with no hint,
        // and the dialog stays open.
        if (sqls.Strings(sqls.Count() - 1).isEmpty())
            return;
    }
    // When the first data row has no name, nothing is collected and nothing runs.
    if (sqls.Count() == 0 || !TransSQL(sqls))
        return;
    // The reload brings in the ids of the inserted rows before the dialog closes.
    LoadLabels();
    ShowHintMessage(QStringLiteral("保存成功"), false, 1500);
    m_isOK = true;
    setModalResult(1);
}
