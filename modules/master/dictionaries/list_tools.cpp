/*
 * Builds the tool bar that dictionary lists share on a TfFilterBase in one call, and returns the
 * created buttons, drop-down menus and the initials action so the caller can wire their handlers.
 * The base's actions first get their shortcuts and right tags, offset from windowId. The buttons
 * are then added in tool-bar order, and add and modify are placed relative to the base's first
 * tool-bar action.
 */
#include "modules/master/dictionaries/list_tools.h"

#include "modules/master/dictionaries/dict_pattern.h"

#include <QToolBar>

namespace qel::master
{

TListTools BuildListTools(TfFilterBase *list, qint64 windowId)
{
    TListTools t;
    t.ac_PinYin = new TQelAction(QStringLiteral("ac_PinYin"), QStringLiteral("拼音/五笔维护"),
                                 QKeySequence(), list);
    list->act_Add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    list->act_Modify->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    SetComponentTag(list->act_Add, windowId + 1);
    SetComponentTag(list->act_Modify, windowId + 2);
    // The initials rebuild has no right of its own: a user with the modify right can also rebuild.
    SetComponentTag(t.ac_PinYin, windowId + 2);
    SetComponentTag(list->act_Disable, windowId + 3);
    SetComponentTag(list->act_Enable, windowId + 3);
    SetComponentTag(list->ac_Export, windowId + 5);
    // Print, preview and design all take one right, so one grant enables the whole print
    // drop-down.
    for (QObject *print : {list->act_Print, list->act_PrintPreview, list->act_PrintDesign})
        SetComponentTag(print, windowId + 6);
    SetComponentTag(list->act_Refresh, windowId + 7);
    SetComponentTag(list->ac_ShowCol, windowId + 8);

    // QList::value gives a null pointer when the tool bar has no actions yet.
    QAction *stateButton = list->ToolBar2->actions().value(0);
    t.btnAdd = AddListButton(list, "btnAdd", list->act_Add, stateButton);
    t.btnModify = AddListButton(list, "btnModify", list->act_Modify, stateButton);
    // The modify drop-down holds only the initials action; modify itself stays the button's click.
    t.pmModify = AddButtonMenu(t.btnModify, {t.ac_PinYin});
    t.btnRefresh = AddListButton(list, "btnRefresh", list->act_Refresh);
    t.btnExport = AddListButton(list, "btnExport", list->ac_Export);
    t.btnPrint = AddListButton(list, "btnPrint", list->act_Print);
    t.pmPrint = AddButtonMenu(t.btnPrint,
                              {list->act_Print, list->act_PrintPreview, list->act_PrintDesign});
    t.btnShowCol = AddListButton(list, "btnShowCol", list->ac_ShowCol);
    t.btnHelp = AddListButton(list, "btnHelp", list->ac_help);
    t.btnClose = AddListButton(list, "btnClose", list->act_Close);
    return t;
}

} // namespace qel::master
