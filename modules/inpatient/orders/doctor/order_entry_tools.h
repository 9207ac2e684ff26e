#pragma once
// The doctor's order entry: the rules for the entry grids (sgWST, sgCst, sgAll and the
// simple mode's sgNewAdvice) and the tools on their rows and groups.
//
// The free functions work on one grid and are what the window's handlers call; the class
// TDocOrderEntry binds them to a TfIhpDocView: grid events, the herbal header, the fee
// classes, the actions ("增加一行" ... "重算价格") and the package hint. The window creates
// one after its controls exist and keeps it for its lifetime.
//
// Lookup texts enter the templates through the quoting type; item ids as integers.

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSpinBox;
class QWidget;
class TfIhpDocView;
class TkivButtonedEdit;
class TkivInputGrid;
class TQelForm;
class TTimer;

namespace qel::inpatient
{
struct OrderEntryParams;

// ---- edit rules ----
struct EntryEditRules {
    bool newAdvice = false;         // the simple mode's single grid
    bool drugPriceEditable = false; // system parameter 11 at "0"
    bool feePriceEditable = false;  // system parameter 10 at "0"
};
// Whether field of row may be edited; nothing said for fields the rules do not name.
bool OrderCellEditable(const TkivInputGrid *grid, int row, const QString &field,
                       const EntryEditRules &rules);

// ---- lookups ----
// The grid kind: 0 western, 1 herbal, 2 other orders; the simple mode's grid decides per
// row (LookupKindForRow).
int LookupKindForRow(const TkivInputGrid *grid, int row);
struct AdviceLookupParams {
    QString wstDwh, cstDwh; // pricing warehouses (integer texts)
    bool withHold = false;  // flow parameter 52 at 1
    int selfMade = 0;       // self-made filter, 0 none
    bool newAdvicePage = false;
    bool itemLine = false; // "嘱托id" 1 (simple mode: department lookup)
    QString drugId;        // for the unit lookup
    QString typed;         // empty when the drop-down button was clicked
};
struct AdviceLookup {
    QString appCode, key;                  // the template (key "sg" unless another)
    QList<QPair<QString, QString>> params; // values, all quoted on substitution
    int hiddenColumns = 1;
    bool valid = false;
};
// The template of lookup `lookup` (0 names, 1 department, 2 footnote, 3 frequency, 4 usage,
// 5 unit, 6 prescription type, 7 kind, 8 dose unit, 9 doctor, 10 category, 11 decoction,
// 12 entrust text, 13 drip rate) for a grid kind.
AdviceLookup SetAdviceLookupSql(int lookup, int kind, const AdviceLookupParams &p);
// The lookup number of a grid column for a row, -1 when the column has none.
int LookupForField(const TkivInputGrid *grid, int row, const QString &field);
// The SQL of a lookup through the session's template store; empty when it cannot be built.
QString AdviceLookupSql(TQelForm *form, const AdviceLookup &l);

// ---- groups ----
// The group rules over the ticked rows with an item: offences are marked on their cells
// and, when any, shown as the form's error list; false refuses the group.
bool CheckGroupRules(TQelForm *form, TkivInputGrid *grid);
// The merge test of a group being formed: both rows have an item (or are entrust lines
// with a text) and, outside the herbal grid, both are ticked.
bool GroupFormingMerge(const TkivInputGrid *grid, int head, int row, bool herbal);
// Mode 1: forms a group of the ticked rows; false when the rules refused it.
bool FormOrderGroup(TQelForm *form, TkivInputGrid *grid, bool herbal);
// Mode 0: rows with an item and equal "groupno" are merged again after loading, each group
// of two or more lines getting a new group number (last, first 0: the whole grid).
void RemarkOrderGroups(TkivInputGrid *grid, bool herbal, int lastRow = 0, int firstRow = 0);
// Cancels the merged blocks of every ticked row, unticks it and sets its "groupno" "0".
void DissolveOrderGroups(TkivInputGrid *grid);

// ---- tools ----
// "向下填充": the current column's value (and its code/id companion) into every row with an
// item from row 2 to the last used row; false when the column is not one of the list.
bool FillColumnDown(TkivInputGrid *grid);
// "处方倍数" on a non-herbal grid: "原数量" is kept once, then quantities and amounts are
// factor × "原数量" and "付数" factor × "付数".
void MultiplyOrderRows(TkivInputGrid *grid, int factor);
// The rows with an item.
int ItemRowCount(const TkivInputGrid *grid);
// The seam of the save: each used row with an item or an entrust text as its fields.
QList<QMap<QString, QString>> EntryGridLines(const TkivInputGrid *grid);
// "_qtclamp" rows etc. are ordinary fields of these maps.

// ---- the window's binding ----
class TDocOrderEntry : public QObject
{
    Q_OBJECT
public:
    explicit TDocOrderEntry(TfIhpDocView *view);
    ~TDocOrderEntry() override;

    // Herbal header and the multiplier panel.
    TkivButtonedEdit *btnZyFrequency = nullptr, *btnZyUsage = nullptr;
    TkivButtonedEdit *btnZyFriedFrance = nullptr, *btnZyCk = nullptr;
    QWidget *edtZyFs = nullptr; // TkivEdit
    // The sheet's entrust text (on every page; the save writes it as the sheet's memo).
    TkivButtonedEdit *btnEntrust = nullptr;
    QWidget *pnlTimes = nullptr;
    QSpinBox *spenum = nullptr;
    QComboBox *rcstsflag = nullptr; // 长期 / 临时 for every herbal row
    QDateTimeEdit *dtcststarttime = nullptr;
    QPlainTextEdit *rFeeClass = nullptr;
    QLabel *lblFeeCaption = nullptr, *lblTotal = nullptr, *lblZZYHint = nullptr;
    QAction *act_Ihp_AddRow = nullptr, *act_Ihp_DelRow = nullptr, *act_Ihp_DeleteRows = nullptr;
    QAction *act_Ihp_FillInDown = nullptr, *act_Ihp_Mul = nullptr, *act_ihp_zzy = nullptr;
    QAction *act_RetryPrice = nullptr, *act_UpToSG = nullptr;
    // The item "添加" (Shift+Insert) puts into the grid: fields by grid name ("itemid", "名称",
    // "类型", "剂量", "数量", "单价", "皮试", ...), from the selected favourite or history
    // entry of whoever provides that panel; unset, the action does nothing.
    std::function<QMap<QString, QString>()> PickedItem;
    QMenu *pmEdit = nullptr;
    int m_izzyflag = 0;
    // The package hint's single-shot timer (tests fire it through the timer interface).
    TTimer *hintTimer = nullptr;
    // Shown package hints (tests read it; the balloon shows the same text).
    QString lastHint;

    OrderEntryParams params() const;
    QList<TkivInputGrid *> entryGrids() const;
    bool isHerbal(const TkivInputGrid *g) const;
    // The fee classes of every entry grid into SGFeeClass and the captions.
    void sumWholeSGFee();
    // After a lookup value was taken in field of row.
    void ApplyPickedItem(TkivInputGrid *grid, int row, const QString &field);
    void ApplyDefaultUsage(TkivInputGrid *grid, int row);
    void ApplyItemDepartment(TkivInputGrid *grid, int row);
    void ShowItemMemo(TkivInputGrid *grid, int row);
    // The examination request of an entry line (its "report" button); a line not saved yet
    // takes its id first. False (the hint says why) when nothing opened.
    bool OpenItemExamRequest(TkivInputGrid *grid, int row);
    void applyZyHeader(int row);
    // Answers whether the warehouse was taken.
    bool chooseHerbalWarehouse(const QString &id, const QString &name);
    void multiply(int factor);
    void retryPrice();
    void stepSelfMadeFilter();
    // Queues the package hint of a cell (the timer shows it).
    void hoverCell(TkivInputGrid *grid, int col, int row);
    void showNameCellHint();
    void addRow(TkivInputGrid *grid);
    void deleteRow(TkivInputGrid *grid);
    void formGroup();
    void dissolveGroup();
    void fillDown();
    // Empties the herbal header and the fee classes (the window empties the grids).
    void clearEntry();
    // F6 in "开始时间" of a focused advanced-mode grid: the value into every later named row.
    bool setSGBatchNum();
    // Puts an item into the first row without one; answers the row (0 when none).
    int upToSG(const QMap<QString, QString> &item);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void bindGrid(TkivInputGrid *grid);
    void buildHeader();
    QString serverNow() const;
    TfIhpDocView *m_view;
    QPointer<TkivInputGrid> m_hintGrid;
    int m_hintRow = 0, m_hintCol = 0;
    QString m_prevCkId, m_prevCkName;
};

} // namespace qel::inpatient
