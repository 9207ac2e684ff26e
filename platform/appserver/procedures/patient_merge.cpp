/*
 * Implements p_cli_PatientMerge. patientMerge parses the master and candidate ids, reads the
 * master's card, and either recomputes from earlier merge rows or validates the candidates.
 * Validation covers cards, balances and open stays, and the candidates' balances are summed along
 * the way. patMergeMove then reads the SQLite catalogue through the raw connection handle and
 * re-points patientid in each matching table. Four writes follow in a fixed order: re-point
 * earlier merge rows, record the new ones, credit the master and delete the candidates. Each step
 * stops at the first failed statement, leaving rollback to the caller's transaction.
 */
#include "platform/appserver/procedures/patient_merge.h"

#include "core/text/text_utils.h"
#include "platform/appserver/procedure_registry.h"
#include "platform/appserver/sql_engine.h"
#include "platform/vcl/currency.h"

#include <QStringList>
#include <sqlite3.h>

namespace qel::appserver
{

namespace
{

// Answers status type 1 with the text, and gives the same text as the refusal message.
ProcResult patMergeRefuse(const QString &text)
{
    return ProcResult::Refuse(StatusRow(1, text), text);
}

// The ids of a list, each parsed; false when one is no whole number.
bool patMergeIds(const QString &list, qint64 master, QList<qint64> &out)
{
    // SkipEmptyParts drops empty pieces, and the master and duplicates are skipped. For example,
    // master 7 with the list "7,8,8,9" gives [8, 9], and a list that is empty or only "7" gives an
    // empty list.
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

QString patMergeIdText(const QList<qint64> &ids)
{
    // Joins with commas; an empty list gives empty text.
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

Currency patMergeMoney(const QVariant &v)
{
    // Text that does not parse, including NULL, counts as zero.
    Currency c;
    if (!Currency::tryParse(v.toString().trimmed(), c))
        return Currency();
    return c;
}

// Every row of every table with a patientid column (the patient table and the merge
// record aside) moves to the master.
ProcResult patMergeMove(SqlSession &session, qint64 master, const QString &idText)
{
    // The catalogue is read on the connection itself (the dialect takes no pragma).
    QStringList tables;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(session.handle(),
                           "select m.name from sqlite_master m join pragma_table_info(m.name) c "
                           "where m.type = 'table' and lower(c.name) = 'patientid' and "
                           "lower(m.name) not in ('t_cli_patient', 't_cli_patient_merge')",
                           -1, &st, nullptr) != SQLITE_OK) {
        // sqlite3_finalize on a null statement is a harmless no-op, so this is correct whether or
        // not prepare produced a statement.
        sqlite3_finalize(st);
        return ProcResult::Fail(QString::fromUtf8(sqlite3_errmsg(session.handle())));
    }
    // Stepping stops at the first result that is not a row, which ends the table list.
    while (sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    QStringList quoted;
    // For example, "8,9" becomes '8','9'. Text ids match text columns, and numeric columns match
    // through SQLite's type affinity.
    for (const QString &id : idText.split(QLatin1Char(',')))
        quoted << QLatin1Char('\'') + id + QLatin1Char('\'');
    const QString quotedIds = quoted.join(QLatin1Char(','));
    for (const QString &table : tables) {
        // Names come from the schema; brackets keep an odd one whole. Ids go in as text:
        // some tables keep the patient id in a text column beside other kinds of ids.
        const SqlOutcome moved = session.run(
            QStringLiteral("update [") + table + QStringLiteral("] set patientid = '") +
            QString::number(master) + QStringLiteral("' where patientid in (") + quotedIds +
            QLatin1Char(')'));
        // A failure stops here, after the earlier tables have already been updated.
        if (!moved.ok)
            return ProcResult::Fail(moved.error);
    }
    return ProcResult::Rows(StatusRow(0, QString()));
}

ProcResult patientMerge(ProcContext &ctx, const ProcedureCall &call)
{
    bool ok = false;
    const qint64 master = call.args.value(0).toString().trimmed().toLongLong(&ok);
    if (!ok)
        return patMergeRefuse(QStringLiteral("主病人信息不存在，可能被删除"));
    QList<qint64> ids;
    if (!patMergeIds(call.args.value(1).toString(), master, ids))
        return patMergeRefuse(QStringLiteral("合并的病人编号不正确"));
    SqlSession &s = ctx.session;
    const QString m = QString::number(master);
    const SqlOutcome head =
        s.run(QStringLiteral("select cardno from t_cli_patient where id = ") + m);
    if (!head.ok)
        return ProcResult::Fail(head.error);
    // A master without a patient row is refused before anything is written.
    if (!head.rows || head.rows->rows.empty())
        return patMergeRefuse(QStringLiteral("主病人信息不存在，可能被删除"));
    const QString masterCard = head.rows->rows.front().at(0).toString().trimmed();

    // An empty list after parsing, whether blank or only the master, selects the recompute path:
    // it re-points rows still naming ids from earlier merge rows and writes nothing else.
    if (ids.isEmpty()) {
        const SqlOutcome merged = s.run(
            QStringLiteral("select mergepatientid from T_Cli_Patient_Merge where patientid = ") +
            m);
        if (!merged.ok)
            return ProcResult::Fail(merged.error);
        QList<qint64> before;
        if (merged.rows)
            for (const auto &row : merged.rows->rows)
                before << row.at(0).toLongLong();
        if (before.isEmpty())
            return patMergeRefuse(QStringLiteral("该患者没有合并记录无法重算"));
        return patMergeMove(s, master, patMergeIdText(before));
    }

    const QString idText = patMergeIdText(ids);
    const SqlOutcome cands = s.run(
        QStringLiteral("select id, name, code, cardno, cliamt, disamt, score from t_cli_patient "
                       "where id in (") +
        idText + QLatin1Char(')'));
    if (!cands.ok)
        return ProcResult::Fail(cands.error);
    // The ids are already de-duplicated, so a count below them means a candidate row is missing.
    if (!cands.rows || int(cands.rows->rows.size()) != ids.size())
        return patMergeRefuse(QStringLiteral("从病人信息不存在，可能被删除"));
    Currency cash, gift, points;
    for (const auto &row : cands.rows->rows) {
        const QString card = row.at(3).toString().trimmed();
        // A master without a card refuses any candidate with one.
        if (masterCard.isEmpty() && !card.isEmpty())
            return patMergeRefuse(QStringLiteral("有卡号不能合并到无卡号"));
        // This skip includes the case where both cards are empty, so such a candidate's cash, gift
        // and points are not added to the master.
        if (card == masterCard)
            continue; // the same card: its balances are the master's already
        const Currency c = patMergeMoney(row.at(4)), g = patMergeMoney(row.at(5));
        // A candidate with a card other than the master's is refused when its cash or gift is
        // nonzero; points alone do not refuse. A candidate without a card passes this check.
        if (!card.isEmpty() && (c != Currency() || g != Currency()))
            return patMergeRefuse(QStringLiteral("【") + row.at(1).toString() +
                                  QStringLiteral("】卡内有余额，请先退款再合并"));
        // For example, cardless candidates with cash 20 and 30 add 50 to the master's cliamt.
        cash += c;
        gift += g;
        points += patMergeMoney(row.at(6));
    }
    const SqlOutcome stays = s.run(
        QStringLiteral("select count(*) from T_Ihp_Inhospital where state not in (4,5) and "
                       "(patientid in (") +
        idText + QStringLiteral(") or patientid = ") + m + QLatin1Char(')'));
    if (!stays.ok)
        return ProcResult::Fail(stays.error);
    // Open stays are counted across the master and all candidates together; one is allowed and
    // more than one is refused.
    if (stays.rows && !stays.rows->rows.empty() && stays.rows->rows.front().at(0).toLongLong() > 1)
        return patMergeRefuse(QStringLiteral("该患者有多条在院记录无法合并"));

    // Rows move before the candidates' patient rows are deleted.
    ProcResult moved = patMergeMove(s, master, idText);
    if (!moved.ok)
        return moved;
    // The order matters. Earlier merge rows of candidates are re-pointed first, so the new rows
    // written next are not moved with them. The insert reads candidate rows before the delete
    // removes them, and getdate() stamps each record.
    const QStringList writes{
        QStringLiteral("update T_Cli_Patient_Merge set patientid = ") + m +
            QStringLiteral(" where patientid in (") + idText + QLatin1Char(')'),
        QStringLiteral("insert into T_Cli_Patient_Merge(patientid, mergepatientid, name, code, "
                       "cardno, optdate) select ") +
            m + QStringLiteral(", id, name, code, cardno, getdate() from t_cli_patient where id in (") +
            idText + QLatin1Char(')'),
        QStringLiteral("update t_cli_patient set cliamt = isnull(cliamt,0) + ") + cash.toString() +
            QStringLiteral(", disamt = isnull(disamt,0) + ") + gift.toString() +
            QStringLiteral(", score = isnull(score,0) + ") + points.toString() +
            QStringLiteral(" where id = ") + m,
        QStringLiteral("delete from t_cli_patient where id in (") + idText + QLatin1Char(')'),
    };
    // A failed statement returns at once, after the earlier writes have run.
    for (const QString &sql : writes) {
        const SqlOutcome done = s.run(sql);
        if (!done.ok)
            return ProcResult::Fail(done.error);
    }
    return ProcResult::Rows(StatusRow(0, QString()));
}

} // namespace

void RegisterPatientMerge(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("p_cli_PatientMerge"),
                          {QStringLiteral("patientid"), QStringLiteral("PatIDList")}, patientMerge);
}

} // namespace qel::appserver
