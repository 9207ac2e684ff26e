#pragma once
// TfPasswardSet ("密码修改", 80128000, modal): the logged-in user changes the password of
// their own account. The change is one statement that stores the digest of the new
// password only where the account still holds the digest of the old one (or, once, a
// clear password from before digests), checked by its affected rows: a wrong old password,
// a missing account and a change that lost a race all read "原密码错误", and the typed
// texts go nowhere but into the digests.

#include "modules/shared/baseforms/input_base.h"

class TkivLabeledEdit;

class TfPasswardSet : public TfInputBase
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = 80128000;

    explicit TfPasswardSet(QWidget *parent = nullptr, qint64 tag = kMenuID);

    // Any option: the logged-in user's account.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    void initControl();
    bool CheckFMErr();
    bool act_SaveExecute();

    TkivLabeledEdit *edtaccname = nullptr, *edtOptName = nullptr;
    TkivLabeledEdit *edtoldpwd = nullptr, *edtnewpwd = nullptr, *edtconfpwd = nullptr;
};
