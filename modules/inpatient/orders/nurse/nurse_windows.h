#pragma once
// The nurse's workstation windows that the module's window factory creates by privilege id.
// Called once by the module before its first window is asked for.

namespace qel::inpatient
{

void RegisterNurseWindows();

} // namespace qel::inpatient
