// Every SQL template and lookup SQL the demo database holds, filled with hostile typed
// values: each statement keeps the token shape it has with a plain word typed (a sort list
// in a name position stands where the word stood), or its build is refused naming the
// parameter (a name position that takes no such text).
#include "core/sql/lookup_sql.h"
#include "core/sql/res_sql.h"
#include "core/transport/tcp_client.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "tests/core/sql/hostile_values.h"
#include "tests/core/sql/qstring_printer.h"
#include "tests/core/sql/sql_shape.h"
#include "tests/support/demo_server.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace
{

struct Row {
    QString id;
    QString text;
};

class DemoTemplates : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QString error;
        server = qeltest::startDemoServer({}, &error).release();
        ASSERT_NE(server, nullptr) << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    std::vector<Row> rows(const QString &sql)
    {
        auto client = qeltest::connectClient(*server);
        EXPECT_NE(client, nullptr);
        std::vector<Row> out;
        TADOQuery q;
        if (!client || !client->TCPOpenSQL(sql, &q, QString(), false)) {
            ADD_FAILURE() << sql.toStdString();
            return out;
        }
        for (q.First(); !q.Eof(); q.Next())
            out.push_back({q.Fields(0)->AsString(), q.Fields(1)->AsString()});
        return out;
    }

    static qel::appserver::QelAppServer *server;
};

qel::appserver::QelAppServer *DemoTemplates::server = nullptr;

// Names a template fills or tests: $name$, #name# and the names of its conditions.
QStringList parameterNames(const QString &xml)
{
    static const QRegularExpression marker(QStringLiteral("([$#])([A-Za-z_][A-Za-z0-9_]*)\\1"));
    static const QRegularExpression condition(QStringLiteral("property=\"([^\"]*)\""));
    static const QRegularExpression term(QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)\\s*!?="));
    QSet<QString> names;
    for (const auto &m : marker.globalMatch(xml))
        names.insert(m.captured(2).toLower());
    for (const auto &c : condition.globalMatch(xml)) {
        for (const auto &t : term.globalMatch(c.captured(1)))
            names.insert(t.captured(1).toLower());
    }
    return names.values();
}

// The statements a template builds with every parameter set to value: its SQL, and
// for paging templates a page and the count. Empty when the build was refused.
QStringList build(TResSql &res, const QStringList &names, const QString &value)
{
    res.ClearParam();
    for (const QString &n : names)
        res.AddParam(n, value, 0);
    if (res.GetNodeValue(QStringLiteral("value"))
            .contains(QStringLiteral("[tables#"), Qt::CaseInsensitive)) {
        const QString page = res.GetPageSql(2, 20);
        if (page.isEmpty())
            return {};
        return {page, res.GetPageSqlByCount()};
    }
    const QString sql = res.getsql();
    return sql.isEmpty() ? QStringList() : QStringList{sql};
}

TEST_F(DemoTemplates, TypedTextKeepsItsPlaceInEveryTemplate)
{
    static const QRegularExpression bareWord(QStringLiteral("(?<![\\w'.])v(?![\\w'.])"));
    int templates = 0;
    for (const Row &row : rows(QStringLiteral("select id, content from t_sys_app_detail"))) {
        for (const bool newEvaluator : {false, true}) {
            TResSql res;
            res.setIsNewResSql(newEvaluator);
            // Rows that are no SQL template: a URL, a note, a condition list.
            const QString text = row.text.trimmed();
            if (!text.startsWith(QLatin1Char('<')) ||
                text.contains(QStringLiteral("<conditions"), Qt::CaseInsensitive) ||
                !res.setValue(row.text, true, false))
                continue;
            const QStringList names = parameterNames(row.text);
            const QStringList plain = build(res, names, QStringLiteral("v"));
            if (plain.isEmpty() && res.GetErrmsg().isEmpty())
                continue; // a title (column layout) only
            ASSERT_FALSE(plain.isEmpty())
                << row.id.toStdString() << ": " << res.GetErrmsg().toStdString();
            if (!newEvaluator)
                ++templates;
            for (const QString &value : qeltest::hostileSqlValues()) {
                SCOPED_TRACE(row.id.toStdString() + " with " + value.left(40).toStdString());
                const QStringList built = build(res, names, value);
                if (built.isEmpty()) {
                    // Refused: only for a value that may not stand in a name position.
                    const QString why = res.GetErrmsg();
                    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const QString &n) {
                        return why.contains(n);
                    })) << why.toStdString();
                    continue;
                }
                ASSERT_EQ(built.size(), plain.size());
                for (qsizetype i = 0; i < built.size(); ++i) {
                    if (sqlShape(built[i]) == sqlShape(plain[i]))
                        continue;
                    // A name position (a sort list) takes a list of names as it stands:
                    // the statement is the plain one with that list where the word was.
                    QString expected = plain[i];
                    expected.replace(bareWord, value.trimmed());
                    EXPECT_EQ(sqlShape(built[i]), sqlShape(expected))
                        << built[i].left(400).toStdString();
                }
            }
        }
    }
    EXPECT_GE(templates, 20) << "the demo database's templates were not read";
}

TEST_F(DemoTemplates, TypedTextKeepsItsPlaceInEveryLookup)
{
    int lookups = 0;
    for (const Row &row : rows(QStringLiteral("select f_Name, f_SQL from t_sys_DataDict "
                                              "where f_SQL like '%QELHISV3%'"))) {
        ++lookups;
        QString plain;
        ASSERT_TRUE(FillLookupSql(row.text, QStringLiteral("v"), plain)) << row.id.toStdString();
        for (const QString &value : qeltest::hostileSqlValues()) {
            QString sql;
            ASSERT_TRUE(FillLookupSql(row.text, value, sql)) << row.id.toStdString();
            EXPECT_EQ(sqlShape(sql), sqlShape(plain))
                << row.id.toStdString() << ": " << sql.left(400).toStdString();
        }
    }
    EXPECT_GE(lookups, 5);
}

} // namespace
