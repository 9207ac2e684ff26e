#pragma once
// Token kinds of an SQL text, written apart from the code under test: literals,
// words, numbers, comments and single marks. A value that changes the shape of a
// statement turns a literal into words, or adds marks or comments.

#include <QString>
#include <QStringList>

inline QStringList sqlShape(const QString &sql)
{
    QStringList kinds;
    qsizetype i = 0;
    auto wordChar = [](QChar c) {
        return c.isLetterOrNumber() || c == '_' || c == '$' || c == '#';
    };
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            ++i;
            while (i < sql.size()) {
                if (sql.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
            kinds << "literal";
        } else if (QStringView(sql).mid(i).startsWith(u"--")) {
            while (i < sql.size() && sql.at(i) != QLatin1Char('\n'))
                ++i;
            kinds << "comment";
        } else if (QStringView(sql).mid(i).startsWith(u"/*")) {
            const qsizetype e = sql.indexOf("*/", i + 2);
            i = e < 0 ? sql.size() : e + 2;
            kinds << "comment";
        } else if (c.isDigit()) {
            while (i < sql.size() && (sql.at(i).isDigit() || sql.at(i) == '.'))
                ++i;
            kinds << "number";
        } else if (wordChar(c)) {
            while (i < sql.size() && (wordChar(sql.at(i)) || sql.at(i) == '.'))
                ++i;
            kinds << "word";
        } else {
            kinds << QString(c);
            ++i;
        }
    }
    return kinds;
}
