/*
 * Turns SQL Server type names into SqlType descriptions and picks the result type of an expression
 * joining two typed values. typeFromName scans a declared name by hand into a lower-cased base
 * word plus an optional length, `max`, or precision and scale, then maps that base to a fixed ADO
 * code, size and precision; the small constructors hold the common cases. dominantType ranks both
 * sides with precedence() and then widens text length, Unicode form or numeric precision and scale
 * with isUnicode() and integerDigits(). typeName maps a type back to a SQL Server name for logs.
 */
#include "platform/sqldialect/sql_types.h"

#include <algorithm>
#include <string_view>

namespace qel::sqldialect
{

namespace
{

// Size given to max and long text or binary types; the Unicode ones take half because their size
// counts characters, not bytes.
constexpr int kMaxSize = 2147483647;

// Leaves nullable at its default of true; callers that need otherwise set it afterwards.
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
    // Only the order matters: dominantType keeps the side with the larger number. For example int
    // (65) against numeric (80) gives numeric. Codes not listed, such as binary, fall to 10, below
    // every text type.
    switch (ado) {
    case adDBTimeStamp:
    case adDate:
        return 100;
    case adDBDate:
        return 98;
    case adDBTime:
        return 97;
    case adDouble:
        return 90;
    case adSingle:
        return 89;
    case adNumeric:
    case adDecimal:
    case adVarNumeric:
        return 80;
    case adCurrency:
        return 75;
    case adBigInt:
    case adUnsignedBigInt:
        return 70;
    case adInteger:
    case adUnsignedInt:
        return 65;
    case adSmallInt:
    case adUnsignedSmallInt:
        return 60;
    case adTinyInt:
    case adUnsignedTinyInt:
        return 55;
    case adBoolean:
        return 50;
    case adGUID:
        return 45;
    case adLongVarWChar:
        return 42;
    case adLongVarChar:
        return 41;
    case adVarWChar:
        return 40;
    case adWChar:
        return 39;
    case adVarChar:
        return 38;
    case adChar:
        return 37;
    default:
        return 10;
    }
}

bool isUnicode(int ado)
{
    return ado == adVarWChar || ado == adWChar || ado == adLongVarWChar || ado == adBSTR;
}

int integerDigits(const SqlType &t)
{
    // Whole-number digits a type can hold, used by dominantType to size a numeric result. For
    // example numeric(10,4) gives 6 and int gives 10. Types without a fixed count give 0, so they
    // add nothing.
    switch (t.adoType) {
    case adNumeric:
    case adDecimal:
    case adVarNumeric:
        return t.precision - t.scale;
    case adCurrency:
        return 15;
    case adBigInt:
        return 19;
    case adInteger:
        return 10;
    case adSmallInt:
        return 5;
    case adUnsignedTinyInt:
    case adTinyInt:
        return 3;
    case adBoolean:
        return 1;
    default:
        return 0;
    }
}

} // namespace

bool SqlType::isFractional() const
{
    // numeric and decimal count as fractional only with a positive scale, so numeric(18,0) is
    // whole.
    switch (adoType) {
    case adNumeric:
    case adDecimal:
    case adVarNumeric:
        return scale > 0;
    case adCurrency:
    case adDouble:
    case adSingle:
        return true;
    default:
        return false;
    }
}

SqlType intType()
{
    return make(adInteger, 4, 10);
}
SqlType bigintType()
{
    return make(adBigInt, 8, 19);
}
SqlType bitType()
{
    return make(adBoolean, 2);
}
SqlType floatType()
{
    return make(adDouble, 8, 15);
}
SqlType datetimeType()
{
    return make(adDBTimeStamp, 16, 23, 3);
}
SqlType guidType()
{
    return make(adGUID, 16);
}
SqlType varcharType(int bytes)
{
    // A length below 1 is raised to 1, so a zero or negative length still gives a usable type.
    return make(adVarChar, std::max(bytes, 1));
}
SqlType nvarcharType(int chars)
{
    return make(adVarWChar, std::max(chars, 1));
}
SqlType numericType(int precision, int scale)
{
    return make(adNumeric, 19, precision, scale);
}

SqlType typeFromName(const QString &declared)
{
    // "name", "name(n)", "name(max)" or "name(p,s)", followed by anything (constraints).
    // Hand-parsed: describing result columns calls this for every column of every query.
    const QChar *p = declared.constData();
    const qsizetype n = declared.size();
    qsizetype i = 0;
    while (i < n && p[i].isSpace())
        ++i;
    // Holds up to 23 name characters plus the terminator; a longer name returns an unknown type at
    // the check further down.
    char base[24];
    int len = 0;
    for (; i < n; ++i) {
        ushort u = p[i].unicode();
        if (u >= 'A' && u <= 'Z')
            u += 32;
        // The name ends at the first character that is not a letter, underscore, blank, or a digit
        // after the first character, usually "(" or the end.
        if (!((u >= 'a' && u <= 'z') || u == '_' || u == ' ' || (len && u >= '0' && u <= '9')))
            break;
        // A blank continues the name only before "precision" or "varying". A run of blanks is
        // stored as one, and i = j - 1 lets the loop step onto the next word. So "double
        // precision" becomes "double precision", while "int not null" stops at "int".
        if (u == ' ') {
            // Keep "double precision" and "char varying"; other words end the name.
            qsizetype j = i;
            while (j < n && p[j] == QLatin1Char(' '))
                ++j;
            const QStringView rest = QStringView(declared).mid(j);
            if (!(rest.startsWith(QLatin1String("precision"), Qt::CaseInsensitive) ||
                  rest.startsWith(QLatin1String("varying"), Qt::CaseInsensitive)))
                break;
            i = j - 1;
        }
        if (len >= int(sizeof base) - 1)
            return {};
        base[len++] = char(u);
    }
    base[len] = 0;
    if (!len)
        return {};
    while (i < n && p[i].isSpace())
        ++i;
    bool isMax = false, hasLen = false;
    int num = 0, scale = 0;
    // Accepts "max" in any case, or digits with an optional comma and scale. The bracket must
    // close and must hold max or at least one digit: "numeric(10, 2)" gives 10 and 2, while
    // "varchar()" is unknown. Text after ")" is ignored.
    if (i < n && p[i] == QLatin1Char('(')) {
        ++i;
        while (i < n && p[i].isSpace())
            ++i;
        if (QStringView(declared).mid(i, 3).compare(QLatin1String("max"), Qt::CaseInsensitive) ==
            0) {
            isMax = true;
            i += 3;
        } else {
            while (i < n && p[i].isDigit()) {
                num = num * 10 + p[i].digitValue();
                hasLen = true;
                ++i;
            }
            while (i < n && p[i].isSpace())
                ++i;
            if (i < n && p[i] == QLatin1Char(',')) {
                ++i;
                while (i < n && p[i].isSpace())
                    ++i;
                while (i < n && p[i].isDigit())
                    scale = scale * 10 + p[i++].digitValue();
            }
        }
        while (i < n && p[i].isSpace())
            ++i;
        if (i >= n || p[i] != QLatin1Char(')') || (!isMax && !hasLen))
            return {};
    }
    const std::string_view b(base, size_t(len));
    // The written length, or 0 when none was written.
    const int n1 = hasLen ? num : 0;

    if (b == "int" || b == "integer")
        return intType();
    if (b == "bigint")
        return bigintType();
    if (b == "smallint")
        return make(adSmallInt, 2, 5);
    if (b == "tinyint")
        return make(adUnsignedTinyInt, 1, 3);
    if (b == "bit" || b == "boolean")
        return bitType();
    // Without a precision, decimal takes 18; the scale stays 0 unless one was written.
    if (b == "decimal" || b == "numeric")
        return numericType(hasLen ? n1 : 18, scale);
    if (b == "money")
        return make(adCurrency, 8, 19, 4);
    if (b == "smallmoney")
        return make(adCurrency, 4, 10, 4);
    // float(n) with n up to 24 is a four-byte single; float(53) or a bare float is a double.
    if (b == "float" || b == "double" || b == "double precision")
        return (hasLen && n1 <= 24) ? make(adSingle, 4, 7) : floatType();
    if (b == "real")
        return make(adSingle, 4, 7);
    if (b == "datetime" || b == "datetime2")
        return datetimeType();
    if (b == "smalldatetime")
        return make(adDBTimeStamp, 16, 16, 0);
    if (b == "date")
        return make(adDBDate, 6, 10);
    if (b == "time")
        return make(adDBTime, 6, 8);
    // varchar(max) becomes long text; a varchar with no length gets size 1.
    if (b == "varchar" || b == "char varying")
        return isMax ? make(adLongVarChar, kMaxSize) : varcharType(hasLen ? n1 : 1);
    if (b == "nvarchar")
        return isMax ? make(adLongVarWChar, kMaxSize / 2) : nvarcharType(hasLen ? n1 : 1);
    if (b == "char" || b == "character")
        return make(adChar, hasLen ? n1 : 1);
    if (b == "nchar")
        return make(adWChar, hasLen ? n1 : 1);
    if (b == "text" || b == "clob")
        return make(adLongVarChar, kMaxSize);
    if (b == "ntext")
        return make(adLongVarWChar, kMaxSize / 2);
    if (b == "uniqueidentifier")
        return guidType();
    if (b == "varbinary")
        return isMax ? make(adLongVarBinary, kMaxSize) : make(adVarBinary, hasLen ? n1 : 1);
    if (b == "binary")
        return make(adBinary, hasLen ? n1 : 1);
    if (b == "image" || b == "blob")
        return make(adLongVarBinary, kMaxSize);
    // These map to eight bytes of binary, not to a date.
    if (b == "timestamp" || b == "rowversion")
        return make(adBinary, 8);
    // Any other base word, including misspelled ones, gives an unknown type.
    return {};
}

SqlType dominantType(const SqlType &a, const SqlType &b)
{
    // An unknown side gives the other side unchanged, nullable flag included.
    if (!a.known())
        return b;
    if (!b.known())
        return a;
    // On equal precedence, a wins.
    SqlType r = precedence(a.adoType) >= precedence(b.adoType) ? a : b;
    r.nullable = a.nullable || b.nullable;
    // Between two texts the larger size is kept. If either side is Unicode, the result turns
    // Unicode: long text becomes ntext, any other becomes nvarchar. For example, varchar(10)
    // against nvarchar(5) gives nvarchar(10), and text against nvarchar(40) gives ntext.
    if (r.isText() && a.isText() && b.isText()) {
        r.size = std::max(a.size, b.size);
        if (isUnicode(a.adoType) || isUnicode(b.adoType)) {
            if (!isUnicode(r.adoType))
                r.adoType = r.adoType == adLongVarChar ? adLongVarWChar : adVarWChar;
        }
    } else if (r.adoType == adNumeric || r.adoType == adDecimal) {
        // The scale is the larger of the two. The precision grows to hold the most whole digits of
        // either side plus that scale, capped at 38. For example, numeric(10,2) against int gives
        // scale 2 and digits max(8, 10) = 10, so numeric(12,2).
        const int scale = std::max(a.scale, b.scale);
        const int digits = std::max(integerDigits(a), integerDigits(b));
        r.scale = scale;
        r.precision = std::min(38, std::max(r.precision, digits + scale));
    }
    return r;
}

QString typeName(const SqlType &t)
{
    // numeric and decimal both print as numeric, and both money sizes print as money. Long text
    // codes print as text or ntext, so varchar(max) logs as "text". Codes not listed print
    // "unknown".
    switch (t.adoType) {
    case adInteger:
        return QStringLiteral("int");
    case adBigInt:
        return QStringLiteral("bigint");
    case adSmallInt:
        return QStringLiteral("smallint");
    case adUnsignedTinyInt:
        return QStringLiteral("tinyint");
    case adBoolean:
        return QStringLiteral("bit");
    case adNumeric:
    case adDecimal:
        return QStringLiteral("numeric(%1,%2)").arg(t.precision).arg(t.scale);
    case adCurrency:
        return QStringLiteral("money");
    case adDouble:
        return QStringLiteral("float");
    case adSingle:
        return QStringLiteral("real");
    case adDBTimeStamp:
        return QStringLiteral("datetime");
    case adDBDate:
        return QStringLiteral("date");
    case adDBTime:
        return QStringLiteral("time");
    case adVarChar:
        return QStringLiteral("varchar(%1)").arg(t.size);
    case adVarWChar:
        return QStringLiteral("nvarchar(%1)").arg(t.size);
    case adChar:
        return QStringLiteral("char(%1)").arg(t.size);
    case adWChar:
        return QStringLiteral("nchar(%1)").arg(t.size);
    case adLongVarChar:
        return QStringLiteral("text");
    case adLongVarWChar:
        return QStringLiteral("ntext");
    case adGUID:
        return QStringLiteral("uniqueidentifier");
    case adVarBinary:
        return QStringLiteral("varbinary(%1)").arg(t.size);
    case adBinary:
        return QStringLiteral("binary(%1)").arg(t.size);
    case adLongVarBinary:
        return QStringLiteral("image");
    default:
        return QStringLiteral("unknown");
    }
}

} // namespace qel::sqldialect
