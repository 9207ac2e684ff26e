/*
 * Brings a SQLite database up to date with the numbered SQL files of a folder. EnsureServerTables
 * creates the schema record and business log tables if they are missing. ApplySchemaFolder then
 * reads the file names already recorded, through the file-local appliedFiles, and runs each
 * remaining matching file in directory name order. Each file runs together with its record row
 * inside one immediate transaction. A failure rolls that file back and stops the run: earlier
 * files stay applied, and the failed one is tried again on the next call.
 */
#include "platform/appserver/demo_loader.h"

#include "platform/appserver/sql_engine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <sqlite3.h>

namespace qel::appserver
{

bool EnsureServerTables(SqlSession &session, QString *error)
{
    // The "if not exists" forms let this run on every start; an existing table is left as it is,
    // whatever its columns.
    return session.execRaw(
        QStringLiteral(
            "create table if not exists t_qel_schema ("
            " file_name varchar(200) primary key, applied_at datetime not null);"
            "create table if not exists t_qel_business_log ("
            " id integer primary key autoincrement, log_time datetime not null,"
            " log_month varchar(6) not null, client varchar(200), log_text text not null);"
            "create index if not exists ix_qel_business_log_month"
            " on t_qel_business_log(log_month);"),
        error);
}

namespace
{

// Names are lowercased so the lookup in ApplySchemaFolder ignores case: "001_Core.sql" matches a
// recorded "001_core.sql".
QSet<QString> appliedFiles(SqlSession &session)
{
    QSet<QString> done;
    sqlite3_stmt *st = nullptr;
    // If prepare fails, st stays null and the set stays empty; sqlite3_finalize accepts a null
    // statement, so the finalize below serves both paths.
    if (sqlite3_prepare_v2(session.handle(), "select file_name from t_qel_schema", -1, &st,
                           nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            done.insert(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))
                    .toLower());
    }
    sqlite3_finalize(st);
    return done;
}

} // namespace

bool ApplySchemaFolder(SqlSession &session, const QString &folder, QStringList *applied,
                       QString *error)
{
    if (!EnsureServerTables(session, error))
        return false;
    // Only names that start with digits and an underscore count, such as "001_core.sql";
    // "core.sql" is listed by the *.sql filter but skipped here.
    static const QRegularExpression numbered(QStringLiteral("^\\d+_.*\\.sql$"),
                                             QRegularExpression::CaseInsensitiveOption);
    QDir dir(folder);
    // QDir::Name sorts as text, so "10_x.sql" runs before "9_y.sql"; numbers need equal width,
    // with leading zeros, to run in numeric order.
    QStringList names =
        dir.entryList(QStringList{QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    const QSet<QString> done = appliedFiles(session);
    for (const QString &name : names) {
        if (!numbered.match(name).hasMatch() || done.contains(name.toLower()))
            continue;
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("无法读取 %1").arg(f.fileName());
            return false;
        }
        const QString sql = QString::fromUtf8(f.readAll());
        QString err;
        // Single quotes in the file name are doubled to keep the SQL literal intact; applied_at is
        // local time.
        QString record =
            QStringLiteral("insert into t_qel_schema(file_name, applied_at) "
                           "values('%1', '%2');")
                .arg(QString(name).replace(QLatin1Char('\''), QStringLiteral("''")),
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        // "begin immediate" takes the write lock before the file runs, so the file's statements
        // and its record row commit together. The || chain stops at the first failure, and err
        // then holds that statement's message.
        if (!session.execRaw(QStringLiteral("begin immediate;"), &err) ||
            !session.execRaw(sql, &err) || !session.execRaw(record, &err) ||
            !session.execRaw(QStringLiteral("commit;"), &err)) {
            // Undoes whatever part of the file had run; the rollback's own result is ignored.
            session.execRaw(QStringLiteral("rollback;"), nullptr);
            if (error)
                *error = QStringLiteral("%1：%2").arg(name, err);
            return false;
        }
        // Holds only files committed in this call; on failure it keeps the names committed before
        // the failing file.
        if (applied)
            *applied << name;
    }
    return true;
}

} // namespace qel::appserver
