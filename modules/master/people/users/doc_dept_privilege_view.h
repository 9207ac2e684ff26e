#pragma once
// TfDocDeptPrivilegeView ("医生指定科室权限"): the entries of the scope tree whose data a
// doctor may see, rows of T_Sys_dept_user_Privilege (classuserid = the doctor, userId = an
// entry). The tree's top nodes (pid "0") are groups and are never stored; a save replaces
// the doctor's rows by the ticked entries, in one transaction. Another doctor's row shows
// that doctor's stored entries, dropping unsaved ticks. Opened modally by the privilege
// window's "多科室". Main thread only.

#include "framework/qel_form.h"

class QToolButton;
class TkivButtonedEdit;
class TkivInputGrid;
class TkivTreeView;

class TfDocDeptPrivilegeView : public TQelForm
{
    Q_OBJECT
public:
    explicit TfDocDeptPrivilegeView(QWidget *parent = nullptr);

    TkivButtonedEdit *bteSearch = nullptr;
    TkivInputGrid *SG = nullptr;
    TkivTreeView *TV = nullptr;
    QToolButton *btnRefresh = nullptr, *btnSave = nullptr, *btnExpand = nullptr;
    QToolButton *btnCollapse = nullptr, *btnClose = nullptr;

    // Doctors, tree and the current doctor's checks.
    void Search();
    void LoadChecks();
    void act_SaveExecute();
    // The save's statements for a doctor: the delete, then one insert per ticked entry,
    // whose id goes in as the tree's template gives it (a quoted text, numeric or not).
    static QStringList SaveStatements(TkivTreeView *tree, qint64 docId);
    int m_isOK = 0;
};
