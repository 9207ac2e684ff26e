/*
 * Implements the login parameter list and the document-numbering procedures over the session's
 * SQL. p_sys_getBasicParam builds a name/value result from the active system parameters and the
 * user's role privileges, escaping each value with recordValue. p_genListCode finds a numbering
 * rule and uses sequenceRestarts to decide whether its sequence starts again. It stores the
 * advanced number when taking, then joins prefix, date part, short code and zero-padded number.
 * p_cli_TakeReceiptCode calls genListCode with only two arguments, so a number is always taken,
 * and writes it onto one receipt row.
 */
#include "peers/appserver/procedures/session_procedures.h"

#include "core/text/text_utils.h"
#include "platform/ado/ado_types.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/sql_engine.h"

#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"

#include <QDateTime>

namespace qel::appserver
{

namespace
{

// Record-text separators inside a value are written with a backslash.
QString recordValue(const QString &text)
{
    QString v = text;
    // Backslashes are doubled before the separators get theirs; the other order would double the
    // escapes just added. For example, a:b\c becomes a\:b\\c.
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    for (const QChar c : {QLatin1Char(':'), QLatin1Char(','), QLatin1Char(';')})
        v.replace(c, QStringLiteral("\\") + c);
    return v;
}

ResultColumn textColumn(const QString &name, int size)
{
    return ResultColumn{name, adVarWChar, size, 0, 0, true};
}

ProcResult basicParams(ProcContext &ctx, const ProcedureCall &call)
{
    bool ok = false;
    // A user id that is not a whole number fails the call before any query runs, instead of
    // answering an empty list.
    const qint64 opterId = call.args.value(0).toString().trimmed().toLongLong(&ok);
    if (!ok)
        return ProcResult::Fail(QStringLiteral("p_sys_getBasicParam: bad user id"));
    ResultSet rs;
    rs.columns = {textColumn(QStringLiteral("name"), 100),
                  textColumn(QStringLiteral("Value"), 500)};
    // Each active parameter becomes one row, Param_<code> with I:<escaped value>; for example,
    // code 5 with value a:b gives Param_5 and I:a\:b.
    SqlOutcome sys = ctx.session.run(QStringLiteral(
        "select code, value from T_Bas_code_detail where classid = 2 and state = 0"));
    if (!sys.ok)
        return ProcResult::Fail(sys.error);
    // An outcome that carries no row set adds nothing, so the result can legitimately have no
    // parameter rows.
    if (sys.rows)
        for (const auto &row : sys.rows->rows)
            rs.rows.push_back({QVariant(QStringLiteral("Param_") + row.at(0).toString()),
                               QVariant(QStringLiteral("I:") + recordValue(row.at(1).toString()))});
    // A granted privilege: "I" 1, its window name "N" and its report kind "rf" (the
    // privilege's own kind; the grant's older flag only where no privilege row exists).
    SqlOutcome pri = ctx.session.run(
        QStringLiteral("select r.privilegeid, coalesce(m.rifelyflag, r.rfFlag), "
                       "coalesce(m.name, '') from "
                       "T_Bas_Personnel_Files p join T_Sys_Role_Privilege r on r.roleid = "
                       "p.roleid left join t_sys_privilege m on m.id = r.privilegeid where p.id = ") +
        QString::number(opterId));
    if (!pri.ok)
        return ProcResult::Fail(pri.error);
    // A grant whose privilege has no t_sys_privilege row gets an empty N. For example, privilege 7
    // named Stock with flag 1 gives pri_7 and I:1,N:Stock,rf:1.
    if (pri.rows)
        for (const auto &row : pri.rows->rows)
            rs.rows.push_back({QVariant(QStringLiteral("pri_") + row.at(0).toString()),
                               QVariant(QStringLiteral("I:1,N:") +
                                        recordValue(row.at(2).toString()) +
                                        QStringLiteral(",rf:") + row.at(1).toString())});
    return ProcResult::Rows(rs);
}

// The running sequence restarts when the period of the reset type (code class 12: 1 day,
// 2 month, 3 year; anything else never) differs between the last reset and now. A rule
// without a readable reset time restarts on any periodic type.
bool sequenceRestarts(const QString &loop, const QDateTime &lastReset, const QDateTime &now)
{
    // Only a trimmed "1", "2" or "3" is periodic; any other loop value keeps counting forever,
    // even across years.
    const QString type = loop.trimmed();
    if (type != u"1" && type != u"2" && type != u"3")
        return false;
    // A stored reset time that cannot be parsed restarts the sequence, rather than continuing
    // within an unknown period.
    if (!lastReset.isValid())
        return true;
    const QDate a = lastReset.date(), b = now.date();
    if (type == u"3")
        return a.year() != b.year();
    // The year is compared as well, so the same month in two different years still restarts.
    if (type == u"2")
        return a.year() != b.year() || a.month() != b.month();
    // Type 1 compares whole calendar dates, so two calls on the same day never restart, whatever
    // their times.
    return a != b;
}

// The date part: the rule's format (a name of code class 10, "yyyymmdd" and the like) as a
// date format; none gives none.
QString datePart(const QString &format, const QDateTime &now)
{
    const QString f = format.trimmed();
    // FormatDateTime works on the VCL date value, so now is converted first. A blank format adds
    // nothing to the code.
    return f.isEmpty() ? QString() : FormatDateTime(f, QDateTimeToDateTime(now));
}

ProcResult genListCode(ProcContext &ctx, const ProcedureCall &call)
{
    const QString ruleId = call.args.value(0).toString().trimmed();
    // Taking is the default. Only a third argument that trims to "0" just shows the number; a call
    // with two arguments or fewer always takes it.
    const bool take = call.args.size() < 3 || call.args.value(2).toString().trimmed() != u"0";
    // Rules written the older way before their carry-over answer by their app code.
    SqlOutcome rule = ctx.session.run(
        QStringLiteral("select coalesce(id, appCode), value, format, length, userjm, loop from "
                       "t_sys_ListCode where id = ") +
        SqlQuoted(ruleId) + QStringLiteral(" or (id is null and appCode = ") + SqlQuoted(ruleId) +
        QStringLiteral(")"));
    if (!rule.ok)
        return ProcResult::Fail(rule.error);
    // A missing rule answers Fail with the text, not the status-row refusal that the receipt
    // procedure uses.
    if (!rule.rows || rule.rows->rows.empty())
        return ProcResult::Fail(QStringLiteral("单据号规则不存在：") + ruleId);
    const auto &r = rule.rows->rows.front();
    // The sequence table is keyed by this value: the rule's id, or its app code for an older rule
    // that has no id.
    const QString id = r.at(0).toString();
    const QDateTime now = NowQ();
    const QString nowText = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));

    SqlOutcome seq = ctx.session.run(
        QStringLiteral("select seqno, tmpvalue from t_sys_listcode_seqno where listID = ") +
        SqlQuoted(id));
    if (!seq.ok)
        return ProcResult::Fail(seq.error);
    // Without a sequence row the number starts at 1, and a row is inserted when the number is
    // taken.
    const bool hasRow = seq.rows && !seq.rows->rows.empty();
    const qint64 last = hasRow ? seq.rows->rows.front().at(0).toLongLong() : 0;
    const QString lastReset = hasRow ? seq.rows->rows.front().at(1).toString().trimmed() : QString();
    // Only the first 19 characters of the stored reset text are parsed, so any trailing part is
    // ignored.
    const bool restart =
        !hasRow || sequenceRestarts(r.at(5).toString(),
                                    QDateTime::fromString(lastReset.left(19),
                                                          QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                    now);
    // For example, a monthly rule last at 41 and reset this month gives 42; if it was reset last
    // month, it gives 1.
    const qint64 next = restart ? 1 : last + 1;
    if (take) {
        // A restart stores now as the new reset time. Otherwise the old text is kept, so the
        // period is still measured from the last restart.
        const QString stamp = SqlQuoted(restart ? nowText : lastReset);
        SqlOutcome upd = ctx.session.run(
            hasRow ? QStringLiteral("update t_sys_listcode_seqno set seqno = ") +
                         QString::number(next) + QStringLiteral(", tmpvalue = ") + stamp +
                         QStringLiteral(" where listID = ") + SqlQuoted(id)
                   : QStringLiteral("insert into t_sys_listcode_seqno(listID, seqno, tmpvalue) "
                                    "values (") +
                         SqlQuoted(id) + QStringLiteral(", 1, ") + stamp + QStringLiteral(")"));
        if (!upd.ok)
            return ProcResult::Fail(upd.error);
    }

    QString shortCode;
    bool opterOk = false;
    const qint64 opterId = call.args.value(1).toString().trimmed().toLongLong(&opterOk);
    // The short code is looked up only when userjm is 1 and the operator id parses. An operator
    // with no T_Bas_user row adds nothing.
    if (r.at(4).toInt() == 1 && opterOk) {
        SqlOutcome user = ctx.session.run(
            QStringLiteral("select scode from T_Bas_user where personnelfilesid = ") +
            QString::number(opterId));
        if (!user.ok)
            return ProcResult::Fail(user.error);
        if (user.rows && !user.rows->rows.empty())
            shortCode = user.rows->rows.front().at(0).toString().trimmed();
    }
    // The length is clamped to 1 through 12 digits. Padding never cuts a number: width 3 and next
    // 1234 give 1234.
    const int width = qBound(1, r.at(3).toInt(), 12);
    ResultSet rs;
    rs.columns = {textColumn(QStringLiteral("code"), 50)};
    // For example, prefix SF, a date format, no short code, length 4 and next 7 give SF, then the
    // date text, then 0007.
    rs.rows.push_back({QVariant(r.at(1).toString().trimmed() + datePart(r.at(2).toString(), now) +
                                shortCode +
                                QStringLiteral("%1").arg(next, width, 10, QLatin1Char('0')))});
    return ProcResult::Rows(rs);
}

// A receipt's number taken inside the writer's transaction: a transaction that rolls back
// gives the number back, so a refused write uses none.
ProcResult takeReceiptCode(ProcContext &ctx, const ProcedureCall &call)
{
    bool ok = false;
    const qint64 receipt = call.args.value(0).toString().trimmed().toLongLong(&ok);
    if (!ok) {
        const QString text = QStringLiteral("收据编号不正确");
        return ProcResult::Refuse(StatusRow(1, text), text);
    }
    ProcedureCall taking;
    // Only the rule and the operator are passed, so genListCode sees two arguments and always
    // takes the number.
    taking.args = {call.args.value(1), call.args.value(2)};
    ProcResult code = genListCode(ctx, taking);
    // A successful call that produced no code row becomes a failure; a failed call is passed back
    // unchanged.
    if (!code.ok || !code.rows || code.rows->rows.empty())
        return code.ok ? ProcResult::Fail(QStringLiteral("取收据号失败")) : code;
    const QString number = code.rows->rows.front().at(0).toString();
    const SqlOutcome set =
        ctx.session.run(QStringLiteral("update t_cli_receipt set rtcode = ") + SqlQuoted(number) +
                        QStringLiteral(" where id = ") + QString::number(receipt));
    if (!set.ok)
        return ProcResult::Fail(set.error);
    // Exactly one receipt row must change; zero rows means the id names no receipt, and the call
    // is refused with a status row.
    if (set.rowsAffected != 1) {
        const QString text = QStringLiteral("找不到收据：") + QString::number(receipt);
        return ProcResult::Refuse(StatusRow(1, text), text);
    }
    // Answers the same one-row code result that p_genListCode gives.
    return code;
}

} // namespace

void RegisterSessionProcedures(ProcedureRegistry &registry)
{
    registry.addProcedure(
        QStringLiteral("p_cli_TakeReceiptCode"),
        {QStringLiteral("receiptid"), QStringLiteral("appCode"), QStringLiteral("opterId")},
        takeReceiptCode);
    registry.addProcedure(QStringLiteral("p_sys_getBasicParam"), {QStringLiteral("opterId")},
                          basicParams);
    registry.addProcedure(
        QStringLiteral("p_genListCode"),
        {QStringLiteral("appCode"), QStringLiteral("opterId"), QStringLiteral("take")},
        genListCode);
}

} // namespace qel::appserver
