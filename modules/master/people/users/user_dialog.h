#pragma once
// TfUser ("用户管理"): one login account of T_Bas_user, keyed by its staff record. Adding
// picks a staff record (the lookup of template "fuser_Search") or makes one on the spot
// through the staff dialog (80119010); the account, the staff record's role and the new
// account's parameter rights are written in one transaction. A new account stores the
// login's digest of the typed password (an empty one too); a modify shows empty, disabled
// password edits and leaves the stored password alone. m_sInitValues holds the staff id.

#include "modules/master/dictionaries/dict_dialog.h"
#include "modules/master/people/account_fields.h"
#include "modules/master/privilege_ids.h"

class QToolButton;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivLabeledEdit;

class TfUser : public qel::master::TfDictDialog
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = qel::master::rights::kUserMenu;
    static constexpr qint64 kStaffAddID = qel::master::rights::kStaffQuickAdd;

    explicit TfUser(QWidget *parent = nullptr, qint64 tag = kMenuID);

    QString TableName() const override { return QStringLiteral("T_Bas_user"); }

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    void initControl() override;
    void initAdd() override;
    bool initModify(const QString &sId) override;
    bool CheckFMErr() override;
    bool FunSave();

    TkivButtonedEdit *bteName = nullptr;
    QToolButton *btnNameAdd = nullptr;
    TkivLabeledEdit *edtpcode = nullptr, *edtdept = nullptr, *edtpasswd = nullptr,
                    *edtpasswd2 = nullptr, *edtscode = nullptr;
    TkivButtonedEdit *btnsocode = nullptr, *btntitles = nullptr, *btnroleid = nullptr;
    TkivComboEdit *cbbrecipelevel = nullptr, *cbbpreciouslevel = nullptr,
                  *cbbanesthesialevel = nullptr, *cbbdruglevel = nullptr, *cbbnervelevel = nullptr;

private:
    qel::master::people::TAccountEditors accountEditors() const;
    void staffChosen();
    void quickAddStaff();
    void setSearchSql();
};
