/*
 * A list window for frequencies. The constructor names the list and its search hint, adds the
 * initials action to the list bar, and binds add, modify and rebuild to the handlers below. Add
 * and modify go through the pattern's templates with TfFrequency as the dialog.
 */
#include "modules/master/dictionaries/frequency_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "framework/dm.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/dictionaries/frequency_dialog.h"

#include <QToolBar>

TfFrequencyView::TfFrequencyView(QWidget *parent) : TfFilterBase(parent, kMenuID)
{
    qel::master::SetUpListNames(this, kMenuID,
                                {"fFrequencyView", "频次管理", QLatin1String(kTable),
                                 "fFrequencyView", "fFrequencyViewPrint", "id、名称、拼音、五笔"});

    ac_PinYin = new TQelAction(QStringLiteral("ac_PinYin"), QStringLiteral("拼音/五笔维护"),
                               QKeySequence(), this);
    qel::master::SetUpListBar(this, kMenuID, {ac_PinYin});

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
    // Passes true and no extra set clause, so only the initials are rebuilt for this table.
    qel::master::RebuildInitials(this, ac_PinYin, QLatin1String(kTable), true);
}
