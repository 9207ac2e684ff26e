/*
 * Registers two checks that refuse through unit::Refuse, so each can head the writer's
 * transaction. checkStopStay reads the stay's state, then counts its charged order heads and, when
 * the table exists, its charge lines. babyOrderGuard builds one count query over the newborns
 * outside the kept ids. Both read their counts through countOf.
 */
#include "peers/appserver/procedures/stay_stop.h"

#include "platform/ado/ado_types.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/sql_engine.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/unit_helpers.h"
#include "peers/appserver/sql_engine.h"

#include <QStringList>
#include <optional>

namespace qel::appserver
{

namespace
{

// The first cell of a one-value query as an integer; nothing when the query failed.
std::optional<qint64> countOf(ProcContext &ctx, const QString &sql, QString &error)
{
    const SqlOutcome r = ctx.session.run(sql);
    if (!r.ok) {
        error = r.error;
        return std::nullopt;
    }
    // No row gives 0. A cell that is not a number also reads as 0 through toLongLong.
    if (!r.rows || r.rows->rows.empty() || r.rows->rows.front().empty())
        return 0;
    return r.rows->rows.front().at(0).toString().trimmed().toLongLong();
}

ProcResult checkStopStay(ProcContext &ctx, const ProcedureCall &call)
{
    bool idOk = false;
    const qint64 inid = call.args.value(0).toString().trimmed().toLongLong(&idOk);
    if (!idOk)
        return unit::Refuse(QStringLiteral("病人住院ID为空，无法继续"));
    const QString id = QString::number(inid);
    const SqlOutcome st =
        ctx.session.run(QStringLiteral("select state from T_Ihp_Inhospital where id = ") + id);
    if (!st.ok)
        return ProcResult::Fail(st.error);
    if (!st.rows || st.rows->rows.empty() || st.rows->rows.front().empty())
        return unit::Refuse(QStringLiteral("数据有变动请刷新后再试"));
    const int state = st.rows->rows.front().at(0).toString().trimmed().toInt();
    // A discharged or cancelled stay, like a missing one, means the caller's view is stale, so
    // both refuse with the refresh text.
    if (state == 4 || state == 5)
        return unit::Refuse(QStringLiteral("数据有变动请刷新后再试"));
    // Any state other than 0 (a bed assigned or a discharge applied) refuses with its own text.
    if (state != 0)
        return unit::Refuse(QStringLiteral("病人已经分配床位或申请出院，不能撤销住院"));
    QString error;
    const auto charged = countOf(
        ctx,
        QStringLiteral("select count(*) from T_Ihp_Advice where ischarged <> 0 and inid = ") + id,
        error);
    if (!charged)
        return ProcResult::Fail(error);
    qint64 lines = 0;
    // The table is looked up in sqlite_master case-insensitively. A database without it then
    // counts no lines instead of failing the count query.
    const auto hasExe = countOf(ctx,
                                QStringLiteral("select count(*) from sqlite_master where type = "
                                               "'table' and lower(name) = 't_ihp_advice_exe'"),
                                error);
    if (!hasExe)
        return ProcResult::Fail(error);
    if (*hasExe > 0) {
        const auto exe = countOf(
            ctx, QStringLiteral("select count(*) from T_Ihp_Advice_Exe where inid = ") + id, error);
        if (!exe)
            return ProcResult::Fail(error);
        lines = *exe;
    }
    // Either a charged order head or any charge line is enough to refuse.
    if (*charged > 0 || lines > 0)
        return unit::Refuse(QStringLiteral("病人已经有费用，不能撤销住院"));
    return unit::Done();
}

ProcResult babyOrderGuard(ProcContext &ctx, const ProcedureCall &call)
{
    bool idOk = false;
    const qint64 inid = call.args.value(0).toString().trimmed().toLongLong(&idOk);
    if (!idOk)
        return unit::Refuse(QStringLiteral("病人住院ID为空，无法继续"));
    QStringList kept;
    // Empty pieces are skipped, so an empty list or "3,,5" is accepted. Each kept piece is rebuilt
    // from its parsed number, so only digits enter the SQL.
    for (const QString &part : call.args.value(1).toString().split(QLatin1Char(','))) {
        if (part.trimmed().isEmpty())
            continue;
        bool ok = false;
        const qint64 v = part.trimmed().toLongLong(&ok);
        // A single piece that is not an integer refuses the whole call.
        if (!ok)
            return unit::Refuse(QStringLiteral("婴儿信息不完整"));
        kept << QString::number(v);
    }
    QString sql = QStringLiteral("select count(*) from t_ihp_baby b where b.inid = ") +
                  QString::number(inid) +
                  QStringLiteral(" and exists (select 1 from T_Ihp_Advice a where a.inid = b.inid "
                                 "and a.Babyid = b.id)");
    // With no kept ids, every newborn of the stay that has order heads counts. For example, kept
    // "3,5" checks only the newborns other than 3 and 5.
    if (!kept.isEmpty())
        sql +=
            QStringLiteral(" and b.id not in (") + kept.join(QLatin1Char(',')) + QLatin1Char(')');
    QString error;
    const auto n = countOf(ctx, sql, error);
    if (!n)
        return ProcResult::Fail(error);
    if (*n > 0)
        return unit::Refuse(QStringLiteral("该婴儿已经有处方无法删除"));
    return unit::Done();
}

} // namespace

void RegisterStayStopProcedures(ProcedureRegistry &registry)
{
    // flag is registered as an argument, but checkStopStay never reads it.
    registry.addProcedure(QStringLiteral("p_Ihp_CheckStopIhp"),
                          {QStringLiteral("inid"), QStringLiteral("flag")}, checkStopStay);
    registry.addProcedure(QStringLiteral("p_Ihp_BabyOrderGuard"),
                          {QStringLiteral("inid"), QStringLiteral("keptIds")}, babyOrderGuard);
}

} // namespace qel::appserver
