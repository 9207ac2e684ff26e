#include "platform/sqldialect/sql_tokenizer.h"

namespace qel::sqldialect {

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#') || c.unicode() > 0x7f;
}

bool isWordChar(QChar c)
{
    return isWordStart(c) || c.isDigit() || c == QLatin1Char('$') || c == QLatin1Char('@');
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r')
           || c == QChar(0x3000) || c == QChar(0xfeff);
}

}  // namespace

bool Token::is(const char *word) const
{
    return kind == Word && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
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
    r.tokens.reserve(sql.size() / 4 + 2);
    const int n = int(sql.size());
    const QChar *s = sql.constData();
    int i = 0;
    bool lineStart = true;  // only blanks since the last line break

    auto fail = [&](const QString &what, int at) {
        r.ok = false;
        r.error = what + QStringLiteral(" (") + describePosition(sql, at) + QLatin1Char(')');
        r.tokens.clear();
        return r;
    };
    auto quoted = [&](QChar close, int from, QString &out) -> int {
        // Returns the offset after the closing quote, or -1 when it is missing.
        int j = from;
        while (j < n) {
            if (s[j] == close) {
                if (j + 1 < n && s[j + 1] == close) {
                    out += close;
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            out += s[j++];
        }
        return -1;
    };

    while (i < n) {
        const QChar c = s[i];
        if (c == QLatin1Char('\n')) {
            lineStart = true;
            ++i;
            continue;
        }
        if (isBlank(c)) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int start = i;
            int depth = 0;
            while (i < n) {
                if (s[i] == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (s[i] == QLatin1Char('*') && i + 1 < n && s[i + 1] == QLatin1Char('/')) {
                    i += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++i;
                }
            }
            if (depth != 0)
                return fail(QStringLiteral("unterminated comment"), start);
            continue;
        }
        Token t;
        t.pos = i;
        const bool firstOnLine = lineStart;
        lineStart = false;
        if (c == QLatin1Char('\'')
            || ((c == QLatin1Char('N') || c == QLatin1Char('n')) && i + 1 < n
                && s[i + 1] == QLatin1Char('\''))) {
            const bool national = c != QLatin1Char('\'');
            const int end = quoted(QLatin1Char('\''), i + (national ? 2 : 1), t.text);
            if (end < 0)
                return fail(QStringLiteral("unterminated string"), i);
            t.kind = national ? Token::NString : Token::String;
            i = end;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const int end = quoted(c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"'),
                                   i + 1, t.text);
            if (end < 0)
                return fail(QStringLiteral("unterminated quoted name"), i);
            t.kind = Token::QuotedId;
            i = end;
        } else if (c == QLatin1Char('0') && i + 1 < n
                   && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
            int j = i + 2;
            while (j < n && isxdigit(s[j].toLatin1()) && s[j].unicode() < 0x80)
                ++j;
            t.kind = Token::Binary;
            t.text = sql.mid(i + 2, j - i - 2);
            i = j;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            int j = i;
            while (j < n && s[j].isDigit())
                ++j;
            if (j < n && s[j] == QLatin1Char('.')) {
                ++j;
                while (j < n && s[j].isDigit())
                    ++j;
            }
            // An exponent only when digits follow; "1e" + letters is a number and a word.
            if (j + 1 < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
                    ++k;
                if (k < n && s[k].isDigit()) {
                    while (k < n && s[k].isDigit())
                        ++k;
                    j = k;
                }
            }
            t.kind = Token::Number;
            t.text = sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('@')) {
            int j = i + 1;
            while (j < n && isWordChar(s[j]))
                ++j;
            t.kind = Token::Variable;
            t.text = sql.mid(i + 1, j - i - 1);
            i = j;
        } else if (isWordStart(c)) {
            int j = i + 1;
            while (j < n && isWordChar(s[j]))
                ++j;
            t.kind = Token::Word;
            t.text = sql.mid(i, j - i);
            i = j;
            if (firstOnLine && t.text.compare(QLatin1String("go"), Qt::CaseInsensitive) == 0) {
                int k = i;
                while (k < n && isBlank(s[k]))
                    ++k;
                if (k == n || s[k] == QLatin1Char('\n')
                    || (s[k] == QLatin1Char('-') && k + 1 < n && s[k + 1] == QLatin1Char('-')))
                    t.kind = Token::Go;
            }
        } else {
            static const char *const twoChar[] = {"<=", ">=", "<>", "!=", "!<", "!>", "||"};
            t.kind = Token::Op;
            t.text = QString(c);
            if (i + 1 < n) {
                const QString two = sql.mid(i, 2);
                for (const char *op : twoChar) {
                    if (two == QLatin1String(op)) {
                        t.text = two;
                        break;
                    }
                }
            }
            static const QString single = QStringLiteral("(),.;=<>+-*/%&|^~");
            if (t.text.size() == 1 && !single.contains(c))
                return fail(QStringLiteral("unexpected character \"%1\"").arg(c), i);
            i += int(t.text.size());
        }
        r.tokens.push_back(std::move(t));
    }
    Token end;
    end.pos = n;
    r.tokens.push_back(end);
    r.ok = true;
    return r;
}

}  // namespace qel::sqldialect
