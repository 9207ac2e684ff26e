#include "modules/startup/startup_table.h"

#include "core/session/qel_param.h"

namespace qel::startup
{
namespace
{
using qel::module::TWindowRow;
constexpr auto Tab = qel::module::TOpenKind::Tab;
constexpr auto Modal = qel::module::TOpenKind::Modal;
constexpr auto IfRefused = qel::module::TFindRule::IfRefused;
constexpr auto Always = qel::module::TFindRule::Always;
constexpr auto Never = qel::module::TFindRule::Never;

// A row names its ids' window by class and caption, so its ids stand here as numbers;
// the ids code checks or tags are in privilege_ids.h.
const TWindowRow kStartupRows[] = {
    // The fixed reports, whatever the menu kind.
    {{8039001}, "TfStepReportDean", "院长相关查询"},
    {{8039002}, "TfStepReportPatient", "病人相关查询"},
    {{8039003}, "TfStepReportDept", "科室相关查询"},
    {{8039004}, "TfStepReportDoc", "医生相关查询"},
    {{8039005}, "TfStepReportFee", "费用相关查询"},
    // Ids 8039020 to 8039029.
    {{}, "TfClassReportMain", "分类报表"},
    // Menu kind 1: any id.
    {{}, "TfReport", "通用报表", Tab, Always},
    // Menu kind 2.
    {{8038001}, "TfMultipleView", "大综合统计报表", Tab, Always},
    {{8038100}, "TfPatientConsumeQuery", "患者消费查询", Tab, Always},
    {{8038200}, "TfPatientCheck", "患者账单查询", Tab, Always},
    // Found by id alone, when the menu kind chose none.
    {{8038100}, "TfPatientConsumeQuery", "患者消费查询"},
    {{80129000}, "TfFormulaView", "报表公式"},
    {{80129001}, "TfmUserToUse", "用户使用"},
    {{80150016, 80311000, 80412000}, "TfCliReceiptjz", "门诊收费结账"},
    {{80150017, 80311010, 80412100}, "TfCliReceiptjzView", "门诊结账查询"},
    {{80160000}, "TfPatTypeMultiPrice", "价格管理"},
    {{80198001}, "TfInitImp", "数据导入"},
    {{80198002, 80198003}, "TfIniEnabled", "系统启用", Modal, Always},
    {{80198004}, "TfMsgView", "公告管理"},
    {{81101000}, "TfContrast", "接口数据对应"},
    {{81102000, 81103000, 81104000}, "Tfmybitype", "接口", Modal, Never},
    {{81105000}, "TfmybContents", "接口目录修改"},
};
const qel::module::TWindowRows kAll(kStartupRows);
const qel::module::TWindowRows kFixedReports = kAll.subspan(0, 5);
const TWindowRow &kClassReport = kStartupRows[5];
const TWindowRow &kGeneralReport = kStartupRows[6];
const qel::module::TWindowRows kMenuKind2 = kAll.subspan(7, 3);
const qel::module::TWindowRows kById = kAll.subspan(10);

bool isClassReport(qint64 id)
{
    return id >= 8039020 && id < 8039030;
}
} // namespace

qel::module::TWindowRows WindowRows()
{
    return kAll;
}

const TWindowRow *WindowFor(qint64 iPrivilegeID, int riFelyFlag)
{
    const qint64 id = iPrivilegeID;
    if (const TWindowRow *row = qel::module::FindRow(kFixedReports, id))
        return row;
    if (isClassReport(id))
        return &kClassReport;
    if (riFelyFlag == 1)
        return &kGeneralReport;
    if (riFelyFlag == 2)
        if (const TWindowRow *row = qel::module::FindRow(kMenuKind2, id))
            return row;
    return qel::module::FindRow(kById, id);
}

TQelForm *FindForm(const QString &sValue, int, bool &isFind, qint64 iPrivilegeID)
{
    isFind = false;
    const qint64 id = iPrivilegeID;
    // The fixed report ids need no privilege row.
    const bool fixed = qel::module::FindRow(kFixedReports, id) || isClassReport(id);
    const int kind = fixed ? -1 : GetQelParam()->GetRiFelyFlag(iPrivilegeID);
    const TWindowRow *row = WindowFor(iPrivilegeID, kind);
    return row ? qel::module::OpenRow(*row, sValue, isFind, iPrivilegeID) : nullptr;
}

} // namespace qel::startup
