/*
 * Brings a SQLite database up to the schema of a folder of numbered SQL files and keeps row
 * versions current. ApplySchemaFolder first creates the server's own tables and reads which file
 * names t_qel_schema already records, compared in lower case. Each remaining numbered file then
 * runs in name order inside an immediate transaction: its text goes through ApplySchemaText, its
 * name is recorded, and the transaction commits, or rolls back on any failure. ApplySchemaText
 * cuts the text at semicolons that sqlite3_complete accepts and skips blank statements and those
 * alreadyDone finds satisfied. EnsureRowVersions runs last, and DemoCacheName hashes the same
 * numbered files together with the program file and the clock.
 */
#include "peers/appserver/demo_loader.h"

#include "peers/appserver/sql_engine.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <dlfcn.h>
#include <sqlite3.h>

namespace qel::appserver
{

bool EnsureServerTables(SqlSession &session, QString *error)
{
    // Several statements go in one execRaw call. The last one inserts the single counter row only
    // when the table is empty, so running this again keeps the counter's current value.
    return session.execRaw(
        QStringLiteral(
            "create table if not exists t_qel_schema ("
            " file_name varchar(200) primary key, applied_at datetime not null);"
            "create table if not exists t_qel_business_log ("
            " id integer primary key autoincrement, log_time datetime not null,"
            " log_month varchar(6) not null, client varchar(200), log_text text not null);"
            "create index if not exists ix_qel_business_log_month"
            " on t_qel_business_log(log_month);"
            "create table if not exists t_qel_rowversion (n integer not null);"
            "insert into t_qel_rowversion(n) select 0"
            " where not exists (select 1 from t_qel_rowversion);"),
        error);
}

namespace
{

QSet<QString> appliedFiles(SqlSession &session)
{
    // Names are lowered so the check in ApplySchemaFolder ignores case. When the prepare fails the
    // set stays empty and every numbered file counts as new.
    QSet<QString> done;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(session.handle(), "select file_name from t_qel_schema", -1, &st,
                           nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            done.insert(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))
                    .toLower());
    }
    // Finalizing the null statement left by a failed prepare is a no-op in SQLite, so this line
    // serves both paths.
    sqlite3_finalize(st);
    return done;
}

// One column of the answer of a query without parameters.
QStringList firstColumn(SqlSession &session, const QByteArray &sql)
{
    QStringList out;
    sqlite3_stmt *st = nullptr;
    // A failed prepare yields an empty list rather than an error.
    if (sqlite3_prepare_v2(session.handle(), sql.constData(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

QString unquoted(QString name)
{
    // Strips one pair of matching identifier quotes, so [T], "T" and `T` all become T. A name
    // shorter than two characters or with mismatched ends, such as [T", comes back unchanged.
    // Doubled quotes inside the name are left as they are.
    if (name.size() >= 2 && ((name.front() == u'[' && name.back() == u']') ||
                             (name.front() == u'"' && name.back() == u'"') ||
                             (name.front() == u'`' && name.back() == u'`')))
        name = name.mid(1, name.size() - 2);
    return name;
}

bool hasColumn(SqlSession &session, const QString &table, const QString &column)
{
    sqlite3_stmt *st = nullptr;
    bool found = false;
    // Both names are bound as parameters, and the column name matches without case, so ADD Name
    // finds an existing column called name. The result is false when the table is missing or the
    // prepare fails.
    if (sqlite3_prepare_v2(session.handle(),
                           "select 1 from pragma_table_info(?1) where name = ?2 collate nocase", -1,
                           &st, nullptr) == SQLITE_OK) {
        const QByteArray t = table.toUtf8(), c = column.toUtf8();
        sqlite3_bind_text(st, 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, c.constData(), static_cast<int>(c.size()), SQLITE_TRANSIENT);
        found = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return found;
}

// The statement without the comments and blanks before it.
QString statementStart(const QString &statement)
{
    qsizetype i = 0;
    const qsizetype n = statement.size();
    while (i < n) {
        if (statement[i].isSpace()) {
            ++i;
        } else if (statement.mid(i, 2) == u"--") {
            const qsizetype eol = statement.indexOf(u'\n', i);
            // A line comment with no newline runs to the end, leaving an empty result.
            i = eol < 0 ? n : eol + 1;
        } else if (statement.mid(i, 2) == u"/*") {
            const qsizetype close = statement.indexOf(QStringLiteral("*/"), i + 2);
            // An unclosed block comment also consumes the rest, so such a chunk counts as blank.
            i = close < 0 ? n : close + 2;
        } else {
            break;
        }
    }
    return statement.mid(i);
}

QString objectType(SqlSession &session, const QString &name)
{
    sqlite3_stmt *st = nullptr;
    QString type;
    // Reads the sqlite_master type of the name, matched without case (for example table or view).
    // Only the first row is read, and the result is empty when the name is unknown.
    if (sqlite3_prepare_v2(session.handle(),
                           "select type from sqlite_master where name = ?1 collate nocase", -1, &st,
                           nullptr) == SQLITE_OK) {
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW)
            type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    return type;
}

// True for a statement whose effect is there already: a column its table has, or the
// drop of a table that a view of the same name has replaced.
bool alreadyDone(SqlSession &session, const QString &statement)
{
    // The pattern is anchored at the text left after comments. Group 1 is the table and group 2
    // the column, each the first run of non-blank characters, so "ALTER TABLE [t] ADD COLUMN c
    // int" gives t and c after unquoting.
    static const QRegularExpression addColumn(
        QStringLiteral("^alter\\s+table\\s+(\\S+)\\s+add\\s+(?:column\\s+)?(\\S+)"),
        QRegularExpression::CaseInsensitiveOption);
    // The table name stops at a blank or a semicolon, so "drop table if exists t;" gives t. A drop
    // written without "if exists" never matches and always runs.
    static const QRegularExpression dropTable(
        QStringLiteral("^drop\\s+table\\s+if\\s+exists\\s+([^\\s;]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString start = statementStart(statement);
    if (const QRegularExpressionMatch m = addColumn.match(start); m.hasMatch())
        return hasColumn(session, unquoted(m.captured(1)), unquoted(m.captured(2)));
    if (const QRegularExpressionMatch m = dropTable.match(start); m.hasMatch())
        return objectType(session, unquoted(m.captured(1))) == u"view";
    return false;
}

QString quotedName(const QString &name)
{
    // Double-quotes an identifier and doubles any quote inside it, so a"b becomes "a""b".
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

bool ApplySchemaText(SqlSession &session, const QString &sql, QString *error)
{
    // The scan works on the UTF-8 bytes, so the semicolon positions index the same buffer the
    // chunks are cut from.
    const QByteArray text = sql.toUtf8();
    qsizetype start = 0;
    // Each call takes the bytes from start up to end and advances start, consuming the next
    // statement. A chunk of only blanks and comments succeeds without reaching the database.
    auto runOne = [&](qsizetype end) {
        const QByteArray chunk = text.mid(start, end - start);
        start = end;
        const QString statement = QString::fromUtf8(chunk);
        if (statementStart(statement).isEmpty() || alreadyDone(session, statement))
            return true;
        return session.execRaw(statement, error);
    };
    // A statement ends at a semicolon that completes it (not one inside a string, a
    // comment or a trigger's body).
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != ';')
            continue;
        // mid() gives sqlite3_complete the NUL-terminated text it needs. In "create trigger x ...
        // begin update y set a=1; end;" the inner semicolon is not complete, so only the one after
        // end cuts the statement.
        if (sqlite3_complete(text.mid(start, i + 1 - start).constData()) && !runOne(i + 1))
            return false;
    }
    // The tail after the last complete statement still goes to runOne. This covers a final
    // statement without a semicolon; a blank or empty tail is skipped.
    return runOne(text.size());
}

bool EnsureRowVersions(SqlSession &session, QString *error)
{
    // Lists the tables, in name order, that have a ts column in any letter case, leaving out
    // SQLite's internal tables.
    const QStringList tables = firstColumn(
        session, "select m.name from sqlite_master m where m.type = 'table' and m.name not like "
                 "'sqlite_%' and exists (select 1 from pragma_table_info(m.name) c where c.name "
                 "= 'ts' collate nocase) order by m.name");
    // Trigger names are read once, in lower case, before any are created. Each table and event
    // pair occurs once, so a trigger made in this loop is never looked up again.
    const QSet<QString> triggers = [&] {
        const QStringList names =
            firstColumn(session, "select lower(name) from sqlite_master where type = 'trigger'");
        return QSet<QString>(names.begin(), names.end());
    }();
    for (const QString &table : tables) {
        const QString t = quotedName(table);
        for (const char *event : {"insert", "update"}) {
            // For table orders and event update the name is qel_ts_orders_update. A trigger of
            // that name in any case is kept as it is, whatever its body.
            const QString name = QStringLiteral("qel_ts_%1_%2").arg(table, QLatin1String(event));
            if (triggers.contains(name.toLower()))
                continue;
            // After the row is written, so the version is the last thing that changed; an
            // update made by the trigger fires no trigger again (recursive triggers are off).
            const QString sql =
                QStringLiteral(
                    "create trigger %1 after %2 on %3 begin "
                    "update t_qel_rowversion set n = n + 1; "
                    "update %3 set ts = qel_rowversion((select n from t_qel_rowversion)) "
                    "where rowid = new.rowid; end;")
                    .arg(quotedName(name), QLatin1String(event), t);
            // The first failing statement stops everything and returns the error. Triggers created
            // before it stay.
            if (!session.execRaw(sql, error))
                return false;
        }
        // Rows written before the triggers (the files' seed rows) get their version now.
        if (!session.execRaw(QStringLiteral("update %1 set ts = ts where ts is null;").arg(t),
                             error))
            return false;
    }
    return true;
}

namespace
{

const QRegularExpression &numberedFile()
{
    // The same pattern selects the files for both DemoCacheName and ApplySchemaFolder: digits, an
    // underscore, anything, then .sql. "001_core.sql" matches, while "core.sql" and "1core.sql" do
    // not.
    static const QRegularExpression numbered(QStringLiteral("^\\d+_.*\\.sql$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return numbered;
}

} // namespace

QString DemoCacheName(const QString &folder)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    // A fixed prefix goes into the digest before any other input.
    h.addData("qel-demo-cache-1\n");
    // The program (or library) holding this loader: a rebuilt server may build differently.
    Dl_info info{};
    // dladdr finds the file holding this function, and its path and modification time enter the
    // hash, so a rebuilt binary changes the name. When dladdr fails, the name depends on the files
    // and the clock only.
    if (dladdr(reinterpret_cast<void *>(&DemoCacheName), &info) && info.dli_fname) {
        const QFileInfo self(QString::fromLocal8Bit(info.dli_fname));
        h.addData(self.absoluteFilePath().toUtf8());
        h.addData(QByteArray::number(self.lastModified().toMSecsSinceEpoch()));
    }
    const QDateTime now = QDateTime::currentDateTime();
    // The hour string plus minute/10 gives a ten-minute bucket. At 14:37 the string ends in 14 and
    // 3 is added, so the name stays the same until 14:40.
    h.addData(now.toString(QStringLiteral("yyyyMMddHH")).toUtf8());
    h.addData(QByteArray::number(now.time().minute() / 10));
    QDir dir(folder);
    for (const QString &name :
         dir.entryList(QStringList{QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        if (!numberedFile().match(name).hasMatch())
            continue;
        QFile f(dir.filePath(name));
        // An unreadable file makes the whole result empty, rather than a name that leaves that
        // file out.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray text = f.readAll();
        // Each name and length go in, each followed by a NUL, before the file's text. Shifting
        // bytes between one file's end and the next file's name therefore changes the hash.
        h.addData(name.toUtf8() + '\0' + QByteArray::number(text.size()) + '\0');
        h.addData(text);
    }
    // Keeps the first 32 hex digits (128 bits), giving names like demo-<32 hex digits>.db.
    return QStringLiteral("demo-%1.db").arg(QString::fromLatin1(h.result().toHex().left(32)));
}

bool ApplySchemaFolder(SqlSession &session, const QString &folder, QStringList *applied,
                       QString *error)
{
    if (!EnsureServerTables(session, error))
        return false;
    const QRegularExpression &numbered = numberedFile();
    QDir dir(folder);
    QStringList names =
        dir.entryList(QStringList{QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    // The set is read once before the loop. The listing is sorted by name, so 002_x.sql runs after
    // 001_y.sql.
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
        // The schema record is built before the transaction. Quotes in the file name are doubled,
        // and applied_at is local time.
        QString record =
            QStringLiteral("insert into t_qel_schema(file_name, applied_at) "
                           "values('%1', '%2');")
                .arg(QString(name).replace(QLatin1Char('\''), QStringLiteral("''")),
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        // begin immediate takes the write lock at once. The file's statements and its record
        // commit together, so a file is either applied and recorded or left out entirely.
        if (!session.execRaw(QStringLiteral("begin immediate;"), &err) ||
            !ApplySchemaText(session, sql, &err) || !session.execRaw(record, &err) ||
            !session.execRaw(QStringLiteral("commit;"), &err)) {
            // Rollback runs even when begin itself failed. Its own error is ignored, and the first
            // error is reported with the file name.
            session.execRaw(QStringLiteral("rollback;"), nullptr);
            if (error)
                *error = QStringLiteral("%1：%2").arg(name, err);
            return false;
        }
        if (applied)
            *applied << name;
    }
    QString err;
    // Runs even when no file was new, so any table that has a ts column gets its missing triggers.
    if (!EnsureRowVersions(session, &err)) {
        if (error)
            *error = QStringLiteral("行版本触发器：") + err;
        return false;
    }
    return true;
}

} // namespace qel::appserver
