/*
 * Serves the nurse copy of drug advice for a batch, which is the set of T_ihp_temp_listID rows
 * with idtype 0 and optseqid equal to the batch. chkDispen and congStock compare the batch's drug
 * needs with reservable stock: a warehouse's stock total less the quantities that copied,
 * undispensed execution rows of type 0 still hold. checkNum reports how often each staged line was
 * already copied within a time window. delReturnStock deletes execution rows that are still in
 * state 0, returning the drugs of dispensed ones to stock first. Quantities travel as varchar
 * casts parsed into Currency, so they keep their decimals.
 */
#include "platform/appserver/procedures/nurse_copy_procedures.h"

#include "platform/ado/ado_types.h"
#include "platform/appserver/procedure_registry.h"
#include "platform/appserver/sql_engine.h"
#include "platform/vcl/currency.h"

#include <QSet>
#include <optional>

namespace qel::appserver
{

namespace
{

using NurseRows = std::vector<std::vector<QVariant>>;

// Answers status type 1 with the text, and gives the same text as the refusal message.
ProcResult refuseNurse(const QString &text)
{
    return ProcResult::Refuse(StatusRow(1, text), text);
}

// QList::value gives an empty QVariant for a missing argument, so an absent argument and
// non-numeric text both come back as nullopt.
std::optional<qint64> nurseArgId(const ProcedureCall &call, int i)
{
    bool ok = false;
    const qint64 id = call.args.value(i).toString().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

// A failed query gives nullopt and fills *error, which must point somewhere. A query without a
// result set gives an empty list, so callers can tell failure apart from no rows.
std::optional<NurseRows> nurseRows(ProcContext &ctx, const QString &sql, QString *error)
{
    const SqlOutcome r = ctx.session.run(sql);
    if (!r.ok) {
        *error = r.error;
        return std::nullopt;
    }
    return r.rows ? r.rows->rows : NurseRows{};
}

// Text that does not parse, including the empty text of a NULL, counts as zero.
Currency nurseMoney(const QVariant &v)
{
    Currency c;
    if (!Currency::tryParse(v.toString().trimmed(), c))
        return Currency();
    return c;
}

// Stock of a warehouse's item less what copied, not yet dispensed drug lines hold.
std::optional<Currency> reservable(ProcContext &ctx, qint64 dwh, qint64 item, QString *error)
{
    const QString d = QString::number(dwh), i = QString::number(item);
    const auto stock = nurseRows(
        ctx,
        QStringLiteral("select cast(isnull(sum(stocknum), 0) as varchar(40)) from T_Stk_Stock "
                       "where dwhId = ") + d + QStringLiteral(" and goodsid = ") + i,
        error);
    const auto held = nurseRows(
        ctx,
        QStringLiteral("select cast(isnull(sum(qt * packingratio), 0) as varchar(40)) from "
                       "T_Ihp_Advice_Exe where type = 0 and state in (0, 1) and dispenseid = 0 "
                       "and dwhid = ") + d + QStringLiteral(" and itemid = ") + i,
        error);
    // Both queries run before either outcome is checked, so a failure of either gives nullopt with
    // its error in *error.
    if (!stock || !held)
        return std::nullopt;
    // An aggregate without group by always yields one row, so front() exists. For example, stock
    // 100 less 30 held gives 70. The result goes negative when more is held than is in stock.
    return nurseMoney(stock->front().at(0)) - nurseMoney(held->front().at(0));
}

// The staged drug lines of a batch: item, warehouse, need in base units.
std::optional<NurseRows> stagedDrugLines(ProcContext &ctx, qint64 batch, QString *error)
{
    // The need is qt times packingRatio, with a ratio of 1 when it is not positive. For example,
    // qt 2 at ratio 10 needs 20. ztMemo labels the line, and the seqno, id order sets the order of
    // the shortage list.
    return nurseRows(
        ctx,
        QStringLiteral("select itemid, isnull(dwhid, 0), cast(qt * (case when packingRatio > 0 "
                       "then packingRatio else 1 end) as varchar(40)), ztMemo from "
                       "T_Ihp_Advice_Detail where type = 0 and id in (select id from "
                       "T_ihp_temp_listID where idtype = 0 and optseqid = ") +
            QString::number(batch) + QStringLiteral(") order by seqno, id"),
        error);
}

ProcResult chkDispen(ProcContext &ctx, const ProcedureCall &call)
{
    const auto batch = nurseArgId(call, 0);
    const auto dwh = nurseArgId(call, 1);
    // Both the batch and the dispensing warehouse must be whole numbers.
    if (!batch || !dwh)
        return refuseNurse(QStringLiteral("配药参数不正确"));
    QString error;
    const auto lines = stagedDrugLines(ctx, *batch, &error);
    if (!lines)
        return ProcResult::Fail(error);
    QStringList short_;
    // Caches the running balance per warehouse_item key, so lines of the same item draw on one
    // balance. For example, with 25 free and lines needing 20 and then 10, the balance goes to 5
    // and then -5, and only the second line is listed as short.
    QHash<QString, Currency> left;
    for (const auto &l : *lines) {
        const qint64 item = l.at(0).toLongLong();
        // The key uses the warehouse argument rather than the line's own warehouse column, so
        // every line is checked against the dispensing warehouse.
        const QString key = QString::number(*dwh) + QLatin1Char('_') + QString::number(item);
        if (!left.contains(key)) {
            const auto free = reservable(ctx, *dwh, item, &error);
            if (!free)
                return ProcResult::Fail(error);
            left.insert(key, *free);
        }
        left[key] -= nurseMoney(l.at(2));
        // Once a balance is negative, every later line of that item is listed too.
        if (left.value(key) < Currency())
            short_ << l.at(3).toString();
    }
    if (short_.isEmpty())
        return ProcResult::Rows(StatusRow(0, QString()));
    // Shortage is answered as status 2 with the short lines' memos joined by commas, and the text
    // asks whether to continue; it is a row, not a refusal.
    return ProcResult::Rows(StatusRow(
        2, QStringLiteral("配药库房库存不足：") + short_.join(QLatin1Char(',')) +
               QStringLiteral("，是否继续")));
}

ProcResult congStock(ProcContext &ctx, const ProcedureCall &call)
{
    const auto batch = nurseArgId(call, 0);
    // The second argument must be a whole number, but its value is not used.
    if (!batch || !nurseArgId(call, 1))
        return refuseNurse(QStringLiteral("配药参数不正确"));
    QString error;
    // Here the warehouse comes from each staged line (0 when null), unlike chkDispen, which uses
    // the argument.
    const auto items = nurseRows(
        ctx,
        QStringLiteral("select distinct isnull(dwhid, 0), itemid from T_Ihp_Advice_Detail "
                       "where type = 0 and id in (select id from T_ihp_temp_listID where "
                       "idtype = 0 and optseqid = ") +
            QString::number(*batch) + QLatin1Char(')'),
        &error);
    if (!items)
        return ProcResult::Fail(error);
    ResultSet rs;
    // There is one row per distinct warehouse/item pair: id is "warehouse_item" and stocknum is
    // the reservable quantity as text.
    rs.columns = {ResultColumn{QStringLiteral("id"), adVarWChar, 50, 0, 0, false},
                  ResultColumn{QStringLiteral("stocknum"), adVarWChar, 40, 0, 0, false}};
    for (const auto &it : *items) {
        const qint64 dwh = it.at(0).toLongLong(), item = it.at(1).toLongLong();
        const auto free = reservable(ctx, dwh, item, &error);
        if (!free)
            return ProcResult::Fail(error);
        // For example, warehouse 3 and item 57 give the id "3_57".
        rs.rows.push_back({QVariant(QString::number(dwh) + QLatin1Char('_') +
                                    QString::number(item)),
                           QVariant(free->toString())});
    }
    return ProcResult::Rows(std::move(rs));
}

QString quotedText(const QVariant &v)
{
    // Keeps the first 30 characters and then doubles single quotes inside the quotes; for example,
    // a'b becomes 'a''b'.
    return QLatin1Char('\'') + v.toString().left(30).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// Arguments 2 and 3 bound opttime inclusively and are compared as quoted text; argument 1 is not
// read.
ProcResult checkNum(ProcContext &ctx, const ProcedureCall &call)
{
    const auto batch = nurseArgId(call, 0);
    if (!batch)
        return refuseNurse(QStringLiteral("抄送参数不正确"));
    QString error;
    const auto copied = nurseRows(
        ctx,
        QStringLiteral("select d.ztMemo, count(*) from T_Ihp_Advice_Exe e join "
                       "T_Ihp_Advice_Detail d on d.id = e.advicedetailid where e.state in (0, 1) "
                       "and e.opttime >= ") + quotedText(call.args.value(2)) +
            QStringLiteral(" and e.opttime <= ") + quotedText(call.args.value(3)) +
            QStringLiteral(" and d.id in (select id from T_ihp_temp_listID where idtype = 0 and "
                           "optseqid = ") +
            QString::number(*batch) + QStringLiteral(") group by d.id, d.ztMemo order by d.id"),
        &error);
    if (!copied)
        return ProcResult::Fail(error);
    QStringList lines;
    for (const auto &c : *copied)
        lines << QStringLiteral("%1 已抄送%2次").arg(c.at(0).toString(), c.at(1).toString());
    ResultSet rs;
    // There is always exactly one row: one line of "memo, copy count" per staged detail with
    // execution rows in state 0 or 1. When no detail matches, the row holds an empty string.
    rs.columns = {ResultColumn{QStringLiteral("err"), adVarWChar, 4000, 0, 0, true}};
    rs.rows.push_back({QVariant(lines.join(QLatin1Char('\n')))});
    return ProcResult::Rows(std::move(rs));
}

ProcResult delReturnStock(ProcContext &ctx, const ProcedureCall &call)
{
    QList<qint64> ids;
    // There is no SkipEmptyParts, so an empty argument or "1,,2" gives an empty piece and is
    // refused, as are zero and negative ids.
    for (const QString &piece : call.args.value(0).toString().split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 id = piece.trimmed().toLongLong(&ok);
        if (!ok || id <= 0)
            return refuseNurse(QStringLiteral("执行单ID不正确"));
        ids << id;
    }
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    const QString list = parts.join(QLatin1Char(','));
    QString error;
    const auto lines = nurseRows(
        ctx,
        QStringLiteral("select id, state, dispenseid, isnull(dwhid, 0), itemid, cast(qt * "
                       "packingratio as varchar(40)), type from T_Ihp_Advice_Exe where id in (") +
            list + QLatin1Char(')'),
        &error);
    if (!lines)
        return ProcResult::Fail(error);
    // Compares the rows found with the distinct ids, so "5,5,6" expects 2 rows, and any id without
    // a row refuses the whole call.
    if (lines->size() != std::size_t(QSet<qint64>(ids.begin(), ids.end()).size()))
        return refuseNurse(QStringLiteral("执行单已被他人删除，请刷新后再试"));
    for (const auto &l : *lines) {
        // Any row that is not in state 0 refuses the call before any stock is touched.
        if (l.at(1).toInt() != 0)
            return refuseNurse(QStringLiteral("执行单已经执行，不能删除"));
        // Only rows that have a dispense id and are of type 0 (drugs) return stock.
        if (l.at(2).toLongLong() == 0 || l.at(6).toInt() != 0)
            continue;
        // Dispensed: its drugs go back to the warehouse's first stock row of the item.
        const SqlOutcome back = ctx.session.run(
            QStringLiteral("update T_Stk_Stock set stocknum = stocknum + ") +
            nurseMoney(l.at(5)).toString() +
            QStringLiteral(" where id = (select min(id) from T_Stk_Stock where dwhId = ") +
            QString::number(l.at(3).toLongLong()) + QStringLiteral(" and goodsid = ") +
            QString::number(l.at(4).toLongLong()) + QLatin1Char(')'));
        if (!back.ok)
            return ProcResult::Fail(back.error);
    }
    // The delete repeats the state 0 condition, so a row that changed state after the read is
    // kept.
    const SqlOutcome del = ctx.session.run(
        QStringLiteral("delete from T_Ihp_Advice_Exe where state = 0 and id in (") + list +
        QLatin1Char(')'));
    if (!del.ok)
        return ProcResult::Fail(del.error);
    // A row kept that way lowers rowsAffected below the number of rows read, and the call is
    // refused instead of answering success.
    if (del.rowsAffected != int(lines->size()))
        return refuseNurse(QStringLiteral("执行单已经执行，不能删除"));
    return ProcResult::Rows(StatusRow(0, QString()));
}

} // namespace

// These four are registered by name only, without a list of parameter names.
void RegisterNurseCopyProcedures(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("P_Ihp_NurCopy_ChkDispen"), chkDispen);
    registry.addProcedure(QStringLiteral("P_Ihp_GetCong_stock"), congStock);
    registry.addProcedure(QStringLiteral("P_Ihp_NurCopy_CheckNum"), checkNum);
    registry.addProcedure(QStringLiteral("P_Ihp_NurDelReturnStock"), delReturnStock);
}

} // namespace qel::appserver
