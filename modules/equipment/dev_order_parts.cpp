#include "modules/equipment/dev_order_parts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using qel::guards::RowId;

namespace qel::equipment::order_parts
{


QString numberText(const std::optional<qint64> &id)
{
    return id ? QString::number(*id) : QString();
}

QString opterText()
{
    return numberText(RowId(GetQelParam()->m_opterID));
}

bool askYes(const QString &text)
{
    return GetAppPara()->qelMessageBox(text, MB_YESNO | MB_ICONQUESTION) == 6;
}

// One value of the first row of a query, empty when none.
QString firstValue(TQelForm *form, const QString &sql, const QString &field)
{
    TDM *dm = GetDM();
    if (!dm || !form->OpenSQL(sql, dm->qry1))
        return QString();
    return dm->getFieldByName(field).trimmed();
}

QToolButton *toolButton(QToolBar *bar, const char *name, QAction *action)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setDefaultAction(action);
    bar->addWidget(b);
    return b;
}

TkivLabeledEdit *labeledEdit(QWidget *parent, const char *name, const QString &caption,
                             int maxLength, int width)
{
    auto *e = new TkivLabeledEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setLabelPosition(lpLeft);
    e->setQelCaption(caption);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    e->setFixedWidth(width);
    e->Loaded();
    return e;
}

TkivButtonedEdit *lookupEdit(QWidget *parent, const char *name, const QString &caption,
                             int width)
{
    auto *e = new TkivButtonedEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setQelLabelPosition(lpLeft);
    e->setQelCaption(caption);
    e->setQelLabelVisible(true);
    e->setQelHasButton(true);
    e->setFixedWidth(width);
    e->Loaded();
    return e;
}

// A row of header controls; each labelled control gets room for its caption on its left.
void addToRow(QHBoxLayout *row, QWidget *w, const QString &caption)
{
    row->addSpacing(w->fontMetrics().horizontalAdvance(caption) + 16);
    row->addWidget(w);
}

TkivInputGrid *orderGrid(QWidget *parent, const char *name, bool editable)
{
    auto *g = new TkivInputGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setQelEdit(editable);
    g->setQelRowSelect(!editable);
    g->setQelLineNumber(true);
    g->Loaded();
    return g;
}

TkivStatusBar *statusBar(QWidget *parent, const QList<int> &widths)
{
    auto *sb = new TkivStatusBar(parent);
    sb->setObjectName(QStringLiteral("SB"));
    for (int w : widths)
        sb->AddPanel(QString(), w);
    if (TDM *dm = GetDM())
        sb->setQelSkinData(dm->kivSkinData1);
    sb->Loaded();
    return sb;
}

// The ids of field on the checked rows, comma-separated.
QString checkedIds(const TkivInputGrid *g, const QString &field)
{
    qel::sql::TCheckedIdSet ids;
    for (int r = 1; r < g->RowCount(); ++r)
        if (g->GetChecked(r))
            ids.add(g->GetValue(field, QString(), r));
    return ids.join();
}

// A check box of a picker's grid changed: the row's id moves between the checked and the
// unchecked list. The title's box (row 0) checks or unchecks every listed row at once.
void markChecked(const TkivInputGrid *g, const QString &field, int row, bool checked,
                 QString &checkedIds, QString &uncheckedIds)
{
    const int first = row == 0 ? 1 : row;
    const int last = row == 0 ? g->RowCount() - 1 : row;
    for (int r = first; r <= last; ++r) {
        const QString id = g->GetValue(field, QString(), r).trimmed();
        if (id.isEmpty())
            continue;
        QString &to = checked ? checkedIds : uncheckedIds;
        QString &from = checked ? uncheckedIds : checkedIds;
        qel::sql::TCheckedIdSet toSet(to), fromSet(from);
        toSet.remove(id);
        toSet.add(id);
        fromSet.remove(id);
        to = toSet.join();
        from = fromSet.join();
    }
}

// Checks the rows whose field is in the list, without raising the grid's check event.
void checkListed(TkivInputGrid *g, const QString &field, const QString &list)
{
    const qel::sql::TCheckedIdSet listed(list);
    for (int r = 1; r < g->RowCount(); ++r)
        g->SetChecked(listed.contains(g->GetValue(field, QString(), r)), r, false);
}

// The date range of a list query: the whole of both days.
QList<QPair<QString, QString>> dateRange(const TkivDateTimeEdit *begin, const TkivDateTimeEdit *end)
{
    return {{QStringLiteral("begindate"),
             begin->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")},
            {QStringLiteral("enddate"),
             end->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59")}};
}

// A date filter starting today, captioned on its left; changed runs onChange.
TkivDateTimeEdit *dateFilter(QWidget *parent, QHBoxLayout *row, const char *name,
                             const QString &caption, const std::function<void()> &onChange)
{
    auto *e = new TkivDateTimeEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setQelCaption(caption);
    e->setQelLabelPosition(lpLeft);
    e->setQelLabelVisible(true);
    e->setFixedWidth(120);
    e->Loaded();
    e->setDate(NowQ().date());
    addToRow(row, e, caption);
    QObject::connect(e, &QDateTimeEdit::dateChanged, parent, onChange);
    return e;
}

// The form's column of parts and its tool bar on top.
QToolBar *formFrame(QWidget *form, QVBoxLayout *&layout)
{
    layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(form);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(32, 32));
    layout->addWidget(bar);
    return bar;
}

// Whether the focus is in the grid or in one of its editors.
bool gridFocused(const TkivInputGrid *g)
{
    QWidget *f = QApplication::focusWidget();
    return f && (f == g || g->isAncestorOf(f));
}

} // namespace qel::equipment::order_parts
