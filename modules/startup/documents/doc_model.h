#pragma once
// TQelDocument: the item model of a structured document over three QTextDocuments (body,
// header and footer). It keeps what the document conventions rest on and QTextDocument does
// not: per part a table of text styles and one of paragraph styles, and on every item its
// style number, tag and hint (QTextFormat user properties), tables with their tag and hint
// and cells with hint, colour, borders, paddings and best sizes, and control items (objects
// drawn by TDocControlHandler) with name, tag and size. It also keeps the document's two
// text lists, page setup, page-number text, field colours and format version.
//
// Items. An item list is a part's top level or one table cell. Its items, in order: the
// text runs of each paragraph (a run is the longest stretch of one format; an empty
// paragraph is one empty run), each picture and control (one character each) and each
// table (whose cells are item lists of their own). Listing order walks a part's items in
// order and enters each table row by row, column by column, depth first.
//
// Ownership: the model owns its QTextDocuments for its whole life; loading replaces their
// content, never the objects, so views may keep the pointers. All calls on the GUI thread.

#include "modules/startup/documents/doc_styles.h"
#include "platform/vcl/string_list.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFormat>
#include <QVector>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QTextDocument;
class QTextTable;
class TDocControlHandler;

enum class TDocPartKind : int { Body = 0, Header = 1, Footer = 2 };
constexpr int QelDocPartCount = 3;
constexpr std::array<TDocPartKind, 3> QelDocParts{TDocPartKind::Body, TDocPartKind::Header,
                                                   TDocPartKind::Footer};

namespace qeldoc {
// User properties of the formats the model writes.
enum Property : int {
    StyleNo = QTextFormat::UserProperty + 1, // run: text style number
    Tag,                                     // run, object, table: the item's tag
    Hint,                                    // run, object, table, cell: the item's hint
    ParaNo,                                  // block: paragraph style number
    ObjectName,                              // control: kind letter + name; picture: its name
    ObjectWidth,                             // control: width in pixels
    ObjectHeight,                            // control: height in pixels
    ObjectColor,                             // control: background colour (TColor)
    ObjectImage,                             // picture control: resource name of its picture
    CellColor,                               // cell: colour (TColor; clNone for none)
    BestWidth,       // cell: best width (pixels; negative: percent); table: the same
    BestHeight,      // cell: best height in pixels (0: none)
    VisibleBorders,  // cell: TCellBorder bits
    BasePadding,     // cell: bottom padding before a locked row height added to it
    BorderWidth,     // table: outer border width
    BorderColor,     // table: outer border colour
    CellBorderWidth, // table: width of the cells' borders
    CellBorderColor, // table: colour of the cells' borders
    SizeLocked,      // table: rows and columns may not be sized by the user
    // Picture controls: how the picture is drawn (TPictureLook; absent: the defaults).
    PictureScale,    // 0 fit keeping the aspect ratio, 1 stretch, 2 centre, 3 left, 4 right
    PictureKeyColor, // TColor drawn transparent
    PictureNoBorder, // true: no teal edit border
    PictureAutoSize, // true: the picture at its own size from the top left corner
    BaseTopPadding,  // cell: top padding before a locked row height added to it
};
// Object type of control items (QTextCharFormat::objectType).
constexpr int ControlObjectType = QTextFormat::UserObject + 1;
}  // namespace qeldoc

enum class TItemKind : int { Text, Picture, Control, Table };

// The index of an item found without counting the items before it (TQelDocument::runAt).
constexpr int QelIndexNotCounted = 0x7FFFFFFF;

// Style numbers reported for items that are not text.
constexpr int QelPictureStyleNo = -3;
constexpr int QelControlStyleNo = -5;
constexpr int QelTableStyleNo = -60;

enum TCellBorder : int { cbLeft = 1, cbTop = 2, cbRight = 4, cbBottom = 8, cbAll = 15 };

// One item list: a part's top level (table null) or the cell at row and column of a table.
struct TItemList {
    TDocPartKind part = TDocPartKind::Body;
    QTextTable *table = nullptr;
    int row = -1;
    int column = -1;
    bool operator==(const TItemList &) const = default;
};

// A snapshot of one item, valid until its part changes.
struct TDocItem {
    TItemList list;
    int index = -1;           // within its item list
    TItemKind kind = TItemKind::Text;
    int position = 0;         // first document position; a table: its frame's opening mark
    int length = 0;           // characters (pictures and controls 1; a table to its end mark)
    bool paraStart = false;   // first item of its paragraph
    int paraNo = 0;
    int styleNo = 0;          // text style of a run; the Qel*StyleNo of other kinds
    QString text;             // a run's text
    QString tag;
    QString hint;
    QString name;             // control: kind letter + name; picture: its name
    QTextTable *table = nullptr;
    bool valid() const { return index >= 0; }
};

// One item as a walk over an item list meets it, before its texts are read: enough to decide
// whether to build it (TQelDocument::makeItem). Valid during the visit only.
struct TItemRef {
    TItemKind kind;
    int position;
    int length;
    int index;
    bool paraStart;
    const QTextCharFormat *format;  // a run's or object's format; null for a table
    int formatIndex;                // the document's index of that format (equal formats
                                    // share one); -1 for an empty paragraph's run or a table
    QTextFragment fragment;         // a run's fragment; not valid for an empty paragraph's run
    QTextBlock block;               // the paragraph; not valid for a table
    QTextTable *table;              // a table
};

struct TTableInfo {
    QString tag;
    QString hint;
    int borderWidth = 1;
    TColor borderColor = clBlack;
    int cellBorderWidth = 1;
    TColor cellBorderColor = clBlack;
    int cellSpacing = 0;
    int bestWidth = 0;  // 0: as wide as the text; above 0 pixels; below 0 percent
    bool sizeLocked = false;  // no row or column sizing by the user
    bool operator==(const TTableInfo &) const = default;
};

enum class TCellVAlign : int { Top = 0, Middle = 1, Bottom = 2 };

struct TCellInfo {
    QString hint;
    TColor color = clNone;
    int visibleBorders = cbAll;
    int padding[4] = {1, 1, 1, 1};  // left, top, right, bottom
    int bestWidth = 0;
    int bestHeight = 0;
    TCellVAlign vAlign = TCellVAlign::Top; // where the content sits in a taller row
    bool operator==(const TCellInfo &) const = default;
};

// Page setup in millimetres.
struct TPageSetup {
    double width = 210;
    double height = 297;
    double left = 20;
    double top = 25;
    double right = 20;
    double bottom = 25;
    double header = 10;  // distance of the header from the page's top edge
    double footer = 10;  // distance of the footer from the page's bottom edge
    bool operator==(const TPageSetup &) const = default;
};

// The colours of fields the editor paints with; also written into the stream's head.
struct TFieldColors {
    TColor field = clMoneyGreen;
    TColor fieldFont = clMoneyGreen;
    TColor activeField = clLime;
    TColor activeFieldFont = clLime;
};

// How a picture control draws its picture (the picture control's settings).
struct TPictureLook {
    int scale = 0;             // 0 fit, 1 stretch, 2 centre, 3 left, 4 right
    TColor keyColor = clWhite; // drawn transparent
    bool border = true;        // the teal edit border (not printed)
    bool autoSize = false;     // at its own size from the top left corner
    bool operator==(const TPictureLook &) const = default;
};

// Controls by kind letter (the first character of a control item's name).
enum class TControlKind { Button, CheckBox, Formula, Picture, Radio, Unknown };
TControlKind ControlKindOf(const QString &itemName);
// The longest stretch of text without a place to break a line (white space, or CJK text,
// which breaks between any two characters); carry continues a stretch from text before.
int LongestUnbreakable(const QString &text, int &carry);

// Default size of a new control of a kind (check box 14 x 14, button 50 x 21, others 80 x 40).
QSize DefaultControlSize(TControlKind kind);

// Name=value lines of hints ("LockHeight", "LockWidth", "Diagonal").
QString HintLineValue(const QString &hint, const QString &name);
// Sets a line (appended when missing); an empty value removes it.
QString SetHintLine(const QString &hint, const QString &name, const QString &value);

class TQelDocument
{
public:
    TQelDocument();
    ~TQelDocument();
    TQelDocument(const TQelDocument &) = delete;
    TQelDocument &operator=(const TQelDocument &) = delete;

    QTextDocument *document(TDocPartKind part) const;

    // Style tables. Every part starts with text style 0 and paragraph style 0.
    const std::vector<TTextStyle> &textStyles(TDocPartKind part) const;
    const std::vector<TParaStyle> &paraStyles(TDocPartKind part) const;
    // Answers the new style's number.
    int addTextStyle(TDocPartKind part, const TTextStyle &style);
    int addParaStyle(TDocPartKind part, const TParaStyle &style);
    // Changes a style and re-applies it to every run (paragraph) of that number, as one
    // undo step. Out-of-range numbers change nothing.
    void setTextStyle(TDocPartKind part, int styleNo, const TTextStyle &style);
    // Several styles at once, re-applied in one pass over the part (one undo step).
    void setTextStyles(TDocPartKind part, const std::vector<std::pair<int, TTextStyle>> &styles);
    void setParaStyle(TDocPartKind part, int paraNo, const TParaStyle &style);
    // Replaces a part's tables without touching its runs (loading).
    void setStyleTables(TDocPartKind part, std::vector<TTextStyle> text,
                        std::vector<TParaStyle> para);
    // The complete format of a run of that style with that tag and hint.
    QTextCharFormat runFormat(TDocPartKind part, int styleNo, const QString &tag = QString(),
                              const QString &hint = QString()) const;
    // The complete format of a paragraph of that style.
    QTextBlockFormat paraFormat(TDocPartKind part, int paraNo) const;
    // The formats that carry table and cell settings (extra: padding a row lock adds, below
    // the content, or split around it for a centred cell, or above it for one at the bottom).
    static QTextTableFormat tableFormat(const TTableInfo &info, QTextTableFormat base = {});
    static QTextTableCellFormat cellFormat(const TCellInfo &info, const TTableInfo &table,
                                           int extra = 0);
    // The part a QTextDocument of this model holds (the body for any other document).
    TDocPartKind partOf(const QTextDocument *doc) const;
    // The run of an empty paragraph: its style number, tag and hint live in the paragraph's
    // block format, since the block's own character format is, for a table cell's first
    // paragraph, the cell's format. Setting one also gives the paragraph the style's font.
    static QTextCharFormat emptyRunFormat(const QTextBlock &block);
    static void setEmptyRunFormat(QTextCursor &cursor, const QTextCharFormat &run);

    // Empties all three parts (one empty paragraph each), both lists, and sets the style
    // tables back to style 0 alone. Page setup, colours and page-number text stay.
    void clear();

    // --- Items ---------------------------------------------------------------------------
    QVector<TDocItem> items(const TItemList &list) const;
    // Walks an item list's items in order (tables not entered) without building them; visit
    // answers false to stop. makeItem builds the item a visit meets.
    void scanItems(const TItemList &list,
                   const std::function<bool(const TItemRef &)> &visit) const;
    TDocItem makeItem(const TItemList &list, const TItemRef &ref) const;
    TDocItem item(const TItemList &list, int index) const;
    // The item holding a document position, in the innermost item list around it.
    TDocItem itemAtPosition(TDocPartKind part, int position) const;
    // The same for a position inside a paragraph, found in that paragraph alone: cheap in
    // long item lists, but its index is QelIndexNotCounted.
    TDocItem runAt(TDocPartKind part, int position) const;
    // Walks a part in listing order. visit gets each item, its running number in the part
    // (cells' items counted) and the number of tables around it; answering false stops.
    void forEachItem(TDocPartKind part,
                     const std::function<bool(const TDocItem &, int number, int depth)> &visit)
        const;
    // The same for the control and picture items alone: other items are passed over without
    // being built (cheap in documents of many runs).
    void forEachObject(TDocPartKind part, const std::function<bool(const TDocItem &)> &visit) const;
    // Every table of a part at any depth, in listing order.
    QVector<QTextTable *> tables(TDocPartKind part) const;

    // --- Edits (each one undo step; wrap several in TDocEditGroup) -----------------------
    // Inserts a run at the cursor in the style's format; "\n" starts a new paragraph in the
    // current paragraph's style.
    void insertText(QTextCursor &cursor, const QString &text, int styleNo,
                    const QString &tag = QString(), const QString &hint = QString());
    // Ends the current paragraph; the new one gets paragraph style paraNo.
    void insertParagraph(QTextCursor &cursor, int paraNo);
    // A control item: name is the kind letter + the control's name; tag its value. A size
    // that is not valid takes the kind's default; picture: the picture control's pixels.
    void insertControl(QTextCursor &cursor, const QString &name, const QString &tag,
                       QSize size = QSize(), const QImage &picture = QImage());
    // A picture item shown at size (its own size when not valid).
    void insertPicture(QTextCursor &cursor, const QImage &image, const QString &name,
                       QSize size = QSize(), const QString &tag = QString(),
                       const QString &hint = QString());
    // A table of rows x cols with default cell settings (cells hold one empty paragraph).
    QTextTable *insertTable(QTextCursor &cursor, int rows, int cols);

    void setItemTag(const TDocItem &item, const QString &tag);
    void setItemHint(const TDocItem &item, const QString &hint);
    // Text runs only: the run takes the style's format (tag and hint kept).
    void setItemStyle(const TDocItem &item, int styleNo);
    // Text runs only: replaces the run's text, keeping its format.
    void setItemText(const TDocItem &item, const QString &text);
    void setParagraphStyle(TDocPartKind part, int position, int paraNo);

    // Controls (items of kind Control).
    QSize controlSize(const TDocItem &item) const;
    void setControlSize(const TDocItem &item, QSize size);
    TColor controlColor(const TDocItem &item) const;
    void setControlColor(const TDocItem &item, TColor color);
    void setControlName(const TDocItem &item, const QString &name);
    // The pixels of a picture control (or of a picture item).
    QImage itemImage(const TDocItem &item) const;
    void setControlImage(const TDocItem &item, const QImage &image);
    TPictureLook pictureLook(const TDocItem &item) const;
    void setPictureLook(const TDocItem &item, const TPictureLook &look);
    // The format properties of a look (the defaults leave them out), and the look they give.
    static void applyPictureLook(QTextFormat &format, const TPictureLook &look);
    static TPictureLook pictureLookOf(const QTextFormat &format);

    // Tables and cells. Setting a hint applies its "LockWidth" and "LockHeight" lines.
    TTableInfo tableInfo(const QTextTable *table) const;
    void setTableInfo(QTextTable *table, const TTableInfo &info);
    TCellInfo cellInfo(const QTextTable *table, int row, int column) const;
    void setCellInfo(QTextTable *table, int row, int column, const TCellInfo &info);
    // Column widths from "LockWidth" lines (else best widths), and minimum row heights from
    // "LockHeight" lines or best heights: such a row is at least that high; taller content
    // grows it. Heights need the layout: not while the part's layout is paused or an edit
    // group is open. The part is laid out about once for each nesting level of tables with
    // locked rows, not once a table.
    void applyTableLocks(TDocPartKind part);
    // The same for one table and the tables around it (after an edit inside its cells).
    void applyTableLocks(QTextTable *table);
    // Only the column widths, which need no layout: loading sets them while the layout is
    // paused, so the part is laid out once.
    void applyTableWidths(TDocPartKind part);

    // --- Geometry (document coordinates of the part; lays the part out) ------------------
    QRectF itemRect(const TDocItem &item) const;
    QRectF cellRect(QTextTable *table, int row, int column) const;
    // The item under a point, searched into table cells; not valid when there is none.
    TDocItem itemAt(TDocPartKind part, const QPointF &point) const;
    // Draws a part as QTextDocument does, then the diagonal lines of cells whose hint has a
    // "Diagonal" line ("/" or "\").
    void paint(TDocPartKind part, QPainter &painter, const QRectF &clip) const;
    // Only the diagonal lines, of the tables that reach into clip (all when it is not valid).
    void paintDiagonals(TDocPartKind part, QPainter &painter, const QRectF &clip) const;

    // --- Document state --------------------------------------------------------------------
    TStringList &paraList() { return m_paraList; }
    TStringList &historyList() { return m_historyList; }
    const TStringList &paraList() const { return m_paraList; }
    const TStringList &historyList() const { return m_historyList; }
    const TPageSetup &pageSetup() const { return m_page; }
    // Also sets the parts' text width to the page's width between the margins.
    void setPageSetup(const TPageSetup &page);
    QString pageNoString() const { return m_pageNoString; }
    void setPageNoString(const QString &s) { m_pageNoString = s; }
    // The page-number text a plain body gets (captured by the editor once set up).
    QString formPageNoString() const { return m_formPageNoString; }
    void setFormPageNoString(const QString &s) { m_formPageNoString = s; }
    TFieldColors &fieldColors() { return m_fieldColors; }
    const TFieldColors &fieldColors() const { return m_fieldColors; }
    int docVersion() const { return m_docVersion; }
    void setDocVersion(int v) { m_docVersion = v; }
    QString lastError() const { return m_lastError; }
    void setLastError(const QString &e) { m_lastError = e; }
    bool isLoading() const { return m_loadingDepth > 0; }
    void beginLoading() { ++m_loadingDepth; }
    void endLoading() { m_loadingDepth = m_loadingDepth > 0 ? m_loadingDepth - 1 : 0; }

    // Lines with a stretch of more than QelLongWordChars characters and no place to break cost
    // Qt's line breaking the square of that stretch, once for every line: a part that holds
    // one breaks its lines anywhere instead. wrapLongWords looks at a whole part again (after
    // it was rebuilt); noteLongWords switches a part over before text that has such a stretch
    // goes in, which keeps its insertion linear too.
    void wrapLongWords(TDocPartKind part);
    void noteLongWords(TDocPartKind part, const QString &text);
    void setWrapAnywhere(TDocPartKind part);
    bool wrapsAnywhere(TDocPartKind part) const;

    // The drawer of control items, shared by the three parts: whether it draws for print
    // (no edit borders) and how it places pictures (set by the editor).
    TDocControlHandler &controlHandler() const { return *m_handler; }

    // Registers the control drawer on a part's document layout again (after a view
    // installed a layout of its own).
    void registerObjectHandler(TDocPartKind part);
    // The resource name under which an image was stored in a part.
    QString addImageResource(TDocPartKind part, const QImage &image);

private:
    struct Part;
    Part &part(TDocPartKind kind);
    const Part &part(TDocPartKind kind) const;
    void reapplyRuns(TDocPartKind kind, const std::vector<bool> &changed);
    void setItemProperty(const TDocItem &item, int property, const QString &value);
    void applyLocks(QTextTable *table, TDocPartKind kind);
    // A cell's format to be set once the cells of a batch are measured.
    struct TCellChange;
    // The cells whose padding must change for the table's row locks (measured in the layout).
    void rowHeightChanges(QTextTable *table, TDocPartKind kind,
                          std::vector<TCellChange> &changes) const;

    std::array<std::unique_ptr<Part>, 3> m_parts;
    std::unique_ptr<TDocControlHandler> m_handler;
    TStringList m_paraList;
    TStringList m_historyList;
    TPageSetup m_page;
    QString m_pageNoString = QStringLiteral("第 &p 页 共 &P 页");
    QString m_formPageNoString = QStringLiteral("第 &p 页 共 &P 页");
    TFieldColors m_fieldColors;
    int m_docVersion = 81;
    QString m_lastError;
    int m_loadingDepth = 0;
};

// Groups the edits of one part into one undo step for its lifetime (nests).
class TDocEditGroup
{
public:
    TDocEditGroup(TQelDocument &doc, TDocPartKind part);
    ~TDocEditGroup();
    TDocEditGroup(const TDocEditGroup &) = delete;
    TDocEditGroup &operator=(const TDocEditGroup &) = delete;

private:
    QTextCursor m_cursor;
};

// Keeps a part from being laid out while it lives (bulk edits: loading, upgrading, style
// changes); a laid-out QTextDocument otherwise lays out every insertion at once. The part
// is laid out again, lazily, afterwards.
class TDocLayoutPause
{
public:
    explicit TDocLayoutPause(QTextDocument *doc);
    ~TDocLayoutPause();
    TDocLayoutPause(const TDocLayoutPause &) = delete;
    TDocLayoutPause &operator=(const TDocLayoutPause &) = delete;

private:
    QTextDocument *m_doc;
    QSizeF m_pageSize;
};

// Pixels per millimetre of the model's layout (96 dots per inch).
constexpr double QelPixelsPerMm = 96.0 / 25.4;
// Style changes that touch more runs than this pause the part's layout and lay it out once.
constexpr size_t QelBulkRunChanges = 32;
