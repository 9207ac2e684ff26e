#include "client/menu_item.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>

TMenuItem::TMenuItem(QObject *owner, const QString &caption, qint64 tag)
    : QObject(owner), Caption(caption), Tag(tag)
{
}

TMenuItem::~TMenuItem()
{
    if (m_parent)
        m_parent->m_items.removeOne(this);
    for (TMenuItem *item : std::as_const(m_items))
        item->m_parent = nullptr;
}

int TMenuItem::IndexOf(const TMenuItem *item) const
{
    return static_cast<int>(m_items.indexOf(const_cast<TMenuItem *>(item)));
}

void TMenuItem::Add(TMenuItem *item)
{
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem *item)
{
    if (!item || item == this)
        return;
    if (item->m_parent)
        item->m_parent->Remove(item);
    m_items.insert(qBound(0, index, Count()), item);
    item->m_parent = this;
}

void TMenuItem::Remove(TMenuItem *item)
{
    if (item && m_items.removeOne(item))
        item->m_parent = nullptr;
}

void TMenuItem::Click()
{
    if (Enabled && OnClick)
        OnClick(this);
}

namespace
{
template <typename Target> void fillActions(Target *target, TMenuItem *root)
{
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem *item = root->Items(i);
        if (!item->Visible)
            continue;
        if (item->IsLine()) {
            target->addSeparator();
        } else if (item->Count() > 0) {
            QMenu *sub = target->addMenu(item->Caption);
            sub->setEnabled(item->Enabled);
            FillMenu(sub, item);
        } else {
            QAction *a = target->addAction(item->Caption);
            a->setEnabled(item->Enabled);
            a->setToolTip(item->Hint);
            QPointer<TMenuItem> guard(item);
            QObject::connect(a, &QAction::triggered, a, [guard] {
                if (guard)
                    guard->Click();
            });
        }
    }
}
} // namespace

void FillMenu(QMenu *menu, TMenuItem *root)
{
    menu->clear();
    if (root)
        fillActions(menu, root);
}

void FillMenuBar(QMenuBar *bar, TMenuItem *root)
{
    bar->clear();
    if (root)
        fillActions(bar, root);
}
