#pragma once
// Typed texts that try to change a statement: quotes, comment markers, ";", section,
// placeholder and block markers, identifiers and keywords, lists, very long text, NUL
// and Chinese.

#include <QString>
#include <QStringList>

namespace qeltest
{

inline QStringList hostileSqlValues()
{
    return {
        QStringLiteral("x' or 1=1 --"),
        QStringLiteral("1 or 1=1"),
        QStringLiteral("'; drop table t_f; --"),
        QStringLiteral("a;b"),
        QStringLiteral("*/ or 1=1 /*"),
        QStringLiteral("/* x"),
        QStringLiteral("x[sort#(select max(id) from t_f)#sort]"),
        QStringLiteral("x#filter] or 1=1 [filter#"),
        QStringLiteral("[tables#t_f#tables][fields#id#fields][group#id having 1=1#group]"),
        QStringLiteral("$name$"),
        QStringLiteral("#kind#"),
        QStringLiteral("[str#"),
        QStringLiteral("#str]' --"),
        QStringLiteral("id"),
        QStringLiteral("null"),
        QStringLiteral("select"),
        QStringLiteral("1, 99"),
        QStringLiteral("(0,1,2,6,7)"),
        QStringLiteral("'a','b'"),
        QStringLiteral("O'Neil"),
        QStringLiteral("[it's]"),
        QStringLiteral("\"q\""),
        QStringLiteral("a\nb"),
        QStringLiteral("\\'"),
        QStringLiteral("N'x'"),
        QStringLiteral("张三'--"),
        QString(100000, QLatin1Char('x')) + QStringLiteral("'"),
        QString::fromUtf8("a\0b", 3),
    };
}

} // namespace qeltest
