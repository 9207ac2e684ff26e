#pragma once
// A minimal table model over a flat vector of strings: the reference the grid benchmarks
// measure a QTableView with.

#include <QAbstractTableModel>
#include <QString>
#include <vector>

class StringsModel : public QAbstractTableModel
{
public:
    StringsModel(int rows, int cols) : m_rows(rows), m_cols(cols) {}
    std::vector<QString> cells; // row by row
    int rowCount(const QModelIndex & = {}) const override { return m_rows; }
    int columnCount(const QModelIndex & = {}) const override { return m_cols; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return cells[size_t(i.row()) * size_t(m_cols) + size_t(i.column())];
    }

private:
    int m_rows;
    int m_cols;
};
