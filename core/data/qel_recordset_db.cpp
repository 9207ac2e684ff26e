/*
 * Adapts a shared, read-only recordset to the cursor interface: counts, names and texts come
 * straight from the recordset, and every answer is empty or zero while the pointer is null or the
 * recordset is inactive. Record numbers are visible positions mapped to physical rows through
 * PhysicalRow, and move only checks the range, so the cursor never moves the recordset itself.
 */
#include "core/data/qel_recordset_db.h"

#include "core/data/recordset_row_field.h"
#include "core/text/field_text.h"
#include "platform/ado/ado_query.h"

#include <limits>

TQelRecordsetDB::TQelRecordsetDB(std::shared_ptr<const TRecordset> rows, QObject *owner)
    : TQelDB(owner), m_rows(std::move(rows))
{
}

TQelRecordsetDB::~TQelRecordsetDB() = default;

std::unique_ptr<TQelRecordsetDB> TQelRecordsetDB::FrozenQueryRows(const TADOQuery &query)
{
    // Freezing goes through the query's own recordset pointer, so the query sees the freeze too;
    // an inactive query gives a null pointer and an empty cursor.
    TRecordsetPtr rows = query.Active() ? query.Recordset() : nullptr;
    if (rows)
        rows->Freeze();
    return std::make_unique<TQelRecordsetDB>(std::move(rows));
}

quint32 TQelRecordsetDB::GetRecordCount() const
{
    return m_rows && m_rows->Active() ? quint32(m_rows->RecordCount()) : 0;
}

quint16 TQelRecordsetDB::GetFieldCount() const
{
    if (!m_rows || !m_rows->Active())
        return 0;
    return quint16(std::min(m_rows->FieldCount(), int(std::numeric_limits<quint16>::max())));
}

QString TQelRecordsetDB::GetValue(quint16 fieldIndex, qint64 recNo) const
{
    const qint64 rec = recNo < 0 ? qint64(FRecNo) : recNo;
    if (fieldIndex >= GetFieldCount() || rec >= qint64(GetRecordCount()))
        return QString();
    // An unmapped row and a null cell both read as an empty string, the same as an out-of-range
    // index.
    const int row = m_rows->PhysicalRow(int(rec));
    if (row < 0 || m_rows->RawIsNull(row, fieldIndex))
        return QString();
    return ADOFieldValueToText(TRecordsetRowField(*m_rows, row, fieldIndex));
}

QString TQelRecordsetDB::getFieldName(int col) const
{
    return col >= 0 && col < GetFieldCount() ? m_rows->FieldDef(col).Name : QString();
}

int TQelRecordsetDB::getFieldIndex(const QString &fieldName) const
{
    return m_rows && m_rows->Active() ? m_rows->FieldIndex(fieldName) : -1;
}

std::shared_ptr<const TRecordset> TQelRecordsetDB::FrozenRecords() const
{
    return m_rows && m_rows->Active() && m_rows->Frozen() ? m_rows : nullptr;
}
