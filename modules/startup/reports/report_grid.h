#pragma once
// TQelReportGrid: a string grid for fixed-layout summary tables. Cells can be merged into
// blocks (the first block containing a cell wins), each cell can carry its own font,
// colours, alignments, a field name filled from the grid's name=value list, a fixed value
// and an application id that makes it clickable (OnAppClick). The whole layout is one JSON
// text (asJsStr) written in a fixed key order, so a table designed once is kept in the
// database and filled with fresh values at run time.
//
// The layout text comes from the database: sizes, spans and the number of blocks are checked
// against the caps below before the grid grows (a layout over a cap is refused and changes
// nothing), and blocks or cells outside the grid are dropped. A paint does work only for the
// blocks that meet the rows and columns in view (none for a block off screen, whatever its
// size). Budget: a layout at the caps reads in under a second and 200 MB; a paint takes
// milliseconds for the blocks in view. Main thread only.

#include "platform/vcl/string_list.h"
#include "platform/vcl/widgets/string_grid.h"

#include <QFont>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TADOQuery;
class QJsonArray;
class QJsonObject;

namespace qel::startup
{

class TQelReportGrid;

// One merged block: base cell (top-left) and the further columns and rows it covers.
struct TQelMergeInfo {
    int Col = 0;
    int Row = 0;
    int ColSpan = 0;
    int RowSpan = 0;
    qint64 PaintId = -1; // the paint pass that last drew the block

    bool IsRange(int aCol, int aRow) const
    {
        return aCol >= Col && aCol <= Col + ColSpan && aRow >= Row && aRow <= Row + RowSpan;
    }
    bool IsBaseCell(int aCol, int aRow) const { return aCol == Col && aRow == Row; }
};

class TQelMergeInfoList
{
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    TQelMergeInfo &operator[](int i) { return m_items[static_cast<size_t>(i)]; }
    const TQelMergeInfo &operator[](int i) const { return m_items[static_cast<size_t>(i)]; }
    // The first block containing the cell, -1 when none.
    int IndexOf(int aCol, int aRow) const;
    bool IsMergeCell(int aCol, int aRow) const { return IndexOf(aCol, aRow) >= 0; }
    TQelMergeInfo *FindMergeInfo(int aCol, int aRow);
    const TQelMergeInfo *FindMergeInfo(int aCol, int aRow) const;
    TQelMergeInfo &Add(const TQelMergeInfo &info);
    void Delete(int i) { m_items.erase(m_items.begin() + i); }
    void Clear() { m_items.clear(); }
    // The blocks as the layout's "MergeCells" array, keys in their fixed order.
    QString GetJs() const;

private:
    std::vector<TQelMergeInfo> m_items;
};

// Style and binding of one cell.
class TQelCellParam
{
public:
    TQelCellParam(TQelReportGrid *grid, int aCol, int aRow);

    int Col() const { return m_col; }
    int Row() const { return m_row; }
    const QFont &Font() const { return m_font; }
    void setFont(const QFont &f) { m_font = f; }
    TColor FontColor() const { return m_fontColor; }
    void setFontColor(TColor c) { m_fontColor = c; }
    TColor Color() const { return m_color; }
    void setColor(TColor c) { m_color = c; }
    int Alignment() const { return m_alignment; }         // left 0, right 1, centre 2
    void setAlignment(int a) { m_alignment = a; }
    int VerticalAlignment() const { return m_vAlignment; } // top 0, bottom 1, centre 2
    void setVerticalAlignment(int a) { m_vAlignment = a; }
    QString FieldName() const { return m_fieldName; }
    void setFieldName(const QString &s) { m_fieldName = s; }
    QString Value() const { return m_value; }
    void setValue(const QString &s) { m_value = s; }
    QString AppID() const { return m_appID; }
    void setAppID(const QString &s) { m_appID = s; }
    QString AppParam() const { return m_appParam; }
    void setAppParam(const QString &s) { m_appParam = s; }

    // Draws the text on one line in the cell's font and alignments.
    void DrawText(QPainter &p, const QString &aText, const QRect &aRect, bool isSelected) const;
    // The cell's layout object: "R", "C", then only what differs from the grid.
    QString GetJs() const;
    // Sets the keys present in the object (colours that cannot be read keep their value).
    void SetJs(const QJsonObject &o);

private:
    TQelReportGrid *m_grid;
    int m_col;
    int m_row;
    QFont m_font;
    TColor m_fontColor;
    TColor m_color;
    int m_alignment = 2;
    int m_vAlignment = 2;
    QString m_fieldName, m_value, m_appID, m_appParam;
};

// Colour texts of the layout: written as a name ("clRed") or "#RRGGBB"; read from a name,
// "$00BBGGRR" (7 characters or more) or "#RRGGBB". False when the text is none of these.
QString ReportColorText(TColor c);
bool ReadReportColor(const QString &text, TColor &out);

class TQelReportGrid : public TStringGrid
{
    Q_OBJECT
public:
    // What a layout from the database may ask for.
    static constexpr int MaxColCount = 256;
    static constexpr int MaxRowCount = 10000;
    static constexpr int MaxCellSize = 2000; // default column width and row height
    static constexpr int MaxMergeBlocks = 10000;

    explicit TQelReportGrid(QWidget *parent = nullptr);
    ~TQelReportGrid() override;

    TStringList &ValueList() { return m_valueList; }
    TQelMergeInfoList &MergeInfos() { return m_mergeInfos; }
    const std::vector<std::unique_ptr<TQelCellParam>> &CellParams() const { return m_params; }
    TColor ActiveColor() const { return m_activeColor; }
    void setActiveColor(TColor c) { m_activeColor = c; }
    int ActiveType() const { return m_activeType; }
    void setActiveType(int t) { m_activeType = t; }
    qint64 PaintId() const { return m_paintId; }
    QFont FixedFont() const { return m_fixedFont; }
    void setFixedFont(const QFont &f) { m_fixedFont = f; }
    // The colour of the grid font (cells start with it).
    TColor FontColor() const { return m_fontColor; }
    void setFontColor(TColor c) { m_fontColor = c; }

    // Sender, column, row, the cell's application id.
    std::function<void(TQelReportGrid *, int, int, const QString &)> OnAppClick;

    // nullptr outside the grid; a cell in a block answers for its base cell; with isCreate
    // a missing param is created and appended.
    TQelCellParam *GetCellParam(int aCol, int aRow, bool isCreate);
    void UpdateFieldValues(const TStringList *aValueList);
    void ClearValues();
    // Removes blocks, params and values, empties the cells and leaves 1 row and 1 column.
    void Clear();
    // Appends the first record's fields as name=value, or with isKeyValue every record's
    // first column=second column. The value list is not cleared first.
    void UpdateData(TADOQuery &ds, bool isKeyValue);
    void SetCellsByParam();
    void MergeCells(int aCol, int aRow, int aColSpan, int aRowSpan);
    void MergeSelectCell();
    void SplitCells(int aCol, int aRow);
    void SplitSelectCell();
    void SplitAllCells();

    QString asJsStr() const;
    void setAsJsStr(const QString &text) { SetLayout(text); }
    // The setter with its answer: false (and the reason) when the text is no JSON object or
    // asks for more than the caps; the grid is then unchanged.
    bool SetLayout(const QString &text, QString *error = nullptr);

    // The block's rectangle in the viewport (from its first visible cell when its base is
    // scrolled out); empty when nothing of it shows.
    QRect BlockRect(const TQelMergeInfo &m) const;

protected:
    bool SelectCell(int col, int row) override;
    void DrawCell(int col, int row, const QRect &rect, TGridDrawState state) override;
    void paintEvent(QPaintEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void drawContent(QPainter &p, int col, int row, const QRect &rect, TGridDrawState state,
                     bool inBlock);
    // Whether the block's rows and columns meet those the viewport can show.
    bool blockMeetsView(const TQelMergeInfo &m) const;

    TStringList m_valueList;
    std::vector<std::unique_ptr<TQelCellParam>> m_params;
    TQelMergeInfoList m_mergeInfos;
    TColor m_activeColor = 15387318;
    TColor m_fontColor = clWindowText;
    int m_activeType = 1;
    qint64 m_paintId = 0;
    // The blocks meeting the view, listed at the start of each paint.
    std::vector<int> m_blocksInView;
    bool m_painting = false;
    QFont m_fixedFont;
    Qt::CursorShape m_oldCursor;
};

} // namespace qel::startup
