#include "core/sql/sql_lexer.h"

namespace
{

bool isWordStart(QChar c)
{
    return c == QLatin1Char('_') || c == QLatin1Char('@') || c.isLetter();
}

bool isWordPart(QChar c)
{
    return isWordStart(c) || c.isDigit();
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// End of a run quoted by q where a doubled q stands for one.
qsizetype quotedRunEnd(QStringView s, qsizetype i, QChar q, bool *closed)
{
    ++i;
    while (i < s.size()) {
        if (s.at(i) == q) {
            if (i + 1 < s.size() && s.at(i + 1) == q) {
                i += 2;
                continue;
            }
            if (closed)
                *closed = true;
            return i + 1;
        }
        ++i;
    }
    if (closed)
        *closed = false;
    return s.size();
}

} // namespace

bool SqlStartsComment(QStringView s, qsizetype i)
{
    if (i + 1 >= s.size())
        return false;
    const QChar a = s.at(i);
    const QChar b = s.at(i + 1);
    return (a == QLatin1Char('-') && b == QLatin1Char('-')) ||
           (a == QLatin1Char('/') && b == QLatin1Char('*'));
}

qsizetype SqlLiteralEnd(QStringView s, qsizetype i, bool *closed)
{
    return quotedRunEnd(s, i, QLatin1Char('\''), closed);
}

qsizetype SqlQuotedNameEnd(QStringView s, qsizetype i, bool *closed)
{
    const QChar open = s.at(i);
    const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
    return quotedRunEnd(s, i, close, closed);
}

qsizetype SqlCommentEnd(QStringView s, qsizetype i, bool *closed)
{
    if (closed)
        *closed = true;
    if (s.at(i) == QLatin1Char('-')) {
        qsizetype k = i;
        while (k < s.size() && s.at(k) != QLatin1Char('\r') && s.at(k) != QLatin1Char('\n'))
            ++k;
        return k;
    }
    int depth = 0;
    qsizetype k = i;
    while (k + 1 < s.size()) {
        if (s.at(k) == QLatin1Char('/') && s.at(k + 1) == QLatin1Char('*')) {
            ++depth;
            k += 2;
        } else if (s.at(k) == QLatin1Char('*') && s.at(k + 1) == QLatin1Char('/')) {
            k += 2;
            if (--depth == 0)
                return k;
        } else {
            ++k;
        }
    }
    if (closed)
        *closed = false;
    return s.size();
}

qsizetype SqlQuotedEnd(QStringView s, qsizetype i)
{
    const QChar c = s.at(i);
    if (c == QLatin1Char('\''))
        return SqlLiteralEnd(s, i);
    if (c == QLatin1Char('[') || c == QLatin1Char('"') || c == QLatin1Char('`'))
        return SqlQuotedNameEnd(s, i);
    if (SqlStartsComment(s, i))
        return SqlCommentEnd(s, i);
    return i;
}

SqlToken SqlNextToken(QStringView s, qsizetype i)
{
    SqlToken t;
    const QChar c = s.at(i);
    if (c.isSpace()) {
        t.kind = SqlTokenKind::Space;
        t.end = i + 1;
        while (t.end < s.size() && s.at(t.end).isSpace())
            ++t.end;
    } else if (c == QLatin1Char('\'')) {
        t.kind = SqlTokenKind::Literal;
        t.end = SqlLiteralEnd(s, i, &t.closed);
    } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
        t.kind = SqlTokenKind::QuotedName;
        t.end = SqlQuotedNameEnd(s, i, &t.closed);
    } else if (SqlStartsComment(s, i)) {
        t.kind = SqlTokenKind::Comment;
        t.end = SqlCommentEnd(s, i, &t.closed);
    } else if (isDigit(c) || (c == QLatin1Char('.') && i + 1 < s.size() && isDigit(s.at(i + 1)))) {
        t.kind = SqlTokenKind::Number;
        t.end = i + 1;
        while (t.end < s.size() && (isDigit(s.at(t.end)) || s.at(t.end) == QLatin1Char('.')))
            ++t.end;
    } else if (isWordStart(c)) {
        t.kind = SqlTokenKind::Word;
        t.end = i + 1;
        while (t.end < s.size() && isWordPart(s.at(t.end)))
            ++t.end;
    } else {
        t.kind = SqlTokenKind::Mark;
        t.end = i + 1;
    }
    return t;
}

bool SqlIsBlankOrComment(QStringView S)
{
    qsizetype i = 0;
    while (i < S.size()) {
        const SqlToken t = SqlNextToken(S, i);
        if (t.kind != SqlTokenKind::Space && t.kind != SqlTokenKind::Comment)
            return false;
        i = t.end;
    }
    return true;
}
