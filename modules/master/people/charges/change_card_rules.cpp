/*
 * Builds the widget-free parts of a card replacement: it checks the typed new number and reason,
 * works out which cash, gift and points move, fills the card switch template, and assembles the
 * ordered statements of the one transaction. CardChangeChecks and CardChangeMoves feed a
 * TCardChange, CardSwitchSql fills its switch statements from the session's template, and
 * CardChangeStatements turns the finished value into statements, drawing every row id from the
 * caller's nextKey.
 */
#include "modules/master/people/charges/change_card_rules.h"

#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "modules/master/people/charges/card_charge.h"
#include "modules/master/people/member_card.h"
#include "platform/vcl/string_list.h"

namespace qel::people
{

std::optional<TCardChangeRefusal> CardChangeChecks(const TCardChange &c)
{
    // The new number is checked first, so when both are blank only its refusal comes back (onMemo
    // false, marked on the number's editor); a value of spaces only counts as empty.
    if (c.newCard.trimmed().isEmpty())
        return TCardChangeRefusal{false, QStringLiteral("新卡不能为空!"),
                                  QStringLiteral("新卡不能为空")};
    if (c.memo.trimmed().isEmpty())
        return TCardChangeRefusal{true, QStringLiteral("更换原因不能为空!"),
                                  QStringLiteral("更换原因不能为空")};
    // Passing here only covers what needs no server; the member-card guards check both cards again
    // inside the transaction.
    return std::nullopt;
}

TCardBalances CardChangeMoves(const TCardBalances &patient, const QString &cardClass,
                              const Currency &cardCash, const Currency &cardAmount,
                              const Currency &cardPoints)
{
    // No card row: the patient's balances move as they are. Class "1" takes the card's cash and
    // the rest of its amount as gift, e.g. amount 500, cash 300 gives gift 200. Every non-empty
    // class but "0" takes the card's points, so class "1" takes them too, and class "0" keeps the
    // patient's cash, gift and points.
    TCardBalances out = patient;
    if (cardClass.isEmpty())
        return out;
    if (cardClass == u"1") {
        out.cash = cardCash;
        out.gift = cardAmount - cardCash;
    }
    if (cardClass != u"0")
        out.points = cardPoints;
    return out;
}

QString CardSwitchSql(TqelParam *session, const TCardChange &c, const char *state, QString *error)
{
    // Cleared first so a successful fill never leaves a reason from an earlier call.
    if (error)
        error->clear();
    if (!session->setSqlAppCode(QStringLiteral("SQL"), QStringLiteral("ChangeCard")))
        return {};
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("state"), QString::fromLatin1(state), qelStrQuoted);
    res->AddParam(QStringLiteral("patientid"), c.patientId, qelStrQuoted);
    res->AddParam(QStringLiteral("OleCardNo"), c.oldCard, qelStrQuoted);
    res->AddParam(QStringLiteral("NewCardNo"), c.newCard, qelStrQuoted);
    res->AddParam(QStringLiteral("opterid"), c.opterId, qelStrQuoted);
    const QString sql = res->getsql();
    // An empty statement is the failure signal; the template's message is copied only when the
    // caller gave a place for it.
    if (sql.isEmpty() && error)
        *error = res->GetErrmsg();
    return sql;
}

TStringList CardChangeStatements(const TCardChange &c, const std::function<qint64()> &nextKey)
{
    TStringList sqls;
    // The old number gets its card row in the same transaction, so a refusal below leaves
    // nothing behind.
    if (!c.oldRowSwitchSql.isEmpty())
        sqls.Add(c.oldRowSwitchSql);
    // The checks again inside the transaction: another window may have taken either card.
    if (!c.oldCard.isEmpty())
        sqls.Add(MemberCardGuardStatement(c.oldCard, c.patientId, QStringLiteral("replace")));
    // The new number is always guarded; the old one only when the patient had a number.
    sqls.Add(MemberCardGuardStatement(c.newCard, c.patientId, QStringLiteral("renew")));
    sqls.Add(c.switchSql);
    const QChar comma = QLatin1Char(',');
    // Every text value goes through SqlQuoted, and optdate is the server time in the value, the
    // same one the payment rows use.
    sqls.Add(QStringLiteral("insert into T_Cli_ChangeCard(id,patientid,oldCardNo,NewCardNo,Memo,"
                            "opterid,optdate) values(") +
             QString::number(nextKey()) + comma + SqlQuoted(c.patientId) + comma +
             SqlQuoted(c.oldCard) + comma + SqlQuoted(c.newCard) + comma + SqlQuoted(c.memo) +
             comma + SqlQuoted(c.opterId) + comma + SqlQuoted(c.serverTime) + QLatin1Char(')'));
    // Only positive points move, as a pair of journal rows at rate 1: plus on the new card, minus
    // on the old, e.g. 120 points give +120 and -120.
    if (c.moves.points > Currency()) {
        TPointsMovement m;
        m.patientId = c.patientId;
        m.typeId = c.typeId;
        m.rate = Currency::fromInt(1);
        m.memo = QStringLiteral("换卡转称积分");
        m.opterId = c.opterId;
        m.cardNo = c.newCard;
        m.points = c.moves.points;
        sqls.Add(PointsJournalInsert(m));
        m.cardNo = c.oldCard;
        m.points = -c.moves.points;
        sqls.Add(PointsJournalInsert(m));
    }
    // Amounts of zero or less write nothing. Each positive amount writes two rows, type 0 on the
    // new card and type 1 on the old, each with its own id and code from nextKey, so one transfer
    // takes four keys.
    const auto transfer = [&](const Currency &amount, const char *payflag, const QString &memo) {
        if (amount <= Currency())
            return;
        TPaymentRow row;
        row.patientId = c.patientId;
        row.payflag = QString::fromLatin1(payflag);
        row.amount = amount;
        row.memo = memo;
        row.opterId = c.opterId;
        row.optdate = c.serverTime;
        for (const auto &[type, card] : {std::pair{0, c.newCard}, std::pair{1, c.oldCard}}) {
            row.id = nextKey();
            row.code = nextKey();
            row.type = type;
            row.cardNo = card;
            sqls.Add(PaymentRowInsert(row));
        }
    };
    transfer(c.moves.cash, "3", QStringLiteral("换卡转移金额"));
    transfer(c.moves.gift, "9", QStringLiteral("换卡赠送余额转移"));
    // The where clause also needs the new number on the patient row, so the update only lands once
    // the switch earlier in the list has put it there; typeid comes from the new card's row.
    if (c.takeMadeGift) {
        // The amount asked about, not the card row's gift: the switch has already added the
        // patient's own gift to that row.
        sqls.Add(QStringLiteral("update t_cli_patient set disamt = isnull(disamt, 0) + ") +
                 c.madeGift.toString() +
                 QStringLiteral(", typeid = (select max(typeid) from T_Bas_Card where cardno = ") +
                 SqlQuoted(c.newCard) + QStringLiteral(") where id = ") + c.patientId +
                 QStringLiteral(" and cardno = ") + SqlQuoted(c.newCard));
        TPaymentRow row;
        // Here id and code share one key, unlike the transfer rows.
        row.id = row.code = nextKey();
        row.patientId = c.patientId;
        row.payflag = QStringLiteral("9");
        row.amount = c.madeGift;
        row.memo = QStringLiteral("换卡赠送");
        row.opterId = c.opterId;
        row.optdate = c.serverTime;
        row.cardNo = c.newCard;
        sqls.Add(PaymentRowInsert(row));
    }
    return sqls;
}

} // namespace qel::people
