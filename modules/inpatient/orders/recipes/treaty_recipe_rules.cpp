/*
 * Rules for editing a recipe grid: quantity calculation, cell editability by recipe type, group
 * checks and merges, filling the execution department, and building save statements. Data rows run
 * from 1 to GetUseRowCount()-1. Dosage and frequency values are cached in per-row columns
 * ("dosage_", "Ctimes_", "Conversionclength_") as "<id>_<value>", and a cache counts only while
 * its id still matches the row. LoadDosageCache fills those caches in bulk, and CalcRecipeQuantity
 * falls back to single lookups from FormDosageLookups. Type code "9" marks an entrust row, which
 * skips most item checks and takes its drug type from rows above.
 */
#include "modules/inpatient/orders/recipes/treaty_recipe_rules.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/qel_form.h"
#include "modules/inpatient/orders/order_grid_routines.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

#include <QSet>
#include <cmath>

namespace qel::inpatient
{

namespace
{

// Recipe type code column: "0", "1" and "2" are the types these rules tell apart, and "9" marks an
// entrust row.
const QString kTypeCode = QStringLiteral("处方类型code");
// Kind column: only kind "0" rows get a calculated quantity and a cached dosage, and kind "1" rows
// are refused in groups. An empty value is read as "0" wherever a default is given.
const QString kKind = QStringLiteral("类型");

// The cell text is trimmed; an empty result gives `def`.
QString recipeValue(TkivInputGrid *g, const QString &f, int row, const QString &def = {})
{
    const QString v = g->GetValue(f, QString(), row).trimmed();
    return v.isEmpty() ? def : v;
}

bool isEntrustRow(TkivInputGrid *g, int row)
{
    return recipeValue(g, kTypeCode, row) == QLatin1String("9");
}

// Text that does not parse as a number gives `def`. For example " 2.5 " gives 2.5, while "abc" or
// "" gives def.
double recipeNumber(const QString &text, double def)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : def;
}

// "<key>_<value>" of a cache field, when the key matches.
std::optional<QString> cachedPart(TkivInputGrid *g, const QString &field, int row,
                                  const QString &key)
{
    // Returns the text after "key_". Example: a cache of "123_0.5" with key "123" gives "0.5", but
    // with key "12" gives nothing. An empty key never matches.
    const QString cache = g->GetValue(field, QString(), row);
    const QString prefix = key + QLatin1Char('_');
    if (key.isEmpty() || !cache.startsWith(prefix))
        return std::nullopt;
    return cache.mid(prefix.size());
}

// Integer ids of a column over the rows that pass `take`, joined by commas.
QString recipeIdList(TkivInputGrid *g, const QString &field,
                     const std::function<bool(int)> &take)
{
    QStringList ids;
    // Values are normalised by RowId and kept once each, and values that are not numbers are
    // dropped. Example: rows "5", "5", "x", "7" give "5,7", which can go straight inside an SQL
    // in(...) list.
    for (int r = 1; r < g->GetUseRowCount(); ++r) {
        if (!take(r))
            continue;
        if (const auto id = RowId(g->GetValue(field, QString(), r)))
            if (!ids.contains(QString::number(*id)))
                ids << QString::number(*id);
    }
    return ids.join(QLatin1Char(','));
}

void markRecipeError(TkivInputGrid *g, QList<RecipeCellError> &errors, int row,
                     const QString &field, const QString &text)
{
    // The cell is marked only when the field is a grid column, but the error is always recorded,
    // so callers see it even when that column is missing.
    const int col = g->GetFieldCol(field);
    if (col >= 0)
        g->SetError(true, text, col, row);
    errors.append({row, field, text});
}

// These columns are merged along with the check column when rows form a group, and unmerged when
// the group is split.
const QStringList &groupColumns()
{
    static const QStringList cols = {QStringLiteral("频次"), QStringLiteral("用法"),
                                     QStringLiteral("开始时间"), QStringLiteral("执行科室"),
                                     QStringLiteral("煎法")};
    return cols;
}

// Runs of rows that belong with their first row (a row that does not belong with itself
// starts none): the check-box column gets `checkMark` (a merge, or a merge with one new
// group number), the group columns a merge.
void mergeRecipeRuns(TkivInputGrid *g, const GroupRowPredicate &run, GroupMark checkMark)
{
    // The predicate receives the run's first row and a candidate row. Example: it is true for rows
    // 2 to 4 from head 2, so rows 2 to 4 are merged and the next head is 5. A run of one row is
    // left unmerged.
    const int last = g->GetUseRowCount() - 1;
    for (int head = 1; head <= last;) {
        int end = head;
        if (run(g, head, head))
            while (end + 1 <= last && run(g, head, end + 1))
                ++end;
        if (end > head) {
            MarkGroupRun(g, 0, QString(), head, checkMark, end);
            for (const QString &f : groupColumns())
                if (const int col = g->GetFieldCol(f); col >= 0)
                    MarkGroupRun(g, col, f, head, GroupMark::Merge, end);
        }
        head = end + 1;
    }
}

} // namespace

// Single-row fallbacks used by CalcRecipeQuantity. Each lookup runs one query on dm->qry1 and
// gives nullopt for a non-numeric id, a missing data module or a failed query; a returned value
// that is not numeric becomes 0. Because they reuse dm->qry1, they must not be called while that
// query is being iterated.
RecipeDosageLookups FormDosageLookups(TQelForm *form)
{
    RecipeDosageLookups l;
    l.dosage = [form](const QString &itemId) -> std::optional<double> {
        const auto id = RowId(itemId);
        TDM *dm = GetDM();
        if (!id || !dm ||
            !form->OpenSQL(QStringLiteral("select jlxs dosage from T_Bas_Commodities_Dict "
                                          "where id=") + QString::number(*id),
                           dm->qry1))
            return std::nullopt;
        return recipeNumber(dm->getFieldByName(QStringLiteral("dosage")), 0);
    };
    l.frequency = [form](const QString &fid) -> std::optional<RecipeDosageLookups::Frequency> {
        const auto id = RowId(fid);
        TDM *dm = GetDM();
        if (!id || !dm ||
            !form->OpenSQL(QStringLiteral("select ctimes,conversionclength from "
                                          "T_Bas_Frequency where id=") + QString::number(*id),
                           dm->qry1))
            return std::nullopt;
        return RecipeDosageLookups::Frequency{
            recipeNumber(dm->getFieldByName(QStringLiteral("ctimes")), 0),
            recipeNumber(dm->getFieldByName(QStringLiteral("conversionclength")), 0)};
    };
    return l;
}

// Fills the row caches in bulk: one query for the item ids of kind "0" non-entrust rows, and one
// for all frequency ids. Each result row is written to every grid row whose key column matches it.
// An empty id list skips its query and counts as success. A failed dosage query skips the
// frequency query, and the function returns false.
bool LoadDosageCache(TQelForm *form, TkivInputGrid *grid)
{
    TDM *dm = GetDM();
    if (!dm)
        return false;
    const QString items = recipeIdList(grid, QStringLiteral("itemid"), [grid](int r) {
        return recipeValue(grid, kKind, r, QStringLiteral("0")) == QLatin1String("0") &&
               !isEntrustRow(grid, r);
    });
    const QString freqs = recipeIdList(grid, QStringLiteral("频次ID"), [](int) { return true; });
    const auto fill = [&](const QString &sql, const QString &keyField,
                          const QList<QPair<QString, QString>> &targets) {
        if (!form->OpenSQL(sql, dm->qry1))
            return false;
        for (TADOQuery *q = dm->qry1; !q->Eof(); q->Next()) {
            const QString key = q->FieldByName(QStringLiteral("id"))->AsString().trimmed();
            for (int r = 1; r < grid->GetUseRowCount(); ++r) {
                if (grid->GetValue(keyField, QString(), r).trimmed() != key)
                    continue;
                for (const auto &[cache, column] : targets)
                    grid->SetValue(cache, key + QLatin1Char('_') +
                                              q->FieldByName(column)->AsString().trimmed(), r);
            }
        }
        return true;
    };
    bool ok = true;
    if (!items.isEmpty())
        ok = fill(QStringLiteral("select id,jlxs dosage from T_Bas_Commodities_Dict where id in(") +
                      items + QLatin1Char(')'),
                  QStringLiteral("itemid"), {{QStringLiteral("dosage_"), QStringLiteral("dosage")}});
    if (ok && !freqs.isEmpty())
        ok = fill(QStringLiteral("select id,ctimes,conversionclength from T_Bas_Frequency  "
                                 "where id in(") + freqs + QLatin1Char(')'),
                  QStringLiteral("频次ID"),
                  {{QStringLiteral("Ctimes_"), QStringLiteral("ctimes")},
                   {QStringLiteral("Conversionclength_"), QStringLiteral("conversionclength")}});
    return ok;
}

// Only kind "0" rows with an item and type 0 or 1 are computed; any other row returns its current
// quantity unchanged. For type 0 the quantity is 剂量 × 付数, each defaulting to 1. For type 1 it is
// dose / dosage × (24 / cycle hours) × times; for example, 500 / 250 × (24 / 24) × 2 = 4. Either
// result is then divided by the unit factor.
QString CalcRecipeQuantity(TkivInputGrid *g, int row, const RecipeDosageLookups &lookups)
{
    const QString current = g->GetValue(QStringLiteral("数量"), QString(), row);
    const QString item = recipeValue(g, QStringLiteral("itemid"), row);
    if (recipeValue(g, kKind, row, QStringLiteral("0")) != QLatin1String("0") || item.isEmpty())
        return current;
    bool numeric = false;
    // An empty type cell is read as "1", and text that is not a number counts as type 0.
    const int type = recipeValue(g, kTypeCode, row, QStringLiteral("1")).toInt(&numeric);
    const int t = numeric ? type : 0;
    if (t != 0 && t != 1)
        return current;
    bool fOk = false;
    // A unit factor that is not a number becomes 1; a factor of 0 or less is not applied.
    int factor = recipeValue(g, QStringLiteral("单位换算系数"), row).toInt(&fOk);
    if (!fOk)
        factor = 1;
    const QString unit = g->GetValue(QStringLiteral("单位code"), QString(), row);
    double q = 0;
    if (t == 0) {
        q = recipeNumber(recipeValue(g, QStringLiteral("剂量"), row), 1) *
            recipeNumber(recipeValue(g, QStringLiteral("付数"), row), 1);
    } else {
        const QString dose = recipeValue(g, QStringLiteral("剂量"), row);
        const QString fid = recipeValue(g, QStringLiteral("频次ID"), row);
        if (dose.isEmpty() || fid.isEmpty())
            return current;
        QString dosageText;
        // The cached dosage is used only when it was stored for this same item. Otherwise it is
        // looked up and cached, and a failed lookup keeps the current quantity.
        if (const auto c = cachedPart(g, QStringLiteral("dosage_"), row, item)) {
            dosageText = *c;
        } else {
            const auto d = lookups.dosage ? lookups.dosage(item) : std::nullopt;
            if (!d)
                return current;
            dosageText = QString::number(*d);
            g->SetValue(QStringLiteral("dosage_"), item + QLatin1Char('_') + dosageText, row);
        }
        if (dosageText.isEmpty() || dosageText == QLatin1String("0"))
            return current;
        const auto times = cachedPart(g, QStringLiteral("Ctimes_"), row, fid);
        const auto hours = cachedPart(g, QStringLiteral("Conversionclength_"), row, fid);
        double c = 0, l = 0;
        // Both frequency parts must be cached for this frequency id; otherwise both are looked up
        // and cached again.
        if (times && hours) {
            c = recipeNumber(*times, 0);
            l = recipeNumber(*hours, 0);
        } else {
            const auto f = lookups.frequency ? lookups.frequency(fid) : std::nullopt;
            if (!f)
                return current;
            c = f->times;
            l = f->cycleHours;
            g->SetValue(QStringLiteral("Ctimes_"), fid + QLatin1Char('_') + QString::number(c), row);
            g->SetValue(QStringLiteral("Conversionclength_"),
                        fid + QLatin1Char('_') + QString::number(l), row);
        }
        const double d = recipeNumber(dosageText, 0);
        // A dosage or cycle below 0.001 keeps the current quantity, so there is no division by
        // zero or by a near-zero value.
        if (d < 0.001 || l < 0.001)
            return current;
        q = recipeNumber(dose, 0) / d * (1.0 * 24 / l) * c;
    }
    if (factor > 0)
        q /= factor;
    const double now = recipeNumber(current, 0);
    // A quantity raised by hand is kept while the unit stays the same.
    if (now > q && unit == g->GetValue(QStringLiteral("UtilID_"), QString(), row))
        q = now;
    // UtilID_ records the unit this quantity was computed for. Example: current 10, computed 4 and
    // the same unit keep 10; after a unit change, 4 is used.
    g->SetValue(QStringLiteral("UtilID_"), unit, row);
    return FloatToFixedStr(q + 0.49999, 0);
}

// Field names are compared case-insensitively. A row without an item allows only 处方类型, plus 名称 and
// 医嘱期效 once a type is set. With an item, a missing or non-numeric type counts as 2, and each
// listed field follows its own type rule: for example 剂量 only for types 0 and 1, and 煎法 only for
// type 0. Fields not listed return nullopt, leaving the decision to the caller.
std::optional<bool> RecipeCellEditable(TkivInputGrid *g, int row, const QString &field)
{
    const auto is = [&field](const char *name) {
        return field.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0;
    };
    if (recipeValue(g, QStringLiteral("itemid"), row).isEmpty()) {
        if (is("处方类型"))
            return true;
        if (!recipeValue(g, kTypeCode, row).isEmpty() && (is("名称") || is("医嘱期效")))
            return true;
        return false;
    }
    bool ok = false;
    int t = recipeValue(g, kTypeCode, row, QStringLiteral("2")).toInt(&ok);
    if (!ok)
        t = 2;
    if (is("皮试") || is("天数"))
        return t == 1;
    if (is("剂量"))
        return t == 0 || t == 1;
    if (is("煎法") || is("煎服脚注"))
        return t == 0;
    if (is("用法"))
        return t != 2 && t != 9;
    if (is("priceflag") || is("数量") || is("频次") || is("执行科室") || is("单价"))
        return t != 9;
    if (is("单位"))
        return t != 9 && t != 2;
    return std::nullopt;
}

// A non-entrust row gives its own type code when its kind is "0" and its type is not "2";
// otherwise it gives an empty string. An entrust row searches upward starting at itself: a kind
// "1" row gives empty, rows of type "2" or "9" are passed over, and the first other row gives its
// type. Example: a type "0" row above an entrust row gives "0". When nothing qualifies, the result
// is "1".
QString RecipeRowDrugType(TkivInputGrid *g, int row)
{
    if (!isEntrustRow(g, row)) {
        const QString t = recipeValue(g, kTypeCode, row);
        if (recipeValue(g, kKind, row, QStringLiteral("0")) == QLatin1String("0") &&
            t != QLatin1String("2"))
            return t;
        return QString();
    }
    for (int r = row; r >= 1; --r) {
        if (recipeValue(g, kKind, r) == QLatin1String("1"))
            return QString();
        const QString t = recipeValue(g, kTypeCode, r);
        if (t == QLatin1String("2") || t == QLatin1String("9"))
            continue;
        return t;
    }
    return QStringLiteral("1");
}

// The western and herbal warehouses come from local parameters, defaulting to "1". Service object
// 2 overrides them with the zy-prefixed parameters, falling back to the general values.
RecipeWarehouses RecipeWarehouseIds(int serviceObject)
{
    RecipeWarehouses w;
    w.westernId = TqelParam::getLocalParam(QStringLiteral("WstDwh"), QStringLiteral("1")).trimmed();
    w.herbalId = TqelParam::getLocalParam(QStringLiteral("CstDwh"), QStringLiteral("1")).trimmed();
    if (serviceObject == 2) {
        w.westernId = TqelParam::getLocalParam(QStringLiteral("zyWstDwh"), w.westernId).trimmed();
        w.herbalId = TqelParam::getLocalParam(QStringLiteral("zyCstDwh"), w.herbalId).trimmed();
    }
    return w;
}

bool FillRecipeExecDept(TQelForm *form, TkivInputGrid *g, int row, int serviceObject)
{
    const QString type = recipeValue(g, kTypeCode, row);
    const QString item = recipeValue(g, QStringLiteral("itemid"), row);
    if (type.isEmpty() || item.isEmpty())
        return false;
    const RecipeWarehouses w = RecipeWarehouseIds(serviceObject);
    // A setting that names no warehouse (empty, "0", no number) counts as missing.
    const auto missing = [](const QString &id) { return RowId(id).value_or(0) <= 0; };
    // Both warehouses must be set, even though a row uses at most one of them.
    if (missing(w.westernId) || missing(w.herbalId)) {
        if (TAppPara *para = GetAppPara())
            para->qelMessageBox(QString::fromUtf8(kMissingWarehouseText),
                                MB_OK | MB_ICONINFORMATION);
        return false;
    }
    TDM *dm = GetDM();
    if (!dm)
        return false;
    QString id, name;
    // The id and name are set only when an active (state 0) warehouse with that id exists.
    // Otherwise they stay empty, and the empty values are still written, which clears any previous
    // department on the row.
    const auto warehouse = [&](const QString &text) {
        const auto wid = RowId(text);
        if (!wid || !form->OpenSQL(QStringLiteral("select id,name from T_Bas_Drug_Warehouse "
                                                  "where state = 0 and id =") +
                                       QString::number(*wid),
                                   dm->qry1))
            return;
        if (!dm->qry1->Eof()) {
            id = QString::number(*wid);
            name = dm->getFieldByName(QStringLiteral("name"));
        }
    };
    // Type "0" uses the herbal warehouse, "1" the western one, and "2" the department of the fee
    // item. Any other type writes empty values and still returns true.
    if (type == QLatin1String("0")) {
        warehouse(w.herbalId);
    } else if (type == QLatin1String("1")) {
        warehouse(w.westernId);
    } else if (type == QLatin1String("2")) {
        const auto fee = RowId(item);
        if (fee && form->OpenSQL(QStringLiteral("select FeeDept.feedept, Dept.name DeptName from "
                                                "T_Bas_Fee_Dept FeeDept left join T_Bas_Dept Dept "
                                                "on Dept.id = FeeDept.feedept  where feeid =") +
                                     QString::number(*fee),
                                 dm->qry1) &&
            !dm->qry1->Eof()) {
            id = dm->getFieldByName(QStringLiteral("feedept"));
            name = dm->getFieldByName(QStringLiteral("DeptName"));
        }
    }
    g->SetValue(QStringLiteral("执行科室ID"), id, row);
    g->SetValue(QStringLiteral("执行科室"), name, row);
    return true;
}

// Checks the checked rows against the first one (the anchor), skipping non-entrust rows without an
// item. Each later row gets at most one error, the first rule that fails in this order: kind "1",
// the anchor's item and kind, a different period code, a different type, a different kind. Type
// and kind are compared only when neither row is an entrust row. All error marks are cleared
// first.
QList<RecipeCellError> CheckRecipeGroupRows(TkivInputGrid *g)
{
    g->ClearError();
    QList<RecipeCellError> errors;
    int anchor = 0;
    for (int r = 1; r < g->GetUseRowCount(); ++r) {
        if (!g->GetChecked(r))
            continue;
        const bool entrust = isEntrustRow(g, r);
        if (recipeValue(g, QStringLiteral("itemid"), r).isEmpty() && !entrust)
            continue;
        if (!anchor) {
            anchor = r;
            if (recipeValue(g, kKind, r) == QLatin1String("1"))
                markRecipeError(g, errors, r, QStringLiteral("名称"),
                                QStringLiteral("项目不能参与成组"));
            continue;
        }
        const auto v = [&](const QString &f, int row) { return recipeValue(g, f, row); };
        const QString name = QStringLiteral("名称");
        if (v(kKind, r) == QLatin1String("1"))
            markRecipeError(g, errors, r, name, QStringLiteral("项目不能参与成组"));
        else if (!entrust && v(QStringLiteral("itemid"), r) == v(QStringLiteral("itemid"), anchor) &&
                 v(kKind, r) == v(kKind, anchor))
            markRecipeError(g, errors, r, name, QStringLiteral("同一组不能有重复的药品"));
        else if (v(QStringLiteral("医嘱期效code"), r) != v(QStringLiteral("医嘱期效code"), anchor))
            markRecipeError(g, errors, r, name, QStringLiteral("期效不同不能成组"));
        else if (!entrust && !isEntrustRow(g, anchor) && v(kTypeCode, r) != v(kTypeCode, anchor))
            markRecipeError(g, errors, r, QStringLiteral("处方类型"),
                            QStringLiteral("处方类型不同不能成组"));
        else if (!entrust && !isEntrustRow(g, anchor) && v(kKind, r) != v(kKind, anchor))
            markRecipeError(g, errors, r, name, QStringLiteral("类型不同不能成组"));
    }
    if (!errors.isEmpty()) {
        // A missing column falls back to column 0, so the first error's row is still brought into
        // view.
        const int col = std::max(0, g->GetFieldCol(errors.first().field));
        g->SetVisible(col, errors.first().row, true, false);
    }
    return errors;
}

QList<RecipeCellError> CheckRecipeDetailRows(TkivInputGrid *g, bool clinical)
{
    g->ClearError();
    QList<RecipeCellError> errors;
    const auto focus = [g](int row, const QString &field) {
        const int col = g->GetFieldCol(field);
        if (col >= 0)
            g->SetVisible(col, row, true, false);
    };
    for (int r = 1; r < g->GetUseRowCount(); ++r) {
        if (isEntrustRow(g, r) || recipeValue(g, QStringLiteral("itemid"), r).isEmpty())
            continue;
        if (recipeNumber(recipeValue(g, QStringLiteral("数量"), r), 0) < 0.0001) {
            markRecipeError(g, errors, r, QStringLiteral("数量"), QStringLiteral("数量必须大于零"));
            focus(r, QStringLiteral("数量"));
        }
        if (recipeValue(g, QStringLiteral("单位"), r).isEmpty()) {
            markRecipeError(g, errors, r, QStringLiteral("单位"), QStringLiteral("单位不可为空"));
            focus(r, QStringLiteral("单位"));
        }
        if (clinical && recipeValue(g, kTypeCode, r).isEmpty()) {
            markRecipeError(g, errors, r, QStringLiteral("处方类型"),
                            QStringLiteral("类型不能为空"));
            focus(r, QStringLiteral("处方类型"));
        }
    }
    QStringList keys;
    for (int r = 1; r < g->GetUseRowCount(); ++r) {
        if (recipeValue(g, QStringLiteral("itemid"), r).isEmpty())
            continue;
        const QString key = QStringList{recipeValue(g, QStringLiteral("itemid"), r),
                                        recipeValue(g, kKind, r),
                                        recipeValue(g, QStringLiteral("groupno"), r),
                                        recipeValue(g, kTypeCode, r)}
                                .join(QLatin1Char('_'));
        const int at = int(keys.indexOf(key));
        if (at < 0)
            keys << key;
        else
            markRecipeError(g, errors, r, QStringLiteral("名称"),
                            QStringLiteral("和 第【%1】行重复").arg(at + 1));
    }
    return errors;
}

// With fewer than two checked rows, the work goes to UngroupSingleChecked. Otherwise validation
// must pass first; its errors are copied out when a list is given. The checked rows are then
// gathered together, merged, and all unchecked.
bool GroupRecipeRows(TkivInputGrid *g, QList<RecipeCellError> *errors)
{
    int checked = 0;
    for (int r = 1; r < g->GetUseRowCount(); ++r)
        checked += g->GetChecked(r) ? 1 : 0;
    if (checked < 2)
        return UngroupSingleChecked(g);
    QList<RecipeCellError> found = CheckRecipeGroupRows(g);
    if (errors)
        *errors = found;
    if (!found.isEmpty())
        return false;
    GatherCheckedRows(g, QStringLiteral("itemid"), QStringLiteral("sflag"));
    const auto run = [](TkivInputGrid *grid, int, int row) {
        return grid->GetChecked(row) &&
               (!grid->GetValue(QStringLiteral("itemid"), QString(), row).trimmed().isEmpty() ||
                isEntrustRow(grid, row));
    };
    // Each run of adjacent checked rows becomes one group with a new number.
    mergeRecipeRuns(g, run, GroupMark::MergeNewGroup);
    for (int r = 1; r < g->GetUseRowCount(); ++r)
        if (g->GetChecked(r))
            g->SetChecked(false, r, false);
    return true;
}

// For each checked row, unmerges the check column and the group columns, unchecks the row and sets
// groupno to "0", which MergeLoadedRecipeGroups treats as no group.
void UngroupRecipeRows(TkivInputGrid *g)
{
    for (int r = 1; r < g->GetUseRowCount(); ++r) {
        if (!g->GetChecked(r))
            continue;
        g->UnMergeCell(0, r);
        for (const QString &f : groupColumns())
            if (const int col = g->GetFieldCol(f); col >= 0)
                g->UnMergeCell(col, r);
        g->SetChecked(false, r, false);
        g->SetValue(QStringLiteral("groupno"), QStringLiteral("0"), r);
    }
}

// Restores merges after loading. A run starts at a row with an item and a group number that is
// neither empty nor "0", and extends over the following rows with the same number. Example: group
// numbers 0, 7, 7, 7, 3 in rows 1 to 5 merge rows 2 to 4 and leave row 5 alone.
void MergeLoadedRecipeGroups(TkivInputGrid *g)
{
    const auto run = [](TkivInputGrid *grid, int head, int row) {
        const QString no = grid->GetValue(QStringLiteral("groupno"), QString(), head).trimmed();
        return !grid->GetValue(QStringLiteral("itemid"), QString(), head).trimmed().isEmpty() &&
               !no.isEmpty() && no != QLatin1String("0") &&
               grid->GetValue(QStringLiteral("groupno"), QString(), row).trimmed() == no;
    };
    mergeRecipeRuns(g, run, GroupMark::Merge);
}

// Appends the save statements to sqls without running them, and returns the number of detail rows
// written. It returns -1 when the data module, the session or the code query is missing or fails;
// header statements may already be in sqls at that point, so the caller must drop the list on -1.
// A new header (empty h.id) is inserted with an id from newKey. An existing one is updated and all
// its detail rows are deleted, so details are always rewritten in full.
int AppendRecipeSaveStatements(TQelForm *form, TkivInputGrid *g, const RecipeHeader &h,
                               const QString &opterId, const std::function<qint64()> &newKey,
                               TStringList &sqls)
{
    TDM *dm = GetDM();
    TqelParam *session = GetQelParam();
    if (!dm || !session)
        return -1;
    // q quotes text, num writes a number with up to 15 significant digits or the given default,
    // and idText writes an integer id or SQL null. For example, num("abc", "0") gives "0" and
    // idText("") gives null.
    const auto q = [](const QString &s) { return SqlQuoted(s); };
    const auto num = [](const QString &s, const QString &def) {
        bool ok = false;
        const double v = s.trimmed().toDouble(&ok);
        return ok ? QString::number(v, 'g', 15) : def;
    };
    const auto idText = [](const QString &s) {
        const auto id = RowId(s);
        return id ? QString::number(*id) : QStringLiteral("null");
    };
    QString wb;
    // getPinyin returns the pinyin of the name and fills wb through its reference parameter.
    const QString pinyin = session->getPinyin(h.name, wb);
    const QString headerId = h.id.isEmpty() ? QString::number(newKey()) : h.id;
    // A single column/value table serves both the insert and the update, so both write the same
    // header columns.
    const QString headerValues[][2] = {
        {QStringLiteral("custcode"), q(h.custcode)},
        {QStringLiteral("name"), q(h.name)},
        {QStringLiteral("flag"), idText(h.flag)},
        {QStringLiteral("docid"), idText(opterId)},
        {QStringLiteral("deptid"), idText(h.deptid)},
        {QStringLiteral("type"), idText(h.type)},
        {QStringLiteral("jfid"), q(g->GetValue(QStringLiteral("煎法code")).trimmed())},
        {QStringLiteral("sflag"), h.clinical ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("state"), idText(h.state)},
        {QStringLiteral("opterid"), idText(opterId)},
        {QStringLiteral("optdatetime"), QStringLiteral("getdate()")},
        {QStringLiteral("pinyin"), q(pinyin)},
        {QStringLiteral("wb"), q(wb)},
        {QStringLiteral("memo"), q(h.memo)},
        {QStringLiteral("socode"), idText(h.socode)},
    };
    if (h.id.isEmpty()) {
        QStringList cols{QStringLiteral("id")}, vals{headerId};
        for (const auto &cv : headerValues) {
            cols << cv[0];
            vals << cv[1];
        }
        sqls.Add(QStringLiteral("insert into t_cli_xd_recipe(") + cols.join(QLatin1Char(',')) +
                 QStringLiteral(") values(") + vals.join(QLatin1Char(',')) + QLatin1Char(')'));
    } else {
        QStringList sets;
        for (const auto &cv : headerValues)
            sets << cv[0] + QStringLiteral(" = ") + cv[1];
        sqls.Add(QStringLiteral("update t_cli_xd_recipe set ") + sets.join(QLatin1Char(',')) +
                 QStringLiteral(" where id=") + q(headerId));
        sqls.Add(QStringLiteral("delete T_Cli_Xd_Recipe_Detail where recipeid=") + idText(headerId));
    }
    // Reads the highest numeric code of this code class; new entrust entries are numbered from it.
    if (!form->OpenSQL(QStringLiteral("select isnull(max(convert(int,code)),0) code from "
                                      "t_bas_code_detail where classid = 1104 "),
                       dm->qry1))
        return -1;
    qint64 code = dm->getFieldByName(QStringLiteral("code")).toLongLong();
    int written = 0;
    for (int r = 1; r < g->GetUseRowCount(); ++r) {
        const QString name = g->GetValue(QStringLiteral("名称"), QString(), r);
        // Rows with an empty name are skipped and neither counted nor numbered.
        if (name.isEmpty())
            continue;
        const bool entrust = isEntrustRow(g, r);
        QString item = recipeValue(g, QStringLiteral("itemid"), r);
        QStringList newText;
        if (entrust) {
            const QString text = name.trimmed();
            if (text.isEmpty())
                continue;
            // An entrust row's trimmed name is looked up in the code class, and a failed lookup
            // skips the row. A known name keeps the row's item id, or "0" if it has none. An
            // unknown name gets a new code, and its insert plus the pinyin/wb update are queued
            // after the detail insert.
            if (!form->OpenSQL(QStringLiteral("select count(1) num from t_bas_code_detail where "
                                              "classid = 1104 and name = ") + q(text),
                               dm->qry1))
                continue;
            if (dm->getFieldByName(QStringLiteral("num")).toLongLong() > 0) {
                item = item.isEmpty() ? QStringLiteral("0") : item;
            } else {
                code += r;
                item = QString::number(code);
                newText << QStringLiteral("insert into t_bas_code_detail(code,classid,name,type,"
                                          "state,orderno) values(") + item +
                               QStringLiteral(",1104,") + q(text) + QStringLiteral(",1,0,100)")
                        << QStringLiteral("update t_bas_code_detail set pinyin = "
                                          "dbo.f_getPinyin(name,0),wb = dbo.f_getPinyin(name,1) "
                                          "where classid = 1104 and code = ") + item;
            }
        }
        QString group = recipeValue(g, QStringLiteral("groupno"), r);
        // A row without a group (empty or "0") gets a fresh key, so it is stored as a group of its
        // own.
        if (group.isEmpty() || group == QLatin1String("0"))
            group = QString::number(newKey());
        const QString priceflag = recipeValue(g, QStringLiteral("priceflag"), r);
        QStringList cols = {QStringLiteral("id"), QStringLiteral("recipeid"),
                            QStringLiteral("name"), QStringLiteral("groupno"),
                            QStringLiteral("qt"), QStringLiteral("type"),
                            QStringLiteral("ztMemo"), QStringLiteral("Memo"),
                            QStringLiteral("sflag"), QStringLiteral("seqno")};
        // seqno is the grid row number. The detail type is "2" for entrust rows and the kind
        // otherwise.
        QStringList vals = {QString::number(newKey()), idText(headerId), q(name),
                            idText(group), num(g->GetValue(QStringLiteral("数量"), QString(), r), "0"),
                            entrust ? QStringLiteral("2")
                                    : idText(recipeValue(g, kKind, r, QStringLiteral("0"))),
                            q(entrust ? recipeValue(g, QStringLiteral("名称"), r, "0") : name),
                            q(g->GetValue(QStringLiteral("Memo"), QString(), r)),
                            idText(recipeValue(g, QStringLiteral("医嘱期效code"), r)),
                            QString::number(r)};
        // Kept inverted as the stored rows have it.
        if (priceflag == QLatin1String("0") || priceflag == QLatin1String("1")) {
            cols << QStringLiteral("priceflag");
            vals << (priceflag == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0"));
        }
        const QString textColumns[][2] = {
            {QStringLiteral("skintestflag"), QStringLiteral("皮试")},
            {QStringLiteral("usage"), QStringLiteral("用法code")},
            {QStringLiteral("jlunit"), QStringLiteral("剂量单位code")},
            {QStringLiteral("footnote"), QStringLiteral("煎服脚注code")},
            {QStringLiteral("unit"), QStringLiteral("单位code")},
            {QStringLiteral("decoction"), QStringLiteral("煎法code")},
        };
        for (const auto &tc : textColumns) {
            cols << tc[0];
            vals << q(g->GetValue(tc[1], QString(), r).trimmed());
        }
        // The stored drug type comes from RecipeRowDrugType, so an entrust row takes its type from
        // the rows above it.
        const QString drugType = RecipeRowDrugType(g, r);
        cols << QStringLiteral("uprice") << QStringLiteral("frequencyid")
             << QStringLiteral("dose") << QStringLiteral("deptid")
             << QStringLiteral("packingratio") << QStringLiteral("DrugType")
             << QStringLiteral("days") << QStringLiteral("itemid");
        vals << num(g->GetValue(QStringLiteral("单价"), QString(), r), "0")
             << idText(g->GetValue(QStringLiteral("频次ID"), QString(), r))
             << num(g->GetValue(QStringLiteral("剂量"), QString(), r), "null")
             << idText(g->GetValue(QStringLiteral("执行科室ID"), QString(), r))
             << num(g->GetValue(QStringLiteral("packingratio"), QString(), r), "1")
             << idText(drugType)
             << num(g->GetValue(QStringLiteral("天数"), QString(), r), "1")
             << idText(item);
        sqls.Add(QStringLiteral("insert into T_Cli_Xd_Recipe_Detail(") + cols.join(QLatin1Char(',')) +
                 QStringLiteral(") values(") + vals.join(QLatin1Char(',')) + QLatin1Char(')'));
        for (const QString &s : newText)
            sqls.Add(s);
        ++written;
    }
    return written;
}

// Collects the ids of checked rows that have a non-empty id, joined with commas in row order.
// times is clamped to at least 1, so 0 or a negative value gives "1". The database is not touched.
RecipeCallResult RecipeCall(TkivInputGrid *g, const QString &recipeId, int times)
{
    RecipeCallResult r;
    r.recipeId = recipeId;
    QStringList ids;
    for (int row = 1; row < g->GetUseRowCount(); ++row)
        if (g->GetChecked(row)) {
            const QString id = g->GetValue(QStringLiteral("id"), QString(), row).trimmed();
            if (!id.isEmpty())
                ids << id;
        }
    r.detailIds = ids.join(QLatin1Char(','));
    r.times = QString::number(std::max(1, times));
    return r;
}

} // namespace qel::inpatient
