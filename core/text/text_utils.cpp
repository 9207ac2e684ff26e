#include "core/text/text_utils.h"

#include "platform/vcl/format.h"
#include "platform/vcl/sysutils.h"

#include <QDebug>
#include <QMutex>
#include <QObject>
#include <algorithm>
#include <cmath>
#include <climits>

namespace
{

// 1-based position of sub in s from offset; 0 when absent, when sub is empty or when
// offset lies outside s (the original's PosEx).
qint64 posEx(const QString &sub, const QString &s, qint64 offset)
{
    if (sub.isEmpty() || offset < 1 || offset > s.size())
        return 0;
    return s.indexOf(sub, offset - 1) + 1;
}

} // namespace

int CutStr(QString &text, QString &head, const QString &delimiter)
{
    head.clear();
    const int p = static_cast<int>(posEx(delimiter, text, 1));
    if (p == 0)
        return 0;
    head = text.left(p - 1);
    text.remove(0, p - 1 + delimiter.size());
    return p;
}

void StrSplitToList(const QString &source, const QString &delimiter, TStringList &list, bool trim)
{
    list.Clear();
    if (source.isEmpty())
        return;
    qsizetype from = 0;
    while (from < source.size()) {
        const qsizetype p = delimiter.isEmpty() ? -1 : source.indexOf(delimiter, from);
        const QString piece = p < 0 ? source.mid(from) : source.mid(from, p - from);
        list.Add(trim ? Trim(piece) : piece);
        if (p < 0)
            break;
        from = p + delimiter.size();
    }
}

QString SqlQuoted(const QString &text, bool wrap)
{
    if (wrap)
        return QuotedStr(text);
    QString doubled = text;
    return doubled.replace(QLatin1Char('\''), QLatin1String("''"));
}

void ReplaceAllText(QString &text, const QString &oldText, const QString &newText)
{
    if (oldText.isEmpty())
        return;
    text.replace(oldText, newText, Qt::CaseInsensitive);
}

bool FormExists(const QObject *form)
{
    return form != nullptr && !form->objectName().isEmpty();
}

QString FloatToFixedStr(double value, int digits)
{
    QString text =
        QString::number(value + std::copysign(1e-12, value), 'f', std::clamp(digits, 0, 18));
    // A negative value that rounds to zero (or -0.0 itself) is zero, without a sign.
    if (text.startsWith(QLatin1Char('-')) && text.toDouble() == 0)
        text.remove(0, 1);
    return text;
}

QString DateTimeToStrEx(TDateTime value, bool dateOnly)
{
    return FormatDateTime(
        dateOnly ? QStringLiteral("yyyy-mm-dd") : QStringLiteral("yyyy-mm-dd hh:nn:ss"), value);
}

int AddUniqueStr(TStringList &list, const QString &text, bool force)
{
    const int found = list.IndexOf(text);
    if (found < 0 || force)
        list.Add(text);
    return found;
}

int CountSubStr(const QString &sub, const QString &text, bool ignoreCase)
{
    if (sub.isEmpty())
        return 0;
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    int count = 0;
    for (qsizetype p = text.indexOf(sub, 0, cs); p >= 0; p = text.indexOf(sub, p + 1, cs))
        ++count;
    return count;
}

QString GetStrBetweenNext(const QString &startMark, const QString &endMark, const QString &source,
                          bool ignoreCase, int &position)
{
    const QString start = ignoreCase ? startMark.toLower() : startMark;
    const QString end = ignoreCase ? endMark.toLower() : endMark;
    const QString src = ignoreCase ? source.toLower() : source;
    const qint64 a = start.isEmpty() ? position : posEx(start, src, position);
    if (a < 1) {
        position = INT_MAX;
        return QString();
    }
    const qint64 b = end.isEmpty() ? src.size() + 1 : posEx(end, src, a + 1);
    if (b < 1) {
        position = INT_MAX;
        return QString();
    }
    position = static_cast<int>(b);
    const qint64 from = a + start.size();
    if (from > b - 1)
        return QString();
    return src.mid(from - 1, b - from);
}

QString GetStrBetween(const QString &startMark, const QString &endMark, const QString &source,
                      bool ignoreCase, int startPosition)
{
    int position = startPosition;
    return GetStrBetweenNext(startMark, endMark, source, ignoreCase, position);
}

int LocateStrBetween(const QString &startMark, const QString &endMark, const QString &source,
                     int &position)
{
    const qint64 a = posEx(startMark, source, position);
    if (a == 0)
        return 0;
    position = static_cast<int>(a + startMark.size());
    const qint64 b = posEx(endMark, source, position);
    if (b == 0)
        return 0;
    const int start = position;
    position = static_cast<int>(b - start);
    return start;
}
