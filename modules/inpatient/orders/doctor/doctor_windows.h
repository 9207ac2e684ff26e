#pragma once
// The doctor's workstation windows of the orders subsystem, registered by class name in the
// module's window factory.

namespace qel::inpatient
{
void RegisterDoctorWindows();
} // namespace qel::inpatient
