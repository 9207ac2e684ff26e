#include "platform/appserver/recordset_reply.h"

namespace qel::appserver {

bool EncodeRecordset(const ResultSet &, QByteArray &, QString *error)
{
    if (error)
        *error = QStringLiteral("记录集编码不可用");
    return false;
}

}  // namespace qel::appserver
