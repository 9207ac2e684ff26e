#include "platform/report/report_functions.h"

#include "core/text/text_utils.h"
#include "platform/report/report.h"
#include "platform/report/report_expr.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"
#include "platform/vcl/sysutils.h"

#include <cfenv>
#include <cmath>

namespace
{

const QString numerals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
const QString units = QStringLiteral("万仟佰拾亿仟佰拾万仟佰拾元角分");

QString arg(const QVariantList &args, int i)
{
    return i < args.size() ? frx::ToText(args[i]) : QString();
}

double number(const QString &s)
{
    return StrToFloatDef(s.trimmed(), 0);
}

} // namespace

QString NumToChar(double amount)
{
    if (amount == 0)
        return QStringLiteral("零元整");
    const double fenD = std::nearbyint(std::abs(amount) * 100);
    if (!std::isfinite(fenD) || fenD >= 1e15)
        return QString();
    const QString digits =
        QString::number(static_cast<qint64>(fenD)).rightJustified(15, QLatin1Char(' '));
    QString out;
    for (int i = 0; i < 15; ++i) {
        const QChar c = digits[i];
        if (c.isDigit())
            out += QString(numerals[c.digitValue()]) + units[i];
    }
    static const char *const pairs[][2] = {
        {"零元", "元"}, {"零拾", "零"}, {"零佰", "零"},   {"零仟", "零"}, {"零万", "万"},
        {"零亿", "亿"}, {"亿万", "亿"}, {"零零零", "零"}, {"零零", "零"}, {"零万", "万"},
        {"零亿", "亿"}, {"亿万", "亿"}, {"零元", "元"}};
    for (const auto &p : pairs)
        out.replace(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]));
    if (out.contains(QStringLiteral("零分")))
        out.replace(QStringLiteral("零角"), QStringLiteral("整"));
    else
        out.replace(QStringLiteral("零角"), QStringLiteral("零"));
    out.remove(QStringLiteral("零分"));
    if (amount < 0)
        out.prepend(QStringLiteral("负"));
    return out;
}

QString GetFloatToRMB(const QString &amount, int place)
{
    QString s = FormatFloat(QStringLiteral("0.00"), number(amount));
    s.remove(QLatin1Char('.'));
    const qsizetype at = s.size() - 1 - place;
    if (place < 0 || at < 0)
        return QStringLiteral("零");
    const QChar c = s[at];
    if (c == QLatin1Char('-'))
        return QStringLiteral("负");
    return c.isDigit() ? QString(numerals[c.digitValue()]) : QStringLiteral("零");
}

void AddSystemReportFunctions(TfrxReport &report)
{
    report.AddFunction(QStringLiteral("getChineseNum"), [](const QVariantList &a) {
        return QVariant(NumToChar(number(arg(a, 0))));
    });
    report.AddFunction(QStringLiteral("getFloatToRMB"), [](const QVariantList &a) {
        return QVariant(GetFloatToRMB(arg(a, 0), StrToIntDef(arg(a, 1).trimmed(), 0)));
    });
    auto toInt = [](const QVariantList &a) {
        return QVariant(qint64(StrToIntDef(arg(a, 0).trimmed(), 0)));
    };
    auto toFloat = [](const QVariantList &a) { return QVariant(number(arg(a, 0))); };
    report.AddFunction(QStringLiteral("StrToIntDef"), toInt);
    report.AddFunction(QStringLiteral("s2i"), toInt);
    report.AddFunction(QStringLiteral("StrToFloatDef"), toFloat);
    report.AddFunction(QStringLiteral("s2f"), toFloat);
    report.AddFunction(QStringLiteral("s2d"), [](const QVariantList &a) {
        TDateTime dt = 0;
        QString fmt = arg(a, 1).toLower();
        if (fmt.isEmpty() || !TryStrToDateTime(arg(a, 0).trimmed(), dt))
            return QVariant(QString());
        int y, mo, d, h, mi, s, ms;
        DecodeDate(dt, y, mo, d);
        DecodeTime(dt, h, mi, s, ms);
        auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
        fmt.replace(QStringLiteral("yyyy"), QString::number(y));
        fmt.replace(QStringLiteral("mm"), two(mo));
        fmt.replace(QStringLiteral("dd"), two(d));
        fmt.replace(QStringLiteral("hh"), two(h));
        fmt.replace(QStringLiteral("mi"), two(mi));
        fmt.replace(QStringLiteral("ss"), two(s));
        return QVariant(fmt);
    });
    report.AddFunction(QStringLiteral("GetPercent"), [](const QVariantList &a) {
        const double x = number(arg(a, 0)), y = number(arg(a, 1));
        if (std::abs(x) < 0.0001 || std::abs(y) < 0.0001)
            return QVariant(QString());
        return QVariant(FloatToFixedStr(x / y * 100, 2) + QLatin1Char('%'));
    });
    report.AddFunction(QStringLiteral("QelDivision"), [](const QVariantList &a) {
        const double x = number(arg(a, 0)), y = number(arg(a, 1));
        if (std::abs(x) < 0.0001 || std::abs(y) < 0.0001)
            return QVariant(qint64(0));
        int digits = 2;
        if (!TryStrToInt(arg(a, 2).trimmed(), digits))
            digits = 2;
        return QVariant(FloatToFixedStr(x / y, std::clamp(digits, 0, 15)));
    });
}
