// The template package file against the golden dump that data/make_pack_golden.py writes
// with Python's own sqlite3 and zlib, over rows read from the in-process stand-in server;
// packing twice, the "Report_" fallback, unpacking in order and under plain names only.

#include "core/transport/tcp_client.h"
#include "modules/startup/kbm/qel_pack.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "platform/vcl/memory_stream.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zlib.h>

namespace
{

// Every row of the shared table in id order. packGolden packs it with the condition "id > 0" and
// reads its files from the printname column. This row order therefore fixes the order of the
// script rows and file rows in the golden dump.
const QString kPackSelectAll = QStringLiteral(
    "select id, name, memo, price, amount, rate, made, printname from t_pack_case where id > 0 "
    "order by id");
// Only row 2, and only two columns. packGolden packs this query second, so tests can check that
// scripts keep their packing order and that a query need not carry files.
const QString kPackSelectOne = QStringLiteral("select id, name from t_pack_case where id = 2");

// The content of plain.fr3: eight bytes holding NUL and control bytes, then a UTF-8 text repeated
// 40 times. The stored file must round-trip binary bytes, and the repetition gives zlib something
// to shrink. UnPack must return exactly these bytes.
QByteArray packPlainBytes()
{
    return QByteArray("PLAIN\x00\x01\x02", 8) + QStringLiteral("模版").toUtf8().repeated(40);
}

// The dump form of make_pack_golden.py.
QString packEscape(const QByteArray &data)
{
    // Printable ASCII other than the backslash is copied as is. Every other byte, the backslash
    // included, becomes \x and two lower-case hex digits. For example 'A', 0x00 and '\\' give
    // "A\x00\x5c". Case and width matter, because the result is compared character by character
    // with the Python dump.
    QString out;
    for (const char c : data) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f && b != '\\')
            out += QLatin1Char(char(b));
        else
            out += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    return out;
}

QByteArray packColumnBytes(sqlite3_stmt *q, int col)
{
    // The blob pointer is taken before the size, so the size belongs to the blob form of the
    // value. A NULL or empty value gives a null pointer and size 0, which builds an empty
    // QByteArray.
    const void *p = sqlite3_column_blob(q, col);
    return QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(q, col));
}

QString packColumnText(sqlite3_stmt *q, int col)
{
    // NULL is written as the bare word NULL, so it stays distinct from an empty value, which
    // escapes to an empty string. Text and numbers are escaped through their bytes.
    return sqlite3_column_type(q, col) == SQLITE_NULL ? QStringLiteral("NULL")
                                                      : packEscape(packColumnBytes(q, col));
}

QStringList packDump(const QString &file)
{
    QStringList lines;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return {QStringLiteral("cannot open ") + file};
    // each prepares one statement and hands every result row to row. If preparing fails, q stays
    // null and the loop runs zero times, so the dump lacks those lines and the line-by-line
    // comparison reports it.
    auto each = [db](const char *sql, const std::function<void(sqlite3_stmt *)> &row) {
        sqlite3_stmt *q = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &q, nullptr);
        while (q && sqlite3_step(q) == SQLITE_ROW)
            row(q);
        sqlite3_finalize(q);
    };
    // Three sections in a fixed order: table schemas by name, script rows by ID, file rows by
    // rowid. The golden file keeps the same order, so lines compare one to one.
    each("select name, sql from sqlite_master where type='table' order by name",
         [&](sqlite3_stmt *q) {
             lines << QStringLiteral("create %1 %2").arg(packColumnText(q, 0), packColumnText(q, 1));
         });
    each("select ID, name, type, sql from t_UpdateSql order by ID", [&](sqlite3_stmt *q) {
        lines << QStringLiteral("sql %1 %2 %3 %4")
                     .arg(packColumnText(q, 0), packColumnText(q, 1), packColumnText(q, 2), packColumnText(q, 3));
    });
    // The File blob is hex-dumped instead of escaped, so the stored bytes themselves must equal
    // what the Python writer produced, not just their inflated content.
    each("select id, name, modtime, crtTime, File from t_file order by rowid",
         [&](sqlite3_stmt *q) {
             lines << QStringLiteral("file %1 %2 %3 %4 %5")
                          .arg(packColumnText(q, 0), packColumnText(q, 1), packColumnText(q, 2),
                               packColumnText(q, 3), QString::fromLatin1(packColumnBytes(q, 4).toHex()));
         });
    sqlite3_close(db);
    return lines;
}

// Returns the first column of the first row, or -1 when the statement does not prepare or yields
// no row. A missing table therefore shows as -1, not 0.
int packCountRows(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *q = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
        n = sqlite3_column_int(q, 0);
    sqlite3_finalize(q);
    sqlite3_close(db);
    return n;
}

// Writes the bytes, then stamps the modification time. The time is set after close and on a
// reopened handle, because setFileTime needs an open file and a later write could move the time
// again. A fixed time keeps the modtime stored in the package the same on every run.
void packWriteFile(const QString &path, const QByteArray &bytes, const QDateTime &written)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
}

class TemplatePack : public ::testing::Test
{
protected:
    // One server serves the whole suite, with its log silenced. The table and its three rows are
    // made once and shared by every test. Row 1 holds a doubled quote and a NULL memo. Row 2's
    // only.fr3 exists only as Report_only.fr3. Row 3's missing.fr3 has no file at all.
    static void SetUpTestSuite()
    {
        qel::appserver::QelAppServerOptions o;
        o.log = [](qel::appserver::ServerLogLevel, const QString &) {};
        QString error;
        server = qeltest::startDemoServer(o, &error).release();
        ASSERT_NE(server, nullptr) << error.toStdString();
        for (const char *sql :
             {"create table t_pack_case(id int primary key, name nvarchar(50), memo nvarchar(100), "
              "price money, amount numeric(18,2), rate float, made datetime, printname "
              "nvarchar(60))",
              "insert into t_pack_case values(1, '甲''s 报表', null, 12.5, 3.1, 0.25, "
              "'2026-01-02 03:04:05', 'plain.fr3')",
              "insert into t_pack_case values(2, 'B', 'x', 0, 0, 1.5, '2026-12-31 23:59:59', "
              "'only.fr3')",
              "insert into t_pack_case values(3, 'C', '', -7.25, 100, 2, '2026-06-01 00:00:00', "
              "'missing.fr3')"})
            ASSERT_TRUE(server->execSql(QString::fromUtf8(sql), &error)) << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // Each test gets its own client and an emptied pack folder. The reports folder is not cleared,
    // but both of its files are rewritten each time with the same bytes and modification time.
    void SetUp() override
    {
        client = qeltest::connectClient(*server);
        ASSERT_NE(client, nullptr);
        client->QelShowWaitForm = false;
        dir = qeltest::tempDir() + QStringLiteral("/pack");
        reports = qeltest::tempDir() + QStringLiteral("/reports");
        // The pack folder must be emptied, or PackInit with clear false could find a package left
        // by an earlier test.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        QDir().mkpath(reports);
        const QDateTime written(QDate(2026, 1, 2), QTime(3, 4, 5));
        packWriteFile(reports + QStringLiteral("/plain.fr3"), packPlainBytes(), written);
        packWriteFile(reports + QStringLiteral("/Report_only.fr3"), QByteArray("ONLY").repeated(300),
                  written);
    }

    // Runs sql through the client's TCPOpenSQL itself, with no memo and no cache, and fails the
    // test with the client's last error.
    void open(const QString &sql, TADOQuery &q)
    {
        ASSERT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false)) << client->LastError().toStdString();
    }

    // The package the golden dump describes: both queries, the files of the first.
    void packGolden(const QString &name)
    {
        TQelPack pack;
        ASSERT_TRUE(pack.PackInit(dir, name, reports, true)) << pack.LastError().toStdString();
        TADOQuery all;
        TADOQuery one;
        open(kPackSelectAll, all);
        open(kPackSelectOne, one);
        // The call order is the package's content order: the first query's script, its files read
        // from printname, then the second query's script with no condition. File rows are written
        // by InsertFile itself, while script rows wait until Pack, as
        // FileRowsNeedATemplateFolderAndSqlRowsNeedPack shows.
        ASSERT_TRUE(pack.GetInsertSql(kPackSelectAll, QStringLiteral("t_pack_case"),
                                      QStringLiteral("id > 0"), all));
        ASSERT_TRUE(pack.InsertFile(all, QStringLiteral("printname"))) << pack.LastError().toStdString();
        ASSERT_TRUE(pack.GetInsertSql(kPackSelectOne, QStringLiteral("t_pack_case"), QString(), one));
        ASSERT_TRUE(pack.Pack()) << pack.LastError().toStdString();
    }

    static inline qel::appserver::QelAppServer *server = nullptr;
    std::unique_ptr<TkivTCPClient> client;
    QString dir;
    QString reports;
};

TEST_F(TemplatePack, MatchesTheGoldenDumpOfAnIndependentWriter)
{
    packGolden(QStringLiteral("golden.rDB"));
    QFile golden(qeltest::dataPath(QStringLiteral("pack_golden.txt")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // Every dump line is ASCII after escaping and hex, so Latin-1 reads the golden file
    // faithfully. Empty lines, such as the one after a trailing newline, are dropped.
    const QStringList want = QString::fromLatin1(golden.readAll()).split(QLatin1Char('\n'),
                                                                         Qt::SkipEmptyParts);
    const QStringList got = packDump(dir + QStringLiteral("/golden.rDB"));
    // The loop runs to the longer of the two lists, so an extra or an absent line fails too.
    // value() gives an empty string past the end, and the first mismatch stops the test with its
    // 1-based line number.
    for (int i = 0; i < std::max(want.size(), got.size()); ++i)
        ASSERT_EQ(got.value(i).toStdString(), want.value(i).toStdString()) << "line " << i + 1;
}

TEST_F(TemplatePack, PackingTwiceWithClearKeepsOnlyTheSecondContent)
{
    // The first packing leaves scripts and file rows. Repacking with clear true must drop all of
    // them.
    packGolden(QStringLiteral("twice.rDB"));
    const QString file = dir + QStringLiteral("/twice.rDB");
    {
        TQelPack pack;
        ASSERT_TRUE(pack.PackInit(dir, QStringLiteral("twice.rDB"), reports, true));
        TADOQuery one;
        open(kPackSelectOne, one);
        pack.GetInsertSql(kPackSelectOne, QStringLiteral("t_pack_case"), QStringLiteral("id = 2"), one);
        ASSERT_TRUE(pack.Pack());
    }
    // Two script rows from the single GetInsertSql of the second packing, so one call queues two
    // rows. No file rows remain, because that packing called no InsertFile.
    EXPECT_EQ(packCountRows(file, "select count(*) from t_UpdateSql"), 2);
    EXPECT_EQ(packCountRows(file, "select count(*) from t_file"), 0);
    // Without clear the rows stay and the new ones follow.
    {
        TQelPack pack;
        // clear false opens the existing package and appends to it: 2 old plus 2 new gives 4
        // script rows.
        ASSERT_TRUE(pack.PackInit(dir, QStringLiteral("twice.rDB"), reports, false));
        TADOQuery one;
        open(kPackSelectOne, one);
        pack.GetInsertSql(kPackSelectOne, QStringLiteral("t_pack_case"), QString(), one);
        ASSERT_TRUE(pack.Pack());
    }
    EXPECT_EQ(packCountRows(file, "select count(*) from t_UpdateSql"), 4);
}

TEST_F(TemplatePack, FileRowsNeedATemplateFolderAndSqlRowsNeedPack)
{
    TQelPack pack;
    // An empty template folder, so InsertFile has no folder to read fr3 files from and must fail.
    ASSERT_TRUE(pack.PackInit(dir, QStringLiteral("nopack.rDB"), QString(), true));
    TADOQuery all;
    open(kPackSelectAll, all);
    EXPECT_FALSE(pack.InsertFile(all, QStringLiteral("printname")));
    // Setting the public folder member after PackInit is enough for InsertFile to find the files.
    pack.m_sFr3Path = reports;
    EXPECT_TRUE(pack.InsertFile(all, QStringLiteral("printname")));
    pack.GetInsertSql(kPackSelectAll, QStringLiteral("t_pack_case"), QStringLiteral("id > 0"), all);
    // GetInsertSql only queues, here two entries. Nothing reaches the package before Pack.
    EXPECT_EQ(pack.WaitingSql().Count(), 2);
    // Close without Pack. Two file rows are already in the package: plain.fr3, and only.fr3
    // through the Report_ fallback, while missing.fr3 has no file. The queued script rows never
    // reach it.
    pack.Close();
    const QString file = dir + QStringLiteral("/nopack.rDB");
    EXPECT_EQ(packCountRows(file, "select count(*) from t_file"), 2);
    EXPECT_EQ(packCountRows(file, "select count(*) from t_UpdateSql"), 0);
}

TEST_F(TemplatePack, NullNumbersAndDatesStayNullAndOddTableNamesAreRefused)
{
    QString error;
    for (const char *sql :
         {"create table t_pack_null(id int primary key, price money, amount numeric(18,2), "
          "made datetime, memo nvarchar(10))",
          "insert into t_pack_null values(1, null, null, null, null)"})
        ASSERT_TRUE(server->execSql(QString::fromUtf8(sql), &error)) << error.toStdString();
    // Every column but the key is NULL, one column for each kind of value the script writes:
    // money, numeric, datetime and text.
    TADOQuery q;
    open(QStringLiteral("select id, price, amount, made, memo from t_pack_null"), q);
    // '' would come back as 0 and 1900-01-01 on the target; text keeps its empty literal.
    EXPECT_EQ(TQelPack::InsertScript(QStringLiteral("t_pack_null"), QStringLiteral("id = 1"), q)
                  .toStdString(),
              "delete from t_pack_null where id = 1 insert into t_pack_null( id, price, amount, "
              "made, memo)\r\nvalues(1,NULL,NULL,NULL,'');\r\n ");

    TQelPack pack;
    // Each table name is refused before anything is queued. One carries a column list and an SQL
    // comment, one a second statement, and one is empty. Each sets LastError and leaves WaitingSql
    // at zero.
    ASSERT_TRUE(pack.PackInit(dir, QStringLiteral("odd.rDB"), QString(), true));
    for (const QString &table :
         {QStringLiteral("t_pack_null(id) select 1 --"),
          QStringLiteral("t_pack_null; drop table t_pack_case"), QString()}) {
        EXPECT_FALSE(pack.GetInsertSql(QStringLiteral("select 1"), table, QString(), q))
            << table.toStdString();
        EXPECT_FALSE(pack.LastError().isEmpty());
        EXPECT_EQ(pack.WaitingSql().Count(), 0) << table.toStdString();
    }
}

TEST_F(TemplatePack, UnPackWritesBothScriptsInOrderAndTheFiles)
{
    packGolden(QStringLiteral("two.rDB"));
    TADOQuery all;
    TADOQuery one;
    open(kPackSelectAll, all);
    open(kPackSelectOne, one);
    // Each query's InsertScript followed by CRLF, in packing order, encoded as UTF-8. The queries
    // are reopened so they carry the same values the packed scripts were built from.
    const QString want = TQelPack::InsertScript(QStringLiteral("t_pack_case"),
                                                QStringLiteral("id > 0"), all) +
                         QStringLiteral("\r\n") +
                         TQelPack::InsertScript(QStringLiteral("t_pack_case"), QString(), one) +
                         QStringLiteral("\r\n");
    const QString out = qeltest::tempDir() + QStringLiteral("/unpacked");
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    TQelPack pack;
    // clear false, so the package just packed is read rather than emptied. Unpacking needs no
    // template folder.
    ASSERT_TRUE(pack.PackInit(dir, QStringLiteral("two.rDB"), QString(), false));
    // The name "two" gives the script file two.txt in the output folder.
    ASSERT_TRUE(pack.UnPack(out, QStringLiteral("two"))) << pack.LastError().toStdString();
    QFile txt(out + QStringLiteral("/two.txt"));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    EXPECT_EQ(txt.readAll(), want.toUtf8());
    QFile plain(out + QStringLiteral("/plain.fr3"));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(plain.readAll(), packPlainBytes());
    // The file packed through the Report_ fallback is written as Report_only.fr3. missing.fr3 was
    // never packed, so it is not written.
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/Report_only.fr3")));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/missing.fr3")));
}

namespace
{

QByteArray packZipped(const QByteArray &raw)
{
    // compress2 at level 6 writes into a buffer of compressBound size and sets packed to the bytes
    // it used. The buffer is then cut to that size.
    uLongf packed = compressBound(uLong(raw.size()));
    QByteArray z(qsizetype(packed), '\0');
    compress2(reinterpret_cast<Bytef *>(z.data()), &packed,
              reinterpret_cast<const Bytef *>(raw.constData()), uLong(raw.size()), 6);
    z.resize(qsizetype(packed));
    return z;
}

// Runs statements on a package file as its maker would, with no checks of ours in between.
void packExec(const QString &file, const QList<QByteArray> &sqls)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    // A failing statement is reported with SQLite's message and the loop goes on, so later
    // statements still run.
    for (const QByteArray &sql : sqls) {
        char *err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err), SQLITE_OK)
            << sql.constData() << ": " << (err ? err : "");
        sqlite3_free(err);
    }
    sqlite3_close(db);
}

void packAddFile(const QString &file, const QByteArray &name, const QByteArray &stored)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt *q = nullptr;
    // Inserts a file row directly, with empty times and no id, and stores whatever bytes it is
    // given, even ones that are not zlib. The name is bound SQLITE_STATIC because it outlives the
    // step, and the blob SQLITE_TRANSIENT so SQLite copies it.
    sqlite3_prepare_v2(db, "insert into t_file(name, modtime, crtTime, File) values(?, '', '', ?)",
                       -1, &q, nullptr);
    sqlite3_bind_text(q, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    sqlite3_bind_blob(q, 2, stored.constData(), int(stored.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(q), SQLITE_DONE);
    sqlite3_finalize(q);
    sqlite3_close(db);
}

// Every entry of a folder and below it, relative, sorted.
QStringList packTree(const QString &root)
{
    QStringList out;
    // Hidden and system entries count too, so any stray output shows up in the list.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

// A package naming a file outside its folder, or twice, or holding a damaged or oversized
// file, is refused whole: false with the reason, and not one file written anywhere.
TEST_F(TemplatePack, HostileFileRowsRefuseTheWholePackage)
{
    // Names with either path separator, a drive, a parent reference or a control byte are refused
    // as not plain names. GOOD.fr3 clashes with good.fr3 regardless of case. A blob that is not
    // zlib, and one that inflates to one byte over MaxUnpackedFileBytes, are refused as damaged.
    const struct {
        const char *name;
        QByteArray stored;
        const char *reason;
    } cases[] = {
        {"../evil1.txt", packZipped("1"), "不是单纯的文件名"},
        {"..\\evil2.txt", packZipped("2"), "不是单纯的文件名"},
        {"/abs/abs_evil.txt", packZipped("3"), "不是单纯的文件名"},
        {"sub\\..\\..\\evil3.txt", packZipped("4"), "不是单纯的文件名"},
        {"sub/deep.fr3", packZipped("5"), "不是单纯的文件名"},
        {"C:\\win.txt", packZipped("6"), "不是单纯的文件名"},
        {"C:win.txt", packZipped("6"), "不是单纯的文件名"},
        {"..", packZipped("7"), "不是单纯的文件名"},
        {"a\x01z.fr3", packZipped("8"), "不是单纯的文件名"},
        {"good.fr3", packZipped("twice"), "出现了两次"},
        {"GOOD.fr3", packZipped("twice"), "出现了两次"},
        {"damaged.fr3", "not zlib", "已损坏"},
        {"huge.bin", packZipped(QByteArray(int(TQelPack::MaxUnpackedFileBytes + 1), '\0')),
         "已损坏或解压后超过"},
    };
    for (const auto &c : cases) {
        const QString name = QStringLiteral("hostile.rDB");
        // The package is rebuilt for each case: removed, then created empty by PackInit with
        // clear. The maker's scope closes it before rows are added from outside.
        QFile::remove(dir + QLatin1Char('/') + name);
        {
            TQelPack maker;
            ASSERT_TRUE(maker.PackInit(dir, name, QString(), true));
        }
        const QString file = dir + QLatin1Char('/') + name;
        packExec(file, {"insert into t_UpdateSql(type, sql) values(1, 'delete from t_x')"});
        // A valid good.fr3 comes first, so refusing the package must also keep this file from
        // being written.
        packAddFile(file, "good.fr3", packZipped("GOOD"));
        packAddFile(file, c.name, c.stored);
        const QString root = qeltest::tempDir() + QStringLiteral("/confined");
        // The output sits two levels below root. A name climbing one or two levels would still
        // land inside root, where packTree sees it.
        const QString out = root + QStringLiteral("/a/target");
        QDir(root).removeRecursively();
        QDir().mkpath(out);
        TQelPack pack;
        ASSERT_TRUE(pack.PackInit(dir, name, QString(), false));
        EXPECT_FALSE(pack.UnPack(out, QStringLiteral("hostile"))) << c.name;
        EXPECT_TRUE(pack.LastError().contains(QString::fromUtf8(c.reason)))
            << c.name << ": " << pack.LastError().toStdString();
        EXPECT_EQ(packTree(root), (QStringList{"a", "a/target"})) << c.name;
        // An absolute name would land under /abs, so that folder must not exist afterwards.
        EXPECT_TRUE(packTree(QStringLiteral("/abs")).isEmpty()) << c.name;
    }
}

// A package is read through a read-only connection that keeps SQLite's own value limit: a
// generated column (which takes no room in the file yet yields hundreds of MB per row), a
// view or a virtual table in place of a table is refused at once, and the file is not
// touched.
TEST_F(TemplatePack, HostileSchemasAreRefusedWithoutTouchingThePackage)
{
    // The common head of a t_file definition. Each case appends its own File column and the
    // closing parenthesis.
    const char *fileTable =
        "create table t_file(id bigint primary key, name varchar(60) not null, modtime "
        "varchar(20) not null, crtTime varchar(20) not null, ";
    // Generated columns are refused whether virtual or stored and whatever their size. A view or a
    // virtual table standing in a table's place counts as no table.
    const struct {
        const char *name;
        QList<QByteArray> sqls;
        const char *reason;
    } cases[] = {
        {"generated script column",
         {"drop table t_UpdateSql",
          "create table t_UpdateSql(ID integer primary key, name varchar(50), type int, "
          "sql as (zeroblob(400000000)) virtual)",
          "insert into t_UpdateSql(type) values(1)", "insert into t_UpdateSql(type) values(1)"},
         "t_UpdateSql 含有计算列"},
        {"generated file column",
         {"drop table t_file", QByteArray(fileTable) + "File as (zeroblob(100000000)))",
          "with recursive n(i) as (select 1 union all select i + 1 from n where i < 200) "
          "insert into t_file(name, modtime, crtTime) select 'f' || i, '', '' from n"},
         "t_file 含有计算列"},
        {"stored generated column below the limit",
         {"drop table t_file", QByteArray(fileTable) + "File as (zeroblob(1000)) stored)",
          "insert into t_file(name, modtime, crtTime) values('a.fr3', '', '')"},
         "t_file 含有计算列"},
        {"view",
         {"drop table t_file",
          "create view t_file as select 'a.fr3' as name, zeroblob(300000000) as File"},
         "模版包中没有数据表 t_file"},
        {"virtual table",
         {"drop table t_UpdateSql", "create virtual table t_UpdateSql using fts4(name, type, sql)"},
         "模版包中没有数据表 t_UpdateSql"},
    };
    for (const auto &c : cases) {
        const QString name = QStringLiteral("schema.rDB");
        // The whole folder is emptied, so after each case it must hold the package alone.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        {
            TQelPack maker;
            ASSERT_TRUE(maker.PackInit(dir, name, QString(), true));
        }
        const QString file = dir + QLatin1Char('/') + name;
        packExec(file, c.sqls);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The package's bytes before unpacking, used to show that a refusal left the file
        // unchanged.
        const QByteArray before = f.readAll();
        f.close();
        const QString out = qeltest::tempDir() + QStringLiteral("/schema-out");
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        {
            // Opening may already fail (a view stands where the table would be made).
            TQelPack pack;
            // When PackInit itself refuses, only a nonempty LastError is checked.
            if (pack.PackInit(dir, name, QString(), false)) {
                EXPECT_FALSE(pack.UnPack(out, QStringLiteral("s"))) << c.name;
                EXPECT_TRUE(pack.LastError().contains(QString::fromUtf8(c.reason)))
                    << c.name << ": " << pack.LastError().toStdString();
            }
            EXPECT_FALSE(pack.LastError().isEmpty()) << c.name;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Byte-for-byte the same, and the folder holds no file beside the package.
        EXPECT_EQ(f.readAll(), before) << c.name;
        EXPECT_EQ(packTree(dir), QStringList{name}) << c.name;
        EXPECT_TRUE(packTree(out).isEmpty()) << c.name;
    }
}

// Values longer than the package may hold are refused by SQLite while reading.
TEST_F(TemplatePack, StoredValuesPastTheLimitAreRefused)
{
    const QString name = QStringLiteral("long.rDB");
    {
        TQelPack maker;
        ASSERT_TRUE(maker.PackInit(dir, name, QString(), true));
    }
    // One byte over MaxStoredValueBytes. The reading connection's length limit makes SQLite refuse
    // the value, so the error is the package read failure, not a decompression one.
    packAddFile(dir + QLatin1Char('/') + name, "big.fr3",
                QByteArray(int(TQelPack::MaxStoredValueBytes + 1), 'x'));
    const QString out = qeltest::tempDir() + QStringLiteral("/long-out");
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    TQelPack pack;
    ASSERT_TRUE(pack.PackInit(dir, name, QString(), false));
    EXPECT_FALSE(pack.UnPack(out, QStringLiteral("s")));
    EXPECT_TRUE(pack.LastError().startsWith(QStringLiteral("无法读取模版包文件")))
        << pack.LastError().toStdString();
    EXPECT_TRUE(packTree(out).isEmpty());
}

TEST(TemplatePackTimes, KeepTwoSecondResolution)
{
    const struct {
        int second;
        const char *text;
    } cases[] = {{0, "2026-03-04 05:06:00"}, {1, "2026-03-04 05:06:00"},
                 {58, "2026-03-04 05:06:58"}, {59, "2026-03-04 05:06:58"}};
    // Each case carries 500 ms, and the seconds come out rounded down to an even number: 0 and 1
    // give 00, 58 and 59 give 58. The milliseconds never carry into the next minute.
    for (const auto &c : cases)
        EXPECT_EQ(TQelPack::PackTimeText(EncodeDateTime(2026, 3, 4, 5, 6, c.second, 500)),
                  QString::fromLatin1(c.text));
    // A zero value prints as the epoch of the date-time encoding, at midnight.
    EXPECT_EQ(TQelPack::PackTimeText(0), QStringLiteral("1899-12-30 00:00:00"));
}

} // namespace
