#pragma once
// Tokens of SQL Server text. Words may touch numbers and brackets without a blank
// ("0left join", "isnull(x,0)inamt"), as composed SQL often has them; comments are
// dropped; a line holding only `go` becomes a batch separator.

#include <QString>
#include <cstddef>
#include <vector>

namespace qel::sqldialect
{

struct Token {
    enum Kind {
        Word,     // identifier or keyword, letters of any script, digits, _, #, $, @ inside;
                  // a digit of another script is a word character, never a number
        QuotedId, // [name] or "name"; text holds the name without quotes
        String,   // 'text'; text holds the value with quotes undoubled
        NString,  // N'text'
        Number,   // 12, 1.5, .5, 1e3, in ASCII digits
        Binary,   // 0x1f; text holds the hex digits
        Variable, // @name; text holds the name without @
        Op,       // operator or punctuation: ( ) , . ; = < > <= >= <> != !< !> + - * / % & | ^ ~
        Go,       // batch separator line
        End,
    };
    enum Flag : unsigned char {
        StartsStatement = 1, // select, insert, update, exec, if, begin, end ...
        Reserved = 2,        // never an alias: from, where, join, on, and ...
    };
    Kind kind = End;
    unsigned char flags = 0; // Flag bits of a keyword Word
    QString text;
    int pos = 0; // offset in the source, for error texts
    // A Word of at most 8 ASCII characters lower-cased, or an Op, packed one character a
    // byte (see pack()); 0 otherwise. Keywords compare in one step, folded once.
    quint64 folded = 0;

    [[gnu::always_inline]] static constexpr quint64 pack(const char *word, size_t n)
    {
        quint64 key = 0;
        for (size_t i = 0; i < n; ++i)
            key |= quint64(static_cast<unsigned char>(word[i])) << (8 * i);
        return key;
    }

    // Word equal to the lower-case ASCII word, ignoring case.
    // Inlined, so the literal's key is a constant of the caller.
    template <size_t N> [[gnu::always_inline]] bool is(const char (&word)[N]) const
    {
        if constexpr (N - 1 <= 8)
            return kind == Word && folded == pack(word, N - 1);
        else
            return kind == Word && text.size() == qsizetype(N - 1) && isWord(word);
    }
    // is() for a word known only at run time.
    bool isWord(const char *word) const
    {
        if (kind != Word)
            return false;
        const QChar *p = text.constData();
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            ushort u = p[i].unicode();
            if (u >= 'A' && u <= 'Z')
                u += 32;
            if (!word[i] || u != static_cast<unsigned char>(word[i]))
                return false;
        }
        return word[n] == 0;
    }
    template <size_t N> [[gnu::always_inline]] bool isOp(const char (&op)[N]) const
    {
        static_assert(N == 2 || N == 3, "operators have one or two characters");
        return kind == Op && folded == pack(op, N - 1);
    }
    // isOp() for an operator known only at run time.
    bool isOpText(const char *op) const
    {
        if (kind != Op || !op[0])
            return false;
        return !op[1] ? folded == pack(op, 1) : !op[2] && folded == pack(op, 2);
    }
};

struct TokenizeResult {
    bool ok = false;
    QString error;
    std::vector<Token> tokens; // ends with one End token
};

TokenizeResult tokenize(const QString &sql);

// A literal of a text: kind String, NString or Number; [start, end) spans the value as
// written (inside the quotes for texts, quotes still doubled).
struct LiteralSpan {
    Token::Kind kind;
    int start;
    int end;
};

// The statement's shape: its text with every literal replaced by a mark of its kind
// (numbers keep their type class: integer, bigint, decimal digits and scale, float),
// and the literals in order. Texts of one shape tokenize alike apart from the literals'
// values. False for texts that cannot be keyed so (unterminated literals, characters of
// the private-use area).
bool literalShape(const QString &sql, QString *key, std::vector<LiteralSpan> *literals);

// "line L, column C" of a source offset, for error texts.
QString describePosition(const QString &sql, int pos);

} // namespace qel::sqldialect
