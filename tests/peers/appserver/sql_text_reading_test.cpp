// How the server reads a client's SQL text: what the rights guard reads of a table's making
// or change (each token once, whatever the text), and that other connections' writes never
// wait while a text is translated.

#include "peers/appserver/schema_statement.h"
#include "peers/appserver/sql_engine.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

using namespace qel::appserver;

namespace
{

using Alter = SchemaStatement::Alter;

SchemaStatement read(const QByteArray &sql)
{
    return ReadSchemaStatement(sql.constData(), int(sql.size()));
}

QSet<QByteArray> names(std::initializer_list<const char *> list)
{
    QSet<QByteArray> out;
    for (const char *n : list)
        out.insert(n);
    return out;
}

TEST(SchemaStatementReader, ReadsTheChangeAndTheCallsOfEveryDefault)
{
    const struct {
        const char *sql;
        Alter alter;
        const char *renamedTo;
        bool keepsExpression;
        QSet<QByteArray> calls;
    } cases[] = {
        {"alter table t add c int default (abs(-1))", Alter::Add, "", false, names({"abs"})},
        {"ALTER TABLE main.t ADD COLUMN c int CHECK (c > 0)", Alter::Add, "", true, {}},
        {"alter table [main].\"t\" add g as (x + 1)", Alter::Add, "", true, {}},
        {"alter table t add c int generated always as (1)", Alter::Add, "", true, {}},
        {"alter table \"t\" rename to [T_Bas_User]", Alter::RenameTable, "t_bas_user", false, {}},
        {"alter table t rename to 'Ab''c'", Alter::RenameTable, "ab'c", false, {}},
        {"alter table t rename /* to */ c to d", Alter::RenameColumn, "", false, {}},
        {"alter table t drop column c", Alter::DropColumn, "", false, {}},
        {"alter table t foo", Alter::Other, "", false, {}},
        {"create table t (a int default 'as', b int)", Alter::None, "", false, {}},
        // Quoted names call too; an operator or the type a CAST names does not.
        {"create table t (a default (printf('%s', x)), b default (\"Upper\"(1) || [lower](y)))",
         Alter::None, "", false, names({"printf", "upper", "lower"})},
        {"create table t (a default (cast(x as varchar(10)) || f(1) and not exists (g(2))))",
         Alter::None, "", false, names({"f", "g"})},
        {"create table t (a default (/* x( */ f (1)), b default 'x(', c default g(1))", Alter::None,
         "", false, names({"f"})},
        // A DEFAULT inside another's, closed or not, is a call of the outer one's.
        {"create table t (a default (default (h(1))))", Alter::None, "", false,
         names({"default", "h"})},
        {"create table t (a default (k(1), b default (", Alter::None, "", false,
         names({"k", "default"})},
        // The first statement only.
        {"create table t (a default (abs(1))); create table u (b default (printf(1)))", Alter::None,
         "", false, names({"abs"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const SchemaStatement st = read(c.sql);
        EXPECT_EQ(st.alter, c.alter);
        EXPECT_EQ(st.renamedTo, QByteArray(c.renamedTo));
        EXPECT_EQ(st.keepsExpression, c.keepsExpression);
        EXPECT_EQ(st.defaultCalls, c.calls);
    }
    EXPECT_EQ(read(QByteArray()).alter, Alter::None);
    EXPECT_EQ(ReadSchemaStatement(nullptr, 10).tokens, 0);
}

// A text of one opener repeated without its closer, as a client that never logged in may
// send it: every token is read once and every called name kept once.
TEST(SchemaStatementReader, ReadsEachTokenOfAnyTextOnce)
{
    const struct {
        const char *opener;
        qsizetype each; // tokens each opener makes
        qsizetype once; // a quote that does not close is one token to the end, a comment none
        QSet<QByteArray> calls;
    } openers[] = {
        {"default (", 2, 0, names({"default"})},
        {"x(", 2, 0, names({"x"})},
        {"(", 1, 0, {}},
        {"case ", 1, 0, {}},
        {"/* ", 0, 0, {}},
        {"'", 0, 1, {}},
        {"\"", 0, 1, {}},
        {"[", 0, 1, {}},
    };
    for (const char *head :
         {"create table f (a int default (", "alter table f add a int default ("}) {
        const SchemaStatement opened = read(head);
        for (const auto &o : openers) {
            SCOPED_TRACE(std::string(head) + "... " + o.opener);
            const int n = 180 * 1024 / int(qstrlen(o.opener));
            const QByteArray sql = QByteArray(head) + QByteArray(o.opener).repeated(n);
            const SchemaStatement st = read(sql);
            EXPECT_EQ(st.tokens, opened.tokens + o.each * n + o.once);
            EXPECT_EQ(st.defaultCalls, o.calls);
        }
    }
}

// The server's dialect, with a step of the test's own while it translates a text that names
// `mark`, once armed: what that step waits for is what the translation holds.
class DialectWithStep : public ISqlDialect
{
public:
    DialectWithStep(QString mark, std::function<void()> step)
        : m_mark(std::move(mark)), m_step(std::move(step))
    {
    }

    std::atomic<bool> armed{false};

    std::shared_ptr<IDialectShared> shareForDatabase() const override
    {
        return m_real->shareForDatabase();
    }
    std::unique_ptr<IDialectSession>
    open(sqlite3 *db, const std::shared_ptr<IDialectShared> &shared, QString *error) const override
    {
        std::unique_ptr<IDialectSession> inner = m_real->open(db, shared, error);
        return inner ? std::make_unique<Session>(std::move(inner), *this) : nullptr;
    }

private:
    class Session : public IDialectSession
    {
    public:
        Session(std::unique_ptr<IDialectSession> inner, const DialectWithStep &owner)
            : m_inner(std::move(inner)), m_owner(owner)
        {
        }
        DialectResult translate(const QString &sql) override
        {
            auto &owner = const_cast<DialectWithStep &>(m_owner);
            if (sql.contains(owner.m_mark) && owner.armed.exchange(false))
                owner.m_step();
            return m_inner->translate(sql);
        }
        std::vector<ResultColumn> describeColumns(sqlite3_stmt *stmt,
                                                  const DialectStatement &st) const override
        {
            return m_inner->describeColumns(stmt, st);
        }
        void invalidateSchema(quint64 generation) override
        {
            m_inner->invalidateSchema(generation);
        }

    private:
        std::unique_ptr<IDialectSession> m_inner;
        const DialectWithStep &m_owner;
    };

    std::shared_ptr<const ISqlDialect> m_real = MakeSqlServerDialect();
    QString m_mark;
    std::function<void()> m_step;
};

// A text is translated and read before the writer lock is taken: another connection's
// insert made while it is translated goes through at once, by ExecSQL, TransSQL (also for
// a text after others of the same request) and OpenSQL.
TEST(SqlEngineWriter, AnotherConnectionWritesWhileATextIsTranslated)
{
    std::unique_ptr<SqlSession> other;
    QString otherAnswer;
    auto dialect = std::make_shared<DialectWithStep>(QStringLiteral("t_marked"), [&] {
        const SqlOutcome r = other->exec(QStringLiteral("insert into t_other (v) values (1)"));
        otherAnswer = r.ok ? QStringLiteral("ok") : r.error;
    });
    SqlEngine engine(QDir(qeltest::tempDir()).filePath(QStringLiteral("db.sqlite")), dialect,
                     std::make_shared<ProcedureRegistry>());
    engine.setBusyTimeoutMs(100); // a writer held elsewhere answers the deadlock text soon
    QString err;
    std::unique_ptr<SqlSession> s = engine.openSession(&err);
    ASSERT_TRUE(s) << err.toStdString();
    other = engine.openSession(&err);
    ASSERT_TRUE(other) << err.toStdString();
    ASSERT_TRUE(s->guardRights(&err) && other->guardRights(&err)) << err.toStdString();
    ASSERT_TRUE(s->exec(QStringLiteral("create table t_other (v int)")).ok);
    ASSERT_TRUE(s->exec(QStringLiteral("create table t_marked (v int)")).ok);
    const QString insert = QStringLiteral("insert into t_marked (v) values (1)");
    const struct {
        const char *name;
        std::function<SqlOutcome()> run;
    } requests[] = {
        {"ExecSQL", [&] { return s->exec(insert); }},
        {"TransSQL",
         [&] {
             return s->trans({QStringLiteral("update t_other set v = v"), insert});
         }},
        {"OpenSQL", [&] { return s->open(insert); }},
    };
    int inserted = 0;
    for (const auto &r : requests) {
        SCOPED_TRACE(r.name);
        otherAnswer.clear();
        dialect->armed = true;
        const SqlOutcome out = r.run();
        EXPECT_TRUE(out.ok) << out.error.toStdString();
        EXPECT_EQ(otherAnswer.toStdString(), "ok");
        inserted += otherAnswer == QStringLiteral("ok") ? 1 : 0;
        const SqlOutcome count = other->open(QStringLiteral("select count(*) from t_other"));
        ASSERT_TRUE(count.ok && count.rows);
        EXPECT_EQ(count.rows->rows.at(0).at(0).toInt(), inserted);
    }
}

} // namespace
