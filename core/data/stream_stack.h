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

// Named memory streams; names compare without letter case, an empty name is "-",
// and positions follow the sorted order of the names.
class TQelStreamPool
{
public:
    TQelStreamPool() = default;
    ~TQelStreamPool();
    TQelStreamPool(const TQelStreamPool &) = delete;
    TQelStreamPool &operator=(const TQelStreamPool &) = delete;

    // The named stream, created when missing, rewound.
    TMemoryStream *GetStreamByName(const QString &AName);
    TMemoryStream *GetStreamByIndex(int AIndex) const;
    QString GetStreamName(int AIndex) const;
    // The named stream receives the whole of AStream; both end at position 0.
    void SetStreamData(const QString &AName, TMemoryStream &AStream);
    void DeleteStream(const QString &AName);
    void DeleteStream(int AIndex);
    void ClearStream();
    int QelStreamCount() const { return static_cast<int>(FStreamList.size()); }
    // Removes all streams, then adds n empty ones named "0" .. n-1.
    void setQelStreamCount(int n);

private:
    std::vector<std::pair<QString, std::unique_ptr<TMemoryStream>>> FStreamList;
};

// A list of pointers the pool does not own.
using TList = std::vector<void *>;

class TQelListPool
{
public:
    TQelListPool() = default;
    ~TQelListPool();
    TQelListPool(const TQelListPool &) = delete;
    TQelListPool &operator=(const TQelListPool &) = delete;

    TList *GetListByName(const QString &AName);
    TList *GetListByIndex(int AIndex) const;
    QString GetListName(int AIndex) const;
    void DeleteList(const QString &AName);
    void DeleteList(int AIndex);
    void ClearList();
    int QelListCount() const { return static_cast<int>(FListList.size()); }
    void setQelListCount(int n);

private:
    std::vector<std::pair<QString, std::unique_ptr<TList>>> FListList;
};
