#pragma once
// Equipment orders: turnover (assets move from an out department to an in department with
// new keepers), repair (assets go to repair and come back) and scrap (assets are written
// off). The three kinds share one storage model (one table per kind, one row per asset
// line, the order number in "code", state 0 draft or under repair, 1 audited or received,
// 2 deleted), one order dialog (TfDevOrder) and one order list (TfDevOrderView); TOrderKind
// holds what differs: table, number code, dictionaries, templates, print code and texts.
//
// Every writing transaction of an order (save, audit, receive, delete) starts with the
// server's guard p_Dev_CheckOrder, so an order another client audited, received or deleted
// meanwhile, or an asset that changed under it, is refused whole ("数据有变动请刷新后再试" or
// the asset's own text) instead of being written over. Two saves of one draft: the last
// one wins (each save rewrites the order's rows).
//
// SQL: search texts reach the templates as typed (quoted) values; asset codes and order
// numbers only as quoted literals; asset ids and department ids only as parsed numbers.
// Main thread only.

#include "framework/qel_form.h"

class QToolBar;
class QToolButton;
class TkivButtonedEdit;
class TkivDateTimeEdit;
class TkivInputGrid;
class TkivLabeledEdit;
class TkivStatusBar;
class TkivTabControl;

namespace qel::equipment
{

enum class TOrderKind { Turnover, Repair, Scrap };

struct TOrderKindInfo {
    TOrderKind kind;
    const char *guardKind;   // the guard's kind argument
    QString table;           // T_Dev_Turnover, ...
    QString numberCode;      // the number generator's code
    QString dialogName, dialogCaption;
    QString listName, listCaption;
    qint64 listID;           // the list's privilege id; its buttons follow it
    QStringList tabs;        // state 0, state 1
    QString lineDict;        // the dialog's line grid
    QString searchCode;      // device search, key "sgsearch"
    QString listCode, ordersDict;
    QString linesCode, linesDict, linesDictDone; // lines dictionary on tab 0 and tab 1
    QString modifyCode;      // key "fm"; empty: no modify
    QString printCode;
    QString numberField;     // order number in the list
    QString newQuestion, noLineText, deleteQuestion, chooseText;
    QString sheet, sheetHint, linesSheet, linesHint;
    bool hasAudit;
};

const TOrderKindInfo &OrderKind(TOrderKind kind);

} // namespace qel::equipment

// The order dialog of one kind, a host tab. initFm(1, "", privilege) starts a new order
// with a new number; initFm(2, number, privilege) modifies a saved one (turnover, scrap).
class TfDevOrder : public TQelForm
{
    Q_OBJECT
public:
    explicit TfDevOrder(qel::equipment::TOrderKind kind, QWidget *parent = nullptr);

    const qel::equipment::TOrderKindInfo &Kind() const { return m_info; }

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    void initControl();
    void initAdd();
    bool initModify(const QString &sNumber);

    // New order in the dialog (asks first).
    void act_AddExecute();
    bool act_SaveExecute();
    // Asks about unsaved data first; answers whether the dialog closed.
    bool act_CloseExecute();
    // The audit of turnover and scrap; answers whether it wrote.
    bool ac_VerifyExecute();
    // "设备" (turnover): picks idle assets of the out department in bulk.
    void DevUseClick();
    // "调用" (turnover): picks the assets of earlier orders from the out department.
    void ac_CallExecute();
    // Shows a picker modally; unset: the shared modal showing. Tests drive the picker here.
    std::function<void(TQelForm *picker)> OnShowPicker;
    void addrowClick();
    void delrowClick();

    // True when the form has errors (cells and edits are marked).
    bool CheckFMErr();
    // The duplicate check: the first pair of lines with one asset code.
    bool devchk();
    bool Unsaved() const { return m_unsaved; }

    QToolBar *ToolBar1 = nullptr;
    QToolButton *btnAdd = nullptr, *btnSave = nullptr, *btnac_Verify = nullptr;
    QToolButton *btnHelp = nullptr, *btnClose = nullptr;
    QToolButton *DevUse = nullptr; // turnover: "设备"
    QToolButton *Toolcall = nullptr; // turnover: "调用"
    QAction *ac_DevUse = nullptr;
    TkivLabeledEdit *edtnumber = nullptr;
    TkivButtonedEdit *btnoutdept = nullptr, *btnindept = nullptr; // turnover
    TkivButtonedEdit *btnrepairdept = nullptr;                    // repair
    TkivLabeledEdit *edtmemo = nullptr;                           // turnover, repair
    TkivLabeledEdit *edtreason = nullptr;                         // scrap
    TkivInputGrid *SG = nullptr;
    TkivStatusBar *SB = nullptr;

private:
    // Shows a picker made for the out department and takes what the user checked.
    void pickLines(TQelForm *picker, const QString &outDept, QString &checked,
                   const QString &unchecked, const bool &confirmed);
    void dropDown(QWidget *editor, int col, int row);
    void editChanged();
    void sgClick();
    void clearDeviceMarks();
    bool lineFilled(int row) const;
    QString saveInsert(int row, const QString &opter);
    bool auditChecks();
    void deptSelected(TkivButtonedEdit *edit);
    void deptNameChanged(TkivButtonedEdit *edit, const QString &error);
    void resetGrid();

    const qel::equipment::TOrderKindInfo &m_info;
    bool m_unsaved = false;
    bool m_ready = false;
    struct Remembered {
        QString value, text;
    };
    Remembered m_out, m_in, m_repairDept;
};

// The asset picker of a turnover order (TfDevUseall, "设备信息"): the idle assets of a
// keeping department, those of the order's lines checked. initFm(tag, department id,
// privilege) lists them; the caller puts the ids of its lines into m_sDevIdist first.
// "确认" leaves the checked ids in m_sDevIdist, the ids the user unchecked in
// m_DeleDevIdList, and sets m_actselect.
class TfDevUseall : public TQelForm
{
    Q_OBJECT
public:
    explicit TfDevUseall(QWidget *parent = nullptr);
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool bteSearchQelChange();
    void btnconfirmClick();

    QString m_sDevIdist, m_DeleDevIdList;
    bool m_actselect = false;

    QToolButton *btnconfirm = nullptr, *btnClose = nullptr;
    TkivButtonedEdit *btnkeepdept = nullptr, *bteSearch = nullptr;
    TkivInputGrid *SG = nullptr;
    TkivStatusBar *SB = nullptr;

private:
    void checkChanged(int row, bool checked);
    void recheck();
    bool m_listing = false;
};

// The recall picker of a turnover order (TfDevTurnovercall, "调用信息"): earlier orders
// of the out department by state tab, date range, in department and search text, the
// lines of the current one with check boxes. "调用" leaves the checked asset ids in
// m_sDevcallIdist and sets m_confir; unchecked ids gather in m_DeleDevcallIdList.
class TfDevTurnovercall : public TQelForm
{
    Q_OBJECT
public:
    explicit TfDevTurnovercall(QWidget *parent = nullptr);
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool bteSearchQelChange();
    void SG1Click();
    void ac_CallExecute();

    QString m_sDevcallIdist, m_DeleDevcallIdList;
    bool m_confir = false;

    QToolButton *btnCall = nullptr, *btnClose = nullptr;
    TkivDateTimeEdit *DateBegin = nullptr, *DateEnd = nullptr;
    TkivButtonedEdit *btnoutdept = nullptr, *btnindept = nullptr, *bteSearch = nullptr;
    TkivTabControl *TC = nullptr;
    TkivInputGrid *SG1 = nullptr, *SG2 = nullptr;
    TkivStatusBar *SB = nullptr;

private:
    bool m_listing = false;
    bool m_ready = false;
};

// The receive dialog of a repair order (TfDevRecieve, "接收信息"): initFm(3, number,
// privilege) loads the order's lines under repair; a save records each line's type,
// taker and amount and sets its asset idle (type "0") or to fault ("1"), others staying in
// repair, all in one transaction.
class TfDevRecieve : public TQelForm
{
    Q_OBJECT
public:
    explicit TfDevRecieve(QWidget *parent = nullptr);
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool initRecieve(const QString &sNumber);
    bool act_SaveExecute();

    QToolBar *ToolBar1 = nullptr;
    QToolButton *btnSave = nullptr, *btnClose = nullptr;
    TkivLabeledEdit *edtnumber = nullptr;
    TkivLabeledEdit *Mreceivenotes = nullptr;
    TkivInputGrid *SG = nullptr;
    TkivStatusBar *SB = nullptr;
};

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
