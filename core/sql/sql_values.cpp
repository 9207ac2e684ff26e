#include "core/sql/sql_values.h"

namespace
{

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isIdentStart(QChar c)
{
    return c == QLatin1Char('_') || c.isLetter();
}

bool isIdentPart(QChar c)
{
    return c == QLatin1Char('_') || isAsciiDigit(c) || c.isLetter();
}

bool isIdentifierPart(QStringView p)
{
    if (p.size() >= 3 && p.front() == QLatin1Char('[') && p.back() == QLatin1Char(']')) {
        for (QChar c : p.mid(1, p.size() - 2)) {
            if (!isIdentPart(c) && c != QLatin1Char(' '))
                return false;
        }
        return true;
    }
    if (p.isEmpty() || !isIdentStart(p.front()))
        return false;
    for (QChar c : p) {
        if (!isIdentPart(c))
            return false;
    }
    return true;
}

// A quoted literal whose inner quotes are all doubled.
bool isStringLiteral(QStringView v)
{
    if (v.size() < 2 || v.front() != QLatin1Char('\'') || v.back() != QLatin1Char('\''))
        return false;
    const QStringView inner = v.mid(1, v.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner.at(i) == QLatin1Char('\'')) {
            if (i + 1 >= inner.size() || inner.at(i + 1) != QLatin1Char('\''))
                return false;
            ++i;
        }
    }
    return true;
}

// Splits at commas outside quoted literals.
QList<QStringView> splitList(QStringView v)
{
    QList<QStringView> items;
    bool inLiteral = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v.at(i) == QLatin1Char('\''))
            inLiteral = !inLiteral;
        else if (!inLiteral && v.at(i) == QLatin1Char(',')) {
            items.append(v.mid(start, i - start).trimmed());
            start = i + 1;
        }
    }
    items.append(v.mid(start).trimmed());
    return items;
}

} // namespace

bool IsSqlNumber(const QString &v)
{
    qsizetype i = 0;
    if (i < v.size() && (v.at(i) == QLatin1Char('-') || v.at(i) == QLatin1Char('+')))
        ++i;
    qsizetype digits = 0;
    while (i < v.size() && isAsciiDigit(v.at(i))) {
        ++i;
        ++digits;
    }
    if (i < v.size() && v.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < v.size() && isAsciiDigit(v.at(i))) {
            ++i;
            ++digits;
        }
    }
    return digits > 0 && i == v.size();
}

bool IsSqlIdentifier(const QString &v)
{
    if (v.isEmpty())
        return false;
    for (QStringView part : QStringView(v).split(QLatin1Char('.'))) {
        if (!isIdentifierPart(part))
            return false;
    }
    return true;
}

bool IsSqlSafeRawValue(const QString &v)
{
    const QString t = v.trimmed();
    if (t.isEmpty())
        return false;
    if (IsSqlNumber(t) || IsSqlIdentifier(t))
        return true;
    const QList<QStringView> items = splitList(t);
    const bool quoted = items.first().startsWith(QLatin1Char('\''));
    for (QStringView item : items) {
        if (quoted ? !isStringLiteral(item) : !IsSqlNumber(item.toString()))
            return false;
    }
    return true;
}
