// What the check leaves alone: Chinese texts in Unicode literals, ASCII in Latin-1 ones,
// escapes, and Chinese text beside a Latin-1 literal but outside it.
#pragma once
#include <QString>

inline bool fine(const QString &s, QChar c)
{
    return s == QStringLiteral("住院") || s == u"退款" || s == QLatin1String("ascii") ||
           c == QLatin1Char(';') || s == QLatin1String("\xe4") ||
           s == QLatin1String("a") + QStringLiteral("中") ||
           s == QLatin1String("\"") + QStringLiteral("医生") ||
           c == QLatin1Char('\'') || s == QStringLiteral("病人") || s == "ascii"_L1 ||
           s == QLatin1String("x") + u"出院"; // Latin-1 texts are ASCII: 押金
}
