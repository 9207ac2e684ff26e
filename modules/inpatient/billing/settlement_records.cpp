/*
 * Computes a settlement's figures and builds the SQL text its transaction sends: the amount due
 * under the cash rounding, the change text, the check and cash fill of the payment rows, and the
 * inserts, updates, guards and procedure calls. Every id goes through settleId first. A builder
 * answers an empty text, an empty list or false when an id does not parse, so callers must treat
 * an empty result as a refusal and not send it. Updates that must hit exactly one row are each
 * followed by a RowsGuardStatement(1, ...) check in the same list.
 */
#include "modules/inpatient/billing/settlement_records.h"

#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "modules/inpatient/billing/charge_lines.h"
#include "modules/inpatient/registration/guarded_write.h"

namespace qel::inpatient
{

namespace
{
// Re-renders the id RowId parsed as its own decimal number, so only digits reach a statement; an
// empty result marks an id that did not parse.
QString settleId(const QString &text)
{
    const auto id = RowId(text);
    return id ? QString::number(*id) : QString();
}
} // namespace

QString ReceiptTemplate(const QString &format)
{
    // Only "1" after trimming picks IhpOutPrint; an empty format or any other text falls to
    // IhpOutPrint2.
    return format.trimmed() == QLatin1String("1") ? QStringLiteral("IhpOutPrint")
                                                  : QStringLiteral("IhpOutPrint2");
}

SettlementDue ComputeSettlementDue(const SettlementFigures &f, const QString &mode,
                                   const QString &direction)
{
    SettlementDue d;
    // The patient's exact part: fees 1000.00, discount 50.00 and insured 600.00 give 350.00.
    const Currency exact = f.fees - f.discount - f.insured;
    QString zero;
    // The rounding works on the text form of the amount; zero is passed only because the call
    // takes it, and its value is not read here.
    const QString rounded = TDM::CashAmtDisposeBy(exact.toString(), mode, direction, zero);
    Currency r;
    // An unknown mode rounds nothing; what cannot be read stays as it is, to the cent.
    if (rounded.isEmpty() || !Currency::tryParse(rounded, r))
        r = exact;
    // The rows are whole cents: anything finer is rounding-off too.
    r = r.rounded(2);
    // Worked numbers: exact 350.37 rounded to 350.00 gives roundOff 0.37; with deposits 300.00 and
    // nothing settled the due is 50.00. A rounding upward makes roundOff negative.
    d.paid = r;
    d.roundOff = exact - r;
    d.due = r - f.deposits - f.settled;
    return d;
}

QString ChangeText(Currency cash, Currency due)
{
    const Currency change = cash - due;
    // The magnitude is formatted first and the sign added after, so a negative change never shows
    // its own minus twice.
    const QString text = MoneyText(change < Currency() ? -change : change);
    if (change < Currency())
        return QLatin1Char('-') + text;
    // Cash 100 against due 80 gives "20.00", cash 50 against due 80 gives "-30.00", and cash 0
    // against due -20 gives "-20.00" (a refund); a zero change never carries a sign.
    return due < Currency() && change != Currency() ? QLatin1Char('-') + text : text;
}

bool PayRowsMatchDue(const QList<PayRow> &rows, Currency due)
{
    Currency sum;
    for (const PayRow &r : rows)
        sum += r.amount;
    // Exact comparison with no tolerance: rows totalling 49.99 against a due of 50.00 fail.
    return sum == due;
}

std::optional<QPair<int, Currency>> CashFill(const QList<PayRow> &rows, Currency changed,
                                            Currency due)
{
    const QString cash = QString::fromUtf8(kSettleCashName);
    QString text;
    // Rows 现金 and 微信 give "现金1|微信2|"; the number after the name is the one-based row index.
    for (int i = 0; i < rows.size(); ++i)
        text += rows.at(i).name + QString::number(i + 1) + QLatin1Char('|');
    // A substring match on the joined text, so the first row whose name contains 现金 is the one
    // found.
    const qsizetype at = text.indexOf(cash);
    if (at < 0)
        return std::nullopt;
    // Exactly one character after the name is read as the row number, then made zero-based.
    const int row = text.mid(at + cash.size(), 1).toInt() - 1;
    if (row < 0 || row >= rows.size())
        return std::nullopt;
    const Currency absChanged = changed < Currency() ? -changed : changed;
    const Currency absDue = due < Currency() ? -due : due;
    // The changed amount may not exceed the due in absolute value; a refund due of -80 allows a
    // change up to 80.
    if (absChanged > absDue)
        return std::nullopt;
    // The rest leaves out every row whose name contains 现金, the chosen one included: due 500.00
    // with a 微信 row of 200.00 gives 300.00.
    Currency rest = due;
    for (int i = 0; i < rows.size(); ++i)
        if (i != row && !rows.at(i).name.contains(cash))
            rest -= rows.at(i).amount;
    return QPair<int, Currency>(row, rest);
}

QString BalanceRecordInsert(const BalanceRecord &r)
{
    const QString id = settleId(r.id), inid = settleId(r.inid), patient = settleId(r.patientid);
    // The code must be non-blank as well as the three ids numeric, or nothing is inserted.
    if (id.isEmpty() || inid.isEmpty() || patient.isEmpty() || r.code.trimmed().isEmpty())
        return QString();
    TResSql res;
    res.setTable(QStringLiteral("T_Ihp_Balance"), QString(), true);
    res.AddParam(QStringLiteral("id"), id, qelStrQuoted);
    res.AddParam(QStringLiteral("patientid"), patient, qelStrQuoted);
    res.AddParam(QStringLiteral("inid"), inid, qelStrQuoted);
    res.AddParam(QStringLiteral("code"), r.code, qelStrQuoted);
    // A new settlement record always starts in state 0; calculateamt carries the rounding-off.
    res.AddParam(QStringLiteral("state"), QStringLiteral("0"), qelStrQuoted);
    res.AddParam(QStringLiteral("type"), QString::number(r.type), qelStrQuoted);
    res.AddParam(QStringLiteral("balancedeposit"), r.deposit.toString(), qelStrQuoted);
    res.AddParam(QStringLiteral("balancefees"), r.fees.toString(), qelStrQuoted);
    res.AddParam(QStringLiteral("calculateamt"), r.roundOff.toString(), qelStrQuoted);
    res.AddParam(QStringLiteral("balancetime"), r.balancetime, qelStrQuoted);
    res.AddParam(QStringLiteral("opterid"), r.opterid, qelStrQuoted);
    res.AddParam(QStringLiteral("optdate"), r.optdate, qelStrQuoted);
    return res.getInsert(false);
}

bool SetPaymentColumns(TResSql &res, const PaymentRow &r)
{
    const QString id = settleId(r.id), inid = settleId(r.inid), patient = settleId(r.patientid);
    if (id.isEmpty() || inid.isEmpty() || patient.isEmpty() || r.code.trimmed().isEmpty())
        return false;
    res.setTable(QStringLiteral("t_cli_patient_payment"), QString(), true);
    res.AddParam(QStringLiteral("id"), id, qelStrQuoted);
    res.AddParam(QStringLiteral("patientid"), patient, qelStrQuoted);
    res.AddParam(QStringLiteral("sflag"), QStringLiteral("1"), qelStrQuoted);
    res.AddParam(QStringLiteral("inid"), inid, qelStrQuoted);
    res.AddParam(QStringLiteral("code"), r.code, qelStrQuoted);
    res.AddParam(QStringLiteral("type"), r.type, qelStrQuoted);
    // An unparsable signed unit is left out instead of refusing the row.
    const QString unit = settleId(r.signedunitid);
    if (!unit.isEmpty())
        res.AddParam(QStringLiteral("signedunitid"), unit, qelStrQuoted);
    res.AddParam(QStringLiteral("checkoutid"), QStringLiteral("0"), qelStrQuoted);
    res.AddParam(QStringLiteral("opterid"), r.opterid, qelStrQuoted);
    res.AddParam(QStringLiteral("optdate"), r.optdate, qelStrQuoted);
    res.AddParam(QStringLiteral("memo"), QString(), qelStrQuoted);
    return true;
}

QString CheckBalanceCall(const QString &inid, const QString &time, int mode)
{
    const QString id = settleId(inid);
    if (id.isEmpty())
        return QString();
    // Mode 1 sends ", 0"; any other mode, including 0 or 3, sends ", 1".
    return QStringLiteral("exec p_Ihp_CheckBalance ") + id + QLatin1Char(',') + SqlQuoted(time) +
           (mode == 1 ? QStringLiteral(", 0") : QStringLiteral(", 1"));
}

QString OutCheckCall(const QString &outTime, const QString &inid)
{
    const QString id = settleId(inid);
    if (id.isEmpty())
        return QString();
    return QStringLiteral("exec p_Ihp_OutCheck ") + SqlQuoted(outTime) + QLatin1Char(',') + id;
}

QString IntegralCall(const QString &patientid, Currency inamt)
{
    const QString id = settleId(patientid);
    if (id.isEmpty())
        return QString();
    // The amount goes in unquoted as the money type's text; 2 and the label are fixed for every
    // call.
    return QStringLiteral(" exec P_BAS_Integral ") + id + QLatin1Char(',') + inamt.toString() +
           QStringLiteral(",2,'住院结账' ");
}

QString BalanceGuardStatement(const QString &inid, const QString &lastTime)
{
    const QString id = settleId(inid);
    if (id.isEmpty())
        return QString();
    // The time is trimmed so surrounding spaces in the loaded text cannot make an unchanged
    // settlement time look changed.
    return QStringLiteral("exec p_Ihp_BalanceGuard ") + id + QLatin1Char(',') +
           SqlQuoted(lastTime.trimmed());
}

QStringList CloseStayStatements(const QString &inid, Currency roundOff, Currency cash,
                                Currency change, const QString &outTime)
{
    const QString id = settleId(inid);
    if (id.isEmpty())
        return {};
    // The state condition lets a stay already closed (state 4) match no row, which the following
    // guard turns into a refusal with its message.
    return {QStringLiteral("update T_Ihp_Inhospital set calculateamt=") + roundOff.toString() +
                QStringLiteral(",checkamt=") + MoneyText(cash) + QStringLiteral(",outamt=") +
                MoneyText(change) + QStringLiteral(",state=4,outdate=") + SqlQuoted(outTime) +
                QStringLiteral(",isHavedOut='0' where id=") + id +
                QStringLiteral(" and state in (1, 2)"),
            RowsGuardStatement(1, QStringLiteral("请确认该病人是否已经出院"))};
}

QString FreeBedStatement(const QString &bedid, const QString &inid)
{
    const QString bed = settleId(bedid), id = settleId(inid);
    if (bed.isEmpty() || id.isEmpty())
        return QString();
    // Touches the bed only while it is occupied by this very stay; otherwise no row changes, and
    // no guard follows, so that case does not refuse.
    return QStringLiteral("update T_Ihp_Bed set state=0,inid=null where id=") + bed +
           QStringLiteral(" and inid = ") + id + QStringLiteral(" and state = 1");
}

QString PatientTypeStatement(const QString &inid, const QString &patientType)
{
    // The patient type must parse as an integer too, although it is written quoted.
    const QString id = settleId(inid), type = settleId(patientType);
    if (id.isEmpty() || type.isEmpty())
        return QString();
    return QStringLiteral("update T_Ihp_Inhospital set patienttype=") + SqlQuoted(type) +
           QStringLiteral(" where id=") + id;
}

QString InvoiceNoStatement(const QString &inid, const QString &invoiceNo)
{
    const QString id = settleId(inid);
    if (id.isEmpty())
        return QString();
    // The invoice number is not parsed, only quoted, so any text is accepted.
    return QStringLiteral("update T_Ihp_Inhospital set InvoiceNo=") + SqlQuoted(invoiceNo) +
           QStringLiteral(" where id=") + id;
}

Currency ArrearsTotal(const QList<ArrearsRow> &rows)
{
    Currency sum;
    for (const ArrearsRow &r : rows)
        sum += r.amount;
    return sum;
}

QStringList MarkArrearsStatements(const QString &inid, const QList<ArrearsRow> &rows)
{
    const QString stay = settleId(inid);
    if (stay.isEmpty())
        return {};
    QStringList out;
    // An empty row list yields an empty list, the same answer a bad stay id gives.
    for (const ArrearsRow &r : rows) {
        const QString id = settleId(r.id);
        // One unparsable row id drops every statement already built.
        if (id.isEmpty())
            return {};
        // Matching on arramt as read makes an amount changed since opening hit no row, which the
        // paired guard refuses.
        out << QStringLiteral("update t_cli_arrearage set cyjz=1 where id=") + id +
                   QStringLiteral(" and recipeid=") + stay +
                   QStringLiteral(" and rrtype=2 and state=1 and cyjz=0 and arramt=") +
                   r.amount.toString()
            << RowsGuardStatement(1, QStringLiteral("欠款信息已变动，请重新打开结账"));
    }
    return out;
}

QString InsuranceLogInsert(const QString &id, const QString &inid, const QString &memo,
                           const QString &opterid)
{
    const QString key = settleId(id), stay = settleId(inid), opter = settleId(opterid);
    if (key.isEmpty() || stay.isEmpty() || opter.isEmpty())
        return QString();
    // The type is fixed at 9, the digest is written empty and optdate comes from the server clock.
    return QStringLiteral("insert into t_Ihp_Inchange_Log(id, inid, type, memo, digest, opterid, "
                          "optdate) values (") +
           key + QLatin1Char(',') + stay + QStringLiteral(", 9, ") + SqlQuoted(memo) +
           QStringLiteral(", '', ") + opter + QStringLiteral(", getdate())");
}

} // namespace qel::inpatient
