/*
 * Builds the contracted-unit list window. The constructor names the list with its scene and print
 * codes and its search hint, adds the pinyin/wubi action and the import action, relabels add,
 * modify and print, then binds the handlers. Add and modify open TfSigndeUnit through the
 * pattern's templates. Modify needs a selected row first and otherwise shows "请选择签约单位".
 */
#include "modules/master/dictionaries/signed_unit_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "framework/dm.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/dictionaries/signed_unit_dialog.h"
#include "modules/master/privilege_ids.h"

#include <QToolBar>

namespace rights = qel::master::rights;

TfSigndeUnitView::TfSigndeUnitView(QWidget *parent) : TfFilterBase(parent, kMenuID)
{
    qel::master::SetUpListNames(this, kMenuID,
                                {"fSigndeUnitView", "签约单位", QLatin1String(kTable),
                                 "fSignedUnitView", "fSignedUnitViewPrint",
                                 "编号、名称、拼音、五笔"});

    ac_PinYin = new TQelAction(QStringLiteral("ac_PinYin"), QStringLiteral("拼音/五笔维护"),
                               QKeySequence(), this);
    ac_Import =
        new TQelAction(QStringLiteral("ac_Import"), QStringLiteral("导入"), QKeySequence(), this);
    act_Add->setText(QStringLiteral("新增(N)"));
    act_Modify->setText(QStringLiteral("修改(E)"));
    act_Print->setText(QStringLiteral("打印(P)"));
    qel::master::SetUpListBar(this, kMenuID, {ac_PinYin});
    // The import action gets only its right tag here, so it follows the import right like the
    // list's other tagged actions.
    SetComponentTag(ac_Import, kMenuID + rights::kImport);

    // The handlers are bound before FormCreate, which runs last, once every action exists.
    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    ac_PinYin->OnExecute = [this](QObject *s) { ac_PinYinExecute(s); };
    FormCreate();
}

void TfSigndeUnitView::act_AddExecute(QObject *)
{
    qel::master::AddRecord<TfSigndeUnit>(this);
}

void TfSigndeUnitView::act_ModifyExecute(QObject *)
{
    qel::master::ModifyRecord<TfSigndeUnit>(this, QStringLiteral("请选择签约单位"));
}

void TfSigndeUnitView::ac_PinYinExecute(QObject *)
{
    qel::master::RebuildInitials(this, ac_PinYin, QLatin1String(kTable), false);
}
