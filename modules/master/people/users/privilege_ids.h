#pragma once
// The constants of the user windows: their privilege ids (named once, in
// modules/master/privilege_ids.h, and seen here too) and the codes they work with.

#include "modules/master/privilege_ids.h"

#include <QtGlobal>

namespace qel::master::users
{

using namespace qel::master::rights;

// The administrator role and the system default account.
inline constexpr qint64 kAdminRole = 1;
inline constexpr const char *kDefaultAccountCode = "752";

// Code classes of the operators' business rows (name = the operator's staff code).
inline constexpr int kCashClass = 86, kDateClass = 87, kPriceClass = 88, kCodeClass = 89;
inline constexpr int kReportScopeClass = 90, kPatientScopeClass = 108;

} // namespace qel::master::users
