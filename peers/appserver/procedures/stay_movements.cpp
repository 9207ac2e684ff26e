/*
 * Registers three stay units. rowsGuard checks the change count of the statement run just before
 * it on the same connection. checkOutHospital reads the stay's state and one count chosen by mode,
 * and answers with a status row. setAccount rewrites the account columns of one stay, or of every
 * stay in hospital, from payments and charged lines that sumMoney adds up as Currency.
 */
#include "peers/appserver/procedures/stay_movements.h"

#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/sql_engine.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/unit_helpers.h"
#include "peers/appserver/sql_engine.h"
#include "platform/vcl/currency.h"

#include <sqlite3.h>

namespace qel::appserver
{

namespace
{

ProcResult rowsGuard(ProcContext &ctx, const ProcedureCall &call)
{
    bool ok = false;
    // A rows argument that does not parse always refuses, whatever the last statement changed.
    const qint64 rows = call.args.value(0).toString().trimmed().toLongLong(&ok);
    // An empty text falls back to a default refusal text.
    QString text = call.args.value(1).toString().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("数据有变动请刷新后再试");
    // The count of the last insert, update or delete of this connection: the statement
    // right before this call in the transaction.
    if (!ok || sqlite3_changes64(ctx.session.handle()) != rows)
        return ProcResult::Refuse(StatusRow(1, text), text);
    return unit::Done();
}

ProcResult checkOutHospital(ProcContext &ctx, const ProcedureCall &call)
{
    bool idOk = false, modeOk = false;
    const qint64 inid = call.args.value(0).toString().trimmed().toLongLong(&idOk);
    const int mode = call.args.value(1).toString().trimmed().toInt(&modeOk);
    if (!idOk || inid <= 0)
        return ProcResult::Rows(StatusRow(1, QStringLiteral("请选择在院病人")));
    if (!modeOk || (mode != 0 && mode != 1))
        return ProcResult::Rows(StatusRow(1, QStringLiteral("出院检查方式不正确")));
    const SqlOutcome r = ctx.session.run(
        QStringLiteral("select state from T_Ihp_Inhospital where id = ") + QString::number(inid));
    if (!r.ok)
        return ProcResult::Fail(r.error);
    if (!r.rows || r.rows->rows.empty() || r.rows->rows.front().empty())
        return ProcResult::Rows(StatusRow(1, QStringLiteral("找不到该病人的在院信息")));
    const int state = r.rows->rows.front().at(0).toString().trimmed().toInt();
    // In mode 0, state 2 gets its own text saying the application is already made. In mode 1,
    // state 4 gets a text saying the stay is settled and must be cancelled first.
    if (mode == 0 && state != 0 && state != 1)
        return ProcResult::Rows(
            StatusRow(1, state == 2 ? QStringLiteral("病人已经申请出院，请刷新下！")
                                    : QStringLiteral("病人不是在院状态，不能申请出院")));
    if (mode == 1 && state != 2)
        return ProcResult::Rows(
            StatusRow(1, state == 4 ? QStringLiteral("病人已出院结账，请先撤消出院")
                                    : QStringLiteral("病人不是出院申请状态，不能召回")));
    // Returns not yet confirmed would change the bill after the discharge; a valid discharge
    // settlement means the stay is paid and is cancelled, not recalled.
    const QString pending =
        mode == 0 ? QStringLiteral("select count(*) from T_Ihp_Advice_Exe where ownerid <> 0 and "
                                   "state = 0 and inid = ")
                  : QStringLiteral("select count(*) from T_Ihp_Balance where state = 0 and type = 1 "
                                   "and inid = ");
    // The query text is picked by mode above, and the stay id is appended here.
    const SqlOutcome p = ctx.session.run(pending + QString::number(inid));
    if (!p.ok)
        return ProcResult::Fail(p.error);
    // A missing or zero count passes. Any positive count refuses with the mode's text.
    if (p.rows && !p.rows->rows.empty() && !p.rows->rows.front().empty() &&
        p.rows->rows.front().at(0).toLongLong() > 0)
        return ProcResult::Rows(
            StatusRow(1, mode == 0 ? QStringLiteral("病人还有未确认的退费，不能申请出院")
                                   : QStringLiteral("病人已出院结账，请先撤消出院")));
    return unit::Done();
}

// The sum of a money column over the rows of a query; false with the error on failure.
bool sumMoney(SqlSession &session, const QString &sql, Currency &sum, QString *error)
{
    const SqlOutcome r = session.run(sql);
    if (!r.ok) {
        *error = r.error;
        return false;
    }
    // The sum is reset first, so a value the caller passed in never adds in. A cell that fails
    // tryParse adds nothing.
    sum = Currency();
    if (r.rows)
        for (const auto &row : r.rows->rows) {
            Currency v;
            if (!row.empty() && Currency::tryParse(row.at(0).toString().trimmed(), v))
                sum = sum + v;
        }
    return true;
}

// SQLite reports an error when the table or the realamt column is missing, so this is false in
// either case, and feeamt then stays 0.
bool hasChargeLines(SqlSession &session)
{
    return sqlite3_table_column_metadata(session.handle(), "main", "T_Ihp_Advice_Exe", "realamt",
                                         nullptr, nullptr, nullptr, nullptr, nullptr) == SQLITE_OK;
}

ProcResult setAccount(ProcContext &ctx, const ProcedureCall &call)
{
    bool idOk = false;
    const qint64 inid = call.args.value(0).toString().trimmed().toLongLong(&idOk);
    // inid 0 is accepted and means every stay in hospital. Only a negative or unparsed id refuses.
    if (!idOk || inid < 0) {
        const QString text = QStringLiteral("病人住院ID为空，无法继续");
        return ProcResult::Refuse(StatusRow(1, text), text);
    }
    QList<qint64> stays;
    if (inid > 0) {
        stays << inid;
    } else {
        // States 0 to 3 are the stays still in hospital. Each returned id is recomputed in the
        // loop below.
        const SqlOutcome r = ctx.session.run(
            QStringLiteral("select id from T_Ihp_Inhospital where state in (0, 1, 2, 3)"));
        if (!r.ok)
            return ProcResult::Fail(r.error);
        if (r.rows)
            for (const auto &row : r.rows->rows)
                stays << row.at(0).toString().toLongLong();
    }
    // The column check runs once, before the loop, and its answer applies to every stay.
    const bool charges = hasChargeLines(ctx.session);
    for (const qint64 stay : stays) {
        const QString id = QString::number(stay);
        Currency paid, charged;
        QString error;
        // The method returns at the first failure. Stays updated earlier in this run are already
        // written.
        if (!sumMoney(ctx.session,
                      QStringLiteral("select cast(amount as varchar(30)) from "
                                     "t_cli_patient_payment where sflag = 1 and inid = ") +
                          id,
                      paid, &error))
            return ProcResult::Fail(error);
        if (charges && !sumMoney(ctx.session,
                                 QStringLiteral("select cast(realamt as varchar(30)) from "
                                                "T_Ihp_Advice_Exe where state = 1 and inid = ") +
                                     id,
                                 charged, &error))
            return ProcResult::Fail(error);
        // useamt is derived from the two sums. For example, payments of 500 and charged lines of
        // 320.5 write inamt 500, feeamt 320.5 and useamt 179.5.
        const SqlOutcome w = ctx.session.run(
            QStringLiteral("update T_Ihp_Inhospital set inamt = ") + paid.toString() +
            QStringLiteral(", feeamt = ") + charged.toString() + QStringLiteral(", useamt = ") +
            (paid - charged).toString() + QStringLiteral(" where id = ") + id);
        if (!w.ok)
            return ProcResult::Fail(w.error);
    }
    // An empty result with no status row, so the caller gets no rows.
    return ProcResult{};
}

} // namespace

void RegisterStayMovements(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("p_Ihp_RowsGuard"),
                          {QStringLiteral("rows"), QStringLiteral("text")}, rowsGuard);
    registry.addProcedure(QStringLiteral("p_Ihp_CheckOutHospital"),
                          {QStringLiteral("inid"), QStringLiteral("mode"),
                           QStringLiteral("opterid"), QStringLiteral("key")},
                          checkOutHospital);
    registry.addProcedure(QStringLiteral("p_Ihp_setAccount"), {QStringLiteral("inid")}, setAccount);
}

} // namespace qel::appserver
