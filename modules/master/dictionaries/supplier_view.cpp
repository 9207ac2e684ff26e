/*
 * Builds the supplier list window. It names the list with its scene and print codes and search
 * hint, puts the pinyin/wubi action on the bar, and binds add, modify and rebuild before
 * FormCreate runs. Add and modify open TfSupplier through the pattern's templates. Modify asks for
 * a selection with "请选择供应商" when none is made.
 */
#include "modules/master/dictionaries/supplier_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "framework/dm.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/dictionaries/supplier_dialog.h"

#include <QToolBar>

TfSupplierView::TfSupplierView(QWidget *parent) : TfFilterBase(parent, kMenuID)
{
    qel::master::SetUpListNames(this, kMenuID,
                                {"fSupplierView", "供应商家", QLatin1String(kTable),
                                 "fSupplierView", "fSupplierViewPrint", "编号、名称、拼音、五笔"});

    ac_PinYin = new TQelAction(QStringLiteral("ac_PinYin"), QStringLiteral("拼音/五笔维护"),
                               QKeySequence(), this);
    qel::master::SetUpListBar(this, kMenuID, {ac_PinYin});

    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    ac_PinYin->OnExecute = [this](QObject *s) { ac_PinYinExecute(s); };
    FormCreate();
}

void TfSupplierView::act_AddExecute(QObject *)
{
    qel::master::AddRecord<TfSupplier>(this);
}

void TfSupplierView::act_ModifyExecute(QObject *)
{
    qel::master::ModifyRecord<TfSupplier>(this, QStringLiteral("请选择供应商"));
}

void TfSupplierView::ac_PinYinExecute(QObject *)
{
    // The last argument is true here, while the signed-unit list passes false.
    qel::master::RebuildInitials(this, ac_PinYin, QLatin1String(kTable), true);
}
