#pragma once
// Batches of pre-printed invoice numbers (t_cli_invoice_record) issued to cashiers: the list
// TfInvoiceView ("票据号领用管理", menu id 80134000), the batch dialog TfInvoiceEdit ("票据领用")
// and the switchboard TfSetInvoiceSotype ("票据启用配置") of the invoice types (code class
// 112) that need batches. The billing side takes a batch's current number for every invoice
// and records it in t_cli_receipt_invoice; a used batch only changes its current number, and
// every batch update is guarded by the row version it was read with.

#include "framework/qel_form.h"
#include "modules/shared/baseforms/input_base.h"

class QCheckBox;
class QLabel;
class QToolButton;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivInputGrid;
class TkivLabeledEdit;
class TkivStatusBar;
class TkivTabControl;

namespace qel::master::invoices
{
// Forms in a range: end − start + 1, 0 when negative or either is no number.
int FormsOf(const QString &start, const QString &end);
// The digit width of a range: the longer of start and end.
int WidthOf(const QString &start, const QString &end);
// The number padded on the left with "0" to width (a longer one stays as it is).
QString Padded(const QString &number, int width);
// "从 【<prefix><start><suffix>】 到 【<prefix><end><suffix>】", numbers padded to the width.
QString RangeLabel(const QString &prefix, const QString &start, const QString &end,
                   const QString &suffix);
} // namespace qel::master::invoices

class TfInvoiceEdit : public TfInputBase
{
    Q_OBJECT
public:
    static constexpr int kChangeWaitMs = 300;
    static constexpr const char *kChangedText = "票据领用记录有变动,请退出本窗体后再查询";

    explicit TfInvoiceEdit(QWidget *parent = nullptr, qint64 tag = 0);

    TkivComboEdit *cbbSotype = nullptr;
    TkivButtonedEdit *betUesr = nullptr;
    TkivLabeledEdit *edtPrefix = nullptr;
    TkivLabeledEdit *edtStartno = nullptr;
    TkivLabeledEdit *edtEndno = nullptr;
    TkivLabeledEdit *edtSuffix = nullptr;
    TkivLabeledEdit *edtNum = nullptr;
    TkivLabeledEdit *edtCurrNo = nullptr;
    TkivLabeledEdit *edtLength = nullptr;
    QLabel *lblCode = nullptr;
    // The row version as the batch was loaded (hex text).
    QString FsTs;
    // True once a use of the batch was found: only the current number may change.
    bool m_bUsed = false;

    // 1 add, 2 modify the batch sValue; false (and the dialog stays closed) when the batch
    // cannot be loaded.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    // Number of forms, width, range label and "位数" from the editors.
    void Recompute();
    // Marks every wrong editor; true when any is wrong. Pads the numbers on the way.
    bool CheckFMErr();
    bool act_SaveExecute();

private:
    bool loadBatch(const QString &id);
    void requestRecompute();
    int m_width = 0;
};

class TfSetInvoiceSotype : public TQelForm
{
    Q_OBJECT
public:
    explicit TfSetInvoiceSotype(QWidget *parent = nullptr, qint64 tag = 0);

    TkivInputGrid *SG = nullptr;
    TkivStatusBar *SB = nullptr;
    QToolButton *btnSave = nullptr, *btnClose = nullptr;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool act_SaveExecute();
};

class TfInvoiceView : public TQelForm
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = 80134000;
    static constexpr int kSwitchboardWaitMs = 450;
    static constexpr const char *kRefreshEvent = "act_RefreshExecute";
    static constexpr const char *kSwitchboardEvent = "btnConfClick";

    explicit TfInvoiceView(QWidget *parent = nullptr);

    TkivComboEdit *cbbSotype = nullptr;
    TkivButtonedEdit *betUser = nullptr;
    TkivTabControl *TC = nullptr;
    TkivInputGrid *SG = nullptr;
    TkivStatusBar *SB = nullptr;
    QToolButton *btnAdd = nullptr, *btnModify = nullptr, *btnDisable = nullptr;
    QToolButton *btnRefresh = nullptr, *btnConf = nullptr, *btnClose = nullptr;
    TQelAction *ac_Conf = nullptr;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    // Types offered: the enabled ones after "所有票据".
    void LoadSotypes();
    void TCChange();
    // The list query (runs at once; TCChange requests it through the throttled event).
    bool RefreshList();
    void act_AddExecute();
    void act_ModifyExecute();
    void act_DisableExecute();
    void act_EnableExecute();
    void btnConfClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void openBatch(int iOpt, const QString &id, qint64 privilege);
    void setState(int state);
    bool m_shown = false;
};
