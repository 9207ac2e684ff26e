// Compact row storage. Loading points each grid row at its record (the row's tag) instead
// of copying every value into a row object: the records stay in the recordset the owner
// delivered (a clone of it, so closing or reopening the data set does not take them away),
// values are read from there when painted or asked for, and a row gets its row object, a
// copy of its record's values, the first time anything is written into it.
#include "controls/grids/inputgrid/input_grid.h"

#include "core/data/recordset_row_field.h"
#include "core/text/field_text.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/ado_types.h"
#include "platform/ado/recordset.h"

struct TkivInputGrid::TLazySource {
    qint64 base = 0;  // tag of physical record 0
    int records = 0;  // physical records when loaded
    std::shared_ptr<const TRecordset> rs; // shares the delivered rows, or
    std::shared_ptr<const std::vector<QString>> texts; // a cursor's texts, record by record
    QStringList names;
    // Rows handed over by a record cursor list every field, empty ones too, and do not
    // count as loaded from a query.
    bool everyField = false;

    // Records still there (a recordset reset in place drops them).
    int available() const { return rs ? rs->PhysicalRowCount() : records; }
    QString text(int record, int col) const
    {
        if (texts)
            return (*texts)[size_t(record) * size_t(names.size()) + size_t(col)];
        if (rs->RawIsNull(record, col))
            return QString();
        // Character fields are shown as stored; the rest are read as a field, so that the
        // text is the one loading through the cursor gives.
        if (IsTextFieldType(rs->FieldDef(col).DataType))
            return rs->RawText(record, col);
        return ADOFieldValueToText(TRecordsetRowField(*rs, record, col));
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

const TkivInputGrid::TLazySource *TkivInputGrid::lazySource(int ARow, int &record) const
{
    const qint64 tag = RowTag(ARow);
    if (tag <= 0 || RowObject(ARow))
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
    return lazySource(ARow, record) != nullptr;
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

void TkivInputGrid::fillFromRecords(int ARow, TQelRowObject &obj) const
{
    int record = 0;
    const TLazySource *s = lazySource(ARow, record);
    if (!s)
        return;
    obj.ALoaded = !s->everyField;
    for (int i = 0; i < s->names.size(); ++i) {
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

void TkivInputGrid::resetRowStore(int ARow)
{
    setRowTag(ARow, 0);
    if (TQelRowObject *obj = RowObject(ARow))
        obj->InitData(!KeepRowParas(ARow));
}

QString TkivInputGrid::RowValue(int ARow, const QString &f_Name) const
{
    if (const TQelRowObject *obj = RowObject(ARow))
        return obj->AValue.Values(f_Name);
    int record = 0;
    const TLazySource *s = lazySource(ARow, record);
    if (!s || f_Name.isEmpty())
        return QString();
    // The first field of that name with a value, as the name=value list would answer.
    for (int i = 0; i < s->names.size(); ++i) {
        if (s->names[i].compare(f_Name, Qt::CaseInsensitive) != 0)
            continue;
        const QString text = s->text(record, i);
        if (!text.isEmpty() || s->everyField)
            return text;
    }
    return QString();
}

TStringList TkivInputGrid::RowValues(int ARow) const
{
    if (const TQelRowObject *obj = RowObject(ARow))
        return obj->AValue;
    TQelRowObject copy;
    fillFromRecords(ARow, copy);
    return copy.AValue;
}

bool TkivInputGrid::RowHasValues(int ARow) const
{
    if (const TQelRowObject *obj = RowObject(ARow))
        return !obj->AValue.IsEmpty();
    int record = 0;
    const TLazySource *s = lazySource(ARow, record);
    if (!s)
        return false;
    if (s->everyField)
        return !s->names.isEmpty();
    for (int i = 0; i < s->names.size(); ++i)
        if (!s->text(record, i).isEmpty())
            return true;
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
