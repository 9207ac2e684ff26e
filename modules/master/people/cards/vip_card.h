#pragma once
// Making member cards. TfVIPCard ("成批制卡") makes a numbered batch, TfVIPSingleCard
// ("单卡制作") one card or edits a made one. Both write rows of T_Bas_Card in state 0; the
// card list sets the card class (cbbClassID) before initFm.
//
// A batch is checked chunk by chunk against the cards of its class, then written in one
// transaction, so a batch is made whole or not at all; one that lost a race on the unique
// (class, number) index is answered like a duplicate the check found. A batch larger than
// the workstation's [BasParam] "VIPBatchMax" (default 100,000 cards) is refused before any
// number is built.
//
// An edit writes no money column, so balances booked while the dialog was open stay; a new
// member type is copied onto the card's holder in the same transaction. Changing the number
// of a card is refused once the card has been issued. After a save the single-card dialog
// writes the number onto an IC card when "是否写卡" is ticked ([BasParam] "VIPWriteCard").
//
// Main thread only; created, shown and freed by their caller.

#include "modules/shared/baseforms/input_base.h"
#include "platform/vcl/currency.h"

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class TkivComboEdit;
class TkivDateTimeEdit;
class TfReadCard;

// The fields both dialogs share and their rules (member types of the class, the limit
// fields, the code lookups with their add buttons).
class TfVIPCardBase : public TfInputBase
{
    Q_OBJECT
public:
    explicit TfVIPCardBase(QWidget *parent = nullptr, qint64 tag = 0);

    TkivButtonedEdit *BtnType = nullptr;
    TkivComboEdit *cbbClassID = nullptr;
    TkivLabeledEdit *edtCashmt = nullptr;
    QCheckBox *chkSelfflag = nullptr, *chkLimitTime = nullptr;
    TkivDateTimeEdit *dtStartdate = nullptr, *dtEnddate = nullptr;
    TkivButtonedEdit *BtnSaleman = nullptr, *BtnArea = nullptr, *BtnOrganizer = nullptr;
    QToolButton *btnTypeAdd = nullptr, *btnSalemanAdd = nullptr, *btnAreaAdd = nullptr;
    QToolButton *btnOrganizerAdd = nullptr;
    TkivComboEdit *cbelimitType = nullptr;
    TkivLabeledEdit *edtMaxDisAmt = nullptr;

    // The class's member types into BtnType (first preselected) and the limit fields'
    // visibility; called by initFm after the caller set cbbClassID.
    void initControl();
    // Shown only with flow parameter 106 at 1 and card class "1".
    bool LimitShown() const;
    void limitTypeChanged();
    QString CardClass() const;
    Currency Gift() const;

protected:
    // Lays the shared fields out from row y of pnlClient on.
    void placeFields(int y);

private:
    void addCode(TkivButtonedEdit *edit, const QString &classId, const QString &className,
                 qint64 tag);
};

class TfVIPCard : public TfVIPCardBase
{
    Q_OBJECT
public:
    explicit TfVIPCard(QWidget *parent = nullptr, qint64 tag = 0);

    TkivLabeledEdit *edtCardno = nullptr, *edtStartCard = nullptr, *edtEndCard = nullptr;
    QAction *ac_Browse = nullptr;
    QPushButton *btnBrowse = nullptr;
    QLabel *lblSummary = nullptr;
    TkivInputGrid *sgBrowse = nullptr;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    // Marks every wrong editor; true when any is wrong.
    bool CheckFMErr();
    void ac_BrowseExecute();
    bool act_SaveExecute();
    // The batch size above which a batch is refused ([BasParam] "VIPBatchMax").
    static qint64 BatchLimit();

private:
    void startBatch();
    void showDuplicates(const QStringList &numbers);
};

class TfVIPSingleCard : public TfVIPCardBase
{
    Q_OBJECT
public:
    explicit TfVIPSingleCard(QWidget *parent = nullptr, qint64 tag = 0);

    TkivLabeledEdit *edtCardno = nullptr;
    QCheckBox *chkWriteCard = nullptr;
    // The card reader for writing; unset: a new TfReadCard.
    std::function<TfReadCard *()> OnCardReader;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool initAdd();
    bool initModify(const QString &sId);
    bool CheckFMErr();
    bool act_SaveExecute();

private:
    void writeCard();
    QString m_sLoadedCardNo;
};

namespace qel::people
{

// Writes the member card of a card or patient window onto an IC card when a connector can
// write: an empty card number is hinted on form and nothing written; the reader is the one
// cardReader gives, else one of its own; ask answers for a card that carries another card
// or patient; "写入成功" is hinted once written.
void WriteCardFromWindow(
    TQelForm *form, const QString &patientId, const QString &cardNo,
    const std::function<TfReadCard *()> &cardReader,
    const std::function<bool(const QString &readCard, const QString &readPatient)> &ask);

} // namespace qel::people
