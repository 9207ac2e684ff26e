#pragma once
// TfUserView ("用户管理", menu id 80108000): login accounts of T_Bas_user department by
// department (a flat department tree beside the paged list), edited through TfUser. Its
// own:
//  - disabling the default account "752" asks first whether that is meant; enabling an
//    account is one statement that also requires its staff record in service, checked by
//    its affected rows ("请先启用人事档案信息" when the staff record left meanwhile);
//  - "密码" opens the password panel over the locked list: the old password must match the
//    stored digest (both texts lower-cased, as this panel always did), and the change is one
//    statement checked by its affected rows;
//  - "清空" stores the digest of the empty password.
// Rights: add 80108001, modify 80108002, disable and enable 80108003, password 80108004,
// export 80108005, print 80108006, refresh 80108007, column settings 80108008, clear
// 80108009.

#include "modules/master/dictionaries/tree_base.h"
#include "modules/master/privilege_ids.h"

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class TkivLabeledEdit;

class TfUserView : public TfTreeBase
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = qel::master::rights::kUserMenu;
    static constexpr qint64 kPasswordID = qel::master::rights::kUserPassword;
    static constexpr qint64 kClearID = qel::master::rights::kUserClearPassword;

    explicit TfUserView(QWidget *parent = nullptr);

    QToolButton *btnAdd = nullptr, *btnModify = nullptr, *btnRefresh = nullptr,
                *btnpasswd = nullptr, *btnClear = nullptr;
    QToolButton *btnExport = nullptr, *btnPrint = nullptr, *btnShowCol = nullptr;
    QToolButton *btnHelp = nullptr, *btnClose = nullptr;
    QMenu *pmPrint = nullptr, *pmSG = nullptr;
    TQelAction *ac_Passwd = nullptr, *ac_Clear = nullptr;

    // The password panel.
    QWidget *kivpanlpasswd = nullptr;
    TkivLabeledEdit *edtaccname = nullptr, *edtDept = nullptr, *edtName = nullptr;
    TkivLabeledEdit *edtoldpwd = nullptr, *edtnewpwd = nullptr, *edtconfpwd = nullptr;
    QPushButton *btnPwdSave = nullptr, *btnPwdCancel = nullptr;

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void act_DisableExecute(QObject *Sender);
    void act_EnableExecute(QObject *Sender);
    void ac_PasswdExecute(QObject *Sender);
    void ac_ClearExecute(QObject *Sender);
    void act_SaveExecute(QObject *Sender);
    void btnPwdCancelClick();

protected:
    void TVChange() override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // The panel shown (the list locked) or hidden (the list usable again).
    void showPanel(bool on);
    QString rowValue(const char *field, const QString &def) const;
    QString m_sAccountId, m_sAccountCode;
};
