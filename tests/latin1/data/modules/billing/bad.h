// Latin-1 literals holding UTF-8 text: each one is named by the check.
#pragma once
#include <QString>

inline bool bad(const QString &s, QChar c)
{
    return s == QLatin1String("住院") || s == QLatin1StringView("退款") ||
           c == QLatin1Char('中') || s == QLatin1String(
                                             "所有医生") ||
           s == QLatin1String("abc" "病人") || s == QString::fromLatin1("出院") ||
           s == QLatin1String{"押金"} || s == "收款"_L1;
}
