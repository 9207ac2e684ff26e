/*
 * Translates client SQL written in a bracket-quoted, top/exec style into SQLite. The text is
 * tokenized and split into statements at top-level semicolons and at lines holding only go. Each
 * statement becomes a procedure call (explicit exec, or a leading name the lookup knows) or is
 * rewritten token by token: dbo prefixes dropped, select top n turned into a trailing limit,
 * isnull( into ifnull(, N'' literals made plain and bracketed names double-quoted. Any unsupported
 * form fails the whole translation with no statements. The dialect also registers getdate and maps
 * declared column types, or else the current value, to ADO field types.
 */
#include "platform/appserver/sql_dialect.h"

#include "platform/ado/ado_types.h"

#include <QDateTime>
#include <QRegularExpression>
#include <sqlite3.h>

namespace qel::appserver {

// Local time with milliseconds, returned as text by the getdate SQL function.
QString SqlNowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

namespace {

enum class Tok { Word, Number, String, Quoted, Punct, Space, Comment };

struct Token {
    Tok kind;
    QString text;
    int line = 0;  // line of the token's first character
};

// Words may start with @ (variables) or # (temporary names), and $ is allowed after the first
// character.
bool isWordStart(QChar c) { return c.isLetter() || c == u'_' || c == u'@' || c == u'#'; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$'; }

// Splits SQL text into tokens; unterminated strings and comments run to the end.
std::vector<Token> tokenize(const QString &s)
{
    std::vector<Token> out;
    int i = 0;
    // Newlines inside whitespace, block comments and strings advance the line count, so each token
    // records the line it starts on.
    int line = 0;
    const int n = s.size();
    while (i < n) {
        const int start = i;
        const int startLine = line;
        QChar c = s[i];
        Tok kind;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace()) {
                if (s[i] == u'\n')
                    ++line;
                ++i;
            }
            kind = Tok::Space;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            // The line comment stops before the newline, which then lands in the next Space token.
            // isGoLine relies on that to see a line break after a comment.
            while (i < n && s[i] != u'\n')
                ++i;
            kind = Tok::Comment;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            // An unterminated block comment runs to the end of the text, and the min below keeps i
            // at n.
            i += 2;
            while (i < n && !(s[i] == u'*' && i + 1 < n && s[i + 1] == u'/')) {
                if (s[i] == u'\n')
                    ++line;
                ++i;
            }
            i = std::min(n, i + 2);
            kind = Tok::Comment;
        } else if (c == u'\'' || ((c == u'N' || c == u'n') && i + 1 < n && s[i + 1] == u'\'')) {
            // N'abc' becomes a single String token including the prefix, and doubled quotes such
            // as 'it''s' stay inside the token.
            if (c != u'\'')
                ++i;  // N'...' is the same text in SQLite
            ++i;
            while (i < n) {
                if (s[i] == u'\'') {
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (s[i] == u'\n')
                    ++line;
                ++i;
            }
            kind = Tok::String;
        } else if (c == u'[' || c == u'"') {
            // Bracket and double-quote identifiers have no escape; the first closing character
            // ends them, or the text's end if none follows.
            const QChar close = c == u'[' ? u']' : u'"';
            ++i;
            while (i < n && s[i] != close)
                ++i;
            i = std::min(n, i + 1);
            kind = Tok::Quoted;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            // Digits and dots are taken together, and an exponent is taken only when digits follow
            // it. So "1e5" is one Number, while "1e" is the Number "1" followed by the Word "e".
            while (i < n && (s[i].isDigit() || s[i] == u'.'))
                ++i;
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                int j = i + 1;
                if (j < n && (s[j] == u'+' || s[j] == u'-'))
                    ++j;
                if (j < n && s[j].isDigit()) {
                    i = j;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
            }
            kind = Tok::Number;
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(s[i]))
                ++i;
            kind = Tok::Word;
        } else {
            // Every other character is its own Punct token, so ">=" becomes two tokens.
            ++i;
            kind = Tok::Punct;
        }
        out.push_back(Token{kind, s.mid(start, i - start), startLine});
    }
    return out;
}

// Case-insensitive match against a Word token only. A quoted identifier never matches a keyword.
bool is(const Token &t, const char *word)
{
    return (t.kind == Tok::Word) && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Text of a string token without quotes (N prefix dropped, doubled quotes undone).
QString unquote(const QString &lit)
{
    // For example, N'it''s' yields it's. A missing closing quote is tolerated.
    QString body = lit;
    if (body.startsWith(u'N') || body.startsWith(u'n'))
        body.remove(0, 1);
    body = body.mid(1);
    if (body.endsWith(u'\''))
        body.chop(1);
    return body.replace(QStringLiteral("''"), QStringLiteral("'"));
}

// Drops the first and last character of a quoted token, so [dbo] and "dbo" both give dbo.
QString identifier(const Token &t)
{
    if (t.kind == Tok::Quoted)
        return t.text.mid(1, t.text.size() - 2);
    return t.text;
}

// Works on one SQL text. run splits it into statements, flush routes each statement to parseCall
// or rewrite, and both append to m_result until one calls fail.
class Translator
{
public:
    Translator(const QString &sql, const ProcedureLookup &isProc)
        : m_tokens(tokenize(sql)), m_isProc(isProc) {}

    DialectResult run()
    {
        // Statements end at ";" outside parentheses and at a line holding only "go".
        std::vector<Token> current;
        int depth = 0;
        for (size_t i = 0; i < m_tokens.size(); ++i) {
            const Token &t = m_tokens[i];
            // Depth is tracked so that semicolons inside parentheses do not split a statement. It
            // is reset after each separator.
            if (t.kind == Tok::Punct && t.text == u'(')
                ++depth;
            else if (t.kind == Tok::Punct && t.text == u')')
                depth = std::max(0, depth - 1);
            if ((t.kind == Tok::Punct && t.text == u';' && depth == 0) || isGoLine(i)) {
                // The first failing statement stops translation, leaving m_result with the error
                // and no statements.
                if (!flush(current))
                    return m_result;
                current.clear();
                depth = 0;
                continue;
            }
            current.push_back(t);
        }
        flush(current);
        return m_result;
    }

private:
    // A go is a separator only when whitespace alone lies between it and a line break or the
    // text's edge, in both directions; a -- comment may also follow it. So "select 1\ngo\nselect
    // 2" gives two statements, but in "select go" the go is an ordinary word.
    bool isGoLine(size_t i) const
    {
        if (!is(m_tokens[i], "go"))
            return false;
        auto lineBreakOrEdge = [this](long j, int step) {
            for (; j >= 0 && j < static_cast<long>(m_tokens.size()); j += step) {
                const Token &t = m_tokens[j];
                if (t.kind == Tok::Space) {
                    if (t.text.contains(u'\n'))
                        return true;
                    continue;
                }
                return t.kind == Tok::Comment && step > 0 && t.text.startsWith(QLatin1String("--"));
            }
            return true;
        };
        return lineBreakOrEdge(static_cast<long>(i) - 1, -1) &&
               lineBreakOrEdge(static_cast<long>(i) + 1, 1);
    }

    // Statements already produced are cleared, so a failed translation never returns a partial
    // list.
    bool fail(const QString &error)
    {
        m_result.ok = false;
        m_result.error = error;
        m_result.statements.clear();
        return false;
    }

    // Significant tokens (no blanks or comments) with their index among all tokens.
    struct Sig {
        Token tok;
        size_t raw;
    };
    static std::vector<Sig> significant(const std::vector<Token> &toks)
    {
        std::vector<Sig> out;
        for (size_t i = 0; i < toks.size(); ++i)
            if (toks[i].kind != Tok::Space && toks[i].kind != Tok::Comment)
                out.push_back(Sig{toks[i], i});
        return out;
    }

    // Blank or comment-only pieces are skipped. A statement starting with exec or execute, or with
    // a word the lookup knows as a procedure, is parsed as a call; anything else is rewritten.
    // After a call, the remaining tokens are flushed as a new statement, so "exec p 1 select 2"
    // yields a call and a select.
    bool flush(const std::vector<Token> &toks)
    {
        std::vector<Sig> sig = significant(toks);
        if (sig.empty())
            return true;
        size_t first = 0;
        bool explicitExec = false;
        if (is(sig[0].tok, "exec") || is(sig[0].tok, "execute")) {
            explicitExec = true;
            first = 1;
        }
        if (explicitExec || (sig[0].tok.kind == Tok::Word && m_isProc &&
                             m_isProc(procName(sig, first, nullptr)))) {
            size_t end = sig.size();
            if (!parseCall(sig, first, end))
                return false;
            // Statements may follow a call without a separator.
            if (end < sig.size())
                return flush(std::vector<Token>(toks.begin() + sig[end].raw, toks.end()));
            return true;
        }
        return rewrite(toks);
    }

    // Procedure name starting at sig[pos], owner prefixes removed; next gets the index
    // after the name.
    static QString procName(const std::vector<Sig> &sig, size_t pos, size_t *next)
    {
        // Owner parts are dropped by keeping only the last dotted part, e.g. dbo.[MyProc] gives
        // MyProc. Without a leading word or quoted name the result is empty.
        QString name;
        size_t i = pos;
        while (i < sig.size()) {
            if (sig[i].tok.kind != Tok::Word && sig[i].tok.kind != Tok::Quoted)
                break;
            name = identifier(sig[i].tok);
            ++i;
            if (i < sig.size() && sig[i].tok.kind == Tok::Punct && sig[i].tok.text == u'.') {
                ++i;
                continue;
            }
            break;
        }
        if (next)
            *next = i;
        return name;
    }

    // Any of these words ends a call's argument list without a separator.
    static bool startsStatement(const Token &t)
    {
        static const char *words[] = {"select", "insert", "update", "delete", "exec",
                                      "execute", "if", "declare", "set", "begin", "commit",
                                      "rollback", "with", "create", "drop", "alter",
                                      "truncate", "print", "return", "while", "go"};
        for (const char *w : words)
            if (is(t, w))
                return true;
        return false;
    }

    // Parses "name arg, arg, ..." from sig[pos]; end receives the index after the call.
    bool parseCall(const std::vector<Sig> &sig, size_t pos, size_t &end)
    {
        size_t i = 0;
        ProcedureCall call;
        call.name = procName(sig, pos, &i);
        if (call.name.isEmpty())
            return fail(QStringLiteral("exec 缺少过程名"));
        // A name starting with @ would be a variable holding dynamic SQL, which is refused.
        if (call.name.startsWith(u'@'))
            return fail(QStringLiteral("不支持的结构：exec 动态SQL"));
        auto tok = [&sig](size_t k) -> const Token & { return sig[k].tok; };
        // A comma has been seen, so a value must follow even if the next word looks like the start
        // of a statement.
        bool needValue = false;  // after a comma
        while (i < sig.size()) {
            if (!needValue && startsStatement(tok(i)))
                break;
            QString argName;
            // A named argument @name = value records its name; positional arguments get an empty
            // name.
            if (tok(i).kind == Tok::Word && tok(i).text.startsWith(u'@') && i + 1 < sig.size() &&
                tok(i + 1).text == u'=') {
                argName = tok(i).text;
                i += 2;
            }
            if (i >= sig.size())
                return fail(QStringLiteral("exec %1 参数不完整").arg(call.name));
            QVariant value;
            bool negative = false;
            // A sign is allowed only directly before a number token.
            if (tok(i).kind == Tok::Punct && (tok(i).text == u'-' || tok(i).text == u'+')) {
                negative = tok(i).text == u'-';
                ++i;
                if (i >= sig.size() || tok(i).kind != Tok::Number)
                    return fail(QStringLiteral("exec %1 参数不完整").arg(call.name));
            }
            const Token &v = tok(i);
            if (v.kind == Tok::String) {
                value = unquote(v.text);
            } else if (v.kind == Tok::Number) {
                bool ok = false;
                // Integer text becomes qint64 and anything else double, so "-5" gives -5, while
                // "1.5" or an integer too large for qint64 gives a double.
                qint64 iv = v.text.toLongLong(&ok);
                if (ok)
                    value = negative ? -iv : iv;
                else
                    value = (negative ? -1.0 : 1.0) * v.text.toDouble();
            } else if (is(v, "null")) {
                value = QVariant();
            } else if ((v.kind == Tok::Word || v.kind == Tok::Quoted) && !v.text.startsWith(u'@')) {
                value = identifier(v);  // a bare word passes as text, as on the server
            } else {
                return fail(QStringLiteral("不支持的结构：exec %1 的参数 %2")
                                .arg(call.name, v.text));
            }
            call.argNames << argName;
            call.args << value;
            ++i;
            needValue = false;
            if (i < sig.size() && tok(i).text == u',') {
                ++i;
                needValue = true;
                continue;
            }
            // After a value only a comma or a statement-starting word may follow, so "exec p 1 2"
            // fails at "2".
            if (i < sig.size() && !startsStatement(tok(i)))
                return fail(QStringLiteral("不支持的结构：exec %1 的参数 %2")
                                .arg(call.name, tok(i).text));
        }
        // A trailing comma leaves needValue set and fails the call.
        if (needValue)
            return fail(QStringLiteral("exec %1 参数不完整").arg(call.name));
        end = i;
        DialectStatement st;
        st.call = call;
        m_result.statements.push_back(st);
        return true;
    }

    // Copies tokens to SQLite text, with spacing kept and comments replaced by one space. A top at
    // nesting depth 0 is turned into a limit appended after the statement, e.g. "select top 5 *
    // from t" becomes "select * from t limit 5".
    bool rewrite(const std::vector<Token> &toks)
    {
        QString out;
        int depth = 0;
        QString limit;
        const Token *prevSig = nullptr;
        const Token *prevPrevSig = nullptr;
        for (size_t i = 0; i < toks.size(); ++i) {
            const Token &t = toks[i];
            if (t.kind == Tok::Space || t.kind == Tok::Comment) {
                out += t.kind == Tok::Space ? t.text : QStringLiteral(" ");
                continue;
            }
            if (t.kind == Tok::Punct && t.text == u'(')
                ++depth;
            // Depth shows whether a top sits inside parentheses, which is refused.
            if (t.kind == Tok::Punct && t.text == u')')
                --depth;
            // dbo. and [dbo]. owner prefixes
            if ((t.kind == Tok::Word || t.kind == Tok::Quoted) &&
                identifier(t).compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0) {
                // The dbo word and its following dot are both skipped, so dbo.T and [dbo].T become
                // T. A dbo without a dot stays.
                size_t j = i + 1;
                if (j < toks.size() && toks[j].kind == Tok::Punct && toks[j].text == u'.') {
                    i = j;
                    continue;
                }
            }
            // top counts only right after select, or after select distinct / select all.
            if (is(t, "top") && prevSig &&
                (is(*prevSig, "select") ||
                 ((is(*prevSig, "distinct") || is(*prevSig, "all")) && prevPrevSig &&
                  is(*prevPrevSig, "select")))) {
                if (depth != 0)
                    return fail(QStringLiteral("不支持的结构：子查询中的 top"));
                size_t j = i + 1;
                auto skip = [&] {
                    while (j < toks.size() &&
                           (toks[j].kind == Tok::Space || toks[j].kind == Tok::Comment))
                        ++j;
                };
                skip();
                bool paren = j < toks.size() && toks[j].text == u'(';
                if (paren) {
                    ++j;
                    skip();
                }
                if (j >= toks.size() || toks[j].kind != Tok::Number)
                    return fail(QStringLiteral("不支持的结构：top 后不是数字"));
                limit = toks[j].text;
                ++j;
                if (paren) {
                    skip();
                    if (j >= toks.size() || toks[j].text != u')')
                        return fail(QStringLiteral("不支持的结构：top ("));
                    ++j;
                }
                skip();
                if (j < toks.size() && is(toks[j], "percent"))
                    return fail(QStringLiteral("不支持的结构：top ... percent"));
                // The top keyword, its number and any parentheses are consumed. i lands on the
                // last skipped blank, and prevSig becomes the top token.
                i = j - 1;
                prevPrevSig = prevSig;
                prevSig = &t;
                continue;
            }
            // SQLite reads isnull as an operator; the function is ifnull.
            if (is(t, "isnull")) {
                // Only isnull followed by "(" is renamed. Other uses are copied unchanged.
                size_t j = i + 1;
                while (j < toks.size() && toks[j].kind == Tok::Space)
                    ++j;
                if (j < toks.size() && toks[j].text == u'(') {
                    out += QStringLiteral("ifnull");
                    prevPrevSig = prevSig;
                    prevSig = &t;
                    continue;
                }
            }
            // N'x' is written as 'x', and [a"b] as "a""b", doubling embedded double quotes.
            if (t.kind == Tok::String && !t.text.startsWith(u'\''))
                out += t.text.mid(1);  // N'...'
            else if (t.kind == Tok::Quoted && t.text.startsWith(u'['))
                out += u'"' + identifier(t).replace(u'"', QStringLiteral("\"\"")) + u'"';
            else
                out += t.text;
            prevPrevSig = prevSig;
            prevSig = &t;
        }
        // The limit is appended after trimming, so it follows any trailing order by.
        out = out.trimmed();
        if (!limit.isEmpty())
            out += QStringLiteral(" limit ") + limit;
        DialectStatement st;
        st.sql = out;
        m_result.statements.push_back(st);
        return true;
    }

    std::vector<Token> m_tokens;
    ProcedureLookup m_isProc;
    DialectResult m_result;
};

// Arguments are ignored. SQLITE_TRANSIENT makes SQLite copy the text, because the buffer is freed
// when this function returns.
void fnGetDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    QByteArray now = SqlNowText().toUtf8();
    sqlite3_result_text(ctx, now.constData(), static_cast<int>(now.size()), SQLITE_TRANSIENT);
}

class SmallSqlDialect : public ISqlDialect
{
public:
    DialectResult translate(const QString &sql, const ProcedureLookup &isProc) const override
    {
        return Translator(sql, isProc).run();
    }

    // Registers getdate as a zero-argument UTF-8 function, so "select getdate()" works in
    // translated SQL.
    bool registerFunctions(sqlite3 *db, QString *error) const override
    {
        int rc = sqlite3_create_function_v2(db, "getdate", 0, SQLITE_UTF8, nullptr, fnGetDate,
                                            nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK && error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        return rc == SQLITE_OK;
    }

    // Columns read straight from a table carry a declared type. Expressions have none, and neither
    // do unrecognised type names, so for those the current row's value is inspected.
    std::vector<ResultColumn> describeColumns(sqlite3_stmt *stmt) const override
    {
        std::vector<ResultColumn> cols;
        const int n = sqlite3_column_count(stmt);
        for (int i = 0; i < n; ++i) {
            ResultColumn c;
            c.name = QString::fromUtf8(sqlite3_column_name(stmt, i));
            const char *decl = sqlite3_column_decltype(stmt, i);
            if (!decl || !DescribeDeclaredType(QString::fromUtf8(decl), c))
                inferFromValue(stmt, i, c);
            cols.push_back(c);
        }
        return cols;
    }

private:
    // Typing follows the storage class of the current value: 5000000000 gives adBigInt with size 8
    // and precision 19, 7 gives adInteger, and NULL or text gives adVarWChar with size 4000.
    static void inferFromValue(sqlite3_stmt *stmt, int i, ResultColumn &c)
    {
        switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER: {
            qint64 v = sqlite3_column_int64(stmt, i);
            bool small = v >= INT32_MIN && v <= INT32_MAX;
            c.type = small ? adInteger : adBigInt;
            c.definedSize = small ? 4 : 8;
            c.precision = small ? 10 : 19;
            break;
        }
        case SQLITE_FLOAT:
            c.type = adDouble;
            c.definedSize = 8;
            c.precision = 15;
            break;
        case SQLITE_BLOB:
            c.type = adLongVarBinary;
            c.definedSize = 2147483647;
            break;
        default:
            c.type = adVarWChar;
            c.definedSize = 4000;
            break;
        }
    }
};

}  // namespace

// Parses a base name with an optional (n), (max) or (p,s) suffix. For example, "nvarchar(50)"
// gives adVarWChar size 50, "decimal(10,2)" gives adNumeric size 19 precision 10 scale 2, and a
// bare "numeric" gets precision 18. A missing or zero length becomes 1. An unknown base returns
// false so the caller infers from the value instead.
bool DescribeDeclaredType(const QString &declType, ResultColumn &c)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*([a-z0-9_ ]+?)\\s*(?:\\(\\s*(max|\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    auto m = re.match(declType);
    if (!m.hasMatch())
        return false;
    const QString base = m.captured(1).toLower();
    const QString a1 = m.captured(2).toLower();
    // "max" converts to 0 through toInt, so isMax must be checked before p1 is used as a length.
    const bool isMax = a1 == QLatin1String("max");
    const int p1 = a1.toInt();
    const int p2 = m.captured(3).toInt();
    auto set = [&c](int type, int size, int precision = 0, int scale = 0) {
        c.type = type;
        c.definedSize = size;
        c.precision = precision;
        c.scale = scale;
    };
    if (base == QLatin1String("int") || base == QLatin1String("integer"))
        set(adInteger, 4, 10);
    else if (base == QLatin1String("bigint"))
        set(adBigInt, 8, 19);
    else if (base == QLatin1String("smallint"))
        set(adSmallInt, 2, 5);
    else if (base == QLatin1String("tinyint"))
        set(adUnsignedTinyInt, 1, 3);
    else if (base == QLatin1String("bit"))
        set(adBoolean, 2);
    else if (base == QLatin1String("float") || base == QLatin1String("real") ||
             base == QLatin1String("double"))
        set(adDouble, 8, 15);
    else if (base == QLatin1String("money") || base == QLatin1String("smallmoney"))
        set(adCurrency, 8, 19, 4);
    else if (base == QLatin1String("numeric") || base == QLatin1String("decimal"))
        set(adNumeric, 19, p1 > 0 ? p1 : 18, p2);
    else if (base == QLatin1String("datetime") || base == QLatin1String("smalldatetime") ||
             base == QLatin1String("date") || base == QLatin1String("datetime2"))
        set(adDBTimeStamp, 16, 23, 3);
    else if (base == QLatin1String("varchar"))
        isMax ? set(adLongVarChar, 2147483647) : set(adVarChar, p1 > 0 ? p1 : 1);
    else if (base == QLatin1String("char"))
        set(adChar, p1 > 0 ? p1 : 1);
    else if (base == QLatin1String("nvarchar"))
        isMax ? set(adLongVarWChar, 1073741823) : set(adVarWChar, p1 > 0 ? p1 : 1);
    else if (base == QLatin1String("nchar"))
        set(adWChar, p1 > 0 ? p1 : 1);
    else if (base == QLatin1String("text"))
        set(adLongVarChar, 2147483647);
    else if (base == QLatin1String("ntext"))
        set(adLongVarWChar, 1073741823);
    else if (base == QLatin1String("varbinary") || base == QLatin1String("binary"))
        isMax ? set(adLongVarBinary, 2147483647) : set(adVarBinary, p1 > 0 ? p1 : 1);
    else if (base == QLatin1String("image") || base == QLatin1String("blob"))
        set(adLongVarBinary, 2147483647);
    else if (base == QLatin1String("uniqueidentifier"))
        set(adGUID, 16);
    else
        return false;
    return true;
}

std::shared_ptr<const ISqlDialect> MakeSmallSqlDialect()
{
    return std::make_shared<SmallSqlDialect>();
}

}  // namespace qel::appserver
