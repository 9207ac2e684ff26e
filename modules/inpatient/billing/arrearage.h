#pragma once
// Arrears of patients allowed to owe part of their bill, on t_cli_arrearage (state 0
// applied, 1 verified, 2 repaid, 3 deleted, 4 void) with repayments in t_cli_repayment.
//
// TfIhpArrearage ("住院欠款", 80422000): four tabs (stays awaiting discharge, applied,
// awaiting repayment, repaid) with the fee summary of the selected stay. Delete and verify
// move a record from state 0, void from state 1 without repayments; each is one
// transaction whose update names the state it expects and is refused unless it changed
// the one row, so two cashiers never change one record twice. The settlement opens the
// window with initFm(iOpt, stay, amount), which starts an application at once.
//
// TfArrearageAdd ("欠款信息") applies for or changes an arrears record of a stay (iSflag 1)
// or an outpatient prescription (0); a prescription's application is guarded by the
// prescription's row version inside its transaction. TfRepayment ("还款信息") books a
// repayment with an optional bad debt: the totals are added on the server, never written
// back from what the dialog read, and the update is refused when repaid plus written off
// would pass the amount owed; the record becomes repaid when they equal it to the cent.
// Main thread only.

#include "modules/inpatient/form_table.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/ihp_base.h"
#include "platform/vcl/currency.h"

#include <QList>
#include <QPair>
#include <functional>

class QDateTimeEdit;
class QComboBox;
class QLineEdit;
class QToolButton;
class TkivButtonedEdit;
class TkivInputGrid;
class TkivStatusBar;
class TkivTabControl;

class TfArrearageAdd : public TfIhpBase
{
    Q_OBJECT
public:
    explicit TfArrearageAdd(QWidget *parent = nullptr);

    using TfIhpBase::initFm;
    // iTag 1 add, 2 modify; sValue the stay or prescription; iSflag 1 stay, 0 prescription;
    // sPayAmt an amount handed in (the settlement's rest to pay) replaces the total.
    bool initFm(int iTag, const QString &sValue, const QString &arrid, int iPrivilegeID,
                int iSflag, const QString &sPayAmt = QString());
    // True when the input has errors (marked, the first focused).
    bool CheckFMErr();
    QString setBESearch() const;
    void act_SaveExecute();
    void edtArramtExit();

    QLineEdit *edtName = nullptr, *edtAge = nullptr, *edtSign = nullptr;
    QLineEdit *edtAmt = nullptr, *edtalrarr = nullptr, *edtArramt = nullptr, *Memo = nullptr;
    TkivButtonedEdit *bteGuarantorid = nullptr;
    QDateTimeEdit *dtPlandatetime = nullptr;

    QString m_patient, m_rrid, m_arrid, m_sign, m_ts;
    int m_SFlag = 1;
    QString m_sarrid, m_sPayAmt;

private:
    bool loadRecord(int iTag);
    int m_iTag = 1;
    QString m_sName;
};

class TfRepayment : public TfIhpBase
{
    Q_OBJECT
public:
    explicit TfRepayment(QWidget *parent = nullptr);

    using TfIhpBase::initFm;
    // sValue the arrears id; m_Arramt (the balance) set beforehand.
    bool initFm(int iTag, const QString &sValue, int iPrivilegeID, int iSflag);
    bool initAdd(const QString &arrid, int iSflag);
    bool CheckFMErr();
    bool FunSave();
    void act_SaveExecute();
    void edtRepamtExit();
    void edtBadamtExit();

    QLineEdit *edtName = nullptr, *edtCard = nullptr, *edtArramt = nullptr;
    QLineEdit *edtRepamt = nullptr, *edtBadamt = nullptr, *Memo = nullptr, *edtChange = nullptr;
    TkivButtonedEdit *bteFlag = nullptr;
    TkivInputGrid *sg = nullptr;

    QString m_patientid, m_rrid, m_arrid, m_rtid;
    QString m_haircutsamt, m_baddebtamt;
    int m_SFlag = 1;
    QString m_Arramt;

private:
    QString m_sName;
};

// Lent to the settlement as the dialog "TfIhpArrearage": set "m_sPayAmt" (the rest to pay),
// call initFm(1, stay, 0), show it modally.
class TfIhpArrearage : public TQelIhpFrom, public qel::inpatient::IIhpDialogFields
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::inpatient::ids::kArrearsWindow;
    enum Tab { WaitOut = 0, Applied = 1, ToRepay = 2, Repaid = 3 };
    struct PrintRequest {
        QString app;
        QString id;
        int type = 2;
    };

    explicit TfIhpArrearage(QWidget *parent = nullptr);

    // From the settlement: the stay and its rest to pay; the window applies at once. The
    // three-argument form takes a stay only for iOpt 1 (the amount from "m_sPayAmt").
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool initFm(int iOpt, const QString &stay, const QString &amount);
    QString DialogValue(const QString &field) const override;
    void SetDialogValue(const QString &field, const QString &value) override;

    void RefreshList();
    void TCChange();
    void sgClick();
    void act_AddExecute();
    void act_ModifyExecute();
    void act_DeleteExecute();
    void ac_VerifyExecute();
    void act_InvalidExecute();
    void act_RerturnExecute();
    void PrintExecute(int type);
    void ac_ExportExecute();

    std::function<void(const PrintRequest &)> OnPrint;

    QDateTimeEdit *dtStart = nullptr, *dtEnd = nullptr;
    QComboBox *cbRange = nullptr;
    TkivButtonedEdit *btnSearch = nullptr;
    TkivTabControl *TC = nullptr;
    TkivInputGrid *sg = nullptr, *sgDetail = nullptr;
    TkivStatusBar *SB = nullptr;
    QToolButton *btnDelete = nullptr;
    TQelAction *act_Rerturn = nullptr, *act_Invalid = nullptr;

    QString m_inid, m_sPayAmt;
    int m_iRow = -1, m_iCol = -1;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // The current row's field.
    QString cell(const char *field) const;
    // Asks about the record; true on Yes.
    bool confirm(const QString &head, const QString &tail);
    // One transaction: the state-checked update, its guard and the log row.
    bool moveState(const QString &update, const QString &refusal, const QString &log,
                   const QString &key);
    void refreshKeepCell();
    bool m_shown = false;
    bool m_loading = false;
};

namespace qel::inpatient
{
void RegisterArrearageWindow();
} // namespace qel::inpatient
