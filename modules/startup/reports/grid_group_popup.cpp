/*
 * Groups the rows of a TCrmGrid in a floating, self-sizing frame. SetCrmGrid splits the grid's
 * columns into captioned ones, listed with check boxes in sgField, and money or count columns,
 * which are summed. Group fills SG with one row per distinct combination of the checked fields and
 * exact sums of the others; Filter turns the checked SG rows into column filters on the source
 * grid, and does nothing until a Group has succeeded. Dragging near an edge resizes the frame, and
 * closing only hides it, keeping its state.
 */
#include "modules/startup/reports/grid_group_popup.h"

#include "controls/grids/crmgrid/crm_grid.h"
#include "framework/pop_condition.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>

namespace qel::startup
{
namespace
{

// A grid's column dictionary entry as lines for another grid.
TStringList ggDictLines(const TCrmGrid &grid, const QString &field)
{
    // A copy of the source column's settings, so SG's column looks like the original and can take
    // its own display order.
    TStringList lines;
    grid.GetDict(field, lines);
    return lines;
}

} // namespace

TfPupGridGroup::TfPupGridGroup(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("fPupGridGroup"));
    setWindowTitle(QStringLiteral("分组过滤"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    setMinimumSize(488, 350);
    resize(488, 350);
    setMouseTracking(true);
    auto *lay = new QVBoxLayout(this);
    // The band along the edges is the sizing handle.
    lay->setContentsMargins(6, 6, 6, 6);
    auto *tools = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnFilter = new QPushButton(QStringLiteral("过滤"), this);
    btnFilter->setObjectName(QStringLiteral("btnFilter"));
    btnHide = new QPushButton(QStringLiteral("隐藏"), this);
    btnHide->setObjectName(QStringLiteral("btnHide"));
    btnExport = new QPushButton(QStringLiteral("导出"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnExport->hide();
    // A child of the frame has no title bar of its own.
    auto *caption = new QLabel(windowTitle(), this);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    tools->addWidget(caption);
    tools->addWidget(btnOK);
    tools->addWidget(btnFilter);
    tools->addWidget(btnHide);
    tools->addWidget(btnExport);
    tools->addStretch(1);
    lay->addLayout(tools);
    auto *grids = new QHBoxLayout;
    sgField = new TCrmGrid(this);
    sgField->setObjectName(QStringLiteral("sgField"));
    // The check boxes choose the group fields.
    sgField->setQelCheckBoxed(true);
    sgField->setFixedWidth(268);
    SG = new TCrmGrid(this);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelCheckBoxed(true);
    SG->setQelSumVisible(true);
    grids->addWidget(sgField);
    grids->addWidget(SG, 1);
    lay->addLayout(grids, 1);
    {
        // One column, caption, headed "字段" and 208 wide.
        sgField->InitDefaultDictHead();
        TStringList d;
        d.Add(QStringLiteral("f_name=caption"));
        d.Add(QStringLiteral("f_displayname=字段"));
        d.Add(QStringLiteral("f_ShowLen=208"));
        d.Add(QStringLiteral("f_usestate=1"));
        sgField->SetDict(d, true);
    }
    connect(btnOK, &QPushButton::clicked, this, [this] { Group(); });
    connect(btnFilter, &QPushButton::clicked, this, [this] { Filter(); });
    connect(btnHide, &QPushButton::clicked, this, &QWidget::hide);
    connect(btnExport, &QPushButton::clicked, this, [this] {
        SG->SaveToExcellSheet(QStringLiteral("分组过滤.xlsx"), 1, true); // asks where
    });
}

TfPupGridGroup::~TfPupGridGroup() = default;

// Drops any earlier result; with a null grid the field list ends up empty.
void TfPupGridGroup::SetCrmGrid(TCrmGrid *grid)
{
    m_grid = grid;
    m_fields.clear();
    m_captions.clear();
    m_moneyFields.clear();
    if (grid) {
        // Columns before GetSysColCount are skipped; money and count columns are summed whatever
        // their caption, other columns without a caption are left out.
        for (int c = grid->GetSysColCount(); c < grid->GetUseColCount(); ++c) {
            const QString field = grid->GetFieldName(c);
            const TInputType it = grid->ColInputType(c);
            if (it == itMoney || it == itCount) {
                m_moneyFields << field;
                continue;
            }
            const QString caption = grid->GetFieldCaption(c);
            if (caption.isEmpty())
                continue;
            m_fields << field;
            m_captions << caption;
        }
    }
    std::vector<QStringList> rows;
    for (int i = 0; i < m_fields.size(); ++i)
        rows.push_back({m_fields[i], m_captions[i]});
    TQelRowsDB db({QStringLiteral("name"), QStringLiteral("caption")}, std::move(rows));
    sgField->UpdateData(&db);
    ClearGroupData();
}

void TfPupGridGroup::ClearGroupData()
{
    // Forgets the group fields, so Filter does nothing until the next successful Group.
    m_groupFields.clear();
    m_paintId = -1;
    SG->InitDefaultDictHead();
    SG->ClearGrid(2);
}

bool TfPupGridGroup::Group()
{
    if (!m_grid)
        return false;
    QStringList group;
    // Data rows start at 1 in both grids.
    for (int r = 1; r < sgField->GetUseRowCount(); ++r)
        if (sgField->GetChecked(r))
            group << sgField->GetValue(QStringLiteral("name"), QString(), r);
    // All fields checked is refused; none checked is allowed and gives a single row of totals,
    // every key then being "".
    if (!m_fields.isEmpty() && group.size() == m_fields.size()) {
        QelMessageBox(QStringLiteral("请选择部分字段,全部请直接看原记录"), QStringLiteral("提示"),
                      MB_OK | MB_ICONINFORMATION, this);
        return false;
    }
    m_groupFields = group;
    SG->BeginUpdate();
    SG->InitDefaultDictHead();
    // Group fields first, then money fields, numbered from 1: two group fields and one money field
    // get orders 1, 2 and 3.
    int order = 0;
    for (const QStringList *names : {&m_groupFields, &m_moneyFields})
        for (const QString &f : *names) {
            TStringList d = ggDictLines(*m_grid, f);
            d.setValues(QStringLiteral("f_ShowOrder"), QString::number(++order));
            SG->SetDict(d, false);
        }
    SG->EndUpdate();
    // Rows of a key in order of first use; money and counts summed exactly.
    std::map<QString, int> rowOf;
    std::vector<QStringList> keys;
    std::vector<std::vector<CurrencyTotal>> sums;
    const TCrmGrid &g = *m_grid;
    for (int r = 1; r < g.GetUseRowCount(); ++r) {
        QString key;
        QStringList values;
        for (const QString &f : std::as_const(m_groupFields)) {
            const QString v = g.GetValue(f, QString(), r);
            // Values are joined with a trailing comma: with group fields region and kind, rows (A,
            // x, 10), (B, y, 5), (A, x, 7) give keys "A,x," and "B,y," and the result rows (A, x,
            // 17) and (B, y, 5).
            key += v + QLatin1Char(',');
            values << v;
        }
        // try_emplace keeps the first index of a key; a new key gets the next row and fresh
        // totals, one per money field.
        auto [it, added] = rowOf.try_emplace(key, int(keys.size()));
        if (added) {
            keys.push_back(values);
            sums.emplace_back(size_t(m_moneyFields.size()));
        }
        auto &rowSums = sums[size_t(it->second)];
        for (int i = 0; i < m_moneyFields.size(); ++i)
            rowSums[size_t(i)].add(g.GetValue(m_moneyFields[i], QString(), r));
    }
    // Column names in the same order as the dictionary entries set above.
    QStringList names = m_groupFields + m_moneyFields;
    std::vector<QStringList> rows;
    rows.reserve(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        QStringList row = keys[k];
        for (const CurrencyTotal &t : sums[k])
            row << t.text();
        rows.push_back(std::move(row));
    }
    TQelRowsDB db(names, std::move(rows));
    SG->UpdateData(&db);
    // Fills SG's sum line.
    SG->AutoSumAllField();
    return true;
}

void TfPupGridGroup::Filter()
{
    if (!m_grid || m_groupFields.isEmpty())
        return;
    TCrmGrid &g = *m_grid;
    // Any earlier filter is cleared first.
    g.ClearFilterData(false);
    int checked = 0;
    // SG's data rows are 1..rows; its row count includes the header row.
    const int rows = SG->GetUseRowCount() - 1;
    for (int r = 1; r <= rows; ++r)
        checked += SG->GetChecked(r) ? 1 : 0;
    // All or none checked: the grid shows every row again.
    if (checked > 0 && checked < rows) {
        for (const QString &f : std::as_const(m_groupFields)) {
            const int col = g.GetFieldCol(f);
            if (col < 0)
                continue;
            TCrmValueSet values;
            for (int r = 1; r <= rows; ++r)
                if (SG->GetChecked(r)) {
                    const QString v = SG->GetValue(f, QString(), r);
                    // Duplicates collapse in the set; an empty value is matched through the grid's
                    // blank marker.
                    values.insert(v.isEmpty() ? TCrmGrid::BlankValue() : v);
                }
            TStringList fs;
            for (const QString &v : values)
                fs.Add(v);
            g.SetFilterData(col, &fs);
        }
    }
    // Applied in every case, so a cleared filter takes effect too.
    g.ApplyFilterData();
}

Qt::Edges TfPupGridGroup::edgesAt(const QPoint &p) const
{
    // Outside the frame no edge applies; left wins over right and top over bottom when the frame
    // is narrower than two margins.
    Qt::Edges e;
    if (!rect().contains(p))
        return e;
    if (p.x() < EdgeMargin)
        e |= Qt::LeftEdge;
    else if (p.x() >= width() - EdgeMargin)
        e |= Qt::RightEdge;
    if (p.y() < EdgeMargin)
        e |= Qt::TopEdge;
    else if (p.y() >= height() - EdgeMargin)
        e |= Qt::BottomEdge;
    return e;
}

void TfPupGridGroup::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    // While sizing, the new rectangle comes from the geometry at the press plus the offset in
    // parent coordinates; the minimum size pins the moved edge, so dragging the left edge of a
    // 488-wide frame 50 to the right leaves it where it was.
    if (m_sizing && (e->buttons() & Qt::LeftButton)) {
        const QPoint d = mapToParent(p) - m_pressPos;
        QRect r = m_pressGeometry;
        const QSize min = minimumSize();
        if (m_sizing & Qt::LeftEdge)
            r.setLeft(std::min(r.left() + d.x(), r.right() - min.width() + 1));
        if (m_sizing & Qt::RightEdge)
            r.setRight(std::max(r.right() + d.x(), r.left() + min.width() - 1));
        if (m_sizing & Qt::TopEdge)
            r.setTop(std::min(r.top() + d.y(), r.bottom() - min.height() + 1));
        if (m_sizing & Qt::BottomEdge)
            r.setBottom(std::max(r.bottom() + d.y(), r.top() + min.height() - 1));
        setGeometry(r);
        return;
    }
    const Qt::Edges edges = edgesAt(p);
    const bool h = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool v = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (h && v) {
        // Top-left and bottom-right corners take the falling diagonal cursor, the other two the
        // rising one.
        const bool falling = (edges & Qt::LeftEdge) == bool(edges & Qt::TopEdge);
        setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    } else if (h) {
        setCursor(Qt::SizeHorCursor);
    } else if (v) {
        setCursor(Qt::SizeVerCursor);
    } else {
        unsetCursor();
    }
    QFrame::mouseMoveEvent(e);
}

void TfPupGridGroup::mousePressEvent(QMouseEvent *e)
{
    // Only a left press on an edge starts sizing; it records the start point and geometry, raises
    // the frame and keeps the event from the frame.
    m_sizing = e->button() == Qt::LeftButton ? edgesAt(e->position().toPoint()) : Qt::Edges();
    if (m_sizing) {
        m_pressPos = mapToParent(e->position().toPoint());
        m_pressGeometry = geometry();
        raise();
        return;
    }
    QFrame::mousePressEvent(e);
}

void TfPupGridGroup::mouseReleaseEvent(QMouseEvent *e)
{
    // Any release ends sizing.
    m_sizing = {};
    QFrame::mouseReleaseEvent(e);
}

void TfPupGridGroup::closeEvent(QCloseEvent *e)
{
    // The close is refused and the frame only hidden, so its grids and group fields survive for
    // the next show.
    e->ignore();
    hide();
}

} // namespace qel::startup
