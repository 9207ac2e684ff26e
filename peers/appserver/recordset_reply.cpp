/*
 * Writes a ResultSet as an ADTG recordset. ReplyFieldDefs builds one field per column, the
 * ResultSet overload fills a TRecordset row by row, and the TRecordset overload serialises it.
 */
#include "peers/appserver/recordset_reply.h"

#include "platform/ado/adtg.h"
#include "platform/ado/recordset.h"
#include "platform/sqldialect/field_values.h"

namespace qel::appserver
{

std::vector<TFieldDef> ReplyFieldDefs(const std::vector<ResultColumn> &columns)
{
    std::vector<TFieldDef> defs;
    defs.reserve(columns.size());
    for (const ResultColumn &c : columns)
        defs.push_back(
            MakeFieldDef(c.name, c.type, c.definedSize, c.nullable, c.precision, c.scale));
    return defs;
}

bool EncodeRecordset(const ResultSet &rs, QByteArray &out, QString *error)
{
    TRecordset records(ReplyFieldDefs(rs.columns));
    records.ReserveRows(static_cast<int>(rs.rows.size()));
    const int cols = static_cast<int>(rs.columns.size());
    for (const auto &row : rs.rows) {
        const int r = records.AddRawRow();
        for (int c = 0; c < cols; ++c) {
            // Each row needs at least as many values as there are columns. The first value that
            // cannot be set stops encoding and returns false.
            if (!qel::sqldialect::setFieldValue(records, r, c, row[c], error))
                return false;
        }
    }
    // This is called once, after all raw rows are filled and before the writer reads them.
    records.RawRowsChanged();
    return EncodeRecordset(records, out, error);
}

bool EncodeRecordset(const TRecordset &records, QByteArray &out, QString *error)
{
    QString err;
    if (!qel::adtg::Write(records, out, err)) {
        // The error is optional. The writer's message is kept behind a fixed prefix.
        if (error)
            *error = QStringLiteral("记录集编码失败：") + err;
        return false;
    }
    return true;
}

} // namespace qel::appserver
