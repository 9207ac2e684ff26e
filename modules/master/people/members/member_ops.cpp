/*
 * Builds the SQL text behind the member-card maintenance actions, along with the pure helpers the
 * member windows use around it: parsing typed numbers and amounts, marking duplicate patient ids,
 * and picking a level for a point total. MaintenanceStatements turns one TMaintRequest into an
 * ordered list of statements that starts with the member-card guard, so the caller must run the
 * list as one transaction in the given order. MaintenanceLogText gives the matching log line. No
 * function here touches the database or shared state; each reads only its arguments.
 */
#include "modules/master/people/members/member_ops.h"

#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "modules/master/people/member_card.h"

#include <QHash>
#include <QRegularExpression>

#include <limits>

namespace qel::people
{

namespace
{
// The card number is trimmed and then quoted, so callers may pass the box text exactly as typed,
// surrounding blanks included.
QString memOpsCardWhere(const QString &card)
{
    return QStringLiteral(" where CardNo=") + SqlQuoted(card.trimmed());
}

// set is pasted into the statement as written, so it must be one of this file's fixed assignment
// lists and never typed text. Only the rows of that one card are updated.
QString memOpsCardState(const QString &card, const char *set)
{
    return QStringLiteral("update T_Bas_Card set ") + QString::fromLatin1(set) +
           memOpsCardWhere(card);
}
} // namespace

// The ids match TMaintOp and leave out 5 and 8. MaintenanceGuardOp returns empty for those, so
// MaintenanceStatements refuses them.
QString MaintenanceTreeSql()
{
    return QStringLiteral(
        "select 1 ID,0 pid,'延　　期' name union all select 2 ID,0 pid,'回　　收' name "
        "union all select 3 ID,0 pid,'挂　　失' name union all select 4 ID,0 pid,'退　　卡' "
        "name union all select 6 ID,0 pid,'作　　废' name union all select 7 ID,0 pid,"
        "'恢　　复' name union all select 9 ID,0 pid,'积分转移' name union all select 10 ID,"
        "0 pid,'金额转移' name");
}

// Both transfer ids map to the same guard operation. What separates them is the points or amount
// that MaintenanceStatements passes to the source's guard.
QString MaintenanceGuardOp(int op)
{
    switch (op) {
    case moExtend: return QStringLiteral("extend");
    case moRecall: return QStringLiteral("recall");
    case moLose: return QStringLiteral("lose");
    case moReturn: return QStringLiteral("return");
    case moVoid: return QStringLiteral("void");
    case moRestore: return QStringLiteral("restore");
    case moPointTransfer:
    case moCashTransfer: return QStringLiteral("transfer");
    default: return QString();
    }
}

bool IsTransfer(int op)
{
    return op == moPointTransfer || op == moCashTransfer;
}

// The regex caps the text at 18 digits, and qint64 holds 19, so toLongLong cannot overflow. For
// example "007" gives 7, while "-1", "1.0" and "" are refused. A value above max is also refused,
// e.g. 36501 checked against kMaxExtendDays.
std::optional<qint64> ParseWholeNumber(const QString &text, qint64 max)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return std::nullopt;
    const qint64 n = t.toLongLong();
    if (n > max)
        return std::nullopt;
    return n;
}

// The regex takes at most nine integer digits and four decimals, so "12." and "0.5" pass while
// "-1" and "1e3" do not. The range check then refuses anything above 100000000, e.g. "999999999";
// 100000000 itself is accepted.
std::optional<Currency> ParseAmount(const QString &text)
{
    static const QRegularExpression amount(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{0,4})?$"));
    const QString t = text.trimmed();
    Currency c;
    if (!amount.match(t).hasMatch() || !Currency::tryParse(t, c) || c < Currency() ||
        c > Currency::fromInt(100000000))
        return std::nullopt;
    return c;
}

// Every branch returns its statements in execution order: guards, then updates, then journal rows.
// An empty list means there is nothing to run. That happens for an unknown op, a blank card, a
// transfer with a blank source or a source equal to the target, and a cash transfer with any key
// at zero or below.
QStringList MaintenanceStatements(const TMaintRequest &r)
{
    const QString op = MaintenanceGuardOp(r.op);
    const QString card = r.card.trimmed();
    if (op.isEmpty() || card.isEmpty())
        return {};
    if (!IsTransfer(r.op)) {
        // For state changes the guard gets only the card and the operation, with no points or
        // amount to cover.
        QStringList sqls{MemberCardGuardStatement(card, QString(), op)};
        switch (r.op) {
        case moExtend:
            // r.number reaches the SQL through QString::number, so only digits and a sign can
            // appear; its range is up to the caller. With number 30, the card's enddate moves 30
            // days later.
            sqls << QStringLiteral("update T_Bas_Card set enddate=dateadd(day,") +
                        QString::number(r.number) + QStringLiteral(",enddate)") +
                        memOpsCardWhere(card);
            break;
        case moRecall: sqls << memOpsCardState(card, "state='4'"); break;
        case moLose: sqls << memOpsCardState(card, "state='3'"); break;
        // Returning a card is the only state change that also clears the card's patientid.
        case moReturn: sqls << memOpsCardState(card, "state='0',patientid=''"); break;
        case moVoid: sqls << memOpsCardState(card, "state='2'"); break;
        case moRestore: sqls << memOpsCardState(card, "state='1'"); break;
        default: return {};
        }
        return sqls;
    }
    const QString source = r.source.trimmed();
    // The comparison ignores case, so a transfer from a card to itself is refused even when the
    // two numbers differ only in letter case.
    if (source.isEmpty() || source.compare(card, Qt::CaseInsensitive) == 0)
        return {};
    const QString target = SqlQuoted(card);
    const QString giver = SqlQuoted(source);
    if (r.op == moPointTransfer) {
        const QString n = QString::number(r.number);
        // Points are moved on the members (what the windows show) and on the card rows, where
        // the guard and the points procedure keep them for member cards.
        QStringList sqls{
            MemberCardGuardStatement(source, QString(), op, {}, {}, Currency::fromInt(r.number)),
            MemberCardGuardStatement(card, QString(), op),
            QStringLiteral("update t_cli_patient set score=score +") + n +
                QStringLiteral(" where CardNo=") + target,
            QStringLiteral("update T_Bas_Card set score=score +") + n +
                QStringLiteral(" where CardNo=") + target,
            QStringLiteral("update t_cli_patient set score=score -") + n +
                QStringLiteral(" where CardNo=") + giver,
            QStringLiteral("update T_Bas_Card set score=score -") + n +
                QStringLiteral(" where CardNo=") + giver};
        // One movement value writes two journal rows: +number under the target card, then -number
        // under the source card. Both rows use rate 1 and the member box's patient and type. For
        // example, 500 points give +500 for card and -500 for source.
        TPointsMovement m;
        m.patientId = r.targetPatient;
        m.typeId = r.targetType;
        m.rate = Currency::fromInt(1);
        m.memo = QStringLiteral("会员转称积分");
        m.opterId = r.opterId;
        m.cardNo = card;
        m.points = Currency::fromInt(r.number);
        sqls << PointsJournalInsert(m);
        m.cardNo = source;
        m.points = Currency::fromInt(-r.number);
        sqls << PointsJournalInsert(m);
        return sqls;
    }
    // keys[0..3] are read below without further checks, so this loop is what keeps a zero or
    // negative key out of both journal rows.
    for (qint64 k : r.keys)
        if (k <= 0)
            return {};
    // The amount enters every update and both journal rows as the same canonical Currency text.
    const QString a = r.amount.toString();
    // Only the source's guard receives the amount, so the source's balance must cover the
    // transfer; the target is guarded only for its operation.
    QStringList sqls{MemberCardGuardStatement(source, QString(), op, r.amount),
                     MemberCardGuardStatement(card, QString(), op)};
    // Member money is kept on the card row and on every patient row carrying its number.
    sqls << QStringLiteral("update T_Bas_Card set amount=amount+") + a +
                QStringLiteral(",cashmt=cashmt+") + a + QStringLiteral(" where CardNo=") + target
         << QStringLiteral("update t_cli_patient set cliamt=cliamt +") + a +
                QStringLiteral(" where CardNo=") + target
         << QStringLiteral("update T_Bas_Card set amount=amount-") + a +
                QStringLiteral(",cashmt=cashmt-") + a + QStringLiteral(" where CardNo=") + giver
         << QStringLiteral("update t_cli_patient set cliamt=cliamt -") + a +
                QStringLiteral(" where CardNo=") + giver;
    // Both journal rows carry the member box's patient id, whichever card they belong to. Only the
    // id, code, type and card number differ between them.
    const auto journal = [&](qint64 id, qint64 code, int type, const QString &cardNo) {
        return QStringLiteral("insert into t_cli_patient_payment(id,code,patientid,sflag,"
                              "payflag,type,amount,checkoutid,memo,opterid,optdate,cardno) "
                              "values(") +
               QString::number(id) + QStringLiteral(",'") + QString::number(code) +
               QStringLiteral("',") + SqlQuoted(r.targetPatient) +
               QStringLiteral(",'3','3','") + QString::number(type) + QStringLiteral("',") +
               a + QStringLiteral(",'0','会员转移金额',") + SqlQuoted(r.opterId) +
               QStringLiteral(",getdate(),") + SqlQuoted(cardNo) + QLatin1Char(')');
    };
    // The keys pair up as (0,1) for the target's row with type 0, and (2,3) for the source's row
    // with type 1.
    sqls << journal(r.keys[0], r.keys[1], 0, card) << journal(r.keys[2], r.keys[3], 1, source);
    return sqls;
}

// The source is trimmed the same way as in MaintenanceStatements, so the log shows the card that
// was written. An unknown op gives empty text.
QString MaintenanceLogText(const TMaintRequest &r)
{
    const QString card = r.card.trimmed();
    switch (r.op) {
    case moExtend:
        return QStringLiteral("卡号：") + card + QStringLiteral(" 延期天数：") +
               QString::number(r.number);
    case moRecall: return QStringLiteral("回收卡号：") + card;
    case moLose: return QStringLiteral("挂失卡号：") + card;
    case moReturn: return QStringLiteral("退卡卡号：") + card;
    case moVoid: return QStringLiteral("作废卡号：") + card;
    case moRestore: return QStringLiteral("恢复卡号：") + card;
    case moPointTransfer:
        return QStringLiteral("积分转移：源卡号") + r.source.trimmed() +
               QStringLiteral(" 目标卡号：") + card + QStringLiteral("积分：") +
               QString::number(r.number);
    case moCashTransfer:
        return QStringLiteral("转移金额：源卡号") + r.source.trimmed() +
               QStringLiteral(" 目标卡号：") + card + QStringLiteral("金额：") +
               r.amount.toString();
    default: return QString();
    }
}

// A single pass keeps the first row seen for each trimmed id. A later duplicate points at that
// first row, and the first row points only at its first later duplicate. For example, ids {a, b,
// a, a} give {2, -1, 0, 0}.
QList<int> DuplicatePartners(const QStringList &ids)
{
    QList<int> partners(ids.size(), -1);
    QHash<QString, int> first;
    for (int i = 0; i < ids.size(); ++i) {
        const QString id = ids[i].trimmed();
        if (id.isEmpty())
            continue;
        const auto it = first.constFind(id);
        if (it == first.cend()) {
            first.insert(id, i);
            continue;
        }
        partners[i] = *it;
        if (partners[*it] < 0)
            partners[*it] = i;
    }
    return partners;
}

// A blank or unparsable cell gives -1. A cell that actually holds a negative number reads as "no
// number" in the callers too.
double LevelNumber(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : -1;
}

// Levels are tried in order and the first fit wins. A level fits when total >= minscore or
// pminscore < 0, and also total < maxscore or maxscore < 0. For example, with {0,0,100} and
// {100,100,-1}, a total of 100 fails the first (the max is exclusive) and fits the second.
int LevelForTotal(const std::vector<TUpgradeLevel> &levels, double total)
{
    for (int i = 0; i < int(levels.size()); ++i) {
        const TUpgradeLevel &l = levels[size_t(i)];
        if ((total >= l.minscore || l.pminscore < 0) && (total < l.maxscore || l.maxscore < 0))
            return i;
    }
    return -1;
}

// Both ids are parsed again as plain digits, so the patient id goes in bare and the level goes in
// quoted, both in canonical form. " 12 " becomes 12, while any sign or decimal point makes the
// result empty, so the caller skips that row.
QString UpgradeStatement(const QString &patientId, const QString &levelId)
{
    const auto patient = ParseWholeNumber(patientId, std::numeric_limits<qint64>::max());
    const auto level = ParseWholeNumber(levelId, std::numeric_limits<qint64>::max());
    if (!patient || !level)
        return QString();
    return QStringLiteral("Update t_cli_patient set typeid=") + SqlQuoted(QString::number(*level)) +
           QStringLiteral(" where id=") + QString::number(*patient);
}

} // namespace qel::people
