#include "platform/ado/ado_connection.h"

#include "core/text/ansi_codec.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sqlite3.h>

namespace {

QAtomicInt g_connectionSerial;

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

// Stops a statement that runs past the command time-out.
struct Deadline {
    QElapsedTimer timer;
    qint64 limitMs = 0;
    static int check(void *self)
    {
        auto *d = static_cast<Deadline *>(self);
        return d->limitMs > 0 && d->timer.elapsed() > d->limitMs ? 1 : 0;
    }
};

class ProgressGuard
{
public:
    ProgressGuard(sqlite3 *h, int timeoutSeconds) : m_h(h)
    {
        m_deadline.limitMs = qint64(timeoutSeconds) * 1000;
        m_deadline.timer.start();
        if (m_deadline.limitMs > 0)
            sqlite3_progress_handler(h, 10000, &Deadline::check, &m_deadline);
    }
    ~ProgressGuard() { sqlite3_progress_handler(m_h, 0, nullptr, nullptr); }

private:
    sqlite3 *m_h;
    Deadline m_deadline;
};

struct ColumnInfo {
    QString name;
    QString declType;   // as declared (SQLite) or empty
    int metaType = QMetaType::UnknownType;  // driver's type (other drivers)
    int length = -1;
    int precision = -1;
    bool nullable = true;
    bool key = false;
};

struct DeclaredType {
    QString base;
    int size = -1;
    int scale = -1;
    bool max = false;
};

DeclaredType parseDecl(const QString &decl)
{
    DeclaredType d;
    QString s = decl.trimmed().toLower();
    const qsizetype open = s.indexOf(u'(');
    if (open >= 0) {
        const qsizetype close = s.indexOf(u')', open);
        const QStringList parts = s.mid(open + 1, close < 0 ? -1 : close - open - 1).split(u',');
        if (!parts.isEmpty()) {
            if (parts[0].trimmed() == u"max")
                d.max = true;
            else
                d.size = parts[0].trimmed().toInt();
        }
        if (parts.size() > 1)
            d.scale = parts[1].trimmed().toInt();
        s = s.left(open);
    }
    d.base = s.trimmed();
    if (d.base.startsWith(u"dbo."))
        d.base = d.base.mid(4);
    return d;
}

// The ADO types to try for a column, best first; the last one always holds any value.
std::vector<TFieldDef> candidates(const ColumnInfo &c, const QVariantList &sample)
{
    std::vector<TFieldDef> out;
    auto add = [&](int type, int size = 0, int precision = -1, int scale = -1) {
        TFieldDef d = MakeFieldDef(c.name, type, size, c.nullable, precision, scale);
        if (c.key)
            d.ExtraFlags |= 0x8000;
        out.push_back(d);
    };
    qsizetype longest = 0;
    bool anyReal = false, anyText = false, anyBlob = false, anyInt = false;
    for (const QVariant &v : sample) {
        switch (v.typeId()) {
        case QMetaType::QString: anyText = true; longest = std::max(longest, v.toString().size());
            break;
        case QMetaType::QByteArray: anyBlob = true;
            longest = std::max(longest, v.toByteArray().size());
            break;
        case QMetaType::Double: anyReal = true; break;
        case QMetaType::LongLong: case QMetaType::Int: anyInt = true; break;
        default: break;
        }
    }
    const DeclaredType d = parseDecl(c.declType);
    const QString &b = d.base;
    const int n = d.size > 0 ? d.size : int(longest);
    if (!b.isEmpty()) {
        if (b == u"int" || b == u"integer" || b == u"mediumint") {
            add(adInteger);
            add(adBigInt);
        } else if (b == u"smallint") {
            add(adSmallInt);
            add(adInteger);
        } else if (b == u"tinyint") {
            add(adUnsignedTinyInt);
            add(adInteger);
        } else if (b == u"bigint") {
            add(adBigInt);
        } else if (b == u"bit" || b == u"boolean" || b == u"bool") {
            add(adBoolean);
            add(adInteger);
        } else if (b == u"float" || b == u"double" || b == u"real"
                   || b == u"double precision") {
            add(adDouble);
        } else if (b == u"money" || b == u"smallmoney") {
            add(adCurrency);
            add(adNumeric, 0, 38, 4);
        } else if (b == u"decimal" || b == u"numeric") {
            add(adNumeric, 0, d.size > 0 ? d.size : 18, d.scale >= 0 ? d.scale : 0);
            add(adDouble);
        } else if (b == u"datetime" || b == u"smalldatetime" || b == u"datetime2") {
            add(adDBTimeStamp);
        } else if (b == u"date") {
            add(adDBDate);
        } else if (b == u"time") {
            add(adDBTime);
        } else if (b == u"char" || b == u"character") {
            add(adChar, n);
        } else if (b == u"varchar") {
            add(d.max ? adLongVarChar : adVarChar, n);
        } else if (b == u"text" || b == u"clob") {
            add(adLongVarChar);
        } else if (b == u"nchar") {
            add(adWChar, n);
        } else if (b == u"nvarchar" || b == u"national varchar") {
            add(d.max ? adLongVarWChar : adVarWChar, n);
        } else if (b == u"ntext") {
            add(adLongVarWChar);
        } else if (b == u"binary") {
            add(adBinary, n);
        } else if (b == u"varbinary") {
            add(d.max ? adLongVarBinary : adVarBinary, n);
        } else if (b == u"image" || b == u"blob") {
            add(adLongVarBinary);
        } else if (b == u"timestamp" || b == u"rowversion") {
            add(adBinary, 8);
            out.back().ExtraFlags |= 0x200;
        } else if (b == u"uniqueidentifier") {
            add(adGUID);
        }
    }
    if (out.empty() && c.metaType != QMetaType::UnknownType) {
        switch (c.metaType) {
        case QMetaType::Bool: add(adBoolean); break;
        case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort:
        case QMetaType::Char: case QMetaType::UChar:
            add(adInteger);
            break;
        case QMetaType::UInt: case QMetaType::LongLong: add(adBigInt); break;
        case QMetaType::ULongLong: add(adUnsignedBigInt); break;
        case QMetaType::Double: case QMetaType::Float: add(adDouble); break;
        case QMetaType::QDateTime: add(adDBTimeStamp); break;
        case QMetaType::QDate: add(adDBDate); break;
        case QMetaType::QTime: add(adDBTime); break;
        case QMetaType::QByteArray: add(adVarBinary, std::max(c.length, int(longest))); break;
        case QMetaType::QUuid: add(adGUID); break;
        default: break;
        }
    }
    // Expressions and loose declarations: what the values are.
    if (out.empty()) {
        if (anyBlob && !anyText && !anyInt && !anyReal)
            add(adVarBinary, int(longest));
        else if (anyInt && !anyReal && !anyText)
            add(adInteger);
        if (!anyText && !anyBlob && (anyInt || anyReal))
            add(anyReal ? adDouble : adBigInt);
    }
    if (out.empty() || out.back().DataType != adVarWChar)
        add(adVarWChar, int(std::max<qsizetype>(longest, c.length > 0 ? c.length : 0)));
    return out;
}

// Builds the recordset from driver values: each column takes the first candidate type
// that holds every value, so nothing is lost when the data does not match its declaration.
void buildRecordset(const std::vector<ColumnInfo> &cols, const std::vector<QVariantList> &rows,
                    TRecordset &rs)
{
    std::vector<TFieldDef> defs;
    std::vector<std::vector<QVariant>> converted(cols.size());
    for (size_t c = 0; c < cols.size(); ++c) {
        QVariantList sample;
        sample.reserve(qsizetype(rows.size()));
        for (const QVariantList &r : rows)
            sample.append(r.value(qsizetype(c)));
        for (const TFieldDef &cand : candidates(cols[c], sample)) {
            std::vector<QVariant> values;
            values.reserve(rows.size());
            bool ok = true;
            qsizetype longest = 0;
            for (const QVariant &v : sample) {
                QVariant s;
                if (!TRecordset::ToStorage(cand.DataType, v, s)) {
                    ok = false;
                    break;
                }
                if (s.typeId() == QMetaType::QString)
                    longest = std::max(longest, s.toString().size());
                else if (s.typeId() == QMetaType::QByteArray)
                    longest = std::max(longest, s.toByteArray().size());
                values.push_back(std::move(s));
            }
            if (!ok)
                continue;
            TFieldDef def = cand;
            if (IsTextFieldType(def.DataType) || IsBinaryFieldType(def.DataType))
                def.DefinedSize = std::max(def.DefinedSize, int(longest));
            defs.push_back(def);
            converted[c] = std::move(values);
            break;
        }
    }
    rs.Reset(std::move(defs));
    rs.ReserveRows(int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        const int row = rs.AddRawRow();
        for (size_t c = 0; c < cols.size(); ++c) {
            const QVariant &v = converted[c][r];
            if (v.isValid())
                rs.SetRawStorage(row, int(c), v);
        }
    }
    rs.RawRowsChanged();
    rs.First();
}

QString sqliteError(sqlite3 *h, const QString &sql)
{
    return QString::fromUtf8(sqlite3_errmsg(h)) + QStringLiteral("\n") + sql.left(2000);
}

}  // namespace

TADOConnection::TADOConnection(QObject *parent) : QObject(parent)
{
    m_connectionName = QStringLiteral("qel_ado_%1").arg(g_connectionSerial.fetchAndAddRelaxed(1));
}

TADOConnection::~TADOConnection()
{
    Close();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

void TADOConnection::setConnectionString(const QString &connectionString)
{
    if (connectionString == m_connectionString)
        return;
    Close();
    m_connectionString = connectionString;
}

void TADOConnection::setCommandTimeout(int seconds)
{
    m_commandTimeout = seconds < 0 ? 0 : seconds;
    if (sqlite3 *h = sqliteHandle(Database()))
        sqlite3_busy_timeout(h, m_commandTimeout > 0 ? m_commandTimeout * 1000 : 30000);
}

bool TADOConnection::ParseConnectionString(const QString &text, Target &t, QString &error)
{
    t = Target();
    QMap<QString, QString> keys;  // lower-case key -> value
    QStringList rest;             // the parts an ODBC driver gets
    for (const QString &part : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = part.left(eq).trimmed().toLower();
        QString value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        keys.insert(key, value);
        if (key != u"provider")
            rest << part.trimmed();
    }
    const QString provider = keys.value(QStringLiteral("provider")).toLower();
    const QString driver = keys.value(QStringLiteral("driver")).toLower();
    t.user = keys.value(QStringLiteral("user id"), keys.value(QStringLiteral("uid")));
    t.password = keys.value(QStringLiteral("password"), keys.value(QStringLiteral("pwd")));
    if (provider.startsWith(u"sqlite") || driver == u"qsqlite" || driver == u"sqlite"
        || (provider.isEmpty() && driver.isEmpty() && !keys.contains(QStringLiteral("dsn")))) {
        t.driver = QStringLiteral("QSQLITE");
        t.databaseName = keys.value(QStringLiteral("data source"),
                                    keys.value(QStringLiteral("database")));
        if (t.databaseName.isEmpty()) {
            error = QStringLiteral("The connection string names no database");
            return false;
        }
        return true;
    }
    t.driver = QStringLiteral("QODBC");
    if (provider.startsWith(u"sqloledb") || provider.startsWith(u"sqlncli")
        || provider.startsWith(u"msoledbsql")) {
        // An OLE DB string for SQL Server: the same target through ODBC.
        QStringList odbc;
        odbc << QStringLiteral("Driver={ODBC Driver 17 for SQL Server}");
        odbc << QStringLiteral("Server=") + keys.value(QStringLiteral("data source"));
        if (keys.contains(QStringLiteral("initial catalog")))
            odbc << QStringLiteral("Database=") + keys.value(QStringLiteral("initial catalog"));
        t.databaseName = odbc.join(u';');
        return true;
    }
    if (!provider.isEmpty() && !provider.startsWith(u"msdasql") && !provider.startsWith(u"odbc")) {
        error = QStringLiteral("No database driver for provider \"%1\"").arg(provider);
        return false;
    }
    QStringList odbc;
    for (const QString &part : rest) {
        const QString key = part.left(part.indexOf(u'=')).trimmed().toLower();
        if (key != u"user id" && key != u"uid" && key != u"password" && key != u"pwd")
            odbc << part;
    }
    t.databaseName = odbc.join(u';');
    return true;
}

bool TADOConnection::fail(const QString &message)
{
    m_lastError = message;
    return false;
}

QSqlDatabase TADOConnection::Database() const
{
    if (!QSqlDatabase::contains(m_connectionName))
        return QSqlDatabase();
    return QSqlDatabase::database(m_connectionName, false);
}

bool TADOConnection::Connected() const
{
    const QSqlDatabase db = Database();
    return db.isValid() && db.isOpen();
}

bool TADOConnection::Open()
{
    m_lastError.clear();
    if (Connected())
        return true;
    Target t;
    QString error;
    if (!ParseConnectionString(m_connectionString, t, error))
        return fail(error);
    if (!QSqlDatabase::isDriverAvailable(t.driver))
        return fail(QStringLiteral("The database driver %1 is not installed").arg(t.driver));
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(t.driver, m_connectionName);
    m_driver = t.driver;
    db.setDatabaseName(t.databaseName);
    if (!t.user.isEmpty())
        db.setUserName(t.user);
    if (!t.password.isEmpty())
        db.setPassword(t.password);
    if (t.driver == u"QSQLITE")
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(m_commandTimeout > 0 ? m_commandTimeout * 1000 : 30000));
    else if (m_connectionTimeout > 0)
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(m_connectionTimeout));
    if (!db.open()) {
        // The driver's text; the password is not part of it.
        const QString why = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        return fail(QStringLiteral("Cannot connect: %1").arg(why));
    }
    m_inTransaction = false;
    if (OnConnected) {
        QString hookError;
        if (!OnConnected(db, hookError)) {
            db.close();
            return fail(hookError.isEmpty() ? QStringLiteral("Connection set-up failed")
                                            : hookError);
        }
    }
    return true;
}

void TADOConnection::Close()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) {
            if (m_inTransaction)
                db.rollback();
            db.close();
        }
    }
    m_inTransaction = false;
}

bool TADOConnection::ensureOpen()
{
    return Connected() || Open();
}

QString TADOConnection::rewrite(const QString &sql) const
{
    return SqlRewriter ? SqlRewriter(sql) : sql;
}

bool TADOConnection::Execute(const QString &sql, int *rowsAffected)
{
    m_lastError.clear();
    if (rowsAffected)
        *rowsAffected = 0;
    if (sql.trimmed().isEmpty())
        return fail(QStringLiteral("No SQL text"));
    if (!ensureOpen())
        return false;
    if (IsSQLite())
        return sqliteExecute(rewrite(sql), rowsAffected);
    QSqlQuery q(Database());
    if (!q.exec(rewrite(sql)))
        return fail(q.lastError().text() + QStringLiteral("\n") + sql.left(2000));
    if (rowsAffected)
        *rowsAffected = q.numRowsAffected();
    return true;
}

bool TADOConnection::sqliteExecute(const QString &sql, int *rowsAffected)
{
    sqlite3 *h = sqliteHandle(Database());
    if (!h)
        return fail(QStringLiteral("No SQLite handle"));
    ProgressGuard guard(h, m_commandTimeout);
    const QByteArray text = sql.toUtf8();
    const char *tail = text.constData();
    const char *end = tail + text.size();
    while (tail < end) {
        sqlite3_stmt *stmt = nullptr;
        const char *next = nullptr;
        if (sqlite3_prepare_v2(h, tail, int(end - tail), &stmt, &next) != SQLITE_OK)
            return fail(sqliteError(h, sql));
        tail = next;
        if (!stmt)
            continue;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            return fail(sqliteError(h, sql));
        if (rowsAffected)
            *rowsAffected = sqlite3_changes(h);
    }
    return true;
}

bool TADOConnection::OpenQuery(const QString &sql, TRecordset &rs)
{
    m_lastError.clear();
    if (sql.trimmed().isEmpty())
        return fail(QStringLiteral("No SQL text"));
    if (!ensureOpen())
        return false;
    const bool ok = IsSQLite() ? sqliteOpenQuery(rewrite(sql), rs)
                               : genericOpenQuery(rewrite(sql), rs);
    if (!ok)
        rs.Close();
    return ok;
}

bool TADOConnection::sqliteOpenQuery(const QString &sql, TRecordset &rs)
{
    sqlite3 *h = sqliteHandle(Database());
    if (!h)
        return fail(QStringLiteral("No SQLite handle"));
    ProgressGuard guard(h, m_commandTimeout);
    const QByteArray text = sql.toUtf8();
    const char *tail = text.constData();
    const char *end = tail + text.size();
    bool haveResult = false;
    std::vector<ColumnInfo> cols;
    std::vector<QVariantList> rows;
    while (tail < end) {
        sqlite3_stmt *stmt = nullptr;
        const char *next = nullptr;
        if (sqlite3_prepare_v2(h, tail, int(end - tail), &stmt, &next) != SQLITE_OK)
            return fail(sqliteError(h, sql));
        tail = next;
        if (!stmt)
            continue;
        const int n = sqlite3_column_count(stmt);
        const bool takeRows = n > 0 && !haveResult;
        if (takeRows) {
            haveResult = true;
            cols.resize(size_t(n));
            for (int c = 0; c < n; ++c) {
                ColumnInfo &ci = cols[size_t(c)];
                ci.name = QString::fromUtf8(sqlite3_column_name(stmt, c));
                ci.declType = QString::fromUtf8(sqlite3_column_decltype(stmt, c));
                const char *table = sqlite3_column_table_name(stmt, c);
                const char *origin = sqlite3_column_origin_name(stmt, c);
                const char *dbName = sqlite3_column_database_name(stmt, c);
                int notNull = 0, primaryKey = 0, autoInc = 0;
                if (table && origin
                    && sqlite3_table_column_metadata(h, dbName, table, origin, nullptr, nullptr,
                                                     &notNull, &primaryKey, &autoInc)
                           == SQLITE_OK) {
                    ci.nullable = !notNull;
                    ci.key = primaryKey;
                }
            }
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (!takeRows)
                continue;
            QVariantList row;
            row.reserve(n);
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    row.append(QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, c)));
                    break;
                case SQLITE_FLOAT:
                    row.append(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_TEXT: {
                    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                    row.append(QString::fromUtf8(p, sqlite3_column_bytes(stmt, c)));
                    break;
                }
                case SQLITE_BLOB: {
                    const auto *p = static_cast<const char *>(sqlite3_column_blob(stmt, c));
                    row.append(QByteArray(p, sqlite3_column_bytes(stmt, c)));
                    break;
                }
                default:
                    row.append(QVariant());
                    break;
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            return fail(sqliteError(h, sql));
    }
    if (!haveResult)
        return fail(QStringLiteral("The statement returned no rows\n") + sql.left(2000));
    buildRecordset(cols, rows, rs);
    return true;
}

bool TADOConnection::genericOpenQuery(const QString &sql, TRecordset &rs)
{
    QSqlQuery q(Database());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        return fail(q.lastError().text() + QStringLiteral("\n") + sql.left(2000));
    while (!q.isSelect()) {
        if (!q.nextResult())
            return fail(QStringLiteral("The statement returned no rows\n") + sql.left(2000));
    }
    const QSqlRecord rec = q.record();
    std::vector<ColumnInfo> cols(size_t(rec.count()));
    for (int c = 0; c < rec.count(); ++c) {
        const QSqlField f = rec.field(c);
        ColumnInfo &ci = cols[size_t(c)];
        ci.name = f.name();
        ci.metaType = f.metaType().id();
        ci.length = f.length();
        ci.precision = f.precision();
        ci.nullable = f.requiredStatus() != QSqlField::Required;
    }
    std::vector<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int c = 0; c < rec.count(); ++c) {
            const QVariant v = q.value(c);
            row.append(v.isNull() ? QVariant() : v);
        }
        rows.push_back(std::move(row));
    }
    buildRecordset(cols, rows, rs);
    return true;
}

bool TADOConnection::BeginTrans()
{
    m_lastError.clear();
    if (!ensureOpen())
        return false;
    if (m_inTransaction)
        return fail(QStringLiteral("A transaction is already running"));
    QSqlDatabase db = Database();
    if (!db.transaction())
        return fail(db.lastError().text());
    m_inTransaction = true;
    return true;
}

bool TADOConnection::CommitTrans()
{
    m_lastError.clear();
    if (!m_inTransaction)
        return fail(QStringLiteral("No transaction is running"));
    QSqlDatabase db = Database();
    if (!db.commit())
        return fail(db.lastError().text());
    m_inTransaction = false;
    return true;
}

bool TADOConnection::RollbackTrans()
{
    m_lastError.clear();
    if (!m_inTransaction)
        return fail(QStringLiteral("No transaction is running"));
    m_inTransaction = false;
    QSqlDatabase db = Database();
    if (!db.rollback())
        return fail(db.lastError().text());
    return true;
}
