/*
 * Reads SQL Server text once, left to right, and produces either tokens or a literal-free key of
 * the statement. Character classes come from a compile-time ASCII table, and non-ASCII units fall
 * back to isWordStartSlow. Keywords are looked up by one of two routes: a packed lower-case key
 * for words of up to 8 ASCII letters, or a filtered hash probe for longer words. tokenize() builds
 * the token list, and each token's text views the source QString, so that string must outlive the
 * tokens. literalShape() repeats the same reading without building tokens, replacing each string
 * and number literal with a private-use mark and recording the literal's span.
 */
#include "platform/sqldialect/sql_tokenizer.h"

#include "platform/sqldialect/work_limit.h"

#include <QStringBuilder>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace qel::sqldialect
{

namespace
{

// A word may start with an ASCII letter, '_' or '#', or with any UTF-16 unit above 0x7f except
// two. Surrogate halves are such units, so characters outside the BMP read as word characters.
constexpr bool isWordStartSlow(char16_t u)
{
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == '#' ||
           (u > 0x7f && u != 0x3000 && u != 0xfeff);
}

// Character classes of ASCII, looked up for every character of a request.
enum : unsigned char { StartsWord = 1, InWord = 2, IsOperator = 4 };
// Built at compile time from the same rules, so the per-character tests below take one table load
// for ASCII. Digits, '$' and '@' may continue a word but never start one.
constexpr std::array<unsigned char, 128> kAsciiClass = [] {
    std::array<unsigned char, 128> t{};
    for (char16_t u = 0; u < 128; ++u) {
        const bool start = isWordStartSlow(u);
        t[u] =
            (start ? StartsWord : 0) |
            (start || (u >= '0' && u <= '9') || u == '$' || u == '@' ? InWord : 0) |
            (u && std::char_traits<char>::find("(),.;=<>+-*/%&|^~", 17, char(u)) ? IsOperator : 0);
    }
    return t;
}();

inline bool isWordStart(QChar c)
{
    const char16_t u = c.unicode();
    return u < 128 ? (kAsciiClass[u] & StartsWord) != 0 : isWordStartSlow(u);
}

inline bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return u < 128 ? (kAsciiClass[u] & InWord) != 0 : isWordStartSlow(u);
}

// Line breaks are not blanks: the token loop handles '\n' on its own to track the start of a line.
// Control characters other than tab and CR fall through to the operator branch, where tokenize()
// refuses them.
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    if (u > ' ')
        return u == 0x3000 || u == 0xfeff;
    return u == ' ' || u == '\t' || u == '\r';
}

// The end of the /* comment */ starting at i (they nest); -1 when it does not end.
int commentEnd(const QChar *s, int n, int i)
{
    int depth = 0;
    while (i < n) {
        if (s[i] == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            ++depth;
            i += 2;
        } else if (s[i] == QLatin1Char('*') && i + 1 < n && s[i + 1] == QLatin1Char('/')) {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return -1;
}

// Numbers take ASCII digits only, as SQL Server reads them; other scripts' digits are
// word characters, and the translator refuses a word that starts with one.
inline bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// The end of the number starting at i: digits, a fraction, an exponent only when digits
// follow ("1e" + letters is a number and a word).
int numberEnd(const QChar *s, int n, int i)
{
    // The fraction may be empty ("1." and "1.e5" are numbers). In "12.5e-3x" the number ends
    // before 'x'. In "1ex" only "1" is taken, because no digit follows the 'e'.
    int j = i;
    while (j < n && isDigit(s[j]))
        ++j;
    if (j < n && s[j] == QLatin1Char('.')) {
        ++j;
        while (j < n && isDigit(s[j]))
            ++j;
    }
    if (j + 1 < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
        int k = j + 1;
        if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
            ++k;
        if (k < n && isDigit(s[k])) {
            while (k < n && isDigit(s[k]))
                ++k;
            j = k;
        }
    }
    return j;
}

} // namespace

struct Keyword {
    const char *word;
    unsigned char flags;
};

// Every statement-starting keyword is also reserved, so it is never taken as an alias.
constexpr unsigned char S = Token::StartsStatement | Token::Reserved;
constexpr unsigned char R = Token::Reserved;

// The words with a meaning of their own to the statement reader.
const Keyword kKeywords[] = {
    {"select", S},   {"insert", S},    {"update", S},  {"delete", S}, {"exec", S},
    {"execute", S},  {"if", S},        {"else", S},    {"end", S},    {"begin", S},
    {"declare", S},  {"set", S},       {"create", S},  {"drop", S},   {"alter", S},
    {"truncate", S}, {"while", S},     {"return", S},  {"print", S},  {"raiserror", S},
    {"commit", S},   {"rollback", S},  {"use", S},     {"with", S},   {"merge", S},
    {"goto", S},     {"waitfor", S},   {"from", R},    {"where", R},  {"group", R},
    {"having", R},   {"order", R},     {"union", R},   {"except", R}, {"intersect", R},
    {"into", R},     {"on", R},        {"join", R},    {"inner", R},  {"left", R},
    {"right", R},    {"full", R},      {"outer", R},   {"cross", R},  {"as", R},
    {"values", R},   {"option", R},    {"for", R},     {"when", R},   {"then", R},
    {"and", R},      {"or", R},        {"not", R},     {"is", R},     {"in", R},
    {"like", R},     {"between", R},   {"asc", R},     {"desc", R},   {"by", R},
    {"case", R},     {"null", R},      {"exists", R},  {"top", R},    {"distinct", R},
    {"all", R},      {"output", R},    {"apply", R},   {"escape", R}, {"collate", R},
    {"over", R},     {"partition", R}, {"default", R}, {"percent", R}};

// Open addressing over a hash of the lower-cased word: one probe for most names.
constexpr int kKeywordSlots = 256;
constexpr int kMaxKeyword = 15;

// keywordFlags() repeats this loop inline while it lower-cases, so both must stay the same
// function or lookups of long keywords will miss.
constexpr unsigned keywordHash(const char *p, int n)
{
    unsigned h = 2166136261u;
    for (int i = 0; i < n; ++i)
        h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
    return h;
}

struct KeywordSlot {
    const Keyword *keyword = nullptr;
    qsizetype length = 0;
};

const std::array<KeywordSlot, kKeywordSlots> &keywordSlots()
{
    // Built on the first call. kKeywords has 74 entries in 256 slots, so linear probing always
    // finds an empty slot, both while filling and while looking up.
    static const std::array<KeywordSlot, kKeywordSlots> keywordTable = [] {
        std::array<KeywordSlot, kKeywordSlots> t{};
        for (const Keyword &k : kKeywords) {
            const int length = int(std::strlen(k.word));
            unsigned i = keywordHash(k.word, length) % kKeywordSlots;
            while (t[i].keyword)
                i = (i + 1) % kKeywordSlots;
            t[i] = {&k, length};
        }
        return t;
    }();
    return keywordTable;
}

// By length, the first and the last letters keywords of that length have (bit 0 is
// 'a'): most names fail this test and need no hashing.
struct KeywordEnds {
    std::array<quint32, kMaxKeyword + 1> first{}, last{};
};

const KeywordEnds &keywordEnds()
{
    static const KeywordEnds ends = [] {
        KeywordEnds e;
        for (const Keyword &k : kKeywords) {
            const size_t n = std::strlen(k.word);
            // One bit per letter, indexed by word length. Every keyword is lower-case ASCII, so
            // each shift stays within 0..25.
            e.first[n] |= 1u << (k.word[0] - 'a');
            e.last[n] |= 1u << (k.word[n - 1] - 'a');
        }
        return e;
    }();
    return ends;
}

// Keyword flags of a word, looked up once per token.
unsigned char keywordFlags(const QChar *p, qsizetype n)
{
    // One-letter words and words longer than the longest slot in KeywordEnds are never keywords.
    if (n < 2 || n > kMaxKeyword)
        return 0;
    static const KeywordEnds &ends = keywordEnds();
    // Non-letters wrap around in the unsigned subtraction to values of 26 or more, so a single
    // comparison rejects them.
    const unsigned first = (p[0].unicode() | 0x20u) - 'a';
    const unsigned last = (p[n - 1].unicode() | 0x20u) - 'a';
    if (first >= 26 || last >= 26 || !(ends.first[size_t(n)] >> first & 1) ||
        !(ends.last[size_t(n)] >> last & 1))
        return 0;
    // n is at most kMaxKeyword here, so the key fits. It is compared with memcmp and never needs a
    // terminator.
    char key[kMaxKeyword + 1];
    unsigned h = 2166136261u; // keywordHash, while lower-casing
    for (qsizetype i = 0; i < n; ++i) {
        ushort u = p[i].unicode();
        // Keywords are ASCII letters only: most names stop here.
        u |= 0x20;
        if (u < 'a' || u > 'z')
            return 0;
        key[i] = char(u);
        h = (h ^ u) * 16777619u;
    }
    static const auto &keywordTable = keywordSlots();
    // The probe stops at the first empty slot. Because the table is never full, a word that is not
    // a keyword ends the loop.
    for (unsigned i = h % kKeywordSlots; keywordTable[i].keyword; i = (i + 1) % kKeywordSlots) {
        const KeywordSlot &k = keywordTable[i];
        if (k.length == n && std::memcmp(k.keyword->word, key, size_t(n)) == 0)
            return k.keyword->flags;
    }
    return 0;
}

// Keywords of at most 8 letters by their packed lower-case text (Token::folded): a word
// folded once while it is read needs one multiply and one compare.
struct PackedKeyword {
    quint64 key = 0;
    unsigned char flags = 0;
};
constexpr unsigned kPackedSlots = 256;

constexpr unsigned packedSlot(quint64 key)
{
    // Keeps the top 8 bits of the product, which always gives a slot index from 0 to 255.
    return unsigned((key * 0x9E3779B97F4A7C15ull) >> 56);
}

// A packed keyword is never 0, since its first letter is non-zero. That lets key 0 mark an empty
// slot, and a Token::folded of 0 means the word has no packed key.
const std::array<PackedKeyword, kPackedSlots> kPackedKeywords = [] {
    std::array<PackedKeyword, kPackedSlots> t{};
    for (const Keyword &k : kKeywords) {
        const size_t length = std::strlen(k.word);
        if (length > 8)
            continue;
        const quint64 key = Token::pack(k.word, length);
        unsigned i = packedSlot(key);
        while (t[i].key)
            i = (i + 1) % kPackedSlots;
        t[i] = {key, k.flags};
    }
    return t;
}();

inline unsigned char packedKeywordFlags(quint64 key)
{
    for (unsigned i = packedSlot(key); kPackedKeywords[i].key; i = (i + 1) % kPackedSlots)
        if (kPackedKeywords[i].key == key)
            return kPackedKeywords[i].flags;
    return 0;
}

QString describePosition(const QString &sql, int pos)
{
    int line = 1, col = 1;
    for (int i = 0; i < pos && i < sql.size(); ++i) {
        if (sql[i] == QLatin1Char('\n')) {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(col);
}

TokenizeResult tokenize(const QString &sql)
{
    TokenizeResult r;
    // The reservation is a guess: most requests hold fewer tokens than half their characters.
    r.tokens.reserve(sql.size() / 2 + 8);
    const int n = int(sql.size());
    const QChar *s = sql.constData();
    int i = 0;
    bool lineStart = true; // only blanks since the last line break

    // Clears the tokens so a failed result never carries a partial list. The message places the
    // error by line and column.
    auto fail = [&](const QString &what, int at) {
        r.ok = false;
        r.error = what + QStringLiteral(" (") + describePosition(sql, at) + QLatin1Char(')');
        r.tokens.clear();
        return r;
    };
    // Token texts point into the source, which outlives the tokens; translate() copies
    // what it hands out.
    // QString::fromRawData without the library call, once per token.
    auto raw = [&](int from, int len) {
        // Wraps the source's characters without copying, so the resulting QString is only valid
        // while sql is.
        return QString(
            QString::DataPointer::fromRawData(reinterpret_cast<const char16_t *>(s + from), len));
    };
    // A doubled closing character stands for one. For 'it''s' the scan skips the pair, then copies
    // the characters and drops each second quote, giving "it's". Without a doubled pair the text
    // stays a view into the source.
    auto quoted = [&](QChar close, int from, QString &out) -> int {
        // Returns the offset after the closing quote, or -1 when it is missing.
        int j = from;
        bool doubled = false;
        while (j < n) {
            if (s[j] == close) {
                if (j + 1 < n && s[j + 1] == close) {
                    doubled = true;
                    j += 2;
                    continue;
                }
                if (!doubled) {
                    out = raw(from, j - from);
                } else {
                    out.reserve(j - from);
                    for (int k = from; k < j; ++k) {
                        out += s[k];
                        if (s[k] == close)
                            ++k;
                    }
                }
                return j + 1;
            }
            ++j;
        }
        return -1;
    };

    while (i < n) {
        const QChar c = s[i];
        // A newline resets lineStart; blanks keep it as it is. Together they let a later "go" know
        // whether only blanks stood before it on its line.
        if (c == QLatin1Char('\n')) {
            lineStart = true;
            ++i;
            continue;
        }
        if (isBlank(c)) {
            ++i;
            continue;
        }
        // Stops on the '\n' without taking it, so the next pass marks the start of a new line.
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int start = i;
            i = commentEnd(s, n, i);
            if (i < 0)
                return fail(QStringLiteral("unterminated comment"), start);
            continue;
        }
        // A text of millions of tokens gives way to the request's deadline and the stop.
        if ((r.tokens.size() & 0xFFF) == 0xFFF && workStopped())
            return fail(QStringLiteral("SQL翻译已中止【deadline passed or server stopping】"), i);
        // Made in place; a failure below clears the list.
        Token &t = r.tokens.emplace_back();
        t.pos = i;
        // Read before it is cleared: only the first token of a line may become a batch separator.
        const bool firstOnLine = lineStart;
        lineStart = false;
        // Names and keywords first: most tokens are.
        if (isWordStart(c) && !((c == QLatin1Char('N') || c == QLatin1Char('n')) && i + 1 < n &&
                                s[i + 1] == QLatin1Char('\''))) {
            int j = i + 1;
            while (j < n && isWordChar(s[j]))
                ++j;
            t.kind = Token::Word;
            t.text = raw(i, j - i);
            const int length = j - i;
            quint64 key = 0;
            // Packs one character per byte, starting with the lowest byte. Any non-ASCII unit
            // makes the key 0, so such words never match a packed keyword.
            if (length <= 8) {
                char16_t any = 0;
                for (int k = 0; k < length; ++k) {
                    const char16_t u = s[i + k].unicode();
                    any |= u;
                    key |= quint64(u) << (8 * k);
                }
                // ASCII only; 'A'..'Z' (0x41..0x5a) of every byte at once to lower case.
                constexpr quint64 ones = 0x0101010101010101ull;
                // Handles every byte at once. For a byte b below 0x80, b+0x3f sets bit 7 when b ≥
                // 'A', and b+0x25 sets it when b > 'Z'. For 'G' (0x47) that gives 0x86 and 0x6c,
                // so 0x80 survives, shifts to 0x20 and turns 'G' into 'g' (0x67). No byte carries
                // into the next one, and empty upper bytes stay 0.
                key = any >= 0x80
                          ? 0
                          : key | (((key + 0x3f * ones) & ~(key + 0x25 * ones) & 0x80 * ones) >> 2);
            }
            t.folded = key;
            // Words of up to 8 ASCII characters use the packed table. Longer words use the hashed
            // table. Shorter words with non-ASCII characters get no flags, since every keyword is
            // ASCII.
            t.flags = key ? packedKeywordFlags(key) : length > 8 ? keywordFlags(s + i, length) : 0;
            i = j;
            // "go" is a separator only when the rest of its line is blanks, the end of the text,
            // or a "--" comment. Any other text after it leaves it an ordinary word.
            if (firstOnLine && t.text.compare(QLatin1String("go"), Qt::CaseInsensitive) == 0) {
                int k = i;
                while (k < n && isBlank(s[k]))
                    ++k;
                if (k == n || s[k] == QLatin1Char('\n') ||
                    (s[k] == QLatin1Char('-') && k + 1 < n && s[k + 1] == QLatin1Char('-')))
                    t.kind = Token::Go;
            }
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('N') || c == QLatin1Char('n')) {
            // Reaching this branch with N or n means a quote follows, so the value starts two
            // characters in.
            const bool national = c != QLatin1Char('\'');
            const int end = quoted(QLatin1Char('\''), i + (national ? 2 : 1), t.text);
            if (end < 0)
                return fail(QStringLiteral("unterminated string"), i);
            t.kind = national ? Token::NString : Token::String;
            i = end;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const int end =
                quoted(c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"'), i + 1, t.text);
            if (end < 0)
                return fail(QStringLiteral("unterminated quoted name"), i);
            // "[]" and "\"\"" name nothing and are refused rather than read as an empty name.
            if (t.text.isEmpty())
                return fail(QStringLiteral("empty quoted name"), i);
            t.kind = Token::QuotedId;
            i = end;
        } else if (c == QLatin1Char('0') && i + 1 < n &&
                   (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
            // Only ASCII hex digits count, and the text keeps the digits without "0x". A bare "0x"
            // gives empty text.
            int j = i + 2;
            while (j < n && isxdigit(s[j].toLatin1()) && s[j].unicode() < 0x80)
                ++j;
            t.kind = Token::Binary;
            t.text = raw(i + 2, j - i - 2);
            i = j;
        } else if (isDigit(c) || (c == QLatin1Char('.') && i + 1 < n && isDigit(s[i + 1]))) {
            // A leading '.' counts only before a digit, so "t.5" is not possible as a number but
            // ".5" is one.
            const int j = numberEnd(s, n, i);
            t.kind = Token::Number;
            t.text = raw(i, j - i);
            i = j;
        } else if (c == QLatin1Char('@')) {
            // The text drops the first '@' only. Since '@' is a word character, "@@rowcount" gives
            // the text "@rowcount".
            int j = i + 1;
            while (j < n && isWordChar(s[j]))
                ++j;
            t.kind = Token::Variable;
            t.text = raw(i + 1, j - i - 1);
            i = j;
        } else {
            // Two-character operators: <= >= <> != !< !> ||
            t.kind = Token::Op;
            // Longer operators are matched only for the pairs listed in the switch. Any other
            // character is taken alone and must appear in the IsOperator class.
            int len = 1;
            if (i + 1 < n) {
                const char16_t next = s[i + 1].unicode();
                switch (c.unicode()) {
                case '<':
                    len = next == '=' || next == '>' ? 2 : 1;
                    break;
                case '>':
                    len = next == '=' ? 2 : 1;
                    break;
                case '!':
                    len = next == '=' || next == '<' || next == '>' ? 2 : 1;
                    break;
                case '|':
                    len = next == '|' ? 2 : 1;
                    break;
                default:
                    break;
                }
            }
            // A lone '!' is refused here, as is any non-ASCII or control character that did not
            // start a word.
            if (len == 1 && (c.unicode() >= 128 || !(kAsciiClass[c.unicode()] & IsOperator)))
                return fail(QStringLiteral("unexpected character \"%1\"").arg(c), i);
            t.text = raw(i, len);
            // Packs one or two characters, the same way Token::pack does, so Token::isOp compares
            // them in one step.
            t.folded = quint64(c.unicode()) | (len == 2 ? quint64(s[i + 1].unicode()) << 8 : 0);
            i += len;
        }
    }
    // The End token's position is the text's length, which gives "end of text" errors a position.
    Token end;
    end.pos = n;
    r.tokens.push_back(end);
    r.ok = true;
    return r;
}

bool literalShape(const QString &sql, QString *key, std::vector<LiteralSpan> *literals)
{
    // The same reading of the text as tokenize(), down to where literals start and end,
    // without making tokens.
    const int n = int(sql.size());
    const QChar *s = sql.constData();
    key->clear();
    // The key is about the length of the text, plus a few characters for each number's class
    // marks.
    key->reserve(n + 16);
    literals->clear();
    literals->reserve(16);
    // lift() copies the text between copied and the literal's start, then moves copied past the
    // literal. The final append copies the rest.
    int copied = 0; // text before this offset is in the key
    // Returns the index of the closing character itself, not the index after it. A doubled closer
    // is skipped as one character.
    auto quotedEnd = [&](QChar close, int from) {
        for (int j = from; j < n; ++j) {
            if (s[j] == close) {
                if (j + 1 < n && s[j + 1] == close) {
                    ++j;
                    continue;
                }
                return j;
            }
        }
        return -1;
    };
    // tokenStart includes the N and the opening quote, so the whole literal, quotes included, is
    // replaced by its mark. [start, end) stays the value as written.
    auto lift = [&](Token::Kind kind, int tokenStart, int start, int end, int next) {
        key->append(s + copied, tokenStart - copied);
        if (kind == Token::Number) {
            key->append(QChar(0xE002));
            const QStringView text(s + start, end - start);
            int dot = -1;
            bool exponent = false;
            for (int k = start; k < end; ++k) {
                if (s[k] == QLatin1Char('.'))
                    dot = k - start;
                else if (s[k] == QLatin1Char('e') || s[k] == QLatin1Char('E'))
                    exponent = true;
            }
            // The class follows numberLiteralType: an exponent gives "f" or "f.". Fewer than 10
            // digits without a point gives "i". With a point the class is the length and the
            // point's offset ("12.50" gives "5,2"). Otherwise the value is parsed: "3000000000" is
            // above 2147483647 and gives 'b'.
            if (exponent) {
                key->append(dot >= 0 ? QLatin1String("f.") : QLatin1String("f"));
            } else if (dot < 0 && text.size() < 10) {
                key->append(QLatin1Char('i'));
            } else if (dot >= 0) {
                key->append(QString::number(text.size()) % QLatin1Char(',') % QString::number(dot));
            } else {
                bool ok = false;
                const qint64 v = text.toLongLong(&ok);
                key->append(!ok              ? QLatin1Char('n')
                            : v > 2147483647 ? QLatin1Char('b')
                                             : QLatin1Char('i'));
            }
            key->append(QChar(0xE003));
        } else {
            // Strings get 0xE000 and national strings 0xE001. Both lie in the private-use range,
            // which is why such characters in the request make the text unkeyable.
            key->append(QChar(kind == Token::String ? 0xE000 : 0xE001));
        }
        literals->push_back({kind, start, end});
        copied = next;
    };
    // Most of a request is names, blanks and punctuation in ASCII.
    enum : unsigned char { Plain = 1, WordStart = 2, WordChar = 4 };
    // Plain marks characters that can start nothing special: blanks, line breaks, most punctuation
    // and control characters. Those are skipped one at a time.
    static const auto ascii = [] {
        std::array<unsigned char, 128> t{};
        for (int u = 0; u < 128; ++u) {
            const QChar c = QChar(char16_t(u));
            const bool special = u == '\'' || u == '[' || u == '"' || u == '-' || u == '/' ||
                                 u == '.' || u == '@' || (u >= '0' && u <= '9') || u == 'N' ||
                                 u == 'n' || isWordStart(c);
            t[size_t(u)] = (special ? 0 : Plain) | (isWordStart(c) ? WordStart : 0) |
                           (isWordChar(c) ? WordChar : 0);
        }
        return t;
    }();
    auto wordChar = [&](char16_t u) {
        return u < 128 ? (ascii[u] & WordChar) != 0 : isWordChar(QChar(u));
    };
    int i = 0;
    // Past a word or variable starting at i; false at a private-use character.
    auto skipWord = [&] {
        // Non-ASCII word characters include the private-use range, so such a character inside a
        // word is refused here.
        for (++i; i < n && wordChar(s[i].unicode()); ++i)
            if (s[i].unicode() >= 0xE000 && s[i].unicode() <= 0xF8FF)
                return false;
        return true;
    };
    while (i < n) {
        const QChar c = s[i];
        const char16_t u = c.unicode();
        if (u < 128 && (ascii[u] & Plain)) {
            ++i; // blanks, line breaks, operators
            continue;
        }
        // N and n are excluded here because they may open a national string, which the branches
        // below tell apart.
        if (u < 128 && (ascii[u] & WordStart) && u != 'N' && u != 'n') {
            if (!skipWord())
                return false;
            continue;
        }
        // A private-use character in the text could be mistaken for a literal mark in the key, so
        // the whole text is refused.
        if (u >= 0xE000 && u <= 0xF8FF)
            return false;
        if (c == QLatin1Char('\n') || isBlank(c)) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int end = commentEnd(s, n, i);
            if (end < 0)
                return false;
            // The comment's text stays in the key, so it is scanned for private-use characters
            // too.
            for (; i < end; ++i)
                if (s[i].unicode() >= 0xE000 && s[i].unicode() <= 0xF8FF)
                    return false;
        } else if (c == QLatin1Char('\'') || ((c == QLatin1Char('N') || c == QLatin1Char('n')) &&
                                              i + 1 < n && s[i + 1] == QLatin1Char('\''))) {
            const bool national = c != QLatin1Char('\'');
            const int from = i + (national ? 2 : 1);
            const int close = quotedEnd(QLatin1Char('\''), from);
            if (close < 0)
                return false;
            // The string's contents are dropped from the key, but they are still checked: the
            // marks that replace a literal's value later could be confused with such characters.
            for (int k = from; k < close; ++k)
                if (s[k].unicode() >= 0xE000 && s[k].unicode() <= 0xF8FF)
                    return false;
            lift(national ? Token::NString : Token::String, i, from, close, close + 1);
            i = close + 1;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const int close =
                quotedEnd(c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"'), i + 1);
            if (close < 0)
                return false;
            for (int k = i + 1; k < close; ++k)
                if (s[k].unicode() >= 0xE000 && s[k].unicode() <= 0xF8FF)
                    return false;
            i = close + 1;
        } else if (c == QLatin1Char('0') && i + 1 < n &&
                   (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
            // Binary literals and quoted names are not lifted. They stay in the key as written, so
            // a different value gives a different key.
            int j = i + 2;
            while (j < n && isxdigit(s[j].toLatin1()) && s[j].unicode() < 0x80)
                ++j;
            i = j;
        } else if (isDigit(c) || (c == QLatin1Char('.') && i + 1 < n && isDigit(s[i + 1]))) {
            const int j = numberEnd(s, n, i);
            // A number's token starts at its first digit or point, and there are no quotes to
            // skip.
            lift(Token::Number, i, i, j, j);
            i = j;
        } else if (c == QLatin1Char('@') || isWordStart(c)) {
            if (!skipWord())
                return false;
        } else {
            ++i; // operators and anything tokenize() refuses pass as they are
        }
    }
    // Copies the text after the last literal.
    key->append(s + copied, n - copied);
    return true;
}

} // namespace qel::sqldialect
