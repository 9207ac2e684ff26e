#pragma once
// TfMembersView ("会员档案", menu id 80150000): the members (t_cli_patient with their cards)
// in the paged list of the dictionary-window pattern, and the hub of their card actions:
// the patient window (add 80150001, modify 80150002), disable and enable (80150003), card
// maintenance (80150004), persons on the card (80150005), password set and reset (80150006,
// 80150007), prepayment and refund through the host's prepayment window (80114011: message
// 8, then 301; 80150008, 80150009), points (80150010), the prepayment records as a tab
// (80150011), export, print, refresh and column settings (80150012 to 80150015), the level
// upgrade (80150020) and card replacement (80114012).
//
// Replacement, points and the records belong to other windows of the module, created by
// class name from the window table; their actions stay disabled while the class is not
// registered. A card read (F2) filters the next list query only, by its patient or number.
// Main thread only.

#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/privilege_ids.h"

class TfMembersView : public TfFilterBase, public qel::master::TListBar
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = qel::master::rights::kMembersMenu;
    static constexpr qint64 kPrepayID = qel::master::rights::kPatientPrepay;
    static constexpr qint64 kChangeCardID = qel::master::rights::kPatientChangeCard;

    explicit TfMembersView(QWidget *parent = nullptr);

    TQelAction *act_Assert = nullptr;      // "维护"
    TQelAction *act_ChangeCard = nullptr;  // "换卡"
    TQelAction *act_setPassWord = nullptr; // "密码"
    TQelAction *act_ResetPassword = nullptr; // "重置"
    TQelAction *act_Presave = nullptr;     // "预存"
    TQelAction *act_Feeback = nullptr;     // "退款"
    TQelAction *act_Score = nullptr;       // "积分"
    TQelAction *ac_CardUnder = nullptr;    // "卡下属"
    TQelAction *mniN4 = nullptr;           // "会员查询"
    TQelAction *nMemberUpgrade = nullptr;  // "更新会员等级"
    QToolButton *btnAssert = nullptr, *btnChangeCard = nullptr, *btnPassword = nullptr;
    QToolButton *btnPresave = nullptr, *btnFeeback = nullptr, *btnScore = nullptr;

    // The selected row's patient id ("0" without one) and trimmed card number.
    QString m_sPatientId = QStringLiteral("0");
    QString m_sCardNo;

    void SetCondition() override;
    // A card read: remembered for the next list query, its number in the search box, the
    // list queried.
    void ApplyReadCard(const QString &patientId, const QString &cardNo);

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void act_AssertExecute(QObject *Sender);
    void act_ChangeCardExecute(QObject *Sender);
    void passwordExecute(int iOpt);
    // iOpt 1 prepayment, 2 refund.
    void prepayExecute(TQelAction *action, int iOpt);
    void act_ScoreExecute(QObject *Sender);
    void ac_CardUnderExecute(QObject *Sender);
    void mniN4Execute(QObject *Sender);
    void nMemberUpgradeExecute(QObject *Sender);
    void ac_ReadCardExecute(QObject *Sender);

protected:
    void SGClick() override;
    void showEvent(QShowEvent *e) override;

private:
    // The registered dialogs' actions follow the window table.
    void enableLent();
    bool needPatient(bool isErr);
    void requery(bool refocus);
    QString m_sReadPatientId, m_sReadCardNo;
};
