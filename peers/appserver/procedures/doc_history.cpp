/*
 * Builds a two-level tree of the drugs and fee items an operator has prescribed most, with one
 * caption row per group followed by its items. The arguments choose the size, order, kind filter,
 * operator and an optional name filter. Each group runs one grouped query over T_Ihp_Advice_Detail
 * joined to its dictionary.
 */
#include "peers/appserver/procedures/doc_history.h"

#include "platform/ado/ado_types.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/sql_engine.h"

#include <algorithm>

namespace qel::appserver
{

namespace
{

// A missing or non-integer argument falls back to the given default.
qint64 docHistoryInt(const ProcedureCall &call, int i, qint64 fallback)
{
    bool ok = false;
    const qint64 v = call.args.value(i).toString().trimmed().toLongLong(&ok);
    return ok ? v : fallback;
}

ResultColumn docHistoryColumn(const QString &name)
{
    // Every tree column is nullable wide text of length 200.
    return ResultColumn{name, adVarWChar, 200, 0, 0, true};
}

ProcResult docHistory(ProcContext &ctx, const ProcedureCall &call)
{
    // The default is 10 items per group, and the count is kept between 0 and 200 so the "top"
    // clause stays within range.
    const qint64 count = std::clamp<qint64>(docHistoryInt(call, 0, 10), 0, 200);
    // Order 1 sorts by use count first; any other value sorts by the most recent use first.
    const qint64 order = docHistoryInt(call, 1, 0);
    // Kind 1 and kind 2 show drugs only, with AdviceType 1 or 0. Kind 3 shows items only, and any
    // other value shows both groups unfiltered.
    const qint64 kind = docHistoryInt(call, 2, 0);
    const qint64 opter = docHistoryInt(call, 3, 0);
    const QString text = call.args.value(5).toString().trimmed();
    // The text as a literal inside charindex(), so "%" and "_" mean themselves.
    QString quoted = text;
    // Doubling single quotes keeps the text inside its SQL string literal.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString orderBy = order == 1 ? QStringLiteral("count(*) desc, max(d.optdatetime) desc")
                                       : QStringLiteral("max(d.optdatetime) desc, count(*) desc");
    struct Group {
        const char *node, *caption, *where;
        bool drugs;
    };
    const Group groups[] = {
        {"drughistory", "药品", "d.type = 0", true},
        {"itemhistory", "项目", "d.type = 1", false},
    };
    ResultSet out;
    // ID/PID and id/pid carry the same values, so the tree can be read through either pair.
    for (const char *name : {"ID", "PID", "ShowText", "id", "pid"})
        out.columns.push_back(docHistoryColumn(QLatin1String(name)));
    for (const Group &g : groups) {
        if (g.drugs && kind == 3)
            continue;
        if (!g.drugs && (kind == 1 || kind == 2))
            continue;
        QString where = QLatin1String(g.where);
        if (kind == 1)
            where += QStringLiteral(" and d.AdviceType = 1");
        else if (kind == 2)
            where += QStringLiteral(" and d.AdviceType = 0");
        const QString nameExpr = g.drugs ? QStringLiteral("c.name") : QStringLiteral("f.name");
        const QString join =
            g.drugs ? QStringLiteral("join T_Bas_Commodities_Dict c on c.id = d.itemid")
                    : QStringLiteral("join T_Bas_Fee_Dict f on f.id = d.itemid");
        QString sql = QStringLiteral("select top ") + QString::number(count) +
                      QStringLiteral(" d.itemid, max(") + nameExpr +
                      QStringLiteral(") from T_Ihp_Advice_Detail d ") + join +
                      QStringLiteral(" where d.opterid = ") + QString::number(opter) +
                      QStringLiteral(" and ") + where;
        if (!text.isEmpty())
            sql += QStringLiteral(" and charindex('") + quoted + QStringLiteral("', ") + nameExpr +
                   QStringLiteral(") > 0");
        sql += QStringLiteral(" group by d.itemid order by ") + orderBy;
        const SqlOutcome r = ctx.session.run(sql);
        if (!r.ok)
            return ProcResult::Fail(r.error);
        const QString node = QLatin1String(g.node);
        // The caption row has parent "0" and is added even when the group matches nothing.
        out.rows.push_back(
            {node, QStringLiteral("0"), QString::fromUtf8(g.caption), node, QStringLiteral("0")});
        if (!r.rows)
            continue;
        for (const auto &row : r.rows->rows) {
            const QString id = row.at(0).toString();
            // Each item is a child of its group node, and the item id serves as its own node id.
            out.rows.push_back({id, node, row.at(1).toString(), id, node});
        }
    }
    return ProcResult::Rows(out);
}

} // namespace

void RegisterDocHistoryProcedure(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("P_Ihp_DocVHstry"), docHistory);
}

} // namespace qel::appserver
