#pragma once
// TqelMap: an insertion-ordered map from text keys to a text value and an opaque
// pointer-sized item. Keys are trimmed and lower-cased, may repeat (a lookup finds the
// first), and can be searched with the patterns "abc", "abc*", "*abc" and "*abc*".
// The map never frees its items: whoever puts an object in frees it.

#include <QHash>
#include <QString>
#include <vector>

enum TqelMatchType : unsigned char { qelFullMatch, qelLeftMatch, qelRightMatch, qelFuzzyMatch };

class TqelMap
{
public:
    TqelMap() = default;
    TqelMap(const TqelMap &) = delete;
    TqelMap &operator=(const TqelMap &) = delete;

    // Appends without looking for an existing key; answers the index.
    int Add(const QString &sKey, const QString &value = QString(), void *item = nullptr);
    // Inserts at index (0..count); -1 and nothing inserted otherwise.
    int Insert(const QString &sKey, const QString &value, void *item, int index);
    // Sets value and item of the key's first entry, appending one when missing.
    int setValue(const QString &sKey, const QString &value, void *item = nullptr);
    int setItem(const QString &sKey, void *item) { return setValue(sKey, QString(), item); }

    // Every operation taking a key moves the cursor to the entry found (-1 when
    // missing). An empty key searches nothing and means the entry under the cursor.
    void *getItem(const QString &sKey, QString &sValue) const;
    void *getItem(int index, QString &sValue) const;
    void *getPointer(const QString &sKey) const;
    QString getValue(const QString &sKey, const QString &def = QString()) const;
    QString getValue(int index, const QString &def = QString()) const;
    QString getKeyName(int index, const QString &def = QString()) const;
    // All keys joined with ",".
    QString GetKeyNameS() const;

    void qelDelete(const QString &sKey);
    void qelDelete(int index);
    // An empty key deletes everything; otherwise every entry whose key contains the
    // lower-cased sKey ("obj_" deletes "obj_dm" and "x_obj_y").
    void Clear(const QString &sKey = QString());
    // Empties every value; keys and items stay.
    void ClearValue();

    int getCount() const { return static_cast<int>(m_entries.size()); }
    int getIndex() const { return m_iIndex; }

    // Pattern search over the keys: "abc" whole key, "abc*" prefix, "*abc" suffix,
    // "*abc*" anywhere. FindNext walks the matches in entry order; false (cursor -1)
    // when none is left.
    void SetFindParam(const QString &sFindValue);
    bool FindNext();
    TqelMatchType matchType() const { return m_iMatchType; }

private:
    struct Entry {
        QString key;
        QString value;
        void *item = nullptr;
    };

    int findKey(const QString &sKey) const;
    bool matches(const QString &key) const;
    void keysChanged() { m_indexValid = false; }

    QString m_sFindValue;
    TqelMatchType m_iMatchType = qelFullMatch;
    std::vector<Entry> m_entries;
    // The cursor moves on lookups, which are otherwise read-only.
    mutable int m_iIndex = -1;
    // First index of each key, rebuilt after inserts and deletes.
    mutable QHash<QString, int> m_firstIndex;
    mutable bool m_indexValid = true;
};

// A list of 32-bit integers.
class TQelIntList
{
public:
    void Add(int value) { m_items.push_back(value); }
    // Out-of-range indexes are clamped to the ends.
    void Insert(int index, int value);
    int IndexOf(int value) const;
    // Removes the first occurrence; answers its index, -1 when absent.
    int Remove(int value);
    void Delete(int index);
    void Clear() { m_items.clear(); }
    int Count() const { return static_cast<int>(m_items.size()); }
    // 0 for an empty list or an index out of range.
    int First() const { return m_items.empty() ? 0 : m_items.front(); }
    int Last() const { return m_items.empty() ? 0 : m_items.back(); }
    int Items(int index) const;
    int operator[](int index) const { return Items(index); }

private:
    std::vector<int> m_items;
};
