#pragma once
// TfCardPatient ("卡下属病人关联"): the patients attached to one member card besides its
// holder (T_Bas_Card_pat). The member box shows the card's member (template
// "fCardPatient_Info"); the grid (dictionary "T_Cli_CardPatient": id, name with a patient
// lookup from "CardPatient_Search_sg", memo) lists them (template "fBasCardpat_fm" on
// initFm option 2). Saving replaces the card's rows in one transaction; a patient entered
// twice marks both rows with each other's row number and nothing is written.
// Main thread only; created, shown and freed by its caller.

#include "modules/shared/baseforms/input_base.h"

class TQelDisplayGrid;

class TfCardPatient : public TfInputBase
{
    Q_OBJECT
public:
    explicit TfCardPatient(QWidget *parent = nullptr, qint64 tag = 0);

    // iOpt 2 loads the card's persons; sValue is the card number. Always true.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    // Marks the duplicates; true when there is one.
    bool CheckFMErr();
    bool act_SaveExecute();
    // The card the list is saved under: the member box's "会员卡", else the one given.
    QString CardNo() const;

    TQelDisplayGrid *DG = nullptr; // "会员档案："
    TkivInputGrid *SG = nullptr;   // "卡关联信息："

private:
    QString m_sCard;
};
