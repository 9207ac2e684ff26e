/*
 * Registers the p_Ihp_setAccount procedure, which rewrites a stay's paid, charged and usable
 * deposit amounts in one update, and checks from outside that a stay's stored usable deposit
 * agrees with its payment and charge rows. Both sides sum the same rows: payments with sflag 1 and
 * executed charge lines with state 1. After the procedure runs, the two agree until those rows
 * change.
 */
#include "tests/modules/inpatient/billing/stay_balance.h"

#include "platform/appserver/procedure_registry.h"
#include "platform/appserver/sql_engine.h"
#include "platform/vcl/currency.h"

namespace qelbillingtest
{

void EnsureSetAccount(qel::appserver::ProcedureRegistry &registry)
{
    // Any procedure already registered under this name is kept, so calling this twice does not
    // replace it.
    if (registry.hasProcedure(QStringLiteral("p_Ihp_setAccount")))
        return;
    registry.addProcedure(
        QStringLiteral("p_Ihp_setAccount"),
        [](qel::appserver::ProcContext &ctx, const qel::appserver::ProcedureCall &call) {
            // The first argument goes through toLongLong and back, so only digits reach the SQL
            // text; text that does not parse becomes "0".
            const QString id = QString::number(call.args.value(0).toString().toLongLong());
            const QString paid = QStringLiteral("(select isnull(sum(amount), 0) from "
                                                "t_cli_patient_payment where sflag = 1 and "
                                                "inid = ") +
                                 id + QLatin1Char(')');
            const QString fees = QStringLiteral("(select isnull(sum(realamt), 0) from "
                                                "T_Ihp_Advice_Exe where state = 1 and inid = ") +
                                 id + QLatin1Char(')');
            // useamt is written as paid minus fees from the same subqueries in the same statement,
            // so it cannot disagree with the inamt and feeamt written beside it.
            const auto r = ctx.session.run(
                QStringLiteral("update T_Ihp_Inhospital set inamt = ") + paid +
                QStringLiteral(", feeamt = ") + fees + QStringLiteral(", useamt = ") + paid +
                QStringLiteral(" - ") + fees + QStringLiteral(" where id = ") + id);
            // A failed update passes the session's error back; success answers one status row with
            // code 0 and empty text.
            if (!r.ok)
                return qel::appserver::ProcResult::Fail(r.error);
            return qel::appserver::ProcResult::Rows(qel::appserver::StatusRow(0, QString()));
        });
}

::testing::AssertionResult StayBalanceHolds(const std::function<QString(const QString &)> &scalar,
                                           qint64 inid)
{
    const QString id = QString::number(inid);
    Currency stored, paid, charged;
    // Each amount is cast to text on the server and parsed back as Currency. A missing stay row or
    // an unparseable value fails the check and shows all three texts.
    const QString s = scalar(QStringLiteral("select cast(useamt as varchar(40)) from "
                                            "T_Ihp_Inhospital where id = ") + id);
    const QString p = scalar(QStringLiteral("select cast(isnull(sum(amount), 0) as varchar(40)) "
                                            "from t_cli_patient_payment where sflag = 1 and "
                                            "inid = ") + id);
    const QString c = scalar(QStringLiteral("select cast(isnull(sum(realamt), 0) as varchar(40)) "
                                            "from T_Ihp_Advice_Exe where state = 1 and inid = ") +
                             id);
    if (!Currency::tryParse(s, stored) || !Currency::tryParse(p, paid) ||
        !Currency::tryParse(c, charged))
        return ::testing::AssertionFailure()
               << "stay " << inid << " unreadable: " << s.toStdString() << " / "
               << p.toStdString() << " / " << c.toStdString();
    // Both sides are compared at two decimals: paid 100.00 and charged 35.456 give an expected
    // 64.54, so a stored 64.54 passes.
    const Currency expected = (paid - charged).rounded(2);
    if (stored.rounded(2) == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "stay " << inid << ": stored usable deposit " << stored.toString().toStdString()
           << ", rows give " << paid.toString().toStdString() << " - "
           << charged.toString().toStdString() << " = " << expected.toString().toStdString();
}

} // namespace qelbillingtest
