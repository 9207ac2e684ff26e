#pragma once
// TfRegFeeView ("挂号设置", menu id 80112000): the registration fees of T_Bas_Reg_Fee in the
// paged list of the dictionary-window pattern, added and modified through TfRegFee; the
// drop-down "拼音/五笔维护" rebuilds the initials and lists again. Rights: add 80112001,
// modify 80112002 (also the initials rebuild), disable and enable 80112003, export
// 80112005, print 80112006, refresh 80112007, column settings 80112008.

#include "modules/master/dictionaries/list_tools.h"

class TfRegFeeView : public TfFilterBase
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = 80112000;
    static constexpr const char *kTable = "T_Bas_Reg_Fee";

    explicit TfRegFeeView(QWidget *parent = nullptr);

    qel::master::TListTools tools;

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void ac_PinYinExecute(QObject *Sender);
};
