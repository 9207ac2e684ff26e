#pragma once
// A record cursor over rows held in memory (the skin controls' UpdateData and refreshDate).
#include "core/data/qel_db.h"

#include <QStringList>
#include <vector>

class RowsCursor : public TQelDB
{
public:
    RowsCursor(QStringList names, std::vector<QStringList> rows)
        : m_names(std::move(names)), m_rows(std::move(rows))
    {
    }
    quint32 GetRecordCount() const override { return quint32(m_rows.size()); }
    quint16 GetFieldCount() const override { return quint16(m_names.size()); }
    bool move(quint32 recNo) override { return recNo < m_rows.size(); }
    QString GetValue(quint16 col, qint64 recNo = -1) const override
    {
        const qint64 r = recNo < 0 ? FRecNo : recNo;
        return r < qint64(m_rows.size()) ? m_rows[size_t(r)].value(col) : QString();
    }
    QString getFieldName(int col) const override { return m_names.value(col); }
    int getFieldIndex(const QString &name) const override { return m_names.indexOf(name); }

private:
    QStringList m_names;
    std::vector<QStringList> m_rows;
};
