/*
 * Binds the doctor view's four entry grids to the order-entry rules: which cells can be edited,
 * which lookup serves a cell, how groups are formed and dissolved, fill-down, multiplication,
 * price recalculation and hover hints. The constructor builds the herbal header, the fee-class
 * widgets, the multiplier panel and the actions and menu, then attaches every grid event through
 * bindGrid. Most edits go ApplyPickedItem or RecalcRowAmounts, then order_entry_amounts' quantity
 * routines, then sumWholeSGFee, which refreshes the sum bars and fee classes. m_izzyflag is the
 * self-made filter that drug lookups read; every page switch resets it. m_hintGrid/Col/Row with
 * hintTimer delay the name-cell tooltip until the mouse rests.
 */
#include "modules/inpatient/orders/doctor/order_entry_tools.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/display_grid.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/orders/doctor/ihp_doc_view.h"
#include "modules/inpatient/orders/doctor/order_entry_amounts.h"
#include "modules/inpatient/orders/order_grid_routines.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/timer.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace qel::inpatient
{
namespace
{
QString entryVal(const TkivInputGrid *g, const char *field, int row, const char *def = "")
{
    // Trimmed cell text; def is passed to GetValue as the cell default.
    return g->GetValue(QString::fromUtf8(field), QString::fromUtf8(def), row).trimmed();
}

void setEntry(TkivInputGrid *g, const char *field, const QString &v, int row)
{
    g->SetValue(QString::fromUtf8(field), v, row);
}

bool sameField(const QString &field, const char *name)
{
    // Field names compare without regard to case.
    return field.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0;
}

bool oneOf(const QString &field, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (sameField(field, n))
            return true;
    return false;
}

int lastUsed(const TkivInputGrid *g)
{
    // GetUseRowCount counts the header row, so this is the index of the last data row.
    return g->GetUseRowCount() - 1;
}

// Runs over runs of rows first..last that `same` joins, calling mark(head, tail) for runs of
// two or more.
void forEachRun(TkivInputGrid *g, int first, int last, const GroupRowPredicate &same,
                const std::function<void(int, int)> &mark)
{
    // Each candidate row is compared with the run's head, not its neighbour. With first 1, last 5
    // and rows 1–3 joined to row 1, mark(1, 3) runs, then rows 4 and 5 form single-row runs that
    // are not marked.
    int head = first;
    // Going to last+1 closes the final run without a separate step after the loop.
    for (int r = first + 1; r <= last + 1; ++r) {
        if (r <= last && same(g, head, r))
            continue;
        if (r - 1 > head)
            mark(head, r - 1);
        head = r;
    }
}

// The last row holding an item or an entrust text (0 when none).
int lastLineRow(const TkivInputGrid *g)
{
    for (int r = lastUsed(g); r >= 1; --r)
        if (RowHasItem(g, r) || !entryVal(g, "名称", r).isEmpty())
            return r;
    return 0;
}

// The columns merged across a group; dissolving unmerges each of them.
const char *const kGroupColumns[] = {"频次",     "用法", "开始时间", "执行科室",
                                     "医嘱期效", "付数", "煎法"};
} // namespace

// ---- edit rules ----

bool OrderCellEditable(const TkivInputGrid *grid, int row, const QString &field,
                       const EntryEditRules &rules)
{
    // The checks run in order, and the first that matches decides. Entrust lines ("嘱托id" "9")
    // allow only their text, kind, start and type fields.
    const QString category = entryVal(grid, "嘱托id", row);
    const QString type = entryVal(grid, "处方类型code", row);
    if (category == QLatin1String("9"))
        return oneOf(field, {"嘱托name", "名称", "医嘱期效", "开始时间", "处方类型"});
    if (sameField(field, "单价"))
        return entryVal(grid, "类型", row, "0") == QLatin1String("1") ? rules.feePriceEditable
                                                                      : rules.drugPriceEditable;
    // Item lines (category "1") cannot change prescription type or usage.
    if (category == QLatin1String("1") && oneOf(field, {"处方类型", "用法"}))
        return false;
    // The report cell is editable only on an item row that names a non-zero report.
    if (sameField(field, "report")) {
        const QString report = entryVal(grid, "reportid", row);
        return RowHasItem(grid, row) && !report.isEmpty() && report != QLatin1String("0");
    }
    // Grids other than the new-advice grid allow every remaining field.
    if (!rules.newAdvice)
        return true;
    if (sameField(field, "名称"))
        return !entryVal(grid, "嘱托name", row).isEmpty() &&
               !entryVal(grid, "处方类型", row).isEmpty();
    const bool drug = category == QLatin1String("0");
    // Doses, decoction and footnote apply only to herbal drug lines (type "0"), and the skin test
    // only to western drug lines (type "1").
    if (oneOf(field, {"付数", "煎法", "煎服脚注"}))
        return drug && type == QLatin1String("0");
    if (sameField(field, "皮试"))
        return drug && type == QLatin1String("1");
    return true;
}

// ---- lookups ----

int LookupKindForRow(const TkivInputGrid *grid, int row)
{
    // Gives the lookup kind for a new-advice row. Drug lines with type "0" use kind 1, the herbal
    // kind that bindGrid gives sgCst. Type "1" uses kind 0, the western kind, and any other type
    // uses 3 (all). Item lines use 2, and anything else uses 3.
    const QString category = entryVal(grid, "嘱托id", row);
    const QString type = entryVal(grid, "处方类型code", row);
    if (category == QLatin1String("0"))
        return type == QLatin1String("0") ? 1 : type == QLatin1String("1") ? 0 : 3;
    if (category == QLatin1String("1"))
        return 2;
    return 3;
}

AdviceLookup SetAdviceLookupSql(int lookup, int kind, const AdviceLookupParams &p)
{
    // Every lookup except 9 and 13 uses template key "sg". A number not handled below gives an
    // invalid lookup with no parameters.
    AdviceLookup l;
    l.key = QStringLiteral("sg");
    l.valid = true;
    auto add = [&l](const char *name, const QString &v) {
        l.params.append({QString::fromUtf8(name), v});
    };
    // Kind 1 searches the herbal warehouse and the other drug kinds search the western one.
    const auto dwh = [&p](int k) { return k == 1 ? p.cstDwh : p.wstDwh; };
    switch (lookup) {
    case 0:
        if (kind == 0 || kind == 1) {
            l.appCode = QStringLiteral("adviceItemDrug");
            add("dwhid", dwh(kind));
            if (p.withHold)
                add("WithHoldDhid", QStringLiteral("1"));
            if (p.selfMade != 0)
                add("zzyflag", QString::number(p.selfMade - 1));
            l.hiddenColumns = 13;
        } else if (kind == 2) {
            l.appCode = QStringLiteral("adviceItemFee");
            l.hiddenColumns = 14;
        } else {
            l.appCode = QStringLiteral("adviceItem");
            // Kind 3 searches both warehouses, joined by a comma.
            add("dwhid", p.cstDwh + QLatin1Char(',') + p.wstDwh);
            l.hiddenColumns = 16;
        }
        break;
    case 12:
        l.appCode = QStringLiteral("adviceMemo");
        break;
    case 1:
        // On the new-advice page the department list depends on whether the row is an item line.
        // Elsewhere it depends on whether the kind is 2.
        if (p.newAdvicePage)
            l.appCode =
                p.itemLine ? QStringLiteral("ftreatyrecipedept") : QStringLiteral("adviceWh");
        else
            l.appCode =
                kind == 2 ? QStringLiteral("ftreatyrecipedept") : QStringLiteral("adviceWh");
        break;
    case 2:
        l.appCode = QStringLiteral("adviceJFJZ");
        break;
    case 3: {
        static const char *const types[] = {"1", "0", "2", "0,1,2"};
        l.appCode = QStringLiteral("adviceFrequency");
        // Kind is bounded to 0..3 before it picks the frequency type list, so an out-of-range kind
        // cannot index past the table.
        add("type", QString::fromUtf8(types[qBound(0, kind, 3)]));
        break;
    }
    case 4:
        l.appCode = kind == 0   ? QStringLiteral("adviceYFWST")
                    : kind == 1 ? QStringLiteral("adviceYFCST")
                                : QStringLiteral("adviceYF");
        break;
    case 5:
        l.appCode = QStringLiteral("adviceUnit");
        // A drug id that does not parse is sent as "0".
        add("drugid", RowId(p.drugId) ? QString::number(*RowId(p.drugId)) : QStringLiteral("0"));
        l.hiddenColumns = 3;
        break;
    case 6:
        l.appCode = QStringLiteral("adviceType");
        break;
    case 7:
        l.appCode = QStringLiteral("adviceQX");
        break;
    case 8:
        l.appCode = QStringLiteral("adviceJlUnit");
        break;
    case 9:
        l.appCode = QStringLiteral("adviceDoc");
        l.key = QStringLiteral("bte");
        add("InHospital", QStringLiteral("1"));
        add("usertype", QStringLiteral("3"));
        l.hiddenColumns = 2;
        break;
    case 10:
        l.appCode = QStringLiteral("AdviceZTType");
        // The new-advice page always asks for the combined entrust type 3; other pages send the
        // bounded kind.
        add("type", p.newAdvicePage ? QStringLiteral("3") : QString::number(qBound(0, kind, 3)));
        break;
    case 11:
        l.appCode = QStringLiteral("adviceJF");
        break;
    case 13:
        l.appCode = QStringLiteral("InfusionRate");
        l.key = QStringLiteral("CliDocStation");
        break;
    default:
        l.valid = false;
        return l;
    }
    // Typed text is added as "condition" to every valid lookup; an empty text adds nothing.
    if (!p.typed.isEmpty())
        add("condition", p.typed);
    return l;
}

int LookupForField(const TkivInputGrid *grid, int row, const QString &field)
{
    // The name column searches entrust memos (12) on entrust lines and items (0) on all others.
    if (sameField(field, "名称"))
        return entryVal(grid, "嘱托id", row) == QLatin1String("9") ? 12 : 0;
    static const QList<QPair<const char *, int>> table = {
        {"执行科室", 1},  {"煎服脚注", 2}, {"频次", 3},     {"用法", 4},
        {"单位", 5},      {"处方类型", 6}, {"医嘱期效", 7}, {"剂量单位", 8},
        {"嘱托name", 10}, {"煎法", 11},    {"滴速", 13}};
    for (const auto &[name, lookup] : table)
        if (sameField(field, name))
            return lookup == 5 && !(RowHasItem(grid, row) &&
                                    entryVal(grid, "类型", row, "0") == QLatin1String("0"))
                       ? -1
                       : lookup;
    return -1;
}

QString AdviceLookupSql(TQelForm *form, const AdviceLookup &l)
{
    if (!l.valid || !form)
        return QString();
    // Gives an empty string for an invalid lookup, without a form, or when the template yields
    // nothing. Callers treat empty as "leave the editor as it is".
    return qel::sql::TemplateSql(l.appCode, l.key, l.params).value_or(QString());
}

// ---- groups ----

bool CheckGroupRules(TQelForm *form, TkivInputGrid *grid)
{
    // Checks every checked item row against the first checked drug row (the anchor). Errors from
    // earlier checks are cleared first, so only this run's offences are shown.
    grid->ClearError();
    int anchor = 0, firstBad = 0;
    QStringList errors;
    auto offence = [&](int row, const char *field, const char *text) {
        int col = grid->GetFieldCol(QString::fromUtf8(field));
        // A field with no column of its own marks the name column instead.
        if (col < 0)
            col = grid->GetFieldCol(QStringLiteral("名称"));
        if (col >= 0)
            grid->SetError(true, QString::fromUtf8(text), col, row);
        // Each message starts with its row number; all are joined by "\r" and shown together at
        // the end.
        errors << QStringLiteral("第%1行：").arg(row) + QString::fromUtf8(text);
        if (!firstBad) {
            firstBad = row;
            // Only the first offending cell is passed to SetVisible.
            if (col >= 0)
                grid->SetVisible(col, row, false, false);
        }
    };
    for (int row = 1; row <= lastUsed(grid); ++row) {
        if (!grid->GetChecked(row) || !RowHasItem(grid, row))
            continue;
        if (entryVal(grid, "类型", row) == QLatin1String("1")) {
            // Fee items cannot be grouped; such a row is reported and never becomes the anchor.
            offence(row, "名称", "项目不能参与成组");
            continue;
        }
        if (!anchor) {
            anchor = row;
            continue;
        }
        // The rules form an else-if chain, so each row reports at most one offence. The order is
        // duplicate drug, then order kind, then prescription type, then type.
        if (entryVal(grid, "itemid", row) == entryVal(grid, "itemid", anchor) &&
            entryVal(grid, "类型", row) == entryVal(grid, "类型", anchor))
            offence(row, "名称", "同一组不能有重复的药品");
        else if (entryVal(grid, "医嘱期效code", row) != entryVal(grid, "医嘱期效code", anchor))
            offence(row, "医嘱期效", "医嘱期效不同不能成组");
        else if (entryVal(grid, "处方类型code", row) != entryVal(grid, "处方类型code", anchor))
            offence(row, "处方类型", "处方类型不同不能成组");
        else if (!entryVal(grid, "类型", row).isEmpty() &&
                 entryVal(grid, "类型", row) != entryVal(grid, "类型", anchor))
            offence(row, "类型", "类型不同不能成组");
    }
    if (errors.isEmpty())
        return true;
    // Without a form the errors are still marked in the grid, and false is still returned.
    if (form)
        form->ShowFormErrors(errors.join(QStringLiteral("\r")));
    return false;
}

bool GroupFormingMerge(const TkivInputGrid *grid, int head, int row, bool herbal)
{
    // A row can join a group when it holds an item, or when it is an entrust line with text.
    auto belongs = [grid](int r) {
        return RowHasItem(grid, r) || (entryVal(grid, "嘱托id", r) == QLatin1String("9") &&
                                       !entryVal(grid, "名称", r).isEmpty());
    };
    if (!belongs(head) || !belongs(row))
        return false;
    // Herbal rows join whenever both belong; western rows must also both be checked.
    return herbal || (grid->GetChecked(head) && grid->GetChecked(row));
}

bool FormOrderGroup(TQelForm *form, TkivInputGrid *grid, bool herbal)
{
    const auto same = [herbal](TkivInputGrid *g, int head, int row) {
        return GroupFormingMerge(g, head, row, herbal);
    };
    if (!herbal) {
        // Western grids are validated first; a single checked row is ungrouped instead of grouped.
        if (!CheckGroupRules(form, grid))
            return false;
        if (UngroupSingleChecked(grid))
            return true;
        // The checked rows are gathered before runs are found, because forEachRun only joins
        // consecutive rows.
        GatherCheckedRows(grid, QStringLiteral("itemid"), QStringLiteral("sflag"));
        forEachRun(grid, 1, lastUsed(grid), same, [grid](int a, int b) {
            MarkGroupRun(grid, 0, QString(), a, GroupMark::Merge, b);
        });
    }
    // Name columns merge, and their code columns take the first row's value. "频次" starts a new
    // group mark, so the group is numbered from it.
    static const QList<QPair<const char *, GroupMark>> marks = {
        {"频次", GroupMark::MergeNewGroup},
        {"频次ID", GroupMark::CopyFirst},
        {"用法", GroupMark::Merge},
        {"用法code", GroupMark::CopyFirst},
        {"开始时间", GroupMark::Merge},
        {"执行科室", GroupMark::Merge},
        {"执行科室ID", GroupMark::CopyFirst},
        {"医嘱期效", GroupMark::Merge},
        {"医嘱期效code", GroupMark::CopyFirst},
        {"付数", GroupMark::Merge},
        {"煎法", GroupMark::Merge},
        {"煎法code", GroupMark::CopyFirst}};
    for (const auto &[field, kind] : marks)
        MarkGroupRuns(grid, QString::fromUtf8(field), kind, 0, 0, 0, same);
    // Checks are cleared on every used row once grouping is done.
    for (int row = 1; row <= lastUsed(grid); ++row)
        grid->SetChecked(false, row, false);
    return true;
}

void RemarkOrderGroups(TkivInputGrid *grid, bool herbal, int lastRow, int firstRow)
{
    // An empty or reversed range means the whole grid: rows 1 to the last used.
    if (firstRow >= lastRow)
        firstRow = lastRow = 0;
    const int first = firstRow == 0 ? 1 : firstRow;
    const int last = lastRow == 0 ? lastUsed(grid) : lastRow;
    // Rows belong together when both hold items and share the same non-empty "groupno".
    const auto same = [](TkivInputGrid *g, int head, int row) {
        const QString a = entryVal(g, "groupno", head);
        return RowHasItem(g, head) && RowHasItem(g, row) && !a.isEmpty() &&
               a == entryVal(g, "groupno", row);
    };
    // Herbal grids skip the column-0 merge and only re-merge the group columns.
    if (!herbal)
        forEachRun(grid, first, last, same, [grid](int a, int b) {
            MarkGroupRun(grid, 0, QString(), a, GroupMark::Merge, b);
        });
    for (const char *field : {"频次", "用法", "开始时间", "执行科室", "医嘱期效", "煎法", "付数"})
        MarkGroupRuns(grid, QString::fromUtf8(field), GroupMark::MergeNewGroup, last, first, 0,
                      same);
    for (int row = 1; row <= lastUsed(grid); ++row)
        grid->SetChecked(false, row, false);
}

void DissolveOrderGroups(TkivInputGrid *grid)
{
    // Only checked rows are split; each leaves with "groupno" "0" and unchecked.
    for (int row = 1; row <= lastUsed(grid); ++row) {
        if (!grid->GetChecked(row))
            continue;
        grid->UnMergeCell(0, row);
        for (const char *field : kGroupColumns) {
            const int col = grid->GetFieldCol(QString::fromUtf8(field));
            if (col >= 0)
                grid->UnMergeCell(col, row);
        }
        grid->SetChecked(false, row, false);
        setEntry(grid, "groupno", QStringLiteral("0"), row);
    }
}

// ---- tools ----

bool FillColumnDown(TkivInputGrid *grid)
{
    const int row = grid->Row();
    // Works only on a data row and only for the listed columns; the list is tested as a substring
    // of a comma-joined string.
    if (row < 1)
        return false;
    const QString field = grid->GetFieldName(grid->Col());
    static const QString list =
        QStringLiteral("医嘱期效,数量,剂量,执行科室,频次,用法,开始时间,处方类型,煎服脚注");
    if (field.isEmpty() || !list.contains(field))
        return false;
    QString companion;
    // Name columns with a code copy "<field>code" alongside; department and frequency copy
    // "<field>ID".
    if (QStringLiteral("医嘱期效,用法,处方类型,煎服脚注").contains(field))
        companion = field + QStringLiteral("code");
    else if (QStringLiteral("执行科室,频次").contains(field))
        companion = field + QStringLiteral("ID");
    const QString value = grid->GetValue(field, QString(), row);
    const QString companionValue =
        companion.isEmpty() ? QString() : grid->GetValue(companion, QString(), row);
    // Copies go to every item row from row 2 to the last used, skipping the current row.
    for (int r = 2; r <= lastUsed(grid); ++r) {
        if (r == row || !RowHasItem(grid, r))
            continue;
        grid->SetValue(field, value, r);
        if (!companion.isEmpty())
            grid->SetValue(companion, companionValue, r);
    }
    return true;
}

void MultiplyOrderRows(TkivInputGrid *grid, int factor)
{
    // Each row's quantity is saved once as "原数量" (while that is "0" or empty). Repeated
    // multiplication scales from it instead of compounding: with quantity 2, factor 3 gives 6, and
    // a later factor 2 gives 4, not 12.
    for (int row = 1; row <= lastUsed(grid); ++row) {
        if (entryVal(grid, "原数量", row, "0") == QLatin1String("0"))
            setEntry(grid, "原数量", entryVal(grid, "数量", row, "0"), row);
    }
    for (int row = 1; row <= lastUsed(grid); ++row) {
        if (!RowHasItem(grid, row))
            continue;
        // Doses are multiplied from their current value on every call.
        setEntry(grid, "付数",
                 QString::number(factor * StrToIntDef(entryVal(grid, "付数", row, "0"), 0)), row);
        Currency original, price;
        Currency::tryParse(entryVal(grid, "原数量", row, "0"), original);
        // A row with no saved quantity keeps its quantity and amount.
        if (original == Currency())
            continue;
        Currency::tryParse(entryVal(grid, "单价", row, "0"), price);
        setEntry(grid, "数量", (original * factor).toString(), row);
        // The amount is the saved quantity times the factor times the price, formatted "0.00".
        setEntry(grid, "金额", FormatCurr(QStringLiteral("0.00"), original * factor * price), row);
    }
}

int ItemRowCount(const TkivInputGrid *grid)
{
    int n = 0;
    for (int row = 1; row <= lastUsed(grid); ++row)
        n += RowHasItem(grid, row) ? 1 : 0;
    return n;
}

QList<QMap<QString, QString>> EntryGridLines(const TkivInputGrid *grid)
{
    QList<QMap<QString, QString>> out;
    for (int row = 1; row <= lastUsed(grid); ++row) {
        // Item rows and entrust lines with text become lines; empty rows are skipped.
        const bool entrust = entryVal(grid, "嘱托id", row) == QLatin1String("9") &&
                             !entryVal(grid, "名称", row).isEmpty();
        if (!RowHasItem(grid, row) && !entrust)
            continue;
        TStringList values;
        grid->GetValueList(values, row);
        QMap<QString, QString> line;
        for (int i = 0; i < values.Count(); ++i)
            line.insert(values.Names(i), values.ValueFromIndex(i));
        // "_row" keeps each line's grid row, so a caller can map a line back to its cell.
        line.insert(QStringLiteral("_row"), QString::number(row));
        out << line;
    }
    return out;
}

// ---- the window's binding ----

TDocOrderEntry::TDocOrderEntry(TfIhpDocView *view) : QObject(view), m_view(view)
{
    // The header widgets are built before the grids are bound, so the grid handlers can read the
    // herbal doses box.
    buildHeader();
    for (TkivInputGrid *g : entryGrids())
        bindGrid(g);
    hintTimer = new TTimer(this);
    hintTimer->setInterval(300);
    // The handler stops the timer, so each hover restart shows the hint once, 300 ms after the
    // mouse last moved.
    hintTimer->OnTimer = [this] {
        hintTimer->stop();
        showNameCellHint();
    };
}

TDocOrderEntry::~TDocOrderEntry() = default;

QList<TkivInputGrid *> TDocOrderEntry::entryGrids() const
{
    // The order of the grids is western, herbal, all and new advice; bindGrid and the hover filter
    // use this list.
    return {m_view->sgWST(), m_view->sgCst(), m_view->sgAll(), m_view->sgNewAdvice()};
}

bool TDocOrderEntry::isHerbal(const TkivInputGrid *g) const
{
    // Only the herbal grid counts as herbal; new-advice herbal rows are told apart by their
    // prescription type.
    return g == m_view->sgCst();
}

OrderEntryParams TDocOrderEntry::params() const
{
    OrderEntryParams p;
    p.form = m_view;
    TqelParam *s = GetQelParam();
    // Flow parameters are read on every call, and both default to 0 without a session parameter
    // object.
    p.flow16 = s ? s->GetFlowParam(qel::params::kFlowQuantityNotByFrequency, 0) : 0;
    p.flow44 = s ? s->GetFlowParam(qel::params::kFlowRoundQuantity, 0) : 0;
    if (auto *fs = qobject_cast<QLineEdit *>(edtZyFs))
        p.herbalDoses = fs->text();
    return p;
}

QString TDocOrderEntry::serverNow() const
{
    // "nn" is minutes in this format, giving the grids' start-time text.
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), Now());
}

void TDocOrderEntry::buildHeader()
{
    QWidget *doc = m_view->pnlDoc;
    auto *row = qobject_cast<QHBoxLayout *>(doc->layout());
    // Each box gets a caption label before it when the panel has a horizontal layout; without one
    // the widgets are created but not laid out.
    auto box = [&](const char *name, const char *caption) {
        if (row)
            row->addWidget(new QLabel(QString::fromUtf8(caption), doc));
        auto *e = new TkivButtonedEdit(doc);
        e->setObjectName(QLatin1String(name));
        e->QelHideColCount = 1;
        e->QelShowTitle = true;
        e->QelInputPara()->setQelShowIndex(2);
        e->QelInputPara()->DataIndex = 0;
        if (row)
            row->addWidget(e);
        return e;
    };
    btnEntrust = box("btnEntrust", "嘱托：");
    btnZyFrequency = box("btnZyFrequency", "频次：");
    btnZyUsage = box("btnZyUsage", "用法：");
    btnZyFriedFrance = box("btnZyFriedFrance", "煎法：");
    if (row)
        row->addWidget(new QLabel(QStringLiteral("付数："), doc));
    // A TkivEdit is used so the doses box can be marked in error like a grid cell.
    auto *fs = new TkivEdit(doc); // can be marked in error
    fs->setObjectName(QStringLiteral("edtZyFs"));
    fs->setMaximumWidth(50);
    edtZyFs = fs;
    if (row)
        row->addWidget(fs);
    btnZyCk = box("btnZyCk", "仓库：");
    rcstsflag = new QComboBox(doc);
    rcstsflag->setObjectName(QStringLiteral("rcstsflag"));
    rcstsflag->addItems({QStringLiteral("长期"), QStringLiteral("临时")});
    dtcststarttime = new QDateTimeEdit(doc);
    dtcststarttime->setObjectName(QStringLiteral("dtcststarttime"));
    dtcststarttime->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (row) {
        row->addWidget(rcstsflag);
        row->addWidget(new QLabel(QStringLiteral("开始时间："), doc));
        row->addWidget(dtcststarttime);
    }
    dtcststarttime->setDateTime(NowQ());
    // The herbal header belongs to the herbal page; the doctor box stays on every page.
    // Guarded: the tab control may switch pages while the window's children are freed.
    const QList<QPointer<QWidget>> herbalOnly = [doc, this] {
        QList<QPointer<QWidget>> out;
        bool after = false;
        // Every widget from the frequency box onward is herbal-only except the self-made hint.
        // Widgets before it, such as the entrust box, stay on every page.
        for (int i = 0; doc->layout() && i < doc->layout()->count(); ++i) {
            QWidget *w = doc->layout()->itemAt(i)->widget();
            if (w == btnZyFrequency)
                after = true;
            if (after && w && w->objectName() != QLatin1String("lblZZYHint"))
                out << w;
        }
        // Its caption was added just before the frequency box.
        const int at = doc->layout()->indexOf(btnZyFrequency);
        if (at > 0)
            if (QWidget *caption = doc->layout()->itemAt(at - 1)->widget())
                out << caption;
        return out;
    }();
    const QPointer<QLabel> hint = lblZZYHint;
    const auto showHeader = [this, herbalOnly, hint](int page) {
        // Every page switch ends the self-made filter.
        m_izzyflag = 0;
        if (hint)
            hint->setVisible(false);
        const bool herbal = page == TfIhpDocView::pgCst;
        for (const QPointer<QWidget> &w : herbalOnly)
            if (w)
                w->setVisible(herbal);
    };
    connect(m_view->PC, &QTabWidget::currentChanged, this, showHeader);
    showHeader(m_view->PC->currentIndex());
    connect(rcstsflag, &QComboBox::activated, this, [this](int index) {
        TkivInputGrid *g = m_view->sgCst();
        for (int r = 1; r <= lastUsed(g); ++r) {
            // Rows after the last filled line are left empty so no kind is written into blank
            // rows. Index 0 writes "长" and 1 writes "临", matching the combo's two items.
            if (lastLineRow(g) < r)
                break; // rows after the last line stay empty
            setEntry(g, "医嘱期效code", QString::number(index), r);
            setEntry(g, "医嘱期效", index == 0 ? QStringLiteral("长") : QStringLiteral("临"), r);
        }
    });
    connect(dtcststarttime, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &at) {
        TkivInputGrid *g = m_view->sgCst();
        // A changed header start time goes into every herbal row up to the last line.
        for (int r = 1; r <= lastLineRow(g); ++r)
            setEntry(g, "开始时间", at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), r);
    });
    // The current warehouse is remembered so a refused change can restore the box text.
    m_prevCkId = m_view->m_sCstDwhid;
    m_prevCkName = m_view->m_sCstDwhName;
    lblZZYHint = new QLabel(doc);
    lblZZYHint->setObjectName(QStringLiteral("lblZZYHint"));
    lblZZYHint->setVisible(false);
    if (row)
        row->addWidget(lblZZYHint);
    struct HeaderBox {
        TkivButtonedEdit *edit;
        const char *app;
        const char *stype;
    };
    for (const HeaderBox &h :
         {HeaderBox{btnZyFrequency, "Frequency", "0"}, HeaderBox{btnZyUsage, "Usage", "0"},
          HeaderBox{btnZyFriedFrance, "FriedFrance", "1"}, HeaderBox{btnZyCk, "ExeDept", "0"}}) {
        TkivButtonedEdit *e = h.edit;
        const QString app = QString::fromUtf8(h.app), stype = QString::fromUtf8(h.stype);
        // Each header box fills its list from an IhpDocStation template. A button click sends no
        // condition (the full list) and typing sends the text. stype is "1" for decoction and "0"
        // for the others.
        e->OnQelSetDataSQL = [this, e, app, stype](QObject *, QString &sql) {
            AdviceLookup l;
            l.valid = true;
            l.appCode = app;
            l.key = QStringLiteral("IhpDocStation");
            l.params = {
                {QStringLiteral("condition"), e->QelButtonClicking() ? QString() : e->text()},
                {QStringLiteral("SearchType"),
                 TqelParam::getLocalParam(QStringLiteral("SearchType"), QStringLiteral("0"))},
                {QStringLiteral("stype"), stype}};
            sql = AdviceLookupSql(m_view, l);
        };
        e->Loaded();
    }
    // Shown without a lookup round trip; the chosen id is kept in m_sCstDwhid.
    btnZyCk->setText(m_view->m_sCstDwhName);
    // A choice in one box goes into that box's pair of every herbal row with an item.
    struct HeaderPair {
        TkivButtonedEdit *box;
        const char *name, *code;
    };
    for (const HeaderPair &h :
         {HeaderPair{btnZyFrequency, "频次", "频次ID"}, HeaderPair{btnZyUsage, "用法", "用法code"},
          HeaderPair{btnZyFriedFrance, "煎法", "煎法code"}})
        h.box->OnQelSelected = [this, h](QObject *) {
            TkivInputGrid *g = m_view->sgCst();
            for (int r = 1; r <= lastUsed(g); ++r) {
                if (!RowHasItem(g, r))
                    continue;
                setEntry(g, h.name, h.box->text(), r);
                setEntry(g, h.code, h.box->QelValue(), r);
            }
        };
    btnZyCk->OnQelSelected = [this](QObject *) {
        chooseHerbalWarehouse(btnZyCk->QelValue(), btnZyCk->text());
    };
    // Changing the header doses recomputes every herbal item row by the herbal rule, with an empty
    // dose counted as "1", and then the fee sums.
    connect(fs, &QLineEdit::editingFinished, this, [this] {
        TkivInputGrid *g = m_view->sgCst();
        for (int r = 1; r <= lastUsed(g); ++r) {
            if (!RowHasItem(g, r) || entryVal(g, "嘱托id", r) == QLatin1String("9"))
                continue;
            CalcQuantityByDose(params(), g, r, true, entryVal(g, "剂量", r, "1"),
                               entryVal(g, "频次ID", r));
        }
        sumWholeSGFee();
    });

    // Fee classes: the text box and the two captions beside SGFeeClass.
    if (auto *bottom = qobject_cast<QHBoxLayout *>(m_view->pnlBottom->layout())) {
        // The fee caption is found by its text, so renaming that label leaves lblFeeCaption empty
        // and its update skipped.
        for (QLabel *l : m_view->pnlBottom->findChildren<QLabel *>())
            if (l->text() == QStringLiteral("费用种类："))
                lblFeeCaption = l;
        rFeeClass = new QPlainTextEdit(m_view->pnlBottom);
        rFeeClass->setObjectName(QStringLiteral("rFeeClass"));
        rFeeClass->setReadOnly(true);
        rFeeClass->setMaximumHeight(70);
        bottom->addWidget(rFeeClass, 1);
        lblTotal = new QLabel(QStringLiteral("合计：0.00"), m_view->pnlBottom);
        lblTotal->setObjectName(QStringLiteral("lblTotal"));
        bottom->addWidget(lblTotal);
    }

    // Multiplier panel.
    pnlTimes = new QWidget(m_view);
    pnlTimes->setObjectName(QStringLiteral("pnlTimes"));
    auto *tl = new QHBoxLayout(pnlTimes);
    tl->addWidget(new QLabel(QStringLiteral("处方项目药品倍数："), pnlTimes));
    spenum = new QSpinBox(pnlTimes);
    spenum->setObjectName(QStringLiteral("spenum"));
    // The factor ranges from -99 to 99; multiply treats a negative factor differently per grid.
    spenum->setRange(-99, 99);
    spenum->setValue(1);
    tl->addWidget(spenum);
    auto *ok = new QPushButton(QStringLiteral("确定"), pnlTimes);
    auto *cancel = new QPushButton(QStringLiteral("取消"), pnlTimes);
    ok->setObjectName(QStringLiteral("btnTimesOK"));
    tl->addWidget(ok);
    tl->addWidget(cancel);
    pnlTimes->setVisible(false);
    connect(ok, &QPushButton::clicked, this, [this] { multiply(spenum->value()); });
    connect(cancel, &QPushButton::clicked, pnlTimes, &QWidget::hide);

    // Actions.
    auto action = [this](const char *name, const char *caption, const QKeySequence &key,
                         std::function<void()> run) {
        auto *a = new QAction(QString::fromUtf8(caption), m_view);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            // Shortcuts are added to the view with widget-with-children context, so they work only
            // while focus is inside the view.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            m_view->addAction(a);
        }
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
        return a;
    };
    act_Ihp_AddRow = action("act_Ihp_AddRow", "增加一行", QKeySequence(Qt::CTRL | Qt::Key_Plus),
                            [this] { addRow(m_view->getEditSG()); });
    act_Ihp_DelRow = action("act_Ihp_DelRow", "删除一行", QKeySequence(Qt::CTRL | Qt::Key_Minus),
                            [this] { deleteRow(m_view->getEditSG()); });
    act_Ihp_DeleteRows = action("act_Ihp_DeleteRows", "删除选中行", {}, [this] {
        if (TkivInputGrid *g = m_view->getEditSG()) {
            // Checked rows are deleted through their item ids, and the sums follow.
            DeleteCheckedRows(g, QStringLiteral("itemid"));
            sumWholeSGFee();
        }
    });
    act_Ihp_FillInDown = action("act_Ihp_FillInDown", "向下填充", {}, [this] { fillDown(); });
    act_Ihp_Mul = action("act_Ihp_Mul", "处方倍数", {}, [this] {
        if (!m_view->getEditSG())
            return;
        pnlTimes->show();
        pnlTimes->raise();
        spenum->setFocus();
        spenum->selectAll();
    });
    act_ihp_zzy =
        action("act_ihp_zzy", "自制药", QKeySequence(Qt::Key_F8), [this] { stepSelfMadeFilter(); });
    auto *f6 = action("act_SGBatchNum", "开始时间向下复制", QKeySequence(Qt::Key_F6),
                      [this] { setSGBatchNum(); });
    Q_UNUSED(f6);
    act_UpToSG = action("act_UpToSG", "添加", QKeySequence(Qt::SHIFT | Qt::Key_Insert), [this] {
        // The add action needs the PickedItem callback to be set; otherwise it does nothing.
        if (PickedItem)
            upToSG(PickedItem());
    });
    act_RetryPrice = m_view->act_ReCalcPrice;
    connect(m_view->act_ReCalcPrice, &QAction::triggered, this, [this] { retryPrice(); });
    // Price recalculation stays disabled when its dialog cannot be lent.
    if (!qel::module::RequireLentDialog(m_view->act_ReCalcPrice, QStringLiteral("TfRetryPrice")))
        m_view->act_ReCalcPrice->setEnabled(false);
    m_view->act_Group->OnExecute = [this](QObject *) { formGroup(); };
    m_view->act_UnGroup->OnExecute = [this](QObject *) { dissolveGroup(); };
    pmEdit = new QMenu(m_view);
    pmEdit->setObjectName(QStringLiteral("pmEdit"));
    QAction *up = pmEdit->addAction(QStringLiteral("上移一行"), this, [this] {
        TkivInputGrid *g = m_view->getEditSG();
        // Moves keep the row within the data rows: up from row 2 onward, down until the row before
        // the last used.
        if (g && g->Row() > 1 && g->Row() <= lastUsed(g))
            g->RowMoveUp(1);
    });
    QAction *down = pmEdit->addAction(QStringLiteral("下移一行"), this, [this] {
        TkivInputGrid *g = m_view->getEditSG();
        if (g && g->Row() >= 1 && g->Row() < lastUsed(g))
            g->RowMoveDown(1);
    });
    pmEdit->addAction(QStringLiteral("插入一行"), this, [this] {
        if (TkivInputGrid *g = m_view->getEditSG(); g && g->Row() >= 1)
            g->InsertRow(g->Row());
    });
    for (QAction *a : {act_Ihp_AddRow, act_Ihp_DelRow, act_Ihp_DeleteRows, act_Ihp_FillInDown,
                       act_Ihp_Mul, act_RetryPrice})
        pmEdit->addAction(a);
    // "编辑" opens the menu; so does a right click on an entry grid.
    if (auto *btnEdit = m_view->findChild<QToolButton *>(QStringLiteral("btnEdit"))) {
        btnEdit->setMenu(pmEdit);
        btnEdit->setPopupMode(QToolButton::InstantPopup);
    }
    for (TkivInputGrid *g : entryGrids()) {
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g, &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint &at) { pmEdit->popup(g->mapToGlobal(at)); });
    }
    connect(pmEdit, &QMenu::aboutToShow, this, [this, up, down] {
        TkivInputGrid *g = m_view->getEditSG();
        // "删除选中行" is shown only when the editing grid has checked rows.
        act_Ihp_DeleteRows->setVisible(g && HasCheckedRows(g));
        // A row inside a merged kind cell of the western grid would leave its group.
        bool merged = false;
        if (g == m_view->sgWST()) {
            TGridRect gr;
            const int col = g->GetFieldCol(QStringLiteral("医嘱期效"));
            // The western grid's current row is in a merged group when its order-kind cell spans
            // more than one row; then the move items are hidden.
            merged = col >= 0 && g->GetMergeCell(col, g->Row(), gr) && gr.Bottom > gr.Top;
        }
        up->setVisible(!merged);
        down->setVisible(!merged);
    });
}

void TDocOrderEntry::bindGrid(TkivInputGrid *g)
{
    const bool herbal = isHerbal(g);
    const bool newAdvice = g == m_view->sgNewAdvice();
    g->OnQelCanEdit = [this, g, newAdvice](QObject *, int col, int row, bool &canEdit) {
        EntryEditRules rules;
        rules.newAdvice = newAdvice;
        TqelParam *s = GetQelParam();
        // Prices are editable only when the fixed-price system parameter is "0"; its default "1"
        // keeps them fixed. The grid's own verdict still has to allow the edit.
        rules.drugPriceEditable = s && s->getSysParam(qel::params::kSysFixedDrugPrices,
                                                      QStringLiteral("1")) == QLatin1String("0");
        rules.feePriceEditable = s && s->getSysParam(qel::params::kSysFixedItemPrices,
                                                     QStringLiteral("1")) == QLatin1String("0");
        canEdit = canEdit && OrderCellEditable(g, row, g->GetFieldName(col), rules);
    };
    g->OnQelInputType = [g](QObject *, TInputType &it, int col, int row) {
        const QString field = g->GetFieldName(col);
        // Start time uses a date-time editor; any field with a lookup uses a search editor.
        if (sameField(field, "开始时间"))
            it = itDateTime;
        else if (LookupForField(g, row, field) >= 0)
            it = itSearch;
    };
    g->OnQelDropDownOpenData = [this, g, newAdvice](QObject *, QWidget *editor, int col, int row) {
        auto *lookup = qobject_cast<TkivButtonedEdit *>(editor);
        if (!lookup)
            return;
        // A column whose dictionary names a template is served by it.
        if (SetLookupSqlFromDict(g, lookup, col) != 0)
            return;
        const int which = LookupForField(g, row, g->GetFieldName(col));
        if (which < 0)
            return;
        // The grid sets the kind: western 0, herbal 1, others 2. On the new-advice grid each row
        // sets its own.
        int kind = g == m_view->sgWST() ? 0 : g == m_view->sgCst() ? 1 : 2;
        if (newAdvice)
            kind = LookupKindForRow(g, row);
        AdviceLookupParams p;
        p.wstDwh = m_view->m_sWstDwhid;
        p.cstDwh = m_view->m_sCstDwhid;
        p.withHold = m_view->m_iCongStock52 == 1;
        p.selfMade = m_izzyflag;
        p.newAdvicePage = newAdvice;
        p.itemLine = entryVal(g, "嘱托id", row) == QLatin1String("1");
        p.drugId = entryVal(g, "itemid", row);
        // Opening by button lists everything, while typed text filters.
        p.typed = lookup->QelButtonClicking() ? QString() : lookup->text();
        const AdviceLookup l = SetAdviceLookupSql(which, kind, p);
        const QString sql = AdviceLookupSql(m_view, l);
        if (sql.isEmpty())
            return; // the editor stays as it was
        // The hidden column count comes from the lookup, so different lists show their own column
        // sets.
        lookup->QelHideColCount = l.hiddenColumns;
        lookup->DataSet()->setSQL(sql);
    };
    g->OnQelEditChange = [this, g](QObject *, QWidget *) {
        ApplyPickedItem(g, g->Row(), g->GetFieldName(g->Col()));
    };
    g->OnQelBeforeEditChange = [g](QObject *, int col, int row, bool &) {
        if (sameField(g->GetFieldName(col), "嘱托name"))
            g->ClearRowCells(row);
    };
    g->OnQelEditorGroupChange = [this, g](QObject *, QWidget *editor, int col, int row) {
        QString text;
        RecalcRowAmounts(params(), g, row, g->GetFieldName(col), &text);
        // A clamped quantity resets the open editor to "1", so the editor matches the cell.
        if (!text.isEmpty())
            if (auto *e = qobject_cast<QLineEdit *>(editor))
                e->setText(text);
        sumWholeSGFee();
    };
    g->OnQelChangeEditCell = [this, g, herbal](QObject *, int col, int, bool &) {
        // Fill-down works on these fields, each written as name_companion. Herbal and new-advice
        // grids also fill decoction and doses.
        QString list =
            QStringLiteral("医嘱期效_code,数量,剂量,执行科室_ID,频次_ID,用法_code,开始时间,"
                           "处方类型_code,煎服脚注_code,");
        if (herbal || g == m_view->sgNewAdvice())
            list += QStringLiteral("煎法_code,付数,");
        list += QStringLiteral("嘱托id,嘱托name");
        FillDownFields f{QStringLiteral("sflag"), QStringLiteral("嘱托id"),
                         QStringLiteral("itemid"), QStringLiteral("处方类型code")};
        FillDownGridColumn(g, list, col, 0, f,
                           [this](TkivInputGrid *grid, const QList<int> &rows, int c) {
                               // Filled rows are recalculated for the filled field before the sums
                               // are refreshed.
                               RecalcFilledRows(params(), grid, rows, grid->GetFieldName(c));
                               sumWholeSGFee();
                           });
        if (herbal)
            RemarkOrderGroups(g, true);
    };
    g->OnQelDrawCell = [g](QObject *, int col, int row, QString &text, QPainter *) {
        // "yyyy-mm-dd hh:nn:ss" is shown as "mm-dd hh:nn".
        if (row >= 1 && text.size() >= 16 && sameField(g->GetFieldName(col), "开始时间"))
            text = text.mid(5, 11);
    };
    g->OnQelEditEnter = [g](QObject *, QWidget *editor) {
        const QString field = g->GetFieldName(g->Col());
        const bool entrust = entryVal(g, "嘱托id", g->Row()) == QLatin1String("9");
        // A name comes from the list, except the free text of an entrust line.
        g->setQelCheckButtonedEdit(sameField(field, "名称") && !entrust);
        if (auto *memo = qobject_cast<QLineEdit *>(editor);
            memo && g->GetCellInputType(g->Col(), g->Row()) == itStringMemo)
            memo->setMaxLength(50);
    };
    g->OnQelButtonClick = [this, g](QObject *, int col, int row) {
        if (sameField(g->GetFieldName(col), "report"))
            OpenItemExamRequest(g, row);
    };
    if (g == m_view->sgWST())
        g->OnQelJumpCell = [g](QObject *, int col, int, bool &jumped) {
            // On the western grid the unit column reports jumped; other columns do not.
            jumped = sameField(g->GetFieldName(col), "单位");
        };
    g->OnQelMergedCell = [this, g](QObject *, const TGridRect &gr) {
        // The merged range's left column names the field, and its top and bottom rows bound the
        // recalculation.
        RecalcMergedRows(params(), g, gr.Top, gr.Bottom, g->GetFieldName(gr.Left));
    };
    g->OnQelEditorKeyUp = [g](QObject *, int &key, Qt::KeyboardModifiers mods) {
        // Ctrl+Enter jumps to the next row's category cell, which starts a new line.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (mods & Qt::ControlModifier)) {
            const int col = g->GetFieldCol(QStringLiteral("嘱托name"));
            if (col >= 0)
                g->GoToCell(col, g->Row() + 1);
        }
    };
    g->OnQelChangedValue = [this, g](QObject *) {
        const QString text =
            GetQelParam()
                ? GetQelParam()->getSqlAppDetailByID(QStringLiteral("fIhpDocView_SGChangedValue"))
                : QString();
        // Values are refreshed only when that application SQL is configured with non-blank text.
        if (!text.trimmed().isEmpty())
            RefreshGridItemValues(m_view, g, QStringLiteral("itemid"), QStringLiteral("类型"),
                                  text);
    };
    // Mouse tracking lets move events arrive without a pressed button; they feed the hover hint.
    g->viewport()->setMouseTracking(true);
    g->viewport()->installEventFilter(this);
}

bool TDocOrderEntry::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseMove) {
        for (TkivInputGrid *g : entryGrids()) {
            if (g->viewport() != watched)
                continue;
            const QPoint at = static_cast<QMouseEvent *>(e)->position().toPoint();
            int col = 0, row = 0;
            // Only moves over a cell start the hint timer; the event is always passed on.
            if (g->MouseToCell(at.x(), at.y(), col, row))
                hoverCell(g, col, row);
        }
    }
    return QObject::eventFilter(watched, e);
}

void TDocOrderEntry::sumWholeSGFee()
{
    QList<TkivInputGrid *> grids{m_view->sgWST(), m_view->sgCst(), m_view->sgAll()};
    // The new-advice grid counts toward the fee classes only in mode 0.
    if (m_view->m_iMZTocalculateType == 0)
        grids << m_view->sgNewAdvice();
    for (TkivInputGrid *g : entryGrids())
        if (g->IsSumBarShown())
            g->SumValue(QStringLiteral("金额"));
    ShowFeeClasses(grids, m_view->SGFeeClass, rFeeClass, lblFeeCaption, lblTotal);
}

void TDocOrderEntry::ApplyPickedItem(TkivInputGrid *g, int row, const QString &field)
{
    if (row < 1)
        return;
    // Kind here is a prescription type code: herbal 0, western 1. The all grid gives -1, and the
    // new-advice grid takes the row's code (-1 when it has none).
    const int kind = g == m_view->sgWST()   ? 1
                     : g == m_view->sgCst() ? 0
                     : g == m_view->sgAll() ? -1
                                            : StrToIntDef(entryVal(g, "处方类型code", row), -1);
    // Nothing is applied before a patient is chosen; focus goes to the patient search.
    if (m_view->m_sInid.isEmpty()) {
        m_view->ShowHintMessage(QStringLiteral("请先选择病人"), true);
        m_view->btnsearch->setFocus();
        return;
    }
    const bool nameColumn = sameField(field, "名称");
    if (entryVal(g, "嘱托id", row) == QLatin1String("9")) {
        if (nameColumn || sameField(field, "嘱托name")) {
            // The next row carries the category, so entrust lines can be written on.
            if (row >= lastLineRow(g)) {
                const int next = row + 1;
                if (next > lastUsed(g))
                    g->InsertRow(-2);
                setEntry(g, "嘱托id", entryVal(g, "嘱托id", row), next);
                setEntry(g, "嘱托name", entryVal(g, "嘱托name", row), next);
            }
            const QString above = row > 1 ? entryVal(g, "开始时间", row - 1) : QString();
            // The start time follows the row above, and is the current time on the first row or
            // when the row above is empty.
            setEntry(g, "开始时间", above.isEmpty() ? serverNow() : above, row);
            if (kind == 0 || kind == 1) {
                setEntry(g, "处方类型", kind == 0 ? QStringLiteral("中药") : QStringLiteral("西药"),
                         row);
                setEntry(g, "处方类型code", QString::number(kind), row);
            }
            if (isHerbal(g))
                RemarkOrderGroups(g, true);
        }
        sumWholeSGFee();
        return;
    }
    // Any "类型" other than "0" is a fee item and sets the row's category to item ("1"); drugs get
    // "0".
    const bool fee = entryVal(g, "类型", row, "0") != QLatin1String("0");
    setEntry(g, "嘱托id", fee ? QStringLiteral("1") : QStringLiteral("0"), row);
    setEntry(g, "嘱托name", fee ? QStringLiteral("项目") : QStringLiteral("药品"), row);
    ShowItemMemo(g, row);
    if (nameColumn) {
        auto setType = [g, row](int t) {
            setEntry(g, "处方类型", t == 0 ? QStringLiteral("中药") : QStringLiteral("西药"), row);
            setEntry(g, "处方类型code", QString::number(t), row);
        };
        if (kind == 0 || kind == 1) {
            setType(kind);
        } else if (kind == -1 && !fee) {
            const QString dept = entryVal(g, "执行科室ID", row);
            const bool wst = dept == m_view->m_sWstDwhid, cst = dept == m_view->m_sCstDwhid;
            if (wst && !cst)
                setType(1);
            else if (cst && !wst)
                setType(0);
            else if (row > 1)
                setType(StrToIntDef(entryVal(g, "处方类型code", row - 1), 1));
        }
        if (fee) {
            ApplyItemDepartment(g, row);
            // An item is given once unless the doctor says otherwise; its amount follows.
            Currency qt;
            Currency::tryParse(entryVal(g, "数量", row), qt);
            // An item's empty or zero quantity becomes 1 before its amount is computed.
            if (qt == Currency())
                setEntry(g, "数量", QStringLiteral("1"), row);
            SetRowAmount(g, row);
        } else {
            ApplyDefaultUsage(g, row);
            const bool herbalType = entryVal(g, "处方类型code", row) == QLatin1String("0");
            // A drug's execution department is the warehouse of its prescription type.
            setEntry(g, "执行科室ID", herbalType ? m_view->m_sCstDwhid : m_view->m_sWstDwhid, row);
            setEntry(g, "执行科室", herbalType ? m_view->m_sCstDwhName : m_view->m_sWstDwhName,
                     row);
        }
        if (kind == 0)
            setEntry(g, "皮试", QStringLiteral("0"), row);
        const QString aboveKind = row > 1 ? entryVal(g, "医嘱期效code", row - 1) : QString();
        const QString aboveStart = row > 1 ? entryVal(g, "开始时间", row - 1) : QString();
        // Order kind is copied from the row above; without one it is long-term, code "0" and name
        // "长".
        setEntry(g, "医嘱期效code", aboveKind.isEmpty() ? QStringLiteral("0") : aboveKind, row);
        setEntry(g, "医嘱期效",
                 aboveKind.isEmpty() ? QStringLiteral("长")
                                     : entryVal(g, "医嘱期效", row - 1, "长"),
                 row);
        setEntry(g, "开始时间", aboveStart.isEmpty() ? serverNow() : aboveStart, row);
        // When this is the last line, the next row is prepared with the same category and
        // prescription type. A herbal row also takes the header's frequency, usage, decoction and
        // warehouse.
        if (row >= lastLineRow(g)) {
            const int next = row + 1;
            if (next > lastUsed(g))
                g->InsertRow(-2);
            for (const char *f : {"嘱托id", "嘱托name", "处方类型", "处方类型code"})
                setEntry(g, f, entryVal(g, f, row), next);
            if (isHerbal(g))
                applyZyHeader(row);
        }
    }
    if (sameField(field, "单位"))
        CalcQuantityByDose(params(), g, row, false, entryVal(g, "剂量", row),
                           entryVal(g, "频次ID", row));
    sumWholeSGFee();
}

bool TDocOrderEntry::OpenItemExamRequest(TkivInputGrid *g, int row)
{
    if (!RowId(m_view->m_sPatientID)) {
        m_view->ShowHintMessage(QStringLiteral("请先选择病人"), true);
        return false;
    }
    if (!RowHasItem(g, row)) {
        m_view->ShowHintMessage(QStringLiteral("请先选择项目"), true);
        return false;
    }
    // The request names its line: an unsaved line takes the id its save will write.
    if (RowId(entryVal(g, "id", row)).value_or(0) == 0)
        if (TAppPara *para = GetAppPara())
            setEntry(g, "id", QString::number(para->GetKeyID()), row);
    return m_view->OpenExamRequest(entryVal(g, "id", row), entryVal(g, "itemid", row));
}

void TDocOrderEntry::ApplyDefaultUsage(TkivInputGrid *g, int row)
{
    const bool herbal = isHerbal(g);
    const int rule = m_view->m_iMZDefaultType;
    const bool herbalType = entryVal(g, "处方类型code", row) == QLatin1String("0");
    // Rule 0 copies usage, frequency, footnote and skin test from the row above. Non-herbal grids
    // also copy decoction. The first row gets nothing.
    if (rule == 0) {
        if (row < 2)
            return;
        QList<const char *> fields = {"用法code",     "用法",     "频次ID", "频次",
                                      "煎服脚注code", "煎服脚注", "皮试"};
        if (!herbal)
            fields << "煎法code"
                   << "煎法";
        for (const char *f : fields)
            setEntry(g, f, entryVal(g, f, row - 1), row);
        CalcQuantityByDose(params(), g, row, herbalType, entryVal(g, "剂量", row),
                           entryVal(g, "频次ID", row));
        return;
    }
    const auto drug = RowId(entryVal(g, "itemid", row));
    TqelParam *s = GetQelParam();
    if (!drug || !s)
        return;
    // Rule 1 looks up defaults by drug alone. Other rules look up by drug and operator, and
    // outside the new-advice grid also by line type.
    if (rule == 1) {
        if (!s->setSqlAppCode(QStringLiteral("fmIhp"), QStringLiteral("DrugUsage")))
            return;
        s->qelResSql()->AddParam(QStringLiteral("DrugID"), QString::number(*drug), qelStrQuoted);
    } else {
        if (!s->setSqlAppCode(QStringLiteral("fmIhp"), QStringLiteral("OptUsage")))
            return;
        s->qelResSql()->AddParam(QStringLiteral("drugid"), QString::number(*drug), qelStrQuoted);
        s->qelResSql()->AddParam(QStringLiteral("opterID"), s->m_opterID, qelStrQuoted);
        if (g != m_view->sgNewAdvice())
            s->qelResSql()->AddParam(QStringLiteral("stType"), entryVal(g, "类型", row, "0"),
                                     qelStrQuoted);
    }
    TADOQuery q;
    if (!m_view->OpenSQL(s->qelResSql()->getsql(), &q) || q.Eof())
        return;
    // The herbal grid keeps its usage and frequency, which the header sets. Western type rows read
    // "wayid/wayname", other types "usage/usagename".
    if (!herbal) {
        const bool western = entryVal(g, "处方类型code", row) == QLatin1String("1");
        setEntry(g, "用法code", qel::sql::FieldText(q, western ? "wayid" : "usage"), row);
        setEntry(g, "用法", qel::sql::FieldText(q, western ? "wayname" : "usagename"), row);
        setEntry(g, "频次ID", qel::sql::FieldText(q, "frequencyid"), row);
        setEntry(g, "频次", qel::sql::FieldText(q, "frename"), row);
    }
    setEntry(g, "煎服脚注code", qel::sql::FieldText(q, "footnote"), row);
    setEntry(g, "煎服脚注", qel::sql::FieldText(q, "jfjzname"), row);
    setEntry(g, "剂量", qel::sql::FieldText(q, "dosage"), row);
    setEntry(g, "剂量单位code", qel::sql::FieldText(q, "dosagecode"), row);
    setEntry(g, "剂量单位", qel::sql::FieldText(q, "dosagename"), row);
    setEntry(g, "皮试", qel::sql::FieldText(q, "skintestflag"), row);
    // The quantity follows the default dose just written.
    CalcQuantityByDose(params(), g, row, herbalType, entryVal(g, "剂量", row),
                       entryVal(g, "频次ID", row));
}

void TDocOrderEntry::ApplyItemDepartment(TkivInputGrid *g, int row)
{
    const auto item = RowId(entryVal(g, "itemid", row));
    if (!item)
        return;
    TADOQuery q;
    if (!m_view->OpenSQL(QStringLiteral("select technoloyflag from T_Bas_Fee_Dict where id = ") +
                             QString::number(*item),
                         &q) ||
        q.Eof())
        return;
    const int flag = StrToIntDef(qel::sql::FieldText(q, "technoloyflag"), 0);
    QString id, name, hint;
    // Flag 1 uses the first department linked to the fee item, 2 the prescribing department and 3
    // the operator's department. Any other flag leaves the department empty.
    switch (flag) {
    case 1: {
        hint = QStringLiteral(" 该项目执行要求：由指定科室执行");
        TADOQuery d;
        if (m_view->OpenSQL(QStringLiteral("select top 1 d.id, d.name from T_Bas_Fee_Dept f join "
                                           "T_Bas_Dept d on d.id = f.deptid where f.feeid = ") +
                                QString::number(*item),
                            &d) &&
            !d.Eof()) {
            id = qel::sql::FieldText(d, "id");
            name = qel::sql::FieldText(d, "name");
        }
        break;
    }
    case 2:
        hint = QStringLiteral(" 该项目执行要求：由处方科室执行");
        id = m_view->m_Deptid;
        name = m_view->m_DeptName;
        break;
    case 3: {
        hint = QStringLiteral(" 该项目执行要求：操作员所在科室");
        TqelParam *s = GetQelParam();
        id = s ? s->m_deptID : QString();
        name = s ? s->m_deptName : QString();
        break;
    }
    default:
        hint = QStringLiteral(" 该项目执行要求：不跟踪执行叮嘱");
        break;
    }
    setEntry(g, "执行科室ID", id, row);
    setEntry(g, "执行科室", name, row);
    // Status panel 1 shows the configured hint followed by the item's execution rule.
    m_view->SB->setPanelText(1, m_view->m_sCfgHint + hint);
}

void TDocOrderEntry::ShowItemMemo(TkivInputGrid *g, int row)
{
    auto *memo = m_view->findChild<QTextEdit *>(QStringLiteral("rdtMemo"));
    const auto item = RowId(entryVal(g, "itemid", row));
    TqelParam *s = GetQelParam();
    if (!memo || !item || !s)
        return;
    const bool fee = entryVal(g, "类型", row, "0") == QLatin1String("1");
    QString text = entryVal(g, "DicMemo", row), ps = entryVal(g, "PsRecord", row);
    // Dictionary and skin-test texts are cached in the row's "DicMemo" and "PsRecord" cells, so
    // each is queried once per row.
    if (text.isEmpty() && s->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("DrugItemMemo"))) {
        s->qelResSql()->AddParam(QStringLiteral("type"),
                                 fee ? QStringLiteral("1") : QStringLiteral("0"), qelStrQuoted);
        s->qelResSql()->AddParam(QStringLiteral("itemid"), QString::number(*item), qelStrQuoted);
        TADOQuery q;
        if (m_view->OpenSQL(s->qelResSql()->getsql(), &q) && !q.Eof())
            text = qel::sql::FieldText(q, "name") + QStringLiteral("：") +
                   qel::sql::FieldText(q, "memo");
        // An empty or missing memo becomes the "no description" text for items or drugs, and that
        // text is cached as well.
        if (q.Eof() || qel::sql::FieldText(q, "memo").isEmpty())
            text = fee ? QStringLiteral("(项目字典里暂无此说明)")
                       : QStringLiteral("(药品字典里暂无此说明)");
        setEntry(g, "DicMemo", text, row);
    }
    // Skin-test records are looked up only with a valid patient id.
    if (ps.isEmpty() && RowId(m_view->m_sPatientID) &&
        s->setSqlAppCode(QStringLiteral("Ihp_SQL"), QStringLiteral("PsRecord"))) {
        s->qelResSql()->AddParam(QStringLiteral("itemid"), QString::number(*item), qelStrQuoted);
        s->qelResSql()->AddParam(QStringLiteral("patientid"),
                                 QString::number(*RowId(m_view->m_sPatientID)), qelStrQuoted);
        TADOQuery q;
        ps = m_view->OpenSQL(s->qelResSql()->getsql(), &q) && !q.Eof()
                 ? qel::sql::FieldText(q, "name")
                 : QStringLiteral("【皮试里暂无此记录】");
        setEntry(g, "PsRecord", ps, row);
    }
    memo->setPlainText(ps.isEmpty() ? text : text + QStringLiteral("\r\n") + ps);
}

void TDocOrderEntry::applyZyHeader(int row)
{
    TkivInputGrid *g = m_view->sgCst();
    struct Pair {
        TkivButtonedEdit *box;
        const char *name, *code;
    };
    const Pair pairs[] = {{btnZyFrequency, "频次", "频次id"},
                          {btnZyUsage, "用法", "用法code"},
                          {btnZyFriedFrance, "煎法", "煎法code"},
                          {btnZyCk, "执行科室", "执行科室id"}};
    // A negative row applies the header to every item row; otherwise only to that row, even if it
    // has no item yet.
    const int first = row < 0 ? 1 : row, last = row < 0 ? lastUsed(g) : row;
    for (int r = first; r <= last; ++r) {
        if (row < 0 && !RowHasItem(g, r))
            continue;
        for (const Pair &p : pairs) {
            const bool empty = p.box->text().trimmed().isEmpty();
            // An empty box clears both the name and the code, so a cleared header does not leave
            // stale codes.
            setEntry(g, p.name, empty ? QString() : p.box->text(), r);
            setEntry(g, p.code, empty ? QString() : p.box->QelValue(), r);
        }
    }
}

bool TDocOrderEntry::chooseHerbalWarehouse(const QString &id, const QString &name)
{
    TkivInputGrid *g = m_view->sgCst();
    bool hasValues = false;
    // Any non-empty row counts as data that a warehouse change would wipe.
    for (int r = 1; r <= lastUsed(g) && !hasValues; ++r)
        hasValues = !g->IsEmptyRow(r);
    if (hasValues) {
        if (ShowMessageBox(QStringLiteral("是否更改处方仓库且清空表格内数据 "),
                           m_view->windowTitle(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
            // Refusing restores the previous warehouse name in the box; the stored warehouse stays
            // as it was.
            btnZyCk->setText(m_prevCkName);
            return false;
        }
        // Agreeing empties the herbal grid down to its header and one row.
        g->ClearGrid(2);
    }
    m_view->m_sCstDwhid = id;
    m_view->m_sCstDwhName = name;
    m_prevCkId = id;
    m_prevCkName = name;
    sumWholeSGFee();
    return true;
}

void TDocOrderEntry::multiply(int factor)
{
    TkivInputGrid *g = m_view->getEditSG();
    if (!g)
        return;
    // In the herbal grid the factor multiplies the header doses, with unreadable text counted as
    // 1. Negative factors are kept here, and the row quantities are not touched.
    if (g == m_view->sgCst()) {
        auto *fs = qobject_cast<QLineEdit *>(edtZyFs);
        bool ok = false;
        int doses = fs->text().toInt(&ok);
        fs->setText(QString::number((ok ? doses : 1) * factor));
        pnlTimes->hide();
        return;
    }
    // Other grids treat a negative factor as 1 before the rows are multiplied.
    if (factor < 0)
        factor = 1;
    pnlTimes->hide();
    MultiplyOrderRows(g, factor);
    sumWholeSGFee();
}

void TDocOrderEntry::retryPrice()
{
    const bool simple = m_view->m_iMZTocalculateType == 0;
    // Mode 0 reprices the new-advice grid alone; other modes reprice the western, herbal and all
    // grids.
    const QList<TkivInputGrid *> sources =
        simple ? QList<TkivInputGrid *>{m_view->sgNewAdvice()}
               : QList<TkivInputGrid *>{m_view->sgWST(), m_view->sgCst(), m_view->sgAll()};
    int count = 0;
    for (TkivInputGrid *g : sources)
        count += ItemRowCount(g);
    if (count == 0) {
        m_view->ShowHintMessage(QStringLiteral("未开立任何处方，无需重算价格！"));
        return;
    }
    // A patient type is required, since the dialog prices by it.
    if (m_view->cePatienttype->currentIndex() < 0 ||
        m_view->cePatienttype->currentData().toString().isEmpty()) {
        m_view->ShowHintMessage(QStringLiteral("病人性质不能为空！"), true);
        m_view->cePatienttype->setFocus();
        return;
    }
    std::unique_ptr<TQelForm> dlg(
        qel::module::MakeLentDialog(QStringLiteral("TfRetryPrice"), m_view));
    IIhpDialogFields *fields = DialogFields(dlg.get());
    TkivInputGrid *target = fields ? fields->DialogGrid() : nullptr;
    if (!dlg || !target)
        return;
    // The patient as the header shows it: name (sex) age, and the inpatient number.
    TqelMap &header = m_view->dG->QelDataSet();
    // The patient text is name (sex) age, read from the header grid's captions.
    const QString patient = m_view->m_sPatName + QStringLiteral("(") +
                            header.getValue(QStringLiteral("性　　别")) + QStringLiteral(")") +
                            header.getValue(QStringLiteral("年　　龄"));
    fields->SetDialogValue(QStringLiteral("m_sPatientType"),
                           m_view->cePatienttype->currentData().toString());
    fields->SetDialogValue(QStringLiteral("m_sPatName"), patient);
    fields->SetDialogValue(QStringLiteral("m_iType"), QStringLiteral("1"));
    fields->SetDialogValue(QStringLiteral("m_sNo"), header.getValue(QStringLiteral("住 院 号")));
    fields->SetDialogValue(QStringLiteral("m_sPaienttypeName"),
                           m_view->cePatienttype->currentText());
    // The target grid is sized by the item-row count.
    target->ClearGrid(count + 1);
    int out = 1;
    for (TkivInputGrid *g : sources) {
        for (int r = 1; r <= lastUsed(g); ++r) {
            // Rows without an item id or with no "类型" are not offered.
            if (entryVal(g, "itemid", r, "0") == QLatin1String("0") ||
                entryVal(g, "类型", r, "-1") == QLatin1String("-1"))
                continue;
            const auto put = [target, out](const char *f, const QString &v) {
                target->SetValue(QString::fromUtf8(f), v, out);
            };
            put("OrderNo", m_view->m_sAdviceID);
            put("dept", m_view->m_DeptName);
            put("doc", m_view->bteDoc->text());
            put("fee", entryVal(g, "费用种类", r));
            put("itemid", entryVal(g, "itemid", r));
            put("item", entryVal(g, "名称", r));
            put("space", entryVal(g, "规格", r));
            put("qt", entryVal(g, "数量", r, "0"));
            put("unit", entryVal(g, "单位", r));
            put("price", entryVal(g, "单价", r));
            put("je", entryVal(g, "金额", r));
            put("itype", entryVal(g, "类型", r));
            put("recipeobject", m_view->m_sPatName);
            put("sgName", g->objectName());
            put("ARow", QString::number(r));
            // ID joins the grid's name and row with "&&", and sgName with ARow lead each chosen
            // line back to its source cell.
            put("ID", g->objectName() + QStringLiteral("&&") + QString::number(r));
            put("rdid", entryVal(g, "id", r));
            ++out;
        }
    }
    dlg->qelShowModal(TWindowState{});
    if (!dlg->m_isOK)
        return;
    int changed = 0;
    // Only checked lines that carry an ID are written back; an unknown grid or an out-of-range row
    // is skipped.
    for (int r = 1; r < target->GetUseRowCount(); ++r) {
        if (!target->GetChecked(r) ||
            target->GetValue(QStringLiteral("ID"), QString(), r).isEmpty())
            continue;
        const QString name = target->GetValue(QStringLiteral("sgName"), QString(), r);
        TkivInputGrid *g = nullptr;
        for (TkivInputGrid *s : sources)
            if (s->objectName() == name)
                g = s;
        const int row = StrToIntDef(target->GetValue(QStringLiteral("ARow"), QString(), r), 0);
        if (!g || row < 1 || row > lastUsed(g))
            continue;
        // The editor is closed first, so the new price is not overwritten by an open editor.
        g->HideEditor();
        setEntry(g, "单价", target->GetValue(QStringLiteral("reprice"), QStringLiteral("0"), r),
                 row);
        const int col = g->GetFieldCol(QStringLiteral("单价"));
        if (col >= 0)
            g->SetVisible(col, row, false, false);
        // Recalculating as a price edit rechecks the quantity limit and rewrites the amount.
        RecalcRowAmounts(params(), g, row, QStringLiteral("单价"));
        ++changed;
    }
    sumWholeSGFee();
    m_view->ShowHintMessage(QStringLiteral("重算价格成功，影响[") + QString::number(changed) +
                            QStringLiteral("]行。"));
    m_view->SetLogByDB(m_view->windowTitle() + QStringLiteral("【") + patient +
                           QStringLiteral("(") + m_view->m_sPatientID +
                           QStringLiteral(")】重算了价格。"),
                       QString(), nullptr, int(TfIhpDocView::kPrivilegeID));
}

void TDocOrderEntry::stepSelfMadeFilter()
{
    const int tab = m_view->PC->currentIndex();
    const bool simple = m_view->m_iMZTocalculateType == 0;
    // The filter is offered only on the new-advice page in mode 0, or on the western and herbal
    // pages otherwise.
    const bool allowed = simple ? tab == TfIhpDocView::pgNewAdvice
                                : (tab == TfIhpDocView::pgWst || tab == TfIhpDocView::pgCst);
    if (!allowed)
        return;
    // The filter cycles 0 → 1 → 2 → 0. State 1 shows "非自制药" and 2 shows "自制药", and drug lookups
    // pass them on as zzyflag 0 and 1.
    m_izzyflag = (m_izzyflag + 1) % 3;
    lblZZYHint->setVisible(m_izzyflag != 0);
    lblZZYHint->setText(m_izzyflag == 1 ? QStringLiteral("非自制药") : QStringLiteral("自制药"));
}

void TDocOrderEntry::hoverCell(TkivInputGrid *grid, int col, int row)
{
    m_hintGrid = grid;
    m_hintCol = col;
    m_hintRow = row;
    // Restarting the timer on every move delays the hint until the mouse has rested for 300 ms.
    hintTimer->start();
}

void TDocOrderEntry::showNameCellHint()
{
    TkivInputGrid *g = m_hintGrid;
    const int row = m_hintRow, col = m_hintCol;
    // The header row, column 0 and stale rows past the grid's end show no hint.
    if (!g || row < 1 || col < 1 || row >= g->RowCount())
        return;
    const QString field = g->GetFieldName(col);
    // A cell's own hint in "_<field>_hint" takes precedence over the package lookup.
    const QString own =
        g->GetValue(QStringLiteral("_") + field + QStringLiteral("_hint"), QString(), row);
    if (!own.isEmpty()) {
        lastHint = own;
        QToolTip::showText(QCursor::pos(), own, g);
        return;
    }
    QString err;
    // Package contents are shown only on the name column of an item row whose cell is not in
    // error.
    if (!sameField(field, "名称") || !RowHasItem(g, row) || g->isErrorCell(col, row, err))
        return;
    const QString item = entryVal(g, "itemid", row);
    const QString none = QStringLiteral("SS^^套餐内容");
    QString cache = g->GetValue(QStringLiteral("套餐内容"), QString(), row);
    // The cache in "套餐内容" is prefixed with the item id and "_", so a different item in the row
    // discards it. For example "42_x" is reused only while the itemid is 42.
    if (!cache.startsWith(item + QLatin1Char('_')))
        cache.clear();
    if (cache.isEmpty()) {
        TqelParam *s = GetQelParam();
        const auto id = RowId(item);
        if (!s || !id || !s->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("FeeDictDetail")))
            return;
        s->qelResSql()->AddParam(QStringLiteral("itemid"), QString::number(*id), qelStrQuoted);
        s->qelResSql()->AddParam(QStringLiteral("type"), entryVal(g, "类型", row, "0"),
                                 qelStrQuoted);
        TADOQuery q;
        if (!m_view->OpenSQL(s->qelResSql()->getsql(), &q))
            return;
        const QString name = q.Eof() ? QString() : qel::sql::FieldText(q, "name");
        // An empty result is cached as the none marker, so items without contents are not queried
        // again.
        cache = item + QLatin1Char('_') + (name.isEmpty() ? none : name);
        g->SetValue(QStringLiteral("套餐内容"), cache, row);
    }
    const QString text = cache.mid(item.size() + 1);
    // The none marker shows no tooltip.
    if (text == none)
        return;
    lastHint = text;
    QToolTip::showText(QCursor::pos(), text, g);
}

void TDocOrderEntry::addRow(TkivInputGrid *g)
{
    if (!g)
        return;
    const int last = lastUsed(g);
    // A new row is appended only when the last used row already holds an item; otherwise focus
    // goes to that empty row.
    if (last >= 1 && RowHasItem(g, last))
        g->InsertRow(last + 1);
    const int col = g->GetFieldCol(QStringLiteral("名称"));
    if (col >= 0)
        g->SetCellFocus(col, lastUsed(g));
}

void TDocOrderEntry::deleteRow(TkivInputGrid *g)
{
    if (!g || g->Row() < 1)
        return;
    // With a single data row the row is cleared instead of deleted, so an entry row always
    // remains.
    if (lastUsed(g) < 2)
        g->ClearRowCells(g->Row());
    else
        g->DeleteRow(g->Row());
    sumWholeSGFee();
}

void TDocOrderEntry::formGroup()
{
    TkivInputGrid *g = m_view->getEditSG();
    if (!g)
        return;
    if (g == m_view->sgCst()) {
        // A herbal grid that holds any item line is treated as already one group; the default "1"
        // keeps empty categories from counting as entrust lines.
        for (int r = 1; r <= lastUsed(g); ++r)
            if (RowHasItem(g, r) && entryVal(g, "嘱托id", r, "1") != QLatin1String("9")) {
                m_view->ShowHintMessage(QStringLiteral("中药已经是一组，无需再成组！"));
                return;
            }
    }
    FormOrderGroup(m_view, g, g == m_view->sgCst());
}

void TDocOrderEntry::clearEntry()
{
    for (TkivButtonedEdit *e : {btnZyFrequency, btnZyUsage, btnZyFriedFrance, btnEntrust})
        e->clear();
    if (auto *fs = qobject_cast<QLineEdit *>(edtZyFs))
        fs->clear();
    m_view->SGFeeClass->ClearGrid(2);
    sumWholeSGFee();
}

bool TDocOrderEntry::setSGBatchNum()
{
    TkivInputGrid *g = m_view->getEditSG();
    // Works only in a focused western, herbal or all grid, with the cursor on a start-time cell of
    // a data row.
    if (!g || g == m_view->sgNewAdvice() || !g->Focused() || g->Row() < 1 ||
        !sameField(g->GetFieldName(g->Col()), "开始时间"))
        return false;
    const QString value = entryVal(g, "开始时间", g->Row());
    // The start time is copied to every named row below the current one; rows above keep theirs.
    for (int r = g->Row() + 1; r <= lastUsed(g); ++r)
        if (!entryVal(g, "名称", r).isEmpty())
            setEntry(g, "开始时间", value, r);
    g->Invalidate();
    return true;
}

int TDocOrderEntry::upToSG(const QMap<QString, QString> &item)
{
    TkivInputGrid *g = m_view->getEditSG();
    const auto id = RowId(item.value(QStringLiteral("itemid")));
    if (!g || !id)
        return 0;
    int row = 1;
    // The item goes into the first row without an item, appending a row when every used row holds
    // one.
    while (row <= lastUsed(g) && RowHasItem(g, row))
        ++row;
    if (row > lastUsed(g))
        g->InsertRow(-2);
    // Every key of the picked map is written as a field, so its keys must be the grid's field
    // names.
    for (auto it = item.cbegin(); it != item.cend(); ++it)
        g->SetValue(it.key(), it.value(), row);
    const bool fee = item.value(QStringLiteral("类型"), QStringLiteral("0")) == QLatin1String("1");
    const int page = m_view->PC->currentIndex();
    // On the western and herbal pages the department and prescription type follow the page's
    // warehouse. Other pages keep whatever the item brought.
    if (page == TfIhpDocView::pgWst || page == TfIhpDocView::pgCst) {
        const bool herbal = page == TfIhpDocView::pgCst;
        setEntry(g, "执行科室ID", herbal ? m_view->m_sCstDwhid : m_view->m_sWstDwhid, row);
        setEntry(g, "执行科室", herbal ? m_view->m_sCstDwhName : m_view->m_sWstDwhName, row);
        setEntry(g, "处方类型", herbal ? QStringLiteral("中") : QStringLiteral("西药"), row);
        setEntry(g, "处方类型code", herbal ? QStringLiteral("0") : QStringLiteral("1"), row);
    }
    setEntry(g, "嘱托id", fee ? QStringLiteral("1") : QStringLiteral("0"), row);
    setEntry(g, "嘱托name", fee ? QStringLiteral("项目") : QStringLiteral("药品"), row);
    setEntry(g, "皮试",
             item.value(QStringLiteral("皮试")) == QLatin1String("1") ? QStringLiteral("1")
                                                                      : QStringLiteral("0"),
             row);
    SetRowAmount(g, row);
    sumWholeSGFee();
    // Returns the written row, or 0 when there is no editing grid or no valid item id.
    return row;
}

void TDocOrderEntry::dissolveGroup()
{
    if (TkivInputGrid *g = m_view->getEditSG())
        DissolveOrderGroups(g);
}

void TDocOrderEntry::fillDown()
{
    TQelFormEx::TEventLock lock(m_view->QelFormEx1, act_Ihp_FillInDown);
    // When the lock reports Skipped, nothing is filled.
    if (lock.Skipped())
        return;
    if (TkivInputGrid *g = m_view->getEditSG())
        FillColumnDown(g);
}

} // namespace qel::inpatient
