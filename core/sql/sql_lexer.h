#pragma once
// The one reader of SQL text's lexical shape, shared by the template filler, the
// statement splitters, the checks on bare values and the log redactor: where string
// literals ('...' with '' inside), quoted names ([...] with ]] inside, "..." with ""
// inside) and comments ("--" to the line's end, "/* */" nested as SQL Server nests
// them) begin and end. Everything else is words, numbers and single marks.

#include <QString>
#include <QStringView>

enum class SqlTokenKind {
    Space,
    Word,       // letters, digits, "_" and "@", not starting with a digit
    Number,     // digits with an optional fraction
    Literal,    // '...'
    QuotedName, // [...] or "..."
    Comment,    // "--..." or "/*...*/"
    Mark,       // any other single character
};

struct SqlToken {
    SqlTokenKind kind = SqlTokenKind::Mark;
    qsizetype end = 0;  // exclusive
    bool closed = true; // false for a literal, quoted name or block comment cut by the end
};

// The token that starts at i (0 <= i < s.size()).
SqlToken SqlNextToken(QStringView s, qsizetype i);

// End (exclusive) of the literal whose opening quote is at i; s.size() when unclosed.
qsizetype SqlLiteralEnd(QStringView s, qsizetype i, bool *closed = nullptr);
// End of the comment starting at i ("--" or "/*"); s.size() when a block stays open.
qsizetype SqlCommentEnd(QStringView s, qsizetype i, bool *closed = nullptr);
// End of the quoted name whose opening "[" or '"' is at i.
qsizetype SqlQuotedNameEnd(QStringView s, qsizetype i, bool *closed = nullptr);

bool SqlStartsComment(QStringView s, qsizetype i);
// End of the literal, quoted name (also `...`) or comment that starts at i; i when
// none starts there.
qsizetype SqlQuotedEnd(QStringView s, qsizetype i);

// Calls piece(begin, end) for each statement of S ended by delim outside literals,
// quoted names and comments (delimiter included when keepDelim is set).
template <typename F>
void SqlSplitStatements(QStringView S, QStringView delim, bool keepDelim, F piece)
{
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < S.size()) {
        const qsizetype skip = SqlQuotedEnd(S, i);
        if (skip > i) {
            i = skip;
        } else if (S.mid(i).startsWith(delim)) {
            piece(start, keepDelim ? i + delim.size() : i);
            i += delim.size();
            start = i;
        } else {
            ++i;
        }
    }
    piece(start, S.size());
}

// True when S holds nothing but blanks and comments.
bool SqlIsBlankOrComment(QStringView S);
