/*
 * Adapts the SQL Server translation layer to the server's dialect interface. One translation cache
 * is shared by every session of a database. Each session, bound to one SQLite connection, keeps
 * its own schema knowledge. It turns client text into DialectStatements, copying calls, guards and
 * column type hints, and gives result columns their SQL Server types. open registers the dialect's
 * functions before it hands out a session. invalidateSchema must follow any change to the tables
 * so that stale declared types and translations are dropped.
 */
#include "peers/appserver/sql_dialect.h"

#include "platform/ado/ado_types.h"
#include "platform/sqldialect/column_types.h"
#include "platform/sqldialect/sql_schema.h"
#include "platform/sqldialect/sql_translate.h"
#include "platform/sqldialect/sqlite_functions.h"

namespace qel::appserver
{

namespace
{

using namespace qel::sqldialect;

// A type as it travels in DialectStatement::hints (adEmpty stays: unknown).
ResultColumn hintColumn(const SqlType &t)
{
    // The name stays empty here; translate fills it from columnNames by position, and toColumn
    // from the description.
    return ResultColumn{QString(), t.adoType, t.size, t.precision, t.scale, t.nullable};
}

ResultColumn toColumn(const QString &name, const SqlType &t)
{
    ResultColumn c = hintColumn(t);
    c.name = name;
    // For example, an expression column with no declared or hinted type comes out as adVarWChar of
    // defined size 4000.
    if (c.type == adEmpty) { // nothing tells the type: text holds any value
        c.type = adVarWChar;
        c.definedSize = 4000;
    }
    return c;
}

struct SharedTranslations : IDialectShared {
    TranslationCache cache;
};

class SqlServerSession : public IDialectSession
{
public:
    SqlServerSession(sqlite3 *db, std::shared_ptr<SharedTranslations> shared)
        : m_schema(db), m_shared(std::move(shared))
    {
    }

    DialectResult translate(const QString &sql) override
    {
        // The cache is shared across sessions, and the generation passed with the text keeps a
        // translation made before a schema change from being reused after it.
        const Script script = m_shared->cache.translate(sql, &m_schema, m_generation);
        DialectResult r;
        r.ok = script.ok;
        r.error = script.error;
        r.changesSchema = script.changesSchema;
        for (const Statement &s : script.statements) {
            DialectStatement d;
            d.returnsRows = s.returnsRows;
            d.isCondition = s.isCondition;
            d.guard = s.guard;
            d.guardValue = s.guardValue;
            if (s.kind == Statement::Call) {
                ProcedureCall call;
                call.name = s.call.name;
                for (const ProcArg &a : s.call.args) {
                    call.argNames << a.name;
                    call.args << a.value;
                }
                d.call = call;
            } else {
                d.sql = s.sql;
            }
            // A column past the end of columnNames keeps an empty hint name.
            for (size_t i = 0; i < s.columns.size(); ++i) {
                d.hints.push_back(hintColumn(s.columns[i]));
                if (qsizetype(i) < s.columnNames.size())
                    d.hints.back().name = s.columnNames[qsizetype(i)];
            }
            r.statements.push_back(std::move(d));
        }
        return r;
    }

    std::vector<ResultColumn> describeColumns(sqlite3_stmt *stmt,
                                              const DialectStatement &st) const override
    {
        std::vector<SqlType> hints;
        QStringList names;
        for (const ResultColumn &c : st.hints) {
            // Turns the hints back into the translator's types and names by position, the form the
            // column describer reads.
            hints.push_back(SqlType{c.type, c.definedSize, c.precision, c.scale, c.nullable});
            names << c.name;
        }
        std::vector<ResultColumn> out;
        for (const ColumnDescription &d : qel::sqldialect::describeColumns(stmt, hints, names))
            out.push_back(toColumn(d.name, d.type));
        return out;
    }

    void invalidateSchema(quint64 generation) override
    {
        // Drops the declared types read so far; later translations are made for the new
        // generation.
        m_schema.invalidate();
        m_generation = generation;
    }

private:
    SqliteSchema m_schema;
    std::shared_ptr<SharedTranslations> m_shared;
    quint64 m_generation = 0; // translations of other generations are not reused
};

class SqlServerDialect : public ISqlDialect
{
public:
    std::shared_ptr<IDialectShared> shareForDatabase() const override
    {
        return std::make_shared<SharedTranslations>();
    }

    std::unique_ptr<IDialectSession>
    open(sqlite3 *db, const std::shared_ptr<IDialectShared> &shared, QString *error) const override
    {
        // A shared object of another kind, or null, gets a cache of its own, so this session
        // shares no translations.
        auto translations = std::dynamic_pointer_cast<SharedTranslations>(shared);
        if (!translations)
            translations = std::make_shared<SharedTranslations>();
        // On a failed registration no session is made; error already holds the reason.
        if (!registerFunctions(db, {}, error))
            return nullptr;
        return std::make_unique<SqlServerSession>(db, std::move(translations));
    }
};

} // namespace

std::shared_ptr<const ISqlDialect> MakeSqlServerDialect()
{
    return std::make_shared<SqlServerDialect>();
}

} // namespace qel::appserver
