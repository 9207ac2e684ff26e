#pragma once
// Notices between users. TfMsgView ("公告管理", privilege 80198004) lists the notices the user
// received (tab "接收公告") and published (tab "发布公告") between two dates; TfMsg ("公告信息")
// writes a new notice (mode 1), changes one (mode 2) or shows one (mode 0, which marks it read
// for the user). Publishing and changing need the right 80198005.
//
// A notice is one T_Sys_Msg row and one T_Sys_Msg_User row per receiver; saving rewrites the
// receiver rows in the same transaction (the last save wins) and pushes "MSG" to every client.
// Receiver, notice and user ids enter SQL only as parsed 64-bit integers: a receiver list that
// holds anything else is refused whole. Deleting sets a state whatever it was.
//
// Call order: construct, initFm (false refuses), then show. Main thread only.

#include "framework/qel_form.h"
#include "modules/startup/privilege_ids.h"

class QCheckBox;
class QToolButton;
class TkivDateRange;
class TkivDateTimeEdit;
class TkivInputGrid;
class TkivLabeledEdit;
class TkivMemo;
class TkivTabControl;
class TkivTreeComboEdit;
class TkivTreeView;

namespace qel::startup
{

class TfMsg : public TQelForm
{
    Q_OBJECT
public:
    explicit TfMsg(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    TkivLabeledEdit *edtSubject = nullptr;
    TkivMemo *mmoContent = nullptr;
    TkivTreeComboEdit *btnTVUser = nullptr;
    QToolButton *btnSave = nullptr;
    QToolButton *btnClose = nullptr;
    QString m_sKeyid; // the notice id

    // Checks the inputs, writes the notice and its receivers in one transaction, pushes "MSG"
    // and closes; false when nothing was saved.
    bool act_SaveExecute();

    // The receiver list as ids parsed from the comma list; false when one is no integer.
    static bool ParseIdList(const QString &list, QStringList &ids);
};

class TfMsgView : public TQelForm
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::startup::ids::kNoticeMenu;
    static constexpr qint64 kPublishID = qel::startup::ids::kNoticePublish;

    explicit TfMsgView(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    TkivDateRange *kivDateRange1 = nullptr;
    TkivDateTimeEdit *dtSDate = nullptr;
    TkivDateTimeEdit *dtEDate = nullptr;
    QCheckBox *chkRead = nullptr;
    TkivTabControl *TC = nullptr;
    TkivInputGrid *SG = nullptr;
    QToolButton *btnAdd = nullptr, *btnModify = nullptr, *btnDelete = nullptr;
    QToolButton *btnRefresh = nullptr, *btnClose = nullptr;
    TQelAction *act_see = nullptr; // "详细"
    QString m_sSqlXml;

    void TCChange();
    void act_RefreshExecute();
    // Opens the editor in mode 1 (add), 2 (change) or 0 (show).
    void OpenEditor(int iOpt, QObject *lockControl);
    void act_DeleteExecute();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QString currentId() const;
    bool m_shown = false;
    bool m_refreshing = false;
};

// Registers the notice list with the window table.
void RegisterMsgWindows();

} // namespace qel::startup
