#pragma once
// TfBedLevelView ("床位等级", privilege 80407000): the bed grades in use or disabled (tabs
// "在用" and "停用", a search over the name) with the fee items of the selected grade, and
// the actions add (80407001) and modify (80407002, also a double click on a grade) through
// the grade dialog, disable (80407003, Ctrl+D) and enable (80407004, Ctrl+W), settings
// (80407005), refresh, help and close. Disabling stops when the count of the grade's live
// beds fails or finds one, and the update itself carries "no live bed of the grade" with
// its affected rows checked, so a bed given the grade after the count keeps it in use.
// Enabling is idempotent.

#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/ihp_form.h"

class QToolButton;
class TkivButtonedEdit;
class TkivInputGrid;
class TkivStatusBar;
class TkivTabControl;

class TfBedLevelView : public TQelIhpFrom
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::inpatient::ids::kBedGradeMenu;
    static constexpr qint64 kSettingsID = qel::inpatient::ids::kBedGradeSettings;

    explicit TfBedLevelView(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    TkivButtonedEdit *bteSearch = nullptr;
    TkivTabControl *tcState = nullptr;
    TkivInputGrid *SG1 = nullptr;
    TkivInputGrid *SG2 = nullptr;
    TkivStatusBar *sbMain = nullptr;
    QToolButton *btnAdd = nullptr, *btnModify = nullptr;
    QToolButton *btnDisable = nullptr, *btnRefresh = nullptr, *btnSet = nullptr;
    QToolButton *btnClose = nullptr;

    // The grades of the current tab and search text; false when they could not be loaded.
    bool LoadGrades();
    // The fee items of the current grade.
    bool LoadFees();

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void act_DisableExecute(QObject *Sender);
    void act_EnableExecute(QObject *Sender);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void tabChanged();
    void rowChanged();
    QString currentId() const;
    QString currentName() const;

    bool m_shown = false;
    // 2 while the list reloads after a modify: the edited row is shown again.
    int m_iOptType = 0;
    int m_iRow = 0;
};
