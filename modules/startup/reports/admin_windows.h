#pragma once
// The administration windows of the reports module: report formulas, patient-type prices,
// the patient consumption and bill trees, and notices. RegisterAdminWindows puts the ones
// built so far into the window table.

namespace qel::startup
{
void RegisterAdminWindows();
} // namespace qel::startup
