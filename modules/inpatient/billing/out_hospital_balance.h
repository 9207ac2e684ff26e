#pragma once
// TfOutHospitalBalance ("住院结账", 80404000): the cashier's list of stays on four tabs (in
// hospital, waiting for discharge, discharged, admission cancelled) searched by dates, ward,
// patient type, text and further conditions, with the chosen stay's fees in the detail tabs
// of the cached "OutHospitalBalance_MX" templates. Every step of a stay's way out starts
// here: settlements (TfCheckOutHospital), cancelling them (TfCancelOutHospital), the
// discharge application and its recall, the insurance actions, re-pricing, and the receipt
// menu of the discharged tab. Each step holds its event lock, so a double press opens one
// dialog; dialogs of other features are found by class name and their actions stay off
// until registered. A push "Ihp" = "8040101" refreshes the list. Main thread only.

#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/ihp_form.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QMenu;
class QToolButton;
class TkivButtonedEdit;
class TkivDateRange;
class TkivDateTimeEdit;
class TkivInputGrid;
class TkivStatusBar;
class TkivTabControl;
class TfQelPrint;

namespace qel::inpatient
{
// What a print asks of TfQelPrint: report type 0 design, 1 preview, 2 print.
struct BalancePrintRequest {
    QString app;
    QList<QPair<QString, QString>> params;
    int type = 2;
    QString logMemo; // the print-log text; empty: no log row
    QString logRecord;
    QList<QPair<QString, QString>> variables; // report variables beside the list row's
};

// The actions each list tab enables (flow parameter 57 adds the check boxes on tab 0).
struct BalanceTabActions {
    QString settleCaption;
    bool periodSettle = false, outSettle = false, periodCancel = false, waitCancel = false,
         outCancel = false, discharge = false, recall = false, reprice = false,
         adviceprint = false, receiptMenu = false, insurance = false, caseRecord = false,
         checkBoxes = false, outDateKind = false;
};
BalanceTabActions BalanceTabActionsFor(int tab, bool flow57, bool flow71);

// The receipt print of a stay (format "1" invoice, any other the receipt): the template,
// its parameters and the print-log text; whether the tax invoice is asked first (flow
// parameter 55: 0 invoices, 1 receipts, 2 both, other values never).
BalancePrintRequest ReceiptPrintRequest(const QString &format, const QString &inid,
                                        const QString &incode, const QString &name,
                                        const QString &amount, int type);
bool ReceiptAsksTaxInvoice(const QString &format, int flow55);
// The next format of "转换格式": "2" after "1", else "1".
QString NextInvoiceType(const QString &current);
} // namespace qel::inpatient

class TfOutHospitalBalance : public TQelIhpFrom
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::inpatient::ids::kSettleMenu;
    explicit TfOutHospitalBalance(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    int GetFmMess(QObject *Sender, TQelfmMess &ReMess) override;

    void TCChange();
    void RefreshList();
    void ShowCurrentStay();
    void LoadDetail();
    QString GetDetailAppCode() const;
    QString GetDoctorSql(int kind); // 0 门诊医师, 1 经治医师, 2 责任护士
    void LoadDatePri();
    void SetOneShotSearch(int kind, const QString &value);

    // Actions.
    void act_Ihp_PeriodAcountExecute();
    void act_Ihp_OutAcountExecute();
    void act_Ihp_PeriodCancelExecute();
    void act_Ihp_WaitCancelExecute();
    void act_Ihp_OutCancelExecute();
    void ac_Ihp_OutHospitalExecute();
    void ac_Ihp_RecallExecute();
    void act_RetryPriceExecute();
    void ExecYbAction(int operation);
    void ac_ReadCardExecute();
    void ac_AdvQueryExecute();
    // type 0 design, 1 preview, 2 print.
    bool PrintFeeList(int type);
    bool PrintOutReceipt(int type);
    void ChangeInvoiceType();

    // Printing goes through this; tests see each request instead of a print run.
    std::function<bool(const qel::inpatient::BalancePrintRequest &)> OnPrint;
    // Card reads go through this ("patientid", "CardNO"); unset: TfReadCard.
    std::function<bool(QString &patientid, QString &cardNo)> OnReadCard;
    // The tax-invoice operations (4010, 4011) go through this; unset: connector "9000".
    std::function<bool(int operation, const QString &inid)> OnTaxInvoice;

    TQelAction *act_Ihp_PeriodAcount = nullptr, *act_Ihp_OutAcount = nullptr;
    TQelAction *act_Ihp_PeriodCancel = nullptr, *act_Ihp_WaitCancel = nullptr;
    TQelAction *act_Ihp_OutCancel = nullptr, *act_RetryPrice = nullptr;
    TQelAction *act_AdvicePrint = nullptr, *act_PrintLimited = nullptr;
    TQelAction *act_ybCancelAdvice = nullptr, *act_ybCancelSettle = nullptr;
    TQelAction *act_ybCaseRecord = nullptr, *act_ybMidSettle = nullptr, *act_ybMidCancel = nullptr;
    QToolButton *btnSettle = nullptr, *btnCancel = nullptr;
    QComboBox *kivComboBox1 = nullptr, *cbWard = nullptr, *cbbPayType = nullptr;
    TkivDateRange *kivDateRange1 = nullptr;
    TkivDateTimeEdit *dtSDate = nullptr, *dtEDate = nullptr, *dtSDate1 = nullptr,
                     *dtEDate1 = nullptr;
    TkivButtonedEdit *btnSearch = nullptr;
    QToolButton *btnMore = nullptr;
    QFrame *pnlMore = nullptr;
    // Further conditions: 入院方式, 饮食种类, 入院状况, 护理等级, 门诊医师, 经治医师, 责任护士,
    // 入院科室.
    QComboBox *cbMore[8] = {};
    TkivTabControl *TC = nullptr, *TCDetail = nullptr;
    TkivInputGrid *SG = nullptr, *SGDetail = nullptr;
    QCheckBox *chk1 = nullptr;
    TkivStatusBar *SB = nullptr;
    QMenu *pmReceipt = nullptr;
    QAction *mniReprint = nullptr, *mniFormat1 = nullptr, *mniFormat2 = nullptr,
            *mniChange = nullptr;

    QString m_sInid, m_sAppName, m_sDetailAppName, m_sInitPrint;
    int m_iRow = -1;
    bool m_isUpRow = true;
    int m_iSearch = 0;
    QString m_sSearchValue;
    int m_iConfig = 0, m_GetFlowParam71 = 0;
    bool m_dDatePri = false;
    QStringList m_TCAppCodeList;

protected:
    void showEvent(QShowEvent *e) override;

private:
    // The current row's field (trimmed).
    QString rowValue(const char *field) const;
    // The current row's stay; nothing (with the hint shown) without one.
    std::optional<qint64> chosenStay(const QString &hint);
    // Opens a dialog by class name after initFm; answers m_isOK.
    bool runDialog(const QString &className, int iOpt, const QString &inid, qint64 tag,
                   QAction *action);
    // The print dialog with the request's style and values; null (hint shown) without one.
    TfQelPrint *preparePrint(const qel::inpatient::BalancePrintRequest &request);
    // Prints through prepared, or a dialog prepared here.
    bool print(const qel::inpatient::BalancePrintRequest &request, TfQelPrint *prepared = nullptr);
    bool taxInvoice(int operation, const QString &inid);
    void settle(int mode);
    void loadMoreConditions();
    void fillCodeBox(QComboBox *box, const QString &sql);
    bool m_shown = false, m_loading = false;
};

namespace qel::inpatient
{
void RegisterOutHospitalBalanceWindow();
} // namespace qel::inpatient
