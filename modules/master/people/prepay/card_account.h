#pragma once
// TfmCardAcount ("会员预存", 80114011): money paid onto a member's card (prepayment, mode 1)
// or taken back (refund, mode 2), cash and gift, by any payment method; WeChat Pay and
// Alipay are taken through the scan-code payment dialog before anything is written, and
// refunded at once when the write then fails. A scan-code payment an earlier prepayment took
// without its card rows (its workstation lost the server) goes back to the payer, from here
// before a new order is taken or from the settling page; no new order is taken beside it.
//
// Opened by form message 301 with "sOpt:<1|2>,sPatId:<id>[,sCardNo:<card>],sPrivilegeId:<id>"
// (answers 1 when initFm succeeded, -1 for an empty or malformed value); the caller shows
// it modally and reads m_isOK. Where the money lives follows the card class: class "1" on
// the card row only, any other class on the card row and the member's row (with points).
// The statements are built by prepay_plan.h, which opens each transaction with the
// member-card guard. Main thread only; created and freed by its caller.

#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/input_base.h"
#include "platform/vcl/currency.h"

#include <QList>
#include <QPair>
#include <functional>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class TkivComboEdit;
class TfThirdPartyPay;
class TStringList;

namespace qel::people
{
struct TPrepayInput;
struct TPrepayPlan;
} // namespace qel::people

// A receipt of the prepayment styles printed through the shared print dialog: the
// parameters in order, print type 0 design or 1 preview; with logCode a print log is armed.
void PrintPrepayReceipt(const QString &appCode, const QList<QPair<QString, QString>> &params,
                        int iType, const QString &logCode = QString(),
                        const QString &logMemo = QString());

class TfmCardAcount : public TfInputBase
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::master::rights::kPatientPrepay;

    explicit TfmCardAcount(QWidget *parent = nullptr);
    ~TfmCardAcount() override;

    // iOpt 1 prepayment, 2 refund; sValue the patient id; sCardNo optional.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID, const QString &sCardNo);
    int GetFmMess(QObject *Sender, TQelfmMess &ReMess) override;

    // The checks; true when any failed (shown together).
    bool CheckFMErr();
    bool act_SaveExecute();
    // Receipt of the last save: print type 0 design, 1 preview.
    void setPrint(int iType);
    // "补打缴款" on the records grid's current row.
    void ReprintSelected();

    // A print request: application code, parameters in order, print type. Unset: the
    // shared print dialog.
    using TPrintRequest = std::function<void(const QString &appCode,
                                             const QList<QPair<QString, QString>> &params,
                                             int iType)>;
    TPrintRequest OnPrint;

    QString m_sCardNo, m_sCardClassID = QStringLiteral("0"), m_rrid, m_sPayid, m_sScore;
    QString m_sPatName;

    QLabel *lblPatname = nullptr, *lblUsableAmt = nullptr, *lblDisamt = nullptr;
    QLabel *lblamount = nullptr;
    TkivLabeledEdit *edtCardNo = nullptr, *edtPreMoney = nullptr, *edtDisamt = nullptr;
    TkivButtonedEdit *btntypeid = nullptr, *btnMemo = nullptr, *btnHandlerName = nullptr;
    TkivComboEdit *cbbMethod = nullptr;
    TkivInputGrid *SG = nullptr;
    QCheckBox *chkPrint = nullptr;
    QPushButton *btnDesign = nullptr;
    QMenu *pmRecord = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // The class of the card the patient carries into m_sCardClassID, its number into
    // cardNo; both unchanged for a patient without a card row. False when the query failed.
    bool patientCardClass(QString &cardNo);
    bool loadSummary();
    void loadRecords();
    void applyMode();
    void pickCard();
    void reformat(TkivLabeledEdit *e);
    bool saveVisitCard(const Currency &cash, const Currency &gift);
    bool saveMemberCard(const Currency &cash, const Currency &gift);
    // Before a scan-code prepayment: the patient's earlier card payments whose outcome is
    // unknown are followed up, and one paid without its card rows is offered back to the
    // payer; false (with the hint) while one stays unknown or unwritten.
    bool settleEarlierScanPays();
    // The dialog's common input to the statements, and a plan taken into the list (its
    // error shown when it has one).
    qel::people::TPrepayInput prepayInput(const Currency &cash, const Currency &gift) const;
    bool takePlan(const qel::people::TPrepayPlan &plan, TStringList &sqls);
    void finishSave(const QString &logKey);
    void writeCard();
    void print(const QString &appCode, const QList<QPair<QString, QString>> &params, int iType,
               bool withLog);
    Currency m_shownCash, m_shownGift;
    bool m_shown = false;
};
