// String "+" builds in one allocation: the rewriter concatenates a lot.
#define QT_USE_QSTRINGBUILDER

#include "platform/sqldialect/sql_translate.h"

#include "platform/vcl/ansi_codec.h"
#include "platform/sqldialect/sql_datetime.h"
#include "platform/sqldialect/sql_schema.h"
#include "platform/sqldialect/sql_tokenizer.h"
#include "platform/sqldialect/work_limit.h"

#include <QCache>
#include <QRegularExpression>
#include <QSet>
#include <QStringBuilder>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>
#include <sqlite3.h>

namespace qel::sqldialect
{

namespace
{

// A parse failure inside the translator; never leaves translate().
struct Failure {
    QString message;
    int pos;
};

// An expression already rewritten to SQLite, with what is known of its type.
struct Ex {
    enum Lit { NoLit, StrLit, NumLit, NullLit };
    QString sql;
    SqlType type;
    Lit lit = NoLit;
    QString value;       // literal value: text without quotes, number as written
    bool primary = true; // usable as an operand without brackets
    QString name;        // column name of a plain column reference
    // The SQLite operator at the top of an unbracketed left-associative chain (" OR ",
    // " AND ", " + " ...): a longer chain of the same level appends instead of nesting.
    const char *chain = nullptr;
    // An int chain checked for overflow as a whole, its check not yet written: sql holds
    // the open chain of pendingLevel, to be wrapped in qel_store_int(sql + pendingRange
    // once the chain ends (settleCheck), so the next term appends instead of nesting.
    const char *pendingRange = nullptr;
    const char *pendingLevel = nullptr;
    // Calls wrapped around sql one after the other (qel_add(qel_add(a, b), c) ...), their
    // heads not yet written: each reversed, in order, so sql stays in place and a chain of
    // them costs linear time. The text is their reverse followed by sql (settleCheck).
    QString heads;
    // While shaping (see Shaping): the literal this expression is, and how its text is
    // written; -1 when it is no literal of the request.
    int slot = -1;
    int form = 0;
};

Ex settled(Ex e);

// Translating a statement's shape: every literal the rewrite only copies is written as a
// mark, so the same statement with other values reuses the rewritten text. Whatever the
// rewrite reads of a literal's value becomes a pin: the condition under which the
// rewritten text holds for other values.
enum LiteralForm {
    AsWritten = 0, // the literal's SQLite text
    AsDate = 1,    // the stored date text of the literal
    AsDigits = 2,  // a number's digits as written, behind a sign the text holds
    kForms = 3,
};
constexpr int kMaxSlots = (0xF8FF - 0xE000) / kForms;

QChar literalMark(int slot, int form)
{
    return QChar(char16_t(0xE000 + slot * kForms + form));
}

struct Pin {
    enum Kind {
        Exact,    // the literal is written as `value`
        IntRange, // an integer within [low, high] answers `outcome`
        MaxLen,   // length (characters when unicode, else bytes) <= size answers `outcome`
        IsDate,   // a date text answers `outcome`
    };
    Kind kind = Exact;
    int slot = -1;
    bool negative = false; // the value carries a sign the text puts before the literal
    bool outcome = true;
    bool unicode = false;
    double low = 0, high = 0;
    qsizetype size = 0;
    QString value;
};

// A procedure argument written as a literal.
struct ArgSlot {
    size_t statement;
    size_t arg;
    int slot;
    bool negative;
};

struct Shaping {
    std::vector<int> slotOfToken; // by token index; -1 for other tokens
    std::vector<char> lifted;     // by slot: written as a mark somewhere
    std::vector<Pin> pins;
    std::vector<ArgSlot> args;
};

struct Source {
    QString alias; // as written; empty when the table has none
    QString table; // table or view name; empty for derived tables
    bool derived = false;
    QStringList names;          // derived tables: result column names
    std::vector<SqlType> types; // derived tables: result column types
};

struct Scope {
    std::vector<Source> sources;
    const Scope *parent = nullptr;
};

struct Query {
    QString sql;
    QStringList names;
    std::vector<SqlType> types;
    bool typesComplete = true; // false after a * that could not be expanded
};

struct SelectCore {
    QString sql;
    int limit = -1;
    QStringList names;
    std::vector<SqlType> types;
    bool typesComplete = true;
    Scope *scope = nullptr;
    // Text items of the select list, which convert when a union's column turns out a
    // number: the column, where the item's expression stands in sql, the expression.
    struct TextItem {
        size_t column;
        qsizetype item, at, size;
        Ex e;
    };
    std::vector<TextItem> textItems;
    // select distinct: what order by may name (expressions as rewritten, column names).
    bool distinct = false;
    QStringList itemSql, itemNames;
};

const QString kCollate = QStringLiteral(" COLLATE QELCI");

// SQL Server's catalogue views the client reads, over SQLite's schema table.
struct CatalogView {
    const char *name;
    const char *sql;
    std::vector<std::pair<const char *, const char *>> columns; // name, declared type
};

#define QEL_OBJECTS                                                                                \
    "FROM sqlite_master AS m WHERE m.type IN ('table', 'view') AND substr(m.name, 1, 7) <> "       \
    "'sqlite_'"

// Names equal ignoring case; a case-insensitive comparison maps each UTF-16 unit to one,
// so names of other lengths differ.
bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    // ASCII names, as most are, without Qt's case folding.
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        if (x >= 0x80 || y >= 0x80)
            return a.mid(i).compare(b.mid(i), Qt::CaseInsensitive) == 0;
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

// A one-character operator among `ops`.
bool isOneOfOps(const Token &t, const char *ops)
{
    if (t.kind != Token::Op || t.text.size() != 1)
        return false;
    const char16_t u = t.text[0].unicode();
    for (; *ops; ++ops)
        if (u == static_cast<unsigned char>(*ops))
            return true;
    return false;
}

bool sameName(QStringView a, QLatin1String b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

const CatalogView *catalogView(const QString &name)
{
    static const std::vector<CatalogView> views = {
        {"syscolumns",
         "SELECT m.rowid AS id, p.name AS name, p.cid + 1 AS colid, p.type AS type FROM "
         "sqlite_master AS m, pragma_table_info(m.name) AS p WHERE m.type IN ('table', 'view')",
         {{"id", "int"},
          {"name", "nvarchar(128)"},
          {"colid", "smallint"},
          {"type", "nvarchar(128)"}}},
        {"sysobjects",
         "SELECT m.name AS name, m.rowid AS id, CASE m.type WHEN 'view' THEN 'V ' ELSE 'U ' END "
         "AS xtype, CASE m.type WHEN 'view' THEN 'V ' ELSE 'U ' END AS type " QEL_OBJECTS,
         {{"name", "nvarchar(128)"}, {"id", "int"}, {"xtype", "char(2)"}, {"type", "char(2)"}}},
        {"sys.objects",
         "SELECT m.name AS name, m.rowid AS object_id, CASE m.type WHEN 'view' THEN 'V ' ELSE "
         "'U ' END AS type, CASE m.type WHEN 'view' THEN 'VIEW' ELSE 'USER_TABLE' END AS "
         "type_desc " QEL_OBJECTS,
         {{"name", "nvarchar(128)"},
          {"object_id", "int"},
          {"type", "char(2)"},
          {"type_desc", "nvarchar(60)"}}},
        {"sys.tables",
         "SELECT m.name AS name, m.rowid AS object_id, 'U ' AS type " QEL_OBJECTS
         " AND m.type = 'table'",
         {{"name", "nvarchar(128)"}, {"object_id", "int"}, {"type", "char(2)"}}},
        {"sys.views",
         "SELECT m.name AS name, m.rowid AS object_id, 'V ' AS type " QEL_OBJECTS
         " AND m.type = 'view'",
         {{"name", "nvarchar(128)"}, {"object_id", "int"}, {"type", "char(2)"}}},
        {"information_schema.tables",
         "SELECT 'dbo' AS TABLE_SCHEMA, m.name AS TABLE_NAME, CASE m.type WHEN 'view' THEN "
         "'VIEW' ELSE 'BASE TABLE' END AS TABLE_TYPE " QEL_OBJECTS,
         {{"TABLE_SCHEMA", "nvarchar(128)"},
          {"TABLE_NAME", "nvarchar(128)"},
          {"TABLE_TYPE", "varchar(10)"}}},
        {"information_schema.views",
         "SELECT 'dbo' AS TABLE_SCHEMA, m.name AS TABLE_NAME, m.sql AS VIEW_DEFINITION " QEL_OBJECTS
         " AND m.type = 'view'",
         {{"TABLE_SCHEMA", "nvarchar(128)"},
          {"TABLE_NAME", "nvarchar(128)"},
          {"VIEW_DEFINITION", "nvarchar(4000)"}}},
        {"information_schema.columns",
         "SELECT 'dbo' AS TABLE_SCHEMA, m.name AS TABLE_NAME, p.name AS COLUMN_NAME, p.cid + 1 "
         "AS ORDINAL_POSITION, lower(CASE WHEN instr(p.type, '(') > 0 THEN substr(p.type, 1, "
         "instr(p.type, '(') - 1) ELSE p.type END) AS DATA_TYPE, CASE p.\"notnull\" WHEN 0 THEN "
         "'YES' ELSE 'NO' END AS IS_NULLABLE FROM sqlite_master AS m, pragma_table_info(m.name) "
         "AS p WHERE m.type IN ('table', 'view')",
         {{"TABLE_SCHEMA", "nvarchar(128)"},
          {"TABLE_NAME", "nvarchar(128)"},
          {"COLUMN_NAME", "nvarchar(128)"},
          {"ORDINAL_POSITION", "int"},
          {"DATA_TYPE", "nvarchar(128)"},
          {"IS_NULLABLE", "varchar(3)"}}},
    };
    // Every name above starts with "sys" or "information_schema"; other letters may fold
    // to s or i, ASCII ones do not.
    const char16_t first = name.isEmpty() ? 0 : name.front().unicode();
    if (first < 0x80 && (first | 0x20) != 's' && (first | 0x20) != 'i')
        return nullptr;
    for (const CatalogView &v : views)
        if (sameName(name, QLatin1String(v.name)))
            return &v;
    return nullptr;
}

// Nesting of brackets, subqueries, case, calls, not and signs. Each level costs the
// translator about ten stack frames; SQLite itself stops expressions at 1000 levels.
// The stack the nesting may use is bounded too, so threads with small stacks are safe
// whatever shape the levels have.
constexpr int kMaxDepth = 200;
// What a translation may spend on lookups and reading ahead (Translator::spend): far more
// than any statement a client writes needs.
constexpr qsizetype kBaseWork = 1 << 20;
constexpr qsizetype kWorkPerToken = 8;
constexpr std::ptrdiff_t kMaxStackBytes = 384 * 1024;

template <size_t... N>
[[gnu::always_inline]] inline bool isOneOf(const Token &t, const char (&...words)[N])
{
    return t.kind == Token::Word && (t.is(words) || ...);
}

// isOneOf() for words known only at run time.
bool isOneOfWords(const Token &t, std::initializer_list<const char *> words)
{
    if (t.kind != Token::Word)
        return false;
    for (const char *w : words)
        if (t.isWord(w))
            return true;
    return false;
}

// Words that begin a statement: they end a statement written without ";".
bool startsStatement(const Token &t)
{
    return t.flags & Token::StartsStatement;
}

// Words that cannot be an alias.
bool isReserved(const Token &t)
{
    return t.flags & Token::Reserved;
}

QString sqlString(const QString &value)
{
    if (!value.contains(QLatin1Char('\'')))
        return QLatin1Char('\'') + value + QLatin1Char('\'');
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : value) {
        if (c == QLatin1Char('\''))
            out += QLatin1Char('\'');
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

// Whether SQLite reads a name of letters and underscores as a keyword. Names of up to 8
// letters, as most are, are looked up by their packed lower-case text; for longer ones
// the first and last characters by length rule out most before SQLite's own check.
bool isSqliteKeyword(const char16_t *p, qsizetype n)
{
    constexpr int kLongest = 32;
    constexpr unsigned kSlots = 512;
    struct Keywords {
        std::array<quint32, kLongest + 1> first{}, last{};
        std::array<quint64, kSlots> packed{};
    };
    auto fold = [](char16_t u) { return u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u; };
    auto slot = [](quint64 key) { return unsigned((key * 0x9E3779B97F4A7C15ull) >> 55); };
    // Bits 0..25 are letters, bit 26 the underscore.
    auto bit = [](char16_t u) -> quint32 {
        if (u == '_')
            return 1u << 26;
        u |= 0x20;
        return u >= 'a' && u <= 'z' ? 1u << (u - 'a') : 0;
    };
    static const Keywords keywords = [&] {
        Keywords k;
        for (int i = 0; i < sqlite3_keyword_count(); ++i) {
            const char *z = nullptr;
            int len = 0;
            if (sqlite3_keyword_name(i, &z, &len) != SQLITE_OK || len < 1 || len > kLongest)
                continue;
            k.first[size_t(len)] |= bit(char16_t(z[0]));
            k.last[size_t(len)] |= bit(char16_t(z[len - 1]));
            if (len > 8)
                continue;
            quint64 key = 0;
            for (int c = 0; c < len; ++c)
                key |= quint64(fold(char16_t(static_cast<unsigned char>(z[c])))) << (8 * c);
            unsigned at = slot(key);
            while (k.packed[at] && k.packed[at] != key)
                at = (at + 1) % kSlots;
            k.packed[at] = key;
        }
        return k;
    }();
    if (n < 1)
        return false;
    if (n <= 8) {
        quint64 key = 0;
        for (qsizetype c = 0; c < n; ++c)
            key |= quint64(fold(p[c])) << (8 * c);
        for (unsigned at = slot(key); keywords.packed[at]; at = (at + 1) % kSlots)
            if (keywords.packed[at] == key)
                return true;
        return false;
    }
    if (n > kLongest || !(keywords.first[size_t(n)] & bit(p[0])) ||
        !(keywords.last[size_t(n)] & bit(p[n - 1])))
        return false;
    char latin[kLongest];
    for (qsizetype i = 0; i < n; ++i)
        latin[i] = char(p[i]);
    return sqlite3_keyword_check(latin, int(n)) != 0;
}

// Characters of a name SQLite reads without quotes: ASCII letters, digits, underscore.
enum : unsigned char { NameLetter = 1, NameDigit = 2, NameUnderscore = 4 };
constexpr std::array<unsigned char, 128> kNameClass = [] {
    std::array<unsigned char, 128> t{};
    for (int u = 0; u < 128; ++u)
        t[size_t(u)] = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ? NameLetter
                       : u >= '0' && u <= '9'                           ? NameDigit
                       : u == '_'                                       ? NameUnderscore
                                                                        : 0;
    return t;
}();

QString ident(const QString &name)
{
    const qsizetype n = name.size();
    const char16_t *p = reinterpret_cast<const char16_t *>(name.constData());
    bool plain = n > 0 && !(p[0] >= '0' && p[0] <= '9');
    unsigned seen = 0;
    for (qsizetype i = 0; plain && i < n; ++i) {
        const unsigned c = p[i] < 128 ? kNameClass[p[i]] : 0;
        seen |= c;
        plain = c != 0;
    }
    // SQLite's keywords are letters and underscores.
    if (plain && ((seen & NameDigit) || !isSqliteKeyword(p, n)))
        return name;
    if (!name.contains(QLatin1Char(']')))
        return QLatin1Char('[') + name + QLatin1Char(']');
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Appends to text the rewriter builds. QString::append is out of line and general; the
// common case here is a string of its own with room at the end, where a copy does.
inline void put(QString &out, const QChar *p, qsizetype n)
{
    QString::DataPointer &d = out.data_ptr();
    if (n > 0 && !d.needsDetach() && d.freeSpaceAtEnd() > n) {
        std::memcpy(d.data() + d.size, p, size_t(n) * sizeof(char16_t));
        d.size += n;
        d.data()[d.size] = u'\0';
    } else {
        out.append(p, n);
    }
}
inline void put(QString &out, const QString &s)
{
    if (out.isNull())
        out += s; // shares s when it may
    else
        put(out, s.constData(), s.size());
}
inline void put(QString &out, QLatin1String s)
{
    QString::DataPointer &d = out.data_ptr();
    const qsizetype n = s.size();
    if (n > 0 && !d.needsDetach() && d.freeSpaceAtEnd() > n) {
        char16_t *to = d.data() + d.size;
        for (qsizetype i = 0; i < n; ++i)
            to[i] = static_cast<unsigned char>(s.data()[i]);
        d.size += n;
        d.data()[d.size] = u'\0';
    } else {
        out.append(s);
    }
}
inline void put(QString &out, QChar c)
{
    put(out, &c, 1);
}

// out += a % b ... reallocates on every call with this Qt; plain appends grow the string
// geometrically.
template <typename... Parts> void appendAll(QString &out, const Parts &...parts)
{
    (put(out, parts), ...);
}

QString operand(const Ex &e)
{
    return e.primary ? e.sql : QLatin1Char('(') + e.sql + QLatin1Char(')');
}

bool isIntegral(const SqlType &t)
{
    switch (t.adoType) {
    case adInteger:
    case adBigInt:
    case adSmallInt:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adBoolean:
        return true;
    case adNumeric:
    case adDecimal:
        return t.scale == 0;
    default:
        return false;
    }
}

// True when SQL Server would compare the value as a number or a date, not as text.
bool comparesAsValue(const Ex &e)
{
    return e.lit == Ex::NumLit || e.type.isNumeric() || e.type.isDate() ||
           e.type.adoType == adBoolean;
}

// A number by SQL Server's type precedence: text meeting it converts to a number.
bool comparesAsNumber(const Ex &e)
{
    return e.lit == Ex::NumLit || (e.type.isNumeric() && e.type.adoType != adBoolean);
}

bool comparesAsText(const Ex &a, const Ex &b)
{
    return !comparesAsValue(a) && !comparesAsValue(b) && a.lit != Ex::NullLit &&
           b.lit != Ex::NullLit;
}

// A number type by SQL Server's precedence, which a text meeting it converts to.
bool isNumberType(const SqlType &t)
{
    return t.isNumeric() && t.adoType != adBoolean;
}

// A text (not null) that converts where it meets a value of type t.
bool textMeetsNumber(const Ex &e, const SqlType &t)
{
    return isNumberType(t) && e.lit != Ex::NullLit && (e.type.isText() || e.lit == Ex::StrLit);
}

// Functions the rewritten text calls that SQL Server has not under that name: the
// layer's own (qel_*), SQLite's and its library's. Lower-case names.
bool isSqliteOnlyFunction(const QString &fn)
{
    static const QSet<QString> names = {
        "ifnull",       "instr",       "substr",     "length",         "typeof",
        "glob",         "like",        "julianday",  "strftime",       "unixepoch",
        "date",         "time",        "datetime",   "random",         "randomblob",
        "zeroblob",     "changes",     "total_changes", "last_insert_rowid", "total",
        "group_concat", "printf",      "hex",        "unhex",          "quote",
        "likelihood",   "likely",      "unlikely",   "load_extension", "fts3_tokenizer",
        "ceil",         "pow",         "ln",         "log2",           "mod",
        "trunc",        "octet_length", "json"};
    return fn.startsWith(QLatin1String("qel_")) || fn.startsWith(QLatin1String("sqlite_")) ||
           fn.startsWith(QLatin1String("json_")) || fn.startsWith(QLatin1String("pragma_")) ||
           names.contains(fn);
}

// The name of a value's type in SQL Server's conversion messages, and of the number type
// a text converts to for qel_num().
const char *typeWord(const SqlType &t)
{
    switch (t.adoType) {
    case adInteger:
        return "int";
    case adBigInt:
        return "bigint";
    case adSmallInt:
        return "smallint";
    case adTinyInt:
    case adUnsignedTinyInt:
        return "tinyint";
    case adCurrency:
        return "money";
    case adDouble:
        return "float";
    case adSingle:
        return "real";
    case adVarWChar:
    case adWChar:
    case adLongVarWChar:
        return "nvarchar";
    case adVarChar:
    case adChar:
    case adLongVarChar:
        return "varchar";
    default:
        return "numeric";
    }
}

bool isUnicodeText(const SqlType &t)
{
    return t.adoType == adVarWChar || t.adoType == adWChar || t.adoType == adLongVarWChar;
}

// The type a number literal's digits give it: int below 10^9, bigint, numeric(p, s) with
// a point, float with an exponent.
SqlType numberLiteralType(const QString &text)
{
    int dot = -1;
    bool exponent = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == 'e' || u == 'E')
            exponent = true;
        else if (u == '.' && dot < 0)
            dot = int(i);
    }
    SqlType t;
    if (exponent) {
        t = floatType();
    } else if (dot >= 0) {
        t = numericType(std::max(1, int(text.size()) - 1), int(text.size()) - dot - 1);
    } else if (text.size() <= 9) {
        t = intType(); // digits only, below 10^9
    } else {
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        t = !ok ? numericType(38, 0) : (v > 2147483647 ? bigintType() : intType());
    }
    t.nullable = false;
    return t;
}

// A procedure argument written as a literal: its text and value.
void literalArg(ProcArg &arg, Token::Kind kind, const QString &text, bool negative)
{
    if (kind != Token::Number) {
        arg.text = text;
        arg.value = text;
        return;
    }
    arg.text = (negative ? QStringLiteral("-") : QString()) % text;
    bool ok = false;
    const qint64 i = arg.text.toLongLong(&ok);
    if (ok)
        arg.value = i;
    else
        arg.value = arg.text.toDouble();
}

// A view read back from the statement that created it (SQLite text, as the rewriter
// wrote it): what an update or delete through it changes.
struct ViewShape {
    struct Column {
        QString name;      // the view's column name
        QString sql;       // its SQLite text over the base table
        QString base;      // the base table's column; empty for a derived column
        QString qualifier; // the table or alias written before the base column
    };
    struct Table {
        QString name;
        QString alias; // empty when none
    };
    QString table;     // the (first) base table
    QString alias;     // the base table's alias inside the view; empty when none
    QString condition; // SQLite text; empty when none
    bool star = false; // `select *`: the view's names are the table's
    std::vector<Column> columns;
    std::vector<Table> tables; // every table the from clause joins
    QString from;              // SQLite text of the from clause
    QString refusal;           // what keeps rows from being changed through it; empty when nothing

    bool joined() const { return tables.size() > 1; }

    // The base table as an update or delete names it.
    QString target() const
    {
        return ident(table) % (alias.isEmpty() ? QString() : QStringLiteral(" AS ") % ident(alias));
    }
    // A statement's condition narrowed to the rows the view shows.
    QString rowsShown(const QString &where) const
    {
        if (condition.isEmpty())
            return where;
        if (where.isEmpty())
            return condition;
        return QLatin1Char('(') % condition % QStringLiteral(") AND (") % where % QLatin1Char(')');
    }
};

ViewShape readView(const QString &createSql)
{
    ViewShape v;
    const TokenizeResult r = tokenize(createSql);
    if (!r.ok) {
        v.refusal = QStringLiteral("unreadable definition");
        return v;
    }
    const std::vector<Token> &t = r.tokens;
    // Token texts point into createSql: the shape keeps copies.
    auto own = [](const QString &s) { return QString(s.constData(), s.size()); };
    auto text = [&](size_t from, size_t to) {
        return createSql.mid(t[from].pos, t[to].pos - t[from].pos).trimmed();
    };
    size_t i = 0;
    while (i < t.size() && !t[i].is("select"))
        ++i;
    if (i == t.size()) {
        v.refusal = QStringLiteral("unreadable definition");
        return v;
    }
    ++i;
    // The select list, item by item, up to the from.
    int depth = 0;
    size_t itemStart = i;
    auto item = [&](size_t from, size_t to) {
        if (to - from == 1 && t[from].isOp("*")) {
            v.star = true;
            return;
        }
        if (to - from == 3 && t[from + 1].isOp(".") && t[from + 2].isOp("*")) {
            v.star = true;
            return;
        }
        ViewShape::Column c;
        size_t end = to;
        if (to - from >= 3 && t[to - 2].is("as")) {
            c.name = own(t[to - 1].text);
            end = to - 2;
        }
        c.sql = text(from, end);
        auto isName = [&](size_t k) {
            return t[k].kind == Token::Word || t[k].kind == Token::QuotedId;
        };
        if (end - from == 1 && isName(from)) {
            c.base = own(t[from].text);
        } else if (end - from == 3 && isName(from) && t[from + 1].isOp(".") && isName(from + 2)) {
            c.base = own(t[from + 2].text);
            c.qualifier = own(t[from].text);
        }
        if (c.name.isEmpty())
            c.name = c.base;
        v.columns.push_back(c);
    };
    for (;; ++i) {
        const Token &k = t[i];
        if (k.kind == Token::End) {
            v.refusal = QStringLiteral("no table");
            return v;
        }
        if (k.isOp("("))
            ++depth;
        else if (k.isOp(")"))
            --depth;
        if (depth)
            continue;
        if (isOneOf(k, "distinct", "top")) {
            v.refusal = own(k.text);
            return v;
        }
        if (k.isOp(",") || k.is("from")) {
            item(itemStart, i);
            itemStart = i + 1;
        }
        if (k.is("from"))
            break;
    }
    ++i;
    // The tables the from clause joins, each after from, a comma or join; their join
    // conditions pass as they are.
    const size_t fromStart = i;
    for (bool tablePlace = true;; ++i) {
        const Token &k = t[i];
        if (k.kind == Token::End || k.isOp(";"))
            break;
        if (depth == 0 && tablePlace) {
            if (k.kind != Token::Word && k.kind != Token::QuotedId) {
                v.refusal = QStringLiteral("a derived table");
                return v;
            }
            ViewShape::Table table{own(k.text), QString()};
            if (t[i + 1].isOp(".")) {
                v.refusal = own(k.text) % QLatin1Char('.') % own(t[i + 2].text);
                return v;
            }
            if (t[i + 1].is("as"))
                ++i;
            if (t[i + 1].kind == Token::QuotedId ||
                (t[i + 1].kind == Token::Word && !(t[i + 1].flags & Token::Reserved)))
                table.alias = own(t[++i].text);
            v.tables.push_back(table);
            tablePlace = false;
            continue;
        }
        if (k.isOp("("))
            ++depth;
        else if (k.isOp(")"))
            --depth;
        else if (depth == 0 && (k.isOp(",") || k.is("join")))
            tablePlace = true;
        else if (depth == 0 && isOneOf(k, "where", "group", "having", "union", "except",
                                       "intersect", "order", "limit", "window"))
            break;
    }
    if (v.tables.empty()) {
        v.refusal = QStringLiteral("no table");
        return v;
    }
    v.table = v.tables.front().name;
    v.alias = v.tables.front().alias;
    v.from = text(fromStart, i);
    if (t[i].is("where")) {
        const size_t from = ++i;
        depth = 0;
        for (; t[i].kind != Token::End; ++i) {
            if (t[i].isOp("("))
                ++depth;
            else if (t[i].isOp(")"))
                --depth;
            else if (depth == 0 && isOneOf(t[i], "group", "having", "union", "except", "intersect",
                                           "order", "limit"))
                break;
        }
        v.condition = text(from, i);
    }
    if (t[i].kind != Token::End && !t[i].isOp(";"))
        v.refusal = own(t[i].text);
    return v;
}

// The schema as a script sees it while it is rewritten: tables it creates before using
// them, over the database's own schema (which may be absent).
class ScriptSchema : public Schema
{
public:
    struct Table {
        QStringList names;
        std::vector<SqlType> types;
    };
    const Schema *base = nullptr;
    QHash<QString, Table> created; // by lower-cased name
    qsizetype *work = nullptr;     // counts the names compared

    std::optional<SqlType> columnType(const QString &table, const QString &column) const override
    {
        auto it = created.constFind(table.toLower());
        if (it == created.constEnd())
            return base ? base->columnType(table, column) : std::nullopt;
        for (qsizetype i = 0; i < it->names.size(); ++i)
            if (it->names[i].compare(column, Qt::CaseInsensitive) == 0) {
                *work += i;
                return it->types[size_t(i)];
            }
        *work += it->names.size();
        return std::nullopt;
    }
    QStringList columns(const QString &table) const override
    {
        auto it = created.constFind(table.toLower());
        if (it != created.constEnd())
            return it->names;
        return base ? base->columns(table) : QStringList();
    }
    QString viewSql(const QString &view) const override
    {
        return base ? base->viewSql(view) : QString();
    }
};

class Translator
{
public:
    Translator(const QString &source, std::vector<Token> tokens, const Schema *schema)
        : m_source(source), m_t(std::move(tokens)), m_schema(schema),
          m_workBudget(kBaseWork + kWorkPerToken * qsizetype(m_t.size()))
    {
        m_scriptSchema.work = &m_work;
        // Brackets close within their batch; one left open runs to the batch's end.
        m_close.assign(m_t.size(), -1);
        std::vector<int> open;
        for (int i = 0; i < int(m_t.size()); ++i) {
            const Token &t = m_t[size_t(i)];
            if (t.isOp("(")) {
                open.push_back(i);
            } else if (t.isOp(")") && !open.empty()) {
                m_close[size_t(open.back())] = i;
                open.pop_back();
            } else if (t.kind == Token::Go || t.kind == Token::End) {
                for (const int o : open)
                    m_close[size_t(o)] = i;
                open.clear();
            }
        }
    }

    Script run();

private:
    // Tokens.
    const Token &peek(int k = 0) const
    {
        const size_t i = size_t(m_pos + k);
        return i < m_t.size() ? m_t[i] : m_t.back();
    }
    const Token &take()
    {
        checkStop();
        return m_t[size_t(m_pos < int(m_t.size()) - 1 ? m_pos++ : m_pos)];
    }
    // Ends the translation once the request's deadline has passed or the server stops;
    // asked as tokens are taken and levels entered, so no text outlasts either.
    void checkStop()
    {
        if ((++m_ticks & 0xFF) == 0 && workStopped())
            throw Failure{QStringLiteral("SQL翻译已中止【deadline passed or server stopping】"),
                          peek().pos};
        spend(0);
    }
    // Work beyond taking each token once: a name looked up in a list, a clause read ahead,
    // a view's text read again. It stays within a multiple of the request's tokens, so no
    // text costs more than time in step with its length; one that needs more is refused.
    void spend(qsizetype steps) const
    {
        const qsizetype before = std::exchange(m_work, m_work + steps);
        if (m_work > m_workBudget)
            throw Failure{QStringLiteral("SQL语法错误【statement too complex to translate】"),
                          peek().pos};
        // A long lookup gives way to the deadline and the stop as taking tokens does.
        if ((before ^ m_work) >> 16 && workStopped())
            throw Failure{QStringLiteral("SQL翻译已中止【deadline passed or server stopping】"),
                          peek().pos};
    }
    bool atEnd() const { return peek().kind == Token::End || peek().kind == Token::Go; }
    template <size_t N> [[gnu::always_inline]] bool accept(const char (&word)[N])
    {
        if (peek().is(word)) {
            ++m_pos;
            return true;
        }
        return false;
    }
    template <size_t N> [[gnu::always_inline]] bool acceptOp(const char (&op)[N])
    {
        if (peek().isOp(op)) {
            ++m_pos;
            return true;
        }
        return false;
    }
    template <size_t N> void expect(const char (&word)[N])
    {
        if (!accept(word))
            syntax(QStringLiteral("expected %1").arg(QLatin1String(word)));
    }
    template <size_t N> void expectOp(const char (&op)[N])
    {
        if (!acceptOp(op))
            syntax(QStringLiteral("expected \"%1\"").arg(QLatin1String(op)));
    }
    [[noreturn]] void unsupported(const QString &what, int pos = -1) const
    {
        throw Failure{QStringLiteral("不支持的SQL写法【%1】").arg(what),
                      pos < 0 ? peek().pos : pos};
    }
    [[noreturn]] void syntax(const QString &what) const
    {
        const Token &t = peek();
        QString near = t.kind == Token::End || t.kind == Token::Go ? QStringLiteral("end of text")
                                                                   : tokenText(t);
        throw Failure{QStringLiteral("SQL语法错误【%1, near %2】").arg(what, near), t.pos};
    }
    static QString tokenText(const Token &t)
    {
        switch (t.kind) {
        case Token::String:
            return sqlString(t.text);
        case Token::NString:
            return QLatin1Char('N') + sqlString(t.text);
        case Token::QuotedId:
            return QLatin1Char('[') + t.text + QLatin1Char(']');
        case Token::Variable:
            return QLatin1Char('@') + t.text;
        case Token::Binary:
            return QStringLiteral("0x") + t.text;
        default:
            return t.text;
        }
    }
    // Counts one nesting level for its lifetime; refuses to go deeper than kMaxDepth
    // before the caller recurses.
    class Nest
    {
    public:
        explicit Nest(Translator &t) : m_t(t)
        {
            m_t.checkStop();
            const char here = 0;
            const std::ptrdiff_t used = std::abs(m_t.m_stackBase - &here);
            if (m_t.m_depth >= kMaxDepth || used > kMaxStackBytes)
                m_t.syntax(QStringLiteral("nested deeper than %1 levels").arg(kMaxDepth));
            ++m_t.m_depth;
        }
        ~Nest() { --m_t.m_depth; }
        Nest(const Nest &) = delete;
        Nest &operator=(const Nest &) = delete;

    private:
        Translator &m_t;
    };

    // Index of the first token from m_pos on that is one of the stop words at bracket
    // and case depth 0, or that ends the statement; the token is returned for checking.
    int scanClause(std::initializer_list<const char *> stops) const;

    // Statements.
    void refuseOtherDigits() const;
    void statement(bool batchStart);
    void add(Statement st);
    void blockOrStatement();
    void ifStatement();
    void exec(bool hasKeyword);
    void selectStatement();
    void insertStatement();
    void updateStatement();
    void deleteStatement();
    void ddlStatement();

    // Views built on views nest like subqueries: SQLite expands each level when it reads
    // the view. Levels of a view's text (as SQLite keeps it), at most kMaxDepth + 1.
    int viewLevels(const QString &createSql, int below);
    void refuseDeepView(const QString &name, const QString &createSql);

    // Queries.
    Query query(const Scope *parent);
    SelectCore selectCore(const Scope *parent);
    QString orderBy(const Scope &scope, const SelectCore *distinctList = nullptr);
    QString fromClause(Scope &scope);
    QString tableSource(Scope &scope);
    QString tablePrimary(Scope &scope);
    QString objectName(QString *plainName = nullptr);
    Scope &newScope(const Scope *parent)
    {
        m_scopes.emplace_back();
        m_scopes.back().parent = parent;
        return m_scopes.back();
    }
    void expandStar(const Scope &scope, const QString &qualifier, QStringList &names,
                    std::vector<SqlType> &types, bool &complete) const;
    std::optional<SqlType> resolve(const Scope *scope, const QString &qualifier,
                                   const QString &column) const;
    const Source *findSource(const Scope &scope, const QString &name) const;

    // Expressions.
    Ex expr(const Scope &s);
    Ex orExpr(const Scope &s);
    Ex andExpr(const Scope &s);
    Ex notExpr(const Scope &s);
    Ex predicate(const Scope &s);
    Ex additive(const Scope &s);
    Ex multiplicative(const Scope &s);
    Ex unary(const Scope &s);
    Ex sign(const Scope &s);
    Ex primary(const Scope &s);
    Ex columnRef(const Scope &s);
    std::optional<ViewShape> changedView(const QString &name) const;
    QString viewColumn(const QString &column, int pos, int *table = nullptr) const;
    int viewTable(const ViewShape::Column &c, int pos) const;
    Ex function(const QString &name, int namePos, const Scope &s);
    Ex convert(const SqlType &target, int declaredLength, const Ex &value, const Ex *style);
    QString dateAsNumber(const SqlType &target, const Ex &v) const;
    Ex caseExpr(const Scope &s);
    SqlType typeName(int *declaredLength);
    Ex compare(Ex l, QLatin1String op, Ex r);
    Ex arith(Ex l, const QString &op, const Ex &r, int pos);
    Ex dateLiteral(const Ex &e);
    Ex stored(const Ex &v, const QString &table, const QString &column);
    Ex asDateIfComparedWithDate(const Ex &e, const Ex &other);
    Ex asNumberIfComparedWithNumber(const Ex &e, const Ex &other);
    Ex numberFromText(const Ex &e, const SqlType &target);
    void numberBranches(std::vector<Ex *> branches, const SqlType &type);
    Ex xorChain(Ex first, const Scope &s);
    Ex comparable(const Ex &e, const Ex &other)
    {
        return asNumberIfComparedWithNumber(asDateIfComparedWithDate(e, other), other);
    }
    // comparable() in place, copying nothing when e stays as it is.
    void makeComparable(Ex &e, const Ex &other)
    {
        if (other.type.isDate() && !e.type.isDate() && (e.lit == Ex::StrLit || e.type.isText()))
            e = asDateIfComparedWithDate(e, other);
        if (comparesAsNumber(other) && (e.type.isText() || e.lit == Ex::StrLit))
            e = asNumberIfComparedWithNumber(e, other);
    }
    QString overClause(const Scope &s);
    std::vector<Ex> arguments(const Scope &s);

    // Shaping: what the rewrite reads of a literal's value.
    void pinExact(const Ex &e);
    void pin(const Ex &e, Pin p);
    // The literal token just taken (m_pos - 1) written as a mark.
    void liftLiteral(Ex &e)
    {
        e.slot = m_shaping->slotOfToken[size_t(m_pos - 1)];
        if (e.slot < 0)
            return;
        m_shaping->lifted[size_t(e.slot)] = 1;
        e.sql = literalMark(e.slot, AsWritten);
    }

public:
    void setShaping(Shaping *shaping) { m_shaping = shaping; }

private:
    const QString &m_source;
    std::vector<Token> m_t;
    const Schema *m_schema;
    ScriptSchema m_scriptSchema; // m_schema once the script has created a table
    int m_pos = 0;
    std::deque<Scope> m_scopes;
    Script m_script;
    const char *m_stackBase = nullptr; // a local of run(): where nesting starts
    // The columns the next query's select list is inserted into (insert ... select).
    struct StoreTarget {
        QString table;
        QStringList columns;
    };
    const StoreTarget *m_storeTarget = nullptr;
    bool m_unionDistinct = false; // the next select list heads a `union` without all
    bool m_compound = false;      // the next select list is a member of a union
    int m_depth = 0;
    unsigned m_ticks = 0;      // steps since the start, for checkStop()
    mutable qsizetype m_work = 0; // see spend()
    const qsizetype m_workBudget;
    // By the index of each "(": where its bracket closes, or the end of its batch, so a
    // scan ahead passes over what it holds in one step.
    std::vector<int> m_close;
    int m_selectListDepth = 0; // inside a select list: literal lengths type its columns
    Shaping *m_shaping = nullptr;
    int m_guard = -1;
    bool m_guardValue = true;
    // Views created earlier in this script, by lower-cased name: their create statements.
    QHash<QString, QString> m_createdViews;
    QHash<QString, int> m_viewLevels; // by lower-cased name; 0 for a table
    // While an update or delete through a view is read: the view, and the scope where
    // its column names stand for the base table's.
    const ViewShape *m_view = nullptr;
    const Scope *m_viewScope = nullptr;
    QString m_viewName;
};

// ---------------------------------------------------------------------------------------
// Statements

Script Translator::run()
{
    const char base = 0;
    m_stackBase = &base;
    try {
        refuseOtherDigits();
        bool batchStart = true;
        while (peek().kind != Token::End) {
            if (peek().kind == Token::Go) {
                ++m_pos;
                batchStart = true;
                continue;
            }
            if (acceptOp(";"))
                continue;
            statement(batchStart);
            batchStart = false;
        }
        m_script.ok = true;
    } catch (const Failure &f) {
        m_script.ok = false;
        m_script.statements.clear();
        m_script.error =
            f.message + QStringLiteral(" (") + describePosition(m_source, f.pos) % QLatin1Char(')');
    }
    return std::move(m_script);
}

// SQL Server reads numbers in ASCII digits only, and no name starts with a digit: a
// word starting with another script's digit ("١", "２") is refused, not read as a name.
void Translator::refuseOtherDigits() const
{
    for (const Token &t : m_t) {
        if (t.kind != Token::Word || t.text.front().unicode() < 0x80)
            continue;
        const char32_t first =
            t.text.size() > 1 && t.text[0].isHighSurrogate() && t.text[1].isLowSurrogate()
                ? QChar::surrogateToUcs4(t.text[0], t.text[1])
                : t.text[0].unicode();
        if (QChar::isDigit(first))
            unsupported(QStringLiteral("number written in digits other than 0-9: \"%1\"")
                            .arg(QString::fromUcs4(&first, 1)),
                        t.pos);
    }
}

void Translator::add(Statement st)
{
    st.guard = m_guard;
    st.guardValue = m_guardValue;
    m_script.statements.push_back(std::move(st));
}

void Translator::statement(bool batchStart)
{
    const Token &t = peek();
    if (t.is("select") || (t.isOp("(") && peek(1).is("select"))) {
        selectStatement();
    } else if (t.is("insert")) {
        insertStatement();
    } else if (t.is("update")) {
        updateStatement();
    } else if (t.is("delete")) {
        deleteStatement();
    } else if (t.is("exec") || t.is("execute")) {
        exec(true);
    } else if (t.is("if")) {
        ifStatement();
    } else if (t.is("begin")) {
        if (isOneOf(peek(1), "tran", "transaction", "distributed", "try", "catch"))
            unsupported(t.text % QLatin1Char(' ') % peek(1).text);
        blockOrStatement();
    } else if (isOneOf(t, "create", "drop", "alter")) {
        ddlStatement();
    } else if (t.is("truncate")) {
        ++m_pos;
        expect("table");
        Statement st;
        st.sql = QStringLiteral("DELETE FROM ") % objectName();
        add(std::move(st));
    } else if (t.is("set") &&
               isOneOf(peek(1), "quoted_identifier", "nocount", "ansi_nulls") &&
               isOneOf(peek(2), "on", "off")) {
        // Session options of SQL Server scripts; SQLite has nothing to switch.
        m_pos += 3;
    } else if (t.kind == Token::Word && startsStatement(t)) {
        unsupported(t.text);
    } else if (batchStart && (t.kind == Token::Word || t.kind == Token::QuotedId) &&
               !isReserved(t)) {
        exec(false);
    } else if (t.kind == Token::Variable) {
        unsupported(QLatin1Char('@') % t.text);
    } else {
        syntax(QStringLiteral("expected a statement"));
    }
}

void Translator::blockOrStatement()
{
    // Blocks, if and else nest like brackets and count against the same limit.
    const Nest nest(*this);
    if (accept("begin")) {
        while (!peek().is("end")) {
            if (atEnd())
                syntax(QStringLiteral("begin without end"));
            if (acceptOp(";"))
                continue;
            statement(false);
        }
        ++m_pos;
    } else {
        while (acceptOp(";")) {
        }
        if (atEnd())
            syntax(QStringLiteral("expected a statement"));
        statement(false);
    }
}

void Translator::ifStatement()
{
    expect("if");
    Scope &scope = newScope(nullptr);
    const Ex cond = expr(scope);
    Statement st;
    st.sql = QStringLiteral("SELECT CASE WHEN ") % cond.sql % QStringLiteral(" THEN 1 ELSE 0 END");
    st.isCondition = true;
    add(std::move(st));
    const int index = int(m_script.statements.size()) - 1;
    const int savedGuard = m_guard;
    const bool savedValue = m_guardValue;
    m_guard = index;
    m_guardValue = true;
    blockOrStatement();
    while (acceptOp(";")) {
    }
    if (accept("else")) {
        m_guard = index;
        m_guardValue = false;
        blockOrStatement();
    }
    m_guard = savedGuard;
    m_guardValue = savedValue;
}

void Translator::exec(bool hasKeyword)
{
    if (hasKeyword)
        ++m_pos;
    if (peek().kind == Token::Variable)
        unsupported(QStringLiteral("exec @variable"));
    if (peek().isOp("(") || peek().kind == Token::String || peek().kind == Token::NString)
        unsupported(QStringLiteral("exec (dynamic SQL)"));
    Statement st;
    st.kind = Statement::Call;
    QString name;
    objectName(&name);
    st.call.name = QString(name.constData(), name.size());
    if (atEnd() || peek().isOp(";") || (peek().kind == Token::Word && startsStatement(peek()))) {
        add(std::move(st));
        return;
    }
    do {
        ProcArg arg;
        if (peek().kind == Token::Variable && peek(1).isOp("=")) {
            arg.name = take().text.toLower();
            ++m_pos;
        }
        const Token &v = peek();
        int sign = 1;
        if (v.isOp("-") || v.isOp("+")) {
            sign = v.isOp("-") ? -1 : 1;
            ++m_pos;
            if (peek().kind != Token::Number)
                syntax(QStringLiteral("expected a number"));
        }
        const Token &a = take();
        if (m_shaping && m_shaping->slotOfToken[size_t(m_pos - 1)] >= 0) {
            const int slot = m_shaping->slotOfToken[size_t(m_pos - 1)];
            m_shaping->lifted[size_t(slot)] = 1;
            m_shaping->args.push_back(
                {m_script.statements.size(), st.call.args.size(), slot, sign < 0});
        }
        switch (a.kind) {
        case Token::String:
        case Token::NString:
        case Token::Number:
            literalArg(arg, a.kind, a.text, sign < 0);
            break;
        case Token::QuotedId:
            arg.text = a.text;
            arg.value = a.text;
            break;
        case Token::Word:
            if (a.is("null")) {
                arg.text = a.text;
            } else if (a.is("default")) {
                arg.text = a.text;
                arg.isDefault = true;
            } else if (startsStatement(a) || isReserved(a)) {
                --m_pos;
                syntax(QStringLiteral("expected a procedure argument"));
            } else {
                arg.text = a.text;
                arg.value = a.text;
            }
            break;
        case Token::Variable:
            --m_pos;
            unsupported(QLatin1Char('@') % a.text);
        default:
            --m_pos;
            syntax(QStringLiteral("expected a procedure argument"));
        }
        if (peek().is("output") || peek().is("out"))
            unsupported(QStringLiteral("output parameter"));
        // Token texts point into the request; what leaves here owns its text.
        arg.text = QString(arg.text.constData(), arg.text.size());
        if (arg.value.typeId() == QMetaType::QString)
            arg.value = arg.text;
        st.call.args.push_back(std::move(arg));
    } while (acceptOp(","));
    add(std::move(st));
}

void Translator::selectStatement()
{
    const Query q = query(nullptr);
    Statement st;
    st.sql = q.sql;
    st.returnsRows = true;
    st.columns = q.types;
    st.columnNames = q.names;
    if (!q.typesComplete)
        st.columnNames = st.columnNames.mid(0, qsizetype(q.types.size()));
    add(std::move(st));
}

void Translator::insertStatement()
{
    expect("insert");
    accept("into");
    QString table;
    const QString target = objectName(&table);
    if (peek().is("with"))
        unsupported(QStringLiteral("insert with table hints"));
    QStringList columns;
    if (acceptOp("(")) {
        do {
            const Token &c = take();
            if (c.kind != Token::Word && c.kind != Token::QuotedId)
                syntax(QStringLiteral("expected a column name"));
            columns << c.text;
        } while (acceptOp(","));
        expectOp(")");
    }
    if (peek().is("output"))
        unsupported(QStringLiteral("output"));
    QString sql = QStringLiteral("INSERT INTO ") % target;
    if (!columns.isEmpty()) {
        QStringList quoted;
        for (const QString &c : columns)
            quoted << ident(c);
        appendAll(sql, QStringLiteral(" ("), quoted.join(QStringLiteral(", ")), QLatin1Char(')'));
    }
    if (accept("values")) {
        const QStringList names =
            columns.isEmpty() && m_schema ? m_schema->columns(table) : columns;
        Scope &scope = newScope(nullptr);
        QStringList rows;
        do {
            expectOp("(");
            QStringList values;
            do {
                Ex v = expr(scope);
                const int i = int(values.size());
                if (i < names.size())
                    v = stored(v, table, names[i]);
                values << v.sql;
            } while (acceptOp(","));
            expectOp(")");
            rows << QLatin1Char('(') % values.join(QStringLiteral(", ")) % QLatin1Char(')');
        } while (acceptOp(","));
        appendAll(sql, QStringLiteral(" VALUES "), rows.join(QStringLiteral(", ")));
    } else if (peek().is("select") || (peek().isOp("(") && peek(1).is("select"))) {
        const StoreTarget target{table, columns.isEmpty() && m_schema ? m_schema->columns(table)
                                                                      : columns};
        m_storeTarget = &target;
        appendAll(sql, QLatin1Char(' '), query(nullptr).sql);
        m_storeTarget = nullptr;
    } else if (accept("default")) {
        expect("values");
        sql += QStringLiteral(" DEFAULT VALUES");
    } else if (peek().is("exec") || peek().is("execute")) {
        unsupported(QStringLiteral("insert ... exec"));
    } else {
        syntax(QStringLiteral("expected values or select"));
    }
    Statement st;
    st.sql = sql;
    add(std::move(st));
}

void Translator::updateStatement()
{
    const int start = peek().pos;
    expect("update");
    if (peek().is("top"))
        unsupported(QStringLiteral("update top"), start);
    QString targetName;
    const QString target = objectName(&targetName);
    if (accept("with")) {
        expectOp("(");
        while (!acceptOp(")")) {
            if (atEnd())
                syntax(QStringLiteral("expected \")\""));
            ++m_pos;
        }
    }
    expect("set");
    const int setStart = m_pos;
    const int fromAt = scanClause({"from", "where", "option", "output"});
    Scope &scope = newScope(nullptr);
    QString from;
    int afterFrom = -1;
    const Source *targetSource = nullptr;
    if (peek(fromAt - m_pos).is("from")) {
        m_pos = fromAt + 1;
        from = fromClause(scope);
        afterFrom = m_pos;
        targetSource = findSource(scope, targetName);
        if (!targetSource) {
            Source s;
            s.table = targetName;
            scope.sources.insert(scope.sources.begin(), s);
        }
        m_pos = setStart;
    } else {
        Source s;
        s.table = targetName;
        scope.sources.push_back(s);
    }
    const QString table = targetSource ? targetSource->table : targetName;
    if (targetSource && targetSource->derived)
        unsupported(QStringLiteral("update of a derived table"));
    // Through a view over one table, the table's rows that the view shows change.
    const std::optional<ViewShape> view =
        from.isEmpty() ? changedView(targetName) : std::optional<ViewShape>();
    if (view && !view->refusal.isEmpty())
        unsupported(QStringLiteral("update through view %1 with %2").arg(targetName, view->refusal),
                    start);
    if (view && view->joined() && view->star)
        unsupported(QStringLiteral("update through view %1 with * over more than one table")
                        .arg(targetName),
                    start);
    if (view) {
        m_view = &*view;
        m_viewScope = &scope;
        m_viewName = targetName;
    }

    // Through a view over a join: the one base table all set columns come from.
    int viewTableIndex = -1;
    QStringList columns, values;
    do {
        if (peek().kind == Token::Variable)
            unsupported(QLatin1Char('@') % peek().text % QStringLiteral(" ="));
        QStringList parts;
        do {
            const Token &p = take();
            if (p.kind != Token::Word && p.kind != Token::QuotedId)
                syntax(QStringLiteral("expected a column name"));
            parts << p.text;
        } while (acceptOp("."));
        QString column = parts.last();
        const int columnPos = m_t[size_t(m_pos - 1)].pos;
        int tableIndex = -1;
        const QString columnSql =
            m_view ? viewColumn(column, columnPos, &tableIndex) : ident(column);
        QString baseTable = table;
        QString selfSql = columnSql;
        if (tableIndex >= 0) {
            if (viewTableIndex >= 0 && tableIndex != viewTableIndex)
                unsupported(QStringLiteral("update through view %1 of columns of more than one "
                                           "base table")
                                .arg(targetName),
                            columnPos);
            viewTableIndex = tableIndex;
            const ViewShape::Table &base = view->tables[size_t(tableIndex)];
            baseTable = base.name;
            spend(qsizetype(view->columns.size()));
            for (const ViewShape::Column &c : view->columns)
                if (sameName(c.name, column)) {
                    column = c.base;
                    break;
                }
            // Inside the join the column is written with its table.
            selfSql =
                ident(base.alias.isEmpty() ? base.name : base.alias) % QLatin1Char('.') % columnSql;
        }
        QString op;
        for (const char *compound : {"+", "-", "*", "/"}) {
            if (peek().isOpText(compound) && peek(1).isOp("=")) {
                op = QLatin1String(compound);
                m_pos += 1;
            }
        }
        expectOp("=");
        Ex v = expr(scope);
        if (!op.isEmpty()) {
            Ex self;
            self.sql = selfSql;
            if (m_schema)
                self.type = m_schema->columnType(baseTable, column).value_or(SqlType());
            v = settled(arith(self, op, v, peek().pos));
        }
        v = stored(v, baseTable, column);
        columns << columnSql;
        values << v.sql;
    } while (acceptOp(","));
    if (afterFrom >= 0) {
        if (!peek().is("from"))
            syntax(QStringLiteral("expected from"));
        m_pos = afterFrom;
    }
    QString where;
    if (accept("where"))
        where = expr(scope).sql;
    if (peek().is("option") || peek().is("output"))
        unsupported(peek().text);

    m_view = nullptr;
    m_viewScope = nullptr;

    QString sql;
    if (!targetSource && viewTableIndex < 0) {
        if (view)
            where = view->rowsShown(where);
        sql =
            QStringLiteral("UPDATE ") % (view ? view->target() : target) % QStringLiteral(" SET ");
        for (int i = 0; i < columns.size(); ++i) {
            if (i)
                sql += QStringLiteral(", ");
            appendAll(sql, columns[i], QStringLiteral(" = "), values[i]);
        }
        if (!from.isEmpty())
            appendAll(sql, QStringLiteral(" FROM "), from);
        if (!where.isEmpty())
            appendAll(sql, QStringLiteral(" WHERE "), where);
    } else {
        // The target is one of the joined tables: pick its rows by rowid and take the
        // new values from the same join, so every join form keeps its meaning.
        QString q, baseTable = table;
        if (targetSource) {
            q = ident(targetSource->alias.isEmpty() ? targetSource->table : targetSource->alias);
        } else {
            // Through a view over a join: the view's join and the rows it shows.
            const ViewShape::Table &base = view->tables[size_t(viewTableIndex)];
            if (changedView(base.name))
                unsupported(QStringLiteral("update through view %1 over view %2")
                                .arg(targetName, base.name),
                            start);
            q = ident(base.alias.isEmpty() ? base.name : base.alias);
            baseTable = base.name;
            from = view->from;
            where = view->rowsShown(where);
        }
        const QString match =
            QStringLiteral(" FROM ") % from % QStringLiteral(" WHERE ") % q %
            QStringLiteral(".rowid = qel_u.rowid") %
            (where.isEmpty() ? QString() : QStringLiteral(" AND (") % where % QLatin1Char(')')) %
            QStringLiteral(" LIMIT 1)");
        sql = QStringLiteral("UPDATE ") % ident(baseTable) % QStringLiteral(" AS qel_u SET ");
        if (columns.size() == 1)
            appendAll(sql, columns[0], QStringLiteral(" = (SELECT "), values[0], match);
        else
            appendAll(sql, QLatin1Char('('), columns.join(QStringLiteral(", ")),
                      QLatin1String(") = (SELECT "), values.join(QStringLiteral(", ")), match);
        sql += QStringLiteral(" WHERE qel_u.rowid IN (SELECT ") + q +
               QStringLiteral(".rowid FROM ") % from %
                   (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") % where) %
                   QLatin1Char(')');
    }
    Statement st;
    st.sql = sql;
    add(std::move(st));
}

void Translator::deleteStatement()
{
    const int start = peek().pos;
    expect("delete");
    if (peek().is("top"))
        unsupported(QStringLiteral("delete top"), start);
    accept("from");
    QString targetName;
    const QString target = objectName(&targetName);
    Scope &scope = newScope(nullptr);
    QString sql;
    if (accept("from")) {
        const QString from = fromClause(scope);
        const Source *src = findSource(scope, targetName);
        if (!src || src->derived)
            unsupported(QStringLiteral("delete target %1 not in from").arg(targetName));
        QString where;
        if (accept("where"))
            where = expr(scope).sql;
        const QString q = ident(src->alias.isEmpty() ? src->table : src->alias);
        sql = QStringLiteral("DELETE FROM ") % ident(src->table) %
              QStringLiteral(" WHERE rowid IN (SELECT ") % q % QStringLiteral(".rowid FROM ") %
              from % (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") % where) %
              QLatin1Char(')');
    } else {
        Source s;
        s.table = targetName;
        scope.sources.push_back(s);
        // Through a view over one table, the table's rows that the view shows go.
        const std::optional<ViewShape> view = changedView(targetName);
        // SQL Server refuses a delete that would remove rows of several tables.
        if (view && (!view->refusal.isEmpty() || view->joined()))
            unsupported(QStringLiteral("delete through view %1 with %2")
                            .arg(targetName, view->joined() ? QStringLiteral("more than one table")
                                                            : view->refusal),
                        start);
        sql = QStringLiteral("DELETE FROM ") % (view ? view->target() : target);
        QString where;
        if (view) {
            m_view = &*view;
            m_viewScope = &scope;
            m_viewName = targetName;
        }
        if (accept("where"))
            where = expr(scope).sql;
        m_view = nullptr;
        m_viewScope = nullptr;
        if (view)
            where = view->rowsShown(where);
        if (!where.isEmpty())
            appendAll(sql, QStringLiteral(" WHERE "), where);
    }
    if (peek().is("option") || peek().is("output"))
        unsupported(peek().text);
    Statement st;
    st.sql = sql;
    add(std::move(st));
}

void Translator::ddlStatement()
{
    // Schema statements pass token by token: names lose "dbo." and brackets stay names.
    QStringList out;
    int depth = 0;
    bool first = true;
    const bool createTable = peek().is("create") && peek(1).is("table");
    const bool createView = peek().is("create") && peek(1).is("view");
    QString createdView;
    // A table created here is known to the statements after it, before it exists.
    QString createdTable;
    ScriptSchema::Table createdColumns;
    int lastColumnStart = -1;
    // Text columns compare as SQL Server's default collation does (case-insensitive,
    // trailing blanks ignored), so keys refuse case duplicates and indexes serve lookups.
    auto textColumnType = [&](const Token &t) {
        return createTable && depth == 1 && out.size() >= 2 &&
               (out[out.size() - 2] == QLatin1String("(") ||
                out[out.size() - 2] == QLatin1String(",")) &&
               isOneOf(t, "char", "varchar", "nchar", "nvarchar", "text", "ntext");
    };
    while (!atEnd() && !peek().isOp(";")) {
        const Token &t = peek();
        // `drop table if exists t` is one statement; any other `if` starts the next.
        const bool ifExists = t.is("if") && peek(1).is("exists") && out.size() == 2;
        if (!first && depth == 0 && !ifExists &&
            isOneOf(t, "create", "drop", "alter", "insert", "update", "delete", "exec", "execute",
                    "if", "go"))
            break;
        if (!first && depth == 0 && t.is("select") &&
            !out.last().endsWith(QLatin1String("AS"), Qt::CaseInsensitive))
            break;
        first = false;
        // A view's body is a query like any other: its functions and operators need the
        // same translation, and the view keeps the plain "select ... from t where ..."
        // shape that updates through it read back.
        if (t.is("select") && depth == 0 && out.size() >= 4 &&
            out[0].compare(QLatin1String("create"), Qt::CaseInsensitive) == 0 &&
            out[1].compare(QLatin1String("view"), Qt::CaseInsensitive) == 0 &&
            out.last().compare(QLatin1String("as"), Qt::CaseInsensitive) == 0) {
            out << query(nullptr).sql;
            break;
        }
        if (t.is("identity"))
            unsupported(QStringLiteral("identity"));
        if (t.is("dbo") && peek(1).isOp(".")) {
            m_pos += 2;
            continue;
        }
        if (t.is("collate") && (peek(1).kind == Token::Word || peek(1).kind == Token::QuotedId)) {
            const QString name = peek(1).text.toUpper();
            out << QStringLiteral("COLLATE")
                << (name.contains(QLatin1String("_CS")) || name.contains(QLatin1String("_BIN"))
                        ? QStringLiteral("BINARY")
                        : QStringLiteral("QELCI"));
            m_pos += 2;
            continue;
        }
        if (textColumnType(t)) {
            ++m_pos;
            if (peek().isOp("(") && peek(1).is("max") && peek(2).isOp(")")) {
                // SQLite's type names take numbers only; quoted, the name stays whole and
                // the column keeps its declared type.
                out << QLatin1Char('"') % t.text % QStringLiteral("(max)\"");
                m_pos += 3;
            } else {
                out << t.text;
            }
            if (peek().isOp("(")) {
                while (!atEnd() && !peek().isOp(")"))
                    out << take().text;
                if (atEnd())
                    syntax(QStringLiteral("expected \")\""));
                out << take().text;
            }
            if (!peek().is("collate"))
                out << QStringLiteral("COLLATE QELCI");
            continue;
        }
        if (createView && out.size() == 2 && (t.kind == Token::Word || t.kind == Token::QuotedId))
            createdView = t.text;
        if (createTable && out.size() == 2 && (t.kind == Token::Word || t.kind == Token::QuotedId))
            createdTable = QString(t.text.constData(), t.text.size());
        if (createTable && depth == 1 && out.size() >= 2 &&
            (out.last() == QLatin1String("(") || out.last() == QLatin1String(",")) &&
            (t.kind == Token::QuotedId ||
             (t.kind == Token::Word &&
              !isOneOf(t, "constraint", "primary", "unique", "foreign", "check", "index"))) &&
            (peek(1).kind == Token::Word || peek(1).kind == Token::QuotedId)) {
            // A column: its name, then its type with length or precision.
            QString type = peek(1).text;
            int k = 2;
            if (peek(k).isOp("(")) {
                while (peek(k).kind != Token::End && !peek(k).isOp(")"))
                    type += peek(k++).text;
                type += QLatin1Char(')');
            }
            createdColumns.names << QString(t.text.constData(), t.text.size());
            createdColumns.types.push_back(typeFromName(type));
            lastColumnStart = int(createdColumns.types.size()) - 1;
        }
        if (createTable && lastColumnStart >= 0 && t.is("not") && peek(1).is("null"))
            createdColumns.types[size_t(lastColumnStart)].nullable = false;
        if (t.isOp("("))
            ++depth;
        if (t.isOp(")"))
            --depth;
        switch (t.kind) {
        case Token::String:
        case Token::NString:
            out << sqlString(t.text);
            break;
        case Token::QuotedId:
            out << ident(t.text);
            break;
        case Token::Variable:
            unsupported(QLatin1Char('@') % t.text);
        case Token::Binary:
            out << QStringLiteral("X'") % t.text % QLatin1Char('\'');
            break;
        default:
            out << t.text;
        }
        ++m_pos;
    }
    Statement st;
    st.sql = out.join(QLatin1Char(' '));
    st.sql.replace(QStringLiteral(" . "), QStringLiteral("."));
    // Later statements of the script may change rows through the view before it exists.
    if (!createdView.isEmpty()) {
        refuseDeepView(createdView, st.sql);
        m_createdViews.insert(createdView.toLower(), st.sql);
    }
    if (!createdTable.isEmpty() && !createdColumns.names.isEmpty()) {
        if (m_schema != &m_scriptSchema) {
            m_scriptSchema.base = m_schema;
            m_schema = &m_scriptSchema;
        }
        m_scriptSchema.created.insert(createdTable.toLower(), createdColumns);
    }
    add(std::move(st));
    m_script.changesSchema = true;
}

int Translator::viewLevels(const QString &createSql, int below)
{
    if (below > kMaxDepth)
        return kMaxDepth + 1;
    const TokenizeResult r = tokenize(createSql);
    if (!r.ok)
        return 1;
    // A view stands on the objects named after from, join or a comma; a name there that is
    // no view (a column of a select list) counts as a table.
    int deepest = 0;
    const std::vector<Token> &t = r.tokens;
    spend(qsizetype(t.size()));
    for (size_t i = 1; i < t.size() && below + deepest <= kMaxDepth; ++i) {
        if ((t[i].kind != Token::Word && t[i].kind != Token::QuotedId) ||
            !(t[i - 1].is("from") || t[i - 1].is("join") || t[i - 1].isOp(",")))
            continue;
        checkStop();
        const QString name = t[i].text.toLower();
        auto known = m_viewLevels.constFind(name);
        if (known == m_viewLevels.constEnd()) {
            QString sql = m_createdViews.value(name);
            if (sql.isEmpty() && m_schema)
                sql = m_schema->viewSql(name);
            known = m_viewLevels.insert(name, sql.isEmpty() ? 0 : viewLevels(sql, below + 1));
        }
        deepest = std::max(deepest, *known);
    }
    return deepest + 1;
}

void Translator::refuseDeepView(const QString &name, const QString &createSql)
{
    const int levels = viewLevels(createSql, 1);
    if (levels > kMaxDepth)
        throw Failure{QStringLiteral("SQL语法错误【view %1 nested deeper than %2 levels】")
                          .arg(name)
                          .arg(kMaxDepth),
                      peek().pos};
    m_viewLevels.insert(name.toLower(), levels);
}

int Translator::scanClause(std::initializer_list<const char *> stops) const
{
    int caseDepth = 0;
    int i = m_pos;
    qsizetype steps = 0;
    for (;; ++i, ++steps) {
        const Token &t = m_t[size_t(std::min<int>(i, int(m_t.size()) - 1))];
        if (t.kind == Token::End || t.kind == Token::Go)
            break;
        if (t.isOp("(")) {
            // What the brackets hold is no stop; i then at their end.
            i = m_close[size_t(i)];
            if (!m_t[size_t(i)].isOp(")"))
                break;
        } else if (t.isOp(")")) {
            break;
        } else {
            if (t.is("case")) {
                ++caseDepth;
            } else if (t.is("end") && caseDepth > 0) {
                --caseDepth;
            } else if (caseDepth == 0) {
                if (t.isOp(";"))
                    break;
                // The stops are keywords: other words need no comparing.
                if (t.flags && (isOneOfWords(t, stops) || startsStatement(t)))
                    break;
            }
        }
    }
    spend(steps);
    return i;
}

// ---------------------------------------------------------------------------------------
// Queries

Query Translator::query(const Scope *parent)
{
    const Nest nest(*this);
    const StoreTarget *target = std::exchange(m_storeTarget, nullptr);
    // A union without all de-duplicates by its first member's collations; the members of
    // any union meet in one type per column. The query ends where a statement starts: at
    // a select too, unless it is the next member's.
    bool unionDistinct = false, compound = false;
    for (int i = m_pos; i < int(m_t.size()) && !unionDistinct; ++i) {
        spend(1);
        const Token &t = m_t[size_t(i)];
        if (t.kind == Token::End || t.kind == Token::Go || t.isOp(";"))
            break;
        if (t.isOp("(")) {
            // Unions inside brackets are other queries'; i then at their end.
            i = m_close[size_t(i)];
            if (!m_t[size_t(i)].isOp(")"))
                break;
        } else if (t.isOp(")")) {
            break;
        } else if (t.is("union")) {
            unionDistinct = !m_t[size_t(i + 1)].is("all");
            compound = true;
        } else if (t.is("except") || t.is("intersect")) {
            compound = true;
        } else if (t.kind == Token::Word && startsStatement(t) && i > m_pos) {
            const Token &before = m_t[size_t(i - 1)];
            const bool member = t.is("select") &&
                                (isOneOf(before, "union", "except", "intersect") ||
                                 (i >= 2 && before.is("all") && m_t[size_t(i - 2)].is("union")));
            if (!member)
                break;
        }
    }
    std::vector<SelectCore> members;
    QStringList ops;
    for (;;) {
        m_storeTarget = target;
        m_unionDistinct = unionDistinct && members.empty();
        m_compound = compound;
        if (acceptOp("(")) {
            Query inner = query(parent);
            expectOp(")");
            SelectCore c;
            c.sql = QStringLiteral("SELECT * FROM (") % inner.sql % QLatin1Char(')');
            c.names = inner.names;
            c.types = inner.types;
            c.typesComplete = inner.typesComplete;
            c.scope = &newScope(parent);
            members.push_back(std::move(c));
        } else {
            members.push_back(selectCore(parent));
        }
        if (accept("union")) {
            ops << (accept("all") ? QStringLiteral(" UNION ALL ") : QStringLiteral(" UNION "));
        } else if (accept("except")) {
            ops << QStringLiteral(" EXCEPT ");
        } else if (accept("intersect")) {
            ops << QStringLiteral(" INTERSECT ");
        } else {
            break;
        }
    }
    Query q;
    q.names = members.front().names;
    q.types = members.front().types;
    q.typesComplete = members.front().typesComplete;
    for (size_t m = 1; m < members.size(); ++m) {
        const SelectCore &c = members[m];
        if (!c.typesComplete || !q.typesComplete || c.types.size() != q.types.size()) {
            q.typesComplete = false;
            const size_t n = std::min(c.types.size(), q.types.size());
            q.types.resize(n);
        }
        for (size_t i = 0; i < q.types.size() && i < c.types.size(); ++i)
            q.types[i] = dominantType(q.types[i], c.types[i]);
    }
    if (members.size() > 1) {
        // A column that is a number in any member is one in all: text items convert.
        for (SelectCore &c : members) {
            std::vector<std::pair<const SelectCore::TextItem *, QString>> numbers;
            for (auto it = c.textItems.rbegin(); it != c.textItems.rend(); ++it) {
                if (it->column < q.types.size() && textMeetsNumber(it->e, q.types[it->column]))
                    numbers.emplace_back(&*it, numberFromText(it->e, q.types[it->column]).sql);
            }
            if (numbers.empty())
                continue;
            // Written in one pass: replacing item by item would move the rest each time.
            QString sql;
            sql.reserve(c.sql.size() + 64);
            qsizetype copied = 0;
            for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) {
                sql.append(QStringView(c.sql).mid(copied, it->first->at - copied));
                sql.append(it->second);
                copied = it->first->at + it->first->size;
            }
            sql.append(QStringView(c.sql).mid(copied));
            c.sql = std::move(sql);
        }
    }
    QString order;
    if (peek().is("order")) {
        // Order by sees the select list's names first, then the last member's tables.
        Scope &os = newScope(members.back().scope);
        Source aliases;
        aliases.derived = true;
        aliases.names = q.names;
        aliases.types = q.types;
        aliases.types.resize(size_t(q.names.size()));
        os.sources.push_back(aliases);
        order = orderBy(os, members.size() == 1 && members[0].distinct ? &members[0] : nullptr);
    }
    if (members.size() == 1) {
        q.sql = members[0].sql % order;
        if (members[0].limit >= 0)
            appendAll(q.sql, QStringLiteral(" LIMIT "), QString::number(members[0].limit));
    } else {
        for (size_t m = 0; m < members.size(); ++m) {
            if (m)
                q.sql += ops[int(m - 1)];
            if (members[m].limit >= 0)
                q.sql += QStringLiteral("SELECT * FROM (") +
                         members[m].sql % QStringLiteral(" LIMIT ") %
                             QString::number(members[m].limit) % QLatin1Char(')');
            else
                q.sql += members[m].sql;
        }
        q.sql += order;
    }
    if (!q.typesComplete) {
        // Positions after an unexpanded * are unknown: keep only the leading hints.
    }
    return q;
}

// Whether an order by item of a select distinct is in its select list, as SQL Server
// requires: a position, an item's expression, or the name of an item's column.
bool inSelectList(const Ex &e, const SelectCore &list)
{
    if (e.lit != Ex::NoLit || !list.typesComplete || list.itemSql.contains(e.sql))
        return true;
    return !e.name.isEmpty() && (list.names.contains(e.name, Qt::CaseInsensitive) ||
                                 list.itemNames.contains(e.name, Qt::CaseInsensitive));
}

QString Translator::orderBy(const Scope &scope, const SelectCore *distinctList)
{
    expect("order");
    expect("by");
    QStringList items;
    do {
        const int at = peek().pos;
        const Ex e = expr(scope);
        if (distinctList)
            spend(distinctList->itemSql.size() + distinctList->names.size() +
                  distinctList->itemNames.size());
        if (distinctList && !inSelectList(e, *distinctList))
            throw Failure{QStringLiteral("ORDER BY items must appear in the select list if SELECT "
                                         "DISTINCT is specified."),
                          at};
        QString item = operand(e);
        if (e.lit == Ex::NoLit && !comparesAsValue(e))
            item += kCollate;
        if (accept("desc"))
            item += QStringLiteral(" DESC");
        else if (accept("asc"))
            item += QStringLiteral(" ASC");
        items << item;
    } while (acceptOp(","));
    if (peek().is("offset"))
        unsupported(QStringLiteral("order by ... offset ... fetch"));
    return QStringLiteral(" ORDER BY ") % items.join(QStringLiteral(", "));
}

SelectCore Translator::selectCore(const Scope *parent)
{
    const StoreTarget *target = std::exchange(m_storeTarget, nullptr);
    const bool unionDistinct = std::exchange(m_unionDistinct, false);
    const bool compound = std::exchange(m_compound, false);
    SelectCore core;
    expect("select");
    bool distinct = false;
    if (accept("distinct"))
        distinct = true;
    else
        accept("all");
    if (accept("top")) {
        const bool paren = acceptOp("(");
        const Token &n = peek();
        if (n.kind != Token::Number || n.text.contains(QLatin1Char('.')))
            unsupported(QStringLiteral("top ") % tokenText(n));
        core.limit = n.text.toInt();
        ++m_pos;
        if (paren)
            expectOp(")");
        if (peek().is("percent"))
            unsupported(QStringLiteral("top ... percent"));
        if (peek().is("with") && peek(1).is("ties"))
            unsupported(QStringLiteral("top ... with ties"));
    }
    if (!distinct && accept("distinct"))
        distinct = true;

    const int listStart = m_pos;
    const int listEnd = scanClause({"from", "into", "where", "group", "having", "order", "union",
                                    "except", "intersect", "option", "for"});
    const Token &stop = m_t[size_t(listEnd)];
    if (stop.is("into"))
        unsupported(QStringLiteral("select ... into"), stop.pos);
    if (stop.is("for"))
        unsupported(QStringLiteral("for xml/browse"), stop.pos);
    Scope &scope = newScope(parent);
    core.scope = &scope;
    QString from;
    int afterFrom = listEnd;
    if (stop.is("from")) {
        m_pos = listEnd + 1;
        from = fromClause(scope);
        afterFrom = m_pos;
        m_pos = listStart;
    }

    QStringList items;
    items.reserve(16);
    core.names.reserve(16);
    if (m_pos == listEnd)
        syntax(QStringLiteral("expected a select list"));
    struct ListDepth {
        int &depth;
        explicit ListDepth(int &d) : depth(++d) {}
        ~ListDepth() { --depth; }
    };
    std::optional<ListDepth> inList(std::in_place, m_selectListDepth);
    do {
        const Token &t = peek();
        if (t.isOp("*")) {
            ++m_pos;
            items << QStringLiteral("*");
            expandStar(scope, QString(), core.names, core.types, core.typesComplete);
            continue;
        }
        if ((t.kind == Token::Word || t.kind == Token::QuotedId) && peek(1).isOp(".") &&
            peek(2).isOp("*")) {
            m_pos += 3;
            items << ident(t.text) % QStringLiteral(".*");
            expandStar(scope, t.text, core.names, core.types, core.typesComplete);
            continue;
        }
        QString alias;
        Ex e;
        if ((t.kind == Token::QuotedId || (t.kind == Token::Word && !isReserved(t))) &&
            peek(1).isOp("=")) {
            alias = t.text;
            m_pos += 2;
            e = expr(scope);
        } else {
            e = expr(scope);
            const Token &a = peek();
            if (accept("as")) {
                const Token &n = take();
                if (n.kind != Token::Word && n.kind != Token::QuotedId && n.kind != Token::String)
                    syntax(QStringLiteral("expected an alias"));
                alias = n.text;
            } else if (a.kind == Token::QuotedId || a.kind == Token::String ||
                       (a.kind == Token::Word && !isReserved(a))) {
                alias = a.text;
                ++m_pos;
            }
        }
        if (distinct) {
            core.itemSql << e.sql;
            core.itemNames << e.name;
        }
        std::optional<Ex> text;
        if (compound && !target && core.typesComplete && e.lit != Ex::NullLit &&
            (e.type.isText() || e.lit == Ex::StrLit))
            text = e;
        if ((distinct || unionDistinct) && e.type.isText() && e.lit != Ex::NullLit) {
            // De-duplicated text ignores case and trailing blanks, as SQL Server's does.
            if (alias.isEmpty() && !e.name.isEmpty())
                alias = e.name;
            e.sql = operand(e) % kCollate;
            e.primary = false;
            e.chain = nullptr;
            e.lit = Ex::NoLit;
        }
        if (target && core.typesComplete && core.names.size() < target->columns.size()) {
            if (alias.isEmpty() && !e.name.isEmpty())
                alias = e.name;
            e = stored(e, target->table, target->columns[core.names.size()]);
        }
        if (text)
            core.textItems.push_back(
                {core.types.size(), items.size(), 0, e.sql.size(), std::move(*text)});
        items << (alias.isEmpty() ? e.sql : e.sql % QStringLiteral(" AS ") % ident(alias));
        // After a * that could not be expanded the positions are unknown.
        if (core.typesComplete) {
            core.names << (alias.isEmpty() ? e.name : alias);
            core.types.push_back(e.type);
        }
    } while (acceptOp(","));
    if (m_pos != listEnd)
        syntax(QStringLiteral("unexpected text in the select list"));
    inList.reset();
    m_pos = afterFrom;

    qsizetype size = 64 + from.size();
    for (const QString &item : items)
        size += item.size() + 2;
    core.sql.reserve(size);
    put(core.sql, distinct ? QLatin1String("SELECT DISTINCT ") : QLatin1String("SELECT "));
    auto textItem = core.textItems.begin();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i)
            put(core.sql, QLatin1String(", "));
        if (textItem != core.textItems.end() && textItem->item == i)
            (textItem++)->at = core.sql.size();
        put(core.sql, items[i]);
    }
    core.distinct = distinct;
    if (!from.isEmpty())
        appendAll(core.sql, QStringLiteral(" FROM "), from);
    if (accept("where"))
        appendAll(core.sql, QStringLiteral(" WHERE "), expr(scope).sql);
    if (accept("group")) {
        expect("by");
        if (peek().is("all"))
            unsupported(QStringLiteral("group by all"));
        QStringList groups;
        do {
            const Ex g = expr(scope);
            groups << (comparesAsValue(g) || g.lit != Ex::NoLit ? operand(g)
                                                                : operand(g) % kCollate);
        } while (acceptOp(","));
        appendAll(core.sql, QStringLiteral(" GROUP BY "), groups.join(QStringLiteral(", ")));
    }
    if (accept("having"))
        appendAll(core.sql, QStringLiteral(" HAVING "), expr(scope).sql);
    if (peek().is("option"))
        unsupported(QStringLiteral("option (...)"));
    if (!core.typesComplete)
        core.types.resize(std::min(core.types.size(), size_t(core.names.size())));
    return core;
}

void Translator::expandStar(const Scope &scope, const QString &qualifier, QStringList &names,
                            std::vector<SqlType> &types, bool &complete) const
{
    if (!complete)
        return;
    for (const Source &s : scope.sources) {
        spend(1);
        if (!qualifier.isEmpty() &&
            qualifier.compare(s.alias.isEmpty() ? s.table : s.alias, Qt::CaseInsensitive))
            continue;
        if (s.derived) {
            if (s.types.size() != size_t(s.names.size())) {
                complete = false;
                return;
            }
            spend(s.names.size());
            names += s.names;
            types.insert(types.end(), s.types.begin(), s.types.end());
            continue;
        }
        const QStringList cols = m_schema ? m_schema->columns(s.table) : QStringList();
        spend(cols.size());
        if (cols.isEmpty()) {
            complete = false;
            return;
        }
        for (const QString &c : cols) {
            names << c;
            types.push_back(m_schema->columnType(s.table, c).value_or(SqlType()));
        }
    }
}

QString Translator::fromClause(Scope &scope)
{
    QString out = tableSource(scope);
    while (acceptOp(","))
        appendAll(out, QStringLiteral(", "), tableSource(scope));
    return out;
}

QString Translator::tableSource(Scope &scope)
{
    QString out;
    out.reserve(256);
    put(out, tablePrimary(scope));
    for (;;) {
        QLatin1String join;
        const int at = peek().pos;
        if (accept("join")) {
            join = QLatin1String(" JOIN ");
        } else if (peek().is("inner") && peek(1).is("join")) {
            m_pos += 2;
            join = QLatin1String(" INNER JOIN ");
        } else if (isOneOf(peek(), "left", "right", "full") &&
                   (peek(1).is("join") || (peek(1).is("outer") && peek(2).is("join")))) {
            const Token &side = take();
            join = side.is("left")    ? QLatin1String(" LEFT JOIN ")
                   : side.is("right") ? QLatin1String(" RIGHT JOIN ")
                                      : QLatin1String(" FULL JOIN ");
            accept("outer");
            ++m_pos;
        } else if (peek().is("cross") && peek(1).is("join")) {
            m_pos += 2;
            join = QLatin1String(" CROSS JOIN ");
        } else if ((peek().is("cross") || peek().is("outer")) && peek(1).is("apply")) {
            unsupported(peek().text % QStringLiteral(" apply"), at);
        } else if (isOneOf(peek(), "inner", "left", "right", "full") &&
                   isOneOf(peek(1), "loop", "hash", "merge", "remote")) {
            unsupported(QStringLiteral("join hint ") % peek(1).text, at);
        } else {
            return out;
        }
        appendAll(out, join, tablePrimary(scope));
        if (accept("on"))
            appendAll(out, QStringLiteral(" ON "), expr(scope).sql);
    }
}

QString Translator::tablePrimary(Scope &scope)
{
    Source src;
    QString out;
    if (peek().isOp("(")) {
        if (peek(1).is("select") || (peek(1).isOp("(") && peek(2).is("select"))) {
            ++m_pos;
            const Query q = query(scope.parent);
            expectOp(")");
            src.derived = true;
            src.names = q.names;
            src.types = q.types;
            if (!q.typesComplete)
                src.types.clear();
            out = QLatin1Char('(') % q.sql % QLatin1Char(')');
        } else {
            ++m_pos;
            const Nest nest(*this);
            out = QLatin1Char('(') % tableSource(scope) % QLatin1Char(')');
            expectOp(")");
            return out;
        }
    } else {
        if (peek().kind == Token::Variable)
            unsupported(QStringLiteral("table variable @") % peek().text);
        if (peek().kind == Token::Word && peek().text.startsWith(QLatin1Char('#')))
            unsupported(QStringLiteral("temporary table ") % peek().text);
        out = objectName(&src.table);
        if (peek().isOp("("))
            unsupported(QStringLiteral("table-valued function ") % src.table);
        if (const CatalogView *view = catalogView(src.table)) {
            // The catalogue, from SQLite's own; object ids are the rows of sqlite_master
            // (object_id() answers the same number).
            out = QLatin1Char('(') % QLatin1String(view->sql) % QLatin1Char(')');
            src.derived = true;
            src.names.clear();
            src.types.clear();
            for (const auto &[name, type] : view->columns) {
                src.names << QLatin1String(name);
                src.types.push_back(typeFromName(QLatin1String(type)));
            }
            if (peek().kind != Token::Word || isReserved(peek()))
                src.alias = src.table.mid(src.table.lastIndexOf(QLatin1Char('.')) + 1);
        }
    }
    const Token &a = peek();
    if (accept("as")) {
        const Token &n = take();
        if (n.kind != Token::Word && n.kind != Token::QuotedId)
            syntax(QStringLiteral("expected an alias"));
        src.alias = n.text;
    } else if (a.kind == Token::QuotedId || (a.kind == Token::Word && !isReserved(a))) {
        src.alias = a.text;
        ++m_pos;
    }
    if (src.derived && peek().isOp("("))
        unsupported(QStringLiteral("derived table column list"));
    if (src.derived && src.alias.isEmpty())
        src.alias = QStringLiteral("qel_d%1").arg(m_pos);
    if (!src.alias.isEmpty())
        appendAll(out, QStringLiteral(" AS "), ident(src.alias));
    // Locking hints mean nothing to SQLite; they never change a result.
    if ((peek().is("with") && peek(1).isOp("(")) ||
        (peek().isOp("(") && isOneOf(peek(1), "nolock", "readpast", "rowlock", "updlock",
                                     "holdlock", "tablock", "readuncommitted"))) {
        accept("with");
        ++m_pos;
        while (!acceptOp(")")) {
            const Token &h = take();
            if (h.kind != Token::Word && !h.isOp(","))
                syntax(QStringLiteral("expected a table hint"));
            if (!isOneOf(h, "nolock", "readpast", "rowlock", "updlock", "holdlock", "tablock",
                         "readuncommitted", "paglock", "readcommitted") &&
                h.kind == Token::Word)
                unsupported(QStringLiteral("table hint ") + h.text, h.pos);
        }
    }
    scope.sources.push_back(std::move(src));
    return out;
}

QString Translator::objectName(QString *plainName)
{
    // A name standing alone, as most are.
    if (const Token &t = peek();
        (t.kind == Token::QuotedId || (t.kind == Token::Word && !isReserved(t))) &&
        !t.text.isEmpty() && !peek(1).isOp(".")) {
        ++m_pos;
        if (plainName)
            *plainName = t.text;
        return ident(t.text);
    }
    QStringList parts;
    for (;;) {
        const Token &t = peek();
        if (t.kind == Token::Word || t.kind == Token::QuotedId) {
            if ((t.kind == Token::Word && isReserved(t)) || t.text.isEmpty())
                syntax(QStringLiteral("expected a name"));
            parts << t.text;
            ++m_pos;
        } else if (!parts.isEmpty() && t.isOp(".")) {
            parts << QString(); // "db..table" leaves the schema out
        } else {
            syntax(QStringLiteral("expected a name"));
        }
        if (!acceptOp("."))
            break;
        if (peek().isOp("."))
            continue;
    }
    parts.removeAll(QString());
    if (parts.isEmpty())
        syntax(QStringLiteral("expected a name"));
    if (parts.size() > 1) {
        const QString schema = parts[parts.size() - 2];
        if (parts.size() == 2 && plainName &&
            catalogView(schema % QLatin1Char('.') % parts.last())) {
            *plainName = schema % QLatin1Char('.') % parts.last();
            return *plainName;
        }
        if (schema.compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0)
            unsupported(parts.join(QLatin1Char('.')));
    }
    if (plainName)
        *plainName = parts.last();
    return ident(parts.last());
}

const Source *Translator::findSource(const Scope &scope, const QString &name) const
{
    spend(2 * scope.sources.size());
    for (const Source &s : scope.sources)
        if (!s.alias.isEmpty() && sameName(s.alias, name))
            return &s;
    for (const Source &s : scope.sources)
        if (s.alias.isEmpty() && !s.derived && sameName(s.table, name))
            return &s;
    return nullptr;
}

std::optional<SqlType> Translator::resolve(const Scope *scope, const QString &qualifier,
                                           const QString &column) const
{
    auto lookup = [&](const Source &s) -> std::optional<SqlType> {
        spend(1);
        if (s.derived) {
            for (int i = 0; i < s.names.size(); ++i)
                if (sameName(s.names[i], column)) {
                    spend(i);
                    return i < int(s.types.size()) ? s.types[size_t(i)] : SqlType();
                }
            spend(s.names.size());
            return std::nullopt;
        }
        if (!m_schema)
            return std::nullopt;
        return m_schema->columnType(s.table, column);
    };
    for (const Scope *sc = scope; sc; sc = sc->parent) {
        if (!qualifier.isEmpty()) {
            if (const Source *s = findSource(*sc, qualifier))
                return lookup(*s);
            continue;
        }
        for (const Source &s : sc->sources)
            if (auto t = lookup(s))
                return t;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Expressions

Ex Translator::expr(const Scope &s)
{
    const Nest nest(*this);
    return orExpr(s);
}

// `l op r` for a left-associative operator of SQLite: a chain of the same operator
// stays flat (SQLite's parser stack is shallower than the chains the client writes)
// and grows in place, so a long chain costs linear time.
void chainInto(Ex &l, const char *level, const QString &op, const Ex &r)
{
    const qsizetype grow = op.size() + r.sql.size() + 2;
    if (!level || l.chain != level || l.primary) {
        // A new chain: room for a few more terms, so it grows without copying.
        QString head;
        head.reserve(2 * (l.sql.size() + grow) + 16);
        if (l.primary)
            put(head, l.sql.constData(), l.sql.size());
        else
            appendAll(head, QLatin1Char('('), l.sql, QLatin1Char(')'));
        l.sql = std::move(head);
    } else if (l.sql.capacity() < l.sql.size() + grow) {
        l.sql.reserve(2 * (l.sql.size() + grow));
    }
    put(l.sql, op);
    if (r.primary)
        put(l.sql, r.sql);
    else
        appendAll(l.sql, QLatin1Char('('), r.sql, QLatin1Char(')'));
    l.chain = level;
    l.primary = false;
    l.lit = Ex::NoLit;
    l.value.clear();
    l.name.clear();
    l.slot = -1;
}

const char kOr[] = " OR ";
const char kAnd[] = " AND ";
const char kConcat[] = " || ";
const char kAdditive[] = "+-";
const char kMultiplicative[] = "*%";

Ex Translator::orExpr(const Scope &s)
{
    Ex l = andExpr(s);
    while (accept("or")) {
        chainInto(l, kOr, QLatin1String(kOr), andExpr(s));
        l.type = bitType();
    }
    return l;
}

Ex Translator::andExpr(const Scope &s)
{
    Ex l = notExpr(s);
    while (accept("and")) {
        chainInto(l, kAnd, QLatin1String(kAnd), notExpr(s));
        l.type = bitType();
    }
    return l;
}

Ex Translator::notExpr(const Scope &s)
{
    if (accept("not")) {
        const Nest nest(*this);
        const Ex e = notExpr(s);
        Ex r;
        r.sql = QStringLiteral("NOT ") % operand(e);
        r.primary = false;
        r.type = bitType();
        return r;
    }
    return predicate(s);
}

Ex Translator::predicate(const Scope &s)
{
    if (accept("exists")) {
        expectOp("(");
        const Query q = query(&s);
        expectOp(")");
        Ex r;
        r.sql = QStringLiteral("EXISTS (") % q.sql % QLatin1Char(')');
        r.type = bitType();
        return r;
    }
    Ex l = additive(s);
    const Token &t = peek();
    // What may follow is an operator or a keyword (is, not, in, between, like).
    if (t.kind != Token::Op && !(t.kind == Token::Word && t.flags))
        return l;
    static const char *const ops[] = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
    for (const char *op : ops) {
        if (t.isOpText(op)) {
            ++m_pos;
            if (isOneOf(peek(), "any", "some", "all"))
                unsupported(peek().text % QStringLiteral(" (subquery)"));
            return compare(std::move(l), QLatin1String(op), additive(s));
        }
    }
    if (t.kind == Token::Op && t.text == QLatin1String("*") && peek(1).isOp("="))
        unsupported(QStringLiteral("*= outer join"));
    if (accept("is")) {
        const bool negated = accept("not");
        expect("null");
        Ex r;
        r.sql =
            operand(l) % (negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
        r.primary = false;
        r.type = bitType();
        return r;
    }
    const bool negated = peek().is("not") && isOneOf(peek(1), "in", "between", "like");
    if (negated)
        ++m_pos;
    const QString notText = negated ? QStringLiteral(" NOT") : QString();
    if (accept("in")) {
        expectOp("(");
        Ex r;
        r.primary = false;
        r.type = bitType();
        if (peek().is("select")) {
            const Query q = query(&s);
            expectOp(")");
            Ex inner;
            if (!q.types.empty())
                inner.type = q.types.front();
            const bool text = comparesAsText(l, inner);
            r.sql = operand(l) % (text ? kCollate : QString()) % notText % QStringLiteral(" IN (") %
                    q.sql % QLatin1Char(')');
            return r;
        }
        std::vector<Ex> values;
        bool anyValue = false;
        do {
            values.push_back(expr(s));
            if (comparesAsNumber(values.back()))
                l = asNumberIfComparedWithNumber(l, values.back());
        } while (acceptOp(","));
        expectOp(")");
        QStringList items;
        for (const Ex &v0 : values) {
            const Ex v = comparable(v0, l);
            anyValue = anyValue || comparesAsValue(v);
            items << v.sql;
        }
        const bool text = !anyValue && !comparesAsValue(l) && l.lit != Ex::NullLit;
        r.sql = operand(l) % (text ? kCollate : QString()) % notText % QStringLiteral(" IN (") %
                items.join(QStringLiteral(", ")) % QLatin1Char(')');
        return r;
    }
    if (accept("between")) {
        Ex lo = additive(s);
        expect("and");
        Ex hi = additive(s);
        if (comparesAsNumber(lo) || comparesAsNumber(hi))
            l = asNumberIfComparedWithNumber(l, comparesAsNumber(lo) ? lo : hi);
        makeComparable(lo, l);
        makeComparable(hi, l);
        const bool text = comparesAsText(l, lo) && comparesAsText(l, hi);
        Ex r;
        r.sql = operand(l) % (text ? kCollate : QString()) % notText % QStringLiteral(" BETWEEN ") %
                operand(lo) % QStringLiteral(" AND ") % operand(hi);
        r.primary = false;
        r.type = bitType();
        return r;
    }
    if (accept("like")) {
        const Ex p = additive(s);
        std::optional<Ex> escape;
        if (accept("escape"))
            escape = additive(s);
        Ex r;
        r.primary = false;
        r.type = bitType();
        if (isUnicodeText(l.type) || isUnicodeText(p.type) || (escape && isUnicodeText(escape->type))) {
            // Unicode matching: the value's trailing blanks count.
            r.sql = (negated ? QStringLiteral("NOT qel_nlike(") : QStringLiteral("qel_nlike(")) %
                    p.sql % QStringLiteral(", ") % l.sql %
                    (escape ? QStringLiteral(", ") % escape->sql : QString()) % QLatin1Char(')');
            return r;
        }
        r.sql = operand(l) % notText % QStringLiteral(" LIKE ") % operand(p);
        if (escape)
            appendAll(r.sql, QStringLiteral(" ESCAPE "), operand(*escape));
        return r;
    }
    return l;
}

Ex Translator::compare(Ex l, QLatin1String op, Ex r)
{
    if (op == QLatin1String("!<"))
        op = QLatin1String(">=");
    else if (op == QLatin1String("!>"))
        op = QLatin1String("<=");
    makeComparable(l, r);
    makeComparable(r, l);
    Ex out;
    out.sql = operand(l) % (comparesAsText(l, r) ? kCollate : QString()) % QLatin1Char(' ') % op %
              QLatin1Char(' ') % operand(r);
    out.primary = false;
    out.type = bitType();
    return out;
}

// SQL Server turns text compared with a date into a date: literals are rewritten here,
// other text expressions (and a literal that is no date, which is then SQL Server's
// conversion error) are converted when the statement runs.
Ex Translator::asDateIfComparedWithDate(const Ex &e, const Ex &other)
{
    if (!other.type.isDate() || e.type.isDate())
        return e;
    if (e.lit == Ex::StrLit) {
        Ex d = dateLiteral(e);
        if (d.type.isDate())
            return d;
    }
    if (e.type.isText()) {
        Ex r = e;
        r.sql = QStringLiteral("qel_datetime(") % e.sql % QLatin1Char(')');
        r.primary = true;
        r.chain = nullptr;
        r.lit = Ex::NoLit;
        r.type = datetimeType();
        return r;
    }
    return e;
}

// A value written to a column, as SQL Server converts it: dates in the one stored text
// form, integers and decimals in range and at the column's scale, texts within the
// column's length; anything else is the error SQL Server raises when the row is written.
Ex Translator::stored(const Ex &v, const QString &table, const QString &column)
{
    if (!m_schema || v.lit == Ex::NullLit)
        return v;
    const std::optional<SqlType> type = m_schema->columnType(table, column);
    if (!type)
        return v;
    const SqlType &t = *type;
    Ex r = v;
    r.primary = true;
    r.chain = nullptr;
    auto wrap = [&](const QString &fn, const QString &args) {
        r.sql = fn % QLatin1Char('(') % v.sql % args % QLatin1Char(')');
        r.lit = Ex::NoLit;
        return r;
    };
    if (t.isDate()) {
        if (v.lit == Ex::StrLit) {
            const Ex d = dateLiteral(v);
            if (d.type.isDate())
                return d;
        }
        return wrap(t.adoType == adDBDate ? QStringLiteral("qel_date")
                                          : QStringLiteral("qel_datetime"),
                    QString());
    }
    struct Range {
        int type;
        const char *name;
        double low, high;
    };
    static const Range ranges[] = {
        {adInteger, "int", -2147483648.0, 2147483647.0},
        {adSmallInt, "smallint", -32768, 32767},
        {adUnsignedTinyInt, "tinyint", 0, 255},
        {adTinyInt, "tinyint", 0, 255},
        {adBigInt, "bigint", -9223372036854775808.0, 9223372036854775807.0},
    };
    for (const Range &range : ranges) {
        if (t.adoType != range.type)
            continue;
        if (v.lit == Ex::NumLit) {
            bool ok = false;
            const qint64 n = v.value.toLongLong(&ok);
            Pin p;
            p.kind = Pin::IntRange;
            p.low = range.low;
            p.high = range.high;
            p.outcome = ok && n >= range.low && n <= range.high;
            pin(v, p);
            if (p.outcome)
                return v;
        }
        return wrap(QStringLiteral("qel_store_int"), QStringLiteral(", '%1', %2, %3")
                                                         .arg(QLatin1String(range.name))
                                                         .arg(range.low, 0, 'f', 0)
                                                         .arg(range.high, 0, 'f', 0));
    }
    if (t.adoType == adNumeric || t.adoType == adDecimal || t.adoType == adCurrency) {
        const int precision = t.adoType == adCurrency ? 19 : t.precision;
        const int scale = t.adoType == adCurrency ? 4 : t.scale;
        if (v.lit == Ex::NumLit && v.type.adoType != adDouble && v.type.scale <= scale &&
            v.type.precision - v.type.scale <= precision - scale)
            return v;
        return wrap(QStringLiteral("qel_store_decimal"),
                    QStringLiteral(", %1, %2").arg(precision).arg(scale));
    }
    const bool unicode = t.adoType == adVarWChar || t.adoType == adWChar;
    // char(n) and nchar(n) hold their values padded to n.
    const bool padded = t.adoType == adChar || t.adoType == adWChar;
    if (padded)
        return wrap(QStringLiteral("qel_store_text"),
                    QStringLiteral(", %1, %2, 1").arg(t.size).arg(unicode ? 1 : 0));
    if (unicode || t.adoType == adVarChar) {
        if (v.lit == Ex::StrLit) {
            Pin p;
            p.kind = Pin::MaxLen;
            p.unicode = unicode;
            p.size = t.size;
            p.outcome = (unicode ? v.value.size() : qel::ansi::byteLength(v.value)) <= t.size;
            pin(v, p);
            if (p.outcome)
                return v;
        }
        return wrap(QStringLiteral("qel_store_text"),
                    QStringLiteral(", %1, %2").arg(t.size).arg(unicode ? 1 : 0));
    }
    return v;
}

// SQL Server compares text with a number as numbers: the text converts, and text that
// is no number is the conversion error.
Ex Translator::asNumberIfComparedWithNumber(const Ex &e, const Ex &other)
{
    if (!comparesAsNumber(other) || !(e.type.isText() || e.lit == Ex::StrLit))
        return e;
    return numberFromText(e, other.type);
}

// A text converted to the number type it meets: an integer type takes whole digits only
// (SQL Server refuses '2.5' as an int), the others any decimal. A literal that converts
// is written as the number; anything else converts when the statement runs, and text
// that is no such number is SQL Server's conversion error there.
Ex Translator::numberFromText(const Ex &e, const SqlType &target)
{
    Ex r = e;
    r.type = target;
    r.primary = true;
    r.chain = nullptr;
    r.name.clear();
    const char *const to = typeWord(target);
    if (e.lit == Ex::StrLit) {
        pinExact(e);
        r.slot = -1;
        const QString t = e.value.trimmed();
        static const QRegularExpression whole(QStringLiteral(R"(^[+-]?\d{1,9}$)"));
        static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)$)"));
        const bool integral =
            isIntegral(target) && target.adoType != adNumeric && target.adoType != adDecimal;
        if ((integral ? whole : number).match(t).hasMatch()) {
            r.lit = Ex::NumLit;
            r.value = t.startsWith(QLatin1Char('+')) ? t.mid(1) : t;
            const QString digits = r.value.startsWith(QLatin1Char('-')) ? r.value.mid(1) : r.value;
            r.sql = digits.startsWith(QLatin1Char('.')) ? QLatin1Char('0') % digits : digits;
            if (r.value.startsWith(QLatin1Char('-')))
                r.sql = QLatin1Char('-') % r.sql;
            if (!integral)
                r.type = numberLiteralType(digits);
            r.primary = !r.sql.startsWith(QLatin1Char('-'));
            return r;
        }
    }
    r.lit = Ex::NoLit;
    r.value.clear();
    r.sql = QStringLiteral("qel_num(") % e.sql % QStringLiteral(", '") % QLatin1String(to) %
            QStringLiteral("')");
    return r;
}

Ex Translator::dateLiteral(const Ex &e)
{
    const QString normal = normalizeDbDateTime(e.value);
    Pin p;
    p.kind = Pin::IsDate;
    p.outcome = !normal.isEmpty();
    pin(e, p);
    if (normal.isEmpty())
        return e;
    Ex r = e;
    r.sql = sqlString(normal);
    r.value = normal;
    r.type = datetimeType();
    if (m_shaping && e.slot >= 0 && e.form == AsWritten) {
        r.sql = literalMark(e.slot, AsDate);
        r.form = AsDate;
    }
    return r;
}

void Translator::pin(const Ex &e, Pin p)
{
    if (!m_shaping || e.slot < 0)
        return;
    if (e.form != AsWritten)
        return pinExact(e);
    p.slot = e.slot;
    p.negative = e.lit == Ex::NumLit && e.value.startsWith(QLatin1Char('-'));
    m_shaping->pins.push_back(std::move(p));
}

void Translator::pinExact(const Ex &e)
{
    if (!m_shaping || e.slot < 0)
        return;
    Pin p; // the literal as written, whatever form the rewrite gave it
    p.slot = e.slot;
    m_shaping->pins.push_back(std::move(p));
}

// The arguments of qel_store_int after the value, for int arithmetic between these types;
// null when the result is no int, smallint or tinyint.
const char *intRangeArgs(const SqlType &t)
{
    switch (t.adoType) {
    case adInteger:
        return ", 'int', -2147483648, 2147483647)";
    case adSmallInt:
        return ", 'smallint', -32768, 32767)";
    case adTinyInt:
    case adUnsignedTinyInt:
        return ", 'tinyint', 0, 255)";
    default:
        return nullptr;
    }
}

const char *intChainRange(const SqlType &a, const SqlType &b)
{
    return intRangeArgs(a) && intRangeArgs(b) ? intRangeArgs(dominantType(a, b)) : nullptr;
}

// Whether `l op ...` extends l's open int chain under the same check.
bool continuesIntChain(const Ex &l, const QString &op, const char *range)
{
    const char *level = op == QLatin1String("+") || op == QLatin1String("-") ? kAdditive
                        : op == QLatin1String("*")                           ? kMultiplicative
                                                                             : nullptr;
    return range && range == l.pendingRange && level == l.pendingLevel;
}

// Writes the overflow check of an open int chain around it; the chain is closed.
void settleCheck(Ex &e)
{
    if (!e.heads.isEmpty()) {
        QString text;
        text.reserve(e.heads.size() + e.sql.size());
        std::reverse_copy(e.heads.cbegin(), e.heads.cend(), std::back_inserter(text));
        put(text, e.sql);
        e.sql = std::move(text);
        e.heads.clear();
    }
    if (!e.pendingRange)
        return;
    e.sql = QStringLiteral("qel_store_int(") % e.sql % QLatin1String(e.pendingRange);
    e.primary = true;
    e.chain = nullptr;
    e.pendingRange = nullptr;
    e.pendingLevel = nullptr;
}

Ex settled(Ex e)
{
    settleCheck(e);
    return e;
}

Ex Translator::additive(const Scope &s)
{
    Ex l = multiplicative(s);
    for (;;) {
        const Token &t = peek();
        if (!isOneOfOps(t, "+-&|^"))
            return settled(std::move(l));
        if (peek(1).isOp("="))
            return settled(std::move(l)); // compound assignment of an update, handled there
        if (t.isOp("^")) {
            l = xorChain(settled(std::move(l)), s);
            continue;
        }
        const QString op = take().text;
        const Ex r = multiplicative(s);
        l = arith(std::move(l), op, r, t.pos);
    }
}

// `a ^ b ^ c ...` as one qel_xor call over the chain: nested calls would stop SQLite's
// parser after a few dozen. A call takes at most kXorArguments, so a longer chain is a
// call over calls, nesting only by that factor.
constexpr qsizetype kXorArguments = 100;

Ex Translator::xorChain(Ex first, const Scope &s)
{
    QStringList terms{first.sql};
    SqlType type = first.type;
    bool known = first.type.known();
    while (peek().isOp("^") && !peek(1).isOp("=")) {
        ++m_pos;
        const Ex term = settled(multiplicative(s));
        terms << term.sql;
        known = known && term.type.known();
        type = dominantType(type, term.type);
    }
    do {
        QStringList calls;
        for (qsizetype i = 0; i < terms.size(); i += kXorArguments)
            calls << QStringLiteral("qel_xor(") %
                         terms.mid(i, kXorArguments).join(QStringLiteral(", ")) % QLatin1Char(')');
        terms = std::move(calls);
    } while (terms.size() > 1);
    Ex out;
    out.sql = terms.front();
    out.type = known ? type : SqlType();
    return out;
}

Ex Translator::multiplicative(const Scope &s)
{
    Ex l = unary(s);
    for (;;) {
        const Token &t = peek();
        if (!isOneOfOps(t, "*/%"))
            return settled(std::move(l));
        if (peek(1).isOp("="))
            return settled(std::move(l));
        const QString op = take().text;
        const Ex r = unary(s);
        l = arith(std::move(l), op, r, t.pos);
    }
}

// Precision and scale of an exact operand: integers count as numeric(p, 0).
bool exactDigits(const SqlType &t, int &precision, int &scale)
{
    scale = 0;
    switch (t.adoType) {
    case adNumeric:
    case adDecimal:
        precision = t.precision;
        scale = t.scale;
        return true;
    case adBigInt:
        precision = 19;
        return true;
    case adInteger:
        precision = 10;
        return true;
    case adSmallInt:
        precision = 5;
        return true;
    case adTinyInt:
    case adUnsignedTinyInt:
    case adBoolean:
        precision = 3;
        return true;
    default:
        return false;
    }
}

// SQL Server's result type of `*`, `/` and `%` on decimals: scales add up for `*`, `/`
// keeps at least six decimals, and past 38 digits the scale gives way down to six.
std::optional<SqlType> decimalResult(const SqlType &a, const SqlType &b, QChar op)
{
    int p1, s1, p2, s2;
    if (!exactDigits(a, p1, s1) || !exactDigits(b, p2, s2) ||
        (a.adoType != adNumeric && a.adoType != adDecimal && b.adoType != adNumeric &&
         b.adoType != adDecimal))
        return std::nullopt;
    int p = 0, sc = 0;
    if (op == QLatin1Char('*')) {
        p = p1 + p2 + 1;
        sc = s1 + s2;
    } else if (op == QLatin1Char('/')) {
        sc = std::max(6, s1 + p2 + 1);
        p = p1 - s1 + s2 + sc;
    } else {
        sc = std::max(s1, s2);
        p = std::min(p1 - s1, p2 - s2) + sc;
    }
    if (p > 38) {
        sc = std::max(std::min(sc, 6), sc - (p - 38));
        p = 38;
    }
    SqlType t = numericType(p, sc);
    t.nullable = a.nullable || b.nullable;
    return t;
}

Ex Translator::arith(Ex l, const QString &op, const Ex &right, int pos)
{
    // Text meeting a number converts to the number's type (SQL Server's precedence);
    // two texts joined by + stay texts.
    Ex converted;
    const Ex *rp = &right;
    if (l.type.known() && right.type.known()) {
        if (textMeetsNumber(l, right.type))
            l = numberFromText(settled(std::move(l)), right.type);
        else if (textMeetsNumber(right, l.type))
            rp = &(converted = numberFromText(right, l.type));
    }
    const Ex &r = *rp;
    Ex out;
    out.primary = false;
    const bool known =
        (l.type.known() || l.lit == Ex::NullLit) && (r.type.known() || r.lit == Ex::NullLit);
    // fn(l, b) and what closes it, l's text left in place: the head waits in out.heads.
    auto callOnLeft = [&](const char *fn, const QString &b, QLatin1String close) {
        out.heads = std::move(l.heads);
        out.heads += QLatin1Char('(');
        for (const char *c = fn + std::strlen(fn); c != fn;)
            out.heads += QLatin1Char(*--c);
        out.sql = std::move(l.sql);
        appendAll(out.sql, QStringLiteral(", "), b, close);
        out.primary = true;
    };
    auto call = [&](const char *fn, const QString &b) { callOnLeft(fn, b, QLatin1String(")")); };
    // Every other use of l reads its whole text.
    auto whole = [&] {
        if (!l.heads.isEmpty())
            l = settled(std::move(l));
    };
    // SQLite counts in 64 bits; SQL Server's arithmetic on int, smallint and tinyint
    // stays in the wider operand's type and stops at its range.
    const char *const range = intChainRange(l.type, r.type);
    const bool intResult = range != nullptr;
    if (l.pendingRange && !continuesIntChain(l, op, range))
        settleCheck(l);
    auto chainChecked = [&](const char *level, const QString &opText) {
        whole();
        chainInto(l, level, opText, r);
        l.pendingRange = intResult ? range : nullptr;
        l.pendingLevel = intResult ? level : nullptr;
    };
    if (op == QLatin1String("+") || op == QLatin1String("-")) {
        const bool plus = op == QLatin1String("+");
        if (l.type.isDate() && r.type.isDate())
            unsupported(QStringLiteral("datetime %1 datetime").arg(op), pos);
        if (l.type.isDate() || r.type.isDate()) {
            const Ex &d = l.type.isDate() ? l : r;
            const Ex &n = l.type.isDate() ? r : l;
            if (!plus && !l.type.isDate())
                unsupported(QStringLiteral("number - datetime"), pos);
            if (&d == &l) {
                call("qel_date_add_days", plus ? n.sql : QStringLiteral("-") % operand(n));
            } else {
                whole();
                out.sql = QStringLiteral("qel_date_add_days(") % d.sql % QStringLiteral(", ") %
                          n.sql % QLatin1Char(')');
                out.primary = true;
            }
            out.type = datetimeType();
            return out;
        }
        if (known) {
            if (plus && l.type.isText() && r.type.isText()) {
                SqlType type = dominantType(l.type, r.type);
                type.size = std::min(8000, l.type.size + r.type.size);
                whole();
                chainInto(l, kConcat, QLatin1String(kConcat), r);
                l.type = type;
                return l;
            }
            if (l.type.isText() != r.type.isText() && l.lit != Ex::NullLit &&
                r.lit != Ex::NullLit) {
                // Text meeting a number is converted, and refused when it is no number.
                call(plus ? "qel_add" : "qel_sub", r.sql);
                out.type = l.type.isText() ? r.type : l.type;
                return out;
            }
            const SqlType type = dominantType(l.type, r.type);
            chainChecked(kAdditive, QLatin1Char(' ') % op % QLatin1Char(' '));
            l.type = type;
            return l;
        }
        // One side's type is unknown here: SQLite decides by the values' storage types.
        call(plus ? "qel_add" : "qel_sub", r.sql);
        if (l.type.isNumeric() && r.type.isNumeric())
            out.type = dominantType(l.type, r.type);
        return out;
    }
    // An operand of unknown type leaves the result's type unknown too.
    const auto combined = [&] {
        return l.type.known() && r.type.known() ? dominantType(l.type, r.type) : SqlType();
    };
    if (op == QLatin1String("/")) {
        const bool fractional = l.type.isFractional() || r.type.isFractional() ||
                                (l.lit == Ex::NumLit && l.value.contains(QLatin1Char('.'))) ||
                                (r.lit == Ex::NumLit && r.value.contains(QLatin1Char('.')));
        callOnLeft("qel_div", r.sql, fractional ? QLatin1String(", 1)") : QLatin1String(", 0)"));
        out.type = combined();
        if (fractional)
            if (const auto t = decimalResult(l.type, r.type, QLatin1Char('/')))
                out.type = *t;
        return out;
    }
    if (op == QLatin1String("%")) {
        // SQLite's % works on integers only and answers NULL for a zero divisor.
        call("qel_mod", r.sql);
        out.type = decimalResult(l.type, r.type, QLatin1Char('%')).value_or(combined());
        return out;
    }
    if (op == QLatin1String("^")) {
        call("qel_xor", r.sql);
        out.type = combined();
        return out;
    }
    SqlType type = combined();
    if (op == QLatin1String("*"))
        type = decimalResult(l.type, r.type, op[0]).value_or(type);
    if (op == QLatin1String("*")) {
        chainChecked(kMultiplicative, QStringLiteral(" * "));
    } else if (!l.primary && !l.pendingRange) {
        // (l) & r: l's text left in place, its bracket waits in l.heads.
        l.heads += QLatin1Char('(');
        appendAll(l.sql, QStringLiteral(") "), op, QLatin1Char(' '));
        if (r.primary)
            put(l.sql, r.sql);
        else
            appendAll(l.sql, QLatin1Char('('), r.sql, QLatin1Char(')'));
        l.chain = nullptr;
        l.lit = Ex::NoLit;
        l.value.clear();
        l.name.clear();
        l.slot = -1;
    } else {
        whole();
        chainInto(l, nullptr, QLatin1Char(' ') % op % QLatin1Char(' '), r);
    }
    l.type = type;
    return l;
}

Ex Translator::unary(const Scope &s)
{
    if (peek().isOp("-") || peek().isOp("+") || peek().isOp("~")) {
        const Nest nest(*this);
        return sign(s);
    }
    return primary(s);
}

Ex Translator::sign(const Scope &s)
{
    if (peek().isOp("-")) {
        ++m_pos;
        Ex e = unary(s);
        if (e.lit == Ex::NumLit) {
            e.value =
                e.value.startsWith(QLatin1Char('-')) ? e.value.mid(1) : QLatin1Char('-') % e.value;
            e.sql = e.value;
            e.primary = !e.value.startsWith(QLatin1Char('-'));
            if (m_shaping && e.slot >= 0 && e.form != AsDate) {
                // The literal's digits never carry the sign: the text before it does.
                e.form = AsDigits;
                e.sql = e.primary ? QString(literalMark(e.slot, AsDigits))
                                  : QLatin1Char('-') % literalMark(e.slot, AsDigits);
            }
            return e;
        }
        e.sql = QStringLiteral("-") % operand(e);
        e.primary = false;
        e.chain = nullptr;
        e.name.clear();
        return e;
    }
    if (acceptOp("+"))
        return unary(s);
    if (acceptOp("~")) {
        Ex e = unary(s);
        e.sql = QStringLiteral("~") % operand(e);
        e.primary = false;
        e.chain = nullptr;
        e.lit = Ex::NoLit;
        return e;
    }
    return primary(s);
}

Ex Translator::primary(const Scope &s)
{
    const Token &t = peek();
    Ex e;
    switch (t.kind) {
    case Token::Number: {
        ++m_pos;
        e.lit = Ex::NumLit;
        e.value = t.text;
        e.sql = t.text.front() == QLatin1Char('.') ? QLatin1Char('0') % t.text : t.text;
        e.type = numberLiteralType(t.text);
        if (m_shaping)
            liftLiteral(e);
        return e;
    }
    case Token::String:
    case Token::NString:
        ++m_pos;
        e.lit = Ex::StrLit;
        e.value = t.text;
        e.sql = sqlString(t.text);
        e.type = t.kind == Token::NString ? nvarcharType(int(t.text.size()))
                                          : varcharType(int(qel::ansi::byteLength(t.text)));
        e.type.nullable = false;
        if (m_shaping) {
            liftLiteral(e);
            // Its length is the length of a result column's type; such texts are
            // constants of the statement in practice.
            if (m_selectListDepth > 0)
                pinExact(e);
        }
        return e;
    case Token::Binary:
        ++m_pos;
        e.sql = QStringLiteral("X'") +
                (t.text.size() % 2 ? QStringLiteral("0") : QString()) % t.text % QLatin1Char('\'');
        e.type = typeFromName(QStringLiteral("varbinary(%1)").arg((t.text.size() + 1) / 2));
        return e;
    case Token::Variable:
        unsupported(QLatin1Char('@') % t.text);
    case Token::Op:
        if (t.isOp("(")) {
            ++m_pos;
            if (peek().is("select")) {
                const Query q = query(&s);
                expectOp(")");
                e.sql = QLatin1Char('(') % q.sql % QLatin1Char(')');
                if (!q.types.empty())
                    e.type = q.types.front();
                return e;
            }
            e = expr(s);
            expectOp(")");
            e.sql = QLatin1Char('(') % e.sql % QLatin1Char(')');
            e.primary = true;
            e.chain = nullptr;
            return e;
        }
        syntax(QStringLiteral("expected an expression"));
    case Token::QuotedId:
        return columnRef(s);
    case Token::Word:
        break;
    default:
        syntax(QStringLiteral("expected an expression"));
    }
    if (t.is("null")) {
        ++m_pos;
        e.lit = Ex::NullLit;
        e.sql = QStringLiteral("NULL");
        return e;
    }
    if (t.is("case"))
        return caseExpr(s);
    if (isOneOf(t, "current_timestamp")) {
        ++m_pos;
        e.sql = QStringLiteral("qel_getdate()");
        e.type = datetimeType();
        return e;
    }
    if (peek(1).isOp("(") && (!isReserved(t) || isOneOf(t, "left", "right")))
        return function(t.text, (++m_pos, t.pos), s);
    if (isReserved(t))
        syntax(QStringLiteral("expected an expression"));
    // dbo.f_name(...) is a function; anything else dotted is a column.
    if (t.is("dbo") && peek(1).isOp(".") && peek(2).kind == Token::Word && peek(3).isOp("(")) {
        m_pos += 3;
        return function(m_t[size_t(m_pos - 1)].text, t.pos, s);
    }
    return columnRef(s);
}

Ex Translator::columnRef(const Scope &s)
{
    // Pointers to the token texts: no list is built for a reference.
    QVarLengthArray<const QString *, 4> parts;
    for (;;) {
        const Token &t = take();
        if (t.kind != Token::Word && t.kind != Token::QuotedId)
            syntax(QStringLiteral("expected a name"));
        parts.append(&t.text);
        if (!(peek().isOp(".") && (peek(1).kind == Token::Word || peek(1).kind == Token::QuotedId)))
            break;
        ++m_pos;
    }
    const qsizetype n = parts.size();
    if (n > 2 && !sameName(*parts[n - 3], QLatin1String("dbo"))) {
        QStringList all;
        for (const QString *p : parts)
            all << *p;
        unsupported(all.join(QLatin1Char('.')));
    }
    Ex e;
    e.name = *parts[n - 1];
    const QString qualifier = n >= 2 ? *parts[n - 2] : QString();
    if (qualifier.isEmpty()) {
        e.sql = ident(e.name);
    } else {
        const QString q = ident(qualifier), c = ident(e.name);
        // Plain names written "q.c" in the request are that text already.
        if (q.constData() == qualifier.constData() && c.constData() == e.name.constData() &&
            q.constData() + q.size() + 1 == c.constData())
            e.sql = QString::fromRawData(q.constData(), q.size() + 1 + c.size());
        else
            e.sql = q % QLatin1Char('.') % c;
    }
    e.type = resolve(&s, qualifier, e.name).value_or(SqlType());
    if (m_view && !m_view->star &&
        (qualifier.isEmpty() ? &s == m_viewScope : sameName(qualifier, m_viewName))) {
        spend(qsizetype(m_view->columns.size()));
        for (const ViewShape::Column &c : m_view->columns) {
            if (sameName(c.name, e.name)) {
                e.sql = c.base.isEmpty() ? QLatin1Char('(') % c.sql % QLatin1Char(')') : c.sql;
                break;
            }
        }
    }
    return e;
}

std::optional<ViewShape> Translator::changedView(const QString &name) const
{
    auto it = m_createdViews.constFind(name.toLower());
    const QString sql = it != m_createdViews.constEnd() ? *it
                        : m_schema                      ? m_schema->viewSql(name)
                                                        : QString();
    if (sql.isEmpty())
        return std::nullopt;
    spend(sql.size());
    return readView(sql);
}

// The base table's column that an updated column of the view (m_view) stands for; for a
// view over a join, *table is the index of the view's table that holds it.
QString Translator::viewColumn(const QString &column, int pos, int *table) const
{
    if (!m_view->star) {
        spend(qsizetype(m_view->columns.size()));
        for (const ViewShape::Column &c : m_view->columns) {
            if (!sameName(c.name, column))
                continue;
            if (c.base.isEmpty())
                unsupported(QStringLiteral("update of the derived column %1 of view %2")
                                .arg(column, m_viewName),
                            pos);
            if (table && m_view->joined())
                *table = viewTable(c, pos);
            return ident(c.base);
        }
    }
    if (m_view->joined())
        unsupported(QStringLiteral("column %1 not in view %2").arg(column, m_viewName), pos);
    return ident(column);
}

// The table of a view over a join that a column of the view comes from: by its qualifier,
// else the one table whose declared columns hold it.
int Translator::viewTable(const ViewShape::Column &c, int pos) const
{
    const std::vector<ViewShape::Table> &tables = m_view->tables;
    spend(qsizetype(tables.size()));
    int found = -1;
    for (int i = 0; i < int(tables.size()); ++i) {
        const ViewShape::Table &t = tables[size_t(i)];
        const bool holds = c.qualifier.isEmpty()
                               ? m_schema && m_schema->columnType(t.name, c.base).has_value()
                               : sameName(c.qualifier, t.alias.isEmpty() ? t.name : t.alias);
        if (holds && found >= 0) {
            found = -1;
            break;
        }
        if (holds)
            found = i;
    }
    if (found < 0)
        unsupported(
            QStringLiteral("column %1 of view %2 from no single table").arg(c.name, m_viewName),
            pos);
    return found;
}

std::vector<Ex> Translator::arguments(const Scope &s)
{
    std::vector<Ex> args;
    expectOp("(");
    if (acceptOp(")"))
        return args;
    do {
        args.push_back(expr(s));
    } while (acceptOp(","));
    expectOp(")");
    return args;
}

QString Translator::overClause(const Scope &s)
{
    if (!accept("over"))
        return {};
    expectOp("(");
    QString out = QStringLiteral(" OVER (");
    if (accept("partition")) {
        expect("by");
        QStringList parts;
        do {
            const Ex e = expr(s);
            parts << (comparesAsValue(e) ? operand(e) : operand(e) % kCollate);
        } while (acceptOp(","));
        appendAll(out, QStringLiteral("PARTITION BY "), parts.join(QStringLiteral(", ")));
    }
    if (peek().is("order")) {
        QString order = orderBy(s);
        out += order.mid(out.endsWith(QLatin1Char('(')) ? 1 : 0);
    }
    if (isOneOf(peek(), "rows", "range"))
        unsupported(QStringLiteral("window frame"));
    expectOp(")");
    return out % QLatin1Char(')');
}

SqlType Translator::typeName(int *declaredLength)
{
    const Token &t = take();
    if (t.kind != Token::Word && t.kind != Token::QuotedId)
        syntax(QStringLiteral("expected a type name"));
    QString text = t.text;
    *declaredLength = -1;
    if (acceptOp("(")) {
        const Token &n = take();
        if (n.is("max")) {
            text += QStringLiteral("(max)");
        } else if (n.kind == Token::Number) {
            appendAll(text, QLatin1Char('('), n.text);
            *declaredLength = n.text.toInt();
            if (acceptOp(",")) {
                const Token &sc = take();
                if (sc.kind != Token::Number)
                    syntax(QStringLiteral("expected a scale"));
                appendAll(text, QLatin1Char(','), sc.text);
            }
            text += QLatin1Char(')');
        } else {
            syntax(QStringLiteral("expected a length"));
        }
        expectOp(")");
    }
    const SqlType type = typeFromName(text);
    if (!type.known() || IsBinaryFieldType(type.adoType) || type.adoType == adLongVarChar ||
        type.adoType == adLongVarWChar)
        unsupported(QStringLiteral("convert to ") + text, t.pos);
    return type;
}

Ex Translator::convert(const SqlType &target0, int declaredLength, const Ex &v, const Ex *style)
{
    SqlType target = target0;
    Ex e;
    if (target.isText()) {
        if (declaredLength < 0)
            target.size = 30;
        // varchar(n) holds n bytes of the code page, nvarchar(n) n characters.
        const bool unicode = target.adoType == adVarWChar || target.adoType == adWChar;
        const QString n = QString::number(target.size) % QStringLiteral(", ") %
                          QLatin1Char(unicode ? '1' : '0');
        if (style && v.type.adoType == adCurrency) {
            e.sql = QStringLiteral("qel_money_text(") % v.sql % QStringLiteral(", ") %
                    QString::number(target.size) % QStringLiteral(", ") % style->sql %
                    QStringLiteral(", ") % QLatin1Char(unicode ? '1' : '0') % QLatin1Char(')');
        } else if (v.type.isDate() || (style && !v.type.isNumeric())) {
            e.sql = QStringLiteral("qel_date_text(") % v.sql % QStringLiteral(", ") %
                    (style ? style->sql : QStringLiteral("0")) % QStringLiteral(", ") % n %
                    QLatin1Char(')');
        } else {
            int scale = -1;
            if (v.type.adoType == adNumeric || v.type.adoType == adDecimal)
                scale = v.type.scale;
            else if (v.type.adoType == adCurrency)
                scale = 2;
            else if (v.lit == Ex::NumLit && v.type.adoType == adNumeric)
                scale = v.type.scale;
            e.sql = QStringLiteral("qel_text(") % v.sql % QStringLiteral(", ") %
                    QString::number(target.size) % QStringLiteral(", ") %
                    QString::number(scale) % QStringLiteral(", ") %
                    QLatin1Char(unicode ? '1' : '0') % QLatin1Char(')');
        }
        // char(n) and nchar(n) hold their values padded to n.
        if (target.adoType == adChar || target.adoType == adWChar)
            e.sql = QStringLiteral("qel_char(") % e.sql % QStringLiteral(", ") % n % QLatin1Char(')');
    } else if (v.type.isDate() && !target.isDate()) {
        e.sql = dateAsNumber(target, v);
    } else if (target.isDate()) {
        e.sql = (target.adoType == adDBDate ? QStringLiteral("qel_date(")
                                            : QStringLiteral("qel_datetime(")) %
                v.sql % QLatin1Char(')');
    } else if (target.adoType == adBoolean) {
        e.sql = QStringLiteral("qel_bit(") % v.sql % QLatin1Char(')');
    } else if (target.adoType == adGUID) {
        e.sql = QStringLiteral("upper(") % v.sql % QLatin1Char(')');
    } else if (isIntegral(target) && target.adoType != adNumeric) {
        e.sql = QStringLiteral("qel_int(") % v.sql % QLatin1Char(')');
    } else if (target.adoType == adNumeric || target.adoType == adCurrency) {
        // The precision bounds the whole digits; an overflow names the type converted from.
        const int precision = target.adoType == adCurrency ? 19 : target.precision;
        e.sql = QStringLiteral("qel_decimal(") % v.sql % QStringLiteral(", ") %
                QString::number(precision) % QStringLiteral(", ") % QString::number(target.scale) %
                QStringLiteral(", '") % QLatin1String(typeWord(v.type)) % QStringLiteral("')");
    } else {
        e.sql = QStringLiteral("qel_float(") % v.sql % QLatin1Char(')');
    }
    e.type = target;
    e.type.nullable = v.type.nullable || v.lit == Ex::NullLit;
    return e;
}

// A date cast to a number: float and real count days since 1900-01-01 with the time as
// the fraction, integer types the nearest day (in their range); other types are refused.
QString Translator::dateAsNumber(const SqlType &target, const Ex &v) const
{
    if (target.adoType == adDouble || target.adoType == adSingle)
        return QStringLiteral("qel_days(") % v.sql % QStringLiteral(", 0)");
    const QString days = QStringLiteral("qel_days(") % v.sql % QStringLiteral(", 1)");
    switch (target.adoType) {
    case adInteger:
    case adBigInt:
        return days;
    case adSmallInt:
        return QStringLiteral("qel_store_int(") % days %
               QStringLiteral(", 'smallint', -32768, 32767)");
    case adTinyInt:
    case adUnsignedTinyInt:
        return QStringLiteral("qel_store_int(") % days % QStringLiteral(", 'tinyint', 0, 255)");
    default:
        unsupported(QStringLiteral("convert datetime to ") % qel::sqldialect::typeName(target));
    }
}

Ex Translator::caseExpr(const Scope &s)
{
    expect("case");
    Ex out;
    out.sql = QStringLiteral("CASE");
    Ex subject;
    bool simple = false;
    if (!peek().is("when")) {
        subject = expr(s);
        simple = true;
    }
    bool text = simple && !comparesAsValue(subject);
    QStringList whens;
    std::vector<Ex> thens;
    SqlType type;
    while (accept("when")) {
        Ex w = expr(s);
        if (simple) {
            if (subject.type.isDate() && w.lit == Ex::StrLit)
                w = dateLiteral(w);
            if (comparesAsValue(w))
                text = false;
        }
        expect("then");
        thens.push_back(expr(s));
        type = thens.size() > 1 ? dominantType(type, thens.back().type) : thens.back().type;
        whens << w.sql;
    }
    if (whens.isEmpty())
        syntax(QStringLiteral("expected when"));
    if (simple)
        appendAll(out.sql, QLatin1Char(' '), operand(subject), (text ? kCollate : QString()));
    if (accept("else")) {
        thens.push_back(expr(s));
        type = dominantType(type, thens.back().type);
    }
    expect("end");
    std::vector<Ex *> branches;
    for (Ex &t : thens)
        branches.push_back(&t);
    numberBranches(std::move(branches), type);
    for (qsizetype i = 0; i < whens.size(); ++i)
        appendAll(out.sql, QStringLiteral(" WHEN "), whens[i], QStringLiteral(" THEN "),
                  thens[size_t(i)].sql);
    if (thens.size() > size_t(whens.size()))
        appendAll(out.sql, QStringLiteral(" ELSE "), thens.back().sql);
    out.sql += QStringLiteral(" END");
    out.type = type;
    return out;
}

// Branches meeting in one result (case, coalesce, union): when the result is a number,
// a text branch converts to it as SQL Server's type precedence wants, so a text that is
// no number is the conversion error and never a silent 0.
void Translator::numberBranches(std::vector<Ex *> branches, const SqlType &type)
{
    if (!isNumberType(type))
        return;
    for (Ex *b : branches)
        if (textMeetsNumber(*b, type))
            *b = numberFromText(*b, type);
}

Ex Translator::function(const QString &name, int namePos, const Scope &s)
{
    // Names written in lower case, as most are, are compared as they stand.
    const bool lower = std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.unicode() >= 0x80 || (c.unicode() >= 'A' && c.unicode() <= 'Z');
    });
    const QString fn = lower ? name : name.toLower();
    Ex e;
    auto argCount = [&](const std::vector<Ex> &a, size_t lo, size_t hi) {
        if (a.size() < lo || a.size() > hi)
            throw Failure{QStringLiteral("SQL语法错误【%1 takes %2 to %3 arguments】")
                              .arg(name)
                              .arg(lo)
                              .arg(hi),
                          namePos};
    };
    auto join = [](const std::vector<Ex> &a, size_t from = 0) {
        QString out;
        for (size_t i = from; i < a.size(); ++i) {
            if (i > from)
                out += QStringLiteral(", ");
            out += a[i].sql;
        }
        return out;
    };
    auto textResult = [](const Ex &a) {
        if (a.type.isText())
            return a.type;
        return varcharType(8000);
    };

    if (fn == QLatin1String("convert") || fn == QLatin1String("cast")) {
        expectOp("(");
        int length = -1;
        SqlType target;
        Ex value, style;
        bool hasStyle = false;
        if (fn == QLatin1String("convert")) {
            target = typeName(&length);
            expectOp(",");
            value = expr(s);
            if (acceptOp(",")) {
                style = expr(s);
                hasStyle = true;
                if (style.lit != Ex::NumLit)
                    unsupported(QStringLiteral("convert style ") % style.sql, namePos);
                static const QStringList styles = {"0",   "100", "8",   "108", "20",  "120", "21",
                                                   "121", "23",  "102", "111", "112", "101", "103",
                                                   "110", "25",  "126", "1",   "2",   "11",  "12"};
                pinExact(style);
                if (!styles.contains(style.value))
                    unsupported(QStringLiteral("convert style ") % style.value, namePos);
            }
        } else {
            value = expr(s);
            expect("as");
            target = typeName(&length);
        }
        expectOp(")");
        return convert(target, length, value, hasStyle ? &style : nullptr);
    }
    if (fn == QLatin1String("datediff") || fn == QLatin1String("dateadd") ||
        fn == QLatin1String("datepart") || fn == QLatin1String("datename")) {
        expectOp("(");
        const Token &p = take();
        static const QHash<QString, QString> parts = {{"year", "year"},
                                                      {"yy", "year"},
                                                      {"yyyy", "year"},
                                                      {"quarter", "quarter"},
                                                      {"qq", "quarter"},
                                                      {"q", "quarter"},
                                                      {"month", "month"},
                                                      {"mm", "month"},
                                                      {"m", "month"},
                                                      {"dayofyear", "dayofyear"},
                                                      {"dy", "dayofyear"},
                                                      {"y", "dayofyear"},
                                                      {"day", "day"},
                                                      {"dd", "day"},
                                                      {"d", "day"},
                                                      {"week", "week"},
                                                      {"wk", "week"},
                                                      {"ww", "week"},
                                                      {"weekday", "weekday"},
                                                      {"dw", "weekday"},
                                                      {"hour", "hour"},
                                                      {"hh", "hour"},
                                                      {"minute", "minute"},
                                                      {"mi", "minute"},
                                                      {"n", "minute"},
                                                      {"second", "second"},
                                                      {"ss", "second"},
                                                      {"s", "second"},
                                                      {"millisecond", "millisecond"},
                                                      {"ms", "millisecond"}};
        const QString part = parts.value(p.text.toLower());
        if (p.kind != Token::Word || part.isEmpty())
            unsupported(name + QStringLiteral(" part ") + p.text, p.pos);
        if (fn == QLatin1String("datename"))
            unsupported(QStringLiteral("datename"), namePos);
        std::vector<Ex> rest;
        while (acceptOp(","))
            rest.push_back(expr(s));
        expectOp(")");
        const size_t need = fn == QLatin1String("datepart") ? 1 : 2;
        argCount(rest, need, need);
        e.sql = QStringLiteral("qel_") % fn % QStringLiteral("('") % part % QStringLiteral("', ") %
                join(rest) % QLatin1Char(')');
        e.type = fn == QLatin1String("dateadd") ? datetimeType() : intType();
        return e;
    }

    const bool aggregate = fn == QLatin1String("count") || fn == QLatin1String("count_big") ||
                           fn == QLatin1String("sum") || fn == QLatin1String("avg") ||
                           fn == QLatin1String("min") || fn == QLatin1String("max");
    std::vector<Ex> args;
    QString distinct;
    if (aggregate) {
        expectOp("(");
        if (accept("distinct"))
            distinct = QStringLiteral("DISTINCT ");
        else
            accept("all");
        if (acceptOp("*")) {
            Ex star;
            star.sql = QStringLiteral("*");
            args.push_back(star);
        } else {
            do {
                args.push_back(expr(s));
            } while (acceptOp(","));
        }
        expectOp(")");
        argCount(args, 1, 1);
        const QString over = overClause(s);
        const Ex &a = args[0];
        if (fn == QLatin1String("count") || fn == QLatin1String("count_big")) {
            e.sql = QStringLiteral("count(") % distinct % a.sql % QLatin1Char(')') % over;
            e.type = fn == QLatin1String("count") ? intType() : bigintType();
            e.type.nullable = false;
            return e;
        }
        if (fn == QLatin1String("avg") && isIntegral(a.type)) {
            e.sql = QStringLiteral("CAST(avg(") % distinct % a.sql % QLatin1Char(')') % over %
                    QStringLiteral(" AS INTEGER)");
            e.type = a.type;
            return e;
        }
        e.sql = fn % QLatin1Char('(') % distinct % a.sql % QLatin1Char(')') % over;
        e.type = a.type;
        if (fn == QLatin1String("sum") || fn == QLatin1String("avg")) {
            if (a.type.adoType == adNumeric || a.type.adoType == adDecimal) {
                e.type = numericType(38, fn == QLatin1String("avg") ? std::max(6, a.type.scale)
                                                                    : a.type.scale);
            } else if (isIntegral(a.type) && a.type.adoType != adBigInt) {
                // A total past the int range is SQL Server's overflow error, not a bigint.
                e.type = intType();
                e.sql = QStringLiteral("qel_store_int(") % e.sql %
                        QStringLiteral(", 'int', -2147483648, 2147483647)");
            } else if (a.type.isText()) {
                e.type = floatType();
            }
        }
        e.type.nullable = true;
        return e;
    }

    args = arguments(s);
    const QString over = overClause(s);
    if (fn == QLatin1String("row_number") || fn == QLatin1String("rank") ||
        fn == QLatin1String("dense_rank") || fn == QLatin1String("ntile")) {
        if (over.isEmpty())
            syntax(QStringLiteral("expected over"));
        e.sql = fn % QLatin1Char('(') % join(args) % QLatin1Char(')') % over;
        e.type = bigintType();
        return e;
    }
    if (!over.isEmpty())
        unsupported(name % QStringLiteral("() over"), namePos);

    if (fn == QLatin1String("getdate") || fn == QLatin1String("sysdatetime")) {
        argCount(args, 0, 0);
        e.sql = QStringLiteral("qel_getdate()");
        e.type = datetimeType();
        e.type.nullable = false;
    } else if (fn == QLatin1String("newid")) {
        argCount(args, 0, 0);
        e.sql = QStringLiteral("qel_newid()");
        e.type = guidType();
        e.type.nullable = false;
    } else if (fn == QLatin1String("isnull")) {
        argCount(args, 2, 2);
        Ex b = args[1];
        const SqlType &t = args[0].type;
        if (t.isDate() && b.lit == Ex::StrLit)
            b = dateLiteral(b);
        // The answer has the first argument's type: the replacement converts to it, and
        // a text is cut to its length.
        if (b.lit != Ex::NullLit && t.known() && b.type.known()) {
            bool converts = false;
            if (t.isText() && t.size > 0 && t.size <= 8000) {
                if (b.lit == Ex::StrLit) {
                    const bool unicode = t.adoType == adVarWChar || t.adoType == adWChar;
                    Pin p;
                    p.kind = Pin::MaxLen;
                    p.unicode = unicode;
                    p.size = t.size;
                    p.outcome =
                        (unicode ? b.value.size() : qel::ansi::byteLength(b.value)) <= t.size;
                    pin(b, p);
                    converts = !p.outcome;
                } else {
                    converts = !(b.type.isText() && b.type.size <= t.size);
                }
            } else if (isIntegral(t) && t.adoType != adNumeric && t.adoType != adDecimal &&
                       t.adoType != adBoolean) {
                converts = !isIntegral(b.type);
            } else if (t.adoType == adNumeric || t.adoType == adDecimal) {
                int p = 0, sc = 0;
                converts = !exactDigits(b.type, p, sc) || sc > t.scale;
            }
            if (converts)
                b = convert(t, t.isText() ? t.size : -1, b, nullptr);
        }
        e.sql = QStringLiteral("ifnull(") % args[0].sql % QStringLiteral(", ") % b.sql %
                QLatin1Char(')');
        e.type = args[0].type.known() ? args[0].type : b.type;
        e.type.nullable = b.type.nullable && b.lit != Ex::NumLit && b.lit != Ex::StrLit;
    } else if (fn == QLatin1String("coalesce")) {
        argCount(args, 2, 64);
        std::vector<Ex *> branches;
        for (Ex &a : args) {
            e.type = dominantType(e.type, a.type);
            branches.push_back(&a);
        }
        numberBranches(std::move(branches), e.type);
        e.sql = QStringLiteral("coalesce(") % join(args) % QLatin1Char(')');
    } else if (fn == QLatin1String("nullif")) {
        argCount(args, 2, 2);
        e.sql = QStringLiteral("nullif(") % join(args) % QLatin1Char(')');
        e.type = args[0].type;
    } else if (fn == QLatin1String("concat")) {
        argCount(args, 2, 64);
        QStringList parts;
        int size = 0;
        for (const Ex &a : args) {
            parts << QStringLiteral("ifnull(qel_text(") % a.sql %
                         QStringLiteral(", 8000, -1), '')");
            size += a.type.isText() ? a.type.size : 30;
        }
        e.sql = QLatin1Char('(') % parts.join(QStringLiteral(" || ")) % QLatin1Char(')');
        e.type = varcharType(std::min(size, 8000));
    } else if (fn == QLatin1String("len")) {
        argCount(args, 1, 1);
        e.sql = QStringLiteral("length(rtrim(") % args[0].sql % QStringLiteral("))");
        e.type = intType();
    } else if (fn == QLatin1String("substring")) {
        argCount(args, 3, 3);
        const bool plainStart = args[1].lit == Ex::NumLit && !args[1].value.startsWith('-');
        e.sql = (plainStart ? QStringLiteral("substr(") : QStringLiteral("qel_substring(")) %
                join(args) % QLatin1Char(')');
        e.type = textResult(args[0]);
    } else if (fn == QLatin1String("left")) {
        argCount(args, 2, 2);
        e.sql = QStringLiteral("qel_left(") % join(args) % QLatin1Char(')');
        e.type = textResult(args[0]);
    } else if (fn == QLatin1String("right")) {
        argCount(args, 2, 2);
        e.sql = QStringLiteral("qel_right(") % join(args) % QLatin1Char(')');
        e.type = textResult(args[0]);
    } else if (fn == QLatin1String("ltrim") || fn == QLatin1String("rtrim") ||
               fn == QLatin1String("upper") || fn == QLatin1String("lower") ||
               fn == QLatin1String("trim")) {
        argCount(args, 1, 1);
        e.sql = (fn == QLatin1String("upper") || fn == QLatin1String("lower")
                     ? QStringLiteral("qel_") % fn
                     : fn) %
                QLatin1Char('(') % args[0].sql % QLatin1Char(')');
        e.type = textResult(args[0]);
    } else if (fn == QLatin1String("charindex")) {
        argCount(args, 2, 3);
        e.sql = QStringLiteral("qel_charindex(") % join(args) % QLatin1Char(')');
        e.type = intType();
    } else if (fn == QLatin1String("replace")) {
        argCount(args, 3, 3);
        e.sql = QStringLiteral("qel_replace(") % join(args) % QLatin1Char(')');
        e.type = textResult(args[0]);
    } else if (fn == QLatin1String("abs") || fn == QLatin1String("floor") ||
               fn == QLatin1String("ceiling")) {
        argCount(args, 1, 1);
        e.sql = (fn == QLatin1String("abs") ? QStringLiteral("abs(")
                                            : QStringLiteral("qel_") % fn % QLatin1Char('(')) %
                args[0].sql % QLatin1Char(')');
        e.type = args[0].type;
        if (fn != QLatin1String("abs") && e.type.adoType == adNumeric)
            e.type.scale = 0;
    } else if (fn == QLatin1String("round")) {
        argCount(args, 2, 3);
        e.sql = QStringLiteral("qel_round(") % join(args) % QLatin1Char(')');
        e.type = args[0].type;
    } else if (fn == QLatin1String("isnumeric")) {
        argCount(args, 1, 1);
        e.sql = QStringLiteral("qel_isnumeric(") % args[0].sql % QLatin1Char(')');
        e.type = intType();
    } else if (fn == QLatin1String("year") || fn == QLatin1String("month") ||
               fn == QLatin1String("day")) {
        argCount(args, 1, 1);
        e.sql = QStringLiteral("qel_datepart('") % fn % QStringLiteral("', ") % args[0].sql %
                QLatin1Char(')');
        e.type = intType();
    } else if (fn == QLatin1String("ascii")) {
        argCount(args, 1, 1);
        e.sql = QStringLiteral("qel_ascii(") % args[0].sql % QLatin1Char(')');
        e.type = intType();
    } else if (fn == QLatin1String("reverse")) {
        argCount(args, 1, 1);
        e.sql = QStringLiteral("qel_reverse(") % args[0].sql % QLatin1Char(')');
        e.type = textResult(args[0]);
    } else if (fn == QLatin1String("log")) {
        // SQL Server's log(x) is the natural one, log(x, b) to base b; SQLite's log(x) is
        // to base 10 and takes the base first.
        argCount(args, 1, 2);
        if (args.size() == 1)
            e.sql = QStringLiteral("ln(") % args[0].sql % QLatin1Char(')');
        else
            e.sql = QStringLiteral("log(") % args[1].sql % QStringLiteral(", ") % args[0].sql %
                    QLatin1Char(')');
        e.type = floatType();
    } else if (fn == QLatin1String("object_id")) {
        argCount(args, 1, 1);
        e.sql = QStringLiteral("qel_object_id(") % args[0].sql % QLatin1Char(')');
        e.type = intType();
    } else if (fn == QLatin1String("format") || fn == QLatin1String("datename") ||
               fn == QLatin1String("stuff") || fn == QLatin1String("patindex") ||
               fn == QLatin1String("str") || fn == QLatin1String("space") ||
               fn == QLatin1String("replicate") || fn == QLatin1String("datalength") ||
               fn == QLatin1String("getutcdate") || fn == QLatin1String("scope_identity") ||
               fn == QLatin1String("ident_current") || fn == QLatin1String("try_convert") ||
               fn == QLatin1String("try_cast") || fn == QLatin1String("parse") ||
               fn == QLatin1String("eomonth") || fn == QLatin1String("choose") ||
               fn == QLatin1String("string_agg")) {
        unsupported(name % QStringLiteral("()"), namePos);
    } else {
        // The system's own database functions (f_getPinyin ...) are registered by the
        // connection's owner under their own names. The layer's own helpers and SQLite's
        // functions that SQL Server lacks are no names of client SQL.
        for (QChar c : name)
            if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
                unsupported(QStringLiteral("function name ") % name, namePos);
        if (isSqliteOnlyFunction(fn))
            throw Failure{QStringLiteral("'%1' is not a recognized built-in function name.").arg(name),
                          namePos};
        e.sql = name % QLatin1Char('(') % join(args) % QLatin1Char(')');
    }
    return e;
}

// Every rewrite keeps each operand once, so the text stays within a small factor of the
// request; a larger result means a rewrite went wrong, not a bigger answer.
void refuseOversized(Script &script, const QString &sql)
{
    qsizetype total = 0;
    for (const Statement &st : script.statements)
        total += st.sql.size();
    if (total > 32 * sql.size() + 4096) {
        script = Script();
        script.error = QStringLiteral("SQL语法错误【statement too complex to translate】");
    }
}

// The literals of one request, read from its text.
struct Literals {
    const QString &sql;
    const std::vector<LiteralSpan> &spans;

    QStringView raw(int slot) const
    {
        const LiteralSpan &l = spans[size_t(slot)];
        return QStringView(sql).mid(l.start, l.end - l.start);
    }
    Token::Kind kind(int slot) const { return spans[size_t(slot)].kind; }
    // The value: texts with their doubled quotes undone.
    QString value(int slot) const
    {
        const QStringView r = raw(slot);
        QString v = r.toString();
        if (kind(slot) != Token::Number)
            v.replace(QStringLiteral("''"), QStringLiteral("'"));
        return v;
    }
    // The literal's SQLite text in the given form.
    void append(QString &out, int slot, int form) const
    {
        const QStringView r = raw(slot);
        if (kind(slot) == Token::Number) {
            if (form == AsWritten && r.startsWith(QLatin1Char('.')))
                out += QLatin1Char('0');
            out += r;
        } else if (form == AsDate) {
            out += sqlString(normalizeDbDateTime(value(slot)));
        } else {
            out += QLatin1Char('\'');
            out += r;
            out += QLatin1Char('\'');
        }
    }
};

bool pinHolds(const Pin &p, const Literals &lits)
{
    if (p.kind == Pin::Exact)
        return lits.raw(p.slot) == p.value;
    QString v = lits.value(p.slot);
    if (p.negative)
        v.prepend(QLatin1Char('-'));
    switch (p.kind) {
    case Pin::Exact:
        break;
    case Pin::IntRange: {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        return (ok && n >= p.low && n <= p.high) == p.outcome;
    }
    case Pin::MaxLen:
        return ((p.unicode ? v.size() : qel::ansi::byteLength(v)) <= p.size) == p.outcome;
    case Pin::IsDate:
        return !normalizeDbDateTime(v).isEmpty() == p.outcome;
    }
    return false;
}

// A statement's rewritten text with the literals' places marked.
struct Segment {
    QString text; // when slot < 0
    int slot = -1;
    int form = AsWritten;
};

// A translated shape: the script with each statement's text in segments, and the pins
// under which it holds.
struct Shape {
    Script script;
    std::vector<std::vector<Segment>> sql; // by statement
    std::vector<Pin> pins;
    std::vector<ArgSlot> args;
    quint64 version = 0;
    qsizetype bytes = 0;

    bool holds(const Literals &lits) const
    {
        for (const Pin &p : pins)
            if (!pinHolds(p, lits))
                return false;
        return true;
    }

    Script bind(const Literals &lits) const
    {
        Script s = script;
        for (size_t i = 0; i < sql.size(); ++i) {
            if (sql[i].empty())
                continue;
            // Room for this statement's own text, not the request's: a request of many
            // statements would otherwise hold its size many times over.
            qsizetype size = 0;
            for (const Segment &g : sql[i])
                size += g.slot < 0 ? g.text.size() : lits.raw(g.slot).size() + 32;
            QString out;
            out.reserve(size);
            for (const Segment &g : sql[i]) {
                if (g.slot < 0)
                    out += g.text;
                else
                    lits.append(out, g.slot, g.form);
            }
            s.statements[i].sql = std::move(out);
        }
        for (const ArgSlot &a : args) {
            ProcArg &arg = s.statements[a.statement].call.args[a.arg];
            literalArg(arg, lits.kind(a.slot), lits.value(a.slot), a.negative);
        }
        refuseOversized(s, lits.sql);
        return s;
    }
};

// Splits a shaped script's texts at the literal marks; the pins take this request's values.
std::shared_ptr<const Shape> makeShape(Script script, Shaping &shaping, const Literals &lits,
                                       quint64 version)
{
    auto shape = std::make_shared<Shape>();
    shape->version = version;
    qsizetype bytes = 512 + lits.sql.size() * 2;
    for (Statement &st : script.statements) {
        std::vector<Segment> segments;
        if (st.kind == Statement::Sql) {
            const QChar *p = st.sql.constData();
            const qsizetype n = st.sql.size();
            qsizetype from = 0;
            for (qsizetype i = 0; i < n; ++i) {
                const char16_t u = p[i].unicode();
                if (u < 0xE000 || u >= 0xE000 + kMaxSlots * kForms)
                    continue;
                if (i > from)
                    segments.push_back({st.sql.mid(from, i - from)});
                segments.push_back({QString(), (u - 0xE000) / kForms, (u - 0xE000) % kForms});
                from = i + 1;
            }
            if (from < n)
                segments.push_back({st.sql.mid(from)});
            bytes += 64 + n * 2 + qsizetype(segments.size()) * 48;
            st.sql.clear();
        }
        // Names may point into the request's text, which the shape outlives.
        for (QString &c : st.columnNames) {
            c = QString(c.constData(), c.size());
            bytes += 32 + c.size() * 2;
        }
        auto own = [&bytes](QString &t) {
            t = QString(t.constData(), t.size());
            bytes += 32 + t.size() * 2;
        };
        own(st.call.name);
        for (ProcArg &arg : st.call.args) {
            own(arg.name);
            own(arg.text);
            if (arg.value.typeId() == QMetaType::QString) {
                QString v = arg.value.toString();
                own(v);
                arg.value = v;
            }
        }
        bytes += 128 + qsizetype(st.columns.size()) * qsizetype(sizeof(SqlType));
        shape->sql.push_back(std::move(segments));
    }
    // A literal the rewrite took as part of the statement (a length, `top`, an alias)
    // holds the shape to its own value.
    for (size_t slot = 0; slot < shaping.lifted.size(); ++slot) {
        if (!shaping.lifted[slot]) {
            Pin p;
            p.slot = int(slot);
            shaping.pins.push_back(p);
        }
    }
    for (Pin &p : shaping.pins) {
        if (p.kind == Pin::Exact)
            p.value = lits.raw(p.slot).toString();
        bytes += 64 + p.value.size() * 2;
    }
    shape->pins = std::move(shaping.pins);
    shape->args = std::move(shaping.args);
    shape->script = std::move(script);
    shape->bytes = bytes;
    return shape;
}

// Translates with the literals of the request written as marks; false when the tokens
// and the shape's literals do not line up (then *plain is the ordinary translation).
bool translateShape(const QString &sql, const Schema *schema, const std::vector<LiteralSpan> &spans,
                    Shaping &shaping, Script *out)
{
    TokenizeResult tokens = tokenize(sql);
    if (!tokens.ok)
        return false;
    shaping.slotOfToken.assign(tokens.tokens.size(), -1);
    shaping.lifted.assign(spans.size(), 0);
    size_t slot = 0;
    for (size_t i = 0; i < tokens.tokens.size(); ++i) {
        const Token &t = tokens.tokens[i];
        if (t.kind != Token::String && t.kind != Token::NString && t.kind != Token::Number)
            continue;
        const int quote = t.kind == Token::String ? 1 : t.kind == Token::NString ? 2 : 0;
        if (slot >= spans.size() || spans[slot].kind != t.kind ||
            spans[slot].start != t.pos + quote)
            return false;
        shaping.slotOfToken[i] = int(slot++);
    }
    if (slot != spans.size())
        return false;
    Translator t(sql, std::move(tokens.tokens), schema);
    t.setShaping(&shaping);
    *out = t.run();
    return true;
}

} // namespace

Script translate(const QString &sql, const Schema *schema)
{
    TokenizeResult tokens = tokenize(sql);
    if (!tokens.ok) {
        Script s;
        s.error = workStopped() ? tokens.error
                                : QStringLiteral("SQL语法错误【%1】").arg(tokens.error);
        return s;
    }
    Translator t(sql, std::move(tokens.tokens), schema);
    Script script = t.run();
    refuseOversized(script, sql);
    return script;
}

struct TranslationCache::Impl {
    // All shapes of one key, each with its own pins (`top 10` and `top 20` are two).
    struct Shapes {
        std::vector<std::shared_ptr<const Shape>> list;
    };
    static constexpr size_t kShapesPerKey = 8;

    explicit Impl(qsizetype maxBytes) : cache(maxBytes) {}
    std::mutex mutex;
    QCache<QString, Shapes> cache; // cost: bytes
    std::atomic<quint64> hits{0};
    std::atomic<quint64> misses{0};
};

TranslationCache::TranslationCache(qsizetype maxBytes) : d(std::make_unique<Impl>(maxBytes)) {}

TranslationCache::~TranslationCache() = default;

void TranslationCache::clear()
{
    const std::lock_guard<std::mutex> lock(d->mutex);
    d->cache.clear();
}

TranslationCache::Stats TranslationCache::stats() const
{
    const std::lock_guard<std::mutex> lock(d->mutex);
    return Stats{d->hits, d->misses, d->cache.totalCost()};
}

Script TranslationCache::translate(const QString &sql, const Schema *schema, quint64 version)
{
    QString key;
    std::vector<LiteralSpan> spans;
    if (!literalShape(sql, &key, &spans) || spans.size() > size_t(kMaxSlots)) {
        ++d->misses;
        return qel::sqldialect::translate(sql, schema);
    }
    const Literals lits{sql, spans};
    Impl::Shapes known;
    {
        const std::lock_guard<std::mutex> lock(d->mutex);
        if (const Impl::Shapes *found = d->cache.object(key))
            known = *found;
    }
    for (const auto &shape : known.list) {
        if (shape->version == version && shape->holds(lits)) {
            ++d->hits;
            return shape->bind(lits);
        }
    }
    ++d->misses;
    Shaping shaping;
    Script shaped;
    if (!translateShape(sql, schema, spans, shaping, &shaped) || !shaped.ok ||
        shaped.changesSchema) {
        // Errors and schema changes are translated as they are and never kept.
        Script plain = qel::sqldialect::translate(sql, schema);
        if (plain.changesSchema)
            clear();
        return plain;
    }
    const std::shared_ptr<const Shape> shape = makeShape(std::move(shaped), shaping, lits, version);
    Script out = shape->bind(lits);
    if (!out.ok)
        return out;
    const std::lock_guard<std::mutex> lock(d->mutex);
    auto next = std::make_unique<Impl::Shapes>();
    qsizetype cost = shape->bytes + key.size() * 2;
    if (const Impl::Shapes *found = d->cache.object(key)) {
        for (const auto &s : found->list) {
            if (s->version == version && next->list.size() + 1 < Impl::kShapesPerKey) {
                next->list.push_back(s);
                cost += s->bytes;
            }
        }
    }
    next->list.push_back(shape);
    d->cache.insert(key, next.release(), cost);
    return out;
}

} // namespace qel::sqldialect
