#pragma once
// The rules of an agreed prescription's detail grid, apart from the window that shows it:
// which cells a row lets the user edit, its sale quantity from dose and frequency, its
// executing department, the group and save checks, the statements that save a
// prescription and what a call hands back.
//
// Fields are the grid's dictionary names (compared ignoring case). An entrust row is one
// whose prescription type ("处方类型code") is "9"; kind ("类型") 0 is a drug, 1 a fee item.
// Rows are the grid's used rows, 1 to GetUseRowCount() - 1. Main thread only.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TkivInputGrid;
class TQelForm;
class TStringList;

namespace qel::inpatient
{

// The per-item and per-frequency values the quantity needs. nullopt: the query failed,
// and the quantity is left as it was.
struct RecipeDosageLookups {
    std::function<std::optional<double>(const QString &itemId)> dosage;
    struct Frequency {
        double times = 0;
        double cycleHours = 0;
    };
    std::function<std::optional<Frequency>(const QString &frequencyId)> frequency;
};
// The lookups read through form's OpenSQL ("jlxs" of T_Bas_Commodities_Dict, "ctimes"
// and "conversionclength" of T_Bas_Frequency); ids that are no integer answer nullopt.
RecipeDosageLookups FormDosageLookups(TQelForm *form);

// Fetches dosage and frequency values of every row at once (two queries) into the hidden
// cache fields dosage_, Ctimes_ and Conversionclength_. False when a query fails.
bool LoadDosageCache(TQelForm *form, TkivInputGrid *grid);

// The sale quantity of row (text); the row's 数量 when no rule applies or a value is
// missing. Writes UtilID_ and fills the caches it had to query.
QString CalcRecipeQuantity(TkivInputGrid *grid, int row, const RecipeDosageLookups &lookups);

// Whether field may be edited on row in the clinical flavour; nullopt leaves it to the grid.
std::optional<bool> RecipeCellEditable(TkivInputGrid *grid, int row, const QString &field);

// The prescription type a save writes for row (DrugType): see the entrust walk.
QString RecipeRowDrugType(TkivInputGrid *grid, int row);

// ---- warehouses and executing departments ----
struct RecipeWarehouses {
    QString westernId, herbalId;
};
// The warehouse ids of the local parameters; the inpatient service object (socode 2)
// reads "zyWstDwh"/"zyCstDwh" first.
RecipeWarehouses RecipeWarehouseIds(int serviceObject);
inline const char *kMissingWarehouseText =
    "划价仓库不能为空,请到基础管理中的本机配置中配置划价仓库";
// FillExecDept for row: type 0 the herbal warehouse, 1 the western, 2 the fee item's first
// executing department, other types empty. Missing warehouse ids: the information box with
// kMissingWarehouseText and false, nothing filled.
bool FillRecipeExecDept(TQelForm *form, TkivInputGrid *grid, int row, int serviceObject);

// ---- checks ----
struct RecipeCellError {
    int row = 0;
    QString field;
    QString text;
};
// The group check of the checked rows (first checked row is the anchor); marks the cells.
QList<RecipeCellError> CheckRecipeGroupRows(TkivInputGrid *grid);
// The save check of the rows (quantity, unit, type in the clinical flavour, duplicate keys
// "和 第【n】行重复"); marks the cells.
QList<RecipeCellError> CheckRecipeDetailRows(TkivInputGrid *grid, bool clinical);

// 成组: one checked row gets a group of its own; two or more pass the group check, are
// gathered and merged with new group numbers. False (with the errors) when refused.
bool GroupRecipeRows(TkivInputGrid *grid, QList<RecipeCellError> *errors);
// 解组: every checked row leaves its group ("groupno" "0") and is unchecked.
void UngroupRecipeRows(TkivInputGrid *grid);
// Merges the group columns over runs of rows sharing the first row's group number.
void MergeLoadedRecipeGroups(TkivInputGrid *grid);

// ---- saving ----
struct RecipeHeader {
    QString id; // empty: a new prescription
    QString custcode, name, memo, flag, deptid, type, state, socode;
    bool clinical = false;
};
// Appends the statements that write the header and its rows to sqls; newKey gives fresh
// 64-bit keys. The entrust texts are looked up through form (a failed lookup skips the
// row). Answers the number of detail rows written; -1 when the entrust code query fails.
int AppendRecipeSaveStatements(TQelForm *form, TkivInputGrid *grid, const RecipeHeader &h,
                               const QString &opterId, const std::function<qint64()> &newKey,
                               TStringList &sqls);

// ---- calling ----
struct RecipeCallResult {
    QString recipeId, detailIds, times;
};
// The call's results: the checked detail ids and the multiplier (below 1 gives "1").
RecipeCallResult RecipeCall(TkivInputGrid *grid, const QString &recipeId, int times);

} // namespace qel::inpatient
