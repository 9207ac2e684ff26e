#pragma once
// TfPersonnelFiles ("人事档案"): one staff record of T_Bas_Personnel_Files and, on its
// second page, the person's login account (T_Bas_user) and role. Opened by the staff list
// (add 80119001, modify 80119002), by the account dialog's quick-add (80119010) and by
// other modules' dialogs that add staff on the spot; the window's privilege is always the
// staff list's (80119000). After the modal showing callers read m_isOK, m_sOnlyid (the
// saved staff id) and m_isUser (an account was written by the last save).
//
// The staff row, the account, the role and the new account's parameter rights are written
// in one transaction: a refused account leaves no staff row. A new account stores the
// login's digest of the typed password; an existing account is shown with empty, disabled
// password edits and its save leaves the stored password alone. Main thread only.

#include "modules/master/dictionaries/dict_dialog.h"
#include "modules/master/people/account_fields.h"
#include "modules/master/privilege_ids.h"

#include <functional>

class QCheckBox;
class QTabWidget;
class QToolButton;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivDateTimeEdit;
class TkivLabeledEdit;

class TfPersonnelFiles : public qel::master::TfDictDialog
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = qel::master::rights::kStaffMenu;
    static constexpr qint64 kAddUserID = qel::master::rights::kUserMenu + qel::master::rights::kAdd;
    static constexpr qint64 kDeptAddID = qel::master::rights::kDeptQuickAdd;
    static constexpr qint64 kNativeAddID = qel::master::rights::kNativePlaceQuickAdd;
    static constexpr qint64 kEduAddID = qel::master::rights::kEducationQuickAdd;
    static constexpr qint64 kRoleAddID = qel::master::rights::kRoleQuickAdd;
    // Oldest birth date accepted, in days before today (150 years of 365 days).
    static constexpr int kOldestBirthDays = 54750;

    explicit TfPersonnelFiles(QWidget *parent = nullptr, qint64 tag = kMenuID);
    ~TfPersonnelFiles() override;

    QString TableName() const override { return QStringLiteral("T_Bas_Personnel_Files"); }

    // The role dialog the role quick-add opens (set by the library that holds it); unset,
    // the button stays disabled.
    static std::function<TfInputBase *()> &RoleDialogMaker();

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    void initControl() override;
    void initAdd() override;
    bool initModify(const QString &sId) override;
    bool CheckFMErr() override;
    bool FunSave();

    // Page 0
    QTabWidget *pc = nullptr;
    QWidget *tsStaff = nullptr, *tsUser = nullptr;
    TkivLabeledEdit *edtcode = nullptr, *edtname = nullptr, *edtpinyin = nullptr, *edtwb = nullptr;
    TkivComboEdit *cbbsex = nullptr;
    TkivDateTimeEdit *dtebirt = nullptr, *dtworktime = nullptr, *dtentryday = nullptr,
                     *dtconvday = nullptr;
    TkivButtonedEdit *btnmarrage = nullptr, *btnnativep = nullptr, *btnedu = nullptr,
                     *btnidentity = nullptr, *btnpracticeLV = nullptr, *btndeptid = nullptr,
                     *btnusertype = nullptr;
    TkivLabeledEdit *edthouseh = nullptr, *edtaddress = nullptr, *edtfamily = nullptr,
                    *edtphoneno = nullptr, *edtcellphoneno = nullptr, *edtexperience = nullptr,
                    *edtidcardno = nullptr, *edtcertid = nullptr, *edtmajor = nullptr;
    QToolButton *btnnativepadd = nullptr, *btneduadd = nullptr, *btndeptidadd = nullptr;
    // Page 1
    TkivLabeledEdit *edtlogincode = nullptr, *edtpasswd = nullptr, *edtpwdok = nullptr,
                    *edtscode = nullptr;
    TkivButtonedEdit *btnsocode = nullptr, *btntitles = nullptr, *btnroleid = nullptr;
    QToolButton *btnroleidadd = nullptr;
    TkivComboEdit *cbbrecipelevel = nullptr, *cbbpreciouslevel = nullptr,
                  *cbbanesthesialevel = nullptr, *cbbdruglevel = nullptr, *cbbnervelevel = nullptr;
    QCheckBox *chkAddUser = nullptr;

    bool bFlag = false;     // an account is to be written
    bool bUserFlag = false; // the person had an account when loaded
    bool m_isUser = false;  // the last save wrote the account
    QString m_sOldDeptID, m_sOldDeptName;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void showUserPage(bool on);
    void addUserToggled(bool on);
    void codeExit();
    void socodeChanged();
    void quickAddDept();
    void quickAddCode(TkivButtonedEdit *edit, qint64 tag, const QString &classId,
                      const QString &className);
    void quickAddRole();
    static void presetFirstRow(TkivButtonedEdit *edit);
    QString staffStatement(qint64 insertId, const QString &id) const;
    qel::master::people::TAccountEditors accountEditors() const;
    int m_accounts = 0; // accounts of the opened record (modify)
};
