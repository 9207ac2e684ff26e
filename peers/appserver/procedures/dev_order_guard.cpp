/*
 * Guards the writes of equipment orders (turnover, repair and scrap) and answers with a pass or a
 * refusal. The kind selects the table and the lowercased step selects the checks. Every step first
 * requires that all of the order's rows are drafts, then a repair save checks each listed asset,
 * while a turnover or scrap audit checks the order's assets. devOrderRows turns query results into
 * trimmed text cells, so every comparison here is on text.
 */
#include "peers/appserver/procedures/dev_order_guard.h"

#include "core/text/text_utils.h"
#include "platform/ado/ado_types.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/sql_engine.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/unit_helpers.h"
#include "peers/appserver/sql_engine.h"

#include <optional>

namespace qel::appserver
{

namespace
{

QString devOrderChangedText()
{
    return QStringLiteral("数据有变动请刷新后再试");
}

// Kinds are matched case-insensitively; an unknown kind gives no table and refuses in
// checkDevOrder.
std::optional<QString> devOrderTable(const QString &kind)
{
    if (kind.compare(u"turnover", Qt::CaseInsensitive) == 0)
        return QStringLiteral("T_Dev_Turnover");
    if (kind.compare(u"repair", Qt::CaseInsensitive) == 0)
        return QStringLiteral("T_Dev_Repair");
    if (kind.compare(u"scrap", Qt::CaseInsensitive) == 0)
        return QStringLiteral("T_Dev_Scrap");
    return std::nullopt;
}

// The rows of a query as text cells; nothing when it failed (the error in *error).
std::optional<QList<QStringList>> devOrderRows(ProcContext &ctx, const QString &sql, QString *error)
{
    const SqlOutcome r = ctx.session.run(sql);
    if (!r.ok) {
        *error = r.error;
        return std::nullopt;
    }
    QList<QStringList> out;
    if (r.rows)
        for (const auto &row : r.rows->rows) {
            QStringList cells;
            for (const auto &v : row)
                cells << (v.isNull() ? QString() : v.toString().trimmed());
            out << cells;
        }
    return out;
}

// An empty text means the state does not refuse; this covers "0" (idle) and any value not listed.
QString devAssetStateText(const QString &state)
{
    if (state == u"1")
        return QStringLiteral("设备已被占用,请先将设备状态置为空闲");
    if (state == u"2")
        return QStringLiteral("设备故障");
    if (state == u"3")
        return QStringLiteral("设备正在维修");
    if (state == u"4")
        return QStringLiteral("设备已报废");
    return QString();
}

ProcResult checkDevOrder(ProcContext &ctx, const ProcedureCall &call)
{
    const QString kind = call.args.value(0).toString().trimmed();
    const QString code = call.args.value(1).toString().trimmed();
    const QString step = call.args.value(2).toString().trimmed().toLower();
    const QString ids = call.args.value(3).toString().trimmed();
    const std::optional<QString> table = devOrderTable(kind);
    const bool repair = table && *table == u"T_Dev_Repair";
    // "receive" is only a known step for repair orders.
    const bool knownStep = step == u"save" || step == u"audit" || step == u"delete" ||
                           (repair && step == u"receive");
    if (!table || !knownStep || code.isEmpty())
        return unit::Refuse(QStringLiteral("设备单据信息不完整"));
    QList<qint64> assetIds;
    // Empty pieces are skipped, so an empty id list passes this parse; an entry that is not an
    // integer refuses.
    for (const QString &piece : ids.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = piece.trimmed().toLongLong(&ok);
        if (!ok)
            return unit::Refuse(QStringLiteral("设备单据信息不完整"));
        assetIds << id;
    }
    QString error;
    const QString where = QStringLiteral(" where code = ") + SqlQuoted(code);
    const auto counts = devOrderRows(
        ctx,
        QStringLiteral("select count(*), sum(case when state = 0 then 1 else 0 end) from ") +
            *table + where,
        &error);
    if (!counts)
        return ProcResult::Fail(error);
    // On an empty order the sum is null, which reads as 0. For example, three rows with two drafts
    // refuse, and no rows at all pass only on save, as a new number.
    const qint64 all = counts->value(0).value(0).toLongLong();
    const qint64 drafts = counts->value(0).value(1).toLongLong();
    if (all != drafts || (step != u"save" && drafts == 0))
        return unit::Refuse(devOrderChangedText());

    // For each listed asset, the query reads its state and how many draft repair rows of this
    // order already hold it.
    if (repair && step == u"save") {
        for (qint64 id : assetIds) {
            const auto r = devOrderRows(
                ctx,
                QStringLiteral("select d.state, (select count(*) from T_Dev_Repair r where "
                               "r.assetid = d.id and r.state = 0 and r.code = ") +
                    SqlQuoted(code) + QStringLiteral(") from T_Dev_Detail d where d.id = ") +
                    QString::number(id),
                &error);
            if (!r)
                return ProcResult::Fail(error);
            const QString state = r->value(0).value(0);
            const bool onThisOrder = r->value(0).value(1).toLongLong() > 0;
            // A missing asset refuses. Otherwise only an idle asset (0), or one under repair (3)
            // that is already on this order, passes.
            if (r->isEmpty() || !(state == u"0" || (state == u"3" && onThisOrder)))
                return unit::Refuse(devOrderChangedText());
        }
    } else if (step == u"audit" && *table == u"T_Dev_Turnover") {
        // The left join keeps turnover rows whose asset is missing; their empty state gives no
        // refusal text.
        const auto r = devOrderRows(
            ctx,
            QStringLiteral("select d.state, d.deptid, t.outdeptid from T_Dev_Turnover t left "
                           "join T_Dev_Detail d on d.id = t.assetid where t.state = 0 and "
                           "t.code = ") +
                SqlQuoted(code) + QStringLiteral(" order by t.id"),
            &error);
        if (!r)
            return ProcResult::Fail(error);
        // All state refusals are checked before any department refusal, and the first asset in id
        // order decides the text.
        for (const QStringList &row : *r) {
            const QString text = devAssetStateText(row.value(0));
            if (!text.isEmpty())
                return unit::Refuse(text);
        }
        // An asset without a department passes; one with a department must match the order's out
        // department.
        for (const QStringList &row : *r)
            if (!row.value(1).isEmpty() && row.value(1) != row.value(2))
                return unit::Refuse(QStringLiteral("设备已不在调出科室"));
    } else if (step == u"audit" && *table == u"T_Dev_Scrap") {
        // Counts draft scrap rows of the order whose asset is already scrapped (state 4); any such
        // row refuses.
        const auto r = devOrderRows(ctx,
                              QStringLiteral("select count(*) from T_Dev_Scrap s join "
                                             "T_Dev_Detail d on d.id = s.assetid where "
                                             "d.state = 4 and s.state = 0 and s.code = ") +
                                  SqlQuoted(code),
                              &error);
        if (!r)
            return ProcResult::Fail(error);
        if (r->value(0).value(0).toLongLong() > 0)
            return unit::Refuse(QStringLiteral("设备已报废"));
    }
    return unit::Done();
}

} // namespace

void RegisterDevOrderGuard(ProcedureRegistry &registry)
{
    // Named parameters let callers leave out the asset ids, which only a repair save uses.
    registry.addProcedure(QStringLiteral("p_Dev_CheckOrder"),
                          {QStringLiteral("kind"), QStringLiteral("code"), QStringLiteral("step"),
                           QStringLiteral("assetids")},
                          checkDevOrder);
}

} // namespace qel::appserver
