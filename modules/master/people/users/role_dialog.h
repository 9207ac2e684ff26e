#pragma once
// TfRole ("角色管理"): adds a role (kind "0") or renames and describes one of t_sys_role; the
// name is required and its initials are stored with it. Opened by the privilege window
// (add 80116001, modify 80116002) and by the staff dialog's quick-add (80116101). After
// the modal showing the caller reads m_isOK and m_sOnlyid (the id of the role saved last).

#include "modules/master/dictionaries/dict_dialog.h"
#include "modules/master/privilege_ids.h"

class TkivLabeledEdit;

class TfRole : public qel::master::TfDictDialog
{
    Q_OBJECT
public:
    explicit TfRole(QWidget *parent = nullptr, qint64 tag = qel::master::rights::kRoleAdd);

    QString TableName() const override { return QStringLiteral("t_sys_role"); }

    TkivLabeledEdit *edtName = nullptr;
    TkivLabeledEdit *edtmemo = nullptr;
    QString m_sRoleid; // the role being modified

    void initControl() override {}
    void initAdd() override;
    bool initModify(const QString &sId) override;
    bool CheckFMErr() override;
    bool FunSave();
};
