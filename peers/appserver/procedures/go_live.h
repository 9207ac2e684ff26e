#pragma once
// The go-live switch of a site, the state column of code class 1's row "MD_XTCSH" (0: the
// system is in use; 1: being set up, the client then offers "反启用"'s counterpart):
//   p_sys_Enabled text, operatorId, rowKey   -> state 0
//   p_sys_unEnabled text, operatorId, rowKey -> state 1
// Each answers one row (type, err): type 0 after the switch; type 2 with a question when the
// site is already in that state (nothing changes, so a second click is harmless); type 1 when
// the row changed under the call (the update is guarded by the state read).
// A site without the row gets it, in the state asked for.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterGoLive(ProcedureRegistry &registry);

} // namespace qel::appserver
