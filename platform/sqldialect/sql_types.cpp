#include "platform/sqldialect/sql_types.h"

#include <QRegularExpression>
#include <algorithm>

namespace qel::sqldialect {

namespace {

constexpr int kMaxSize = 2147483647;

SqlType make(int ado, int size, int precision = 0, int scale = 0)
{
    SqlType t;
    t.adoType = ado;
    t.size = size;
    t.precision = precision;
    t.scale = scale;
    return t;
}

// SQL Server's data type precedence, highest first; text and binary last.
int precedence(int ado)
{
    switch (ado) {
    case adDBTimeStamp: case adDate: return 100;
    case adDBDate: return 98;
    case adDBTime: return 97;
    case adDouble: return 90;
    case adSingle: return 89;
    case adNumeric: case adDecimal: case adVarNumeric: return 80;
    case adCurrency: return 75;
    case adBigInt: case adUnsignedBigInt: return 70;
    case adInteger: case adUnsignedInt: return 65;
    case adSmallInt: case adUnsignedSmallInt: return 60;
    case adTinyInt: case adUnsignedTinyInt: return 55;
    case adBoolean: return 50;
    case adGUID: return 45;
    case adLongVarWChar: return 42;
    case adLongVarChar: return 41;
    case adVarWChar: return 40;
    case adWChar: return 39;
    case adVarChar: return 38;
    case adChar: return 37;
    default: return 10;
    }
}

bool isUnicode(int ado)
{
    return ado == adVarWChar || ado == adWChar || ado == adLongVarWChar || ado == adBSTR;
}

int integerDigits(const SqlType &t)
{
    switch (t.adoType) {
    case adNumeric: case adDecimal: case adVarNumeric: return t.precision - t.scale;
    case adCurrency: return 15;
    case adBigInt: return 19;
    case adInteger: return 10;
    case adSmallInt: return 5;
    case adUnsignedTinyInt: case adTinyInt: return 3;
    case adBoolean: return 1;
    default: return 0;
    }
}

}  // namespace

bool SqlType::isFractional() const
{
    switch (adoType) {
    case adNumeric: case adDecimal: case adVarNumeric: return scale > 0;
    case adCurrency: case adDouble: case adSingle: return true;
    default: return false;
    }
}

SqlType intType() { return make(adInteger, 4, 10); }
SqlType bigintType() { return make(adBigInt, 8, 19); }
SqlType bitType() { return make(adBoolean, 2); }
SqlType floatType() { return make(adDouble, 8, 15); }
SqlType datetimeType() { return make(adDBTimeStamp, 16, 23, 3); }
SqlType guidType() { return make(adGUID, 16); }
SqlType varcharType(int bytes) { return make(adVarChar, std::max(bytes, 1)); }
SqlType nvarcharType(int chars) { return make(adVarWChar, std::max(chars, 1)); }
SqlType numericType(int precision, int scale) { return make(adNumeric, 19, precision, scale); }

SqlType typeFromName(const QString &declared)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*([a-z_ ]+?)\s*(?:\(\s*(max|\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    // Declarations may carry more words ("varchar(20) not null", "integer primary key").
    QString text = declared.trimmed().toLower();
    static const QRegularExpression tail(
        QStringLiteral(R"(\s+(not|null|primary|collate|default|identity|unique)\b.*$)"));
    text.remove(tail);
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    const QString base = m.captured(1).simplified();
    const QString len = m.captured(2);
    const bool isMax = len == QLatin1String("max");
    const bool hasLen = !len.isEmpty() && !isMax;
    const int n = hasLen ? len.toInt() : 0;
    const int scale = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();

    if (base == "int" || base == "integer")
        return intType();
    if (base == "bigint")
        return bigintType();
    if (base == "smallint")
        return make(adSmallInt, 2, 5);
    if (base == "tinyint")
        return make(adUnsignedTinyInt, 1, 3);
    if (base == "bit" || base == "boolean")
        return bitType();
    if (base == "decimal" || base == "numeric")
        return numericType(hasLen ? n : 18, scale);
    if (base == "money")
        return make(adCurrency, 8, 19, 4);
    if (base == "smallmoney")
        return make(adCurrency, 4, 10, 4);
    if (base == "float" || base == "double" || base == "double precision")
        return (hasLen && n <= 24) ? make(adSingle, 4, 7) : floatType();
    if (base == "real")
        return make(adSingle, 4, 7);
    if (base == "datetime" || base == "datetime2" || base == "timestamp without time zone")
        return datetimeType();
    if (base == "smalldatetime")
        return make(adDBTimeStamp, 16, 16, 0);
    if (base == "date")
        return make(adDBDate, 6, 10);
    if (base == "time")
        return make(adDBTime, 6, 8);
    if (base == "varchar" || base == "char varying")
        return isMax ? make(adLongVarChar, kMaxSize) : varcharType(hasLen ? n : 1);
    if (base == "nvarchar")
        return isMax ? make(adLongVarWChar, kMaxSize / 2) : nvarcharType(hasLen ? n : 1);
    if (base == "char" || base == "character")
        return make(adChar, hasLen ? n : 1);
    if (base == "nchar")
        return make(adWChar, hasLen ? n : 1);
    if (base == "text" || base == "clob")
        return make(adLongVarChar, kMaxSize);
    if (base == "ntext")
        return make(adLongVarWChar, kMaxSize / 2);
    if (base == "uniqueidentifier")
        return guidType();
    if (base == "varbinary")
        return isMax ? make(adLongVarBinary, kMaxSize) : make(adVarBinary, hasLen ? n : 1);
    if (base == "binary")
        return make(adBinary, hasLen ? n : 1);
    if (base == "image" || base == "blob")
        return make(adLongVarBinary, kMaxSize);
    if (base == "timestamp" || base == "rowversion")
        return make(adBinary, 8);
    return {};
}

SqlType dominantType(const SqlType &a, const SqlType &b)
{
    if (!a.known())
        return b;
    if (!b.known())
        return a;
    SqlType r = precedence(a.adoType) >= precedence(b.adoType) ? a : b;
    r.nullable = a.nullable || b.nullable;
    if (r.isText() && a.isText() && b.isText()) {
        r.size = std::max(a.size, b.size);
        if (isUnicode(a.adoType) || isUnicode(b.adoType)) {
            if (!isUnicode(r.adoType))
                r.adoType = r.adoType == adLongVarChar ? adLongVarWChar : adVarWChar;
        }
    } else if (r.adoType == adNumeric || r.adoType == adDecimal) {
        const int scale = std::max(a.scale, b.scale);
        const int digits = std::max(integerDigits(a), integerDigits(b));
        r.scale = scale;
        r.precision = std::min(38, std::max(r.precision, digits + scale));
    }
    return r;
}

QString typeName(const SqlType &t)
{
    switch (t.adoType) {
    case adInteger: return QStringLiteral("int");
    case adBigInt: return QStringLiteral("bigint");
    case adSmallInt: return QStringLiteral("smallint");
    case adUnsignedTinyInt: return QStringLiteral("tinyint");
    case adBoolean: return QStringLiteral("bit");
    case adNumeric: case adDecimal:
        return QStringLiteral("numeric(%1,%2)").arg(t.precision).arg(t.scale);
    case adCurrency: return QStringLiteral("money");
    case adDouble: return QStringLiteral("float");
    case adSingle: return QStringLiteral("real");
    case adDBTimeStamp: return QStringLiteral("datetime");
    case adDBDate: return QStringLiteral("date");
    case adDBTime: return QStringLiteral("time");
    case adVarChar: return QStringLiteral("varchar(%1)").arg(t.size);
    case adVarWChar: return QStringLiteral("nvarchar(%1)").arg(t.size);
    case adChar: return QStringLiteral("char(%1)").arg(t.size);
    case adWChar: return QStringLiteral("nchar(%1)").arg(t.size);
    case adLongVarChar: return QStringLiteral("text");
    case adLongVarWChar: return QStringLiteral("ntext");
    case adGUID: return QStringLiteral("uniqueidentifier");
    case adVarBinary: return QStringLiteral("varbinary(%1)").arg(t.size);
    case adBinary: return QStringLiteral("binary(%1)").arg(t.size);
    case adLongVarBinary: return QStringLiteral("image");
    default: return QStringLiteral("unknown");
    }
}

}  // namespace qel::sqldialect
