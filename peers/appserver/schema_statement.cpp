#include "peers/appserver/schema_statement.h"

#include <cctype>

namespace qel::appserver
{

namespace
{

// A token as it stands in the text: a word's or a mark's characters, a quoted token's inside
// (its closing mark still doubled where it was).
struct Token {
    enum Kind { Word, Name, Text, Mark, End } kind = End;
    const char *at = nullptr;
    int size = 0;
    char close = 0; // a quoted token's closing mark
};

bool wordChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

// The tokens of the first statement of sql, as SQLite splits them, one at a time; comments
// are skipped. Every character is looked at once.
class Tokens
{
public:
    Tokens(const char *sql, int bytes) : m_sql(sql), m_bytes(sql ? bytes : 0) {}

    Token next()
    {
        while (!m_ended && more(m_i)) {
            const char c = m_sql[m_i];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++m_i;
            } else if (c == '-' && more(m_i + 1) && m_sql[m_i + 1] == '-') {
                while (more(m_i) && m_sql[m_i] != '\n')
                    ++m_i;
            } else if (c == '/' && more(m_i + 1) && m_sql[m_i + 1] == '*') {
                m_i += 2;
                while (more(m_i) && !(m_sql[m_i] == '*' && more(m_i + 1) && m_sql[m_i + 1] == '/'))
                    ++m_i;
                m_i += 2;
            } else if (c == ';') {
                m_ended = true;
            } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
                // Up to its closing mark (a doubled one stands for itself), or the end.
                const char close = c == '[' ? ']' : c;
                const int from = m_i + 1;
                while (more(++m_i)) {
                    if (m_sql[m_i] == close) {
                        if (close == ']' || !more(m_i + 1) || m_sql[m_i + 1] != close)
                            break;
                        ++m_i;
                    }
                }
                const Token t{c == '\'' ? Token::Text : Token::Name, m_sql + from, m_i - from,
                              close};
                ++m_i;
                return t;
            } else if (wordChar(c)) {
                const int from = m_i;
                while (more(m_i) && wordChar(m_sql[m_i]))
                    ++m_i;
                return {Token::Word, m_sql + from, m_i - from};
            } else {
                return {Token::Mark, m_sql + m_i++, 1};
            }
        }
        return {};
    }

private:
    bool more(int at) const { return at < m_bytes && m_sql[at] != '\0'; }

    const char *m_sql;
    int m_bytes;
    int m_i = 0;
    bool m_ended = false;
};

// A word equal to the lower-case ASCII word of n letters, ignoring case.
bool isWord(const Token &t, const char *word, int n)
{
    if (t.kind != Token::Word || t.size != n)
        return false;
    for (int i = 0; i < n; ++i) {
        char c = t.at[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
        if (c != word[i])
            return false;
    }
    return true;
}

template <size_t N> bool isWord(const Token &t, const char (&word)[N])
{
    return isWord(t, word, int(N - 1));
}

bool isMark(const Token &t, char mark)
{
    return t.kind == Token::Mark && t.at[0] == mark;
}

// SQLite takes a word, a quoted name or a text as a name.
bool isName(const Token &t)
{
    return t.kind == Token::Word || t.kind == Token::Name || t.kind == Token::Text;
}

// A word or a quoted name in lower case and without its quotes, a text without its quotes,
// written over `text` (whose room is kept from one token to the next).
void readText(const Token &t, QByteArray &text)
{
    text.resize(t.size);
    char *out = text.data();
    for (int i = 0; i < t.size; ++i) {
        char c = t.at[i];
        if (t.close && c == t.close)
            ++i; // doubled
        if (t.kind != Token::Text && c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
        *out++ = c;
    }
    text.truncate(out - text.data());
}

// Words that stand before "(" in an expression without calling a function.
bool operatorWord(const Token &t)
{
    static const struct {
        const char *word;
        int size;
    } words[] = {{"and", 3},     {"or", 2},   {"not", 3},    {"is", 2},      {"in", 2},
                 {"between", 7}, {"then", 4}, {"else", 4},   {"when", 4},    {"case", 4},
                 {"exists", 6},  {"cast", 4}, {"escape", 6}, {"distinct", 8}};
    for (const auto &w : words)
        if (isWord(t, w.word, w.size))
            return true;
    return false;
}

} // namespace

SchemaStatement ReadSchemaStatement(const char *sql, int bytes)
{
    SchemaStatement st;
    Tokens tokens(sql, bytes);
    // The head of an ALTER TABLE: alter table [schema .] table, then its action and two more.
    constexpr int kHead = 8;
    Token head[kHead];
    int heads = 0;
    while (heads < kHead && (head[heads] = tokens.next()).kind != Token::End)
        ++heads;
    const auto at = [&](int k) { return k < heads ? head[k] : Token(); };

    int addAt = -1; // ADD: where it stands
    if (isWord(at(0), "alter") && isWord(at(1), "table")) {
        int k = 2;
        if (isName(at(k)) && isMark(at(k + 1), '.') && isName(at(k + 2)))
            k += 3;
        else if (isName(at(k)))
            ++k;
        st.alter = SchemaStatement::Alter::Other;
        if (isWord(at(k), "add")) {
            st.alter = SchemaStatement::Alter::Add;
            addAt = k;
        } else if (isWord(at(k), "rename") && isWord(at(k + 1), "to")) {
            st.alter = SchemaStatement::Alter::RenameTable;
            if (isName(at(k + 2))) {
                readText(at(k + 2), st.renamedTo);
                st.renamedTo = st.renamedTo.toLower();
            }
        } else if (isWord(at(k), "rename")) {
            st.alter = SchemaStatement::Alter::RenameColumn;
        } else if (isWord(at(k), "drop")) {
            st.alter = SchemaStatement::Alter::DropColumn;
        }
    }

    // One pass over the tokens. ADD: a CHECK or a computed column after it. DEFAULT
    // ( expression ), up to its closing bracket or the end: a word or quoted name before "("
    // calls a function, unless it is an operator or the type a CAST names. A DEFAULT inside
    // another's expression is read as part of it.
    bool inDefault = false;
    int depth = 0;
    bool typeName = false;
    bool callable = false; // the last token, followed by "(", calls a function
    Token last;
    QByteArray name;
    for (int j = 0;; ++j) {
        const Token u = j < heads ? head[j] : tokens.next();
        if (u.kind == Token::End)
            break;
        ++st.tokens;
        if (addAt >= 0 && j > addAt &&
            (isWord(u, "check") || isWord(u, "as") || isWord(u, "generated")))
            st.keepsExpression = true;
        if (!inDefault) {
            if (isMark(u, '(') && isWord(last, "default")) {
                inDefault = true;
                depth = 1;
                typeName = false;
                callable = false;
            }
        } else if (u.kind == Token::Mark) {
            if (isMark(u, '(') && callable) {
                readText(last, name);
                if (!st.defaultCalls.contains(name))
                    st.defaultCalls.insert(name);
            }
            callable = false;
            typeName = false;
            depth += isMark(u, '(') ? 1 : isMark(u, ')') ? -1 : 0;
            inDefault = depth != 0;
        } else if (isWord(u, "as")) {
            typeName = true;
            callable = false;
        } else {
            callable =
                (u.kind == Token::Word || u.kind == Token::Name) && !typeName && !operatorWord(u);
        }
        last = u;
    }
    return st;
}

bool MayDefineTable(const char *sql, int bytes)
{
    const Token first = Tokens(sql, bytes).next();
    return isWord(first, "create") || isWord(first, "alter");
}

} // namespace qel::appserver
