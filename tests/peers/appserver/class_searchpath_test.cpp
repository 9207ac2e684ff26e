// The search paths of the class trees on the demo database: rebuilt from the chain of
// parents after adds and moves, and a looping chain refused with its save rolled back.
#include "peers/appserver/demo_loader.h"
#include "peers/appserver/procedures/server_procedures.h"
#include "peers/appserver/sql_engine.h"
#include "tests/peers/appserver/demo_engine.h"
#include "tests/peers/appserver/server_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QMap>
#include <gtest/gtest.h>

using namespace qel::appserver;

namespace
{
// Test fixture opened on the demo database file named classes.sqlite; both tests below build their
// own instance, so a change made in one test never reaches the other.
struct ClassTreeDemo : DemoEngine {
    ClassTreeDemo() : DemoEngine(QStringLiteral("classes.sqlite")) {}

    // Maps each row's id, as text, to its searchpath. The table and column names are spliced into
    // the SQL, so only literal names are passed. A failed query records a non-fatal failure and
    // returns an empty map, which then fails every comparison that follows.
    QMap<QString, QString> paths(const QString &table, const QString &idColumn)
    {
        QMap<QString, QString> out;
        const SqlOutcome o =
            s->open(QStringLiteral("select %1, searchpath from %2").arg(idColumn, table));
        EXPECT_TRUE(o.ok) << o.error.toStdString();
        if (o.ok && o.rows)
            for (const auto &row : o.rows->rows)
                out.insert(row.at(0).toString(), row.at(1).toString());
        return out;
    }
};
} // namespace

TEST(ClassSearchpath, RebuiltFromTheParentsAfterAddsAndMoves)
{
    ClassTreeDemo d;
    ASSERT_TRUE(d.ready) << d.error.toStdString();
    // Each case is one saved change plus the procedure that rebuilds the paths; expected lists
    // only the classes it checks.
    struct Case {
        const char *what, *table, *idColumn, *change, *proc;
        QMap<QString, QString> expected;
    } cases[] = {
        {"commodity class added below a user class, then moved to the consumables",
         "T_Bas_Commodities_Class", "id",
         "insert into T_Bas_Commodities_Class(id, code, name, parentid, searchpath) "
         "values (40, '40', '抗生素', 11, 'stale'); "
         "insert into T_Bas_Commodities_Class(id, code, name, parentid, searchpath) "
         "values (41, '41', '青霉素', 40, ''); "
         "update T_Bas_Commodities_Class set parentid = 22 where id = 40",
         "P_Bas_setCommoditiesClassSearchpath",
         {{"1", "0_1_"}, {"2", "0_2_"}, {"11", "0_1_11_"}, {"40", "0_2_22_40_"},
          {"41", "0_2_22_40_41_"}}},
        {"drug class moved under another top class, its subtree following",
         "t_bas_drug_class", "ID", "update t_bas_drug_class set parentid = '2' where ID = '11'",
         "P_Bas_setDrugClassSearchpath",
         {{"1", "0_1_"}, {"11", "0_2_11_"}, {"111", "0_2_11_111_"}, {"12", "0_1_12_"},
          {"21", "0_2_21_"}}},
    };
    // Cases touch different tables, so the first case's changes cannot alter what the second
    // expects.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The change is split on ';' and the procedure call is added as the last statement of the
        // same transaction, so it sees the rows inserted or moved before it. In the first case, 40
        // starts under 11 with a 'stale' path and is then moved under 22. The rebuilt path is 0
        // followed by each ancestor id, root first, each ending in '_', so 40 gets 0_2_22_40_ and
        // its child 41 gets 0_2_22_40_41_.
        QStringList batch = QString::fromUtf8(c.change).split(u';');
        batch << QStringLiteral("exec %1").arg(QLatin1String(c.proc));
        const SqlOutcome saved = d.s->trans(batch);
        ASSERT_TRUE(saved.ok) << saved.error.toStdString();
        const QMap<QString, QString> got =
            d.paths(QString::fromLatin1(c.table), QString::fromLatin1(c.idColumn));
        // A class missing from got reads as an empty string and fails.
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it)
            EXPECT_EQ(got.value(it.key()), it.value()) << "class " << it.key().toStdString();
    }
}

TEST(ClassSearchpath, ALoopingChainIsRefusedAndItsSaveRolledBack)
{
    ClassTreeDemo d;
    ASSERT_TRUE(d.ready) << d.error.toStdString();
    struct Case {
        // Each move closes a loop. Commodity class 11 already sits under 1, and drug class 111
        // sits under 11. The code set to X1 or X2 marks whether the update survived.
        const char *table, *idColumn, *move, *proc;
    } cases[] = {
        {"T_Bas_Commodities_Class", "id",
         "update T_Bas_Commodities_Class set parentid = 11, code = 'X1' where id = 1",
         "P_Bas_setCommoditiesClassSearchpath"},
        {"t_bas_drug_class", "ID", "update t_bas_drug_class set parentid = '111', code = 'X2' where ID = '11'",
         "P_Bas_setDrugClassSearchpath"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.proc);
        const QString table = QString::fromLatin1(c.table), idColumn = QString::fromLatin1(c.idColumn);
        // Taken before each case; the same database carries on to the next case, so it only
        // matches if the previous case rolled back.
        const QMap<QString, QString> before = d.paths(table, idColumn);
        const SqlOutcome saved = d.s->trans(
            {QString::fromUtf8(c.move), QStringLiteral("exec %1").arg(QLatin1String(c.proc))});
        EXPECT_FALSE(saved.ok);
        EXPECT_TRUE(saved.error.contains(QLatin1String(c.proc))) << saved.error.toStdString();
        // Unchanged paths show the rebuild left nothing behind.
        EXPECT_EQ(d.paths(table, idColumn), before);
        // A zero count of X codes shows the parent update itself was undone too, not just the
        // paths.
        const SqlOutcome moved =
            d.s->open(QStringLiteral("select count(*) from %1 where code like 'X%'").arg(table));
        ASSERT_TRUE(moved.ok && moved.rows && !moved.rows->rows.empty());
        EXPECT_EQ(moved.rows->rows[0][0].toInt(), 0) << "the move was kept";
    }
}
