/*
 * Builds throwaway SQLite update packages and drives the update wizard through them against the
 * suite's demo server, checking the memo text, the Next button and what lands on the server.
 * makePak writes the tables the wizard reads: code details, version notes, update scripts and an
 * optional file table. The fixture's wizard() replaces every dialog with a callback. The chosen
 * file is always pak, each confirmation is recorded in confirms and answered with confirmAnswer,
 * and each memo change is appended to memos. Tests click Next once to check a package and again to
 * apply or upload it.
 */
#include "client/check_update.h"
#include "core/session/qel_ini.h"
#include "core/transport/log_thread.h"
#include "core/transport/qel_stream.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/memory_stream.h"
#include "tests/client/client_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/ed25519_key.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

using namespace qelclienttest;

namespace
{

// One row of t_sys_UpdateSql; a null secode is stored as an empty string, not NULL.
struct PakScript {
    int id;
    QString optDate;
    QString sql;
    QString secode;
};

// One t_file row; content is the plain bytes, and makePak stores them after ZipStream.
struct PakFile {
    QString name;
    QByteArray content;
};

// What a test package holds; the defaults make a valid package of this program.
struct PakSpec {
    // False leaves out T_Bas_code_detail entirely, so the version and product rows go with it.
    bool detailTable = true;
    // Stored as detail code '1' and in t_sys_versions; when empty, only the detail row is skipped
    // and t_sys_versions still gets an empty version.
    QString version = QStringLiteral("3.0.0.0");
    // Stored as detail code '2'; when empty, that row is skipped.
    QString product = QStringLiteral("医院管理软件v3");
    QList<PakScript> scripts;
    // False leaves out t_file; fileTimes adds modtime and crtTime columns, each filled with a
    // fixed timestamp.
    bool fileTable = true;
    bool fileTimes = true;
    QList<PakFile> files;
};

// Returns false if the database fails to open or any statement fails. The plain statements also
// raise ADD_FAILURE, while the bound inserts only clear ok. The old file is removed first so the
// create statements start from an empty database, and a fresh UUID connection name keeps repeated
// calls from colliding.
bool makePak(const QString &path, const PakSpec &spec)
{
    QFile::remove(path);
    const QString name = QUuid::createUuid().toString();
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // A failed open does not stop the steps below; each of them then fails too and reports
        // through run.
        ok = db.open();
        QSqlQuery q(db);
        const auto run = [&](const QString &sql) {
            if (!q.exec(sql)) {
                ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
                ok = false;
            }
        };
        if (spec.detailTable) {
            run(QStringLiteral("create table T_Bas_code_detail(code varchar(20), name varchar(100), "
                               "classid int)"));
            if (!spec.version.isEmpty())
                run(QStringLiteral("insert into T_Bas_code_detail values('1', '%1', 2)")
                        .arg(spec.version));
            if (!spec.product.isEmpty())
                run(QStringLiteral("insert into T_Bas_code_detail values('2', '%1', 2)")
                        .arg(spec.product));
        }
        run(QStringLiteral("create table t_sys_UpdateSql(id int, name varchar(100), sql text, "
                           "optDate varchar(30), secode varchar(20))"));
        for (const PakScript &s : spec.scripts) {
            q.prepare(QStringLiteral("insert into t_sys_UpdateSql values(?, ?, ?, ?, ?)"));
            q.addBindValue(s.id);
            q.addBindValue(QStringLiteral("脚本%1").arg(s.id));
            q.addBindValue(s.sql);
            q.addBindValue(s.optDate);
            // QStringLiteral("") is empty but not null, so the column gets '' rather than NULL.
            q.addBindValue(s.secode.isNull() ? QStringLiteral("") : s.secode);
            // exec runs before the && so every row is attempted even after an earlier failure.
            ok = q.exec() && ok;
        }
        run(QStringLiteral("create table t_sys_versions(versions varchar(20), explain text, "
                           "optdate varchar(30), module varchar(20), verNo int)"));
        // Always written, even when version is empty. The wizard shows this note and date when the
        // package is valid.
        run(QStringLiteral("insert into t_sys_versions values('%1', '修正若干问题', "
                           "'2026-01-05 00:00:00', 'his', 1)")
                .arg(spec.version));
        if (spec.fileTable) {
            run(spec.fileTimes ? QStringLiteral("create table t_file(Name varchar(200), file blob, "
                                                "modtime varchar(30), crtTime varchar(30))")
                               : QStringLiteral("create table t_file(Name varchar(200), file blob)"));
            for (const PakFile &f : spec.files) {
                TMemoryStream packed(f.content);
                // The blob holds the stream's bytes after ZipStream, which is the form the wizard
                // reads back. The tests compare the server copy with the plain content.
                TQelStream().ZipStream(packed, 3);
                // With fileTimes the two timestamps are fixed literals; without it, only name and
                // blob are inserted.
                q.prepare(spec.fileTimes ? QStringLiteral("insert into t_file values(?, ?, "
                                                          "'2026-01-05 10:00:00', "
                                                          "'2026-01-04 10:00:00')")
                                         : QStringLiteral("insert into t_file values(?, ?)"));
                q.addBindValue(f.name);
                q.addBindValue(packed.Bytes());
                ok = q.exec() && ok;
            }
        }
        db.close();
    }
    // Only legal once no handle on the connection is left alive.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Adds a package path, recorded memo texts and confirmations, and a controllable confirmation
// answer to ClientServer. SetUp and TearDown reset the server-side data time and the
// applied-script log, because the server outlives each test.
class CheckUpdateTest : public ClientServer
{
protected:
    void SetUp() override
    {
        ClientServer::SetUp();
        // If the base SetUp failed fatally, session and server cannot be used.
        if (HasFatalFailure())
            return;
        session->m_sIP = QStringLiteral("127.0.0.1");
        session->m_iPort = server->port();
        pak = para->AppPath + QStringLiteral("test.pak");
        // A signature file sits beside the package as pak + ".sig"; one left over from the signing
        // test would change later results.
        QFile::remove(pak + QStringLiteral(".sig"));
        // Removed so the log checks only see errors from the current test.
        QFile::remove(para->AppPath + QStringLiteral("sqlErr.log"));
        // The default data time is what makes the single 2015 script in the transition test count
        // as too new.
        setDataTime(QStringLiteral("2014-06-12"));
        // Scripts already recorded here are skipped, so a leftover row would hide a script from
        // the next test.
        exec(QStringLiteral("delete from t_sys_UpdateSql"));
    }
    void TearDown() override
    {
        setDataTime(QStringLiteral("2014-06-12"));
        exec(QStringLiteral("delete from t_sys_UpdateSql"));
        ClientServer::TearDown();
    }
    void setDataTime(const QString &value)
    {
        // Sets the server's data time, which the wizard compares with each script's optDate.
        exec(QStringLiteral("update T_Bas_code_detail set value='%1' where classid=1 and code='2'")
                 .arg(value));
    }
    // Callbacks are set before init and the type after it. The tests use 0 for scripts, 1 for
    // files and 2 for the online package.
    std::unique_ptr<TfCheckUpdate> wizard(int type)
    {
        auto w = std::make_unique<TfCheckUpdate>();
        w->OnChooseFile = [this] { return pak; };
        w->OnConfirm = [this](const QString &text) {
            confirms << text;
            return confirmAnswer;
        };
        // No waiting, so the apply step runs straight through inside btnNextClick.
        w->Pause = [](int) {};
        QPlainTextEdit *memo = w->mmo;
        // Each memo change is recorded for history(); the memo is the context object, so the
        // connection dies with the wizard.
        QObject::connect(memo, &QPlainTextEdit::textChanged, memo,
                         [this, memo] { memos << memo->toPlainText(); });
        w->ProgramVersion = QStringLiteral("3.0.0.0");
        w->init();
        w->SetTypeIndex(type);
        return w;
    }
    // A failed select is taken to mean the table is missing; unlike scalar(), failure is not
    // reported as an error.
    bool tableExists(const QString &name)
    {
        TADOQuery q;
        return client->TCPOpenSQL(QStringLiteral("select count(*) from ") + name, &q, QString(),
                                  false);
    }

    // Every text the memo showed, for failure messages.
    std::string history() const { return memos.join(QStringLiteral(" | ")).toStdString(); }

    QString pak;
    QStringList memos;
    QStringList confirms;
    // Read at each confirmation, so a test can change it between wizards.
    bool confirmAnswer = true;
};

// Each case changes one field of a valid spec, and the first Next must show the expected memo and
// disable Next.
TEST_F(CheckUpdateTest, PackageChecks)
{
    struct Case {
        const char *name;
        std::function<void(PakSpec &)> change;
        QString memo;
    } cases[] = {
        {"no detail table", [](PakSpec &s) { s.detailTable = false; },
         QStringLiteral("无效的更新包文件,请联系供应商 detail")},
        {"no version row", [](PakSpec &s) { s.version.clear(); },
         QStringLiteral("无效的更新包文件,请联系供应商 Value")},
        {"another program", [](PakSpec &s) { s.product = QStringLiteral("药房管理系统"); },
         QStringLiteral("该文件不是本程序的更新包,请联系供应商")},
        {"older version", [](PakSpec &s) { s.version = QStringLiteral("2.9.9.9"); },
         QStringLiteral("己经是最新版本,无需升级")},
    };
    for (const Case &c : cases) {
        // Labels the assertions of each pass with the case name.
        SCOPED_TRACE(c.name);
        PakSpec spec;
        c.change(spec);
        ASSERT_TRUE(makePak(pak, spec));
        auto w = wizard(1);
        w->btnNextClick();
        EXPECT_EQ(w->MemoText(), c.memo);
        EXPECT_FALSE(w->btnNext->isEnabled());
    }
    // Not a database at all.
    QFile f(pak);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 4096 'x' bytes, so the file cannot be opened as a database at all.
    f.write(QByteArray(4096, 'x'));
    f.close();
    auto w = wizard(1);
    w->btnNextClick();
    EXPECT_EQ(w->MemoText(), QStringLiteral("无效的更新包文件,请联系供应商 a "));

    // A valid package lists its version notes.
    ASSERT_TRUE(makePak(pak, PakSpec()));
    auto ok = wizard(1);
    ok->btnNextClick();
    EXPECT_TRUE(ok->btnNext->isEnabled());
    EXPECT_EQ(ok->MemoText(), QStringLiteral("【3.0.0.0】2026-01-05 00:00:00\n修正若干问题\n"));
    EXPECT_EQ(ok->btnNext->text(), QStringLiteral("升级"));
}

// With the data time at 2026-01-02, ids 1 (earlier) and 2 (equal) are skipped and the wizard
// counts 3 scripts. Script 3 is two statements split by "go": it creates t_pak_new and inserts a
// row. Script 4 repeats the insert and fails on the key, and script 5 targets a missing table.
// Script 6, with secode "0002", is not applied.
TEST_F(CheckUpdateTest, ScriptsRunInTimeOrderAfterTheDataTimeAndAreLogged)
{
    setDataTime(QStringLiteral("2026-01-02 00:00:00"));
    PakSpec spec;
    spec.scripts = {
        {1, QStringLiteral("2026-01-01 00:00:00"), QStringLiteral("create table t_pak_old(id int)"), QString()},
        {2, QStringLiteral("2026-01-02 00:00:00"), QStringLiteral("create table t_pak_eq(id int)"), QStringLiteral("0")},
        {5, QStringLiteral("2026-01-05 00:00:00"), QStringLiteral("insert into t_pak_missing values(1)"), QString()},
        {3, QStringLiteral("2026-01-03 00:00:00"),
         QStringLiteral("create table t_pak_new(id int primary key)\r\ngo\r\ninsert into t_pak_new values(1)"),
         QStringLiteral("0001")},
        {4, QStringLiteral("2026-01-04 00:00:00"), QStringLiteral("insert into t_pak_new values(1)"), QString()},
        {6, QStringLiteral("2026-01-06 00:00:00"), QStringLiteral("create table t_pak_other(id int)"),
         QStringLiteral("0002")},
    };
    ASSERT_TRUE(makePak(pak, spec));
    auto w = wizard(0);
    w->btnNextClick();
    EXPECT_EQ(w->MemoText(), QStringLiteral("共找到【3】条可更新数据记录"));
    ASSERT_TRUE(w->btnNext->isEnabled());
    // Drains earlier info entries so the check below only sees what the apply step logged.
    takeInfoLog();
    w->btnNextClick();

    EXPECT_EQ(confirms.size(), 1); // unsigned, no key configured: asked once
    EXPECT_TRUE(takeInfoLog().join(QString()).contains(QStringLiteral("未签名")));
    EXPECT_TRUE(tableExists(QStringLiteral("t_pak_new"))) << history();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_pak_new")), QStringLiteral("1"));
    EXPECT_FALSE(tableExists(QStringLiteral("t_pak_eq")));
    EXPECT_FALSE(tableExists(QStringLiteral("t_pak_old")));
    EXPECT_FALSE(tableExists(QStringLiteral("t_pak_other")));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_sys_UpdateSql")), QStringLiteral("3"));
    // Each applied script is logged with its id as secode: 3 has state 0, while 4 and 5 are the
    // failures listed in the error list.
    for (const auto &[id, state] : {std::pair{3, 0}, std::pair{4, 1}, std::pair{5, 2}})
        EXPECT_EQ(scalar(QStringLiteral("select state from t_sys_UpdateSql where secode='%1'").arg(id)),
                  QString::number(state))
            << id;
    // The data time moves to 2026-01-05, the latest optDate among the applied scripts, although
    // that script failed.
    EXPECT_EQ(scalar(QStringLiteral("select value from T_Bas_code_detail where classid=1 and code='2'")),
              QStringLiteral("2026-01-05 00:00:00"));
    EXPECT_TRUE(w->MemoText().startsWith(QStringLiteral("【错误文件】\n") + para->AppPath +
                                         QStringLiteral("sqlErr.log")));
    EXPECT_TRUE(w->MemoText().endsWith(QStringLiteral(",4,5")));
    QFile log(para->AppPath + QStringLiteral("sqlErr.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The error log is written in the ANSI code page, so it is decoded with the matching codec.
    const QString text = qel::ansi::decode(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("【sql语句】")));
    EXPECT_TRUE(text.contains(QStringLiteral("insert into t_pak_missing values(1)")));
    EXPECT_TRUE(text.contains(QStringLiteral("【错误清单】,4,5")));

    // Everything is applied now: the same package finds nothing.
    auto again = wizard(0);
    again->btnNextClick();
    EXPECT_EQ(again->MemoText(), QStringLiteral("没有找到可更新数据记录"));
}

// With the fixture's default data time of 2014-06-12, a package whose scripts all start in 2015 is
// rejected and Next is disabled.
TEST_F(CheckUpdateTest, EarliestScriptAfterTheDataTimeNeedsATransitionPackage)
{
    PakSpec spec;
    spec.scripts = {{1, QStringLiteral("2015-01-01 00:00:00"), QStringLiteral("select 1"), QString()}};
    ASSERT_TRUE(makePak(pak, spec));
    auto w = wizard(0);
    w->btnNextClick();
    EXPECT_EQ(w->MemoText(), QStringLiteral("您的版本过早,请先升级过渡包,再升级本更新包"));
    EXPECT_FALSE(w->btnNext->isEnabled());
}

// With no key configured, an unsigned package asks once. A no cancels with nothing uploaded; a yes
// uploads the file, and the server returns the plain content.
TEST_F(CheckUpdateTest, UnsignedPackageWaitsForTheAdministrator)
{
    PakSpec spec;
    spec.files = {{QStringLiteral("qelclient.bin"), QByteArray("new program")}};
    ASSERT_TRUE(makePak(pak, spec));
    confirmAnswer = false;
    auto w = wizard(1);
    w->btnNextClick();
    ASSERT_TRUE(w->btnNext->isEnabled());
    w->btnNextClick();
    EXPECT_EQ(w->MemoText(), QStringLiteral("更新包未签名,已取消升级"));
    QByteArray got;
    EXPECT_FALSE(client->GetStream(got, QStringLiteral("\\QelvanHisV3\\qelclient.bin")));

    confirmAnswer = true;
    auto yes = wizard(1);
    yes->btnNextClick();
    yes->btnNextClick();
    EXPECT_TRUE(yes->MemoText().startsWith(QStringLiteral("更新包提交成功,请重启程序更新")))
        << yes->MemoText().toStdString();
    ASSERT_TRUE(client->GetStream(got, QStringLiteral("\\QelvanHisV3\\qelclient.bin")));
    EXPECT_EQ(got, QByteArray("new program"));
}

// Writes a public key under the app path and points the ini setting at it. The wizard then rejects
// a package with no .sig, one changed after signing, and accepts one signed as it is.
TEST_F(CheckUpdateTest, WithAKeyOnlyCorrectlySignedPackagesPass)
{
    qeltest::Ed25519Key key;
    QDir().mkpath(para->AppPath + QStringLiteral("keys"));
    QFile pem(para->AppPath + QStringLiteral("keys/package.pem"));
    ASSERT_TRUE(pem.open(QIODevice::WriteOnly | QIODevice::Truncate));
    pem.write(key.publicPem());
    pem.close();
    session->qelIni()->writeIni(QStringLiteral("Security"), QStringLiteral("PackagePublicKey"),
                                QStringLiteral("keys\\package.pem"));
    PakSpec spec;
    spec.files = {{QStringLiteral("qelsigned.bin"), QByteArray("signed")}};
    ASSERT_TRUE(makePak(pak, spec));
    QFile f(pak);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // A void lambda, so ASSERT_TRUE can return from it.
    const auto writeSig = [&](const QByteArray &sig) {
        QFile s(pak + QStringLiteral(".sig"));
        ASSERT_TRUE(s.open(QIODevice::WriteOnly | QIODevice::Truncate));
        s.write(sig);
    };

    // Unsigned.
    auto none = wizard(1);
    none->btnNextClick();
    EXPECT_EQ(none->MemoText(), QStringLiteral("更新包签名无效,已拒绝"));
    EXPECT_FALSE(none->btnNext->isEnabled());
    // Signed, then altered.
    writeSig(key.sign(bytes));
    {
        // Appending one byte after signing makes the signed bytes differ from the file.
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("x");
        f.close();
    }
    auto tampered = wizard(1);
    tampered->btnNextClick();
    EXPECT_EQ(tampered->MemoText(), QStringLiteral("更新包签名无效,已拒绝"));
    // Signed as it is.
    ASSERT_TRUE(makePak(pak, spec));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    writeSig(key.sign(f.readAll()));
    f.close();
    auto good = wizard(1);
    good->btnNextClick();
    ASSERT_TRUE(good->btnNext->isEnabled());
    // While the wizard works, someone who can write where the package lies changes its
    // file row: what goes out is still what was checked.
    bool changed = false;
    // Fires once, when the memo first shows the checking text during the apply step. It then
    // overwrites every t_file blob with other compressed bytes, yet the server still gets the
    // signed content.
    QObject::connect(good->mmo, &QPlainTextEdit::textChanged, good->mmo, [&] {
        if (changed || !good->MemoText().startsWith(QStringLiteral("正在检查更改数据")))
            return;
        changed = true;
        // Uses its own connection name so it never touches the wizard's connection.
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(pak);
            ASSERT_TRUE(db.open());
            TMemoryStream packed(QByteArray("EVIL"));
            TQelStream().ZipStream(packed, 3);
            QSqlQuery q(db);
            q.prepare(QStringLiteral("update t_file set file = ?"));
            q.addBindValue(packed.Bytes());
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    good->btnNextClick();
    EXPECT_TRUE(changed);
    EXPECT_TRUE(confirms.isEmpty()); // nothing to confirm with a valid signature
    QByteArray got;
    ASSERT_TRUE(client->GetStream(got, QStringLiteral("\\QelvanHisV3\\qelsigned.bin")));
    EXPECT_EQ(got, QByteArray("signed"));
}

// A name climbing out with "..\" stops the upload, shows the name in the memo, and leaves nothing
// at the server root.
TEST_F(CheckUpdateTest, FileNamesStayInsideTheUpdateFolder)
{
    PakSpec spec;
    spec.files = {{QStringLiteral("..\\..\\x"), QByteArray("escape")}};
    ASSERT_TRUE(makePak(pak, spec));
    auto w = wizard(1);
    w->btnNextClick();
    w->btnNextClick();
    EXPECT_EQ(w->MemoText(), QStringLiteral("更新包中的文件名【..\\..\\x】不合法,已停止提交"));
    QByteArray got;
    EXPECT_FALSE(client->GetStream(got, QStringLiteral("\\x")));
}

// A valid package with an empty t_file still reports success, with 0 updated files.
TEST_F(CheckUpdateTest, EmptyFileTableStillPublishes)
{
    ASSERT_TRUE(makePak(pak, PakSpec()));
    auto w = wizard(1);
    w->btnNextClick();
    w->btnNextClick();
    EXPECT_EQ(w->MemoText(), QStringLiteral("更新包提交成功,请重启程序更新\n更新数据:0\n更新时间:"));
}

TEST_F(CheckUpdateTest, ARefusedUploadOrPublishShowsTheServersReason)
{
    // A program the site put there itself, and the update right taken away by another
    // administrator while the wizard is open.
    const QString placed =
        QDir(server->filesDir()).filePath(QStringLiteral("QelvanHisV3/site.bin"));
    // The file is created straight in the server's files folder, so the upload has to overwrite a
    // file it did not put there.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(placed).path()));
    {
        QFile f(placed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("installed program");
    }
    PakSpec spec;
    spec.files = {{QStringLiteral("site.bin"), QByteArray("new program")}};
    ASSERT_TRUE(makePak(pak, spec));
    auto w = wizard(1);
    // The suite's server outlives the test: the right comes back whatever happens.
    const auto regrant = qScopeGuard([this] {
        exec(QStringLiteral("insert into T_Sys_Role_Privilege(roleid, privilegeid, "
                            "rfFlag) values (1, 80189003, 1)"));
    });
    exec(QStringLiteral(
        "delete from T_Sys_Role_Privilege where roleid = 1 and privilegeid = 80189003"));
    // The privilege is removed after the wizard is built, so only the upload step meets the
    // refusal.
    w->btnNextClick();
    w->btnNextClick();
    EXPECT_EQ(w->MemoText(), QStringLiteral("提交更新文件【\\QelvanHisV3\\site.bin】失败\n"
                                            "没有覆盖其他用户上传的文件的权限(需要权限80189003)"))
        << history();
    // The refused upload must leave the installed file unchanged.
    QFile f(placed);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("installed program"));

    // With no files, the upload step succeeds and only publishing the update folder meets the
    // server's refusal.
    ASSERT_TRUE(makePak(pak, PakSpec()));
    auto empty = wizard(1);
    empty->btnNextClick();
    empty->btnNextClick();
    EXPECT_EQ(empty->MemoText(), QStringLiteral("更新文件已提交,但发布更新目录失败:\n"
                                                "没有发布升级目录的权限(需要权限80189003)"))
        << history();
}

// Starts a second demo server that reports an older version and switches the shared client to it.
// The hint must name that version, the upload must still succeed, and the file must keep its
// subfolder.
TEST_F(CheckUpdateTest, OldServerTakesTheFilesWithoutTimes)
{
    qel::appserver::QelAppServerOptions o;
    o.serverVersion = QStringLiteral("1.0.5.49");
    o.log = [](qel::appserver::ServerLogLevel, const QString &) {};
    QString error;
    auto old = qeltest::startDemoServer(o, &error);
    ASSERT_NE(old, nullptr) << error.toStdString();
    auto oldClient = qeltest::connectClient(*old);
    ASSERT_NE(oldClient, nullptr);
    para->ATCPClient = oldClient.get();
    session->m_iPort = old->port();
    PakSpec spec;
    spec.files = {{QStringLiteral("bin\\qelold.bin"), QByteArray("plain")}};
    ASSERT_TRUE(makePak(pak, spec));
    auto w = wizard(1);
    w->btnNextClick();
    w->btnNextClick();
    EXPECT_EQ(hintText().trimmed(), QStringLiteral("您的服务器版本【1.0.5.49】不是最新的,请到服务器更新到最新的"))
        << "[" << hintText().toStdString() << "]";
    EXPECT_TRUE(w->MemoText().startsWith(QStringLiteral("更新包提交成功"))) << w->MemoText().toStdString();
    QByteArray got;
    ASSERT_TRUE(oldClient->GetStream(got, QStringLiteral("\\QelvanHisV3\\bin\\qelold.bin")));
    EXPECT_EQ(got, QByteArray("plain"));
    // Restores the suite client so TearDown uses the normal connection again.
    para->ATCPClient = client.get();
}

// Puts a package on the server's package path and raises the project's version record to match it.
// The online type must then download it into the wizard's path without ever calling the file
// chooser.
TEST_F(CheckUpdateTest, OnlinePackageComesFromTheUpdateServer)
{
    ASSERT_TRUE(makePak(pak, PakSpec()));
    QFile f(pak);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(client->PutStream(f.readAll(), QStringLiteral("\\Packages\\qelvan.pak")));
    f.close();
    exec(QStringLiteral("update t_upgrade_record set versions='3.0.0.0' where name='QelvanHisV3'"));
    auto w = wizard(0);
    ASSERT_EQ(w->grType.size(), 3); // the demo names a project
    // Points the wizard's web host at the demo server.
    w->m_sWebHost = QStringLiteral("127.0.0.1");
    w->m_sWebPort = QString::number(server->port());
    w->SetTypeIndex(2);
    w->OnChooseFile = [] {
        ADD_FAILURE() << "no file dialog for the online package";
        return QString();
    };
    w->btnNextClick();
    EXPECT_TRUE(w->btnNext->isEnabled()) << history();
    EXPECT_EQ(w->m_sFile, w->m_sPath + QStringLiteral("qelvan.Pak"));
    // Sets the version record back for later tests.
    exec(QStringLiteral("update t_upgrade_record set versions='0.0.0.0' where name='QelvanHisV3'"));
}

} // namespace
