#pragma once
// The advanced query of the list windows ("高级查询"): TfQelCondView lets the user fill a grid
// of conditions over the columns of the caller's list (rows of a column are alternatives,
// columns are joined), choose sort directions and a date range, shows the conditions in
// words, and on "检索" runs the caller's template with the conditions as its parameters into
// the caller's grid. The conditions are defined by the template's node "advCondView" (see
// adv_cond.h). A cell's condition is edited in TfQelPupCond, a borderless popup under the
// cell offering, per data kind, an operator comparison, a range, a comparison with another
// column of the same column group, or a list of values; the four ways exclude each other.
//
// Call order: create the view (no owner), initDict(caller's grid, template id) (false: do
// not show it), SetDateTime, show it modally, read m_isOK, free it. Main thread only.

#include "framework/qel_form.h"
#include "modules/shared/baseforms/adv_cond.h"

#include <QDateTime>
#include <functional>

class QComboBox;
class QLineEdit;
class QTableWidget;
class QWidget;
class QDateTimeEdit;
class QPlainTextEdit;
class QToolButton;
class TkivButtonedEdit;
class TkivInputGrid;

class TfQelPupCond : public TQelForm
{
    Q_OBJECT
public:
    explicit TfQelPupCond(QWidget *parent = nullptr);

    void SetInputGrid(TkivInputGrid *grid) { m_InputGrid = grid; }
    // Reads the definition of the template text against the condition grid's dictionary.
    bool initAdvCondSeq(const QString &templateText);
    // The sort rows, one per condition with a sort expression.
    QList<TQelAdvOrder> InitgOrder() const;
    // Opens under the cell (nothing when the cell may not be edited or has no condition).
    void PupCond(int iCol, int iRow);
    // Stores a cell's condition (-1, -1: the cell being edited) and tells OnChangeCond.
    void SetCondValue(int iCol, int iRow, const QString &code, const QString &words);
    void ClearCond();
    QString GetCondS(const QString &startText) const;
    void SetSqlParamSeq(TResSql &res) const;
    int GetAdvCondSeqIndex(const QString &field) const { return m_cond.IndexByField(field); }
    int GetAdvCondSeqIndex(int col) const { return m_cond.IndexByCol(col); }
    void SetInputType(TInputType it);
    // An empty text means the default operators.
    void SetEquationParam(const QString &text);
    // The rows of the condition grid before its first empty row.
    int UsedRows() const;

    TQelAdvConditions &Conditions() { return m_cond; }
    QList<TQelAdvOrder> m_orders; // the view's sort rows with their directions
    std::function<void(QObject *)> OnChangeCond;

    int m_iCol = -1, m_iRow = -1;
    TInputType m_InputType = itString;

    // ---- controls ----
    QComboBox *cbbOperator = nullptr;
    QLineEdit *edtValue = nullptr;
    QLineEdit *edtFrom = nullptr;
    QLineEdit *edtTo = nullptr;
    QWidget *pnlColumn = nullptr;
    QComboBox *cbbColOperator = nullptr;
    QComboBox *cbbColumn = nullptr;
    QTableWidget *sgValues = nullptr;
    QDateTimeEdit *dtpPicker = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // One way was changed: the other three are cleared, then the condition rebuilt.
    void wayChanged(QObject *way);
    void rebuild();
    void load();
    QStringList listValues() const;

    TQelAdvConditions m_cond;
    TkivInputGrid *m_InputGrid = nullptr;
    bool m_loading = false;
    QLineEdit *m_edtFocus = nullptr;
};

class TfQelCondView : public TQelForm
{
    Q_OBJECT
public:
    explicit TfQelCondView(QWidget *parent = nullptr);
    ~TfQelCondView() override;

    // Binds the caller's grid and its template; false when the view cannot be shown (no
    // template text, no usable condition).
    bool initDict(TkivInputGrid *grid, const QString &templateId);
    void SetDateTime(const QDateTime &endDate, const QDateTime &startDate);
    // Raised before the query is built; callers add their own parameters to the builder.
    std::function<void(TfQelCondView *)> FOnResBefore;

    // "检索": the caller's template with the conditions into the caller's grid; true when
    // the grid loaded (the view then closes).
    bool Search();
    // "重置": every condition, cell and sort direction cleared.
    void Reset();
    // The description in redtSql.
    void RefreshDescription();
    QString Description() const;
    // The direction combo of sort row i (from 0): "", "升序", "降序".
    QComboBox *OrderBox(int row) const;
    // Typed text into a condition cell (a condition "包含" the text).
    void typedText(int col, int row, const QString &text);

    TfQelPupCond *m_fQelPupCond = nullptr;
    TkivInputGrid *SG = nullptr;     // 条件区
    QTableWidget *gOrder = nullptr;  // 排序: 字段, 排序 (a combo per row), 字段值 (hidden)
    QPlainTextEdit *redtSql = nullptr;
    QWidget *pnlDate = nullptr;
    QComboBox *cbbType = nullptr;
    QComboBox *dr1 = nullptr;
    QDateTimeEdit *dtpStart = nullptr;
    QDateTimeEdit *dtpEnd = nullptr;
    QToolButton *btnReset = nullptr;
    QToolButton *btnSearch = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void applyPreset(int index);
    bool canEditCell(int col, int row) const;
    // A drop-down condition's list: the condition's template with the typed text and the
    // current conditions; title gets the template's title.
    QString dropDownSql(const TQelAdvCondInfo &info, QString *title = nullptr);
    void dropDownOpened(TkivButtonedEdit *lookup, int col, int row);
    void ordersChanged();

    TkivInputGrid *m_gQuery = nullptr;
    QString m_sXML;
    bool m_datePanel = false;
    bool m_presetting = false;
};
