#include "modules/master/dictionaries/dict_pattern.h"

#include "controls/grids/inputgrid/input_grid.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace qel::master
{

bool HasSelectedRecord(TfFilterBase *list)
{
    TkivInputGrid *sg = list->SG;
    if (sg->Row() < sg->FixedRows() || sg->Row() >= sg->RowCount())
        return false;
    const QString id = sg->GetValue(QStringLiteral("id"), QStringLiteral("0")).trimmed();
    return !id.isEmpty() && id != QLatin1String("0");
}

bool RebuildInitials(TfFilterBase *list, const QString &table, const QString &alsoSet)
{
    const bool ok = list->ExecSQL(
        QStringLiteral("update ") + table +
        QStringLiteral(" set pinyin = dbo.f_getPinyin(name,0),wb = dbo.f_getPinyin(name,1)") +
        (alsoSet.isEmpty() ? QString() : QLatin1Char(',') + alsoSet));
    list->ShowHintMessage(ok ? QStringLiteral("拼音五笔维护成功") : QStringLiteral("拼音五笔维护失败"),
                          !ok, 1500);
    return ok;
}

void SetListRights(TfFilterBase *list, qint64 menuId)
{
    SetComponentTag(list->act_Add, menuId + 1);
    SetComponentTag(list->act_Modify, menuId + 2);
    SetComponentTag(list->act_Disable, menuId + 3);
    SetComponentTag(list->act_Enable, menuId + 3);
    SetComponentTag(list->ac_Export, menuId + 5);
    for (QObject *print : {list->act_Print, list->act_PrintPreview, list->act_PrintDesign})
        SetComponentTag(print, menuId + 6);
    SetComponentTag(list->act_Refresh, menuId + 7);
    SetComponentTag(list->ac_ShowCol, menuId + 8);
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

QMenu *AddButtonMenu(QToolButton *button, std::initializer_list<QAction *> actions)
{
    auto *menu = new QMenu(button);
    for (QAction *a : actions)
        menu->addAction(a);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    return menu;
}

} // namespace qel::master
