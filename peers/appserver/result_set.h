#pragma once
// A query result as the server hands it to the recordset writer: typed columns as a
// SQL Server result would describe them, and rows of values.

#include <QString>
#include <QVariant>
#include <vector>

namespace qel::appserver
{

struct ResultColumn {
    QString name;
    int type = 0;        // ADO type code (platform/ado/ado_types.h)
    int definedSize = 0; // bytes for ANSI text, characters for Unicode text
    int precision = 0;
    int scale = 0;
    bool nullable = true;
};

// Values follow IQelField::Value: qint64 for integers and booleans, double for floats
// and dates (TDateTime), raw qint64 ten-thousandths for currency, QString for text and
// exact decimals, QByteArray for binary; an invalid QVariant is NULL.
struct ResultSet {
    std::vector<ResultColumn> columns;
    std::vector<std::vector<QVariant>> rows;

    int columnIndex(const QString &name) const; // case-insensitive, -1 when absent
};

} // namespace qel::appserver
