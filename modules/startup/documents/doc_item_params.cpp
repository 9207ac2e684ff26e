/*
 * Reads and rewrites parameters kept in item and table hints, and carries out the editor's table
 * edits on a TQelDocument. Every hint change goes through a JSON object: a plain hint is wrapped
 * under kivHint, editor parameters sit in a nested Richview object, and the result is written back
 * as compact JSON with setItemHint or setTableInfo. Table functions check the table and indices
 * first. Where they change several things they open a TDocEditGroup for the part. Field-wide
 * functions walk ListFieldObject(doc, 0) and apply the per-item hint functions to each field.
 */
#include "modules/startup/documents/doc_item_params.h"

#include "modules/startup/documents/doc_fields.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextDocumentFragment>
#include <QTextTable>

#include <algorithm>
#include <limits>

namespace {

const QString kivHintKey = QStringLiteral("kivHint");
const QString sysKey = QStringLiteral("Richview");
// This key lives under the Richview object, so it is always read and written with sysPara true.
const QString recordKey = QStringLiteral("_RecordTable");

// The hint as an object: a plain hint becomes {"kivHint": hint}; a JSON hint that does not
// parse as an object counts as empty.
QJsonObject hintObject(const QString &hint)
{
    if (hint.isEmpty())
        return {};
    // A plain hint is kept as the kivHint member so that adding parameters does not lose its text.
    if (!IsJsonHint(hint))
        return QJsonObject{{kivHintKey, hint}};
    // A hint that looks like JSON but fails to parse gives an empty object, so rewriting it
    // discards its old text.
    return QJsonDocument::fromJson(hint.toUtf8()).object();
}

QString hintText(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString valueText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    // Numbers go through QString::number on a double, so 1 reads "1" and 1.5 reads "1.5"; arrays
    // and null give an empty string.
    if (v.isDouble())
        return QString::number(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isObject())
        return hintText(v.toObject());
    return {};
}

}  // namespace

bool IsJsonHint(const QString &hint)
{
    // Only the first and last characters are checked, so "{x}" counts as JSON and later parses to
    // an empty object.
    return hint.startsWith(QLatin1Char('{')) && hint.endsWith(QLatin1Char('}'));
}

QString KivHint(const QString &hint)
{
    // A plain hint is its own kivHint text; a JSON hint gives its kivHint member, empty when that
    // is absent.
    return IsJsonHint(hint) ? valueText(hintObject(hint).value(kivHintKey)) : hint;
}

QString HintPara(const QString &hint, const QString &key, bool sysPara)
{
    if (!IsJsonHint(hint))
        return {};
    const QJsonObject o = hintObject(hint);
    // With sysPara the key is looked up inside Richview; a Richview member that is not an object
    // counts as empty.
    return valueText(sysPara ? o.value(sysKey).toObject().value(key) : o.value(key));
}

QString HintWithPara(const QString &hint, const QString &key, const QString &value, bool sysPara)
{
    // The value is always stored as a JSON string, and insert replaces an existing member, so
    // HintPara afterwards returns exactly value.
    QJsonObject o = hintObject(hint);
    if (sysPara) {
        QJsonObject sys = o.value(sysKey).toObject();
        sys.insert(key, value);
        o.insert(sysKey, sys);
    } else {
        o.insert(key, value);
    }
    return hintText(o);
}

QString HintWithoutParas(const QString &hint, bool sysPara)
{
    // Without sysPara every member goes, including kivHint, leaving "{}"; with it only the
    // Richview object is removed.
    if (!sysPara)
        return QStringLiteral("{}");
    QJsonObject o = hintObject(hint);
    o.remove(sysKey);
    return hintText(o);
}

QString ConvertHintParas(TQelDocument &doc, const TDocItem &item)
{
    // Empty and already-JSON hints are not written and answer "{}" rather than their own text.
    if (item.hint.isEmpty() || IsJsonHint(item.hint))
        return QStringLiteral("{}");
    const QString converted = hintText(QJsonObject{{kivHintKey, item.hint}});
    doc.setItemHint(item, converted);
    return converted;
}

void SetHintPara(TQelDocument &doc, const TDocItem &item, const QString &key,
                 const QString &value, bool sysPara)
{
    // The old hint comes from item.hint as passed, not from the document, so a stale item
    // overwrites newer hint changes.
    doc.setItemHint(item, HintWithPara(item.hint, key, value, sysPara));
}

void ClearHintPara(TQelDocument &doc, const TDocItem &item, bool sysPara)
{
    doc.setItemHint(item, HintWithoutParas(item.hint, sysPara));
}

bool QelisRecordTable(const TQelDocument &doc, const QTextTable *table)
{
    // Only the exact text "1" marks a record table; a null table is never one.
    return table && HintPara(doc.tableInfo(table).hint, recordKey, true) == QLatin1String("1");
}

bool QelSetRecordTable(TQelDocument &doc, QTextTable *table)
{
    if (!table)
        return false;
    TTableInfo info = doc.tableInfo(table);
    info.hint = HintWithPara(info.hint, recordKey, QStringLiteral("1"), true);
    doc.setTableInfo(table, info);
    // Reading the flag back makes the result reflect what the document actually stored.
    return QelisRecordTable(doc, table);
}

int QelAppendTableRow(TQelDocument &, QTextTable *table)
{
    if (!table || table->rows() <= 0)
        return -1;
    // The row goes at the end, so its index is the new row count minus one; the document is not
    // touched.
    table->appendRows(1);
    return table->rows() - 1;
}

QString ItemStyleName(int styleNo)
{
    static const std::pair<int, const char *> names[] = {
        {0, "rvsNormal"},       {1, "rvsHeading"},      {2, "rvsSubheading"},
        {3, "rvsKeyword"},      {4, "rvsJump1"},        {5, "rvsJump2"},
        {-1, "rvsBreak"},       {-2, "rvsCheckpoint"},  {-3, "rvsPicture"},
        {-4, "rvsHotspot"},     {-5, "rvsComponent"},   {-6, "rvsBullet"},
        {-7, "rvsBack"},        {-8, "rvsVersionInfo"}, {-9, "rvsDocProperty"},
        {-10, "rvsHotPicture"}, {-11, "rvsListMarker"}, {-12, "rvsTab"},
        {-60, "rvsTable"}};
    for (const auto &[n, name] : names)
        if (n == styleNo)
            return QString::fromLatin1(name);
    // Style numbers missing from the table come back as plain decimal text.
    return QString::number(styleNo);
}

void ListItemInfo(const TQelDocument &doc, TDocPartKind part, QStringList &lines,
                  bool onlyTagItem)
{
    doc.forEachItem(part, [&](const TDocItem &item, int, int) {
        if (onlyTagItem && item.tag.isEmpty())
            return true;
        QString textStyle;
        if (item.kind == TItemKind::Text)
            textStyle = IsMarkerStyle(doc, part, item.styleNo) ? QStringLiteral("TextField")
                                                                : QStringLiteral("Normal");
        QString text = item.text;
        // CR LF pairs become commas so that each item stays on one line; a lone CR or LF is kept
        // as it is.
        text.replace(QStringLiteral("\r\n"), QStringLiteral(","));
        // The multi-argument arg substitutes every placeholder in one pass, so a "%1" inside a
        // text or hint is not replaced again.
        lines << QStringLiteral("Tag:%1,StyleNo:%2,ParaNo:%3,TextStyle:%4,Text:%5,Hint:%6")
                     .arg(item.tag, ItemStyleName(item.styleNo), QString::number(item.paraNo),
                          textStyle, text, item.hint);
        return true;
    });
}

bool QelSplitTableRow(TQelDocument &doc, QTextTable *table)
{
    if (!table || table->rows() <= 1)
        return false;
    const TDocPartKind part = doc.partOf(table->document());
    TDocEditGroup group(doc, part);
    TTableInfo source = doc.tableInfo(table);
    // The source table loses its border width, and the copies inherit that setting through each.
    source.borderWidth = 0;
    doc.setTableInfo(table, source);
    TTableInfo each = source;
    each.tag.clear();
    // Only the source table keeps the tag and hint; the copies carry the rest of its settings.
    each.hint.clear();
    const int cols = table->columns();
    // From the last row up, each row becomes a table right after the source, so that the
    // tables end in the order of the rows.
    for (int row = table->rows() - 1; row >= 1; --row) {
        QTextCursor at(table->document());
        // One position past the source table's end is where every copy is inserted.
        at.setPosition(table->lastPosition() + 1);
        QTextTable *copy = doc.insertTable(at, 1, cols);
        doc.setTableInfo(copy, each);
        for (int col = 0; col < cols; ++col) {
            const QTextTableCell from = table->cellAt(row, col);
            TCellInfo info = doc.cellInfo(table, row, col);
            // Whatever borders the cell had, its copy shows only the left, right and bottom ones.
            info.visibleBorders = cbLeft | cbRight | cbBottom;
            doc.setCellInfo(copy, 0, col, info);
            QTextCursor content(table->document());
            content.setPosition(from.firstPosition());
            content.setPosition(from.lastPosition(), QTextCursor::KeepAnchor);
            const QTextDocumentFragment fragment = content.selection();
            QTextCursor into = copy->cellAt(0, col).firstCursorPosition();
            // Empty cells are skipped, so nothing is inserted for them.
            if (!fragment.isEmpty())
                into.insertFragment(fragment);
        }
        // The row is removed only after it has been copied; rows above it keep their indices for
        // the next pass.
        table->removeRows(row, 1);
    }
    TCellInfo first = doc.cellInfo(table, 0, 0);
    // Only cell (0,0) of the remaining row gets all borders back; the other cells of row 0 keep
    // theirs.
    first.visibleBorders = cbAll;
    doc.setCellInfo(table, 0, 0, first);
    return true;
}

bool SetTableBorder(TQelDocument &doc, QTextTable *table, bool isBorder, bool cellBorder)
{
    if (!table)
        return false;
    TTableInfo info = doc.tableInfo(table);
    info.borderWidth = isBorder ? 1 : 0;
    if (cellBorder)
        info.cellBorderWidth = info.borderWidth;
    doc.setTableInfo(table, info);
    return true;
}

void SetAllTableBorder(TQelDocument &doc, const QVector<TDocPartKind> &parts, bool isBorder,
                       bool cellBorder)
{
    for (TDocPartKind part : parts) {
        TDocEditGroup group(doc, part);
        for (QTextTable *table : doc.tables(part))
            SetTableBorder(doc, table, isBorder, cellBorder);
    }
}

QVector<QTextTable *> TablesBeginningIn(const TQelDocument &doc, TDocPartKind part, int from,
                                        int to)
{
    // Listing order puts nested tables after the table around them, so one pass finds the
    // tables that begin in the range and those inside an earlier one found.
    QVector<QTextTable *> out;
    int insideUntil = -1;
    for (QTextTable *table : doc.tables(part)) {
        // start is the table's own position, one before its first cell.
        const int start = table->firstPosition() - 1;
        if ((start >= from && start < to) || start < insideUntil) {
            out.append(table);
            // insideUntil reaches past the last table taken, so tables nested in it are kept even
            // when they start outside the range. For the range [10,20), a table starting at 12 and
            // ending at 40 sets 41, so a table nested at 25 (start 24) is taken too.
            insideUntil = std::max(insideUntil, table->lastPosition() + 1);
        }
    }
    return out;
}

void LockTablesAt(TQelDocument &doc, const QVector<QTextTable *> &tables, bool lockHeight,
                  int size)
{
    const QString line = lockHeight ? QStringLiteral("LockHeight") : QStringLiteral("LockWidth");
    const QString value = QString::number(size);
    for (QTextTable *table : tables) {
        TDocEditGroup group(doc, doc.partOf(table->document()));
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // A merged cell is reported at each position it spans; only its top-left position
                // is written, so each cell changes once.
                if (cell.row() != r || cell.column() != c)
                    continue;
                TCellInfo info = doc.cellInfo(table, r, c);
                info.hint = SetHintLine(info.hint, line, value);
                doc.setCellInfo(table, r, c, info);
            }
    }
}

void LockTableSize(TQelDocument &doc, const TItemList &list, bool isLock)
{
    int from = 0;
    // Without a table the whole part is searched; with one, only the given cell's content range
    // is.
    int to = std::numeric_limits<int>::max();
    if (list.table) {
        if (list.row < 0 || list.column < 0 || list.row >= list.table->rows() ||
            list.column >= list.table->columns())
            return;
        const QTextTableCell cell = list.table->cellAt(list.row, list.column);
        from = cell.firstPosition();
        to = cell.lastPosition();
    }
    TDocEditGroup group(doc, list.part);
    for (QTextTable *table : TablesBeginningIn(doc, list.part, from, to)) {
        TTableInfo info = doc.tableInfo(table);
        // Tables already in the wanted state are not rewritten.
        if (info.sizeLocked == isLock)
            continue;
        info.sizeLocked = isLock;
        doc.setTableInfo(table, info);
    }
}

QVector<TDocItem> ListItemList(const TQelDocument &doc, TDocPartKind part)
{
    QVector<TDocItem> out;
    doc.forEachItem(part, [&](const TDocItem &item, int, int) {
        out.append(item);
        return true;
    });
    return out;
}

void SetCellDiagonal(TQelDocument &doc, QTextTable *table, int row, int column,
                     const QString &diagonal)
{
    // A cell outside the table is ignored silently.
    if (!table || row < 0 || column < 0 || row >= table->rows() || column >= table->columns())
        return;
    TCellInfo info = doc.cellInfo(table, row, column);
    info.hint = SetHintLine(info.hint, QStringLiteral("Diagonal"), diagonal);
    doc.setCellInfo(table, row, column, info);
}

void QelDeleteTableRow(TQelDocument &doc, QTextTable *table, int row)
{
    // The result is dropped, so a refused deletion goes unnoticed by the caller.
    QelDeleteTableRows(doc, table, row, 1);
}

bool QelDeleteTableRows(TQelDocument &, QTextTable *table, int first, int count)
{
    // count >= rows keeps at least one row: of a 3-row table, rows 1..2 can go, but not all three
    // from row 0.
    if (!table || first < 0 || count < 1 || first + count > table->rows() ||
        count >= table->rows())
        return false;
    table->removeRows(first, count);
    return true;
}

void SetHintParaList(TQelDocument &doc, const QString &key, const QMap<QString, QString> &paras)
{
    for (const TTextFieldInfo &f : ListFieldObject(doc, 0)) {
        // The item as it is now: an earlier field's change may have touched its format.
        const TDocItem item = f.Item.kind == TItemKind::Table
                                  ? f.Item
                                  : doc.itemAtPosition(f.Item.list.part, f.Item.position);
        // A field missing from paras still gets the key, with an empty value, and a plain hint
        // becomes JSON on the way.
        SetHintPara(doc, item, key, paras.value(f.TagName), false);
    }
}

QMap<QString, QString> GetHintParaList(const TQelDocument &doc, const QString &key)
{
    QMap<QString, QString> out;
    for (const TTextFieldInfo &f : ListFieldObject(doc, 0)) {
        // Table fields keep their hint in the table's info; other fields in the listed item's own
        // hint.
        const QString hint = f.Item.kind == TItemKind::Table ? doc.tableInfo(f.Item.table).hint
                                                             : f.Item.hint;
        const QString value = HintPara(hint, key, false);
        if (!value.isEmpty())
            out.insert(f.TagName, value);
    }
    return out;
}
