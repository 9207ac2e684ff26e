/*
 * Field operations on a TQelDocument: inserting text fields (an opening marker run, a content run
 * and a closing marker run) and one-cell table fields, renaming tags, listing fields, reading and
 * writing rich values, fitting fixed widths, fill progress, and checking one part's structure.
 * Edits are wrapped in TDocEditGroup so each operation is grouped per part. Listings walk item
 * lists recursively into the cells of untagged tables, while a tagged table counts as a field
 * itself. CheckDocFormat works in rounds: TCheckWalk scans a part once and records the first
 * duplicate name, nesting problem and stray marker style; with autoFix one repair is applied and
 * the walk repeats.
 */
#include "modules/startup/documents/doc_field_ops.h"

#include "modules/startup/documents/doc_bitmap.h"
#include "modules/startup/documents/doc_body.h"
#include "modules/startup/documents/doc_item_params.h"
#include "modules/startup/documents/doc_rtf.h"
#include "platform/vcl/ansi_codec.h"

#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <cmath>
#include <optional>

namespace {

// A tag ending in "_[" belongs to an opening marker; the field name is the tag without those two
// characters.
bool opensTag(const QString &tag)
{
    return tag.endsWith(QLatin1String("_["));
}

bool closesTag(const QString &tag)
{
    return tag.endsWith(QLatin1String("_]"));
}

// An out-of-range number falls back to style 0, so a typingStyle of -1 reads the first style; the
// part needs at least one style.
TTextStyle styleOr0(const TQelDocument &doc, TDocPartKind part, int n)
{
    const auto &styles = doc.textStyles(part);
    return styles[n >= 0 && n < static_cast<int>(styles.size()) ? n : 0];
}

// Each own cell of a table.
template <typename Visit> void forEachCell(QTextTable *t, Visit visit)
{
    // A merged cell is returned by cellAt for every position it covers, so only its top-left
    // position visits; a 2x2 merged cell is visited once, at its own row and column.
    for (int r = 0; r < t->rows(); ++r)
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            if (cell.row() == r && cell.column() == c)
                visit(r, c);
        }
}

QTextTable *enclosingTableField(const TQelDocument &doc, const QTextCursor &cursor)
{
    // Walks outward through parent frames, so a cursor in an untagged table nested inside a table
    // field still finds that field.
    for (QTextFrame *f = cursor.currentFrame(); f; f = f->parentFrame())
        if (auto *t = qobject_cast<QTextTable *>(f); t && !doc.tableInfo(t).tag.isEmpty())
            return t;
    return nullptr;
}

}  // namespace

// --- Inserting and renaming -------------------------------------------------------------------

TDocItem InsertTextField(TQelDocument &doc, QTextCursor &cursor, const QString &name,
                         const QString &text, int typingStyle, int flagSize)
{
    // The content gets a copy of the typing style: visible, no background, and insert protection
    // added to any protection it already had.
    const TDocPartKind part = doc.partOf(cursor.document());
    TTextStyle content = styleOr0(doc, part, typingStyle);
    content.backColor = clNone;
    content.hidden = false;
    content.protection |= tpInsertProtect;
    // One group spans the three inserts, so the field is undone as a whole.
    TDocEditGroup group(doc, part);
    const int open = doc.addTextStyle(part, MarkerTextStyle(flagSize));
    const int value = doc.addTextStyle(part, content);
    const int close = doc.addTextStyle(part, MarkerTextStyle(flagSize));
    doc.insertText(cursor, QStringLiteral("["), open, name + QStringLiteral("_["));
    // The content's start is kept so the run looked up at the end is the content run, not a
    // marker.
    const int at = cursor.position();
    // Empty text becomes one space so a content run exists between the two markers.
    doc.insertText(cursor, text.isEmpty() ? QStringLiteral(" ") : text, value, name);
    doc.insertText(cursor, QStringLiteral("]"), close, name + QStringLiteral("_]"));
    return doc.runAt(part, at);
}

QTextTable *InsertTableField(TQelDocument &doc, QTextCursor &cursor, const QString &name,
                             const QString &text, int typingStyle, bool lockHeight,
                             TColor cellColor, QString *error)
{
    // A nested table field is refused before anything changes, so failure leaves the document
    // untouched.
    if (enclosingTableField(doc, cursor)) {
        if (error)
            *error = QStringLiteral("表格域不允许嵌套，插入失败！");
        return nullptr;
    }
    const TDocPartKind part = doc.partOf(cursor.document());
    TTextStyle style = styleOr0(doc, part, typingStyle);
    style.color = clWindowText;
    style.backColor = clNone;
    style.hidden = false;
    style.protection = tpNone;
    // Held in an optional so the edit block can be ended early when the height must be locked.
    std::optional<TDocEditGroup> group;
    group.emplace(doc, part);
    const int styleNo = doc.addTextStyle(part, style);
    QTextTable *t = doc.insertTable(cursor, 1, 1);
    TTableInfo info = doc.tableInfo(t);
    info.tag = name;
    doc.setTableInfo(t, info);
    TCellInfo cell = doc.cellInfo(t, 0, 0);
    cell.color = cellColor;
    cell.vAlign = TCellVAlign::Middle; // the row is vertically centred
    doc.setCellInfo(t, 0, 0, cell);
    QTextCursor in = t->cellAt(0, 0).firstCursorPosition();
    QString value = text;
    // Turns CR LF into LF so a Windows line break becomes one paragraph break.
    value.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // With no text, only the cursor's format is set, so text typed into the empty cell later takes
    // the style.
    if (value.isEmpty())
        TQelDocument::setEmptyRunFormat(in, doc.runFormat(part, styleNo));
    else
        doc.insertText(in, value, styleNo);
    // Leaves the caller's cursor just after the table.
    cursor.setPosition(t->lastPosition() + 1);
    if (!lockHeight) {
        CheckSameName(doc);
        return t;
    }
    // Ending the group lets the layout run, so cellRect below measures the real cell.
    group.reset();
    // The height needs the layout, which waits for the edit block to end; the lock joins it.
    const int height = qRound(doc.cellRect(t, 0, 0).height());
    // Joining the previous edit block puts the hint change into the same undo step as the
    // insertion.
    QTextCursor join(cursor.document());
    join.joinPreviousEditBlock();
    cell = doc.cellInfo(t, 0, 0);
    // The height is rounded to whole pixels, e.g. 23.6 becomes "LockHeight" 24.
    cell.hint = SetHintLine(cell.hint, QStringLiteral("LockHeight"), QString::number(height));
    doc.setCellInfo(t, 0, 0, cell);
    CheckSameName(doc);
    join.endEditBlock();
    return t;
}

int ChangeFieldTag(TQelDocument &doc, const QString &from, const QString &to)
{
    // Names match ignoring case, so renaming "Name" also renames tables tagged "name".
    auto same = [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    int changed = 0;
    for (TDocPartKind part : {TDocPartKind::Body, TDocPartKind::Footer, TDocPartKind::Header}) {
        std::vector<std::pair<TDocItem, QString>> tags;
        // Matches are collected first and applied afterwards, so the walk sees each part
        // unchanged.
        doc.forEachItem(part, [&](const TDocItem &item, int, int) {
            if (item.kind == TItemKind::Table && same(item.tag, from))
                tags.emplace_back(item, to);
            else if (item.kind == TItemKind::Text && IsMarkerStyle(doc, part, item.styleNo)) {
                if (same(item.tag, from))
                    tags.emplace_back(item, to);
                else if (same(item.tag, from + QStringLiteral("_[")))
                    tags.emplace_back(item, to + QStringLiteral("_["));
                else if (same(item.tag, from + QStringLiteral("_]")))
                    tags.emplace_back(item, to + QStringLiteral("_]"));
            }
            return true;
        });
        // A part with no match opens no edit group.
        if (tags.empty())
            continue;
        TDocEditGroup group(doc, part);
        for (const auto &[item, tag] : tags) {
            if (item.kind == TItemKind::Table) {
                TTableInfo info = doc.tableInfo(item.table);
                info.tag = tag;
                doc.setTableInfo(item.table, info);
            } else {
                doc.setItemTag(item, tag);
            }
        }
        // Counts items, so a text field adds 2 (its two markers) and a table field adds 1.
        changed += static_cast<int>(tags.size());
    }
    return changed;
}

// --- Listings -----------------------------------------------------------------------------------

namespace {

void listTextFields(const TQelDocument &doc, const TItemList &list,
                    std::vector<TTextFieldInfo> &out)
{
    const QVector<TDocItem> items = doc.items(list);
    // Index of the latest opening marker, or -1. A second opening marker replaces the first:
    // "a_[", "b_[", "b_]" lists only b.
    int open = -1;
    for (int i = 0; i < items.size(); ++i) {
        const TDocItem &item = items[i];
        // Tables and controls break any open field; untagged tables are entered cell by cell, and
        // table fields are skipped.
        if (item.kind == TItemKind::Table || item.kind == TItemKind::Control) {
            open = -1;
            if (item.kind == TItemKind::Table && item.tag.isEmpty())
                forEachCell(item.table, [&](int r, int c) {
                    listTextFields(doc, TItemList{list.part, item.table, r, c}, out);
                });
        } else if (item.kind == TItemKind::Text && opensTag(item.tag)) {
            open = i;
        } else if (item.kind == TItemKind::Text && closesTag(item.tag)) {
            // A closing marker makes a field only with the pending opening marker of the same
            // name, ignoring case; otherwise it is dropped.
            if (open >= 0 &&
                items[open].tag.chopped(2).compare(item.tag.chopped(2), Qt::CaseInsensitive) == 0) {
                TTextFieldInfo f;
                f.FieldType = rvftText;
                f.TagName = items[open].tag.chopped(2);
                f.RVData = list;
                f.Item = items[open];
                f.EndItem = item;
                f.CurrItemNo = f.BeginItemNo = open;
                f.EndItemNo = i;
                // The fixed width is read from the opening marker's hint.
                f.FixedChars = HintFixedChars(items[open].hint);
                out.push_back(std::move(f));
            }
            open = -1;
        }
    }
}

}  // namespace

std::vector<TTextFieldInfo> ListTextField(const TQelDocument &doc, TRVRange range)
{
    std::vector<TTextFieldInfo> out;
    // Each part chosen by the range is listed from its top-level item list.
    for (TDocPartKind part : RangeParts(range))
        listTextFields(doc, TItemList{part}, out);
    return out;
}

QVector<QTextTable *> ListTableField(const TQelDocument &doc, TRVRange range, bool onlyField)
{
    QVector<QTextTable *> out;
    for (TDocPartKind part : RangeParts(range))
        for (QTextTable *t : doc.tables(part))
            if (!onlyField || !doc.tableInfo(t).tag.isEmpty())
                out.append(t);
    return out;
}

std::vector<TTextFieldInfo> ListControl(const TQelDocument &doc, TRVRange range)
{
    std::vector<TTextFieldInfo> out;
    for (TDocPartKind part : RangeParts(range))
        doc.forEachItem(part, [&](const TDocItem &item, int number, int) {
            if (IsPanelControl(item)) {
                TTextFieldInfo f;
                f.FieldType = rvftControl;
                // TagName drops the name's first character, and CtrlName keeps the full name.
                f.TagName = item.name.mid(1);
                f.CtrlName = item.name;
                f.RVData = item.list;
                f.Item = f.EndItem = item;
                // The item number from the part walk serves as begin, current and end index.
                f.CurrItemNo = f.BeginItemNo = f.EndItemNo = number;
                out.push_back(std::move(f));
            }
            return true;
        });
    return out;
}

QStringList ListFieldTag(const TQelDocument &doc, TRVRange range)
{
    QStringList out;
    // One key per field of ListFieldObject, in its order.
    for (const TTextFieldInfo &f : ListFieldObject(doc, range))
        out << FieldKey(f.FieldType, f.TagName);
    return out;
}

QStringList GetTableFieldList(const TQelDocument &doc, const TItemList &list)
{
    QStringList out;
    // Only the list's own items; tables nested in cells are not entered.
    for (const TDocItem &item : doc.items(list))
        if (item.kind == TItemKind::Table && !item.tag.isEmpty())
            out << item.tag;
    return out;
}

bool HasTextField(const TQelDocument &doc)
{
    bool found = false;
    // Once a tag is found, the remaining parts are skipped.
    for (TDocPartKind part : QelDocParts)
        if (!found)
            doc.forEachItem(part, [&](const TDocItem &item, int, int) {
                // Any tagged text run counts, markers included.
                found = item.kind == TItemKind::Text && !item.tag.isEmpty();
                return !found;
            });
    return found;
}

// --- Rich values ------------------------------------------------------------------------------

namespace {

// Where a text or table field's content lies: its item list and [from, to).
bool contentRange(const TQelDocument &doc, const TTextFieldInfo &field, TItemList &list,
                  int &from, int &to)
{
    // For a text field, the content runs from the end of the opening marker to the start of the
    // closing one, so an empty field gives from == to, and to < from fails.
    list = field.RVData;
    if (field.FieldType == rvftText) {
        from = field.Item.position + field.Item.length;
        to = field.EndItem.position;
        return to >= from;
    }
    // Controls and other kinds have no content range, and callers fall back to plain text.
    if (field.FieldType != rvftTable || !field.Item.table)
        return false;
    const QTextTableCell cell = field.Item.table->cellAt(0, 0);
    // A table field's content is cell (0,0), addressed as that cell's item list.
    list = TItemList{doc.partOf(field.Item.table->document()), field.Item.table, 0, 0};
    from = cell.firstPosition();
    to = cell.lastPosition();
    return cell.isValid();
}

// A fragment, or RTF as a fragment.
bool parseRich(const QByteArray &data, TBodyTree &tree)
{
    // The budget bounds the pixels that images in the fragment may load.
    qint64 budget = QelMaxLoadPixels;
    if (ParseFragment(data, tree, budget, nullptr))
        return true;
    // RTF is tried only when the trimmed bytes begin with "{\rtf".
    return data.trimmed().startsWith("{\\rtf") && ParseRtf(data, tree, nullptr, nullptr);
}

}  // namespace

QByteArray FieldData(const TQelDocument &doc, const TTextFieldInfo &field)
{
    TItemList list;
    int from = 0, to = 0;
    // Fields without a content range, such as controls, answer their text as UTF-8.
    if (!contentRange(doc, field, list, from, to))
        return FieldText(doc, field).toUtf8();
    return WriteFragment(doc, list, from, to);
}

bool SetFieldData(TQelDocument &doc, const TTextFieldInfo &field, const QByteArray &data)
{
    TBodyTree tree;
    // Bytes that are neither a fragment nor RTF are decoded as ANSI and set as plain text.
    if (!parseRich(data, tree))
        return SetFieldText(doc, field, qel::ansi::decode(data));
    TItemList list;
    int from = 0, to = 0;
    if (!contentRange(doc, field, list, from, to))
        return false;
    // Clearing and inserting share one group, so they form a single undo step.
    TDocEditGroup group(doc, list.part);
    // The content is cleared first; from still marks its start, since clearing only removes what
    // follows it.
    if (!SetFieldText(doc, field, QString()))
        return false;
    QTextCursor c(doc.document(list.part));
    c.setPosition(from);
    InsertFragment(doc, c, tree);
    // Refilling a table field's cell can change its size, so the table's locks are applied again.
    if (field.FieldType == rvftTable)
        doc.applyTableLocks(field.Item.table);
    return true;
}

QString PlainValue(const QByteArray &data)
{
    TBodyTree tree;
    if (!parseRich(data, tree))
        return qel::ansi::decode(data);
    // The fragment is rendered into a throwaway document to read its plain text.
    TQelDocument scratch;
    QTextCursor c(scratch.document(TDocPartKind::Body));
    InsertFragment(scratch, c, tree);
    QString text = scratch.document(TDocPartKind::Body)->toPlainText();
    // Images and other objects leave U+FFFC in the text, and these are removed.
    text.remove(QChar::ObjectReplacementCharacter);
    // Paragraph breaks become CR LF, e.g. "a\nb" gives "a\r\nb".
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

namespace {
void collectTableFields(const TQelDocument &doc, const TItemList &list, QVector<QTextTable *> &out)
{
    for (const TDocItem &item : doc.items(list)) {
        if (item.kind != TItemKind::Table)
            continue;
        // A table field is collected and not entered; an untagged table is searched cell by cell.
        if (!item.tag.isEmpty())
            out.append(item.table);
        else
            forEachCell(item.table, [&](int r, int c) {
                collectTableFields(doc, TItemList{list.part, item.table, r, c}, out);
            });
    }
}
}  // namespace

void ClearTableFieldText(TQelDocument &doc, const TItemList &list)
{
    // Tables, unlike item snapshots, stay valid while cells before them change.
    QVector<QTextTable *> tables;
    collectTableFields(doc, list, tables);
    TDocEditGroup group(doc, list.part);
    // Each field's info is rebuilt from the live table, so earlier clears do not leave stale
    // positions.
    for (QTextTable *t : tables) {
        TTextFieldInfo f;
        f.FieldType = rvftTable;
        f.Item = f.EndItem = TableItem(doc, t);
        f.RVData = f.Item.list;
        SetFieldText(doc, f, QString());
    }
}

// --- Fixed width ----------------------------------------------------------------------------

int FieldWidth(const TQelDocument &doc, const TTextFieldInfo &field, bool isSet, int space)
{
    // space is passed on to HintFixedChars.
    if (isSet)
        return HintFixedChars(field.Item.hint, space);
    // Counts ANSI bytes, not characters, so a character encoded in two bytes counts as two.
    return static_cast<int>(qel::ansi::encodedLength(FieldText(doc, field), nullptr));
}

void SetFieldWidth(TQelDocument &doc, const TTextFieldInfo &field, int width)
{
    // A negative width takes the field's current length.
    if (width < 0)
        width = FieldWidth(doc, field, false);
    // The lines live in the plain hint, or in "kivHint" once the marker carries parameters.
    QString lines =
        SetHintLine(KivHint(field.Item.hint), QStringLiteral("FixedChars"), QString::number(width));
    // MinWidth is set to an empty value next to the fixed width.
    lines = SetHintLine(lines, QStringLiteral("MinWidth"), QString());
    // A JSON hint keeps its other parameters, with the lines stored under "kivHint"; otherwise the
    // lines replace the hint.
    doc.setItemHint(field.Item,
                    IsJsonHint(field.Item.hint)
                        ? HintWithPara(field.Item.hint, QStringLiteral("kivHint"), lines, false)
                        : lines);
}

bool FitFieldWidth(TQelDocument &doc, const TTextFieldInfo &field)
{
    // Only text fields have a fixed width; 0 or less means none, and the call does nothing.
    const int width = field.FieldType == rvftText ? FieldWidth(doc, field, true) : 0;
    if (width <= 0)
        return false;
    const TDocPartKind part = field.RVData.part;
    // The markers are read again at the stored positions; a different tag means the field has
    // moved or is gone.
    const TDocItem open = doc.runAt(part, field.Item.position);
    const TDocItem close = doc.runAt(part, field.EndItem.position);
    if (open.tag != field.Item.tag || close.tag != field.EndItem.tag)
        return false;
    QTextDocument *d = doc.document(part);
    const int from = open.position + open.length;
    // The closing marker's position as the content changes.
    int end = close.position;  // the closing marker's position as the content changes
    // Measures with the live markers and the current end, not the snapshot's.
    auto length = [&] {
        TTextFieldInfo now = field;
        now.Item = open;
        now.EndItem.position = end;
        return FieldWidth(doc, now, false);
    };
    auto pad = [&] {
        const int missing = width - length();
        if (missing <= 0)
            return;
        QTextCursor c(d);
        c.setPosition(end);
        // Padding copies the format of the last content character; with empty content it uses the
        // plain typing style, tagged with the field name.
        const QTextCharFormat format =
            end > from ? c.charFormat()
                       : doc.runFormat(part, PlainTypingStyle(doc, part, open.styleNo), field.TagName);
        c.insertText(QString(missing, QLatin1Char(' ')), format);
        end += missing;
    };
    TDocEditGroup group(doc, part);
    // Short content is padded first; long content is left for the loop.
    pad();
    // Deletes the last content character until the length fits, 80 at most. Deleting a two-byte
    // character can drop below the width, e.g. width 5 and 6 bytes: removing it leaves 4, and the
    // second pad adds one space.
    for (int deleted = 0; deleted < 80 && end > from && length() > width; ++deleted) {
        QTextCursor c(d);
        c.setPosition(end);
        c.deletePreviousChar();
        end = c.position();
    }
    pad();
    return true;
}

// --- Fill progress ------------------------------------------------------------------------------

int GetFieldProcess(const TQelDocument &doc, int &requireCount, int &fillCount,
                    const std::function<void(const TTextFieldInfo &, bool &)> &required)
{
    requireCount = fillCount = 0;
    for (const TTextFieldInfo &f : ListFieldObject(doc)) {
        // Every kind except rvftOther starts as required; the callback may change that.
        bool need = f.FieldType != rvftOther;
        if (required)
            required(f, need);
        if (!need)
            continue;
        ++requireCount;
        // Required fields that are neither text nor table always count as filled.
        if ((f.FieldType != rvftText && f.FieldType != rvftTable) || !FieldText(doc, f).isEmpty())
            ++fillCount;
    }
    if (requireCount == 0)
        return 100;
    // nearbyint in the default rounding mode sends halves to even: 1 of 8 gives 12.5, which
    // becomes 12; 3 of 8 gives 37.5, which becomes 38.
    return static_cast<int>(std::nearbyint(fillCount * 100.0 / requireCount));
}

// --- Checks -------------------------------------------------------------------------------------

namespace {

// A marker that no longer marks: untagged, in a plain black copy of its style.
void stripMarker(TQelDocument &doc, const TDocItem &item)
{
    // A copy of the marker's style is added, visible, unprotected and black, so other runs in the
    // old style are unchanged.
    TTextStyle s = styleOr0(doc, item.list.part, item.styleNo);
    s.hidden = false;
    s.protection = tpNone;
    s.color = clBlack;
    TDocEditGroup group(doc, item.list.part);
    doc.setItemStyle(item, doc.addTextStyle(item.list.part, s));
    doc.setItemTag(item, QString());
}

// A failure code, its message, and the repair run under autoFix.
struct Problem {
    int code = 0;
    QString message;
    std::function<void()> fix;
};

// One walk over a part for checks 1, 3 and 4: the first field (in listing order) whose name an
// earlier field has, the first nesting problem and the first untagged item in a marker style.
// Items are built only for what is found: long parts are mostly plain runs.
class TCheckWalk
{
public:
    TCheckWalk(TQelDocument &doc, TDocPartKind part) : m_doc(doc), m_part(part)
    {
        // The whole part is walked on construction; the results are read from the fields
        // afterwards.
        walk(TItemList{part}, nullptr);
    }
    // Only the first duplicate is kept; its index follows the same listing order as
    // ListFieldObject.
    int duplicate = -1;  // its index in ListFieldObject of the part
    QString duplicateName;
    // The first nesting problem in walk order.
    std::optional<Problem> structure;
    // The first untagged item in a marker style.
    std::optional<Problem> marker;

private:
    // inside: while walking a table field's cells, fields there set it and are not listed,
    // and nesting is not followed.
    void walk(const TItemList &list, bool *inside)
    {
        // listOpen follows the listing's pairing of markers, and structOpen holds the position of
        // an opening marker not yet closed, for the nesting check.
        std::optional<QString> listOpen;     // the text field being listed
        std::optional<int> structOpen;  // where the nesting check's opening marker is
        m_doc.scanItems(list, [&](const TItemRef &ref) {
            // Counts every item in walk order across nested cells; the stray-style message shows
            // this number.
            const int number = m_number++;
            if (ref.kind == TItemKind::Table) {
                table(ref.table, inside, listOpen, structOpen);
            } else if (ref.kind == TItemKind::Control) {
                const QString name = ref.format->stringProperty(qeldoc::ObjectName);
                const TControlKind k = ControlKindOf(name);
                // Only these four control kinds are fields; any other control is passed over and
                // leaves listOpen as it was.
                if (k == TControlKind::CheckBox || k == TControlKind::Radio ||
                    k == TControlKind::Formula || k == TControlKind::Picture) {
                    listOpen.reset();
                    field(name.mid(1), inside);
                }
            } else if (ref.kind == TItemKind::Text) {
                switch (runClass(ref)) {
                case Unknown:
                case Plain: break;
                case UntaggedMarker: untaggedRun(list, ref, number); break;
                case Tagged:
                    marked(ref, ref.format->stringProperty(qeldoc::Tag), inside, listOpen,
                           structOpen);
                    break;
                }
            }
            return true;
        });
    }

    void table(QTextTable *t, bool *inside, std::optional<QString> &listOpen,
               std::optional<int> &structOpen)
    {
        // The tag is read from the table's format.
        const QString tag = t->format().stringProperty(qeldoc::Tag);
        auto cells = [&](bool *flag) {
            forEachCell(t, [&](int r, int c) { walk(TItemList{m_part, t, r, c}, flag); });
        };
        // Untagged tables are searched with the same inside flag as their container.
        if (tag.isEmpty()) {
            cells(inside);
            return;
        }
        // A table field ends any pending text field and counts as a field itself.
        listOpen.reset();
        field(tag, inside);
        // Within a table field, deeper fields only raise the flag.
        if (inside) {
            cells(inside);
            return;
        }
        // A table field inside an open text field: the repair strips the text field's opening
        // marker.
        if (structOpen)
            note(-4, QStringLiteral("文本域内嵌套表格域：") + tag, stripAt(*structOpen));
        // held becomes true when any field lies in the cells, and the repair then clears cell
        // (0,0).
        bool held = false;
        cells(&held);
        if (held)
            note(-4, QStringLiteral("表格域内嵌套其他域：") + tag, [&doc = m_doc, t] {
                const QTextTableCell cell = t->cellAt(0, 0);
                TDocEditGroup group(doc, doc.partOf(t->document()));
                QTextCursor c = cell.firstCursorPosition();
                c.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                c.removeSelectedText();
            });
    }

    enum RunClass : signed char { Unknown = -1, Plain, UntaggedMarker, Tagged };
    // Runs of one format are alike: each format is classed once.
    RunClass runClass(const TItemRef &ref)
    {
        // A tag outranks the style: a tagged run in a marker style is Tagged.
        auto compute = [&] {
            if (!ref.format->stringProperty(qeldoc::Tag).isEmpty())
                return Tagged;
            return IsMarkerStyle(m_doc, m_part, ref.format->intProperty(qeldoc::StyleNo))
                       ? UntaggedMarker
                       : Plain;
        };
        // Runs without a format index are classed each time, without the cache.
        if (ref.formatIndex < 0)
            return compute();
        // The cache grows on demand, with new entries Unknown.
        if (ref.formatIndex >= static_cast<int>(m_classes.size()))
            m_classes.resize(ref.formatIndex + 1, Unknown);
        RunClass &c = m_classes[ref.formatIndex];
        if (c == Unknown)
            c = compute();
        return c;
    }

    void marked(const TItemRef &ref, const QString &tag, bool *inside,
                std::optional<QString> &listOpen, std::optional<int> &structOpen)
    {
        // An opening marker always feeds the listing; nesting is checked only outside table
        // fields.
        if (opensTag(tag)) {
            listOpen = tag.chopped(2);
            if (inside)
                return;
            // An opening marker while another is open: the repair strips the earlier one.
            if (structOpen)
                note(-4, QStringLiteral("文本域嵌套：") + tag, stripAt(*structOpen));
            structOpen = ref.position;
        } else if (closesTag(tag)) {
            // A closing marker lists the field only when it matches the pending name, ignoring
            // case.
            if (listOpen && listOpen->compare(tag.chopped(2), Qt::CaseInsensitive) == 0)
                field(*listOpen, inside);
            listOpen.reset();
            if (inside)
                return;
            // A closing marker without an opening marker: the repair strips the closing marker
            // itself.
            if (!structOpen)
                note(-4, QStringLiteral("文本域缺少起始标志：") + tag, stripAt(ref.position));
            structOpen.reset();
        }
    }

    void untaggedRun(const TItemList &list, const TItemRef &ref, int number)
    {
        // Only the first stray style is recorded.
        if (marker)
            return;
        marker = Problem{-4, QStringLiteral("错误的风格（非文本域隐藏风格）：%1").arg(number),
                         [&doc = m_doc, item = m_doc.makeItem(list, ref)] {
                             TTextStyle s = styleOr0(doc, item.list.part, item.styleNo);
                             // No longer a marker: its protection would fail check 2.
                             s.hidden = false;
                             s.protection = tpNone;
                             // Silver text becomes the window-text colour; other colours are kept.
                             if (s.color == clSilver)
                                 s.color = clWindowText;
                             TDocEditGroup group(doc, item.list.part);
                             doc.setItemStyle(item, doc.addTextStyle(item.list.part, s));
                         }};
    }

    void field(const QString &name, bool *inside)
    {
        // Fields inside a table field are neither listed nor counted.
        if (inside) {
            *inside = true;
            return;
        }
        const int k = m_listed++;
        // Names compare in lower case, so "Name" and "name" are duplicates.
        const QString key = name.toLower();
        if (duplicate < 0 && m_seen.contains(key)) {
            duplicate = k;
            duplicateName = name;
        }
        m_seen.insert(key);
    }

    // Strips the marker at a position of the part when the repair runs.
    std::function<void()> stripAt(int position)
    {
        // The run is looked up again at repair time, when the repair runs.
        return [&doc = m_doc, part = m_part, position] {
            stripMarker(doc, doc.runAt(part, position));
        };
    }

    void note(int code, const QString &message, std::function<void()> fix)
    {
        // Keeps the first structure problem only.
        if (!structure)
            structure = Problem{code, message, std::move(fix)};
    }

    TQelDocument &m_doc;
    TDocPartKind m_part;
    int m_number = 0;
    int m_listed = 0;
    QSet<QString> m_seen;
    // Class of each format, indexed by format index.
    std::vector<RunClass> m_classes;
};

// The later of two fields of one name takes a new one.
void renameField(TQelDocument &doc, const TTextFieldInfo &f, const QString &name)
{
    // Both markers are retagged with the new name.
    if (f.FieldType == rvftText) {
        TDocEditGroup group(doc, f.RVData.part);
        doc.setItemTag(f.Item, name + QStringLiteral("_["));
        doc.setItemTag(f.EndItem, name + QStringLiteral("_]"));
    } else if (f.FieldType == rvftTable) {
        TTableInfo info = doc.tableInfo(f.Item.table);
        info.tag = name;
        doc.setTableInfo(f.Item.table, info);
    } else {
        // The item's name is what the field is read from.
        doc.setControlName(f.Item, f.CtrlName.left(1) + name);
    }
}

int failed(QString *error, const Problem &p)
{
    // Answers the problem's code, with its message in error when given.
    if (error)
        *error = p.message;
    return p.code;
}

}  // namespace

int CheckDocFormat(TQelDocument &doc, TDocPartKind part, bool autoFix, QString *error)
{
    // Every repair removes a problem for good; the bound only guards against a loop.
    constexpr int MaxRepairs = 1000000;
    // 1. Names shared by two fields: the later one is renamed.
    TFieldRenamer newName;
    // Kept outside the loop so stage 3 can reuse the last walk when nothing was repaired.
    std::optional<TCheckWalk> walk;
    for (int round = 0; round < MaxRepairs; ++round) {
        // Each round walks the part again, because a rename changes what is a duplicate.
        walk.emplace(doc, part);
        if (walk->duplicate < 0)
            break;
        if (!autoFix)
            return failed(error, Problem{-1, QStringLiteral("域名重名：") + walk->duplicateName, {}});
        // walk->duplicate indexes the part's ListFieldObject list, in the same order the walk
        // counts fields.
        const TTextFieldInfo f = ListFieldObject(doc, PartRange(part))[walk->duplicate];
        renameField(doc, f, newName(f.TagName));
    }

    // 2. Text styles.
    const auto &styles = doc.textStyles(part);
    // Changes are collected and applied in one setTextStyles call at the end.
    std::vector<std::pair<int, TTextStyle>> fixed;
    for (size_t n = 0; n < styles.size(); ++n) {
        TTextStyle s = styles[n];
        // Unicode is checked first, so a style that is both non-Unicode and delete-protected
        // reports -3.
        if (!s.unicode) {
            if (!autoFix)
                return failed(error, Problem{-3, QStringLiteral("错误的非Unicode风格：%1").arg(n), {}});
            s.unicode = true;
        }
        // Marker styles may stay protected; under autoFix they are rebuilt from their size.
        if (s.isMarker()) {
            if (autoFix)
                s = MarkerTextStyle(s.size);
        } else if (s.protection & tpDeleteProtect) {
            if (!autoFix)
                return failed(error, Problem{-2, QStringLiteral("错误的保护风格：%1").arg(n), {}});
            s.protection = tpNone;
        }
        // Only styles that actually changed are written.
        if (!(s == styles[n]))
            fixed.emplace_back(static_cast<int>(n), s);
    }
    if (!fixed.empty())
        doc.setTextStyles(part, fixed);

    // 3. Markers and table fields nest properly; 4. marker styles only on markers.
    for (int round = 0; round < MaxRepairs; ++round) {
        // Without autoFix nothing has changed since stage 1, so round 0 reuses its walk; with
        // autoFix, stage 2 may have changed which styles are markers, so the part is walked again.
        if (round > 0 || autoFix)
            walk.emplace(doc, part);
        // Structure problems are repaired before stray marker styles.
        std::optional<Problem> &p = walk->structure ? walk->structure : walk->marker;
        if (!p)
            return 0;
        if (!autoFix)
            return failed(error, *p);
        // One repair per round; the next round's walk finds whatever remains.
        p->fix();
    }
    return 0;
}

int CheckDocFormat(TQelDocument &doc, bool autoFix, QString *error)
{
    // Parts are checked in QelDocParts order, and the first non-zero result stops the check.
    for (TDocPartKind part : QelDocParts)
        if (const int result = CheckDocFormat(doc, part, autoFix, error))
            return result;
    return 0;
}
