#include "core/data/stream_stack.h"

#include <algorithm>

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

TMemoryStream *TQelStreamPool::GetStreamByName(const QString &AName)
{
    TMemoryStream *s = FStreamList.byName(AName);
    s->setPosition(0);
    return s;
}

void TQelStreamPool::SetStreamData(const QString &AName, TMemoryStream &AStream)
{
    TMemoryStream *s = GetStreamByName(AName);
    if (s != &AStream)
        s->setBytes(AStream.Bytes());
    AStream.setPosition(0);
}
