#pragma once
// TfCheckOutHospital ("出院结账", 80404000): the cashier's settlement of one stay, opened by
// the settlement list with initFm(1 period settlement | 2 discharge settlement, stay, the
// list's id) and shown modally when that answers true.
//
// Opening reads the stay's patient type, its last settlement time (the admission time when
// it has none), the patient information, the fee list, fee summary and deposits; in mode 2
// the amounts (setRchEdt: fees, discount, deposits, earlier settlements, the cash rounding
// of system parameters 2 and 29, the amount due), the receipt formats, the pay types, the
// invoice number and, for an insured stay settled by its insurer, the insurer's result
// (operation 2506). p_Ihp_CheckBalance must pass; approved unsettled arrears are preset as
// pay type "6".
//
// The save ("结账") is one transaction: the stay guard (state 1 or 2), the settlement guard
// (the last settlement time read at opening is still the last), the settlement record and
// in mode 2 the payment rows (each with its own number, card rows through TfReadCard with
// their balance check), the stay closed from state 1 or 2 only, the bed freed, member
// points, the stay's account, the patient type, the invoice number and exactly the arrears
// rows that were preset, each only while unchanged. Two cashiers or a double press write
// one settlement. Payment rows must add up to the amount due exactly.
//
// Discounts (check_out_discount.cpp): a scheme ("优惠策略", TfDiscountView in call mode), a
// lump sum ("包干") or line edits in either grid change the per-line cache with exact rates;
// rounding differences go to one line; "确认优惠" writes the lines, the drug stock-out
// records and the account in one transaction guarded by the stay (state 1 or 2) and the
// stay's charged lines as loaded, "取消优惠" puts every line back to full price the same
// way. Confirmed discounts outlive the dialog. OnMemberDiscount runs at opening (the lent
// dialog sets it to LoadMemberDiscount: a member's scheme is confirmed at once).
// Receipts (setPrint): the receipt number, the tax invoice by flow parameter 55, one
// print-log row, then the print. Main thread only.

#include "modules/inpatient/billing/settlement_connector.h"
#include "modules/inpatient/billing/settlement_records.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/ihp_base.h"

#include "modules/inpatient/billing/out_hospital_balance.h"
#include "modules/inpatient/billing/settlement_discount.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TfReadCard;
class TkivInputGrid;
class TQelDisplayGrid;

class TfCheckOutHospital : public TfIhpBase, public qel::inpatient::IIhpDialogFields
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::inpatient::ids::kSettleMenu;

    explicit TfCheckOutHospital(QWidget *parent = nullptr);
    ~TfCheckOutHospital() override;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    QString DialogValue(const QString &field) const override;
    void SetDialogValue(const QString &field, const QString &value) override;

    bool setDgMessage();
    bool initPgSG();
    bool setRchEdt();
    bool CheckPatient(TStringList *sqls = nullptr);
    bool LoadArrearsPay();
    bool CheckArrearage();
    bool ExecOutCheck();
    void GetOddChange();
    // What the patient pays now: the amount due less preset arrears.
    Currency payNow() const;
    void FillCashPay(int changedRow);
    bool getPaymentSql(TStringList &sqls);
    QString getSignUnit();
    void ac_Ihp_CheackOutExecute();
    void actQKExecute();
    void act_yb_checkExecute();
    void act_yb_adviceAddExecute();
    // Operation 2506 and the amounts it gives; false when the operation failed.
    bool ReadInsuranceResult(TConnector *conn);

    // The member discount applied at opening; unset: none.
    std::function<void(TfCheckOutHospital *)> OnMemberDiscount;

    // ---- discounts ----
    void act_Ihp_DiscountExecute();
    void act_FavorExecute();
    void act_FavorCancelExecute();
    void chkBGClick();
    void SGListQelEditChange(int col, int row);
    void SGSummaryQelEditChange(int col, int row);
    bool InitDiscountInfo();
    bool outDiscount();
    void calculateRealAmt();
    void setSGList();
    void setSGSummary();
    void calAndUpdAmt();
    int getErrorRectifyRow();
    void act_RetryPriceExecute();
    bool LoadMemberDiscount();
    void SumFeeGrids();
    // The question before a save; false: the save stops (the discount was confirmed).
    bool CheckUnsavedDiscount();
    // Confirms the discounts shown; false when refused or the write failed.
    bool ConfirmDiscount();
    // type 0 design, 1 preview, 2 print.
    bool setPrint(int type);
    // Printing goes through this; tests see each request instead of a print run.
    std::function<bool(const qel::inpatient::BalancePrintRequest &)> OnPrint;
    // The tax-invoice operation 4010 goes through this; unset: connector "9000".
    std::function<bool(const QString &inid)> OnTaxInvoice;

    QList<qel::inpatient::DiscountLine> m_DiscountSeq;
    int m_iDisFlag = 0;       // 1 picker opened, 2 lump sum, 3 manual edit, 4 scheme applied
    QString m_ChangFlag;      // "List" or "Summary": the grid edited last
    int m_bdisflag = 1;       // 1 while discounts are not confirmed
    QString m_sDisconutID;
    qel::inpatient::ChargeLinesSnapshot m_lines; // the charged lines as loaded
    Currency m_listRtTotal, m_listRealTotal, m_listDisTotal, m_sumRealTotal, m_sumDisTotal;
    QLineEdit *edtBG = nullptr; // the lump-sum amount
    TQelAction *act_Print2 = nullptr, *act_Preview = nullptr, *act_Design = nullptr;

    // ---- state ----
    QString m_sInid, m_sPatientid, m_sPatientName, m_sBId, m_sUsableamt;
    QString m_sPayType, m_sPatienttypeName;
    Currency m_sRealamt, m_sRtamt, m_sRealPayamt, m_sMLamt, m_dDiscount, m_dDeposit, m_dSettled;
    Currency m_dYbAmt, m_dYyAmt;
    QString m_sYbPayFlag, m_sYyPayFlag;
    bool m_isChkOk = true, m_flag = true, m_bIsInit = false;
    int m_iConfig = 0, m_config80 = 0, m_iYbState = -1;
    QString m_sLastBalanceTime; // the last valid settlement's time, empty for none
    QList<qel::inpatient::ArrearsRow> m_arrears;
    TfReadCard *m_fReadCard = nullptr;

    // ---- controls ----
    TQelDisplayGrid *DgPay = nullptr, *DG = nullptr;
    QLabel *lblRtAmt = nullptr, *lblDisAmt = nullptr, *lblRealPayAmt = nullptr;
    QLabel *lblMlAmt = nullptr, *lblRealAmt = nullptr, *lbloddchangeamt = nullptr;
    QLabel *lblInpreamt = nullptr, *lblDoneAmt = nullptr, *lblybzfje = nullptr;
    QLabel *lblyyzfje = nullptr, *lblInamt = nullptr;
    QLineEdit *edtCheckamt = nullptr, *edtLastTime = nullptr, *edInvoiceNo1 = nullptr;
    QComboBox *cbbPatype = nullptr, *cbbPrintDesign = nullptr;
    QDateTimeEdit *dtOutDate = nullptr, *dtEDate = nullptr;
    QComboBox *btepaytype[3] = {};
    QLineEdit *edtpay[3] = {};
    QWidget *payRow[3] = {};
    QPushButton *btnAddPay = nullptr, *btnDelPay2 = nullptr, *btnDelPay3 = nullptr;
    QCheckBox *chkPrint = nullptr, *chkBG = nullptr;
    QWidget *pnlPay = nullptr, *pnlTime = nullptr, *pnlInvoice = nullptr;
    QTabWidget *pcFee = nullptr;
    TkivInputGrid *SGList = nullptr, *SGSummary = nullptr, *SGDeposit = nullptr;
    TQelAction *act_Ihp_Discount = nullptr, *act_yb_adviceAdd = nullptr, *act_yb_check = nullptr;
    TQelAction *act_Favor = nullptr, *act_FavorCancel = nullptr, *actQK = nullptr;
    TQelAction *act_RetryPrice = nullptr;

    // The shown payment rows.
    QList<qel::inpatient::PayRow> shownPayRows() const;
    void addPayRow();
    void removePayRow(int row);

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool loadPayTypes();
    void fillPayTypeBox(int row);
    Currency amountOf(int row) const;
    void setAmount(int row, Currency amount);
    void leaveAmount(int row);
    void patientTypeChanged();
    QString settlementTime() const;
    QString outTime() const;
    bool insuranceSettled();
    bool runStep(TConnector *conn, int operation, const QString &name);

    QList<QPair<QString, QString>> m_payTypes; // code, name; the first is the default
    // The discount part of the dialog's construction and opening.
    void buildDiscounts();
    void openDiscounts();
    // Grids an edit may change: both while not confirmed and not locked.
    bool m_listLocked = false, m_summaryLocked = false;
    bool m_applyingEdit = false;
    bool m_bPayChanging = false;
    int m_iPatypeIndex = -1;
};
