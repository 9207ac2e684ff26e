/*
 * Exposes a TRecordset as a Qt table without copying. Each view row maps through PhysicalRow to a
 * storage row, and cells are read raw. The model caches the recordset's generation, and refresh()
 * resets only when that number has moved. Edits and sorts go through the recordset (setRecNo/Post,
 * setSort), and each re-caches the generation so the next refresh does not reset again.
 */
#include "platform/ado/recordset_model.h"

TRecordsetModel::TRecordsetModel(QObject *parent) : QAbstractTableModel(parent) {}

// A null recordset gives an empty model with generation 0.
void TRecordsetModel::setRecordset(TRecordsetPtr rs)
{
    beginResetModel();
    m_rs = std::move(rs);
    m_generation = m_rs ? m_rs->Generation() : 0;
    endResetModel();
}

void TRecordsetModel::refresh()
{
    // With no recordset this test fails, so refresh always resets.
    if (m_rs && m_rs->Generation() == m_generation)
        return;
    beginResetModel();
    m_generation = m_rs ? m_rs->Generation() : 0;
    endResetModel();
}

int TRecordsetModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: child indexes have no rows.
    return parent.isValid() || !m_rs ? 0 : m_rs->RecordCount();
}

int TRecordsetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_rs ? 0 : m_rs->FieldCount();
}

QVariant TRecordsetModel::data(const QModelIndex &index, int role) const
{
    if (!m_rs || !index.isValid())
        return QVariant();
    // View rows follow the recordset's visible order. A negative physical row means there is no
    // such row.
    const int row = m_rs->PhysicalRow(index.row());
    const int col = index.column();
    if (row < 0 || col < 0 || col >= m_rs->FieldCount())
        return QVariant();
    const int type = m_rs->FieldDef(col).DataType;
    switch (role) {
    case Qt::DisplayRole:
        // Text fields other than the three decimal types show their raw text, and NULL shows as an
        // empty string. All other types go through StorageToString.
        if (StorageKindOf(type) == TStorageKind::Text && type != adNumeric && type != adDecimal &&
            type != adVarNumeric)
            return m_rs->RawIsNull(row, col) ? QString() : m_rs->RawText(row, col);
        return TRecordset::StorageToString(type, m_rs->RawValue(row, col));
    case Qt::EditRole:
    case ValueRole:
        return m_rs->RawValue(row, col);
    case IsNullRole:
        return m_rs->RawIsNull(row, col);
    case FieldTypeRole:
        return type;
    case Qt::TextAlignmentRole:
        // Numeric fields are right-aligned.
        if (IsNumericFieldType(type))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TRecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_rs)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_rs->FieldCount() ? m_rs->FieldDef(section).Name
                                                            : QVariant();
    // The vertical header shows 1-based row numbers.
    return section + 1;
}

Qt::ItemFlags TRecordsetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_rs && !m_rs->ReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

bool TRecordsetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_rs || !index.isValid() || role != Qt::EditRole || m_rs->ReadOnly())
        return false;
    // setRecNo is 1-based, so the view row is moved up by one.
    if (!m_rs->setRecNo(index.row() + 1))
        return false;
    TField *f = m_rs->Fields(index.column());
    // Cancel is called when any of the three steps fails: a missing field, a refused value or a
    // failed post.
    if (!f || !f->setValue(value) || !m_rs->Post()) {
        m_rs->Cancel();
        return false;
    }
    // The generation is cached so the next refresh does not reset the whole model for this
    // one-cell change.
    m_generation = m_rs->Generation();
    emit dataChanged(index, index);
    return true;
}

void TRecordsetModel::sort(int column, Qt::SortOrder order)
{
    if (!m_rs || column < 0 || column >= m_rs->FieldCount())
        return;
    beginResetModel();
    // The bracketed name matches ParseSortSpec's bracket stripping, so names with blanks still
    // sort.
    m_rs->setSort(QStringLiteral("[%1] %2").arg(m_rs->FieldDef(column).Name,
                                                order == Qt::AscendingOrder ? "ASC" : "DESC"));
    m_generation = m_rs->Generation();
    endResetModel();
}
