#include "core/sql/sql_redact.h"

#include <QRegularExpression>
#include <QStringList>

namespace
{

const QString kMask = QStringLiteral("'***'");

bool isSecretName(QString name)
{
    name = name.trimmed();
    name.remove(QLatin1Char('['));
    name.remove(QLatin1Char(']'));
    name = name.section(QLatin1Char('.'), -1).toLower();
    static const QRegularExpression pin(QStringLiteral("(^|_)pin(_|code|$)"));
    return name.contains(QLatin1String("pass")) || name.contains(QLatin1String("pwd")) ||
           name.contains(QLatin1String("secret")) || pin.match(name).hasMatch();
}

// End (exclusive) of the quoted literal that starts at i, or the text's end.
qsizetype literalEnd(const QString &s, qsizetype i)
{
    ++i;
    while (i < s.size()) {
        if (s.at(i) == QLatin1Char('\'')) {
            if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\'')) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return s.size();
}

// Masks the values of secret columns in every "insert into t(cols) values(...)".
QString redactInserts(const QString &sql)
{
    static const QRegularExpression head(
        QStringLiteral("insert\\s+into\\s+[^(]+\\(([^)]*)\\)\\s*values\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype pos = 0;
    auto it = head.globalMatch(sql);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() < pos)
            continue;
        const QStringList cols = m.captured(1).split(QLatin1Char(','));
        out += sql.mid(pos, m.capturedEnd() - pos);
        qsizetype i = m.capturedEnd();
        int col = 0;
        int depth = 0;
        qsizetype valueStart = i;
        auto flushValue = [&](qsizetype end) {
            const QString value = sql.mid(valueStart, end - valueStart);
            if (col < cols.size() && isSecretName(cols.at(col)) &&
                value.contains(QLatin1Char('\''))) {
                qsizetype lead = 0;
                while (lead < value.size() && value.at(lead).isSpace())
                    ++lead;
                out += value.left(lead) + kMask;
            } else
                out += value;
        };
        while (i < sql.size()) {
            const QChar c = sql.at(i);
            if (c == QLatin1Char('\'')) {
                i = literalEnd(sql, i);
                continue;
            }
            if (c == QLatin1Char('('))
                ++depth;
            if (c == QLatin1Char(')') && depth-- == 0)
                break;
            if (c == QLatin1Char(',') && depth == 0) {
                flushValue(i);
                out += c;
                ++col;
                valueStart = i + 1;
            }
            ++i;
        }
        flushValue(i);
        pos = i;
    }
    out += sql.mid(pos);
    return out;
}

} // namespace

QString RedactSqlSecrets(const QString &sql)
{
    static const QRegularExpression digest(QStringLiteral("pbkdf2\\$[0-9a-f]+"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression compare(
        QStringLiteral("([\\w.\\[\\]]+)(\\s*(?:=|<>|!=)\\s*)N?'(?:[^']|'')*'?"));
    QString s = sql;
    s.replace(digest, QStringLiteral("pbkdf2$***"));
    QString out;
    qsizetype pos = 0;
    auto it = compare.globalMatch(s);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!isSecretName(m.captured(1)))
            continue;
        out += s.mid(pos, m.capturedStart() - pos);
        out += m.captured(1) + m.captured(2) + kMask;
        pos = m.capturedEnd();
    }
    out += s.mid(pos);
    return redactInserts(out);
}
