#include "core/text/qel_map.h"

#include "platform/vcl/sysutils.h"

#include <QStringList>
#include <algorithm>

namespace
{

QString normKey(const QString &key)
{
    return Trim(key).toLower();
}

} // namespace

int TqelMap::Add(const QString &sKey, const QString &value, void *item)
{
    const QString key = normKey(sKey);
    const int index = getCount();
    m_entries.push_back({key, value, item});
    if (m_indexValid && !m_firstIndex.contains(key))
        m_firstIndex.insert(key, index);
    return index;
}

int TqelMap::Insert(const QString &sKey, const QString &value, void *item, int index)
{
    if (index < 0 || index > getCount())
        return -1;
    if (index == getCount())
        return Add(sKey, value, item);
    m_entries.insert(m_entries.begin() + index, Entry{normKey(sKey), value, item});
    if (m_iIndex >= index)
        ++m_iIndex;
    keysChanged();
    return index;
}

int TqelMap::findKey(const QString &sKey) const
{
    if (sKey.isEmpty())
        return m_iIndex;
    if (!m_indexValid) {
        m_firstIndex.clear();
        for (int i = getCount() - 1; i >= 0; --i)
            m_firstIndex.insert(m_entries[i].key, i);
        m_indexValid = true;
    }
    m_iIndex = m_firstIndex.value(normKey(sKey), -1);
    return m_iIndex;
}

int TqelMap::setValue(const QString &sKey, const QString &value, void *item)
{
    int i = findKey(sKey);
    if (i < 0 || i >= getCount())
        i = Add(sKey);
    m_entries[i].value = value;
    m_entries[i].item = item;
    return i;
}

void *TqelMap::getItem(const QString &sKey, QString &sValue) const
{
    return getItem(findKey(sKey), sValue);
}

void *TqelMap::getItem(int index, QString &sValue) const
{
    if (index < 0 || index >= getCount()) {
        sValue.clear();
        return nullptr;
    }
    sValue = m_entries[index].value;
    return m_entries[index].item;
}

void *TqelMap::getPointer(const QString &sKey) const
{
    QString ignored;
    return getItem(sKey, ignored);
}

QString TqelMap::getValue(const QString &sKey, const QString &def) const
{
    return getValue(findKey(sKey), def);
}

QString TqelMap::getValue(int index, const QString &def) const
{
    if (index < 0 || index >= getCount() || m_entries[index].value.isEmpty())
        return def;
    return m_entries[index].value;
}

QString TqelMap::getKeyName(int index, const QString &def) const
{
    if (index < 0 || index >= getCount())
        return def;
    return m_entries[index].key;
}

QString TqelMap::GetKeyNameS() const
{
    QStringList keys;
    keys.reserve(getCount());
    for (const Entry &e : m_entries)
        keys << e.key;
    return keys.join(QLatin1Char(','));
}

void TqelMap::qelDelete(const QString &sKey)
{
    qelDelete(findKey(sKey));
}

void TqelMap::qelDelete(int index)
{
    if (index < 0 || index >= getCount())
        return;
    m_entries.erase(m_entries.begin() + index);
    // Keep the cursor on the entry it pointed at.
    if (m_iIndex == index)
        m_iIndex = -1;
    else if (m_iIndex > index)
        --m_iIndex;
    keysChanged();
}

void TqelMap::Clear(const QString &sKey)
{
    m_iIndex = -1;
    if (sKey.isEmpty()) {
        m_entries.clear();
    } else {
        const QString part = sKey.toLower();
        std::erase_if(m_entries, [&](const Entry &e) { return e.key.contains(part); });
    }
    keysChanged();
}

void TqelMap::ClearValue()
{
    for (Entry &e : m_entries)
        e.value.clear();
}

void TqelMap::SetFindParam(const QString &sFindValue)
{
    m_iIndex = -1;
    m_iMatchType = qelFullMatch;
    QString pattern = sFindValue;
    if (pattern.startsWith(QLatin1Char('*'))) {
        m_iMatchType = qelRightMatch;
        pattern.remove(0, 1);
    }
    if (pattern.endsWith(QLatin1Char('*'))) {
        m_iMatchType = m_iMatchType == qelRightMatch ? qelFuzzyMatch : qelLeftMatch;
        pattern.chop(1);
    }
    m_sFindValue = normKey(pattern);
}

bool TqelMap::matches(const QString &key) const
{
    switch (m_iMatchType) {
    case qelFullMatch:
        return key == m_sFindValue;
    case qelLeftMatch:
        return key.startsWith(m_sFindValue);
    case qelRightMatch:
        return key.endsWith(m_sFindValue);
    case qelFuzzyMatch:
        return key.contains(m_sFindValue);
    }
    return false;
}

bool TqelMap::FindNext()
{
    for (int i = m_iIndex + 1; i < getCount(); ++i) {
        if (matches(m_entries[i].key)) {
            m_iIndex = i;
            return true;
        }
    }
    m_iIndex = -1;
    return false;
}

void TQelIntList::Insert(int index, int value)
{
    const int at = std::clamp(index, 0, Count());
    m_items.insert(m_items.begin() + at, value);
}

int TQelIntList::IndexOf(int value) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), value);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

int TQelIntList::Remove(int value)
{
    const int i = IndexOf(value);
    if (i >= 0)
        m_items.erase(m_items.begin() + i);
    return i;
}

void TQelIntList::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

int TQelIntList::Items(int index) const
{
    return index >= 0 && index < Count() ? m_items[index] : 0;
}
