#include "peers/appserver/schema_statement.h"

#include <QSet>
#include <cctype>

namespace qel::appserver
{

namespace
{

struct Token {
    enum Kind { Word, Name, Text, Mark } kind;
    // A word or a quoted name in lower case and without its quotes; a text without its
    // quotes; a mark's character.
    QByteArray text;
};

bool wordChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

// The tokens of the first statement of sql, as SQLite splits them; comments are dropped.
QList<Token> tokens(const char *sql, int bytes)
{
    QList<Token> out;
    int i = 0;
    const auto more = [&](int at) { return at < bytes && sql[at] != '\0'; };
    // The quoted text from sql[i] on, i then past its closing mark (a doubled mark is one).
    const auto quoted = [&](char close) {
        QByteArray text;
        while (more(++i)) {
            if (sql[i] == close) {
                if (close == ']' || !more(i + 1) || sql[i + 1] != close)
                    break;
                ++i;
            }
            text += sql[i];
        }
        ++i;
        return text;
    };
    while (sql && more(i)) {
        const char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '-' && more(i + 1) && sql[i + 1] == '-') {
            while (more(i) && sql[i] != '\n')
                ++i;
        } else if (c == '/' && more(i + 1) && sql[i + 1] == '*') {
            i += 2;
            while (more(i) && !(sql[i] == '*' && more(i + 1) && sql[i + 1] == '/'))
                ++i;
            i += 2;
        } else if (c == ';') {
            break;
        } else if (c == '\'') {
            out.push_back({Token::Text, quoted('\'')});
        } else if (c == '"' || c == '`' || c == '[') {
            out.push_back({Token::Name, quoted(c == '[' ? ']' : c).toLower()});
        } else if (wordChar(c)) {
            const int start = i;
            while (more(i) && wordChar(sql[i]))
                ++i;
            out.push_back({Token::Word, QByteArray(sql + start, i - start).toLower()});
        } else {
            out.push_back({Token::Mark, QByteArray(1, c)});
            ++i;
        }
    }
    return out;
}

// Words that stand before "(" in an expression without calling a function.
bool operatorWord(const QByteArray &word)
{
    static const QSet<QByteArray> words = {"and",     "or",   "not",    "is",      "in",
                                           "between", "then", "else",   "when",    "case",
                                           "exists",  "cast", "escape", "distinct"};
    return words.contains(word);
}

} // namespace

SchemaStatement ReadSchemaStatement(const char *sql, int bytes)
{
    SchemaStatement st;
    const QList<Token> t = tokens(sql, bytes);
    const auto is = [&](qsizetype k, Token::Kind kind, const char *text) {
        return k < t.size() && t[k].kind == kind && t[k].text == text;
    };
    // SQLite takes a word, a quoted name or a text as a name.
    const auto name = [&](qsizetype k) { return k < t.size() && t[k].kind != Token::Mark; };

    if (is(0, Token::Word, "alter") && is(1, Token::Word, "table")) {
        qsizetype k = 2; // [schema .] table
        if (name(k) && is(k + 1, Token::Mark, ".") && name(k + 2))
            k += 3;
        else if (name(k))
            ++k;
        st.alter = SchemaStatement::Alter::Other;
        if (is(k, Token::Word, "add")) {
            st.alter = SchemaStatement::Alter::Add;
            for (qsizetype j = k + 1; j < t.size(); ++j)
                st.keepsExpression =
                    st.keepsExpression ||
                    (t[j].kind == Token::Word &&
                     (t[j].text == "check" || t[j].text == "as" || t[j].text == "generated"));
        } else if (is(k, Token::Word, "rename") && is(k + 1, Token::Word, "to")) {
            st.alter = SchemaStatement::Alter::RenameTable;
            if (name(k + 2))
                st.renamedTo = t[k + 2].text.toLower();
        } else if (is(k, Token::Word, "rename")) {
            st.alter = SchemaStatement::Alter::RenameColumn;
        } else if (is(k, Token::Word, "drop")) {
            st.alter = SchemaStatement::Alter::DropColumn;
        }
    }

    // DEFAULT ( expression ): a word or quoted name before "(" calls a function, unless it
    // is an operator or the type a CAST names.
    for (qsizetype k = 0; k + 1 < t.size(); ++k) {
        if (!is(k, Token::Word, "default") || !is(k + 1, Token::Mark, "("))
            continue;
        int depth = 0;
        bool typeName = false;
        for (qsizetype j = k + 1; j < t.size(); ++j) {
            const Token &u = t[j];
            if (u.kind == Token::Mark) {
                typeName = false;
                depth += u.text == "(" ? 1 : u.text == ")" ? -1 : 0;
                if (depth == 0) {
                    k = j;
                    break;
                }
                continue;
            }
            if (u.kind == Token::Word && u.text == "as") {
                typeName = true;
                continue;
            }
            if ((u.kind == Token::Word || u.kind == Token::Name) && !typeName &&
                is(j + 1, Token::Mark, "(") && !(u.kind == Token::Word && operatorWord(u.text)))
                st.defaultCalls << u.text;
        }
    }
    return st;
}

} // namespace qel::appserver
