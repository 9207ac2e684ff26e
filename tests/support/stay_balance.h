#pragma once
// The balance identity of a stay, recomputed from its rows: the stored usable deposit
// (T_Ihp_Inhospital.useamt) equals the stay's payments (t_cli_patient_payment, sflag 1;
// refunds are negative rows) minus the realamt of its charged lines (state 1; return lines
// are negative, so refunds add back): the rule of p_Ihp_setAccount, recomputed by the
// test. Billing tests check it after every operation; the demo database's check runs it
// over every stay it ships.

#include <gtest/gtest.h>

#include <QString>
#include <functional>

namespace qeltest
{

// scalar: a query answering one value as text.
::testing::AssertionResult StayBalanceHolds(const std::function<QString(const QString &)> &scalar,
                                           qint64 inid);

} // namespace qeltest

namespace qelbillingtest
{
using qeltest::StayBalanceHolds;
} // namespace qelbillingtest
