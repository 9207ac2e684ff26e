#include "platform/vcl/ini_file.h"

#include "platform/vcl/ansi_codec.h"

#include "tests/support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace {
QString writeFile(const QByteArray &bytes)
{
    QString path = qeltest::tempDir() + "/qelclient3.conf";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}
QByteArray readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
}  // namespace

TEST(IniFile, ReadsLikeTheProfileFunctions)
{
    // GBK text: [系统] 服务器= 127.0.0.1 ; a comment; a quoted value; a duplicate key.
    QString path = writeFile("; comment\r\n[\xcf\xb5\xcd\xb3]\r\n\xb7\xfe\xce\xf1\xc6\xf7= 127.0.0.1 \r\n"
                             "Port=6608\r\nport=1\r\nName=\"  spaced  \"\r\nnoequals\r\n"
                             "[Other]\r\nx=1\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("系统", "服务器", "d"), "127.0.0.1");
    EXPECT_EQ(ini.ReadString("系统", "PORT", "d"), "6608");
    EXPECT_EQ(ini.ReadString("系统", "name", "d"), "  spaced  ");
    EXPECT_EQ(ini.ReadString("系统", "x", "d"), "d");
    EXPECT_EQ(ini.ReadString("missing", "x", "d"), "d");
    EXPECT_EQ(ini.ReadInteger("other", "X", 0), 1);
    TStringList values;
    ini.ReadSectionValues("系统", values);
    EXPECT_EQ(values.toQStringList(), QStringList({"服务器=127.0.0.1", "Port=6608", "Name=  spaced  "}));
    EXPECT_TRUE(ini.ValueExists("OTHER", "x"));
    EXPECT_FALSE(TIniFile(path + ".none").SectionExists("系统"));
}

TEST(IniFile, WritesKeepTheRestOfTheFile)
{
    QString path = writeFile("; keep me\r\n[A]\r\nk=1\r\n\r\n[B]\r\nz=9\r\n");
    TIniFile ini(path);
    ASSERT_TRUE(ini.WriteString("a", "K", "2"));
    ASSERT_TRUE(ini.WriteString("A", "new", "多行\r\n文本"));
    ASSERT_TRUE(ini.WriteString("C", "c", "3"));
    EXPECT_EQ(QString::fromLocal8Bit(readFile(path)).size() > 0, true);
    TIniFile again(path);
    EXPECT_EQ(again.ReadString("A", "k", ""), "2");
    EXPECT_EQ(again.ReadString("A", "new", ""), "多行文本");
    QByteArray bytes = readFile(path);
    EXPECT_TRUE(bytes.startsWith("; keep me\r\n[A]\r\nK=2\r\nnew="));
    EXPECT_TRUE(bytes.contains("\r\n\r\n[B]\r\nz=9\r\n\r\n[C]\r\nc=3\r\n"));
    ASSERT_TRUE(ini.DeleteKey("a", "k"));
    EXPECT_FALSE(ini.ValueExists("A", "k"));
    ASSERT_TRUE(ini.EraseSection("b"));
    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections.toQStringList(), QStringList({"A", "C"}));
}

namespace {
// Rewrites the file in place, as another program's editor might, and sets its modification
// time to `secondsAgo` before the first rewrite.
void rewriteInPlace(const QString &path, const QByteArray &bytes, int secondsAgo)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(bytes);
    f.resize(bytes.size());
    f.close();
    static const timespec first = [] {
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        return t;
    }();
    timespec t = first;
    t.tv_sec -= secondsAgo;
    const timespec times[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}
}  // namespace

// The lines of a file are kept between calls only while the file stays as it was: a write by
// another program of the same size under an older time, a file put in its place with the
// same size and time, a removed file and a change of the code page are all seen.
TEST(IniFile, EveryCallSeesWhatAnotherProgramWrote)
{
    // Kept at once, so that every step below reads through the kept lines.
    struct KeepAtOnce {
        KeepAtOnce() { TIniFile::setSettleTime(0); }
        ~KeepAtOnce() { TIniFile::setSettleTime(-1); }
    } keep;
    const QString path = writeFile("[A]\r\nk=1\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
    rewriteInPlace(path, "[A]\r\nk=2\r\n", 20);
    EXPECT_EQ(ini.ReadString("A", "k", ""), "2");
    EXPECT_EQ(TIniFile(path).ReadString("A", "k", ""), "2");
    rewriteInPlace(path, "[A]\r\nk=3\r\n", 10);
    EXPECT_EQ(ini.ReadString("A", "k", ""), "3");
    rewriteInPlace(path + ".new", "[A]\r\nk=4\r\n", 10);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(path + ".new", path));
    EXPECT_EQ(ini.ReadString("A", "k", ""), "4");
    // GBK 系统, read again under another code page.
    rewriteInPlace(path, "[A]\r\nk=\xcf\xb5\xcd\xb3\r\n", 30);
    EXPECT_EQ(ini.ReadString("A", "k", ""), "系统");
    const QByteArray was = qel::ansi::codePage();
    ASSERT_TRUE(qel::ansi::setCodePage("CP1252"));
    const QString western = ini.ReadString("A", "k", "");
    ASSERT_TRUE(qel::ansi::setCodePage(was));
    EXPECT_EQ(western, QString::fromLatin1("\xcf\xb5\xcd\xb3"));
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(ini.ReadString("A", "k", "gone"), "gone");
    // Our own writes are read back at once.
    ASSERT_TRUE(ini.WriteString("A", "k", "6"));
    EXPECT_EQ(ini.ReadString("A", "k", ""), "6");
}
