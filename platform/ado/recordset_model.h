#pragma once
// A table model over a recordset's visible rows: views show the rows the recordset holds,
// nothing is copied. Call refresh() after the recordset changed under the model (the
// model compares the recordset's generation and resets only when needed).

#include "platform/ado/recordset.h"

#include <QAbstractTableModel>

class TRecordsetModel : public QAbstractTableModel
{
public:
    enum Roles {
        ValueRole = Qt::UserRole + 1, // storage-form value (invalid when NULL)
        IsNullRole,
        FieldTypeRole, // the field's TFieldType code
    };

    explicit TRecordsetModel(QObject *parent = nullptr);

    void setRecordset(TRecordsetPtr rs);
    TRecordsetPtr recordset() const { return m_rs; }
    void refresh();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Writes through the recordset (edit and post of that row); false when refused.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Sorts through the recordset's Sort.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    TRecordsetPtr m_rs;
    quint64 m_generation = 0;
};
