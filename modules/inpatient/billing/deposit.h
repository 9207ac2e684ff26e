#pragma once
// TfDeposit ("预交押金"): takes a stay's deposit (预交) or pays one back (退款), split over
// the pay types of the grid. Every non-zero pay type becomes one row of
// t_cli_patient_payment under one receipt number (type 0 deposit, 1 refund; a refund's
// amounts are negative, as the card's rows and the stay's account take them), and the
// stay's account is recomputed in the same transaction.
//
// Opened by the deposit list, the register and admission: initFm(iOpt, stay id, the
// opener's privilege id; 0 for none beyond the opener's own action). The member-card part is paid
// through TfReadCard (the card check leads its statements in the transaction). A WeChat Pay or
// Alipay part of a deposit is taken through TfThirdPartyPay after every check passed and before the
// rows are written, and refunded when the transaction fails. A WeChat Pay or Alipay part of a
// refund goes back to the payer through the service, from the stay's newest scan-code payment of
// that kind with enough left: the refund's rows are written with the payment's refund mark
// first, then the service is asked, and a refusal takes the rows away again
// (scan_pay_record.h). Before a scan-code deposit takes a new order, the patient's earlier
// deposit orders of unknown outcome are followed up, and none is taken while one stays unknown;
// an earlier payment found paid without its deposit may be written as this deposit (no new
// order) or paid back. The transaction starts with p_Ihp_CheckDeposit again, so a stay
// settled meanwhile takes nothing and two cashiers cannot pay back the same money.

#include "modules/inpatient/form_table.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/ihp_base.h"
#include "platform/vcl/currency.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class TfReadCard;
class TkivInputGrid;
class TkivRadioGroup;
class TQelDisplayGrid;
namespace qel::inpatient
{
struct ScanPayRecord;
class ScanPayHolds;
}

namespace qel::inpatient
{
// An amount as the cashier types it: empty is 0; only digits and one ".", at most two
// decimals, at most 1000000. False for anything else.
bool ParseDepositAmount(const QString &text, Currency &amount);
} // namespace qel::inpatient

class TfDeposit : public TfIhpBase, public qel::inpatient::IIhpDialogFields
{
    Q_OBJECT
public:
    // The numbering rule of deposit receipts (the deposit list's id).
    static constexpr int kReceiptRule = qel::inpatient::ids::kDepositMenu;

    explicit TfDeposit(QWidget *parent = nullptr);
    ~TfDeposit() override;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    QString DialogValue(const QString &field) const override;
    void SetDialogValue(const QString &field, const QString &value) override;
    TkivInputGrid *DialogGrid() const override;

    void InitFrControl();
    bool setPatientDG(const QString &inid);
    bool CheckFMErr();
    bool GetPaymentSql(TStringList &sqls, QString &scanRowId);
    bool DepositPrint(int type);
    // The outpatient prepaid check; the save does not call it.
    bool CliTurntoIhp(TStringList &sqls, Currency amount);
    void act_SaveExecute();
    void rgTypeClick();
    // The amounts, totals and memo after an amount was typed.
    void amountsChanged();

    QString m_sPreType = QStringLiteral("预交押金");
    QString m_sRtnType = QStringLiteral("押金退款");
    QString m_sPatientid;
    QString m_sInid;
    QString m_sPayids;
    QString m_sPatName;
    TfReadCard *m_fReadCard = nullptr;

    TQelDisplayGrid *dG = nullptr;
    QLineEdit *edtBalance = nullptr;
    QLineEdit *edtAlertAmt = nullptr;
    QLineEdit *edtSuggestToPay = nullptr;
    TkivInputGrid *SGtype = nullptr;
    TkivRadioGroup *rgType = nullptr;
    QLineEdit *edtLowerCase = nullptr;
    QLineEdit *edtUpperCase = nullptr;
    QLineEdit *kivMemo = nullptr;
    QLineEdit *kivmemo2 = nullptr;
    QCheckBox *chkPrint = nullptr;
    QComboBox *cbbPrintDesign = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool LoadPayTypes();
    // The stay's scan-code payment a refund of amount goes back through; false (with the
    // hint) when none has enough left.
    bool findScanRefundSource(const QString &payType, Currency amount,
                              qel::inpatient::ScanPayRecord &record);
    // Before a scan-code deposit of amount by payType: the patient's earlier deposit orders of
    // unknown outcome are followed up (false, with the hint, while one stays unknown); one
    // found paid without its deposit row is offered as this deposit (then adopted names it)
    // or for paying back. The rows looked at stay in holds until the caller lets go of it;
    // those another workstation holds are left alone.
    bool settleEarlierScanPays(const QString &payType, Currency amount,
                               qel::inpatient::ScanPayRecord &adopted,
                               qel::inpatient::ScanPayHolds &holds);
    // Each row's pay-type code and amount (rows whose text does not parse stop the caller).
    Currency rowAmount(int row) const;
    Currency total() const;
    QString directionWord() const;
    void leaveAmountCell(int row);

    Currency m_total;
    QFormLayout *m_totals = nullptr;
};
