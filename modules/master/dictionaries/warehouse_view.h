#pragma once
// TfDrugWhView ("仓库管理", menu id 80105000): the warehouses of T_Bas_Drug_Warehouse of one
// kind in the paged list of the dictionary-window pattern (scene "fDrugWhView", print code
// "fDrugWhViewPrint"), edited through TfDrugWh. The combo cbeType "仓库类型：" (code class
// 98, the first item chosen) picks the kind, sent as the whole number "ItemType"; only a
// holder of 80231000 may change it. Disable refuses a warehouse holding stock ("该仓库已使用
// 不能停用！"): the update carries "no stock above 0" itself and must touch its row, so stock
// booked after the window's count keeps the warehouse in use. Rights: add 80105001, modify
// 80105002 (also "拼音/五笔维护"), disable and enable 80105003, export 80105005, print
// 80105006, refresh 80105007, column settings 80105008.

#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/privilege_ids.h"
class TkivComboEdit;

class TfDrugWhView : public TfFilterBase, public qel::master::TListBar
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = 80105000;
    static constexpr qint64 kTypeRight = qel::master::rights::kAllItemTypes;
    static constexpr const char *kTable = "T_Bas_Drug_Warehouse";
    static constexpr const char *kInUse = "该仓库已使用不能停用！";

    explicit TfDrugWhView(QWidget *parent = nullptr);

    TkivComboEdit *cbeType = nullptr;
    TQelAction *ac_PinYin = nullptr;

    void SetCondition() override;
    // The chosen kind as a whole number ("0" when none is chosen).
    QString ItemType() const;

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void act_WhDisableExecute(QObject *Sender);
    void ac_PinYinExecute(QObject *Sender);

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool m_typesFilled = false;
};
