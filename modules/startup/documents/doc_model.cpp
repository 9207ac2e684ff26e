/*
 * Keeps the editor's document as one QTextDocument per part kind, each with its own text and
 * paragraph style tables, and maps the editor's items (runs, pictures, controls, tables and empty
 * paragraphs) onto Qt's fragments, blocks and frames. A run's style number, tag and hint ride on
 * its char format as custom properties; an empty paragraph keeps them on its block format instead.
 * scanItems and charFormatAt are the two ways in: item lists, edits, geometry and painting all go
 * through them. Table rules (locked widths and heights) become column constraints and extra cell
 * padding, which needs a laid-out document. TDocLayoutPause and TDocEditGroup bracket bulk changes
 * so the part is laid out once and the edits undo as one step.
 */
#include "modules/startup/documents/doc_model.h"

#include "modules/startup/documents/doc_limits.h"
#include "modules/startup/documents/doc_objects.h"
#include "platform/vcl/sysutils.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextOption>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <map>
#include <optional>

// One part's document and its style tables. The initialisers, clear and setStyleTables leave each
// table with at least one entry, so style 0 can serve as the fallback in runFormat and paraFormat.
// images numbers the image resources this part adds.
struct TQelDocument::Part {
    std::unique_ptr<QTextDocument> doc;
    std::vector<TTextStyle> text{TTextStyle{}};
    std::vector<TParaStyle> para{TParaStyle{}};
    int images = 0;
};

namespace {

// The single character each control occupies in the text; insertControl writes it with the
// control's object format.
const QChar ObjectChar(QChar::ObjectReplacementCharacter);
// The marks QTextDocument puts where a frame or a table cell begins and where a frame ends.
const QChar FrameStartMark(0xFDD0);
const QChar FrameEndMark(0xFDD1);

// Pictures and controls take one object character each; any other fragment is a text run.
bool isObjectFormat(const QTextCharFormat &f)
{
    const int type = f.objectType();
    return type == QTextFormat::ImageObject || type == qeldoc::ControlObjectType;
}

// The format of the character at a document position.
QTextCharFormat charFormatAt(const QTextDocument *doc, int position)
{
    const QTextBlock block = doc->findBlock(position);
    // Finds the fragment that covers position. When none does, as in an empty block, the block's
    // stored empty-run format stands in.
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (frag.isValid() && position >= frag.position() &&
            position < frag.position() + frag.length())
            return frag.charFormat();
    }
    return TQelDocument::emptyRunFormat(block);
}

// An empty value removes the property instead of storing an empty string. A run with no tag and a
// run with an empty tag therefore have formats that compare equal.
void setPropertyOrClear(QTextFormat &f, int property, const QString &value)
{
    if (value.isEmpty())
        f.clearProperty(property);
    else
        f.setProperty(property, value);
}

// Width encoding shared by tables and cells. A positive value is a fixed length. A negative value
// is a percentage capped at 100, so -30 gives 30 % and -150 gives 100 %. Zero means variable, with
// no constraint.
QTextLength widthLength(int best)
{
    if (best > 0)
        return QTextLength(QTextLength::FixedLength, best);
    if (best < 0)
        return QTextLength(QTextLength::PercentageLength, std::min(-best, 100));
    return QTextLength();
}

// A cell's content from its first to its last block, in document coordinates.
QRectF cellContentRect(QTextDocument *doc, const QTextTableCell &cell)
{
    // The union of the first and last blocks' rects covers everything between them vertically but
    // leaves out the cell's padding and borders; rowHeightChanges and cellRect add padding back
    // themselves.
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    const QTextBlock first = doc->findBlock(cell.firstPosition());
    const QTextBlock last = doc->findBlock(cell.lastPosition());
    return layout->blockBoundingRect(first).united(layout->blockBoundingRect(last));
}

}  // namespace

// Only the first letter of the name decides, and case matters. "Check1" is a CheckBox, while
// "check1", an empty name or any other letter gives Unknown.
TControlKind ControlKindOf(const QString &itemName)
{
    if (itemName.isEmpty())
        return TControlKind::Unknown;
    switch (itemName.at(0).unicode()) {
    case 'B': return TControlKind::Button;
    case 'C': return TControlKind::CheckBox;
    case 'F': return TControlKind::Formula;
    case 'I': return TControlKind::Picture;
    case 'R': return TControlKind::Radio;
    default: return TControlKind::Unknown;
    }
}

// Used by insertControl when no valid size is given. Unknown gets an empty size; Formula, Picture
// and any other kind get 80 x 40.
QSize DefaultControlSize(TControlKind kind)
{
    switch (kind) {
    case TControlKind::CheckBox:
    case TControlKind::Radio: return QSize(14, 14);
    case TControlKind::Button: return QSize(50, 21);
    case TControlKind::Unknown: return QSize(0, 0);
    default: return QSize(80, 40);
    }
}

// Splits the hint into lines with TStringList and returns the value stored under name. LockWidth,
// LockHeight and Diagonal below are read this way.
QString HintLineValue(const QString &hint, const QString &name)
{
    TStringList lines;
    lines.setText(hint);
    return lines.Values(name);
}

// Returns a new hint text with name's value set. The hint passed in is not changed; the caller
// stores the result.
QString SetHintLine(const QString &hint, const QString &name, const QString &value)
{
    TStringList lines;
    lines.setText(hint);
    lines.setValues(name, value);
    return lines.Text();
}

// Returns the longest run of characters with no break opportunity, where whitespace or a character
// in the ranges tested below counts as a break. carry holds the length of the run still open at
// the end of text, so pieces of one line can be scanned in turn. With carry 3 in and text "ab
// cdef", the result is longest 5 and carry 4 out.
int LongestUnbreakable(const QString &text, int &carry)
{
    int longest = carry;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool breaks = c.isSpace() || (u >= 0x2E80 && u < 0xD800) ||
                            (u >= 0xF900 && u < 0xFB00) || (u >= 0xFF00 && u < 0xFFF0);
        carry = breaks ? 0 : carry + 1;
        longest = std::max(longest, carry);
    }
    return longest;
}

// Picks the part's wrap mode from its whole text. WrapAnywhere applies if any block has an
// unbreakable stretch longer than QelLongWordChars; otherwise word-boundary wrapping applies. Each
// block starts with carry 0, so a stretch never spans two paragraphs. The walk stops at the first
// hit.
void TQelDocument::wrapLongWords(TDocPartKind kind)
{
    QTextDocument *d = document(kind);
    bool anywhere = false;
    for (QTextBlock b = d->begin(); b.isValid() && !anywhere; b = b.next()) {
        // length() counts the block separator, so a block of QelLongWordChars + 1 holds at most
        // the cap in characters and cannot exceed it; skipping it avoids a scan.
        if (b.length() <= QelLongWordChars)
            continue;
        int carry = 0;
        anywhere = LongestUnbreakable(b.text(), carry) > QelLongWordChars;
    }
    QTextOption o = d->defaultTextOption();
    const auto mode =
        anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    // The option is written back only when the mode differs, so an unchanged part's document is
    // left alone.
    if (o.wrapMode() != mode) {
        o.setWrapMode(mode);
        d->setDefaultTextOption(o);
    }
}

// A cheap check for text being added, and it only ever switches to WrapAnywhere; wrapLongWords is
// what can switch back. Each call starts with carry 0, so a stretch split across two calls is not
// counted as one here.
void TQelDocument::noteLongWords(TDocPartKind kind, const QString &text)
{
    int carry = 0;
    if (text.size() > QelLongWordChars && !wrapsAnywhere(kind) &&
        LongestUnbreakable(text, carry) > QelLongWordChars)
        setWrapAnywhere(kind);
}

void TQelDocument::setWrapAnywhere(TDocPartKind kind)
{
    QTextDocument *d = document(kind);
    QTextOption o = d->defaultTextOption();
    if (o.wrapMode() == QTextOption::WrapAnywhere)
        return;
    o.setWrapMode(QTextOption::WrapAnywhere);
    d->setDefaultTextOption(o);
}

bool TQelDocument::wrapsAnywhere(TDocPartKind kind) const
{
    return document(kind)->defaultTextOption().wrapMode() == QTextOption::WrapAnywhere;
}

// Each part gets its own QTextDocument with no margin. The control handler, created in the
// initialiser first, is registered with every part's layout. setPageSetup then gives each part its
// text width, and clear() seeds the default styles and empty-paragraph formats.
TQelDocument::TQelDocument() : m_handler(std::make_unique<TDocControlHandler>())
{
    for (auto &p : m_parts) {
        p = std::make_unique<Part>();
        p->doc = std::make_unique<QTextDocument>();
        p->doc->setDocumentMargin(0);
    }
    for (TDocPartKind kind : QelDocParts)
        registerObjectHandler(kind);
    setPageSetup(m_page);
    clear();
}

TQelDocument::~TQelDocument() = default;

// m_parts is indexed by the enum's value, so every TDocPartKind must have a slot.
TQelDocument::Part &TQelDocument::part(TDocPartKind kind)
{
    return *m_parts[static_cast<int>(kind)];
}

const TQelDocument::Part &TQelDocument::part(TDocPartKind kind) const
{
    return *m_parts[static_cast<int>(kind)];
}

QTextDocument *TQelDocument::document(TDocPartKind kind) const
{
    return part(kind).doc.get();
}

// The handler is registered on the layout the document has now; it serves the custom control
// object type in that layout.
void TQelDocument::registerObjectHandler(TDocPartKind kind)
{
    document(kind)->documentLayout()->registerHandler(qeldoc::ControlObjectType, m_handler.get());
}

// Names are "qelimg:" plus a per-part counter. clear() does not reset the counter, so later names
// never repeat earlier ones in that part. A name resolves only in the part that added it.
QString TQelDocument::addImageResource(TDocPartKind kind, const QImage &image)
{
    Part &p = part(kind);
    const QString name = QStringLiteral("qelimg:%1").arg(++p.images);
    p.doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
    return name;
}

const std::vector<TTextStyle> &TQelDocument::textStyles(TDocPartKind kind) const
{
    return part(kind).text;
}

const std::vector<TParaStyle> &TQelDocument::paraStyles(TDocPartKind kind) const
{
    return part(kind).para;
}

// The new style's number is its index in the table; numbers already handed out never move.
int TQelDocument::addTextStyle(TDocPartKind kind, const TTextStyle &style)
{
    part(kind).text.push_back(style);
    return static_cast<int>(part(kind).text.size()) - 1;
}

int TQelDocument::addParaStyle(TDocPartKind kind, const TParaStyle &style)
{
    part(kind).para.push_back(style);
    return static_cast<int>(part(kind).para.size()) - 1;
}

// An empty table gets one default entry, so style 0 always exists to fall back on. Runs already in
// the document keep their current formats; only formats built later read the new tables.
void TQelDocument::setStyleTables(TDocPartKind kind, std::vector<TTextStyle> text,
                                  std::vector<TParaStyle> para)
{
    if (text.empty())
        text.emplace_back();
    if (para.empty())
        para.emplace_back();
    part(kind).text = std::move(text);
    part(kind).para = std::move(para);
}

// An unknown number (negative or past the table) falls back to style 0 and records 0, not the
// number asked for. For example, styleNo 7 in a table of 5 gives style 0's format with StyleNo 0.
QTextCharFormat TQelDocument::runFormat(TDocPartKind kind, int styleNo, const QString &tag,
                                        const QString &hint) const
{
    const auto &styles = part(kind).text;
    const bool known = styleNo >= 0 && styleNo < static_cast<int>(styles.size());
    QTextCharFormat f = styles[known ? styleNo : 0].charFormat();
    f.setProperty(qeldoc::StyleNo, known ? styleNo : 0);
    setPropertyOrClear(f, qeldoc::Tag, tag);
    setPropertyOrClear(f, qeldoc::Hint, hint);
    return f;
}

// Same fallback as runFormat: an out-of-range paraNo gives paragraph style 0 and records ParaNo 0.
QTextBlockFormat TQelDocument::paraFormat(TDocPartKind kind, int paraNo) const
{
    const auto &styles = part(kind).para;
    const bool known = paraNo >= 0 && paraNo < static_cast<int>(styles.size());
    QTextBlockFormat f = styles[known ? paraNo : 0].blockFormat();
    f.setProperty(qeldoc::ParaNo, known ? paraNo : 0);
    return f;
}

void TQelDocument::setTextStyle(TDocPartKind kind, int styleNo, const TTextStyle &style)
{
    setTextStyles(kind, {{styleNo, style}});
}

// Out-of-range numbers are skipped silently, and nothing is rewritten when none was valid. A
// number listed twice keeps its last style. The changed flags let reapplyRuns touch only runs of
// the styles that changed.
void TQelDocument::setTextStyles(TDocPartKind kind,
                                 const std::vector<std::pair<int, TTextStyle>> &changes)
{
    auto &styles = part(kind).text;
    std::vector<bool> changed(styles.size(), false);
    bool any = false;
    for (const auto &[styleNo, style] : changes) {
        if (styleNo < 0 || styleNo >= static_cast<int>(styles.size()))
            continue;
        styles[styleNo] = style;
        changed[styleNo] = true;
        any = true;
    }
    if (any)
        reapplyRuns(kind, changed);
}

// Gathers every run and empty paragraph that uses a changed style, and only then rewrites them.
// Setting formats during the walk would split and merge the fragments being iterated. Each run
// keeps its own tag and hint, and pictures and controls are left alone.
void TQelDocument::reapplyRuns(TDocPartKind kind, const std::vector<bool> &changed)
{
    QTextDocument *doc = document(kind);
    auto isChanged = [&](int n) { return n >= 0 && n < int(changed.size()) && changed[n]; };
    struct Range {
        int from, to, styleNo;
        QString tag, hint;
    };
    std::vector<Range> runs;
    std::vector<std::pair<int, int>> emptyBlocks;  // position, style
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        // A block of length 1 holds only its separator. Its style comes from the block format
        // through emptyRunFormat, not from a fragment.
        if (b.length() <= 1) {
            const int n = emptyRunFormat(b).intProperty(qeldoc::StyleNo);
            if (isChanged(n))
                emptyBlocks.emplace_back(b.position(), n);
            continue;
        }
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            const int n = f.intProperty(qeldoc::StyleNo);
            if (!frag.isValid() || isObjectFormat(f) || !isChanged(n))
                continue;
            runs.push_back({frag.position(), frag.position() + frag.length(), n,
                            f.stringProperty(qeldoc::Tag), f.stringProperty(qeldoc::Hint)});
        }
    }
    // Bulk changes pause the layout and lay the part out once, afterwards (the pause outlives
    // the edit block); a few runs are laid out where they are, which is far cheaper.
    std::optional<TDocLayoutPause> pause;
    if (runs.size() + emptyBlocks.size() > QelBulkRunChanges)
        pause.emplace(doc);
    TDocEditGroup group(*this, kind);
    QTextCursor c(doc);
    for (const Range &r : runs) {
        c.setPosition(r.from);
        c.setPosition(r.to, QTextCursor::KeepAnchor);
        c.setCharFormat(runFormat(kind, r.styleNo, r.tag, r.hint));
    }
    // Empty paragraphs keep the tag and hint already stored on them; only their style's format is
    // renewed.
    for (const auto &[pos, n] : emptyBlocks) {
        c.setPosition(pos);
        const QTextCharFormat old = emptyRunFormat(c.block());
        setEmptyRunFormat(c, runFormat(kind, n, old.stringProperty(qeldoc::Tag),
                                       old.stringProperty(qeldoc::Hint)));
    }
}

// An out-of-range number does nothing. Positions of the blocks using paraNo are gathered first,
// then each block's whole format is replaced inside one edit group.
void TQelDocument::setParaStyle(TDocPartKind kind, int paraNo, const TParaStyle &style)
{
    auto &styles = part(kind).para;
    if (paraNo < 0 || paraNo >= static_cast<int>(styles.size()))
        return;
    styles[paraNo] = style;
    QTextDocument *doc = document(kind);
    std::vector<int> blocks;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (b.blockFormat().intProperty(qeldoc::ParaNo) == paraNo)
            blocks.push_back(b.position());
    TDocEditGroup group(*this, kind);
    QTextCursor c(doc);
    for (int pos : blocks) {
        c.setPosition(pos);
        c.setBlockFormat(paraFormat(kind, paraNo));
    }
}

// Undo is off while each part is emptied and seeded, so the reset itself cannot be undone, and the
// modified flag ends up false. Every part starts as one empty block with paragraph style 0 and
// text style 0 as its empty-run format, wrapping at word boundaries. Image counters are kept.
void TQelDocument::clear()
{
    for (TDocPartKind kind : QelDocParts) {
        Part &p = part(kind);
        p.text.assign(1, TTextStyle{});
        p.para.assign(1, TParaStyle{});
        p.doc->setUndoRedoEnabled(false);
        p.doc->clear();
        QTextOption o = p.doc->defaultTextOption();
        o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        p.doc->setDefaultTextOption(o);
        QTextCursor c(p.doc.get());
        c.setBlockFormat(paraFormat(kind, 0));
        setEmptyRunFormat(c, runFormat(kind, 0));
        p.doc->setUndoRedoEnabled(true);
        p.doc->setModified(false);
    }
    m_paraList.Clear();
    m_historyList.Clear();
}

void TQelDocument::setPageSetup(const TPageSetup &page)
{
    m_page = page;
    // Usable width is the page width less both side margins, converted by QelPixelsPerMm, and at
    // least 1. A 210 mm page with 20 mm margins gives 170 mm times the factor. Every part gets the
    // same width.
    const double width = std::max(1.0, (page.width - page.left - page.right) * QelPixelsPerMm);
    // Setting it lays the whole part out again, and drops a view's page height: only a
    // change does.
    for (auto &p : m_parts)
        if (p->doc->textWidth() != width)
            p->doc->setTextWidth(width);
}

// An empty paragraph has no fragment to carry a run format, so its style number, tag and hint live
// as block-format properties and are merged here into the block's char format. setEmptyRunFormat
// writes them the other way.
QTextCharFormat TQelDocument::emptyRunFormat(const QTextBlock &block)
{
    const QTextBlockFormat bf = block.blockFormat();
    QTextCharFormat f = block.charFormat();
    f.setProperty(qeldoc::StyleNo, bf.intProperty(qeldoc::StyleNo));
    setPropertyOrClear(f, qeldoc::Tag, bf.stringProperty(qeldoc::Tag));
    setPropertyOrClear(f, qeldoc::Hint, bf.stringProperty(qeldoc::Hint));
    return f;
}

void TQelDocument::setEmptyRunFormat(QTextCursor &cursor, const QTextCharFormat &run)
{
    // The style number, tag and hint always go on the block format, because the block char format
    // may end up holding only the font (below).
    QTextBlockFormat bf = cursor.blockFormat();
    bf.setProperty(qeldoc::StyleNo, run.intProperty(qeldoc::StyleNo));
    setPropertyOrClear(bf, qeldoc::Tag, run.stringProperty(qeldoc::Tag));
    setPropertyOrClear(bf, qeldoc::Hint, run.stringProperty(qeldoc::Hint));
    cursor.setBlockFormat(bf);
    // After a cell or frame mark the block's character format is that mark's: only the
    // font goes there, so cell settings (hint, colour, spans) stay.
    const QTextBlock block = cursor.block();
    // Position 0 has nothing before it; the null QChar matches neither mark.
    const QChar before = block.position() > 0
                             ? block.document()->characterAt(block.position() - 1)
                             : QChar();
    if (before == FrameStartMark || before == FrameEndMark) {
        QTextCharFormat font;
        font.setFontFamilies(run.fontFamilies().toStringList());
        font.setFontPointSize(run.fontPointSize());
        font.setFontWeight(run.fontWeight());
        font.setFontItalic(run.fontItalic());
        font.setFontUnderline(run.fontUnderline());
        font.setFontStrikeOut(run.fontStrikeOut());
        cursor.mergeBlockCharFormat(font);
    } else {
        cursor.setBlockCharFormat(run);
    }
}

// --- Items -------------------------------------------------------------------------------

namespace {

// Formats of one walk by their index in the document, each read once: runs share a few
// (tagged runs differ by their tags, so there may be many).
class TFormatCache
{
public:
    // Keyed by the fragment's format index. The first time an index is met, its format and object
    // flag are read and kept. The returned reference points into the vector, so it stays valid
    // only until a later call with a larger index resizes it.
    const QTextCharFormat &format(const QTextFragment &frag, bool &isObject)
    {
        const int i = frag.charFormatIndex();
        if (i >= static_cast<int>(m_formats.size()))
            m_formats.resize(i + 1);
        auto &slot = m_formats[i];
        if (!slot) {
            const QTextCharFormat f = frag.charFormat();
            slot.emplace(f, isObjectFormat(f));
        }
        isObject = slot->second;
        return slot->first;
    }

private:
    std::vector<std::optional<std::pair<QTextCharFormat, bool>>> m_formats;
};

// The items of one paragraph at position: its runs, each picture or control (one per
// character), or one empty run; visit answers false to stop (then so does this). Positions
// are counted along, since asking a block or fragment for one searches the document.
bool scanBlock(const QTextBlock &block, int position, int &index, TFormatCache &formats,
               const std::function<bool(const TItemRef &)> &visit)
{
    // first stays true until a fragment is seen, so afterwards it also tells whether the block was
    // empty. pos counts along from the caller's block position, and index keeps counting across
    // blocks.
    bool first = true;
    int pos = position;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (!frag.isValid())
            continue;
        const int length = frag.length();
        bool object = false;
        const QTextCharFormat &f = formats.format(frag, object);
        const int fi = frag.charFormatIndex();
        if (!object) {
            if (!visit(TItemRef{TItemKind::Text, pos, length, index++, first, &f, fi, frag, block,
                                nullptr}))
                return false;
        } else {
            const TItemKind kind = f.isImageFormat() ? TItemKind::Picture : TItemKind::Control;
            // An object fragment gives one item per character. Three adjacent controls sharing one
            // format at positions 10 to 12 become three items of length 1; only the first is
            // marked as starting the paragraph when the fragment opens the block.
            for (int i = 0; i < length; ++i)
                if (!visit(TItemRef{kind, pos + i, 1, index++, first && i == 0, &f, fi, frag,
                                    block, nullptr}))
                    return false;
        }
        first = false;
        pos += length;
    }
    if (!first)
        return true;
    const QTextCharFormat empty = TQelDocument::emptyRunFormat(block);
    // The empty run's format is a local, so the pointer handed to visit is valid only during that
    // call. Format index -1 and an invalid fragment mark that no fragment exists.
    return visit(TItemRef{TItemKind::Text, position, 0, index++, true, &empty, -1,
                          QTextFragment(), block, nullptr});
}

}  // namespace

// Lists the items of the part's text or of one cell: the blocks' items in order, plus each table
// among the walked frame's child frames as a single Table item standing in for its blocks. Nested
// tables are not entered; forEachItem and forEachObject recurse into their cells. A list naming an
// invalid cell, or a covered cell of a merged span (cellAt gives the spanning cell), yields
// nothing.
void TQelDocument::scanItems(const TItemList &list,
                             const std::function<bool(const TItemRef &)> &visit) const
{
    // Blocks one after the other, jumping over the frames inside the list: cheaper than a
    // frame iterator, which looks each block's frame up.
    QTextDocument *d = document(list.part);
    QTextFrame *frame = d->rootFrame();
    int from = 0, to = frame->lastPosition();
    if (list.table) {
        const QTextTableCell cell = list.table->cellAt(list.row, list.column);
        if (!cell.isValid() || cell.row() != list.row || cell.column() != list.column)
            return;
        frame = list.table;
        from = cell.firstPosition();
        to = cell.lastPosition();
    }
    // For a cell, the table's child frames include those of all its cells. Frames that end before
    // the current block are passed over by the loop below.
    const QList<QTextFrame *> children = frame->childFrames();
    auto child = children.begin();
    // The next frame's extent, looked up once per frame.
    int childFirst = 0, childLast = -1;
    // INT_MAX once the children run out makes the childFirst <= at test fail for the rest of the
    // walk.
    auto nextChild = [&] {
        childFirst = child != children.end() ? (*child)->firstPosition() : INT_MAX;
        childLast = child != children.end() ? (*child)->lastPosition() : INT_MAX;
    };
    nextChild();
    TFormatCache formats;
    int index = 0;
    QTextBlock b = d->findBlock(from);
    int at = b.position();
    while (b.isValid() && at <= to) {
        while (child != children.end() && childLast < at) {
            ++child;
            nextChild();
        }
        // A child starting at or before the current block covers it. The Table item reaches from
        // the frame-start mark before firstPosition through the end mark after lastPosition:
        // firstPosition 11 and lastPosition 30 give position 10 and length 21. A non-table frame
        // is jumped over without an item.
        if (child != children.end() && childFirst <= at) {
            QTextFrame *inner = *child++;
            nextChild();
            if (auto *table = qobject_cast<QTextTable *>(inner);
                table && !visit(TItemRef{TItemKind::Table, table->firstPosition() - 1,
                                         table->lastPosition() - table->firstPosition() + 2,
                                         index++, true, nullptr, -1, QTextFragment(),
                                         QTextBlock(), table}))
                return;
            // Resumes at the block after the frame's end mark.
            b = d->findBlock(inner->lastPosition() + 1);
            at = b.position();
            continue;
        }
        if (!scanBlock(b, at, index, formats, visit))
            return;
        at += b.length();
        b = b.next();
    }
}

// Turns a transient TItemRef into a TDocItem that can be kept. Tables, pictures and controls get
// the fixed Qel*StyleNo markers as style numbers, not indices into the text styles. Text items
// copy their fragment's text; an empty run has no fragment and so has empty text.
TDocItem TQelDocument::makeItem(const TItemList &list, const TItemRef &ref) const
{
    TDocItem item;
    item.list = list;
    item.index = ref.index;
    item.kind = ref.kind;
    item.position = ref.position;
    item.length = ref.length;
    item.paraStart = ref.paraStart;
    if (ref.kind == TItemKind::Table) {
        const QTextTableFormat f = ref.table->format();
        item.styleNo = QelTableStyleNo;
        item.tag = f.stringProperty(qeldoc::Tag);
        item.hint = f.stringProperty(qeldoc::Hint);
        item.table = ref.table;
        return item;
    }
    const QTextCharFormat &f = *ref.format;
    item.paraNo = ref.block.blockFormat().intProperty(qeldoc::ParaNo);
    item.tag = f.stringProperty(qeldoc::Tag);
    item.hint = f.stringProperty(qeldoc::Hint);
    switch (ref.kind) {
    case TItemKind::Text:
        item.styleNo = f.intProperty(qeldoc::StyleNo);
        if (ref.fragment.isValid())
            item.text = ref.fragment.text();
        break;
    case TItemKind::Picture:
        item.styleNo = QelPictureStyleNo;
        item.name = f.stringProperty(qeldoc::ObjectName);
        break;
    default:
        item.styleNo = QelControlStyleNo;
        item.name = f.stringProperty(qeldoc::ObjectName);
        break;
    }
    return item;
}

QVector<TDocItem> TQelDocument::items(const TItemList &list) const
{
    QVector<TDocItem> out;
    scanItems(list, [&](const TItemRef &ref) {
        out.append(makeItem(list, ref));
        return true;
    });
    return out;
}

// Builds the whole list to pick one item, so looping over indices costs the square of the list's
// length. An index out of range gives a default-constructed item.
TDocItem TQelDocument::item(const TItemList &list, int index) const
{
    const QVector<TDocItem> all = items(list);
    return index >= 0 && index < all.size() ? all[index] : TDocItem{};
}

TDocItem TQelDocument::itemAtPosition(TDocPartKind kind, int position) const
{
    QTextCursor c(document(kind));
    // characterCount() - 1 is the last valid cursor position; the clamped value picks the list,
    // while the search below uses position as given.
    c.setPosition(std::clamp(position, 0, document(kind)->characterCount() - 1));
    TItemList list{kind};
    // Inside a table, the list is the cell under the cursor, so the item found is one of that
    // cell's, never the Table item of an outer list.
    if (QTextTable *table = c.currentTable()) {
        const QTextTableCell cell = table->cellAt(c.position());
        if (cell.isValid())
            list = TItemList{kind, table, cell.row(), cell.column()};
    }
    const QVector<TDocItem> all = items(list);
    TDocItem best;
    // Returns the item containing position, or else the last one starting before it. With items
    // [0,5) and [5,8), position 6 gives the second. An empty run of length 0 at 5 would be kept
    // while nothing after it starts at or before position.
    for (const TDocItem &i : all) {
        if (i.position > position)
            break;
        best = i;
        if (position < i.position + i.length)
            break;
    }
    return best;
}

// Scans only the position's block instead of building the whole list, so the item's index is not
// meaningful and is marked QelIndexNotCounted.
TDocItem TQelDocument::runAt(TDocPartKind kind, int position) const
{
    QTextDocument *d = document(kind);
    const int pos = std::clamp(position, 0, d->characterCount() - 1);
    QTextCursor c(d);
    c.setPosition(pos);
    TItemList list{kind};
    if (QTextTable *table = c.currentTable()) {
        const QTextTableCell cell = table->cellAt(pos);
        if (cell.isValid())
            list = TItemList{kind, table, cell.row(), cell.column()};
    }
    TDocItem best;
    int index = 0;
    const QTextBlock block = d->findBlock(pos);
    TFormatCache formats;
    scanBlock(block, block.position(), index, formats, [&](const TItemRef &ref) {
        if (ref.position > pos)
            return false;
        best = makeItem(list, ref);
        best.index = QelIndexNotCounted;
        // Scanning continues while pos lies at or past the item's end. At a boundary between two
        // runs the following run wins; at the end of a block the last run stays.
        return pos >= ref.position + ref.length;
    });
    return best;
}

// Depth first in document order. Each item is visited, and after a Table item every cell it owns
// (covered cells of spans skipped) is walked at depth + 1 before the next item. number counts
// visits across all levels. A false from visit ends the whole walk. Each list is built before its
// items are visited.
void TQelDocument::forEachItem(
    TDocPartKind kind, const std::function<bool(const TDocItem &, int, int)> &visit) const
{
    int number = 0;
    std::function<bool(const TItemList &, int)> walk = [&](const TItemList &list, int depth) {
        for (const TDocItem &item : items(list)) {
            if (!visit(item, number++, depth))
                return false;
            if (item.kind != TItemKind::Table)
                continue;
            QTextTable *t = item.table;
            for (int r = 0; r < t->rows(); ++r)
                for (int c = 0; c < t->columns(); ++c) {
                    const QTextTableCell cell = t->cellAt(r, c);
                    if (cell.row() != r || cell.column() != c)
                        continue;
                    if (!walk(TItemList{kind, t, r, c}, depth + 1))
                        return false;
                }
        }
        return true;
    };
    walk(TItemList{kind}, 0);
}

// Only pictures and controls reach visit, including those inside nested cells, in document order.
// Cells are walked from inside the scanItems callback, so no item lists are built. go carries a
// false out of both the scan and the recursion.
void TQelDocument::forEachObject(TDocPartKind kind,
                                 const std::function<bool(const TDocItem &)> &visit) const
{
    std::function<bool(const TItemList &)> walk = [&](const TItemList &list) {
        bool go = true;
        scanItems(list, [&](const TItemRef &ref) {
            if (ref.kind == TItemKind::Control || ref.kind == TItemKind::Picture) {
                go = visit(makeItem(list, ref));
            } else if (ref.kind == TItemKind::Table) {
                QTextTable *t = ref.table;
                for (int r = 0; r < t->rows() && go; ++r)
                    for (int c = 0; c < t->columns() && go; ++c) {
                        const QTextTableCell cell = t->cellAt(r, c);
                        if (cell.row() == r && cell.column() == c)
                            go = walk(TItemList{kind, t, r, c});
                    }
            }
            return go;
        });
        return go;
    };
    walk(TItemList{kind});
}

QVector<QTextTable *> TQelDocument::tables(TDocPartKind kind) const
{
    // Child frames are kept in document order, and a table's nested tables follow its cells'
    // order: walking the frames gives the listing order without touching the text.
    QVector<QTextTable *> out;
    std::function<void(QTextFrame *)> walk = [&](QTextFrame *frame) {
        for (QTextFrame *child : frame->childFrames()) {
            if (auto *table = qobject_cast<QTextTable *>(child))
                out.append(table);
            // Every child frame is entered, table or not, in pre-order: a table comes before the
            // tables inside its cells.
            walk(child);
        }
    };
    walk(document(kind)->rootFrame());
    return out;
}

// --- Edits -------------------------------------------------------------------------------

TDocPartKind TQelDocument::partOf(const QTextDocument *doc) const
{
    // A document that belongs to none of the parts falls back to Body, so the body's style tables
    // would be used for it.
    for (TDocPartKind kind : QelDocParts)
        if (document(kind) == doc)
            return kind;
    return TDocPartKind::Body;
}

void TQelDocument::insertText(QTextCursor &cursor, const QString &text, int styleNo,
                              const QString &tag, const QString &hint)
{
    const TDocPartKind kind = partOf(cursor.document());
    // The format comes from the part the cursor is in, so a style number means that part's style.
    cursor.insertText(text, runFormat(kind, styleNo, tag, hint));
}

void TQelDocument::insertParagraph(QTextCursor &cursor, int paraNo)
{
    const TDocPartKind kind = partOf(cursor.document());
    // The new block's format holds only the paragraph style. Until setEmptyRunFormat is called, an
    // empty new paragraph reads as text style 0 with no tag or hint.
    cursor.insertBlock(paraFormat(kind, paraNo));
}

void TQelDocument::insertControl(QTextCursor &cursor, const QString &name, const QString &tag,
                                 QSize size, const QImage &picture)
{
    const TDocPartKind kind = partOf(cursor.document());
    // An invalid size such as QSize() takes the default for the kind named by the name's first
    // letter.
    if (!size.isValid())
        size = DefaultControlSize(ControlKindOf(name));
    QTextCharFormat f;
    f.setObjectType(qeldoc::ControlObjectType);
    f.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    f.setProperty(qeldoc::ObjectName, name);
    setPropertyOrClear(f, qeldoc::Tag, tag);
    f.setProperty(qeldoc::ObjectWidth, size.width());
    f.setProperty(qeldoc::ObjectHeight, size.height());
    if (!picture.isNull())
        f.setProperty(qeldoc::ObjectImage, addImageResource(kind, picture));
    // The control is a single object character whose format carries its type, name, tag, size and
    // optional picture resource; no hint is set here.
    cursor.insertText(QString(ObjectChar), f);
}

void TQelDocument::insertPicture(QTextCursor &cursor, const QImage &image, const QString &name,
                                 QSize size, const QString &tag, const QString &hint)
{
    const TDocPartKind kind = partOf(cursor.document());
    // An invalid size takes the image's own size. The image itself is stored as a new resource of
    // the part, which the format names.
    if (!size.isValid())
        size = image.size();
    QTextImageFormat f;
    f.setName(addImageResource(kind, image));
    f.setWidth(size.width());
    f.setHeight(size.height());
    setPropertyOrClear(f, qeldoc::ObjectName, name);
    setPropertyOrClear(f, qeldoc::Tag, tag);
    setPropertyOrClear(f, qeldoc::Hint, hint);
    cursor.insertImage(f);
}

QTextTable *TQelDocument::insertTable(QTextCursor &cursor, int rows, int cols)
{
    const TDocPartKind kind = partOf(cursor.document());
    // The table is created with a default format, and setTableInfo then rebuilds every cell's
    // format and applies the locks. The outer group makes insertion and formatting one undo step.
    TDocEditGroup group(*this, kind);
    QTextTable *table = cursor.insertTable(rows, cols, tableFormat(TTableInfo{}));
    setTableInfo(table, TTableInfo{});
    return table;
}

namespace {
void replaceRange(QTextDocument *doc, int from, int to, const QTextCharFormat &f)
{
    // Sets rather than merges, so whatever f lacks is dropped from the range.
    QTextCursor c(doc);
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    c.setCharFormat(f);
}
}  // namespace

// A table keeps the property on its table format. An empty run (length 0) keeps it through its
// block's empty-run format. Any other item takes the format at its first character and sets it,
// changed, over the whole item. An empty value clears the property.
void TQelDocument::setItemProperty(const TDocItem &item, int property, const QString &value)
{
    QTextDocument *doc = document(item.list.part);
    if (item.kind == TItemKind::Table) {
        QTextTableFormat f = item.table->format();
        setPropertyOrClear(f, property, value);
        item.table->setFormat(f);
    } else if (item.length == 0) {
        QTextCursor c(doc);
        c.setPosition(item.position);
        QTextCharFormat f = emptyRunFormat(c.block());
        setPropertyOrClear(f, property, value);
        setEmptyRunFormat(c, f);
    } else {
        QTextCharFormat f = charFormatAt(doc, item.position);
        setPropertyOrClear(f, property, value);
        replaceRange(doc, item.position, item.position + item.length, f);
    }
}

void TQelDocument::setItemTag(const TDocItem &item, const QString &tag)
{
    setItemProperty(item, qeldoc::Tag, tag);
}

void TQelDocument::setItemHint(const TDocItem &item, const QString &hint)
{
    setItemProperty(item, qeldoc::Hint, hint);
}

void TQelDocument::setItemStyle(const TDocItem &item, int styleNo)
{
    // Only text items. The tag and hint stored in the item are written with the new style, so a
    // tag changed in the document since the item was read is overwritten.
    if (item.kind != TItemKind::Text)
        return;
    QTextDocument *doc = document(item.list.part);
    const QTextCharFormat f = runFormat(item.list.part, styleNo, item.tag, item.hint);
    if (item.length == 0) {
        QTextCursor c(doc);
        c.setPosition(item.position);
        setEmptyRunFormat(c, f);
    } else {
        replaceRange(doc, item.position, item.position + item.length, f);
    }
}

void TQelDocument::setItemText(const TDocItem &item, const QString &text)
{
    if (item.kind != TItemKind::Text)
        return;
    QTextDocument *doc = document(item.list.part);
    // For an empty run the format comes from charFormatAt's fallback, the block's empty-run
    // format, and length 0 makes this a plain insertion.
    const QTextCharFormat f = charFormatAt(doc, item.position);
    TDocEditGroup group(*this, item.list.part);
    QTextCursor c(doc);
    c.setPosition(item.position);
    c.setPosition(item.position + item.length, QTextCursor::KeepAnchor);
    c.insertText(text, f);
}

void TQelDocument::setParagraphStyle(TDocPartKind kind, int position, int paraNo)
{
    QTextCursor c(document(kind));
    c.setPosition(position);
    // Replaces the whole block format with paraNo's, within no edit group.
    c.setBlockFormat(paraFormat(kind, paraNo));
}

// Pictures report their image format's width and height, rounded. Controls report their size
// properties, which read as 0 when missing.
QSize TQelDocument::controlSize(const TDocItem &item) const
{
    const QTextCharFormat f = charFormatAt(document(item.list.part), item.position);
    if (item.kind == TItemKind::Picture) {
        const QTextImageFormat img = f.toImageFormat();
        return QSize(qRound(img.width()), qRound(img.height()));
    }
    return QSize(f.intProperty(qeldoc::ObjectWidth), f.intProperty(qeldoc::ObjectHeight));
}

namespace {
// Only pictures and controls, each exactly one character long. The format is read fresh from the
// document rather than from the item, so properties changed since the item was read are kept.
template <typename Change>
void changeObject(QTextDocument *doc, const TDocItem &item, Change change)
{
    if (item.kind != TItemKind::Control && item.kind != TItemKind::Picture)
        return;
    QTextCharFormat f = charFormatAt(doc, item.position);
    change(f);
    replaceRange(doc, item.position, item.position + 1, f);
}
}  // namespace

void TQelDocument::setControlSize(const TDocItem &item, QSize size)
{
    changeObject(document(item.list.part), item, [&](QTextCharFormat &f) {
        // A picture keeps its size in Qt's image width and height; a control keeps it in the
        // custom size properties.
        if (f.isImageFormat()) {
            QTextImageFormat img = f.toImageFormat();
            img.setWidth(size.width());
            img.setHeight(size.height());
            f = img;
        } else {
            f.setProperty(qeldoc::ObjectWidth, size.width());
            f.setProperty(qeldoc::ObjectHeight, size.height());
        }
    });
}

TColor TQelDocument::controlColor(const TDocItem &item) const
{
    const QTextCharFormat f = charFormatAt(document(item.list.part), item.position);
    // A control with no stored colour reports clWindow.
    return f.hasProperty(qeldoc::ObjectColor) ? static_cast<TColor>(f.intProperty(qeldoc::ObjectColor))
                                              : clWindow;
}

void TQelDocument::setControlColor(const TDocItem &item, TColor color)
{
    changeObject(document(item.list.part), item,
                 [&](QTextCharFormat &f) { f.setProperty(qeldoc::ObjectColor, color); });
}

void TQelDocument::setControlName(const TDocItem &item, const QString &name)
{
    changeObject(document(item.list.part), item,
                 [&](QTextCharFormat &f) { setPropertyOrClear(f, qeldoc::ObjectName, name); });
}

QImage TQelDocument::itemImage(const TDocItem &item) const
{
    QTextDocument *doc = document(item.list.part);
    const QTextCharFormat f = charFormatAt(doc, item.position);
    QString res;
    // Pictures name their resource in the image format, controls in ObjectImage. The lookup is in
    // the item's own part, and no name gives a null image.
    if (item.kind == TItemKind::Picture)
        res = f.toImageFormat().name();
    else if (item.kind == TItemKind::Control)
        res = f.stringProperty(qeldoc::ObjectImage);
    if (res.isEmpty())
        return QImage();
    return doc->resource(QTextDocument::ImageResource, QUrl(res)).value<QImage>();
}

void TQelDocument::setControlImage(const TDocItem &item, const QImage &image)
{
    if (item.kind != TItemKind::Control)
        return;
    // A null image clears the property. Any other image adds a new resource; resources added
    // before are left in the document.
    const QString res = image.isNull() ? QString() : addImageResource(item.list.part, image);
    changeObject(document(item.list.part), item,
                 [&](QTextCharFormat &f) { setPropertyOrClear(f, qeldoc::ObjectImage, res); });
}

void TQelDocument::applyPictureLook(QTextFormat &f, const TPictureLook &look)
{
    const TPictureLook def;
    // Only non-default values are stored, so a default look leaves none of these properties and
    // pictureLookOf reads the defaults back. The border is stored inverted as PictureNoBorder, so
    // a missing property reads as a border.
    auto put = [&](int property, bool keep, const QVariant &value) {
        if (keep)
            f.setProperty(property, value);
        else
            f.clearProperty(property);
    };
    put(qeldoc::PictureScale, look.scale != def.scale, look.scale);
    put(qeldoc::PictureKeyColor, look.keyColor != def.keyColor, look.keyColor);
    put(qeldoc::PictureNoBorder, !look.border, true);
    put(qeldoc::PictureAutoSize, look.autoSize, true);
}

TPictureLook TQelDocument::pictureLookOf(const QTextFormat &f)
{
    TPictureLook look;
    // Any stored scale is clamped to 0..4; a stored 9 reads as 4.
    if (f.hasProperty(qeldoc::PictureScale))
        look.scale = std::clamp(f.intProperty(qeldoc::PictureScale), 0, 4);
    if (f.hasProperty(qeldoc::PictureKeyColor))
        look.keyColor = f.intProperty(qeldoc::PictureKeyColor);
    look.border = !f.boolProperty(qeldoc::PictureNoBorder);
    look.autoSize = f.boolProperty(qeldoc::PictureAutoSize);
    return look;
}

TPictureLook TQelDocument::pictureLook(const TDocItem &item) const
{
    return pictureLookOf(charFormatAt(document(item.list.part), item.position));
}

void TQelDocument::setPictureLook(const TDocItem &item, const TPictureLook &look)
{
    // Only controls are changed here, although pictureLook reads any item's format.
    if (item.kind != TItemKind::Control)
        return;
    changeObject(document(item.list.part), item,
                 [&](QTextCharFormat &f) { applyPictureLook(f, look); });
}

// --- Tables ------------------------------------------------------------------------------

TTableInfo TQelDocument::tableInfo(const QTextTable *table) const
{
    // Reads back what tableFormat stored: the custom properties where present, TTableInfo's
    // defaults where not, and the spacing rounded from Qt's own value.
    const QTextTableFormat f = table->format();
    TTableInfo info;
    info.tag = f.stringProperty(qeldoc::Tag);
    info.hint = f.stringProperty(qeldoc::Hint);
    if (f.hasProperty(qeldoc::BorderWidth))
        info.borderWidth = f.intProperty(qeldoc::BorderWidth);
    if (f.hasProperty(qeldoc::BorderColor))
        info.borderColor = f.intProperty(qeldoc::BorderColor);
    if (f.hasProperty(qeldoc::CellBorderWidth))
        info.cellBorderWidth = f.intProperty(qeldoc::CellBorderWidth);
    if (f.hasProperty(qeldoc::CellBorderColor))
        info.cellBorderColor = f.intProperty(qeldoc::CellBorderColor);
    info.cellSpacing = qRound(f.cellSpacing());
    info.bestWidth = f.intProperty(qeldoc::BestWidth);
    info.sizeLocked = f.boolProperty(qeldoc::SizeLocked);
    return info;
}

void TQelDocument::setTableInfo(QTextTable *table, const TTableInfo &info)
{
    const TDocPartKind kind = partOf(table->document());
    TDocEditGroup group(*this, kind);
    // Cells draw their borders from the table's cell-border settings: keep them in step.
    std::vector<std::pair<QTextTableCell, TCellInfo>> cells;
    for (int r = 0; r < table->rows(); ++r)
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() == r && cell.column() == c)
                cells.emplace_back(cell, cellInfo(table, r, c));
        }
    const QTextTableFormat f = tableFormat(info, table->format());
    table->setFormat(f);
    for (auto &[cell, ci] : cells) {
        QTextTableCell c = cell;
        c.setFormat(cellFormat(ci, info, 0));
    }
    applyLocks(table, kind);
}

QTextTableFormat TQelDocument::tableFormat(const TTableInfo &info, QTextTableFormat f)
{
    // Starts from the format passed in, so properties not set here, such as column width
    // constraints, survive. Qt gets collapsed solid borders with no padding or margin. The custom
    // properties repeat the editor's values so tableInfo can read them back exactly. A zero best
    // width and an unlocked size are removed rather than stored.
    f.setBorderCollapse(true);
    f.setBorder(info.borderWidth);
    f.setBorderBrush(QelColor(info.borderColor));
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setCellSpacing(info.cellSpacing);
    f.setCellPadding(0);
    f.setMargin(0);
    f.setWidth(widthLength(info.bestWidth));
    setPropertyOrClear(f, qeldoc::Tag, info.tag);
    setPropertyOrClear(f, qeldoc::Hint, info.hint);
    f.setProperty(qeldoc::BorderWidth, info.borderWidth);
    f.setProperty(qeldoc::BorderColor, info.borderColor);
    f.setProperty(qeldoc::CellBorderWidth, info.cellBorderWidth);
    f.setProperty(qeldoc::CellBorderColor, info.cellBorderColor);
    if (info.bestWidth)
        f.setProperty(qeldoc::BestWidth, info.bestWidth);
    else
        f.clearProperty(qeldoc::BestWidth);
    if (info.sizeLocked)
        f.setProperty(qeldoc::SizeLocked, true);
    else
        f.clearProperty(qeldoc::SizeLocked);
    return f;
}

// Returns the base values the editor set, not what Qt shows. Top and bottom padding prefer
// BaseTopPadding and BasePadding because cellFormat adds lock padding to Qt's values: a base
// bottom of 2 with 10 extra shows 12 in Qt and reads back as 2. A covered position gives the
// spanning cell's info; an invalid cell gives defaults.
TCellInfo TQelDocument::cellInfo(const QTextTable *table, int row, int column) const
{
    TCellInfo info;
    const QTextTableCell cell = table->cellAt(row, column);
    if (!cell.isValid())
        return info;
    const QTextTableCellFormat f = cell.format().toTableCellFormat();
    info.hint = f.stringProperty(qeldoc::Hint);
    if (f.hasProperty(qeldoc::CellColor))
        info.color = f.intProperty(qeldoc::CellColor);
    if (f.hasProperty(qeldoc::VisibleBorders))
        info.visibleBorders = f.intProperty(qeldoc::VisibleBorders);
    if (f.hasProperty(QTextFormat::TableCellLeftPadding))
        info.padding[0] = qRound(f.leftPadding());
    if (f.hasProperty(qeldoc::BaseTopPadding))
        info.padding[1] = f.intProperty(qeldoc::BaseTopPadding);
    else if (f.hasProperty(QTextFormat::TableCellTopPadding))
        info.padding[1] = qRound(f.topPadding());
    if (f.hasProperty(QTextFormat::TableCellRightPadding))
        info.padding[2] = qRound(f.rightPadding());
    if (f.hasProperty(qeldoc::BasePadding))
        info.padding[3] = f.intProperty(qeldoc::BasePadding);
    else if (f.hasProperty(QTextFormat::TableCellBottomPadding))
        info.padding[3] = qRound(f.bottomPadding());
    info.bestWidth = f.intProperty(qeldoc::BestWidth);
    info.bestHeight = f.intProperty(qeldoc::BestHeight);
    if (f.verticalAlignment() == QTextCharFormat::AlignMiddle)
        info.vAlign = TCellVAlign::Middle;
    else if (f.verticalAlignment() == QTextCharFormat::AlignBottom)
        info.vAlign = TCellVAlign::Bottom;
    return info;
}

void TQelDocument::setCellInfo(QTextTable *table, int row, int column, const TCellInfo &info)
{
    QTextTableCell cell = table->cellAt(row, column);
    if (!cell.isValid())
        return;
    const TDocPartKind kind = partOf(table->document());
    TDocEditGroup group(*this, kind);
    // The cell's own format is rebuilt without extra padding, and applyLocks then recomputes the
    // table's widths and lock heights.
    cell.setFormat(cellFormat(info, tableInfo(table), 0));
    applyLocks(table, kind);
}

// A cell format to set later. The cell is looked up again by row and column when the change is
// applied.
struct TQelDocument::TCellChange {
    QTextTable *table;
    int row, column;
    QTextTableCellFormat format;
    void apply() const { table->cellAt(row, column).setFormat(format); }
};

namespace
{

// Sets the column widths the cells ask for into the table's format; false when it has them.
bool setColumnWidths(const QTextTable *table, QTextTableFormat &tf)
{
    const int rows = table->rows();
    const int cols = table->columns();
    // Column widths: the first cell of a column with a "LockWidth" line, else the first with
    // a best width.
    QVector<QTextLength> widths(cols);
    bool anyWidth = false;
    for (int c = 0; c < cols; ++c) {
        int locked = 0, best = 0;
        for (int r = 0; r < rows; ++r) {
            const QTextTableCell cell = table->cellAt(r, c);
            // Only cells that start in this column and span exactly one column say anything about
            // its width.
            if (cell.row() != r || cell.column() != c || cell.columnSpan() != 1)
                continue;
            const QTextTableCellFormat f = cell.format().toTableCellFormat();
            if (!locked)
                locked = StrToIntDef(HintLineValue(f.stringProperty(qeldoc::Hint),
                                                   QStringLiteral("LockWidth")), 0);
            if (!best)
                best = f.intProperty(qeldoc::BestWidth);
        }
        // A LockWidth above 0 beats the best width. LockWidth=120 with best -50 gives a fixed 120;
        // best -50 alone gives 50 %.
        widths[c] = widthLength(locked > 0 ? locked : best);
        anyWidth = anyWidth || widths[c].type() != QTextLength::VariableLength;
    }
    // With no constraint in any column the list is emptied so every column sizes freely. Comparing
    // first avoids writing an unchanged format, which would lay the table out again.
    if (!anyWidth)
        widths.clear();
    if (tf.columnWidthConstraints() == widths)
        return false;
    tf.setColumnWidthConstraints(widths);
    return true;
}

// Tables around a frame, itself included: 1 for a table in the part's text.
int tableLevel(const QTextFrame *frame)
{
    // Counts only table frames on the way up, so other frames in between add nothing.
    int level = 0;
    for (; frame; frame = frame->parentFrame())
        level += qobject_cast<const QTextTable *>(frame) ? 1 : 0;
    return level;
}

} // namespace

void TQelDocument::applyTableLocks(QTextTable *table)
{
    if (!table)
        return;
    const TDocPartKind kind = partOf(table->document());
    // Inner first: a cell that grows makes the rows around it grow.
    for (QTextFrame *f = table; f; f = f->parentFrame())
        if (auto *t = qobject_cast<QTextTable *>(f))
            applyLocks(t, kind);
}

void TQelDocument::applyTableWidths(TDocPartKind kind)
{
    // Set while the layout waits: the part is laid out once afterwards, not once a table.
    std::optional<TDocLayoutPause> pause;
    for (QTextTable *t : tables(kind)) {
        QTextTableFormat tf = t->format();
        if (!setColumnWidths(t, tf))
            continue;
        if (!pause)
            pause.emplace(document(kind));
        t->setFormat(tf);
    }
}

void TQelDocument::applyTableLocks(TDocPartKind kind)
{
    // Widths are set first, so the row heights below are measured with the columns' final widths.
    applyTableWidths(kind);
    const QVector<QTextTable *> all = tables(kind);
    QTextDocument *doc = document(kind);
    // Heights need the layout of the cells' content, and inner tables' heights make up the
    // rows around them: the tables of one nesting level are measured in one layout and
    // changed while the layout waits, the deepest level first. Measuring one table after
    // another's change would lay the part out again for each table.
    std::map<int, QVector<QTextTable *>, std::greater<int>> levels;
    for (QTextTable *t : all)
        levels[tableLevel(t)].append(t);
    for (const auto &[level, atLevel] : levels) {
        std::vector<TCellChange> changes;
        for (QTextTable *t : atLevel)
            rowHeightChanges(t, kind, changes);
        if (changes.empty())
            continue;
        // The pause ends with each pass of the loop, so the next, shallower level is measured in a
        // layout that already has this level's new heights.
        TDocLayoutPause pause(doc);
        for (const TCellChange &change : changes)
            change.apply();
    }
}

// The single-table form used after edits to one table: the same width and height rules, applied
// without a layout pause.
void TQelDocument::applyLocks(QTextTable *table, TDocPartKind kind)
{
    QTextTableFormat tf = table->format();
    if (setColumnWidths(table, tf))
        table->setFormat(tf);
    std::vector<TCellChange> changes;
    rowHeightChanges(table, kind, changes);
    for (const TCellChange &change : changes)
        change.apply();
}

void TQelDocument::rowHeightChanges(QTextTable *table, TDocPartKind kind,
                                    std::vector<TCellChange> &changes) const
{
    const int rows = table->rows();
    const int cols = table->columns();
    auto ownCell = [&](int r, int c, QTextTableCell &cell) {
        cell = table->cellAt(r, c);
        return cell.row() == r && cell.column() == c;
    };
    // Row heights: a row with a "LockHeight" line or a best height is at least that high. Its
    // cells' bottom padding grows by what their content leaves free (needs the layout).
    std::vector<int> locks(rows, 0);
    bool anyLock = false;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            QTextTableCell cell;
            // Cells spanning several rows are left out of the lock heights, since their height is
            // shared among rows.
            if (!ownCell(r, c, cell) || cell.rowSpan() != 1)
                continue;
            const QTextFormat f = cell.format();
            // The larger of LockHeight and best height: LockHeight=30 with best 40 gives 40. A
            // missing or unparsable LockHeight reads as 0.
            const int h = std::max(StrToIntDef(HintLineValue(f.stringProperty(qeldoc::Hint),
                                                             QStringLiteral("LockHeight")), 0),
                                   f.intProperty(qeldoc::BestHeight));
            locks[r] = std::max(locks[r], h);
            anyLock = anyLock || h > 0;
        }
    // A cell whose Qt padding differs from its stored base already carries lock padding. It has to
    // be recomputed even when no lock is left, so a removed lock shrinks the row back.
    bool hadExtra = false;
    for (int r = 0; r < rows && !hadExtra; ++r)
        for (int c = 0; c < cols && !hadExtra; ++c) {
            QTextTableCell cell;
            if (!ownCell(r, c, cell))
                continue;
            const QTextTableCellFormat f = cell.format().toTableCellFormat();
            hadExtra = (f.hasProperty(qeldoc::BasePadding) &&
                        qRound(f.bottomPadding()) != f.intProperty(qeldoc::BasePadding)) ||
                       (f.hasProperty(qeldoc::BaseTopPadding) &&
                        qRound(f.topPadding()) != f.intProperty(qeldoc::BaseTopPadding));
        }
    // With neither a lock nor leftover padding nothing is measured, so no layout is forced.
    if (!anyLock && !hadExtra)
        return;
    QTextDocument *doc = document(kind);
    const TTableInfo info = tableInfo(table);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            QTextTableCell cell;
            if (!ownCell(r, c, cell))
                continue;
            const TCellInfo ci = cellInfo(table, r, c);
            int extra = 0;
            // extra is what the lock leaves after the content and base paddings, never below 0:
            // lock 40, content 18, top 2 and bottom 2 give 18. Content height excludes padding, so
            // a cell already holding its extra gives the same result again.
            if (locks[r] > 0 && cell.rowSpan() == 1) {
                const double content = cellContentRect(doc, cell).height();
                extra = std::max(0, locks[r] - qRound(content) - ci.padding[1] - ci.padding[3]);
            }
            const QTextTableCellFormat f = cell.format().toTableCellFormat();
            const QTextTableCellFormat want = cellFormat(ci, info, extra);
            // Rounded paddings are compared so that only real changes are queued.
            if (qRound(f.bottomPadding()) != qRound(want.bottomPadding()) ||
                qRound(f.topPadding()) != qRound(want.topPadding()))
                changes.push_back({table, r, c, want});
        }
}

QTextTableCellFormat TQelDocument::cellFormat(const TCellInfo &info, const TTableInfo &table,
                                              int extra)
{
    // Extra is split by vertical alignment. A top cell puts it all below; a middle cell puts half,
    // rounded down, above and the rest below; a bottom cell puts it all above. Extra 7 in a middle
    // cell gives 3 above and 4 below. The base paddings are stored separately so cellInfo can
    // strip the extra again.
    const int above = info.vAlign == TCellVAlign::Middle   ? extra / 2
                      : info.vAlign == TCellVAlign::Bottom ? extra
                                                           : 0;
    QTextTableCellFormat f;
    f.setLeftPadding(info.padding[0]);
    f.setTopPadding(info.padding[1] + above);
    f.setRightPadding(info.padding[2]);
    f.setBottomPadding(info.padding[3] + extra - above);
    f.setProperty(qeldoc::BasePadding, info.padding[3]);
    f.setProperty(qeldoc::BaseTopPadding, info.padding[1]);
    // clNone leaves no background and no CellColor property, so cellInfo reads the default colour
    // back.
    if (info.color != clNone) {
        f.setBackground(QelColor(info.color));
        f.setProperty(qeldoc::CellColor, info.color);
    }
    setPropertyOrClear(f, qeldoc::Hint, info.hint);
    if (info.bestWidth)
        f.setProperty(qeldoc::BestWidth, info.bestWidth);
    if (info.bestHeight)
        f.setProperty(qeldoc::BestHeight, info.bestHeight);
    f.setProperty(qeldoc::VisibleBorders, info.visibleBorders);
    if (info.vAlign == TCellVAlign::Middle)
        f.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    else if (info.vAlign == TCellVAlign::Bottom)
        f.setVerticalAlignment(QTextCharFormat::AlignBottom);
    // Border width and colour come from the table's cell-border settings; each side gets the width
    // only when its visibleBorders bit is set.
    const QBrush brush(QelColor(table.cellBorderColor));
    const qreal w = table.cellBorderWidth;
    f.setLeftBorder((info.visibleBorders & cbLeft) ? w : 0);
    f.setTopBorder((info.visibleBorders & cbTop) ? w : 0);
    f.setRightBorder((info.visibleBorders & cbRight) ? w : 0);
    f.setBottomBorder((info.visibleBorders & cbBottom) ? w : 0);
    f.setLeftBorderBrush(brush);
    f.setTopBorderBrush(brush);
    f.setRightBorderBrush(brush);
    f.setBottomBorderBrush(brush);
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    return f;
}

// --- Geometry ----------------------------------------------------------------------------

QRectF TQelDocument::itemRect(const TDocItem &item) const
{
    QTextDocument *doc = document(item.list.part);
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    // A table's rect is its frame's. For text, the block's lines are intersected with the item's
    // range and the pieces are united, so a run wrapped over two lines gives a rect spanning both.
    if (item.kind == TItemKind::Table)
        return layout->frameBoundingRect(item.table);
    const QTextBlock block = doc->findBlock(item.position);
    const QRectF blockRect = layout->blockBoundingRect(block);
    const QTextLayout *tl = block.layout();
    const int from = item.position - block.position();
    const int to = from + item.length;
    QRectF out;
    for (int i = 0; i < tl->lineCount(); ++i) {
        const QTextLine line = tl->lineAt(i);
        const int ls = line.textStart();
        const int le = ls + line.textLength();
        const int a = std::max(from, ls);
        const int b = std::min(to, le);
        // A zero-length item takes a zero-width rect at the first line holding its position; for
        // longer items an empty overlap means that line holds none of them.
        if (a > b || (a == b && item.length > 0))
            continue;
        const qreal x1 = line.cursorToX(a);
        const qreal x2 = line.cursorToX(b);
        const QRectF r(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height());
        out = out.isNull() ? r : out.united(r);
        if (item.length == 0)
            break;
    }
    // Line coordinates are relative to the block, hence the translation to the block's top left.
    return out.translated(blockRect.topLeft());
}

QRectF TQelDocument::cellRect(QTextTable *table, int row, int column) const
{
    const QTextTableCell cell = table->cellAt(row, column);
    if (!cell.isValid())
        return QRectF();
    // Every edge comes from content plus padding, excluding borders. The top comes from cells
    // starting in the cell's first row, the bottom from cells ending in its last row, and the
    // sides likewise by columns. Only cells lying within the cell's rows or within its columns are
    // measured.
    QTextDocument *doc = table->document();
    // A row spans its tallest cell, a column its widest: collect both over the table.
    qreal top = 1e18, bottom = -1e18, left = 1e18, right = -1e18;
    for (int r = 0; r < table->rows(); ++r)
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell other = table->cellAt(r, c);
            if (other.row() != r || other.column() != c)
                continue;
            const bool sameRows = r >= cell.row() && r + other.rowSpan() <= cell.row() + cell.rowSpan();
            const bool sameCols =
                c >= cell.column() && c + other.columnSpan() <= cell.column() + cell.columnSpan();
            if (!sameRows && !sameCols)
                continue;
            const QTextTableCellFormat f = other.format().toTableCellFormat();
            const QRectF content = cellContentRect(doc, other);
            if (sameRows && r == cell.row())
                top = std::min(top, content.top() - f.topPadding());
            if (sameRows && r + other.rowSpan() == cell.row() + cell.rowSpan())
                bottom = std::max(bottom, content.bottom() + f.bottomPadding());
            if (sameCols && c == cell.column())
                left = std::min(left, content.left() - f.leftPadding());
            if (sameCols && c + other.columnSpan() == cell.column() + cell.columnSpan())
                right = std::max(right, content.right() + f.rightPadding());
        }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

TDocItem TQelDocument::itemAt(TDocPartKind kind, const QPointF &point) const
{
    QTextDocument *doc = document(kind);
    const int pos = doc->documentLayout()->hitTest(point, Qt::ExactHit);
    if (pos >= 0) {
        // The item at the hit position and the one before it are both tried. Either counts only if
        // its rect, widened by half a unit, contains the point.
        for (int p : {pos, pos - 1}) {
            if (p < 0)
                continue;
            const TDocItem item = itemAtPosition(kind, p);
            if (item.valid() && item.kind != TItemKind::Table &&
                itemRect(item).adjusted(-0.5, -0.5, 0.5, 0.5).contains(point))
                return item;
        }
    }
    // Off the text: the innermost table under the point.
    TDocItem found;
    // The last table in depth-first order that contains the point is kept; an inner table is
    // visited after the table around it, so the innermost one wins.
    forEachItem(kind, [&](const TDocItem &item, int, int) {
        if (item.kind == TItemKind::Table && itemRect(item).contains(point))
            found = item;
        return true;
    });
    return found;
}

void TQelDocument::paint(TDocPartKind kind, QPainter &painter, const QRectF &clip) const
{
    // The text colour is black whatever the palette, and an invalid clip paints the whole part.
    // Diagonals are drawn after the layout, on top, within the same saved painter state.
    QTextDocument *doc = document(kind);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = clip;
    ctx.palette.setColor(QPalette::Text, Qt::black);
    painter.save();
    if (clip.isValid())
        painter.setClipRect(clip);
    doc->documentLayout()->draw(&painter, ctx);
    paintDiagonals(kind, painter, clip);
    painter.restore();
}

void TQelDocument::paintDiagonals(TDocPartKind kind, QPainter &painter, const QRectF &clip) const
{
    QAbstractTextDocumentLayout *layout = document(kind)->documentLayout();
    for (QTextTable *table : tables(kind)) {
        // Tables whose frame lies outside a valid clip are skipped; the pen width is the
        // cell-border width but at least 1.
        if (clip.isValid() && !layout->frameBoundingRect(table).intersects(clip))
            continue;
        const TTableInfo info = tableInfo(table);
        painter.setPen(QPen(QelColor(info.cellBorderColor), std::max(1, info.cellBorderWidth)));
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                const QString d = HintLineValue(cell.format().stringProperty(qeldoc::Hint),
                                                QStringLiteral("Diagonal"));
                // The cell's Diagonal hint line must be exactly "/" or "\": "/" runs from bottom
                // left to top right, "\" from top left to bottom right, across cellRect. Any other
                // value draws nothing.
                if (d != QLatin1String("/") && d != QLatin1String("\\"))
                    continue;
                const QRectF rect = cellRect(table, r, c);
                if (d == QLatin1String("/"))
                    painter.drawLine(rect.bottomLeft(), rect.topRight());
                else
                    painter.drawLine(rect.topLeft(), rect.bottomRight());
            }
    }
}

// The destructor restores the saved page size, after which the layout covers the changes made in
// between. A pause nested inside another on the same document saves the null size and restores it,
// leaving the outer pause in force.
TDocLayoutPause::TDocLayoutPause(QTextDocument *doc) : m_doc(doc), m_pageSize(doc->pageSize())
{
    // QTextDocumentLayout skips the layout of changes while the page size is null.
    m_doc->setPageSize(QSizeF(0, 0));
}

TDocLayoutPause::~TDocLayoutPause()
{
    m_doc->setPageSize(m_pageSize);
}

// The edit block lasts as long as this object, so every edit to the part made meanwhile undoes as
// one step; nested groups are allowed.
TDocEditGroup::TDocEditGroup(TQelDocument &doc, TDocPartKind part) : m_cursor(doc.document(part))
{
    m_cursor.beginEditBlock();
}

TDocEditGroup::~TDocEditGroup()
{
    m_cursor.endEditBlock();
}
