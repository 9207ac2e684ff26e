#pragma once
// Undo/redo snapshots (TkivStreamStack) and pools of named streams and pointer lists
// created on first use (TQelStreamPool, TQelListPool). Main thread only.

#include "platform/vcl/memory_stream.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// A fixed number of snapshot slots. A full stack drops its oldest snapshot on push;
// a push does not clear the slots after it, so redo can still reach them.
class TkivStreamStack : public QObject
{
public:
    using TNotifyEvent = std::function<void(QObject *sender)>;

    explicit TkivStreamStack(QObject *owner = nullptr);
    ~TkivStreamStack() override;

    int QelStackSize() const { return static_cast<int>(FStackData.size()); }
    // Adds or removes slots at the end, then empties the stack (also when unchanged).
    void setQelStackSize(quint16 size);
    void ClearStack();
    int StackCurr() const { return FStackCurr; }

    bool GetPushStack(int &Index) const;
    bool GetUndoStack(int &Index) const;
    bool GetRedoStack(int &Index) const;
    // Copies AData from its start into the next slot; false only without slots.
    bool PushData(TMemoryStream &AData);
    // Empty AData, then the previous (next) snapshot when there is one.
    bool UndoData(TMemoryStream &AData);
    bool RedoData(TMemoryStream &AData);

    TNotifyEvent OnQelPushData;
    TNotifyEvent OnQelUndoData;
    TNotifyEvent OnQelRedoData;

private:
    std::vector<std::unique_ptr<TMemoryStream>> FStackData;
    int FStackCurr = -1;

    bool takeSlot(int index, TMemoryStream &AData, const TNotifyEvent &event);
};

// Objects kept by name; names compare without letter case, an empty name is "-", and
// positions follow the sorted order of the names ("0", "1", "10", "2"). Owns its items.
template <typename T> class TQelNamedPool
{
public:
    // The named item, created when missing.
    T *byName(const QString &name)
    {
        const QString key = poolKey(name);
        const auto [at, found] = find(key);
        if (!found)
            m_items.insert(m_items.begin() + at, {key, std::make_unique<T>()});
        return m_items[static_cast<size_t>(at)].second.get();
    }
    T *byIndex(int index) const { return valid(index) ? item(index).second.get() : nullptr; }
    QString nameAt(int index) const { return valid(index) ? item(index).first : QString(); }
    void remove(const QString &name)
    {
        const auto [at, found] = find(poolKey(name));
        if (found)
            m_items.erase(m_items.begin() + at);
    }
    void remove(int index)
    {
        if (valid(index))
            m_items.erase(m_items.begin() + index);
    }
    void clear() { m_items.clear(); }
    int count() const { return static_cast<int>(m_items.size()); }
    // Removes everything, then adds n empty items named "0" .. n-1.
    void reset(int n)
    {
        m_items.clear();
        for (int i = 0; i < n; ++i)
            byName(QString::number(i));
    }

private:
    std::vector<std::pair<QString, std::unique_ptr<T>>> m_items;

    static QString poolKey(const QString &name)
    {
        return name.isEmpty() ? QStringLiteral("-") : name;
    }
    bool valid(int index) const { return index >= 0 && index < count(); }
    const auto &item(int index) const { return m_items[static_cast<size_t>(index)]; }
    // Where the name is, or where it would go.
    std::pair<int, bool> find(const QString &key) const
    {
        int lo = 0;
        int hi = count();
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (QString::compare(item(mid).first, key, Qt::CaseInsensitive) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return {lo,
                lo < count() && QString::compare(item(lo).first, key, Qt::CaseInsensitive) == 0};
    }
};

// Named memory streams.
class TQelStreamPool
{
public:
    // The named stream, created when missing, rewound.
    TMemoryStream *GetStreamByName(const QString &AName);
    TMemoryStream *GetStreamByIndex(int AIndex) const { return FStreamList.byIndex(AIndex); }
    QString GetStreamName(int AIndex) const { return FStreamList.nameAt(AIndex); }
    // The named stream receives the whole of AStream; both end at position 0.
    void SetStreamData(const QString &AName, TMemoryStream &AStream);
    void DeleteStream(const QString &AName) { FStreamList.remove(AName); }
    void DeleteStream(int AIndex) { FStreamList.remove(AIndex); }
    void ClearStream() { FStreamList.clear(); }
    int QelStreamCount() const { return FStreamList.count(); }
    void setQelStreamCount(int n) { FStreamList.reset(n); }

private:
    TQelNamedPool<TMemoryStream> FStreamList;
};

// A list of pointers the pool does not own.
using TList = std::vector<void *>;

// Named pointer lists; the pool frees the lists, never what they point to.
class TQelListPool
{
public:
    TList *GetListByName(const QString &AName) { return FListList.byName(AName); }
    TList *GetListByIndex(int AIndex) const { return FListList.byIndex(AIndex); }
    QString GetListName(int AIndex) const { return FListList.nameAt(AIndex); }
    void DeleteList(const QString &AName) { FListList.remove(AName); }
    void DeleteList(int AIndex) { FListList.remove(AIndex); }
    void ClearList() { FListList.clear(); }
    int QelListCount() const { return FListList.count(); }
    void setQelListCount(int n) { FListList.reset(n); }

private:
    TQelNamedPool<TList> FListList;
};
