#include "core/text/token_text.h"

#include "core/text/text_utils.h"
#include "platform/vcl/format.h"
#include "platform/vcl/sysutils.h"

QString TextBeforeToken(const QString &token, const QString &s)
{
    const qsizetype p = token.isEmpty() ? -1 : s.indexOf(token);
    return p < 0 ? s : s.left(p);
}

QString TextAfterToken(const QString &token, const QString &s)
{
    const qsizetype p = token.isEmpty() ? -1 : s.indexOf(token);
    return p < 0 ? QString() : s.mid(p + token.size());
}

QString RemoveLineBreaks(const QString &s)
{
    QString out = s;
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    return out;
}

void EscapeListLineBreaks(TStringList &list, const QString &token)
{
    for (int i = 0; i < list.Count(); ++i) {
        if (list.ValueFromIndex(i).isEmpty())
            continue;
        QString item = list.Strings(i);
        ReplaceAllText(item, QStringLiteral("\r\n"), token);
        ReplaceAllText(item, QStringLiteral("\n"), token);
        list.setStrings(i, item);
    }
}

void UnescapeListLineBreaks(TStringList &list, const QString &token)
{
    if (token.isEmpty())
        return;
    for (int i = 0; i < list.Count(); ++i) {
        if (list.ValueFromIndex(i).isEmpty())
            continue;
        QString item = list.Strings(i);
        item.replace(token, QStringLiteral("\r\n"));
        list.setStrings(i, item);
    }
}

void SplitKeepSpaces(const QString &s, TStringList &list, bool deleteEmpty)
{
    const QString blank = QStringLiteral("^##^");
    QString text = s;
    text.replace(QLatin1Char(' '), blank);
    list.setDelimitedText(text);
    text = list.Text();
    text.replace(blank, QStringLiteral(" "));
    list.setText(text);
    if (deleteEmpty) {
        for (int i = list.Count() - 1; i >= 0; --i)
            if (list.Strings(i).isEmpty())
                list.Delete(i);
    }
}

void AppendWithDelimiter(QString &s, const QString &value, const QString &delimiter)
{
    if (value.isEmpty())
        return;
    if (!s.isEmpty())
        s += delimiter;
    s += value;
}

QString MaskSecretText(const QString &s)
{
    const qsizetype n = s.size();
    switch (n) {
    case 0:
        return QString();
    case 2:
        return s.left(1) + QLatin1Char('*');
    case 11:
        return s.left(3) + QStringLiteral("****") + s.right(4);
    default: {
        const qsizetype keep = n / 3;
        return s.left(keep) + QString(n - 2 * keep, QLatin1Char('*')) + s.right(keep);
    }
    }
}

namespace
{

// A version part: 16 bits, 0 when empty or not a number.
quint16 versionPart(const QString &part)
{
    return static_cast<quint16>(StrToIntDef(part, 0));
}

} // namespace

bool IsVersionAtLeast(const QString &a, const QString &b)
{
    TStringList pa;
    TStringList pb;
    pa.setDelimiter(QLatin1Char('.'));
    pb.setDelimiter(QLatin1Char('.'));
    SplitKeepSpaces(a, pa, false);
    SplitKeepSpaces(b, pb, false);
    if (pa.Count() < 4 || pb.Count() < 4)
        return false;
    for (int i = 0; i < 3; ++i) {
        const quint16 x = versionPart(pa[i]);
        const quint16 y = versionPart(pb[i]);
        if (x != y)
            return x > y;
    }
    return versionPart(pa[3]) >= versionPart(pb[3]);
}

QString FormatDateTimeText(const QString &format, TDateTime value)
{
    return FormatDateTime(format, value);
}

TDateTime TextToDateTime(const QString &s, TDateTime def)
{
    return StrToDateTimeDef(Trim(s), def);
}

QString LogTimePrefix()
{
    return FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), Now()) + QStringLiteral("->");
}
