#include "modules/startup/documents/doc_field_ops.h"

#include "modules/startup/documents/doc_bitmap.h"
#include "modules/startup/documents/doc_body.h"
#include "modules/startup/documents/doc_rtf.h"
#include "platform/vcl/ansi_codec.h"

#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <cmath>
#include <optional>

namespace {

bool opensTag(const QString &tag)
{
    return tag.endsWith(QLatin1String("_["));
}

bool closesTag(const QString &tag)
{
    return tag.endsWith(QLatin1String("_]"));
}

TTextStyle styleOr0(const TQelDocument &doc, TDocPartKind part, int n)
{
    const auto &styles = doc.textStyles(part);
    return styles[n >= 0 && n < static_cast<int>(styles.size()) ? n : 0];
}

// Each own cell of a table.
template <typename Visit> void forEachCell(QTextTable *t, Visit visit)
{
    for (int r = 0; r < t->rows(); ++r)
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            if (cell.row() == r && cell.column() == c)
                visit(r, c);
        }
}

QTextTable *enclosingTableField(const TQelDocument &doc, const QTextCursor &cursor)
{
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
    const TDocPartKind part = doc.partOf(cursor.document());
    TTextStyle content = styleOr0(doc, part, typingStyle);
    content.backColor = clNone;
    content.hidden = false;
    content.protection |= tpInsertProtect;
    TDocEditGroup group(doc, part);
    const int open = doc.addTextStyle(part, MarkerTextStyle(flagSize));
    const int value = doc.addTextStyle(part, content);
    const int close = doc.addTextStyle(part, MarkerTextStyle(flagSize));
    doc.insertText(cursor, QStringLiteral("["), open, name + QStringLiteral("_["));
    const int at = cursor.position();
    doc.insertText(cursor, text.isEmpty() ? QStringLiteral(" ") : text, value, name);
    doc.insertText(cursor, QStringLiteral("]"), close, name + QStringLiteral("_]"));
    return doc.runAt(part, at);
}

QTextTable *InsertTableField(TQelDocument &doc, QTextCursor &cursor, const QString &name,
                             const QString &text, int typingStyle, bool lockHeight,
                             TColor cellColor, QString *error)
{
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
    std::optional<TDocEditGroup> group;
    group.emplace(doc, part);
    const int styleNo = doc.addTextStyle(part, style);
    QTextTable *t = doc.insertTable(cursor, 1, 1);
    TTableInfo info = doc.tableInfo(t);
    info.tag = name;
    doc.setTableInfo(t, info);
    TCellInfo cell = doc.cellInfo(t, 0, 0);
    cell.color = cellColor;
    doc.setCellInfo(t, 0, 0, cell);
    QTextCursor in = t->cellAt(0, 0).firstCursorPosition();
    QString value = text;
    value.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (value.isEmpty())
        TQelDocument::setEmptyRunFormat(in, doc.runFormat(part, styleNo));
    else
        doc.insertText(in, value, styleNo);
    cursor.setPosition(t->lastPosition() + 1);
    if (!lockHeight) {
        CheckSameName(doc);
        return t;
    }
    group.reset();
    // The height needs the layout, which waits for the edit block to end; the lock joins it.
    const int height = qRound(doc.cellRect(t, 0, 0).height());
    QTextCursor join(cursor.document());
    join.joinPreviousEditBlock();
    cell = doc.cellInfo(t, 0, 0);
    cell.hint = SetHintLine(cell.hint, QStringLiteral("LockHeight"), QString::number(height));
    doc.setCellInfo(t, 0, 0, cell);
    CheckSameName(doc);
    join.endEditBlock();
    return t;
}

int ChangeFieldTag(TQelDocument &doc, const QString &from, const QString &to)
{
    auto same = [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    int changed = 0;
    for (TDocPartKind part : {TDocPartKind::Body, TDocPartKind::Footer, TDocPartKind::Header}) {
        std::vector<std::pair<TDocItem, QString>> tags;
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
    int open = -1;
    for (int i = 0; i < items.size(); ++i) {
        const TDocItem &item = items[i];
        if (item.kind == TItemKind::Table || item.kind == TItemKind::Control) {
            open = -1;
            if (item.kind == TItemKind::Table && item.tag.isEmpty())
                forEachCell(item.table, [&](int r, int c) {
                    listTextFields(doc, TItemList{list.part, item.table, r, c}, out);
                });
        } else if (item.kind == TItemKind::Text && opensTag(item.tag)) {
            open = i;
        } else if (item.kind == TItemKind::Text && closesTag(item.tag)) {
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
                f.TagName = item.name.mid(1);
                f.CtrlName = item.name;
                f.RVData = item.list;
                f.Item = f.EndItem = item;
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
    for (const TTextFieldInfo &f : ListFieldObject(doc, range))
        out << FieldKey(f.FieldType, f.TagName);
    return out;
}

QStringList GetTableFieldList(const TQelDocument &doc, const TItemList &list)
{
    QStringList out;
    for (const TDocItem &item : doc.items(list))
        if (item.kind == TItemKind::Table && !item.tag.isEmpty())
            out << item.tag;
    return out;
}

bool HasTextField(const TQelDocument &doc)
{
    bool found = false;
    for (TDocPartKind part : QelDocParts)
        if (!found)
            doc.forEachItem(part, [&](const TDocItem &item, int, int) {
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
    list = field.RVData;
    if (field.FieldType == rvftText) {
        from = field.Item.position + field.Item.length;
        to = field.EndItem.position;
        return to >= from;
    }
    if (field.FieldType != rvftTable || !field.Item.table)
        return false;
    const QTextTableCell cell = field.Item.table->cellAt(0, 0);
    list = TItemList{doc.partOf(field.Item.table->document()), field.Item.table, 0, 0};
    from = cell.firstPosition();
    to = cell.lastPosition();
    return cell.isValid();
}

// A fragment, or RTF as a fragment.
bool parseRich(const QByteArray &data, TBodyTree &tree)
{
    qint64 budget = QelMaxLoadPixels;
    if (ParseFragment(data, tree, budget, nullptr))
        return true;
    return data.trimmed().startsWith("{\\rtf") && ParseRtf(data, tree, nullptr, nullptr);
}

}  // namespace

QByteArray FieldData(const TQelDocument &doc, const TTextFieldInfo &field)
{
    TItemList list;
    int from = 0, to = 0;
    if (!contentRange(doc, field, list, from, to))
        return FieldText(doc, field).toUtf8();
    return WriteFragment(doc, list, from, to);
}

bool SetFieldData(TQelDocument &doc, const TTextFieldInfo &field, const QByteArray &data)
{
    TBodyTree tree;
    if (!parseRich(data, tree))
        return SetFieldText(doc, field, qel::ansi::decode(data));
    TItemList list;
    int from = 0, to = 0;
    if (!contentRange(doc, field, list, from, to))
        return false;
    TDocEditGroup group(doc, list.part);
    if (!SetFieldText(doc, field, QString()))
        return false;
    QTextCursor c(doc.document(list.part));
    c.setPosition(from);
    InsertFragment(doc, c, tree);
    if (field.FieldType == rvftTable)
        doc.applyTableLocks(field.Item.table);
    return true;
}

QString PlainValue(const QByteArray &data)
{
    TBodyTree tree;
    if (!parseRich(data, tree))
        return qel::ansi::decode(data);
    TQelDocument scratch;
    QTextCursor c(scratch.document(TDocPartKind::Body));
    InsertFragment(scratch, c, tree);
    QString text = scratch.document(TDocPartKind::Body)->toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

namespace {
void collectTableFields(const TQelDocument &doc, const TItemList &list, QVector<QTextTable *> &out)
{
    for (const TDocItem &item : doc.items(list)) {
        if (item.kind != TItemKind::Table)
            continue;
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
    if (isSet)
        return HintFixedChars(field.Item.hint, space);
    return static_cast<int>(qel::ansi::encodedLength(FieldText(doc, field), nullptr));
}

void SetFieldWidth(TQelDocument &doc, const TTextFieldInfo &field, int width)
{
    if (width < 0)
        width = FieldWidth(doc, field, false);
    QString hint = SetHintLine(field.Item.hint, QStringLiteral("FixedChars"),
                               QString::number(width));
    doc.setItemHint(field.Item, SetHintLine(hint, QStringLiteral("MinWidth"), QString()));
}

bool FitFieldWidth(TQelDocument &doc, const TTextFieldInfo &field)
{
    const int width = field.FieldType == rvftText ? FieldWidth(doc, field, true) : 0;
    if (width <= 0)
        return false;
    const TDocPartKind part = field.RVData.part;
    const TDocItem open = doc.runAt(part, field.Item.position);
    const TDocItem close = doc.runAt(part, field.EndItem.position);
    if (open.tag != field.Item.tag || close.tag != field.EndItem.tag)
        return false;
    QTextDocument *d = doc.document(part);
    const int from = open.position + open.length;
    int end = close.position;  // the closing marker's position as the content changes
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
        const QTextCharFormat format =
            end > from ? c.charFormat()
                       : doc.runFormat(part, PlainTypingStyle(doc, part, open.styleNo), field.TagName);
        c.insertText(QString(missing, QLatin1Char(' ')), format);
        end += missing;
    };
    TDocEditGroup group(doc, part);
    pad();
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
        bool need = f.FieldType != rvftOther;
        if (required)
            required(f, need);
        if (!need)
            continue;
        ++requireCount;
        if ((f.FieldType != rvftText && f.FieldType != rvftTable) || !FieldText(doc, f).isEmpty())
            ++fillCount;
    }
    if (requireCount == 0)
        return 100;
    return static_cast<int>(std::nearbyint(fillCount * 100.0 / requireCount));
}

// --- Checks -------------------------------------------------------------------------------------

namespace {

// A marker that no longer marks: untagged, in a plain black copy of its style.
void stripMarker(TQelDocument &doc, const TDocItem &item)
{
    TTextStyle s = styleOr0(doc, item.list.part, item.styleNo);
    s.hidden = false;
    s.protection = tpNone;
    s.color = clBlack;
    TDocEditGroup group(doc, item.list.part);
    doc.setItemStyle(item, doc.addTextStyle(item.list.part, s));
    doc.setItemTag(item, QString());
}

struct Problem {
    int code = 0;
    QString message;
    std::function<void()> fix;
};

// The first structural problem of an item list (depth first).
std::optional<Problem> structureProblem(TQelDocument &doc, const TItemList &list)
{
    const QVector<TDocItem> items = doc.items(list);
    std::optional<TDocItem> open;
    for (const TDocItem &item : items) {
        if (item.kind == TItemKind::Table) {
            QTextTable *t = item.table;
            if (item.tag.isEmpty()) {
                std::optional<Problem> inner;
                forEachCell(t, [&](int r, int c) {
                    if (!inner)
                        inner = structureProblem(doc, TItemList{list.part, t, r, c});
                });
                if (inner)
                    return inner;
                continue;
            }
            if (open) {
                const TDocItem marker = *open;
                return Problem{-4, QStringLiteral("文本域内嵌套表格域：") + item.tag,
                               [&doc, marker] { stripMarker(doc, marker); }};
            }
            std::vector<TTextFieldInfo> inside;
            ListFieldObject(doc, TItemList{list.part, t, 0, 0}, inside);
            if (!inside.empty())
                return Problem{-4, QStringLiteral("表格域内嵌套其他域：") + item.tag, [&doc, t] {
                                   const QTextTableCell cell = t->cellAt(0, 0);
                                   TDocEditGroup group(doc, doc.partOf(t->document()));
                                   QTextCursor c = cell.firstCursorPosition();
                                   c.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                                   c.removeSelectedText();
                               }};
        } else if (item.kind == TItemKind::Text && opensTag(item.tag)) {
            if (open) {
                const TDocItem marker = *open;
                return Problem{-4, QStringLiteral("文本域嵌套：") + item.tag,
                               [&doc, marker] { stripMarker(doc, marker); }};
            }
            open = item;
        } else if (item.kind == TItemKind::Text && closesTag(item.tag)) {
            if (!open)
                return Problem{-4, QStringLiteral("文本域缺少起始标志：") + item.tag,
                               [&doc, item] { stripMarker(doc, item); }};
            open.reset();
        }
    }
    return std::nullopt;
}

// Runs find until it answers nothing; without autoFix stops at the first problem.
int repairAll(bool autoFix, QString *error, const std::function<std::optional<Problem>()> &find)
{
    // Every repair removes a problem for good; the bound only guards against a loop.
    for (int round = 0; round < 100000; ++round) {
        std::optional<Problem> p = find();
        if (!p)
            return 0;
        if (!autoFix) {
            if (error)
                *error = p->message;
            return p->code;
        }
        p->fix();
    }
    return 0;
}

}  // namespace

int CheckDocFormat(TQelDocument &doc, TDocPartKind part, bool autoFix, QString *error)
{
    // 1. Names shared by two fields: the later one is renamed.
    TFieldRenamer newName;
    int result = repairAll(autoFix, error, [&]() -> std::optional<Problem> {
        QSet<QString> seen;
        for (const TTextFieldInfo &f : ListFieldObject(doc, PartRange(part))) {
            if (!seen.contains(f.TagName.toLower())) {
                seen.insert(f.TagName.toLower());
                continue;
            }
            return Problem{-1, QStringLiteral("域名重名：") + f.TagName, [&doc, &newName, f] {
                               const QString name = newName(f.TagName);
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
                           }};
        }
        return std::nullopt;
    });
    if (result)
        return result;

    // 2. Text styles.
    const auto &styles = doc.textStyles(part);
    std::vector<std::pair<int, TTextStyle>> fixed;
    for (size_t n = 0; n < styles.size(); ++n) {
        TTextStyle s = styles[n];
        if (!s.unicode) {
            if (!autoFix) {
                if (error)
                    *error = QStringLiteral("错误的非Unicode风格：%1").arg(n);
                return -3;
            }
            s.unicode = true;
        }
        if (s.isMarker()) {
            if (autoFix)
                s = MarkerTextStyle(s.size);
        } else if (s.protection & tpDeleteProtect) {
            if (!autoFix) {
                if (error)
                    *error = QStringLiteral("错误的保护风格：%1").arg(n);
                return -2;
            }
            s.protection = tpNone;
        }
        if (!(s == styles[n]))
            fixed.emplace_back(static_cast<int>(n), s);
    }
    if (!fixed.empty())
        doc.setTextStyles(part, fixed);

    // 3. Markers and table fields nest properly.
    result = repairAll(autoFix, error, [&] { return structureProblem(doc, TItemList{part}); });
    if (result)
        return result;

    // 4. Marker styles on items that mark nothing.
    return repairAll(autoFix, error, [&]() -> std::optional<Problem> {
        std::optional<Problem> found;
        doc.forEachItem(part, [&](const TDocItem &item, int number, int) {
            if (item.kind != TItemKind::Text || !item.tag.isEmpty() ||
                !IsMarkerStyle(doc, part, item.styleNo))
                return true;
            found = Problem{-4, QStringLiteral("错误的风格（非文本域隐藏风格）：%1").arg(number),
                            [&doc, item] {
                                TTextStyle s = styleOr0(doc, item.list.part, item.styleNo);
                                // No longer a marker: its protection would fail check 2.
                                s.hidden = false;
                                s.protection = tpNone;
                                if (s.color == clSilver)
                                    s.color = clWindowText;
                                TDocEditGroup group(doc, item.list.part);
                                doc.setItemStyle(item, doc.addTextStyle(item.list.part, s));
                            }};
            return false;
        });
        return found;
    });
}

int CheckDocFormat(TQelDocument &doc, bool autoFix, QString *error)
{
    for (TDocPartKind part : QelDocParts)
        if (const int result = CheckDocFormat(doc, part, autoFix, error))
            return result;
    return 0;
}
