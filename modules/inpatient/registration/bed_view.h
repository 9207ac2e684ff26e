#pragma once
// TfBedView ("床位管理", privilege 80406000): the beds of one ward or of all wards (a ward
// tree with the root "所有病区", state tabs, a search over number, room and grade), as a
// table or as a board of bed cards (the card template "BedView_card"), and the service
// state actions: repair "修缮" (80406004), free "空床" (80406005), scrap "报废" (80406003),
// reuse "撤销" (80406007, sharing the scrap action's lock), add (80406001), modify
// (80406002), settings (80406006), the card/table toggle, refresh, help and close.
//
// Every state change updates the bed only from the state the action starts from (and a
// reuse only while no live bed of the ward carries the number); when another workstation
// changed the bed first, nothing is written and "数据有变动请刷新后再试" shows. The list is
// re-run after every confirmed action, whether or not the write went through.

#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/ihp_form.h"

#include <array>
#include <optional>

class QToolButton;
class TkivButtonedEdit;
class TkivInputGrid;
class TkivStatusBar;
class TkivTabControl;
class TkivTreeView;
class TqelButtonGroup;
class QStackedWidget;
class QLabel;

namespace qel::inpatient
{
// Which of repair, free, scrap, modify and reuse a state allows (before privileges).
struct TBedActions {
    bool repair, free, scrap, modify, reuse;
    bool operator==(const TBedActions &) const = default;
};
// The state tabs' rule for repair, free and scrap; nothing for the scrapped tab (the
// privileges decide there).
std::optional<std::array<bool, 3>> BedTabActions(int tabIndex);
// The selected bed's rule ("0".."3"; any other text allows everything).
TBedActions BedStateActions(const QString &state);
// The text shown when a guarded state change touched no row.
QString BedChangedText();
} // namespace qel::inpatient

// A small modal dialog asking for a non-negative integer (the doctor workstation's number
// input): caption, a word-wrapped prompt and an edit pre-filled with value and fully
// selected (at most 255 digits, enabled as enabled says), "确定" (default) and "取消". True
// when confirmed with OK, then value holds the edited text; false leaves value as it was.
bool InputIntegerQuery(const QString &caption, const QString &prompt, QString &value, bool enabled);

class TfBedView : public TQelIhpFrom
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::inpatient::ids::kBedMenu;
    static constexpr qint64 kSettingsID = qel::inpatient::ids::kBedSettings;
    static constexpr qint64 kReuseID = qel::inpatient::ids::kBedReuse;

    explicit TfBedView(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    TkivTreeView *TV = nullptr;
    TkivButtonedEdit *bteSearch = nullptr;
    TkivTabControl *tcState = nullptr;
    TkivInputGrid *SG = nullptr;
    TqelButtonGroup *BG = nullptr;
    QStackedWidget *pages = nullptr;
    QLabel *lblList = nullptr;
    TkivStatusBar *sbMain = nullptr;
    QToolButton *btnAdd = nullptr, *btnModify = nullptr, *btnRepair = nullptr;
    QToolButton *btnFree = nullptr, *btnScrap = nullptr, *btnReuse = nullptr;
    QToolButton *btnTable = nullptr, *btnRefresh = nullptr, *btnSet = nullptr;
    QToolButton *btnClose = nullptr;
    // Actions the base has no names for.
    TQelAction *act_Repair = nullptr, *act_Free = nullptr, *act_Scrap = nullptr;
    TQelAction *act_Reuse = nullptr, *act_Table = nullptr;

    int bTypeFlag = 0; // 0 table view, 1 card view
    QString m_sBedId, m_sBedNO, m_sState, m_sWard;

    // The list of the current ward, tab and search text; false when it could not be run.
    bool LoadBeds();
    // Reloads the ward tree and the list.
    void RefreshAll();
    // Switches between the table and the card board.
    void ToggleView();

    void act_RepairExecute(QObject *Sender);
    void act_FreeExecute(QObject *Sender);
    void act_ScrapExecute(QObject *Sender);
    void act_ReuseExecute(QObject *Sender);
    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool loadWards();
    QString selectedWard() const;
    // Reads the selected bed into m_sBedId and friends; false (with the hint) when none.
    bool readBed();
    void tabChanged();
    void wardChanged();
    void bedSelected(bool fromCard);
    // Asks, runs the guarded update, logs and hints; the list is re-run after a "yes".
    void changeState(const QString &question, const QString &sql, const QString &logText,
                     const QString &doneText);

    bool m_bInit = false;
    bool m_shown = false;
};
