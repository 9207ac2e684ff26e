// The demo database's grid dictionaries, read the way a window reads them and laid out by a
// grid.
#include "controls/grids/inputgrid/input_grid.h"
#include "platform/ado/ado_connection.h"
#include "platform/ado/ado_query.h"
#include "platform/appserver/demo_loader.h"
#include "platform/appserver/procedure_registry.h"
#include "platform/appserver/sql_dialect.h"
#include "platform/appserver/sql_engine.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace {

using namespace qel::appserver;

QString demoDir()
{
    return QDir::cleanPath(
        QStringLiteral(QEL_TEST_DATA_DIR "/../../../../../platform/appserver/demo"));
}

struct DemoDb : ::testing::Test {
    QTemporaryDir dir;
    QString dbPath;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dbPath = dir.filePath("demo.db");
        SqlEngine engine(dbPath, MakeSqlServerDialect(), std::make_shared<ProcedureRegistry>());
        QString err;
        auto s = engine.openSession(&err);
        ASSERT_TRUE(s) << err.toStdString();
        ASSERT_TRUE(EnsureServerTables(*s, &err)) << err.toStdString();
        QStringList applied;
        ASSERT_TRUE(ApplySchemaFolder(*s, demoDir(), &applied, &err)) << err.toStdString();
        ASSERT_TRUE(applied.contains("005_sys_datadict_grid.sql")) << demoDir().toStdString();
        // The header text of a grid's own dictionary answers with the attributes.
        SqlOutcome head = s->open("select top 0 * from t_DataDict");
        ASSERT_TRUE(head.ok) << head.error.toStdString();
        ASSERT_TRUE(head.rows);
        QStringList names;
        for (const ResultColumn &c : head.rows->columns)
            names << c.name;
        EXPECT_EQ(names, DefaultDictHead());
    }
};

TEST_F(DemoDb, DictionariesCoverEveryDataTypeAndLayOutInAGrid)
{
    TADOConnection conn;
    conn.setConnectionString("Provider=SQLite;Data Source=" + dbPath);
    ASSERT_TRUE(conn.Open()) << conn.LastError().toStdString();
    std::set<TInputType> types;
    int lookups = 0;
    for (const char *name : {"DemoPatientGrid", "DemoOrderGrid"}) {
        TADOQuery q;
        q.setConnection(&conn);
        q.setSQL(QString("select * from t_sys_DataDict where t_DisplayName='%1' order by "
                         "f_ShowOrder").arg(name));
        ASSERT_TRUE(q.Open()) << q.LastError().toStdString();
        TkivInputGrid g;
        ASSERT_TRUE(g.UpdateDict(&q));
        EXPECT_EQ(g.GetDictCount(), 18) << name;
        EXPECT_EQ(g.QelDictArr().front().Strings(0), "id") << "query headers are lower case";
        int hidden = 0;
        for (int i = 0; i < g.GetDictCount(); ++i) {
            const QString field = g.GetDict(i, "f_Name");
            types.insert(DataTypeToInputType(g.GetDict(i, "f_DataType")));
            if (!g.GetDict(i, "f_SQL").isEmpty())
                ++lookups;
            if (g.GetFieldCol(field) < 0)
                ++hidden;
        }
        EXPECT_GE(hidden, 1) << name;
        EXPECT_EQ(g.ColCount(), g.GetSysColCount() + 18 - hidden);
    }
    EXPECT_GE(lookups, 2);
    // Every input type the data-type table yields, plus the unknown one.
    for (int t = itUnknow; t <= itColor; ++t) {
        if (t == itStringMemo)
            continue;
        EXPECT_TRUE(types.count(TInputType(t))) << "missing type " << t;
    }
}

} // namespace
