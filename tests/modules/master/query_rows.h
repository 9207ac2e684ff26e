#pragma once
// The first column of every row a query answers, for checks over several rows.

#include "core/transport/tcp_client.h"
#include "platform/ado/ado_query.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace qelmastertest
{

inline QStringList firstColumn(TkivTCPClient *client, const QString &sql)
{
    TADOQuery q;
    EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false)) << client->LastError().toStdString();
    QStringList out;
    if (q.Active())
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields(0)->AsString();
    return out;
}

} // namespace qelmastertest
