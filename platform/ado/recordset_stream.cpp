/*
 * Bridges a TMemoryStream and a recordset through qel::adtg Read and Write. Loading builds a fresh
 * recordset and hands it out only after a successful read. Saving replaces the stream's bytes only
 * after a successful write.
 */
#include "platform/ado/recordset_stream.h"

#include "platform/ado/adtg.h"

void LoadRecordsetFromStream(TMemoryStream &stream, QString &error, TRecordsetPtr &recordset)
{
    error.clear();
    recordset.reset();
    if (stream.Size() == 0)
        return;
    stream.setPosition(0);
    auto rs = std::make_shared<TRecordset>();
    if (!qel::adtg::Read(stream.Bytes(), *rs, error))
        return;
    recordset = std::move(rs);
}

bool SaveRecordsetToStream(const TRecordsetPtr &recordset, TMemoryStream &stream, QString &error)
{
    error.clear();
    if (!recordset) {
        error = QStringLiteral("No recordset to save");
        return false;
    }
    QByteArray bytes;
    if (!qel::adtg::Write(*recordset, bytes, error))
        return false;
    stream.setBytes(std::move(bytes));
    return true;
}
