#include "modules/startup/startup_table.h"

#include "core/session/qel_param.h"
#include "framework/module_entry/module_entry.h"
#include "framework/qel_form.h"

#include <QHash>

namespace qel::startup
{
namespace
{
QHash<QString, TFormCreator> &creators()
{
    static QHash<QString, TFormCreator> map;
    return map;
}

struct TFixedRow {
    quint32 ids[3];
    const char *className;
    const char *caption;
    TOpenKind kind;
    bool setFind;
};

// Windows found by id alone, when the menu kind chose none.
const TFixedRow kTable[] = {
    {{8038100}, "TfPatientConsumeQuery", "患者消费查询", TOpenKind::Form, false},
    {{80129000}, "TfFormulaView", "报表公式", TOpenKind::Form, false},
    {{80129001}, "TfmUserToUse", "用户使用", TOpenKind::Form, false},
    {{80150016, 80311000, 80412000}, "TfCliReceiptjz", "门诊收费结账", TOpenKind::Form, false},
    {{80150017, 80311010, 80412100}, "TfCliReceiptjzView", "门诊结账查询", TOpenKind::Form, false},
    {{80160000}, "TfPatTypeMultiPrice", "价格管理", TOpenKind::Form, false},
    {{80198001}, "TfInitImp", "数据导入", TOpenKind::Form, false},
    {{80198002, 80198003}, "TfIniEnabled", "系统启用", TOpenKind::Dialog, true},
    {{80198004}, "TfMsgView", "公告管理", TOpenKind::Form, false},
    {{81101000}, "TfContrast", "接口数据对应", TOpenKind::Form, false},
    {{81102000, 81103000, 81104000}, "Tfmybitype", "接口", TOpenKind::Dialog, false},
    {{81105000}, "TfmybContents", "接口目录修改", TOpenKind::Form, false},
};

TStartupWindow window(const char *className, const char *caption, TOpenKind kind = TOpenKind::Form,
                      bool setFind = false)
{
    return {QString::fromUtf8(className), QString::fromUtf8(caption), kind, setFind};
}
} // namespace

void RegisterWindow(const QString &className, TFormCreator creator)
{
    if (creator)
        creators().insert(className, std::move(creator));
    else
        creators().remove(className);
}

bool IsRegistered(const QString &className)
{
    return creators().contains(className);
}

std::optional<TStartupWindow> WindowFor(qint64 iPrivilegeID, int riFelyFlag)
{
    // The whole 64-bit id: an id above 32 bits is no window of this table.
    const qint64 id = iPrivilegeID;
    switch (id) {
    case 8039001:
        return window("TfStepReportDean", "院长相关查询");
    case 8039002:
        return window("TfStepReportPatient", "病人相关查询");
    case 8039003:
        return window("TfStepReportDept", "科室相关查询");
    case 8039004:
        return window("TfStepReportDoc", "医生相关查询");
    case 8039005:
        return window("TfStepReportFee", "费用相关查询");
    default:
        break;
    }
    if (id >= 8039020 && id < 8039030)
        return window("TfClassReportMain", "分类报表");
    if (riFelyFlag == 1)
        return window("TfReport", "通用报表", TOpenKind::FindAlways);
    if (riFelyFlag == 2) {
        if (id == 8038001)
            return window("TfMultipleView", "大综合统计报表", TOpenKind::FindAlways);
        if (id == 8038100)
            return window("TfPatientConsumeQuery", "患者消费查询", TOpenKind::FindAlways);
        if (id == 8038200)
            return window("TfPatientCheck", "患者账单查询", TOpenKind::FindAlways);
    }
    for (const TFixedRow &row : kTable) {
        for (quint32 rowId : row.ids) {
            if (rowId != 0 && qint64(rowId) == id)
                return window(row.className, row.caption, row.kind, row.setFind);
        }
    }
    return std::nullopt;
}

TQelForm *FindForm(const QString &sValue, int, bool &isFind, qint64 iPrivilegeID)
{
    isFind = false;
    const qint64 id = iPrivilegeID;
    // The fixed report ids need no privilege row.
    const bool fixed = (id >= 8039001 && id <= 8039005) || (id >= 8039020 && id < 8039030);
    const int kind = fixed ? -1 : GetQelParam()->GetRiFelyFlag(iPrivilegeID);
    const std::optional<TStartupWindow> w = WindowFor(iPrivilegeID, kind);
    if (!w)
        return nullptr;
    const auto it = creators().constFind(w->className);
    if (it == creators().constEnd())
        return nullptr; // not built yet: the next module may know the id
    TQelForm *form = (*it)();
    switch (w->kind) {
    case TOpenKind::Dialog:
        return module::ShowDialog(form, sValue, iPrivilegeID, isFind, w->setFind);
    case TOpenKind::FindAlways:
        form = module::InitForm(form, sValue, iPrivilegeID, isFind);
        isFind = true;
        return form;
    case TOpenKind::Form:
        break;
    }
    return module::InitForm(form, sValue, iPrivilegeID, isFind);
}

} // namespace qel::startup
