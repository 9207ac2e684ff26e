#include "core/sql/sql_redact.h"

#include "core/sql/sql_lexer.h"

#include <QList>
#include <algorithm>

namespace
{

const QString kMask = QStringLiteral("'***'");

struct Tok {
    SqlTokenKind kind;
    qsizetype begin;
    qsizetype end;
    bool closed;
};

bool isPinName(const QString &n)
{
    // "pin", "card_pin", "pin_code", "pincode"; not "pinyin" or "spine".
    qsizetype from = 0;
    for (;;) {
        const qsizetype k = n.indexOf(QLatin1String("pin"), from);
        if (k < 0)
            return false;
        const bool startOk = k == 0 || n.at(k - 1) == QLatin1Char('_');
        const QStringView after = QStringView(n).mid(k + 3);
        const bool endOk = after.isEmpty() || after.startsWith(QLatin1Char('_')) ||
                           after.startsWith(QLatin1String("code"));
        if (startOk && endOk)
            return true;
        from = k + 1;
    }
}

bool isSecretNameText(QString name)
{
    name.remove(QLatin1Char('['));
    name.remove(QLatin1Char(']'));
    name.remove(QLatin1Char('"'));
    name = name.trimmed().toLower();
    return name.contains(QLatin1String("pass")) || name.contains(QLatin1String("pwd")) ||
           name.contains(QLatin1String("secret")) || name.contains(QStringLiteral("密码")) ||
           isPinName(name);
}

class Redactor
{
public:
    Redactor(const QString &sql, int nesting) : s(sql), m_nesting(nesting)
    {
        for (qsizetype i = 0; i < s.size();) {
            const SqlToken t = SqlNextToken(s, i);
            if (t.kind != SqlTokenKind::Space && t.kind != SqlTokenKind::Comment)
                toks.append(Tok{t.kind, i, t.end, t.closed});
            if (!t.closed)
                broken = true;
            i = t.end;
        }
        masked.resize(toks.size());
    }

    QString run()
    {
        if (broken)
            return failClosed();
        for (qsizetype k = 0; k < toks.size(); ++k) {
            if (isSecretName(k)) {
                if (!maskAfterName(k))
                    return failClosed();
            } else if (toks.at(k).kind == SqlTokenKind::Literal) {
                maskReversed(k);
            } else if (isWord(k, u"insert")) {
                maskInsert(k);
            }
        }
        struct Cut {
            qsizetype begin, end;
            QString text;
        };
        QList<Cut> cuts;
        for (qsizetype k = 0; k < toks.size(); ++k) {
            QString replacement;
            if (masked.at(k))
                replacement = kMask;
            else if (toks.at(k).kind == SqlTokenKind::Literal && m_nesting < 2)
                replacement = nestedSql(k);
            if (!replacement.isNull())
                cuts.append({toks.at(k).begin, toks.at(k).end, replacement});
        }
        for (const auto &[begin, end] : bare)
            cuts.append({begin, end, QStringLiteral("***")});
        std::sort(cuts.begin(), cuts.end(),
                  [](const Cut &a, const Cut &b) { return a.begin < b.begin; });
        QString out;
        out.reserve(s.size());
        qsizetype pos = 0;
        for (const Cut &c : cuts) {
            if (c.begin < pos)
                continue;
            out += QStringView(s).mid(pos, c.begin - pos);
            out += c.text;
            pos = c.end;
        }
        out += QStringView(s).mid(pos);
        return out;
    }

private:
    const QString s;
    const int m_nesting;
    QList<Tok> toks;
    QList<bool> masked;
    QList<std::pair<qsizetype, qsizetype>> bare; // unquoted values to hide
    bool broken = false;

    QStringView text(qsizetype k) const
    {
        return QStringView(s).mid(toks.at(k).begin, toks.at(k).end - toks.at(k).begin);
    }
    bool isMark(qsizetype k, char c) const
    {
        return k < toks.size() && toks.at(k).kind == SqlTokenKind::Mark &&
               text(k).front() == QLatin1Char(c);
    }
    bool isWord(qsizetype k, QStringView w) const
    {
        return k < toks.size() && toks.at(k).kind == SqlTokenKind::Word &&
               text(k).compare(w, Qt::CaseInsensitive) == 0;
    }
    bool isSecretName(qsizetype k) const
    {
        const SqlTokenKind kind = toks.at(k).kind;
        return (kind == SqlTokenKind::Word || kind == SqlTokenKind::QuotedName) &&
               isSecretNameText(text(k).toString());
    }
    bool isValue(qsizetype k) const
    {
        return k < toks.size() && (toks.at(k).kind == SqlTokenKind::Literal ||
                                   toks.at(k).kind == SqlTokenKind::Number);
    }
    // Index of the value after an "N" prefix or a sign.
    qsizetype valueAt(qsizetype k) const
    {
        if (k + 1 < toks.size() && toks.at(k + 1).kind == SqlTokenKind::Literal &&
            isWord(k, u"n") && toks.at(k).end == toks.at(k + 1).begin)
            return k + 1;
        if ((isMark(k, '-') || isMark(k, '+')) && k + 1 < toks.size() &&
            toks.at(k + 1).kind == SqlTokenKind::Number)
            return k + 1;
        return k;
    }
    // Length of a comparison operator at k (=, <>, !=, like, not like, in, not in).
    qsizetype operatorLength(qsizetype k, bool *list) const
    {
        *list = false;
        if (isMark(k, '='))
            return 1;
        if ((isMark(k, '<') && isMark(k + 1, '>')) || (isMark(k, '!') && isMark(k + 1, '=')))
            return 2;
        qsizetype n = 0;
        if (isWord(k, u"not"))
            n = 1;
        if (isWord(k + n, u"like"))
            return n + 1;
        if (isWord(k + n, u"in") && isMark(k + n + 1, '(')) {
            *list = true;
            return n + 1;
        }
        return 0;
    }

    // name op value / name in (values). False when what follows cannot be read.
    bool maskAfterName(qsizetype k)
    {
        bool list = false;
        const qsizetype n = operatorLength(k + 1, &list);
        if (n == 0)
            return true; // a name in a select list or a column list
        qsizetype v = k + 1 + n;
        if (!list) {
            v = valueAt(v);
            if (v >= toks.size())
                return true;
            if (isValue(v)) {
                masked[v] = true;
                return true;
            }
            return maskBareValue(v);
        }
        int depth = 0;
        for (; v < toks.size(); ++v) {
            if (isMark(v, '('))
                ++depth;
            else if (isMark(v, ')') && --depth == 0)
                return true;
            else if (isValue(v))
                masked[v] = true;
        }
        return true;
    }

    // An unquoted value, as in connect strings ("Password=s3cret;User ID=sa"): the text
    // up to the next ";", ",", ")" or blank. One that holds a call or a literal cannot
    // be read.
    bool maskBareValue(qsizetype v)
    {
        const qsizetype begin = toks.at(v).begin;
        qsizetype end = begin;
        while (end < s.size()) {
            const QChar c = s.at(end);
            if (c == QLatin1Char(';') || c == QLatin1Char(',') || c == QLatin1Char(')') ||
                c.isSpace())
                break;
            if (c == QLatin1Char('(') || c == QLatin1Char('\'') || c == QLatin1Char('"'))
                return false;
            ++end;
        }
        if (end == begin)
            return false;
        bare.append({begin, end});
        return true;
    }

    // 'x' = password
    void maskReversed(qsizetype k)
    {
        bool list = false;
        const qsizetype n = operatorLength(k + 1, &list);
        if (n == 0 || list || isWord(k + 1, u"like") || isWord(k + 1, u"not"))
            return;
        if (k + 1 + n < toks.size() && isSecretName(k + 1 + n))
            masked[k] = true;
    }

    // insert into t(cols) values(...)[,(...)]: values of secret columns.
    void maskInsert(qsizetype k)
    {
        qsizetype i = k + 1;
        if (!isWord(i, u"into"))
            return;
        while (i < toks.size() && !isMark(i, '('))
            ++i;
        QList<bool> secret;
        for (++i; i < toks.size() && !isMark(i, ')'); ++i) {
            if (isMark(i, ','))
                continue;
            const bool isName = toks.at(i).kind == SqlTokenKind::Word ||
                                toks.at(i).kind == SqlTokenKind::QuotedName;
            if (!isName)
                continue;
            // "a.b" is one column: the last part decides.
            if (isMark(i + 1, '.'))
                continue;
            secret.append(isSecretName(i));
        }
        if (!secret.contains(true))
            return;
        ++i;
        if (!isWord(i, u"values"))
            return;
        ++i;
        while (isMark(i, '(')) {
            int depth = 0;
            int col = 0;
            for (; i < toks.size(); ++i) {
                if (isMark(i, '(')) {
                    ++depth;
                } else if (isMark(i, ')')) {
                    if (--depth == 0)
                        break;
                } else if (depth == 1 && isMark(i, ',')) {
                    ++col;
                } else if (col < secret.size() && secret.at(col) && isValue(i)) {
                    masked[i] = true;
                }
            }
            ++i;
            if (!isMark(i, ','))
                break;
            ++i;
        }
    }

    // SQL nested in a literal (exec('... password=''x''')) is redacted as SQL too.
    QString nestedSql(qsizetype k) const
    {
        const QStringView lit = text(k);
        if (!isSecretNameText(lit.toString()))
            return QString();
        QString inner = lit.mid(1, lit.size() - 2).toString();
        inner.replace(QLatin1String("''"), QLatin1String("'"));
        const QString redacted = Redactor(inner, m_nesting + 1).run();
        if (redacted == inner)
            return QString();
        QString quoted = redacted;
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + quoted + QLatin1Char('\'');
    }

    // Everything after the first secret-like name, literals or not, is hidden.
    QString failClosed() const
    {
        const QString lower = s.toLower();
        qsizetype first = -1;
        for (const QString &w :
             {QStringLiteral("pass"), QStringLiteral("pwd"), QStringLiteral("secret"),
              QStringLiteral("pin"), QStringLiteral("密码")}) {
            const qsizetype k = lower.indexOf(w);
            if (k >= 0 && (first < 0 || k < first))
                first = k;
        }
        if (first < 0)
            return s;
        qsizetype end = first;
        while (end < s.size() && (s.at(end).isLetterOrNumber() || s.at(end) == QLatin1Char('_') ||
                                  s.at(end) == QLatin1Char(']')))
            ++end;
        return s.left(end) + QStringLiteral(" ***");
    }
};

QString maskDigests(const QString &sql)
{
    static const QString head = QStringLiteral("pbkdf2$");
    QString out;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype k = sql.indexOf(head, pos, Qt::CaseInsensitive);
        if (k < 0)
            break;
        qsizetype e = k + head.size();
        while (e < sql.size() && isxdigit(sql.at(e).toLatin1()) && sql.at(e).unicode() < 128)
            ++e;
        out += QStringView(sql).mid(pos, k + head.size() - pos);
        out += QStringLiteral("***");
        pos = e;
    }
    if (pos == 0)
        return sql;
    out += QStringView(sql).mid(pos);
    return out;
}

} // namespace

QString RedactSqlSecrets(const QString &sql)
{
    return Redactor(maskDigests(sql), 0).run();
}
