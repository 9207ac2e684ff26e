/*
 * Formats a date value through a pattern of SQL-style tokens and registers that formatter as the
 * two-argument function f_getDateCode.
 */
#include "peers/appserver/procedures/date_code_function.h"

#include "peers/appserver/procedure_registry.h"

#include <QDateTime>

namespace qel::appserver
{

QVariant DateCode(const QVariant &format, const QVariant &date)
{
    if (date.isNull() || format.isNull())
        return QVariant();
    QString text = date.toString().trimmed();
    // Replacing the "T" lets ISO-style text with a "T" separator read through the same formats.
    text.replace(u'T', u' ');
    QDateTime when;
    // The formats are tried from the longest to the shortest, and the loop stops at the first one
    // that reads the text.
    for (const char *f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
        when = QDateTime::fromString(text, QLatin1String(f));
        if (when.isValid())
            break;
    }
    if (!when.isValid())
        return QVariant();
    // "mm" means month and "mi" means minutes here. At each position the tokens are matched
    // case-insensitively in table order, so the pattern "hhmi" at 9:05 gives "0905".
    static const struct {
        const char *token;
        const char *qt;
    } tokens[] = {{"yyyy", "yyyy"}, {"mm", "MM"}, {"dd", "dd"},
                  {"hh", "HH"},     {"mi", "mm"}, {"ss", "ss"}};
    const QString f = format.toString();
    QString out;
    for (qsizetype i = 0; i < f.size();) {
        bool matched = false;
        for (const auto &t : tokens) {
            const QLatin1String token(t.token);
            if (f.mid(i, token.size()).compare(token, Qt::CaseInsensitive) == 0) {
                out += when.toString(QLatin1String(t.qt));
                i += token.size();
                matched = true;
                break;
            }
        }
        // A character that starts no token is copied as it is, one character at a time.
        if (!matched)
            out += f.at(i++);
    }
    return out;
}

void RegisterDateCodeFunction(ProcedureRegistry &registry)
{
    registry.addFunction(QStringLiteral("f_getDateCode"), 2, [](const QVariantList &args) {
        return DateCode(args.value(0), args.value(1));
    });
}

} // namespace qel::appserver
