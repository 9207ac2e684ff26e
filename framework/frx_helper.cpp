/*
 * Drives reports for a helper object. It keeps a list of in-memory data sets plus one name/value
 * data set, attaches them to a report, and runs a template file as design, preview or print.
 * report() resolves the template under the folder, handles a missing file by run type, loads it,
 * puts in the header text and prepares it before previewing or printing. FPrinting tracks print
 * progress: the report's begin hook sets it, and endDoc, WaitPrint or an error seen by the 150 ms
 * timer clears it. Messages go to the caller's log list when one is given, else to message boxes.
 */
#include "framework/frx_helper.h"

#include "core/data/qel_data_set.h"
#include "core/data/qel_db.h"
#include "core/text/text_utils.h"
#include "framework/xls_export.h"
#include "framework/report_functions.h"
#include "platform/report/widgets/report_preview.h"
#include "platform/vcl/timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

// ---- TQelFrxHelper::TQelRepData ----

TQelFrxHelper::TQelRepData::TQelRepData(TQelFrxHelper *AOwner, const QString &sType)
    : FsType(sType), FOwner(AOwner), FQelDataSet(std::make_unique<TQelDataSet>())
{
    // One record to start with, so the report still makes one pass before any data is loaded.
    FfrxData1.UserName = sType;
    FfrxData1.RangeEndCount = 1;
    // The report asks for every field through this hook; value() answers from the copied rows or
    // the variable map.
    FfrxData1.OnGetValue = [this](const TfrxUserDataSet &, const QString &field) {
        return value(field);
    };
}

TQelFrxHelper::TQelRepData::~TQelRepData() = default;

void TQelFrxHelper::TQelRepData::setQelEnabled(bool on)
{
    // Disabling empties the rows and rebuilds fields and variables, so a set enabled again later
    // shows nothing. Enabling alone keeps the current data.
    if (!on) {
        FQelDataSet->LoadRows({}, {});
        fieldsChanged();
    }
    FfrxData1.Enabled = on;
}

void TQelFrxHelper::TQelRepData::UpdateData(TQelDB &ds, bool isField)
{
    FisField = isField;
    FfrxData1.Enabled = true;
    FQelDataSet->UpdateData(ds);
    fieldsChanged();
}

void TQelFrxHelper::TQelRepData::UpdateData(const TQelDataSet &ds, bool isField)
{
    FisField = isField;
    FfrxData1.Enabled = true;
    QStringList names;
    for (int c = 0; c < ds.getFieldCount(); ++c)
        names << ds.getFieldName(c);
    std::vector<QStringList> rows;
    for (int r = 0; r < ds.getRecordCount(); ++r) {
        QStringList cells;
        // Every cell is copied as text by column and row.
        for (int c = 0; c < names.size(); ++c)
            cells << ds.getValue(c, QString(), r);
        rows.push_back(std::move(cells));
    }
    FQelDataSet->LoadRows(names, std::move(rows));
    fieldsChanged();
}

void TQelFrxHelper::TQelRepData::fieldsChanged()
{
    FfrxData1.FieldNames.clear();
    FVariables.Clear();
    const int rows = static_cast<int>(FQelDataSet->getRecordCount());
    if (FisField) {
        // Record mode: every column is a field and the report walks max(1, rows) records, so 0
        // rows give one empty pass and 5 rows give 5.
        FfrxData1.RangeEndCount = std::max(1, rows);
        for (int c = 0; c < FQelDataSet->getFieldCount(); ++c)
            FfrxData1.FieldNames << FQelDataSet->getFieldName(c);
        return;
    }
    // Variable mode: a single record; row r makes a field named by its first column whose value is
    // its second. A row (Total, 12) makes field Total read 12.
    FfrxData1.RangeEndCount = 1;
    for (int r = 0; r < rows; ++r) {
        const QString name = FQelDataSet->getValue(0, QString(), r);
        FfrxData1.FieldNames << name;
        FVariables.Add(name, FQelDataSet->getValue(1, QString(), r));
    }
}

QVariant TQelFrxHelper::TQelRepData::value(const QString &field) const
{
    if (!FisField) {
        const QString v = FVariables.getValue(field);
        // A name not in the map gives a null QVariant rather than an empty string.
        return FVariables.getIndex() < 0 ? QVariant() : QVariant(v);
    }
    const int col = FQelDataSet->getFieldIndex(field);
    if (col < 0)
        return QVariant();
    // Record mode reads the column at the report's current record number; an unknown field gives a
    // null QVariant.
    return FQelDataSet->getValue(col, QString(), FfrxData1.RecNo);
}

void TQelFrxHelper::TQelRepData::SetFrxReport(TfrxReport *frx)
{
    // Disabled sets are left out of the report.
    if (frx && QelEnabled())
        frx->AddDataSet(&FfrxData1);
}

// ---- TQelFrxHelper ----

TQelFrxHelper::TQelFrxHelper(QObject *AOwner)
    : QObject(AOwner), FTimerDoc(new TTimer(this)), Fpath(qelfrx::DefaultReportPath()),
      FXlsExport(std::make_unique<TQelXLSExport>()), FfrxReport(std::make_unique<TfrxReport>())
{
    // The timer runs from construction, but timerDoc only acts while FPrinting is set.
    FTimerDoc->setInterval(150);
    FTimerDoc->OnTimer = [this] { timerDoc(); };
    FTimerDoc->setEnabled(true);
}

TQelFrxHelper::~TQelFrxHelper() = default;

void TQelFrxHelper::InitRepDataList(int iCount, const QString &sName, const QString &ADsName)
{
    if (!FfrxDs) {
        // The default data set is created once and answers from FDefDsList at read time, so later
        // SetDefDsList calls change its values without recreating it.
        FfrxDs = std::make_unique<TfrxUserDataSet>();
        FfrxDs->RangeEndCount = 1;
        FfrxDs->OnGetValue = [this](const TfrxUserDataSet &, const QString &field) {
            const int i = FDefDsList.IndexOfName(field);
            return i < 0 ? QVariant() : QVariant(FDefDsList.ValueFromIndex(i));
        };
    }
    FfrxDs->UserName = ADsName;
    // The old data sets are destroyed. With sName Data and iCount 3, the new ones are named Data0,
    // Data1 and Data2.
    FRepDataList.clear();
    for (int i = 0; i < iCount; ++i)
        FRepDataList.push_back(std::make_unique<TQelRepData>(this, sName + QString::number(i)));
}

void TQelFrxHelper::SetDefDsList(const TStringList &AList)
{
    for (int i = 0; i < AList.Count(); ++i) {
        const QString name = AList.Names(i);
        // Lines without a name part are skipped.
        if (!name.isEmpty())
            FDefDsList.setValues(name, AList.ValueFromIndex(i));
    }
}

void TQelFrxHelper::SetReportDataSet(TfrxReport *frx, bool isClear)
{
    if (!frx)
        return;
    if (isClear)
        frx->ClearDataSets();
    if (FfrxDs) {
        // Field names are rebuilt from FDefDsList on every call, so entries added since the last
        // call become fields.
        FfrxDs->FieldNames.clear();
        for (int i = 0; i < FDefDsList.Count(); ++i)
            FfrxDs->FieldNames << FDefDsList.Names(i);
        FfrxDs->RangeEndCount = 1;
        frx->AddDataSet(FfrxDs.get());
    }
    for (auto &d : FRepDataList)
        d->SetFrxReport(frx);
}

void TQelFrxHelper::SetUserName(const QString &sName)
{
    for (size_t i = 0; i < FRepDataList.size(); ++i)
        FRepDataList[i]->SetUserName(sName + QString::number(i));
}

void TQelFrxHelper::setFrxDateEnabled()
{
    for (auto &d : FRepDataList)
        d->setQelEnabled(false);
}

TQelFrxHelper::TQelRepData *TQelFrxHelper::GetQelRepData(int index) const
{
    if (index < 0 || index >= GetQelRepDataCount())
        return nullptr;
    return FRepDataList[static_cast<size_t>(index)].get();
}

bool TQelFrxHelper::setEndlessHeightAndWidth(TfrxReport *frx, bool isEndless,
                                             const QString &PageName)
{
    return frx && qelfrx::SetEndlessHeightAndWidth(*frx, isEndless, PageName);
}

void TQelFrxHelper::expXLS(TfrxReport *frx, const QString &sFileName)
{
    if (frx)
        qelfrx::ExportXlsx(*frx, *FXlsExport, sFileName, ParentWidget);
}

void TQelFrxHelper::setXlsGridlines(const QString &sFileName)
{
    qelfrx::SetXlsGridlines(sFileName);
}

void TQelFrxHelper::AddFunction(TfrxReport *frx)
{
    if (frx)
        AddSystemReportFunctions(*frx);
}

void TQelFrxHelper::note(TStringList *logs, const QString &text)
{
    if (logs)
        logs->Add(text);
    else
        ShowMessageBox(text, MB_ICONINFORMATION);
}

void TQelFrxHelper::endDoc()
{
    FPrinting = false;
    if (OnEndDoc)
        OnEndDoc(this);
}

void TQelFrxHelper::timerDoc()
{
    if (!FPrinting)
        return;
    if (onPrintTime)
        onPrintTime(this);
    // An error recorded by the running report ends the document early, raising OnEndDoc.
    if (FRunning && !FRunning->Errors().isEmpty())
        endDoc();
}

void TQelFrxHelper::LoadErrFr3(int AErrNo, TfrxReport *frx)
{
    if (!frx)
        frx = FfrxReport.get();
    // AErrNo 0 picks the no-data template; any other number picks the no-design template.
    const QString file = qelfrx::TemplateFile(Fpath, AErrNo == 0 ? FNoDataFr3 : FNoDesignFr3);
    QString why;
    if (file.isEmpty() || !frx->LoadFromFile(file, &why) || !frx->PrepareReport(&why)) {
        // The note shows the load or prepare error, or the file path when there is none; with a
        // null list it always goes to a message box.
        note(nullptr, why.isEmpty() ? file : why);
        return;
    }
    qelfrx::ShowPreview(*frx, QString(), true, ParentWidget);
}

bool TQelFrxHelper::report(int iType, TfrxReport *frx, TStringList *ALogs)
{
    if (ALogs)
        ALogs->Clear();
    if (!frx)
        frx = FfrxReport.get();
    FPrintType = iType;
    FRunning = frx;
    // The begin and end hooks are installed only on a report that has no begin hook yet, so a
    // report reused across calls keeps its first hooks.
    if (!frx->OnBeginDoc) {
        frx->OnBeginDoc = [this] {
            FPrinting = true;
            if (OnBeginDoc)
                OnBeginDoc(this);
        };
        frx->OnEndDoc = [this] { endDoc(); };
    }
    // OnBeforeReport can cancel the run before any file check, and no note is made then.
    if (OnBeforeReport && !OnBeforeReport(this, frx, iType))
        return false;
    if (FPrintFile.isEmpty()) {
        note(ALogs, QStringLiteral("打印文件名不能为空"));
        return false;
    }
    const QString file = qelfrx::TemplateFile(Fpath, FPrintFile);
    // shown is the path used in messages; when resolution gives nothing it falls back to folder
    // plus file name.
    const QString shown = file.isEmpty() ? Fpath + FPrintFile : file;
    QString why;
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        // For a missing template, design with a resolvable path creates an empty template and goes
        // on. Preview shows the no-design fallback, and the print types note the problem. Any
        // other type goes on to loading, where the load error is reported.
        if (iType == qelfrx::ptDesign && !file.isEmpty()) {
            if (!qelfrx::CreateEmptyTemplate(*frx, file, &why)) {
                note(ALogs, why);
                return false;
            }
        } else if (iType == qelfrx::ptPreview) {
            LoadErrFr3(1, frx);
            return false;
        } else if (iType == qelfrx::ptPrint || iType == qelfrx::ptPrintDialog) {
            note(ALogs, QStringLiteral("票据格式 【") + shown +
                            QStringLiteral("】 不存在,您可以\r\n1、重新设计这个票据格式。\r\n"
                                           "2、从其它地方拷到【") +
                            Fpath + QStringLiteral("】这个目录。"));
            return false;
        }
    }
    auto failed = [&](const QString &text) {
        // A failure after the begin hook fired ends the document, so FPrinting is cleared and
        // OnEndDoc is raised.
        if (FPrinting)
            endDoc();
        note(ALogs, QStringLiteral("票据格式 【") + shown +
                        QStringLiteral("】不对,请重新设计这张票据。") + text);
        return false;
    };
    AddFunction(frx);
    if (!frx->LoadFromFile(file, &why))
        return failed(why);
    if (iType == qelfrx::ptDesign) {
        qelfrx::ShowDesigner(file, ParentWidget);
        // Design and preview return false; true is kept for a print that went out.
        return false;
    }
    // An empty header name leaves the template's header untouched.
    if (!FHsName.isEmpty())
        qelfrx::PutHeaderMemo(*frx, FHsName);
    if (iType == qelfrx::ptPreview) {
        if (!frx->PrepareReport(&why))
            return failed(why);
        qelfrx::ShowPreview(*frx, QString(), true, ParentWidget);
        return false;
    }
    if (!frx->PrepareReport(&why))
        return failed(why);
    const QString printer = frx::ChoosePrinter(FPrinter, false);
    // An empty printer name is accepted only when OnPrintReport is set, which then receives it.
    if (printer.isEmpty() && !OnPrintReport) {
        note(ALogs, QStringLiteral("找不到打印机") + FPrinter);
        return false;
    }
    const bool dialog = iType == qelfrx::ptPrintDialog;
    const bool printed = OnPrintReport ? OnPrintReport(*frx, printer, dialog, &why)
                                       : frx::PrintReport(*frx, printer, dialog, ParentWidget, &why);
    if (!printed)
        return why.isEmpty() ? false : failed(why);
    return true;
}

void TQelFrxHelper::WaitPrint(int AMillSecs)
{
    QElapsedTimer waited;
    waited.start();
    // AMillSecs of 0 or less waits without limit. Each pass runs pending events briefly, so the
    // report's end hook and the timer can clear FPrinting.
    while (FPrinting && (AMillSecs <= 0 || waited.elapsed() < AMillSecs)) {
        if (FRunning && !FRunning->Errors().isEmpty())
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::msleep(1);
    }
    // The flag is cleared even after a timeout or an error break, and OnEndDoc is not raised here.
    FPrinting = false;
}
