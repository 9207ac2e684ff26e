/*
 * Gathers the helpers the dictionary lists use. They name a list, tag its actions with privilege
 * ids derived from the menu id, and place tool buttons and their menus. They also check the
 * selection and rebuild the pinyin and wubi columns. The list constructors shown call
 * SetUpListNames first and then build their tools, before binding handlers and calling FormCreate.
 */
#include "modules/master/dictionaries/dict_pattern.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "modules/master/privilege_ids.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace qel::master
{

void SetUpListNames(TfFilterBase *list, qint64 menuId, const TListNames &names)
{
    // The name fields are UTF-8 literals and are decoded as such, so Chinese captions and hints
    // come through intact.
    list->setObjectName(QString::fromUtf8(names.objectName));
    list->setWindowTitle(QString::fromUtf8(names.caption));
    list->m_iPrivilegeID = menuId;
    list->s_AppEnvName = names.table;
    list->m_sInitAppName = QString::fromUtf8(names.scene);
    list->m_sPrintAppName = QString::fromUtf8(names.printCode);
    // A null searchHint leaves the search box's placeholder and tooltip as they are.
    if (names.searchHint) {
        list->bteSearch->setPlaceholderText(QString::fromUtf8(names.searchHint));
        list->bteSearch->setToolTip(list->bteSearch->placeholderText());
    }
}

bool HasSelectedRecord(TfFilterBase *list)
{
    TkivInputGrid *sg = list->SG;
    if (sg->Row() < sg->FixedRows() || sg->Row() >= sg->RowCount())
        return false;
    // A missing id column reads as "0" through the default. "0" or empty counts as no record.
    const QString id = sg->GetValue(QStringLiteral("id"), QStringLiteral("0")).trimmed();
    return !id.isEmpty() && id != QLatin1String("0");
}

bool RebuildInitials(TfFilterBase *list, const QString &table, const QString &alsoSet)
{
    // The update has no where clause, so every row of the table is rewritten. Mode 0 fills pinyin
    // and mode 1 fills wb, and alsoSet appends more assignments after a comma.
    const bool ok = list->ExecSQL(
        QStringLiteral("update ") + table +
        QStringLiteral(" set pinyin = dbo.f_getPinyin(name,0),wb = dbo.f_getPinyin(name,1)") +
        (alsoSet.isEmpty() ? QString() : QLatin1Char(',') + alsoSet));
    // The second argument is !ok, so it is set only on failure.
    list->ShowHintMessage(
        ok ? QStringLiteral("拼音五笔维护成功") : QStringLiteral("拼音五笔维护失败"), !ok, 1500);
    return ok;
}

bool RebuildInitials(TfFilterBase *list, QAction *action, const QString &table, bool requery,
                     const QString &alsoSet)
{
    // When the lock is skipped nothing runs and false is returned. Otherwise the result is true
    // whether or not the update succeeded.
    TQelFormEx::TEventLock lock(list->QelFormEx1, action);
    if (lock.Skipped())
        return false;
    RebuildInitials(list, table, alsoSet);
    if (requery)
        list->bteSearchQelDelayChange();
    return true;
}

void TagShortListRights(TQelForm *list, qint64 menuId)
{
    // Short lists: disable and enable share the state right, while refresh and columns use the
    // short-list offsets.
    SetComponentTag(list->act_Add, menuId + rights::kAdd);
    SetComponentTag(list->act_Modify, menuId + rights::kModify);
    SetComponentTag(list->act_Disable, menuId + rights::kState);
    SetComponentTag(list->act_Enable, menuId + rights::kState);
    SetComponentTag(list->act_Refresh, menuId + rights::kShortRefresh);
    SetComponentTag(list->ac_ShowCol, menuId + rights::kShortShowCol);
}

QToolButton *AddListButton(TfFilterBase *list, const char *name, QAction *action, QAction *before)
{
    auto *b = new QToolButton(list->ToolBar2);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setDefaultAction(action);
    if (before)
        list->ToolBar2->insertWidget(before, b);
    else
        list->ToolBar2->addWidget(b);
    return b;
}

void SetUpListBar(TfFilterBase *list, TListBar *bar, qint64 menuId,
                  std::initializer_list<QAction *> modifyMenu)
{
    list->act_Add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    list->act_Modify->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // Rights are menuId plus an offset: 1 add; 2 modify and every modify-menu entry; 3 state; 5
    // export; 6 all three print actions; 7 refresh; 8 columns. For example, 80122000 gives modify
    // 80122002.
    SetComponentTag(list->act_Add, menuId + 1);
    SetComponentTag(list->act_Modify, menuId + 2);
    for (QAction *a : modifyMenu)
        SetComponentTag(a, menuId + 2);
    SetComponentTag(list->act_Disable, menuId + 3);
    SetComponentTag(list->act_Enable, menuId + 3);
    SetComponentTag(list->ac_Export, menuId + 5);
    for (QObject *print : {list->act_Print, list->act_PrintPreview, list->act_PrintDesign})
        SetComponentTag(print, menuId + 6);
    SetComponentTag(list->act_Refresh, menuId + 7);
    SetComponentTag(list->ac_ShowCol, menuId + 8);

    // value(0) is null on an empty toolbar. Add and modify are then appended instead of going
    // before the first item.
    QAction *stateButton = list->ToolBar2->actions().value(0);
    bar->btnAdd = AddListButton(list, "btnAdd", list->act_Add, stateButton);
    bar->btnModify = AddListButton(list, "btnModify", list->act_Modify, stateButton);
    if (modifyMenu.size() > 0)
        bar->pmModify = AddButtonMenu(bar->btnModify, modifyMenu);
    // These buttons have no before action, so they follow one another at the end of the toolbar in
    // this order.
    bar->btnRefresh = AddListButton(list, "btnRefresh", list->act_Refresh);
    bar->btnExport = AddListButton(list, "btnExport", list->ac_Export);
    bar->btnPrint = AddListButton(list, "btnPrint", list->act_Print);
    bar->pmPrint = AddButtonMenu(bar->btnPrint,
                                 {list->act_Print, list->act_PrintPreview, list->act_PrintDesign});
    bar->btnShowCol = AddListButton(list, "btnShowCol", list->ac_ShowCol);
    bar->btnHelp = AddListButton(list, "btnHelp", list->ac_help);
    bar->btnClose = AddListButton(list, "btnClose", list->act_Close);
}

QMenu *AddButtonMenu(QToolButton *button, std::initializer_list<QAction *> actions)
{
    // The menu is parented to the button, so it is deleted with the button.
    auto *menu = new QMenu(button);
    for (QAction *a : actions)
        menu->addAction(a);
    button->setMenu(menu);
    // MenuButtonPopup keeps the button's own click on its default action and opens the menu from
    // the arrow.
    button->setPopupMode(QToolButton::MenuButtonPopup);
    return menu;
}

void HideToolBarWidget(QToolBar *bar, QWidget *widget)
{
    // A widget added to a QToolBar is hidden through its action rather than through the widget
    // itself.
    for (QAction *a : bar->actions())
        if (bar->widgetForAction(a) == widget)
            a->setVisible(false);
}

QHBoxLayout *AddFilterRow(TfFilterBase *list)
{
    QWidget *search = list->kivPanel1;
    // owner is null when the parent's layout is not a box layout. The row is then created but not
    // placed.
    auto *owner = qobject_cast<QBoxLayout *>(search->parentWidget()->layout());
    auto *row = new QWidget(search->parentWidget());
    row->setObjectName(QStringLiteral("pnlFilter"));
    // The new row copies the search row's height, or uses 30 while the search row has no height
    // yet.
    row->setFixedHeight(search->height() > 0 ? search->height() : 30);
    auto *layout = new QHBoxLayout(row);
    // The margins come from the search row's layout, so the two rows line up.
    layout->setContentsMargins(search->layout()->contentsMargins());
    if (owner)
        owner->insertWidget(owner->indexOf(search) + 1, row);
    return layout;
}

} // namespace qel::master
