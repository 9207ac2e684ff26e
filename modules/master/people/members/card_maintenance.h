#pragma once
// TfCardMaintenance ("卡维护", privilege 80150000): changes the state of an issued card
// (extend, recall, report lost, return, void, restore) and moves points or cash from one
// card (the source, second field) to another (the card box). The member archive opens it
// modally with the member's card number in the card box; it stays open across operations.
//
// Checks through the template "fCardPatient_Check" (cardno, state) run first and show their
// texts together; the save then runs the operation's statements (member_ops.h) as one
// transaction that the member-card guard opens, so whatever changed since the check is
// refused there and nothing is written. A cash transfer asks the source card's PIN first
// (TfSetPassword, mode 3). Main thread only; created, shown and freed by its caller.

#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/input_base.h"

#include <optional>

class QLabel;
class QTreeWidget;
class TQelDisplayGrid;

class TfCardMaintenance : public TfInputBase
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::master::rights::kMembersMenu;

    explicit TfCardMaintenance(QWidget *parent = nullptr, qint64 tag = kPrivilegeID);

    // sValue: the card number put into the card box.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    // The selected operation's tree id, 0 without one.
    int CurrentOp() const;
    void SelectOp(int op);
    // Marks every wrong field; true when any is wrong.
    bool CheckFMErr();
    bool act_SaveExecute();
    // The member box from the card box.
    void LoadMember();

    QTreeWidget *tvOpt = nullptr;   // "维护方式"
    TQelDisplayGrid *DG = nullptr;  // "会员信息"
    TkivLabeledEdit *btnCardNo = nullptr;
    TkivLabeledEdit *edtInfo = nullptr;
    TkivLabeledEdit *edtVal = nullptr;
    QLabel *lbl1 = nullptr;

    // One row of the check template.
    struct TCheckRow {
        QString cliamt, validity, score;
    };

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void opChanged();
    void sourceLeft();
    // The check of card in state; nothing when the card has no row in it. failed: the
    // query itself failed.
    std::optional<TCheckRow> check(const QString &card, const QString &state, bool &failed);
    bool askSourcePin(const QString &card);
};
