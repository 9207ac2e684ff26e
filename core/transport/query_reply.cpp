#include "core/transport/query_reply.h"
#include "core/transport/transport_helpers.h"

struct TQueryReply {
    QByteArray body;
};

bool DecodeQueryReply(const QByteArray &body, std::shared_ptr<TQueryReply> &out,
                      int &recordCount, QString &error)
{
    out = std::make_shared<TQueryReply>();
    out->body = body;
    recordCount = 0;
    error.clear();
    return true;
}

bool AttachQueryReply(TADOQuery *, const std::shared_ptr<TQueryReply> &, QString &)
{
    return true;
}

void SetQuerySQL(TADOQuery *, const QString &) {}
bool QueryActive(const TADOQuery *) { return false; }
int QueryRecordCount(const TADOQuery *) { return 0; }
bool LoadQueryFromFile(TADOQuery *, const QString &) { return false; }
