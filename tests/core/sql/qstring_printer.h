#pragma once
// Prints QStrings as text in failure messages, so a check shows the first difference.
#include <QString>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
