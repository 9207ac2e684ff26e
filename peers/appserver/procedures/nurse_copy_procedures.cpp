/*
 * Holds the nurse's copy-sheet procedures: they check and report the stock of a staged batch of
 * drug lines, and they delete charge lines while putting back stock already dispensed. A batch is
 * the set of T_Ihp_Advice_Detail ids staged in T_ihp_temp_listID with idtype 0 and the batch
 * number as optseqid, and chkDispen, congStock and checkNum all read it that way. reservable is
 * the stock figure they share. delReturnStock checks every listed line before its first write,
 * then restocks each dispensed drug line through restock, and deletes last.
 */
#include "peers/appserver/procedures/nurse_copy_procedures.h"

#include "platform/ado/ado_types.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/unit_helpers.h"
#include "peers/appserver/sql_engine.h"
#include "platform/vcl/currency.h"

#include <QSet>
#include <optional>

namespace qel::appserver
{

namespace
{

using NurseRows = unit::Rows;
using unit::ArgId;
using unit::Refuse;

// Stock of a warehouse's item less what copied, not yet dispensed drug lines hold.
std::optional<Currency> reservable(ProcContext &ctx, qint64 dwh, qint64 item, QString *error)
{
    // Both ids are integers, so they go into the SQL as plain numbers with no quoting.
    const QString d = QString::number(dwh), i = QString::number(item);
    // The sums are cast to text so unit::Money reads them as exact currency. isnull turns an empty
    // sum into 0, so the aggregate always returns one row, which the front() calls below rely on.
    const auto stock = unit::QueryRows(
        ctx,
        QStringLiteral("select cast(isnull(sum(stocknum), 0) as varchar(40)) from T_Stk_Stock "
                       "where dwhId = ") +
            d + QStringLiteral(" and goodsid = ") + i,
        error);
    // Only execution rows of type 0 that are still undispensed (dispenseid 0) in state 0 or 1
    // count as held, in base units. For example, 2 packs of ratio 10 hold 20.
    const auto held = unit::QueryRows(
        ctx,
        QStringLiteral("select cast(isnull(sum(qt * packingratio), 0) as varchar(40)) from "
                       "T_Ihp_Advice_Exe where type = 0 and state in (0, 1) and dispenseid = 0 "
                       "and dwhid = ") +
            d + QStringLiteral(" and itemid = ") + i,
        error);
    // Both queries share one error slot, so a failure in either gives nullopt with the text of
    // whichever failed.
    if (!stock || !held)
        return std::nullopt;
    // The result can be negative when the holds exceed the stock.
    return unit::Money(stock->front().at(0)) - unit::Money(held->front().at(0));
}

// The staged drug lines of a batch: item, warehouse, need in base units, text, and
// whether the line is a herbal one (prescription type 0).
std::optional<NurseRows> stagedDrugLines(ProcContext &ctx, qint64 batch, QString *error)
{
    // The base-unit need uses packingRatio only when it is positive, else 1, so qt 3 with ratio 0
    // needs 3. Column 4 is 1 for AdviceType 0. Rows come in seqno then id order, so the shortage
    // list follows the sheet.
    return unit::QueryRows(
        ctx,
        QStringLiteral("select itemid, isnull(dwhid, 0), cast(qt * (case when packingRatio > 0 "
                       "then packingRatio else 1 end) as varchar(40)), ztMemo, case when "
                       "AdviceType = 0 then 1 else 0 end from "
                       "T_Ihp_Advice_Detail where type = 0 and id in (select id from "
                       "T_ihp_temp_listID where idtype = 0 and optseqid = ") +
            QString::number(batch) + QStringLiteral(") order by seqno, id"),
        error);
}

ProcResult chkDispen(ProcContext &ctx, const ProcedureCall &call)
{
    // All three ids must be integers. A fourth argument is never read.
    const auto batch = ArgId(call, 0);
    const auto western = ArgId(call, 1);
    const auto herbal = ArgId(call, 2);
    if (!batch || !western || !herbal)
        return Refuse(QStringLiteral("配药参数不正确"));
    QString error;
    const auto lines = stagedDrugLines(ctx, *batch, &error);
    if (!lines)
        return ProcResult::Fail(error);
    // short_ gathers the text of each line that overdraws. left keeps the remaining reservable
    // amount per warehouse and item across all lines of the batch.
    QStringList short_;
    QHash<QString, Currency> left;
    for (const auto &l : *lines) {
        const qint64 item = l.at(0).toLongLong();
        // Herbal lines are dispensed from the herbal warehouse, the others from the western.
        const qint64 dwh = l.at(4).toInt() == 1 ? *herbal : *western;
        // The key joins warehouse and item, so the same item drawn from two warehouses is tracked
        // separately.
        const QString key = QString::number(dwh) + QLatin1Char('_') + QString::number(item);
        // reservable is queried once per key. Later lines of the same item draw down the cached
        // remainder instead of the fresh stock.
        if (!left.contains(key)) {
            const auto free = reservable(ctx, dwh, item, &error);
            if (!free)
                return ProcResult::Fail(error);
            left.insert(key, *free);
        }
        // With 30 reservable and lines needing 20 and 15, the first leaves 10 and the second
        // leaves -5 and is listed. Every later line of that key is listed too, since the remainder
        // only falls.
        left[key] -= unit::Money(l.at(2));
        if (left.value(key) < Currency())
            short_ << l.at(3).toString();
    }
    // No shortage gives the plain done status.
    if (short_.isEmpty())
        return unit::Done();
    // Type 2 is a question rather than a refusal: the caller decides whether to go on.
    return ProcResult::Rows(StatusRow(
        2, QStringLiteral("配药库房库存不足：") + short_.join(QLatin1Char(',')) +
               QStringLiteral("，是否继续")));
}

ProcResult congStock(ProcContext &ctx, const ProcedureCall &call)
{
    const auto batch = ArgId(call, 0);
    // The second argument must be an integer but is not used otherwise. The warehouse comes from
    // each line's own dwhid (0 when null), not from the herbal choice chkDispen makes.
    if (!batch || !ArgId(call, 1))
        return Refuse(QStringLiteral("配药参数不正确"));
    QString error;
    // distinct yields one row per warehouse and item pair, so each pair gets a single reservable
    // query.
    const auto items = unit::QueryRows(
        ctx,
        QStringLiteral("select distinct isnull(dwhid, 0), itemid from T_Ihp_Advice_Detail "
                       "where type = 0 and id in (select id from T_ihp_temp_listID where "
                       "idtype = 0 and optseqid = ") +
            QString::number(*batch) + QLatin1Char(')'),
        &error);
    if (!items)
        return ProcResult::Fail(error);
    // Both columns are text; stocknum carries the currency's own text, so no precision is lost.
    ResultSet rs;
    rs.columns = {ResultColumn{QStringLiteral("id"), adVarWChar, 50, 0, 0, false},
                  ResultColumn{QStringLiteral("stocknum"), adVarWChar, 40, 0, 0, false}};
    for (const auto &it : *items) {
        const qint64 dwh = it.at(0).toLongLong(), item = it.at(1).toLongLong();
        const auto free = reservable(ctx, dwh, item, &error);
        if (!free)
            return ProcResult::Fail(error);
        // The id is warehouse, underscore, item: warehouse 3 and item 17 give "3_17", the same key
        // form chkDispen builds.
        rs.rows.push_back({QVariant(QString::number(dwh) + QLatin1Char('_') +
                                    QString::number(item)),
                           QVariant(free->toString())});
    }
    return ProcResult::Rows(std::move(rs));
}

// A time argument as a text literal (at most 30 characters).
QString quotedText(const QVariant &v)
{
    // Truncation happens before quoting, so only the first 30 characters of the argument reach the
    // literal.
    return unit::Quoted(v.toString().left(30));
}

ProcResult checkNum(ProcContext &ctx, const ProcedureCall &call)
{
    // Arguments 2 and 3 are the time bounds. Argument 1 is not read.
    const auto batch = ArgId(call, 0);
    if (!batch)
        return Refuse(QStringLiteral("抄送参数不正确"));
    QString error;
    // Counts, per order line of the batch, the execution rows in state 0 or 1 whose opttime lies
    // between the bounds, both ends included. Lines with no such row do not appear.
    const auto copied = unit::QueryRows(
        ctx,
        QStringLiteral("select d.ztMemo, count(*) from T_Ihp_Advice_Exe e join "
                       "T_Ihp_Advice_Detail d on d.id = e.advicedetailid where e.state in (0, 1) "
                       "and e.opttime >= ") +
            quotedText(call.args.value(2)) + QStringLiteral(" and e.opttime <= ") +
            quotedText(call.args.value(3)) +
            QStringLiteral(" and d.id in (select id from T_ihp_temp_listID where idtype = 0 and "
                           "optseqid = ") +
            QString::number(*batch) + QStringLiteral(") group by d.id, d.ztMemo order by d.id"),
        &error);
    if (!copied)
        return ProcResult::Fail(error);
    QStringList lines;
    // Each row becomes its line text followed by its count, one row per text line.
    for (const auto &c : *copied)
        lines << QStringLiteral("%1 已抄送%2次").arg(c.at(0).toString(), c.at(1).toString());
    ResultSet rs;
    rs.columns = {ResultColumn{QStringLiteral("err"), adVarWChar, 4000, 0, 0, true}};
    // Always exactly one row; with nothing copied, the join of an empty list gives an empty
    // string.
    rs.rows.push_back({QVariant(lines.join(QLatin1Char('\n')))});
    return ProcResult::Rows(std::move(rs));
}

// Puts a dispensed, not executed drug line's stock back into the batches it left (what its
// dispensing records still show out) and reverses those records under the return document
// `doc`. A line without records goes back to its warehouse's first batch of the item.
ProcResult restock(ProcContext &ctx, const std::vector<QVariant> &line, qint64 doc, qint64 opter)
{
    // line is a row of delReturnStock's query: 0 is the id, 3 the warehouse, 4 the item and 5 the
    // base-unit quantity.
    const QString id = QString::number(line.at(0).toLongLong());
    const QString item = QString::number(line.at(4).toLongLong());
    QString error;
    // Sums the record rows per batch number. Dispensing rows and the negative type 1 reversals
    // that this function writes net out to what is still out. The warehouse comes from type 0 rows
    // only, so it is 0 when a batch has none.
    const auto batches = unit::QueryRows(
        ctx,
        QStringLiteral("select isnull(max(case when type = 0 then dwhId end), 0), stockno, "
                       "max(lotno), max(producearea), cast(sum(qt) as varchar(40)), "
                       "cast(max(cprice) as varchar(40)), cast(max(uprice) as varchar(40)), "
                       "cast(max(discount) as varchar(40)), max(baseunitcode), "
                       "max(packingunit), cast(max(packingratio) as varchar(40)) from "
                       "t_cli_clin_outstock_record where raId = ") +
            id + QStringLiteral(" group by stockno order by stockno"),
        &error);
    if (!batches)
        return ProcResult::Fail(error);
    const QString gone = QStringLiteral("找不到发药库存记录，无法删除已配药的执行单");
    // With no records, the line's whole quantity goes to the lowest-id stock row of its warehouse
    // and item. When no such row exists nothing is updated, and the call refuses.
    if (batches->empty()) {
        const SqlOutcome back = ctx.session.run(
            QStringLiteral("update T_Stk_Stock set stocknum = stocknum + ") +
            unit::Money(line.at(5)).toString() +
            QStringLiteral(" where id = (select min(id) from T_Stk_Stock where dwhId = ") +
            QString::number(line.at(3).toLongLong()) + QStringLiteral(" and goodsid = ") + item +
            QLatin1Char(')'));
        if (!back.ok)
            return ProcResult::Fail(back.error);
        return back.rowsAffected == 1 ? unit::Done() : Refuse(gone);
    }
    for (const auto &b : *batches) {
        // Dispensed from the batch less what came back from it already.
        const Currency out = unit::Money(b.at(4));
        // Skips a batch that is fully returned (net 0 or less) or that has no dispensing
        // warehouse.
        if (out <= Currency() || b.at(0).toLongLong() == 0)
            continue;
        const QString dwh = QString::number(b.at(0).toLongLong());
        const QString stockno = unit::Quoted(b.at(1).toString());
        // Credits the stock row matching warehouse, item and batch number.
        const SqlOutcome back = ctx.session.run(
            QStringLiteral("update T_Stk_Stock set stocknum = stocknum + ") + out.toString() +
            QStringLiteral(" where dwhId = ") + dwh + QStringLiteral(" and goodsid = ") + item +
            QStringLiteral(" and stockno = ") + stockno);
        if (!back.ok)
            return ProcResult::Fail(back.error);
        if (back.rowsAffected == 0) {
            // The batch has left the warehouse since: it is made again, as a drug return does.
            const SqlOutcome made = ctx.session.run(
                QStringLiteral("insert into T_Stk_Stock(id, stocknum, goodsid, lotno, dwhId, "
                               "stockno, realcPrice, validitydate) values (") +
                QString::number(unit::NewKey()) + QLatin1Char(',') + out.toString() +
                QLatin1Char(',') + item + QLatin1Char(',') + unit::Quoted(b.at(2).toString()) +
                QLatin1Char(',') + dwh + QLatin1Char(',') + stockno + QLatin1Char(',') +
                unit::Money(b.at(5)).toString() + QStringLiteral(",'3000-01-01')"));
            if (!made.ok)
                return ProcResult::Fail(made.error);
        } else if (back.rowsAffected != 1) {
            // Several matching stock rows refuse rather than credit the amount more than once.
            return Refuse(gone);
        }
        const Currency uprice = unit::Money(b.at(6));
        // The return document header is inserted only while no row has this key. Later batches and
        // later lines therefore share it, and its warehouse is the first batch's.
        const SqlOutcome doc_ = ctx.session.run(
            QStringLiteral(
                "insert into t_cli_clin_outstock(id, type, code, dwhId, opter) select ") +
            QString::number(doc) + QStringLiteral(", 1, '") + QString::number(doc) +
            QStringLiteral("', ") + dwh + QStringLiteral(", ") + QString::number(opter) +
            QStringLiteral(" where not exists (select 1 from t_cli_clin_outstock where id = ") +
            QString::number(doc) + QLatin1Char(')'));
        if (!doc_.ok)
            return ProcResult::Fail(doc_.error);
        // The reversal mirrors the batch as type 1, with quantity -out and realamt -(uprice × out)
        // rounded to two decimals. For example, 3 units at 1.333 give -4.00. It brings the batch's
        // net back to zero for any later call.
        const SqlOutcome record = ctx.session.run(
            QStringLiteral("insert into t_cli_clin_outstock_record(id, type, raId, rdid, "
                           "dispenseId, dwhId, drugid, qt, uprice, cprice, discount, realamt, "
                           "producearea, lotno, stockno, baseunitcode, packingunit, "
                           "packingratio) values (") +
            QString::number(unit::NewKey()) + QStringLiteral(", 1, ") + id + QLatin1Char(',') + id +
            QLatin1Char(',') + QString::number(doc) + QLatin1Char(',') + dwh + QLatin1Char(',') +
            item + QLatin1Char(',') + (-out).toString() + QLatin1Char(',') + uprice.toString() +
            QLatin1Char(',') + unit::Money(b.at(5)).toString() + QLatin1Char(',') +
            unit::Money(b.at(7)).toString() + QLatin1Char(',') +
            (-(uprice * out)).rounded(2).toString() + QLatin1Char(',') +
            unit::Quoted(b.at(3).toString()) + QLatin1Char(',') + unit::Quoted(b.at(2).toString()) +
            QLatin1Char(',') + stockno + QLatin1Char(',') + unit::Quoted(b.at(8).toString()) +
            QLatin1Char(',') + unit::Quoted(b.at(9).toString()) + QLatin1Char(',') +
            unit::Money(b.at(10)).toString() + QLatin1Char(')'));
        if (!record.ok)
            return ProcResult::Fail(record.error);
    }
    return unit::Done();
}

ProcResult delReturnStock(ProcContext &ctx, const ProcedureCall &call)
{
    // An id list that does not parse refuses before any read or write.
    const auto ids = unit::ParseIdList(call.args.value(0).toString());
    if (!ids)
        return Refuse(QStringLiteral("执行单ID不正确"));
    const QString list = unit::IdList(*ids);
    // The stock comes back under a return document keyed by the call's own key.
    const qint64 opter = ArgId(call, 1).value_or(0);
    const qint64 doc = unit::ArgKey(call, 2).value_or(unit::NewKey());
    QString error;
    // Type 0 marks drug lines, as in reservable. qt × packingratio is the amount restock puts back
    // when a line has no records.
    const auto lines = unit::QueryRows(
        ctx,
        QStringLiteral("select id, state, dispenseid, isnull(dwhid, 0), itemid, cast(qt * "
                       "packingratio as varchar(40)), type from T_Ihp_Advice_Exe where id in (") +
            list + QLatin1Char(')'),
        &error);
    if (!lines)
        return ProcResult::Fail(error);
    // Compares against the distinct ids, so a repeated id does not refuse by itself, while a line
    // that is missing does.
    if (lines->size() != std::size_t(QSet<qint64>(ids->begin(), ids->end()).size()))
        return Refuse(QStringLiteral("执行单已被他人删除，请刷新后再试"));
    for (const auto &l : *lines) {
        // Every line is checked in row order; the first whose state is not 0 refuses, before any
        // write from later lines.
        if (l.at(1).toInt() != 0)
            return Refuse(QStringLiteral("执行单已经执行，不能删除"));
        // Undispensed lines (dispenseid 0) and lines of a type other than 0 need no restock.
        if (l.at(2).toLongLong() == 0 || l.at(6).toInt() != 0)
            continue;
        // A refusal or failure from restock is returned unchanged and stops the loop.
        ProcResult back = restock(ctx, l, doc, opter);
        if (!back.ok)
            return back;
    }
    // The delete repeats the state 0 condition, so a line executed since the read stays, and the
    // count check below refuses.
    const SqlOutcome del = ctx.session.run(
        QStringLiteral("delete from T_Ihp_Advice_Exe where state = 0 and id in (") + list +
        QLatin1Char(')'));
    if (!del.ok)
        return ProcResult::Fail(del.error);
    // With 3 lines read and only 2 deleted, the call refuses.
    if (del.rowsAffected != int(lines->size()))
        return Refuse(QStringLiteral("执行单已经执行，不能删除"));
    return unit::Done();
}

} // namespace

// These four are registered with no named argument lists; each reads its arguments by position.
void RegisterNurseCopyProcedures(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("P_Ihp_NurCopy_ChkDispen"), chkDispen);
    registry.addProcedure(QStringLiteral("P_Ihp_GetCong_stock"), congStock);
    registry.addProcedure(QStringLiteral("P_Ihp_NurCopy_CheckNum"), checkNum);
    registry.addProcedure(QStringLiteral("P_Ihp_NurDelReturnStock"), delReturnStock);
}

} // namespace qel::appserver
