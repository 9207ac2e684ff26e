#pragma once
// TfUnitsManagerView ("单位管理", menu id 80130000): the measurement units (codes of class 7)
// in the paged list of the dictionary-window pattern (scene "fUnitsManagerView", column
// dictionary "T_Bas_UnitsManager"), filtered by unit type: the combo cbbType over the codes
// of class 92 with "全部" = "9" first, sent as the quoted list parameter "Typeid"; changing
// it lists again. Units are added and modified through TfUnitsManager; disable and enable
// switch only codes of class 7. Every change has the host reload its code cache (form
// message 12). Rights: add 80130001, modify 80130002 (also the initials rebuild), disable
// and enable 80130003, export 80130005, print 80130006, refresh 80130007, column settings
// 80130008.

#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/privilege_ids.h"

class TkivComboEdit;

class TfUnitsManagerView : public TfFilterBase, public qel::master::TListBar
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = qel::master::rights::kUnitsMenu;
    static constexpr const char *kAllTypes = "9";

    explicit TfUnitsManagerView(QWidget *parent = nullptr);

    TkivComboEdit *cbbType = nullptr;
    TQelAction *ac_PinYin = nullptr;

    QList<QPair<QString, QString>> ListValueParams() const override;

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void act_UnitDisableExecute(QObject *Sender);
    void act_UnitEnableExecute(QObject *Sender);
    void ac_PinYinExecute(QObject *Sender);

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool m_typesFilled = false;
};
