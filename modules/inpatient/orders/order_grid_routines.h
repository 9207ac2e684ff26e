#pragma once
// The grid routines the order and billing windows share: order groups in entry grids
// (merged cells, group numbers, bracket marks), moving and deleting checked rows, check
// lists kept as index texts, fill-down, fixed-width texts, the dispensing-warehouse
// pickers, the check for stopped drugs and items and the refresh of item values.
//
// Row 0 of a grid is its title row; the used rows are 1 to GetUseRowCount() - 1. A group
// predicate answers whether `row` belongs with `head` (the first row of its run, or the
// row a count starts from); it captures whatever owner it needs. Routines that query run
// their SQL through the calling window's OpenSQL, so its errors show as that window's.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TkivButtonedEdit;
class TkivCheckListBox;
class TkivComboEdit;
class TkivInputGrid;
class TQelForm;

namespace qel::inpatient
{

using GroupRowPredicate = std::function<bool(TkivInputGrid *grid, int head, int row)>;

// ---- group runs and brackets ----
enum class GroupMark : int {
    Merge = 0,        // merge the column's cells over the run
    MergeNewGroup = 1, // merge, and one new key into "groupno" of every row of the run
    CopyFirst = 2,    // the first row's value of the column into the other rows
    LeftBracket = 3,  // "┏" first, "┃" between, "┗" last
    RightBracket = 4, // "┓" first, "┃" between, "┛" last
};

// Finds runs over rows firstRow (0: 1) to lastRow (0: the last used row): a run goes on
// while isSameGroup(head, row) holds, every row compared with the run's first row; each
// run of two or more rows gets MarkGroupRun. The column is the field's column plus
// columnOffset; when that is -1 and the kind is not CopyFirst nothing is done and the
// answer is 0, else 1.
int MarkGroupRuns(TkivInputGrid *grid, const QString &fieldName, GroupMark kind,
                  int lastRow, int firstRow, int columnOffset,
                  const GroupRowPredicate &isSameGroup);
// Applies one mark to rows first..last of the column (field names the column for
// CopyFirst when it is not shown). Merges and brackets need two or more rows.
void MarkGroupRun(TkivInputGrid *grid, int column, const QString &fieldName, int first,
                  GroupMark kind, int last);
// For every merged range of the column: the left bracket into leftField and the right
// bracket into rightField over the range's rows.
void DrawGroupBrackets(TkivInputGrid *grid, int column, const QString &leftField,
                       const QString &rightField);
// The size of row's group: the row itself and every used row isSameGroup(row, other)
// accepts; a matching row above becomes the row compared with from then on, and *row
// ends as the group's first row.
int CountGroupRows(TkivInputGrid *grid, int *row, const GroupRowPredicate &isSameGroup);
// startRow 0: the first row of every run (single rows too; empty rows skipped) as
// "1,3,4" in *text, answering the number of runs. Otherwise *text is startRow alone and
// the answer the number of rows right after it that belong with it.
int ListGroupHeads(TkivInputGrid *grid, QString *text, int startRow,
                   const GroupRowPredicate &isSameGroup);

// ---- checked rows ----
// Moves the checked rows (with a value in requiredField, when given, and without "1" in
// flagField, when given) up so that they follow the first of them without gaps, in order.
void GatherCheckedRows(TkivInputGrid *grid, const QString &requiredField = QString(),
                       const QString &flagField = QString());
// One checked row: a new "groupno", unchecked, true. None checked: true. More: false.
bool UngroupSingleChecked(TkivInputGrid *grid);
// Deletes the checked rows (nothing without a current row); leaves an empty row when no
// used row is left, appends one when requiredField is given and every row has a value in
// it; clears the title's check.
bool DeleteCheckedRows(TkivInputGrid *grid, const QString &requiredField = QString());
// Whether a used row is checked (false without a current row).
bool HasCheckedRows(TkivInputGrid *grid);

// ---- check lists kept as index texts ----
// "(0,2)": the checked items' indexes plus offset; empty when none is checked.
QString CheckListToIndexText(const TkivCheckListBox *list, int offset = 0);
// Checks exactly the items whose index the text lists ("(0,2)", "0,2"); "(10)" checks
// item 10 only. An empty or unreadable text unchecks all.
void CheckListFromIndexText(TkivCheckListBox *list, const QString &text);
// One item, or with index -1 every enabled item; 0 when the list is empty, else 1.
int SetCheckListChecks(TkivCheckListBox *list, int index, bool checked);

// ---- grid dictionaries ----
// When the grid has no dictionary yet, names it and opens it (cached) by name; false for
// an empty name or when it does not open.
bool OpenGridDictByAppEnv(TkivInputGrid *grid, const QString &dictName);
// The fields the grid's dictionary marks for upload (its "upFlag" is "1"), in its order;
// none while it has no dictionary.
QStringList GridUploadFields(const TkivInputGrid *grid);
// The column-settings dialog for the grid's dictionary; with onlyFocused only while the
// grid has the focus.
void ShowGridColumnSettings(TkivInputGrid *grid, bool onlyFocused, TQelForm *form);
// A lookup column whose dictionary "f_sql" names a template ("appid=<id>|name=value|..."):
// the template with every pair as a parameter and, unless the drop-down button was
// clicked, the edit's text as "condition" gives the edit's query; the template's node
// "ButtonedEdit" ("ShowTitle=1|HideColCount=1|ShowIndex=1|DataIndex=0") its display. 1 when
// the SQL was set, -1 when the template could not be loaded, 0 when "f_sql" names none.
int SetLookupSqlFromDict(TkivInputGrid *grid, TkivButtonedEdit *edit, int column);
// Opens sql into control when it is a combo edit.
bool OpenComboData(QWidget *control, const QString &sql);

// ---- fill-down ----
// Called with the rows filled and the column.
using FillDownDone = std::function<void(TkivInputGrid *grid, const QList<int> &rows, int column)>;
struct FillDownFields {
    QString flag; // rows with "1" here are skipped
    QString kind; // empty or "9" (entrust) stops
    QString item; // empty stops
    QString type; // rows of another type are skipped
};
// Copies the current row's value of column (and its companion's) into the following rows,
// when the column's field is in columnList ("a,b_code": field b with companion "bcode").
// Off with the local parameter "WKSDownFill" at "0". groupFlag 0 keeps a grouped row's
// value inside its group. Answers the number of rows filled.
int FillDownGridColumn(TkivInputGrid *grid, const QString &columnList, int column,
                       int groupFlag, const FillDownFields &fields,
                       const FillDownDone &done = {});

// ---- fixed-width texts ----
// count blanks (kind 0), full-width blanks (1) or zeros (2).
QString RepeatPadChar(int count, int kind);
// value with `decimals` decimals, its integer part padded on the left with blanks to
// intDigits; 0 gives "0." and the decimals' zeros; values of 10^intDigits or more (in
// magnitude) are given as plain numbers.
QString FormatFixedWidthNumber(int intDigits, int decimals, double value);
// text padded on the right with blanks to width bytes of the code page (a Chinese
// character counts 2); a longer text stays as it is.
QString PadRightAnsi(const QString &text, int width);

// ---- dispensing warehouses ----
// The western and herbal warehouse ids of the local parameters ("DispenDwh", "zyDisDwh";
// inpatient: "zyDispenDwh", "zyzyDisDwh" falling back to them; default "1") as integers;
// a value that is no integer gives 0, which names no warehouse.
qint64 DispenWesternDwh(bool inpatient);
qint64 DispenHerbalDwh(bool inpatient);
// Fills box with the warehouses the user's role may dispense from and narrows typeBox (code
// class 26) to the types they serve; system parameter 48 at 1: the western warehouse for
// every type ("全部" first). False, with a hint, when nothing can be listed or the query
// fails.
bool InitDispenDwhCombo(TQelForm *form, TkivComboEdit *box, TkivComboEdit *typeBox,
                        bool inpatient);
// 0 when box holds the herbal warehouse, 1 the western one, -1 otherwise.
int GetDispenDwhType(const TkivComboEdit *box, bool inpatient);
// Unless system parameter 48 is 1: the herbal warehouse for type "0", the western for "1".
// Answers -1.
int SelectDispenDwhByType(TkivComboEdit *box, const QString &type, bool inpatient);

// ---- stopped drugs and items ----
// Marks the rows whose drug (type 0) or item (type 1) is stopped (state 1) with the cell
// error "该药品已经停用" / "该项目已经停用" in errorColumn and lists them in *message:
// "已经停用的药品：", a line "第<row>行【<name> <speccode>】" per drug, "已经停用的项目：", one
// per item, lines separated by "\r"; empty when none is stopped. False when a query fails
// (the window has shown the error; *message says the check did not run): the caller stops.
bool CheckDisabledItems(TQelForm *form, TkivInputGrid *grid, const QString &itemField,
                        const QString &typeField, QString *message, int errorColumn);

// ---- item refresh ----
// Rows whose item + "_" + type differs from their "_ChangedValue_id" are read again: the
// template text gets "drugIDList" (type 0) and "feeIDList" (type 1), each one text of ids
// between commas (",1001,1002,", "," + "," for none), and its rows fill the
// grid rows whose key equals their "_ChangedValue_id". False when the template or the
// query fails.
bool RefreshGridItemValues(TQelForm *form, TkivInputGrid *grid, const QString &itemField,
                           const QString &typeField, const QString &templateText);

} // namespace qel::inpatient
