/*
 * Holds the report steps in namespace qelfrx that both report classes call, plus TqelFrxRepEx with
 * its own data set type. Each TQelRepData copies an ADO query's rows into an in-memory data set
 * and exposes them to the report in one of three modes. setADOQuery chooses the mode and value()
 * reads by it. TqelFrxRepEx::report resolves a template under m_path and loads it, then lets
 * OnSetReportDataSet attach data. It then designs, previews (embedded or in a dialog) or prints,
 * and shows each problem in a message box.
 */
#include "framework/frx_rep_ex.h"

#include "core/data/qel_data_set.h"
#include "core/session/qel_param.h"
#include "core/text/qel_resolve.h"
#include "core/text/text_utils.h"
#include "framework/xls_export.h"
#include "platform/ado/ado_query.h"
#include "platform/excel/workbook.h"
#include "framework/report_functions.h"
#include "platform/report/widgets/report_preview.h"
#include "platform/vcl/safe_path.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>

namespace
{

void notice(const QString &text)
{
    ShowMessageBox(text, MB_ICONINFORMATION);
}

} // namespace

// ---- shared pieces ----

namespace qelfrx
{

QString DefaultReportPath()
{
    // The path ends with a slash so callers can append a file name directly.
    return QDir(qel::path::ProgramDir()).filePath(QStringLiteral("reports")) + QLatin1Char('/');
}

QString TemplateFile(const QString &folder, const QString &printName)
{
    // A blank name or an empty folder gives an empty string, which every caller treats as a
    // missing template.
    if (printName.trimmed().isEmpty() || folder.isEmpty())
        return QString();
    QString dir = folder;
    // Backslashes become slashes before the name is resolved under the folder.
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return qel::path::ResolveUnder(dir, printName);
}

bool CreateEmptyTemplate(TfrxReport &frx, const QString &file, QString *error)
{
    const QString dir = QFileInfo(file).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("%1: 无法创建目录").arg(dir);
        return false;
    }
    // The report is emptied and given one page, and that blank layout is saved as the new
    // template; a save error comes back through error.
    frx.Clear();
    frx.AddPage();
    return frx.SaveToFile(file, error);
}

void PutHeaderMemo(TfrxReport &frx, const QString &text)
{
    // A report without pages is left as it is.
    if (frx.Pages().empty())
        return;
    // An existing object named HsName is reused wherever it sits. Otherwise a memo is added to
    // Page1, and nothing happens when there is no Page1.
    auto *memo = dynamic_cast<TfrxMemoView *>(frx.FindObject(QStringLiteral("HsName")));
    if (!memo) {
        TfrxReportPage *page = frx.FindPage(QStringLiteral("Page1"));
        if (!page)
            return;
        // Objects placed on the page itself live in its unnamed overlay band.
        TfrxBand *loose = nullptr;
        // The loop keeps the last unnamed overlay band it finds.
        for (const auto &b : page->Bands)
            if (b->BandType == TfrxBandType::Overlay && b->Name.isEmpty())
                loose = b.get();
        if (!loose) {
            auto band = std::make_unique<TfrxBand>();
            band->BandType = TfrxBandType::Overlay;
            band->ClassName = QStringLiteral("TfrxOverlay");
            loose = band.get();
            page->Bands.push_back(std::move(band));
        }
        auto m = std::make_unique<TfrxMemoView>();
        m->ClassName = QStringLiteral("TfrxMemoView");
        m->Name = QStringLiteral("HsName");
        m->Font.Name = QStringLiteral("宋体");
        m->Font.Height = -13; // 10 points
        m->Font.Color = clBlack;
        m->Parent = loose;
        memo = m.get();
        loose->Objects.push_back(std::move(m));
    }
    const TfrxReportPage &first = *frx.Pages().front();
    const double width = first.PaperWidthUnits(), height = first.PaperHeightUnits();
    // Size and position are checked against the first page's paper. A height under 15 becomes 20,
    // and a left or top outside 0..width or 0..height becomes 30 or 60. Left -5 becomes 30, while
    // Left 100 on a 210-wide page stays.
    if (memo->Height < 15)
        memo->Height = 20;
    if (memo->Left < 0 || memo->Left > width)
        memo->Left = 30;
    if (memo->Top < 0 || memo->Top > height)
        memo->Top = 60;
    memo->AutoWidth = true;
    memo->Printable = true;
    memo->Visible = true;
    memo->StretchMode = TfrxStretchMode::smDontStretch;
    memo->Text = text;
}

bool SetEndlessHeightAndWidth(TfrxReport &frx, bool isEndless, const QString &pageName)
{
    return frx.SetEndless(pageName, isEndless);
}

bool ExportXlsx(TfrxReport &frx, TQelXLSExport &exp, const QString &sFileName, QWidget *parent)
{
    exp.FileName = sFileName;
    // The export always asks through its dialog and keeps long texts whole.
    exp.ShowDialog = true;
    exp.TruncateLongTexts = false;
    QString why;
    // A report that already has prepared pages is exported as it stands; otherwise it is prepared
    // first, and a prepare error is shown.
    if (!frx.PreparedPages() && !frx.PrepareReport(&why)) {
        notice(why);
        return false;
    }
    if (exp.Export(frx, parent, &why))
        return true;
    // An export that fails without a message shows nothing.
    if (!why.isEmpty())
        notice(why);
    return false;
}

void SetXlsGridlines(const QString &sFileName)
{
    // Only an existing file is changed; its gridlines are switched off.
    if (QFileInfo(sFileName).isFile())
        SetXlsxGridLines(sFileName, false);
}

void ShowDesigner(const QString &file, QWidget *parent)
{
    // The designer and the preview both run modally and return when closed.
    TfrxDesignView view(parent);
    QString why;
    if (!view.Open(file, &why)) {
        notice(why);
        return;
    }
    view.exec();
}

void ShowPreview(TfrxReport &frx, const QString &printer, bool printDialog, QWidget *parent)
{
    TfrxPreviewDialog dialog(parent);
    dialog.Preview()->PrinterName = printer;
    dialog.Preview()->ShowPrintDialog = printDialog;
    dialog.Preview()->SetReport(&frx);
    dialog.exec();
}

} // namespace qelfrx

QString IdListToFilter(const QString &list)
{
    QStringList parts;
    // Empty items are skipped, so "5,,7" gives two id terms joined by or, and an empty list gives
    // an empty filter. Each id is quoted by SqlQuoted.
    for (const QString &item : list.split(QLatin1Char(','))) {
        if (item.isEmpty())
            continue;
        parts << QStringLiteral("id =") + SqlQuoted(item, true);
    }
    return parts.join(QStringLiteral(" or "));
}

// ---- TQelRepData ----

TQelRepData::TQelRepData(TqelFrxRepEx *AOwner, const QString &sType)
    : QObject(AOwner), m_sType(sType), m_Owner(AOwner),
      m_QelDataSet(std::make_unique<TQelDataSet>())
{
    m_frxData1.UserName = sType;
    m_frxData1.RangeEndCount = 1;
    // The report reads every field through this hook, answered by value() according to
    // m_iFieldType.
    m_frxData1.OnGetValue = [this](const TfrxUserDataSet &, const QString &field) {
        return value(field);
    };
}

TQelRepData::~TQelRepData() = default;

void TQelRepData::setqelEnabled(bool on)
{
    // Whatever on is, rows, field names and map are cleared and the record count reset to one;
    // only Enabled differs.
    m_frxData1.FieldNames.clear();
    m_QelDataMap.Clear();
    m_QelDataSet->LoadRows({}, {});
    m_frxData1.RangeEndCount = 1;
    m_frxData1.Enabled = on;
}

std::vector<std::pair<QString, QString>> ReportTitleFields(const QString &sTitle)
{
    std::vector<std::pair<QString, QString>> out;
    TQelResolve title;
    title.init(sTitle);
    // Each entry parsed from the title gives a report field name N and a source column F; entries
    // with an empty N are skipped.
    while (title.next()) {
        const QString n = title.getValue(QStringLiteral("N"));
        if (!n.isEmpty())
            out.emplace_back(n, title.getValue(QStringLiteral("F")));
    }
    return out;
}

void TQelRepData::setADOQuery(TADOQuery *qry1, const QString &sTitle, bool isField)
{
    m_frxData1.FieldNames.clear();
    m_QelDataMap.Clear();
    QStringList names;
    std::vector<QStringList> rows;
    if (qry1 && qry1->Active()) {
        for (int i = 0; i < qry1->FieldCount(); ++i)
            names << qry1->Fields(i)->FieldName();
        // The current record is remembered and restored after the scan, and controls are disabled
        // while the query is walked.
        const int keep = qry1->RecNo();
        qry1->DisableControls();
        for (qry1->First(); !qry1->Eof(); qry1->Next()) {
            QStringList cells;
            for (int i = 0; i < names.size(); ++i)
                cells << qry1->Fields(i)->AsString();
            rows.push_back(std::move(cells));
        }
        if (keep > 0)
            qry1->setRecNo(keep);
        qry1->EnableControls();
    }
    // A null or inactive query leaves no names and no rows, so every mode exposes nothing.
    const int count = static_cast<int>(rows.size());
    m_QelDataSet->LoadRows(names, std::move(rows));
    if (isField && !sTitle.trimmed().isEmpty()) {
        // Mode 1: report fields come from the title, each mapped to a copied column. The column
        // index is stored as the map item's pointer, so an unknown column is kept as its negative
        // index.
        m_iFieldType = 1;
        m_frxData1.RangeEndCount = std::max(1, count);
        for (const auto &[n, f] : ReportTitleFields(sTitle)) {
            m_frxData1.FieldNames << n;
            m_QelDataMap.Add(
                n, f,
                reinterpret_cast<void *>(static_cast<qintptr>(m_QelDataSet->getFieldIndex(f))));
        }
    } else if (isField) {
        // Mode 2: every query column is a field under its own name, over max(1, rows) records.
        m_iFieldType = 2;
        m_frxData1.RangeEndCount = std::max(1, count);
        m_frxData1.FieldNames = names;
    } else {
        // Mode 0: a single record of variables, the first column naming each field and the second
        // giving its value.
        m_iFieldType = 0;
        m_frxData1.RangeEndCount = 1;
        for (int r = 0; r < count; ++r) {
            const QString n = m_QelDataSet->getValue(0, QString(), r);
            m_frxData1.FieldNames << n;
            m_QelDataMap.Add(n, m_QelDataSet->getValue(1, QString(), r));
        }
    }
}

QVariant TQelRepData::value(const QString &field) const
{
    switch (m_iFieldType) {
    case 0: {
        const QString v = m_QelDataMap.getValue(field);
        return m_QelDataMap.getIndex() < 0 ? QVariant() : QVariant(v);
    }
    case 1: {
        QString f;
        const auto col =
            static_cast<int>(reinterpret_cast<qintptr>(m_QelDataMap.getItem(field, f)));
        if (m_QelDataMap.getIndex() < 0)
            return QVariant();
        if (col < 0 || col >= m_QelDataSet->getFieldCount())
            return QString();
        return m_QelDataSet->getValue(col, QString(), m_frxData1.RecNo);
    }
    default: {
        // Mode 2 looks the field up by column name; an unknown name gives null.
        const int col = m_QelDataSet->getFieldIndex(field);
        if (col < 0)
            return QVariant();
        return m_QelDataSet->getValue(col, QString(), m_frxData1.RecNo);
    }
    }
}

// ---- TqelFrxRepEx ----

TqelFrxRepEx::TqelFrxRepEx(QObject *AOwner)
    : QObject(AOwner), m_path(qelfrx::DefaultReportPath()), m_Owner(AOwner),
      m_xlsExport(std::make_unique<TQelXLSExport>())
{
    m_xlsExport->ShowDialog = true;
}

TqelFrxRepEx::~TqelFrxRepEx() = default;

void TqelFrxRepEx::InitQelRepDataSeq(int iCount, const QString &sName)
{
    // Existing data sets are destroyed and replaced by iCount new ones named sName plus index.
    m_QelRepDataSeq.clear();
    for (int i = 0; i < iCount; ++i)
        m_QelRepDataSeq.push_back(std::make_unique<TQelRepData>(this, sName + QString::number(i)));
}

void TqelFrxRepEx::SetUserName(const QString &sName)
{
    for (size_t i = 0; i < m_QelRepDataSeq.size(); ++i)
        m_QelRepDataSeq[i]->frxData()->UserName = sName + QString::number(i);
}

void TqelFrxRepEx::setFrxDateEnabled()
{
    for (auto &d : m_QelRepDataSeq)
        d->setqelEnabled(false);
}

TQelRepData *TqelFrxRepEx::GetQelRepData(int index) const
{
    if (index < 0 || index >= GetQelRepDataCount())
        return nullptr;
    return m_QelRepDataSeq[static_cast<size_t>(index)].get();
}

void TqelFrxRepEx::SetReportDataSet(TfrxReport *frx, bool isClear)
{
    if (!frx)
        return;
    if (isClear)
        frx->ClearDataSets();
    // Only enabled data sets are attached.
    for (auto &d : m_QelRepDataSeq)
        if (d->qelEnabled())
            frx->AddDataSet(d->frxData());
}

bool TqelFrxRepEx::setEndlessHeightAndWidth(TfrxReport *frx, bool isEndless,
                                            const QString &PageName)
{
    return frx && qelfrx::SetEndlessHeightAndWidth(*frx, isEndless, PageName);
}

bool TqelFrxRepEx::IsPrintFileExists(const QString &PrintName) const
{
    // An empty PrintName checks the template of the last report call.
    const QString file =
        qelfrx::TemplateFile(m_path, PrintName.isEmpty() ? m_PrintName : PrintName);
    return !file.isEmpty() && QFileInfo(file).isFile();
}

QString TqelFrxRepEx::ResolvePrinter(const QString &requested)
{
    return frx::ChoosePrinter(requested, true);
}

void TqelFrxRepEx::putHeader(TfrxReport &frx)
{
    // The header name is looked up once: the session's hospital name, else its HsName system
    // parameter. A name found is kept for later calls; when none is found, the fixed default below
    // is used without being stored.
    if (m_HsName.isEmpty()) {
        if (TqelParam *session = GetQelParam()) {
            m_HsName = session->m_sHospitalName;
            if (m_HsName.isEmpty())
                m_HsName = session->getSysParam(QStringLiteral("HsName"));
        }
    }
    qelfrx::PutHeaderMemo(frx, m_HsName.isEmpty() ? QStringLiteral("Qelvan软件") : m_HsName);
}

bool TqelFrxRepEx::report(TfrxReport *frx, const QString &printName, int iType,
                          const QString &PrinterName, bool PrintShowDialog)
{
    if (!frx)
        return false;
    if (printName.isEmpty()) {
        notice(QStringLiteral("打印文件名不能为空"));
        return false;
    }
    // The name is stored before the file check, so IsPrintFileExists sees it even after a failed
    // run.
    m_PrintName = printName;
    // getChineseNum serves as the marker that the system functions are already on this report.
    if (!frx->HasFunction(QStringLiteral("getChineseNum")))
        setRepFunction(frx);
    const QString file = qelfrx::TemplateFile(m_path, printName);
    QString why;
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        // Only design with a resolvable path recovers from a missing template, by creating an
        // empty one; every other case notes it and fails.
        if (iType == qelfrx::ptDesign && !file.isEmpty()) {
            if (!qelfrx::CreateEmptyTemplate(*frx, file, &why)) {
                notice(why);
                return false;
            }
        } else {
            notice(QStringLiteral("票据格式 【") + printName +
                   QStringLiteral("】 不存在,您可以\r") + QChar(3) +
                   QStringLiteral("1.重新设计这个票据格式.\r 2.从其它地方拷到【") + m_path +
                   QStringLiteral("】这个目录"));
            return false;
        }
    }
    auto failed = [&](const QString &text) {
        notice(QStringLiteral("票据格式 【") + printName +
               QStringLiteral("】不对,请重新设计这张票据.\r") + text);
        return false;
    };
    if (!frx->LoadFromFile(file, &why))
        return failed(why);
    // OnSetReportDataSet runs after loading, for design too, so data sets attach to the loaded
    // template.
    if (OnSetReportDataSet)
        OnSetReportDataSet(frx, iType);
    if (iType == qelfrx::ptDesign) {
        qelfrx::ShowDesigner(file, ParentWidget);
        // Design returns true once the designer closes.
        return true;
    }
    const QString printer = ResolvePrinter(PrinterName);
    // With no resolved printer the preview shows the print dialog; PrintShowDialog forces it as
    // well.
    bool printDialog = printer.isEmpty();
    if (iType == qelfrx::ptPreview) {
        if (PrintShowDialog)
            printDialog = true;
        putHeader(*frx);
        if (!frx->PrepareReport(&why))
            return failed(why);
        // With EmbeddedPreview set, the report goes to that widget and the call returns at once;
        // otherwise a modal preview dialog opens.
        if (EmbeddedPreview) {
            EmbeddedPreview->PrinterName = printer;
            EmbeddedPreview->ShowPrintDialog = printDialog;
            EmbeddedPreview->SetReport(frx);
        } else {
            qelfrx::ShowPreview(*frx, printer, printDialog, ParentWidget);
        }
        return true;
    }
    // Printing needs a resolved printer even when OnPrintReport is set.
    if (printer.isEmpty()) {
        notice(QStringLiteral("找不到打印机") + PrinterName);
        return false;
    }
    // The header is put in before PrepareReport so it appears in the prepared pages.
    putHeader(*frx);
    if (!frx->PrepareReport(&why))
        return failed(why);
    const bool dialog = iType == qelfrx::ptPrintDialog;
    const bool printed = OnPrintReport ? OnPrintReport(*frx, printer, dialog, &why)
                                       : frx::PrintReport(*frx, printer, dialog, ParentWidget, &why);
    // A print that fails without a message returns false silently; one with a message is reported
    // as a bad template.
    if (!printed) {
        if (!why.isEmpty())
            return failed(why);
        return false;
    }
    return true;
}

void TqelFrxRepEx::expXLS(TfrxReport *frx, const QString &sFileName)
{
    if (!frx)
        return;
    // Long texts stay whole; the filter's own dialog is back on afterwards.
    qelfrx::ExportXlsx(*frx, *m_xlsExport, sFileName, ParentWidget);
    m_xlsExport->TruncateLongTexts = true;
    m_xlsExport->ShowDialog = true;
}

void TqelFrxRepEx::setXlsGridlines(const QString &sFileName)
{
    qelfrx::SetXlsGridlines(sFileName);
}

QString TqelFrxRepEx::NumToChar(const Currency &n)
{
    return ::NumToChar(n);
}

QString TqelFrxRepEx::getFloatToRMB(const QString &strMoney, int iLt)
{
    return GetFloatToRMB(strMoney, iLt);
}

void TqelFrxRepEx::setRepFunction(TfrxReport *frx)
{
    // Same system functions as the helper's AddFunction; a null report is ignored.
    if (frx)
        AddSystemReportFunctions(*frx);
}
