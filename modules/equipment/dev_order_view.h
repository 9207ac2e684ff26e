#pragma once
// The order list of an equipment order kind; the kinds, the storage and the guard of
// every write are in dev_order_rules.h.

#include "framework/qel_form.h"
#include "modules/equipment/dev_order_rules.h"

class QToolBar;
class QToolButton;
class TkivButtonedEdit;
class TkivDateTimeEdit;
class TkivInputGrid;
class TkivStatusBar;
class TkivTabControl;

// The order list of one kind: orders of the chosen state tab and date range in SG1, the
// lines of the current order in SG2.
class TfDevOrderView : public TQelForm
{
    Q_OBJECT
public:
    explicit TfDevOrderView(qel::equipment::TOrderKind kind, QWidget *parent = nullptr);

    const qel::equipment::TOrderKindInfo &Kind() const { return m_info; }

    bool bteSearchQelChange();
    void SG1Click();
    void TCChange();
    void act_AddExecute();
    void act_ModifyExecute();
    bool act_DeleteExecute();
    bool ac_VerifyExecute();
    void btnRecieveClick();
    void ac_ExportExecute();
    void PrintOrder(int iType);
    // The current order's number, empty when none.
    QString CurrentNumber() const;

    // The dialog most recently opened (a host tab), for callers and tests.
    QPointer<TQelForm> LastDialog;
    // Hands an opened dialog to the host; unset: the session's AddFormTab.
    std::function<int(TQelForm *dialog, qint64 tag)> OnAddFormTab;

    QToolBar *ToolBar1 = nullptr;
    QToolButton *btnAdd = nullptr, *btnModify = nullptr, *btnDelete = nullptr;
    QToolButton *btnVerify = nullptr, *btnRecieve = nullptr, *btnExport = nullptr;
    QToolButton *btnPrint = nullptr, *btnRefresh = nullptr, *btnShowCol = nullptr;
    QToolButton *btnClose = nullptr;
    QAction *ac_Recieve = nullptr;
    TkivDateTimeEdit *DateBegin = nullptr, *DateEnd = nullptr;
    TkivButtonedEdit *btnoutdept = nullptr, *btnindept = nullptr;         // turnover
    TkivButtonedEdit *btnrepairdept = nullptr, *btnbackdeptid = nullptr;  // repair
    TkivButtonedEdit *bteSearch = nullptr;
    TkivTabControl *TC = nullptr;
    TkivInputGrid *SG1 = nullptr, *SG2 = nullptr;
    TkivStatusBar *SB = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    // A double click on an order of the first tab modifies it.
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool hasOrder() const;
    int tab() const;
    bool openDialog(TQelForm *dialog, int iOpt, const QString &value, qint64 tag);
    bool linesCheck();
    void filterNameChanged(TkivButtonedEdit *edit, const QString &allText, const QString &error);

    const qel::equipment::TOrderKindInfo &m_info;
    bool m_shown = false;
    int m_iRow = 0, m_iCol = 0;
};
