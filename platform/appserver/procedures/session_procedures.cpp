/*
 * Answers two session calls. basicParams builds name/value rows whose values are record texts such
 * as "I:1,N:name,rf:0", with separators in free text escaped by recordValue. genListCode turns an
 * application's rule in t_sys_ListCode into a document number: prefix, then today's yyyyMMdd, then
 * a zero-padded daily serial. It stores the serial as taken unless asked only to preview.
 */
#include "platform/appserver/procedures/session_procedures.h"

#include "core/text/text_utils.h"
#include "platform/ado/ado_types.h"
#include "platform/appserver/procedure_registry.h"
#include "platform/appserver/sql_engine.h"

#include <QDate>

namespace qel::appserver
{

namespace
{

// Record-text separators inside a value are written with a backslash.
QString recordValue(const QString &text)
{
    QString v = text;
    // Backslashes are doubled before the separators are escaped, so the added escapes are not
    // doubled again. For example, a:b\c becomes a\:b\\c.
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    for (const QChar c : {QLatin1Char(':'), QLatin1Char(','), QLatin1Char(';')})
        v.replace(c, QStringLiteral("\\") + c);
    return v;
}

ResultColumn textColumn(const QString &name, int size)
{
    // Builds a nullable wide-text column of the given size.
    return ResultColumn{name, adVarWChar, size, 0, 0, true};
}

ProcResult basicParams(ProcContext &ctx, const ProcedureCall &call)
{
    bool ok = false;
    const qint64 opterId = call.args.value(0).toString().trimmed().toLongLong(&ok);
    // A bad user id is a failure rather than a status-row refusal.
    if (!ok)
        return ProcResult::Fail(QStringLiteral("p_sys_getBasicParam: bad user id"));
    ResultSet rs;
    rs.columns = {textColumn(QStringLiteral("name"), 100),
                  textColumn(QStringLiteral("Value"), 500)};
    // Only active (state 0) rows of code class 2 become "Param_" rows.
    SqlOutcome sys = ctx.session.run(QStringLiteral(
        "select code, value from T_Bas_code_detail where classid = 2 and state = 0"));
    if (!sys.ok)
        return ProcResult::Fail(sys.error);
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
    // The window name is escaped, but the rf value is inserted as it stands.
    if (pri.rows)
        for (const auto &row : pri.rows->rows)
            rs.rows.push_back({QVariant(QStringLiteral("pri_") + row.at(0).toString()),
                               QVariant(QStringLiteral("I:1,N:") +
                                        recordValue(row.at(2).toString()) +
                                        QStringLiteral(",rf:") + row.at(1).toString())});
    return ProcResult::Rows(rs);
}

ProcResult genListCode(ProcContext &ctx, const ProcedureCall &call)
{
    const QString appCode = call.args.value(0).toString().trimmed();
    // The number is taken unless a third argument is exactly "0", so a call with fewer than three
    // arguments always takes it.
    const bool take = call.args.size() < 3 || call.args.value(2).toString().trimmed() != u"0";
    SqlOutcome rule = ctx.session.run(
        QStringLiteral("select prefix, noLength, lastDate, lastNo from t_sys_ListCode where "
                       "appCode = ") +
        SqlQuoted(appCode));
    if (!rule.ok)
        return ProcResult::Fail(rule.error);
    if (!rule.rows || rule.rows->rows.empty())
        return ProcResult::Fail(QStringLiteral("单据号规则不存在：") + appCode);
    const auto &r = rule.rows->rows.front();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // lastDate is compared as text with today's yyyyMMdd. If it is today, the serial is lastNo +
    // 1; for example, 41 gives 42. Any other date restarts at 1.
    const int next = r.at(2).toString() == today ? r.at(3).toInt() + 1 : 1;
    // The width is clamped to the range 1 to 12, so a missing or zero noLength gives width 1.
    const int width = qBound(1, r.at(1).toInt(), 12);
    if (take) {
        // Without take nothing is stored, so repeated previews show the same number.
        SqlOutcome upd =
            ctx.session.run(QStringLiteral("update t_sys_ListCode set lastDate = ") +
                            SqlQuoted(today) + QStringLiteral(", lastNo = ") + QString::number(next) +
                            QStringLiteral(" where appCode = ") + SqlQuoted(appCode));
        if (!upd.ok)
            return ProcResult::Fail(upd.error);
    }
    ResultSet rs;
    rs.columns = {textColumn(QStringLiteral("code"), 50)};
    // For example, prefix "RX", serial 42 and width 4 give RX + yyyyMMdd + 0042. QString::arg only
    // pads, so a serial wider than the width is not cut.
    rs.rows.push_back({QVariant(r.at(0).toString() + today +
                                QStringLiteral("%1").arg(next, width, 10, QLatin1Char('0')))});
    return ProcResult::Rows(rs);
}

} // namespace

void RegisterSessionProcedures(ProcedureRegistry &registry)
{
    // getBasicParam is registered with the single parameter name opterId, and only argument 0 is
    // read.
    registry.addProcedure(QStringLiteral("p_sys_getBasicParam"), {QStringLiteral("opterId")},
                          basicParams);
    registry.addProcedure(
        QStringLiteral("p_genListCode"),
        {QStringLiteral("appCode"), QStringLiteral("opterId"), QStringLiteral("take")},
        genListCode);
}

} // namespace qel::appserver
