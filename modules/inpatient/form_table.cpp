#include "modules/inpatient/form_table.h"

#include "framework/qel_form.h"

namespace qel::inpatient
{
namespace
{
using qel::module::TWindowRow;

// Registration (6), orders and workstations (7), billing (8). A row names its ids' window
// by class and caption, so its ids stand here as numbers; the ids code checks or tags are in
// privilege_ids.h.
const TWindowRow kInpatientRows[] = {
    {{80401000}, "TfInOutHospitalView", "入出管理"},
    {{80401017}, "TfInHospital", "住院登记"},
    {{80402000}, "TfPrescriptionManagement", "住院处方"},
    {{80403000}, "TfDispensaryHospitalView", "住院配药"},
    {{80404000}, "TfOutHospitalBalance", "住院结账"},
    {{80405000}, "TfWardView", "病区管理"},
    {{80406000}, "TfBedView", "床位管理"},
    {{80407000}, "TfBedLevelView", "床位等级"},
    {{80408000}, "TfDepositVeiw", "押金管理"},
    {{80409000}, "TfmAutoFee", "自动扣费"},
    {{80410000}, "TfPricingmanagement", "住院计费"},
    {{80411000}, "TfReturnFee", "住院退费"},
    {{80413000}, "TfPrintAdvice", "医嘱单打印"},
    {{80422000}, "TfIhpArrearage", "住院欠款"},
    {{80601000}, "TfIhpDocView", "住院医生工作站"},
    {{80602000}, "TfNurseView", "护士工作站"},
    {{80603000}, "TfIhpTacticsView", "医嘱计划策略"},
    {{80604000}, "TfPrintAdvice", "医嘱单打印"},
    {{80605000}, "TfIhpDiagnosisView", "病人诊断信息"},
};
} // namespace

qel::module::TWindowRows WindowRows()
{
    return kInpatientRows;
}

const TWindowRow *WindowFor(qint64 iPrivilegeID)
{
    return qel::module::FindRow(kInpatientRows, iPrivilegeID);
}

TQelForm *FindForm(const QString &sValue, int, bool &isFind, qint64 iPrivilegeID)
{
    return qel::module::FindForm(kInpatientRows, sValue, isFind, iPrivilegeID);
}

IIhpDialogFields *DialogFields(TQelForm *dialog)
{
    return dynamic_cast<IIhpDialogFields *>(dialog);
}

} // namespace qel::inpatient
