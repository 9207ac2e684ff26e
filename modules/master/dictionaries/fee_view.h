#pragma once
// TfFeeView ("项目字典", menu id 80111000): the fee items of T_Bas_Fee_Dict beside a tree
// of the fee classes usable for them (service object other than 1, in use) under the root
// "费用种类", edited through Tffee. Its own: add presets the selected class and its
// category; Ctrl+T hides or shows the selected item in pickers (tx, asked first; the
// modify right 80111002); "拼音/五笔维护" rebuilds the initials and name lengths of every
// item. Rights: add 80111001, modify 80111002, disable and enable 80111003, export
// 80111005, print 80111006, refresh 80111007, column settings 80111008.

#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/dictionaries/tree_base.h"

class QMenu;
class QToolButton;

class TfFeeView : public TfTreeBase, public qel::master::TListBar
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = 80111000;
    static constexpr const char *kTable = "T_Bas_Fee_Dict";
    static constexpr const char *kRootName = "费用种类";

    explicit TfFeeView(QWidget *parent = nullptr);

    QToolButton *btnTx = nullptr;
    TQelAction *N3 = nullptr;

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void act_Bas_TxExecute(QObject *Sender);
    void N3Click(QObject *Sender);
};
