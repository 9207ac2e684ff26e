// Files and folders between the client and the stand-in server's file store: round
// trips with times and hashes, the three listing modes, folder copies both ways, the
// changed-file collection; and against a scripted server, listings whose names try to
// leave the target folder and downloads that fail.
#include "platform/vcl/ansi_codec.h"
#include "core/text/md5_digest.h"
#include "core/transport/file_transfer.h"
#include "core/transport/tcp_client.h"
#include "peers/appserver/app_server.h"
#include "platform/vcl/string_list.h"
#include "scripted_server.h"
#include "spin_until.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <gtest/gtest.h>

using qel::appserver::QelAppServer;
using qel::appserver::QelAppServerOptions;

namespace
{

const QDateTime kOld(QDate(2020, 1, 2), QTime(3, 4, 5));

void writeStamped(const QString &path, const QByteArray &bytes, const QDateTime &mtime = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    f.flush();
    if (mtime.isValid())
        f.setFileTime(mtime, QFileDevice::FileModificationTime);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class FileTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QelAppServerOptions o;
        o.port = 0;
        o.log = [](qel::appserver::ServerLogLevel, const QString &) {};
        server = std::make_unique<QelAppServer>(o);
        ASSERT_TRUE(server->start()) << server->errorString().toStdString();
        store = server->filesDir();
        local = qeltest::tempDir();
        c = std::make_unique<TkivTCPClient>();
        c->OnLogging = [this](TkivTCPClient *, const QString &s) { logs << s; };
        c->OnWaiting = [this](TkivTCPClient *, int mt) { waits << mt; };
        c->OnPutFile = [this](TkivTCPClient *) { ++puts; };
        c->OnGetFile = [this](TkivTCPClient *) { ++gets; };
        c->SetHostPort(QStringLiteral("127.0.0.1"), server->port());
        ASSERT_TRUE(c->SyncConnected(5000));
    }
    std::unique_ptr<QelAppServer> server;
    std::unique_ptr<TkivTCPClient> c;
    QString store, local;
    QStringList logs;
    QList<int> waits;
    int puts = 0, gets = 0;
};

} // namespace

TEST_F(FileTransfer, FileRoundTripKeepsBytesTimesAndHash)
{
    const QByteArray bytes =
        qel::ansi::encode(QStringLiteral("处方笺\r\n")) + QByteArray(3, '\0');
    writeStamped(local + QStringLiteral("/rx.txt"), bytes, kOld);
    ASSERT_TRUE(
        c->PutFile(local + QStringLiteral("/rx.txt"), QStringLiteral("Forms\\处方\\rx.txt")));
    EXPECT_TRUE(waits.contains(mtPutFileAndTime)) << "a current server gets the file times";
    const QString onServer = store + QStringLiteral("/Forms/处方/rx.txt");
    EXPECT_EQ(fileBytes(onServer), bytes);
    EXPECT_EQ(QFileInfo(onServer).lastModified(), kOld);
    EXPECT_EQ(c->GetFileHash(QStringLiteral("forms\\处方\\RX.TXT")),
              GetFileMD5(local + QStringLiteral("/rx.txt")));

    const QString back = local + QStringLiteral("/back/rx.txt");
    ASSERT_TRUE(c->GetNewFile(QStringLiteral("Forms\\处方\\rx.txt"), back));
    EXPECT_EQ(fileBytes(back), bytes);
    EXPECT_EQ(QFileInfo(back).lastModified(), kOld);

    // An existing file without overwrite is kept and nothing is asked.
    writeStamped(back, "mine");
    waits.clear();
    EXPECT_TRUE(c->GetFile(QStringLiteral("Forms\\处方\\rx.txt"), back, -1, false));
    EXPECT_TRUE(waits.isEmpty());
    EXPECT_EQ(fileBytes(back), QByteArray("mine"));
    // With overwrite the old copy becomes ".bak".
    EXPECT_TRUE(c->GetFile(QStringLiteral("Forms\\处方\\rx.txt"), back, -1, true));
    EXPECT_EQ(fileBytes(back), bytes);
    EXPECT_EQ(fileBytes(back + QStringLiteral(".bak")), QByteArray("mine"));

    QByteArray stream("stale");
    EXPECT_TRUE(c->DelFile(QStringLiteral("Forms\\处方\\rx.txt")));
    EXPECT_FALSE(QFileInfo::exists(onServer));
    EXPECT_FALSE(c->GetStream(stream, QStringLiteral("Forms\\处方\\rx.txt")));
    EXPECT_TRUE(stream.isEmpty());
    EXPECT_TRUE(c->GetFileHash(QStringLiteral("Forms\\处方\\rx.txt")).isEmpty());
    EXPECT_FALSE(c->Busy());
    QCoreApplication::processEvents();
    EXPECT_EQ(puts, 1);
    EXPECT_GE(gets, 3);
}

TEST_F(FileTransfer, OlderServerTakesUploadsWithoutTimes)
{
    c->QelServVersion = QStringLiteral("1.0.5.48"); // as if the server had answered so
    writeStamped(local + QStringLiteral("/a.txt"), "abc");
    for (bool bak : {false, true}) {
        waits.clear();
        EXPECT_TRUE(c->PutFile(local + QStringLiteral("/a.txt"), QStringLiteral("a.txt"), bak));
        EXPECT_EQ(waits, QList<int>{mtPutFile});
    }
    EXPECT_TRUE(QFileInfo::exists(store + QStringLiteral("/a.txt.bak")));
    EXPECT_FALSE(c->PutNewFile(local + QStringLiteral("/a.txt"), QStringLiteral("a.txt")));
    EXPECT_FALSE(c->PutFile(local + QStringLiteral("/missing.txt"), QStringLiteral("m.txt")));
}

TEST_F(FileTransfer, ListingsInTheThreeModes)
{
    writeStamped(store + QStringLiteral("/Upd/a.txt"), "aaaa", kOld);
    writeStamped(store + QStringLiteral("/Upd/sub/b.txt"), "bb");
    TStringList list;
    auto entry = [&](const QString &name) {
        for (int i = 0; i < list.Count(); ++i) {
            TListEntry e = ParseListLine(list[i], Now());
            if (e.name == name)
                return e;
        }
        return TListEntry{};
    };
    ASSERT_TRUE(c->ListDir(QStringLiteral("Upd"), list, false, false, false));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(entry(QStringLiteral("a.txt")).size, 4);
    EXPECT_TRUE(entry(QStringLiteral("a.txt")).hash.isEmpty());
    EXPECT_TRUE(entry(QStringLiteral("sub")).isDir);

    // Mode 1 answers from the server's hash cache, mode 2 hashes afresh: a change that
    // keeps size and time is seen only by mode 2.
    ASSERT_TRUE(c->ListDir(QStringLiteral("Upd"), list, true, true, true));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(entry(QStringLiteral("sub\\b.txt")).hash,
              GetFileMD5(store + QStringLiteral("/Upd/sub/b.txt")));
    EXPECT_EQ(entry(QStringLiteral("a.txt")).hash,
              GetFileMD5(store + QStringLiteral("/Upd/a.txt")));
    writeStamped(store + QStringLiteral("/Upd/a.txt"), "AAAA", kOld);
    const QString fresh = GetFileMD5(store + QStringLiteral("/Upd/a.txt"));
    ASSERT_TRUE(c->ListDir(QStringLiteral("Upd"), list, true, true, true));
    EXPECT_NE(entry(QStringLiteral("a.txt")).hash, fresh);
    ASSERT_TRUE(c->ListDir(QStringLiteral("Upd"), list, true, true, false));
    EXPECT_EQ(entry(QStringLiteral("a.txt")).hash, fresh);

    EXPECT_FALSE(c->ListDir(QStringLiteral("Nowhere"), list, false, false, false));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(logs.contains(QStringLiteral("获取目录列表[Nowhere]失败！")));
}

TEST_F(FileTransfer, FolderRoundTripAndOverwriteByHash)
{
    const QString src = local + QStringLiteral("/src");
    writeStamped(src + QStringLiteral("/a.txt"), "a", kOld);
    writeStamped(src + QStringLiteral("/图像/b.png"), "bb", kOld);
    writeStamped(src + QStringLiteral("/图像/deep/c.dat"), QByteArray(5000, 'c'), kOld);
    EXPECT_EQ(c->PutDir(src, QStringLiteral("Pack"), false, false), 1);
    EXPECT_EQ(c->PutDir(src, QStringLiteral("Pack"), true, false), 3);
    EXPECT_EQ(fileBytes(store + QStringLiteral("/Pack/图像/deep/c.dat")), QByteArray(5000, 'c'));

    const QString dst = local + QStringLiteral("/dst");
    QStringList failed;
    EXPECT_EQ(c->GetDir(QStringLiteral("Pack"), dst, true, false, &failed), 3);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(fileBytes(dst + QStringLiteral("/图像/b.png")), QByteArray("bb"));
    EXPECT_EQ(QFileInfo(dst + QStringLiteral("/图像/deep/c.dat")).lastModified(), kOld);

    // Existing files are left alone without overwrite; with it only a changed one moves.
    writeStamped(dst + QStringLiteral("/a.txt"), "changed");
    EXPECT_EQ(c->GetDir(QStringLiteral("Pack"), dst, true, false), 0);
    EXPECT_EQ(c->GetDir(QStringLiteral("Pack"), dst, true, true), 1);
    EXPECT_EQ(fileBytes(dst + QStringLiteral("/a.txt")), QByteArray("a"));
    EXPECT_EQ(fileBytes(dst + QStringLiteral("/a.txt.bak")), QByteArray("changed"));
}

TEST_F(FileTransfer, ChangedFilesAreThoseThatDifferOrAreMissing)
{
    writeStamped(store + QStringLiteral("/Upd/same.txt"), "same", kOld);
    writeStamped(store + QStringLiteral("/Upd/one.txt"), "1", kOld);
    writeStamped(store + QStringLiteral("/Upd/sub/empty.txt"), "", kOld);
    const QString mine = local + QStringLiteral("/app");
    writeStamped(mine + QStringLiteral("/same.txt"), "same");
    writeStamped(mine + QStringLiteral("/one.txt"), "2");
    TStringList rf, lf, sizes, times;
    EXPECT_EQ(c->GetChangedFiles(QStringLiteral("Upd"), mine, rf, lf, sizes, times), 2);
    EXPECT_EQ(rf.Text(), QStringLiteral("Upd\\one.txt\r\nUpd\\sub\\empty.txt\r\n"));
    EXPECT_EQ(lf[1], mine + QStringLiteral("/sub/empty.txt"));
    EXPECT_EQ(sizes.Text(), QStringLiteral("1 KB\r\n0 KB\r\n"));
    EXPECT_EQ(times[0], QStringLiteral("2020-01-02 03:04:05"));
    EXPECT_TRUE(logs.contains(QStringLiteral("分析目录文件列表：Upd\\")));
}

TEST(FileTransferPaths, ServerNamesStayInsideTheTargetFolder)
{
    const QString base = qeltest::tempDir() + QStringLiteral("/target");
    const QString outside = qeltest::tempDir() + QStringLiteral("/outside");
    QDir().mkpath(base);
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside, base + QStringLiteral("/link")));
    // A link whose target does not exist yet: writing through it would create the target.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/new.txt"), base + QStringLiteral("/ok.txt")));
    QDir().mkpath(base + QStringLiteral("/real"));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/real"), base + QStringLiteral("/inner")));
    struct Case {
        const char *name;
        bool inside;
    } cases[] = {{"a.txt", true},          {"sub\\b.txt", true},
                 {"..\\x.txt", false},     {"sub\\..\\..\\x", false},
                 {"\\etc\\passwd", false}, {"/etc/passwd", false},
                 {"C:\\x.txt", false},     {"sub\\C:x", false},
                 {"link\\x.txt", false},   {"link", false},
                 {"ok.txt", false},        {"OK.TXT", false},
                 {"inner\\x.txt", false},  {"real\\x.txt", true},
                 {"a\rb.txt", false},     {"a\nb.txt", false},
                 {"a\tb.txt", false}};
    for (const Case &k : cases) {
        const QString p = SafeLocalPath(base, QString::fromLatin1(k.name));
        EXPECT_EQ(!p.isEmpty(), k.inside) << k.name << " -> " << p.toStdString();
    }
}

TEST(FileTransferScripted, TraversalNamesRefusedAndFailedDownloadsCounted)
{
    QStringList asked;
    std::mutex askedLock;
    auto line = [](bool dir, const QString &name) {
        TListEntry e;
        e.isDir = dir;
        e.name = name;
        e.size = 2;
        e.time = 44000;
        return FormatListLine(e);
    };
    const QString listing =
        QStringList{line(false, QStringLiteral("good.txt")),
                    line(false, QStringLiteral("..\\evil.txt")),
                    line(false, QStringLiteral("C:\\evil.txt")),
                    line(true, QStringLiteral("..\\up")),
                    line(false, QStringLiteral("broken.txt"))}
            .join(QStringLiteral("\r\n"));
    ScriptedServer server({[&](ScriptPeer &peer) {
        TQelMess m;
        QByteArray body;
        while (peer.Read(m, body, 10000)) {
            if (m.Head.MessType == mtHeartBeat)
                continue;
            const QString name = qel::ansi::decode(body);
            {
                std::lock_guard<std::mutex> g(askedLock);
                asked << name;
            }
            if (m.Head.MessType == mtListDir) {
                peer.Reply(m, 1, qel::ansi::encode(listing));
            } else if (name.endsWith(QStringLiteral("good.txt"))) {
                QByteArray times(16, '\0');
                qToLittleEndian<double>(44000.5, times.data());
                qToLittleEndian<double>(44000.5, times.data() + 8);
                peer.Reply(m, 1, m.Head.MessType == mtGetFileAndTime ? times + "ok" : "ok");
            } else {
                peer.Reply(m, 0, qel::ansi::encode(QStringLiteral("文件不存在")));
            }
        }
    }});
    TkivTCPClient c;
    c.SetHostPort(QStringLiteral("127.0.0.1"), server.Port());
    ASSERT_TRUE(c.SyncConnected(5000));
    const QString root = qeltest::tempDir();
    const QString target = root + QStringLiteral("/a/target");
    for (bool withTimes : {true, false}) {
        SCOPED_TRACE(withTimes ? "GetNewFile" : "GetFile");
        c.QelUpdateFileTime = withTimes;
        QDir(target).removeRecursively();
        QStringList failed;
        EXPECT_EQ(c.GetDir(QStringLiteral("Upd"), target, true, false, &failed), 1);
        EXPECT_EQ(fileBytes(target + QStringLiteral("/good.txt")), QByteArray("ok"));
        EXPECT_EQ(failed.size(), 4) << failed.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(failed.contains(QStringLiteral("Upd\\broken.txt")));
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/a/evil.txt")));
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/a/up")));
    }
    std::lock_guard<std::mutex> g(askedLock);
    for (const QString &n : asked)
        EXPECT_FALSE(n.contains(QStringLiteral("evil")) || n.contains(QStringLiteral("..")))
            << n.toStdString();
}
