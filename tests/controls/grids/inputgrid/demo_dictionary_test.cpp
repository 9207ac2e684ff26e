// The demo database's grid dictionaries, read the way a window reads them and laid out by a
// grid.
#include "controls/grids/inputgrid/input_grid.h"
#include "core/data/query_cache.h"
#include "platform/ado/ado_connection.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/demo_loader.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/sql_dialect.h"
#include "peers/appserver/sql_engine.h"
#include "tests/support/source_paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace {

using namespace qel::appserver;

QString demoDir()
{
    // The demo schema scripts live in the source tree and are applied from there into a temporary
    // database.
    return QDir::cleanPath(
        qeltest::sourcePath(QStringLiteral("peers/appserver/demo")));
}

// Each test gets a new SQLite file in a temporary folder. The engine's session builds the schema
// into it, and conn then opens the same file directly.
struct DemoDb : ::testing::Test {
    QTemporaryDir dir;
    QString dbPath;
    TADOConnection conn; // opened on the demo database by SetUp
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
        // If this script was not applied, the folder path is wrong; the message prints it.
        ASSERT_TRUE(applied.contains("005_sys_datadict_grid.sql")) << demoDir().toStdString();
        // The header text of a grid's own dictionary answers with the attributes.
        SqlOutcome head = s->open("select top 0 * from t_DataDict");
        ASSERT_TRUE(head.ok) << head.error.toStdString();
        ASSERT_TRUE(head.rows);
        QStringList names;
        for (const ResultColumn &c : head.rows->columns)
            names << c.name;
        EXPECT_EQ(names, DefaultDictHead());
        // The engine is only used inside SetUp; the tests query the file through this connection.
        conn.setConnectionString("Provider=SQLite;Data Source=" + dbPath);
        ASSERT_TRUE(conn.Open()) << conn.LastError().toStdString();
    }
};

TEST_F(DemoDb, DictionariesCoverEveryDataTypeAndLayOutInAGrid)
{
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
        // Each demo grid has 18 dictionary rows.
        EXPECT_EQ(g.GetDictCount(), 18) << name;
        EXPECT_EQ(g.QelDictArr().front().Strings(0), "id") << "query headers are lower case";
        int hidden = 0;
        for (int i = 0; i < g.GetDictCount(); ++i) {
            const QString field = g.GetDict(i, "f_Name");
            types.insert(DataTypeToInputType(g.GetDict(i, "f_DataType")));
            if (!g.GetDict(i, "f_SQL").isEmpty())
                ++lookups;
            // A field without a grid column counts as hidden.
            if (g.GetFieldCol(field) < 0)
                ++hidden;
        }
        EXPECT_GE(hidden, 1) << name;
        // The columns are the grid's system columns plus every dictionary field that is not
        // hidden.
        EXPECT_EQ(g.ColCount(), g.GetSysColCount() + 18 - hidden);
    }
    EXPECT_GE(lookups, 2);
    // Every input type the data-type table yields, plus the unknown one.
    for (int t = itUnknow; t <= itColor; ++t) {
        // itStringMemo is left out because no data type in the table maps to it.
        if (t == itStringMemo)
            continue;
        EXPECT_TRUE(types.count(TInputType(t))) << "missing type " << t;
    }
}

TEST_F(DemoDb, BindingFromTheCurrentDictionaryRecord)
{
    TADOQuery q;
    q.setConnection(&conn);
    q.setSQL("select * from t_sys_DataDict where t_DisplayName='DemoPatientGrid' and "
             "f_Name='sex'");
    ASSERT_TRUE(q.Open()) << q.LastError().toStdString();
    TInputPara p;
    QString missing;
    // Reads the current dictionary record into the binding.
    ASSERT_TRUE(DataSetToInputPara(p, &q, &missing));
    EXPECT_EQ(p.FieldName, "sex");
    EXPECT_EQ(p.DisplayName, "性别");
    EXPECT_EQ(p.InputType, itSearch) << "a lookup column";
    EXPECT_EQ(p.Length, 1);
    EXPECT_EQ(p.ShowIndex, 1);
    EXPECT_EQ(p.HAlign, taCenter);
    EXPECT_FALSE(p.b_ReadOnly);

    // A dictionary query without an attribute is refused with the attribute's name.
    q.setSQL("select f_Name, f_DisplayName from t_sys_DataDict where f_Name='sex'");
    ASSERT_TRUE(q.Open());
    // The second query lacks f_UseState, so the conversion fails and reports that attribute's name
    // in missing.
    EXPECT_FALSE(DataSetToInputPara(p, &q, &missing));
    EXPECT_EQ(missing, "f_UseState");
}

TEST_F(DemoDb, DictionaryFromACachedSlice)
{
    TADOQuery q;
    q.setConnection(&conn);
    q.setSQL("select * from t_sys_DataDict where t_DisplayName like 'Demo%' "
             "order by t_DisplayName, f_ShowOrder");
    ASSERT_TRUE(q.Open()) << q.LastError().toStdString();
    // The cache holds every Demo dictionary row, split by t_DisplayName.
    TQelCacheData cache("DataDict", "t_DisplayName", q.SQL());
    ASSERT_TRUE(cache.BuildDataList(&q));
    cache.setRefreshTS("ts1");
    TQelCacheParam param(&cache);
    param.UseCacheData = true;
    // The filter value is lower case, yet it selects the DemoOrderGrid rows.
    param.FilterValue = "demoordergrid";
    // The refresh stamp matches the cache's, so FillDictArr is allowed to read the cache; no query
    // is passed.
    param.RefreshTS = "ts1";
    TDictArr arr;
    FillDictArr(nullptr, arr, &param);
    // One header row plus the slice's 18 rows gives 19.
    ASSERT_EQ(arr.size(), 19u) << "header and the slice's rows";
    const int nameCol = GetDictArrFieldIndex(arr, "t_DisplayName");
    ASSERT_GE(nameCol, 0);
    for (size_t i = 1; i < arr.size(); ++i)
        EXPECT_EQ(DictArrValue(arr, int(i), nameCol), "DemoOrderGrid");
    // StartNo and EndNo bound the 18 rows of the slice inside the cache.
    EXPECT_EQ(param.EndNo - param.StartNo + 1, 18);
}

TEST_F(DemoDb, PatientGridLoadsItsDictionaryAndRows)
{
    TkivInputGrid g;
    // The grid opens every query through this hook, which sets the connection before opening.
    g.OnQelOpenData = [this](QObject *, TADOQuery *ds) {
        ds->setConnection(&conn);
        return ds->Open();
    };
    ASSERT_TRUE(g.OpenDict("select * from t_sys_DataDict where t_DisplayName='DemoPatientGrid' "
                           "order by f_ShowOrder"));
    ASSERT_GE(g.GetFieldCol("name"), 0);
    ASSERT_TRUE(g.OpenData("select * from t_inp_patient order by inpid", true, false))
        << g.DataSet()->LastError().toStdString();
    // 21 rows are in use after the patients are loaded.
    EXPECT_EQ(g.GetUseRowCount(), 21);
    EXPECT_EQ(g.GetValue("name", "", 1), "张伟");
    EXPECT_EQ(g.GetValue("deposit", "", 1), "1234.5");
    // outdate is NULL in row 2, so the given default comes back.
    EXPECT_EQ(g.GetValue("outdate", "none", 2), "none") << "NULL";
    EXPECT_EQ(g.GetValue("indate", "", 1), "2026-12-01 00:30:00");
    EXPECT_EQ(g.GetCellData(g.GetFieldCol("name"), 2), "王芳");
    // Loading data does not count as a change.
    EXPECT_FALSE(g.QelModified());
}

TEST_F(DemoDb, DemoGridsDrawEveryCellStyle)
{
    struct Case {
        const char *grid;
        const char *field;
        TCellDrawStyle style;
    } cases[] = {
        {"DemoPatientGrid", "name", cdsText},     {"DemoPatientGrid", "photo", cdsImage},
        {"DemoPatientGrid", "flagcolor", cdsColor}, {"DemoPatientGrid", "vip", cdsCheckBox},
        {"DemoOrderGrid", "selected", cdsCheckBox}, {"DemoOrderGrid", "detail", cdsButton},
        {"DemoOrderGrid", "progress", cdsProcess},
    };
    for (const Case &k : cases) {
        TkivInputGrid g;
        g.OnQelOpenData = [this](QObject *, TADOQuery *ds) {
            ds->setConnection(&conn);
            return ds->Open();
        };
        ASSERT_TRUE(g.OpenDict(QString("select * from t_sys_DataDict where t_DisplayName='%1' "
                                       "order by f_ShowOrder")
                                   .arg(k.grid)));
        // Three rows are added so that row 1 exists and its draw style can be asked for without
        // loading data.
        g.setRowCount(3);
        const int col = g.GetFieldCol(k.field);
        ASSERT_GE(col, 0) << k.field;
        EXPECT_EQ(g.GetCellDrawStyle(col, 1), k.style) << k.grid << " " << k.field;
    }
}

} // namespace
