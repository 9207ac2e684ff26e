// TkivInputGrid: cell drawing in the seven draw styles, the sum bar, the background
// picture, the "合计" row and what changing the drawing-related settings does.
#include "controls/grids/inputgrid/input_grid.h"

#include "controls/skin/hint_popup.h"
#include "controls/skin/skin_data.h"
#include "core/text/token_text.h"
#include "core/transport/widgets/picture_loader.h"
#include "core/ui/canvas_draw.h"
#include "core/ui/picture_draw.h"
#include "core/ui/text_format.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/format.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <cmath>

namespace {
// Brush colours PaintCell picks: the band colour for every other group of three data rows when
// FSplitColor is set, the hot colour for the cell under the mouse when FDrawHotCell is set, and
// the error colour for cells isErrorCell reports.
constexpr TColor kCellBandColor = 0xFFFDEE;
constexpr TColor kCellHotColor = 0xC2FBB9;
constexpr TColor kCellErrorColor = 0xD9D9FF;
// Side of a check box square and the gap between the box and the title text beside it, in pixels.
constexpr int kCheckSize = 13;
constexpr int kCheckGap = 2;

// Border in the pen colour and the inside in the brush colour, as a filled rectangle with a
// pen of the given width draws it.
void frameAndFill(QPainter &canvas, const QRect &r, TColor pen, int penWidth, TColor brush)
{
    // An empty rectangle draws nothing; with penWidth 0 the brush covers the whole rectangle. For
    // r = (0,0,10x10) and pen width 1 the pen fills everything first, then the brush fills
    // (1,1,8x8), leaving a one-pixel border.
    if (r.isEmpty())
        return;
    if (penWidth > 0)
        canvas.fillRect(r, ToQColor(pen));
    canvas.fillRect(r.adjusted(penWidth, penWidth, -penWidth, -penWidth), ToQColor(brush));
}

// Only the four edge strips are painted, so the inside keeps whatever was drawn there. For r =
// (0,0,20x10) and w = 2 the strips are rows 0–1 and 8–9 and columns 0–1 and 18–19; corners are
// painted twice.
void frameOnly(QPainter &canvas, const QRect &r, TColor pen, int w)
{
    if (r.isEmpty() || w <= 0)
        return;
    const QColor c = ToQColor(pen);
    canvas.fillRect(QRect(r.left(), r.top(), r.width(), w), c);
    canvas.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), c);
    canvas.fillRect(QRect(r.left(), r.top(), w, r.height()), c);
    canvas.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), c);
}

// Numbers as the grid reads them from cells: the original float conversion, nothing else.
QString &cellPictureFolder()
{
    // Function-local static: one folder is shared by every grid, set through SetPictureFolder;
    // while it is empty the program folder's "Images" is used.
    static QString folder;
    return folder;
}

// A picture named by a cell's own text (data from the server) is read only from the
// program folder's "Images" folder: "photo.png" and "Images\\photo.png" name the same file,
// absolute paths and ".." are refused (an empty answer).
QString cellPictureFile(const QString &name)
{
    QStringList parts;
    // A name SplitRelative rejects gives an empty file, and paintImageStyle then tries a skin
    // picture by that name instead.
    if (!qel::path::SplitRelative(name, parts))
        return QString();
    // Only one leading "Images" part is dropped, in any letter case.
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Images"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    // A name that was only "Images" leaves no file to name.
    if (parts.isEmpty())
        return QString();
    const QString folder = cellPictureFolder().isEmpty()
                               ? qel::path::ProgramDir() + QStringLiteral("/Images")
                               : cellPictureFolder();
    // The remaining parts are joined with '/' and resolved by ConfinedPath against the chosen
    // folder.
    return qel::path::ConfinedPath(folder, parts.join(QLatin1Char('/')));
}

bool cellNumber(const QString &text, double &value)
{
    // Blank or whitespace-only text is no number; the text is trimmed before conversion, so " 42 "
    // gives 42.
    return !text.trimmed().isEmpty() && TryStrToFloat(text.trimmed(), value);
}
} // namespace

// Everything one cell's drawing works with.
struct TkivInputGrid::CellPaint {
    // Holds a reference to the painter, so a CellPaint lives only within the PaintCell call that
    // made it.
    explicit CellPaint(QPainter &c) : canvas(c) {}
    QPainter &canvas;
    int col = 0;      // the cell drawn: a block's top-left cell when the block is drawn whole
    int row = 0;
    int aCol = 0;     // the cell the platform asked for
    int aRow = 0;
    QRect rect;       // the cell's (or block's) rectangle
    // The draw-state flags PaintCell received; gdPressed here marks a call from PaintSumRow.
    TGridDrawState state = 0;
    // Fixed cells get the header gradient instead of a cell fill and are never selected or hot;
    // OnQelCellFixed may change this.
    bool fixed = false;
    // True when the sum row is being drawn into the sum bar's picture.
    bool sumBarCall = false;
    // True when the sum row is drawn by the grid itself; that cell is blanked, since the sum bar
    // covers it.
    bool gridSumRow = false;
    // False for the non-top-left cells of a merged block drawn cell by cell; they show no text
    // and, except for colour and customer styles, no style drawing.
    bool content = true;
    bool selected = false;
    bool pressed = false;
    bool inBlock = false;
    TGridRect block;
    QString text;
    // Starts as the palette's text colour; OnQelDrawCell may replace it through the painter's pen.
    QColor fontColor;
};

// ---- what the drawing reads of a cell ----

QRect TkivInputGrid::paintBlockRect(const TGridRect &gr) const
{
    // Cells scrolled out of view still count: the block keeps its size and place.
    int left = 0, top = 0;
    // Finds the first cell of the block with a non-empty rectangle, scanning row by row, then
    // walks back to the block's left column and top row by subtracting the widths and grid lines
    // before it. Example: block columns 2..4, line width 1, widths 50, 60, 70, column 3 first
    // visible at x = 100: left = 100 − 51 = 49, width = −1 + 51 + 61 + 71 = 182.
    bool found = false;
    for (int r = gr.Top; r <= gr.Bottom && !found; ++r)
        for (int c = gr.Left; c <= gr.Right && !found; ++c) {
            const QRect cr = CellRect(c, r);
            if (cr.isEmpty())
                continue;
            found = true;
            left = cr.left();
            top = cr.top();
            for (int cc = c - 1; cc >= gr.Left; --cc)
                left -= std::max(ColWidths(cc), 0) + GridLineWidth();
            for (int rr = r - 1; rr >= gr.Top; --rr)
                top -= RowHeights(rr) < 0 ? 0 : RowHeights(rr) + GridLineWidth();
        }
    // No cell of the block has a rectangle: the empty answer makes callers keep the cell's own
    // rectangle.
    if (!found)
        return QRect();
    // Starts at minus one line width because n cells have only n − 1 lines between them.
    int width = -GridLineWidth(), height = -GridLineWidth();
    for (int c = gr.Left; c <= gr.Right; ++c)
        width += std::max(ColWidths(c), 0) + GridLineWidth();
    for (int r = gr.Top; r <= gr.Bottom; ++r)
        height += RowHeights(r) < 0 ? 0 : RowHeights(r) + GridLineWidth();
    return QRect(left, top, width, height);
}

QString TkivInputGrid::paintShownText(int ACol, int ARow, const QString &text) const
{
    // The title row is never masked, and without secret fields every text is returned unchanged.
    if (FSecretFields.IsEmpty() || ARow <= 0)
        return text;
    const QString field = GetFieldName(ACol);
    if (field.isEmpty() || FSecretFields.IndexOf(field) < 0)
        return text;
    // The handler receives a copy of the text and its answer is shown as it stands; MaskSecretText
    // is then not used.
    if (OnQelSecretField) {
        QString value = text;
        OnQelSecretField(const_cast<TkivInputGrid *>(this), field, ACol, ARow, value);
        return value;
    }
    return MaskSecretText(text);
}

void TkivInputGrid::SetPictureFolder(const QString &folder)
{
    // Static storage, so the folder applies to every grid, not only this one.
    cellPictureFolder() = folder;
}

QString TkivInputGrid::GetShownText(int ACol, int ARow) const
{
    return paintShownText(ACol, ARow, GetCellData(ACol, ARow));
}

// ---- small answers ----

bool TkivInputGrid::IsLastFixedCol(int ACol) const
{
    // True only for the last fixed column, and only when that column is not a system column: with
    // FixedCols 3 and one system column, column 2 qualifies.
    return FixedCols() == ACol + 1 && ACol >= GetSysColCount();
}

bool TkivInputGrid::IsLastFixedRow(int ARow) const
{
    // Row 0 never counts, so a grid with only the title row fixed gets no lock line under it.
    return FixedRows() == ARow + 1 && ARow > 0;
}

bool TkivInputGrid::IsSysCol(int ACol) const
{
    return ACol < GetSysColCount();
}

bool TkivInputGrid::IsSysRow(int) const
{
    return false;
}

int TkivInputGrid::GetSumRow() const
{
    // The last row; PaintCell treats it as the sum row only while FSumVisible is set.
    return RowCount() - 1;
}

bool TkivInputGrid::isFixedCell(int ACol, int ARow) const
{
    return ARow < FixedRows() || ACol < FixedCols();
}

bool TkivInputGrid::InSelection(int ACol, int ARow) const
{
    return Selection().Contains(ACol, ARow);
}

bool TkivInputGrid::isSelectedCell(int ACol, int ARow) const
{
    // Fixed cells are never selected, and with FHideSelection nothing is selected while the grid
    // lacks focus; with FRowSelect every column of the selected rows counts.
    if (isFixedCell(ACol, ARow))
        return false;
    if (FHideSelection && !hasFocus())
        return false;
    const TGridRect sel = Selection();
    if (FRowSelect)
        return ARow >= sel.Top && ARow <= sel.Bottom;
    return sel.Contains(ACol, ARow);
}

QRect TkivInputGrid::GetTitleRect(int ACol) const
{
    return CellRect(ACol, 0);
}

// ---- draw style ----

TCellDrawStyle TkivInputGrid::GetCellDrawStyle(int ACol, int ARow)
{
    // The checks run in order and a later match overrides an earlier one: button, check box,
    // image, process, colour. Dictionary-based styles apply only to rows below GetUseRowCount.
    TCellDrawStyle style = cdsText;
    if (ARow < GetUseRowCount()) {
        // k is the column's index among the selected fields; system columns and columns past
        // FFieldSelected get no dictionary row.
        const int k = ACol - GetSysColCount();
        const int dictRow = k >= 0 && k < FFieldSelected.Count() ? GetColDictIndex(ACol) : -1;
        const QString dataType =
            dictRow >= 0 ? ArrDictValue(dictRow, QStringLiteral("f_DataType")) : QString();
        const TInputType it = dictRow >= 0 ? DataTypeToInputType(dataType) : itUnknow;
        if (it == itButton && StyledRow(ARow))
            style = cdsButton;
        if ((FCheckBoxed && ACol == 0) || it == itCheckbox)
            style = cdsCheckBox;
        // FImageColList holds field indices (k, not grid columns) as decimal strings, and the
        // title row is excluded.
        if (ARow > 0 && k >= 0 && FImageColList.IndexOf(QString::number(k)) >= 0)
            style = cdsImage;
        if (dictRow >= 0 && StyledRow(ARow) &&
            dataType.compare(QLatin1String("Process"), Qt::CaseInsensitive) == 0)
            style = cdsProcess;
        if (ARow > 0 && it == itColor)
            style = cdsColor;
    }
    // The handler sees the computed style and may replace it with any style.
    if (OnQelCellDrawStyle)
        OnQelCellDrawStyle(this, ACol, ARow, style);
    // A check box in the title of a non-system column survives only when OnQelTitleCheckBox
    // answers true; system columns keep theirs.
    if (ARow == 0 && ACol >= GetSysColCount() && style == cdsCheckBox) {
        bool drawCheckBox = false;
        if (OnQelTitleCheckBox)
            OnQelTitleCheckBox(this, ACol, drawCheckBox);
        if (!drawCheckBox)
            style = cdsText;
    }
    return style;
}

// ---- the cell pipeline ----

void TkivInputGrid::DrawCell(int col, int row, const QRect &rect, TGridDrawState state)
{
    // Without a canvas from the base grid nothing is drawn.
    if (QPainter *canvas = Canvas())
        PaintCell(*canvas, col, row, rect, state);
}

void TkivInputGrid::PaintCell(QPainter &canvas, int ACol, int ARow, const QRect &ARect,
                              TGridDrawState AState)
{
    // A nested call while a cell is being drawn (from a handler or a row-height change) returns
    // without drawing.
    if (FDrawingCell)
        return;
    // Out-of-range cells and hidden ones (width or height of zero or less) are skipped.
    if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount() ||
        ColWidths(ACol) <= 0 || RowHeights(ARow) <= 0)
        return;
    // Done clears the flag and Restore restores the painter on every return path, so pen, brush
    // and clip changes by styles and handlers do not leak to the next cell.
    FDrawingCell = true;
    struct Done {
        TkivInputGrid *g;
        ~Done() { g->FDrawingCell = false; }
    } done{this};
    canvas.save();
    struct Restore {
        QPainter &p;
        ~Restore() { p.restore(); }
    } restore{canvas};

    CellPaint cp(canvas);
    cp.aCol = cp.col = ACol;
    cp.aRow = cp.row = ARow;
    cp.state = AState;
    // The sum row is drawn twice: PaintSumRow passes gdPressed for the bar's picture, while the
    // grid's own paint of that row becomes gridSumRow and is blanked.
    const bool sumRow = FSumVisible && ARow == GetSumRow();
    cp.sumBarCall = sumRow && (AState & gdPressed);
    cp.gridSumRow = sumRow && !cp.sumBarCall;
    // The title row and sum-bar calls are fixed; the grid's sum row never is, whatever its row
    // number.
    cp.fixed = (ARow < 1 || cp.sumBarCall) && !cp.gridSumRow;
    if (OnQelCellFixed)
        OnQelCellFixed(this, ACol, ARow, cp.fixed);

    // Merged blocks: drawn whole with QelMergeColor, else cell by cell with one text.
    cp.inBlock = GetMergeCell(ACol, ARow, cp.block);
    // Only meaningful when inBlock; GetMergeCell fills the block.
    const bool topLeft = ACol == cp.block.Left && ARow == cp.block.Top;
    const TGridRect sel = Selection();
    bool blockSelected = false;
    // With QelMergeColor the whole block is drawn in the block rectangle with the top-left cell's
    // text. The block counts as selected only when the selection lies inside it: with FRowSelect
    // and block rows 3..5, a selection of row 4 qualifies, while rows 4..6 do not.
    if (FMergeColor && cp.inBlock) {
        const QRect br = paintBlockRect(cp.block);
        cp.rect = br.isEmpty() ? ARect : br;
        cp.col = cp.block.Left;
        cp.row = cp.block.Top;
        cp.text = GetCellData(cp.col, cp.row);
        const bool inside = FRowSelect ? sel.Top >= cp.block.Top && sel.Bottom <= cp.block.Bottom
                                       : sel.Left >= cp.block.Left && sel.Right <= cp.block.Right &&
                                             sel.Top >= cp.block.Top &&
                                             sel.Bottom <= cp.block.Bottom;
        // Blocks starting in the fixed columns are never shown selected.
        blockSelected = !cp.fixed && cp.block.Left >= FixedCols() && inside;
    } else {
        cp.rect = ARect;
        // Drawn cell by cell, only the top-left cell carries the block's text.
        if (!cp.inBlock || topLeft)
            cp.text = GetCellData(ACol, ARow);
    }
    cp.content = FMergeColor || !cp.inBlock || topLeft;
    const bool blockByCell = cp.inBlock && !FMergeColor;

    const int lw = GridLineWidth();
    const TColor pen = FGridLineColor;
    TColor brush = Color();
    // Brush priority: fixed colour, then fixed-column colour, then banding. (ARow − 1) / 3 odd
    // bands rows 4–6, 10–12 and so on, while rows 1–3 stay plain.
    if (cp.fixed)
        brush = FixedColor();
    else if (ACol < FixedCols())
        brush = FFixedColColor;
    else if (FSplitColor && ((ARow - 1) / 3) % 2 == 1)
        brush = kCellBandColor;
    cp.fontColor = palette().color(QPalette::Text);

    if (!cp.fixed) {
        if (FMergeColor && cp.inBlock)
            cp.selected = blockSelected;
        else
            cp.selected = (AState & gdSelected) ||
                          (FRowSelect && ARow >= sel.Top && ARow <= sel.Bottom) ||
                          InSelection(ACol, ARow);
        // Selection from any source is dropped while FHideSelection is set and the grid lacks
        // focus.
        if (cp.selected && FHideSelection && !hasFocus())
            cp.selected = false;
        if (cp.selected)
            brush = FSelectedColor;
    }
    QString errorHint;
    const bool error = isErrorCell(cp.col, cp.row, errorHint);
    // r grows by one line width on each side, so the cell's border is drawn over the grid line it
    // shares with its neighbours.
    QRect r = cp.rect.adjusted(-lw, -lw, lw, lw);
    const bool hot = FDrawHotCell && HotCellTinted() &&
                     ((AState & gdHotTrack) || FLastHotCell == QPoint(ACol, ARow));

    if (cp.fixed) {
        QRect g = r;
        // In the sum bar the gradient stretches to the panel's height and is shifted down 3
        // pixels.
        if (cp.sumBarCall) {
            g.setBottom(FSumPanel ? FSumPanel->height() - 1 : g.bottom());
            g.translate(0, 3);
        }
        DrawGradient(canvas, g, GradientStartColor(), true, GradientEndColor());
        // FSortData is scanned as Index0, Index1, … until an empty entry; the matching column gets
        // " △" when its Order entry is "1", otherwise " ▽".
        if (ARow == 0) {
            for (int i = 0; i < ColCount(); ++i) {
                const QString index = FSortData.Values(QStringLiteral("Index%1").arg(i));
                if (index.isEmpty())
                    break;
                if (index == QString::number(ACol)) {
                    const bool asc = FSortData.Values(QStringLiteral("Order%1").arg(i)) ==
                                     QLatin1String("1");
                    cp.text += asc ? QStringLiteral(" △") : QStringLiteral(" ▽");
                    break;
                }
            }
        }
    } else if (hot && !cp.gridSumRow) {
        brush = kCellHotColor;
    }
    canvas.setFont(font());
    // Cells of a block drawn cell by cell lose banding and hot tint, keeping only the selected or
    // plain colour; the error colour then overrides that.
    if (blockByCell)
        brush = cp.selected ? FSelectedColor : Color();
    if (error)
        brush = kCellErrorColor;

    // A number cell shows the text typed into it that stands for no number, with its mark.
    if (error && cp.content)
        if (const QString typed = UnstoredText(cp.col, cp.row); !typed.isEmpty())
            cp.text = typed;
    // Masking runs after the typed-text substitution, so typed text in a secret field is masked
    // too.
    cp.text = paintShownText(cp.col, cp.row, cp.text);
    // Only after Loaded has set FMLoaded; a solid brush left by the handler wins over every colour
    // chosen above, the error colour included.
    if (FMLoaded && OnQelDrawCell) {
        // The handler may colour the cell as a canvas is coloured: the pen is the text's
        // colour, a solid brush the cell's background.
        canvas.setPen(cp.fontColor);
        canvas.setBrush(ToQColor(brush));
        OnQelDrawCell(this, cp.col, cp.row, cp.text, &canvas);
        cp.fontColor = canvas.pen().color();
        if (canvas.brush().style() == Qt::SolidPattern)
            brush = FromQColor(canvas.brush().color());
    }

    // Fixed cells already have their gradient, and the grid's sum row is not filled here.
    if (!cp.fixed && !cp.gridSumRow)
        frameAndFill(canvas, r, pen, lw, brush);
    // r is back to the cell's own rectangle inside its grid lines.
    r = r.adjusted(lw, lw, -lw, -lw);

    if (!cp.gridSumRow) {
        QRect border = r.adjusted(-lw, -lw, lw, lw);
        // A block drawn cell by cell gets one border around the whole block instead of one per
        // cell.
        if (blockByCell) {
            const QRect br = paintBlockRect(cp.block);
            if (!br.isEmpty())
                border = br.adjusted(-lw, -lw, lw, lw);
        }
        frameOnly(canvas, border, pen, lw);
        if (blockByCell) {
            // Inner borders of the block disappear under the cell's own colour.
            QRect inner = r;
            // The inner fill reaches over the line on each side shared with another cell of the
            // block, hiding it.
            if (ARow > cp.block.Top)
                inner.setTop(inner.top() - lw);
            if (ARow < cp.block.Bottom)
                inner.setBottom(inner.bottom() + lw);
            if (ACol > cp.block.Left)
                inner.setLeft(inner.left() - lw);
            if (ACol < cp.block.Right)
                inner.setRight(inner.right() + lw);
            canvas.fillRect(inner, ToQColor(brush));
            // When the selection is exactly the row above (or, without row select, the single cell
            // above), the line between is repainted in the selected colour.
            if (sel.Top == ARow - 1 && sel.Bottom == ARow - 1 &&
                (FRowSelect || (sel.Left == ACol && sel.Right == ACol)))
                canvas.fillRect(QRect(inner.left(), inner.top(), inner.width(), lw),
                                ToQColor(FSelectedColor));
        }
    }
    // The lock line is black and at least one pixel wide, on the right of the last fixed column
    // and the bottom of the last fixed row.
    if (FLockLine && !cp.gridSumRow) {
        if (IsLastFixedCol(ACol))
            canvas.fillRect(QRect(r.right() + 1 - lw, r.top(), std::max(lw, 1), r.height()),
                            ToQColor(clBlack));
        if (IsLastFixedRow(ARow))
            canvas.fillRect(QRect(r.left(), r.bottom() + 1 - lw, r.width() - lw, std::max(lw, 1)),
                            ToQColor(clBlack));
    }
    // From here on the styles draw inside the inner rectangle.
    cp.rect = r;
    // Pressed means the mouse is held down on this cell, or the editor is open on it as the
    // current cell.
    cp.pressed = (FMouseDown && FMouseDownCell == QPoint(ACol, ARow)) ||
                 (FQelEdit && ACol == Col() && ARow == Row());
    canvas.setPen(cp.fontColor);
    canvas.setBrush(Qt::NoBrush);

    const TCellDrawStyle style = GetCellDrawStyle(cp.col, cp.row);
    // Non-content cells of a block still draw the colour and customer styles; cdsCustomer draws
    // nothing here and is left to OnQelDrawedCell.
    if (cp.content || style == cdsColor || style == cdsCustomer) {
        switch (style) {
        case cdsText: paintTextStyle(cp); break;
        case cdsImage: paintImageStyle(cp); break;
        case cdsCheckBox: paintCheckBoxStyle(cp); break;
        case cdsButton: paintButtonStyle(cp); break;
        case cdsProcess: paintProcessStyle(cp); break;
        case cdsColor: paintColorStyle(cp); break;
        case cdsCustomer: break;
        }
    }
    // The grid's canvas is passed when there is one; a sum-bar call without one gets the picture's
    // painter.
    if (OnQelDrawedCell)
        OnQelDrawedCell(this, cp.col, cp.row, cp.rect, Canvas() ? Canvas() : &canvas);
}

void TkivInputGrid::paintTextStyle(CellPaint &cp)
{
    QPainter &canvas = cp.canvas;
    // The grid's sum row is blanked with the grid colour, one pixel past the rectangle on the
    // left, right and bottom, so no text shows under the sum bar.
    if (cp.gridSumRow) {
        canvas.fillRect(cp.rect.adjusted(-1, 0, 1, 1), ToQColor(Color()));
        return;
    }
    TAlignment hAlign = taLeftJustify;
    TVerticalAlignment vAlign = taVerticalCenter;
    GetCellAlign(cp.col, cp.row, hAlign, vAlign);
    // Titles are centred unless OnQelCellAlign says otherwise; the sum bar keeps the cell's own
    // alignment.
    if (cp.fixed && !cp.sumBarCall)
        hAlign = taCenter;
    if (OnQelCellAlign)
        OnQelCellAlign(this, cp.col, cp.row, vAlign, hAlign);
    unsigned format = FWrapText ? DT_WORDBREAK : DT_SINGLELINE;
    if (vAlign == taAlignBottom)
        format |= DT_BOTTOM;
    else if (vAlign == taVerticalCenter)
        format |= DT_VCENTER;
    if (hAlign == taRightJustify)
        format |= DT_RIGHT;
    else if (hAlign == taCenter)
        format |= DT_CENTER;

    const QFontMetrics fm(canvas.font());
    // A row without its object (a loaded row not written yet) only records an overflow.
    if (!cp.sumBarCall && cp.row >= 0 && cp.row < RowCount()) {
        // The hint handling reads whether the text overflows its cell.
        const int textWidth = fm.horizontalAdvance(cp.text);
        const bool wider = textWidth > cp.rect.width() - 2;
        int textHeight = fm.height();
        if (FWrapText && wider)
            textHeight = fm.boundingRect(QRect(0, 0, std::max(cp.rect.width() - 2, 1), 0),
                                         Qt::TextWordWrap, cp.text)
                             .height();
        const bool higher = textHeight > cp.rect.height() - 2;
        const QString w = wider ? QStringLiteral("1") : QStringLiteral("0");
        const QString h = higher ? QStringLiteral("1") : QStringLiteral("0");
        // Rows with an object always record both flags; rows without one record only an overflow.
        // Each para is written only when it changes. Example: a 90-pixel text in an 80-pixel cell
        // stores WidthOverload "1".
        if (RowObject(cp.row) || wider || higher) {
            if (GetCellPara(cp.col, cp.row, QStringLiteral("WidthOverload")) != w)
                SetCellPara(cp.col, cp.row, QStringLiteral("WidthOverload"), w);
            if (GetCellPara(cp.col, cp.row, QStringLiteral("HeightOverload")) != h)
                SetCellPara(cp.col, cp.row, QStringLiteral("HeightOverload"), h);
        }
    }
    if (OnQelCellTextFormat)
        OnQelCellTextFormat(this, cp.col, cp.row, format);

    QRect tr = TextRect(cp.rect);
    const int textTop = tr.top();
    // Wrapped text is placed vertically here from its measured height: with a text rectangle 40
    // high and text 20 high, centring moves its top down by 10. The vertical flags are then
    // cleared because the top is already set.
    if (format & DT_WORDBREAK) {
        const int height =
            fm.boundingRect(QRect(0, 0, std::max(tr.width(), 1), 0), Qt::TextWordWrap, cp.text)
                .height();
        // With FAutoRowHeight the row is resized from the wrapped height; hidden rows (negative
        // height) are left alone.
        if (FAutoRowHeight && RowHeights(cp.aRow) >= 0) {
            const int want = WrappedRowHeight(height, RowHeights(cp.aRow));
            if (want != RowHeights(cp.aRow))
                setRowHeights(cp.aRow, want);
        }
        if (format & DT_BOTTOM)
            tr.setTop(tr.bottom() + 1 - height);
        else if (format & DT_VCENTER)
            tr.setTop(tr.top() + (tr.height() - height) / 2);
        format &= ~(DT_BOTTOM | DT_VCENTER);
        // Where ClampWrappedTop allows it, text taller than its rectangle starts at the
        // rectangle's top instead of above it.
        if (ClampWrappedTop() && tr.top() < textTop)
            tr.setTop(textTop);
    }
    DrawFormattedText(canvas, tr, cp.text, format);

    // The edit marker shows on an editable cell under the mouse; search columns get
    // FEditSelectImage.
    if (FMouseMoveCell == QPoint(cp.aCol, cp.aRow) && CanEditCell(cp.aCol, cp.aRow, false)) {
        const QString marker = ColInputType(cp.aCol) == itSearch ? FEditSelectImage : FEditImage;
        DrawSkinPicture(FSkinData, marker, canvas, cp.rect, clWhite, 4);
    }
}

void TkivInputGrid::applyImageRowHeight(int ACol, int ARow, const TGridRect &block)
{
    if (!FAutoImageHeight)
        return;
    const int width = ColWidths(ACol);
    // A single cell makes its row at least as high as the column is wide, so the picture gets a
    // square. Rows never shrink, and hidden rows are skipped.
    if (block.Top == block.Bottom && block.Left == block.Right) {
        if (RowHeights(ARow) >= 0 && RowHeights(ARow) < width)
            setRowHeights(ARow, width);
        return;
    }
    // For a block only the top-left cell sets heights: a column 90 wide over 3 rows asks 30 per
    // row, or DefaultRowHeight if that is larger.
    if (ACol != block.Left || ARow != block.Top)
        return;
    const int rows = block.Bottom - block.Top + 1;
    const int want = std::max(int(std::lround(double(width) / rows)), DefaultRowHeight());
    for (int r = block.Top; r <= block.Bottom; ++r)
        if (RowHeights(r) >= 0 && RowHeights(r) < want)
            setRowHeights(r, want);
}

void TkivInputGrid::paintImageStyle(CellPaint &cp)
{
    // A name the handler supplied is kept for later drawings; without a handler the cell's
    // text is read at every drawing, so the picture does not vanish on the next repaint.
    // The owner's handler answers for the names it gives.
    QString name = cp.text;
    QString file;
    const QString loadKey = QStringLiteral("ImageFileLoad%1").arg(cp.col);
    // A name cached for this column in the row's paras is used directly, without asking the
    // handler again.
    if (GetParas(loadKey, cp.row) == QLatin1String("1")) {
        name = file = GetParas(QStringLiteral("ImageFileName%1").arg(cp.col), cp.row);
    } else if (OnQelShowImage) {
        // The handler is asked once; its answer is cached, so later drawings take the branch
        // above.
        OnQelShowImage(this, cp.col, cp.row, name);
        SetParas(QStringLiteral("ImageFileName%1").arg(cp.col), name, cp.row);
        SetParas(loadKey, QStringLiteral("1"), cp.row);
        file = name;
    } else if (!name.isEmpty()) {
        // Without a handler the cell text is resolved under the picture folder.
        file = cellPictureFile(name);
    }
    const QFileInfo info(file);
    // A file that exists is drawn; anything else falls back to a skin picture by the same name.
    if (!file.isEmpty() && info.exists() && info.isFile()) {
        applyImageRowHeight(cp.col, cp.row, cp.block);
        if (!cp.rect.isEmpty()) {
            DrawPictureFile(file, cp.canvas, cp.rect, 0, PictureTransparentColor());
            if (OnQelShowedImage)
                OnQelShowedImage(this, cp.col, cp.row, &cp.canvas, cp.rect);
        }
        return;
    }
    if (!name.isEmpty() &&
        DrawSkinPicture(FSkinData, name, cp.canvas, cp.rect, PictureTransparentColor(), 2) &&
        OnQelShowedImage)
        OnQelShowedImage(this, cp.col, cp.row, &cp.canvas, cp.rect);
}

void TkivInputGrid::paintCheckBoxStyle(CellPaint &cp)
{
    QPainter &canvas = cp.canvas;
    QString text = cp.text;
    bool checked = false;
    GetCellCheckState(cp.col, cp.row, text, checked);
    // Text "2" is a third state; otherwise the checked flag gives 1 or 0.
    const int state = text == QLatin1String("2") ? 2 : checked ? 1 : 0;
    // System columns and titles are always drawn enabled; other cells follow CanEditCell.
    const bool enabled =
        IsSysCol(cp.col) || cp.row == 0 || CanEditCell(cp.col, cp.row, false);
    const QRect &r = cp.rect;
    // In a title the box goes before the text, and box plus text are aligned together. Example: a
    // text rectangle at x 4, 100 wide, with 40-pixel text, centred: left = 4 + (100 − 40 − 13 − 2)
    // / 2 = 26.
    if (cp.row < FixedRows() && !IsSysCol(cp.col)) {
        // Title box beside the title text.
        TAlignment hAlign = taLeftJustify;
        TVerticalAlignment vAlign = taVerticalCenter;
        GetCellAlign(cp.col, cp.row, hAlign, vAlign);
        if (OnQelCellAlign)
            OnQelCellAlign(this, cp.col, cp.row, vAlign, hAlign);
        const QRect tr = r.adjusted(4, 0, -4, 0);
        const int textWidth = QFontMetrics(canvas.font()).horizontalAdvance(cp.text);
        int left = tr.left();
        if (hAlign == taRightJustify)
            left = tr.right() + 1 - textWidth - kCheckSize - kCheckGap;
        else if (hAlign == taCenter)
            left = tr.left() + (tr.width() - textWidth - kCheckSize - kCheckGap) / 2;
        const QRect box(left, TitleCheckTop(tr, cp.row, kCheckSize), kCheckSize, kCheckSize);
        DrawCheckBoxState(canvas, box, state, enabled, cp.pressed);
        const QRect textRect(box.right() + 1 + kCheckGap, tr.top(),
                             tr.right() - box.right() - kCheckGap, tr.height());
        DrawFormattedText(canvas, textRect, cp.text, DT_SINGLELINE | DT_VCENTER);
        return;
    }
    // Elsewhere the box is centred in the cell and moved 2 pixels to the left.
    const QRect box(r.left() + (r.width() - kCheckSize) / 2 - 2,
                    r.top() + (r.height() - kCheckSize) / 2, kCheckSize, kCheckSize);
    DrawCheckBoxState(canvas, box, state, enabled, cp.pressed);
}

void TkivInputGrid::paintButtonStyle(CellPaint &cp)
{
    QPainter &canvas = cp.canvas;
    const QRect r = cp.rect.adjusted(1, 1, -1, -1);
    const bool enabled = CanEditCell(cp.col, cp.row, false);
    // With skin button images the pressed picture shows while pressed, whether or not the cell is
    // editable.
    if (!FButtonImage.isEmpty()) {
        DrawSkinPicture(FSkinData, cp.pressed ? FPressedButtonImage : FButtonImage, canvas, r,
                        clWhite, 0);
    } else {
        QStyleOptionButton option;
        option.rect = r;
        option.state = QStyle::State_Raised;
        if (enabled)
            option.state |= QStyle::State_Enabled;
        // The bevel looks sunken only when the cell is both editable and pressed.
        if (enabled && cp.pressed)
            option.state = (option.state & ~QStyle::State_Raised) | QStyle::State_Sunken;
        QApplication::style()->drawControl(QStyle::CE_PushButtonBevel, &option, &canvas);
    }
    // Text of a button that cannot be edited is drawn silver.
    canvas.setPen(enabled ? cp.fontColor : ToQColor(clSilver));
    DrawFormattedText(canvas, r, cp.text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

void TkivInputGrid::paintProcessStyle(CellPaint &cp)
{
    double value = 0;
    // Non-numbers, infinity and NaN show as 0%.
    if (!cellNumber(cp.text, value) || !std::isfinite(value))
        value = 0;
    // Rounded and clamped to 0..100: text "37.6" in a 200-pixel cell gives 38% and a 76-pixel bar.
    const int percent = int(std::clamp<double>(std::round(value), 0, 100));
    const QRect &r = cp.rect;
    const int bar = int(std::lround(percent * double(r.width()) / 100.0));
    if (bar > 0)
        cp.canvas.fillRect(QRect(r.left(), r.top(), bar, r.height()), ToQColor(clLime));
    DrawFormattedText(cp.canvas, r, QString::number(percent) + QLatin1Char('%'),
                      DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

void TkivInputGrid::paintColorStyle(CellPaint &cp)
{
    // The number is the colour; a text that is none draws black.
    const TColor color = StrToIntDef(cp.text.trimmed(), 0);
    QRect r = cp.rect;
    // A cell wider than high gets a centred square: 100x20 becomes 20x20 at left + 40.
    if (r.width() >= r.height())
        r = QRect(r.left() + (r.width() - r.height()) / 2, r.top(), r.height(), r.height());
    // Only the low 24 bits of the number are used as the colour.
    cp.canvas.fillRect(r, ToQColor(color & 0xFFFFFF));
}

// ---- sum bar ----

void TkivInputGrid::GetSumBarBounds(int &Left, int &Top, int &Width) const
{
    // With no panel or no parent the outputs are left as they are, so the caller keeps the panel's
    // current geometry.
    if (!FSumPanel || !parentWidget())
        return;
    // Over the bottom of the cell area, inside the grid's frame.
    const QRect client = viewport()->geometry();
    Width = client.width();
    Left = x() + client.left();
    // In the coordinates of the grid's parent, from the grid's position plus the viewport's place:
    // the bar's bottom edge meets the viewport's bottom.
    Top = y() + client.top() + client.height() - FSumPanel->height();
}

void TkivInputGrid::ResizeSumBar()
{
    // Skipped during batched updates and while data is being set.
    if (FUpdateCount > 0 || FDataSetting)
        return;
    if (!FSumPanel)
        return;
    // Starts from the current geometry, which GetSumBarBounds overwrites when it can.
    int left = FSumPanel->x(), top = FSumPanel->y(), width = FSumPanel->width();
    GetSumBarBounds(left, top, width);
    if (!FSumPanel->parentWidget())
        return;
    // Opaque, so that repainting the bar leaves the grid beneath it alone.
    FSumPanel->setAutoFillBackground(true);
    FSumImage->setAttribute(Qt::WA_OpaquePaintEvent);
    FSumPanel->setGeometry(left, top, std::max(width, 0), FSumPanel->height());
    FSumImage->setGeometry(FSumPanel->rect());
    // A hidden bar needs no picture: showing it sizes and paints it again.
    if (!FSumVisible)
        return;
    // The picture is reallocated only when the panel's size changes.
    if (FSumPicture.size() != FSumPanel->size())
        FSumPicture = QPixmap(FSumPanel->size());
    FSumPicture.fill(ToQColor(Color()));
    PaintSumRow();
}

void TkivInputGrid::PaintSumRow()
{
    if (!parentWidget() || FUpdateCount > 0 || FDataSetting || !FSumImage || !FSumVisible ||
        FSumPicture.isNull())
        return;
    // Raised only when it is not already the parent's last child, so it stays over the grid.
    const QObjectList &siblings = FSumPanel->parentWidget()->children();
    if (siblings.isEmpty() || siblings.constLast() != FSumPanel)
        FSumPanel->raise();
    FSumPicture.fill(ToQColor(Color()));
    {
        QPainter p(&FSumPicture);
        p.setFont(font());
        const int sumRow = GetSumRow();
        // Each column's sum cell is drawn at its title rectangle's horizontal place, clipped to
        // that column; columns without a title rectangle are skipped.
        for (int i = 0; i < ColCount(); ++i) {
            const QRect r = GetTitleRect(i);
            if (r.isEmpty() || ColWidths(i) < r.width())
                continue;
            p.save();
            p.setClipRect(QRect(r.left(), 0, r.width(), FSumPicture.height()));
            // gdPressed marks this as a sum-bar call for PaintCell.
            PaintCell(p, i, sumRow, r, gdPressed);
            p.restore();
        }
    }
    // The grid paints the bar at every repaint; an unchanged picture is not handed on, so
    // the bar's repaint does not bring the grid back.
    QImage shown = FSumPicture.toImage();
    if (shown != FSumShown) {
        FSumShown = std::move(shown);
        FSumImage->setPixmap(FSumPicture);
    }
}

QPixmap TkivInputGrid::SumBarPicture() const
{
    return FSumPicture;
}

void TkivInputGrid::ClearSumData()
{
    FSumDataList.Clear();
    // The sum row's cells are emptied only while the sum row is shown.
    if (FSumVisible && RowCount() > 0)
        for (int c = 0; c < ColCount(); ++c)
            setCells(c, RowCount() - 1, QString());
    PaintSumRow();
}

// ---- the "合计" row ----

bool TkivInputGrid::AddSumRow(int fromCol, int toCol, int fromRow, const QString &sumColList,
                              QString *error)
{
    // Only the starting column and row are used; toCol is accepted and ignored.
    Q_UNUSED(toCol);
    // Every entry is checked before the grid changes.
    QList<int> cols;
    // Each entry must end with ';': the last piece is never read, so "3;5;" sums columns 3 and 5,
    // while "3;5" sums only column 3.
    const QStringList parts = sumColList.split(QLatin1Char(';'));
    for (int i = 0; i + 1 < parts.size(); ++i) {
        bool ok = false;
        const int c = parts[i].trimmed().toInt(&ok);
        if (!ok) {
            if (error)
                *error = QStringLiteral("'%1' is not a valid integer value").arg(parts[i]);
            return false;
        }
        cols << c;
    }
    const int newRow = RowCount();
    setRowCount(newRow + 1);
    // The label goes into fromCol of the new last row.
    SetCells(fromCol, newRow, QStringLiteral("合计"));
    for (int c : cols) {
        // Columns out of range are skipped without error.
        if (c < 0 || c >= ColCount())
            continue;
        // Added exactly: 0.105 + 0.7 is 0.805 and shows as 0.81.
        CurrencyTotal total;
        for (int r = std::max(fromRow, 0); r < newRow; ++r)
            total.add(GetCellData(c, r));
        // Zero decimals only when the total is whole and the column's title contains the marker
        // text; otherwise two decimals.
        const QString text = total.isWhole() && Cells(c, 0).contains(QStringLiteral("次数"))
                                 ? total.text(0)
                                 : total.text(2);
        SetCells(c, newRow, text);
    }
    // On success the error text is cleared.
    if (error)
        error->clear();
    Invalidate();
    return true;
}

// ---- column fitting ----

void TkivInputGrid::AutoSetColWidth(int ACol)
{
    // Needs at least one row below the titles, and the style of row 1 must be text.
    if (ACol < 0 || ACol >= ColCount() || RowCount() < 2)
        return;
    if (GetCellDrawStyle(ACol, 1) != cdsText)
        return;
    const QFontMetrics fm(font());
    const int sumRow = FSumVisible ? GetSumRow() : -1;
    int widest = 0;
    for (int r = 0; r < RowCount(); ++r) {
        // The sum row is measured by its sum text, not the cell's stored data.
        const QString text = r == sumRow ? GetSumText(ACol) : GetCellData(ACol, r);
        // With line width 1, a 100-pixel text needs 108, and the column becomes 118 wide.
        widest = std::max(widest, fm.horizontalAdvance(text) + 2 * GridLineWidth() + 6);
    }
    setColWidths(ACol, widest + 10);
}

// ---- background picture and events ----

void TkivInputGrid::paintBackGround(QPainter &canvas)
{
    if (FBackGround.isEmpty())
        return;
    QImage picture;
    // The picture comes from the skin data when there is one, otherwise from the file; any load
    // failure draws nothing.
    if (FSkinData) {
        if (!FSkinData->LoadDefaultBmp(picture, FBackGround))
            return;
    } else {
        QPixmap pm;
        if (LoadImageBitmap(pm, FBackGround) == 0)
            return;
        picture = pm.toImage();
    }
    if (picture.isNull())
        return;
    const QRect client = viewport()->rect();
    // Where the cells end: the first cell past the visible ones, or the last cell drawn
    // when there is none.
    TGridDrawInfo di;
    // The draw info's boundaries are replaced by the rectangle of the cell just past the visible
    // ones when such a cell exists.
    CalcDrawInfo(di);
    int cellsRight = di.Horz.GridBoundary;
    int cellsBottom = di.Vert.GridBoundary;
    const QRect next = CellRect(LeftCol() + VisibleColCount(), TopRow() + VisibleRowCount());
    if (!next.isEmpty()) {
        cellsRight = next.right() + 1;
        cellsBottom = next.bottom() + 1;
    }
    const int w = picture.width(), h = picture.height();
    const QRect place(client.right() - w, client.bottom() - h, w, h);
    // The picture is drawn whole at the bottom-right when the free space right of or below the
    // cells is at least its size plus 2: client right 499, cells ending at 300 and a picture 150
    // wide gives 152 ≤ 200.
    if (w + 2 <= client.right() + 1 - cellsRight || h + 2 <= client.bottom() + 1 - cellsBottom) {
        canvas.drawImage(place.topLeft(), picture);
        return;
    }
    // Otherwise, only with FAlwaysShowBackGround, just the parts outside the cells are copied: a
    // strip right of the cells and a strip below them.
    if (!FAlwaysShowBackGround)
        return;
    auto copyPart = [&](const QRect &target) {
        const QRect t = target.intersected(place);
        if (!t.isEmpty())
            canvas.drawImage(t.topLeft(), picture, t.translated(-place.topLeft()));
    };
    const int stripLeft = std::max(cellsRight + 2, place.left());
    copyPart(QRect(QPoint(stripLeft, place.top()), QPoint(client.right() - 1, client.bottom() - 1)));
    const int stripTop = std::max(cellsBottom + 2, place.top());
    copyPart(QRect(QPoint(place.left(), stripTop), QPoint(place.right(), client.bottom() - 1)));
}

void TkivInputGrid::paintEvent(QPaintEvent *e)
{
    TStringGrid::paintEvent(e);
    // The picture is painted over the finished cells, in the viewport.
    if (!FBackGround.isEmpty()) {
        QPainter p(viewport());
        paintBackGround(p);
    }
    // Every repaint realigns and repaints the bar; PaintSumRow hands on only a changed picture, so
    // this does not loop.
    ResizeSumBar();
}

void TkivInputGrid::resizeEvent(QResizeEvent *e)
{
    TStringGrid::resizeEvent(e);
    ResizeSumBar();
}

void TkivInputGrid::moveEvent(QMoveEvent *e)
{
    TStringGrid::moveEvent(e);
    ResizeSumBar();
}

void TkivInputGrid::showEvent(QShowEvent *e)
{
    TStringGrid::showEvent(e);
    // Showing the grid restores the bar to FSumVisible; hideEvent always hides it.
    if (FSumPanel && FSumPanel->parentWidget())
        FSumPanel->setVisible(FSumVisible);
    ResizeSumBar();
}

void TkivInputGrid::hideEvent(QHideEvent *e)
{
    TStringGrid::hideEvent(e);
    if (FSumPanel)
        FSumPanel->setVisible(false);
}

void TkivInputGrid::focusInEvent(QFocusEvent *e)
{
    TStringGrid::focusInEvent(e);
    UpdateFocusFrame();
    // Repainted because selection and focus drawing depend on focus.
    if (FkivFocus || FHideSelection)
        Invalidate();
}

void TkivInputGrid::focusOutEvent(QFocusEvent *e)
{
    TStringGrid::focusOutEvent(e);
    // A popup or another window taking the focus leaves an open editor alone.
    if (e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
        UpdateFocusFrame();
    if (FkivFocus || FHideSelection)
        Invalidate();
    if (FBalloonHint)
        FBalloonHint->HideHint();
}

void TkivInputGrid::enterEvent(QEnterEvent *e)
{
    TStringGrid::enterEvent(e);
    if (FkivFocus)
        Invalidate();
}

void TkivInputGrid::leaveEvent(QEvent *e)
{
    TStringGrid::leaveEvent(e);
    if (FkivFocus)
        Invalidate();
}

bool TkivInputGrid::focusNextPrevChild(bool next)
{
    // Tab stays in the grid (its key handling moves between cells) unless Ctrl or Alt is held.
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    // Returning false keeps the focus in the grid.
    if (FWantTabs && !(mods & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    return TStringGrid::focusNextPrevChild(next);
}

bool TkivInputGrid::SetMouseMoveCell(int ACol, int ARow)
{
    const QPoint old = FMouseMoveCell;
    FMouseMoveCell = QPoint(ACol, ARow);
    const QPoint editor(FEditorCol, FEditorRow);
    // The old and new cells are repainted for the edit marker, except the editor's cell; a
    // negative column means no cell. The answer is whether the new cell can be edited.
    if (old != FMouseMoveCell) {
        if (old != editor && old.x() >= 0)
            InvalidateCell(old.x(), old.y());
        if (FMouseMoveCell != editor && ACol >= 0)
            InvalidateCell(ACol, ARow);
    }
    return CanEditCell(ACol, ARow, false);
}

// ---- settings ----

void TkivInputGrid::systemColumnsChanged()
{
    // A grid without a parent only refreshes its dictionary columns.
    if (!parentWidget()) {
        ChangeDictCol(false, false);
        return;
    }
    if (FFieldSelected.IsEmpty()) {
        // Without fields the check box column is made as wide as a default row is high, and
        // columns 0 and 1 are repainted.
        if (FCheckBoxed)
            setColWidths(0, DefaultRowHeight());
        InvalidateCol(0);
        if (ColCount() > 1)
            InvalidateCol(1);
    } else {
        ChangeDictCol(false, false);
        LoadRows(true);
    }
    // Moves the current cell off the system columns when a data column exists.
    if (Col() < GetSysColCount() && GetUseColCount() > GetSysColCount())
        SetVisible(GetSysColCount(), Row(), true, false);
}

void TkivInputGrid::Loaded()
{
    setQelLockHeight(FLockHeight);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
    FEditorCol = Col();
    FEditorRow = Row();
    // The base grid's own editing is turned off; column sizing and thumb tracking are turned on.
    setOptions((Options() & ~goEditing) | goColSizing | goThumbTracking);
    ResizeSumBar();
    FDateFormatSet = true;
    if (FQelDateTimeEdit)
        FQelDateTimeEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    setQelNewScrollBar(FNewScrollBar);
    SizeChanged(0, 0);
    FMouseCol = Col();
    FMouseRow = Row();
    FSelectDelay = false;
    // Set last: OnQelDrawCell is called only once this is true.
    FMLoaded = true;
}

void TkivInputGrid::setQelAutoColWidth(bool v)
{
    FAutoColWidth = v;
    // Only turning it on fits columns, and only non-system columns, once each.
    if (v)
        for (int c = GetSysColCount(); c < ColCount(); ++c)
            AutoSetColWidth(c);
}

void TkivInputGrid::setQelWantTabs(bool v)
{
    FWantTabs = v;
    // The flag is passed to each editor that exists.
    if (FQelMemo)
        FQelMemo->setQelWantTabs(v);
    if (FQelDateTimeEdit)
        FQelDateTimeEdit->setQelWantTabs(v);
    if (FQelButtonedEdit)
        FQelButtonedEdit->setQelWantTabs(v);
}
