#pragma once
// Query replies: a result as the persisted recordset the client opens.

#include "peers/appserver/result_set.h"

#include <QByteArray>
#include <QString>
#include <vector>

class TRecordset;
struct TFieldDef;

namespace qel::appserver
{

// The recordset a reply is written from: one field per result column.
std::vector<TFieldDef> ReplyFieldDefs(const std::vector<ResultColumn> &columns);
bool EncodeRecordset(const ResultSet &rs, QByteArray &out, QString *error);
bool EncodeRecordset(const TRecordset &records, QByteArray &out, QString *error);

} // namespace qel::appserver
