#pragma once
// Tests for values that may be written into SQL text without quoting: none of them
// can close a literal, start a comment or add a clause.

#include <QString>

// Optional sign, digits, optional fraction ("-12", "3.50", ".5"); no exponent.
bool IsSqlNumber(const QString &v);
// Letters, digits and "_" starting with a letter or "_", parts joined by "."
// ("t_a", "a.f_Name", "dbo.t_x"); a part may be bracketed ("[order]").
bool IsSqlIdentifier(const QString &v);
// A value safe to substitute raw: a number, a comma list of numbers, a comma list of
// well-formed quoted string literals ('a','b''c'), or an identifier. Blanks around
// list items are allowed.
bool IsSqlSafeRawValue(const QString &v);
