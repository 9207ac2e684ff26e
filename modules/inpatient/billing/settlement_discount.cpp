/*
 * Computes discount rates and amounts for a stay's charge lines, and builds the SQL batches that
 * confirm, cancel and reprice them. Rates are exact fractions num/den kept in raw Currency units.
 * sdMulDiv does the 128-bit multiply-divide behind the rate text and the rounding of amounts to
 * the cent. Each write batch starts with the stay guard and the charge-lines guard built from a
 * snapshot the caller took earlier. It ends with the stock-record follow-up and the account call,
 * and returns an empty list when any input row does not parse.
 */
#include "modules/inpatient/billing/settlement_discount.h"

#include "core/text/text_utils.h"
#include "modules/inpatient/billing/charge_lines.h"
#include "modules/inpatient/registration/guarded_write.h"

#include <QRegularExpression>

namespace qel::inpatient
{

namespace
{
// a * b / c rounded half away from zero, in 128 bits.
qint64 sdMulDiv(qint64 a, qint64 b, qint64 c)
{
    // A zero divisor yields 0 instead of trapping.
    if (c == 0)
        return 0;
    __int128 p = static_cast<__int128>(a) * b;
    const bool neg = (p < 0) != (c < 0);
    __int128 ap = p < 0 ? -p : p;
    const __int128 ac = c < 0 ? -static_cast<__int128>(c) : c;
    // This computes floor(|p|/|c| + 1/2). For example, 5*1/2 gives (10+2)/4 = 3 and -5*1/2 gives
    // -3, so halves round away from zero.
    __int128 q = (ap * 2 + ac) / (ac * 2);
    return static_cast<qint64>(neg ? -q : q);
}

std::optional<Currency> sdMoney(const QString &text)
{
    Currency c;
    if (!Currency::tryParse(text.trimmed(), c))
        return std::nullopt;
    return c;
}

QString sdRateText(qint64 num, qint64 den)
{
    // With four decimals per unit, num 9 and den 10 give raw 9000, shown as "0.9000"; a negative
    // rate keeps its sign in front.
    const qint64 raw = sdMulDiv(num, Currency::Scale, den);
    const qint64 a = raw < 0 ? -raw : raw;
    return (raw < 0 ? QStringLiteral("-") : QString()) + QString::number(a / Currency::Scale) +
           QLatin1Char('.') + QStringLiteral("%1").arg(a % Currency::Scale, 4, 10, QLatin1Char('0'));
}

const QString kSdOne = QStringLiteral("1.0000");
} // namespace

DiscountRate DiscountRate::fromAmounts(Currency full, Currency discount)
{
    if (full == Currency())
        return {};
    // The rate is the paid share: full 100.00 with discount 10.00 gives 90.00/100.00, which shows
    // as "0.9000".
    return {full.raw() - discount.raw(), full.raw()};
}

DiscountRate DiscountRate::ratio(Currency part, Currency whole)
{
    // A zero whole is replaced by one unit, so the ratio reads as the part's own value rather than
    // dividing by zero.
    return {part.raw(), whole == Currency() ? Currency::Scale : whole.raw()};
}

std::optional<DiscountRate> DiscountRate::parse(const QString &text)
{
    // Up to six integer digits and eight decimals, at most 14 digits in all, so the numerator
    // always fits in qint64.
    static const QRegularExpression kDecimal(QStringLiteral("^\\d{0,6}(\\.\\d{0,8})?$"));
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String(".") || !kDecimal.match(t).hasMatch())
        return std::nullopt;
    const int dot = t.indexOf(QLatin1Char('.'));
    const QString decimals = dot < 0 ? QString() : t.mid(dot + 1);
    qint64 den = 1;
    for (int i = 0; i < decimals.size(); ++i)
        den *= 10;
    const QString digits = (dot < 0 ? t : t.left(dot)) + decimals;
    // The decimal point is dropped and den counts the decimals: "0.85" gives 85/100, ".5" gives
    // 5/10 and "5." gives 5/1.
    return DiscountRate{digits.isEmpty() ? 0 : digits.toLongLong(), den};
}

Currency DiscountRate::apply(Currency full) const
{
    // To the cent: the grids and the lines carry two decimals.
    return Currency::fromRaw(sdMulDiv(full.raw(), num, den * 100) * 100);
}

QString DiscountRate::text() const
{
    return sdRateText(num, den);
}

DiscountEdit EditDiscountRate(Currency full, const QString &rateText)
{
    DiscountEdit e;
    // A zero amount returns an unchanged edit, so the caller leaves the row alone.
    if (full == Currency())
        return e;
    e.changed = true;
    const auto r = DiscountRate::parse(rateText);
    const bool aboveOne = r && static_cast<__int128>(r->num) > static_cast<__int128>(r->den);
    // An unparseable rate, a rate above one or exactly "0" falls back to full price at rate
    // "1.0000"; other zero spellings such as "0.0" are applied as given.
    if (!r || aboveOne || rateText.trimmed() == QLatin1String("0")) {
        e.rate = kSdOne;
        e.discount = QStringLiteral("0");
        e.real = MoneyText(full);
        return e;
    }
    // Rate "0.9" on 50.00 gives real 45.00 and discount 5.00; the rate is kept as typed.
    const Currency real = r->apply(full);
    e.rate = rateText.trimmed();
    e.discount = MoneyText(full - real);
    e.real = MoneyText(real);
    return e;
}

DiscountEdit EditDiscountAmount(Currency full, const QString &amountText)
{
    DiscountEdit e;
    if (full == Currency())
        return e;
    e.changed = true;
    e.rate = QStringLiteral("1.00");
    const auto d = sdMoney(amountText);
    const Currency absFull = full < Currency() ? -full : full;
    // The amount must be above zero and at most the absolute full amount, otherwise the line stays
    // at full price with rate "1.00".
    const bool usable = d && *d != Currency() && *d > Currency() && *d <= absFull;
    if (!usable) {
        e.discount = QStringLiteral("0");
        e.real = MoneyText(full);
        return e;
    }
    // The discount takes the sign of the full amount: full -20.00 with 5 gives discount -5.00,
    // real -15.00 and rate -15/-20, shown as "0.7500".
    const Currency discount = full < Currency() ? -*d : *d;
    e.rate = DiscountRate::fromAmounts(full, discount).text();
    e.discount = MoneyText(discount);
    e.real = MoneyText(full - discount);
    return e;
}

int RectifyRow(const QStringList &rowIds, const QString &firstOpenLineId)
{
    if (rowIds.isEmpty())
        return -1;
    if (!firstOpenLineId.trimmed().isEmpty())
        for (int i = 0; i < rowIds.size(); ++i)
            if (rowIds.at(i).trimmed() == firstOpenLineId.trimmed())
                return i;
    // With no match, or no line id given, the last row is chosen.
    return int(rowIds.size()) - 1;
}

QString RectifyLineQuery(qint64 inid)
{
    const QString id = QString::number(inid);
    // Lists the stay's top lines (ownerid 0) whose own quantity plus the summed quantity of their
    // state-1 child lines is still above zero, ordered by id.
    return QStringLiteral("select  ex.id,ex.qt,rex.qt from T_Ihp_Advice_Exe ex   left join "
                          "(select ownerid,sum(qt) qt from T_Ihp_Advice_Exe  where state =1 and "
                          "ownerid<>0 and  inid= ") +
           id +
           QStringLiteral(" group by ownerid) rex on rex.ownerid= ex.id  where state =1 and "
                          "ex.ownerid=0  and ex.qt+isnull(rex.qt,0)>0  and ex.inid= ") +
           id + QStringLiteral(" order by ex.id");
}

QString ChargeLinesSnapshotQuery(qint64 inid)
{
    return QStringLiteral("select count(*) cnt, cast(isnull(sum(rtamt), 0) as varchar(40)) "
                          "total from T_Ihp_Advice_Exe where state = 1 and inid = ") +
           QString::number(inid);
}

QString ChargeLinesGuardStatement(qint64 inid, const ChargeLinesSnapshot &s)
{
    // The count and the total text come from the snapshot query above and are passed in that order
    // after the stay id.
    return QStringLiteral("exec p_Ihp_ChargeLinesGuard ") + QString::number(inid) +
           QLatin1Char(',') + QString::number(s.count) + QStringLiteral(",'") +
           s.total.toString() + QLatin1Char('\'');
}

namespace
{
QStringList sdGuards(qint64 inid, const ChargeLinesSnapshot &s)
{
    // Every batch starts with these two statements, before any change.
    return {StayGuardStatement(QString::number(inid), 2), ChargeLinesGuardStatement(inid, s)};
}

QString sdStockFollows(const QString &id, bool back)
{
    // For type-1 stock records tied to the stay's lines, this sets the real amount to quantity
    // times price times the line's ratio. That ratio is realamt over rtamt when confirming, and
    // rtamt over rtamt when cancelling.
    return QStringLiteral("UPDATE a SET a.realamt = (a.qt*uprice)*b.zk,a.discount = b.discount  "
                          "FROM t_cli_clin_outstock_record a,(select id,inid,convert(decimal(30,4)"
                          "  ,dbo.f_Division(") +
           (back ? QStringLiteral("rtamt,rtamt") : QStringLiteral("realamt,rtamt")) +
           QStringLiteral("))zk,discount from T_Ihp_Advice_Exe where inid =") + id +
           QStringLiteral(") b   WHERE a.raid=b.id and b.id is not null and a.type=1 and b.inid =") +
           id;
}

bool sdPlainNumber(const QString &t)
{
    // An optional minus sign, 1 to 12 digits and up to six decimals; anything else goes to the SQL
    // as "0" through sdOptional.
    static const QRegularExpression kNum(QStringLiteral("^-?\\d{1,12}(\\.\\d{1,6})?$"));
    return kNum.match(t.trimmed()).hasMatch();
}

QString sdOptional(const QString &t)
{
    return sdPlainNumber(t) ? t.trimmed() : QStringLiteral("0");
}
} // namespace

QStringList DiscountConfirmStatements(qint64 inid, const ChargeLinesSnapshot &snapshot,
                                      const QList<DiscountRowWrite> &rows, bool bookedLines,
                                      const QString &patientId, const QString &opterId,
                                      const std::function<qint64()> &newKey)
{
    const QString id = QString::number(inid);
    QStringList out = sdGuards(inid, snapshot);
    for (const DiscountRowWrite &r : rows) {
        const auto line = RowId(r.id);
        const auto rate = DiscountRate::parse(r.rate);
        // A single unparseable row id or rate abandons the whole batch, so nothing is written
        // partly.
        if (!line || !rate)
            return {};
        const QString lineId = QString::number(*line);
        if (bookedLines) {
            // In booked mode a row with no discount is left out entirely.
            if (r.discount == Currency())
                continue;
            // The discount is booked as a new sflag-9 line with quantity 0, rtamt 0, realamt equal
            // to minus the discount and disamt equal to the discount. It takes two fresh keys, for
            // id and advexeid, and is dated now.
            out << QStringLiteral("insert into T_Ihp_Advice_Exe(id, advexeid, qt, sflag, uprice, "
                                  "rtamt, realamt, disamt, packingratio, unit, type, feeclassid, "
                                  "itemid, inid, advicedetailid, adviceid, compositionnum, "
                                  "patientid, chargetime, opttime, opterid, state) values (") +
                       QString::number(newKey()) + QLatin1Char(',') + QString::number(newKey()) +
                       QStringLiteral(",0,9,") + r.uprice.toString() + QStringLiteral(",0,") +
                       (-r.discount).toString() + QLatin1Char(',') + r.discount.toString() +
                       QLatin1Char(',') + sdOptional(r.packingratio) + QLatin1Char(',') +
                       SqlQuoted(r.unit) + QLatin1Char(',') + sdOptional(r.type) +
                       QLatin1Char(',') + sdOptional(r.feeclassid) + QLatin1Char(',') +
                       sdOptional(r.itemid) + QLatin1Char(',') + id + QLatin1Char(',') +
                       sdOptional(r.advicedetailid) + QLatin1Char(',') + sdOptional(r.adviceid) +
                       QLatin1Char(',') + sdOptional(r.compositionnum) + QLatin1Char(',') +
                       sdOptional(patientId) + QStringLiteral(",getdate(),getdate(),") +
                       sdOptional(opterId) + QStringLiteral(",1)");
            // The original line keeps its amounts and only records the discount in DutchDisAmt.
            out << QStringLiteral("update T_Ihp_Advice_Exe set DutchDisAmt=") +
                       r.discount.toString() + QStringLiteral(" where id=") + lineId +
                       QStringLiteral(" and inid=") + id;
            continue;
        }
        // Without booking, the line itself carries the discounted real amount, the rate as
        // four-decimal text and the discount.
        out << QStringLiteral("update T_Ihp_Advice_Exe set realamt=") + r.real.toString() +
                   QStringLiteral(", discount=") + rate->text() + QStringLiteral(", disamt=") +
                   r.discount.toString() + QStringLiteral(" where id=") + lineId +
                   QStringLiteral(" and inid=") + id;
    }
    out << sdStockFollows(id, false) << SetAccountCall(id);
    return out;
}

QStringList DiscountCancelStatements(qint64 inid, const ChargeLinesSnapshot &snapshot,
                                     bool deleteBooked)
{
    const QString id = QString::number(inid);
    QStringList out = sdGuards(inid, snapshot);
    // Every line except the sflag-9 bookings goes back to full price with no discount.
    out << QStringLiteral("update T_Ihp_Advice_Exe set realamt=rtamt, discount=1.00, disamt=0,"
                          "DutchDisAmt=0 where sflag <> 9 and inid=") +
               id;
    if (deleteBooked)
        out << QStringLiteral("delete T_Ihp_Advice_Exe where sflag = 9 and inid = ") + id;
    out << sdStockFollows(id, true) << SetAccountCall(id);
    return out;
}

QString DiscountProcCall(qint64 inid, int mode, const QString &opterId, qint64 key)
{
    // Any mode other than 2 is sent as 1.
    return QStringLiteral("exec p_Ihp_Discount ") + QString::number(inid) + QLatin1Char(',') +
           QString::number(mode == 2 ? 2 : 1) + QStringLiteral(" ,") + sdOptional(opterId) +
           QLatin1Char(',') + QString::number(key);
}

QStringList RepriceStatements(qint64 inid, const ChargeLinesSnapshot &snapshot,
                              const QList<RepriceRow> &rows, int *updates)
{
    const QString id = QString::number(inid);
    QStringList out = sdGuards(inid, snapshot);
    int n = 0;
    for (const RepriceRow &r : rows) {
        // Rows whose rdid is "0" are skipped; any other row with a field that does not parse
        // empties the whole batch.
        if (r.rdid.trimmed() == QLatin1String("0"))
            continue;
        const auto line = RowId(r.rdid);
        const auto detail = RowId(r.advicedetailid);
        const auto price = sdMoney(r.reprice);
        const auto qt = sdMoney(r.qt);
        if (!line || !detail || !price || !qt)
            return {};
        // The line amount is price times quantity rounded to two decimals; 2.50 times 3 gives
        // 7.50, written both as rtamt and realamt with the discount reset.
        const Currency amount = (*price * *qt).rounded(2);
        out << QStringLiteral("update T_Ihp_Advice_Exe set uprice=") + price->toString() +
                   QStringLiteral(", rtamt=") + amount.toString() + QStringLiteral(", realamt=") +
                   amount.toString() +
                   QStringLiteral(", discount=1.000000, disamt=0 where  id = ") +
                   QString::number(*line) + QStringLiteral(" and inid = ") + id;
        out << QStringLiteral("update T_Ihp_Advice_Detail set uprice=") + price->toString() +
                   QStringLiteral(" where  id = ") + QString::number(*detail);
        // n counts statements, two per repriced row, not rows.
        n += 2;
    }
    if (updates)
        *updates = n;
    // When nothing was repriced, no batch is returned at all, so the guards never run alone;
    // *updates has already been set to 0.
    if (n == 0)
        return {};
    out << SetAccountCall(id);
    return out;
}

} // namespace qel::inpatient
