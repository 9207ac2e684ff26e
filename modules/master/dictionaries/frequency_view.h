#pragma once
// TfFrequencyView ("频次管理", menu id 80107000): the dosing frequencies of T_Bas_Frequency in
// the paged list of the dictionary-window pattern, edited through TfFrequency. Its own:
// the list scene "fFrequencyView", the print code "fFrequencyViewPrint", the drop-down
// "拼音/五笔维护" on the modify button (then the list is queried again), and its rights:
// add 80107001, modify 80107002 (also the initials rebuild), disable and enable 80107003,
// export 80107005, print 80107006, refresh 80107007, column settings 80107008.

#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/privilege_ids.h"

class TfFrequencyView : public TfFilterBase, public qel::master::TListBar
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = qel::master::rights::kFrequencyMenu;
    static constexpr const char *kTable = "T_Bas_Frequency";

    explicit TfFrequencyView(QWidget *parent = nullptr);

    TQelAction *ac_PinYin = nullptr;

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void ac_PinYinExecute(QObject *Sender);
};
