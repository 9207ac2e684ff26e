#include "tests/support/money_invariant.h"

#include "core/text/text_utils.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/currency.h"

namespace qeltest
{

namespace
{
bool openInvariantRows(TkivTCPClient &client, const QString &sql, TADOQuery &q, std::string &why)
{
    if (client.OpenSQL && client.OpenSQL(sql, &q, QString(), false))
        return true;
    why = "query failed: " + client.LastError().toStdString();
    return false;
}

Currency moneyField(const TADOQuery &q, const char *name)
{
    TField *f = q.FieldByName(QString::fromLatin1(name));
    Currency c;
    if (f && !f->IsNull())
        Currency::tryParse(f->AsString().trimmed(), c);
    return c;
}
} // namespace

std::string MoneyInvariantBroken(TkivTCPClient &client, const QStringList &cards)
{
    for (const QString &card : cards) {
        const QString quoted = SqlQuoted(card);
        std::string why;
        TADOQuery row;
        if (!openInvariantRows(client,
                               QStringLiteral("select cashmt, CardClassID from T_Bas_Card "
                                              "where cardno = ") +
                                   quoted,
                               row, why))
            return why;
        if (row.IsEmpty())
            return "card " + card.toStdString() + ": no card row";
        const Currency cash = moneyField(row, "cashmt");
        const QString cardClass = row.FieldByName(QStringLiteral("CardClassID"))->AsString();
        TADOQuery journal;
        if (!openInvariantRows(
                client,
                QStringLiteral("select sum(case when type = 0 then amount when type = 1 then "
                               "-amount when type = 2 and payflag = '3' then -amount else 0 end) "
                               "total from t_cli_patient_payment where payflag <> '9' and "
                               "cardno = ") +
                    quoted,
                journal, why))
            return why;
        const Currency total = moneyField(journal, "total");
        if (total != cash)
            return "card " + card.toStdString() + ": cashmt " + cash.toString().toStdString() +
                   " but journal " + total.toString().toStdString();
        if (cardClass.trimmed() == u"1")
            continue;
        TADOQuery members;
        if (!openInvariantRows(client,
                               QStringLiteral("select id, cliamt from t_cli_patient where "
                                              "cardno = ") +
                                   quoted,
                               members, why))
            return why;
        for (members.First(); !members.Eof(); members.Next())
            if (moneyField(members, "cliamt") != cash)
                return "card " + card.toStdString() + ": patient " +
                       members.FieldByName(QStringLiteral("id"))->AsString().toStdString() +
                       " cliamt " + moneyField(members, "cliamt").toString().toStdString() +
                       " but card cashmt " + cash.toString().toStdString();
    }
    return {};
}

} // namespace qeltest
