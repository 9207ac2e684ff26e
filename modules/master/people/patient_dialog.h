#pragma once
// TfPatient ("病人信息"): adds (mode 1), modifies (mode 2) or, for a member card being
// issued, adds (mode 4) one patient master record. Opened from the patient and card lists,
// or through the module's table (80114001, 80114002) followed by the form message 301: an
// empty value adds, a patient id modifies; the answer is 1 with the patient id, or -1 when
// nothing was saved.
//
// The save checks the editors (CheckFMErr), then writes the patient row and the card link in
// one transaction that the member-card guard opens, so a card issued elsewhere since the
// window read it is refused and nothing is written. After a save the card is written
// through the card connector (a reader that cannot write leaves the save as it is) and,
// after an add with "设置密码" ticked, the card password dialog opens. Points are shown,
// never written back; typeid is written only for visit cards (class "0").
//
// Main thread only; created, shown and freed by its caller.

#include "modules/shared/baseforms/input_base.h"

#include <QDateTime>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;
class TkivComboEdit;
class TkivDateTimeEdit;
class TfReadCard;

namespace qel::people
{
class TAgeBirthdayLink;
}

class TfPatient : public TfInputBase
{
    Q_OBJECT
public:
    explicit TfPatient(QWidget *parent = nullptr, qint64 tag = 0);
    ~TfPatient() override;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    int GetFmMess(QObject *Sender, TQelfmMess &ReMess) override;

    void initControl();
    bool initAdd();
    bool initModify(const QString &sId);
    void initNotere();
    // Marks every wrong editor; true when any is wrong.
    bool CheckFMErr();
    bool act_SaveExecute();
    // Reads an identity card into the editors (connector 2102).
    void ReadIdCard();
    // Saves the attribute names of the panel; false when one is empty or the write failed.
    bool SaveNoteNames();
    // Asks the host's card list for a card number (message 8, then 301).
    void PickCard();

    // Window state.
    QString m_sCardClass = QStringLiteral("0");
    QString m_sCardNo;
    QString m_spatienttype, m_spatienttypename;
    QString pathfilename;

    // The modal dialogs the save opens; unset: the real ones. The password dialog gets the
    // card number and the privilege id; the card reader is used to check the card in it.
    std::function<void(const QString &cardNo)> OnSetPassword;
    std::function<TfReadCard *()> OnCardReader;

    QTabWidget *PageControl1 = nullptr;
    TkivLabeledEdit *edtcode = nullptr, *edtname = nullptr, *edtidcardno = nullptr;
    TkivLabeledEdit *edtage = nullptr, *edtcardno = nullptr, *edtscore = nullptr;
    TkivLabeledEdit *edtcellphoneno = nullptr, *edthometelno = nullptr, *edthomeaddr = nullptr;
    TkivLabeledEdit *edtpinyin = nullptr, *edtwb = nullptr;
    TkivComboEdit *cbbAgeUnit = nullptr, *cbbsex = nullptr;
    TkivDateTimeEdit *cbbbirthday = nullptr;
    TkivButtonedEdit *btnmarriage = nullptr, *btnbloodtype = nullptr, *btncountry = nullptr;
    TkivButtonedEdit *btnnation = nullptr, *btnpatienttype = nullptr, *btnmstype = nullptr;
    TkivButtonedEdit *btnsignedunitid = nullptr, *btntypeid = nullptr;
    QToolButton *btnTypeSet = nullptr, *kivSpeedButton1 = nullptr;
    // Add buttons: code items through TfCode, a contracted unit through TfSigndeUnit.
    QToolButton *btnCountryAdd = nullptr, *btnNationAdd = nullptr, *btnMstypeAdd = nullptr;
    QToolButton *btnSignedUnitAdd = nullptr, *btnProfessionAdd = nullptr, *btnAreaAdd = nullptr;
    // tab 2
    TkivLabeledEdit *edtcertificateno = nullptr, *edtunitname = nullptr, *edtworkaddr = nullptr;
    TkivLabeledEdit *edtemail = nullptr, *edtqq = nullptr, *edthomezip = nullptr;
    TkivLabeledEdit *editlinkmanname = nullptr, *edtlinkmantelno = nullptr;
    TkivLabeledEdit *edtlinkmanrelation = nullptr;
    TkivLabeledEdit *edtPnote1 = nullptr, *edtPnote2 = nullptr, *edtPnote3 = nullptr;
    TkivButtonedEdit *btnprofession = nullptr, *edtareaid = nullptr, *btnsalesman = nullptr;
    QCheckBox *ckbreceivemsgflag = nullptr, *ckbreceiveqqflag = nullptr;
    QToolButton *btnPatm = nullptr;
    QGroupBox *pnNoteCon = nullptr;
    TkivLabeledEdit *edtpn1 = nullptr, *edtpn2 = nullptr, *edtpn3 = nullptr;
    QPushButton *btnNoteOk = nullptr, *btnNoteCancel = nullptr;
    // tab 3
    TkivButtonedEdit *btnSIDtype = nullptr, *btnMJ = nullptr, *btneducation = nullptr;
    TkivButtonedEdit *btnABOxx = nullptr, *btnrhxx = nullptr;
    TkivLabeledEdit *edtSidcardno = nullptr, *edtfkdq = nullptr, *edtholdadd = nullptr;
    TkivLabeledEdit *edtholdnumber = nullptr, *edtnowadd = nullptr;
    TkivComboEdit *cbbsftx = nullptr, *cbbdqbs = nullptr, *cbbsqgd = nullptr;
    QLabel *imgpat = nullptr;
    QCheckBox *chkSetPassword = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    TkivLabeledEdit *edit(QWidget *page, const char *name, const QString &caption, int maxLength,
                          int x, int y, int w = 190);
    TkivButtonedEdit *lookup(QWidget *page, const char *name, const QString &caption, int x, int y,
                             int w = 190);
    TkivComboEdit *combo(QWidget *page, const char *name, const QString &caption, int x, int y,
                         int w = 190);
    QToolButton *addButton(QWidget *page, const char *name, int x, int y, qint64 tag);
    void addSignedUnit();
    // Modify mode: the class of the card the patient carries becomes the window's class
    // (caption and member types follow); typeId gets the card's member type for classes
    // other than "0", whose type lives on the card.
    void takeCardClass(const QString &cardNo, QString &typeId);
    void applyCardClass();
    void emptyAddBoxes();
    void proposeNumber();
    void cardLeft();
    void birthdayChanged();
    void ageChanged();
    void idCardChanged();
    void writeCard();
    void loadMemberTypes();
    void showNotePanel();
    QString newNumber();
    std::unique_ptr<qel::people::TAgeBirthdayLink> m_ageLink;
    bool m_shown = false;
    bool m_byMessage = false;
};
