/*
 * Keeps named procedures and scalar SQL functions for the server, guarded by one reader-writer
 * lock so lookups may run together while additions take it alone. Procedures are stored under
 * lower-cased names, and the variant with a parameter list reorders named arguments into positions
 * before calling the stored callable. Functions are kept in a list and installed into each SQLite
 * connection by registerFunctions. Each call converts SQLite values to QVariant and back. An
 * optional statement filter can be set and is called outside the lock.
 */
#include "peers/appserver/procedure_registry.h"

#include "platform/ado/ado_types.h"

#include "platform/sqldialect/sqlite_guard.h"

#include <mutex>
#include <sqlite3.h>

namespace qel::appserver
{

// Builds a one-row result with an integer column "type" and a nullable text column "err". For
// example, StatusRow(1, "x") gives the single row {1, "x"}.
ResultSet StatusRow(int type, const QString &err)
{
    ResultSet rs;
    rs.columns = {ResultColumn{QStringLiteral("type"), adInteger, 4, 10, 0, false},
                  ResultColumn{QStringLiteral("err"), adVarWChar, 200, 0, 0, true}};
    rs.rows.push_back({QVariant(qint64(type)), QVariant(err)});
    return rs;
}

ProcResult ProcResult::Rows(ResultSet rows)
{
    ProcResult r;
    r.rows = std::move(rows);
    return r;
}

// Unlike Fail, a refusal keeps its rows and marks refused, so the caller can still return them
// along with the error.
ProcResult ProcResult::Refuse(ResultSet rows, const QString &error)
{
    ProcResult r;
    r.ok = false;
    r.refused = true;
    r.error = error;
    r.rows = std::move(rows);
    return r;
}

ProcResult ProcResult::Fail(const QString &error)
{
    ProcResult r;
    r.ok = false;
    r.error = error;
    return r;
}

void ProcedureRegistry::addProcedure(const QString &name, ProcedureFn fn)
{
    std::unique_lock lock(m_lock);
    // Lowercasing makes lookup case-insensitive. A second procedure whose name differs only in
    // case replaces the first.
    m_procedures.insert(name.toLower(), std::move(fn));
}

// Unnamed arguments go to the next free slot and named ones go to their parameter's index, with
// gaps filled by null variants. With parameters {a,b,c}, the call (1, @c=3) binds [1, null, 3],
// and (@c=3, 5) binds [null, null, 3, 5]. Extra unnamed arguments are kept, and all argNames are
// left empty.
void ProcedureRegistry::addProcedure(const QString &name, const QStringList &parameters,
                                     ProcedureFn fn)
{
    addProcedure(
        name, [name, parameters, fn = std::move(fn)](ProcContext &ctx, const ProcedureCall &call) {
            ProcedureCall bound;
            bound.name = call.name;
            for (qsizetype i = 0; i < call.args.size(); ++i) {
                const QString named = call.argNames.value(i);
                qsizetype at = bound.args.size();
                if (!named.isEmpty()) {
                    at = -1;
                    for (qsizetype k = 0; k < parameters.size(); ++k)
                        if (parameters[k].compare(named, Qt::CaseInsensitive) == 0)
                            at = k;
                    // An unknown parameter name fails the whole call before fn runs.
                    if (at < 0)
                        return ProcResult::Fail(
                            QStringLiteral("@%1 is not a parameter for procedure %2.")
                                .arg(named, name));
                }
                while (bound.args.size() <= at) {
                    bound.args << QVariant();
                    bound.argNames << QString();
                }
                bound.args[at] = call.args[i];
            }
            return fn(ctx, bound);
        });
}

// argCount is passed to SQLite unchanged, so -1 there accepts any number of arguments. Duplicates
// are not removed here.
void ProcedureRegistry::addFunction(const QString &name, int argCount, ScalarFn fn)
{
    std::unique_lock lock(m_lock);
    m_functions.push_back(
        Function{name, argCount, std::make_shared<ScalarFn>(std::move(fn)), nullptr});
}

void ProcedureRegistry::addDbFunction(const QString &name, int argCount, DbScalarFn fn)
{
    std::unique_lock lock(m_lock);
    m_functions.push_back(
        Function{name, argCount, nullptr, std::make_shared<DbScalarFn>(std::move(fn))});
}

void ProcedureRegistry::setStatementFilter(StatementFilter filter)
{
    std::unique_lock lock(m_lock);
    m_filter = std::move(filter);
}

// The filter is copied under the shared lock and called after the lock is released. A slow filter
// therefore never blocks setStatementFilter. With no filter set the result is an empty string.
QString ProcedureRegistry::filterStatement(const QString &statement) const
{
    StatementFilter filter;
    {
        std::shared_lock lock(m_lock);
        if (!m_filter)
            return QString();
        filter = m_filter;
    }
    return filter(statement);
}

bool ProcedureRegistry::hasProcedure(const QString &name) const
{
    std::shared_lock lock(m_lock);
    return m_procedures.contains(name.toLower());
}

ProcedureFn ProcedureRegistry::procedure(const QString &name) const
{
    std::shared_lock lock(m_lock);
    // An unknown name yields an empty ProcedureFn, which callers must test before calling.
    return m_procedures.value(name.toLower());
}

namespace
{

QVariant fromSqlite(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_BLOB:
        return QVariant(
            QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    case SQLITE_NULL:
        return QVariant();
    default:
        // Reached for SQLITE_TEXT. The byte count is passed, so text containing NUL bytes is not
        // cut short.
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                          sqlite3_value_bytes(v)));
    }
}

// The user data is the ScalarFn pointer handed over at registration. Results map as follows: an
// invalid variant becomes NULL, bool and integer types become int64 (true is 1), double and float
// become real, QByteArray becomes a blob, and anything else becomes text via toString.
// SQLITE_TRANSIENT makes SQLite copy the bytes before the local arrays go away.
void callScalarUnguarded(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto *fn = static_cast<ScalarFn *>(sqlite3_user_data(ctx));
    QVariantList args;
    for (int i = 0; i < argc; ++i)
        args << fromSqlite(argv[i]);
    QVariant r = (*fn)(args);
    switch (r.typeId()) {
    case QMetaType::UnknownType:
        sqlite3_result_null(ctx);
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        sqlite3_result_int64(ctx, r.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_result_double(ctx, r.toDouble());
        break;
    case QMetaType::QByteArray: {
        QByteArray b = r.toByteArray();
        sqlite3_result_blob(ctx, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        QByteArray t = r.toString().toUtf8();
        sqlite3_result_text(ctx, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    }
    }
}

void callScalar(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    qel::sqldialect::RunGuarded(ctx, [&] { callScalarUnguarded(ctx, argc, argv); });
}

} // namespace

bool ProcedureRegistry::registerFunctions(sqlite3 *db, QString *error) const
{
    // The loop stops at the first failure, and functions registered before it stay on the
    // connection. A later entry with the same name and argument count replaces the earlier one in
    // SQLite.
    std::shared_lock lock(m_lock);
    for (const Function &f : m_functions) {
        // The registry outlives every connection of the server, and the shared pointer
        // keeps the callable at a fixed address. A reading function gets a callable of
        // its own per connection, freed with it.
        int rc = SQLITE_OK;
        if (f.dbFn) {
            // The bound callable captures this connection's handle. The destructor callback
            // deletes it when SQLite drops the function, for example when the connection closes.
            auto *bound = new ScalarFn([db, fn = f.dbFn](const QVariantList &args) {
                return (*fn)(db, args);
            });
            rc = sqlite3_create_function_v2(
                db, f.name.toUtf8().constData(), f.argCount, SQLITE_UTF8, bound, callScalar,
                nullptr, nullptr, [](void *p) { delete static_cast<ScalarFn *>(p); });
        } else {
            // No destructor is passed here, because the registry's shared pointer owns this
            // callable.
            rc = sqlite3_create_function_v2(db, f.name.toUtf8().constData(), f.argCount,
                                            SQLITE_UTF8, f.fn.get(), callScalar, nullptr,
                                            nullptr, nullptr);
        }
        if (rc != SQLITE_OK) {
            if (error)
                *error = QStringLiteral("注册函数 %1 失败：%2")
                             .arg(f.name, QString::fromUtf8(sqlite3_errmsg(db)));
            return false;
        }
    }
    return true;
}

// A linear, case-insensitive scan of the list; a name registered several times is still reported
// once as present.
bool ProcedureRegistry::hasFunction(const QString &name) const
{
    std::shared_lock lock(m_lock);
    for (const Function &f : m_functions)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace qel::appserver
