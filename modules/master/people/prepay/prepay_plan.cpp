/*
 * Turns a prepayment or refund input into the ordered SQL statements of one save, or into an error
 * text with no statements. Both planners run the shared checks, then place the member-card guard
 * before the card update and a one-row guard right after it, so every payment row comes after both
 * guards. Visit cards also move the patient's balances, record points and may create the card row;
 * member cards of class "1" touch only the card row. Amounts are signed once as text and spliced
 * into the updates, while payment rows store the unsigned amount with the direction in type.
 */
#include "modules/master/people/prepay/prepay_plan.h"

#include "core/text/text_utils.h"
#include "modules/shared/guards/guarded_write.h"
#include "modules/master/people/member_card.h"

#include <QRegularExpression>

namespace qel::people
{

namespace
{

// "+100.00" for a prepayment, "-100.00" for a refund.
QString prepaySigned(const Currency &c, bool refund)
{
    return (refund ? QStringLiteral("-") : QStringLiteral("+")) + c.toFixed(2);
}

// Accepts only a whole number and writes it back normalised: " 007 " gives "7"; empty text, "1.5"
// or letters fail and leave out unchanged.
bool prepayWholeId(const QString &text, QString &out)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    out = QString::number(v);
    return true;
}

struct PrepayRow {
    QString id, patientId, payFlag, memo;
    Currency amount;
};

// One payment row with sflag '3', checkoutid '0', and type '1' for a refund or '0' for a
// prepayment; the amount is stored without sign, so a 100.00 refund reads amount 100.00 with type
// 1.
QString prepayRowInsert(const TPrepayInput &in, const QString &receipt, const PrepayRow &r)
{
    return QStringLiteral("insert into t_cli_patient_payment(id,patientid,sflag,code,type,payflag,"
                          "amount,checkoutid,memo,opterid,optdate,cardno) values(") +
           SqlQuoted(r.id) + u',' + SqlQuoted(r.patientId) + QStringLiteral(",'3',") +
           SqlQuoted(receipt) + u',' + (in.refund ? QStringLiteral("'1'") : QStringLiteral("'0'")) +
           u',' + SqlQuoted(r.payFlag) + u',' + SqlQuoted(r.amount.toFixed(2)) +
           QStringLiteral(",'0',") + SqlQuoted(r.memo) + u',' + SqlQuoted(in.opterId) + u',' +
           SqlQuoted(in.serverTime) + u',' + SqlQuoted(in.cardNo) + u')';
}

QString prepayGiftMemo(bool refund)
{
    return refund ? QStringLiteral("退款赠送") : QStringLiteral("预存赠送");
}

QString prepayGuard(const TPrepayInput &in, const QString &patient)
{
    // A refund asks the guard to cover both amounts; a prepayment only the card's state.
    return in.refund ? MemberCardGuardStatement(in.cardNo, patient, QStringLiteral("refund"),
                                                in.cash, in.gift)
                     : MemberCardGuardStatement(in.cardNo, patient, QStringLiteral("prepay"));
}

// Right after the card update: the money goes onto one card row or nowhere, never onto
// the member's row alone (a number of another class updates no card row).
QString prepayCardRowGuard(const TPrepayInput &in)
{
    return qel::guards::RowsGuardStatement(1, QStringLiteral("没找到卡【") + in.cardNo +
                                                     QStringLiteral("】信息"));
}

// Fills patient with the normalised id and sets plan.error on the first failure, checked in this
// order: empty card, non-integer patient id, then a negative amount or no key source.
bool prepayCommonChecks(const TPrepayInput &in, TPrepayPlan &plan, QString &patient)
{
    if (in.cardNo.isEmpty()) {
        plan.error = QStringLiteral("卡号不可为空");
        return false;
    }
    if (!prepayWholeId(in.patientId, patient)) {
        plan.error = QStringLiteral("请选择病人");
        return false;
    }
    // Zero amounts pass here. newKey is called for every id the planners build, so a plan without
    // it is refused up front.
    if (in.cash < Currency() || in.gift < Currency() || !in.newKey) {
        plan.error = QStringLiteral("预交金额或赠送金额不能小等于零");
        return false;
    }
    return true;
}

} // namespace

// Empty or blank text is a valid zero. Otherwise the text may have up to seven integer digits and
// at most two decimals: "1234567.89" and "12." pass the shape, "12345678", "-5" and "1,000" do
// not, and tryParse has the last word.
bool ParsePrepayAmount(const QString &text, Currency &out)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9]{1,7}(\\.[0-9]{0,2})?$"));
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        out = Currency();
        return true;
    }
    if (!shape.match(t).hasMatch())
        return false;
    return Currency::tryParse(t, out);
}

TPrepayPlan PlanVisitCardPrepay(const TPrepayInput &in)
{
    TPrepayPlan plan;
    QString patient, type;
    if (!prepayCommonChecks(in, plan, patient))
        return plan;
    if (!prepayWholeId(in.typeId, type)) {
        plan.error = QStringLiteral("会员类型不可为空");
        return plan;
    }
    // A refund needs an existing card row, so a new card cannot be refunded.
    if (in.newCard && in.refund) {
        plan.error = QStringLiteral("未找到该卡号的预存信息，无法退款");
        return plan;
    }
    const QString card = SqlQuoted(in.cardNo);
    // A card created here has class "0"; otherwise the update targets the class the caller read
    // for the card.
    const QString cardClass = in.newCard ? QStringLiteral("0") : in.cardClass.trimmed();
    const QString money = prepaySigned(in.cash, in.refund);
    const QString gift = prepaySigned(in.gift, in.refund);
    QStringList &s = plan.statements;
    // The card row is inserted ahead of the update, so the update below can match it by number and
    // class "0"; its groupno takes a new key of its own.
    if (in.newCard) {
        s << QStringLiteral("insert into T_Bas_Card(cardno,typeid,validity,selfflag,state,Issueer,"
                            "Issuedate,opterid,optdatetime,groupno,patientid,CardClassID) values(") +
                 card + u',' + SqlQuoted(type) + QStringLiteral(",'0','1',1,") +
                 SqlQuoted(in.opterId) + u',' + SqlQuoted(in.serverTime) + u',' +
                 SqlQuoted(in.opterId) + u',' + SqlQuoted(in.serverTime) + u',' +
                 SqlQuoted(QString::number(in.newKey())) + u',' + SqlQuoted(patient) +
                 QStringLiteral(",'0')");
    }
    s << prepayGuard(in, patient);
    // Only the card row of this class: a number may also stand in another class.
    s << QStringLiteral("update T_Bas_Card set typeid=") + SqlQuoted(type) +
             QStringLiteral(",state=1,patientid=") + SqlQuoted(patient) +
             QStringLiteral(",amount=isnull(amount,0)") + money + gift +
             QStringLiteral(",cashmt=isnull(cashmt,0)") + money + QStringLiteral(" where cardno=") +
             card + QStringLiteral(" and CardClassID=") + SqlQuoted(cardClass);
    s << prepayCardRowGuard(in);
    // The patient row is matched by the normalised integer id, unquoted, and takes this card
    // number and type.
    s << QStringLiteral("update t_cli_patient set cardno=") + card + QStringLiteral(",typeid=") +
             SqlQuoted(type) + QStringLiteral(",cliamt=isnull(cliamt,0)") + money +
             QStringLiteral(",disamt=isnull(disamt,0)") + gift + QStringLiteral(" where id = ") +
             patient;
    // Each id comes from its own newKey() call: the receipt code, the cash row and the gift row. A
    // zero cash or gift amount writes no row.
    plan.receiptCode = QString::number(in.newKey());
    if (in.cash > Currency()) {
        plan.cashRowId = QString::number(in.newKey());
        s << prepayRowInsert(in, plan.receiptCode,
                             {plan.cashRowId, patient, in.payFlag, in.memo, in.cash});
    }
    if (in.gift > Currency())
        s << prepayRowInsert(in, plan.receiptCode,
                             {QString::number(in.newKey()), patient, QStringLiteral("9"),
                              prepayGiftMemo(in.refund), in.gift});
    // Points follow the signed cash amount only, for example "-100.00" for a refund; the gift is
    // not counted.
    s << QStringLiteral("exec P_BAS_Integral ") + SqlQuoted(patient) + u',' + SqlQuoted(money) +
             QStringLiteral(",0");
    // Only on a prepayment: a gift row for newCardGift under the same receipt, followed by the
    // card's issue-gift statement.
    if (!in.refund && in.newCardGift > Currency()) {
        s << prepayRowInsert(in, plan.receiptCode,
                             {QString::number(in.newKey()), patient, QStringLiteral("9"),
                              QStringLiteral("预存添加新卡赠送"), in.newCardGift});
        s << IssueGiftStatement(in.cardNo);
    }
    plan.ok = true;
    return plan;
}

// Member cards (class "1"): no card row is created, the patient row and points are left alone, and
// payment rows carry the payer's id, which is the patient's id when in.payer is blank.
TPrepayPlan PlanMemberCardPrepay(const TPrepayInput &in)
{
    TPrepayPlan plan;
    QString patient, payer;
    if (!prepayCommonChecks(in, plan, patient))
        return plan;
    if (!prepayWholeId(in.payer.trimmed().isEmpty() ? patient : in.payer, payer)) {
        plan.error = QStringLiteral("经手人员不正确");
        return plan;
    }
    const QString money = prepaySigned(in.cash, in.refund);
    const QString gift = prepaySigned(in.gift, in.refund);
    QStringList &s = plan.statements;
    s << prepayGuard(in, patient);
    s << QStringLiteral("update T_Bas_Card set amount=isnull(amount,0)") + money + gift +
             QStringLiteral(",cashmt=isnull(cashmt,0)") + money + QStringLiteral(" where cardno=") +
             SqlQuoted(in.cardNo) + QStringLiteral(" and CardClassID='1'");
    s << prepayCardRowGuard(in);
    plan.receiptCode = QString::number(in.newKey());
    plan.cashRowId = QString::number(in.newKey());
    // The cash row is written whatever the cash amount, so a gift-only save still writes a 0.00
    // cash row; the gift row is written only when gift is above zero.
    s << prepayRowInsert(in, plan.receiptCode,
                         {plan.cashRowId, payer, in.payFlag, in.memo, in.cash});
    if (in.gift > Currency())
        s << prepayRowInsert(in, plan.receiptCode,
                             {QString::number(in.newKey()), payer, QStringLiteral("9"),
                              prepayGiftMemo(in.refund), in.gift});
    plan.ok = true;
    return plan;
}

} // namespace qel::people
