/*
 * Checks one stay's balance identity against the database. Three scalar queries fetch the stored
 * usable deposit, the sum of payments with sflag 1 and the sum of realamt on state-1 charge lines,
 * each cast to text so the callback only answers strings. The texts are parsed as Currency, and
 * the stored value is compared with payments minus charges, both rounded to two places.
 */
#include "tests/support/stay_balance.h"

#include "platform/vcl/currency.h"

namespace qeltest
{

::testing::AssertionResult StayBalanceHolds(const std::function<QString(const QString &)> &scalar,
                                           qint64 inid)
{
    const QString id = QString::number(inid);
    Currency stored, paid, charged;
    const QString s = scalar(QStringLiteral("select cast(useamt as varchar(40)) from "
                                            "T_Ihp_Inhospital where id = ") + id);
    // isnull(sum(...), 0) makes a stay with no matching rows answer 0 rather than null.
    const QString p = scalar(QStringLiteral("select cast(isnull(sum(amount), 0) as varchar(40)) "
                                            "from t_cli_patient_payment where sflag = 1 and "
                                            "inid = ") + id);
    const QString c = scalar(QStringLiteral("select cast(isnull(sum(realamt), 0) as varchar(40)) "
                                            "from T_Ihp_Advice_Exe where state = 1 and inid = ") +
                             id);
    // If any text fails to parse, the failure carries all three raw texts so the message shows
    // which read went wrong.
    if (!Currency::tryParse(s, stored) || !Currency::tryParse(p, paid) ||
        !Currency::tryParse(c, charged))
        return ::testing::AssertionFailure()
               << "stay " << inid << " unreadable: " << s.toStdString() << " / "
               << p.toStdString() << " / " << c.toStdString();
    // Both sides are rounded to two places so sub-cent residue does not fail the check; e.g. paid
    // 500 and charged 123.451 give 376.549, rounding to 376.55, which a stored 376.549 also rounds
    // to.
    const Currency expected = (paid - charged).rounded(2);
    if (stored.rounded(2) == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "stay " << inid << ": stored usable deposit " << stored.toString().toStdString()
           << ", rows give " << paid.toString().toStdString() << " - "
           << charged.toString().toStdString() << " = " << expected.toString().toStdString();
}

} // namespace qeltest
