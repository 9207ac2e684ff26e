#pragma once
// The bridge between a query reply body (an ADTG recordset) and the TADOQuery a form
// holds. Decoding runs on the worker; attaching runs on the query's own thread.

#include <QByteArray>
#include <QString>
#include <memory>

class TADOQuery;
struct TQueryReply;

// Decodes the body; answers false with the reason. recordCount is the row count.
bool DecodeQueryReply(const QByteArray &body, std::shared_ptr<TQueryReply> &out,
                      int &recordCount, QString &error);
// Closes the query when open and opens it on the decoded rows.
bool AttachQueryReply(TADOQuery *query, const std::shared_ptr<TQueryReply> &reply,
                      QString &error);
void SetQuerySQL(TADOQuery *query, const QString &sql);
bool QueryActive(const TADOQuery *query);
int QueryRecordCount(const TADOQuery *query);
