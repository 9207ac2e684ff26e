#pragma once
// Receipt numbers asked before a receipt is printed. Code list class 112 switches numbering
// per receipt type (a code equal to the type whose state is not "1"); the states are cached
// in the host's parameter map under "InvoiceNO_" + code for the life of the process. A
// numbered receipt takes the next number of the operator's batch (t_cli_invoice_record) or
// keeps the one it had (t_cli_receipt_invoice, state 0).
//
// The confirmation is one transaction that starts with the batch's update guarded by the
// row version read with the batch (the affected-row check), so two operators confirming
// from one batch at once never take one number; a number is also unique within its batch.

#include "modules/inpatient/registration/ihp_form.h"
#include "platform/ado/ado_query.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TStringList;

// True when the caller may print: at once when numbering is off for the type, else the
// dialog's m_isOK after it was shown (false when no number could be offered).
bool ConfirmReceiptInvoiceNO(int sotype, const QString &rtid, QWidget *owner = nullptr);

class TfSetReceiptInvoiceNO : public TQelIhpFrom
{
    Q_OBJECT
public:
    explicit TfSetReceiptInvoiceNO(QWidget *parent = nullptr);

    // Prepares the dialog for receipt type sotype and record rtid. False when no dialog is
    // needed (m_isOK true) or no number can be offered (m_isOK false).
    bool SetReceipt(int sotype, const QString &rtid);

    // Code list class 112: true when numbering is on for the type; false (m_isOK true)
    // when it is off or the query failed.
    bool IsNumberingOn();
    static QString GetSflagBySotype(int sotype);
    // The batch of batchId, or the operator's current batch for the type when empty.
    bool GetCurrNo(TADOQuery &query, const QString &batchId);
    // The statements of the confirmation; false with a hint when the number is refused.
    bool BuildSaveSql(TStringList &sqls);

    void act_OKExecute();
    void act_PrintExecute();
    void act_CancelExecute();

    int FSotype = 0;
    QString FRtid, FSflag, FinvoiceID, Finvoiceno, FCurrNo, FcurrSnvoiceno;
    int FiLength = 4;

    QGroupBox *gbNo = nullptr;
    QCheckBox *chkNew = nullptr;
    QLineEdit *edtNo = nullptr;
    QLineEdit *edtExplain = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnPrint = nullptr;
    TADOQuery qryOld, qryCurrNo;

private:
    void chkNewClicked();
    void edtNoChanged();
    TADOQuery &batch();
    QString batchField(const char *name);
    bool m_running = false;
};
