#include "core/data/stream_stack.h"

#include <algorithm>

namespace
{

QString poolName(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("-") : name;
}

// Position of name in a list sorted without letter case, or where it would go.
template <typename List> std::pair<int, bool> findName(const List &list, const QString &name)
{
    auto it =
        std::lower_bound(list.begin(), list.end(), name, [](const auto &item, const QString &n) {
            return QString::compare(item.first, n, Qt::CaseInsensitive) < 0;
        });
    const bool found =
        it != list.end() && QString::compare(it->first, name, Qt::CaseInsensitive) == 0;
    return {static_cast<int>(it - list.begin()), found};
}

template <typename List, typename Make>
auto *getOrAdd(List &list, const QString &rawName, Make make)
{
    const QString name = poolName(rawName);
    auto [at, found] = findName(list, name);
    if (!found)
        list.insert(list.begin() + at, {name, make()});
    return list[static_cast<size_t>(at)].second.get();
}

template <typename List> void eraseName(List &list, const QString &rawName)
{
    auto [at, found] = findName(list, poolName(rawName));
    if (found)
        list.erase(list.begin() + at);
}

template <typename List> void eraseIndex(List &list, int index)
{
    if (index >= 0 && index < static_cast<int>(list.size()))
        list.erase(list.begin() + index);
}

template <typename List, typename Make> void resetCount(List &list, int n, Make make)
{
    list.clear();
    for (int i = 0; i < n; ++i)
        getOrAdd(list, QString::number(i), make);
}

} // namespace

TkivStreamStack::TkivStreamStack(QObject *owner) : QObject(owner)
{
    setQelStackSize(20);
}

TkivStreamStack::~TkivStreamStack() = default;

void TkivStreamStack::setQelStackSize(quint16 size)
{
    FStackData.resize(size);
    for (auto &slot : FStackData)
        if (!slot)
            slot = std::make_unique<TMemoryStream>();
    ClearStack();
}

void TkivStreamStack::ClearStack()
{
    for (auto &slot : FStackData)
        slot->Clear();
    FStackCurr = -1;
}

bool TkivStreamStack::GetPushStack(int &Index) const
{
    if (FStackData.empty())
        return false;
    Index = std::min(FStackCurr + 1, QelStackSize() - 1);
    return true;
}

bool TkivStreamStack::GetUndoStack(int &Index) const
{
    if (FStackCurr - 1 < 0)
        return false;
    Index = FStackCurr - 1;
    return FStackData[static_cast<size_t>(Index)]->Size() > 0;
}

bool TkivStreamStack::GetRedoStack(int &Index) const
{
    if (FStackCurr + 1 >= QelStackSize())
        return false;
    Index = FStackCurr + 1;
    return FStackData[static_cast<size_t>(Index)]->Size() > 0;
}

bool TkivStreamStack::PushData(TMemoryStream &AData)
{
    int index = 0;
    if (!GetPushStack(index))
        return false;
    FStackCurr = index;
    const int last = QelStackSize() - 1;
    if (index == last && FStackData.back()->Size() > 0) {
        // Full: the oldest slot is reused as the newest.
        std::rotate(FStackData.begin(), FStackData.begin() + 1, FStackData.end());
    }
    TMemoryStream &slot = *FStackData[static_cast<size_t>(index)];
    slot.setBytes(AData.Bytes());
    if (OnQelPushData)
        OnQelPushData(this);
    return true;
}

bool TkivStreamStack::takeSlot(int index, TMemoryStream &AData, const TNotifyEvent &event)
{
    AData.setBytes(FStackData[static_cast<size_t>(index)]->Bytes());
    FStackCurr = index;
    if (event)
        event(this);
    return true;
}

bool TkivStreamStack::UndoData(TMemoryStream &AData)
{
    AData.Clear();
    int index = 0;
    return GetUndoStack(index) && takeSlot(index, AData, OnQelUndoData);
}

bool TkivStreamStack::RedoData(TMemoryStream &AData)
{
    AData.Clear();
    int index = 0;
    return GetRedoStack(index) && takeSlot(index, AData, OnQelRedoData);
}

TQelStreamPool::~TQelStreamPool() = default;

TMemoryStream *TQelStreamPool::GetStreamByName(const QString &AName)
{
    TMemoryStream *s =
        getOrAdd(FStreamList, AName, [] { return std::make_unique<TMemoryStream>(); });
    s->setPosition(0);
    return s;
}

TMemoryStream *TQelStreamPool::GetStreamByIndex(int AIndex) const
{
    if (AIndex < 0 || AIndex >= QelStreamCount())
        return nullptr;
    return FStreamList[static_cast<size_t>(AIndex)].second.get();
}

QString TQelStreamPool::GetStreamName(int AIndex) const
{
    if (AIndex < 0 || AIndex >= QelStreamCount())
        return QString();
    return FStreamList[static_cast<size_t>(AIndex)].first;
}

void TQelStreamPool::SetStreamData(const QString &AName, TMemoryStream &AStream)
{
    TMemoryStream *s = GetStreamByName(AName);
    if (s != &AStream)
        s->setBytes(AStream.Bytes());
    AStream.setPosition(0);
}

void TQelStreamPool::DeleteStream(const QString &AName)
{
    eraseName(FStreamList, AName);
}

void TQelStreamPool::DeleteStream(int AIndex)
{
    eraseIndex(FStreamList, AIndex);
}

void TQelStreamPool::ClearStream()
{
    FStreamList.clear();
}

void TQelStreamPool::setQelStreamCount(int n)
{
    resetCount(FStreamList, n, [] { return std::make_unique<TMemoryStream>(); });
}

TQelListPool::~TQelListPool() = default;

TList *TQelListPool::GetListByName(const QString &AName)
{
    return getOrAdd(FListList, AName, [] { return std::make_unique<TList>(); });
}

TList *TQelListPool::GetListByIndex(int AIndex) const
{
    if (AIndex < 0 || AIndex >= QelListCount())
        return nullptr;
    return FListList[static_cast<size_t>(AIndex)].second.get();
}

QString TQelListPool::GetListName(int AIndex) const
{
    if (AIndex < 0 || AIndex >= QelListCount())
        return QString();
    return FListList[static_cast<size_t>(AIndex)].first;
}

void TQelListPool::DeleteList(const QString &AName)
{
    eraseName(FListList, AName);
}

void TQelListPool::DeleteList(int AIndex)
{
    eraseIndex(FListList, AIndex);
}

void TQelListPool::ClearList()
{
    FListList.clear();
}

void TQelListPool::setQelListCount(int n)
{
    resetCount(FListList, n, [] { return std::make_unique<TList>(); });
}
