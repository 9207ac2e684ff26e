/*
 * Builds the member-card rules and the SQL texts that the card and money windows share.
 * CardTransitions holds one fixed table. FindCardTransition searches it by operation name, and
 * TransitionRefusal tests a card against the row it finds. The statement builders only return
 * strings and never run them. Card numbers, patient ids and memo texts go through SqlQuoted, while
 * amounts go in unquoted as Currency::toString text. Each list keeps its statements in the order
 * they should run.
 */
#include "modules/master/people/member_card.h"

#include "core/text/text_utils.h"

namespace qel::people
{

namespace
{
// Threshold for CardPaymentStatements: a part whose magnitude is below this counts as nothing. For
// example, cash 0.004 with gift -0.009 yields no statements.
const Currency kSmallestPart = Currency::fromRaw(100); // 0.01

// Amounts are written into the SQL text unquoted, exactly as Currency formats them.
QString money(const Currency &c)
{
    return c.toString();
}

// Absolute value, built by subtracting from a zero Currency, so -0.02 gives 0.02. It is used only
// for the threshold test.
Currency magnitude(const Currency &c)
{
    return c < Currency() ? Currency() - c : c;
}
} // namespace

QString CardStateName(int state)
{
    // The array index is the TCardState value 0..4. csNoCardRow (-1) and any value from 5 up give
    // an empty string.
    static const char *const names[] = {"未发行", "已发行", "作废", "挂失", "回收"};
    return state >= 0 && state < 5 ? QString::fromUtf8(names[state]) : QString();
}

const std::vector<TCardTransition> &CardTransitions()
{
    // Built once, on the first call, as a function-local static. Its rows therefore keep their
    // addresses for the rest of the run, which lets FindCardTransition return pointers into it.
    // The field order per row is op, name, from, to, refusal, noCashBalance, givesToPatient. Only
    // recall, lose and return refuse a cash balance. Only issue, relate, prepay and renew refuse a
    // number carried by another patient. Only charge, redeem and renew accept csNoCardRow.
    static const std::vector<TCardTransition> table = [] {
        // One shared refusal, asking for an issued card number. Recall, lose, return, void,
        // extend, refund and transfer all use it.
        const QString issued = QStringLiteral("请输入已发行卡号");
        return std::vector<TCardTransition>{
            {QStringLiteral("issue"), QStringLiteral("发行"), {csUnissued}, csIssued,
             QStringLiteral("该卡不是未发行的卡，不能发行"), false, true},
            {QStringLiteral("relate"), QStringLiteral("关联"), {csUnissued, csRecalled}, csIssued,
             QStringLiteral("只能关联未发行或已回收的卡"), false, true},
            {QStringLiteral("recall"), QStringLiteral("回收"), {csIssued}, csRecalled, issued,
             true, false},
            {QStringLiteral("lose"), QStringLiteral("挂失"), {csIssued}, csLost, issued, true,
             false},
            {QStringLiteral("return"), QStringLiteral("退卡"), {csIssued}, csUnissued, issued,
             true, false},
            {QStringLiteral("void"), QStringLiteral("作废"), {csIssued}, csVoid, issued, false,
             false},
            {QStringLiteral("restore"), QStringLiteral("恢复"), {csVoid}, csIssued,
             QStringLiteral("请输入要恢复卡号"), false, false},
            {QStringLiteral("extend"), QStringLiteral("延期"), {csIssued}, csIssued, issued,
             false, false},
            {QStringLiteral("pay"), QStringLiteral("消费"), {csIssued}, csIssued,
             QStringLiteral("该卡未发行或已停用，不能用余额"), false, false},
            {QStringLiteral("prepay"), QStringLiteral("预存"), {csUnissued, csIssued}, csIssued,
             QStringLiteral("该卡已作废、挂失或回收，不能预存"), false, true},
            {QStringLiteral("refund"), QStringLiteral("退款"), {csIssued}, csIssued, issued,
             false, false},
            {QStringLiteral("transfer"), QStringLiteral("转移"), {csIssued}, csIssued, issued,
             false, false},
            {QStringLiteral("charge"), QStringLiteral("扣费"), {csIssued, csNoCardRow},
             csIssued, QStringLiteral("该卡未发行或已停用，不能用余额"), false, false},
            {QStringLiteral("replace"), QStringLiteral("换卡"), {csIssued, csLost}, csVoid,
             QStringLiteral("原卡不是已发行或挂失的卡，不能换卡"), false, false},
            {QStringLiteral("renew"), QStringLiteral("换新卡"), {csUnissued, csNoCardRow},
             csIssued, QStringLiteral("新卡已存在"), false, true},
            {QStringLiteral("redeem"), QStringLiteral("积分消费"), {csIssued, csNoCardRow},
             csIssued, QStringLiteral("该卡未发行或已停用，不能消费积分"), false, false},
        };
    }();
    return table;
}

const TCardTransition *FindCardTransition(const QString &op)
{
    // The argument is trimmed and compared case-insensitively, so " Redeem " finds the redeem row.
    // An unknown name returns nullptr.
    for (const TCardTransition &t : CardTransitions())
        if (t.op.compare(op.trimmed(), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString CashBalanceRefusal()
{
    return QStringLiteral("该卡号有余额不可操作,请先退款");
}

QString CardTakenRefusal(const QString &cardNo)
{
    return QStringLiteral("名称【") + cardNo + QStringLiteral("】已经被使用");
}

QString TransitionRefusal(const QString &op, int state, const Currency &cash, bool otherHolder,
                          const QString &cardNo)
{
    // The checks run in a fixed order and the first failure wins: unknown operation, state not in
    // from, cash above zero, other holder. For example, "recall" on an issued card holding 5.00
    // passes the state test and returns CashBalanceRefusal. With 0.00 it returns empty. "pay" with
    // state -1 fails the from test and returns its own refusal text.
    const TCardTransition *t = FindCardTransition(op);
    if (!t)
        return QStringLiteral("未知的卡操作：") + op;
    if (!t->from.contains(state))
        return t->refusal;
    if (t->noCashBalance && cash > Currency())
        return CashBalanceRefusal();
    if (t->givesToPatient && otherHolder)
        return CardTakenRefusal(cardNo);
    return QString();
}

QString MemberCardGuardStatement(const QString &cardNo, const QString &patientId,
                                 const QString &op, const Currency &cash, const Currency &gift,
                                 const Currency &points)
{
    // Card number and patient id are trimmed before quoting, but op is quoted as given. Cash, gift
    // and points follow as three unquoted amounts. With the defaults they are all zero, as for a
    // pure state change.
    return QStringLiteral("exec p_cli_CheckMemberCard ") + SqlQuoted(cardNo.trimmed()) +
           QLatin1Char(',') + SqlQuoted(patientId.trimmed()) + QLatin1Char(',') +
           SqlQuoted(op) + QLatin1Char(',') + money(cash) + QLatin1Char(',') + money(gift) +
           QLatin1Char(',') + money(points);
}

QString IssueGiftStatement(const QString &cardNo)
{
    // Only the holder row changes: the patient whose cardno matches and whose id is the card's
    // patientid. That row gains the card's disamt and takes its typeid. Other patient rows
    // carrying the same number are untouched, and the number is not trimmed here.
    return QStringLiteral(" update a set a.disamt=a.disamt+b.disamt,a.typeid=b.typeid  from "
                          "t_cli_patient a,T_Bas_Card b   where a.cardno=b.cardno and "
                          "a.id=b.patientid   and a.cardno=") +
           SqlQuoted(cardNo);
}

QStringList CardPaymentStatements(const QString &cardNo, const Currency &cash,
                                  const Currency &gift)
{
    // Both parts must be below 0.01 for the list to be empty. One part of 0.01 or more writes both
    // statements, including the near-zero part.
    if (magnitude(cash) < kSmallestPart && magnitude(gift) < kSmallestPart)
        return {};
    const QString card = SqlQuoted(cardNo);
    // The card row loses cash+gift from amount but only cash from cashmt. Every patient row with
    // the number loses cash from cliamt and gift from disamt. Example: cash 30, gift 10 gives
    // amount -40, cashmt -30, cliamt -30, disamt -10.
    return {QStringLiteral("update T_Bas_Card set amount=amount-") + money(cash + gift) +
                QStringLiteral(",cashmt=cashmt-") + money(cash) +
                QStringLiteral(" where cardno=") + card,
            QStringLiteral("update t_cli_patient set cliamt=cliamt-") + money(cash) +
                QStringLiteral(",disamt=disamt-") + money(gift) +
                QStringLiteral(" where cardno=") + card};
}

QStringList PrepaymentStatements(const QString &cardNo, const QString &patientId,
                                 const Currency &cash, const Currency &gift)
{
    const QString card = SqlQuoted(cardNo);
    const QString patient = SqlQuoted(patientId);
    // Same split as a payment, but added with the sign kept, so a refund passes negative amounts.
    // Here the patient row is chosen by id, not by card number. P_BAS_Integral receives the
    // patient and the cash part only; the gift part is not passed.
    return {QStringLiteral("update T_Bas_Card set amount=amount+") + money(cash + gift) +
                QStringLiteral(",cashmt=cashmt+") + money(cash) +
                QStringLiteral(" where cardno=") + card,
            QStringLiteral("update t_cli_patient set cliamt=cliamt+") + money(cash) +
                QStringLiteral(",disamt=disamt+") + money(gift) +
                QStringLiteral(" where id=") + patient,
            QStringLiteral("exec P_BAS_Integral ") + patient + QLatin1Char(',') +
                money(cash)};
}

QStringList BalanceChargeStatements(const QString &cardNo, const QString &patientId,
                                    const Currency &cash)
{
    const QString card = SqlQuoted(cardNo);
    // Every holder of the number mirrors the card (a shared card has several); the payer
    // alone for a blank number.
    const QString holders = cardNo.trimmed().isEmpty()
                                ? QStringLiteral(" where id=") + SqlQuoted(patientId)
                                : QStringLiteral(" where cardno=") + card;
    // There is no gift part: the card loses the cash from both amount and cashmt.
    return {QStringLiteral("update T_Bas_Card set amount=amount-") + money(cash) +
                QStringLiteral(",cashmt=cashmt-") + money(cash) +
                QStringLiteral(" where cardno=") + card,
            QStringLiteral("update t_cli_patient set cliamt=cliamt-") + money(cash) + holders};
}

QStringList BalanceTransferStatements(const QString &fromCard, const QString &toCard,
                                      const Currency &cash)
{
    // Only patient rows change, and every row carrying each number is hit. The card rows' amount
    // and cashmt are left as they are.
    return {QStringLiteral("update t_cli_patient set cliamt=cliamt-") + money(cash) +
                QStringLiteral(" where cardno=") + SqlQuoted(fromCard),
            QStringLiteral("update t_cli_patient set cliamt=cliamt+") + money(cash) +
                QStringLiteral(" where cardno=") + SqlQuoted(toCard)};
}

QString CardTypeToPatientStatement(const QString &cardNo)
{
    // As in IssueGiftStatement, only the holder row (id equal to the card's patientid) receives
    // the type.
    return QStringLiteral("UPDATE a SET a.typeid = b.typeid FROM t_cli_patient a, T_Bas_Card b  "
                          "WHERE a.cardno=b.cardno and a.id=b.patientid and b.cardno=") +
           SqlQuoted(cardNo);
}

QStringList CardPersonsStatements(const QString &cardNo, const QList<TCardPerson> &persons,
                                  const QString &opterId)
{
    const QString card = SqlQuoted(cardNo);
    // The delete comes first so the inserts replace the whole list. An empty persons list leaves
    // the card with no persons.
    QStringList sqls{QStringLiteral("delete from T_Bas_Card_pat where cardno=") + card};
    for (const TCardPerson &p : persons)
        sqls << QStringLiteral("insert into T_Bas_Card_pat(cardno,PatientID,Memo,opterID) "
                               "values(") +
                    card + QLatin1Char(',') + SqlQuoted(p.patientId) + QLatin1Char(',') +
                    SqlQuoted(p.memo) + QLatin1Char(',') + SqlQuoted(opterId) +
                    QLatin1Char(')');
    return sqls;
}

QString PointsJournalInsert(const TPointsMovement &m)
{
    // optdate is the server's getdate(), not client time. Rate, amount and points go in unquoted.
    return QStringLiteral("insert into T_Bas_Jifen_Record(PatientID,cardno,Type,jfRate,amount,"
                          "jifen,Memo,opterID,optdate) values(") +
           SqlQuoted(m.patientId) + QLatin1Char(',') + SqlQuoted(m.cardNo) + QLatin1Char(',') +
           SqlQuoted(m.typeId) + QLatin1Char(',') + money(m.rate) + QLatin1Char(',') +
           money(m.amount) + QLatin1Char(',') + money(m.points) + QLatin1Char(',') +
           SqlQuoted(m.memo) + QLatin1Char(',') + SqlQuoted(m.opterId) +
           QStringLiteral(",getdate())");
}

} // namespace qel::people
