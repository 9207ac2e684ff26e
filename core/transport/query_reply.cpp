#include "core/transport/query_reply.h"

#include "core/transport/transport_helpers.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/adtg.h"
#include "platform/ado/recordset_stream.h"

#include <QFileInfo>

struct TQueryReply {
    TRecordsetPtr rs;
};

bool DecodeQueryReply(const QByteArray &body, std::shared_ptr<TQueryReply> &out,
                      int &recordCount, QString &error)
{
    out.reset();
    recordCount = 0;
    auto rs = std::make_shared<TRecordset>();
    if (!qel::adtg::Read(body, *rs, error))
        return false;
    recordCount = rs->RecordCount();
    out = std::make_shared<TQueryReply>();
    out->rs = std::move(rs);
    return true;
}

bool AttachQueryReply(TADOQuery *query, const std::shared_ptr<TQueryReply> &reply,
                      QString &error)
{
    if (!query)
        return true;  // a caller that wants no rows
    if (!reply || !reply->rs) {
        error = QStringLiteral("no recordset");
        return false;
    }
    if (query->Active())
        query->Close();
    query->setRecordset(reply->rs);
    return query->Active();
}

void SetQuerySQL(TADOQuery *query, const QString &sql)
{
    if (query)
        query->setSQL(sql);
}

bool QueryActive(const TADOQuery *query)
{
    return query && query->Active();
}

int QueryRecordCount(const TADOQuery *query)
{
    return query ? query->RecordCount() : 0;
}

bool LoadQueryFromFile(TADOQuery *query, const QString &fileName)
{
    if (!query)
        return false;
    if (query->Active())
        query->Close();
    if (!QFileInfo::exists(fileName))
        return false;
    TMemoryStream stream;
    if (!stream.LoadFromFile(fileName))
        return false;
    QString error;
    TRecordsetPtr rs;
    LoadRecordsetFromStream(stream, error, rs);
    if (!rs || !error.isEmpty())
        return false;
    query->setRecordset(rs);
    return query->Active();
}
