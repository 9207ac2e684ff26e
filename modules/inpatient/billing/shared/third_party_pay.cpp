/*
 * Takes one scan-code payment for a patient and module. The cashier enters an amount and scans the
 * payer's code. The dialog writes a T_Bas_ThirdPartyPay_Record row at status 0 under a hold, asks
 * the service through a freshly built pay client, and moves the row to the outcome. An order whose
 * outcome stays unknown sets m_pending; the next press, or the close, follows that same order up
 * before anything else. A paid order whose row could not be recorded is paid back through Refund,
 * and callers read the result by field name through DialogValue.
 */
#include "modules/inpatient/billing/shared/third_party_pay.h"

#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "core/transport/qel_stream.h"
#include "core/transport/tcp_client.h"
#include "framework/form_ex.h"
#include "modules/inpatient/billing/payments/alipay.h"
#include "modules/inpatient/billing/payments/wechat_pay.h"
#include "modules/inpatient/billing/shared/scan_pay_record.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QUuid>
#include <QVBoxLayout>

using namespace qel::inpatient;

namespace
{
// The pay codes the combo box carries as item data; QelPayType returns them, and they are written
// into paycode and passed to BuildScanPayClient.
const QString kWeChat = QStringLiteral("101");
const QString kAlipay = QStringLiteral("102");

// Gives each order its own out_trade_no: a random UUID as 32 uppercase hex digits with no braces
// or dashes. A new press therefore never reuses the number of an earlier order.
QString newOrderNo()
{
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

// Enables the host's main window again however the call ends.
struct HostDisabled {
    // Each call that asks the service is wrapped in one of these, so the host stays disabled for
    // exactly that scope, also when pay throws.
    explicit HostDisabled(TQelForm *f) : form(f) { form->SetHisMainUnEnabled(-123); }
    ~HostDisabled() { form->SetHisMainUnEnabled(-120); }
    TQelForm *form;
};
} // namespace

TfThirdPartyPay::TfThirdPartyPay(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fThirdPartyPay"));
    setWindowTitle(QStringLiteral("第三方支付"));
    resize(420, 300);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    cePayType = new QComboBox(this);
    cePayType->setObjectName(QStringLiteral("cePayType"));
    cePayType->addItem(QStringLiteral("微信支付"), kWeChat);
    cePayType->addItem(QStringLiteral("支付宝支付"), kAlipay);
    leJe = new QLineEdit(this);
    leJe->setObjectName(QStringLiteral("leJe"));
    leBarCode = new QLineEdit(this);
    leBarCode->setObjectName(QStringLiteral("leBarCode"));
    form->addRow(QStringLiteral("支付方式："), cePayType);
    form->addRow(QStringLiteral("支付金额："), leJe);
    form->addRow(QStringLiteral("支 付 码："), leBarCode);
    layout->addLayout(form);
    auto *note = new QLabel(QStringLiteral("使用说明：\n1、【支付金额】单位为：元；\n"
                                           "2、【支付金额】不能小于等于0；\n"
                                           "3、【支 付 码】为病人给予的支付条形码或二维码；\n"
                                           "4、支付成功后，若HIS业务失败时，则会将支付的金额"
                                           "还返给病人。"),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *buttons = new QHBoxLayout;
    btnConfirmPay = new QPushButton(QStringLiteral("确认支付"), this);
    btnConfirmPay->setObjectName(QStringLiteral("btnConfirmPay"));
    btnCancel = new QPushButton(QStringLiteral("取 消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(btnConfirmPay);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnConfirmPay, &QPushButton::clicked, this, [this] { btnConfirmPayClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        m_isOK = false;
        setModalResult(2);
        close();
    });
    // Switching the pay type empties the scanned code and puts the focus back, so the next scan
    // goes to the newly chosen service.
    connect(cePayType, &QComboBox::currentIndexChanged, this, [this] {
        leBarCode->clear();
        leBarCode->setFocus();
    });
    // A placeholder until the first press builds the real client.
    m_Pay = std::make_unique<TQelWeChatPay>();
    // An empty post hook. This client is never asked for money: pay, FollowUp and Refund run only
    // after buildClient has replaced it.
    m_Pay->OnQelPostData = [](const QByteArray &) {};
}

TfThirdPartyPay::~TfThirdPartyPay() = default;

QString TfThirdPartyPay::QelJe() const
{
    return leJe->text();
}

// A caller-fixed amount stays locked; m_jeFixed keeps setPending from enabling the field again.
void TfThirdPartyPay::setQelJe(const QString &amount)
{
    leJe->setText(amount);
    leJe->setEnabled(false);
    m_jeFixed = true;
}

QString TfThirdPartyPay::QelPayType() const
{
    return cePayType->currentData().toString();
}

// An empty code leaves the choice open. A code with no matching item keeps the current item but
// still locks the box.
void TfThirdPartyPay::setQelPayType(const QString &payType)
{
    if (payType.isEmpty())
        return;
    const int i = cePayType->findData(payType);
    if (i >= 0)
        cePayType->setCurrentIndex(i);
    cePayType->setEnabled(false);
    m_typeFixed = true;
}

// Callers read results by these names; an unknown name gives an empty string. m_sTPRID and
// m_sTransactionId can only be read, never set.
QString TfThirdPartyPay::DialogValue(const QString &field) const
{
    if (field == QLatin1String("QelJe"))
        return QelJe();
    if (field == QLatin1String("QelPayType"))
        return QelPayType();
    if (field == QLatin1String("m_sTPRID"))
        return m_sTPRID;
    if (field == QLatin1String("m_sTransactionId"))
        return m_sTransactionId;
    if (field == QLatin1String("m_sPatientID"))
        return m_sPatientID;
    if (field == QLatin1String("m_sRelationid"))
        return m_sRelationid;
    if (field == QLatin1String("m_iModule"))
        return QString::number(m_iModule);
    return QString();
}

// Unknown names are ignored. m_iModule takes 0 (kScanPayCardModule) when the value is not a
// number.
void TfThirdPartyPay::SetDialogValue(const QString &field, const QString &value)
{
    if (field == QLatin1String("QelJe"))
        setQelJe(value);
    else if (field == QLatin1String("QelPayType"))
        setQelPayType(value);
    else if (field == QLatin1String("m_sPatientID"))
        m_sPatientID = value;
    else if (field == QLatin1String("m_sRelationid"))
        m_sRelationid = value;
    else if (field == QLatin1String("m_iModule"))
        m_iModule = value.toInt();
}

// The barcode field gets the focus on show, so a scanner's input lands there.
void TfThirdPartyPay::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    leBarCode->setFocus();
}

// Text that does not parse becomes zero and is refused with the same hint as a too-small amount.
// For example, "abc" and "0" both stop here. Refund reads the amount through this function as
// well.
bool TfThirdPartyPay::amountOf(Currency &amount)
{
    if (!Currency::tryParse(leJe->text().trimmed(), amount))
        amount = Currency();
    if (amount < Currency::fromRaw(100)) {
        ShowHintMessage(QStringLiteral("支付金额不能小于0.01元！"));
        return false;
    }
    return true;
}

void TfThirdPartyPay::closeEvent(QCloseEvent *e)
{
    // An order of unknown outcome is asked about once more: paid, it is the payment.
    if (m_pending && !m_closing) {
        m_closing = true;
        bool settled = false;
        {
            HostDisabled host(this);
            settled = settleUnknown();
        }
        m_closing = false;
        // The dialog closes in every case. An order still unknown keeps its row at status 0 or 4
        // for the settling page; one found paid is handed back as the payment.
        if (settled && m_isOK)
            setModalResult(1);
        else if (m_pending)
            ShowHintMessage(
                QStringLiteral("支付结果未知，请在扫码支付核对中核对，请勿重复收款") +
                    (m_pendingWhy.isEmpty() ? QString() : QStringLiteral("\r\n") + m_pendingWhy),
                true);
    }
    TQelForm::closeEvent(e);
}

void TfThirdPartyPay::setPending(bool pending)
{
    m_pending = pending;
    if (!pending)
        m_pendingWhy.clear();
    // The unknown order's amount and pay type stay what it was asked with.
    leJe->setEnabled(!pending && !m_jeFixed);
    cePayType->setEnabled(!pending && !m_typeFixed);
}

void TfThirdPartyPay::btnConfirmPayClick()
{
    // The event lock drops a click that arrives while an earlier one is still running.
    TQelFormEx::TEventLock lock(QelFormEx1, btnConfirmPay);
    if (lock.Skipped())
        return;
    m_isOK = false;
    // No second order goes out while the first one's outcome is unknown; the follow-up must
    // resolve it first.
    if (m_pending) {
        bool settled = false;
        btnConfirmPay->setEnabled(false);
        {
            HostDisabled host(this);
            settled = settleUnknown();
        }
        btnConfirmPay->setEnabled(true);
        if (!settled) {
            ShowHintMessage(m_pendingWhy.isEmpty()
                                ? kScanPayUnknown
                                : kScanPayUnknown + QStringLiteral("\r\n") + m_pendingWhy,
                            true);
            return;
        }
        // The earlier order turned out paid and was recorded, so it counts as this dialog's
        // payment.
        if (m_isOK) {
            setModalResult(1);
            close();
            return;
        }
        // Set by Refund when a deposit row stands for the payment: nothing goes back and nothing
        // more is taken here.
        if (m_writtenElsewhere) {
            close();
            return;
        }
        // The old order did not pay: a new one may be taken now.
    }
    const QString code = leBarCode->text().trimmed();
    if (code.isEmpty()) {
        ShowHintMessage(QStringLiteral("支付码不可为空！"));
        return;
    }
    Currency amount;
    if (!amountOf(amount))
        return;
    // Unknown orders and unwritten payments of this patient and module are settled before a new
    // order may go out.
    if (!settleOthers())
        return;
    QString error;
    // A new client is built for each order, with the pay type chosen now.
    if (!buildClient(QelPayType(), error)) {
        ShowHintMessage(error, true);
        return;
    }
    btnConfirmPay->setEnabled(false);
    bool paid = false;
    {
        HostDisabled host(this);
        try {
            paid = pay(code, amount);
        } catch (...) {
            ShowHintMessage(QStringLiteral("支付过程出现异常，请核对支付记录！"), true);
        }
    }
    btnConfirmPay->setEnabled(true);
    if (paid) {
        m_isOK = true;
        setModalResult(1);
        close();
    } else if (m_writtenElsewhere) {
        close();
    }
}

bool TfThirdPartyPay::buildClient(const QString &payType, QString &error)
{
    std::unique_ptr<TQelPayBase> client;
    if (!BuildScanPayClient(payType, client, error))
        return false;
    // No reverse goes out before the order's row says so (and no deposit row stands on it).
    client->BeforeReverse = [this](const QString &) {
        if (MarkScanPayReverse(this, m_sTPRID)) {
            m_reverseMarked = true;
            return true;
        }
        keepUnknown();
        return false;
    };
    // Once no reverse went out after all, the row goes back from 4 to 0.
    client->ReverseNotDone = [this](const QString &) { UnmarkScanPayReverse(this, m_sTPRID); };
    // The caller's hook sees the client before it replaces m_Pay; the previous client is destroyed
    // by the assignment.
    if (OnClientCreated)
        OnClientCreated(*client);
    m_Pay = std::move(client);
    return true;
}

void TfThirdPartyPay::keepUnknown()
{
    setPending(true);
    // Clearing the transaction id keeps Refund, which needs one, from sending money back for an
    // order whose row cannot be told.
    m_sTransactionId.clear();
    m_pendingWhy = kScanPayRecordUnreachable;
}

bool TfThirdPartyPay::pay(const QString &code, Currency amount)
{
    m_sTransactionId.clear();
    m_reverseMarked = false;
    out_trade_no = newOrderNo();
    ShowHintMessage(QStringLiteral("正在处理支付中，请稍后..."), false, 30000);
    TAppPara *para = GetAppPara();
    TqelParam *session = GetQelParam();
    if (!para || !session)
        return false;
    // The row first: money is never asked for without a record of the order, nor without
    // the hold that keeps other workstations off it while this dialog has it.
    m_sTPRID = QString::number(para->GetKeyID());
    m_hold.release();
    if (!m_hold.take(m_sTPRID)) {
        ShowHintMessage(QStringLiteral("支付记录锁定失败，未发起支付！"), true);
        // Reset so that no later step names an id for which no row was written.
        m_sTPRID = QStringLiteral("0");
        return false;
    }
    TkivTCPClient *client = para->ATCPClient.data();
    // The row starts at status 0 with refundmoney 0. Without a transport client the IP is empty
    // and the port is 0. A patient or relation id that is not a number is written as 0.
    const QString insert =
        QStringLiteral("insert into T_Bas_ThirdPartyPay_Record(ID, opterid, optIP, optPort, "
                       "optComputer, module, patientid, relationid, paycode, status, paymoney, "
                       "refundmoney, outtradeno, optdate) values (") +
        m_sTPRID + QLatin1Char(',') + QString::number(session->m_opterID.toLongLong()) +
        QLatin1Char(',') + SqlQuoted(client ? client->LocalIP() : QString()) + QLatin1Char(',') +
        QString::number(client ? client->LocalPort() : 0) + QLatin1Char(',') +
        SqlQuoted(QSysInfo::machineHostName()) + QLatin1Char(',') + QString::number(m_iModule) +
        QLatin1Char(',') + QString::number(m_sPatientID.trimmed().toLongLong()) +
        QLatin1Char(',') + QString::number(m_sRelationid.trimmed().toLongLong()) +
        QLatin1Char(',') + SqlQuoted(QelPayType()) + QStringLiteral(",0,") + amount.toString() +
        QStringLiteral(",0,") + SqlQuoted(out_trade_no) + QStringLiteral(",getdate())");
    if (!ExecSQL(insert)) {
        ShowHintMessage(QStringLiteral("支付记录保存失败，未发起支付！"), true);
        m_sTPRID = QStringLiteral("0");
        return false;
    }
    m_Pay->API_micropay(out_trade_no, code, amount);
    const TQelPayOutcome outcome = m_Pay->LastOutcome();
    if (outcome == TQelPayOutcome::Paid)
        return finishOrder(outcome);
    // An unresolved outcome keeps this order pending, and its HTTP detail goes to the log.
    if (outcome == TQelPayOutcome::Unresolved) {
        // Never forgotten: the money may be taken; this order is settled before another.
        setPending(true);
        const QString detail = m_Pay->LastHttpErrorDetail();
        if (!detail.isEmpty())
            if (TAppPara *p = GetAppPara())
                p->ShowLog(
                    QStringLiteral("扫码支付 ") + out_trade_no + QStringLiteral("：") + detail, 0);
        // m_pendingWhy is filled only when the reverse hook could not mark the row during the
        // call; that reason then replaces the service's text.
        ShowHintMessage(kScanPayUnknown + QStringLiteral("\r\n") +
                            (m_pendingWhy.isEmpty() ? m_Pay->GetRetStr() : m_pendingWhy),
                        true);
        return false;
    }
    if (outcome == TQelPayOutcome::Refunded) {
        finishOrder(outcome); // says what it found
        return false;
    }
    // Closed, refused and reversed orders are recorded first, and then the service's reason is
    // shown.
    finishOrder(outcome);
    // The service's own reason, also when a reverse followed the refusal.
    const QString refusal = m_Pay->RefusalText();
    if (!refusal.isEmpty())
        ShowHintMessage(refusal, true);
    else if (m_Pay->GetRetValue(QStringLiteral("recall"))
                 .compare(QLatin1String("N"), Qt::CaseInsensitive) == 0)
        ShowHintMessage(QStringLiteral("支付授权码已过期！"), true);
    else
        ShowHintMessage(m_Pay->GetRetStr(), true);
    return false;
}

bool TfThirdPartyPay::finishOrder(TQelPayOutcome outcome)
{
    // The request and response texts go into micropayin and micropayout with whichever outcome is
    // recorded.
    const QString io = QStringLiteral(", micropayin = ") + SqlQuoted(m_Pay->GetSendContent()) +
                       QStringLiteral(", micropayout = ") + SqlQuoted(m_Pay->GetRetContent());
    switch (outcome) {
    case TQelPayOutcome::Paid: {
        m_sTransactionId = m_Pay->GetRetTransaction_id();
        // m_reverseMarked is passed as ownReverse, so a row this dialog itself marked 4 can still
        // be recorded paid.
        if (RecordScanPayOutcome(this, m_sTPRID, 1, io, m_sTransactionId, m_reverseMarked))
            return true;
        ScanPayRecord now;
        if (!LoadScanPayRecord(this, m_sTPRID, now)) {
            // The row can be neither marked nor read (the server out of reach): nothing goes
            // back, the order stays unknown here and on the page until a workstation that
            // reaches the server settles it.
            keepUnknown();
            ShowHintMessage(kScanPayUnknown + QStringLiteral("\r\n") + m_pendingWhy, true);
            return false;
        }
        // Another look recorded it paid meanwhile, still for this dialog's caller: it is
        // the payment.
        if (now.status == 1 && now.transactionId == m_sTransactionId && now.refundNo.isEmpty() &&
            now.refundMoney == Currency() &&
            now.relationId == m_sRelationid.trimmed().toLongLong() && !now.businessWritten)
            return true;
        // Taken but not recorded as paid: give the money back at once (Refund leaves it
        // when a deposit row stands for it).
        if (Refund())
            ShowHintMessage(QStringLiteral("支付记录更新失败，已退回支付金额！"), true);
        // Cleared so that no second refund can go out for this order.
        m_sTransactionId.clear();
        return false;
    }
    case TQelPayOutcome::Closed:
    case TQelPayOutcome::Refused:
        RecordScanPayOutcome(this, m_sTPRID, 2, io, QString());
        return false;
    case TQelPayOutcome::Reversed:
        RecordScanPayOutcome(this, m_sTPRID, 3, io, QString());
        return false;
    case TQelPayOutcome::Refunded: {
        // Paid and paid back since, not by this dialog: no payment, and the row says so.
        ScanPayRecord now;
        Currency back;
        // With no refunded amount from the service, the order stays pending and is left for manual
        // checking.
        if (!m_Pay->RefundedAmount(back)) {
            setPending(true);
            m_pendingWhy =
                QStringLiteral("支付服务显示该订单已有退款，退款金额未能查到，请人工核对");
            ShowHintMessage(kScanPayUnknown + QStringLiteral("\r\n") + m_pendingWhy, true);
            return false;
        }
        if (!LoadScanPayRecord(this, m_sTPRID, now)) {
            keepUnknown();
            ShowHintMessage(kScanPayUnknown + QStringLiteral("\r\n") + m_pendingWhy, true);
            return false;
        }
        // Its result is not checked; a row that moved meanwhile keeps what the other look wrote.
        RecordScanPayRefunded(this, now, *m_Pay);
        ShowHintMessage(QStringLiteral("该笔支付已由支付服务退款【") + back.toFixed(2) +
                            QStringLiteral("元】，未收款"),
                        true);
        return false;
    }
    // Any other outcome leaves the row where it stands.
    default:
        return false;
    }
}

bool TfThirdPartyPay::settleUnknown()
{
    // Nothing is pending, so there is nothing to settle.
    if (!m_pending || !m_Pay)
        return true;
    const TQelPayOutcome outcome = m_Pay->FollowUp(out_trade_no);
    if (outcome == TQelPayOutcome::Unresolved)
        return false;
    // Pending is cleared before finishOrder, which may set it again when the row cannot be read or
    // the refunded amount is missing; the return value reports that.
    setPending(false);
    if (outcome == TQelPayOutcome::Paid) {
        m_isOK = finishOrder(outcome);
        if (m_isOK)
            ShowHintMessage(QStringLiteral("上一笔支付已成功，按已收款处理"));
        return !m_pending;
    }
    finishOrder(outcome);
    // Kept unknown when its row could not be told.
    return !m_pending;
}

bool TfThirdPartyPay::settleOthers()
{
    QString message;
    btnConfirmPay->setEnabled(false);
    const bool settled = SettleOpenScanPays(this, m_sPatientID.trimmed().toLongLong(), m_iModule,
                                            m_sTPRID, {}, message);
    btnConfirmPay->setEnabled(true);
    if (!settled)
        ShowHintMessage(message, true);
    return settled;
}

bool TfThirdPartyPay::Refund()
{
    // A refund needs the transaction of a paid answer; keepUnknown and the failed path of
    // finishOrder clear it.
    if (m_sTransactionId.isEmpty() || !m_Pay)
        return false;
    Currency amount;
    if (!amountOf(amount))
        return false;
    ScanPayRecord record;
    if (!LoadScanPayRecord(this, m_sTPRID, record)) {
        // Without its row nothing may go back: the money stays with the hospital until a
        // workstation that reaches the server settles the row.
        ShowHintMessage(kScanPayRecordUnreachable, true);
        return false;
    }
    // A row already paid back, or carrying a refund mark, is not refunded again.
    if (record.refundMoney != Currency() || !record.refundNo.isEmpty()) {
        ShowHintMessage(QStringLiteral("支付记录已退款或已被修改"), true);
        return false;
    }
    // A row still at status 0 (its paid mark failed) is marked paid first.
    if (record.status == 0)
        RecordScanPayOutcome(this, m_sTPRID, 1, QString(), m_sTransactionId);
    record.status = 1;
    record.transactionId = m_sTransactionId;
    switch (RefundScanPay(this, *m_Pay, record, amount)) {
    // The money went back, whether or not the row already shows it.
    case ScanRefund::Refunded:
    case ScanRefund::Unrecorded:
        return true;
    case ScanRefund::NotStarted: {
        // m_writtenElsewhere is set when a business row stands for the whole payment; the click
        // handler then closes the dialog.
        const QString why = ScanPayRefundRefusal(this, m_sTPRID, &m_writtenElsewhere);
        ShowHintMessage(why, true);
        return false;
    }
    // Refused or Unknown. After Unknown the refund mark stays, for SettleScanPayRecord to finish.
    default:
        return false;
    }
}
