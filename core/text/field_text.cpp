#include "core/text/field_text.h"

#include "core/text/text_utils.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"
#include "platform/vcl/sysutils.h"

#include <QByteArray>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

bool isIntegerType(int type)
{
    switch (type) {
    case adSmallInt: case adInteger: case adTinyInt: case adUnsignedTinyInt:
    case adUnsignedSmallInt: case adUnsignedInt: case adBigInt: case adUnsignedBigInt:
        return true;
    default:
        return false;
    }
}

QString hexText(const QByteArray &bytes)
{
    return QStringLiteral("0x") + QString::fromLatin1(bytes.toHex().toUpper());
}

QString dateText(TDateTime dt)
{
    const bool midnight = dt == std::floor(dt);
    return FormatDateTime(midnight ? QStringLiteral("yyyy-mm-dd")
                                   : QStringLiteral("yyyy-mm-dd hh:nn:ss"),
                          dt);
}

// A date value as stored, or read from text; false when it is neither.
bool dateValue(const QVariant &v, TDateTime &out)
{
    if (v.typeId() == QMetaType::QString)
        return TryStrToDateTime(Trim(v.toString()), out);
    bool ok = false;
    out = v.toDouble(&ok);
    return ok && std::isfinite(out);
}

// Rounds "digits.fraction" (no sign) to scale decimals, half away from zero.
QString roundDigits(QString whole, QString frac, int scale)
{
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    bool carry = frac.size() > scale && frac.at(scale).digitValue() >= 5;
    frac = frac.left(scale).leftJustified(scale, QLatin1Char('0'));
    QString digits = whole + frac;
    for (qsizetype i = digits.size() - 1; carry && i >= 0; --i) {
        const int d = digits.at(i).digitValue() + 1;
        carry = d == 10;
        digits[i] = QLatin1Char(static_cast<char>('0' + d % 10));
    }
    if (carry)
        digits.prepend(QLatin1Char('1'));
    whole = digits.left(digits.size() - scale);
    whole.remove(QRegularExpression(QStringLiteral("^0+(?=\\d)")));
    return scale > 0 ? whole + QLatin1Char('.') + digits.right(scale) : whole;
}

}  // namespace

QString FixedDecimalText(const QString &number, int scale)
{
    scale = std::clamp(scale, 0, 38);
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    QString text = Trim(number);
    QRegularExpressionMatch m = plain.match(text);
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0)) {
        double d = 0;
        if (!TryStrToFloat(text, d) || !std::isfinite(d))
            d = 0;
        text = QString::number(d, 'f', QLocale::FloatingPointShortest);
        m = plain.match(text);
    }
    const QString rounded = roundDigits(m.captured(2), m.captured(3), scale);
    const bool zero = !rounded.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return m.captured(1) == QLatin1String("-") && !zero ? QLatin1Char('-') + rounded : rounded;
}

QString FieldValueText(const IQelField &field)
{
    if (field.IsNull())
        return QString();
    const QVariant v = field.Value();
    if (!v.isValid())
        return QString();
    const int type = field.DataType();
    if (IsBinaryFieldType(type) || v.typeId() == QMetaType::QByteArray)
        return hexText(v.toByteArray());
    if (type == adBoolean)
        return v.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    if (type == adCurrency && v.typeId() != QMetaType::QString)
        return Currency::fromRaw(v.toLongLong()).toString();
    if (IsDateFieldType(type)) {
        TDateTime dt = 0;
        return dateValue(v, dt) ? dateText(dt) : v.toString();
    }
    if (type == adSingle || type == adDouble)
        return v.typeId() == QMetaType::QString ? v.toString() : FloatToStr(v.toDouble());
    if (isIntegerType(type) && v.typeId() != QMetaType::QString)
        return QString::number(v.toLongLong());
    return v.toString();
}

QString FieldToSqlValue(const IQelField &field, const QString &nullText, bool quote)
{
    if (field.IsNull() || !field.Value().isValid())
        return nullText;
    const int type = field.DataType();
    QString text = FieldValueText(field);
    bool bare = false;
    if (isIntegerType(type) || type == adCurrency || IsBinaryFieldType(type)) {
        bare = true;
    } else if (type == adNumeric) {
        text = FixedDecimalText(text, field.NumericScale());
        bare = true;
    } else if (type == adDBTimeStamp) {
        TDateTime dt = 0;
        text = dateValue(field.Value(), dt)
                   ? FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), dt)
                   : QString();
    }
    // Without quoting only numbers stay bare: a bare text would be SQL, not a value.
    if (!quote && IsNumericFieldType(type))
        bare = true;
    if (text.isEmpty())
        return nullText.isEmpty() && !bare ? QStringLiteral("''") : nullText;
    return bare ? text : SqlQuoted(text, true);
}

QString ADOFieldValueToText(const IQelField &field)
{
    if (field.IsNull())
        return QString();
    QString text = FieldValueText(field);
    if (text.isEmpty())
        return text;
    switch (field.DataType()) {
    case adNumeric: {
        if (text.size() > 1 && text.startsWith(QLatin1Char('.')))
            text.prepend(QLatin1Char('0'));
        const int scale = std::clamp(field.NumericScale(), 0, 38);
        return FixedDecimalText(text, scale).rightJustified(scale + 2, QLatin1Char(' '));
    }
    case adDBTimeStamp: {
        TDateTime dt = 0;
        if (!dateValue(field.Value(), dt))
            dt = Now();
        return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), dt);
    }
    default:
        return text;
    }
}

QString FieldStringOf(const IQelField *field)
{
    return field ? FieldValueText(*field) : QString();
}

int FieldIntegerOf(const IQelField *field)
{
    if (!field || field->IsNull())
        return 0;
    const int type = field->DataType();
    const QVariant v = field->Value();
    const bool text = v.typeId() == QMetaType::QString;
    if ((isIntegerType(type) || type == adBoolean) && !text)
        return static_cast<int>(v.toLongLong());
    if (type == adCurrency && !text) {
        const qint64 raw = v.toLongLong();
        return static_cast<int>((raw + (raw < 0 ? -5000 : 5000)) / 10000);
    }
    if (IsNumericFieldType(type)) {
        // Floats and decimals read as their rounded value, as numeric fields do.
        double d = text ? 0 : v.toDouble();
        if (text && !TryStrToFloat(v.toString(), d))
            return 0;
        return std::isfinite(d) && std::fabs(d) < 2147483647.5 ? static_cast<int>(std::lround(d))
                                                                : 0;
    }
    return StrToIntDef(FieldValueText(*field), 0);
}

QString ADOFieldTextOf(const IQelField *field)
{
    return field ? ADOFieldValueToText(*field) : QString();
}

int ADOFieldIntOf(const IQelField *field)
{
    return StrToIntDef(ADOFieldTextOf(field), 0);
}
