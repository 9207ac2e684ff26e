/*
 * Holds QelMaster's window table as one constant array of rows. Each row ties a privilege id to a
 * class name, menu caption, open kind, find rule and id match, and the module's lookups are
 * answered from it. The three functions below pass that one array to the shared registry helpers,
 * so a new window needs a row here and a maker in its library's registration list. Every row opens
 * as a tab except system settings, parameters and password change, which open modal.
 */
#include "modules/master/master_table.h"

#include "framework/module_entry/module_entry.h"

namespace qel::master
{
namespace
{
using qel::module::TWindowRow;
// These short aliases keep each row on one line; every row uses Always and Low32, and only the
// open kind differs between rows.
constexpr auto Tab = qel::module::TOpenKind::Tab;
constexpr auto Modal = qel::module::TOpenKind::Modal;
constexpr auto Always = qel::module::TFindRule::Always;
constexpr auto Low32 = qel::module::TIdMatch::Low32;

// 39 ids, 38 classes: both patient ids open TfPatient. Captions are the menu's.
// A row names its id by class and caption; ids the code uses besides are named in
// privilege_ids.h.
const TWindowRow kMasterRows[] = {
    {{80101000}, "TfSupplierView", "供应商", Tab, Always, Low32},
    {{80102000}, "TfSigndeUnitView", "签约单位", Tab, Always, Low32},
    {{80103000}, "TfFeeClassView", "费用类别", Tab, Always, Low32},
    {{80104000}, "TfDeptView", "科室管理", Tab, Always, Low32},
    {{80105000}, "TfDrugWhView", "药库管理", Tab, Always, Low32},
    {{80106000}, "TfCommoditiesClassView", "商品分类", Tab, Always, Low32},
    {{80107000}, "TfFrequencyView", "频次管理", Tab, Always, Low32},
    {{80108000}, "TfUserView", "用户管理", Tab, Always, Low32},
    {{80109000}, "TfCodeView", "代码管理", Tab, Always, Low32},
    {{80110000}, "TfCommoditiesDictView", "商品字典", Tab, Always, Low32},
    {{80111000}, "TfFeeView", "收费项目", Tab, Always, Low32},
    {{80112000}, "TfRegFeeView", "挂号费用", Tab, Always, Low32},
    {{80113000}, "TfMarketingStrategy", "营销策略", Tab, Always, Low32},
    {{80114000}, "TfPatientView", "病人信息", Tab, Always, Low32},
    {{80114001}, "TfPatient", "病人新增", Tab, Always, Low32},
    {{80114002}, "TfPatient", "病人修改", Tab, Always, Low32},
    {{80114011}, "TfmCardAcount", "会员充值", Tab, Always, Low32},
    {{80116000}, "TfPrivilegeView", "权限管理", Tab, Always, Low32},
    {{80117000}, "TfListCodeView", "单据编号", Tab, Always, Low32},
    {{80118000}, "TfDiagnosisView", "诊断管理", Tab, Always, Low32},
    {{80119000}, "TfPersonnelFilesView", "人事档案", Tab, Always, Low32},
    {{80120000}, "TfVIPCardView", "会员卡管理", Tab, Always, Low32},
    {{80121000}, "TfDrugDictView", "药品字典", Tab, Always, Low32},
    {{80122000}, "TfConsumableView", "耗材字典", Tab, Always, Low32},
    {{80123000}, "TfDrugIncompatibilityView", "配伍禁忌", Tab, Always, Low32},
    {{80124000}, "TfDrugClassView", "药品分类", Tab, Always, Low32},
    {{80125000}, "TfmOptlogView", "操作日志查询", Tab, Always, Low32},
    {{80126000}, "TfSysSet", "系统设置", Modal, Always, Low32},
    {{80127000}, "TfParam", "参数设置", Modal, Always, Low32},
    {{80128000}, "TfPasswardSet", "修改密码", Modal, Always, Low32},
    {{80130000}, "TfUnitsManagerView", "单位管理", Tab, Always, Low32},
    {{80131000}, "TfInvoices", "发票管理", Tab, Always, Low32},
    {{80132000}, "TfPhysicalCheckUpView", "体检项目", Tab, Always, Low32},
    {{80133000}, "TfTacticsView", "执行策略", Tab, Always, Low32},
    {{80134000}, "TfInvoiceView", "发票设置", Tab, Always, Low32},
    {{80140000}, "TfMedicationView", "用药管理", Tab, Always, Low32},
    {{80150000}, "TfMembersView", "会员管理", Tab, Always, Low32},
    {{80180000}, "TfMessageTemplateView", "短信模板", Tab, Always, Low32},
    {{80190000}, "TfShortMessageView", "短信管理", Tab, Always, Low32},
};

} // namespace

// The array converts to the registry's row list, so callers see the same rows the lookups search.
qel::module::TWindowRows WindowRows()
{
    return kMasterRows;
}

const TWindowRow *WindowFor(qint64 iPrivilegeID)
{
    // With Low32 on every row, an id is matched on its low 32 bits only, so two ids that differ
    // only above bit 31 find the same row.
    return qel::module::FindRow(kMasterRows, iPrivilegeID);
}

TQelForm *FindForm(const QString &sValue, int, bool &isFind, qint64 iPrivilegeID)
{
    // The second parameter is unnamed, so the kind the host passes never reaches the lookup; the
    // shared FindForm sets isFind from the row found.
    return qel::module::FindForm(kMasterRows, sValue, isFind, iPrivilegeID);
}

} // namespace qel::master
