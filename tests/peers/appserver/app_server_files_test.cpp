// Files: uploads and downloads with times and hashes, listings, deletes, cached uploads,
// names that try to leave the files folder, and a files folder that holds the database.

#include "tests/peers/appserver/server_fixture.h"
#include "tests/support/test_support.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

using namespace qel::appserver;

namespace
{

// Each test gets the server started by ServerFixture and one client c, which the helpers below
// share.
class FilesFixture : public ServerFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the server is up when client() connects.
        ServerFixture::SetUp();
        c = client();
    }

    // Builds a body of the name's Ansi bytes followed by rest. It reports the byte length of the
    // name, not its character count, because the request needs that length to split the name from
    // the data.
    static QByteArray named(const QString &name, const QByteArray &rest, qint32 &nameLen)
    {
        const QByteArray n = Ansi(name);
        nameLen = static_cast<qint32>(n.size());
        return n + rest;
    }

    // The name's byte length goes as the third argument of the request. The fourth argument is set
    // only for mtPutFileAndTime.
    Frame put(quint8 type, const QString &name, const QByteArray &data)
    {
        qint32 len = 0;
        QByteArray body = named(name, data, len);
        return c->request(type, body, len, type == mtPutFileAndTime);
    }

    // Packs two little-endian doubles into 16 bytes: created at offset 0 and modified at offset 8.
    // This is the same layout mtGetFileAndTime sends back ahead of the data.
    static QByteArray times(double created, double modified)
    {
        QByteArray b(16, '\0');
        qToLittleEndian<double>(created, b.data());
        qToLittleEndian<double>(modified, b.data() + 8);
        return b;
    }

    // Gives the path on disk of a file under the served folder, so a test can check what the
    // server wrote without asking it.
    QString local(const QString &rel) const { return QDir(server->filesDir()).filePath(rel); }

    std::unique_ptr<TestClient> c;
};

TEST_F(FilesFixture, RoundTripKeepsBytesTimesAndHash)
{
    // The first 7 bytes of the literal, repeated 1000 times, make a 7000-byte body that must come
    // back byte for byte.
    const QByteArray data = QByteArray("病历\0\x01\x02", 7).repeated(1000);
    // Created is set one below modified. The check further down reads modified back within
    // 1/86400000 of the value sent.
    const double modified = EncodeDateTime(2024, 3, 1, 8, 30, 15, 0);
    Frame f = put(mtPutFileAndTime, QStringLiteral("\\Update\\病历.dat"),
                  times(modified - 1, modified) + data);
    ASSERT_EQ(f.head.Reverse, 1) << f.text().toStdString();
    EXPECT_EQ(f.head.MessType, mtPutFileAndTime);

    // Any letter case and either separator find the file.
    f = c->request(mtGetFileAndTime, Ansi(QStringLiteral("update/病历.DAT")), 0);
    ASSERT_EQ(f.head.Reverse, 1) << f.text().toStdString();
    ASSERT_GE(f.body.size(), 16);
    // The reply holds the modified time at offset 8 and the file's data from offset 16.
    EXPECT_NEAR(qFromLittleEndian<double>(f.body.constData() + 8), modified, 1.0 / 86400000);
    EXPECT_EQ(f.body.mid(16), data);

    f = c->request(mtGetFile, Ansi(QStringLiteral("\\update\\病历.dat")));
    EXPECT_EQ(f.body, data);
    // mtGetNewFile puts 8 bytes in front of the data.
    f = c->request(mtGetNewFile, Ansi(QStringLiteral("\\update\\病历.dat")));
    ASSERT_EQ(f.head.Reverse, 1);
    EXPECT_EQ(f.body.mid(8), data);
    // The hash comes back as upper-case hex of the MD5 of the stored bytes.
    f = c->request(mtGetFileHash, Ansi(QStringLiteral("\\update\\病历.dat")));
    EXPECT_EQ(f.text(),
              QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex())
                  .toUpper());
    // Hours limit: a file changed long ago passes, one just written does not.
    EXPECT_EQ(
        c->request(mtGetFileAndTime, Ansi(QStringLiteral("update\\病历.dat")), 24).head.Reverse, 1);
    // new.txt gets the time of its upload, so the one-hour limit refuses it. 病历.dat kept the 2024
    // time it was sent with, so it passes the 24-hour limit.
    put(mtPutOverriteFile, QStringLiteral("new.txt"), "n");
    EXPECT_EQ(c->request(mtGetFileAndTime, Ansi(QStringLiteral("new.txt")), 1).head.Reverse, 0);
}

TEST_F(FilesFixture, BackupUploadKeepsTheOldCopyAndDeleteRemoves)
{
    // mtPutFile keeps the copy it replaces as name.bak, while mtPutOverriteFile keeps no copy.
    ASSERT_EQ(put(mtPutOverriteFile, QStringLiteral("a.txt"), "one").head.Reverse, 1);
    ASSERT_EQ(put(mtPutFile, QStringLiteral("a.txt"), "two").head.Reverse, 1);
    QFile bak(local(QStringLiteral("a.txt.bak")));
    ASSERT_TRUE(bak.open(QIODevice::ReadOnly));
    EXPECT_EQ(bak.readAll(), "one");
    EXPECT_EQ(c->request(mtGetFile, Ansi(QStringLiteral("a.txt"))).body, "two");
    // The delete finds a.txt even when the name is in upper case.
    EXPECT_EQ(c->request(mtDeleteRemoteFile, Ansi(QStringLiteral("A.TXT")), 0, true).head.Reverse,
              1);
    Frame f = c->request(mtGetFile, Ansi(QStringLiteral("a.txt")));
    EXPECT_EQ(f.head.Reverse, 0);
    // A failed fetch answers with Reverse 0 and a non-empty explanation.
    EXPECT_FALSE(f.text().isEmpty());
}

TEST_F(FilesFixture, ListingsGiveOneFolderOrTheTreeWithHashes)
{
    put(mtPutOverriteFile, QStringLiteral("app\\bin\\x.dll"), "xx");
    put(mtPutOverriteFile, QStringLiteral("app\\readme.txt"), "r");
    // Mode 0 lists only the folder's own entries: bin as a folder, then readme.txt with size 1 and
    // a time but no hash.
    Frame f = c->request(mtListDir, Ansi(QStringLiteral("\\app\\")), 0);
    ASSERT_EQ(f.head.Reverse, 1);
    QStringList lines = f.text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2) << f.text().toStdString();
    TListEntry dir = ParseListLine(lines[0], 0);
    EXPECT_TRUE(dir.isDir);
    EXPECT_EQ(dir.name, QStringLiteral("bin"));
    TListEntry file = ParseListLine(lines[1], 0);
    EXPECT_EQ(file.name, QStringLiteral("readme.txt"));
    EXPECT_EQ(file.size, 1);
    EXPECT_GT(file.time, 0);
    EXPECT_TRUE(file.hash.isEmpty());

    // Mode 1 (through mtUpdateDir) and mode 2 (through mtListDir) both walk the whole tree. Files
    // are named by their path under the folder asked, with backslashes, and each gets an
    // upper-case hex MD5.
    for (int mode : {1, 2}) {
        f = c->request(mode == 1 ? mtUpdateDir : mtListDir, Ansi(QStringLiteral("app")), mode);
        ASSERT_EQ(f.head.Reverse, 1);
        bool found = false;
        for (const QString &l : f.text().split(QStringLiteral("\r\n"))) {
            TListEntry e = ParseListLine(l, 0);
            if (e.name == QStringLiteral("bin\\x.dll")) {
                found = true;
                EXPECT_EQ(e.hash,
                          QString::fromLatin1(
                              QCryptographicHash::hash("xx", QCryptographicHash::Md5).toHex())
                              .toUpper());
            }
        }
        EXPECT_TRUE(found) << f.text().toStdString();
    }
    // A folder that does not exist is refused rather than listed as empty.
    EXPECT_EQ(c->request(mtListDir, Ansi(QStringLiteral("nothing")), 0).head.Reverse, 0);
}

TEST_F(FilesFixture, CachedUploadAppearsOnlyWhenCommitted)
{
    // A cache begun for pkg stages later uploads. a.exe is not on disk until the end call moves it
    // in.
    EXPECT_EQ(c->request(mtPutFileCacheBegin, Ansi(QStringLiteral("pkg")), 0, true).head.Reverse,
              1);
    put(mtPutFileAndTime, QStringLiteral("pkg\\a.exe"), times(45000, 45000) + "A");
    EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("pkg/a.exe"))));
    EXPECT_EQ(c->request(mtPutFileCacheEnd, Ansi(QStringLiteral("pkg")), 0, true).head.Reverse, 1);
    EXPECT_EQ(c->request(mtGetFile, Ansi(QStringLiteral("pkg\\a.exe"))).body, "A");

    // An empty name also begins a cache. Cancel drops what it staged, so b.exe never appears.
    c->request(mtPutFileCacheBegin, QByteArray(), 0, true);
    put(mtPutOverriteFile, QStringLiteral("pkg\\b.exe"), "B");
    EXPECT_EQ(c->request(mtPutFileCacheCancel, QByteArray(), 0, true).head.Reverse, 1);
    EXPECT_EQ(c->request(mtGetFile, Ansi(QStringLiteral("pkg\\b.exe"))).head.Reverse, 0);
    // Staged files never show in listings or answer as files.
    Frame f = c->request(mtListDir, Ansi(QStringLiteral("\\")), 0);
    EXPECT_FALSE(f.text().contains(QStringLiteral("staging")));
}

TEST_F(FilesFixture, NamesThatLeaveTheFilesFolderAreRefused)
{
    // A secret beside the files folder and a link that leads to it.
    QFile secret(QFileInfo(server->filesDir()).dir().filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("s");
    secret.close();
    ASSERT_TRUE(QFile::link(QFileInfo(server->filesDir()).path(), local(QStringLiteral("up"))));
    // Every one of these must fail: parent steps with either separator, a drive path, a share
    // path, the link, and the name of the staging folder.
    const char *names[] = {"..\\secret.txt", "\\..\\secret.txt", "a\\..\\..\\secret.txt",
                           "../secret.txt",  "C:\\secret.txt",   "\\\\host\\share\\x",
                           "up\\secret.txt", ".qelstaging\\1\\0"};
    for (const char *n : names) {
        const QString name = QString::fromLatin1(n);
        // Fetch, hash, time and delete requests are each tried. Only the delete sets the fourth
        // argument.
        for (quint8 type : {mtGetFile, mtGetFileHash, mtGetFileAndTime, mtDeleteRemoteFile}) {
            Frame f = c->request(type, Ansi(name), 0, type == mtDeleteRemoteFile);
            EXPECT_EQ(f.head.Reverse, 0) << n << " type " << int(type);
        }
        EXPECT_EQ(put(mtPutOverriteFile, name, "x").head.Reverse, 0) << n;
        EXPECT_EQ(c->request(mtListDir, Ansi(name), 2).head.Reverse, 0) << n;
    }
    // After all the attempts the secret still holds its one byte, and a full tree listing does not
    // follow up into it.
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
    EXPECT_EQ(secret.readAll(), "s");
    EXPECT_FALSE(c->request(mtListDir, Ansi(QStringLiteral("\\")), 2)
                     .text()
                     .contains(QStringLiteral("secret")));
}

// What the files folder holds any client may fetch, so a server whose database (with its
// journal) lies in that folder does not start.
TEST(FilesFolder, HoldingTheDatabaseIsRefusedAtStart)
{
    // Each case places the database and picks the files folder. Start must fail when the files
    // folder is the database's own folder or any folder above it.
    const QString base = QDir(qeltest::tempDir()).filePath(QStringLiteral("dbinfiles"));
    // A folder named ..files beside the database is a sibling, not a parent step, so start goes
    // ahead.
    const struct {
        const char *name;
        QString db, files;
        bool starts;
    } cases[] = {
        {"the database's own folder", base + QStringLiteral("/a/qelhis.db"),
         base + QStringLiteral("/a"), false},
        {"a folder above it", base + QStringLiteral("/b/data/qelhis.db"),
         base + QStringLiteral("/b"), false},
        {"the root folder", base + QStringLiteral("/r/qelhis.db"), QStringLiteral("/"), false},
        {"a folder beside it", base + QStringLiteral("/c/qelhis.db"),
         base + QStringLiteral("/c/files"), true},
        {"a folder beside it whose name starts with two dots",
         base + QStringLiteral("/d/qelhis.db"), base + QStringLiteral("/d/..files"), true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // Port 0, no demo data and a silent log, so the placement alone decides whether start
        // succeeds.
        QelAppServerOptions o;
        o.port = 0;
        o.applyDemo = false;
        o.dbPath = k.db;
        o.filesDir = k.files;
        o.log = [](ServerLogLevel, const QString &) {};
        QelAppServer server(o);
        // The refusal text must appear exactly when start fails, so a start that fails for some
        // other reason makes the test fail.
        EXPECT_EQ(server.start(), k.starts) << server.errorString().toStdString();
        EXPECT_EQ(server.errorString().contains(QStringLiteral("数据库文件不能位于文件目录中")),
                  !k.starts);
    }
}

} // namespace
