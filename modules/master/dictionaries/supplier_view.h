#pragma once
// TfSupplierView ("供应商家", menu id 80101000): the suppliers of T_Bas_Suppliers in the paged
// list of the dictionary-window pattern (scene "fSupplierView", print code
// "fSupplierViewPrint"), edited through TfSupplier. Rights: add 80101001, modify 80101002
// (also "拼音/五笔维护", after which the list is queried again), disable and enable
// 80101003, export 80101005, print 80101006, refresh 80101007, column settings 80101008.

#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/privilege_ids.h"

class TfSupplierView : public TfFilterBase, public qel::master::TListBar
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = qel::master::rights::kSupplierMenu;
    static constexpr const char *kTable = "T_Bas_Suppliers";

    explicit TfSupplierView(QWidget *parent = nullptr);

    TQelAction *ac_PinYin = nullptr;

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void ac_PinYinExecute(QObject *Sender);
};
