#pragma once
// TfQelPrint ("打印样式"): the one print dialog of every business form. A form names its
// application code (setAPPCode), hands over the SQL parameters of the record (AddParam,
// AddParamSeq, setDefaultDsBySG, qelDefaultDs) and then prints a style of that code in
// process (report: design, preview, print) or shows the dialog. The dialog lists the
// code's styles from t_sys_app_master with the operator's default marked, fills report data
// set "D" and the data sources "A0" to "A7" from t_sys_app_detail, writes the armed print
// log after a completed print, and, when flow parameter 105 is 1 and the local print
// service answers, hands each print to the service as a job over UDP on 127.0.0.1; a job
// counts as sent once the service answers a ping sent after it.
//
// One instance at a time (GetPrintStyleForm); it deletes itself on close, and a report
// call on a hidden dialog closes it at the end, so the next caller starts fresh. Main
// thread only.

#include "core/sql/res_sql.h"
#include "core/text/qel_map.h"
#include "framework/qel_form.h"

#include <QJsonObject>
#include <functional>
#include <memory>

class QMenu;
class QPushButton;
class TDePageControl;
class TDeTabSheet;
class TfrxReport;
class TkivInputGrid;
class TkivRichEdit;
class TkivUDPMess;

struct TPWLog {
    QString ExeID;
    QString digest;
    QString memo;
    int iType = 0;
};

// The bulk-print handler: moves its own record list by iRow (0, +1, -1), describes the
// record in edt1, sets iRow to the new grid row and iRowCount to its row count (title row
// included) and answers whether that record may be printed.
using TOnQelBulkPrinMove = std::function<bool(QObject *Sender, TkivRichEdit *&edt1, int &iRow,
                                              int &iRowCount)>;

// Message codes of the local print service. The service answers any other code with the
// same code and "Alive"; a job is followed by a ping of a code of its own (psmReadBack and
// up), so that no earlier answer or announce passes for it.
enum TPrintServiceMess : qint32 { psmPing = 0, psmServer = 120, psmJob = 121, psmReadBack = 1000 };

// An id list "a,b" as a record filter "id ='a' or id ='b'" (quotes doubled; blank items
// skipped); empty for an empty list.
QString PrintIdListToFilter(const QString &idList);

class TfQelPrint : public TQelForm
{
public:
    static constexpr int MaxDataSets = 8;

    explicit TfQelPrint(QWidget *parent = nullptr);
    ~TfQelPrint() override;

    // Loads the styles of the code and selects the default; false (with a hint) when
    // nothing is printable or the query failed.
    bool setAPPCode(const QString &sAPPCode);
    // Selects and marks the style code + "_" + ACode (no case); not stored.
    bool SetDefRow(const QString &ACode);
    QString GetID(int iRow) const;
    void AddParam(const QString &sName, const QString &sValue, bool isClearParam);
    void AddParamSeq(const TqelDataSeq &ParamSeq, bool isClearParam);
    // Adds title -> cell text of every column wider than 4 with a title (iRow < 0: the
    // grid's current row; a row outside the grid adds nothing).
    void setDefaultDsBySG(TkivInputGrid *SG, int iRow, bool isClear);
    TqelMap &qelDefaultDs() { return m_qelDefaultDs; }
    // Runs the selected style in process: 0 design, 1 preview, 2 print, 3 print with the
    // printer dialog. Whatever stops it is said: no source, no rows ("没找到可打印的数据"), a
    // template that is missing or does not load, or a report that cannot be prepared.
    void report(int iTypt, const QString &PrinterName, bool PrintShowDialog);
    // Whether the selected style would print now: its data read and its report prepared
    // (nothing shown but the reason it would not). Callers that take a number for a print
    // (a receipt number) ask this first, so a print that cannot happen takes none.
    bool CanPrint();
    // Arms the log entry every completed print of this instance writes.
    void PrintLog(const QString &sExeID, const QString &digest, const QString &memo, int iType);
    // Whether prints go to the local print service (pings it, starting it when needed).
    // Only a service of this user counts: when another user holds the service port, the
    // dialog starts this user's own service on a free port ("--port N") and says so.
    bool IsHisPrinterQueue();
    void setOnQelBulkPrinMove(TOnQelBulkPrinMove handler);

    // Buttons and menu.
    void btnDesignClick() { report(0, QString(), true); }
    void btnPreviewClick() { report(1, QString(), true); }
    void act_PrintExecute();
    void MoveBulk(int step);
    void SetDefaultPrint();

    // The print job of the selected style (empty when none can be made).
    QJsonObject BuildPrintJob();

    // Parts tests and callers reach.
    TDePageControl *PC;
    TDeTabSheet *ts1;
    TDeTabSheet *ts2;
    TkivInputGrid *SG;
    QPushButton *btnDesign, *btnPreview, *btnPrint, *btnClose;
    TkivRichEdit *edtInfo;
    QPushButton *btnPrior, *btnNext, *btnPrintP, *btnClose2;
    QMenu *pm1;
    TkivUDPMess *um;
    QString m_sAPPCode, m_printName, m_DictPCode, m_DetailPCode, m_DetailIDList;
    // Where templates are and the print service program lives (ends with "/").
    QString m_appPath;
    // The report of the last in-process run (its data sets stay attached until the next).
    TfrxReport *Report() const;
    // Prints a prepared run on a printer (tests print to a file); empty: the report layer's
    // PrintReport. Must raise the report's OnAfterPrintReport after a completed print.
    std::function<bool(TfrxReport &report, const QString &printer, bool showDialog,
                       QString *error)>
        OnPrintReport;
    // Waits of the queue decision, in seconds (the service's answer, its start), and the wait
    // for the answer that says a job was read (twice: one more ping when none came).
    int m_pingWait = 1, m_startWait = 5, m_readWait = 5;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    struct Source {
        QString content;
    };
    struct Run;
    class HoldOpen;
    void rowSelected();
    bool selectSources(std::vector<Source> &sources);
    // A fresh run of the selected style with its data sets and, for a print or preview, its
    // template loaded (file: the template's path); null after the reason was shown.
    std::shared_ptr<Run> loadRun(int iTypt, QString &file);
    void fillDefaultDs();
    int fillRepData(int n, const Source &source, int iType);
    enum class TJobSent { NoJob, Unread, Read };
    TJobSent sendPrintJob();
    bool jobReadByService();
    void writePrintLog();
    void loadBulkSelection();
    void storeBulkSelection();
    void finishReport();
    int dataRowCount() const;

    TPWLog m_TPWLog;
    bool m_bTPWLog = false;
    bool m_isCreateRepIng = false;
    std::unique_ptr<TResSql> FResSql;
    TqelMap m_qelDefaultDs;
    TOnQelBulkPrinMove FOnQelBulkPrinMove;
    std::shared_ptr<Run> m_run;
    // While a print or the queue decision waits on the event loop, a close only hides the
    // dialog; it is completed (and the dialog freed) when the last hold ends.
    int m_holds = 0;
    bool m_heldDeleteOnClose = false;
    bool m_closedWhileHeld = false;
};

// The shared dialog, created on first use.
TfQelPrint *GetPrintStyleForm();
