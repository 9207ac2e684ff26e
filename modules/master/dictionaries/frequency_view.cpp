#include "modules/master/dictionaries/frequency_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "framework/dm.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/dictionaries/frequency_dialog.h"
#include "modules/master/master_table.h"

#include <QToolBar>

QEL_MASTER_WINDOW(TfFrequencyView);

TfFrequencyView::TfFrequencyView(QWidget *parent) : TfFilterBase(parent, kMenuID)
{
    setObjectName(QStringLiteral("fFrequencyView"));
    setWindowTitle(QStringLiteral("频次管理"));
    m_iPrivilegeID = kMenuID;
    s_AppEnvName = QLatin1String(kTable);
    m_sInitAppName = QStringLiteral("fFrequencyView");
    m_sPrintAppName = QStringLiteral("fFrequencyViewPrint");
    bteSearch->setPlaceholderText(QStringLiteral("id、名称、拼音、五笔"));
    bteSearch->setToolTip(bteSearch->placeholderText());

    ac_PinYin = new TQelAction(QStringLiteral("ac_PinYin"), QStringLiteral("拼音/五笔维护"),
                               QKeySequence(), this);
    act_Add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    act_Modify->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    qel::master::SetListRights(this, kMenuID);
    SetComponentTag(ac_PinYin, 80107002);

    using qel::master::AddButtonMenu;
    using qel::master::AddListButton;
    QAction *stateButton = ToolBar2->actions().value(0);
    btnAdd = AddListButton(this, "btnAdd", act_Add, stateButton);
    btnModify = AddListButton(this, "btnModify", act_Modify, stateButton);
    pmModify = AddButtonMenu(btnModify, {ac_PinYin});
    btnRefresh = AddListButton(this, "btnRefresh", act_Refresh);
    btnExport = AddListButton(this, "btnExport", ac_Export);
    btnPrint = AddListButton(this, "btnPrint", act_Print);
    pmPrint = AddButtonMenu(btnPrint, {act_Print, act_PrintPreview, act_PrintDesign});
    btnShowCol = AddListButton(this, "btnShowCol", ac_ShowCol);
    btnHelp = AddListButton(this, "btnHelp", ac_help);
    btnClose = AddListButton(this, "btnClose", act_Close);

    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    ac_PinYin->OnExecute = [this](QObject *s) { ac_PinYinExecute(s); };
    FormCreate();
}

void TfFrequencyView::act_AddExecute(QObject *)
{
    qel::master::AddRecord<TfFrequency>(this);
}

void TfFrequencyView::act_ModifyExecute(QObject *)
{
    qel::master::ModifyRecord<TfFrequency>(this, QStringLiteral("请选择频次"));
}

void TfFrequencyView::ac_PinYinExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_PinYin);
    if (lock.Skipped())
        return;
    qel::master::RebuildInitials(this, QLatin1String(kTable));
    bteSearchQelDelayChange();
}
