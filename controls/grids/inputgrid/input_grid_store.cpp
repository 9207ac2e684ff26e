// Compact row storage. Loading points each grid row at its record (the row's tag) instead
// of copying every value into a row object: the records stay in the recordset the owner
// delivered (a clone of it, so closing or reopening the data set does not take them away),
// values are read from there when painted or asked for. A row written through the grid's
// setters gets a row object that lays over its record: it holds the check state, flags,
// parameters and only the values written, and the record's values are copied into it
// only when someone asks for the plain object (CheckObject).
#include "controls/grids/inputgrid/input_grid.h"

#include "core/data/recordset_row_field.h"
#include "core/text/field_text.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/ado_types.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/sysutils.h"

#include <algorithm>
#include <array>
#include <utility>

struct TkivInputGrid::TLazySource {
    qint64 base = 0;  // tag of physical record 0
    int records = 0;  // physical records when loaded
    std::shared_ptr<const TRecordset> rs; // shares the delivered rows, or
    std::shared_ptr<const std::vector<QString>> texts; // a cursor's texts, record by record
    QStringList names;
    // Rows handed over by a record cursor list every field, empty ones too, and do not
    // count as loaded from a query.
    bool everyField = false;

    // A row object may lay over these records: every field has a name that a name=value
    // lookup finds as itself (none empty, none holding the separator).
    bool overlayable = true;
    // Two fields share a name (in any case).
    bool twinNames = false;
    // The first field of each name asked for so far: a handful of names are asked for
    // over and over, and comparing them whole is cheaper than hashing them.
    mutable std::vector<std::pair<QString, int>> asked;
    // The last answers by where the asked text is stored: names mostly come as copies of
    // a few texts (the grid's own field names, a caller's literals). The copies kept here
    // keep those texts alive and unchanged, so a text stored at the same place is the same.
    struct Recent {
        QString name;
        int field = -1;
    };
    mutable std::array<Recent, 32> recent;

    // The first field of that name (any case), or -1.
    int fieldNamed(const QString &name) const
    {
        Recent &slot = recent[(reinterpret_cast<quintptr>(name.constData()) >> 4) % recent.size()];
        if (slot.name.constData() == name.constData() && slot.name.size() == name.size() &&
            !slot.name.isNull())
            return slot.field;
        int found = -1;
        bool known = false;
        for (const auto &[n, i] : asked)
            if (n.size() == name.size() && n == name) {
                found = i;
                known = true;
                break;
            }
        if (!known) {
            for (int i = 0; i < names.size() && found < 0; ++i)
                if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                    found = i;
            if (asked.size() < 64)
                asked.emplace_back(name, found);
        }
        slot.name = name;
        slot.field = found;
        return found;
    }
    // The next field after field `after` of that name, or -1.
    int nextFieldNamed(const QString &name, int after) const
    {
        if (!twinNames)
            return -1;
        for (int i = after + 1; i < names.size(); ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // Whether the record's field reads as a non-empty text.
    bool hasText(int record, int col) const
    {
        if (texts)
            return !(*texts)[size_t(record) * size_t(names.size()) + size_t(col)].isEmpty();
        if (rs->RawIsNull(record, col))
            return false;
        const int type = rs->FieldDef(col).DataType;
        if (IsTextFieldType(type))
            return !rs->RawTextView(record, col).isEmpty();
        // A number always reads as some text; the rest are read to know.
        if (type == adSingle || type == adDouble ||
            StorageKindOf(type) == TStorageKind::Integer)
            return true;
        return !text(record, col).isEmpty();
    }
    // The text of a cursor text or of a character field, without a copy; false for the
    // rest (NULLs included).
    bool view(int record, int col, QStringView &out) const
    {
        if (texts) {
            out = (*texts)[size_t(record) * size_t(names.size()) + size_t(col)];
            return true;
        }
        return storedText(record, col, out);
    }
    // Whether a plain row object made from the record holds a pair of the field.
    bool listed(int record, int col) const { return everyField || hasText(record, col); }

    // Records still there (a recordset reset in place drops them).
    int available() const { return rs ? rs->PhysicalRowCount() : records; }
    QString text(int record, int col) const
    {
        if (texts)
            return (*texts)[size_t(record) * size_t(names.size()) + size_t(col)];
        if (rs->RawIsNull(record, col))
            return QString();
        // Character fields are shown as stored; the rest are read as a field, so that the
        // text is the one loading through the cursor gives: whole numbers and floats
        // are written here as the field writes them, without making a field.
        const int type = rs->FieldDef(col).DataType;
        if (IsTextFieldType(type))
            return rs->RawText(record, col);
        switch (type) {
        case adTinyInt:
        case adUnsignedTinyInt:
        case adSmallInt:
        case adUnsignedSmallInt:
        case adInteger:
        case adUnsignedInt:
        case adBigInt:
            return QString::number(rs->RawInt(record, col));
        case adSingle:
        case adDouble: {
            const QString t =
                QString::number(rs->RawFloat(record, col), 'g', type == adSingle ? 7 : 15);
            for (const QChar ch : t)
                if (ch.isLower())
                    return t.toUpper(); // "1E+20", "INF"
            return t;
        }
        default:
            return ADOFieldValueToText(TRecordsetRowField(*rs, record, col));
        }
    }
    // The text of a character field where it is stored, without a copy; false for the rest.
    bool storedText(int record, int col, QStringView &out) const
    {
        if (texts || rs->RawIsNull(record, col) || !IsTextFieldType(rs->FieldDef(col).DataType))
            return false;
        out = rs->RawTextView(record, col);
        return true;
    }
};

namespace
{
using LazyStoreEdit = TQelRowObject::TRecordEdit;

LazyStoreEdit *lazyStoreEditOf(std::vector<LazyStoreEdit> &edits, int field)
{
    for (LazyStoreEdit &e : edits)
        if (e.field == field)
            return &e;
    return nullptr;
}

const LazyStoreEdit *lazyStoreEditOf(const TQelRowObject *obj, int field)
{
    if (!obj)
        return nullptr;
    for (const LazyStoreEdit &e : obj->AEdits)
        if (e.field == field)
            return &e;
    return nullptr;
}

// A pair added after the record's answers to name as its name=value line would (names
// holding the separator are never kept there).
bool lazyStoreAddedIs(const LazyStoreEdit &e, const QString &name)
{
    return e.field < 0 && SameText(QStringView(e.name), QStringView(name));
}

// The value of the first pair of that name after the record's, as a name=value list
// answers.
QString lazyStoreAddedValue(const TQelRowObject &obj, const QString &name)
{
    if (!obj.AValue.IsEmpty() || !obj.AEdits.empty())
        for (const LazyStoreEdit &e : obj.AEdits)
            if (lazyStoreAddedIs(e, name))
                return e.value;
    return obj.AValue.Values(name);
}

// The same text, case included (names mostly share the grid's own copies).
bool lazyStoreSameName(const QString &a, const QString &b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

bool lazyStoreOverlayable(const QStringList &names)
{
    for (const QString &n : names)
        if (n.isEmpty() || n.contains(QLatin1Char('=')))
            return false;
    return true;
}

bool lazyStoreTwinNames(const QStringList &names)
{
    // Once per load, over a query's few fields.
    for (int i = 0; i < names.size(); ++i)
        for (int j = i + 1; j < names.size(); ++j)
            if (names[i].compare(names[j], Qt::CaseInsensitive) == 0)
                return true;
    return false;
}
} // namespace

const TkivInputGrid::TLazySource *TkivInputGrid::lazySource(int ARow, int &record) const
{
    const qint64 tag = RowTag(ARow);
    if (tag <= 0)
        return nullptr;
    if (const TQelRowObject *obj = RowObject(ARow); obj && !obj->AOverRecord)
        return nullptr;
    for (auto it = FLazySources.rbegin(); it != FLazySources.rend(); ++it) {
        const TLazySource &s = **it;
        if (tag >= s.base && tag < s.base + s.records) {
            record = static_cast<int>(tag - s.base);
            // Rows dropped from the recordset since (it was reset in place) read as empty.
            return record < s.available() ? &s : nullptr;
        }
    }
    return nullptr;
}

bool TkivInputGrid::IsLazyRow(int ARow) const
{
    int record = 0;
    return !RowObject(ARow) && lazySource(ARow, record) != nullptr;
}

int TkivInputGrid::attachLazyRows(int FromRow)
{
    const TRecordsetPtr delivered = FDataSet->Recordset();
    if (!delivered || !delivered->Active())
        return FromRow;
    const int row = AttachRecords(FromRow, delivered, false);
    // The cursor ends where reading every record leaves it.
    FDataSet->Last();
    FDataSet->Next();
    return row;
}

int TkivInputGrid::AttachRecords(int FromRow, const std::shared_ptr<const TRecordset> &rs,
                                 bool EveryField)
{
    if (!rs || !rs->Active())
        return FromRow;
    auto source = std::make_shared<TLazySource>();
    // The rows are read through a clone: it shares them, and the owner's Reset or Close of
    // its own recordset object (which replaces that object's rows) leaves the clone alone.
    source->rs = rs->Clone();
    source->records = rs->PhysicalRowCount();
    source->names = rs->FieldNames();
    source->overlayable = lazyStoreOverlayable(source->names);
    source->twinNames = lazyStoreTwinNames(source->names);
    source->everyField = EveryField;
    return linkRows(FromRow, std::move(source), rs->RecordCount(),
                    [&rs](int i) { return rs->PhysicalRow(i); });
}

int TkivInputGrid::AttachTexts(int FromRow, const QStringList &names,
                               std::vector<QString> texts)
{
    if (names.isEmpty())
        return FromRow;
    auto source = std::make_shared<TLazySource>();
    source->records = int(texts.size() / size_t(names.size()));
    source->texts = std::make_shared<const std::vector<QString>>(std::move(texts));
    source->names = names;
    source->overlayable = lazyStoreOverlayable(names);
    source->twinNames = lazyStoreTwinNames(names);
    source->everyField = true;
    const int count = source->records;
    return linkRows(FromRow, std::move(source), count, [](int i) { return i; });
}

int TkivInputGrid::linkRows(int FromRow, std::shared_ptr<TLazySource> source, int count,
                            const std::function<int(int)> &physicalOf)
{
    source->base = FLazyNextTag;
    FLazyNextTag += std::max(source->records, 1);
    int row = FromRow;
    for (int i = 0; i < count && row < RowCount(); ++i, ++row) {
        const int physical = physicalOf(i);
        if (physical < 0)
            break;
        freeRowObject(row);
        setRowTag(row, source->base + physical);
    }
    FLazySources.push_back(std::move(source));
    return row;
}

void TkivInputGrid::fillFromRecords(int ARow, TQelRowObject &obj,
                                    const TQelRowObject *over) const
{
    int record = 0;
    const TLazySource *s = lazySource(ARow, record);
    if (s) {
        obj.ALoaded = !s->everyField;
        for (int i = 0; i < s->names.size(); ++i) {
            if (const LazyStoreEdit *e = lazyStoreEditOf(over, i)) {
                // Written over: in place, or removed when emptied.
                if (!e->value.isEmpty())
                    obj.AValue.Add(e->name + QLatin1Char('=') + e->value);
                continue;
            }
            QString copy;
            QStringView text;
            if (!s->storedText(record, i, text)) {
                copy = s->text(record, i);
                text = copy;
            }
            if (text.isEmpty() && !s->everyField)
                continue;
            // One allocation per line: every written row of a long list comes through here.
            const QString &name = s->names[i];
            QString line;
            line.reserve(name.size() + 1 + text.size());
            line.append(name).append(QLatin1Char('=')).append(text);
            obj.AValue.Add(line);
        }
    }
    if (!over)
        return;
    for (const LazyStoreEdit &e : over->AEdits)
        if (e.field < 0)
            obj.AValue.Add(e.name + QLatin1Char('=') + e.value);
    for (int i = 0; i < over->AValue.Count(); ++i)
        obj.AValue.Add(over->AValue[i]);
}

TQelRowObject *TkivInputGrid::rowStore(int ARow)
{
    if (ARow < 0 || ARow >= RowCount())
        return nullptr;
    if (TQelRowObject *obj = RowObject(ARow))
        return obj;
    int record = 0;
    const TLazySource *s = lazySource(ARow, record);
    TQelRowObject *obj = nullptr;
    if (!s || !s->overlayable)
        return CheckObject(ARow, obj) ? obj : nullptr;
    // The row keeps its tag and goes on reading its record.
    obj = new TQelRowObject;
    obj->ALoaded = !s->everyField;
    obj->AOverRecord = true;
    setObjects(0, ARow, obj);
    ++FMaxObjectCount;
    return obj;
}

void TkivInputGrid::storeValue(TQelRowObject *obj, int ARow, const QString &name,
                               const QString &value)
{
    if (!obj->AOverRecord) {
        obj->AValue.setValues(name, value);
        return;
    }
    int record = 0;
    if (const TLazySource *s = lazySource(ARow, record)) {
        // The first of the record's pairs of that name still in the list takes the value,
        // as in the row's full list.
        for (int i = s->fieldNamed(name); i >= 0; i = s->nextFieldNamed(name, i)) {
            if (LazyStoreEdit *e = lazyStoreEditOf(obj->AEdits, i)) {
                if (e->value.isEmpty())
                    continue; // removed before
                e->name = name;
                e->value = value;
                return;
            }
            QStringView now;
            const bool viewed = s->view(record, i, now);
            if (viewed ? now.isEmpty() && !s->everyField : !s->listed(record, i))
                continue;
            // Writing back what the record holds, named as the record names it, changes
            // nothing (merging equal cells of a group does that on every row).
            if (viewed && !value.isEmpty() && now == value && lazyStoreSameName(name, s->names[i]))
                return;
            if (obj->AEdits.empty())
                obj->AEdits.reserve(4); // a row is written in a few fields at most
            obj->AEdits.push_back({i, name, value});
            return;
        }
    }
    // Without one the pair goes after the record's: among the added pairs while the row
    // holds no pair whose name holds the separator, in AValue from then on.
    const bool plainName = !name.contains(QLatin1Char('='));
    if (plainName)
        for (auto it = obj->AEdits.begin(); it != obj->AEdits.end(); ++it)
            if (lazyStoreAddedIs(*it, name)) {
                if (value.isEmpty()) {
                    obj->AEdits.erase(it);
                } else {
                    it->name = name;
                    it->value = value;
                }
                return;
            }
    if (plainName && obj->AValue.IsEmpty()) {
        if (!value.isEmpty()) {
            if (obj->AEdits.empty())
                obj->AEdits.reserve(4);
            obj->AEdits.push_back({-1, name, value});
        }
        return;
    }
    obj->AValue.setValues(name, value);
}

bool TkivInputGrid::topRecordText(const TGridRect &gr, const QString &field,
                                  QStringView &out) const
{
    // Only where GetCellData would answer the record's text unchanged: no hook, no
    // formatting, no sum row, the block's own top cell, a field read from its record.
    if (OnQelGetCellData || (FFormatAllFloat && isFloat(gr.Left)) || gr.Top <= 0 ||
        gr.Top >= GetUseRowCount() || (FSumVisible && gr.Top == RowCount() - 1) ||
        gr.Left < GetSysColCount() || field.isEmpty())
        return false;
    int c = gr.Left, r = gr.Top;
    CheckMergeCell(c, r);
    if (c != gr.Left || r != gr.Top)
        return false;
    return recordText(gr.Top, field, out);
}

void TkivInputGrid::AddMerge(const TGridRect &gr)
{
    if (OnQelMergeCell)
        OnQelMergeCell(this, TGridRect(gr));
    FMergeCell.push_back(gr);
    // The block's text as GetCellData reads its top cell; where that is the top record's
    // own stored text it is read in place, and copied only if some row must store it.
    QString textCopy;
    QStringView text;
    if (!topRecordText(gr, GetFieldName(gr.Left), text)) {
        textCopy = GetCellData(gr.Left, gr.Top);
        text = textCopy;
    }
    const auto storedText = [&]() -> const QString & {
        if (textCopy.size() != text.size())
            textCopy = text.toString();
        return textCopy;
    };
    const TQelRowObject *top = RowObject(gr.Top);
    const quint8 state = top ? top->CheckState : 0;
    for (int c = gr.Left; c <= gr.Right; ++c) {
        const QString field = GetFieldName(c);
        // A block's rows mostly read one set of records: its field is looked up once.
        const TLazySource *known = nullptr;
        int knownField = -1;
        bool knownName = false; // the record names the field as the block does
        for (int r = gr.Top; r <= gr.Bottom; ++r) {
            TQelRowObject *obj = rowStore(r);
            if (!obj)
                continue;
            obj->CheckState = state;
            if (field.isEmpty())
                continue;
            int record = 0;
            const TLazySource *s = nullptr;
            if (obj->AOverRecord) {
                // Tags of different loads never overlap: a row of the last load's tags
                // reads that load.
                const qint64 tag = RowTag(r);
                if (known && tag >= known->base && tag < known->base + known->records) {
                    record = static_cast<int>(tag - known->base);
                    s = record < known->available() ? known : nullptr;
                } else {
                    s = lazySource(r, record);
                }
            }
            if (s && !s->twinNames) {
                if (s != known) {
                    known = s;
                    knownField = s->fieldNamed(field);
                    knownName = knownField >= 0 && lazyStoreSameName(field, s->names[knownField]);
                }
                // Skipped where storeValue would change nothing: the row reads the block's
                // value from its record already, under the record's name, or the block
                // is empty and so is the row's field, which has no pair anywhere.
                const bool edited = knownField >= 0 && lazyStoreEditOf(obj, knownField);
                QStringView now;
                const bool viewed = knownField >= 0 && !edited && s->view(record, knownField, now);
                if (!text.isEmpty()) {
                    if (viewed && knownName && now == text)
                        continue;
                } else if (!edited && (knownField < 0 || (viewed && now.isEmpty() &&
                                                          !s->everyField)) &&
                           obj->AValue.IsEmpty() &&
                           std::none_of(obj->AEdits.begin(), obj->AEdits.end(),
                                        [&field](const LazyStoreEdit &e) {
                                            return lazyStoreAddedIs(e, field);
                                        })) {
                    continue;
                }
            }
            storeValue(obj, r, field, storedText());
        }
    }
    if (OnQelMergedCell)
        OnQelMergedCell(this, gr);
}

void TkivInputGrid::resetRowStore(int ARow)
{
    setRowTag(ARow, 0);
    if (TQelRowObject *obj = RowObject(ARow))
        obj->InitData(!KeepRowParas(ARow));
}

QString TkivInputGrid::RowValue(int ARow, const QString &f_Name) const
{
    const TQelRowObject *obj = RowObject(ARow);
    if (obj && !obj->AOverRecord)
        return obj->AValue.Values(f_Name);
    int record = 0;
    const TLazySource *s = lazySource(ARow, record);
    if (s && !f_Name.isEmpty()) {
        // The first pair of that name still listed, as the name=value list would answer.
        for (int i = s->fieldNamed(f_Name); i >= 0; i = s->nextFieldNamed(f_Name, i)) {
            if (const LazyStoreEdit *e = lazyStoreEditOf(obj, i)) {
                if (!e->value.isEmpty())
                    return e->value;
                continue;
            }
            const QString text = s->text(record, i);
            if (!text.isEmpty() || s->everyField)
                return text;
        }
    }
    return obj ? lazyStoreAddedValue(*obj, f_Name) : QString();
}

bool TkivInputGrid::recordText(int ARow, const QString &f_Name, QStringView &out) const
{
    const TQelRowObject *obj = RowObject(ARow);
    if ((obj && !obj->AOverRecord) || f_Name.isEmpty())
        return false;
    int record = 0;
    const TLazySource *s = lazySource(ARow, record);
    if (!s || s->twinNames)
        return false;
    const int i = s->fieldNamed(f_Name);
    QStringView v;
    if (i < 0 || lazyStoreEditOf(obj, i) || !s->view(record, i, v))
        return false;
    // An empty field of a query's record reads as the row's added pair of that name.
    if (v.isEmpty() && !s->everyField && obj && !lazyStoreAddedValue(*obj, f_Name).isEmpty())
        return false;
    out = v;
    return true;
}

QStringView TkivInputGrid::ValueView(int ARow, const QString &f_Name, QString &buffer) const
{
    QStringView v;
    if (recordText(ARow, f_Name, v))
        return v;
    // A row of plain pairs is read in its line, found as RowValue finds it.
    if (const TQelRowObject *obj = RowObject(ARow); obj && !obj->AOverRecord) {
        const int i = obj->AValue.IndexOfName(f_Name);
        return i < 0 ? QStringView() : QStringView(obj->AValue[i]).sliced(f_Name.size() + 1);
    }
    buffer = RowValue(ARow, f_Name);
    return buffer;
}

TStringList TkivInputGrid::RowValues(int ARow) const
{
    const TQelRowObject *obj = RowObject(ARow);
    if (obj && !obj->AOverRecord)
        return obj->AValue;
    TQelRowObject copy;
    fillFromRecords(ARow, copy, obj);
    return copy.AValue;
}

bool TkivInputGrid::RowHasValues(int ARow) const
{
    const TQelRowObject *obj = RowObject(ARow);
    if (obj && !obj->AOverRecord)
        return !obj->AValue.IsEmpty();
    if (obj && !obj->AValue.IsEmpty())
        return true;
    if (obj)
        for (const LazyStoreEdit &e : obj->AEdits)
            if (e.field < 0)
                return true; // an added pair is never empty
    int record = 0;
    const TLazySource *s = lazySource(ARow, record);
    if (!s)
        return false;
    for (int i = 0; i < s->names.size(); ++i) {
        if (const LazyStoreEdit *e = lazyStoreEditOf(obj, i)) {
            if (!e->value.isEmpty())
                return true;
        } else if (s->listed(record, i)) {
            return true;
        }
    }
    return false;
}

int TkivInputGrid::RowObjectCount() const
{
    int n = 0;
    for (int r = 0; r < RowCount(); ++r)
        n += RowObject(r) ? 1 : 0;
    return n;
}

void TkivInputGrid::RowsDropping(int fromRow)
{
    for (int r = RowCount() - 1; r >= fromRow && r >= 0; --r) {
        freeRowObject(r);
        setRowTag(r, 0);
    }
}

void TkivInputGrid::freeRowObject(int ARow)
{
    if (TObject *obj = Objects(0, ARow)) {
        delete obj;
        setObjects(0, ARow, nullptr);
    }
}
