#pragma once
// TfIniEnabled: the small modal window that puts the site's system into use ("系统启用",
// privilege 80198002) or takes it out of use ("系统反启用", 80198003). It shows the
// explanation kept in app-detail "fIniEnabled_EnExplain" / "fIniEnabled_unEnExplain" and its
// one button calls p_sys_Enabled / p_sys_unEnabled with the operator; after a switch it
// closes and tells the host (form message 8019801, "finienabled"), which rebuilds its
// navigation. The procedures guard themselves: a site already in the state asked for gets a
// question and nothing changes.
//
// Call order: construct, initFm (false for any other id), then qelShowModal. Main thread only.

#include "framework/qel_form.h"
#include "modules/startup/privilege_ids.h"

class QLabel;
class TkivBitBtn;
class TkivGroupbox;
class TkivRichEdit;

namespace qel::startup
{

class TfIniEnabled : public TQelForm
{
    Q_OBJECT
public:
    static constexpr qint64 EnablePrivilege = qel::startup::ids::kSystemEnable;
    static constexpr qint64 DisablePrivilege = qel::startup::ids::kSystemDisable;
    static constexpr int SwitchedMessage = 8019801;

    explicit TfIniEnabled(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    TkivGroupbox *grpLog = nullptr;
    TkivRichEdit *edtLog = nullptr;
    TkivBitBtn *btnEnabled = nullptr;
    TkivBitBtn *btnClose = nullptr;

    qint64 m_iTab = 0;
    QString m_sEnabledExplain;

    // The call the button makes: the procedure and one apostrophe as its text argument.
    QString SwitchStatement() const;
    void btnEnabledClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
};

void RegisterIniEnabledWindows();

} // namespace qel::startup
