#pragma once
// TQelRecordsetDB: a record cursor over a recordset's visible rows (in the order its filter
// and sort give at the time of reading), with the texts the rows' fields show. A screen that
// receives a result and only shows it freezes the rows first: readers such as the data grid
// then keep the rows instead of copying them.

#include "core/data/qel_db.h"

#include <memory>

class TADOQuery;

class TQelRecordsetDB : public TQelDB
{
public:
    explicit TQelRecordsetDB(std::shared_ptr<const TRecordset> rows, QObject *owner = nullptr);
    ~TQelRecordsetDB() override;
    // A cursor over an open query's visible rows that readers keep instead of copying: the
    // rows are frozen (read-only from now on for the query and every clone). The cursor
    // reads the query's recordset object, so it follows that object's filter and sort; an
    // inactive query gives a cursor without fields.
    static std::unique_ptr<TQelRecordsetDB> FrozenQueryRows(const TADOQuery &query);

    quint32 GetRecordCount() const override;
    quint16 GetFieldCount() const override;
    bool move(quint32 recNo) override { return recNo < GetRecordCount(); }
    QString GetValue(quint16 fieldIndex, qint64 recNo = -1) const override;
    QString getFieldName(int col) const override;
    int getFieldIndex(const QString &fieldName) const override;
    std::shared_ptr<const TRecordset> FrozenRecords() const override;

private:
    std::shared_ptr<const TRecordset> m_rows;
};
