#pragma once
// The administration windows' tests run on the module-window fixture of the inpatient tests;
// this adds reading a column of rows back through the client's SQL dialect.
#include "platform/ado/ado_query.h"
#include "tests/modules/inpatient/module_fixture.h"

namespace qelstartuptest
{

class AdminWindowTest : public qelinpatienttest::ModuleWindowTest
{
protected:
    // The first column of every row, comma-joined.
    QString column(const QString &sql)
    {
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false)) << sql.toStdString();
        QStringList values;
        for (q.First(); q.Active() && !q.Eof(); q.Next())
            values << q.Fields(0)->AsString();
        return values.join(QLatin1Char(','));
    }
};

} // namespace qelstartuptest
