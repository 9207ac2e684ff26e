#pragma once
// TMenuItem: a menu entry as the menu builders see it (caption, tag, group, visibility,
// click handler, sub-items), independent of the widget that shows it. "-" is a separator.
// A sub-item is not owned by its parent item: its QObject owner (or whoever created it)
// frees it, and a freed item leaves its parent's list. FillMenu/FillMenuBar mirror a tree
// into Qt menus whenever it changed.

#include <QObject>
#include <QString>
#include <functional>

class QMenu;
class QMenuBar;

class TMenuItem : public QObject
{
public:
    explicit TMenuItem(QObject *owner = nullptr, const QString &caption = QString(),
                       qint64 tag = 0);
    ~TMenuItem() override;

    QString Caption;
    qint64 Tag = 0;
    int HelpContext = 0; // privilege group number
    bool Visible = true;
    bool Enabled = true;
    QString Hint;
    // Only the root of a main menu: new top-level items go to the front.
    bool RightToLeft = false;
    std::function<void(QObject *sender)> OnClick;

    bool IsLine() const { return Caption == QLatin1String("-"); }
    int Count() const { return static_cast<int>(m_items.size()); }
    TMenuItem *Items(int index) const { return m_items.value(index); }
    TMenuItem *Parent() const { return m_parent; }
    int IndexOf(const TMenuItem *item) const;
    // Takes item out of its previous parent first.
    void Add(TMenuItem *item);
    void Insert(int index, TMenuItem *item);
    void Remove(TMenuItem *item);
    // Runs the click handler when the item is enabled and has one.
    void Click();

private:
    QList<TMenuItem *> m_items;
    TMenuItem *m_parent = nullptr;
};

// Rebuilds menu (or bar) from the visible items below root.
void FillMenu(QMenu *menu, TMenuItem *root);
void FillMenuBar(QMenuBar *bar, TMenuItem *root);
