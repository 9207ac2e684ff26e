#include "core/text/qel_resolve.h"

#include "core/text/text_utils.h"
#include "platform/vcl/sysutils.h"

namespace
{

const QString kColon = QStringLiteral("&#colon&");
const QString kComma = QStringLiteral("&#comma&");
const QString kSemi = QStringLiteral("&#semi&");

QString keyMarker(const QString &key)
{
    return QLatin1Char('@') + Trim(key).toLower() + QLatin1Char(':');
}

} // namespace

void TQelResolve::init(const QString &sValue, bool isTran)
{
    m_sInitValue = sValue;
    m_sValue = isTran ? sValue.toLower() : sValue;
    for (const char *seq : {"\\n", "\\t", "\\r"})
        m_sValue.remove(QLatin1String(seq), Qt::CaseInsensitive);
    m_sValue = escape(m_sValue, true);
    m_DataList.Clear();
}

bool TQelResolve::next()
{
    if (m_sValue.isEmpty())
        return false;
    QString record;
    if (strSplit(m_sValue, record, QStringLiteral(";")) == 0) {
        record = m_sValue;
        m_sValue.clear();
    }
    if (record.isEmpty())
        return false;
    m_DataList.Clear();
    QString piece;
    while (strSplit(record, piece, QStringLiteral(",")) > 0)
        addField(piece);
    addField(record);
    return true;
}

void TQelResolve::addField(const QString &piece)
{
    const qsizetype colon = piece.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return;
    QString name = Trim(piece.left(colon));
    if (name.isEmpty() && !FIsTrim)
        name = QStringLiteral(" ");
    m_DataList.setValues(name, deEscape(Trim(piece.mid(colon + 1)), false));
}

QString TQelResolve::getValue(const QString &sName, const QString &defaultV) const
{
    const QString v = m_DataList.Values(sName);
    return v.isEmpty() ? defaultV : v;
}

QString TQelResolve::getValue(int index, const QString &defaultV) const
{
    if (index < 0 || index >= m_DataList.Count())
        return defaultV;
    const QString v = m_DataList.ValueFromIndex(index);
    return v.isEmpty() ? defaultV : v;
}

QString TQelResolve::getName(int index, const QString &defaultV) const
{
    if (index < 0 || index >= m_DataList.Count())
        return defaultV;
    return m_DataList.Names(index);
}

int TQelResolve::getIndexByName(const QString &sName, int defaultV) const
{
    const int i = m_DataList.IndexOfName(sName);
    return i < 0 ? defaultV : i;
}

QString TQelResolve::getQelValue(const QString &str, const QString &key, const QString &defaultV)
{
    const QString marker = keyMarker(key);
    const qsizetype at = str.indexOf(marker);
    if (at < 0)
        return deEscape(defaultV, false);
    const qsizetype from = at + marker.size();
    const qsizetype comma = str.indexOf(QLatin1Char(','), from);
    if (comma <= from)
        return deEscape(defaultV, false);
    return deEscape(str.mid(from, comma - from), false);
}

void TQelResolve::addQelValue(QString &str, const QString &key, const QString &value)
{
    str += keyMarker(key) + escape(value, false) + QLatin1Char(',');
}

void TQelResolve::delQelValue(QString &str, const QString &key)
{
    const QString marker = keyMarker(key);
    const qsizetype at = str.indexOf(marker);
    if (at < 0)
        return;
    const qsizetype comma = str.indexOf(QLatin1Char(','), at + marker.size());
    str = str.left(at) + (comma < 0 ? QString() : str.mid(comma + 1));
}

void TQelResolve::setQelValue(QString &str, const QString &key, const QString &value)
{
    delQelValue(str, key);
    addQelValue(str, key, value);
}

QString TQelResolve::escape(const QString &str, bool isTurn)
{
    QString out = str;
    if (isTurn) {
        out.replace(QLatin1String("\\:"), kColon);
        out.replace(QLatin1String("\\,"), kComma);
        out.replace(QLatin1String("\\;"), kSemi);
    } else {
        out.replace(QLatin1Char(':'), kColon);
        out.replace(QLatin1Char(','), kComma);
        out.replace(QLatin1Char(';'), kSemi);
    }
    return out;
}

QString TQelResolve::deEscape(const QString &str, bool isTurn)
{
    QString out = str;
    out.replace(kColon, isTurn ? QStringLiteral("\\:") : QStringLiteral(":"), Qt::CaseInsensitive);
    out.replace(kComma, isTurn ? QStringLiteral("\\,") : QStringLiteral(","), Qt::CaseInsensitive);
    out.replace(kSemi, isTurn ? QStringLiteral("\\;") : QStringLiteral(";"), Qt::CaseInsensitive);
    return out;
}

void TQelResolve::strReplace(QString &str, const QString &oldPattern, const QString &newPattern)
{
    ReplaceAllText(str, oldPattern, newPattern);
}

int TQelResolve::strSplit(QString &sValue, QString &sSub, const QString &sPlit)
{
    return CutStr(sValue, sSub, sPlit);
}
