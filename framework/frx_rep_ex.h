#pragma once
// TqelFrxRepEx: the system's conventions around the report layer for module windows
// (template folder and name, numbered data sets fed from queries, the system's report
// functions, design / preview / print with printer choice and messages, the hospital-name
// header, spreadsheet export). Also the pieces both report helpers share (qelfrx).
//
// Print types: 0 design, 1 preview, 2 print, 3 print with the printer dialog.
// Main thread only. Failures are shown as message boxes (TAppPara's, or the application's
// when no host context is bound) and the report is not run.

#include "core/text/qel_map.h"
#include "platform/report/report.h"
#include "platform/report/widgets/report_preview.h"
#include "platform/vcl/currency.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TADOQuery;
class TQelDataSet;
class TQelXLSExport;
class TqelFrxRepEx;

namespace qelfrx
{
enum TPrintType { ptDesign = 0, ptPreview = 1, ptPrint = 2, ptPrintDialog = 3 };

// The program folder's "reports/" (with a trailing separator).
QString DefaultReportPath();
// The file of a template name inside a template folder: matched without regard to case,
// backslashes read as separators; empty when the name is empty or would leave the folder.
QString TemplateFile(const QString &folder, const QString &printName);
// Creates a template with one page of the page defaults (and its folder when missing).
bool CreateEmptyTemplate(TfrxReport &frx, const QString &file, QString *error);
// Puts `text` into the report's memo "HsName", creating it on the page "Page1" when the
// template has none, with the position rules of the header; errors are ignored.
void PutHeaderMemo(TfrxReport &frx, const QString &text);
// Endless height and width of the named page; false when the report has no such page.
bool SetEndlessHeightAndWidth(TfrxReport &frx, bool isEndless, const QString &pageName);
// Asks for the target of a spreadsheet export through the filter (save dialog, "*.xlsx",
// proposing sFileName) and exports the report there; false when cancelled or failed (the
// failure is shown).
bool ExportXlsx(TfrxReport &frx, TQelXLSExport &exp, const QString &sFileName, QWidget *parent);
// Turns the grid lines of every sheet of an .xlsx file off; errors are ignored.
void SetXlsGridlines(const QString &sFileName);
// Modal design and preview windows; tests close them from a zero-time timer.
void ShowDesigner(const QString &file, QWidget *parent);
void ShowPreview(TfrxReport &frx, const QString &printer, bool printDialog, QWidget *parent);
} // namespace qelfrx

// "id =" + each non-empty item of a comma-separated list in single quotes (quotes doubled),
// joined with " or "; an empty list gives an empty filter.
QString IdListToFilter(const QString &list);

// The title map of a data source ("N:日期,F:chargeday;N:金额,F:amount;"): report field
// name -> query field, in order; entries without a name are left out.
std::vector<std::pair<QString, QString>> ReportTitleFields(const QString &sTitle);

// A module-side report data set named m_sType. Mode 0: name/value variables (one record);
// 1: records with a title map of report name -> field; 2: records with every field.
class TQelRepData : public QObject
{
public:
    TQelRepData(TqelFrxRepEx *AOwner, const QString &sType);
    ~TQelRepData() override;

    QString Name() const { return m_sType; }
    bool qelEnabled() const { return m_frxData1.Enabled; }
    // Empties fields, map and rows, sets the record count to 1, then enables or disables.
    void setqelEnabled(bool on);
    TfrxUserDataSet *frxData() { return &m_frxData1; }
    TQelDataSet *QelDataSet() const { return m_QelDataSet.get(); }
    int FieldType() const { return m_iFieldType; }

    // Copies the query's rows (its cursor is kept) and sets the mode: isField with a title
    // text 1, isField without 2, otherwise 0 (first column name, second column value).
    void setADOQuery(TADOQuery *qry1, const QString &sTitle, bool isField);

private:
    QVariant value(const QString &field) const;

    QString m_sType;
    TqelFrxRepEx *m_Owner;
    int m_iFieldType = 0;
    TfrxUserDataSet m_frxData1;
    std::unique_ptr<TQelDataSet> m_QelDataSet;
    TqelMap m_QelDataMap;
};

class TqelFrxRepEx : public QObject
{
public:
    using TOnSetReportDataSet = std::function<void(TfrxReport *frx, int iType)>;

    explicit TqelFrxRepEx(QObject *AOwner = nullptr);
    ~TqelFrxRepEx() override;

    QString HsName() const { return m_HsName; }
    void setHsName(const QString &s) { m_HsName = s; }
    // Template folder; DefaultReportPath() at creation.
    QString path() const { return m_path; }
    void setpath(const QString &p) { m_path = p; }
    QString QelPrintName() const { return m_PrintName; }
    void setQelPrintName(const QString &s) { m_PrintName = s; }
    // Raised after a template is loaded; the caller attaches its data sets there.
    TOnSetReportDataSet OnSetReportDataSet;
    // The window dialogs are parented to (may be null).
    QWidget *ParentWidget = nullptr;
    // Set: previews show in this widget instead of a preview window.
    QPointer<TfrxPreviewWidget> EmbeddedPreview;
    TQelXLSExport *XLSExport() const { return m_xlsExport.get(); }
    // Prints a prepared run on a printer (tests print to a file); empty: the report layer's
    // PrintReport. Must raise the report's OnAfterPrintReport after a completed print.
    std::function<bool(TfrxReport &frx, const QString &printer, bool showDialog,
                       QString *error)>
        OnPrintReport;

    void InitQelRepDataSeq(int iCount, const QString &sName);
    void SetUserName(const QString &sName);
    void setFrxDateEnabled();
    int GetQelRepDataCount() const { return static_cast<int>(m_QelRepDataSeq.size()); }
    TQelRepData *GetQelRepData(int index) const;
    void SetReportDataSet(TfrxReport *frx, bool isClear);
    bool setEndlessHeightAndWidth(TfrxReport *frx, bool isEndless, const QString &PageName);
    bool IsPrintFileExists(const QString &PrintName = QString()) const;

    // Runs a template; true when it was designed, shown or printed, false after a message.
    bool report(TfrxReport *frx, const QString &printName, int iType,
                const QString &PrinterName = QString(), bool PrintShowDialog = false);
    void expXLS(TfrxReport *frx, const QString &sFileName);
    void setXlsGridlines(const QString &sFileName);

    static QString NumToChar(const Currency &n);
    static QString getFloatToRMB(const QString &strMoney, int iLt);
    // Registers the nine report functions with the report.
    void setRepFunction(TfrxReport *frx);
    // The printer a module print goes to: the installed printer whose name contains the
    // request (any case), else the system's current one; empty when none is installed.
    static QString ResolvePrinter(const QString &requested);

private:
    void putHeader(TfrxReport &frx);

    QString m_HsName;
    QString m_path;
    QString m_PrintName;
    QObject *m_Owner;
    std::vector<std::unique_ptr<TQelRepData>> m_QelRepDataSeq;
    std::unique_ptr<TQelXLSExport> m_xlsExport;
};
