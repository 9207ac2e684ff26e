/*
 * Writes and reads template packages: SQLite files with a t_UpdateSql table of SQL text and a
 * t_file table of compressed files. For writing, PackInit opens or creates the file and makes sure
 * both tables exist, recreating them when bClear is set. GetInsertSql queues pairs of SQL rows in
 * m_listsql. InsertFile and InsertStream write file rows at once, and Pack runs the queued rows in
 * one transaction. UnPack rereads the same file through a separate read-only, immutable
 * connection. It checks tables, names, counts and sizes, then writes the type-1 scripts to one
 * ".txt" and each file into the target folder. m_lastError holds the reason for the last failure.
 */
#include "modules/startup/kbm/qel_pack.h"

#include "core/sql/qel_ado.h"
#include "core/sql/sql_values.h"
#include "core/text/field_text.h"
#include "core/transport/qel_stream.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/memory_stream.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/sysutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace
{
// ID is an INTEGER PRIMARY KEY, so rows queued without an ID get increasing ids, and UnPack's
// "order by ID" replays the scripts in the order they were queued.
const char kPackCreateSql[] =
    "CREATE TABLE t_UpdateSql (  ID INTEGER PRIMARY KEY, name varchar(50), type int, sql text)";
// t_file rows are inserted without an id; UnPack reads them back by rowid, in the order
// InsertStream wrote them.
const char kPackCreateFile[] = "CREATE TABLE t_file(\tid bigint PRIMARY KEY,\tname varchar(60) "
                               "NOT NULL,\tmodtime varchar(20) NOT NULL,\tcrtTime varchar(20) "
                               "NOT NULL,  File BLOB)";

QString packNativePath(const QString &path)
{
    // Backslashes become slashes so paths written Windows-style work with QDir and QFileInfo here.
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

// The creation time a package records: Linux file systems may keep a birth time, but a
// copied file is born after it was last written; the earlier of the two is the one that
// travelled with the file.
TDateTime packCreationTime(const QFileInfo &fi)
{
    const QDateTime written = fi.lastModified();
    const QDateTime born = fi.birthTime();
    // An invalid birth time, which file systems without one give, falls back to the modification
    // time.
    const QDateTime t = born.isValid() && born < written ? born : written;
    return QDateTimeToDateTime(t.toLocalTime());
}

struct TPackStatement {
    // sqlite3_finalize accepts a null statement, so the destructor does nothing after a failed
    // prepare.
    sqlite3_stmt *stmt = nullptr;
    ~TPackStatement() { sqlite3_finalize(stmt); }
};
} // namespace

TQelPack::TQelPack() = default;

TQelPack::~TQelPack()
{
    // Statements queued but not yet written by Pack are dropped with the object.
    Close();
}

void TQelPack::Close()
{
    if (m_sldb)
        sqlite3_close_v2(m_sldb);
    m_sldb = nullptr;
}

bool TQelPack::fail(const QString &what)
{
    // Always answers false, so callers can write "return fail(...)". With an open connection,
    // SQLite's current message is appended.
    m_lastError = m_sldb ? what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_sldb))
                         : what;
    return false;
}

bool TQelPack::exec(const QString &sql)
{
    char *err = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_exec(m_sldb, utf8.constData(), nullptr, nullptr, &err) == SQLITE_OK)
        return true;
    // Only the first 200 characters of the statement go into the message. err comes from
    // sqlite3_exec and must be freed with sqlite3_free.
    m_lastError = QString::fromUtf8(err ? err : "sqlite error") + QStringLiteral(": ") +
                  sql.left(200);
    sqlite3_free(err);
    return false;
}

QString TQelPack::dbPath(const QString &path, const QString &name) const
{
    return QDir(packNativePath(path)).filePath(packNativePath(name));
}

bool TQelPack::PackInit(const QString &sPath, const QString &sName, const QString &sFr3Path,
                        bool bClear)
{
    // The paths are kept for UnPack, which reopens the same file; the queue and the last error
    // start empty for the new package.
    m_sPath = sPath;
    m_sName = sName;
    m_sFr3Path = sFr3Path;
    m_listsql.Clear();
    m_lastError.clear();
    Close();
    const QString file = dbPath(sPath, sName);
    if (sqlite3_open_v2(file.toUtf8().constData(), &m_sldb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        fail(QStringLiteral("无法打开模版包 ") + file);
        Close();
        return false;
    }
    // Waits up to 5000 ms for a lock held by another connection instead of failing at once.
    sqlite3_busy_timeout(m_sldb, 5000);
    bool hasSql = false;
    bool hasFile = false;
    {
        TPackStatement q;
        if (sqlite3_prepare_v2(m_sldb, "SELECT name FROM sqlite_master WHERE type='table'", -1,
                               &q.stmt, nullptr) != SQLITE_OK)
            return fail(QStringLiteral("无法读取模版包 ") + file);
        int rc;
        while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW) {
            // Table names are compared in lower case, since SQLite matches table names without
            // regard to case.
            const QString n =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q.stmt, 0)))
                    .toLower();
            hasSql = hasSql || n == QLatin1String("t_updatesql");
            hasFile = hasFile || n == QLatin1String("t_file");
        }
        if (rc != SQLITE_DONE)
            return fail(QStringLiteral("无法读取模版包 ") + file);
    }
    // All drops and creates run in one transaction: the package ends either with both tables as
    // asked or, after a rollback, as it was before.
    if (!exec(QStringLiteral("begin")))
        return false;
    bool ok = true;
    // Example: an existing package with both tables and bClear false gets only begin and commit,
    // so its rows are kept. With bClear true, each table is dropped and created empty. A missing
    // table is created in both cases.
    if (hasSql && bClear)
        ok = exec(QStringLiteral("drop TABLE t_updatesql"));
    if (ok && (!hasSql || bClear))
        ok = exec(QString::fromLatin1(kPackCreateSql));
    if (ok && hasFile && bClear)
        ok = exec(QStringLiteral("drop TABLE t_file"));
    if (ok && (!hasFile || bClear))
        ok = exec(QString::fromLatin1(kPackCreateFile));
    if (ok)
        return exec(QStringLiteral("commit"));
    // The failing statement's message is saved around the rollback, whose own exec would replace
    // it if it failed too.
    const QString error = m_lastError;
    exec(QStringLiteral("rollback"));
    m_lastError = error;
    return false;
}

QString TQelPack::InsertScript(const QString &sTableName, const QString &sWhere, TADOQuery &qry,
                               QString *error)
{
    // The insert lines come from the one generator the other exports use, so a name that is
    // no identifier is refused and a NULL number or date stays NULL on the target.
    QString refused;
    // Only the table name is checked; sWhere goes into the delete line as given.
    if (!IsSqlIdentifier(sTableName.trimmed()))
        refused = QStringLiteral("表名“%1”不是合法的名称，未生成插入语句").arg(sTableName);
    QStringList lines;
    if (refused.isEmpty()) {
        TQelADO ado;
        // The generator reports through OnShowLog. An error message there replaces the result, and
        // only the last error text is kept.
        ado.OnShowLog = [&refused](QObject *, const QString &text, bool isError) {
            if (isError)
                refused = text;
        };
        // The record position is saved and restored around the generator, but only when there was
        // one (RecNo above 0).
        const int keep = qry.RecNo();
        ado.GetInsertSql(&qry, lines, sTableName, QString());
        if (keep > 0)
            qry.setRecNo(keep);
    }
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
        return QString();
    }
    QString script;
    // Example: table t_sys_app_master with where "id = 'x'" gives "delete from t_sys_app_master
    // where id = 'x' " followed by each insert line and a space, so replaying the script replaces
    // those rows. Without a where, no delete line is written.
    if (!sWhere.isEmpty())
        script = QStringLiteral("delete from ") + sTableName + QStringLiteral(" where ") + sWhere +
                 QLatin1Char(' ');
    for (const QString &line : lines)
        script += line + QLatin1Char(' ');
    return script;
}

bool TQelPack::GetInsertSql(const QString &sql, const QString &sTableName, const QString &sWhere,
                            TADOQuery &qry)
{
    QString refused;
    const QString script = InsertScript(sTableName, sWhere, qry, &refused);
    if (!refused.isEmpty())
        return fail(refused);
    // Each call queues two rows: type 0 holds the source query and type 1 the replayable script,
    // and UnPack extracts only type 1. Both are quoted with QuotedStr into the insert text and
    // written later by Pack.
    const QString head = QStringLiteral("insert into t_updatesql(type,sql)\r\nvalues(");
    m_listsql.Add(head + QStringLiteral("0,") + QuotedStr(sql) + QLatin1Char(')'));
    m_listsql.Add(head + QStringLiteral("1,") + QuotedStr(script) + QLatin1Char(')'));
    return true;
}

QString TQelPack::PackTimeText(TDateTime dt)
{
    QDateTime t = DateTimeToQDateTime(dt);
    const QTime clock = t.time();
    // Seconds are rounded down to an even number: 10:15:37 is stored as 10:15:36, and 10:15:36
    // stays unchanged.
    t.setTime(QTime(clock.hour(), clock.minute(), clock.second() / 2 * 2));
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString TQelPack::StoredBaseName(const QString &name)
{
    QString base = name;
    // Only the part after the last slash or backslash is kept: "reports\a.fr3" gives "a.fr3".
    const int cut = std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        base = base.mid(cut + 1);
    // Windows drops trailing dots and blanks, so ". ." and "..." also mean a folder.
    QString plain = base;
    while (!plain.isEmpty() && (plain.endsWith(QLatin1Char('.')) || plain.endsWith(QLatin1Char(' '))))
        plain.chop(1);
    // Refused are a name of only dots and blanks, one over MaxNameBytes in UTF-8, and one holding
    // ':'. The length test uses the full base, trailing dots included.
    if (plain.isEmpty() || base.toUtf8().size() > MaxNameBytes || base.contains(QLatin1Char(':')))
        return QString();
    for (const QChar c : base)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QString();
    return base;
}

bool TQelPack::InsertStream(TMemoryStream &stream, const QString &sPath, const QString &sFileName)
{
    if (!m_sldb)
        return fail(QStringLiteral("模版包未打开"));
    TQelStream zipper;
    // The stream is compressed in place before it is stored. The times come from the file at
    // sPath, and are 0 when that file does not exist.
    zipper.ZipStream(stream, 3);
    const QFileInfo fi(packNativePath(sPath));
    const TDateTime written = fi.exists() ? QDateTimeToDateTime(fi.lastModified()) : 0;
    const TDateTime created = fi.exists() ? packCreationTime(fi) : 0;
    // The name and times go into the SQL text. The blob is bound as parameter 1 with
    // SQLITE_TRANSIENT, so SQLite copies the bytes when they are bound.
    const QString sql = QStringLiteral("insert into t_file( name,modtime,crtTime,File) values(") +
                        QuotedStr(sFileName) + QLatin1Char(',') + QuotedStr(PackTimeText(written)) +
                        QLatin1Char(',') + QuotedStr(PackTimeText(created)) + QStringLiteral(",?)");
    TPackStatement q;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(m_sldb, utf8.constData(), -1, &q.stmt, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("无法写入模版文件 ") + sFileName);
    const QByteArray &bytes = stream.Bytes();
    sqlite3_bind_blob64(q.stmt, 1, bytes.constData(), sqlite3_uint64(bytes.size()),
                        SQLITE_TRANSIENT);
    // Outside Pack's transaction, each file row is committed on its own when stepped, before Pack
    // runs the queued scripts.
    if (sqlite3_step(q.stmt) != SQLITE_DONE)
        return fail(QStringLiteral("无法写入模版文件 ") + sFileName);
    return true;
}

bool TQelPack::InsertFile(TADOQuery &qry, const QString &sFlieName)
{
    // Without a template folder, nothing is read and false comes back with m_lastError unchanged.
    if (m_sFr3Path.isEmpty())
        return false;
    const QString folder = packNativePath(m_sFr3Path);
    const int keep = qry.RecNo();
    bool ok = true;
    // Every row of qry is visited. Rows whose field is missing or empty, or holds a folder part,
    // are skipped.
    for (qry.First(); ok && !qry.Eof(); qry.Next()) {
        const IQelField *field = qry.FindField(sFlieName);
        const QString name = field ? FieldStringOf(field) : QString();
        const QString base = StoredBaseName(name);
        if (base.isEmpty() || base != name)
            continue; // a template file is named without a folder
        QString stored = base;
        // The file is looked for under the folder by its name, then as "Report_" plus the name.
        // The name actually found is the one stored, and a row with neither file is skipped.
        QString file = qel::path::ResolveUnder(folder, base);
        if (file.isEmpty() || !QFileInfo(file).isFile()) {
            stored = QStringLiteral("Report_") + base;
            file = qel::path::ResolveUnder(folder, stored);
            if (file.isEmpty() || !QFileInfo(file).isFile())
                continue;
        }
        TMemoryStream stream;
        // A file that exists but cannot be read stops the loop and fails the call; rows already
        // inserted stay in the package.
        if (!stream.LoadFromFile(file)) {
            ok = fail(QStringLiteral("无法读取模版文件 ") + file);
            break;
        }
        ok = InsertStream(stream, file, stored);
    }
    // The cursor goes back to the record it was on.
    if (keep > 0)
        qry.setRecNo(keep);
    return ok;
}

bool TQelPack::Pack()
{
    if (!m_sldb)
        return fail(QStringLiteral("模版包未打开"));
    // Every queued statement runs in one transaction, so a failure leaves none of them in the
    // package. The queue is emptied only after the commit, so after a failure the statements are
    // still queued.
    if (!exec(QStringLiteral("begin")))
        return false;
    for (int i = 0; i < m_listsql.Count(); ++i) {
        if (!exec(m_listsql[i])) {
            const QString error = m_lastError;
            exec(QStringLiteral("rollback"));
            m_lastError = error;
            return false;
        }
    }
    if (!exec(QStringLiteral("commit")))
        return false;
    m_listsql.Clear();
    return true;
}

namespace
{

// A read-only, immutable connection to a package from outside, with SQLite's value-length
// limit below what any stored value may be, so no column (a generated one, say) can make
// SQLite build a larger value. The package file is never written, nor anything beside it.
struct TPackReader {
    sqlite3 *db = nullptr;
    ~TPackReader() { sqlite3_close_v2(db); }

    bool open(const QString &file, QString &error)
    {
        // The path is percent-encoded with '/' kept, so '?', '#' or '%' in a file name cannot end
        // the path or start URI parameters. immutable=1 makes SQLite skip locking and change
        // detection on the file.
        const QByteArray uri = "file:" + QUrl::toPercentEncoding(file, "/") + "?immutable=1";
        if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                            nullptr) != SQLITE_OK) {
            error = QStringLiteral("无法打开模版包 ") + file;
            return false;
        }
        // SQLITE_LIMIT_LENGTH caps every string or blob this connection produces. The 4096-byte
        // SQL limit is enough for the fixed queries run here.
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, int(TQelPack::MaxStoredValueBytes));
        sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 4096);
        return true;
    }
    QString message() const { return QString::fromUtf8(sqlite3_errmsg(db)); }
};

// The package's two tables must be plain stored tables: no view, no virtual table, no
// generated column (whose values SQLite would compute on every read).
bool packTablesArePlain(sqlite3 *db, QString &error)
{
    for (const char *table : {"t_UpdateSql", "t_file"}) {
        TPackStatement q;
        // Names are matched without regard to case, as in PackInit. A missing table, a view or a
        // virtual table all fail here with the same message.
        const QByteArray sql =
            QByteArray("select type, sql from sqlite_master where lower(name) = lower('") + table +
            "')";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &q.stmt, nullptr) != SQLITE_OK ||
            sqlite3_step(q.stmt) != SQLITE_ROW ||
            qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(q.stmt, 0)), "table") != 0 ||
            QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(q.stmt, 1)))
                .trimmed()
                .toLower()
                .startsWith("create virtual")) {
            error = QStringLiteral("模版包中没有数据表 %1").arg(QLatin1String(table));
            return false;
        }
        TPackStatement cols;
        // table_xinfo, unlike table_info, also lists hidden and generated columns, which the test
        // below needs.
        const QByteArray info = QByteArray("pragma table_xinfo(") + table + ")";
        if (sqlite3_prepare_v2(db, info.constData(), -1, &cols.stmt, nullptr) != SQLITE_OK) {
            error = QStringLiteral("无法读取模版包的数据表 %1").arg(QLatin1String(table));
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(cols.stmt)) == SQLITE_ROW) {
            // Column 6 ("hidden"): 2 and 3 are generated columns.
            if (sqlite3_column_int(cols.stmt, 6) >= 2) {
                error = QStringLiteral("模版包的数据表 %1 含有计算列，不能读取")
                            .arg(QLatin1String(table));
                return false;
            }
        }
        if (rc != SQLITE_DONE) {
            error = QStringLiteral("无法读取模版包的数据表 %1").arg(QLatin1String(table));
            return false;
        }
    }
    return true;
}

} // namespace

bool TQelPack::UnPack(const QString &sPath, const QString &sname)
{
    // The package must be open through PackInit, with bClear false, since true would empty both
    // tables. The rows themselves are read through a separate read-only connection to the same
    // file.
    if (!m_sldb)
        return fail(QStringLiteral("模版包未打开"));
    m_lastError.clear();
    const QString folder = packNativePath(sPath);
    // The script's file name goes through the same check as stored names: sname "x/y" becomes
    // "y.txt", written in the target folder.
    const QString txtName = StoredBaseName(sname + QStringLiteral(".txt"));
    if (txtName.isEmpty())
        return fail(QStringLiteral("脚本文件名无效 ") + sname);
    const QString packFile = dbPath(m_sPath, m_sName);
    TPackReader reader;
    QString error;
    if (!reader.open(packFile, error) || !packTablesArePlain(reader.db, error)) {
        m_lastError = error;
        return false;
    }
    auto failRead = [&](const QString &what) {
        m_lastError = what + QStringLiteral(": ") + reader.message();
        return false;
    };

    // Everything is read and checked before anything is written: a package that names a
    // file outside its folder, or holds more than it may, is refused whole.
    QByteArray scripts;
    {
        TPackStatement q;
        if (sqlite3_prepare_v2(reader.db, "select sql from t_UpdateSql where type = 1 order by ID",
                               -1, &q.stmt, nullptr) != SQLITE_OK)
            return failRead(QStringLiteral("无法读取模版包脚本"));
        int rc;
        while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW) {
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(q.stmt, 0));
            const int bytes = sqlite3_column_bytes(q.stmt, 0);
            // Checked before appending and counting the CRLF that follows each script, so the
            // joined text never exceeds MaxScriptBytes.
            if (scripts.size() + bytes + 2 > MaxScriptBytes)
                return fail(QStringLiteral("模版包的脚本超过%1字节，不能解包").arg(MaxScriptBytes));
            scripts.append(text ? text : "", bytes);
            scripts.append("\r\n");
        }
        if (rc != SQLITE_DONE)
            return failRead(QStringLiteral("无法读取模版包脚本"));
    }
    struct Unpacked {
        QString target;
        QByteArray bytes;
    };
    std::vector<Unpacked> files;
    {
        TPackStatement q;
        if (sqlite3_prepare_v2(reader.db, "select name, File from t_file order by rowid", -1,
                               &q.stmt, nullptr) != SQLITE_OK)
            return failRead(QStringLiteral("无法读取模版包文件"));
        // Names are compared in lower case, so "A.fr3" and "a.fr3" count as one file stored twice,
        // and the package is refused.
        QSet<QString> names;
        qint64 total = 0;
        int rc;
        while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW) {
            const char *rawName = reinterpret_cast<const char *>(sqlite3_column_text(q.stmt, 0));
            const QString name = QString::fromUtf8(rawName ? rawName : "");
            const QString base = StoredBaseName(name);
            // A stored name is a plain file name: no folder, drive or climbing part.
            if (base.isEmpty() || base != name || base.contains(QLatin1Char('/')) ||
                base.contains(QLatin1Char('\\')))
                return fail(QStringLiteral("模版包中的文件名“%1”不是单纯的文件名，不能解包")
                                .arg(name.left(MaxNameBytes)));
            if (names.contains(base.toLower()))
                return fail(QStringLiteral("模版包中的文件“%1”出现了两次，不能解包").arg(base));
            names.insert(base.toLower());
            // Tested before the push, so at most MaxFiles files are accepted.
            if (int(files.size()) >= MaxFiles)
                return fail(QStringLiteral("模版包中的文件超过%1个，不能解包").arg(MaxFiles));
            // An empty result from ConfinedPath refuses the whole package.
            const QString target = qel::path::ConfinedPath(folder, base);
            if (target.isEmpty())
                return fail(QStringLiteral("无法在目标文件夹中写入“%1”").arg(base));
            const char *blob = static_cast<const char *>(sqlite3_column_blob(q.stmt, 1));
            // The blob is copied into the stream; a NULL File column gives empty data.
            TMemoryStream stream(QByteArray(blob ? blob : "", sqlite3_column_bytes(q.stmt, 1)));
            try {
                // Unzipping is capped at MaxUnpackedFileBytes per file. Any std::exception,
                // whether from damage or the cap, refuses the whole package.
                TQelStream().UnZipStream(stream, MaxUnpackedFileBytes);
            } catch (const std::exception &) {
                return fail(QStringLiteral("模版包中的文件“%1”已损坏或解压后超过%2字节，不能解包")
                                .arg(base)
                                .arg(MaxUnpackedFileBytes));
            }
            // If the total cap were 100 bytes, files of 40, 40 and 30 bytes would fail on the
            // third, with nothing written yet.
            total += stream.Size();
            if (total > MaxUnpackedTotalBytes)
                return fail(
                    QStringLiteral("模版包解压后超过%1字节，不能解包").arg(MaxUnpackedTotalBytes));
            files.push_back({target, stream.Bytes()});
        }
        if (rc != SQLITE_DONE)
            return failRead(QStringLiteral("无法读取模版包文件"));
    }
    auto write = [&](const QString &target, const QByteArray &bytes) {
        // QSaveFile writes to a temporary file and replaces target only on commit, so a failed
        // write leaves any earlier file untouched.
        QSaveFile out(target);
        if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
            return true;
        return fail(QStringLiteral("无法写入 ") + target);
    };
    // The script file is written first. Writing stops at the first failure, and the files written
    // before it remain.
    if (!write(QDir(folder).filePath(txtName), scripts))
        return false;
    for (const Unpacked &f : files)
        if (!write(f.target, f.bytes))
            return false;
    return true;
}
