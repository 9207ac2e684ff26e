#include "peers/appserver/sql_engine.h"

#include "peers/appserver/recordset_reply.h"
#include "peers/appserver/request_rights.h"
#include "platform/ado/ado_types.h"
#include "platform/ado/recordset.h"
#include "platform/sqldialect/field_values.h"
#include "platform/sqldialect/sql_datetime.h"
#include "platform/sqldialect/work_limit.h"

#include <QDateTime>
#include <QScopeGuard>
#include <chrono>
#include <cmath>
#include <exception>
#include <new>
#include <sqlite3.h>

namespace qel::appserver
{

QString DeadlockVictimText()
{
    return QStringLiteral("事务(进程 ID %1)与另一个进程被死锁在 锁 资源上，并且已被选作死锁牺牲品。"
                          "请重新运行该事务。")
        .arg(QString::number(51));
}

qint64 SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace
{

// A column's value as stored, and its size: the bytes of a text or a blob, 8 for a
// number (never made into text just to be measured).
QVariant storedValue(sqlite3_stmt *st, int i, int &type, qint64 &bytes)
{
    type = sqlite3_column_type(st, i);
    switch (type) {
    case SQLITE_INTEGER:
        bytes = 8;
        return QVariant(qint64(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        bytes = 8;
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_BLOB: {
        const void *blob = sqlite3_column_blob(st, i);
        bytes = sqlite3_column_bytes(st, i);
        return QVariant(QByteArray(static_cast<const char *>(blob), bytes));
    }
    case SQLITE_NULL:
        bytes = 0;
        return QVariant();
    default: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
        bytes = sqlite3_column_bytes(st, i);
        return QVariant(QString::fromUtf8(text, bytes));
    }
    }
}

// Result rows held in memory, asked of the row budget a step ahead of use: a QVariant
// and a string header per value, UTF-16 for text.
struct RowMemory {
    const std::function<bool(qint64)> &budget;
    qint64 used = 0;
    qint64 granted = 0;

    // A value of the row, by its type and size as storedValue answers them.
    void value(int type, qint64 bytes)
    {
        used += 48 + (type == SQLITE_TEXT ? 2 * bytes : type == SQLITE_BLOB ? bytes : 0);
    }
    // The row is complete: asks for more when it took what was granted.
    bool add()
    {
        if (!budget)
            return true;
        used += 32;
        if (used <= granted)
            return true;
        constexpr qint64 kStep = 256 * 1024;
        const qint64 step = std::max(kStep, used - granted);
        if (!budget(step))
            return false;
        granted += step;
        return true;
    }
};

// Writes a query's rows straight into the recordset of its reply, each value converted
// as fieldValue and setFieldValue do; values whose stored form is already the column's
// (integers, floats, texts, and date texts read from their bytes) skip the QVariant.
class RecordsetFiller
{
public:
    explicit RecordsetFiller(const std::vector<ResultColumn> &columns)
        : m_records(std::make_shared<TRecordset>(ReplyFieldDefs(columns)))
    {
        for (const ResultColumn &c : columns) {
            Column k;
            k.ado = c.type;
            k.scale = c.scale;
            const TStorageKind kind = StorageKindOf(c.type);
            k.integer = c.type == adInteger || c.type == adBigInt || c.type == adSmallInt ||
                        c.type == adTinyInt || c.type == adUnsignedTinyInt;
            k.currency = c.type == adCurrency;
            k.date = c.type == adDBTimeStamp || c.type == adDate || c.type == adDBDate;
            k.real = kind == TStorageKind::Float;
            k.text = kind == TStorageKind::Text && !IsNumericFieldType(c.type);
            m_columns.push_back(k);
        }
    }

    // Adds the statement's current row; rowBytes grows by what the values take (as the
    // result cap counts them), memory by what they hold.
    bool addRow(sqlite3_stmt *st, int cols, qint64 &rowBytes, RowMemory &memory, QString *error)
    {
        TRecordset &rs = *m_records;
        const int r = rs.AddRawRow();
        for (int i = 0; i < cols; ++i) {
            const Column &k = m_columns[size_t(i)];
            const int type = sqlite3_column_type(st, i);
            qint64 bytes = 0;
            bool done = false;
            switch (type) {
            case SQLITE_NULL:
                done = true; // a new row is NULL already
                break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                bytes = 8;
                if ((k.integer && type == SQLITE_INTEGER) || k.currency) {
                    // Money is kept in ten-thousandths.
                    const qint64 v = k.integer ? qint64(sqlite3_column_int64(st, i))
                                               : qint64(std::llround(
                                                     sqlite3_column_double(st, i) * 10000.0));
                    if (!TRecordset::IntegerFits(k.ado, v)) {
                        if (error)
                            *error = QStringLiteral("Arithmetic overflow error for column %1.")
                                         .arg(rs.FieldDef(i).Name);
                        return false;
                    }
                    rs.SetRawInt(r, i, v);
                    done = true;
                } else if (k.real) {
                    rs.SetRawFloat(r, i, sqlite3_column_double(st, i));
                    done = true;
                }
                break;
            case SQLITE_TEXT: {
                const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                bytes = sqlite3_column_bytes(st, i);
                double value = 0;
                if (k.date && qel::sqldialect::fromDbDateTime(text, bytes, value)) {
                    rs.SetRawFloat(r, i, value);
                    done = true;
                } else if (k.text) {
                    setUtf8(rs, r, i, text, bytes);
                    done = true;
                }
                break;
            }
            default:
                break;
            }
            if (!done) {
                int storedType = SQLITE_NULL;
                bool ok = true;
                const QVariant v = qel::sqldialect::fieldValue(storedValue(st, i, storedType, bytes),
                                                               k.ado, k.scale, &ok, error);
                if (!ok || !qel::sqldialect::setFieldValue(rs, r, i, v, error))
                    return false;
            }
            rowBytes += 16 + bytes;
            memory.value(type, bytes);
        }
        return true;
    }

    std::shared_ptr<TRecordset> finish()
    {
        m_records->RawRowsChanged();
        m_records->First();
        return std::move(m_records);
    }

private:
    struct Column {
        int ado = 0;
        int scale = 0;
        bool integer = false; // integer types a stored integer goes into as it is
        bool currency = false;
        bool date = false;
        bool real = false;    // kept as a float: a stored float goes in as it is
        bool text = false;    // kept as text: a stored text goes in as it is
    };

    static void setUtf8(TRecordset &rs, int r, int c, const char *p, qint64 n)
    {
        qint64 k = 0;
        while (k < n && static_cast<unsigned char>(p[k]) < 0x80)
            ++k;
        if (k < n) {
            rs.SetRawText(r, c, QString::fromUtf8(p, n));
            return;
        }
        char16_t *d = rs.SetRawTextBuffer(r, c, n);
        for (qint64 j = 0; j < n; ++j)
            d[j] = static_cast<unsigned char>(p[j]);
    }

    std::shared_ptr<TRecordset> m_records;
    std::vector<Column> m_columns;
};

} // namespace

int ProgressHandler(void *p)
{
    auto *s = static_cast<SqlSession *>(p);
    if (s->m_interrupted)
        return 1;
    return s->m_deadlineMs > 0 && SteadyMs() > s->m_deadlineMs ? 1 : 0;
}

namespace
{

// SQLite's built-ins that client text may reach; left out are those that make values of
// any size from a small text (zeroblob, randomblob, printf/format, hex of those), those
// that reach the library itself (fts3_tokenizer, load_extension, sqlite_*) and JSON.
const QSet<QByteArray> &builtinFunctions()
{
    static const QSet<QByteArray> names = {
        "abs", "avg", "count", "sum", "total", "min", "max", "group_concat", "coalesce",
        "ifnull", "nullif", "iif", "length", "lower", "upper", "ltrim", "rtrim", "trim",
        "substr", "substring", "replace", "instr", "round", "typeof", "like", "glob",
        "date", "time", "datetime", "julianday", "strftime", "unixepoch", "char", "unicode",
        "sign", "random", "changes", "last_insert_rowid", "floor", "ceil", "ceiling", "power",
        "pow", "sqrt", "exp", "ln", "log", "log10", "log2", "mod", "pi", "row_number", "rank",
        "dense_rank", "ntile", "lag", "lead", "first_value", "last_value", "nth_value",
        "percent_rank", "cume_dist", "pragma_table_info"};
    return names;
}

// What SQLite's own statements for an ALTER TABLE call (rewriting the stored CREATE text):
// allowed while a permitted ALTER TABLE is prepared, never for client text.
const QSet<QByteArray> &alterFunctions()
{
    static const QSet<QByteArray> names = {
        "printf", "sqlite_rename_table", "sqlite_rename_column", "sqlite_rename_test",
        "sqlite_rename_quotefix", "sqlite_drop_column",
    };
    return names;
}

// Set while the server runs its own schema text (execRaw): SQLite's ALTER TABLE calls
// functions (printf) that client text may not.
thread_local bool t_serverScript = false;

} // namespace

int Authorize(void *p, int action, const char *arg1, const char *arg2, const char *,
              const char *inner)
{
    try {
        if (t_serverScript)
            return action == SQLITE_READ ? AuthorizeServerRead(arg1, arg2, inner) : SQLITE_OK;
        auto *s = static_cast<SqlSession *>(p);
        if (action == SQLITE_FUNCTION) {
            if (!arg2 || s->m_engine.functionAllowed(arg2))
                return SQLITE_OK;
            // SQLite asks nothing for a column's DEFAULT (its text is read below): only
            // SQLite's own statements call functions while an ALTER TABLE is prepared.
            return s->m_alterPrepared && alterFunctions().contains(QByteArray(arg2).toLower())
                       ? SQLITE_OK
                       : SQLITE_DENY;
        }
        std::optional<SchemaStatement> readNow;
        const SchemaStatement *schema = nullptr;
        if (s->m_rights.guarded && (action == SQLITE_ALTER_TABLE || action == SQLITE_CREATE_TABLE ||
                                    action == SQLITE_CREATE_TEMP_TABLE)) {
            // Read before the writer lock was taken, or else now.
            schema = s->m_preparingSchema;
            if (!schema)
                schema = &readNow.emplace(
                    ReadSchemaStatement(s->m_preparing, s->m_preparingBytes));
            // SQLite keeps these and runs them later without asking: a CHECK or a computed
            // column could call any function or read any column of its table, a DEFAULT
            // any function.
            if (schema->keepsExpression)
                return SQLITE_DENY;
            for (const QByteArray &fn : schema->defaultCalls)
                if (!s->m_engine.functionAllowed(fn.constData()))
                    return SQLITE_DENY;
        }
        const int rc = AuthorizeRightsAction(s->m_rights, action, arg1, arg2, inner, schema);
        if (action == SQLITE_ALTER_TABLE && rc == SQLITE_OK)
            s->m_alterPrepared = true;
        return rc;
    } catch (...) {
        return SQLITE_DENY; // nothing may be thrown through SQLite
    }
}

bool SqlEngine::functionAllowed(const char *name) const
{
    const QByteArray lower = QByteArray(name).toLower();
    if (builtinFunctions().contains(lower) || lower.startsWith("qel_"))
        return true;
    return m_registry && m_registry->hasFunction(QString::fromUtf8(lower));
}

SqlEngine::SqlEngine(const QString &dbPath, std::shared_ptr<const ISqlDialect> dialect,
                     std::shared_ptr<ProcedureRegistry> registry)
    : m_dbPath(dbPath), m_dialect(std::move(dialect)),
      m_dialectShared(m_dialect->shareForDatabase()), m_registry(std::move(registry))
{
}

std::unique_ptr<SqlSession> SqlEngine::openSession(QString *error)
{
    sqlite3 *db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(m_dbPath.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error =
                QStringLiteral("无法打开数据库[%1]：%2")
                    .arg(m_dbPath, QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"));
        sqlite3_close_v2(db);
        return nullptr;
    }
    std::unique_ptr<SqlSession> s(new SqlSession(*this, db));
    sqlite3_busy_timeout(db, m_busyTimeoutMs);
    sqlite3_progress_handler(db, 1000, ProgressHandler, s.get());
    auto cap = [](qint64 v) { return static_cast<int>(std::min<qint64>(v, 0x7fffffff)); };
    if (m_limits.sqlBytes > 0)
        sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, cap(m_limits.sqlBytes));
    if (m_limits.valueBytes > 0)
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, cap(m_limits.valueBytes));
    QString err;
    // Not through execRaw: a new connection changes no table, so other connections keep
    // their translations.
    if (sqlite3_exec(db, "pragma journal_mode=wal; pragma synchronous=normal;", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        return nullptr;
    }
    if (!(s->m_dialect = m_dialect->open(db, m_dialectShared, &err)) ||
        !m_registry->registerFunctions(db, &err)) {
        if (error)
            *error = err;
        return nullptr;
    }
    sqlite3_set_authorizer(db, Authorize, s.get());
    s->m_seenGeneration = m_schemaGeneration;
    s->m_dialect->invalidateSchema(s->m_seenGeneration);
    return s;
}

SqlSession::~SqlSession()
{
    m_rightsCheck.clear();
    sqlite3_close_v2(m_db);
}

void SqlSession::asServer(const std::function<void(sqlite3 *)> &work)
{
    const bool was = std::exchange(t_serverScript, true);
    const auto back = qScopeGuard([was] { t_serverScript = was; });
    work(m_db);
}

int SqlSession::prepare(const char *sql, int bytes, sqlite3_stmt **st, const char **tail,
                       const SchemaStatement *schema)
{
    m_preparing = sql;
    m_preparingBytes = bytes;
    m_preparingSchema = schema;
    const int rc = sqlite3_prepare_v2(m_db, sql, bytes, st, tail);
    m_preparing = nullptr;
    m_preparingSchema = nullptr;
    m_alterPrepared = false;
    m_rights.defining = false;
    return rc;
}

bool SqlSession::guardRights(QString *error)
{
    t_serverScript = true;
    const bool ok = InstallRightsGuard(m_db, m_rights, error);
    t_serverScript = false;
    return ok;
}

void SqlSession::interrupt()
{
    m_interrupted = true;
    sqlite3_interrupt(m_db);
}

QString SqlSession::errorText(int rc) const
{
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return DeadlockVictimText();
    if (primary == SQLITE_INTERRUPT)
        return m_interrupted ? QStringLiteral("服务正在停止，语句已取消")
                             : QStringLiteral("查询超时已过期");
    if (primary == SQLITE_AUTH && m_rights.refused)
        return RefusalText(RightOf(GuardedRequest::RightsTables));
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    // The clients tell these two by SQL Server's words (an update script already applied).
    const int extended = sqlite3_extended_errcode(m_db);
    if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
        return QStringLiteral("不能在对象中插入重复键的行。") + message;
    if (primary == SQLITE_ERROR && message.endsWith(QStringLiteral(" already exists")))
        return QStringLiteral("数据库中已存在名为该名称的对象。") + message;
    return message;
}

void SqlSession::setDeadline(int timeoutSec)
{
    m_deadlineMs = timeoutSec > 0 ? SteadyMs() + qint64(timeoutSec) * 1000 : 0;
}

SqlOutcome SqlSession::guarded(const std::function<SqlOutcome()> &work)
{
    QString why;
    try {
        return work();
    } catch (const std::bad_alloc &) {
        why = QStringLiteral("服务器内存不足，请稍后重试");
    } catch (const std::exception &e) {
        why = QString::fromUtf8(e.what());
    }
    // Statements the unwinding left behind would keep a read or a write open.
    while (sqlite3_stmt *st = sqlite3_next_stmt(m_db, nullptr))
        sqlite3_finalize(st);
    m_rightsCheck.forget();
    m_preparing = nullptr;
    m_preparingSchema = nullptr;
    m_alterPrepared = false;
    m_rights.defining = false;
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
    m_deadlineMs = 0;
    SqlOutcome out;
    out.ok = false;
    out.error = why;
    return out;
}

bool SqlSession::stopped() const
{
    return m_interrupted || (m_deadlineMs > 0 && SteadyMs() > m_deadlineMs);
}

bool SqlSession::execRaw(const QString &sql, QString *error)
{
    char *msg = nullptr;
    t_serverScript = true;
    int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &msg);
    t_serverScript = false;
    ++m_engine.m_schemaGeneration; // raw scripts may create or alter tables
    ++m_schemaChanges;
    if (rc != SQLITE_OK && error)
        *error = msg ? QString::fromUtf8(msg) : errorText(rc);
    sqlite3_free(msg);
    return rc == SQLITE_OK;
}

DialectResult SqlSession::translate(const QString &sql)
{
    const quint64 g = m_engine.m_schemaGeneration;
    if (g != m_seenGeneration) {
        m_dialect->invalidateSchema(g);
        m_seenGeneration = g;
    }
    DialectResult r;
    {
        // The rewriter runs outside SQLite's progress handler: it keeps the deadline and
        // the stop itself, and its refusal then reads like the statement's.
        const qel::sqldialect::WorkLimit limit(m_deadlineMs, &m_interrupted);
        r = m_dialect->translate(sql);
    }
    if (!r.ok && stopped())
        r.error = errorText(SQLITE_INTERRUPT);
    if (r.changesSchema)
        schemaChanged();
    return r;
}

SqlOutcome SqlSession::runSqlite(const ReadyStatement &ready, const DialectStatement *meta,
                                 int *condition, RowForm form, sqlite3_stmt *prepared)
{
    static const DialectStatement plain;
    SqlOutcome out;
    const char *start = prepared ? "" : ready.sql.constData();
    const char *tail = start;
    const char *end = prepared ? start : start + ready.sql.size();
    while (prepared || (tail && tail < end)) {
        sqlite3_stmt *st = nullptr;
        const char *before = tail;
        int rc = SQLITE_OK;
        if (prepared)
            std::swap(st, prepared);
        else
            rc = prepare(tail, static_cast<int>(end - tail), &st, &tail,
                         tail == start && ready.schema ? &*ready.schema : nullptr);
        if (rc != SQLITE_OK) {
            out.ok = false;
            out.error = errorText(rc);
            sqlite3_finalize(st);
            return out;
        }
        if (!st) {
            if (tail <= before)
                break; // a NUL character ends the text
            continue;  // blanks or a comment
        }
        const int cols = sqlite3_column_count(st);
        ResultSet rs;
        bool described = false;
        const qint64 changesBefore = sqlite3_total_changes64(m_db);
        const qint64 capBytes = m_engine.m_limits.resultBytes;
        qint64 resultBytes = 0;
        RowMemory memory{m_rowBudget};
        std::unique_ptr<RecordsetFiller> records;
        // A step prepares the statement again after another connection's schema change.
        const auto stepped = qScopeGuard([this] {
            m_alterPrepared = false;
            m_rights.defining = false;
        });
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (meta && meta->isCondition) {
                if (condition)
                    *condition = sqlite3_column_int(st, 0);
                continue;
            }
            if (!described) {
                rs.columns = m_dialect->describeColumns(st, meta ? *meta : plain);
                described = true;
                if (form == RowForm::Recordset)
                    records = std::make_unique<RecordsetFiller>(rs.columns);
            }
            if (records) {
                qint64 rowBytes = 0;
                QString conversionError;
                if (!records->addRow(st, cols, rowBytes, memory, &conversionError)) {
                    sqlite3_finalize(st);
                    out.ok = false;
                    out.error = conversionError;
                    return out;
                }
                resultBytes += rowBytes;
            } else {
                std::vector<QVariant> row;
                row.reserve(cols);
                for (int i = 0; i < cols; ++i) {
                    bool ok = true;
                    QString conversionError;
                    int type = SQLITE_NULL;
                    qint64 bytes = 0;
                    row.push_back(qel::sqldialect::fieldValue(storedValue(st, i, type, bytes),
                                                              rs.columns[i].type,
                                                              rs.columns[i].scale, &ok,
                                                              &conversionError));
                    if (!ok) {
                        sqlite3_finalize(st);
                        out.ok = false;
                        out.error = conversionError;
                        return out;
                    }
                    resultBytes += 16 + bytes;
                    memory.value(type, bytes);
                }
                rs.rows.push_back(std::move(row));
            }
            if ((capBytes > 0 && resultBytes > capBytes) || !memory.add()) {
                out.ok = false;
                out.error = QStringLiteral("查询结果超过上限(%1 MB)，请缩小查询范围")
                                .arg(capBytes / (1024 * 1024));
                sqlite3_finalize(st);
                return out;
            }
        }
        if (rc != SQLITE_DONE) {
            out.ok = false;
            out.error = errorText(rc);
            sqlite3_finalize(st);
            return out;
        }
        if (cols > 0 && (!meta || meta->returnsRows)) {
            if (!described)
                rs.columns = m_dialect->describeColumns(st, meta ? *meta : plain);
            if (form == RowForm::Recordset) {
                if (!records)
                    records = std::make_unique<RecordsetFiller>(rs.columns);
                out.records = records->finish();
            } else {
                out.rows = std::move(rs);
            }
        } else if (!sqlite3_stmt_readonly(st) && sqlite3_total_changes64(m_db) != changesBefore) {
            // Statements that change no rows (DDL among them) leave sqlite3_changes at
            // the previous statement's count.
            out.rowsAffected += sqlite3_changes(m_db);
        }
        sqlite3_finalize(st);
    }
    return out;
}

SqlSession::ReadyText SqlSession::ready(const QString &sql)
{
    ReadyText r{translate(sql), {}};
    r.statements.reserve(r.tr.statements.size());
    for (const DialectStatement &st : r.tr.statements) {
        ReadyStatement &s = r.statements.emplace_back();
        if (st.call)
            continue;
        s.sql = st.sql.toUtf8();
        if (m_rights.guarded && MayDefineTable(s.sql.constData(), int(s.sql.size())))
            s.schema = ReadSchemaStatement(s.sql.constData(), int(s.sql.size()));
    }
    return r;
}

void SqlSession::schemaChanged()
{
    m_seenGeneration = ++m_engine.m_schemaGeneration;
    m_dialect->invalidateSchema(m_seenGeneration);
}

SqlOutcome SqlSession::runReady(const ReadyText &text)
{
    const DialectResult &tr = text.tr;
    SqlOutcome out;
    if (tr.changesSchema)
        ++m_schemaChanges;
    if (!tr.ok) {
        out.ok = false;
        out.error = tr.error;
        return out;
    }
    std::vector<int> value(tr.statements.size(), -1); // conditions; -1: did not run
    for (size_t i = 0; i < tr.statements.size(); ++i) {
        const DialectStatement &st = tr.statements[i];
        if (st.guard >= 0 && (size_t(st.guard) >= i || value[st.guard] != (st.guardValue ? 1 : 0)))
            continue;
        value[i] = 0;
        if (const QString refused = m_engine.m_registry->filterStatement(
                st.call ? QStringLiteral("exec ") + st.call->name : st.sql);
            !refused.isEmpty()) {
            out.ok = false;
            out.error = refused;
            return out;
        }
        if (st.call) {
            ProcedureFn fn = m_engine.m_registry->procedure(st.call->name);
            if (!fn) {
                out.ok = false;
                out.error = QStringLiteral("找不到存储过程 '%1'。").arg(st.call->name);
                return out;
            }
            ProcContext ctx{*this};
            ProcResult r = fn(ctx, *st.call);
            if (r.rows && !out.rows)
                out.rows = std::move(r.rows);
            if (!r.ok) {
                out.ok = false;
                out.refused = r.refused;
                out.error = r.error;
                return out;
            }
            continue;
        }
        SqlOutcome part = runSqlite(text.statements[i], &st, &value[i]);
        out.rowsAffected += part.rowsAffected;
        // The first row set answers, as ADO's Open gives it.
        if (part.rows && !out.rows)
            out.rows = std::move(part.rows);
        if (!part.ok) {
            out.ok = false;
            out.error = part.error;
            return out;
        }
    }
    return out;
}

SqlOutcome SqlSession::run(const QString &sql)
{
    return runReady(ready(sql));
}

SqlOutcome SqlSession::inWriteTransaction(const std::function<SqlOutcome()> &body,
                                          bool rollbackAlways)
{
    // The wait for the writer is bounded like SQLite's busy wait, so a client's retry on
    // the deadlock text works instead of its request timing out.
    std::unique_lock lock(m_engine.m_writeLock, std::defer_lock);
    const qint64 giveUp = SteadyMs() + m_engine.m_busyTimeoutMs;
    while (!lock.try_lock_for(std::chrono::milliseconds(50))) {
        const qint64 now = SteadyMs();
        const bool expired = m_deadlineMs > 0 && now > m_deadlineMs;
        if (m_interrupted || expired || now >= giveUp) {
            SqlOutcome out;
            out.ok = false;
            out.error = m_interrupted || expired ? errorText(SQLITE_INTERRUPT)
                                                 : DeadlockVictimText();
            return out;
        }
    }
    int rc = sqlite3_exec(m_db, "begin immediate", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        SqlOutcome out;
        out.ok = false;
        out.error = errorText(rc);
        return out;
    }
    // Read once, before anything this transaction writes: a user who gives up the privilege
    // in it keeps it to the end (the rights window saves its own role that way).
    if (m_rights.guarded)
        m_rights.mayChange = m_rightsCheck.mayChangeRights(m_db, m_rights.user);
    m_rights.inWrite = true;
    // Tables changed here are read anew by every connection once the change is committed
    // or undone (one may have read them while it was under way).
    const quint64 changesBefore = m_schemaChanges;
    const auto written = qScopeGuard([this, changesBefore] {
        m_rights.inWrite = false;
        if (m_schemaChanges != changesBefore)
            schemaChanged();
    });
    SqlOutcome out = body();
    if (out.ok && !rollbackAlways) {
        rc = sqlite3_exec(m_db, "commit", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return out;
        out.ok = false;
        out.error = errorText(rc);
    }
    sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
    return out;
}

SqlOutcome SqlSession::open(const QString &sql, int timeoutSec, RowForm form)
{
    return guarded([&] { return openNow(sql, timeoutSec, form); });
}

SqlOutcome SqlSession::openNow(const QString &sql, int timeoutSec, RowForm form)
{
    setDeadline(timeoutSec);
    const qel::sqldialect::WorkLimit limit(m_deadlineMs, &m_interrupted);
    const ReadyText text = ready(sql);
    const DialectResult &tr = text.tr;
    SqlOutcome out;
    if (tr.ok && tr.statements.size() == 1 && !tr.statements[0].call &&
        tr.statements[0].guard < 0 && !tr.statements[0].isCondition) {
        // A lone read-only statement needs no writer lock.
        const ReadyStatement &lone = text.statements[0];
        sqlite3_stmt *st = nullptr;
        const char *tail = nullptr;
        int rc = prepare(lone.sql.constData(), static_cast<int>(lone.sql.size()), &st, &tail,
                         lone.schema ? &*lone.schema : nullptr);
        const bool readOnly = rc == SQLITE_OK && st && sqlite3_stmt_readonly(st) &&
                              QByteArray(tail).trimmed().isEmpty();
        if (readOnly) {
            // The statement just prepared is the one that runs.
            out.error = m_engine.m_registry->filterStatement(tr.statements[0].sql);
            out.ok = out.error.isEmpty();
            if (out.ok)
                out = runSqlite(lone, &tr.statements[0], nullptr, form, st);
            else
                sqlite3_finalize(st);
            m_deadlineMs = 0;
            return out;
        }
        sqlite3_finalize(st);
    }
    if (!tr.ok) {
        out.ok = false;
        out.error = tr.error;
    } else {
        out = inWriteTransaction([&] { return runReady(text); }, false);
    }
    // A refusal's row still answers the query; the transaction has been rolled back.
    m_deadlineMs = 0;
    return out;
}

SqlOutcome SqlSession::transact(const std::function<SqlOutcome()> &body, int timeoutSec)
{
    return guarded([&] {
        setDeadline(timeoutSec);
        const qel::sqldialect::WorkLimit limit(m_deadlineMs, &m_interrupted);
        SqlOutcome out = inWriteTransaction(body, false);
        m_deadlineMs = 0;
        return out;
    });
}

SqlOutcome SqlSession::exec(const QString &sql, int timeoutSec)
{
    return trans(QStringList{sql}, false, timeoutSec);
}

SqlOutcome SqlSession::trans(const QStringList &sqls, bool rollbackAlways, int timeoutSec)
{
    return guarded([&] { return transNow(sqls, rollbackAlways, timeoutSec); });
}

SqlOutcome SqlSession::transNow(const QStringList &sqls, bool rollbackAlways, int timeoutSec)
{
    setDeadline(timeoutSec);
    const qel::sqldialect::WorkLimit limit(m_deadlineMs, &m_interrupted);
    // Every text is translated and read before the writer lock is taken, up to one the
    // dialect refuses (the texts before it still run first).
    std::vector<ReadyText> texts(size_t(sqls.size()));
    qsizetype readAhead = 0;
    while (readAhead < sqls.size()) {
        texts[size_t(readAhead)] = ready(sqls[readAhead]);
        if (!texts[size_t(readAhead++)].tr.ok)
            break;
    }
    SqlOutcome out = inWriteTransaction(
        [&] {
            SqlOutcome all;
            bool changedHere = false;
            for (int i = 0; i < sqls.size(); ++i) {
                // A text after one that changed the tables (itself, or by a procedure) is
                // read as they are now.
                if (changedHere || i >= readAhead) {
                    schemaChanged();
                    texts[size_t(i)] = ready(sqls[i]);
                }
                const quint64 changesBefore = m_schemaChanges;
                SqlOutcome one = runReady(texts[size_t(i)]);
                changedHere = changedHere || m_schemaChanges != changesBefore;
                all.rowsAffected += one.rowsAffected;
                if (one.rows)
                    all.rows = std::move(one.rows);
                if (!one.ok) {
                    all.ok = false;
                    all.refused = one.refused;
                    // A statement's fault names the statement; a refusal is told as it is.
                    all.error = sqls.size() > 1 && !one.refused
                                    ? QStringLiteral("第%1条语句出错：%2").arg(i + 1).arg(one.error)
                                    : one.error;
                    return all;
                }
            }
            return all;
        },
        rollbackAlways);
    m_deadlineMs = 0;
    return out;
}

} // namespace qel::appserver
