#pragma once
// Value conversions shared by the recordset and its codecs: date parts of TDateTime
// (days since 1899-12-30, time as a positive fraction even before that day), exact
// decimal text of scaled integers, and GUID text.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace qel::ado
{

using UInt128 = unsigned __int128;

struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

// False when a part is out of range (years 1 to 9999).
bool OleDateFromParts(const DateParts &p, double &out);
// Splits a date, rounding to the millisecond. False for values outside years 1 to 9999
// (or NaN); the parts are then those of 1899-12-30.
bool OleDateToParts(double v, DateParts &p);
// "yyyy-mm-dd", "yyyy/mm/dd", either followed by " hh:nn[:ss[.zzz]]" (or "T"), or
// "hh:nn[:ss[.zzz]]" alone. Nothing else is guessed.
bool ParseDateText(QStringView text, double &out);
// "yyyy-mm-dd hh:nn:ss"; dateOnly or a midnight value without time gives "yyyy-mm-dd";
// timeOnly gives "hh:nn:ss".
QString DateText(double v, bool dateOnly = false, bool timeOnly = false);

// Text of ±magnitude / 10^scale ("-123.45", "0.05", "12000" for scale -3); scale is
// -128 to 127. DecimalChars writes it to out (MaxDecimalChars units) and answers the length.
QString DecimalText(bool negative, UInt128 magnitude, int scale);
constexpr int MaxDecimalChars = 192;
qsizetype DecimalChars(bool negative, UInt128 magnitude, int scale, char16_t *out);
// Parses "[+-]digits[.digits][e[+-]digits]" and rescales to targetScale, rounding half
// away from zero. False for malformed text or a magnitude that needs more than 38 digits.
bool ParseDecimal(QStringView text, int targetScale, bool &negative, UInt128 &magnitude);
// Canonical text of a decimal value at its own scale (no exponent, no '+'), or false.
bool NormalizeDecimalText(QStringView text, QString &out);
// Drops trailing fractional zeros and a bare point: "12.500" -> "12.5", "3.00" -> "3".
QString TrimDecimalZeros(const QString &text);

// 16 bytes in the Windows layout <-> "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
QString GuidText(const unsigned char *bytes16);
// Accepts the text with or without braces, any case. False for anything else.
bool GuidBytes(QStringView text, unsigned char *bytes16);

} // namespace qel::ado
