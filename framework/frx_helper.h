#pragma once
// TQelFrxHelper: the report helper that report forms drop on a form and the print service
// prints jobs with. The same report functions as TqelFrxRepEx, data sets fed from
// in-memory tables, a default variable data set from DefDsList, messages collected in a
// list instead of dialogs, a fallback template for a missing design, and print-progress
// events. One helper is used by one thread at a time; preview and design need the GUI
// thread.

#include "framework/frx_rep_ex.h"
#include "platform/vcl/string_list.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TQelDB;
class TQelDataSet;
class TTimer;

class TQelFrxHelper : public QObject
{
public:
    // A helper-side data set: records (every column a field, values from the report's
    // current record) or variables (a field per row: first column name, second value).
    class TQelRepData
    {
    public:
        TQelRepData(TQelFrxHelper *AOwner, const QString &sType);
        ~TQelRepData();
        QString Name() const { return FsType; }
        bool QelEnabled() const { return FfrxData1.Enabled; }
        void setQelEnabled(bool on);
        TfrxUserDataSet *frxData() { return &FfrxData1; }
        TQelDataSet *RDataSet() const { return FQelDataSet.get(); }
        bool IsField() const { return FisField; }
        // Enables the data set and copies the rows.
        void UpdateData(TQelDB &ds, bool isField);
        void UpdateData(const TQelDataSet &ds, bool isField);
        // Adds the data set to the report when enabled.
        void SetFrxReport(TfrxReport *frx);
        void SetUserName(const QString &sName) { FfrxData1.UserName = sName; }

    private:
        void fieldsChanged();
        QVariant value(const QString &field) const;

        QString FsType;
        bool FisField = true;
        TQelFrxHelper *FOwner;
        TfrxUserDataSet FfrxData1;
        std::unique_ptr<TQelDataSet> FQelDataSet;
        TqelMap FVariables;
    };

    using TOnBeforeReport = std::function<bool(QObject *sender, TfrxReport *frx, int iType)>;
    using TNotifyEvent = std::function<void(QObject *sender)>;

    explicit TQelFrxHelper(QObject *AOwner = nullptr);
    ~TQelFrxHelper() override;

    // Published properties.
    QString HsName() const { return FHsName; }
    void setHsName(const QString &s) { FHsName = s; }
    QString NoDataFr3() const { return FNoDataFr3; }
    void setNoDataFr3(const QString &s) { FNoDataFr3 = s; }
    QString NoDesignFr3() const { return FNoDesignFr3; }
    void setNoDesignFr3(const QString &s) { FNoDesignFr3 = s; }
    QString path() const { return Fpath; }
    void setpath(const QString &p) { Fpath = p; }
    TfrxReport *frxReport() const { return FfrxReport.get(); }
    TOnBeforeReport OnBeforeReport;
    TNotifyEvent OnBeginDoc, OnEndDoc, onPrintTime;
    // Public properties.
    QString QelPrinter() const { return FPrinter; }
    void setQelPrinter(const QString &s) { FPrinter = s; }
    QString QelPrintFile() const { return FPrintFile; }
    void setQelPrintFile(const QString &s) { FPrintFile = s; }
    TfrxUserDataSet *frxDs() const { return FfrxDs.get(); }
    TStringList &DefDsList() { return FDefDsList; }
    bool IsPrinting() const { return FPrinting; }
    int PrintType() const { return FPrintType; }
    TTimer *TimerDoc() const { return FTimerDoc; }
    QWidget *ParentWidget = nullptr;
    // Prints a prepared run in place of the report layer's PrintReport (a service that
    // writes PDF files, tests); called on the helper's thread with the chosen printer,
    // which may then be empty. Must raise the report's OnAfterPrintReport after a
    // completed print. Empty: PrintReport on a printer that must be installed.
    std::function<bool(TfrxReport &report, const QString &printer, bool showDialog,
                       QString *error)>
        OnPrintReport;

    // Creates the default data set on first use (values from DefDsList) with the user
    // name ADsName, and replaces the data sets by iCount named sName + index.
    void InitRepDataList(int iCount, const QString &sName, const QString &ADsName);
    // Sets every name=value line of AList in DefDsList.
    void SetDefDsList(const TStringList &AList);
    void SetReportDataSet(TfrxReport *frx, bool isClear);
    void SetUserName(const QString &sName);
    void setFrxDateEnabled();
    TQelRepData *GetQelRepData(int index) const;
    int GetQelRepDataCount() const { return static_cast<int>(FRepDataList.size()); }
    bool setEndlessHeightAndWidth(TfrxReport *frx, bool isEndless, const QString &PageName);
    void expXLS(TfrxReport *frx, const QString &sFileName);
    void setXlsGridlines(const QString &sFileName);
    void AddFunction(TfrxReport *frx);
    // Loads NoDataFr3 (0) or NoDesignFr3 (1) from the template folder into frx (null: the
    // helper's report) and shows it as a preview.
    void LoadErrFr3(int AErrNo, TfrxReport *frx = nullptr);
    // Runs QelPrintFile; true only when a print went to a printer. Notes go into ALogs
    // when given (it is cleared first), else into message boxes.
    bool report(int iType, TfrxReport *frx = nullptr, TStringList *ALogs = nullptr);
    // Waits while printing (at most AMillSecs when positive), stops early when the report
    // recorded an error, then clears the printing flag.
    void WaitPrint(int AMillSecs);

private:
    void note(TStringList *logs, const QString &text);
    void endDoc();
    void timerDoc();

    QString FNoDataFr3 = QStringLiteral("没找到数据.fr3");
    QString FNoDesignFr3 = QStringLiteral("格式没设计.fr3");
    bool FPrinting = false;
    int FPrintType = 0;
    TTimer *FTimerDoc = nullptr;
    QString FHsName = QStringLiteral("Qelvan软件");
    QString Fpath;
    QString FPrinter;
    QString FPrintFile;
    std::vector<std::unique_ptr<TQelRepData>> FRepDataList;
    std::unique_ptr<TQelXLSExport> FXlsExport;
    std::unique_ptr<TfrxReport> FfrxReport;
    TfrxReport *FRunning = nullptr; // the report of the current run
    TStringList FDefDsList;
    std::unique_ptr<TfrxUserDataSet> FfrxDs;
};
