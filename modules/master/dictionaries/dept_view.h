#pragma once
// TfDeptView ("科室管理", menu id 80104000): the departments of T_Bas_Dept in the paged list
// of the dictionary-window pattern, added and modified through the department dialog
// TfDept. A department that a staff record still names cannot be disabled: the count
// answers at once, and the switch itself carries "no staff record of the department" in
// its where clause and must change one row, so a staff record moved in between also keeps
// it in use ("已使用的科室不可停用"). Rights: add 80104001, modify 80104002 (also the
// initials rebuild), disable and enable 80104003, export 80104005, print 80104006, refresh
// 80104007, column settings 80104008.

#include "modules/master/dictionaries/list_tools.h"
#include "modules/master/privilege_ids.h"

class TfDeptView : public TfFilterBase
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = qel::master::rights::kDeptMenu;
    static constexpr const char *kTable = "T_Bas_Dept";

    explicit TfDeptView(QWidget *parent = nullptr);

    qel::master::TListTools tools;

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void act_DeptDisableExecute(QObject *Sender);
    void ac_PinYinExecute(QObject *Sender);
};
