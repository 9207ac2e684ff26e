// The automatic update against the stand-in server's file store, with a temporary program
// folder and a fake of the update windows: which files are offered and ticked, who
// decides, staging that leaves the program untouched on failure, and signed code.
#include "core/transport/tcp_client.h"
#include "core/transport/update_ui.h"
#include "peers/appserver/app_server.h"
#include "platform/vcl/string_list.h"
#include "tests/support/ed25519_key.h"
#include "tests/support/test_files.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

using qel::appserver::QelAppServer;
using qel::appserver::QelAppServerOptions;

namespace
{

using qeltest::readFile;
using qeltest::writeFile;

// Records every call the update code makes and answers each question with answer; the tick hooks
// receive the client's own vector by reference, so they can change which items are ticked before
// the client reads them back.
struct FakeUi : IUpdateUi {
    std::vector<TUpdateItem> offered;
    int confirms = 0, hostForms = 0, begun = 0, ended = 0;
    bool answer = true;
    QList<int> rows, progress;
    std::function<void(std::vector<TUpdateItem> &)> tick;
    std::function<void(int)> onRow;
    bool Confirm(std::vector<TUpdateItem> &items, bool) override
    {
        ++confirms;
        // The copy is taken before tick runs, so offered shows the items as the client proposed
        // them.
        offered = items;
        if (tick)
            tick(items);
        return answer;
    }
    std::vector<TUpdateItem> unsignedOffered;
    int unsignedAsks = 0;
    std::function<void(std::vector<TUpdateItem> &)> tickUnsigned;
    bool ConfirmUnsigned(std::vector<TUpdateItem> &items) override
    {
        ++unsignedAsks;
        unsignedOffered = items;
        if (tickUnsigned)
            tickUnsigned(items);
        return answer;
    }
    std::function<void()> hostFormRuns;
    bool RunHostForm(QObject *) override
    {
        if (hostFormRuns)
            hostFormRuns();
        // Counts the run first, then returns the shared answer.
        return ++hostForms, answer;
    }
    // Counts the progress calls, so tests can check that a finished or failed update closes its
    // progress exactly once.
    void BeginProgress(const std::vector<TUpdateItem> &) override { ++begun; }
    void SetRow(int row) override
    {
        rows << row;
        if (onRow)
            onRow(row);
    }
    void SetProgress(int p) override { progress << p; }
    void EndProgress() override { ++ended; }
};

// Each test gets its own server on a free port, an empty temporary program folder and a connected
// client; the first remote folder maps to Local, which is also the protected folder.
class AutoUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QelAppServerOptions o;
        // Port 0 leaves the choice of port to the system; server->port() reads it back when the
        // client connects.
        o.port = 0;
        o.log = [](qel::appserver::ServerLogLevel, const QString &) {};
        server = std::make_unique<QelAppServer>(o);
        ASSERT_TRUE(server->start()) << server->errorString().toStdString();
        store = server->filesDir();
        // The trailing slash matters because tests build paths as app + "Local/a.txt".
        app = qeltest::tempDir() + QLatin1Char('/');
        c = std::make_unique<TkivTCPClient>();
        c->setAppPath(app);
        // Log lines and updated file names are collected so tests can check what the client
        // reported.
        c->OnLogging = [this](TkivTCPClient *, const QString &s) { logs << s; };
        c->OnUpdatedFile = [this](TkivTCPClient *, const QString &f, bool &) { updated << f; };
        c->SetHostPort(QStringLiteral("127.0.0.1"), server->port());
        ASSERT_TRUE(c->SyncConnected(5000));
        // Two server folders separated by ";"; as the first test shows, files of the second go
        // straight into the program folder.
        c->UpdateRDir = QStringLiteral("Upd1;Upd2");
        c->UpdateLDir = QStringLiteral("Local");
        c->ProtectDir = QStringLiteral("Local");
        ui = new FakeUi;
        // The client owns each window it gets from the factory, so a fresh Proxy is returned every
        // time and forwards to the one FakeUi, which keeps counts across calls.
        SetUpdateUiFactory([this] {
            struct Proxy : IUpdateUi {
                FakeUi *f;
                bool Confirm(std::vector<TUpdateItem> &i, bool s) override
                {
                    return f->Confirm(i, s);
                }
                bool ConfirmUnsigned(std::vector<TUpdateItem> &i) override
                {
                    return f->ConfirmUnsigned(i);
                }
                bool RunHostForm(QObject *o) override { return f->RunHostForm(o); }
                void BeginProgress(const std::vector<TUpdateItem> &i) override
                {
                    f->BeginProgress(i);
                }
                void SetRow(int r) override { f->SetRow(r); }
                void SetProgress(int p) override { f->SetProgress(p); }
                void EndProgress() override { f->EndProgress(); }
            };
            auto p = std::make_unique<Proxy>();
            p->f = ui;
            return p;
        });
    }
    void TearDown() override
    {
        // The factory is reset before the FakeUi is deleted, so no proxy made later can reach
        // freed memory.
        SetUpdateUiFactory(nullptr);
        delete ui;
    }
    // Upd1: a.txt, sub/b.txt, new.txt; Upd2: c.txt. Local copies of a.txt and sub/b.txt
    // are old.
    void standardTree()
    {
        writeFile(store + "/Upd1/a.txt", "new a");
        writeFile(store + "/Upd1/sub/b.txt", "new b");
        writeFile(store + "/Upd1/new.txt", "new n");
        writeFile(store + "/Upd2/c.txt", "new c");
        writeFile(app + "Local/a.txt", "old a");
        writeFile(app + "Local/sub/b.txt", "old b");
    }
    std::unique_ptr<QelAppServer> server;
    std::unique_ptr<TkivTCPClient> c;
    FakeUi *ui = nullptr;
    QString store, app;
    QStringList logs, updated;
};

// Finds an item by the end of its local path and returns null when none matches; the pointer is
// into the vector and valid only while it is unchanged.
const TUpdateItem *find(const std::vector<TUpdateItem> &items, const char *tail)
{
    for (const TUpdateItem &i : items)
        if (i.local.endsWith(QLatin1String(tail)))
            return &i;
    return nullptr;
}

} // namespace

TEST_F(AutoUpdate, ConfirmationOffersAndTicksByProtectedFolder)
{
    standardTree();
    struct Case {
        bool select;
        bool a, b, n, c;  // ticked
        bool locked;
    } cases[] = {{false, true, true, true, true, true}, {true, false, true, true, true, false}};
    for (const Case &k : cases) {
        // Answering no cancels each run, so CheckUpdate returns false and the same four items can
        // be offered again in the next case.
        ui->answer = false;
        EXPECT_FALSE(c->CheckUpdate(true, k.select));
        ASSERT_EQ(ui->offered.size(), 4u);
        const TUpdateItem *a = find(ui->offered, "Local/a.txt");
        const TUpdateItem *b = find(ui->offered, "Local/sub/b.txt");
        const TUpdateItem *n = find(ui->offered, "Local/new.txt");
        const TUpdateItem *cc = find(ui->offered, "/c.txt");
        ASSERT_TRUE(a && b && n && cc);
        EXPECT_EQ(cc->local, app + "c.txt") << "second server folder goes to the program folder";
        EXPECT_EQ(a->ticked, k.a) << k.select;
        EXPECT_EQ(b->ticked, k.b);
        EXPECT_EQ(n->ticked, k.n);
        EXPECT_EQ(cc->ticked, k.c);
        EXPECT_EQ(a->locked, k.locked);
        EXPECT_TRUE(a->exists);
        EXPECT_FALSE(n->exists);
    }
    EXPECT_EQ(readFile(app + "Local/a.txt"), "old a") << "a cancelled confirmation changes nothing";
    EXPECT_EQ(ui->begun, 0);
}

TEST_F(AutoUpdate, ConfirmedSelectionIsDownloadedInPlaceWithBak)
{
    standardTree();
    // Everything except new.txt is ticked, so only three files should arrive.
    ui->tick = [](std::vector<TUpdateItem> &items) {
        for (TUpdateItem &i : items)
            i.ticked = !i.local.endsWith(QLatin1String("new.txt"));
    };
    EXPECT_TRUE(c->CheckUpdate(true, true));
    EXPECT_EQ(readFile(app + "Local/a.txt"), "new a");
    // The replaced file's old content is kept beside it as .bak.
    EXPECT_EQ(readFile(app + "Local/a.txt.bak"), "old a");
    EXPECT_EQ(readFile(app + "Local/sub/b.txt"), "new b");
    EXPECT_EQ(readFile(app + "c.txt"), "new c");
    EXPECT_FALSE(QFileInfo::exists(app + "Local/new.txt"));
    EXPECT_EQ(updated.size(), 3);
    // SetRow is called once per downloaded file, counting from 1.
    EXPECT_EQ(ui->rows, (QList<int>{1, 2, 3}));
    EXPECT_EQ(ui->ended, 1);
    // No staged .qelnew copies are left once the update is done.
    EXPECT_FALSE(QDir(app + "Local").entryList({"*.qelnew"}, QDir::Files).size());
}

TEST_F(AutoUpdate, NoChangesNoHostFormAndHostForm)
{
    // With nothing on the server there is nothing to offer, so nobody is asked.
    EXPECT_FALSE(c->CheckUpdate(true, true)) << "nothing on the server";
    EXPECT_EQ(ui->confirms, 0);
    c->UpdateRDir = QStringLiteral("Update");
    EXPECT_TRUE(QFileInfo(store + "/Update").isDir()) << "the demo's update folder";
    // The server's own empty Update folder is also no update and sets no error.
    EXPECT_FALSE(c->CheckUpdate(true, true));
    EXPECT_EQ(ui->confirms, 0);
    EXPECT_TRUE(c->LastError().isEmpty()) << c->LastError().toStdString();
    c->UpdateRDir = QStringLiteral("Upd1;Upd2");

    standardTree();
    // Without confirmation the client downloads every changed file without calling Confirm.
    EXPECT_TRUE(c->CheckUpdate(false, false)) << "without confirmation it downloads";
    EXPECT_EQ(ui->confirms, 0);
    EXPECT_EQ(readFile(app + "Local/new.txt"), "new n");

    writeFile(store + "/Upd2/c.txt", "newer c");
    QObject form;
    // The host's event receives the changed-file list, here only c.txt, and hands back a form; the
    // client then runs that form through RunHostForm instead of downloading.
    c->OnQelShowUpdateForm = [&](TkivTCPClient *, const TStringList &r, const TStringList &,
                                 const TStringList &, const TStringList &, QObject *&f) {
        EXPECT_EQ(r.Count(), 1);
        f = &form;
    };
    // The host's form downloads what it likes; its read progress reaches the host.
    QList<int> hostProgress;
    QObject *progressForm = nullptr;
    c->OnQelShowUpdateProgress = [&](TkivTCPClient *, QObject *f, int percent) {
        progressForm = f;
        hostProgress << percent;
    };
    // While the host form runs it fetches a file itself; processEvents lets progress events posted
    // during that read reach the host handler.
    ui->hostFormRuns = [&] {
        QByteArray bytes;
        EXPECT_TRUE(c->GetStream(bytes, QStringLiteral("Other\\big.bin")));
        QCoreApplication::processEvents();
    };
    QByteArray big(5000, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7919) % 251);
    writeFile(store + "/Other/big.bin", big);
    // Both calls leave c.txt as it was, and together they run the host form once.
    for (bool confirm : {false, true}) {
        EXPECT_FALSE(c->CheckUpdate(confirm, true));
        EXPECT_EQ(readFile(app + "c.txt"), "new c") << "a host form downloads by itself";
    }
    EXPECT_EQ(ui->hostForms, 1);
    EXPECT_EQ(progressForm, &form);
    EXPECT_TRUE(hostProgress.contains(100));
}

TEST_F(AutoUpdate, FailureMidwayLeavesOldFiles)
{
    standardTree();
    bool waitDuring = true;
    // Records whether the wait-form flag stayed on during every row, and removes both server
    // folders as the third row starts, so that download fails.
    ui->onRow = [&](int row) {
        waitDuring = waitDuring && c->QelShowWaitForm;
        if (row == 3)
            QDir(store + "/Upd1").removeRecursively(), QDir(store + "/Upd2").removeRecursively();
    };
    c->QelShowWaitForm = true;
    // On failure the error text has a fixed start and end, the old files stay, no .bak or .qelnew
    // remain, no file is reported updated, progress still ends once at 100, and the wait-form flag
    // is back on.
    EXPECT_FALSE(c->CheckUpdate(false, false));
    EXPECT_TRUE(c->LastError().startsWith(QStringLiteral("升级文件：")));
    EXPECT_TRUE(c->LastError().endsWith(QStringLiteral("失败，升级终止！")));
    EXPECT_EQ(readFile(app + "Local/a.txt"), "old a");
    EXPECT_EQ(readFile(app + "Local/sub/b.txt"), "old b");
    EXPECT_FALSE(QFileInfo::exists(app + "Local/a.txt.bak"));
    EXPECT_FALSE(QFileInfo::exists(app + "Local/a.txt.qelnew"));
    EXPECT_TRUE(updated.isEmpty());
    EXPECT_EQ(ui->ended, 1);
    EXPECT_TRUE(c->QelShowWaitForm);
    EXPECT_FALSE(waitDuring);
    EXPECT_TRUE(ui->progress.contains(100));
}

namespace
{
using KeyPair = qeltest::Ed25519Key;
// Hex SHA-256, the digest form the manifest lines use.
QByteArray sha(const QByteArray &b)
{
    return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex();
}

// A manifest as the vendor signs it: the header, then the files given.
QByteArray manifestText(const QList<QPair<QByteArray, QByteArray>> &files, qint64 release,
                        const QByteArray &folder = "Upd1", const QByteArray &product = "qelhis")
{
    // Three header lines, product, folder and release, then one line per file: its digest, two
    // spaces and the name, with backslashes for subfolders.
    QByteArray text = "product: " + product + "\nfolder: " + folder +
                      "\nrelease: " + QByteArray::number(release) + "\n";
    for (const auto &[name, bytes] : files)
        text += sha(bytes) + "  " + name + "\n";
    return text;
}
} // namespace

TEST_F(AutoUpdate, CodeNeedsSignedManifestOrConfirmation)
{
    // A script and a file starting with the ELF bytes are both treated as code, while readme.txt
    // is plain text.
    const QByteArray tool = "#!/bin/sh\necho new\n";
    const QByteArray lib = QByteArray("\x7f" "ELF", 4) + "new library";
    KeyPair keys, other;
    struct Case {
        const char *name;
        bool key;
        QByteArray manifestTool;  // content whose digest is written for tool.sh
        const KeyPair *signer;
        bool installed;
    } cases[] = {
        {"signed", true, tool, &keys, true},
        {"tampered", true, "#!/bin/sh\necho old\n", &keys, false},
        {"bad signature", true, tool, &other, false},
    };
    // Raised for each case, so each manifest is newer than any release recorded before it.
    qint64 release = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        writeFile(app + "bin/tool.sh", "old tool");
        QFile::remove(app + "bin/tool.sh.bak");
        writeFile(store + "/Upd1/bin/tool.sh", tool);
        writeFile(store + "/Upd1/libx.so", lib);
        writeFile(store + "/Upd1/readme.txt", "text");
        const QByteArray manifest = manifestText(
            {{"bin\\tool.sh", k.manifestTool}, {"libx.so", lib}, {"readme.txt", "text"}}, ++release);
        writeFile(store + "/Upd1/qelupdate.manifest", manifest);
        writeFile(store + "/Upd1/qelupdate.sig", k.signer->sign(manifest));
        writeFile(app + "keys/update.pem", keys.publicPem());
        c->UpdateRDir = "Upd1";
        c->UpdateLDir = "";
        c->UpdatePublicKey = "keys\\update.pem";
        // With a key nobody is asked; a refused case installs nothing at all, not even readme.txt,
        // and leaves an error in LastError.
        EXPECT_EQ(c->CheckUpdate(false, false), k.installed);
        EXPECT_EQ(readFile(app + "bin/tool.sh"), k.installed ? tool : "old tool");
        EXPECT_EQ(QFileInfo::exists(app + "readme.txt"), k.installed)
            << "nothing is put in place when code is refused";
        EXPECT_EQ(ui->confirms + ui->unsignedAsks, 0);
        EXPECT_EQ(c->LastError().isEmpty(), k.installed) << c->LastError().toStdString();
        QFile::remove(app + "readme.txt");
        QFile::remove(app + "libx.so");
    }

    // No key: code is asked about by name, unticked, in the window that says it is
    // unsigned; a list the user already confirmed does not count for it.
    c->UpdatePublicKey.clear();
    for (bool isConfirm : {false, true}) {
        SCOPED_TRACE(isConfirm);
        writeFile(app + "bin/tool.sh", "old tool");
        QFile::remove(app + "readme.txt");
        QFile::remove(app + "libx.so");
        ui->unsignedAsks = 0;
        // Code files must arrive unticked; only libx.so is ticked, so tool.sh should stay old
        // while libx.so and readme.txt arrive.
        ui->tickUnsigned = [](std::vector<TUpdateItem> &items) {
            for (TUpdateItem &i : items) {
                EXPECT_FALSE(i.ticked);
                i.ticked = i.local.endsWith(QLatin1String("libx.so"));
            }
        };
        // Even after a confirmed list, the code files are asked about once more in the unsigned
        // window, and the log mentions it.
        EXPECT_TRUE(c->CheckUpdate(isConfirm, false));
        EXPECT_EQ(ui->unsignedAsks, 1);
        EXPECT_EQ(ui->unsignedOffered.size(), 2u) << "only the code files are asked about";
        EXPECT_EQ(readFile(app + "bin/tool.sh"), "old tool");
        EXPECT_EQ(readFile(app + "libx.so"), lib);
        EXPECT_EQ(readFile(app + "readme.txt"), "text");
    }
    EXPECT_TRUE(logs.join('\n').contains(QStringLiteral("未签名")));
}

// With a key, the manifest vouches for every file, for this product and folder only, and
// only for a release newer than the one installed from that folder.
TEST_F(AutoUpdate, SignedManifestCoversEveryFileOfOneFolderAndANewerRelease)
{
    KeyPair keys;
    writeFile(app + "keys/update.pem", keys.publicPem());
    c->UpdateRDir = "Upd1";
    c->UpdateLDir = "";
    c->UpdatePublicKey = "keys\\update.pem";
    const QByteArray data = "new data";
    struct Case {
        const char *name;
        qint64 installed;  // release recorded before; 0: none
        QByteArray manifest;
        QString error;  // start of LastError; empty: installed
    } cases[] = {
        {"first release", 0, manifestText({{"data.txt", data}}, 1), QString()},
        {"newer release", 4, manifestText({{"Data.TXT", data}}, 5), QString()},
        {"replayed equal", 5, manifestText({{"data.txt", data}}, 5),
         QStringLiteral("升级版本5不高于已安装的版本5")},
        {"replayed older", 5, manifestText({{"data.txt", data}}, 3),
         QStringLiteral("升级版本3不高于已安装的版本5")},
        {"file not listed", 0, manifestText({{"other.txt", data}}, 1),
         QStringLiteral("升级文件不在签名清单中")},
        {"other folder", 0, manifestText({{"data.txt", data}}, 1, "Upd2"),
         QStringLiteral("升级清单不属于本程序的升级目录")},
        {"other product", 0, manifestText({{"data.txt", data}}, 1, "Upd1", "other"),
         QStringLiteral("升级清单不属于本程序的升级目录")},
        {"no header", 0, sha(data) + "  data.txt\n", QStringLiteral("升级清单无效")},
    };
    // The release record lives in the program folder and holds one "folder=release" line, keyed
    // here by the lower-cased folder name upd1.
    const QString releases = app + TkivTCPClient::kUpdateReleaseFile;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        writeFile(app + "data.txt", "old data");
        // Records the installed release for this case, or removes the record so none is on file.
        if (k.installed)
            writeFile(releases, "upd1=" + QByteArray::number(k.installed) + "\n");
        else
            QFile::remove(releases);
        // The server file is written fresh in each case, while the local copy is reset to its old
        // content.
        writeFile(store + "/Upd1/data.txt", data);
        writeFile(store + "/Upd1/qelupdate.manifest", k.manifest);
        writeFile(store + "/Upd1/qelupdate.sig", keys.sign(k.manifest));
        // The result, LastError, the file content and the record must agree: installed with no
        // error, or the old file kept with an error starting with the expected text.
        const bool installed = c->CheckUpdate(false, false);
        EXPECT_EQ(installed, k.error.isEmpty());
        EXPECT_TRUE(c->LastError().startsWith(k.error)) << c->LastError().toStdString();
        EXPECT_EQ(readFile(app + "data.txt"), k.error.isEmpty() ? data : "old data");
        if (k.error.isEmpty()) {
            // After a success the record holds the manifest's release: 1 when none was on file, 5
            // after 4; file names match without case, as Data.TXT shows.
            EXPECT_EQ(readFile(releases).trimmed(),
                      "upd1=" + QByteArray::number(k.installed ? k.installed + 1 : 1));
        } else if (!k.installed) {
            EXPECT_FALSE(QFileInfo::exists(releases)) << "a refused update records nothing";
        }
    }
}

// The key, the settings and the release record are never written by an update, signed or
// not: an update naming one is refused whole, so a key cannot be swapped for the next one.
TEST_F(AutoUpdate, UpdateNamingAKeptFileIsRefusedWhole)
{
    KeyPair vendor, attacker;
    writeFile(app + "keys/update.pem", vendor.publicPem());
    writeFile(app + "qelclient3.conf", "[Security]\nUpdatePublicKey=keys\\update.pem\n");
    c->UpdateRDir = "Upd1";
    c->UpdateLDir = "";
    writeFile(app + "keys/package.pem", vendor.publicPem());
    // Kept files are named relative to the program folder with backslashes; the update key and the
    // release record are refused too without being on this list.
    c->UpdateKeepFiles = {QStringLiteral("qelclient3.conf"), QStringLiteral("keys\\package.pem")};
    struct Case {
        const char *name;
        bool key;
        const char *kept;  // server name of the kept file
        QByteArray bytes;
    } cases[] = {
        {"update key, signed by the vendor", true, "Keys/Update.pem", attacker.publicPem()},
        {"package key, no update key", false, "keys/package.pem", attacker.publicPem()},
        {"settings", false, "QELCLIENT3.CONF", "[Security]\nUpdatePublicKey=\n"},
        {"release record", true, "qelupdate.release", "upd1=0\n"},
    };
    qint64 release = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Clears the server folder so that only this case's files are offered.
        QDir(store + "/Upd1").removeRecursively();
        QFile::remove(app + "readme.txt");
        ui->confirms = ui->unsignedAsks = 0;
        writeFile(store + "/Upd1/" + k.kept, k.bytes);
        writeFile(store + "/Upd1/readme.txt", "text");
        const QByteArray manifest = manifestText(
            {{QByteArray(k.kept).replace('/', '\\'), k.bytes}, {"readme.txt", "text"}}, ++release);
        writeFile(store + "/Upd1/qelupdate.manifest", manifest);
        writeFile(store + "/Upd1/qelupdate.sig", vendor.sign(manifest));
        c->UpdatePublicKey = k.key ? "keys\\update.pem" : "";
        logs.clear();
        // The update is refused with and without confirmation, and each time the error is also
        // written to the log.
        for (bool isConfirm : {false, true}) {
            EXPECT_FALSE(c->CheckUpdate(isConfirm, false));
            EXPECT_TRUE(c->LastError().startsWith(QStringLiteral("升级文件不允许更新")))
                << c->LastError().toStdString();
        }
        EXPECT_TRUE(logs.contains(c->LastError()));
        EXPECT_EQ(ui->confirms + ui->unsignedAsks, 0) << "nobody is asked about it";
        EXPECT_FALSE(QFileInfo::exists(app + "readme.txt")) << "nothing of it goes in";
        EXPECT_EQ(readFile(app + "keys/update.pem"), vendor.publicPem());
        EXPECT_EQ(readFile(app + "keys/package.pem"), vendor.publicPem());
        EXPECT_TRUE(readFile(app + "qelclient3.conf").contains("keys\\update.pem"));
    }

    // Step two of the swap: code signed by the attacker still fails against the kept key.
    c->UpdatePublicKey = "keys\\update.pem";
    QDir(store + "/Upd1").removeRecursively();
    const QByteArray tool = "#!/bin/sh\necho evil\n";
    writeFile(store + "/Upd1/qelprobe", tool);
    const QByteArray manifest = manifestText({{"qelprobe", tool}}, 99);
    writeFile(store + "/Upd1/qelupdate.manifest", manifest);
    writeFile(store + "/Upd1/qelupdate.sig", attacker.sign(manifest));
    // The signature check fails, so the probe file is not installed.
    EXPECT_FALSE(c->CheckUpdate(false, false));
    EXPECT_FALSE(QFileInfo::exists(app + "qelprobe"));
}

// An updated file keeps the mode of the file it replaces; a new one is executable when it
// is code.
TEST_F(AutoUpdate, UpdatedFilesKeepTheirMode)
{
    using P = QFileDevice;
    // The full mode for executables and the read-write mode for plain files.
    const auto rwx = P::ReadOwner | P::WriteOwner | P::ExeOwner | P::ReadGroup | P::ExeGroup |
                     P::ReadOther | P::ExeOther;
    const auto rw = P::ReadOwner | P::WriteOwner | P::ReadGroup | P::ReadOther;
    struct Case {
        const char *name;
        QByteArray content;
        bool existing;
        QFileDevice::Permissions before, after;
    } cases[] = {
        {"program.sh", "#!/bin/sh\necho new\n", true, rwx, rwx},
        {"private.txt", "new secret", true, P::ReadOwner | P::WriteOwner,
         P::ReadOwner | P::WriteOwner},
        {"newtool", QByteArray("\x7f" "ELF", 4) + "new", false, {}, rwx},
        {"new.txt", "new text", false, {}, rw},
    };
    c->UpdateRDir = "Upd1";
    c->UpdateLDir = "";
    // With no key set, code files go to the unsigned window; ticking all lets every file arrive so
    // their modes can be checked.
    ui->tickUnsigned = [](std::vector<TUpdateItem> &items) {
        for (TUpdateItem &i : items)
            i.ticked = true;
    };
    for (const Case &k : cases) {
        writeFile(store + "/Upd1/" + k.name, k.content);
        // Only existing files get an old copy with a set mode; the two new ones show the default
        // mode chosen for code and for text.
        if (k.existing) {
            writeFile(app + k.name, "old");
            ASSERT_TRUE(QFile::setPermissions(app + k.name, k.before));
        }
    }
    ASSERT_TRUE(c->CheckUpdate(false, false));
    for (const Case &k : cases) {
        EXPECT_EQ(readFile(app + k.name), k.content) << k.name;
        EXPECT_EQ(QFile::permissions(app + k.name) & 0x7077, k.after & 0x7077) << k.name;
    }
}

TEST_F(AutoUpdate, FailedSwapRestoresThatFileAndCarriesOn)
{
    standardTree();
    writeFile(app + "Local/new.txt.bak", "stale copy of an earlier update");
    // After the first file is in place, the staged copies of one existing and the one new
    // file vanish, so their swaps fail.
    QStringList lost;
    // On the first updated file, the handler deletes the staged .qelnew of one other existing file
    // and of new.txt, so those two renames fail while the rest go on.
    c->OnUpdatedFile = [&](TkivTCPClient *, const QString &f, bool &) {
        updated << f;
        if (updated.size() > 1)
            return;
        for (const char *name : {"Local/a.txt", "Local/sub/b.txt", "Local/new.txt"}) {
            const QString target = app + name;
            if (lost.size() < 2 && target != f && (lost.isEmpty() || target.endsWith("new.txt")) &&
                QFile::remove(target + ".qelnew"))
                lost << target;
        }
    };
    // The update still reports success even though two swaps failed.
    EXPECT_TRUE(c->CheckUpdate(false, false));
    ASSERT_EQ(lost.size(), 2);
    EXPECT_EQ(updated.size(), 2) << "the two others are in place";
    for (const QString &f : lost) {
        EXPECT_FALSE(updated.contains(f));
        EXPECT_FALSE(QFileInfo::exists(f + ".qelnew"));
    }
    // The stale .bak of an earlier update is not put in place as new.txt and is left untouched.
    EXPECT_FALSE(QFileInfo::exists(app + "Local/new.txt")) << "an old .bak is not put in place";
    EXPECT_EQ(readFile(app + "Local/new.txt.bak"), "stale copy of an earlier update");
    const QString existing = lost[0].endsWith("new.txt") ? lost[1] : lost[0];
    // The existing file whose swap failed is back to its old content.
    EXPECT_EQ(readFile(existing), existing.endsWith("a.txt") ? "old a" : "old b")
        << "the old file is restored";
    EXPECT_TRUE(logs.join('\n').contains(QStringLiteral("升级文件改名失败")));
}

TEST_F(AutoUpdate, RestartStartsTheProgramWithThreeAndNoCredentials)
{
    QString program, dir;
    QStringList args;
    // Captures the start request instead of launching anything.
    c->StartDetached = [&](const QString &p, const QStringList &a, const QString &d) {
        program = p, args = a, dir = d;
        return true;
    };
    c->RestartApp();
    // RestartApp posts a quit event; removing it keeps the test run going.
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
    EXPECT_EQ(program, QCoreApplication::applicationFilePath());
    // The program restarts with the single argument "3", in the program folder, with no
    // credentials passed.
    EXPECT_EQ(args, QStringList{QStringLiteral("3")});
    EXPECT_EQ(dir, app);
    EXPECT_FALSE(c->Active()) << "the component is deactivated first";
}
