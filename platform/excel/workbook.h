#pragma once
// A small workbook in memory, in place of spreadsheet automation: sheets with cell values,
// row heights, column widths, merged blocks and pictures. Opens .xlsx (values, heights,
// widths, merges and picture anchors; formatting and charts are not read) and .xls (values
// through FreeXL); saves .xlsx. Saving rewrites the whole file from this model, so sheets
// of an opened workbook keep their values and sizes but not their formatting.
//
// Rows and columns are 1-based as on a sheet. Readers of outside files bound what a file
// can make them do: 256 MiB per file and for the parts read together, 64 MiB per part,
// 20,000 parts in a central directory of at most 10 MB (walked once, by the reader itself,
// whatever sizes the file declares), MaxCells cells and shared texts, 10,000 pictures a
// sheet, 64 levels of element nesting, no document type declarations. Each part is unpacked
// from its own bytes with the directory's sizes (stored, deflate, bzip2 or LZMA), and parts
// whose bytes overlap make the file damaged, so no byte of it is unpacked twice. A part that
// carries cells (the workbook, its relationships, shared texts, worksheets) and is not
// well-formed refuses the whole workbook (nothing is half read), and every reason is worded
// for the user; a drawing or picture part that is missing or broken costs only its pictures.
// Only the parts named above, the sheets' drawings and the pictures these name are
// decompressed, each once however often it is named; the rest (comments and their VML
// drawings, charts, styles, pivot caches, external links, custom XML, printer settings) is
// passed over unread whatever its size, as are sheets without cells (chart, macro, dialog
// sheets) and a sheet whose part an earlier sheet already has (see FoldedSheets). A part the
// package holds twice, as a writer appending an update leaves it, reads as its last copy.
// Every sheet naming a drawing gets its pictures, their bytes shared.
// Budget: a refused or accepted .xlsx of up to 3 MB reads in under a second and within
// 200 MB on a 2020s desktop; the largest accepted parts (64 MiB) take tens of seconds and
// about 1 GB, proportional to their size.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <vector>

struct TSheetMerge {
    int Top = 1, Left = 1, Bottom = 1, Right = 1;
    bool operator==(const TSheetMerge &) const = default;
};

// A picture placed with its top-left corner in cell (Row, Col) plus an offset, sizes in
// pixels. FileName is the source picture; a read workbook gives the name in the package
// and the picture's bytes in Data instead.
struct TSheetPicture {
    QString FileName;
    QByteArray Data;
    int Row = 1, Col = 1;
    int OffsetX = 0, OffsetY = 0;
    int Width = 0, Height = 0;
};

// A named cell style: the font every cell of a sheet is written in when the sheet has one.
struct TSheetStyle {
    QString Name;
    QString FontName;
    double FontSize = 11; // points
    bool Bold = false, Italic = false, Underline = false;
    unsigned FontColor = 0; // 0xRRGGBB
};

class TWorksheet
{
public:
    explicit TWorksheet(QString name) : m_name(std::move(name)) {}

    QString Name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    // A double or a text; invalid for an empty cell.
    QVariant Value(int row, int col) const;
    // An invalid value or an empty text clears the cell. Cells outside the sheet's limits
    // are ignored.
    void SetValue(int row, int col, const QVariant &value);
    // As a person typing: a leading apostrophe keeps the rest as text, a number becomes a
    // number ("00123" -> 123), anything else stays text.
    void SetText(int row, int col, const QString &text);
    // Display text of a cell: numbers without a trailing ".0".
    QString Text(int row, int col) const;

    // Points; 0 when not set.
    double RowHeight(int row) const;
    void SetRowHeight(int row, double points);
    // Characters; 0 when not set.
    double ColumnWidth(int col) const;
    void SetColumnWidth(int col, double chars);

    void Merge(const TSheetMerge &m);
    const std::vector<TSheetMerge> &Merges() const { return m_merges; }
    void AddPicture(const TSheetPicture &p) { m_pictures.push_back(p); }
    const std::vector<TSheetPicture> &Pictures() const { return m_pictures; }

    // The style all cells are written in (saving only; reading does not restore it).
    const TSheetStyle *CellStyle() const { return m_style.get(); }
    void SetCellStyle(const TSheetStyle &s) { m_style = std::make_shared<TSheetStyle>(s); }

    // Deletes every cell with its sizes, merges and pictures.
    void ClearCells();
    // A new empty row before row; what was at row and below moves down one.
    void InsertRow(int row);
    // Extent of the used cells from A1: the last row and column that hold a value.
    int UsedRows() const;
    int UsedColumns() const;
    const std::map<std::pair<int, int>, QVariant> &Cells() const { return m_cells; }
    const std::map<int, double> &RowHeights() const { return m_rowHeights; }
    const std::map<int, double> &ColumnWidths() const { return m_colWidths; }

    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;

private:
    QString m_name;
    std::map<std::pair<int, int>, QVariant> m_cells;
    std::map<int, double> m_rowHeights;
    std::map<int, double> m_colWidths;
    std::vector<TSheetMerge> m_merges;
    std::vector<TSheetPicture> m_pictures;
    std::shared_ptr<TSheetStyle> m_style;
};

class TWorkbook
{
public:
    TWorkbook();
    ~TWorkbook();
    TWorkbook(TWorkbook &&) noexcept;
    TWorkbook &operator=(TWorkbook &&) noexcept;

    // A new workbook with one sheet "Sheet1".
    void New();
    // Reads an .xlsx or .xls file (told apart by content); false with the reason.
    bool Open(const QString &fileName, QString *error = nullptr);
    // The same for bytes already in memory: an .xlsx package, or a plain BIFF2 worksheet
    // stream (the direct export's .xls; later .xls versions need a file for FreeXL).
    bool OpenXlsx(const QByteArray &bytes, QString *error = nullptr);
    bool OpenBiff2(const QByteArray &bytes, QString *error = nullptr);

    int Count() const { return static_cast<int>(m_sheets.size()); }
    // Sheets of the .xlsx last opened that this workbook does not hold: a second sheet entry
    // naming the part of an earlier one reads as that one sheet, so saving over the file
    // would drop the entry. Empty for any other workbook.
    const QStringList &FoldedSheets() const { return m_folded; }
    // True when the .xlsx last opened places more pictures than this workbook holds: a sheet
    // takes at most 10,000, and a drawing its sheets share gives the sheets after the first
    // 100,000 in all, so saving over the file would drop the rest.
    bool PicturesLeftOut() const { return m_picturesLeftOut; }
    // 1-based; nullptr outside 1..Count.
    TWorksheet *Sheet(int index) const;
    // 1-based index of the sheet with that name (any case); 0 when none.
    int FindSheet(const QString &name) const;
    // A new sheet after sheet `after` (0: first), named "SheetN" with the first free N.
    TWorksheet *AddSheet(int after);
    bool DeleteSheet(int index);
    // Renames a sheet; false for a name a workbook cannot hold (empty, longer than 31, one
    // of []:*?/\, an apostrophe at either end, or the name of another sheet).
    bool RenameSheet(int index, const QString &name, QString *error = nullptr);

    // Writes the workbook as .xlsx; false with the reason. Each picture is stored once
    // however often it is placed. Pictures read from a workbook are bounded as outside input
    // (the writer spends time on every placement and on its bytes): a save refuses more than
    // MaxSavedPictures placements of them, or more than MaxRepeatedPictureBytes in the
    // placements after a picture's first.
    bool SaveAs(const QString &fileName, QString *error = nullptr) const;

    // Upper bound on the cells one read keeps.
    static constexpr qint64 MaxCells = 1'000'000;
    static constexpr int MaxSavedPictures = 10000;
    static constexpr qint64 MaxRepeatedPictureBytes = 64LL << 20;

private:
    bool openXls(const QString &fileName, QString *error);
    std::vector<std::unique_ptr<TWorksheet>> m_sheets;
    QStringList m_folded;
    bool m_picturesLeftOut = false;
};

struct lxw_workbook;
// The picture as PNG bytes, the form the workbook files embed pictures in.
QByteArray PngBytes(const QImage &img);
// Writes an .xlsx with libxlsxwriter into a temporary file beside fileName and renames it
// over the target, so a failure keeps the old file. `fill` adds the sheets (bytes it hands
// to the workbook must live until this returns); a reason it sets abandons the file.
bool WriteXlsxReplacing(const QString &fileName,
                        const std::function<bool(lxw_workbook *, QString *)> &fill, QString *error);

// Shows or hides the grid lines of every sheet of a saved .xlsx in place, keeping every other
// part as it is; false with the reason (the file left as it was) when it is no workbook.
bool SetXlsxGridLines(const QString &fileName, bool show, QString *error = nullptr);
