/*
 * Charges one patient for the visit card and the record book. The constructor lays out the member
 * labels, the two boxes, the payment method and the doctor lookup. initFm reads the patient's card
 * and balances and the dictionary prices, then fills the methods and the doctor lookup.
 * act_SaveExecute checks the input, reads the ticked items and, for a balance payment, checks that
 * the balance exceeds the fee. It then runs one transaction: the guard first, the charge rows, the
 * balance statements, and the receipt procedure last.
 */
#include "modules/master/people/charges/card_price.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "core/session/qel_param.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/master/people/charges/card_charge.h"
#include "modules/master/people/member_card.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

namespace
{
// Placeholder text shown until initFm fills the labels, and kept when the patient row is not
// found.
const QString cpDash = QStringLiteral("-----------------");

using qel::people::ChargeLabel;
using qel::people::ChargeMoneyField;
} // namespace

TfmCardPrice::TfmCardPrice(QWidget *parent, qint64 tag) : TfInputBase(parent, tag)
{
    setObjectName(QStringLiteral("fmCardPrice"));
    setWindowTitle(QStringLiteral("会员扣费"));
    resize(420, 360);
    grpMember = new QGroupBox(QStringLiteral("会员信息"), pnlClient);
    grpMember->setObjectName(QStringLiteral("grpMember"));
    grpMember->setGeometry(8, 4, 396, 130);
    // Captions at 22-pixel steps, on the same rows as the value labels placed beside them.
    const std::pair<const char *, int> captions[] = {
        {"会 员 名：", 20}, {"卡    号：", 42}, {"总 余 款：", 64}, {"现金余款：", 86},
        {"可用优惠：", 108}};
    for (const auto &[text, y] : captions)
        ChargeLabel(grpMember, "", QString::fromUtf8(text), 16, y, 80);
    lblPatname = ChargeLabel(grpMember, "lblPatname", cpDash, 100, 20, 280);
    lblCardNo = ChargeLabel(grpMember, "lblCardNo", cpDash, 100, 42, 280);
    lblamount = ChargeLabel(grpMember, "lblamount", cpDash, 100, 64, 280);
    lblUsableAmt = ChargeLabel(grpMember, "lblUsableAmt", cpDash, 100, 86, 280);
    lblDisamt = ChargeLabel(grpMember, "lblDisamt", cpDash, 100, 108, 280);

    grpCharge = new QGroupBox(QStringLiteral("收费信息"), pnlClient);
    grpCharge->setObjectName(QStringLiteral("grpCharge"));
    grpCharge->setGeometry(8, 140, 396, 130);
    chkJz = new QCheckBox(QStringLiteral("就诊卡"), grpCharge);
    chkJz->setObjectName(QStringLiteral("chkJz"));
    chkJz->setGeometry(16, 22, 80, 20);
    chkJz->setToolTip(QStringLiteral("项目字典里设置就诊卡费"));
    lblJzk = ChargeLabel(grpCharge, "lblJzk", cpDash, 100, 22, 90);
    chkBL = new QCheckBox(QStringLiteral("病历本"), grpCharge);
    chkBL->setObjectName(QStringLiteral("chkBL"));
    chkBL->setGeometry(200, 22, 80, 20);
    lblBlb = ChargeLabel(grpCharge, "lblBlb", cpDash, 284, 22, 90);
    cbbMethod = new TkivComboEdit(grpCharge);
    cbbMethod->setObjectName(QStringLiteral("cbbMethod"));
    cbbMethod->setQelLabelPosition(lpLeft);
    cbbMethod->setQelCaption(QStringLiteral("付款方式："));
    cbbMethod->setQelLabelVisible(true);
    cbbMethod->setQelNeeded(true);
    cbbMethod->setGeometry(90, 54, 200, 22);
    cbbMethod->Loaded();
    // The doctor lookup gets its rows only later, from SetUpChargeDoctor in initFm.
    btndoc = NewLookupOn(grpCharge, "btndoc", QStringLiteral("医　　生："), QRect(90, 86, 200, 22));

    // Bound to the form's save action; the boolean result is dropped there.
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    FormCreate();
    LoadBackground();
}

bool TfmCardPrice::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    m_iOpt = iOpt;
    m_iPrivilegeID = iPrivilegeID;
    // The patient id; an empty one answers false before any query.
    m_sInitValues = qel::sql::RowIdText(sValue);
    if (m_sInitValues.isEmpty())
        return false;
    TADOQuery pat;
    // amount is cash plus gift, e.g. cliamt 50 and disamt 20 show 70.00; only cliamt can pay.
    if (OpenSQL(QStringLiteral("select pat.name,pat.cardno,isnull(pat.cliamt,0) cliamt,"
                               "isnull(pat.cliamt,0)+isnull(pat.disamt,0) amount,"
                               "isnull(pat.disamt,0) disamt from t_cli_patient pat left join "
                               "t_bas_card card on card.cardno = pat.cardno where pat.id = ") +
                    m_sInitValues,
                &pat) &&
        !pat.IsEmpty()) {
        m_name = pat.FieldByName(QStringLiteral("name"))->AsString().trimmed();
        // " " is the patient without a card; the number itself keeps its own blanks out.
        const QString card = pat.FieldByName(QStringLiteral("cardno"))->AsString();
        m_sCardNo = card == QLatin1String(" ") ? card : card.trimmed();
        m_dUsbamt = ChargeMoneyField(pat, "cliamt");
        lblPatname->setText(m_name);
        lblCardNo->setText(m_sCardNo);
        lblamount->setText((ChargeMoneyField(pat, "amount")).toFixed(2));
        lblUsableAmt->setText(m_dUsbamt.toFixed(2));
        lblDisamt->setText((ChargeMoneyField(pat, "disamt")).toFixed(2));
    }
    // The prices are shown even when the answer below is false.
    qel::people::ShowChargePrices(this, lblJzk, lblBlb);
    // A missing patient row also leaves m_sCardNo empty and ends here.
    if (m_sCardNo == QLatin1String(" ") || m_sCardNo.isEmpty())
        return false;
    // Only the methods with code 1 or 3 of code class 14 that have state 0 are offered.
    cbbMethod->OpenData(QStringLiteral("select code ,name from t_bas_code_detail where code "
                                       "in(1,3) and classid = 14 and state =0"),
                        false);
    chkSeries->setChecked(false);
    chkSeries->setVisible(false);
    return qel::people::SetUpChargeDoctor(btndoc);
}

bool TfmCardPrice::act_SaveExecute()
{
    // When the lock reports Skipped, this call does nothing.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    if (!chkJz->isChecked() && !chkBL->isChecked()) {
        ShowHintMessage(QStringLiteral("请选择要扣费的项目"), false, 1500);
        return false;
    }
    const QString method = cbbMethod->QelValue().trimmed();
    {
        qel::baseforms::TEditErrors errors(this, {cbbMethod});
        if (method.isEmpty())
            errors.Add(cbbMethod, QStringLiteral("付款方式不能为空"));
        // Finish reports whether any error was added; only the empty method is checked.
        if (errors.Finish()) {
            ShowFormErrors(QString());
            return false;
        }
    }
    TqelParam *session = GetQelParam();
    if (!session)
        return false;
    const bool fromBalance = method == QLatin1String("3");
    qel::people::TChargeInput in;
    in.patientId = m_sInitValues;
    in.payflag = method;
    in.cardNo = m_sCardNo;
    in.opterId = session->m_opterID;
    in.serverTime = qel::people::ChargeServerTime(this);
    // Without the server's time the save stops with no message of its own.
    if (in.serverTime.isEmpty())
        return false;
    qel::people::ChargeDoctorOf(btndoc, in.deptId, in.docId);
    const std::optional<QList<qel::people::TChargeItem>> items =
        qel::people::ReadChargeItems(this, chkJz->isChecked(), chkBL->isChecked());
    if (!items)
        return false;
    const Currency fee = qel::people::ChargeFee(*items);
    m_dFee = fee;
    // The balance must stay above the fee: the guard is asked for the fee plus 0.0001.
    const Currency margin = Currency::fromRaw(1);
    if (fromBalance && m_dUsbamt - fee < margin) {
        ShowHintMessage(QStringLiteral("预存不足，无法继续扣费"), true, 1500);
        return false;
    }
    TStringList rows;
    if (!qel::people::AddChargeStatements(this, *items, in, rows))
        return false;
    // The guard is queued before anything else, so the check and the deduction share the
    // transaction.
    TStringList sqls;
    if (fromBalance)
        sqls.Add(qel::people::MemberCardGuardStatement(m_sCardNo, m_sInitValues,
                                                       QStringLiteral("charge"), fee + margin));
    // The receipt procedure stays last, after the balance moves.
    for (int i = 0; i + 1 < rows.Count(); ++i)
        sqls.Add(rows[i]);
    if (fromBalance)
        sqls.AddStrings(qel::people::BalanceChargeStatements(m_sCardNo, m_sInitValues, fee));
    // AddChargeStatements succeeded, so rows holds at least the row inserts plus two entries, and
    // its last one is the receipt procedure.
    sqls.Add(rows[rows.Count() - 1]);
    if (!TransSQL(sqls))
        return false;
    ShowHintMessage(QStringLiteral("扣费成功"), false, 1500);
    // The log shows the cash balance read at opening, not the balance after the charge, and is
    // keyed by the payment key.
    SetLogByDB(QStringLiteral("会员扣费 ") + m_name + QLatin1Char(':') +
                   m_dUsbamt.toFixed(2) + QStringLiteral(" 卡号：") + m_sCardNo,
               QString::number(in.paymentKey));
    // Read by the caller after the modal showing.
    m_isOK = true;
    close();
    return true;
}
