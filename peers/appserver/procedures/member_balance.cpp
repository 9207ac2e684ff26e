/*
 * Resolves a member from a patient id, a card number or both, and reads where the member's money
 * and points are held. ReadMemberBalance reads the patient row first and takes the card number
 * from it when none is given. It loads the card row, preferring the one that patient holds, and
 * falls back to the card's holder when no patient was found. MemberBalance is then filled from
 * whichever rows exist, with MemberMoneyCell turning each money cell into a Currency whatever the
 * column type. All queries run on the caller's session, and any failure returns nothing with the
 * error text.
 */
#include "peers/appserver/procedures/member_balance.h"

#include "core/text/text_utils.h"
#include "platform/ado/ado_types.h"
#include "peers/appserver/sql_engine.h"

namespace qel::appserver
{

namespace
{

// Indexes are positions in the select lists below, e.g. patient: id 0, cardno 1, typeid 2, cliamt
// 3, disamt 4, score 5.
QString textCell(const std::vector<QVariant> &row, int col)
{
    return row.at(col).toString().trimmed();
}

} // namespace

Currency MemberMoneyCell(const ResultSet &rs, const std::vector<QVariant> &row, int col)
{
    const QVariant &v = row.at(col);
    if (!v.isValid() || v.isNull())
        return Currency();
    // adCurrency cells already carry the raw scaled integer and are taken as they are; other types
    // are parsed from text, and text that does not parse gives 0.
    if (rs.columns.at(col).type == adCurrency)
        return Currency::fromRaw(v.toLongLong());
    Currency c;
    return Currency::tryParse(v.toString().trimmed(), c) ? c : Currency();
}

std::optional<MemberBalance> ReadMemberBalance(SqlSession &session, const QString &patientId,
                                               const QString &cardNo, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return std::nullopt;
    };
    MemberBalance b;
    ResultSet patient;
    std::vector<QVariant> patientRow;
    const QString patientSql =
        QStringLiteral("select id, cardno, typeid, cliamt, disamt, score from t_cli_patient "
                       "where id = ");
    if (!patientId.trimmed().isEmpty()) {
        bool ok = false;
        // The id is parsed and re-printed with QString::number, so only the number reaches the
        // SQL; "12a" fails with this text.
        const qint64 id = patientId.trimmed().toLongLong(&ok);
        if (!ok)
            return fail(QStringLiteral("病人编号不正确：") + patientId);
        const SqlOutcome p = session.run(patientSql + QString::number(id));
        if (!p.ok)
            return fail(p.error);
        // A valid id with no patient row is not an error here, because the card may still identify
        // the member.
        if (p.rows && !p.rows->rows.empty()) {
            patient = *p.rows;
            patientRow = patient.rows.front();
        }
    }
    QString card = cardNo.trimmed();
    if (card.isEmpty() && !patientRow.empty())
        card = textCell(patientRow, 1);
    ResultSet cardRs;
    std::vector<QVariant> cardRow;
    if (!card.isEmpty()) {
        // The number's card held by this patient first (a number is given to one class).
        const SqlOutcome c = session.run(
            QStringLiteral("select cardno, CardClassID, typeid, cashmt, amount, score, patientid, "
                           "id from T_Bas_Card where cardno = ") +
            SqlQuoted(card) + QStringLiteral(" order by case when patientid = ") +
            SqlQuoted(patientRow.empty() ? QString() : textCell(patientRow, 0)) +
            QStringLiteral(" then 0 else 1 end, id"));
        if (!c.ok)
            return fail(c.error);
        if (c.rows && !c.rows->rows.empty()) {
            cardRs = *c.rows;
            cardRow = cardRs.rows.front();
        }
    }
    // The holder is looked up only when no patient was found and the card names one; a non-numeric
    // holder is skipped without error.
    if (patientRow.empty() && !cardRow.empty() && !textCell(cardRow, 6).isEmpty()) {
        bool ok = false;
        const qint64 holder = textCell(cardRow, 6).toLongLong(&ok);
        if (ok) {
            const SqlOutcome p = session.run(patientSql + QString::number(holder));
            if (!p.ok)
                return fail(p.error);
            if (p.rows && !p.rows->rows.empty()) {
                patient = *p.rows;
                patientRow = patient.rows.front();
            }
        }
    }
    if (patientRow.empty() && cardRow.empty())
        return fail(QStringLiteral("找不到会员：") + (card.isEmpty() ? patientId : card));
    if (!patientRow.empty()) {
        b.patientId = textCell(patientRow, 0);
        b.typeId = textCell(patientRow, 2);
    }
    if (!cardRow.empty()) {
        b.cardNo = textCell(cardRow, 0);
        b.cardClass = textCell(cardRow, 1);
        b.cardRowId = cardRow.at(7).toLongLong();
        // The patient's typeid wins; the card's fills in only when the patient has none.
        if (b.typeId.isEmpty())
            b.typeId = textCell(cardRow, 2);
    }
    // Class "1" keeps money on the card, and any class but "0" keeps points there; so a class "2"
    // card holds points while its money stays on the patient row.
    b.moneyOnCard = !cardRow.empty() && b.cardClass == u"1";
    b.pointsOnCard = !cardRow.empty() && b.cardClass != u"0";
    if (b.moneyOnCard) {
        b.cash = MemberMoneyCell(cardRs, cardRow, 3);
        // The card's amount includes the cash, so gift is the difference: amount 150 and cashmt
        // 100 give gift 50.
        b.gift = MemberMoneyCell(cardRs, cardRow, 4) - b.cash;
    } else if (!patientRow.empty()) {
        b.cash = MemberMoneyCell(patient, patientRow, 3);
        b.gift = MemberMoneyCell(patient, patientRow, 4);
    }
    if (b.pointsOnCard)
        b.points = MemberMoneyCell(cardRs, cardRow, 5);
    else if (!patientRow.empty())
        b.points = MemberMoneyCell(patient, patientRow, 5);
    return b;
}

} // namespace qel::appserver
