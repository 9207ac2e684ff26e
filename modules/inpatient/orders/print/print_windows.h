#pragma once
// Registers the order-sheet printing window (80413000, 80604000), the diagnosis view
// (80605000) and the dialogs lent to the workstations: "TfPrintAdvice" (initFm(1, stay, 0)
// is initFm(stay, ""); DialogValue "m_sFather" may be set to "住院结账" first),
// "TfIhpDiedEdit" (initFm(1, stay, 0) answers SetPatInfo), "TfPatientRecord" (initFm(1, stay,
// privilege), then the fields "m_sflag", "m_PatientID", "m_Inid"). Called once by the module.

namespace qel::inpatient
{
void RegisterOrderPrintWindows();
} // namespace qel::inpatient
