#include "platform/sqldialect/sqlite_functions.h"

#include "platform/vcl/ansi_codec.h"
#include "platform/sqldialect/sql_datetime.h"
#include "platform/sqldialect/sqlite_guard.h"
#include "platform/sqldialect/work_limit.h"

#include <QCollator>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <sqlite3.h>
#include <vector>

namespace qel::sqldialect
{

namespace
{

// ---- values ---------------------------------------------------------------------------

QString textOf(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

void resultError(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

// ---- result sizes ---------------------------------------------------------------------

qint64 utf8ByteCount(const QString &s)
{
    qint64 n = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        n += u < 0x80 ? 1 : u < 0x800 || QChar::isSurrogate(u) ? 2 : 3;
    }
    return n;
}

// The longest text or blob the connection takes (SQLite's length limit).
qint64 lengthLimit(sqlite3_context *ctx)
{
    return sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1);
}

// False, with SQL Server's error, when a result of this many bytes would pass the limit.
// Functions that can make a long value from a short one ask before building it.
bool resultFits(sqlite3_context *ctx, qint64 bytes)
{
    const qint64 limit = lengthLimit(ctx);
    if (bytes <= limit)
        return true;
    resultError(ctx, QStringLiteral("Attempting to grow LOB beyond maximum allowed size of %1 "
                                    "bytes.")
                         .arg(limit));
    return false;
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    // UTF-8 takes at most three bytes per UTF-16 unit: the exact count only near the limit.
    if (s.size() * 3 > lengthLimit(ctx) && !resultFits(ctx, utf8ByteCount(s)))
        return;
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

// A number as SQL Server reads it from text: optional sign, digits, one point,
// optional exponent; blanks around are allowed.
bool parseNumber(const QString &text, double &d, qint64 &i, bool &isInt)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    if (!re.match(text).hasMatch())
        return false;
    const QString t = text.trimmed();
    bool ok = false;
    i = t.toLongLong(&ok);
    isInt = ok;
    d = t.toDouble();
    return true;
}

struct Num {
    bool isInt = true;
    qint64 i = 0;
    double d = 0;
    double real() const { return isInt ? double(i) : d; }
};

// Reads a numeric argument; text that is not a number is SQL Server's conversion error.
bool numberOf(sqlite3_context *ctx, sqlite3_value *v, Num &n, const char *target = "int")
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        n.isInt = true;
        n.i = sqlite3_value_int64(v);
        return true;
    case SQLITE_FLOAT:
        n.isInt = false;
        n.d = sqlite3_value_double(v);
        return true;
    default: {
        const QString t = textOf(v);
        if (parseNumber(t, n.d, n.i, n.isInt))
            return true;
        resultError(ctx, QStringLiteral("Conversion failed when converting the varchar value "
                                        "'%1' to data type %2.")
                             .arg(t, QLatin1String(target)));
        return false;
    }
    }
}

// Text converted to a number type as SQL Server converts it where a text meets a
// number: an integer type takes only whole digits (blanks around, a sign; an empty text
// is 0) within its range; the other types take any decimal. The errors are SQL Server's.
bool textAsNumber(sqlite3_context *ctx, const QString &text, QLatin1String target, Num &n)
{
    struct IntRange {
        const char *name;
        qint64 low, high;
        const char *overflow; // SQL Server's text when the digits are out of range
    };
    static const IntRange ints[] = {
        {"int", -2147483648LL, 2147483647LL,
         "The conversion of the varchar value '%1' overflowed an int column."},
        {"smallint", -32768, 32767,
         "The conversion of the varchar value '%1' overflowed an INT2 column. Use a larger "
         "integer column."},
        {"tinyint", 0, 255,
         "The conversion of the varchar value '%1' overflowed an INT1 column. Use a larger "
         "integer column."},
        {"bigint", std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
         "Arithmetic overflow error converting expression to data type bigint."}};
    const QString t = text.trimmed();
    for (const IntRange &r : ints) {
        if (target != QLatin1String(r.name))
            continue;
        n.isInt = true;
        n.i = 0;
        if (t.isEmpty())
            return true;
        const qsizetype first = t.front() == u'+' || t.front() == u'-' ? 1 : 0;
        bool digits = t.size() > first;
        for (qsizetype k = first; digits && k < t.size(); ++k)
            digits = t[k] >= u'0' && t[k] <= u'9';
        if (!digits) {
            resultError(ctx, QStringLiteral("Conversion failed when converting the varchar value "
                                            "'%1' to data type %2.")
                                 .arg(text, target));
            return false;
        }
        bool ok = false;
        n.i = t.toLongLong(&ok);
        if (ok && n.i >= r.low && n.i <= r.high)
            return true;
        resultError(ctx, QString::fromLatin1(r.overflow).replace(QLatin1String("%1"), text));
        return false;
    }
    if (t.isEmpty() && target != QLatin1String("numeric")) {
        n.isInt = true;
        n.i = 0;
        return true;
    }
    if (parseNumber(text, n.d, n.i, n.isInt))
        return true;
    resultError(ctx, QStringLiteral("Error converting data type varchar to %1.").arg(target));
    return false;
}

void resultNum(sqlite3_context *ctx, const Num &n)
{
    if (n.isInt)
        sqlite3_result_int64(ctx, n.i);
    else
        sqlite3_result_double(ctx, n.d);
}

// A canonical stored date-time text: "yyyy-mm-dd hh:nn:ss[.zzz]".
bool looksLikeStoredDate(sqlite3_value *v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT || sqlite3_value_bytes(v) < 19)
        return false;
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p[4] == '-' && p[7] == '-' && p[10] == ' ' && p[13] == ':' && p[16] == ':';
}

bool dateOf(sqlite3_context *ctx, sqlite3_value *v, QDateTime &out)
{
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        const QString t = textOf(v);
        if (t.trimmed().isEmpty()) {
            out = QDateTime(QDate(1900, 1, 1), QTime(0, 0));
            return true;
        }
        out = parseDbDateTime(t);
        if (out.isValid())
            return true;
    } else if (sqlite3_value_type(v) == SQLITE_INTEGER || sqlite3_value_type(v) == SQLITE_FLOAT) {
        // SQL Server reads numbers as days since 1900-01-01.
        const double days = sqlite3_value_double(v);
        const qint64 ms = qint64(std::llround(days * 86400000.0));
        out = QDateTime(QDate(1900, 1, 1), QTime(0, 0)).addMSecs(ms);
        return true;
    }
    // A date written in a date's shape with a day or time that does not exist is out of
    // range; anything else is no date at all.
    static const QRegularExpression shape(
        QStringLiteral(R"(^\s*\d{4}(?:[-/.]\d{1,2}[-/.]\d{1,2}|\d{4})(?:(?:\s+|T)[\d:.]*)?\s*$)"));
    if (sqlite3_value_type(v) == SQLITE_TEXT && shape.match(textOf(v)).hasMatch()) {
        resultError(ctx, QStringLiteral("The conversion of a varchar data type to a datetime data "
                                        "type resulted in an out-of-range value."));
        return false;
    }
    resultError(ctx, QStringLiteral("Conversion failed when converting date and/or time from "
                                    "character string."));
    return false;
}

// Half away from zero at the given decimals, reading the double as the decimal it shows.
double roundDecimal(double x, int digits);

// A rounded number with the given decimals; a negative value that rounded to zero is "0.00",
// as SQL Server writes it.
QString fixedText(double rounded, int decimals)
{
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', decimals);
}

QString numberText(const Num &n, int scale)
{
    if (scale >= 0)
        return fixedText(n.isInt ? n.real() : roundDecimal(n.d, scale), scale);
    if (n.isInt)
        return QString::number(n.i);
    return QString::number(n.d, 'g', 6);
}

QString plainText(sqlite3_value *v, int scale)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        Num n;
        n.i = sqlite3_value_int64(v);
        return numberText(n, scale);
    }
    case SQLITE_FLOAT: {
        Num n;
        n.isInt = false;
        n.d = sqlite3_value_double(v);
        return numberText(n, scale);
    }
    default:
        return textOf(v);
    }
}

// ---- text comparison ------------------------------------------------------------------

int rtrimmedLength(const char *p, int n)
{
    while (n > 0 && p[n - 1] == ' ')
        --n;
    return n;
}

// Chinese characters of the basic block in pinyin order, as the Chinese_PRC collations
// sort them: rank[c - 0x4E00]. Built once from the zh collator of the platform.
const std::vector<quint16> &pinyinRanks()
{
    static const std::vector<quint16> ranks = [] {
        constexpr int first = 0x4E00, count = 0x9FFF - 0x4E00 + 1;
        QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
        std::vector<std::pair<QCollatorSortKey, quint16>> keys;
        keys.reserve(count);
        for (int i = 0; i < count; ++i)
            keys.emplace_back(collator.sortKey(QString(QChar(char16_t(first + i)))), quint16(i));
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto &x, const auto &y) { return x.first.compare(y.first) < 0; });
        std::vector<quint16> r(count);
        for (int i = 0; i < count; ++i)
            r[keys[size_t(i)].second] = quint16(i);
        return r;
    }();
    return ranks;
}

// Weights of the classes, in the order of the Windows collations: punctuation and
// symbols, then digits, then letters and every other character.
constexpr char32_t kSymbolWeights = 0;
constexpr char32_t kDigitWeights = 0x200000;
constexpr char32_t kOtherWeights = 0x300000;

// The weights of ASCII characters; a letter weighs as its lower case.
const std::array<char32_t, 128> &asciiWeights()
{
    static const std::array<char32_t, 128> weights = [] {
        std::array<char32_t, 128> w{};
        char32_t next = kSymbolWeights;
        for (int c = 0; c < 0x20; ++c)
            w[size_t(c)] = next++;
        w[0x7F] = next++;
        for (const char *p = "'- !\"#$%&()*,./:;?@[\\]^_`{|}~+<=>"; *p; ++p)
            w[size_t(*p)] = next++;
        for (int d = 0; d < 10; ++d)
            w[size_t('0' + d)] = kDigitWeights + char32_t(d);
        for (int l = 0; l < 26; ++l)
            w[size_t('a' + l)] = w[size_t('A' + l)] = kOtherWeights + char32_t('a' + l);
        return w;
    }();
    return weights;
}

// The weight of one case-folded character. Chinese characters keep their block but sort
// by pinyin within it; other punctuation and symbols sort with ASCII's. Only equal
// characters weigh the same (letters of both cases are folded before).
inline char32_t weight(char32_t c, const std::array<char32_t, 128> &ascii,
                       const std::vector<quint16> &ranks)
{
    if (c < 0x80)
        return ascii[c];
    if (c >= 0x4E00 && c <= 0x9FFF)
        return kOtherWeights + 0x4E00u + ranks[c - 0x4E00];
    if (QChar::isPunct(c) || QChar::isSymbol(c))
        return kSymbolWeights + 0x100u + c;
    return kOtherWeights + c;
}

// Full-width forms of ASCII characters ("ＡＢＣ", "１２") read as the ASCII ones: the
// collation is width-insensitive.
inline bool isWideAscii(char32_t c)
{
    return c >= 0xFF01 && c <= 0xFF5E;
}

// The character at p[i] as the collation reads it (width, then case folded); i moves
// past it (two units for a surrogate pair).
inline char32_t foldedAt(const QChar *p, qsizetype &i, qsizetype n)
{
    char32_t c = p[i++].unicode();
    if (c < 0x80)
        return c;
    if (isWideAscii(c))
        return c - 0xFEE0;
    if (QChar::isHighSurrogate(c) && i < n && p[i].isLowSurrogate())
        c = QChar::surrogateToUcs4(char16_t(c), p[i++].unicode());
    return QChar::toCaseFolded(c);
}

// Text as the collation reads it, for matching: width, then case folded.
QString foldedText(const QString &s)
{
    if (std::none_of(s.cbegin(), s.cend(), [](QChar c) { return isWideAscii(c.unicode()); }))
        return s.toCaseFolded();
    QString r = s;
    for (QChar &c : r)
        if (isWideAscii(c.unicode()))
            c = QChar(char16_t(c.unicode() - 0xFEE0));
    return r.toCaseFolded();
}

int compareTextCiImpl(const QString &a, const QString &b)
{
    qsizetype na = a.size(), nb = b.size();
    while (na > 0 && a[na - 1] == QLatin1Char(' '))
        --na;
    while (nb > 0 && b[nb - 1] == QLatin1Char(' '))
        --nb;
    const auto &ascii = asciiWeights();
    const auto &ranks = pinyinRanks();
    const QChar *pa = a.constData(), *pb = b.constData();
    qsizetype i = 0, j = 0;
    while (i < na && j < nb) {
        const char32_t wa = weight(foldedAt(pa, i, na), ascii, ranks);
        const char32_t wb = weight(foldedAt(pb, j, nb), ascii, ranks);
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    return i == na && j == nb ? 0 : (i == na ? -1 : 1);
}

int collateCi(void *, int n1, const void *p1, int n2, const void *p2)
{
    const auto *a = static_cast<const char *>(p1);
    const auto *b = static_cast<const char *>(p2);
    n1 = rtrimmedLength(a, n1);
    n2 = rtrimmedLength(b, n2);
    bool ascii = true;
    const int n = std::min(n1, n2);
    const std::array<char32_t, 128> &w = asciiWeights();
    for (int i = 0; i < n; ++i) {
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 0x80 || cb >= 0x80) {
            ascii = false;
            break;
        }
        if (w[ca] != w[cb])
            return w[ca] < w[cb] ? -1 : 1;
    }
    if (ascii)
        return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
    return compareTextCiImpl(QString::fromUtf8(a, n1), QString::fromUtf8(b, n2));
}

// One pattern element at p against the character c: an escaped character, _, a set
// [abc] [a-c] [^a] or a plain character. Sets the index after the element.
bool matchOne(const QString &p, int pi, QChar c, QChar esc, int &next)
{
    const QChar e = p[pi];
    if (!esc.isNull() && e == esc && pi + 1 < p.size()) {
        next = pi + 2;
        return c == p[pi + 1];
    }
    next = pi + 1;
    if (e == QLatin1Char('_'))
        return true;
    if (e == QLatin1Char('[')) {
        const int close = int(p.indexOf(QLatin1Char(']'), pi + 2));
        if (close > 0) {
            int k = pi + 1;
            const bool negate = p[k] == QLatin1Char('^');
            if (negate)
                ++k;
            bool hit = false;
            for (; k < close; ++k) {
                if (k + 2 < close && p[k + 1] == QLatin1Char('-')) {
                    hit = hit || (c >= p[k] && c <= p[k + 2]);
                    k += 2;
                } else {
                    hit = hit || c == p[k];
                }
            }
            next = close + 1;
            return hit != negate;
        }
    }
    return c == e;
}

// SQL Server LIKE: % any run, _ one character, [abc] [a-c] [^a] sets. Backtracks only
// to the last %, so the time stays proportional to pattern times text; that can still be
// long, so the request's deadline and stop end it (*stopped then turns true).
bool likeMatch(const QString &p, const QString &s, QChar esc, bool *stopped = nullptr)
{
    int pi = 0, si = 0, starP = -1, starS = 0;
    unsigned steps = 0;
    while (si < s.size()) {
        if (stopped && (++steps & 0x3FFF) == 0 && workStopped()) {
            *stopped = true;
            return false;
        }
        if (pi < p.size() && p[pi] == QLatin1Char('%')) {
            while (pi < p.size() && p[pi] == QLatin1Char('%'))
                ++pi;
            starP = pi;
            starS = si;
            continue;
        }
        int next = 0;
        if (pi < p.size() && matchOne(p, pi, s[si], esc, next)) {
            pi = next;
            ++si;
            continue;
        }
        if (starP < 0)
            return false;
        pi = starP;
        si = ++starS;
    }
    while (pi < p.size() && p[pi] == QLatin1Char('%'))
        ++pi;
    return pi == p.size();
}

// SQLite's own LIKE refuses patterns past SQLITE_LIMIT_LIKE_PATTERN_LENGTH; this one
// keeps to the same limit.
bool likePatternFits(sqlite3_context *ctx, sqlite3_value *pattern)
{
    const int limit =
        sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
    if (sqlite3_value_bytes(pattern) <= limit)
        return true;
    sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
    return false;
}

// like(pattern, value[, escape]) compares as the collation does (case and width
// ignored). Between varchar values the value's trailing blanks do not keep it from
// matching (char columns pad); with Unicode (qel_nlike, an nvarchar argument) they count.
void likeWith(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool unicode)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    if (!likePatternFits(ctx, argv[0]))
        return;
    QChar esc;
    if (argc == 3) {
        const QString e = foldedText(textOf(argv[2]));
        if (e.size() != 1)
            return resultError(ctx, QStringLiteral("The escape character must be one character."));
        esc = e[0];
    }
    const QString pattern = foldedText(plainText(argv[0], -1));
    QString value = foldedText(plainText(argv[1], -1));
    bool stopped = false;
    bool match = likeMatch(pattern, value, esc, &stopped);
    if (!match && !stopped && !unicode && value.endsWith(QLatin1Char(' '))) {
        while (value.endsWith(QLatin1Char(' ')))
            value.chop(1);
        match = likeMatch(pattern, value, esc, &stopped);
    }
    if (stopped)
        return sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
    sqlite3_result_int(ctx, match ? 1 : 0);
}

void fnLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    likeWith(ctx, argc, argv, false);
}

void fnNLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    likeWith(ctx, argc, argv, true);
}

// ---- dates ----------------------------------------------------------------------------

struct Clock {
    std::function<QDateTime()> now;
};

void fnGetdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    RunGuarded(ctx, [ctx] {
        const auto *clock = static_cast<Clock *>(sqlite3_user_data(ctx));
        const QDateTime now = clock->now ? clock->now() : QDateTime::currentDateTime();
        resultText(ctx, toDbDateTime(now));
    });
}

void fnNewid(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

void fnDateAddDays(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    QDateTime d;
    Num n;
    if (!dateOf(ctx, argv[0], d) || !numberOf(ctx, argv[1], n, "float"))
        return;
    resultText(ctx, toDbDateTime(d.addMSecs(qint64(std::llround(n.real() * 86400000.0)))));
}

QString partOf(sqlite3_value *v)
{
    return textOf(v);
}

void fnDateadd(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QString part = partOf(argv[0]);
    Num n;
    QDateTime d;
    if (!numberOf(ctx, argv[1], n) || !dateOf(ctx, argv[2], d))
        return;
    const qint64 k = n.isInt ? n.i : qint64(std::trunc(n.d));
    QDateTime r;
    if (part == QLatin1String("year"))
        r = d.addYears(int(k));
    else if (part == QLatin1String("quarter"))
        r = d.addMonths(int(k * 3));
    else if (part == QLatin1String("month"))
        r = d.addMonths(int(k));
    else if (part == QLatin1String("day") || part == QLatin1String("dayofyear") ||
             part == QLatin1String("weekday"))
        r = d.addDays(k);
    else if (part == QLatin1String("week"))
        r = d.addDays(k * 7);
    else if (part == QLatin1String("hour"))
        r = d.addSecs(k * 3600);
    else if (part == QLatin1String("minute"))
        r = d.addSecs(k * 60);
    else if (part == QLatin1String("second"))
        r = d.addSecs(k);
    else
        r = d.addMSecs(k);
    resultText(ctx, toDbDateTime(r));
}

qint64 msecsOf(const QDateTime &d)
{
    return QDate(1900, 1, 1).daysTo(d.date()) * 86400000LL + d.time().msecsSinceStartOfDay();
}

qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

void fnDatediff(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QString part = partOf(argv[0]);
    QDateTime a, b;
    if (!dateOf(ctx, argv[1], a) || !dateOf(ctx, argv[2], b))
        return;
    qint64 r = 0;
    // SQL Server counts the boundaries crossed between the two values.
    if (part == QLatin1String("year")) {
        r = b.date().year() - a.date().year();
    } else if (part == QLatin1String("quarter")) {
        r = (b.date().year() * 4 + (b.date().month() - 1) / 3) -
            (a.date().year() * 4 + (a.date().month() - 1) / 3);
    } else if (part == QLatin1String("month")) {
        r = (b.date().year() * 12 + b.date().month()) - (a.date().year() * 12 + a.date().month());
    } else if (part == QLatin1String("week")) {
        // Weeks start on Sunday; 1900-01-01 was a Monday.
        const qint64 da = QDate(1900, 1, 1).daysTo(a.date()) + 1;
        const qint64 db = QDate(1900, 1, 1).daysTo(b.date()) + 1;
        r = floorDiv(db, 7) - floorDiv(da, 7);
    } else if (part == QLatin1String("day") || part == QLatin1String("dayofyear") ||
               part == QLatin1String("weekday")) {
        r = a.date().daysTo(b.date());
    } else {
        const qint64 unit = part == QLatin1String("hour")     ? 3600000
                            : part == QLatin1String("minute") ? 60000
                            : part == QLatin1String("second") ? 1000
                                                              : 1;
        r = floorDiv(msecsOf(b), unit) - floorDiv(msecsOf(a), unit);
    }
    sqlite3_result_int64(ctx, r);
}

void fnDatepart(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QString part = partOf(argv[0]);
    QDateTime d;
    if (!dateOf(ctx, argv[1], d))
        return;
    const QDate date = d.date();
    const QTime time = d.time();
    int r = 0;
    if (part == QLatin1String("year"))
        r = date.year();
    else if (part == QLatin1String("quarter"))
        r = (date.month() - 1) / 3 + 1;
    else if (part == QLatin1String("month"))
        r = date.month();
    else if (part == QLatin1String("dayofyear"))
        r = date.dayOfYear();
    else if (part == QLatin1String("day"))
        r = date.day();
    else if (part == QLatin1String("weekday"))
        r = date.dayOfWeek() % 7 + 1; // Sunday = 1
    else if (part == QLatin1String("week")) {
        const int jan1 = QDate(date.year(), 1, 1).dayOfWeek() % 7; // Sunday = 0
        r = (date.dayOfYear() - 1 + jan1) / 7 + 1;
    } else if (part == QLatin1String("hour"))
        r = time.hour();
    else if (part == QLatin1String("minute"))
        r = time.minute();
    else if (part == QLatin1String("second"))
        r = time.second();
    else
        r = time.msec();
    sqlite3_result_int(ctx, r);
}

QString styledDate(const QDateTime &d, int style)
{
    const QDate date = d.date();
    const QTime time = d.time();
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const QString yyyy = QString::number(date.year());
    const QString yy = two(date.year() % 100);
    switch (style) {
    case 1:
        return two(date.month()) + '/' + two(date.day()) + '/' + yy;
    case 101:
        return two(date.month()) + '/' + two(date.day()) + '/' + yyyy;
    case 2:
        return yy + '.' + two(date.month()) + '.' + two(date.day());
    case 102:
        return yyyy + '.' + two(date.month()) + '.' + two(date.day());
    case 103:
        return two(date.day()) + '/' + two(date.month()) + '/' + yyyy;
    case 8:
    case 108:
        return d.toString(QStringLiteral("HH:mm:ss"));
    case 110:
        return two(date.month()) + '-' + two(date.day()) + '-' + yyyy;
    case 11:
        return yy + '/' + two(date.month()) + '/' + two(date.day());
    case 111:
        return d.toString(QStringLiteral("yyyy/MM/dd"));
    case 12:
        return yy + two(date.month()) + two(date.day());
    case 112:
        return d.toString(QStringLiteral("yyyyMMdd"));
    case 20:
    case 120:
        return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case 21:
    case 25:
    case 121:
        return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case 23:
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    case 126:
        return d.toString(time.msec() ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                      : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    default: {
        // 0 and 100: "mon dd yyyy hh:miAM"
        static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const int h12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
        return QStringLiteral("%1 %2 %3 %4:%5%6")
            .arg(QLatin1String(months[date.month() - 1]))
            .arg(date.day(), 2, 10, QLatin1Char(' '))
            .arg(yyyy)
            .arg(h12, 2, 10, QLatin1Char(' '))
            .arg(two(time.minute()))
            .arg(time.hour() < 12 ? QLatin1String("AM") : QLatin1String("PM"));
    }
    }
}

// A text converted to a text type of that length: bytes of the code page for varchar
// and char, characters for nvarchar and nchar (unicode). The form without the flag,
// which views made by older servers still call, cuts by characters.
QString cutToType(const QString &text, int length, int argc, sqlite3_value **argv, int flagArg)
{
    const bool unicode = argc <= flagArg || sqlite3_value_int(argv[flagArg]) != 0;
    return unicode ? text.left(length) : qel::ansi::leftBytes(text, length);
}

// qel_date_text(value, style, length[, unicode]): convert(varchar(length), value, style).
void fnDateText(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const int length = sqlite3_value_int(argv[2]);
    QString out;
    const QDateTime d =
        sqlite3_value_type(argv[0]) == SQLITE_TEXT ? parseDbDateTime(textOf(argv[0])) : QDateTime();
    if (d.isValid())
        out = styledDate(d, sqlite3_value_int(argv[1]));
    else
        out = plainText(argv[0], -1);
    resultText(ctx, cutToType(out, length, argc, argv, 3));
}

// ---- conversions ----------------------------------------------------------------------

// qel_text(value, length, scale[, unicode]): convert(varchar(length), value); scale >= 0
// writes numbers with that many decimals (numeric and money columns).
void fnText(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const int length = sqlite3_value_int(argv[1]);
    // Numeric types carry at most 38 decimals; a larger scale would only make zeros.
    const QString out = plainText(argv[0], std::min(sqlite3_value_int(argv[2]), 38));
    if (out.size() > length && (type == SQLITE_INTEGER || type == SQLITE_FLOAT))
        return resultText(ctx, QStringLiteral("*"));
    resultText(ctx, cutToType(out, length, argc, argv, 3));
}

void fnInt(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    if (type == SQLITE_INTEGER)
        return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    if (type == SQLITE_FLOAT)
        return sqlite3_result_int64(ctx, qint64(std::trunc(sqlite3_value_double(argv[0]))));
    const QString t = textOf(argv[0]).trimmed();
    if (t.isEmpty())
        return sqlite3_result_int(ctx, 0);
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?\d+$)"));
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!re.match(t).hasMatch() || !ok)
        return resultError(ctx, QStringLiteral("Conversion failed when converting the varchar "
                                               "value '%1' to data type int.")
                                    .arg(textOf(argv[0])));
    sqlite3_result_int64(ctx, v);
}

// Half away from zero at the given decimals, reading the double as the decimal it shows
// with 15 significant digits (as the money type reads a double): 2.675 and 1.0049999999999999
// round up, and a large value keeps its last digit (a nudge against binary error that grew
// with the value once added a ten-thousandth to 999900000 at four decimals).
double roundDecimal(double x, int digits)
{
    if (!std::isfinite(x) || x == 0)
        return x;
    char text[40];
    const auto printed = std::to_chars(text, text + sizeof text, std::fabs(x),
                                       std::chars_format::scientific, 14);
    if (printed.ec != std::errc())
        return x;
    // text is "d.ddde±x": the significant digits and the power of ten of the first one.
    const char *end = printed.ptr;
    const char *e = std::find(static_cast<const char *>(text), end, 'e');
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exponent);
    std::string significant;
    for (const char *c = text; c != e; ++c)
        if (*c != '.')
            significant += *c;
    // Significant digits that stay: those above 10^-digits.
    const long long keep = static_cast<long long>(exponent) + 1 + digits;
    if (keep >= static_cast<long long>(significant.size()))
        return x;
    if (keep < 0)
        return std::copysign(0.0, x);
    std::uint64_t kept = 0;
    for (long long i = 0; i < keep; ++i)
        kept = kept * 10 + static_cast<std::uint64_t>(significant[size_t(i)] - '0');
    if (significant[size_t(keep)] >= '5')
        ++kept;
    const std::string rounded = std::to_string(kept) + 'e' + std::to_string(-digits);
    double r = 0;
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), r);
    return std::copysign(r, x);
}

// qel_decimal(value, precision, scale, from): cast/convert to numeric(precision, scale);
// more whole digits than precision - scale is SQL Server's overflow error naming the
// type converted from. The form qel_decimal(value, scale), which views made by older
// servers still call, checks no precision.
void fnDecimal(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    Num n;
    if (!numberOf(ctx, argv[0], n, "numeric"))
        return;
    const int scale = sqlite3_value_int(argv[argc == 4 ? 2 : 1]);
    const double r = n.isInt ? double(n.i) : roundDecimal(n.d, scale);
    if (argc == 4) {
        const double limit = std::pow(10.0, sqlite3_value_int(argv[1]) - scale);
        if (!std::isfinite(r) || std::fabs(r) >= limit)
            return resultError(ctx, QStringLiteral("Arithmetic overflow error converting %1 to "
                                                   "data type numeric.")
                                        .arg(textOf(argv[3])));
    }
    if (n.isInt)
        return sqlite3_result_int64(ctx, n.i);
    if (scale == 0 && std::fabs(r) < 9e18)
        return sqlite3_result_int64(ctx, qint64(r));
    sqlite3_result_double(ctx, r);
}

void fnFloat(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && textOf(argv[0]).trimmed().isEmpty())
        return sqlite3_result_double(ctx, 0);
    Num n;
    if (numberOf(ctx, argv[0], n, "float"))
        sqlite3_result_double(ctx, n.real());
}

void fnBit(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const QString t = textOf(argv[0]).trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return sqlite3_result_int(ctx, 1);
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return sqlite3_result_int(ctx, 0);
    }
    Num n;
    if (numberOf(ctx, argv[0], n, "bit"))
        sqlite3_result_int(ctx, n.real() != 0 ? 1 : 0);
}

void datetimeValue(sqlite3_context *ctx, sqlite3_value **argv, bool dateOnly)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    QDateTime d;
    if (!dateOf(ctx, argv[0], d))
        return;
    if (dateOnly)
        d.setTime(QTime(0, 0));
    resultText(ctx, toDbDateTime(d));
}

// qel_days(date, whole): a date as SQL Server casts it to float (days since 1900-01-01,
// the time as the fraction) or to an integer type (the nearest day).
void fnDays(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    QDateTime d;
    if (!dateOf(ctx, argv[0], d))
        return;
    const double days = double(msecsOf(d)) / 86400000.0;
    if (sqlite3_value_int(argv[1]))
        return sqlite3_result_int64(ctx, qint64(std::floor(days + 0.5)));
    sqlite3_result_double(ctx, days);
}

// qel_money_text(value, length, style, unicode): convert(varchar(length), money, style):
// style 1 puts commas between thousands, 2 and 126 write four decimals.
void fnMoneyText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    Num n;
    if (!numberOf(ctx, argv[0], n, "money"))
        return;
    const int length = sqlite3_value_int(argv[1]);
    const int style = sqlite3_value_int(argv[2]);
    const bool unicode = sqlite3_value_int(argv[3]) != 0;
    const int decimals = style == 2 || style == 126 ? 4 : 2;
    QString out = fixedText(roundDecimal(n.real(), decimals), decimals);
    if (style == 1) {
        const qsizetype sign = out.startsWith(QLatin1Char('-')) ? 1 : 0;
        for (qsizetype at = out.indexOf(QLatin1Char('.')) - 3; at > sign; at -= 3)
            out.insert(at, QLatin1Char(','));
    }
    if (out.size() > length)
        return resultText(ctx, QStringLiteral("*"));
    resultText(ctx, unicode ? out : qel::ansi::leftBytes(out, length));
}

void fnDatetime(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    datetimeValue(ctx, argv, false);
}

void fnDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    datetimeValue(ctx, argv, true);
}

// ---- values written to a column --------------------------------------------------------

void overflow(sqlite3_context *ctx, const QString &type)
{
    resultError(ctx, QStringLiteral("Arithmetic overflow error converting expression to data "
                                    "type %1.")
                         .arg(type));
}

// qel_store_int(value, type, low, high): a value written to an integer column, in range.
void fnStoreInt(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QString type = textOf(argv[1]);
    Num n;
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        // A text takes the integer rules: "2.7" is refused, not cut to 2.
        if (!textAsNumber(ctx, textOf(argv[0]), QLatin1String(type.toLatin1()), n))
            return;
    } else if (!numberOf(ctx, argv[0], n, type.toLatin1().constData())) {
        return;
    }
    const double low = sqlite3_value_double(argv[2]);
    const double high = sqlite3_value_double(argv[3]);
    const double v = n.isInt ? double(n.i) : std::trunc(n.d);
    if (!std::isfinite(v) || v < low || v > high)
        return overflow(ctx, type);
    sqlite3_result_int64(ctx, n.isInt ? n.i : qint64(v));
}

// qel_store_decimal(value, precision, scale): rounded to the column's scale, in range.
void fnStoreDecimal(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    Num n;
    if (!numberOf(ctx, argv[0], n, "numeric"))
        return;
    const int precision = sqlite3_value_int(argv[1]);
    const int scale = sqlite3_value_int(argv[2]);
    const double limit = std::pow(10.0, precision - scale);
    const double r = n.isInt ? double(n.i) : roundDecimal(n.d, scale);
    if (!std::isfinite(r) || std::fabs(r) >= limit)
        return overflow(ctx, QStringLiteral("numeric"));
    if (n.isInt)
        return sqlite3_result_int64(ctx, n.i);
    if (r == std::trunc(r) && std::fabs(r) < 9e15)
        return sqlite3_result_int64(ctx, qint64(r));
    sqlite3_result_double(ctx, r);
}

// Pads a text with blanks to a char(n) or nchar(n) length: bytes of the code page, or
// characters when unicode.
QString paddedText(const QString &t, int length, bool unicode)
{
    const qsizetype have = unicode ? t.size() : qel::ansi::byteLength(t);
    return have >= length ? t : t + QString(length - have, QLatin1Char(' '));
}

// qel_store_text(value, length, unicode[, pad]): a value written to a text column of that
// length (bytes, or characters when unicode); trailing blanks past it are dropped. A
// char(n) column (pad) holds its values padded to n.
void fnStoreText(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const int length = sqlite3_value_int(argv[1]);
    const bool unicode = sqlite3_value_int(argv[2]) != 0;
    QString t = textOf(argv[0]);
    auto fits = [&](const QString &x) {
        return (unicode ? x.size() : qel::ansi::byteLength(x)) <= length;
    };
    const bool pad = argc == 4 && sqlite3_value_int(argv[3]) != 0;
    if (fits(t)) {
        if (pad)
            return resultText(ctx, paddedText(t, length, unicode));
        if (type == SQLITE_TEXT)
            return sqlite3_result_value(ctx, argv[0]);
        return resultText(ctx, t);
    }
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    if (!fits(t))
        return resultError(ctx, QStringLiteral("String or binary data would be truncated."));
    resultText(ctx, pad ? paddedText(t, length, unicode) : t);
}

// qel_char(text, length, unicode): a converted text as char(n) or nchar(n) holds it.
void fnChar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, paddedText(textOf(argv[0]), sqlite3_value_int(argv[1]),
                               sqlite3_value_int(argv[2]) != 0));
}

// qel_num(value[, type]): text meeting a number converts to the number, as SQL Server's
// type precedence wants; text that is no number of that type ("int", "numeric",
// "float"...) is its conversion error. Without a type any decimal will do.
void fnNum(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    Num n;
    if (argc == 1 || sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        if (numberOf(ctx, argv[0], n))
            resultNum(ctx, n);
        return;
    }
    const auto *target = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    if (textAsNumber(ctx, textOf(argv[0]), QLatin1String(target ? target : ""), n))
        resultNum(ctx, n);
}

// ---- arithmetic -----------------------------------------------------------------------

// `+` whose operand types were not known when the statement was rewritten: two texts
// join, a stored date and a number give a date, anything else adds as numbers.
void fnAddSub(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool plus)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const int ta = sqlite3_value_type(argv[0]);
    const int tb = sqlite3_value_type(argv[1]);
    if (plus && ta == SQLITE_TEXT && tb == SQLITE_TEXT) {
        const int na = sqlite3_value_bytes(argv[0]);
        const int nb = sqlite3_value_bytes(argv[1]);
        if (!resultFits(ctx, qint64(na) + nb))
            return;
        char *buf = static_cast<char *>(sqlite3_malloc(na + nb + 1));
        if (!buf)
            return sqlite3_result_error_nomem(ctx);
        std::memcpy(buf, sqlite3_value_text(argv[0]), size_t(na));
        std::memcpy(buf + na, sqlite3_value_text(argv[1]), size_t(nb));
        buf[na + nb] = 0;
        return sqlite3_result_text(ctx, buf, na + nb, sqlite3_free);
    }
    const bool dateA = looksLikeStoredDate(argv[0]);
    const bool dateB = plus && looksLikeStoredDate(argv[1]);
    if ((dateA && tb != SQLITE_TEXT) || (dateB && ta != SQLITE_TEXT)) {
        QDateTime d;
        Num n;
        if (!dateOf(ctx, argv[dateA ? 0 : 1], d) || !numberOf(ctx, argv[dateA ? 1 : 0], n))
            return;
        const double days = plus ? n.real() : -n.real();
        return resultText(ctx, toDbDateTime(d.addMSecs(qint64(std::llround(days * 86400000.0)))));
    }
    Num a, b;
    if (!numberOf(ctx, argv[0], a) || !numberOf(ctx, argv[1], b))
        return;
    Num r;
    if (a.isInt && b.isInt) {
        r.i = plus ? a.i + b.i : a.i - b.i;
    } else {
        r.isInt = false;
        r.d = plus ? a.real() + b.real() : a.real() - b.real();
    }
    resultNum(ctx, r);
}

void fnAdd(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    fnAddSub(ctx, argc, argv, true);
}
void fnSub(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    fnAddSub(ctx, argc, argv, false);
}

// qel_div(a, b, fractional): integer division between integers unless a side is known
// to be fractional (a decimal column may store a whole value as an integer).
void fnDiv(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    Num a, b;
    if (!numberOf(ctx, argv[0], a) || !numberOf(ctx, argv[1], b))
        return;
    if (b.real() == 0)
        return resultError(ctx, QStringLiteral("Divide by zero error encountered."));
    if (a.isInt && b.isInt && !sqlite3_value_int(argv[2]))
        return sqlite3_result_int64(ctx, a.i / b.i);
    sqlite3_result_double(ctx, a.real() / b.real());
}

// `a % b`: the remainder keeps the dividend's sign; whole between integers; a zero
// divisor is SQL Server's error (SQLite's own % answers NULL).
void fnMod(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    Num a, b;
    if (!numberOf(ctx, argv[0], a, "numeric") || !numberOf(ctx, argv[1], b, "numeric"))
        return;
    if (b.real() == 0)
        return resultError(ctx, QStringLiteral("Divide by zero error encountered."));
    if (a.isInt && b.isInt)
        return sqlite3_result_int64(ctx, b.i == -1 ? 0 : a.i % b.i);
    sqlite3_result_double(ctx, std::fmod(a.real(), b.real()));
}

// `a ^ b ^ ...`: exclusive or of integers; a chain is one call.
void fnXor(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    qint64 r = 0;
    for (int k = 0; k < argc; ++k) {
        Num a;
        if (!numberOf(ctx, argv[k], a))
            return;
        if (!a.isInt)
            return resultError(ctx, QStringLiteral("The data types are incompatible in the "
                                                   "boolean XOR operator."));
        r ^= a.i;
    }
    sqlite3_result_int64(ctx, r);
}

void fnRound(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    Num n;
    if (!numberOf(ctx, argv[0], n, "float"))
        return;
    const int digits = sqlite3_value_int(argv[1]);
    const bool truncate = argc == 3 && sqlite3_value_int(argv[2]) != 0;
    if (n.isInt) {
        if (digits >= 0)
            return sqlite3_result_int64(ctx, n.i);
        qint64 p = 1;
        for (int i = 0; i < -digits && i < 18; ++i)
            p *= 10;
        qint64 q = n.i / p * p;
        const qint64 rest = n.i - q;
        if (!truncate && std::llabs(rest) * 2 >= p)
            q += n.i < 0 ? -p : p;
        return sqlite3_result_int64(ctx, q);
    }
    double r;
    if (truncate) {
        const double p = std::pow(10.0, digits);
        r = std::trunc(n.d * p) / p;
    } else {
        r = roundDecimal(n.d, digits);
    }
    sqlite3_result_double(ctx, r);
}

void fnFloorCeiling(sqlite3_context *ctx, sqlite3_value **argv, bool floorIt)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    Num n;
    if (!numberOf(ctx, argv[0], n, "float"))
        return;
    if (n.isInt)
        return sqlite3_result_int64(ctx, n.i);
    sqlite3_result_double(ctx, floorIt ? std::floor(n.d) : std::ceil(n.d));
}

void fnFloor(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    fnFloorCeiling(ctx, argv, true);
}
void fnCeiling(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    fnFloorCeiling(ctx, argv, false);
}

void fnIsnumeric(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return sqlite3_result_int(ctx, 1);
    if (type == SQLITE_NULL)
        return sqlite3_result_int(ctx, 0);
    // A text converts to some number type: money takes a currency sign, thousands
    // commas and a bare sign or point ("$", "-", ".", "1,000"); float an exponent.
    static const QRegularExpression money(
        QStringLiteral(R"(^(?:[+-]?\p{Sc}?|\p{Sc}[+-])[\d,]*\.?\d*$)"));
    static const QRegularExpression real(
        QStringLiteral(R"(^[+-]?(?:\d+\.?\d*|\.\d+)[eEdD][+-]?\d+$)"));
    const QString t = textOf(argv[0]).trimmed();
    sqlite3_result_int(ctx, !t.isEmpty() && (money.match(t).hasMatch() || real.match(t).hasMatch()));
}

// ---- strings --------------------------------------------------------------------------

bool lengthArg(sqlite3_context *ctx, sqlite3_value *v, const char *fn, qint64 &n)
{
    Num num;
    if (!numberOf(ctx, v, num))
        return false;
    n = num.isInt ? num.i : qint64(num.d);
    if (n < 0) {
        resultError(ctx, QStringLiteral("Invalid length parameter passed to the %1 function.")
                             .arg(QLatin1String(fn)));
        return false;
    }
    return true;
}

void fnLeft(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    qint64 n;
    if (lengthArg(ctx, argv[1], "left", n))
        resultText(ctx, plainText(argv[0], -1).left(n));
}

void fnRight(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    qint64 n;
    if (lengthArg(ctx, argv[1], "right", n))
        resultText(ctx, plainText(argv[0], -1).right(n));
}

void fnSubstring(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    Num start;
    qint64 len;
    if (!numberOf(ctx, argv[1], start) || !lengthArg(ctx, argv[2], "substring", len))
        return;
    const QString s = plainText(argv[0], -1);
    const qint64 first = std::max<qint64>(1, start.isInt ? start.i : qint64(start.d));
    const qint64 last = (start.isInt ? start.i : qint64(start.d)) + len - 1;
    if (last < first)
        return resultText(ctx, QString());
    resultText(ctx, s.mid(first - 1, last - first + 1));
}

void fnUpperLower(sqlite3_context *ctx, sqlite3_value **argv, bool upper)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QString s = plainText(argv[0], -1);
    resultText(ctx, upper ? s.toUpper() : s.toLower());
}

void fnUpper(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    fnUpperLower(ctx, argv, true);
}
void fnLower(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    fnUpperLower(ctx, argv, false);
}

void fnCharindex(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QString find = plainText(argv[0], -1);
    const QString in = plainText(argv[1], -1);
    qint64 from = argc == 3 ? sqlite3_value_int64(argv[2]) : 1;
    if (from < 1)
        from = 1;
    if (find.isEmpty())
        return sqlite3_result_int(ctx, 0);
    const qsizetype at = in.indexOf(find, from - 1, Qt::CaseInsensitive);
    sqlite3_result_int64(ctx, at < 0 ? 0 : at + 1);
}

// Whether replacing every match of find in s by with stays within the length limit; the
// size is counted before anything is built (each match takes at least one byte per unit).
bool replacementFits(sqlite3_context *ctx, const QString &s, const QString &find,
                     const QString &with)
{
    const qint64 matches = s.count(find, Qt::CaseInsensitive);
    return resultFits(ctx, utf8ByteCount(s) +
                               matches * std::max<qint64>(0, utf8ByteCount(with) - find.size()));
}

void fnReplace(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    QString s = plainText(argv[0], -1);
    const QString find = plainText(argv[1], -1);
    const QString with = plainText(argv[2], -1);
    if (find.isEmpty())
        return resultText(ctx, s);
    if (!replacementFits(ctx, s, find, with))
        return;
    s.replace(find, with, Qt::CaseInsensitive);
    resultText(ctx, s);
}

// ascii(text): the first byte of the first character in the code page.
void fnAscii(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString s = plainText(argv[0], -1);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || s.isEmpty())
        return sqlite3_result_null(ctx);
    const qsizetype n = s.size() > 1 && s[0].isHighSurrogate() && s[1].isLowSurrogate() ? 2 : 1;
    const QByteArray bytes = qel::ansi::encode(s.left(n));
    if (bytes.isEmpty())
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, static_cast<unsigned char>(bytes[0]));
}

// reverse(text): the characters in reverse order (a pair of surrogates stays one).
void fnReverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QString s = plainText(argv[0], -1);
    QString r;
    r.reserve(s.size());
    for (qsizetype i = s.size(); i > 0;) {
        const qsizetype n =
            i > 1 && s[i - 1].isLowSurrogate() && s[i - 2].isHighSurrogate() ? 2 : 1;
        i -= n;
        r.append(s.constData() + i, n);
    }
    resultText(ctx, r);
}

// object_id('name'): the object's row in sqlite_master stands for its id, as in the
// catalogue views; null when no table or view has the name.
void fnObjectId(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    QString name = textOf(argv[0]);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.mid(dot + 1);
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(sqlite3_context_db_handle(ctx),
                           "SELECT rowid FROM sqlite_master WHERE type IN ('table', 'view') "
                           "AND name = ?1 COLLATE NOCASE",
                           -1, &stmt, nullptr) != SQLITE_OK)
        return sqlite3_result_null(ctx);
    const QByteArray u = name.toUtf8();
    sqlite3_bind_text(stmt, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW)
        sqlite3_result_value(ctx, sqlite3_column_value(stmt, 0));
    else
        sqlite3_result_null(ctx);
    sqlite3_finalize(stmt);
}

// A row version as SQL Server's timestamp column holds it: 8 bytes, big-endian, from
// the database's counter (the stand-in server's row-version triggers pass it).
void fnRowversion(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    quint64 n = static_cast<quint64>(sqlite3_value_int64(argv[0]));
    unsigned char bytes[8];
    for (int i = 7; i >= 0; --i, n >>= 8)
        bytes[i] = static_cast<unsigned char>(n & 0xff);
    sqlite3_result_blob(ctx, bytes, 8, SQLITE_TRANSIENT);
}

struct Fn {
    const char *name;
    int args;
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
    bool deterministic;
};

const Fn kFunctions[] = {
    {"like", 2, fnLike, true},
    {"like", 3, fnLike, true},
    {"qel_nlike", 2, fnNLike, true},
    {"qel_nlike", 3, fnNLike, true},
    {"qel_newid", 0, fnNewid, false},
    {"qel_add", 2, fnAdd, true},
    {"qel_sub", 2, fnSub, true},
    {"qel_div", 3, fnDiv, true},
    {"qel_xor", -1, fnXor, true},
    {"qel_mod", 2, fnMod, true},
    {"qel_store_int", 4, fnStoreInt, true},
    {"qel_store_decimal", 3, fnStoreDecimal, true},
    {"qel_store_text", 3, fnStoreText, true},
    {"qel_store_text", 4, fnStoreText, true},
    {"qel_char", 3, fnChar, true},
    {"qel_num", 1, fnNum, true},
    {"qel_num", 2, fnNum, true},
    {"qel_date_add_days", 2, fnDateAddDays, true},
    {"qel_dateadd", 3, fnDateadd, true},
    {"qel_datediff", 3, fnDatediff, true},
    {"qel_datepart", 2, fnDatepart, true},
    {"qel_date_text", 3, fnDateText, true},
    {"qel_date_text", 4, fnDateText, true},
    {"qel_text", 3, fnText, true},
    {"qel_text", 4, fnText, true},
    {"qel_int", 1, fnInt, true},
    {"qel_decimal", 2, fnDecimal, true},
    {"qel_decimal", 4, fnDecimal, true},
    {"qel_float", 1, fnFloat, true},
    {"qel_bit", 1, fnBit, true},
    {"qel_datetime", 1, fnDatetime, true},
    {"qel_round", 2, fnRound, true},
    {"qel_round", 3, fnRound, true},
    {"qel_floor", 1, fnFloor, true},
    {"qel_ceiling", 1, fnCeiling, true},
    {"qel_isnumeric", 1, fnIsnumeric, true},
    {"qel_left", 2, fnLeft, true},
    {"qel_right", 2, fnRight, true},
    {"qel_substring", 3, fnSubstring, true},
    {"qel_upper", 1, fnUpper, true},
    {"qel_lower", 1, fnLower, true},
    {"qel_charindex", 2, fnCharindex, true},
    {"qel_charindex", 3, fnCharindex, true},
    {"qel_replace", 3, fnReplace, true},
    {"qel_object_id", 1, fnObjectId, false},
    {"qel_ascii", 1, fnAscii, true},
    {"qel_reverse", 1, fnReverse, true},
    {"qel_days", 2, fnDays, true},
    {"qel_money_text", 4, fnMoneyText, true},
    {"qel_rowversion", 1, fnRowversion, true},
};

const Fn kDateOnly[] = {
    {"qel_date", 1, fnDate, true},
};

// Every function of the tables runs through here (the table entry is its user data).
void callGuarded(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const Fn *f = static_cast<const Fn *>(sqlite3_user_data(ctx));
    RunGuarded(ctx, [&] { f->fn(ctx, argc, argv); });
}

// The collation cannot fail a statement: without memory it orders by bytes.
int collateCiGuarded(void *p, int n1, const void *p1, int n2, const void *p2)
{
    try {
        return collateCi(p, n1, p1, n2, p2);
    } catch (...) {
        const int c = std::memcmp(p1, p2, size_t(std::min(n1, n2)));
        return c != 0 ? c : (n1 < n2 ? -1 : n1 > n2 ? 1 : 0);
    }
}

bool registerTable(sqlite3 *db, const Fn *begin, const Fn *end, const char **failed)
{
    for (const Fn *f = begin; f != end; ++f) {
        const int flags = SQLITE_UTF8 | (f->deterministic ? SQLITE_DETERMINISTIC : 0);
        if (sqlite3_create_function(db, f->name, f->args, flags, const_cast<Fn *>(f), callGuarded,
                                    nullptr, nullptr) != SQLITE_OK) {
            *failed = f->name;
            return false;
        }
    }
    return true;
}

// QELCI's order as this build compares, in the database's user_version: indexes built
// under an earlier order are rebuilt once. A user_version set by anyone else is left
// alone (and so are its indexes).
constexpr int kCollationOrderMark = 0x51454C00; // "QEL" and the order's number
constexpr int kCollationOrder = kCollationOrderMark | 1;

int userVersion(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    int v = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return v;
}

void refreshCollatedIndexes(sqlite3 *db)
{
    const auto needed = [db] {
        const int v = userVersion(db);
        return v == 0 || ((v & ~0xFF) == kCollationOrderMark && v != kCollationOrder);
    };
    if (sqlite3_db_readonly(db, "main") != 0 || !needed())
        return;
    // Another connection may be writing: it or a later one will do it.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return;
    const QByteArray mark = "PRAGMA user_version = " + QByteArray::number(kCollationOrder);
    const bool done = !needed() ||
                      (sqlite3_exec(db, "REINDEX QELCI", nullptr, nullptr, nullptr) == SQLITE_OK &&
                       sqlite3_exec(db, mark.constData(), nullptr, nullptr, nullptr) == SQLITE_OK);
    sqlite3_exec(db, done ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace

bool registerFunctions(sqlite3 *db, std::function<QDateTime()> now, QString *error)
{
    auto fail = [&](const char *what) {
        if (error)
            *error = QStringLiteral("registering %1: %2")
                         .arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db)));
        return false;
    };
    if (sqlite3_create_collation(db, kTextCollation, SQLITE_UTF8, nullptr, collateCiGuarded) !=
        SQLITE_OK)
        return fail(kTextCollation);
    const char *failed = nullptr;
    if (!registerTable(db, std::begin(kFunctions), std::end(kFunctions), &failed) ||
        !registerTable(db, std::begin(kDateOnly), std::end(kDateOnly), &failed))
        return fail(failed);
    auto *clock = new Clock{std::move(now)};
    if (sqlite3_create_function_v2(db, "qel_getdate", 0, SQLITE_UTF8, clock, fnGetdate, nullptr,
                                   nullptr,
                                   [](void *p) { delete static_cast<Clock *>(p); }) != SQLITE_OK)
        return fail("qel_getdate");
    refreshCollatedIndexes(db);
    return true;
}

int compareTextCi(const QString &a, const QString &b)
{
    return compareTextCiImpl(a, b);
}

} // namespace qel::sqldialect
