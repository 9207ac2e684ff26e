#pragma once
// TfVIPCardView ("制卡管理", menu id 80120000): the made member cards, by batch ("批卡浏览")
// or card by card ("单卡浏览"), filtered by card class, member type, states and number. Cards
// are made (TfVIPSingleCard, TfVIPCard), edited, issued to a new patient (TfPatient in mode
// 4, unissued cards only) and related to an existing one through the patient list
// ("TfPatientView" of the window table, told the relate mode and card number through
// qel::people::SetPatientRelate; not available while it is not registered).
//
// Relate mode: 1 for visit cards (class "0"), 2 for any other class, 0 without a class.
//
// Picker: setRelatedCard, or the form message 301 whose value is the card class, shows
// only the unissued cards of the class (class and states fixed); a double click or "选择"
// takes the row's number into m_sRelatedCard and closes. Message 301 answers 1 with the
// number picked, empty when the window closed without a pick.
//
// Rights: add 80120001, modify and the card menu 80120002, export 80120005, print 80120006,
// refresh 80120007, column settings 80120008. Main thread only.

#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/privilege_ids.h"

#include <functional>

class TkivButtonedEdit;
class TkivComboEdit;
class TkivTreeComboEdit;
class TfReadCard;

class TfVIPCardView : public TfFilterBase, public qel::master::TListBar
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = qel::master::rights::kCardMenu;
    static constexpr int kBatchTab = 0, kCardTab = 1;

    explicit TfVIPCardView(QWidget *parent = nullptr);

    TkivButtonedEdit *BtnType = nullptr;
    TkivComboEdit *cbbClassID = nullptr;
    TkivTreeComboEdit *kivtrcmbdt1 = nullptr;
    TQelAction *ac_SingleCard = nullptr, *ac_BatchCard = nullptr;
    TQelAction *ac_Issue = nullptr, *ac_Relate = nullptr;
    TQelAction *ac_Lost = nullptr, *ac_Recall = nullptr, *ac_Void = nullptr;
    QMenu *pmCard = nullptr, *pmAdd = nullptr;
    QToolButton *btnSelect = nullptr, *btnReadCard = nullptr;

    // Picker state.
    bool m_bPicker = false;
    QString m_sCardClass;
    QString m_sRelatedCard;
    QString m_sReadPatientId, m_sReadCardNo;
    // The card reader of F2; unset: a new TfReadCard.
    std::function<TfReadCard *()> OnCardReader;

    bool setRelatedCard();
    int GetFmMess(QObject *Sender, TQelfmMess &ReMess) override;
    QList<QPair<QString, QString>> ListValueParams() const override;

    // The relate mode the card class gives: "0" 1, another class 2, none 0.
    static int RelateMode(const QString &cardClass);

    void TCChange();
    // Shows "发行" for state 0 and "关联" for states 0 and 4, on the cards tab only.
    void UpdateCardMenu();
    void act_AddExecute(bool batch);
    void act_ModifyExecute();
    void ac_IssueExecute();
    void ac_RelateExecute();
    void ac_ReadCardExecute();
    void ac_SelectExecute();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void SGClick() override;

private:
    void classChanged();
    void loadMemberTypes();
    bool m_viewShown = false;
};
