#pragma once
// The inpatient side of the guarded writes (modules/shared/guards/guarded_write.h says how a
// guard works): StayGuardStatement, the shared unit of every money write, repeats
// CheckInHospitalState's rule as the first statement of the transaction. The generic helpers
// are named here too, so inpatient code keeps calling them unqualified.

#include "modules/shared/guards/guarded_write.h"

#include <QString>

namespace qel::inpatient
{

using qel::guards::AffectedRows;
using qel::guards::ExecGuarded;
using qel::guards::RowId;
using qel::guards::RowsGuardStatement;

// The stay guard as a statement of a transaction: "exec p_Ihp_StayGuard <inid>, <allowed>"
// (allowed: as CheckInHospitalState, -1 in bed only). Empty for a stay id RowId refuses, so
// a caller never sends a transaction without its guard.
QString StayGuardStatement(const QString &sInid, int allowedState);

} // namespace qel::inpatient
