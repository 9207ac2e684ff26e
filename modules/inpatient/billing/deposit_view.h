#pragma once
// TfDepositVeiw ("押金管理", 80408000): the cashier's list of stays with their usable
// deposit (red below the warning amount), the deposit and refund records of the selected
// stay, TfDeposit from the toolbar or a double click, receipts and dunning notes printed
// through TfQelPrint (a printed dunning note stamps dpPrintTime on its stays), the advanced
// query, the pay-type change of a receipt, TfDepositPayModify, and the scan-code payments
// to settle by hand, TfScanPayUnsettled ("支付核对").
//
// TfDepositPayModify ("付款方式修改") rewrites the pay types of an unsettled deposit receipt
// of the last 7 days (never a scan-code row: that money is at the service): new amounts take at
// most two decimals and must total the old amount exactly. The rewrite is one transaction that
// first deletes the receipt's rows with checkoutid 0 and refuses unless all of them went, so a
// receipt settled after the dialog opened is never rewritten. Main thread only.

#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/ihp_form.h"
#include "platform/vcl/currency.h"

#include <QList>
#include <QPair>
#include <functional>
#include <optional>

class QAction;
class TADOQuery;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class TkivButtonedEdit;
class TkivInputGrid;
class TkivStatusBar;
class TQelDisplayGrid;

namespace qel::inpatient
{
// A typed amount of money, sign allowed, at most two decimals; nothing for anything else.
std::optional<Currency> ParseCentAmount(const QString &text);
// A member card read for a list's one-shot search: through read when set, else TfReadCard
// on form. kind 1 with the patient id, else 2 with the card number; false when none was read.
bool ReadCardSearch(TQelForm *form,
                    const std::function<bool(QString &patientid, QString &cardNo)> &read,
                    int &kind, QString &value);

// The search box of a cashier's list under system parameter 36: typeAhead (non-zero)
// searches while typing, refreshing the list; otherwise the box takes a card number (edit
// style 6) and is searched with Enter only. Enter searches in either mode.
void SetSearchBoxMode(TkivButtonedEdit *box, bool typeAhead, const std::function<void()> &refresh);

// What a print asks of TfQelPrint: report type 0 design, 1 preview, 2 print.
struct DepositPrintRequest {
    QString app;
    QList<QPair<QString, QString>> params;
    int type = 2;
};
} // namespace qel::inpatient

class TfDepositPayModify : public TQelIhpFrom
{
    Q_OBJECT
public:
    explicit TfDepositPayModify(QWidget *parent = nullptr);

    // Loads receipt sValue; false (with the refusal shown) when it cannot be changed.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    // Whether the row's new amount may be typed.
    bool CanEditRow(int row) const;
    void act_SaveExecute();

    TQelDisplayGrid *DG = nullptr;
    TkivInputGrid *SG = nullptr;
    QPushButton *btnSave = nullptr, *btnClose = nullptr;
    QLineEdit *edtTotal = nullptr;
    QString m_sPayID;
    int m_iNewAmtCol = -1;
    int m_iPaymentRow = -1;
    bool m_YBFlag = false;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void retotal();
    QString m_sInid, m_sPatName;
    int m_receiptRows = 0;
};

class TfDepositVeiw : public TQelIhpFrom
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::inpatient::ids::kDepositMenu;
    explicit TfDepositVeiw(QWidget *parent = nullptr);

    int GetFmMess(QObject *Sender, TQelfmMess &ReMess) override;
    // The list query (also the refresh).
    void bteSearchQelDropDown();
    void SGIhpClick();
    void act_PreDepositExecute();
    // The scan-code payments to settle by hand (TfScanPayUnsettled).
    void act_ScanPaySettleExecute();
    void mniN3Click();
    void ac_ReadCardExecute();
    void ac_AdvQueryExecute();
    void ac_ExportExecute();
    // kind 0 receipt, 1 dunning note of the patient, 2 dunning notes of the list;
    // type 0 design, 1 preview, 2 print.
    bool PrintKind(int kind, int type);
    // The one-shot search a card read leaves (1 patient id, 2 card number).
    void SetOneShotSearch(int kind, const QString &value);

    // Printing goes through this; tests see each request instead of a print run.
    std::function<bool(const qel::inpatient::DepositPrintRequest &)> OnPrint;
    // Card reads go through this (a record of "patientid" and "CardNO"); unset: TfReadCard.
    std::function<bool(QString &patientid, QString &cardNo)> OnReadCard;

    TkivButtonedEdit *bteSearch = nullptr, *btnWard = nullptr, *bteState = nullptr;
    QLineEdit *edtMax = nullptr;
    QCheckBox *chkWarnning = nullptr;
    TkivInputGrid *SGIhp = nullptr, *SGCharge = nullptr;
    TQelDisplayGrid *dG = nullptr;
    TkivStatusBar *SB = nullptr;
    TQelAction *act_PreDeposit = nullptr, *act_ScanPaySettle = nullptr;
    QMenu *pmPrint = nullptr, *pmCharge = nullptr;
    QAction *mniN3 = nullptr;

    QString m_sInid, m_sPatientid, m_sInitPrint;
    int m_iSearch = 0;
    QString m_sSearchValue;
    QString m_sPrintMachineName;
    int m_printKind = 2;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void addListParams(bool withCard);
    void setPrintKind(int kind);
    bool m_shown = false;
};

namespace qel::inpatient
{
void RegisterDepositViewWindow();
} // namespace qel::inpatient
