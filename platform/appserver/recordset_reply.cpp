/*
 * Converts a ResultSet into the ADTG bytes that the client opens as a recordset. Each column
 * description becomes a field definition. Each row is appended raw and filled cell by cell
 * according to its QVariant type, and the finished recordset is serialized by qel::adtg::Write. On
 * any failure the method returns false, and it writes a message to error only when error is
 * non-null.
 */
#include "platform/appserver/recordset_reply.h"

#include "platform/ado/adtg.h"
#include "platform/ado/recordset.h"

namespace qel::appserver
{

bool EncodeRecordset(const ResultSet &rs, QByteArray &out, QString *error)
{
    std::vector<TFieldDef> defs;
    defs.reserve(rs.columns.size());
    for (const ResultColumn &c : rs.columns)
        defs.push_back(
            MakeFieldDef(c.name, c.type, c.definedSize, c.nullable, c.precision, c.scale));
    TRecordset records(std::move(defs));
    records.ReserveRows(static_cast<int>(rs.rows.size()));
    const int cols = static_cast<int>(rs.columns.size());
    for (const auto &row : rs.rows) {
        // Cells are read positionally as row[c] for every column index, so each row must hold at
        // least as many values as there are columns.
        const int r = records.AddRawRow();
        for (int c = 0; c < cols; ++c) {
            const QVariant &v = row[c];
            switch (v.typeId()) {
            case QMetaType::UnknownType:
                break; // the new row is NULL already
            case QMetaType::LongLong:
                // A value that the column's declared type cannot hold aborts the whole encoding,
                // so the client never gets a partly filled recordset.
                if (!TRecordset::IntegerFits(rs.columns[c].type, v.toLongLong())) {
                    if (error)
                        *error = QStringLiteral("Arithmetic overflow error for column %1.")
                                     .arg(rs.columns[c].name);
                    return false;
                }
                records.SetRawInt(r, c, v.toLongLong());
                break;
            case QMetaType::Double:
                records.SetRawFloat(r, c, v.toDouble());
                break;
            case QMetaType::QString:
                records.SetRawText(r, c, v.toString());
                break;
            case QMetaType::QByteArray:
                records.SetRawBytes(r, c, v.toByteArray());
                break;
            default:
                records.SetRawValue(r, c, v);
                break;
            }
        }
    }
    // The SetRaw calls above fill cells directly, and this call follows all of them before the
    // recordset is serialized.
    records.RawRowsChanged();
    QString err;
    if (!qel::adtg::Write(records, out, err)) {
        if (error)
            *error = QStringLiteral("记录集编码失败：") + err;
        return false;
    }
    return true;
}

} // namespace qel::appserver
