#include "core/text/field_text.h"

#include "core/text/text_utils.h"
#include "platform/ado/recordset.h"
#include "platform/ado/value_text.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"
#include "platform/vcl/sysutils.h"

#include <QByteArray>
#include <cmath>
#include <limits>

namespace
{

bool isIntegerType(int type)
{
    switch (type) {
    case adSmallInt:
    case adInteger:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
    case adUnsignedInt:
    case adBigInt:
    case adUnsignedBigInt:
        return true;
    default:
        return false;
    }
}

QString hexText(const QByteArray &bytes)
{
    return QStringLiteral("0x") + QString::fromLatin1(bytes.toHex().toUpper());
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

} // namespace

QString FixedDecimalText(const QString &number, int scale)
{
    scale = std::clamp(scale, 0, 38);
    bool negative = false;
    qel::ado::UInt128 magnitude = 0;
    if (qel::ado::ParseDecimal(number, scale, negative, magnitude))
        return qel::ado::DecimalText(negative, magnitude, scale);
    // Beyond 38 digits, or not a plain number: through a double, 0 when unreadable.
    double d = 0;
    if (!TryStrToFloat(Trim(number), d) || !std::isfinite(d))
        d = 0;
    return QString::number(d, 'f', scale);
}

QString FieldValueText(const IQelField &field)
{
    if (field.IsNull())
        return QString();
    const QVariant v = field.Value();
    const int type = field.DataType();
    if (IsBinaryFieldType(type) || v.typeId() == QMetaType::QByteArray)
        return hexText(v.toByteArray());
    return TRecordset::StorageToString(type, v);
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
    // Beyond 32 bits there is no integer value: 0, not a wrapped number (a key read
    // that way would be a plausible wrong id).
    const auto inRange = [](qint64 x) {
        return x >= std::numeric_limits<int>::min() && x <= std::numeric_limits<int>::max()
                   ? static_cast<int>(x)
                   : 0;
    };
    if ((isIntegerType(type) || type == adBoolean) && !text)
        return inRange(v.toLongLong());
    if (type == adCurrency && !text) {
        const qint64 raw = v.toLongLong();
        return inRange((raw + (raw < 0 ? -5000 : 5000)) / 10000);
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
