#pragma once
// TQelPack: the template package file (".rDB"), an SQLite database that carries report and
// receipt templates between installations: the SELECT that read the rows and the script
// that recreates them (table t_UpdateSql, in pairs), and the template files, each a zlib
// stream (table t_file). The client's update packages use the same two tables.
//
// Call order for writing: PackInit (bClear set) -> GetInsertSql / InsertFile per source
// query -> Pack. File rows are in the file as soon as InsertFile returns, the SQL rows only
// after Pack. Reading: PackInit (bClear unset) on an existing file -> UnPack (which reads
// the file again read-only; see there).
// Errors are values: false with LastError(); nothing throws. Not thread-safe.

#include "platform/vcl/date_time.h"
#include "platform/vcl/string_list.h"

#include <QString>
#include <functional>

struct sqlite3;
class TADOQuery;
class TMemoryStream;

class TQelPack
{
public:
    // What unpacking a package from outside may cost (a template is a few MB): one file
    // inflates to at most MaxUnpackedFileBytes, all of them together to MaxUnpackedTotalBytes;
    // at most MaxFiles files and MaxScriptBytes of script; no stored value (a file as packed,
    // a script row) above MaxStoredValueBytes, a limit SQLite itself keeps while reading.
    // Budget: a hostile package is refused within a second and 200 MB plus what it is allowed
    // to hold (the files it carries are kept in memory until all are checked).
    static constexpr qint64 MaxUnpackedFileBytes = 64LL * 1024 * 1024;
    static constexpr qint64 MaxUnpackedTotalBytes = 128LL * 1024 * 1024;
    static constexpr qint64 MaxStoredValueBytes = 32LL * 1024 * 1024;
    static constexpr qint64 MaxScriptBytes = 32LL * 1024 * 1024;
    static constexpr int MaxFiles = 1000;
    // Largest package name or stored file name (bytes of UTF-8).
    static constexpr int MaxNameBytes = 255;

    TQelPack();
    ~TQelPack();
    TQelPack(const TQelPack &) = delete;
    TQelPack &operator=(const TQelPack &) = delete;

    // Database-call hooks a caller may hang on the package; the package never calls them.
    std::function<bool(const QString &sql, TADOQuery *query)> OpenSQL;
    std::function<bool(const QString &sql)> ExecSql;

    QString m_sFr3Path; // folder of the template files
    QString m_sPath;    // folder of the package
    QString m_sName;    // file name of the package

    // Opens or creates sPath/sName (backslashes allowed) and makes sure both tables exist;
    // with bClear both are dropped and made anew. Empties the waiting statements.
    bool PackInit(const QString &sPath, const QString &sName, const QString &sFr3Path,
                  bool bClear);
    // Queues the type-0 row (the SELECT) and the type-1 row (the recreation script of the
    // rows of qry, from its first row on; qry's position is restored). False with the reason
    // and nothing queued when a table or field name is no identifier.
    bool GetInsertSql(const QString &sql, const QString &sTableName, const QString &sWhere,
                      TADOQuery &qry);
    // Stores the template file named by field sFlieName of every row of qry, trying
    // "Report_" + name when the plain name is missing; rows with neither are skipped.
    // False when no template folder is set.
    bool InsertFile(TADOQuery &qry, const QString &sFlieName);
    // Packs the bytes (in place, zlib at the default level) and writes one t_file row under
    // sFileName with the times of the file sPath.
    bool InsertStream(TMemoryStream &stream, const QString &sPath, const QString &sFileName);
    // Runs the waiting statements as one transaction.
    bool Pack();
    // Writes sPath/sname + ".txt" (every type-1 script in row order, each followed by
    // CRLF) and every stored file into sPath under its name. The package (the file PackInit
    // named) is read again through a read-only connection that never writes to it, and read
    // whole before anything is written: a stored name that is no plain file name (a folder,
    // "..", an absolute path, a drive letter, a backslash) or appears twice, a damaged file,
    // a table that is no plain stored table (a view, a virtual table, a generated column)
    // or anything past the caps above refuses the whole package: false with the reason,
    // nothing written.
    bool UnPack(const QString &sPath, const QString &sname);

    // The script text GetInsertSql queues as type 1 (for tests and callers that show it).
    // A table or field name that is no identifier gives an empty script and the reason in
    // error; GetInsertSql then queues nothing and answers false.
    static QString InsertScript(const QString &sTableName, const QString &sWhere, TADOQuery &qry,
                                QString *error = nullptr);
    // A file time as the package stores it: local "yyyy-MM-dd HH:mm:ss" at DOS resolution
    // (seconds rounded down to even).
    static QString PackTimeText(TDateTime dt);
    // The plain file name a stored name stands for: the last part after "/" or "\"; empty
    // for ".", "..", names with control characters or too long.
    static QString StoredBaseName(const QString &name);

    const TStringList &WaitingSql() const { return m_listsql; }
    bool IsOpen() const { return m_sldb != nullptr; }
    QString LastError() const { return m_lastError; }
    void Close();

private:
    bool exec(const QString &sql);
    bool fail(const QString &what);
    QString dbPath(const QString &path, const QString &name) const;

    sqlite3 *m_sldb = nullptr;
    TStringList m_listsql;
    QString m_lastError;
};
