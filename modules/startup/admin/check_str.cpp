/*
 * Checks a typed value against a column's data type and length before it is written. GetCheckKind
 * maps the type name to number, date, date-time or text. CheckValueByKind answers an error text
 * naming the value in 【】, or empty when the value passes. Numbers must be finite and below 10 to
 * the power of the length. Dates must have the right shape, parse, and lie after now minus the
 * length in years. Text must fit the length in ANSI bytes.
 */
#include "modules/startup/admin/check_str.h"

#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/sysutils.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace qel::startup
{

TCheckKind GetCheckKind(const QString &dataType)
{
    const QString type = dataType.toLower();
    // Wrapping matches whole type names: "int" becomes ",int(", which the list holds, while
    // "bigint" becomes ",bigint(", which it does not. "decimal" anywhere in the type matches
    // directly.
    const QString wrapped = QLatin1Char(',') + type + QLatin1Char('(');
    if (type.contains(QLatin1String("decimal")) ||
        QStringLiteral(",money(,int(,tinyint(,smallint(,decimal").contains(wrapped))
        return TCheckKind::Number;
    // Only the exact names select the date kinds; "smalldatetime" falls through to text.
    if (type == QLatin1String("date"))
        return TCheckKind::Date;
    if (type == QLatin1String("datetime"))
        return TCheckKind::DateTime;
    return TCheckKind::Text;
}

namespace
{
QString quotedValue(const QString &value)
{
    return QStringLiteral("【") + value + QStringLiteral("】");
}

// The oldest accepted instant: now minus the limit in years (a limit past the calendar's
// start clamps to it).
QDateTime oldestAccepted(int years)
{
    const QDateTime now = NowQ();
    // The upper clamp keeps the subtraction from going before year 1; a negative limit moves the
    // oldest instant into the future.
    const int y = std::clamp(years, -9999, now.date().year() - 1);
    return now.addYears(-y);
}

QString checkDate(const QString &value, bool withTime, int iLength)
{
    // A date first; a time of day alone is no date here.
    static const QRegularExpression datePart(QStringLiteral(R"(^\s*\d{4}[-/]\d{1,2}[-/]\d{1,2})"));
    static const QRegularExpression dateOnly(
        QStringLiteral(R"(^\s*\d{4}[-/]\d{1,2}[-/]\d{1,2}\s*$)"));
    TDateTime dt;
    // With time, the date must start the value and the rest is left to TryStrToDateTime; without
    // time, nothing may follow the date. A time of day alone fails both.
    const bool shaped = (withTime ? datePart : dateOnly).match(value).hasMatch();
    if (!shaped || !TryStrToDateTime(value, dt))
        return quotedValue(value) +
               (withTime ? QStringLiteral("不是一个有效的日期格式,请按 2013-10-10 23:59:59 格式输入")
                         : QStringLiteral("不是一个有效的日期格式,请按 2013-10-10格式输入"));
    const QDateTime limit = oldestAccepted(iLength);
    // The value must be strictly later than the limit; a value equal to it fails.
    if (!(DateTimeToQDateTime(dt) > limit))
        return quotedValue(value) + QStringLiteral("时间不能超过") +
               limit.toString(QStringLiteral("yyyy-MM-dd"));
    return QString();
}
} // namespace

namespace
{
bool isAscii(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}
} // namespace

QString CheckValueByKind(const QString &value, TCheckKind kind, int iLength)
{
    // The value as the database gets it: in the ANSI code page (plain ASCII is the same).
    // Made only where it is read: a text within its length needs no copy.
    const bool ascii = isAscii(value);
    // Non-ASCII text is encoded and decoded again, so the message shows the value as that round
    // trip gives it back.
    const auto asAnsi = [&] { return ascii ? value : qel::ansi::decode(qel::ansi::encode(value)); };
    switch (kind) {
    case TCheckKind::Number: {
        const QString ansi = asAnsi();
        double v = 0;
        if (!TryStrToFloat(ansi, v) || !std::isfinite(v))
            return quotedValue(ansi) + QStringLiteral("不是一个有效的数字");
        // A length of 3 gives a limit of 1000, so 999.5 passes and 1000 fails; negative numbers
        // always pass. The clamp keeps pow finite.
        const double limit = std::pow(10.0, std::clamp(iLength, 0, 300));
        if (v >= limit)
            return quotedValue(ansi) + QStringLiteral("数字不能超过") +
                   QString::number(limit, 'f', 0);
        return QString();
    }
    case TCheckKind::DateTime:
        return checkDate(asAnsi(), true, iLength);
    case TCheckKind::Date:
        return checkDate(asAnsi(), false, iLength);
    case TCheckKind::Text:
        // The length counts ANSI bytes, so a character outside ASCII may count as more than one. A
        // length below 1 turns the check off.
        if (iLength >= 1 && (ascii ? value.size() : qel::ansi::byteLength(value)) > iLength)
            return quotedValue(asAnsi()) + QStringLiteral("长度不能超过") +
                   QString::number(iLength) + QStringLiteral("位");
        return QString();
    }
    // Reached only for a kind outside the four handled above.
    return QString();
}

QString CheckStrByType(const QString &value, int iLength, const QString &dataType)
{
    return CheckValueByKind(value, GetCheckKind(dataType), iLength);
}

} // namespace qel::startup
