/*
 * Hooks the registration-fee list into the dictionary-window pattern for menu 80112000. The shared
 * helpers name the list and build its tools, add and modify open `TfRegFee`, and the initials
 * action rebuilds pinyin and wubi for `T_Bas_Reg_Fee`.
 */
#include "modules/master/dictionaries/reg_fee_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/dictionaries/reg_fee_dialog.h"

TfRegFeeView::TfRegFeeView(QWidget *parent) : TfFilterBase(parent, kMenuID)
{
    qel::master::SetUpListNames(this, kMenuID,
                                {"fRegFeeView", "挂号设置", QLatin1String(kTable), "fRegFeeView",
                                 "fRegFeeViewPrint", "科室、职称、拼音、五笔"});
    // The tools are built before the handlers below, because `ac_PinYin` belongs to them.
    tools = qel::master::BuildListTools(this, kMenuID);

    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    tools.ac_PinYin->OnExecute = [this](QObject *s) { ac_PinYinExecute(s); };
    FormCreate();
}

void TfRegFeeView::act_AddExecute(QObject *)
{
    qel::master::AddRecord<TfRegFee>(this);
}

void TfRegFeeView::act_ModifyExecute(QObject *)
{
    // The hint is the one the window has always shown.
    qel::master::ModifyRecord<TfRegFee>(this, QStringLiteral("请选择频次"));
}

void TfRegFeeView::ac_PinYinExecute(QObject *)
{
    qel::master::RebuildInitials(this, tools.ac_PinYin, QLatin1String(kTable), true);
}
