#pragma once
// The cashier's hand-over. TfCliReceiptjz sums a payer's (a cashier's) unsettled takings up
// to a cut-off through the summary scene, shows them as a report and on "结账" writes one
// settlement row of t_cli_recipe_jz and stamps its id on every settled receipt or payment;
// TfCliReceiptjzView lists settlements, prints their vouchers and reconciliations and
// reverses the payer's latest settlement of a kind. Three kinds share both windows, chosen
// by the privilege id the window is opened with (CliJzKindFor).
//
// Writes: "计算" keeps the ids of the rows its summary counted; "结账" refuses (recalculate)
// when the settleable rows are no longer exactly those, stamps those ids only (each while
// still unsettled), and its transaction ends with the guard p_cli_CheckJz (settlement id,
// kind, rows counted, 0, payer, period), which refuses when the rows carrying the new id are
// not all counted ones or an unsettled row of the payer is left in the period (another
// client settled, voided or took one meanwhile). A
// reversal's transaction starts with the same guard in reversal mode: only a settlement that
// still exists and is its payer's latest of its kind is undone. Payer, settlement and row ids
// enter SQL only as parsed 64-bit integers; dates and summary texts as quoted literals.
//
// Call order: construct, initFm (the settlement window always answers true; the query window
// false when its grid dictionary does not open), then show. Main thread only.

#include "framework/qel_form.h"

#include <QList>
#include <QPoint>
#include <functional>

class QMenu;
class QToolButton;
class TADOQuery;
class TfrRpPreview;
class TfrxUserDataSetComponent;
class TkivButtonedEdit;
class TkivDateRange;
class TkivDateTimeEdit;
class TkivInputGrid;
class TQelDataSet;

namespace qel::startup
{

// What a privilege id opens: kind 1 outpatient receipts, 2 inpatient deposits, 3 member
// payments; kind 0 for an id of neither window.
struct TCliJzKind {
    int kind = 0;
    bool query = false;      // the query window's id
    QString caption;         // the window's caption
    QString printName;       // the summary template
    QString dictName;        // the query grid's dictionary
    qint64 settleId = 0;     // the settlement window's privilege (its document numbers)
    qint64 checkTag = 0;     // query window: "对账"
    qint64 antiCheckTag = 0; // query window: "反结账"
};
TCliJzKind CliJzKindFor(qint64 privilegeId);
// A scene or style name of a kind: the base for kind 1, base + "_" + kind otherwise.
QString CliJzName(const QString &base, int kind);

class TfCliReceiptjz : public TQelForm
{
    Q_OBJECT
public:
    explicit TfCliReceiptjz(QWidget *parent = nullptr);
    ~TfCliReceiptjz() override;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    QToolButton *btnCalc = nullptr, *btnSettle = nullptr, *btnCheck = nullptr;
    QToolButton *btnPrint = nullptr, *btnClose = nullptr;
    QMenu *pmCalc = nullptr, *pmCheck = nullptr, *pmPrint = nullptr;
    QAction *nDesign = nullptr, *nPrint = nullptr;           // 计算's menu
    QAction *nCheckDesign = nullptr, *nCheckPrint = nullptr; // 对账's menu
    QAction *mniD = nullptr, *mniP = nullptr;                // 打印's menu
    TkivButtonedEdit *edtUser = nullptr;
    TkivDateTimeEdit *dtSDate = nullptr;
    TfrRpPreview *frRpPreview1 = nullptr;
    TfrxUserDataSetComponent *fDs1 = nullptr;

    int m_iJZType = 1;
    QString m_printName;
    QString m_PrintAppCode;
    QPoint m_printRange;           // 1-based first app-detail row, row after the last
    TQelDataSet *m_jzDS = nullptr; // the summary rows (report data set 0), borrowed
    QString m_sCheckoutid;         // the settlement just made
    bool m_isEnabled = false;      // the settle buttons are enabled
    QList<qint64> m_calcIds;       // the rows the summary counted, in id order
    QString m_OptMemo;

    // The server's current time as "yyyy-MM-dd HH:mm:ss"; unset, the session asks the server.
    std::function<QString()> ServerNow;
    // Runs after the rows to settle were selected, right before the settlement's transaction
    // (tests put another client's write there).
    std::function<void()> OnBeforeTrans;

    // Calculates for payer (empty: the lookup's value) in print type iType (0 design,
    // 1 preview); false when it stopped.
    bool Calculate(const QString &payer, int iType);
    void btnCalcClick();
    // Settles what the summary shows; false when nothing was settled.
    bool btnSettleClick();
    void PrintVoucher(int iType);
    void PrintCheck(int iType);
    void PrintSummary();
    // A field of the summary's first row, empty without a summary.
    QString SummaryValue(const QString &field) const;

private:
    QString serverNow() const;
    void setSettleEnabled(bool on);
    bool settleKind();
    // The summary's settleable rows of the kind (after "where"); empty without a summary.
    QString settleConditions() const;
    // The settleable rows of a payer up to end, from start on when it is given.
    QString settleConditions(const QString &payer, const QString &start, const QString &end) const;
    bool selectSettleIds(const QString &where, QList<qint64> &ids);
    void lookupDropDown(bool &cancel);
};

class TfCliReceiptjzView : public TQelForm
{
    Q_OBJECT
public:
    explicit TfCliReceiptjzView(QWidget *parent = nullptr);
    ~TfCliReceiptjzView() override;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    QToolButton *btnRefresh = nullptr, *btnCheck = nullptr, *btnAntiChenk = nullptr;
    QToolButton *btnPrint = nullptr, *btnShowCol = nullptr, *btnClose = nullptr;
    TQelAction *act_Check = nullptr, *act_AntiCheck = nullptr;
    QMenu *pmCheck = nullptr, *pmPrint = nullptr;
    QAction *nDesign = nullptr, *nPrint = nullptr;           // 对账's menu
    QAction *nCheckDesign = nullptr, *nCheckPrint = nullptr; // 打印's menu
    TkivButtonedEdit *edtUser = nullptr;
    TkivDateRange *kivDateRange1 = nullptr;
    TkivDateTimeEdit *dtSDate = nullptr, *dtEDate = nullptr;
    TkivInputGrid *SG = nullptr;

    int m_iJZType = 1;
    QString m_sDictName;
    // Runs after the latest-settlement check, right before the reversal's transaction.
    std::function<void()> OnBeforeTrans;

    void Refresh();
    // Voucher (isCheck false) or reconciliation of the current row in print type iType.
    void PrintRow(bool isCheck, int iType);
    // Reverses the current row's settlement; false when nothing was reversed.
    bool btnAntiChenkClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void lookupDropDown(bool &cancel);
    bool m_shown = false;
    bool m_refreshing = false;
};

void RegisterCliReceiptjzWindows();

} // namespace qel::startup
