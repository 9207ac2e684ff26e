/*
 * Builds the per-kind descriptions of equipment orders and the SQL text that the order list and
 * dialog share. OrderKind hands out one of three function-local constants built on its first call,
 * so the references callers keep stay valid. The builders only put text together:
 * OrderGuardStatement makes the server guard, ReleaseRepairAssets and AuditStatements make the
 * steps that follow it, and the caller runs them together in one transaction. AssetStateText turns
 * an asset's state code into the refusal that an audit shows.
 */
#include "modules/equipment/dev_order_rules.h"

#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "modules/equipment/privilege_ids.h"

#include <QStringList>

namespace ids = qel::equipment::ids;

namespace qel::equipment
{

const TOrderKindInfo &OrderKind(TOrderKind kind)
{
    // The initialisers follow TOrderKindInfo's field order by position, so a field added to the
    // struct must be added at the same place in all three.
    static const TOrderKindInfo turnover{
        TOrderKind::Turnover, "turnover", QStringLiteral("T_Dev_Turnover"),
        QStringLiteral("8190301"), QStringLiteral("fDevTurnover"), QStringLiteral("调配信息"),
        QStringLiteral("fDevTurnoverView"), QStringLiteral("设备调配"), ids::kTurnoverMenu,
        {QStringLiteral("草稿"), QStringLiteral("已审核")}, QStringLiteral("T_Dev_Detailsearch"),
        QStringLiteral("TfDevTurnoverSearch"), QStringLiteral("TfDevTurnoverView"),
        QStringLiteral("T_Dev_Turnover"), QStringLiteral("TfDevTurnoverView2"),
        QStringLiteral("T_Dev_Turnover2"), QStringLiteral("T_Dev_Turnover2"),
        QStringLiteral("TfDevTurnoverViewModifysg"), QStringLiteral("TfDevTurnoverViewPrint"),
        QStringLiteral("code"), QStringLiteral("确认要打开新调配单吗?"),
        QStringLiteral("请选择要调配的设备"),
        QStringLiteral("数据删除后不可恢复，是否删除调配单号为：【"), QStringLiteral("请选择调配单"),
        QStringLiteral("设备调配单"), QStringLiteral("导出设备调配单成功"),
        QStringLiteral("设备调配单明细"), QStringLiteral("导出设备调配单 单号【"), true};
    // Repair has an empty modify code, so the list gets no modify button, and hasAudit false, so
    // the list offers receive in place of audit. Its done lines dictionary T_Dev_Repaired differs
    // from the draft one T_Dev_Repair2, which makes the list swap dictionaries between tabs.
    static const TOrderKindInfo repair{
        TOrderKind::Repair, "repair", QStringLiteral("T_Dev_Repair"), QStringLiteral("8190401"),
        QStringLiteral("fDevRepair"), QStringLiteral("维修信息"), QStringLiteral("fDevRepairView"),
        QStringLiteral("设备维修"), ids::kRepairMenu,
        {QStringLiteral("维修中"), QStringLiteral("已维修")}, QStringLiteral("T_Dev_Repair3"),
        QStringLiteral("TfDevRepairSearch"),
        QStringLiteral("fDevRepairView"), QStringLiteral("T_Dev_Repair"),
        QStringLiteral("fDevRepairView2"), QStringLiteral("T_Dev_Repair2"),
        QStringLiteral("T_Dev_Repaired"), QString(), QStringLiteral("TfDevRepairViewPrint"),
        QStringLiteral("code"), QStringLiteral("确认要打开新维修单吗?"),
        QStringLiteral("请选择要维修的设备"),
        QStringLiteral("删除后数据不可还原，是否删除维修单号为：【"), QStringLiteral("请选择维修单"),
        QStringLiteral("设备维修单"), QStringLiteral("导出设备维修单成功"),
        QStringLiteral("设备维修单明细"), QStringLiteral("导出设备维修单 单号【"), false};
    // Scrap prints with the repair list's code: site print styles are kept under it.
    static const TOrderKindInfo scrap{
        TOrderKind::Scrap, "scrap", QStringLiteral("T_Dev_Scrap"), QStringLiteral("8190501"),
        QStringLiteral("fDevScrap"), QStringLiteral("报废信息"), QStringLiteral("fDevScrapView"),
        QStringLiteral("设备报废"), ids::kScrapMenu,
        {QStringLiteral("草稿"), QStringLiteral("已审核")}, QStringLiteral("T_Dev_Scrap_sg"),
        QStringLiteral("TfDevScrapSearch"),
        QStringLiteral("fDevScrapView"), QStringLiteral("T_Dev_Scrap"),
        QStringLiteral("fDevScrapView2"), QStringLiteral("T_Dev_Scrap1"),
        QStringLiteral("T_Dev_Scrap1"), QStringLiteral("TfDevScrapViewModify"),
        QStringLiteral("TfDevRepairViewPrint"), QStringLiteral("acode"),
        QStringLiteral("确认要打开新报废单吗?"), QStringLiteral("请选择要报废的设备"),
        QStringLiteral("删除之后数据不可还原，是否删除报废单号为：【"),
        QStringLiteral("请选择报废单"), QStringLiteral("设备报废单"),
        QStringLiteral("导出设备报废单成功"), QStringLiteral("设备报废单明细"),
        QStringLiteral("导出设备报废单 单号【"), true};
    // Scrap breaks out to the shared return, so a value outside the enum also yields scrap instead
    // of leaving the function without a value.
    switch (kind) {
    case TOrderKind::Turnover:
        return turnover;
    case TOrderKind::Repair:
        return repair;
    case TOrderKind::Scrap:
        break;
    }
    return scrap;
}



// Each argument passes through SqlQuoted, with kind and step converted from Latin-1. The ids
// argument is empty unless the caller passes asset ids. For a turnover audit this makes exec
// p_Dev_CheckOrder with the quoted "turnover", order number, "audit" and empty ids.
QString OrderGuardStatement(const TOrderKindInfo &info, const QString &number,
                            const char *step, const QString &ids)
{
    return QStringLiteral("exec p_Dev_CheckOrder ") +
           SqlQuoted(QString::fromLatin1(info.guardKind)) + QLatin1Char(',') + SqlQuoted(number) +
           QLatin1Char(',') + SqlQuoted(QString::fromLatin1(step)) + QLatin1Char(',') +
           SqlQuoted(ids);
}

// Sets back to idle the assets still in repair (state 3) on the repair order's draft rows; a
// scrapped asset stays scrapped.
QString ReleaseRepairAssets(const QString &number)
{
    // Must run before the order rows are marked deleted: its subquery reads only rows still in
    // state 0, so after that update it would find none. Assets in any state other than 3 are left
    // as they are.
    return QStringLiteral("update T_Dev_Detail set state = 0 where state = 3 and id in (select "
                          "assetid from T_Dev_Repair where state = 0 and code = ") +
           SqlQuoted(number) + QLatin1Char(')');
}

// The statements of an audit, in one transaction: the guard, the assets of the order's draft
// rows as the database holds them (a grid may show lines another client has replaced since),
// then the rows themselves. A turnover moves each asset to its row's in department and
// keeper; a scrap scraps each asset, the dialog's audit also writing "0" for a missing keeper.
QStringList AuditStatements(const TOrderKindInfo &info, const QString &number, const QString &opter,
                            bool fromDialog)
{
    const bool turnover = info.kind == TOrderKind::Turnover;
    // The shared from-clause joins each asset to this order's draft row. Both updates below filter
    // on o.state = 0, so the asset update has to run before the rows are set to 1, or it would
    // match nothing.
    const QString rows = QStringLiteral(" from T_Dev_Detail d inner join ") + info.table +
                         QStringLiteral(" o on o.assetid = d.id where o.state = 0 and o.code = ") +
                         SqlQuoted(number);
    // The list always holds three statements: the guard, one asset update chosen by kind and
    // caller, and the order-row update.
    QStringList out{OrderGuardStatement(info, number, "audit")};
    if (turnover)
        out << QStringLiteral(
                   "update d set keeperid = o.keeperid, deptid = o.indeptid, state = 1") +
                   rows;
    else if (fromDialog)
        out << QStringLiteral("update d set keeperid = case when isnull(d.keeperid, '') = '' then "
                              "'0' else d.keeperid end, state = 4") +
                   rows;
    else
        out << QStringLiteral("update d set state = 4") + rows;
    // The turnover table names its confirmer columns comfirmerid and comfirmtime, while the other
    // tables use confirmerid and confirmdate.
    out << QStringLiteral("update ") + info.table + QStringLiteral(" set state = 1, ") +
               (turnover ? QStringLiteral("comfirmerid = ") : QStringLiteral("confirmerid = ")) +
               SqlQuoted(opter) +
               (turnover ? QStringLiteral(", comfirmtime = getdate()")
                         : QStringLiteral(", confirmdate = getdate()")) +
               QStringLiteral(" where state = 0 and code = ") + SqlQuoted(number);
    return out;
}

// Compares the exact text, so callers trim first. "0", an empty state and any other value give an
// empty text, which callers read as idle.
QString AssetStateText(const QString &state)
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

} // namespace qel::equipment
