#pragma once
// TfChangeCard ("更换卡号"): replaces a patient's card number by a new one. The cash, gift
// and points of the old card move to the new card, the old card is voided, and a visit card
// and record book may be charged (in cash) in the same transaction. Lent to the patient list
// and the member archive by class name (qel::module::MakeWindow("TfChangeCard")); initFm's value is
// the patient id. After the modal showing the caller reads m_isOK.
//
// The new number is typed, or picked from the card list (TfVIPCardView, when registered:
// form message 301 answers 1 and the card number) by a double click on it or on the balance.
//
// The save is one transaction: an old number without a card row first gets its row (the
// card-switch template, state "0"), then the member-card guard checks the old card
// ("replace") and the new one ("renew": no row or not issued, carried by no other patient),
// so a number taken by another window since the checks rolls everything back. Then the
// card switch (state "1" for a made card, "2" for a new number), the replacement row, the
// transfer rows of points, cash and gift where they are not zero, the gift of a made card
// for a patient who had no card (asked), and the charge rows. After the commit the new
// number is written to an IC card through connector 2100 when it can write, and when the
// old card had a PIN the card password dialog asks for the new card's (reset mode).
// Main thread only.

#include "modules/shared/baseforms/input_base.h"

#include <functional>

namespace qel::people
{
struct TCardChange;
struct TCardChangeRefusal;
} // namespace qel::people

class QCheckBox;
class QGroupBox;
class QLabel;
class TfReadCard;
class TkivInputGrid;
class TkivMemo;

class TfChangeCard : public TfInputBase
{
    Q_OBJECT
public:
    explicit TfChangeCard(QWidget *parent = nullptr, qint64 tag = 0);
    ~TfChangeCard() override;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool act_SaveExecute();
    // Asks the card list for a card; its answer becomes the new number.
    void PickCard();

    // The registered class asked for a card (the card list); not registered: typed only.
    QString m_sPickerClass = QStringLiteral("TfVIPCardView");
    // The card reader the IC writing checks the card in; unset: a new TfReadCard.
    std::function<TfReadCard *()> OnCardReader;

    QGroupBox *grpChange = nullptr, *grpHistory = nullptr;
    QLabel *lblPatname = nullptr, *lblCardNo = nullptr, *lblJzk = nullptr, *lblBlb = nullptr;
    QLabel *lblFootnote = nullptr;
    TkivLabeledEdit *edtcliamt = nullptr, *edtNewCardNo = nullptr;
    TkivMemo *kivMemo = nullptr;
    QCheckBox *chkJz = nullptr, *chkBL = nullptr;
    TkivButtonedEdit *btndoc = nullptr;
    TkivInputGrid *SG = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void newNumberChanged();
    void writeCard(const QString &newCard);
    // The save's steps (act_SaveExecute): a refusal shown on its editor; what the server holds.
    bool refuse(const qel::people::TCardChangeRefusal &r);
    bool findForSave(qel::people::TCardChange &c);
    QString m_name, m_oldCard;
    QString m_sTemplateError;
};
