#pragma once
// TfrxReport: one report template with the data sets, variables and functions of a run,
// prepared into pages that paint on any QPainter and export to PDF and .xlsx.
//
// Call order: LoadFromFile (or Clear + AddPage), AddDataSet / SetVariable / AddFunction,
// PrepareReport, then PreparedPages() for painting, or ExportToPdf / ExportToXlsx.
// Printing and the preview window are in platform/report/widgets. Nothing here touches a
// widget, so a worker thread may run a whole print; one report is used by one thread at a
// time. Data sets are the caller's and must outlive the preparation.

#include "platform/report/report_model.h"

#include <QFont>
#include <QMap>
#include <QRectF>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;

// What a spreadsheet export writes. Grid lines are off in every export.
struct TfrxXlsxOptions {
    bool MergeCells = true;     // a memo over several cells becomes one merged cell
    bool ExportPictures = true; // pictures placed over their cells
    bool ExportStyles = true;   // fonts, fills, frames and alignment (number formats always)
    bool AsText = false;        // numbers written as their shown text
    bool PageBreaks = true;     // a page break where each report page starts
};

// The pages and objects of a loaded template. Prepared pages keep the template they came
// from alive, so a report may load another one while a preview still shows them.
struct TfrxTemplate {
    QString FileName;
    std::vector<std::unique_ptr<TfrxReportPage>> Pages;
    // Template variables: name -> expression text.
    QMap<QString, QString> Variables;
    // The printer the template was designed for ("PrintOptions.Printer"); empty or
    // "Default" for the default printer.
    QString PrinterName;
    // One line per object class the engine does not draw (drawn as an empty frame).
    QStringList Warnings;
};

struct TfrxChartPoint {
    QString Category;
    double Value = 0;
};

struct TfrxPreparedItem {
    enum Kind { Memo, Line, Shape, Picture, Frame, Chart };
    Kind ItemKind = Memo;
    const TfrxView *View = nullptr;
    QRectF Rect;    // page coordinates in units, margins included
    QString Text;   // memo: the lines, "\n" between them
    QVariant Value; // memo showing one number: the number (for spreadsheets)
    QImage Image;   // picture from a field
    std::vector<TfrxChartPoint> Points; // chart: the records of its data set, in order
};

struct TfrxPreparedPage {
    double Width = 0, Height = 0; // units
    bool Landscape = false;
    std::vector<TfrxPreparedItem> Items;
};

class TfrxPreparedReport
{
public:
    std::shared_ptr<const TfrxTemplate> Template;
    std::vector<TfrxPreparedPage> Pages;
    // Fonts of the memos, built once per run (pixel sizes in units).
    std::unordered_map<const TfrxView *, QFont> Fonts;
    int Count() const { return static_cast<int>(Pages.size()); }
    // Paints page `index` with its top-left corner at the painter's origin; `scale` is
    // device pixels per unit (1 for a 96-dpi image).
    void PaintPage(int index, QPainter &painter, double scale) const;
    // The page as an image of `scale` pixels per unit on white.
    QImage PageImage(int index, double scale = 1) const;
    // Page size in millimetres.
    QSizeF PageSizeMm(int index) const;
};

// Template reader limits (templates are outside input).
namespace frx
{
constexpr qint64 MaxTemplateBytes = 32LL * 1024 * 1024;
constexpr int MaxObjects = 20000;
constexpr qint64 MaxPictureBytes = 16LL * 1024 * 1024;
constexpr int MaxPicturePixels = 40'000'000;
// Points of one chart: the records past it are left out.
constexpr int MaxChartPoints = 5000;
// A chart item drawn alone, one pixel a unit on white (spreadsheet export).
QImage ChartImage(const TfrxPreparedItem &item);
// Decoded size (4 bytes a pixel) of all pictures of one template together.
constexpr qint64 MaxTemplatePictureBytes = 256LL * 1024 * 1024;
// A picture from bytes (embedded data may carry a class name before the image); `out` stays
// null for bytes that are no picture or one above the size limits. With a budget, the
// picture's decoded size is taken from it before decoding, and a picture larger than what
// is left answers false.
bool ReadPicture(const QByteArray &bytes, QImage &out, qint64 *budget = nullptr);
constexpr int MaxPreparedPages = 20000;
constexpr qint64 MaxPreparedItems = 1'000'000;
// Page images larger than this many pixels are not made.
constexpr qint64 MaxImagePixels = 100'000'000;
// The workbook number format of a display format ("%2.2f" -> "0.00").
QString ExcelNumberFormat(const QString &fmt, const QString &separator);
// A template file name inside `folder`, matched without regard to case; empty when the
// name is refused (absolute, "..") or nothing matches.
QString ResolveTemplate(const QString &folder, const QString &name);
} // namespace frx

class TfrxReport
{
public:
    using TfrxFunction = std::function<QVariant(const QVariantList &args)>;

    TfrxReport();
    ~TfrxReport();

    // Reads a template file; false with an error naming the file. The folder of the file
    // is where linked pictures are looked for.
    bool LoadFromFile(const QString &fileName, QString *error = nullptr);
    // The same for template text in memory; `name` names it in errors.
    bool LoadFromText(const QByteArray &xml, const QString &name, QString *error = nullptr);
    bool SaveToFile(const QString &fileName, QString *error = nullptr) const;
    // An empty template; AddPage adds a page with the page defaults (A4, 10 mm margins).
    void Clear();
    TfrxReportPage *AddPage();

    QString FileName() const { return m_tpl->FileName; }
    const std::vector<std::unique_ptr<TfrxReportPage>> &Pages() const { return m_tpl->Pages; }
    TfrxReportPage *FindPage(const QString &name) const;
    // Any page, band or object by name (case-insensitive); nullptr when none.
    TfrxComponent *FindObject(const QString &name) const;
    // Lines about objects drawn as empty frames, one per class.
    QStringList Warnings() const { return m_tpl->Warnings; }
    QMap<QString, QString> &TemplateVariables() { return m_tpl->Variables; }
    // The template's own printer; printing without a printer name uses it when installed.
    QString PrinterName() const { return m_tpl->PrinterName; }
    // Sets endless height and width of a page; false when there is no such page.
    bool SetEndless(const QString &pageName, bool endless);

    // Values of names used in expressions ("[开始时间]"); they win over template variables.
    void SetVariable(const QString &name, const QVariant &value);
    void ClearVariables() { m_values.clear(); }

    // Data sets are looked up by UserName (case-insensitive); only enabled ones count.
    void AddDataSet(TfrxDataSet *ds);
    void ClearDataSets() { m_dataSets.clear(); }
    const std::vector<TfrxDataSet *> &DataSets() const { return m_dataSets; }
    TfrxDataSet *FindDataSet(const QString &name) const;

    // Functions by name (case-insensitive), asked before the built-ins.
    void AddFunction(const QString &name, TfrxFunction f);
    bool HasFunction(const QString &name) const;

    // Notifications of a run: begin and end of the document (also when it fails), page
    // count while pages are made, and after the pages went to a printer.
    std::function<void()> OnBeginDoc, OnEndDoc, OnAfterPrintReport;
    std::function<void(int pages)> OnProgress;
    // Set from any thread to stop a preparation early (it then fails).
    std::atomic<bool> Terminated{false};
    // Decoded size (4 bytes a pixel) all pictures of a template read by LoadFromFile or
    // LoadFromText may take together; a template past it is refused.
    qint64 PictureBudget = frx::MaxTemplatePictureBytes;

    // Makes the pages; false with the error also kept in Errors().
    bool PrepareReport(QString *error = nullptr);
    std::shared_ptr<const TfrxPreparedReport> PreparedPages() const { return m_prepared; }
    // Errors of the last run, each naming the template, the object and the text.
    QStringList Errors() const { return m_errors; }
    void AddError(const QString &text) { m_errors << text; }

    // Exports the prepared pages (preparing first when none are there).
    bool ExportToPdf(const QString &fileName, QString *error = nullptr);
    bool ExportToXlsx(const QString &fileName, QString *error = nullptr,
                      const TfrxXlsxOptions &options = {});

private:
    friend class TfrxPreparer;
    std::shared_ptr<TfrxTemplate> m_tpl;
    QMap<QString, QVariant> m_values; // keys lower case
    std::vector<TfrxDataSet *> m_dataSets;
    QMap<QString, TfrxFunction> m_functions; // keys lower case
    std::shared_ptr<TfrxPreparedReport> m_prepared;
    QStringList m_errors;
};
