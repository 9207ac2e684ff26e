#pragma once
// The body format of structured documents: UTF-8 XML written deterministically (fixed
// attribute order, no indentation), so the same document always gives the same bytes.
//
//   <?xml version="1.0" encoding="UTF-8"?><qeldoc version="1">
//   <page width= height= left= top= right= bottom= header= footer=/>   (millimetres)
//   <body>, <header>, <footer>, each:
//     <textstyles><ts font= size= color= back= style= hidden= protect= unicode= charset=/>...
//     <parastyles><ps align= spacing= first= left= right= before= after=/>...
//     <items> paragraphs and tables:
//       <p s=paraNo> runs: <t s=styleNo tag= hint=>text</t>
//                          <img name= w= h= tag= hint=>base64 PNG</img>
//                          <ctl name= tag= hint= w= h= scale= key= border= autosize=/>
//                              (kind letter + name; tag = value; a picture's look where it is
//                              not the default: scale 1-4, key colour, border 0, autosize 1)
//       <table rows= cols= tag= hint= border= bordercolor= cellborder= cellbordercolor=
//              spacing= width=><tr><td hint= color= borders= pad="l,t,r,b" bw= bh= valign=
//              rs= cs=>
//              paragraphs and tables</td>...</tr>...</table>
//   </qeldoc> and a line feed.
// Colours are eight hexadecimal digits of the 0x00BBGGRR value; tag and hint (and rs, cs
// when 1, valign when 0 for top, 1 middle, 2 bottom) are left out when empty; an empty paragraph
// holds one empty run naming its style. The fragment form <qelfrag version="1"> holds one item
// range with the styles it uses, renumbered in ascending order of their numbers; its picture
// controls carry their pixels as a base64 PNG inside <ctl>.
//
// Reading is all-or-nothing: bytes are parsed into a TBodyTree first and the model changes
// only after that succeeded.
//
// Budget (doc_limits.h): one pass over the bytes, refusing with a message what passes the
// caps: element depth, table size, the cells of a read (every declared cell must be in the
// bytes), styles, pictures' pixels, and the characters, items and paragraphs of a read
// (QelBodyLimits; a header or footer read alone: QelPartLimits), what nested tables' cells
// hold counted as often as Qt lays it out (QelNestingWeight). A table nested deeper than
// QelMaxTableDepth is read as its cells' content, which joins the cell around it (one log
// line says so). Building what was read is
// linear in it, laying it out too (long unbreakable lines wrap anywhere), so a body at the
// caps loads in about two seconds and 400 MB.

#include "modules/startup/documents/doc_limits.h"
#include "modules/startup/documents/doc_model.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

struct TBodyRun {
    TItemKind kind = TItemKind::Text;
    int style = 0;
    QString text;
    QString tag;
    QString hint;
    QString name;
    int w = -1;
    int h = -1;
    // A picture's pixels; a picture control's when the bytes carried them. Held apart from
    // runs of text: every QImage destroyed takes Qt's global paint-device lock.
    std::optional<QImage> image;
    TPictureLook look; // a picture control's
};

struct TBodyTable;

// A paragraph, or a table when table is set.
struct TBodyBlock {
    int paraNo = 0;
    std::vector<TBodyRun> runs;
    std::unique_ptr<TBodyTable> table;
};

struct TBodyCell {
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int colSpan = 1;
    TCellInfo info;
    std::vector<TBodyBlock> blocks;
};

struct TBodyTable {
    int rows = 1;
    int cols = 1;
    TTableInfo info;
    std::vector<TBodyCell> cells;
};

struct TBodyPart {
    std::vector<TTextStyle> textStyles;
    std::vector<TParaStyle> paraStyles;
    std::vector<TBodyBlock> blocks;
};

struct TBodyTree {
    TPageSetup page;
    TBodyPart parts[QelDocPartCount];  // a fragment uses parts[0]
};

// Picture data and control sizes kept beside the body, by control name without its kind
// letter (sizes under the name + "_Para"); names compare ignoring case.
class TPicturePool
{
public:
    void set(const QString &name, const QByteArray &data) { m_items.insert(name.toLower(), data); }
    bool contains(const QString &name) const { return m_items.contains(name.toLower()); }
    QByteArray value(const QString &name) const { return m_items.value(name.toLower()); }
    bool isEmpty() const { return m_items.isEmpty(); }

private:
    QHash<QString, QByteArray> m_items;
};

// A control's size entry of the pool ({"w":..,"h":..}): taken only as a JSON object with
// integer sides of 1 to QelControlMaxSide; otherwise false and size unchanged.
constexpr int QelControlMaxSide = 10000;
bool ReadControlSizeEntry(const QByteArray &entry, QSize &size);

// Options of the writer: embed the pixels of picture controls (fragments and bodies kept
// without the stream's sections).
QByteArray WriteBody(const TQelDocument &doc, bool embedControlPictures = false);
// One item range [from, to) of an item list as a fragment; tables that start inside the range
// are taken whole.
QByteArray WriteFragment(const TQelDocument &doc, const TItemList &list, int from, int to);

// True when the bytes begin like our body (an XML declaration or the root element).
bool LooksLikeBody(const QByteArray &bytes);
// Parses a body; budget: pixels pictures may still take. False with the reason.
bool ParseBody(const QByteArray &bytes, TBodyTree &tree, qint64 &budget, QString *error);
bool ParseFragment(const QByteArray &bytes, TBodyTree &tree, qint64 &budget, QString *error,
                   const TDocLimits &limits = QelBodyLimits);

// Replaces the three parts, their styles and the page setup with the tree. Controls take
// sizes and picture data from the pool first (an unreadable picture stays empty).
void BuildBody(TQelDocument &doc, const TBodyTree &tree, const TPicturePool &pool,
               qint64 &budget);
// Replaces one part and its style tables with a tree's part, without undo (loading).
void BuildPart(TQelDocument &doc, TDocPartKind kind, const TBodyPart &src,
               const TPicturePool *pool, qint64 &budget);
// One part alone, as hosts keep header and footer templates: a fragment of the whole part.
QByteArray WritePart(const TQelDocument &doc, TDocPartKind kind);
// Replaces the part and its styles with such bytes, read with the fragment reader's bounds
// (QelPartLimits for the header and footer); false with the reason and no change when they do
// not parse.
bool ReadPart(TQelDocument &doc, TDocPartKind kind, const QByteArray &bytes, QString *error);
// Inserts a parsed fragment at the cursor as one undo step; its styles are matched with the
// part's (equal styles reused, others added).
void InsertFragment(TQelDocument &doc, QTextCursor &cursor, const TBodyTree &fragment);
// Parses and inserts; false with the reason and no change when the bytes do not parse.
bool InsertFragment(TQelDocument &doc, QTextCursor &cursor, const QByteArray &bytes,
                    QString *error);
