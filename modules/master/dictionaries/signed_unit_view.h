#pragma once
// TfSigndeUnitView ("签约单位", menu id 80102000): the contracted units of T_Bas_Signed_Unit in
// the paged list of the dictionary-window pattern (scene "fSignedUnitView", print code
// "fSignedUnitViewPrint"), edited through TfSigndeUnit. Actions "新增(N)", "修改(E)",
// "打印(P)"; the import action (80102004) has no command. Rights: add 80102001, modify
// 80102002 (also "拼音/五笔维护", after which the list stays as it is), disable and enable
// 80102003, export 80102005, print 80102006, refresh 80102007, column settings 80102008.

#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/privilege_ids.h"

class TfSigndeUnitView : public TfFilterBase, public qel::master::TListBar
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = qel::master::rights::kSignedUnitMenu;
    static constexpr const char *kTable = "T_Bas_Signed_Unit";

    explicit TfSigndeUnitView(QWidget *parent = nullptr);

    TQelAction *ac_PinYin = nullptr;
    TQelAction *ac_Import = nullptr;

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void ac_PinYinExecute(QObject *Sender);
};
