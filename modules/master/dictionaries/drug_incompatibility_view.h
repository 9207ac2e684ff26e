#pragma once
// TfDrugIncompatibilityView ("配伍禁忌", menu id 80123000): the incompatibility groups of
// T_Bas_Drug_Incompatibility beside the tree of top-level drug classes; a node lists the
// groups whose first side lies below it (its search path is the list's class parameter,
// compared as a prefix). Groups are added and modified through TfDrugIncompatibility, a
// disabled group only after it is enabled again; disable and enable switch the whole group
// of the row. Rights: add 80123001, modify 80123002, disable and enable 80123003, import
// 80123004, export 80123005, print 80123006, refresh 80123007, column settings 80123008.

#include "modules/master/dictionaries/list_tools.h"
#include "modules/master/dictionaries/tree_base.h"

class TfDrugIncompatibilityView : public TfTreeBase
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = 80123000;
    static constexpr const char *kTable = "T_Bas_Drug_Incompatibility";

    explicit TfDrugIncompatibilityView(QWidget *parent = nullptr);

    qel::master::TListTools tools;

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void act_GroupDisableExecute(QObject *Sender);
    void act_GroupEnableExecute(QObject *Sender);

protected:
    void TVChange() override;
    void showEvent(QShowEvent *e) override;

private:
    // Disable (1) or enable (0) the group of the selected row.
    void setGroupState(TQelAction *action, int state);
    QString selectedGroup() const;
    bool m_shownOnce = false;
};
