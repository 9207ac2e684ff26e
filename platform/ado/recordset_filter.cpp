/*
 * Turns filter text into a tree of nodes that test one row at a time, and parses sort specs into
 * column and direction pairs. Parser works by recursive descent: parseOr calls parseAnd, which
 * calls parseFactor, which handles NOT and parentheses and otherwise reads one comparison, so AND
 * binds tighter than OR. Each comparison resolves its field to a column index and converts its
 * literal to that field's storage form while parsing, so matches() only reads raw row values and
 * calls CompareValues. The first error recorded wins, with a 1-based position, and run() then
 * returns null.
 */
#include "platform/ado/recordset_filter.h"

#include "platform/ado/recordset.h"
#include "platform/ado/value_text.h"

#include <QRegularExpression>

namespace qel::ado
{
namespace
{

// These three types are checked only after the storage-kind switch in CompareValues has fallen
// through; their text is then compared as scaled decimals.
bool isDecimal(int t)
{
    return t == adDecimal || t == adNumeric || t == adVarNumeric;
}

// IsNull and NotNull come only from "IS [NOT] NULL"; Like comes only from the LIKE keyword.
enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Like, IsNull, NotNull };

// One "field op literal" leaf. col and type are fixed when parsing. value holds the literal in
// storage form and stays invalid only for a NULL literal. like is compiled only for LIKE.
class Compare : public FilterExpression
{
public:
    int col = 0;
    int type = 0;
    Op op = Op::Eq;
    QVariant value;          // storage form
    QRegularExpression like; // for LIKE

    bool matches(const TRecordset &rs, int row) const override
    {
        // Null tests look only at nullness, so they run before any value is read. LIKE compares
        // the field's text form with the anchored pattern, and a NULL field never matches it.
        const bool null = rs.RawIsNull(row, col);
        if (op == Op::IsNull)
            return null;
        if (op == Op::NotNull)
            return !null;
        if (op == Op::Like)
            return !null &&
                   like.match(TRecordset::StorageToString(type, rs.RawValue(row, col))).hasMatch();
        if (!value.isValid()) {
            // "= NULL" and "<> NULL" as ADO reads them.
            if (op == Op::Eq)
                return null;
            if (op == Op::Ne)
                return !null;
            // Ordering operators against NULL, such as "a < NULL", match no row.
            return false;
        }
        // A NULL field fails every value comparison, including <>: "x <> 5" skips rows where x is
        // NULL.
        if (null)
            return false;
        // Text is compared case-insensitively, so a field holding "abc" matches = 'ABC'.
        const int c = CompareValues(type, rs.RawValue(row, col), value, true);
        switch (op) {
        case Op::Eq:
            return c == 0;
        case Op::Ne:
            return c != 0;
        case Op::Lt:
            return c < 0;
        case Op::Gt:
            return c > 0;
        case Op::Le:
            return c <= 0;
        case Op::Ge:
            return c >= 0;
        default:
            return false;
        }
    }
};

// Binary AND or OR node. && and || stop early, so the right side is not evaluated once the left
// side has decided.
class Logical : public FilterExpression
{
public:
    bool isAnd = true;
    std::shared_ptr<FilterExpression> left, right;
    bool matches(const TRecordset &rs, int row) const override
    {
        return isAnd ? left->matches(rs, row) && right->matches(rs, row)
                     : left->matches(rs, row) || right->matches(rs, row);
    }
};

// A NULL row fails the inner comparison, so NOT (x = 5) matches rows where x is NULL.
class Not : public FilterExpression
{
public:
    std::shared_ptr<FilterExpression> inner;
    bool matches(const TRecordset &rs, int row) const override { return !inner->matches(rs, row); }
};

// Holds references to the text and the recordset, so both must outlive it. pos is the read cursor
// and err keeps the first failure.
class Parser
{
public:
    Parser(const QString &text, const TRecordset &rs) : s(text), rs(rs) {}

    // After a complete expression only blanks may remain. For "a = 1 b" this fails with
    // "unexpected text at position 7".
    std::shared_ptr<FilterExpression> run(QString &error)
    {
        auto e = parseOr();
        skipBlanks();
        // A null e already has err set by the sub-parser that failed.
        if (e && pos < s.size())
            fail(QStringLiteral("unexpected text"));
        if (!err.isEmpty()) {
            error = err;
            return nullptr;
        }
        return e;
    }

private:
    const QString &s;
    const TRecordset &rs;
    qsizetype pos = 0;
    QString err;

    // Keeps only the first message, so the innermost failing spot is reported rather than its
    // callers. The position is 1-based.
    void fail(const QString &what)
    {
        if (err.isEmpty())
            err = QStringLiteral("Filter: %1 at position %2").arg(what).arg(pos + 1);
    }
    void skipBlanks()
    {
        while (pos < s.size() && s[pos].isSpace())
            ++pos;
    }
    // Matches case-insensitively and advances pos only on a match. A following letter, digit or
    // '_' rejects the match, so "ORDER" is not read as OR.
    bool keyword(const char *kw)
    {
        skipBlanks();
        const QLatin1StringView k(kw);
        if (s.mid(pos, k.size()).compare(k, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype end = pos + k.size();
        if (end < s.size() && (s[end].isLetterOrNumber() || s[end] == u'_'))
            return false;
        pos = end;
        return true;
    }

    // Builds a left-associative chain. A null right side returns null, and the failing sub-parser
    // has already recorded why.
    std::shared_ptr<FilterExpression> parseOr()
    {
        auto left = parseAnd();
        while (left && keyword("OR")) {
            auto n = std::make_shared<Logical>();
            n->isAnd = false;
            n->left = left;
            n->right = parseAnd();
            if (!n->right)
                return nullptr;
            left = n;
        }
        return left;
    }
    // AND sits below OR, so "a=1 OR b=2 AND c=3" groups as a=1 OR (b=2 AND c=3).
    std::shared_ptr<FilterExpression> parseAnd()
    {
        auto left = parseFactor();
        while (left && keyword("AND")) {
            auto n = std::make_shared<Logical>();
            n->left = left;
            n->right = parseFactor();
            if (!n->right)
                return nullptr;
            left = n;
        }
        return left;
    }
    std::shared_ptr<FilterExpression> parseFactor()
    {
        skipBlanks();
        // NOT recurses into parseFactor, so it covers one factor only: "NOT a=1 AND b=2" is (NOT
        // a=1) AND b=2.
        if (keyword("NOT")) {
            auto n = std::make_shared<Not>();
            n->inner = parseFactor();
            return n->inner ? n : nullptr;
        }
        if (pos < s.size() && s[pos] == u'(') {
            ++pos;
            // A parenthesis restarts at parseOr, so any nesting is allowed inside it.
            auto e = parseOr();
            skipBlanks();
            if (!e)
                return nullptr;
            if (pos >= s.size() || s[pos] != u')') {
                fail(QStringLiteral("missing )"));
                return nullptr;
            }
            ++pos;
            return e;
        }
        return parseComparison();
    }

    // A bracketed name may hold any character but ']', blanks included. An unclosed bracket yields
    // an empty name. A bare name takes letters, digits, '_' and '.', such as "t.id".
    QString parseName()
    {
        skipBlanks();
        if (pos < s.size() && s[pos] == u'[') {
            const qsizetype end = s.indexOf(u']', pos + 1);
            if (end < 0)
                return QString();
            QString n = s.mid(pos + 1, end - pos - 1);
            pos = end + 1;
            return n;
        }
        const qsizetype start = pos;
        while (pos < s.size() && (s[pos].isLetterOrNumber() || s[pos] == u'_' || s[pos] == u'.'))
            ++pos;
        return s.mid(start, pos - start);
    }

    // Every non-NULL literal comes out as a QString, and the field type decides later what it
    // means. A missing or unterminated literal answers false.
    bool parseLiteral(QVariant &out, bool &isNull)
    {
        skipBlanks();
        isNull = false;
        if (pos >= s.size())
            return false;
        const QChar q = s[pos];
        if (q == u'\'' || q == u'"' || q == u'#') {
            QString v;
            ++pos;
            for (;;) {
                if (pos >= s.size())
                    return false;
                if (s[pos] == q) {
                    // Inside ' or " quotes a doubled quote stands for one: 'O''Brien' gives
                    // O'Brien. Text between # signs has no escape.
                    if (q != u'#' && pos + 1 < s.size() && s[pos + 1] == q) {
                        v.append(q);
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                v.append(s[pos++]);
            }
            out = v;
            return true;
        }
        // Quoted text is tried first, so 'NULL' is the four-letter text, not NULL.
        if (keyword("NULL")) {
            isNull = true;
            out = QVariant();
            return true;
        }
        const qsizetype start = pos;
        // A bare literal also stops at ')', so "(a=5)" closes correctly.
        while (pos < s.size() && !s[pos].isSpace() && s[pos] != u')')
            ++pos;
        if (pos == start)
            return false;
        out = s.mid(start, pos - start);
        return true;
    }

    std::shared_ptr<FilterExpression> parseComparison()
    {
        const QString name = parseName();
        if (name.isEmpty()) {
            fail(QStringLiteral("field name expected"));
            return nullptr;
        }
        auto c = std::make_shared<Compare>();
        // The field is resolved before the operator is read, so unknown fields fail first.
        c->col = rs.FieldIndex(name);
        if (c->col < 0) {
            fail(QStringLiteral("unknown field \"%1\"").arg(name));
            return nullptr;
        }
        c->type = rs.FieldDef(c->col).DataType;
        skipBlanks();
        if (keyword("IS")) {
            const bool negate = keyword("NOT");
            if (!keyword("NULL")) {
                fail(QStringLiteral("NULL expected"));
                return nullptr;
            }
            c->op = negate ? Op::NotNull : Op::IsNull;
            return c;
        }
        // Two-character operators come first so that "<=" is not read as "<" followed by a literal
        // "=...". Symbols are matched exactly after the blanks already skipped.
        static const std::pair<const char *, Op> ops[] = {
            {"<>", Op::Ne}, {"!=", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge},
            {"=", Op::Eq},  {"<", Op::Lt},  {">", Op::Gt}};
        bool found = false;
        for (const auto &[text, op] : ops) {
            const QLatin1StringView t(text);
            if (s.mid(pos, t.size()) == t) {
                c->op = op;
                pos += t.size();
                found = true;
                break;
            }
        }
        // LIKE is tried only when no symbol matched, and needs a word boundary after it.
        if (!found && keyword("LIKE")) {
            c->op = Op::Like;
            found = true;
        }
        if (!found) {
            fail(QStringLiteral("operator expected"));
            return nullptr;
        }
        QVariant literal;
        bool isNull = false;
        if (!parseLiteral(literal, isNull)) {
            fail(QStringLiteral("value expected"));
            return nullptr;
        }
        // "*" and "%" become ".*" and every other character is escaped, so 'A*b_' matches "aXYb_"
        // but not "aXYbc".
        if (c->op == Op::Like) {
            QString rx;
            for (QChar ch : literal.toString()) {
                // Only "*" and "%" are wildcards in a recordset filter; "_" is itself.
                if (ch == u'*' || ch == u'%')
                    rx += QStringLiteral(".*");
                else
                    rx += QRegularExpression::escape(QString(ch));
            }
            // The whole text must match. DotMatchesEverything lets a wildcard span line breaks.
            c->like = QRegularExpression(QRegularExpression::anchoredPattern(rx),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
            return c;
        }
        // A NULL literal leaves value invalid, which matches() reads as = NULL or <> NULL. When
        // ToStorage refuses any other literal, parsing fails, naming both the value and the field.
        if (!isNull && !TRecordset::ToStorage(c->type, literal, c->value)) {
            fail(QStringLiteral("value \"%1\" does not fit field \"%2\"")
                     .arg(literal.toString(), name));
            return nullptr;
        }
        return c;
    }
};

} // namespace

// A Parser lives only for this call. The tree keeps column indices and types but not the
// recordset, so it fits only recordsets with the same field layout.
std::shared_ptr<FilterExpression> FilterExpression::parse(const QString &text, const TRecordset &rs,
                                                          QString &error)
{
    return Parser(text, rs).run(error);
}

// Empty parts between commas are skipped, and an empty spec answers true with no keys. The suffix
// needs a blank before it, so "nameDESC" stays a field name. On an unknown field, keys keeps the
// pairs added before it.
bool ParseSortSpec(const QString &spec, const TRecordset &rs,
                   std::vector<std::pair<int, bool>> &keys, QString &error)
{
    keys.clear();
    for (const QString &part : spec.split(u',', Qt::SkipEmptyParts)) {
        QString p = part.trimmed();
        bool desc = false;
        if (p.endsWith(u" DESC", Qt::CaseInsensitive)) {
            desc = true;
            // Removes " DESC", which is five characters; " ASC" below is four.
            p.chop(5);
        } else if (p.endsWith(u" ASC", Qt::CaseInsensitive)) {
            p.chop(4);
        }
        p = p.trimmed();
        // Brackets are stripped, but blanks inside them are kept as part of the name.
        if (p.startsWith(u'[') && p.endsWith(u']'))
            p = p.mid(1, p.size() - 2);
        const int col = rs.FieldIndex(p);
        if (col < 0) {
            error = QStringLiteral("Sort: unknown field \"%1\"").arg(p);
            return false;
        }
        keys.emplace_back(col, desc);
    }
    return true;
}

int CompareValues(int t, const QVariant &a, const QVariant &b, bool ci)
{
    // An invalid value (NULL) sorts before every value, and two NULLs are equal.
    const bool an = !a.isValid(), bn = !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (StorageKindOf(t)) {
    case TStorageKind::Integer: {
        if (t == adUnsignedBigInt) {
            // Values are reinterpreted as unsigned, so a stored -1 (2^64-1) orders after 1.
            const quint64 x = static_cast<quint64>(a.toLongLong());
            const quint64 y = static_cast<quint64>(b.toLongLong());
            // The result is -1, 0 or 1.
            return x < y ? -1 : x > y;
        }
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : x > y;
    }
    case TStorageKind::Float: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y;
    }
    case TStorageKind::Bytes: {
        // Bytes are ordered lexicographically by QByteArray's operator<.
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        return x < y ? -1 : x > y;
    }
    default:
        break;
    }
    if (isDecimal(t)) {
        bool xn = false, yn = false;
        UInt128 xm = 0, ym = 0;
        // Both sides are scaled to 18 places, so "1.50" equals "1.5". Sign decides first, then
        // magnitude, with the result flipped for negatives: -2 against -1 gives c=1 and then -1.
        // Text that fails to parse falls through to string order.
        if (ParseDecimal(a.toString(), 18, xn, xm) && ParseDecimal(b.toString(), 18, yn, ym)) {
            if (xn != yn)
                return xn ? -1 : 1;
            const int c = xm < ym ? -1 : xm > ym;
            return xn ? -c : c;
        }
    }
    // Fallback ordering for every other case, with case folding chosen by ci.
    return a.toString().compare(b.toString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

} // namespace qel::ado
