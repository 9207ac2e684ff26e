#pragma once
// TfReadCard ("读卡管理"): reads a patient's member card and checks it before a payment
// from its prepaid balance.
//
// Reading (ReadCard): through the card-reader connector, row "2100" of the connector list,
// when it is loaded (opened for its "类型", operation 10 with "AddPat"); otherwise the
// dialog shows in swipe mode and takes the number a keyboard-wedge reader types: only a
// number typed within 200 ms of its first character gets through (a person typing is too
// slow), Enter ends it, and the dialog closes by itself at the 30th tick of its one-second
// countdown. Either way the answer is a record ("CardNO", and "patientid" when the reader
// knows the patient) that GetValue reads.
//
// Paying (checkCardNO, then GetCardMoneySql into the caller's statement list): the paying
// card is the caller's, or the swiped one (flow parameter 34), or the one picked among the
// patient's linked cards (flow parameter 83). The server's card check p_check_ReadCard
// answers the card's row version, the digest of its PIN and its wrong-PIN count, and
// refuses an unknown or stopped card and a balance that does not cover the payment. The
// dialog then asks for the PIN in password mode and compares the digest of what was typed
// (core/session/password_digest.h, salted with the card number) with the card's; neither PIN
// nor digest is ever logged or shown. The count of wrong PINs is written back through the
// template "fReadCard_passErrTimes", which refuses a card changed since it was read; a count
// above flow parameter 33 locks the card.
//
// The statement list gets the card check again ahead of its payment rows and balance
// updates (not for a refund), so a balance spent at another workstation since the check
// makes the caller's whole transaction roll back.
//
// One instance serves one caller: created by it, shown more than once (it hides when
// closed), freed by it. The dialog's countdown runs on a TTimer and its 200 ms on
// TickCountMs() (platform/vcl/timer.h), both of which tests drive. Main thread only.

#include "core/text/qel_resolve.h"
#include "framework/qel_form.h"
#include "platform/vcl/currency.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TResSql;
class TStringList;
class TTimer;

class TfReadCard : public TQelForm
{
    Q_OBJECT
public:
    // The card-reader connector's row in the connector list and its read operation.
    static constexpr const char *ConnectorID = "2100";
    static constexpr int ReadOperation = 10;
    // Swipe mode: characters must come within this of the first; seconds shown.
    static constexpr qint64 SwipeWindowMs = 200;
    static constexpr int SwipeSeconds = 30;

    explicit TfReadCard(QWidget *parent = nullptr, qint64 tag = 0);
    ~TfReadCard() override;

    // ---- fields ----
    int m_iFlow = 1; // 1 swipe, 2 password
    QString m_sReadCardNo;
    TQelResolve FResolve;
    qint64 FiStartTime = 0;
    int FiSHowTime = 0;
    QString m_sCardNo, m_sPatientId;
    QString m_slotCardNo; // the card that pays
    QString m_sTS;
    int m_iErrTimes = 0, m_iMaxErrTime = 0;
    // Set by the caller before GetCardMoneySql: the cash part and the gift part.
    Currency m_dAmt, m_dAonateAmt;
    // The holder's cash and gift balances and patient id, after a check.
    Currency m_dCliamt, m_dDisamt;
    QString m_sPatID;

    // ---- controls ----
    QLabel *lblHint = nullptr; // swipe: "请刷卡(按Esc退出)..."
    QLabel *lblTime = nullptr; // swipe: the seconds left
    QLabel *lblCard = nullptr; // password: "卡号:" + card
    QLineEdit *edtPassword = nullptr;
    QLabel *lblPassHint = nullptr; // password: "按Esc退出" or "密码错误,请重新输入"
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    TTimer *tmrSwipe = nullptr;

    // Reads one card; true when a record was read (see the class comment).
    bool ReadCard(bool isAddPat);
    // A value of the record read ("CardNO", "patientid").
    QString GetValue(const QString &sName) const;

    // Before a payment from the card: decides the paying card, reads it from the server and
    // asks its PIN. True only when the card passed the server's check, the PIN was right (or
    // the card has none) and the count was written back.
    bool checkCardNO(const QString &sPatientId, const QString &sCardNO, bool isCardSlef);
    // Adds the card check, the payment rows (resSql: the caller's template of the payment
    // table, its columns set) and the balance updates to sqlList. Nothing is added when both
    // parts are below 0.01; false without a template.
    bool GetCardMoneySql(TStringList &sqlList, TResSql *resSql, bool isReturn);
    // The balance updates: the card row and every patient row carrying the card.
    bool GetUpdatePatientAmt(TStringList &sqlList);
    // The card chosen among the patient's linked cards; empty when none was chosen.
    QString GetCardAssociation(const QString &sPatientId);
    // The template holds a non-empty "id".
    static bool isExistID(const TResSql *resSql);

    // The card check as a statement: "Exec p_check_ReadCard '<card>',<patient>,<cash>,
    // <gift>"; empty when the patient id is no integer.
    QString CheckCardStatement() const;
    // Whether the card read from the server has a PIN (its digest is kept, never the PIN).
    bool HasPassword() const { return !m_sPassword.isEmpty(); }

protected:
    bool FormKeyDown(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void setFlow(int flow);
    void swipeKey(QKeyEvent *e);
    void swipeTick();
    void passwordEntered();
    bool readFromServer();
    bool askPassword();
    bool writeErrTimes();
    int showDialog();

    QString m_sSwiped;   // the characters of the current swipe
    QString m_sPassword; // the PIN digest the server answered
    bool m_passwordOk = false;
};
