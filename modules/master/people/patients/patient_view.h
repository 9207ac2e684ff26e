#pragma once
// TfPatientView ("病人管理", menu id 80114000): the patient master records in the paged list
// of the dictionary-window pattern and the hub of a patient's card and money actions.
//
// Filters beside the search box: member type, creation time from/to with the range presets
// (opens on the last week). A read card (Alt+R) lists its patient by id when the card
// carries one, else by card number, for one query. Without right 80114017 the phone columns
// are masked; without 80114018 the merge is hidden. Merge and the money actions ask for
// their right again when they run.
//
// Actions on the selected row: add and modify through TfPatient; disable refused while a
// stay is open (the update carries the condition, the affected-row check), enable always;
// "预存"/"退款" through the host's window for 80114011 (message 8, then the form message
// 301 "sOpt:<1|2>,sPatId:<id>,sPrivilegeId:80114011"); "扣费", "换卡", "积分消费" and the
// records tab "预存查询" through dialogs other windows register (TfmCardPrice, TfChangeCard,
// TfIntegralConsume, TfMemberRecordView), disabled until they are; "合并" through
// TfPatMerge; "设置密码"/"密码重置" through TfSetPassword; "退会卡号" after a question.
//
// Relate mode (the card list shows the window modally to link a card to a patient, see
// SetPatientRelate): a double click links the card to the clicked patient in one
// transaction opened by the member-card guard ("relate"), so a card issued or related
// elsewhere since the checks is refused and nothing is written. Mode 1 (visit card) also
// writes the card number onto the patient (only while the patient has none), its member
// type and, when taken over, its gift with the gift's payment row; mode 2 (member card)
// writes the card row only.
//
// Main thread only.

#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/privilege_ids.h"

class QMenu;
class TkivDateRange;
class TkivDateTimeEdit;

namespace qel::people
{
// The relate mode the card list sets before showing the patient list modally (0 none,
// 1 visit card, 2 member card) and the card to relate; the card number is emptied after a
// successful link, the caller sets the mode back to 0.
void SetPatientRelate(int mode, const QString &cardNo);
int PatientRelateMode();
QString PatientRelateCardNo();
} // namespace qel::people

class TfPatientView : public TfFilterBase, public qel::master::TListBar
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = qel::master::rights::kPatientMenu;
    static constexpr qint64 kPrepayID = qel::master::rights::kPatientPrepay;

    explicit TfPatientView(QWidget *parent = nullptr);
    ~TfPatientView() override;

    // ---- filters ----
    TkivButtonedEdit *BtnType = nullptr;
    TkivDateRange *dtDR = nullptr;
    TkivDateTimeEdit *dtSDate = nullptr, *dtEDate = nullptr;
    // From the last card read, for the next query only.
    QString m_rPatienID, m_rCardNO;

    // ---- actions ----
    TQelAction *ac_PinYin = nullptr;
    TQelAction *act_Feeback = nullptr, *act_Price = nullptr, *act_Presave = nullptr;
    TQelAction *ac_ChangeCard = nullptr, *act_Merge = nullptr;
    TQelAction *ac_RecordQuery = nullptr, *ac_Integral = nullptr, *ac_SetPassword = nullptr;
    TQelAction *ac_ResetPassword = nullptr, *ac_ReturnCard = nullptr;
    QToolButton *btnFeeback = nullptr, *btnPrice = nullptr, *btnPresave = nullptr;
    QToolButton *btnChangeCard = nullptr, *btnMerge = nullptr;
    QMenu *pmGrid = nullptr;

    // Reads a card for the read-card key: true with the card's patient id (may be empty)
    // and number. Unset: TfReadCard (connector 2100, else the swipe dialog).
    std::function<bool(QString &patientId, QString &cardNo)> OnReadCard;

    void SetCondition() override;
    QList<QPair<QString, QString>> ListValueParams() const override;

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void act_DisableExecute(QObject *Sender);
    // Prepayment (opt 1) or refund (opt 2) through the host's prepayment window.
    void PrepayExecute(int opt, TQelAction *action);
    void act_PriceExecute(QObject *Sender);
    void ac_ChangeCardExecute(QObject *Sender);
    void act_MergeExecute(QObject *Sender);
    void ac_IntegralExecute(QObject *Sender);
    void PasswordExecute(int mode);
    void ac_ReturnCardExecute(QObject *Sender);
    void ac_RecordQueryExecute(QObject *Sender);
    void ac_ReadCardExecute(QObject *Sender);
    void ac_PinYinExecute(QObject *Sender);
    // The double click of relate mode 1 or 2 on the current row; true when linked.
    bool Relate();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QString rowValue(const char *field) const;
    // The selected patient's id, or empty after the hint "请选择病人".
    QString selectedPatient();
    // The right of the action, asked again; false after a hint.
    bool allowed(TQelAction *action);
    // A registered dialog opened modally with initFm(mode, value, tag); true when it saved.
    bool runRegistered(const char *className, int mode, const QString &value, qint64 tag);
    bool relateVisitCard(const QString &id, const QString &card);
    bool relateMemberCard(const QString &id, const QString &card);
    void updateRegisteredActions();
    QList<QPair<QString, QString>> m_listParams;
    bool m_showDone = false;
};
