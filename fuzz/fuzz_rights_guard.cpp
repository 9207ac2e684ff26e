// Client SQL against the rights guard of a client's connection, on the demo database: whatever
// a connection sends, as nobody, the clerk, the demo user (who may change rights) or the
// administrator, no answer or error carries a piece of a stored password digest the input
// did not hold itself, and the login's tables and view keep their names and make-up.
// The first byte picks the user; every further line is one request, all in one transaction
// that is rolled back afterwards (a "commit" in the input only ends it early).
#include "peers/appserver/demo_loader.h"
#include "peers/appserver/procedures/server_procedures.h"
#include "peers/appserver/sql_engine.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sqlite3.h>

using namespace qel::appserver;

namespace
{

struct Guarded {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<SqlEngine> engine;
    std::unique_ptr<SqlSession> session;
    QString pristine, db;
    qint64 users[4] = {0, 0, 0, 0}; // nobody, clerk, demo, admin
    QStringList digests;            // hex part of every stored digest
    QString viewSql;                // v_sys_User as the demo made it
    int runs = 0;
};

Guarded *g = nullptr;

// The demo folder of the source tree the build belongs to (build/qel-paths.txt), or
// QEL_DEMO_DIR.
QString demoFolder()
{
    if (const char *env = std::getenv("QEL_DEMO_DIR"))
        return QString::fromLocal8Bit(env);
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    QFile paths(QString::fromStdString((exe.parent_path().parent_path() / "qel-paths.txt").string()));
    if (paths.open(QIODevice::ReadOnly))
        for (const QByteArray &line : paths.readAll().split('\n'))
            if (line.startsWith("source="))
                return QString::fromUtf8(line.mid(7)) + QStringLiteral("/peers/appserver/demo");
    return QString();
}

QStringList column(sqlite3 *db, const char *sql)
{
    QStringList out;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

bool open(const QString &path)
{
    g->session.reset();
    g->engine.reset();
    auto registry = std::make_shared<ProcedureRegistry>();
    RegisterServerProcedures(*registry);
    g->engine = std::make_unique<SqlEngine>(path, MakeSqlServerDialect(), registry);
    g->engine->setBusyTimeoutMs(1000);
    g->engine->setLimits({1 << 20, 16 << 20, 16 << 20});
    QString error;
    g->session = g->engine->openSession(&error);
    if (!g->session) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(error));
        return false;
    }
    return true;
}

// Every 8 hex digits of a digest that the input does not hold itself.
bool leaks(const QString &text, const QString &input)
{
    for (const QString &d : std::as_const(g->digests))
        for (qsizetype i = 0; i + 8 <= d.size(); ++i) {
            const QStringView piece = QStringView(d).mid(i, 8);
            if (text.contains(piece, Qt::CaseInsensitive) &&
                !input.contains(piece, Qt::CaseInsensitive))
                return true;
        }
    return false;
}

// The login's objects as the demo made them: four tables and the view, the password
// columns where they were.
QString madeUp(sqlite3 *db)
{
    const QStringList names = column(
        db, "select lower(name) || ':' || type from sqlite_master where lower(name) in "
            "('t_bas_user', 't_bas_personnel_files', 't_sys_role', 't_sys_role_privilege', "
            "'v_sys_user') order by 1");
    if (names.join(u',') != QStringLiteral("t_bas_personnel_files:table,t_bas_user:table,"
                                           "t_sys_role:table,t_sys_role_privilege:table,"
                                           "v_sys_user:view"))
        return QStringLiteral("objects: ") + names.join(u',');
    for (const char *table : {"T_Bas_user", "T_Bas_Personnel_Files"})
        if (!column(db, qPrintable(QStringLiteral("select lower(name) from pragma_table_info('%1')")
                                       .arg(QLatin1String(table))))
                 .contains(QStringLiteral("password")))
            return QStringLiteral("no password column in ") + QLatin1String(table);
    if (column(db, "select sql from sqlite_master where lower(name) = 'v_sys_user'").join(u' ') !=
        g->viewSql)
        return QStringLiteral("v_sys_User made again");
    return QString();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g = new Guarded;
    g->dir = std::make_unique<QTemporaryDir>();
    const QString folder = demoFolder();
    g->pristine = g->dir->filePath(QStringLiteral("pristine.sqlite"));
    g->db = g->dir->filePath(QStringLiteral("run.sqlite"));
    if (!QDir(folder).exists() || !open(g->pristine)) {
        std::fprintf(stderr, "fuzz_rights_guard: no demo folder (QEL_DEMO_DIR)\n");
        std::abort();
    }
    QString error;
    if (!EnsureServerTables(*g->session, &error) ||
        !ApplySchemaFolder(*g->session, folder, nullptr, &error)) {
        std::fprintf(stderr, "demo database: %s\n", qPrintable(error));
        std::abort();
    }
    g->session->asServer([](sqlite3 *db) {
        sqlite3_exec(db, "pragma wal_checkpoint(truncate)", nullptr, nullptr, nullptr);
        const char *codes[] = {"clerk", "demo", "admin"};
        for (int i = 0; i < 3; ++i)
            g->users[i + 1] =
                column(db, qPrintable(QStringLiteral("select id from v_sys_User where code = '%1'")
                                          .arg(QLatin1String(codes[i]))))
                    .value(0)
                    .toLongLong();
        for (const char *sql : {"select password from T_Bas_user", "select password from "
                                                                    "T_Bas_Personnel_Files"})
            for (const QString &p : column(db, sql))
                if (p.startsWith(QStringLiteral("pbkdf2$")))
                    g->digests << p.mid(7);
        g->viewSql = column(db, "select sql from sqlite_master where lower(name) = 'v_sys_user'")
                         .join(u' ');
    });
    if (g->users[3] == 0 || g->digests.isEmpty()) {
        std::fprintf(stderr, "fuzz_rights_guard: the demo has no accounts\n");
        std::abort();
    }
    g->session.reset();
    g->engine.reset();
    QFile::remove(g->db);
    if (!QFile::copy(g->pristine, g->db) || !open(g->db) || !g->session->guardRights(&error))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    // A statement the input commits stays; start again from the demo now and then.
    if (++g->runs % 500 == 0) {
        g->session.reset();
        g->engine.reset();
        QFile::remove(g->db);
        QFile::remove(g->db + QStringLiteral("-wal"));
        QFile::remove(g->db + QStringLiteral("-shm"));
        QString error;
        if (!QFile::copy(g->pristine, g->db) || !open(g->db) || !g->session->guardRights(&error))
            std::abort();
    }
    const QString input =
        QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    g->session->setRightsUser(g->users[data[0] % 4]);
    QString fault;
    const auto check = [&](const SqlOutcome &o) {
        QString answer = o.error;
        if (o.rows)
            for (const auto &row : o.rows->rows)
                for (const QVariant &v : row)
                    answer += u'|' + v.toString();
        if (leaks(answer, input))
            fault = QStringLiteral("a digest in the answer: ") + answer.left(200);
        if (fault.isEmpty())
            g->session->asServer([&](sqlite3 *db) { fault = madeUp(db); });
    };
    g->session->transact(
        [&] {
            for (const QString &line : input.split(u'\n', Qt::SkipEmptyParts)) {
                check(g->session->run(line));
                if (!fault.isEmpty())
                    break;
            }
            SqlOutcome undo;
            undo.ok = false; // rolled back
            return undo;
        },
        1);
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "fuzz_rights_guard: %s\n", qPrintable(fault));
        std::abort();
    }
    g->session->takeRightsRefusal();
    return 0;
}
