#include "core/sql/sql_values.h"

#include "core/sql/sql_lexer.h"
#include "core/text/text_utils.h"

namespace
{

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isIdentStart(QChar c)
{
    return c == QLatin1Char('_') || c.isLetter();
}

bool isIdentPart(QChar c)
{
    return c == QLatin1Char('_') || isAsciiDigit(c) || c.isLetter();
}

bool isIdentifierPart(QStringView p)
{
    if (p.size() >= 3 && p.front() == QLatin1Char('[') && p.back() == QLatin1Char(']')) {
        for (QChar c : p.mid(1, p.size() - 2)) {
            if (!isIdentPart(c) && c != QLatin1Char(' '))
                return false;
        }
        return true;
    }
    if (p.isEmpty() || !isIdentStart(p.front()))
        return false;
    for (QChar c : p) {
        if (!isIdentPart(c))
            return false;
    }
    return true;
}

} // namespace

bool IsSqlNumber(const QString &v)
{
    qsizetype i = 0;
    if (i < v.size() && (v.at(i) == QLatin1Char('-') || v.at(i) == QLatin1Char('+')))
        ++i;
    qsizetype digits = 0;
    while (i < v.size() && isAsciiDigit(v.at(i))) {
        ++i;
        ++digits;
    }
    if (i < v.size() && v.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < v.size() && isAsciiDigit(v.at(i))) {
            ++i;
            ++digits;
        }
    }
    return digits > 0 && i == v.size();
}

bool IsSqlIdentifier(const QString &v)
{
    if (v.isEmpty())
        return false;
    // Each "."-separated part, without a list of them (statement builders ask per column).
    const QStringView all(v);
    qsizetype from = 0;
    for (;;) {
        const qsizetype dot = all.indexOf(QLatin1Char('.'), from);
        if (!isIdentifierPart(all.mid(from, dot < 0 ? -1 : dot - from)))
            return false;
        if (dot < 0)
            return true;
        from = dot + 1;
    }
}

namespace
{

bool isNumberList(QStringView t)
{
    if (t.size() >= 2 && t.front() == QLatin1Char('(') && t.back() == QLatin1Char(')'))
        t = t.mid(1, t.size() - 2).trimmed();
    if (t.isEmpty())
        return false;
    for (QStringView item : t.split(QLatin1Char(','))) {
        if (!IsSqlNumber(item.trimmed().toString()))
            return false;
    }
    return true;
}

// "a.name", "a.name desc", "2 asc"
bool isSortItem(QStringView item)
{
    item = item.trimmed();
    qsizetype blank = -1;
    for (qsizetype i = 0; i < item.size(); ++i) {
        if (item.at(i).isSpace()) {
            blank = i;
            break;
        }
    }
    if (blank >= 0) {
        const QStringView dir = item.mid(blank).trimmed();
        if (dir.compare(u"asc", Qt::CaseInsensitive) != 0 &&
            dir.compare(u"desc", Qt::CaseInsensitive) != 0)
            return false;
        item = item.left(blank);
    }
    const QString name = item.toString();
    return IsSqlIdentifier(name) || IsSqlNumber(name);
}

bool isNameList(const QString &v)
{
    const QString t = v.trimmed();
    if (t.isEmpty())
        return false;
    for (QStringView item : QStringView(t).split(QLatin1Char(','))) {
        if (!isSortItem(item))
            return false;
    }
    return true;
}

} // namespace

bool IsSqlWholeExpression(const QString &v)
{
    int depth = 0;
    qsizetype i = 0;
    while (i < v.size()) {
        const QChar c = v.at(i);
        if (c.unicode() < 0x20 && !c.isSpace())
            return false;
        const SqlToken t = SqlNextToken(v, i);
        if (!t.closed || t.kind == SqlTokenKind::Comment)
            return false;
        if (t.kind == SqlTokenKind::Literal || t.kind == SqlTokenKind::QuotedName) {
            // NUL or another control character in a literal may end it early in a driver.
            for (qsizetype k = i; k < t.end; ++k) {
                if (v.at(k).unicode() < 0x20 && !v.at(k).isSpace())
                    return false;
            }
        } else if (t.kind == SqlTokenKind::Mark) {
            if (c == QLatin1Char(';'))
                return false;
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')') && --depth < 0)
                return false;
        }
        i = t.end;
    }
    return depth == 0;
}

bool SqlPlaceValue(const QString &value, bool composed, SqlSlot slot, QString &out)
{
    if (composed) {
        if (!IsSqlWholeExpression(value))
            return false;
        out = value;
        return true;
    }
    if (slot == SqlSlot::Name) {
        if (!isNameList(value))
            return false;
        out = value.trimmed();
        return true;
    }
    const QString t = value.trimmed();
    const bool bare = slot == SqlSlot::List ? isNumberList(t) : IsSqlNumber(t);
    out = bare ? t : SqlQuoted(value, true);
    return true;
}

QString SqlLikeEscaped(const QString &v)
{
    QString out;
    out.reserve(v.size());
    for (QChar c : v) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('[')) {
            out += QLatin1Char('[');
            out += c;
            out += QLatin1Char(']');
        } else {
            out += c;
        }
    }
    return out;
}

// ---------------------------------------------------------------- slot tracking

namespace
{

bool isOneOf(const QString &w, std::initializer_list<const char *> words)
{
    for (const char *x : words) {
        if (w == QLatin1String(x))
            return true;
    }
    return false;
}

// Words after which a list of names follows.
bool isNameKeyword(const QString &w)
{
    return isOneOf(w,
                   {"select", "distinct", "by", "from", "join", "update", "into", "table", "set"});
}

// Words that open a clause: a comma at the same depth continues that clause.
bool isClauseKeyword(const QString &w)
{
    return isNameKeyword(w) ||
           isOneOf(w,
                   {"where",  "values", "on",     "having", "exec", "execute", "call",    "in",
                    "and",    "or",     "when",   "then",   "else", "like",    "between", "union",
                    "insert", "delete", "return", "top",    "case", "not",     "is"});
}

} // namespace

void SqlSlotTracker::feed(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const SqlToken t = SqlNextToken(text, i);
        const QStringView tok = text.mid(i, t.end - i);
        i = t.end;
        switch (t.kind) {
        case SqlTokenKind::Space:
        case SqlTokenKind::Comment:
            break;
        case SqlTokenKind::Word: {
            const QString w = tok.toString().toLower();
            if (isClauseKeyword(w))
                m_levels.back().keyword = w;
            push(w);
            break;
        }
        case SqlTokenKind::Mark:
            if (tok.front() == QLatin1Char('(')) {
                // "into t(" opens a column list; any other parenthesis holds values or
                // a subquery whose own keywords decide.
                const bool names = m_kind == Kind::Word && !isClauseKeyword(m_last) &&
                                   m_beforeLast == QLatin1String("into");
                const bool list = m_kind == Kind::Word && m_last == QLatin1String("in");
                m_levels.append(Level{QString(), names, list});
            } else if (tok.front() == QLatin1Char(')')) {
                if (m_levels.size() > 1)
                    m_levels.removeLast();
            }
            push(tok.toString(), Kind::Mark);
            break;
        default:
            feedValue();
            break;
        }
    }
}

void SqlSlotTracker::feedValue()
{
    push(QStringLiteral("'"), Kind::Value);
}

void SqlSlotTracker::push(const QString &token, Kind kind)
{
    // A pattern goes on through values and "+" after "like" (and its N prefix).
    if (kind == Kind::Word)
        m_likePattern = token == QLatin1String("like") ||
                        (token == QLatin1String("n") && m_likePattern && m_kind != Kind::Value);
    else if (kind == Kind::Mark)
        m_likePattern = m_likePattern && token == QLatin1String("+");
    m_beforeLast = m_last;
    m_last = token;
    m_kind = kind;
}

bool SqlSlotTracker::inLikePattern() const
{
    return m_likePattern && m_kind != Kind::Value;
}

SqlSlot SqlSlotTracker::slot() const
{
    const Level &level = m_levels.back();
    switch (m_kind) {
    case Kind::None:
        return isNameKeyword(level.keyword) ? SqlSlot::Name : SqlSlot::Value;
    case Kind::Word:
        if (m_last == QLatin1String("in"))
            return SqlSlot::List;
        return isNameKeyword(m_last) ? SqlSlot::Name : SqlSlot::Value;
    case Kind::Mark:
        if (m_last == QLatin1String("."))
            return SqlSlot::Name;
        if (m_last == QLatin1String("(") || m_last == QLatin1String(",")) {
            if (level.names || (m_last == QLatin1String(",") && isNameKeyword(level.keyword)))
                return SqlSlot::Name;
            return level.list ? SqlSlot::List : SqlSlot::Value;
        }
        return SqlSlot::Value;
    case Kind::Value:
        return SqlSlot::Value;
    }
    return SqlSlot::Value;
}
