#pragma once
// One cell of a recordset row seen as a field, so that rows can be read as text the
// way the row's own fields read, without moving the query's cursor.

#include "platform/ado/recordset.h"

class TRecordsetRowField : public IQelField
{
public:
    TRecordsetRowField(const TRecordset &rs, int physicalRow, int col)
        : m_rs(rs), m_row(physicalRow), m_col(col)
    {
    }
    QString FieldName() const override { return m_rs.FieldDef(m_col).Name; }
    int DataType() const override { return m_rs.FieldDef(m_col).DataType; }
    int DefinedSize() const override { return m_rs.FieldDef(m_col).DefinedSize; }
    int Precision() const override { return m_rs.FieldDef(m_col).Precision; }
    int NumericScale() const override { return m_rs.FieldDef(m_col).NumericScale; }
    bool IsNull() const override { return m_rs.RawIsNull(m_row, m_col); }
    QVariant Value() const override { return m_rs.RawValue(m_row, m_col); }

private:
    const TRecordset &m_rs;
    int m_row;
    int m_col;
};
