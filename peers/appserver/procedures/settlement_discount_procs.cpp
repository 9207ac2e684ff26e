/*
 * Guards and helpers for inpatient settlement and discounts. Each procedure reads its ids with
 * sdpId and single rows with sdpRow. It answers a status row, a refusal carrying a status row and
 * text, a failure for SQL errors, or unit::Done when nothing blocks. p_Ihp_ChargeLinesGuard
 * compares the client's count and total of active charge lines with the database. p_Ihp_Discount
 * recomputes disamt and then runs p_Ihp_setAccount. The other two checks block a discount after an
 * insurance settlement and block cancelling another operator's settlement. f_Division divides two
 * numbers.
 */
#include "peers/appserver/procedures/settlement_discount_procs.h"

#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/sql_engine.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/unit_helpers.h"
#include "peers/appserver/sql_engine.h"
#include "platform/vcl/currency.h"

namespace qel::appserver
{

namespace
{

// The first row of a query as texts; nullopt with the error on failure, empty without rows.
std::optional<QStringList> sdpRow(ProcContext &ctx, const QString &sql, QString *error)
{
    // Only the first row is read. On an SQL error *error is written, so callers must pass a valid
    // pointer.
    const SqlOutcome r = ctx.session.run(sql);
    if (!r.ok) {
        *error = r.error;
        return std::nullopt;
    }
    // Cells are trimmed texts, so callers compare codes such as "1" with no padding; no rows gives
    // an empty list, not nullopt.
    QStringList out;
    if (r.rows && !r.rows->rows.empty())
        for (const QVariant &v : r.rows->rows.front())
            out << v.toString().trimmed();
    return out;
}

qint64 sdpId(const ProcedureCall &call, int i)
{
    bool ok = false;
    const qint64 v = call.args.value(i).toString().trimmed().toLongLong(&ok);
    // Missing or non-numeric text gives 0, and each procedure here rejects an inpatient id that is
    // not positive.
    return ok ? v : 0;
}

Currency sdpMoney(const QString &text)
{
    Currency c;
    // Unparseable text gives a default Currency, and that default takes part in the comparison.
    return Currency::tryParse(text.trimmed(), c) ? c : Currency();
}

ProcResult chargeLinesGuard(ProcContext &ctx, const ProcedureCall &call)
{
    // Malformed arguments and real mismatches all get this one text, so the client's answer is
    // always to refresh.
    const QString changed = QStringLiteral("费用明细已被修改(重算价格、退费或新的计费)，请刷新后再试");
    const qint64 inid = sdpId(call, 0);
    bool countOk = false;
    const qint64 count = call.args.value(1).toString().trimmed().toLongLong(&countOk);
    Currency total;
    if (inid <= 0 || !countOk || !Currency::tryParse(call.args.value(2).toString().trimmed(), total))
        return ProcResult::Refuse(StatusRow(1, changed), changed);
    QString error;
    // The sum is cast to text in SQL and parsed as Currency, so both sides compare as Currency
    // values. For example, count 3 and total 120.50 pass only if three state-1 lines sum to
    // 120.50.
    const auto row = sdpRow(ctx,
                            QStringLiteral("select count(*), cast(isnull(sum(rtamt), 0) as "
                                           "varchar(40)) from T_Ihp_Advice_Exe where state = 1 "
                                           "and inid = ") +
                                QString::number(inid),
                            &error);
    if (!row)
        return ProcResult::Fail(error);
    if (row->value(0).toLongLong() != count || sdpMoney(row->value(1)) != total)
        return ProcResult::Refuse(StatusRow(1, changed), changed);
    return unit::Done();
}

ProcResult discountTotals(ProcContext &ctx, const ProcedureCall &call)
{
    const qint64 inid = sdpId(call, 0);
    // A missing id is answered as an ordinary result row carrying status 1, not as a refusal.
    if (inid <= 0)
        return ProcResult::Rows(StatusRow(1, QStringLiteral("未检测到病人信息")));
    const QString id = QString::number(inid);
    QString error;
    const auto state =
        sdpRow(ctx, QStringLiteral("select state from T_Ihp_Inhospital where id = ") + id, &error);
    if (!state)
        return ProcResult::Fail(error);
    // Only states 1 and 2 allow the discount. An id with no stay row gives an empty list and is
    // refused with the same text.
    if (state->isEmpty() || (state->value(0) != u"1" && state->value(0) != u"2")) {
        const QString text = QStringLiteral("请确认该病人是否已经出院");
        return ProcResult::Refuse(StatusRow(1, text), text);
    }
    const SqlOutcome w = ctx.session.run(
        QStringLiteral("update T_Ihp_Inhospital set disamt = (select isnull(sum(rtamt - "
                       "realamt), 0) from T_Ihp_Advice_Exe where state = 1 and inid = ") +
        id + QStringLiteral(") where id = ") + id);
    if (!w.ok)
        return ProcResult::Fail(w.error);
    // Runs after disamt is written, so the account procedure sees the new discount.
    const SqlOutcome a = ctx.session.run(QStringLiteral("exec p_Ihp_setAccount ") + id);
    if (!a.ok)
        return ProcResult::Fail(a.error);
    return unit::Done();
}

ProcResult checkYbBalanceDis(ProcContext &ctx, const ProcedureCall &call)
{
    const qint64 inid = sdpId(call, 0);
    if (inid <= 0)
        return ProcResult::Rows(StatusRow(1, QStringLiteral("未检测到病人信息")));
    QString error;
    const auto row = sdpRow(ctx,
                            QStringLiteral("select count(*) from t_yb_result where flag = 1 and "
                                           "state = 3 and rrid = ") +
                                QString::number(inid),
                            &error);
    if (!row)
        return ProcResult::Fail(error);
    // Any insurance result with flag 1 and state 3 on this stay blocks the discount. The block is
    // a result row, not a refusal.
    if (row->value(0).toLongLong() > 0)
        return ProcResult::Rows(
            StatusRow(1, QStringLiteral("该病人医保已结算，不能再优惠，请先撤销医保结算")));
    return unit::Done();
}

ProcResult cancelOutGuard(ProcContext &ctx, const ProcedureCall &call)
{
    const qint64 inid = sdpId(call, 0);
    const qint64 opter = sdpId(call, 1);
    const QString none = QStringLiteral("没有检查到结帐记录，无法撤销");
    if (inid <= 0)
        return ProcResult::Refuse(StatusRow(1, none), none);
    QString error;
    const auto flow = sdpRow(ctx,
                             QStringLiteral("select value from T_Bas_code_detail where state = 0 "
                                            "and classid = 36 and code = '10'"),
                             &error);
    if (!flow)
        return ProcResult::Fail(error);
    // Code 10 of class 36 switches this check off when its value is nonzero. A missing row, a 0 or
    // a non-numeric value keeps the check on.
    if (!flow->isEmpty() && flow->value(0).toInt() != 0)
        return unit::Done();
    // The latest valid settlement, ordered by balance time and then id, decides who settled. Its
    // date comes back as text in style 120.
    const auto last = sdpRow(
        ctx,
        QStringLiteral("select b.opterid, isnull(u.name, ''), convert(varchar(19), b.optdate, "
                       "120) from T_Ihp_Balance b left join v_sys_User u on u.id = b.opterid "
                       "where b.state = 0 and b.inid = ") +
            QString::number(inid) + QStringLiteral(" order by b.balancetime desc, b.id desc"),
        &error);
    if (!last)
        return ProcResult::Fail(error);
    // Without a valid settlement the cancel's own guards refuse with their text.
    if (last->isEmpty() || last->value(0).toLongLong() == opter)
        return unit::Done();
    // Another operator's settlement can still be cancelled by a user whose role id is "1". A user
    // without a v_sys_User row is refused.
    const auto role = sdpRow(ctx,
                             QStringLiteral("select roleid from v_sys_User where id = ") +
                                 QString::number(opter),
                             &error);
    if (!role)
        return ProcResult::Fail(error);
    if (!role->isEmpty() && role->value(0) == u"1")
        return unit::Done();
    // The refusal names the settling operator (empty when unknown) and the settlement time, with a
    // carriage return before the second sentence.
    const QString text = QStringLiteral("该病人是由【") + last->value(1) + QStringLiteral("】") +
                         last->value(2) +
                         QStringLiteral("结账出院\r撤销只能由该操作员或者管理员才能执行");
    return ProcResult::Refuse(StatusRow(1, text), text);
}

} // namespace

void RegisterSettlementDiscountProcedures(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("p_Ihp_ChargeLinesGuard"),
                          {QStringLiteral("inid"), QStringLiteral("count"), QStringLiteral("total")},
                          chargeLinesGuard);
    registry.addProcedure(QStringLiteral("p_Ihp_Discount"),
                          {QStringLiteral("inid"), QStringLiteral("mode"),
                           QStringLiteral("opterid"), QStringLiteral("key")},
                          discountTotals);
    registry.addProcedure(QStringLiteral("p_Ihp_CheckYBBalance_Dis"),
                          {QStringLiteral("inid"), QStringLiteral("opterid"), QStringLiteral("key")},
                          checkYbBalanceDis);
    registry.addProcedure(QStringLiteral("p_Ihp_CancelOutGuard"),
                          {QStringLiteral("inid"), QStringLiteral("opterid")}, cancelOutGuard);
    registry.addFunction(QStringLiteral("f_Division"), 2, [](const QVariantList &args) -> QVariant {
        bool okA = false, okB = false;
        const double a = args.value(0).toDouble(&okA);
        const double b = args.value(1).toDouble(&okB);
        // A zero divisor, or any argument that does not convert to a number, gives 0.0. For
        // example, (7, 2) gives 3.5 and (7, 0) gives 0.
        if (!okA || !okB || b == 0)
            return 0.0;
        return a / b;
    });
}

} // namespace qel::appserver
