// The demo database's shared conventions: every file loads again over its own result,
// row versions, the code generator, member balances and points, the login view, the
// test servers' fault hook, and the demo's money adding up.

#include "core/transport/tcp_client.h"
#include "peers/appserver/demo_loader.h"
#include "peers/appserver/procedures/member_balance.h"
#include "peers/appserver/procedures/server_procedures.h"
#include "peers/appserver/sql_engine.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"
#include "tests/core/sql/qstring_printer.h"
#include "tests/peers/appserver/demo_engine.h"
#include "tests/peers/appserver/server_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/demo_suite.h"
#include "tests/support/money_invariant.h"
#include "tests/support/stay_balance.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <sqlite3.h>

using namespace qel::appserver;

namespace
{

// Every table's rows as sorted texts: the loader's own tables, row versions and keys the
// database gives (integer primary keys) left out.
QMap<QString, QStringList> contents(SqlSession &s)
{
    QMap<QString, QStringList> out;
    sqlite3 *db = s.handle();
    QStringList tables;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "select name from sqlite_master where type = 'table' and name not like "
                       "'sqlite_%' and name not in ('t_qel_schema', 't_qel_rowversion')",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const QString &t : tables) {
        QStringList columns;
        const QByteArray info = "select name from pragma_table_info('" + t.toUtf8() +
                                "') where lower(name) <> 'ts' and not (pk = 1 and "
                                "upper(type) = 'INTEGER')";
        sqlite3_prepare_v2(db, info.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            columns << u'"' +
                           QString::fromUtf8(
                               reinterpret_cast<const char *>(sqlite3_column_text(st, 0))) +
                           u'"';
        sqlite3_finalize(st);
        QStringList rows;
        const QByteArray sql =
            "select " + columns.join(u',').toUtf8() + " from \"" + t.toUtf8() + "\"";
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cells;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                cells << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
            rows << cells.join(u'|');
        }
        sqlite3_finalize(st);
        rows.sort();
        out.insert(t, rows);
    }
    return out;
}

TEST(DemoDatabase, EveryFileLoadsAgainOverItsOwnResult)
{
    DemoEngine d;
    ASSERT_TRUE(d.ready) << d.error.toStdString();
    const QMap<QString, QStringList> once = contents(*d.s);
    ASSERT_GT(once.value(QStringLiteral("t_sys_DataDict")).size(), 50);

    // As if no file had been recorded: each one runs again over the database it made.
    ASSERT_TRUE(d.s->execRaw(QStringLiteral("delete from t_qel_schema"), &d.error));
    QStringList applied;
    ASSERT_TRUE(ApplySchemaFolder(*d.s, DemoDir(), &applied, &d.error)) << d.error.toStdString();
    EXPECT_EQ(applied.size(), QDir(DemoDir()).entryList({QStringLiteral("*.sql")}).size());
    const QMap<QString, QStringList> twice = contents(*d.s);
    EXPECT_EQ(twice.keys(), once.keys());
    for (auto it = once.begin(); it != once.end(); ++it) {
        const QStringList &again = twice.value(it.key());
        EXPECT_EQ(again.size(), it->size()) << it.key().toStdString();
        for (const QString &row : *it)
            if (!again.contains(row)) {
                ADD_FAILURE() << it.key().toStdString() << ": lost " << row.toStdString();
                break;
            }
        for (const QString &row : again)
            if (!it->contains(row)) {
                ADD_FAILURE() << it.key().toStdString() << ": new " << row.toStdString();
                break;
            }
    }
    EXPECT_EQ(d.scalar(QStringLiteral("select count(*) from (select t_DisplayName, f_Name from "
                                      "t_sys_DataDict group by t_DisplayName, f_Name having "
                                      "count(*) > 1) x")),
              QStringLiteral("0"));
}

TEST(DemoDatabase, SharedRowsAsTheSystemNumbersThem)
{
    DemoEngine d;
    ASSERT_TRUE(d.ready) << d.error.toStdString();
    struct Case {
        const char *what, *sql, *expected;
    } cases[] = {
        {"sexes", "select name from T_Bas_code_detail where classid = 13 and code = '2'", "女"},
        {"nations", "select name from T_Bas_code_detail where classid = 17 and code = '01'",
         "汉族"},
        {"blood types", "select name from T_Bas_code_detail where classid = 21 and code = '4'",
         "AB型"},
        {"ways of admission",
         "select name from T_Bas_code_detail where classid = 40 and code = '2'", "急诊"},
        {"member card pay", "select name from T_Bas_code_detail where classid = 14 and code = '3'",
         "会员卡"},
        {"Alipay", "select name from T_Bas_code_detail where classid = 14 and code = '102'",
         "支付宝"},
        {"initial version", "select value from T_Bas_code_detail where classid = 1 and code = '3'",
         "3.0.0"},
        {"site code", "select value from T_Bas_code_detail where classid = 1 and code = 'SiteCode'",
         "0001"},
        {"admission message", "select name from t_bas_MessageTemplate where classid = '5'",
         "入院通知"},
        {"discharge message", "select name from t_bas_MessageTemplate where classid = '7'",
         "出院通知"},
        {"discharge scene",
         "select count(*) from t_sys_app_detail where id = 'fMessageTemplate_sql_7'", "1"},
        {"type 1 is the member prepayment again",
         "select name from t_sys_app_detail where id = 'fMessageTemplate_sql_1'", "会员预存对象"},
        {"action right", "select type from t_sys_privilege where id = 80101011", "2"},
        {"folder", "select type from t_sys_privilege where id = 89990000", "0"},
        {"report kind", "select rifelyflag from t_sys_privilege where id = 80990502", "2"},
        {"parent", "select pcode from v_sys_privilege where code = 89990001", "89990000"},
        {"account", "select count(*) from T_Bas_user where personnelfilesid in (1, 2, 3)", "3"},
        {"no staff password", "select count(*) from T_Bas_Personnel_Files where password <> ''",
         "0"},
        {"stock batches", "select count(*) from T_Stk_Stock where goodsid = 1001 and dwhId = 1",
         "2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(d.scalar(QString::fromUtf8(c.sql)), QString::fromUtf8(c.expected)) << c.what;
    // One code per class, one stock row per batch.
    for (const char *dup :
         {"insert into T_Bas_code_detail(classid, code, name) values (13, '1', 'x')",
          "insert into T_Stk_Stock(id, dwhId, goodsid, stockno) values (99, 1, 1001, "
          "'2026010001')"})
        EXPECT_FALSE(d.s->exec(QString::fromUtf8(dup)).ok) << dup;
    // What still writes the older menu table writes the privilege.
    ASSERT_TRUE(d.s->exec(QStringLiteral("insert into t_sys_privilege_menu(id, type, groupNo) "
                                         "values (89990002, 2, 5)"))
                    .ok);
    EXPECT_EQ(d.scalar(QStringLiteral("select convert(varchar, type) + ',' + convert(varchar, "
                                      "groupNo) from v_sys_privilege where code = 89990002")),
              QStringLiteral("2,5"));
}

TEST(DemoDatabase, CodeGeneratorProposesTheNextFreeCode)
{
    DemoEngine d;
    ASSERT_TRUE(d.ready) << d.error.toStdString();
    ASSERT_TRUE(d.s->exec(QStringLiteral("delete from T_Bas_user")).ok);
    struct Case {
        const char *call, *code;
    } cases[] = {
        {"exec p_genOnlyCode T_Bas_Dept,code,'',0", "04"},
        {"exec p_genOnlyCode t_cli_patient,code,'',1", "00000006"},
        {"exec p_genOnlyCode 'dbo.t_bas_drug_dict',CODE,'D',0", "D006"},
        {"exec p_genOnlyCode T_Bas_user,scode,'',0", "0001"},
        {"exec p_genOnlyCode T_Bas_user,scode,'',1", "00000001"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(d.scalar(QString::fromUtf8(c.call)), QString::fromUtf8(c.code)) << c.call;
    for (const char *bad :
         {"exec p_genOnlyCode T_Bas_Dept,nosuch,'',0", "exec p_genOnlyCode no_table,code,'',0",
          "exec p_genOnlyCode 'T_Bas_Dept where 1=1',code,'',0",
          "exec p_genOnlyCode v_sys_User,code,'',0"}) {
        const SqlOutcome out = d.s->open(QString::fromUtf8(bad));
        EXPECT_FALSE(out.ok) << bad;
        EXPECT_TRUE(out.error.contains(QStringLiteral("p_genOnlyCode"))) << out.error.toStdString();
    }
}

TEST(DemoDatabase, NewAccountGetsEachMissingOperatorRowOnce)
{
    DemoEngine d;
    ASSERT_TRUE(d.ready) << d.error.toStdString();
    // 'o''k' already holds a date right: it keeps that row and gets the others.
    ASSERT_TRUE(d.s->exec(QStringLiteral("insert into T_Bas_code_detail(classid, code, name) "
                                         "values (87, '900', 'o''k')"))
                    .ok);
    const auto rows = [&d] {
        const SqlOutcome out = d.s->open(QStringLiteral(
            "select classid, value from T_Bas_code_detail where name = 'o''k' order by classid"));
        QStringList cells;
        if (out.ok && out.rows)
            for (const auto &r : out.rows->rows)
                cells << r.at(0).toString() + u':' + r.at(1).toString();
        return cells.join(u',');
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const SqlOutcome out = d.s->trans({QStringLiteral("exec P_ParamPrivilege 'o''k'")});
        ASSERT_TRUE(out.ok) << out.error.toStdString();
        EXPECT_EQ(rows(), QStringLiteral("86:,87:,88:,89:,90:3,108:3"));
    }
    // Codes follow the largest of their class, so no two operators share one.
    EXPECT_EQ(d.scalar(QStringLiteral("select count(*) from (select classid, code from "
                                      "T_Bas_code_detail where classid in (86,87,88,89,90,108) "
                                      "group by classid, code having count(*) > 1)")),
              QStringLiteral("0"));
    EXPECT_FALSE(d.s->trans({QStringLiteral("exec P_ParamPrivilege ''")}).ok);
    EXPECT_EQ(d.scalar(QStringLiteral("select isnumeric('12') + isnumeric('1x') * 10")),
              QStringLiteral("1"));
}

TEST(DemoDatabase, MemberBalanceLivesWhereTheCardClassSays)
{
    DemoEngine d;
    ASSERT_TRUE(d.ready) << d.error.toStdString();
    struct Case {
        const char *what, *patient, *card;
        bool moneyOnCard, pointsOnCard;
        const char *cash, *gift, *points, *holder;
    } cases[] = {
        {"visit card: the patient row", "7001", "", false, false, "200", "20", "10", "7001"},
        {"class 1: the card row", "7002", "", true, true, "500", "150", "40", "7002"},
        {"class 2 by number: patient money, card points", "", "HY2001", false, true, "300", "50",
         "80", "7003"},
        {"the second person of a shared card", "7004", "", false, true, "300", "50", "80", "7004"},
        {"no card", "7005", "", false, false, "0", "0", "0", "7005"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        const std::optional<MemberBalance> b = ReadMemberBalance(*d.s, QString::fromUtf8(c.patient),
                                                                 QString::fromUtf8(c.card), &error);
        ASSERT_TRUE(b) << error.toStdString();
        EXPECT_EQ(b->moneyOnCard, c.moneyOnCard);
        EXPECT_EQ(b->pointsOnCard, c.pointsOnCard);
        EXPECT_EQ(b->cash.toString(), QString::fromUtf8(c.cash));
        EXPECT_EQ(b->gift.toString(), QString::fromUtf8(c.gift));
        EXPECT_EQ(b->points.toString(), QString::fromUtf8(c.points));
        EXPECT_EQ(b->patientId, QString::fromUtf8(c.holder));
    }
    QString error;
    EXPECT_FALSE(ReadMemberBalance(*d.s, QString(), QStringLiteral("NOPE"), &error));
    EXPECT_FALSE(ReadMemberBalance(*d.s, QStringLiteral("1 or 1=1"), QString(), &error));
}

TEST(DemoDatabase, PointsAreBookedWhereThePointsLiveAndJournalled)
{
    DemoEngine d;
    ASSERT_TRUE(d.ready) << d.error.toStdString();
    struct Case {
        const char *call, *where, *after, *journal;
    } cases[] = {
        {"exec P_BAS_Integral '7001','100',0", "select score from t_cli_patient where id = 7001",
         "110", "7001|JZ0001|9001|100|100|预存积分"},
        {"exec P_BAS_Integral 7002, 50.5, 2, '住院结账'",
         "select score from T_Bas_Card where cardno = 'HY1001'", "141",
         "7002|HY1001|9011|50.5|101|住院结账"},
        {"exec P_BAS_Integral '7004','-30',0",
         "select score from T_Bas_Card where cardno = 'HY2001'", "20",
         "7004|HY2001|9021|-30|-60|预存积分"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        const SqlOutcome out = d.s->open(QString::fromUtf8(c.call));
        ASSERT_TRUE(out.ok) << out.error.toStdString();
        EXPECT_EQ(d.scalar(QString::fromUtf8(c.where)).toDouble(),
                  QString::fromUtf8(c.after).toDouble());
        EXPECT_EQ(
            d.scalar(QStringLiteral(
                "select top 1 PatientID + '|' + cardno + '|' + Type + '|' + "
                "convert(varchar, convert(float, amount)) + '|' + convert(varchar, "
                "convert(float, jifen)) + '|' + Memo from T_Bas_Jifen_Record order by id desc")),
            QString::fromUtf8(c.journal));
    }
    // The other persons of a shared card keep their own row; no rate or no points: nothing.
    EXPECT_EQ(
        d.scalar(QStringLiteral("select score from t_cli_patient where id = 7003")).toDouble(), 0);
    const QString journalled = d.scalar(QStringLiteral("select count(*) from T_Bas_Jifen_Record"));
    for (const char *none :
         {"exec P_BAS_Integral '7005','100',0", "exec P_BAS_Integral '7001','0.001',0"})
        EXPECT_TRUE(d.s->open(QString::fromUtf8(none)).ok) << none;
    EXPECT_EQ(d.scalar(QStringLiteral("select count(*) from T_Bas_Jifen_Record")), journalled);
    for (const char *bad :
         {"exec P_BAS_Integral '9999','100',0", "exec P_BAS_Integral '7001','abc',0",
          "exec P_BAS_Integral '7001 or 1=1','100',0"})
        EXPECT_FALSE(d.s->open(QString::fromUtf8(bad)).ok) << bad;
}

class DemoServerConventions : public qeltest::DemoServerTest
{
protected:
    QString scalar(const QString &sql)
    {
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false))
            << client->LastError().toStdString();
        return q.Active() && !q.IsEmpty() ? q.Fields(0)->AsString() : QString();
    }
    bool trans(const QStringList &sqls)
    {
        TStringList list;
        for (const QString &s : sqls)
            list.Add(s);
        return client->TCPTransSQL(list, QString());
    }
    // The first column of every row of sql.
    QStringList column(const QString &sql)
    {
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false))
            << client->LastError().toStdString();
        QStringList out;
        if (q.Active())
            for (q.First(); !q.Eof(); q.Next())
                out << q.Fields(0)->AsString().trimmed();
        return out;
    }
};

namespace
{

// Every card and stay of the server's database that does not add up, one line each: a card's
// cash is its journal and every patient on a card of a class other than "1" holds that cash;
// a stay's usable deposit is its payments less its charges. counted gets the cards and stays
// checked.
QStringList MoneyBroken(TkivTCPClient &client, int *counted = nullptr)
{
    const auto column = [&client](const QString &sql) {
        TADOQuery q;
        QStringList out;
        if (client.TCPOpenSQL(sql, &q, QString(), false) && q.Active())
            for (q.First(); !q.Eof(); q.Next())
                out << q.Fields(0)->AsString().trimmed();
        return out;
    };
    const QStringList cards =
        column(QStringLiteral("select distinct cardno from T_Bas_Card order by cardno"));
    const QStringList stays = column(QStringLiteral("select id from T_Ihp_Inhospital order by id"));
    if (counted)
        *counted = int(std::min(cards.size(), stays.size()));
    QStringList broken;
    for (const QString &card : cards)
        if (const std::string why = qeltest::MoneyInvariantBroken(client, {card}); !why.empty())
            broken << QString::fromStdString(why);
    const auto first = [&column](const QString &sql) { return column(sql).value(0); };
    for (const QString &stay : stays)
        if (const ::testing::AssertionResult r =
                qeltest::StayBalanceHolds(first, stay.toLongLong());
            !r)
            broken << QString::fromUtf8(r.message());
    return broken;
}

} // namespace

// The demo's own money, on a database of its own as the server makes it on its first start
// (every demo file applied, no row replaced): every card's cash is its journal, every
// patient on a card of a class other than "1" holds that cash, and every stay's usable
// deposit is its payments less its charges. A demo file that seeds a balance without the
// rows behind it fails here.
class DemoMoney : public DemoServerConventions
{
};

TEST_F(DemoMoney, EveryCardAndEveryStayAddsUpAsTheDemoShips)
{
    int counted = 0;
    const QStringList broken = MoneyBroken(*client, &counted);
    EXPECT_GT(counted, 10);
    EXPECT_TRUE(broken.isEmpty()) << broken.join(u'\n').toStdString();
}

// A demo database as an older server made it: open(path) starts or opens it, and each
// applyBefore(file) runs the demo files named before that file which it has not applied yet,
// as the server of that time did on its start.
class OlderDemo
{
public:
    explicit OlderDemo(const QString &path)
    {
        auto registry = std::make_shared<ProcedureRegistry>();
        RegisterServerProcedures(*registry);
        m_engine = std::make_unique<SqlEngine>(path, MakeSqlServerDialect(), registry);
        QString error;
        session = m_engine->openSession(&error);
        EXPECT_TRUE(session) << error.toStdString();
    }
    void applyBefore(const QString &file)
    {
        const QString older = QDir(qeltest::tempDir()).filePath(QStringLiteral("demo-older"));
        QDir(older).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(older));
        for (const QString &f : QDir(DemoDir()).entryList({QStringLiteral("*.sql")})) {
            if (f < file) {
                ASSERT_TRUE(QFile::copy(QDir(DemoDir()).filePath(f), QDir(older).filePath(f)));
            }
        }
        ASSERT_TRUE(session);
        QString error;
        ASSERT_TRUE(ApplySchemaFolder(*session, older, nullptr, &error)) << error.toStdString();
    }
    void exec(const QString &sql)
    {
        ASSERT_TRUE(session);
        QString error;
        ASSERT_TRUE(session->execRaw(sql, &error)) << error.toStdString();
    }

private:
    std::unique_ptr<SqlEngine> m_engine;

public:
    std::unique_ptr<SqlSession> session;
};

// A demo database made before the demo's money rows, started by today's server: the upgrade
// brings what it lacks, so every card and stay adds up as on a new database. Two older
// states: one made by the files before the money file (no rows), and one whose files already
// carried the rows (the shipped files once did) but that never recorded the money file; the
// second ends with each row once, as the first does.
class DemoMoneyUpgrade : public ::testing::Test
{
protected:
    static constexpr const char *kMoneyFile = "150_cli_ihp_demo_money_rows.sql";

    // A database at path made by the demo files before the money file, and that file's rows
    // too with withRows (not recorded as applied).
    static void makeOlder(const QString &path, bool withRows)
    {
        OlderDemo older(path);
        ASSERT_NO_FATAL_FAILURE(older.applyBefore(QLatin1String(kMoneyFile)));
        if (withRows) {
            QFile money(QDir(DemoDir()).filePath(QLatin1String(kMoneyFile)));
            ASSERT_TRUE(money.open(QIODevice::ReadOnly));
            QString error;
            ASSERT_TRUE(ApplySchemaText(*older.session, QString::fromUtf8(money.readAll()), &error))
                << error.toStdString();
        }
    }

    struct Run {
        QStringList broken;
        QStringList rowCounts; // the money tables' row counts
    };
    // The server started on path (applying the demo files when upgrade), and what it holds.
    static Run startOn(const QString &path, bool upgrade)
    {
        qel::appserver::QelAppServerOptions o;
        o.dbPath = path;
        o.applyDemo = upgrade;
        QString error;
        auto server = qeltest::startDemoServer(o, &error);
        Run run;
        if (!server) {
            ADD_FAILURE() << error.toStdString();
            return run;
        }
        auto client = qeltest::connectClient(*server);
        if (!client) {
            ADD_FAILURE() << "no client";
            return run;
        }
        run.broken = MoneyBroken(*client);
        for (const char *table : {"t_cli_patient_payment", "T_Ihp_Advice_Exe", "T_Bas_Card"}) {
            TADOQuery q;
            EXPECT_TRUE(
                client->TCPOpenSQL(QStringLiteral("select count(*) from ") + QLatin1String(table),
                                   &q, QString(), false));
            run.rowCounts << QLatin1String(table) + u':' +
                                 (q.Active() ? q.Fields(0)->AsString() : QString());
        }
        return run;
    }
};

TEST_F(DemoMoneyUpgrade, AnOlderDemoDatabaseAddsUpAfterTheUpgradeWithEveryRowOnce)
{
    const QString bare = QDir(qeltest::tempDir()).filePath(QStringLiteral("older-bare.db"));
    const QString carried = QDir(qeltest::tempDir()).filePath(QStringLiteral("older-rows.db"));
    for (const QString &path : {bare, carried})
        QFile::remove(path);
    ASSERT_NO_FATAL_FAILURE(makeOlder(bare, false));
    ASSERT_NO_FATAL_FAILURE(makeOlder(carried, true));

    // Before: the older files seeded balances without the rows behind them.
    EXPECT_FALSE(startOn(bare, false).broken.isEmpty());

    const Run fromBare = startOn(bare, true);
    EXPECT_TRUE(fromBare.broken.isEmpty()) << fromBare.broken.join(u'\n').toStdString();
    const Run fromCarried = startOn(carried, true);
    EXPECT_TRUE(fromCarried.broken.isEmpty()) << fromCarried.broken.join(u'\n').toStdString();
    EXPECT_EQ(fromCarried.rowCounts, fromBare.rowCounts);
}

// An older demo database whose form list (code class 8) a clerk had given a code 4 of their
// own before the demo's goods were priced, upgraded by today's server: the herbs read 饮片,
// under a code of its own, and the clerk's code keeps its name and its goods. Two older
// states: made before the goods' prices, and already upgraded by the server that priced them
// (the herbs then read the clerk's form until the upgrade).
TEST(DemoHerbFormUpgrade, TheHerbsReadTheirFormAndAClerksOwnCodeFourStaysTheirs)
{
    static constexpr const char *kPricesFile = "153_master_demo_goods_prices.sql";
    for (const bool pricedBefore : {false, true}) {
        SCOPED_TRACE(pricedBefore ? "upgraded with the prices" : "made before the prices");
        const QString path = QDir(qeltest::tempDir()).filePath(QStringLiteral("older-forms.db"));
        QFile::remove(path);
        {
            OlderDemo older(path);
            ASSERT_NO_FATAL_FAILURE(older.applyBefore(QLatin1String(kPricesFile)));
            // The code dialog's new form, and a drug the clerk filed under it and saved.
            ASSERT_NO_FATAL_FAILURE(older.exec(QStringLiteral(
                "insert into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, "
                "orderno) values (8, '4', '颗粒剂', '', '', 'KLJ', 'OSY', 4)")));
            ASSERT_NO_FATAL_FAILURE(older.exec(QStringLiteral(
                "update T_Bas_Commodities_Dict set formcode = '4', insertid = '77' where id = "
                "1010006")));
            if (pricedBefore) {
                ASSERT_NO_FATAL_FAILURE(older.applyBefore(QStringLiteral("154_")));
            }
        }
        qel::appserver::QelAppServerOptions o;
        o.dbPath = path;
        o.applyDemo = true;
        QString error;
        auto server = qeltest::startDemoServer(o, &error);
        ASSERT_TRUE(server) << error.toStdString();
        auto client = qeltest::connectClient(*server);
        ASSERT_TRUE(client);
        const auto column = [&client](const QString &sql) {
            TADOQuery q;
            QStringList out;
            EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false))
                << client->LastError().toStdString();
            if (q.Active())
                for (q.First(); !q.Eof(); q.Next())
                    out << q.Fields(0)->AsString().trimmed();
            return out;
        };
        EXPECT_EQ(column(QStringLiteral(
                      "select convert(varchar(20), d.id) + ':' + f.name from "
                      "T_Bas_Commodities_Dict d join T_Bas_code_detail f on f.classid = 8 and "
                      "f.code = d.formcode where d.id in (1101, 1102, 1010006) order by d.id")),
                  (QStringList{QStringLiteral("1101:饮片"), QStringLiteral("1102:饮片"),
                               QStringLiteral("1010006:颗粒剂")}));
        EXPECT_EQ(column(QStringLiteral("select code + ':' + name from T_Bas_code_detail where "
                                        "classid = 8 and code in ('4', '5') order by code")),
                  (QStringList{QStringLiteral("4:颗粒剂"), QStringLiteral("5:饮片")}));
    }
}

TEST_F(DemoServerConventions, RowVersionsChangeWithEveryWriteAndGuardUpdates)
{
    const QString loaded =
        scalar(QStringLiteral("select dbo.f_varbin2hexstr(ts) from T_Bas_Card where id = 2"));
    ASSERT_EQ(loaded.size(), 16) << loaded.toStdString();
    const QString guarded = QStringLiteral("update T_Bas_Card set passErrTimes = passErrTimes + 1 "
                                           "where id = 2 and dbo.f_varbin2hexstr(ts) = '%1'")
                                .arg(loaded);
    ASSERT_TRUE(client->TCPExecSQL(guarded, QString()));
    const QString after =
        scalar(QStringLiteral("select dbo.f_varbin2hexstr(ts) from T_Bas_Card where id = 2"));
    EXPECT_GT(after, loaded);
    // The same guard with the version read before the write changes nothing now.
    ASSERT_TRUE(client->TCPExecSQL(guarded, QString()));
    EXPECT_EQ(scalar(QStringLiteral("select passErrTimes from T_Bas_Card where id = 2")),
              QStringLiteral("1"));
    // A new row gets a version of its own, above every earlier one.
    ASSERT_TRUE(client->TCPExecSQL(
        QStringLiteral("insert into T_Bas_Card(cardno, CardClassID) values ('N1', '2')"),
        QString()));
    EXPECT_GT(scalar(QStringLiteral(
                  "select dbo.f_varbin2hexstr(ts) from T_Bas_Card where cardno = 'N1'")),
              after);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Card where ts is null")),
              QStringLiteral("0"));
}

TEST_F(DemoServerConventions, LoginViewGivesTheAccountDigestAndATextDepartment)
{
    EXPECT_EQ(scalar(QStringLiteral("select 'dept_' + deptid from v_sys_User where code = 'demo'")),
              QStringLiteral("dept_1"));
    // The department template of the session compares the department unquoted.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from v_sys_User where deptid = 1")),
              QStringLiteral("2"));
    EXPECT_TRUE(qeltest::storedValue(*server, QStringLiteral("select password from v_sys_User "
                                                             "where code = 'admin'"))
                    .startsWith(QStringLiteral("pbkdf2$")));
    // A disabled account does not log in, whatever its staff row says.
    ASSERT_TRUE(server->execSql(
        QStringLiteral("update T_Bas_user set state = 1 where personnelfilesid = 2")));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from v_sys_User where code = 'clerk'")),
              QStringLiteral("0"));
    ASSERT_TRUE(server->execSql(
        QStringLiteral("update T_Bas_user set state = 0 where personnelfilesid = 2")));
}

TEST_F(DemoServerConventions, ArmedFaultRollsAMultiStatementWriteBackWhole)
{
    const QStringList write = {
        QStringLiteral("update t_cli_patient set cliamt = cliamt + 100 where id = 7001"),
        QStringLiteral("update T_Bas_Card set amount = amount + 100, cashmt = cashmt + 100 "
                       "where cardno = 'JZ0001'"),
        QStringLiteral("exec P_BAS_Integral '7001', '100', 0"),
    };
    const QString state = QStringLiteral(
        "select convert(varchar, p.cliamt) + '|' + convert(varchar, c.cashmt) + '|' + "
        "convert(varchar, p.score) + '|' + convert(varchar, (select count(*) from "
        "T_Bas_Jifen_Record)) from t_cli_patient p join T_Bas_Card c on c.cardno = p.cardno "
        "where p.id = 7001");
    const QString before = scalar(state);
    // The last statement fails, and so does one inside the procedure: nothing stays.
    for (const QString &match :
         {QStringLiteral("exec P_BAS_Integral"), QStringLiteral("insert into T_Bas_Jifen_Record"),
          QStringLiteral("update T_Bas_Card")}) {
        SCOPED_TRACE(match.toStdString());
        qeltest::StatementFault fault(*server, match);
        EXPECT_FALSE(trans(write));
        EXPECT_TRUE(client->LastError().contains(QStringLiteral("注入的故障")))
            << client->LastError().toStdString();
        EXPECT_EQ(fault.hits(), 1);
        EXPECT_EQ(scalar(state), before);
    }
    // Disarmed, the same write goes through whole.
    ASSERT_TRUE(trans(write)) << client->LastError().toStdString();
    EXPECT_NE(scalar(state), before);
}

} // namespace

namespace
{

// A server on a demo folder of its own with a demo cache, and the lines it logged.
struct CachedDemo {
    QStringList logged;
    QString db;
    std::unique_ptr<QelAppServer> server;

    CachedDemo(const QString &demo, const QString &cache, const QString &dbPath) : db(dbPath)
    {
        QelAppServerOptions o;
        o.port = 0;
        o.demoDir = demo;
        o.demoCacheDir = cache;
        o.dbPath = db;
        o.log = [this](ServerLogLevel, const QString &line) { logged << line; };
        server = std::make_unique<QelAppServer>(o);
    }
    bool ranTheFiles() const
    {
        return logged.filter(QStringLiteral("已应用数据库脚本")).size() == 1;
    }
    // t_x's values in key order, read from the database file.
    QString values() const
    {
        sqlite3 *h = nullptr;
        QString out;
        if (sqlite3_open_v2(db.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(h,
                                   "select group_concat(v, ',') from (select v from t_x "
                                   "order by id)",
                                   -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        sqlite3_close(h);
        return out;
    }
};

void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

} // namespace

TEST(DemoCache, AFreshDatabaseIsACopyOfTheOneBuiltFromTheSameFiles)
{
    const QDir root(qeltest::tempDir());
    const QString demo = root.filePath(QStringLiteral("demo"));
    const QString cache = root.filePath(QStringLiteral("cache"));
    ASSERT_TRUE(QDir().mkpath(demo));
    writeFile(demo + QStringLiteral("/001_x.sql"),
              "create table t_x (id int primary key, v varchar(10));\n"
              "insert into t_x values (1, 'a');\n");

    CachedDemo first(demo, cache, root.filePath(QStringLiteral("one/his.db")));
    ASSERT_TRUE(first.server->start()) << first.server->errorString().toStdString();
    EXPECT_TRUE(first.ranTheFiles());
    EXPECT_EQ(QDir(cache).entryList({QStringLiteral("demo-*.db")}, QDir::Files).size(), 1);

    // The same files: the second database is the cached copy, the files do not run again.
    CachedDemo second(demo, cache, root.filePath(QStringLiteral("two/his.db")));
    ASSERT_TRUE(second.server->start()) << second.server->errorString().toStdString();
    EXPECT_FALSE(second.ranTheFiles());
    EXPECT_EQ(second.values(), QStringLiteral("a"));

    // A database that exists is never replaced by the cache.
    ASSERT_TRUE(second.server->execSql(QStringLiteral("update t_x set v = 'mine'")));
    second.server->stop();
    CachedDemo again(demo, cache, second.db);
    ASSERT_TRUE(again.server->start());
    EXPECT_FALSE(again.ranTheFiles());
    EXPECT_EQ(again.values(), QStringLiteral("mine"));

    // Changed files make another cached database; the old one does not serve them.
    writeFile(demo + QStringLiteral("/002_y.sql"), "insert into t_x values (2, 'b');\n");
    CachedDemo third(demo, cache, root.filePath(QStringLiteral("three/his.db")));
    ASSERT_TRUE(third.server->start());
    EXPECT_TRUE(third.ranTheFiles());
    EXPECT_EQ(third.values(), QStringLiteral("a,b"));
    EXPECT_EQ(QDir(cache).entryList({QStringLiteral("demo-*.db")}, QDir::Files).size(), 2);
    CachedDemo fourth(demo, cache, root.filePath(QStringLiteral("four/his.db")));
    ASSERT_TRUE(fourth.server->start());
    EXPECT_FALSE(fourth.ranTheFiles());
    EXPECT_EQ(fourth.values(), QStringLiteral("a,b"));
}

TEST(DemoCache, WithoutACacheFolderEveryFreshDatabaseRunsTheFiles)
{
    const QDir root(qeltest::tempDir());
    const QString demo = root.filePath(QStringLiteral("demo"));
    ASSERT_TRUE(QDir().mkpath(demo));
    writeFile(demo + QStringLiteral("/001_x.sql"),
              "create table t_x (id int primary key, v varchar(10));\n"
              "insert into t_x values (1, 'a');\n");
    // A name the secret masking reads as naming a key keeps its number.
    writeFile(demo + QStringLiteral("/002_sys_text_keys.sql"), "select 1;\n");
    for (const char *name : {"one/his.db", "two/his.db"}) {
        CachedDemo d(demo, QString(), root.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(d.server->start());
        EXPECT_TRUE(d.ranTheFiles()) << name;
        EXPECT_EQ(d.values(), QStringLiteral("a"));
        EXPECT_EQ(
            d.logged.filter(QStringLiteral("已应用数据库脚本：001_x.sql,002_sys_text_keys.sql"))
                .size(),
            1)
            << d.logged.join('\n').toStdString();
    }
}
