/*
 * Shared helpers for order grids that treat row 0 as a header and scan rows 1 through
 * GetUseRowCount() minus 1 as data. They mark runs of rows that a caller's predicate groups
 * together, move, ungroup and delete checked rows, and turn check-list choices into and out of
 * "(i,j)" text. They also load grid dictionaries and lookup SQL, fill one row's value down to the
 * rows after it, and pad fixed-width text. The rest choose dispensing warehouses from local and
 * system parameters, flag stopped drugs and fee items, and refresh changed rows through a single
 * query keyed by id and type.
 */
#include "modules/inpatient/orders/order_grid_routines.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/qel_form.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/string_list.h"

#include <QHash>
#include <QSet>
#include <cmath>

namespace qel::inpatient
{

namespace
{

int lastUsedRow(const TkivInputGrid *grid)
{
    // The last data row: one less than the used-row count, so loops from 1 to this value never
    // touch row 0.
    return grid->GetUseRowCount() - 1;
}

QString newGroupKey()
{
    TAppPara *para = GetAppPara();
    // Without app parameters the key is 0, which isNoGroup reads as no group.
    return QString::number(para ? para->GetKeyID() : 0);
}

bool isNoGroup(const QString &groupNo)
{
    const QString g = groupNo.trimmed();
    // A blank value and "0" both mean the row is not grouped.
    return g.isEmpty() || g == QLatin1String("0");
}

} // namespace

// ---- group runs and brackets ----

void MarkGroupRun(TkivInputGrid *grid, int column, const QString &fieldName, int first,
                  GroupMark kind, int last)
{
    if (!grid || last < first)
        return;
    // A one-row run gets no merge and no bracket, but MergeNewGroup still gives it a fresh key.
    const bool several = last > first;
    switch (kind) {
    case GroupMark::Merge:
    case GroupMark::MergeNewGroup:
        if (several && column >= 0)
            grid->MergeCell(TGridRect{column, first, column, last});
        if (kind == GroupMark::MergeNewGroup) {
            // One key shared by every row of the run makes those rows one group.
            const QString key = newGroupKey();
            for (int r = first; r <= last; ++r)
                grid->SetValue(QStringLiteral("groupno"), key, r);
        }
        break;
    case GroupMark::CopyFirst:
        // With a column the cell text is copied; with column -1 the named field's value is copied
        // instead.
        if (column >= 0) {
            const QString v = grid->GetCellData(column, first);
            for (int r = first + 1; r <= last; ++r)
                grid->SetCells(column, r, v);
        } else {
            const QString v = grid->GetValue(fieldName, QString(), first);
            for (int r = first + 1; r <= last; ++r)
                grid->SetValue(fieldName, v, r);
        }
        break;
    case GroupMark::LeftBracket:
    case GroupMark::RightBracket: {
        // A run of one row, or one without a column, gets no bracket.
        if (!several || column < 0)
            return;
        const bool left = kind == GroupMark::LeftBracket;
        // Example: rows 3 to 5 get ┏, ┃, ┗ as a left bracket, or ┓, ┃, ┛ as a right one.
        for (int r = first; r <= last; ++r) {
            QString mark = QStringLiteral("┃");
            if (r == first)
                mark = left ? QStringLiteral("┏") : QStringLiteral("┓");
            else if (r == last)
                mark = left ? QStringLiteral("┗") : QStringLiteral("┛");
            grid->SetCells(column, r, mark);
        }
        break;
    }
    }
}

int MarkGroupRuns(TkivInputGrid *grid, const QString &fieldName, GroupMark kind, int lastRow,
                  int firstRow, int columnOffset, const GroupRowPredicate &isSameGroup)
{
    if (!grid || !isSameGroup)
        return 0;
    const int field = grid->GetFieldCol(fieldName);
    // The offset places marks beside the field, e.g. a field at column 4 with offset -1 marks
    // column 3. An unknown field gives -1, and then only CopyFirst can still run, by field name.
    const int column = field < 0 ? -1 : field + columnOffset;
    if (column == -1 && kind != GroupMark::CopyFirst)
        return 0;
    // A bound of 0 means the whole data range: row 1 for first, the last used row for last.
    const int first = firstRow == 0 ? 1 : firstRow;
    const int last = lastRow == 0 ? lastUsedRow(grid) : lastRow;
    int head = first;
    // The loop runs one row past last so that the final run is closed. Each row is compared with
    // the run's head, not with its neighbour. Example: rows 1 and 2 grouped, 3 alone, 4 and 5
    // grouped: runs 1 to 2 and 4 to 5 are marked, and 3 is skipped because r - 1 > head fails.
    for (int r = first + 1; r <= last + 1; ++r) {
        if (r <= last && isSameGroup(grid, head, r))
            continue;
        if (r - 1 > head)
            MarkGroupRun(grid, column, fieldName, head, kind, r - 1);
        head = r;
    }
    // Returns 1 once the scan ran, even if no run had two rows.
    return 1;
}

void DrawGroupBrackets(TkivInputGrid *grid, int column, const QString &leftField,
                       const QString &rightField)
{
    if (!grid)
        return;
    // Brackets follow the grid's merged regions rather than group numbers.
    const std::vector<TGridRect> merges = grid->QelMergeCells();
    for (const TGridRect &gr : merges) {
        // Only merges that span the given column and cover at least two rows are bracketed.
        if (column < gr.Left || column > gr.Right || gr.Bottom <= gr.Top)
            continue;
        for (int r = gr.Top; r <= gr.Bottom; ++r) {
            const bool top = r == gr.Top, bottom = r == gr.Bottom;
            grid->SetValue(leftField,
                           top ? QStringLiteral("┏")
                               : (bottom ? QStringLiteral("┗") : QStringLiteral("┃")),
                           r);
            grid->SetValue(rightField,
                           top ? QStringLiteral("┓")
                               : (bottom ? QStringLiteral("┛") : QStringLiteral("┃")),
                           r);
        }
    }
}

int CountGroupRows(TkivInputGrid *grid, int *row, const GroupRowPredicate &isSameGroup)
{
    if (!grid || !row || !isSameGroup)
        return 0;
    // given moves up to the lowest grouped row found, and later rows are compared with that row.
    // The start row counts even if the predicate would reject it. Example: *row 5 with rows 3, 5
    // and 7 grouped: 3 counts and becomes given, 5 counts as the original, 7 matches 3, so the
    // result is 3 and *row is 3.
    int given = *row;
    const int original = *row;
    int count = 0;
    for (int r = 1; r <= lastUsedRow(grid); ++r) {
        if (r == original || r == given) {
            ++count;
            continue;
        }
        if (!isSameGroup(grid, given, r))
            continue;
        ++count;
        if (r < given)
            given = r;
    }
    *row = given;
    return count;
}

int ListGroupHeads(TkivInputGrid *grid, QString *text, int startRow,
                   const GroupRowPredicate &isSameGroup)
{
    if (!grid || !text || !isSameGroup)
        return 0;
    const int last = lastUsedRow(grid);
    // With a start row, text is that row alone. The result counts the rows directly after it that
    // stay in its group, stops at the first that does not, and leaves out the start row itself.
    if (startRow > 0) {
        *text = QString::number(startRow);
        int n = 0;
        for (int r = startRow + 1; r <= last && isSameGroup(grid, startRow, r); ++r)
            ++n;
        return n;
    }
    QStringList heads;
    int head = -1;
    for (int r = 1; r <= last; ++r) {
        // Empty rows are skipped without closing the current group, so a group broken by blank
        // rows lists one head. Example: rows 1 and 2 in one group and row 3 in another give text
        // "1,3" and a result of 2.
        if (grid->IsEmptyRow(r))
            continue;
        if (head < 0 || !isSameGroup(grid, head, r)) {
            head = r;
            heads << QString::number(r);
        }
    }
    *text = heads.join(QLatin1Char(','));
    return int(heads.size());
}

// ---- checked rows ----

void GatherCheckedRows(TkivInputGrid *grid, const QString &requiredField,
                       const QString &flagField)
{
    if (!grid)
        return;
    // A row qualifies when it is checked, its required field (if one is named) is filled, and its
    // flag field (if one is named) is not "1".
    auto eligible = [&](int r) {
        return grid->GetChecked(r) &&
               (requiredField.isEmpty() ||
                !grid->GetValue(requiredField, QString(), r).trimmed().isEmpty()) &&
               (flagField.isEmpty() ||
                grid->GetValue(flagField, QString(), r).trimmed() != QLatin1String("1"));
    };
    const int last = lastUsedRow(grid);
    // target is the row where the next qualifying row should land, just under the first qualifying
    // row. Example: qualifying rows 2, 5 and 6: row 2 sets target 3, then rows 5 and 6 each call
    // RowMoveUp with distance 2.
    int target = -1;
    for (int r = 1; r <= last; ++r) {
        if (!eligible(r))
            continue;
        if (target < 0) {
            target = r + 1;
            continue;
        }
        if (r != target)
            grid->RowMoveUp(r - target, r);
        ++target;
    }
}

bool UngroupSingleChecked(TkivInputGrid *grid)
{
    if (!grid)
        return false;
    QList<int> checked;
    for (int r = 1; r <= lastUsedRow(grid); ++r)
        if (grid->GetChecked(r))
            checked << r;
    // No checked row is not an error; more than one checked row refuses and changes nothing.
    if (checked.isEmpty())
        return true;
    if (checked.size() > 1)
        return false;
    // A fresh group key takes the single row out of its group, and its check mark is cleared.
    grid->SetValue(QStringLiteral("groupno"), newGroupKey(), checked.front());
    grid->SetChecked(false, checked.front());
    return true;
}

bool DeleteCheckedRows(TkivInputGrid *grid, const QString &requiredField)
{
    if (!grid)
        return false;
    // With no current data row nothing is deleted, yet the call still returns true.
    if (grid->Row() < 1)
        return true;
    // Deleting from the bottom up keeps the indexes of rows not yet visited valid.
    for (int r = lastUsedRow(grid); r >= 1; --r)
        if (grid->GetChecked(r))
            grid->DeleteRow(r);
    // A grid left without data rows gets one blank row. Otherwise a blank row is added only when
    // every row has the required field filled.
    if (lastUsedRow(grid) < 1) {
        grid->InsertRow(-2);
    } else if (!requiredField.isEmpty()) {
        bool allFilled = true;
        for (int r = 1; r <= lastUsedRow(grid) && allFilled; ++r)
            allFilled = !grid->GetValue(requiredField, QString(), r).trimmed().isEmpty();
        if (allFilled)
            grid->InsertRow(-2);
    }
    grid->SetChecked(false, 0, false);
    return true;
}

bool HasCheckedRows(TkivInputGrid *grid)
{
    // No current data row counts as nothing checked.
    if (!grid || grid->Row() < 1)
        return false;
    for (int r = 1; r <= lastUsedRow(grid); ++r)
        if (grid->GetChecked(r))
            return true;
    return false;
}

// ---- check lists ----

QString CheckListToIndexText(const TkivCheckListBox *list, int offset)
{
    if (!list)
        return QString();
    QStringList indexes;
    for (int i = 0; i < list->count(); ++i)
        if (list->State(i) == Qt::Checked)
            indexes << QString::number(i + offset);
    if (indexes.isEmpty())
        return QString();
    return QLatin1Char('(') + indexes.join(QLatin1Char(',')) + QLatin1Char(')');
}

void CheckListFromIndexText(TkivCheckListBox *list, const QString &text)
{
    if (!list)
        return;
    // Whole numbers only: "1" must not find "(10)".
    QString inner = text.trimmed();
    if (inner.startsWith(QLatin1Char('(')))
        inner.remove(0, 1);
    if (inner.endsWith(QLatin1Char(')')))
        inner.chop(1);
    // Pieces that are not integers are dropped. Every item is then set, so items missing from the
    // text are unchecked; no offset is taken back.
    QSet<int> wanted;
    for (const QString &piece : inner.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int i = piece.trimmed().toInt(&ok);
        if (ok)
            wanted.insert(i);
    }
    for (int i = 0; i < list->count(); ++i)
        list->setChecked(i, wanted.contains(i));
}

int SetCheckListChecks(TkivCheckListBox *list, int index, bool checked)
{
    if (!list || list->count() == 0)
        return 0;
    // A non-negative index sets one item, and an index past the end is ignored yet still returns
    // 1. A negative index sets every enabled item.
    if (index >= 0) {
        if (index < list->count())
            list->setChecked(index, checked);
        return 1;
    }
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->flags() & Qt::ItemIsEnabled)
            list->setChecked(i, checked);
    return 1;
}

// ---- grid dictionaries ----

bool OpenGridDictByAppEnv(TkivInputGrid *grid, const QString &dictName)
{
    if (!grid || dictName.trimmed().isEmpty())
        return false;
    // An already loaded grid is left as it is, including its app-env name.
    if (grid->IsDictLoaded())
        return true;
    // The name is stored before the SQL is fetched, so ShowGridColumnSettings can use it even if
    // the open fails.
    grid->setQelAppEnvName(dictName);
    const QString sql = GetDataDictSQL(dictName, true);
    return !sql.isEmpty() && grid->OpenDict(sql);
}

QStringList GridUploadFields(const TkivInputGrid *grid)
{
    QStringList fields;
    // The names of fields whose dictionary upFlag is "1", in dictionary order.
    for (int i = 0; grid && i < grid->GetDictCount(); ++i)
        if (grid->GetDict(i, QStringLiteral("upFlag")).trimmed() == QLatin1String("1"))
            fields << grid->GetDict(i, QStringLiteral("f_name")).trimmed();
    return fields;
}

void ShowGridColumnSettings(TkivInputGrid *grid, bool onlyFocused, TQelForm *form)
{
    // With onlyFocused the settings open only for a grid that holds the focus.
    if (!grid || (onlyFocused && !grid->hasFocus()))
        return;
    ShowDictShowSet(grid, grid->QelAppEnvName(), form);
}

namespace
{

// "a=1|b=2" as (name, value) pairs; pieces without "=" are left out.
QList<QPair<QString, QString>> barPairs(const QString &text)
{
    QList<QPair<QString, QString>> pairs;
    for (const QString &piece : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        // eq > 0 also drops pieces that start with "=", whose name would be empty; e.g.
        // "appid=12|x" gives the single pair (appid, 12).
        if (eq > 0)
            pairs << qMakePair(piece.left(eq).trimmed(), piece.mid(eq + 1).trimmed());
    }
    return pairs;
}

} // namespace

int SetLookupSqlFromDict(TkivInputGrid *grid, TkivButtonedEdit *edit, int column)
{
    if (!grid || !edit)
        return 0;
    const QString fsql = grid->GetDict(grid->GetFieldName(column), QStringLiteral("f_SQL"));
    // Returns 0 when the column has no lookup, -1 when the lookup SQL cannot be built, and 1 once
    // the edit's data set has its SQL.
    if (!fsql.contains(QLatin1String("appid="), Qt::CaseInsensitive))
        return 0;
    const QList<QPair<QString, QString>> pairs = barPairs(fsql);
    QString appId;
    for (const auto &[name, value] : pairs)
        if (name.compare(QLatin1String("appid"), Qt::CaseInsensitive) == 0)
            appId = value;
    TqelParam *session = GetQelParam();
    if (appId.isEmpty() || !session->setSqlAppCodeByID(appId, true))
        return -1;
    TResSql *res = session->qelResSql();
    res->AddParamSeq(session->qelSqlParamSeq());
    // Every pair, appid included, is added as a parameter after the session's parameter sequence.
    for (const auto &[name, value] : pairs)
        res->AddParam(name, value, 0);
    // Text typed in the edit is passed as "condition"; a button click leaves that parameter out.
    if (!edit->QelButtonClicking())
        res->AddParam(QStringLiteral("condition"), edit->text(), 0);
    const QString sql = res->getsql();
    if (sql.trimmed().isEmpty())
        return -1;
    edit->DataSet()->setSQL(sql);
    // Defaults used when the ButtonedEdit node lacks a key: one hidden column, show index 1, data
    // index 0, no title. A non-numeric value keeps the default, and ShowTitle is on only for "1".
    int hideCols = 1, showIndex = 1, dataIndex = 0;
    bool showTitle = false;
    for (const auto &[name, value] : barPairs(res->GetNodeValue(QStringLiteral("ButtonedEdit")))) {
        bool ok = false;
        const int n = value.toInt(&ok);
        if (name.compare(QLatin1String("ShowTitle"), Qt::CaseInsensitive) == 0)
            showTitle = value == QLatin1String("1");
        else if (ok && name.compare(QLatin1String("HideColCount"), Qt::CaseInsensitive) == 0)
            hideCols = n;
        else if (ok && name.compare(QLatin1String("ShowIndex"), Qt::CaseInsensitive) == 0)
            showIndex = n;
        else if (ok && name.compare(QLatin1String("DataIndex"), Qt::CaseInsensitive) == 0)
            dataIndex = n;
    }
    edit->QelShowTitle = showTitle;
    edit->QelHideColCount = hideCols;
    edit->QelInputPara()->ShowIndex = showIndex;
    edit->QelInputPara()->DataIndex = dataIndex;
    return 1;
}

bool OpenComboData(QWidget *control, const QString &sql)
{
    auto *combo = qobject_cast<TkivComboEdit *>(control);
    // False for a control that is not a combo edit as well as for a failed open.
    return combo && combo->OpenData(sql, false);
}

// ---- fill-down ----

int FillDownGridColumn(TkivInputGrid *grid, const QString &columnList, int column,
                       int groupFlag, const FillDownFields &fields, const FillDownDone &done)
{
    // The local parameter WKSDownFill set to "0" turns fill-down off; when it is missing the
    // default "1" keeps it on.
    if (!grid || TqelParam::getLocalParam(QStringLiteral("WKSDownFill"), QStringLiteral("1"))
                         .trimmed() == QLatin1String("0"))
        return 0;
    const QString field = grid->GetFieldName(column);
    if (field.isEmpty())
        return 0;
    QString companion;
    bool listed = false;
    // Each entry is a field name, optionally with "_" and a companion suffix: "dose_unit" matches
    // field dose and names the companion "doseunit". Only the first matching entry is used.
    for (const QString &entry : columnList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString e = entry.trimmed();
        const qsizetype cut = e.indexOf(QLatin1Char('_'));
        const QString name = cut < 0 ? e : e.left(cut);
        if (name.compare(field, Qt::CaseInsensitive) != 0)
            continue;
        listed = true;
        companion = cut < 0 ? QString() : name + e.mid(cut + 1);
        break;
    }
    if (!listed)
        return 0;
    const int current = grid->Row();
    if (current < 1)
        return 0;
    const QString value = grid->GetValue(field, QString(), current);
    const QString companionValue =
        companion.isEmpty() ? QString() : grid->GetValue(companion, QString(), current);
    const QString group = grid->GetValue(QStringLiteral("groupno"), QString(), current);
    const QString type = grid->GetValue(fields.type, QString(), current);
    QList<int> filled;
    // Walks the rows below the current one. It stops at a row with no item, a kind that is empty
    // or "9", a companion other than blank or "0", or a target field that is already filled. It
    // skips, without stopping, rows of another group (when groupFlag is 0 and the current row is
    // grouped), rows of another type and rows flagged "1".
    for (int r = current + 1; r <= lastUsedRow(grid); ++r) {
        if (grid->GetValue(fields.item, QString(), r).trimmed().isEmpty())
            break;
        const QString kind = grid->GetValue(fields.kind, QString(), r).trimmed();
        if (kind.isEmpty() || kind == QLatin1String("9"))
            break;
        if (groupFlag == 0 && !isNoGroup(group) &&
            grid->GetValue(QStringLiteral("groupno"), QString(), r) != group)
            continue;
        if (grid->GetValue(fields.type, QString(), r) != type)
            continue;
        if (!fields.flag.isEmpty() &&
            grid->GetValue(fields.flag, QString(), r).trimmed() == QLatin1String("1"))
            continue;
        if (!companion.isEmpty()) {
            const QString c = grid->GetValue(companion, QString(), r).trimmed();
            if (!c.isEmpty() && c != QLatin1String("0"))
                break;
        }
        if (!grid->GetValue(field, QString(), r).trimmed().isEmpty())
            break;
        grid->SetValue(field, value, r);
        // The companion is copied with the value so the two stay paired.
        if (!companion.isEmpty())
            grid->SetValue(companion, companionValue, r);
        filled << r;
    }
    // The callback receives every filled row in one call, and only when at least one was filled.
    if (!filled.isEmpty() && done)
        done(grid, filled, column);
    return int(filled.size());
}

// ---- fixed-width texts ----

QString RepeatPadChar(int count, int kind)
{
    if (count <= 0)
        return QString();
    // Kind 1 pads with the ideographic space U+3000, kind 2 with '0', and any other kind with an
    // ASCII space.
    const QChar c = kind == 1 ? QChar(0x3000) : (kind == 2 ? QLatin1Char('0') : QLatin1Char(' '));
    return QString(count, c);
}

QString FormatFixedWidthNumber(int intDigits, int decimals, double value)
{
    decimals = qBound(0, decimals, 18);
    // A value with more integer digits than intDigits is returned unpadded in general format.
    if (std::fabs(value) >= std::pow(10.0, intDigits))
        return QString::number(value, 'g', 15);
    // Zero is written as "0." followed by zeros. Example: intDigits 5, decimals 2, value 3.14159
    // gives "3.14", whose integer part is 1 character, so 4 spaces are prepended. A minus sign
    // counts as an integer character.
    QString text = value == 0 ? QStringLiteral("0.") + RepeatPadChar(decimals, 2)
                              : QString::number(value, 'f', decimals);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const qsizetype integerPart = dot < 0 ? text.size() : dot;
    return RepeatPadChar(intDigits - int(integerPart), 0) + text;
}

QString PadRightAnsi(const QString &text, int width)
{
    // Width is compared with the text's ANSI byte length rather than its character count; text
    // already as wide as width or wider is returned unchanged.
    const qsizetype bytes = qel::ansi::byteLength(text);
    return text + RepeatPadChar(int(width - bytes), 0);
}

// ---- dispensing warehouses ----

namespace
{

qint64 localDwh(const QString &key, const QString &inpatientKey, bool inpatient)
{
    // Inpatient callers try their own key first. A blank value falls back to the shared key
    // (default "1"), and a blank value there to "1"; a non-numeric value gives 0.
    QString v;
    if (inpatient)
        v = TqelParam::getLocalParam(inpatientKey);
    if (v.trimmed().isEmpty())
        v = TqelParam::getLocalParam(key, QStringLiteral("1"));
    if (v.trimmed().isEmpty())
        v = QStringLiteral("1");
    return RowId(v).value_or(0);
}

bool oneWarehouseForAll()
{
    return GetQelParam()->getSysParam(qel::params::kSysOneWarehouse).trimmed() ==
           QLatin1String("1");
}

} // namespace

qint64 DispenWesternDwh(bool inpatient)
{
    return localDwh(QStringLiteral("DispenDwh"), QStringLiteral("zyDispenDwh"), inpatient);
}

qint64 DispenHerbalDwh(bool inpatient)
{
    return localDwh(QStringLiteral("zyDisDwh"), QStringLiteral("zyzyDisDwh"), inpatient);
}

bool InitDispenDwhCombo(TQelForm *form, TkivComboEdit *box, TkivComboEdit *typeBox,
                        bool inpatient)
{
    if (!form || !box)
        return false;
    const qint64 wst = DispenWesternDwh(inpatient);
    const qint64 cst = DispenHerbalDwh(inpatient);
    const qint64 role = RowId(GetQelParam()->m_roleid).value_or(0);
    // One row gives both warehouse names and whether the user's role has each. The herbal
    // warehouse is left-joined, so a missing one only leaves its name empty, while a missing
    // western warehouse gives no row at all.
    const QString sql =
        QStringLiteral(
            "select wst.name wstname,cst.name cstname,"
            "(select count(*) from T_Sys_Role_Dwh where roleid=%3 and dwhid=%1) wstnum,"
            "(select count(*) from T_Sys_Role_Dwh where roleid=%3 and dwhid=%2) cstnum "
            "from T_Bas_Drug_Warehouse wst left join (select id,name from T_Bas_Drug_Warehouse "
            "where id=%2) cst on 1=1 where wst.id=%1")
            .arg(wst)
            .arg(cst)
            .arg(role);
    TADOQuery query;
    if (!form->OpenSQL(sql, &query))
        return false;
    QString wstName, cstName;
    bool wstAllowed = false, cstAllowed = false;
    if (!query.IsEmpty()) {
        query.First();
        wstName = query.FieldByName(QStringLiteral("wstname"))->AsString();
        cstName = query.FieldByName(QStringLiteral("cstname"))->AsString();
        wstAllowed = query.FieldByName(QStringLiteral("wstnum"))->AsString().toInt() > 0;
        // The herbal warehouse counts only if the role has it and it exists.
        cstAllowed = query.FieldByName(QStringLiteral("cstnum"))->AsString().toInt() > 0 &&
                     !cstName.isEmpty();
    }
    TStringList items;
    QString typeSql = QStringLiteral(
        "select code,name from t_bas_code_detail where classid=26 and state=0");
    // With one warehouse for all, only the western warehouse is offered, and the type list gains
    // "全部" with code 9.
    if (oneWarehouseForAll()) {
        if (wstAllowed)
            items.Add(wstName + QLatin1Char('=') + QString::number(wst));
        typeSql = QStringLiteral("select 9 code, '全部' name union all ") + typeSql;
    } else {
        if (wstAllowed)
            items.Add(wstName + QLatin1Char('=') + QString::number(wst));
        if (cstAllowed && cst != wst)
            items.Add(cstName + QLatin1Char('=') + QString::number(cst));
        // When only the western warehouse is offered, type 0 is dropped from the types; when only
        // the herbal one is offered, type 1 is dropped.
        if (wstAllowed && !(cstAllowed && cst != wst))
            typeSql += QStringLiteral(" and code <> 0");
        else if (!wstAllowed && cstAllowed)
            typeSql += QStringLiteral(" and code <> 1");
    }
    box->setQelValueList(items);
    // Without any allowed warehouse the user gets a hint and the type box is left unchanged.
    if (items.Count() == 0) {
        form->ShowHintMessage(
            QStringLiteral("没有找到可配药的仓库，请联系管理员是否有对应角色的仓库权限\r"
                           "将无法完成对应的配药/退药操作请求"),
            true);
        return false;
    }
    // The first offered warehouse becomes the selection.
    box->setQelValue(box->QelValueList().ValueFromIndex(0));
    if (typeBox) {
        TADOQuery types;
        if (!form->OpenSQL(typeSql, &types))
            return false;
        TStringList typeItems;
        for (types.First(); !types.Eof(); types.Next())
            typeItems.Add(types.FieldByName(QStringLiteral("name"))->AsString() +
                          QLatin1Char('=') +
                          types.FieldByName(QStringLiteral("code"))->AsString().trimmed());
        typeBox->setQelValueList(typeItems);
        if (typeItems.Count() > 0)
            typeBox->setQelValue(typeBox->QelValueList().ValueFromIndex(0));
    }
    return true;
}

int GetDispenDwhType(const TkivComboEdit *box, bool inpatient)
{
    if (!box)
        return -1;
    // Maps the chosen warehouse back to a type: herbal 0, western 1, anything else -1. If both
    // keys name the same warehouse, the herbal answer wins.
    const std::optional<qint64> chosen = RowId(box->QelValue());
    if (!chosen)
        return -1;
    if (*chosen == DispenHerbalDwh(inpatient))
        return 0;
    if (*chosen == DispenWesternDwh(inpatient))
        return 1;
    return -1;
}

int SelectDispenDwhByType(TkivComboEdit *box, const QString &type, bool inpatient)
{
    // Does nothing with one warehouse for all or an empty list, and a type other than "0" or "1"
    // keeps the selection. The result is -1 on every path.
    if (!box || oneWarehouseForAll() || box->QelValueList().Count() == 0)
        return -1;
    const QString t = type.trimmed();
    if (t == QLatin1String("0"))
        box->setQelValue(QString::number(DispenHerbalDwh(inpatient)));
    else if (t == QLatin1String("1"))
        box->setQelValue(QString::number(DispenWesternDwh(inpatient)));
    return -1;
}

// ---- stopped drugs and items ----

bool CheckDisabledItems(TQelForm *form, TkivInputGrid *grid, const QString &itemField,
                        const QString &typeField, QString *message, int errorColumn)
{
    if (message)
        message->clear();
    if (!form || !grid)
        return false;
    // Index 0 holds drugs and index 1 fee items, matching the type field's values 0 and 1.
    struct Kind {
        QString table;
        QString cellError;
        QString heading;
        QHash<qint64, QList<int>> rows; // item id -> grid rows
        QList<qint64> order;
    };
    Kind kinds[2] = {
        {QStringLiteral("T_Bas_Commodities_Dict"), QStringLiteral("该药品已经停用"),
         QStringLiteral("已经停用的药品："), {}, {}},
        {QStringLiteral("T_Bas_Fee_Dict"), QStringLiteral("该项目已经停用"),
         QStringLiteral("已经停用的项目："), {}, {}},
    };
    for (int r = 1; r <= lastUsedRow(grid); ++r) {
        const std::optional<qint64> item = RowId(grid->GetValue(itemField, QString(), r));
        if (!item)
            continue;
        bool ok = false;
        const int type = grid->GetValue(typeField, QString(), r).trimmed().toInt(&ok);
        if (!ok || (type != 0 && type != 1))
            continue;
        Kind &k = kinds[type];
        // order keeps each id's first appearance, so the query lists each id once.
        if (!k.rows.contains(*item))
            k.order << *item;
        k.rows[*item] << r;
    }
    QStringList lines;
    for (Kind &k : kinds) {
        if (k.order.isEmpty())
            continue;
        QStringList ids;
        for (qint64 id : k.order)
            ids << QString::number(id);
        TADOQuery query;
        // The IN list is built only from parsed ids, one query per kind that has any.
        if (!form->OpenSQL(QStringLiteral("select id,state,name,speccode from ") + k.table +
                               QStringLiteral(" where id in (") + ids.join(QLatin1Char(',')) +
                               QStringLiteral(") "),
                           &query)) {
            if (message)
                *message = QStringLiteral("无法检查停用的药品和项目");
            return false;
        }
        QList<QPair<int, QString>> stopped; // grid row, "name model"
        for (query.First(); !query.Eof(); query.Next()) {
            // A state of "1" marks a stopped entry.
            if (query.FieldByName(QStringLiteral("state"))->AsString().trimmed() !=
                QLatin1String("1"))
                continue;
            const qint64 id = query.FieldByName(QStringLiteral("id"))->AsString().toLongLong();
            const QString label = query.FieldByName(QStringLiteral("name"))->AsString() +
                                  QLatin1Char(' ') +
                                  query.FieldByName(QStringLiteral("speccode"))->AsString();
            // Every grid row that uses a stopped id is flagged, not only the first.
            for (int r : k.rows.value(id))
                stopped << qMakePair(r, label);
        }
        if (stopped.isEmpty())
            continue;
        // Rows are listed in grid order within each kind, and drugs come before fee items.
        std::sort(stopped.begin(), stopped.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        lines << k.heading;
        for (const auto &[r, label] : stopped) {
            grid->SetError(true, k.cellError, errorColumn, r);
            lines << QStringLiteral("第%1行【%2】").arg(r).arg(label);
        }
    }
    // Lines are joined by \r, and the message is empty when nothing is stopped. true means the
    // check ran, not that all items are active.
    if (message)
        *message = lines.join(QLatin1Char('\r'));
    return true;
}

// ---- item refresh ----

bool RefreshGridItemValues(TQelForm *form, TkivInputGrid *grid, const QString &itemField,
                           const QString &typeField, const QString &templateText)
{
    if (!form || !grid)
        return false;
    // Each row keeps its last refreshed key here, e.g. item 12 of type 0 gives "12_0"; rows whose
    // key still matches are not queried again.
    const QString keyField = QStringLiteral("_ChangedValue_id");
    QStringList drugs, fees;
    QHash<QString, QList<int>> rowsByKey;
    for (int r = 1; r <= lastUsedRow(grid); ++r) {
        const std::optional<qint64> item = RowId(grid->GetValue(itemField, QString(), r));
        if (!item)
            continue;
        const QString type = grid->GetValue(typeField, QString(), r).trimmed();
        const QString key = QString::number(*item) + QLatin1Char('_') + type;
        if (key == grid->GetValue(keyField, QString(), r))
            continue;
        // Rows with the same id and type share one key, so one result row updates all of them.
        rowsByKey[key] << r;
        if (type == QLatin1String("0"))
            drugs << QString::number(*item);
        else if (type == QLatin1String("1"))
            fees << QString::number(*item);
    }
    // When no row has changed, the function succeeds without running a query.
    if (drugs.isEmpty() && fees.isEmpty())
        return true;
    TqelParam *session = GetQelParam();
    TResSql *res = session->qelResSql();
    // The template text becomes the session's SQL resource; if it is not accepted the result is
    // false.
    if (!res->setValue(templateText, true, false))
        return false;
    res->AddParamSeq(session->qelSqlParamSeq());
    // Each list as one text ",1,2,": a template finds an id in it without the list ever
    // standing bare in the statement (",," for none matches nothing).
    auto listText = [](const QStringList &ids) {
        return QLatin1Char(',') + ids.join(QLatin1Char(',')) + QLatin1Char(',');
    };
    res->AddParam(QStringLiteral("drugIDList"), listText(drugs), 0);
    res->AddParam(QStringLiteral("feeIDList"), listText(fees), 0);
    const QString sql = res->getsql();
    if (sql.trimmed().isEmpty())
        return false;
    TADOQuery query;
    if (!form->OpenSQL(sql, &query))
        return false;
    // Updates are batched between BeginUpdate and EndUpdate. Rows are matched by the key field
    // that the query returns, so a result without it updates nothing.
    grid->BeginUpdate();
    for (query.First(); !query.Eof(); query.Next()) {
        const QString key = query.FieldByName(keyField)->AsString();
        for (int r : rowsByKey.value(key))
            grid->SetValueList(&query, r);
    }
    grid->EndUpdate();
    return true;
}

} // namespace qel::inpatient
