/*
 * Merges patient rows into a master patient. patientMerge checks the master and the candidate ids
 * and refuses when a carded candidate would lose a balance. It sums the money of card-less
 * candidates, then calls patMergeMove to repoint every table with a patientid column, records the
 * merge, deletes the candidate rows and runs the statements from patMergeMoneyWrites. When the
 * list holds no other id, it only reruns patMergeMove for the patients already recorded in
 * T_Cli_Patient_Merge. Statements run in order on one session, and the first failure returns its
 * error.
 */
#include "peers/appserver/procedures/patient_merge.h"

#include "core/text/text_utils.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/member_balance.h"
#include "peers/appserver/sql_engine.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/member_balance.h"
#include "peers/appserver/procedures/unit_helpers.h"
#include "peers/appserver/sql_engine.h"
#include "platform/vcl/currency.h"

#include <QStringList>
#include <sqlite3.h>

namespace qel::appserver
{

namespace
{

// The ids of a list, each parsed; false when one is no whole number.
bool patMergeIds(const QString &list, qint64 master, QList<qint64> &out)
{
    // Empty pieces are skipped, so "1,,2," parses. The master and repeats are dropped: master 5
    // with "5,7,7" gives [7].
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok)
            return false;
        if (id != master && !out.contains(id))
            out << id;
    }
    return true;
}

// The ids are integers, so they join as plain numbers for SQL in-lists.
QString patMergeIdText(const QList<qint64> &ids)
{
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// A merged patient and the card number its row carried ("" for none).
struct PatMergeCandidate {
    qint64 id = 0;
    QString card;
};

// Every row of every table with a patientid column (the patient table, the merge record
// and the cards aside) moves to the master; a card moves only when it is the number the
// candidate's row carried, so the master never holds a card no patient row carries.
ProcResult patMergeMove(SqlSession &session, qint64 master,
                        const QList<PatMergeCandidate> &candidates)
{
    // The catalogue is read on the connection itself (the dialect takes no pragma).
    QStringList tables;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(session.handle(),
                           "select m.name from sqlite_master m join pragma_table_info(m.name) c "
                           "where m.type = 'table' and lower(c.name) = 'patientid' and "
                           "lower(m.name) not in ('t_cli_patient', 't_cli_patient_merge', "
                           "'t_bas_card')",
                           -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return ProcResult::Fail(QString::fromUtf8(sqlite3_errmsg(session.handle())));
    }
    // Takes one name per matching table, since SQLite column names within a table differ even
    // ignoring case.
    while (sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    QStringList quoted;
    // The candidate list is never empty here, because both callers check for that, so the in-list
    // always has at least one id.
    for (const PatMergeCandidate &c : candidates)
        quoted << SqlQuoted(QString::number(c.id));
    const QString quotedIds = quoted.join(QLatin1Char(','));
    const QString to = SqlQuoted(QString::number(master));
    QStringList moves;
    for (const QString &table : tables)
        // Names come from the schema; brackets keep an odd one whole. Ids go in as text:
        // some tables keep the patient id in a text column beside other kinds of ids.
        moves << QStringLiteral("update [") + table + QStringLiteral("] set patientid = ") + to +
                     QStringLiteral(" where patientid in (") + quotedIds + QLatin1Char(')');
    // A card statement is made only for a candidate that carried a number. It matches both the old
    // patient id and that number, so the candidate's other cards stay behind.
    for (const PatMergeCandidate &c : candidates)
        if (!c.card.isEmpty())
            moves << QStringLiteral("update T_Bas_Card set patientid = ") + to +
                         QStringLiteral(" where patientid = ") + SqlQuoted(QString::number(c.id)) +
                         QStringLiteral(" and cardno = ") + SqlQuoted(c.card);
    // Each move runs in order, and the first failure returns at once.
    for (const QString &sql : moves) {
        const SqlOutcome moved = session.run(sql);
        if (!moved.ok)
            return ProcResult::Fail(moved.error);
    }
    return unit::Done();
}

// The master's card: its class and state, both empty when the number has no card row.
struct PatMergeCard {
    QString number, cardClass;
    int state = -1;
};

bool patMergeMasterCard(SqlSession &s, qint64 master, const QString &number, PatMergeCard &out,
                        QString &error)
{
    out.number = number;
    // With no master card, the class stays empty and state stays -1, which patMergeMoneyWrites
    // reads as having no card row.
    if (number.isEmpty())
        return true;
    // Several rows can share a number. The order prefers the master's own row, then state 1, then
    // the lowest id, and only the first row is read.
    const SqlOutcome r =
        s.run(QStringLiteral("select CardClassID, state from T_Bas_Card where cardno = ") +
              SqlQuoted(number) + QStringLiteral(" order by case when patientid = ") +
              SqlQuoted(QString::number(master)) +
              QStringLiteral(" then 0 else 1 end, case when state = 1 then 0 else 1 end, id"));
    if (!r.ok) {
        error = r.error;
        return false;
    }
    if (r.rows && !r.rows->rows.empty()) {
        out.cardClass = r.rows->rows.front().at(0).toString().trimmed();
        out.state = int(r.rows->rows.front().at(1).toLongLong());
    }
    return true;
}

// Whether a card other than the master's still holds money or points: merged away, its
// holder's row would be gone and the balance with it.
bool patMergeCardHolds(SqlSession &s, const QString &card, bool &holds, QString &error)
{
    // Every row with the number counts; any nonzero cashmt, amount or score sets holds.
    const SqlOutcome r = s.run(QStringLiteral("select cashmt, amount, score from T_Bas_Card "
                                              "where cardno = ") +
                               SqlQuoted(card));
    if (!r.ok) {
        error = r.error;
        return false;
    }
    holds = false;
    if (r.rows)
        for (const auto &row : r.rows->rows)
            for (int col = 0; col < 3; ++col)
                holds = holds || MemberMoneyCell(*r.rows, row, col) != Currency();
    return true;
}

// The money of card-less candidates onto the master: onto the master's card row as well
// when it has one (a journal row per amount, so the card equals its journal), and onto
// every patient row carrying the number unless the card is of class "1", whose money
// lives on the card alone. Points go where the master's points live.
QStringList patMergeMoneyWrites(qint64 master, const PatMergeCard &card, const Currency &cash,
                                const Currency &gift, const Currency &points, qint64 nextKey)
{
    const QString m = QString::number(master);
    // A state of -1 means patMergeMasterCard found no card row.
    const bool hasCardRow = card.state >= 0;
    // Points go to the card unless it has no row or its class is "0".
    const bool pointsOnCard = hasCardRow && card.cardClass != u"0";
    QStringList out;
    // The card gets cash on cashmt and cash plus gift on amount: cash 50 and gift 10 add 50 and
    // 60.
    if (hasCardRow && (cash != Currency() || gift != Currency())) {
        const QString number = SqlQuoted(card.number);
        out << QStringLiteral("update T_Bas_Card set cashmt = isnull(cashmt,0) + ") +
                   cash.toString() + QStringLiteral(", amount = isnull(amount,0) + ") +
                   (cash + gift).toString() + QStringLiteral(" where cardno = ") + number +
                   QStringLiteral(" and CardClassID = ") + SqlQuoted(card.cardClass);
        // Each nonzero amount takes nextKey and then increments it, so cash and gift get
        // consecutive keys. The key also serves as the payment code.
        const auto journal = [&](const Currency &amount, const char *payflag, const char *memo) {
            if (amount == Currency())
                return;
            const QString key = QString::number(nextKey++);
            out << QStringLiteral("insert into t_cli_patient_payment(id, patientid, sflag, code, "
                                  "type, payflag, amount, checkoutid, memo, optdate, cardno) "
                                  "values (") +
                       key + u',' + SqlQuoted(m) + QStringLiteral(", 3, ") + SqlQuoted(key) +
                       QStringLiteral(", 0, ") + SqlQuoted(QString::fromLatin1(payflag)) + u',' +
                       amount.toString() + QStringLiteral(", 0, ") +
                       SqlQuoted(QString::fromUtf8(memo)) + QStringLiteral(", getdate(), ") +
                       number + u')';
        };
        journal(cash, "3", "合并病人转入金额");
        journal(gift, "9", "合并病人转入赠送");
    }
    // Patient rows receive cash and gift unless the card row is of class "1". With a card number,
    // every row carrying it is updated; without one, only the master's row.
    if (!(hasCardRow && card.cardClass == u"1") && (cash != Currency() || gift != Currency()))
        out << QStringLiteral("update t_cli_patient set cliamt = isnull(cliamt,0) + ") +
                   cash.toString() + QStringLiteral(", disamt = isnull(disamt,0) + ") +
                   gift.toString() +
                   (card.number.isEmpty()
                        ? QStringLiteral(" where id = ") + m
                        : QStringLiteral(" where cardno = ") + SqlQuoted(card.number));
    // Nonzero points go to the card's score or to the master's row, as pointsOnCard decides.
    if (points != Currency())
        out << (pointsOnCard
                    ? QStringLiteral("update T_Bas_Card set score = isnull(score,0) + ") +
                          points.toString() + QStringLiteral(" where cardno = ") +
                          SqlQuoted(card.number) + QStringLiteral(" and CardClassID = ") +
                          SqlQuoted(card.cardClass)
                    : QStringLiteral("update t_cli_patient set score = isnull(score,0) + ") +
                          points.toString() + QStringLiteral(" where id = ") + m);
    return out;
}

ProcResult patientMerge(ProcContext &ctx, const ProcedureCall &call)
{
    bool ok = false;
    // A master id that is no integer refuses with the same message as a master that is missing.
    const qint64 master = call.args.value(0).toString().trimmed().toLongLong(&ok);
    if (!ok)
        return unit::Refuse(QStringLiteral("主病人信息不存在，可能被删除"));
    QList<qint64> ids;
    // Because the master is dropped from the list, a list holding only the master leads to the
    // rerun branch.
    if (!patMergeIds(call.args.value(1).toString(), master, ids))
        return unit::Refuse(QStringLiteral("合并的病人编号不正确"));
    SqlSession &s = ctx.session;
    const QString m = QString::number(master);
    const SqlOutcome head =
        s.run(QStringLiteral("select cardno from t_cli_patient where id = ") + m);
    if (!head.ok)
        return ProcResult::Fail(head.error);
    // The master's card is read before anything moves; the candidates are checked against it.
    if (!head.rows || head.rows->rows.empty())
        return unit::Refuse(QStringLiteral("主病人信息不存在，可能被删除"));
    // " " is no card: two patients without one do not share a card.
    const QString masterCard = head.rows->rows.front().at(0).toString().trimmed();

    // The rerun repoints rows still under the recorded ids and moves their recorded cards, with no
    // money, merge-record or delete writes.
    if (ids.isEmpty()) {
        const SqlOutcome merged =
            s.run(QStringLiteral("select mergepatientid, cardno from T_Cli_Patient_Merge where "
                                 "patientid = ") +
                  m);
        if (!merged.ok)
            return ProcResult::Fail(merged.error);
        QList<PatMergeCandidate> before;
        if (merged.rows)
            for (const auto &row : merged.rows->rows)
                before << PatMergeCandidate{row.at(0).toLongLong(), row.at(1).toString().trimmed()};
        if (before.isEmpty())
            return unit::Refuse(QStringLiteral("该患者没有合并记录无法重算"));
        return patMergeMove(s, master, before);
    }

    const QString idText = patMergeIdText(ids);
    const SqlOutcome cands = s.run(
        QStringLiteral("select id, name, code, cardno, cliamt, disamt, score from t_cli_patient "
                       "where id in (") +
        idText + QLatin1Char(')'));
    if (!cands.ok)
        return ProcResult::Fail(cands.error);
    // The row count must equal the number of ids, so one unknown id refuses the whole merge.
    if (!cands.rows || int(cands.rows->rows.size()) != ids.size())
        return unit::Refuse(QStringLiteral("从病人信息不存在，可能被删除"));
    Currency cash, gift, points;
    QList<PatMergeCandidate> moving;
    QString error;
    for (const auto &row : cands.rows->rows) {
        const QString card = row.at(3).toString().trimmed();
        moving << PatMergeCandidate{row.at(0).toLongLong(), card};
        // Refuses as soon as a carded candidate meets a master with no card, before any money is
        // summed.
        if (masterCard.isEmpty() && !card.isEmpty())
            return unit::Refuse(QStringLiteral("有卡号不能合并到无卡号"));
        // Points on a patient row are that patient's own, whatever card he carries.
        points += MemberMoneyCell(*cands.rows, row, 6);
        if (!card.isEmpty() && card == masterCard)
            continue; // the master's card: the row mirrors the master's balances
        // Columns 4 and 5 hold the candidate row's cash and gift.
        const Currency c = MemberMoneyCell(*cands.rows, row, 4);
        const Currency g = MemberMoneyCell(*cands.rows, row, 5);
        // For a candidate with another card, a nonzero cash or gift on the row refuses; the card
        // table is only asked when both are zero. That card moves with the candidate and adds
        // nothing to the sums.
        if (!card.isEmpty()) {
            bool holds = c != Currency() || g != Currency();
            if (!holds && !patMergeCardHolds(s, card, holds, error))
                return ProcResult::Fail(error);
            if (holds)
                return unit::Refuse(QStringLiteral("【") + row.at(1).toString() +
                                    QStringLiteral("】卡内有余额，请先退款再合并"));
            continue;
        }
        // Only the cash and gift of card-less candidates add up for the master.
        cash += c;
        gift += g;
    }
    PatMergeCard card;
    if (!patMergeMasterCard(s, master, masterCard, card, error))
        return ProcResult::Fail(error);
    // Moving a balance needs an issued card, so a state above 1 refuses. A master with no card row
    // (-1) passes.
    if ((cash != Currency() || gift != Currency() || points != Currency()) && card.state > 1)
        return unit::Refuse(QStringLiteral("主病人的卡【") + masterCard +
                            QStringLiteral("】不是已发行的卡，不能转入余额"));
    // Counts open stays across the master and the candidates together: one is allowed, more than
    // one refuses.
    const SqlOutcome stays = s.run(
        QStringLiteral("select count(*) from T_Ihp_Inhospital where state not in (4,5) and "
                       "(patientid in (") +
        idText + QStringLiteral(") or patientid = ") + m + QLatin1Char(')'));
    if (!stays.ok)
        return ProcResult::Fail(stays.error);
    if (stays.rows && !stays.rows->rows.empty() && stays.rows->rows.front().at(0).toLongLong() > 1)
        return unit::Refuse(QStringLiteral("该患者有多条在院记录无法合并"));
    const SqlOutcome lastKey =
        s.run(QStringLiteral("select isnull(max(id),0) from t_cli_patient_payment"));
    if (!lastKey.ok)
        return ProcResult::Fail(lastKey.error);
    // Payment keys continue from the current maximum, so a max of 120 gives 121 and then 122.
    const qint64 nextKey =
        (lastKey.rows && !lastKey.rows->rows.empty() ? lastKey.rows->rows.front().at(0).toLongLong()
                                                     : 0) +
        1;

    // Rows are moved before the merge is recorded and before the candidates are deleted.
    ProcResult moved = patMergeMove(s, master, moving);
    if (!moved.ok)
        return moved;
    // The order matters. Merge records the candidates held move to the master first, then the
    // candidates are recorded from their rows, and only then are those rows deleted.
    QStringList writes{
        QStringLiteral("update T_Cli_Patient_Merge set patientid = ") + m +
            QStringLiteral(" where patientid in (") + idText + QLatin1Char(')'),
        QStringLiteral("insert into T_Cli_Patient_Merge(patientid, mergepatientid, name, code, "
                       "cardno, optdate) select ") +
            m +
            QStringLiteral(", id, name, code, cardno, getdate() from t_cli_patient where id in (") +
            idText + QLatin1Char(')'),
        QStringLiteral("delete from t_cli_patient where id in (") + idText + QLatin1Char(')'),
    };
    writes << patMergeMoneyWrites(master, card, cash, gift, points, nextKey);
    for (const QString &sql : writes) {
        const SqlOutcome done = s.run(sql);
        if (!done.ok)
            return ProcResult::Fail(done.error);
    }
    return unit::Done();
}

} // namespace

void RegisterPatientMerge(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("p_cli_PatientMerge"),
                          {QStringLiteral("patientid"), QStringLiteral("PatIDList")}, patientMerge);
}

} // namespace qel::appserver
