/*
 * Parses and prints exact discount factors and answers the factor for any bill line from one
 * loaded scheme. DiscountFactor::parse turns decimal text into millionths, and toText prints them
 * back without trailing zeros. TqelDiscount::setDiscount runs two queries through m_open: the
 * scheme head, then its detail rows with the highest level first. getDiscountFactor then matches
 * each bill line against those rows in memory. reset returns every answer to 1.0 before each load,
 * so a load that fails part-way still answers 1.0 for every line.
 */
#include "modules/inpatient/billing/shared/discount.h"

#include "core/session/app_para.h"
#include "core/transport/tcp_client.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"

#include <optional>

namespace
{

// Accepts only text that is, after trimming, wholly an integer, so an id enters the SQL as a
// printed number; anything else gives nullopt.
std::optional<qint64> discountIdOf(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// A field the recordset lacks reads as empty text.
QString fieldText(TADOQuery &q, const char *name)
{
    TField *f = q.FieldByName(QString::fromLatin1(name));
    return f ? f->AsString() : QString();
}

} // namespace

bool DiscountFactor::parse(const QString &text, DiscountFactor &out)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    // Example: " -0.85" gives negative, whole "0" and frac "85", which becomes 850000 and is
    // stored as -850000; "1." gives whole "1", empty frac, and 1000000.
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    // A lone sign, a lone "." or empty text fails here. At most 12 whole digits keep whole * 10^6
    // below 10^18, inside qint64.
    if ((whole.isEmpty() && frac.isEmpty()) || whole.size() > 12)
        return false;
    // isDigit also accepts digits of other scripts, so the comparison with '9' keeps only ASCII
    // 0-9. A second dot, a sign or a space in the middle fails here too.
    for (const QChar c : whole + frac)
        if (!c.isDigit() || c.unicode() > '9')
            return false;
    // Example "0.8512345": the seventh decimal is 5, so frac keeps "851234" and v becomes 851235.
    // With "0.9999995", 999999 + 1 carries into 1000000.
    const bool roundUp = frac.size() > 6 && frac.at(6) >= QLatin1Char('5');
    frac = frac.left(6).leftJustified(6, QLatin1Char('0'));
    qint64 v = (whole.isEmpty() ? 0 : whole.toLongLong()) * 1000000 + frac.toLongLong();
    if (roundUp)
        ++v;
    out.millionths = negative ? -v : v;
    return true;
}

QString DiscountFactor::toText() const
{
    // The magnitude is printed first and the sign is put back last. 850000 gives "0" and "850000",
    // trimmed to "0.85"; 1000000 gives "1"; -500000 gives "-0.5".
    const qint64 a = millionths < 0 ? -millionths : millionths;
    QString s = QString::number(a / 1000000);
    QString frac = QStringLiteral("%1").arg(a % 1000000, 6, 10, QLatin1Char('0'));
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (!frac.isEmpty())
        s += QLatin1Char('.') + frac;
    return millionths < 0 ? QLatin1Char('-') + s : s;
}

TqelDiscount::TqelDiscount(TOpen open) : m_open(std::move(open))
{
    // An empty open function is replaced by one that queries the host's TCP client. Without a
    // client every query fails, and the scheme keeps answering 1.0.
    if (!m_open)
        m_open = [](const QString &sql, TADOQuery *query) {
            TAppPara *para = GetAppPara();
            TkivTCPClient *client = para ? para->ATCPClient.data() : nullptr;
            return client && client->OpenSQL(sql, query, QString(), false);
        };
    reset();
}

void TqelDiscount::reset()
{
    m_type = -1;
    m_discountID.clear();
    m_discountName.clear();
    m_discount = 1.0;
    m_discountFactor = DiscountFactor();
    m_LengthDiscount = 0;
    m_DiscountSeq = TDiscountSeq(1);
}

bool TqelDiscount::setDiscount(const QString &discountId, bool /*isUser*/)
{
    // reset comes first, so every early return below leaves the object answering 1.0.
    reset();
    const std::optional<qint64> id = discountIdOf(discountId);
    if (!id)
        return false;
    // Only a scheme in use and valid now: a stopped or expired scheme charges in full.
    TADOQuery head;
    if (!m_open(QStringLiteral("select id,type,name from t_cli_discount where id=") +
                    QString::number(*id) +
                    QStringLiteral(" and state=0 and startdatetime<=getdate() and "
                                   "enddatetime>getdate()"),
                &head) ||
        head.IsEmpty())
        return false;
    bool ok = false;
    const int type = fieldText(head, "type").trimmed().toInt(&ok);
    // An unreadable type becomes -1, which getDiscountFactor answers with 1.0 for every line.
    m_type = ok ? type : -1;
    m_discountName = fieldText(head, "name");
    m_discountID = fieldText(head, "id");
    TADOQuery rows;
    if (!m_open(QStringLiteral(" select itemid,discount,level  from t_cli_discount_detail  "
                               "where discountid=") +
                    QString::number(*id) + QStringLiteral(" order by level desc"),
                &rows))
        return false;
    m_LengthDiscount = rows.RecordCount();
    if (m_LengthDiscount <= 0)
        return false;
    // The detail rows replace the single default row that reset put into the sequence; if this
    // point is never reached, that row has level 0 and matches no line.
    m_DiscountSeq.clear();
    // Rows arrive highest level first. An unreadable discount becomes 1.0 and an unreadable level
    // becomes 1. A level outside 1..3 gets TypeFlag qelDisFree and is never matched.
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TDiscount d;
        d.FeeId = fieldText(rows, "itemid");
        if (!DiscountFactor::parse(fieldText(rows, "discount"), d.factor))
            d.factor = DiscountFactor();
        d.Discount = d.factor.toDouble();
        bool levelOk = false;
        d.level = fieldText(rows, "level").trimmed().toInt(&levelOk);
        if (!levelOk)
            d.level = 1;
        d.TypeFlag = d.level >= 1 && d.level <= 3 ? TqelDisCountType(d.level) : qelDisFree;
        m_DiscountSeq.push_back(d);
    }
    // The first row, with the highest level, supplies the single factor that a type 0 (whole bill)
    // scheme applies to every line.
    m_discountFactor = m_DiscountSeq.first().factor;
    m_discount = m_discountFactor.toDouble();
    return true;
}

DiscountFactor TqelDiscount::getDiscountFactor(const QString &feeClassid, const QString &feeId,
                                               TqelDisCountType iType) const
{
    // Type 0 charges every line by one factor; -1, meaning nothing usable was loaded, charges by
    // 1.0.
    if (m_type == 0)
        return m_discountFactor;
    if (m_type == -1)
        return DiscountFactor();
    // Any other type: the first matching row in level-descending order wins, so a level 3 row for
    // the line's item overrides a level 1 row for its fee class. Example: a drug line of class A
    // with feeId X, rows (2, X, 0.9) and (1, A, 0.8), gets 0.9. No match gives 1.0.
    for (const TDiscount &d : m_DiscountSeq) {
        const bool match = (d.level == 1 && d.FeeId == feeClassid) ||
                           (d.level == 2 && iType == qelDisDrug && d.FeeId == feeId) ||
                           (d.level == 3 && iType == qelDisFeeDetail && d.FeeId == feeId);
        if (match)
            return d.factor;
    }
    return DiscountFactor();
}

double TqelDiscount::getDiscount(const QString &feeClassid, const QString &feeId,
                                 TqelDisCountType iType) const
{
    return getDiscountFactor(feeClassid, feeId, iType).toDouble();
}
