#include "core/system/func_manager.h"

#include "platform/vcl/string_list.h"

#include <algorithm>

TQelFuncManager::TQelFuncManager(QObject *owner) : QObject(owner) {}

TQelFuncManager::~TQelFuncManager() = default;

TMethodItem &TQelFuncManager::entry(const QString &funcName, const QString &description)
{
    auto &slot = m_methods[funcName];
    if (!slot) {
        slot = std::make_unique<TMethodItem>();
        slot->SeqNo = static_cast<int>(m_methods.size()) - 1;
    }
    slot->FuncName = funcName;
    slot->Description = description;
    return *slot;
}

void TQelFuncManager::AddTClass(const QString &funcName, const QString &description,
                                const TQelClass &cls)
{
    entry(funcName, description).T = cls;
}

const TMethodItem *TQelFuncManager::find(const QString &funcName) const
{
    const auto it = m_methods.find(funcName);
    return it == m_methods.end() ? nullptr : it->second.get();
}

QObject *TQelFuncManager::CreateTClass(const QString &funcName, QObject *owner) const
{
    const TMethodItem *item = find(funcName);
    if (!item || !item->T)
        return nullptr;
    return item->T.create(owner);
}

QString TQelFuncManager::GetFuncName(int index, QString &description) const
{
    description.clear();
    if (index < 0 || index >= static_cast<int>(m_methods.size()))
        return QString();
    auto it = m_methods.begin();
    std::advance(it, index);
    description = it->second->Description;
    return it->second->FuncName;
}

QStringList TQelFuncManager::GetMethodList(bool isSeqNO) const
{
    std::vector<const TMethodItem *> items;
    items.reserve(m_methods.size());
    for (const auto &[key, item] : m_methods)
        items.push_back(item.get());
    // Registration numbers compare as numbers, so the order holds past any count.
    if (isSeqNO) {
        std::sort(items.begin(), items.end(),
                  [](const TMethodItem *a, const TMethodItem *b) { return a->SeqNo < b->SeqNo; });
    }
    QStringList lines;
    for (const TMethodItem *item : items) {
        if (!item->Description.isEmpty())
            lines << item->FuncName + QLatin1Char('=') + item->Description;
    }
    return lines;
}

void TQelFuncManager::GetMethodList(TStringList &list, bool isSeqNO) const
{
    list.Clear();
    list.AddStrings(GetMethodList(isSeqNO));
}

int TQelFuncManager::GetMethonCount() const
{
    return static_cast<int>(m_methods.size());
}

void TQelFuncManager::InsertObject(TObject *object)
{
    InsertObject(std::unique_ptr<TObject>(object));
}

void TQelFuncManager::InsertObject(std::unique_ptr<TObject> object)
{
    if (!object)
        return;
    // Handing the same object over twice must not free it twice.
    for (const auto &held : m_ownedObjects) {
        if (held.get() == object.get()) {
            (void)object.release();
            return;
        }
    }
    m_ownedObjects.push_back(std::move(object));
}
