#pragma once
// TfWardView ("病区管理", privilege 80405000): the wards in use or disabled (tabs "在用" and
// "停用", a search over id, name, pinyin and wubi), the users who may work on the selected
// ward (a read-only staff tree), and the actions: add (80405001), modify (80405002, also a
// double click), disable (80405003), settings (80405004), enable (80405005), refresh, expand,
// collapse, help and close. A user's right on the ward is taken away from the tree's popup
// menu "停用". Disabling is refused while a bed of the ward is in use, also when a bed was
// allotted after the window's own count (the update carries the condition and its affected
// rows are checked).

#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/ihp_form.h"

class QMenu;
class QToolButton;
class TkivButtonedEdit;
class TkivInputGrid;
class TkivStatusBar;
class TkivTabControl;
class TkivTreeView;

class TfWardView : public TQelIhpFrom
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::inpatient::ids::kWardMenu;
    static constexpr qint64 kAddID = qel::inpatient::ids::kWardAdd;
    static constexpr qint64 kModifyID = qel::inpatient::ids::kWardModify;
    static constexpr qint64 kDisableID = qel::inpatient::ids::kWardDisable;
    static constexpr qint64 kSettingsID = qel::inpatient::ids::kWardSettings;
    static constexpr qint64 kEnableID = qel::inpatient::ids::kWardEnable;

    explicit TfWardView(QWidget *parent = nullptr);

    TkivButtonedEdit *bteSearch = nullptr;
    TkivTabControl *tcState = nullptr;
    TkivInputGrid *sgWard = nullptr;
    TkivTreeView *TV = nullptr;
    TkivStatusBar *sbMain = nullptr;
    QToolButton *btnAdd = nullptr, *btnModify = nullptr, *btnDisable = nullptr;
    QToolButton *btnSet = nullptr, *btnRefresh = nullptr, *btnClose = nullptr;
    QMenu *pmUser = nullptr;
    QAction *mnuStopUser = nullptr;

    // The list of the current tab and search text; false when it could not be loaded.
    bool LoadWards();
    // Reloads and goes back to the ward that was current.
    void RefreshWards();
    // The staff tree of the current ward.
    bool LoadUsers();

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void act_DisableExecute(QObject *Sender);
    void act_EnableExecute(QObject *Sender);
    void mnuStopUserExecute();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void tabChanged();
    void rowChanged();
    QString currentId() const;
    QString currentName() const;

    bool m_bOpendata = false;
    bool m_shown = false;
};
