#pragma once
// Condition language of the SQL templates, the case-folding text helpers it is built
// on, and the splitters that cut an SQL script into statements.
//
// Conditions: terms "name op literal" joined by " and " / " or ", evaluated strictly
// left to right without precedence. Operators: != <= >= = > < " in" " like".
// "@null" stands for the empty text. Names are resolved through OnGetExprValue.
// Positions are 1-based; 0 means not found.

#include <QString>
#include <QStringList>
#include <functional>

class TQelExpr
{
public:
    // (sender, name) -> value text; the evaluator knows nothing else about values.
    using TOnGetExprValue = std::function<QString(TQelExpr *sender, const QString &name)>;

    TQelExpr() = default;

    TOnGetExprValue OnGetExprValue;

    bool IsEqualParam(const QString &AParam);
    // Splits a condition at " or " / " and " (case ignored or not) and combines the
    // terms' values strictly left to right; fewer than 2 characters is false.
    static bool CombineTerms(const QString &cond, bool ignoreCase,
                             const std::function<bool(const QString &term)> &evalTerm);
    // One term "name op literal".
    bool Equation(const QString &AParam);
    // Applies an operator (blanks around it and case ignored) to a value and a literal.
    static bool Equation(const QString &AL, const QString &AR, const QString &AType);
    // Pattern with wildcard C at the start (ends-with), end (begins-with) or both.
    static bool EquationLike(const QString &AL, const QString &AR, QChar C);
    static bool IsEqual(const QString &A, const QString &B);
    // -1, 0, 1: quoted AR compares as text, otherwise both as numbers.
    static int CompareStr(const QString &AL, const QString &AR, bool caseSensitive);
    // "condition,then,else"; "\," stands for a comma inside a part.
    QString IfExpr(const QString &AParam);
    // Splits "a,b,c" into trimmed items; "\," is a comma inside an item.
    static void ListExpression(const QString &AParam, QStringList &AParamList);

    // Letters a-z are compared without regard to case, nothing else is folded.
    static int PosX(const QString &ASubStr, const QString &AStr, int Offset);
    // Finds LStr from Offset, then RStr behind it: answers the start of the text
    // between them and sets Offset to its length; 0 when either is missing.
    static int PosSubStr(const QString &LStr, const QString &RStr, const QString &S, int &Offset);
    static QString ReplaceX(const QString &AStr, const QString &oldSubstr,
                            const QString &newSubStr);
    // Clears the list; keeps empty pieces between delimiters, none after a final one.
    static void SplitToList(const QString &APlit, const QString &AStr, QStringList &strList,
                            bool isTrim);
    // Leading LF/CR/blanks and trailing characters up to code 32 removed.
    static QString TrimValue(const QString &S);

    // Appends the statements of a script cut at semicolons outside quoted literals;
    // each keeps its semicolon; blank pieces are dropped.
    static void semicolonSql(const QString &S, QStringList &sqlList);
    // Like semicolonSql, honouring "DELIMITER x" lines: statements up to the next
    // delimiter line end at x (without it), and the whole script is read.
    static void SplitMysql(const QString &S, QStringList &sqlList);

private:
    QStringList FStrList;
};
