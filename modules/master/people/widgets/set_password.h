#pragma once
// TfSetPassword ("设置密码"): sets, resets or asks for the PIN of one member card.
//   initFm(1, card, privilege): "密码重置", new and confirmation;
//   initFm(2, card, privilege): "设置密码", old, new and confirmation;
//   initFm(3, card, privilege): "输入密码", the PIN before an operation.
// initFm loads the card through the template "fSetPassword" key "fm" (parameter cardno;
// columns CardNo, CardClassID, name, MemberType, passErrTimes: the template never answers
// the PIN; the PIN statements address the card by number and class) and
// answers false, so the caller does not show the dialog, when the query fails, the card
// has no number, option 3 meets a card with more than 3 wrong entries, or the option is
// not 1 to 3. After the modal show m_isOK is true when the PIN was set or entered right.
//
// PINs are written as digests (card_pin.h): a change is refused by the server's row count
// when the old PIN is wrong; an entry counts a wrong PIN in the same statement that
// compares it. Neither PIN nor digest is logged or shown; the log line follows a
// successful set only. Main thread only; created, shown and freed by its caller.

#include "framework/qel_form.h"
#include "modules/master/people/card_pin.h"

class QLabel;
class QPushButton;
class TkivLabeledEdit;

class TfSetPassword : public TQelForm
{
    Q_OBJECT
public:
    explicit TfSetPassword(QWidget *parent = nullptr, qint64 tag = 0);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    QLabel *lblMemberName = nullptr;
    QLabel *lblCardNo = nullptr;
    QLabel *lblMemberType = nullptr;
    TkivLabeledEdit *edtOldPassword = nullptr;
    TkivLabeledEdit *edtNewPassword = nullptr;
    TkivLabeledEdit *edtConfirmPassword = nullptr;
    QPushButton *kivBitBtn1 = nullptr; // "确定"
    QPushButton *kivBitBtn2 = nullptr; // "退出"

    QString m_sCardNo;
    QString m_sCardClass; // the template's CardClassID; empty when it gives none
    int m_iPassErrTimes = 0;

private:
    void confirm();
    void enter();
    void setPin();
    qel::people::TPinCard pinCard() const;
    // Marks an edit in error with its text, emptying it.
    static void markError(TkivLabeledEdit *edit, const QString &text);
};
