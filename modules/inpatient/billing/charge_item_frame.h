#pragma once
// TfrmPricing: the charge-item lines of a prescription. One editable grid of drug and fee
// item lines (dictionary "处方划价明细") with live amount arithmetic, the fee-class summary
// (dictionary "处方划价汇总", two classes a row), the checks the owner runs before saving
// (duplicates, stock, price limits) and the executing departments of fee items, and a
// folding side panel with the user's recent items and the agreed prescriptions.
//
// The owner creates it with itself as `owner` (queries and hints run through the owner's
// connection), calls init(kind, type) once its dictionaries can load, then setType as the
// prescription type changes. The frame never writes to the database. Main thread only.

#include "modules/inpatient/billing/charge_item_rules.h"

#include <QWidget>

#include <functional>
#include <optional>

// The line grid's fields that the frame and its owners read and write.
namespace qel::inpatient::pricing_fields
{
inline const QString fName = QStringLiteral("项目名称");
inline const QString fItem = QStringLiteral("项目名称id");
inline const QString fKind = QStringLiteral("药品项目标志");
inline const QString fClass = QStringLiteral("费用种类");
inline const QString fClassId = QStringLiteral("费用种类id");
inline const QString fQt = QStringLiteral("数量");
inline const QString fOrigQt = QStringLiteral("原数量");
inline const QString fUnit = QStringLiteral("单位");
inline const QString fUnitId = QStringLiteral("单位id");
inline const QString fRatio = QStringLiteral("包装数");
inline const QString fPrice = QStringLiteral("单价");
inline const QString fAmount = QStringLiteral("金额");
inline const QString fReal = QStringLiteral("实收金额");
inline const QString fDiscount = QStringLiteral("优惠金额");
inline const QString fFactor = QStringLiteral("折扣");
inline const QString fExeDept = QStringLiteral("执行科室");
inline const QString fStock = QStringLiteral("库存数量");
} // namespace qel::inpatient::pricing_fields

class QLabel;
class TkivInputGrid;
class TkivRichEdit;

namespace qel::inpatient
{
// Shows a document's stamp ("Draft", "Review"...) as its picture in the Images folder, or
// as text (draftText for "Draft", doneText otherwise) when the picture is missing; hidden
// when empty.
void ShowStampPicture(QLabel *image, const QString &stamp, const QString &draftText,
                      const QString &doneText);

// Fills a window's patient memo with the stay's "InpatientInfo" template of the window
// (`appCode`); the stay's id when the memo names it, nothing otherwise.
std::optional<qint64> LoadStayMemo(TkivRichEdit *memo, const QString &stayId,
                                   const QString &appCode);

// Writes placed fee classes into a fee-class grid (left "code", "name", "amount", right
// "code1", "name1", "amount1", two decimals), cleared to 50 rows first.
void ShowFeeClassRows(TkivInputGrid *grid, const QList<FeeClassRow> &rows);
} // namespace qel::inpatient

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TkivHint;
class TkivInputGrid;
class TQelForm;

class TfrmPricing : public QWidget
{
    Q_OBJECT
public:
    TfrmPricing(TQelForm *owner, QWidget *parent);
    ~TfrmPricing() override;

    // ---- controls ----
    QGroupBox *grpSG = nullptr, *grpSG1 = nullptr;
    TkivInputGrid *SG = nullptr;  // the lines
    TkivInputGrid *SG1 = nullptr; // the fee-class summary
    QWidget *fldRight = nullptr;
    QTabWidget *pgcMore = nullptr;
    QWidget *tsDrugRecord = nullptr, *tsXD = nullptr;
    QTreeWidget *TVPosRecord = nullptr, *TVXD = nullptr;
    QComboBox *cbbHisty = nullptr;
    QLineEdit *bteHistySearch = nullptr, *edtXdSearch = nullptr;
    QWidget *pnlTimes = nullptr;
    QLabel *lblXDName = nullptr;
    QSpinBox *spenum = nullptr;
    QPushButton *btnXDOK = nullptr;
    QMenu *pm = nullptr;
    QAction *AddRow = nullptr, *DeleteRow = nullptr, *N1 = nullptr, *N2 = nullptr;
    QAction *N3 = nullptr, *N4 = nullptr;

    // ---- state ----
    int m_iOpt = 10;
    QString m_sType = QStringLiteral("1");
    QString m_sDwhid, m_sWstDwhid, m_sCstDwhid;
    QString m_sSflag, m_sPatienttype, m_sCanZYFee;
    int m_iDrugFee = 0;
    bool m_isChangeFeePrice = false, m_isChangeDrugPrice = false, m_isChangeAmt = false;
    bool m_isFeedetailShow = false;
    int m_NameCol = -1;
    QString m_sXDID, m_sXdIDList;

    // ---- operations ----
    // Kind below 10 outpatient, 10 to 19 inpatient; type "1" western, "0" herbal.
    void init(int kind, const QString &type);
    void setType(const QString &type, const QString &warehouse = QString());
    void SetfldRightShowType(int mode, QWidget *parent);
    bool checkSG();
    bool checkSGStk();
    bool checkSGPrice();
    void AgainAmt();
    bool AgainStock(bool fill);
    bool UpadeSGExeDept(bool fill);
    bool LoadItem(const QString &ids, bool isDrug, bool patientTypeChecked);
    bool LoadTreaty(const QString &recipeId, const QString &idList, int multiplier);
    // The agreed prescription's lines (template ClintTreatyLoad) appended without a check;
    // `pricing` adds the patient-type pricing parameters to the template when given.
    bool AppendTreatyLines(const QString &recipeId, const QString &idList, int multiplier,
                           const std::function<void()> &pricing);
    bool OpenSGData(const QString &sql, bool clear);
    // The total of the summarised lines, two decimals.
    QString sumFeeClass();
    void sumSG1FeeClass();
    void ClearGrid();
    QString getSGValue(const QString &column, const QString &def, int row) const;
    void setDictShow();
    // The recent items (history page) and agreed prescriptions (agreed page) again.
    bool LoadHistory();
    bool LoadTreatyList();
    // Rows with an item id, in grid order.
    QList<qel::inpatient::PricingRow> ItemRows() const;
    // The arithmetic after the cell (col, row) was edited.
    void LineEdited(int col, int row);

    // Set by the owner when the lines' edit should be allowed at all.
    void setEditable(bool on);
    // The package content of the fee item under the mouse (viewport point of SG) as a
    // balloon; fetched once per row. The grid's mouse moves run it through the owner's
    // delayed event "SGMouseMove".
    void ShowPackageHint(const QPoint &at);
    TkivHint *PackageHint() const { return m_hint; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool canEdit(int col, int row) const;
    void openLookup(QWidget *editor, int col, int row);
    void markErrors(const QList<qel::inpatient::RowError> &errors, const QString &field);
    void rowMenuDelete();
    void historyActivated(QTreeWidgetItem *item);
    void showTimesFor(QTreeWidgetItem *item, const QPoint &globalAt);
    QString sysParam(const QString &code, const QString &def = QString()) const;
    int flowParam(const QString &code, int def) const;

    TQelForm *m_owner;
    TkivHint *m_hint = nullptr;
    QString m_hintText;
    QPoint m_mouseAt;
    bool m_dotTyped = false;
    QString m_pendingXd;
    std::unique_ptr<class TADOQuery> m_DataSet;
};
