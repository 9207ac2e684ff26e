/*
 * Finds, reads and edits the fields of a structured document held in Qt text documents. A text
 * field is a pair of runs whose tags end in "_[" and "_]", a table field is a tagged table, and a
 * control field is found from the control's name. ListFieldObject walks every item list through
 * scanItems and descends into untagged tables, and FindField picks from that listing. IsField and
 * LocateField instead scan runs backwards and forwards from one item with scanList. FieldText,
 * SetFieldText and DeleteField work on a TTextFieldInfo snapshot, and the style passes gather
 * edits in StyleChanges and apply them once per part.
 */
#include "modules/startup/documents/doc_fields.h"

#include "modules/startup/documents/doc_item_params.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"
#include "platform/vcl/sysutils.h"

#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QVarLengthArray>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace {

// Every name match in this file ignores case, so "Price" and "PRICE" are the same field.
bool sameFieldName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The two-character suffix is what chopped(2) strips later, so "Price_[" gives the name "Price".
bool opensField(const QString &tag)
{
    return tag.endsWith(QLatin1String("_["));
}

bool closesField(const QString &tag)
{
    return tag.endsWith(QLatin1String("_]"));
}

// The format of the character at a position (a run's format, with its tag and hint).
QTextCharFormat formatAt(QTextDocument *doc, int position)
{
    QTextCursor c(doc);
    c.setPosition(position);
    // At a block end there is no character at the position, only the paragraph break, so the
    // block's empty-run format stands in.
    if (c.atBlockEnd())
        return TQelDocument::emptyRunFormat(c.block());
    // A cursor reports the format of the character before it, so stepping one past the position
    // reads the character at the position.
    c.setPosition(position + 1);
    return c.charFormat();
}

// CR LF is replaced before lone CR, so "a\r\nb" becomes "a\nb" with one break rather than two.
QString normalizedText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

// The runs of an item list from a position, forwards or backwards, without entering the
// list's tables: visit(format, position, length) answers false to stop. Objects are left out.
template <typename Visit>
void scanList(const TQelDocument &doc, const TItemList &list, int position, bool backwards,
              Visit visit)
{
    QTextDocument *d = doc.document(list.part);
    QTextFrame *frame = d->rootFrame();
    // Without a table the range is the whole root frame, from 0 to characterCount() - 1.
    int first = 0, last = d->characterCount() - 1;
    // Inside a cell the range narrows to that cell and the frame becomes the table, so blocks of
    // tables nested in the cell fail the frame check below. An invalid cell visits nothing.
    if (list.table) {
        const QTextTableCell cell = list.table->cellAt(list.row, list.column);
        if (!cell.isValid())
            return;
        frame = list.table;
        first = cell.firstPosition();
        last = cell.lastPosition();
    }
    struct Run {
        QTextCharFormat format;
        int position, length;
    };
    std::vector<Run> runs;
    // Blocks are walked from the one holding the position until a block falls outside [first,
    // last], in either direction.
    for (QTextBlock b = d->findBlock(position);
         b.isValid() && b.position() >= first && b.position() <= last;
         b = backwards ? b.previous() : b.next()) {
        // A cursor at a nested table's block reports that table as its frame, so comparing frames
        // keeps only the list's own paragraphs.
        if (QTextCursor(b).currentFrame() != frame)
            continue;  // a block of a table inside the list
        runs.clear();
        // An empty paragraph still yields one zero-length run, so a tag carried by an empty block
        // is visited too.
        if (b.length() <= 1)
            runs.push_back({TQelDocument::emptyRunFormat(b), b.position(), 0});
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.isValid() && frag.charFormat().objectType() == QTextFormat::NoObject &&
                !frag.charFormat().isImageFormat())
                runs.push_back({frag.charFormat(), frag.position(), frag.length()});
        }
        // Backwards, a block's runs go in reverse, and only runs starting at or before the
        // position count. With runs at 5 and 12 and position 10, only the run at 5 is visited in
        // that block.
        if (backwards) {
            for (auto r = runs.rbegin(); r != runs.rend(); ++r)
                if (r->position <= position && !visit(r->format, r->position, r->length))
                    return;
        } else {
            // Forwards, a run counts when it ends after the position, and a zero-length run counts
            // as length 1. For position 10, a run at 8 of length 3 qualifies because 8 + 3 > 10.
            for (const Run &r : runs)
                if (r.position + std::max(r.length, 1) > position &&
                    !visit(r.format, r.position, r.length))
                    return;
        }
    }
}

}  // namespace

// A table as an item of the list that holds it (its index not counted).
TDocItem TableItem(const TQelDocument &doc, QTextTable *table)
{
    const TDocPartKind part = doc.partOf(table->document());
    TDocItem item;
    item.list = TItemList{part};
    // For a nested table, the outer cell is the one holding the position just before the table's
    // first cell, and the item is listed there.
    if (auto *outer = qobject_cast<QTextTable *>(table->parentFrame())) {
        const QTextTableCell cell = outer->cellAt(table->firstPosition() - 1);
        item.list = TItemList{part, outer, cell.row(), cell.column()};
    }
    item.index = QelIndexNotCounted;
    item.kind = TItemKind::Table;
    // The item spans the table's frame from the character before its first cell through its last
    // position. For first 11 and last 30 that is position 10 and length 21, which is the same span
    // DeleteField removes.
    item.position = table->firstPosition() - 1;
    item.length = table->lastPosition() - table->firstPosition() + 2;
    item.paraStart = true;
    item.styleNo = QelTableStyleNo;
    const TTableInfo info = doc.tableInfo(table);
    item.tag = info.tag;
    item.hint = info.hint;
    item.table = table;
    return item;
}

namespace {

// Document text between two positions of one part, without paragraph breaks and objects: the
// texts of the runs there, joined.
QString runTextBetween(const TQelDocument &doc, TDocPartKind part, int from, int to)
{
    // An empty or reversed range gives an empty string.
    if (to <= from)
        return QString();
    QTextCursor c(doc.document(part));
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    // selectedText marks paragraph breaks with U+2029, and those are dropped along with line
    // separators and object characters.
    QString text = c.selectedText();
    text.remove(QChar::ParagraphSeparator);
    text.remove(QChar::LineSeparator);
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

// Style changes of one part, gathered and applied at once.
class StyleChanges
{
public:
    // Holds a private copy of the part's styles. at() marks an index changed and returns the
    // copy's entry, and its index must be in range as valid() reports. apply() sends only the
    // marked styles that now differ from the document, in one setTextStyles call.
    StyleChanges(TQelDocument &doc, TDocPartKind part)
        : m_doc(doc), m_part(part), m_styles(doc.textStyles(part))
    {
    }
    TTextStyle &at(int n)
    {
        m_changed.insert(n);
        return m_styles[n];
    }
    bool valid(int n) const { return n >= 0 && n < static_cast<int>(m_styles.size()); }
    void apply()
    {
        std::vector<std::pair<int, TTextStyle>> list;
        for (int n : m_changed)
            if (!(m_styles[n] == m_doc.textStyles(m_part)[n]))
                list.emplace_back(n, m_styles[n]);
        if (!list.empty())
            m_doc.setTextStyles(m_part, list);
    }

private:
    TQelDocument &m_doc;
    TDocPartKind m_part;
    std::vector<TTextStyle> m_styles;
    std::set<int> m_changed;
};

// Every text style of the three parts through change(style), which answers whether it
// changed the style; the changed ones are applied part by part.
void changeEveryStyle(TQelDocument &doc, const std::function<bool(TTextStyle &)> &change)
{
    // Each style is changed on a copy, and only the copies that change() reports are recorded.
    // StyleChanges then drops any that came out equal to the original.
    for (TDocPartKind part : QelDocParts) {
        StyleChanges changes(doc, part);
        const auto &styles = doc.textStyles(part);
        for (size_t n = 0; n < styles.size(); ++n) {
            TTextStyle s = styles[n];
            if (change(s))
                changes.at(int(n)) = s;
        }
        changes.apply();
    }
}

// Only the size survives, and every other attribute comes from MarkerTextStyle.
TTextStyle markerStyleKeepingSize(const TTextStyle &s)
{
    return MarkerTextStyle(s.size);
}

}  // namespace

// The order is always body, header, footer, whatever the bits. For example, rvrHead | rvrMain (5)
// gives Body, Header, and 0 gives all three.
QVector<TDocPartKind> RangeParts(TRVRange range)
{
    QVector<TDocPartKind> out;
    if (range == 0 || (range & rvrMain))
        out.append(TDocPartKind::Body);
    if (range == 0 || (range & rvrHead))
        out.append(TDocPartKind::Header);
    if (range == 0 || (range & rvrFoot))
        out.append(TDocPartKind::Footer);
    return out;
}

TRVRange PartRange(TDocPartKind part)
{
    switch (part) {
    case TDocPartKind::Header: return rvrHead;
    case TDocPartKind::Footer: return rvrFoot;
    case TDocPartKind::Body: break;
    }
    return rvrMain;
}

// For example, rvftTable with "Price" gives "1Price", and rvftNone gives "255Price".
QString FieldKey(TQelRVFieldType kind, const QString &name)
{
    return QString::number(static_cast<int>(kind)) + name;
}

// A style number outside the part's list is never a marker style.
bool IsMarkerStyle(const TQelDocument &doc, TDocPartKind part, int styleNo)
{
    const auto &styles = doc.textStyles(part);
    return styleNo >= 0 && styleNo < static_cast<int>(styles.size()) && styles[styleNo].isMarker();
}

bool IsMarkerItem(const TQelDocument &doc, const TDocItem &item)
{
    // Both conditions are needed: the text must be exactly one bracket and the style must be a
    // marker style.
    return item.kind == TItemKind::Text &&
           (item.text == QLatin1String("[") || item.text == QLatin1String("]")) &&
           IsMarkerStyle(doc, item.list.part, item.styleNo);
}

bool IsPanelControl(const TDocItem &item)
{
    if (item.kind != TItemKind::Control)
        return false;
    // The kind is read from the item's name.
    const TControlKind kind = ControlKindOf(item.name);
    return kind == TControlKind::CheckBox || kind == TControlKind::Radio ||
           kind == TControlKind::Formula || kind == TControlKind::Picture;
}

// FixedChars wins whenever it parses to a non-zero value, negative ones included. Otherwise
// MinWidth is divided by space and rounded with nearbyint, so under the default rounding 20/8 =
// 2.5 gives 2 and 28/8 = 3.5 gives 4. Text that does not parse counts as 0.
int HintFixedChars(const QString &hint, int space)
{
    // A marker that carries parameters keeps its lines in the "kivHint" member.
    const QString lines = KivHint(hint);
    const int fixed = StrToIntDef(HintLineValue(lines, QStringLiteral("FixedChars")), 0);
    if (fixed != 0)
        return fixed;
    const int minWidth = StrToIntDef(HintLineValue(lines, QStringLiteral("MinWidth")), 0);
    if (minWidth == 0)
        return 0;
    return static_cast<int>(std::nearbyint(double(minWidth) / (space > 0 ? space : 8)));
}

void ListFieldObject(const TQelDocument &doc, const TItemList &list,
                     std::vector<TTextFieldInfo> &out)
{
    // Items are built only where a field starts or ends: long lists are mostly plain runs.
    std::optional<TDocItem> open;
    // Only untagged formats are cached, because a marker's format must be examined every time it
    // appears.
    QVarLengthArray<int, 8> untagged;  // indexes of formats without a tag
    doc.scanItems(list, [&](const TItemRef &ref) {
        // A tagged table or a panel control clears any pending opening marker, so a text field
        // whose markers enclose one is not listed.
        if (ref.kind == TItemKind::Table) {
            QTextTable *t = ref.table;
            const QString tag = t->format().stringProperty(qeldoc::Tag);
            if (tag.isEmpty()) {
                // An untagged table is searched cell by cell. A spanned cell reports its origin
                // row and column, so each merged cell is visited once, and the fields inside are
                // listed before later items of this list.
                for (int r = 0; r < t->rows(); ++r)
                    for (int c = 0; c < t->columns(); ++c) {
                        const QTextTableCell cell = t->cellAt(r, c);
                        if (cell.row() == r && cell.column() == c)
                            ListFieldObject(doc, TItemList{list.part, t, r, c}, out);
                    }
                return true;
            }
            open.reset();
            TTextFieldInfo &f = out.emplace_back();
            f.FieldType = rvftTable;
            f.TagName = tag;
            f.RVData = list;
            // A table or control field is a single item, so its begin and end items and numbers
            // coincide.
            f.Item = f.EndItem = doc.makeItem(list, ref);
            f.CurrItemNo = f.BeginItemNo = f.EndItemNo = ref.index;
            return true;
        }
        if (ref.kind == TItemKind::Control) {
            const TDocItem item = doc.makeItem(list, ref);
            if (!IsPanelControl(item))
                return true;
            open.reset();
            TTextFieldInfo &f = out.emplace_back();
            f.FieldType = rvftControl;
            // The name drops the control's first character, which is kept in CtrlName.
            f.TagName = item.name.mid(1);
            f.CtrlName = item.name;
            f.RVData = list;
            f.Item = f.EndItem = item;
            f.CurrItemNo = f.BeginItemNo = f.EndItemNo = ref.index;
            return true;
        }
        if (ref.kind != TItemKind::Text)
            return true;
        // Most runs are plain text in a few formats: a format without a tag is noted once.
        if (ref.formatIndex >= 0 && untagged.contains(ref.formatIndex))
            return true;
        const QString tag = ref.format->stringProperty(qeldoc::Tag);
        if (tag.isEmpty() && ref.formatIndex >= 0)
            untagged.append(ref.formatIndex);
        // A second opening marker before any closing one replaces the first.
        if (opensField(tag)) {
            open = doc.makeItem(list, ref);
        } else if (closesField(tag)) {
            // A closing marker pairs only with the pending opener of the same name, and either way
            // the pending opener is cleared. "A_[" followed by "B_]" lists nothing.
            if (open && sameFieldName(open->tag.chopped(2), tag.chopped(2))) {
                TTextFieldInfo &f = out.emplace_back();
                f.FieldType = rvftText;
                f.TagName = open->tag.chopped(2);
                f.RVData = list;
                f.Item = *open;
                f.EndItem = doc.makeItem(list, ref);
                f.CurrItemNo = f.BeginItemNo = open->index;
                f.EndItemNo = ref.index;
                // This uses the default space of 8.
                f.FixedChars = HintFixedChars(open->hint);
            }
            open.reset();
        }
        return true;
    });
}

std::vector<TTextFieldInfo> ListFieldObject(const TQelDocument &doc, TRVRange range)
{
    std::vector<TTextFieldInfo> out;
    for (TDocPartKind part : RangeParts(range))
        ListFieldObject(doc, TItemList{part}, out);
    return out;
}

// An empty name never matches.
bool FindField(const TQelDocument &doc, const QString &name, TTextFieldInfo &out, TRVRange range,
               TQelRVFieldType kind)
{
    if (name.isEmpty())
        return false;
    // Every call builds the full listing, and the first match in RangeParts order wins. Its entry
    // is moved out of that temporary list.
    for (TTextFieldInfo &f : ListFieldObject(doc, range))
        if (sameFieldName(f.TagName, name) && (kind == rvftNone || f.FieldType == kind)) {
            out = std::move(f);
            return true;
        }
    return false;
}

TQelRVFieldType IsField(const TQelDocument &doc, const TDocItem &item, QString &field)
{
    field.clear();
    // An invalid item gives rvftNone with the field name cleared.
    if (!item.valid())
        return rvftNone;
    // Only check boxes and radio buttons count here, unlike IsPanelControl, which also accepts
    // formulas and pictures.
    if (item.kind == TItemKind::Control) {
        const TControlKind kind = ControlKindOf(item.name);
        if (kind == TControlKind::CheckBox || kind == TControlKind::Radio) {
            field = item.name.mid(1);
            return rvftControl;
        }
    }
    if (item.kind == TItemKind::Table && !item.tag.isEmpty()) {
        field = item.tag;
        return rvftTable;
    }
    // The nearest marker at or before the item in its list: an opening one (the item itself
    // included) puts the item in that field, a closing one before the item ends the search.
    bool inText = false;
    // The backward scan stops at the nearest opening marker, or at a closing marker strictly
    // before the item. A closing marker that is the item itself sits at the item's position and
    // does not stop the scan, so it counts as inside its own field.
    scanList(doc, item.list, item.position, true, [&](const QTextCharFormat &f, int pos, int) {
        const QString tag = f.stringProperty(qeldoc::Tag);
        if (opensField(tag)) {
            field = tag.chopped(2);
            inText = true;
            return false;
        }
        return !(closesField(tag) && pos < item.position);
    });
    if (inText)
        return rvftText;
    // Failing that, a non-table item in a cell of a tagged table belongs to that table, and only
    // the innermost table is checked.
    if (item.kind != TItemKind::Table && item.list.table) {
        const QString tag = item.list.table->format().stringProperty(qeldoc::Tag);
        if (!tag.isEmpty()) {
            field = tag;
            return rvftTable;
        }
    }
    return rvftNone;
}

bool LocateField(const TQelDocument &doc, const TDocItem &item, TTextFieldInfo &out)
{
    QString name;
    const TQelRVFieldType kind = IsField(doc, item, name);
    if (kind == rvftNone)
        return false;
    out = TTextFieldInfo{};
    out.FieldType = kind;
    out.TagName = name;
    // These numbers are not counted here, because counting would mean listing the document.
    out.CurrItemNo = out.BeginItemNo = out.EndItemNo = QelIndexNotCounted;
    const TDocPartKind part = item.list.part;
    if (kind == rvftText) {
        int open = -1, close = -1;
        // The nearest opening marker at or before the item gives the field's start.
        scanList(doc, item.list, item.position, true, [&](const QTextCharFormat &f, int pos, int) {
            if (!opensField(f.stringProperty(qeldoc::Tag)))
                return true;
            open = pos;
            return false;
        });
        // The first closing marker after the item decides: it is taken only when its name matches.
        // An opening marker past the start ends the search with no end found, while the start
        // marker itself is not past it.
        scanList(doc, item.list, item.position, false, [&](const QTextCharFormat &f, int pos, int) {
            const QString tag = f.stringProperty(qeldoc::Tag);
            if (closesField(tag)) {
                if (sameFieldName(tag.chopped(2), name))
                    close = pos;
                return false;
            }
            return !(opensField(tag) && pos > open);
        });
        // A field missing either marker is reported as broken.
        if (open < 0 || close < 0)
            return false;
        out.RVData = item.list;
        out.Item = doc.runAt(part, open);
        out.EndItem = doc.runAt(part, close);
        out.FixedChars = HintFixedChars(out.Item.hint);
        return true;
    }
    if (kind == rvftTable) {
        // This is either the table item itself or the table whose cell holds the item.
        QTextTable *table = item.kind == TItemKind::Table ? item.table : item.list.table;
        out.Item = out.EndItem = TableItem(doc, table);
        out.RVData = out.Item.list;
        return true;
    }
    out.Item = out.EndItem = item;
    out.RVData = item.list;
    out.CtrlName = item.name;
    return true;
}

QString FieldText(const TQelDocument &doc, const TTextFieldInfo &field)
{
    switch (field.FieldType) {
    case rvftText:
        // The content runs from the end of the opening marker to the start of the closing marker.
        return runTextBetween(doc, field.RVData.part, field.Item.position + field.Item.length,
                              field.EndItem.position);
    case rvftTable: {
        // Only cell (0, 0) supplies the value.
        const QTextTableCell cell = field.Item.table->cellAt(0, 0);
        QTextCursor c(doc.document(field.RVData.part));
        c.setPosition(cell.firstPosition());
        c.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
        QString text = c.selectedText();
        // For example, cell paragraphs "a" and "b" give "a\r\nb".
        text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
        text.remove(QChar::ObjectReplacementCharacter);
        return text;
    }
    case rvftControl:
    case rvftOther:
        // Any tag other than exactly "1" reads as "0".
        return field.Item.tag == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
    case rvftNone: break;
    }
    return QString();
}

bool SetFieldText(TQelDocument &doc, const TTextFieldInfo &field, const QString &value)
{
    const TDocPartKind part = field.RVData.part;
    QTextDocument *d = doc.document(part);
    // After normalising, each LF becomes a paragraph break when QTextCursor::insertText inserts
    // the text.
    const QString text = normalizedText(value);
    doc.noteLongWords(part, text);
    switch (field.FieldType) {
    case rvftText: {
        // The snapshot must still point at the field's markers.
        const TDocItem open = doc.runAt(part, field.Item.position);
        const TDocItem close = doc.runAt(part, field.EndItem.position);
        if (open.tag != field.Item.tag || close.tag != field.EndItem.tag ||
            open.position != field.Item.position || close.position != field.EndItem.position)
            return false;
        const int from = open.position + open.length;
        const TDocItem first = from < close.position ? doc.runAt(part, from) : TDocItem{};
        // Existing text content keeps its format. An empty field, or one starting with a non-text
        // item, gets a plain typing style derived from the opening marker and tagged with the
        // field name.
        const QTextCharFormat format =
            first.valid() && first.kind == TItemKind::Text
                ? formatAt(d, from)
                : doc.runFormat(part, PlainTypingStyle(doc, part, open.styleNo), field.TagName);
        TDocEditGroup group(doc, part);
        QTextCursor c(d);
        c.setPosition(from);
        c.setPosition(close.position, QTextCursor::KeepAnchor);
        // The content is removed and the value inserted at the same spot, so an empty value leaves
        // the two markers side by side.
        c.removeSelectedText();
        if (!text.isEmpty())
            c.insertText(text, format);
        return true;
    }
    case rvftTable: {
        const QTextTableCell cell = field.Item.table->cellAt(0, 0);
        if (!cell.isValid())
            return false;
        // The format is read before the cell is cleared, since clearing would lose it.
        const QTextCharFormat format = formatAt(d, cell.firstPosition());
        TDocEditGroup group(doc, part);
        QTextCursor c(d);
        c.setPosition(cell.firstPosition());
        c.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
        c.removeSelectedText();
        if (!text.isEmpty())
            c.insertText(text, format);
        // Locks are reapplied after the cell is rewritten.
        doc.applyTableLocks(field.Item.table);
        return true;
    }
    case rvftControl:
    case rvftOther: {
        const TControlKind kind = ControlKindOf(field.Item.name);
        // Formula and picture controls cannot be written and answer false.
        if (kind != TControlKind::CheckBox && kind != TControlKind::Radio)
            return false;
        // The trimmed text must parse to exactly 1. " 1 " checks the control, while "2" or "yes"
        // unchecks it.
        doc.setItemTag(field.Item, StrToIntDef(text.trimmed(), 0) == 1 ? QStringLiteral("1")
                                                                       : QStringLiteral("0"));
        return true;
    }
    case rvftNone: break;
    }
    return false;
}

bool DeleteField(TQelDocument &doc, const TTextFieldInfo &field)
{
    QTextDocument *d = doc.document(field.RVData.part);
    int from = field.Item.position;
    int to = 0;
    switch (field.FieldType) {
    // This runs from the opening marker through the end of the closing marker.
    case rvftText: to = field.EndItem.position + field.EndItem.length; break;
    case rvftTable:
        // This covers the table's frame from the character before its first cell to the one after
        // its last cell.
        from = field.Item.table->firstPosition() - 1;
        to = field.Item.table->lastPosition() + 1;
        break;
    case rvftControl:
    // A control is a single object character.
    case rvftOther: to = from + 1; break;
    case rvftNone: return false;
    }
    // The range must lie in the current document and may not reach the final position,
    // characterCount() - 1.
    if (from < 0 || to <= from || to > d->characterCount() - 1)
        return false;
    TDocEditGroup group(doc, field.RVData.part);
    QTextCursor c(d);
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    return true;
}

int PlainTypingStyle(TQelDocument &doc, TDocPartKind part, int base)
{
    const auto &styles = doc.textStyles(part);
    // A base outside the list falls back to style 0.
    TTextStyle s = styles[base >= 0 && base < static_cast<int>(styles.size()) ? base : 0];
    if (s.isMarker())
        s.color = clBlack;
    s.backColor = clNone;
    s.hidden = false;
    s.protection = tpNone;
    s.unicode = true;
    s.charset = 134;
    // An equal existing style is reused, so repeated calls with the same base return the same
    // number and add at most one style.
    for (size_t i = 0; i < styles.size(); ++i)
        if (styles[i] == s)
            return static_cast<int>(i);
    return doc.addTextStyle(part, s);
}

void CheckFieldTextStyle(TQelDocument &doc)
{
    for (TDocPartKind part : QelDocParts) {
        StyleChanges changes(doc, part);
        // Every item list once, runs read without building items (documents of many runs).
        auto visit = [&](const TItemRef &ref) {
            if (ref.kind != TItemKind::Text)
                return true;
            // The style number comes from the run's format, and runs whose number is out of range
            // are skipped.
            const int n = ref.format->intProperty(qeldoc::StyleNo);
            if (!changes.valid(n))
                return true;
            // A run is treated as a marker only when it is one character, "[" or "]", in a marker
            // style.
            const bool marker = ref.length == 1 && ref.fragment.isValid() &&
                                IsMarkerStyle(doc, part, n) &&
                                (ref.fragment.text() == QLatin1String("[") ||
                                 ref.fragment.text() == QLatin1String("]"));
            if (marker) {
                changes.at(n).protection |= tpStyleProtect | tpDeleteProtect | tpConcateProtect;
            } else {
                TTextStyle &s = changes.at(n);
                s.protection = tpNone;
                s.hidden = false;
                // Only silver turns into the window-text colour, and other colours stay.
                if (s.color == clSilver)
                    s.color = clWindowText;
            }
            return true;
        };
        doc.scanItems(TItemList{part}, visit);
        for (QTextTable *t : doc.tables(part))
            for (int r = 0; r < t->rows(); ++r)
                for (int c = 0; c < t->columns(); ++c) {
                    const QTextTableCell cell = t->cellAt(r, c);
                    if (cell.row() == r && cell.column() == c)
                        doc.scanItems(TItemList{part, t, r, c}, visit);
                }
        // The changes are applied before the copies below, because addTextStyle copies style 0 as
        // read from the document after these changes.
        changes.apply();
        // In table fields' cells, later runs of style 0 get a copy of their own.
        std::vector<TDocItem> later;
        for (QTextTable *t : doc.tables(part)) {
            if (doc.tableInfo(t).tag.isEmpty())
                continue;
            for (int r = 0; r < t->rows(); ++r)
                for (int c = 0; c < t->columns(); ++c) {
                    const QTextTableCell cell = t->cellAt(r, c);
                    if (cell.row() != r || cell.column() != c)
                        continue;
                    // In each cell of a tagged table, the first text item of style 0 keeps it and
                    // later ones are collected.
                    bool first = true;
                    for (const TDocItem &item : doc.items(TItemList{part, t, r, c})) {
                        if (item.kind != TItemKind::Text || item.styleNo != 0)
                            continue;
                        if (!first)
                            later.push_back(item);
                        first = false;
                    }
                }
        }
        if (later.empty())
            continue;
        TDocEditGroup group(doc, part);
        for (const TDocItem &item : later)
            doc.setItemStyle(item, doc.addTextStyle(part, doc.textStyles(part)[0]));
    }
}

void CancelProtect(TQelDocument &doc)
{
    changeEveryStyle(doc, [](TTextStyle &s) {
        // Marker styles are always rebuilt and reported, and StyleChanges drops them when nothing
        // actually differs.
        if (s.isMarker()) {
            s = markerStyleKeepingSize(s);
            return true;
        }
        // A non-marker style is reported only when it had protection to clear.
        const bool protectedStyle = s.protection != tpNone;
        s.protection = tpNone;
        return protectedStyle;
    });
}

void InitTextFieldFlag(TQelDocument &doc, const std::function<int(const QString &)> &markerType)
{
    for (TDocPartKind part : QelDocParts) {
        std::vector<TTextFieldInfo> fields;
        for (TTextFieldInfo &f : ListFieldObject(doc, PartRange(part)))
            if (f.FieldType == rvftText)
                fields.push_back(std::move(f));
        if (fields.empty())
            continue;
        StyleChanges changes(doc, part);
        std::set<int> used;
        std::vector<std::pair<TDocItem, int>> restyle;
        for (const TTextFieldInfo &f : fields) {
            // This starts from the opening marker's style, or style 0 when that number is out of
            // range.
            int n = f.Item.styleNo;
            if (!changes.valid(n))
                n = 0;
            TTextStyle style = markerStyleKeepingSize(doc.textStyles(part)[n]);
            // An empty markerType, or any answer other than 2, gives silver.
            style.color = markerType && markerType(f.TagName) == 2 ? QelDocColor : clSilver;
            // The first field on a style number changes that style in place, and a later field
            // sharing it gets a newly added style at once. Two fields on style 5 end up on 5 and
            // on a new number.
            if (used.count(n)) {
                n = doc.addTextStyle(part, style);
            } else {
                changes.at(n) = style;
            }
            used.insert(n);
            // Both markers are restyled when they are not already on the chosen number.
            if (f.Item.styleNo != n)
                restyle.emplace_back(f.Item, n);
            if (f.EndItem.styleNo != n)
                restyle.emplace_back(f.EndItem, n);
        }
        changes.apply();
        if (restyle.empty())
            continue;
        std::optional<TDocLayoutPause> pause;
        // Layout is paused only for large batches. The pause is declared before the edit group, so
        // the group ends before layout resumes.
        if (restyle.size() > QelBulkRunChanges)
            pause.emplace(doc.document(part));
        TDocEditGroup group(doc, part);
        for (const auto &[item, n] : restyle)
            doc.setItemStyle(item, n);
    }
}

// All names from one renamer count from this construction time.
TFieldRenamer::TFieldRenamer() : m_start(Now()) {}

QString TFieldRenamer::operator()(const QString &name)
{
    // Each call adds one more millisecond. A start of 10:15:30.250 gives "X_101530250", then
    // "X_101530251".
    return name + QLatin1Char('_') +
           FormatDateTime(QStringLiteral("hhnnsszzz"), IncMilliSecond(m_start, m_count++));
}

void CheckSameName(TQelDocument &doc)
{
    // The listing covers all three parts.
    const std::vector<TTextFieldInfo> fields = ListFieldObject(doc);
    QSet<QString> seen;
    TFieldRenamer newName;
    for (const TTextFieldInfo &f : fields) {
        if (f.FieldType != rvftTable)
            continue;
        QString name = f.TagName;
        // Names are kept lowercased, so duplicates are found regardless of case. A renamed table's
        // new name is recorded too.
        if (seen.contains(name.toLower())) {
            name = newName(name);
            TTableInfo info = doc.tableInfo(f.Item.table);
            info.tag = name;
            doc.setTableInfo(f.Item.table, info);
        }
        seen.insert(name.toLower());
    }
    // Controls are checked after every table, so on a clash it is the control that is renamed,
    // never the table.
    for (const TTextFieldInfo &f : fields) {
        if (f.FieldType != rvftControl)
            continue;
        QString name = f.TagName;
        const TControlKind kind = ControlKindOf(f.CtrlName);
        // Formula and picture names are only recorded, and only check boxes and radio buttons are
        // renamed.
        if (seen.contains(name.toLower()) &&
            (kind == TControlKind::CheckBox || kind == TControlKind::Radio)) {
            name = newName(name);
            // The control keeps its first character in front of the new name.
            doc.setControlName(f.Item, f.CtrlName.left(1) + name);
        }
        seen.insert(name.toLower());
    }
}

void UnprotectAllStyles(TQelDocument &doc)
{
    changeEveryStyle(doc, [](TTextStyle &s) {
        // A style is reported only when it had protection to clear.
        const bool protectedStyle = s.protection != tpNone;
        s.protection = tpNone;
        return protectedStyle;
    });
}

void InitAllTextFont(TQelDocument &doc)
{
    changeEveryStyle(doc, [](TTextStyle &s) {
        // Marker styles are left untouched, and so are styles that already have no background and
        // the window-text colour.
        if (s.isMarker() || (s.backColor == clNone && s.color == clWindowText))
            return false;
        s.backColor = clNone;
        s.color = clWindowText;
        return true;
    });
}
