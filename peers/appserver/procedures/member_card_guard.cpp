/*
 * Checks a member-card operation before it runs. checkMemberCard looks the operation up in a
 * static rule table and validates the amounts and the patient id. It reads the card's state,
 * taking the patient's own card first, and tests it against the rule's start states, where -1
 * stands for no card row. Rules marked toPatient also refuse a number that another patient
 * carries. Only when an amount is positive, or the rule forbids held cash, is the balance from
 * ReadMemberBalance read and compared with what is asked.
 */
#include "peers/appserver/procedures/member_card_guard.h"

#include "core/text/text_utils.h"
#include "platform/ado/ado_types.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/member_balance.h"
#include "peers/appserver/sql_engine.h"

#include <QList>

namespace qel::appserver
{

namespace
{

// from lists the card states the operation may start from; noCash refuses while the member holds
// cash; toPatient checks that no other patient carries the number.
struct MemberGuardRule {
    const char *op;
    QList<int> from;
    const char *refusal;
    bool noCash;
    bool toPatient;
    // Refusals of amounts the member no longer holds; null: the general ones.
    const char *cashShort = nullptr;
    const char *giftShort = nullptr;
};

// The match ignores case and takes the first rule; an unknown operation gives null.
const MemberGuardRule *memberGuardRule(const QString &op)
{
    static const char *issued = "请输入已发行卡号";
    // The table is static, so the returned pointer stays valid for the life of the program.
    static const MemberGuardRule rules[] = {
        {"issue", {0}, "该卡不是未发行的卡，不能发行", false, true},
        {"relate", {0, 4}, "只能关联未发行或已回收的卡", false, true},
        {"recall", {1}, issued, true, false},
        {"lose", {1}, issued, true, false},
        {"return", {1}, issued, true, false},
        {"void", {1}, issued, false, false},
        {"restore", {2}, "请输入要恢复卡号", false, false},
        {"extend", {1}, issued, false, false},
        {"pay", {1}, "该卡未发行或已停用，不能用余额", false, false},
        // Money onto no card yet, a made or an issued card (never one another patient
        // carries); back only from an issued one.
        {"prepay", {0, 1}, "该卡已作废、挂失或回收，不能预存", false, true},
        {"refund", {1}, issued, false, false, "退款不能超过可用款", "退赠不能超过可赠送金额"},
        {"transfer", {1}, issued, false, false},
        // -1: a number without a card row (a visit card known only on the patient, a new
        // card of a replacement not made yet).
        {"charge", {1, -1}, "该卡未发行或已停用，不能用余额", false, false,
         "预存不足，无法继续扣费"},
        {"replace", {1, 3}, "原卡不是已发行或挂失的卡，不能换卡", false, false},
        {"renew", {0, -1}, "新卡已存在", false, true},
        {"redeem", {1, -1}, "该卡未发行或已停用，不能消费积分", false, false},
    };
    for (const MemberGuardRule &r : rules)
        if (op.compare(QLatin1String(r.op), Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

ResultSet memberGuardRow(int type, const QString &text)
{
    ResultSet rs;
    rs.columns = {ResultColumn{QStringLiteral("type"), adInteger, 4, 10, 0, false},
                  ResultColumn{QStringLiteral("text"), adVarWChar, 200, 0, 0, true}};
    rs.rows.push_back({QVariant(qint64(type)), QVariant(text)});
    return rs;
}

ProcResult refuseMemberCard(const QString &text)
{
    return ProcResult::Refuse(memberGuardRow(1, text), text);
}

// Empty text counts as zero; a negative amount or unparseable text fails, so "-5" is refused
// rather than read as a credit.
bool memberGuardAmount(const QVariant &arg, Currency &out)
{
    const QString text = arg.toString().trimmed();
    if (text.isEmpty()) {
        out = Currency();
        return true;
    }
    return Currency::tryParse(text, out) && out >= Currency();
}

ProcResult checkMemberCard(ProcContext &ctx, const ProcedureCall &call)
{
    const QString card = call.args.value(0).toString().trimmed();
    const QString patient = call.args.value(1).toString().trimmed();
    const QString op = call.args.value(2).toString().trimmed();
    const MemberGuardRule *rule = memberGuardRule(op);
    if (!rule)
        return refuseMemberCard(QStringLiteral("未知的卡操作：") + op);
    Currency cash, gift, points;
    if (!memberGuardAmount(call.args.value(3), cash) || !memberGuardAmount(call.args.value(4), gift) ||
        !memberGuardAmount(call.args.value(5), points))
        return refuseMemberCard(QStringLiteral("金额不正确"));
    if (!patient.isEmpty()) {
        bool ok = false;
        // Only checks that the id parses; the text is then put into the SQL through SqlQuoted.
        patient.toLongLong(&ok);
        if (!ok)
            return refuseMemberCard(QStringLiteral("病人ID不正确：") + patient);
    }
    const QString quoted = SqlQuoted(card);
    const SqlOutcome state = ctx.session.run(
        QStringLiteral("select state from T_Bas_Card where cardno = ") + quoted +
        QStringLiteral(" order by case when patientid = ") + SqlQuoted(patient) +
        QStringLiteral(" then 0 else 1 end, id"));
    if (!state.ok)
        return ProcResult::Fail(state.error);
    // An empty card number counts as no row, whatever the query returned.
    const bool noRow = card.isEmpty() || !state.rows || state.rows->rows.empty();
    // Only the member's own money and points may go without a card number.
    const bool noRowAllowed =
        rule->from.contains(-1) && (!card.isEmpty() || !rule->toPatient);
    if (noRow && !noRowAllowed)
        return refuseMemberCard(QStringLiteral("没找到卡【") + card + QStringLiteral("】信息"));
    // The state of the first row, which is the patient's own card when that patient has one.
    const int current = noRow ? -1 : int(state.rows->rows.front().at(0).toLongLong());
    if (!rule->from.contains(current))
        return refuseMemberCard(QString::fromUtf8(rule->refusal));
    if (rule->toPatient) {
        const SqlOutcome others = ctx.session.run(
            QStringLiteral("select count(*) from t_cli_patient where cardno = ") + quoted +
            QStringLiteral(" and id <> ") + SqlQuoted(patient));
        if (!others.ok)
            return ProcResult::Fail(others.error);
        if (others.rows && !others.rows->rows.empty() &&
            others.rows->rows.front().at(0).toLongLong() > 0)
            return refuseMemberCard(QStringLiteral("名称【") + card + QStringLiteral("】已经被使用"));
    }
    // With nothing asked and held cash allowed, the balance is never read.
    const bool asksMoney = cash > Currency() || gift > Currency() || points > Currency();
    if (!rule->noCash && !asksMoney)
        return ProcResult::Rows(memberGuardRow(0, QString()));
    QString error;
    // A patient who is not saved yet has no row: the card's holder stands for him.
    const std::optional<MemberBalance> member =
        ReadMemberBalance(ctx.session, patient, card, &error);
    if (!member)
        return refuseMemberCard(error);
    if (rule->noCash && member->cash > Currency())
        return refuseMemberCard(QStringLiteral("该卡号有余额不可操作,请先退款"));
    // Compared where ReadMemberBalance found the money: on the card for class "1", else on the
    // patient row. A shortfall names the held amount rounded to two places, unless the rule has
    // its own text.
    if (cash > member->cash)
        return refuseMemberCard(rule->cashShort ? QString::fromUtf8(rule->cashShort)
                                                : QStringLiteral("现金余额不足：") +
                                                      member->cash.rounded(2).toString());
    if (gift > member->gift)
        return refuseMemberCard(rule->giftShort ? QString::fromUtf8(rule->giftShort)
                                                : QStringLiteral("赠送余额不足：") +
                                                      member->gift.rounded(2).toString());
    if (points > member->points)
        return refuseMemberCard(QStringLiteral("积分不足：") + member->points.rounded(2).toString());
    return ProcResult::Rows(memberGuardRow(0, QString()));
}

} // namespace

void RegisterMemberCardGuard(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("p_cli_CheckMemberCard"),
                          {QStringLiteral("cardno"), QStringLiteral("patientid"),
                           QStringLiteral("operation"), QStringLiteral("amt"),
                           QStringLiteral("donateamt"), QStringLiteral("score")},
                          checkMemberCard);
}

} // namespace qel::appserver
