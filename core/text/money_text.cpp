#include "core/text/money_text.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <utility>

namespace
{

// Digits at 0..9, "-" at 10 and 11 (never read), units at 12..26.
const QString kSpelling = QStringLiteral("零壹贰叁肆伍陆柒捌玖--万仟佰拾亿仟佰拾万仟佰拾元角分");

const std::pair<const char16_t *, const char16_t *> kCleanUp[] = {
    {u"零元", u"元"}, {u"零拾", u"零"}, {u"零佰", u"零"},   {u"零仟", u"零"}, {u"零万", u"万"},
    {u"零亿", u"亿"}, {u"亿万", u"亿"}, {u"零零零", u"零"}, {u"零零", u"零"}, {u"零万", u"万"},
    {u"零亿", u"亿"}, {u"亿万", u"亿"}, {u"零元", u"元"},
};

constexpr qint64 kMaxFen = 1000000000000000LL; // 10^13 yuan: no longer fits 15 places

QString failed(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return QString();
}

QString spellFen(qint64 fen)
{
    if (fen == 0)
        return QStringLiteral("零元整");
    const QString digits = QString::number(fen).rightJustified(15, QLatin1Char(' '));
    QString text;
    for (int i = 0; i < 15; ++i) {
        const QChar c = digits.at(i);
        if (c == QLatin1Char(' '))
            continue;
        text += kSpelling.at(c.digitValue());
        text += kSpelling.at(i + 12);
    }
    for (const auto &[from, to] : kCleanUp)
        text.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    const QString zeroJiao = QStringLiteral("零角");
    const QString zeroFen = QStringLiteral("零分");
    if (text.contains(zeroFen))
        text.replace(zeroJiao, QStringLiteral("整"));
    else
        text.replace(zeroJiao, QStringLiteral("零"));
    text.remove(zeroFen);
    return text;
}

} // namespace

QString MoneyToChinese(const Currency &amount, QString *error)
{
    if (amount.raw() < 0)
        return failed(error, QStringLiteral("负数金额不能转换为大写"));
    // Ten-thousandths to fen, half away from zero.
    const qint64 fen = (amount.raw() + 50) / 100;
    if (fen >= kMaxFen)
        return failed(error, QStringLiteral("金额超出大写金额的范围"));
    return spellFen(fen);
}

QString MoneyToChinese(double amount, QString *error)
{
    if (std::isnan(amount) || amount < 0)
        return failed(error, QStringLiteral("负数金额不能转换为大写"));
    if (amount >= 1e13)
        return failed(error, QStringLiteral("金额超出大写金额的范围"));
    // Round the decimal text the user sees, not the binary value just below it.
    const QString text = QString::number(amount, 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    const QString frac = (dot < 0 ? QString() : text.mid(dot + 1)) + QStringLiteral("000");
    qint64 fen = whole.toLongLong() * 100 + frac.left(2).toLongLong();
    if (frac.at(2).digitValue() >= 5)
        ++fen;
    if (fen >= kMaxFen)
        return failed(error, QStringLiteral("金额超出大写金额的范围"));
    return spellFen(fen);
}

QString MoneyToChineseSigned(const Currency &amount, QString *error)
{
    const bool negative = amount.raw() < 0;
    // The most negative raw value has no positive twin; it is far out of range anyway.
    if (amount.raw() == std::numeric_limits<qint64>::min())
        return failed(error, QStringLiteral("金额超出大写金额的范围"));
    const qint64 raw = negative ? -amount.raw() : amount.raw();
    qint64 fen = raw / 100;
    const qint64 rest = raw % 100;
    if (rest > 50 || (rest == 50 && (fen & 1)))
        ++fen;
    if (fen >= kMaxFen)
        return failed(error, QStringLiteral("金额超出大写金额的范围"));
    const QString text = spellFen(fen);
    return negative && fen != 0 ? QStringLiteral("负") + text : text;
}
