#pragma once
// The balance identity of a stay, recomputed from its rows: the stored usable deposit
// (T_Ihp_Inhospital.useamt) equals the stay's payments (t_cli_patient_payment, sflag 1;
// refunds are negative rows) minus the realamt of its charged lines (state 1; return lines
// are negative, so refunds add back). Billing tests check it after every operation.

#include <gtest/gtest.h>

#include <QString>
#include <functional>

namespace qel::appserver
{
class ProcedureRegistry;
}

namespace qelbillingtest
{

// Registers a stand-in of p_Ihp_setAccount with the account rule above while the server has
// none of its own (the real unit belongs to the stay movements).
void EnsureSetAccount(qel::appserver::ProcedureRegistry &registry);

// scalar: a query answering one value as text.
::testing::AssertionResult StayBalanceHolds(const std::function<QString(const QString &)> &scalar,
                                           qint64 inid);

} // namespace qelbillingtest
