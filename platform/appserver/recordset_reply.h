#pragma once
// Query replies: a result as the persisted recordset the client opens.

#include "platform/appserver/result_set.h"

#include <QByteArray>
#include <QString>

namespace qel::appserver
{

bool EncodeRecordset(const ResultSet &rs, QByteArray &out, QString *error);

} // namespace qel::appserver
