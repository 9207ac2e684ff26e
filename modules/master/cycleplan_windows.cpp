// The cycle-plan list of qelcycleplan in QelMaster's window table.
#include "modules/inpatient/orders/cycleplan/tactics_view.h"
#include "modules/master/master_table.h"

QEL_WINDOW_CLASS(TfTacticsView);
