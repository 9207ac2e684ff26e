// The connector's data module: where its database comes from, its log and message box, the
// skin colour and the byte reader.
#include "connectors/imaging/pacs_dm.h"
#include "connectors/imaging/qel_log.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/sql/qel_ado.h"
#include "framework/control_ex.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/widgets/message_box.h"
#include "platform/vcl/widgets/qt_color.h"
#include "tests/connectors/imaging/imaging_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <stdexcept>

using imagingtest::writeBytes;

namespace
{
QString logText(TPacsDM &dm)
{
    const QString file = dm.Logger()->FileNameOf(NowQ().date());
    dm.FinishLog();
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? qel::ansi::decode(f.readAll()) : QString();
}

struct Boxes {
    Boxes()
    {
        SetMessageBoxAnswer([this](const QString &caption, const QString &text, int) {
            shown << caption + "|" + text;
            return IDOK;
        });
    }
    ~Boxes() { SetMessageBoxAnswer({}); }
    QStringList shown;
};
} // namespace

TEST(ConnectorDataModule, TheHostInterfaceIsUsedAndTheSettingsNeverRead)
{
    const QString dir = qeltest::tempDir();
    writeBytes(dir + "/QelConnectors.ini", "[server]\r\nip=db\r\ndata=his\r\nuser=u\r\n");
    qputenv(TPacsDM::PasswordEnv, "pw");
    TPacsDM dm(dir);
    int connects = 0;
    dm.OnConnect = [&connects](const QString &) { return ++connects, true; };
    QStringList ran;
    IobDatabase host;
    host.ExecSQL = [&ran](const QString &sql) { return ran << sql, sql != "bad"; };
    EXPECT_TRUE(dm.SetQelADO(&host));
    EXPECT_TRUE(dm.SetQelADO(nullptr)) << "the host's stays";
    EXPECT_EQ(connects, 0);
    EXPECT_EQ(dm.HostDatabase(), &host);

    Boxes boxes;
    EXPECT_TRUE(dm.ExecSQL("update t set a=1"));
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_FALSE(dm.ExecSQL("bad"));
    EXPECT_EQ(boxes.shown, QStringList{"接口提示|bad"}) << "a failure shows its SQL";
    EXPECT_EQ(ran, (QStringList{"update t set a=1", "bad"}));
    // Statements reach the log, and a failure's box, with their secrets masked.
    host.TransSQL = [&ran](const QStringList &sqls) { return ran << sqls, false; };
    const QString secret = "update t_user set password = 'geheim1' where id = 1";
    EXPECT_FALSE(dm.TransSQL({secret, "update t set a=2"}));
    EXPECT_EQ(ran.mid(2), (QStringList{secret, "update t set a=2"})) << "sent as written";
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_FALSE(boxes.shown[1].contains("geheim1"));
    const QString log = logText(dm);
    EXPECT_TRUE(log.contains("  Pacs:update t set a=1\r\n"));
    EXPECT_TRUE(log.contains("  Pacs:bad\r\n"));
    EXPECT_TRUE(log.contains("password = '***'")) << log.toStdString();
    EXPECT_FALSE(log.contains("geheim1"));
    qunsetenv(TPacsDM::PasswordEnv);
}

TEST(ConnectorDataModule, TheOwnConnectionNeedsSettingsAndAPrivatePassword)
{
    const QByteArray full = "[server]\r\nip=db.local\r\ndata=his\r\nuser=pacs\r\n";
    const struct {
        const char *name;
        QByteArray ini;
        const char *env;          // nullptr: unset
        const char *passwordFile; // nullptr: none
        QFile::Permissions mode;
        bool connects;
    } cases[] = {
        {"no settings file", "", "pw1", nullptr, {}, false},
        {"no user", "[server]\r\nip=db.local\r\ndata=his\r\n", "pw1", nullptr, {}, false},
        {"no password anywhere", full, nullptr, nullptr, {}, false},
        {"password from the environment", full, "pw1", nullptr, {}, true},
        {"private password file", full, nullptr, "pw1\n", QFile::ReadOwner | QFile::WriteOwner,
         true},
        {"password file others may read", full, nullptr, "pw1\n",
         QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther, false},
        {"a value that would end its part", "[server]\r\nip=db;Trusted=yes\r\ndata=his\r\nuser=u\r\n",
         "pw1", nullptr, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = qeltest::tempDir();
        if (!c.ini.isEmpty())
            writeBytes(dir + "/QelConnectors.ini", c.ini);
        if (c.passwordFile) {
            writeBytes(dir + "/QelConnectors.password", c.passwordFile);
            QFile::setPermissions(dir + "/QelConnectors.password", c.mode);
        }
        if (c.env)
            qputenv(TPacsDM::PasswordEnv, c.env);
        else
            qunsetenv(TPacsDM::PasswordEnv);
        TPacsDM dm(dir);
        QStringList tried;
        dm.OnConnect = [&tried](const QString &connStr) { return tried << connStr, true; };
        EXPECT_EQ(dm.SetQelADO(nullptr), c.connects);
        if (c.connects) {
            ASSERT_EQ(tried.size(), 1);
            EXPECT_EQ(tried.first(), "Provider=SQLOLEDB.1;User ID=pacs;Password=pw1;"
                                     "Initial Catalog=his;Data Source=db.local");
        } else {
            EXPECT_TRUE(tried.isEmpty());
        }
        const QString log = logText(dm);
        EXPECT_TRUE(log.contains("Pacs:本地数据库")) << "every outcome leaves a line";
        EXPECT_FALSE(log.contains("pw1")) << "the password is never logged";
    }
    qunsetenv(TPacsDM::PasswordEnv);
}

TEST(ConnectorDataModule, HexBytes)
{
    EXPECT_EQ(TPacsDM::HexToByte("7F"), 127);
    EXPECT_EQ(TPacsDM::HexToByte("00"), 0);
    EXPECT_EQ(TPacsDM::HexToByte("FF"), 255);
    for (const char *bad : {"7f", "F", "FFF", "G0", ""}) {
        try {
            TPacsDM::HexToByte(QString::fromLatin1(bad));
            ADD_FAILURE() << bad << " was taken";
        } catch (const std::invalid_argument &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromLatin1(bad) + " 不是有效果的字节");
        }
    }
}

TEST(ConnectorDataModule, SkinColourDressesTheLibrarysWindowsOnly)
{
    TPacsDM dm(qeltest::tempDir());
    QDialog host;
    host.setAutoFillBackground(true);
    host.setPalette(QPalette(Qt::green));
    host.show();
    QDialog own;
    dm.InitSkin("MainColor:clRed,SkinDataFile:/skins/Default.skin");
    EXPECT_EQ(dm.BackGroundColor(), clRed);
    dm.InitFormStyle(&own);
    EXPECT_EQ(QColor(own.grab().toImage().pixel(5, 5)), QColor(Qt::red));
    EXPECT_EQ(own.font().pixelSize(), 13);
    EXPECT_EQ(QColor(host.grab().toImage().pixel(5, 5)), QColor(Qt::green)) << "the host's untouched";
    dm.InitSkin("MainColor:紫色,SkinDataFile:x");
    EXPECT_EQ(dm.BackGroundColor(), clBtnFace);
}

TEST(ConnectorDataModule, MessagesGoToTheLogAndTheBox)
{
    imagingtest::FixedClock clock(QDateTime(QDate(2016, 5, 4), QTime(9, 30, 12, 345)));
    TPacsDM dm(qeltest::tempDir());
    Boxes boxes;
    dm.Log("只记日志");
    dm.Log("也要提示", true);
    EXPECT_EQ(boxes.shown, QStringList{"接口提示|也要提示"});
    EXPECT_EQ(logText(dm), "[Info] 2016-05-04 09:30:12.345  Pacs:只记日志\r\n"
                           "[Info] 2016-05-04 09:30:12.345  Pacs:也要提示\r\n");
    // A column text reaches a grid that holds dictionary entries; a grid without any gets
    // the default head, whatever the text.
    TkivInputGrid grid;
    EXPECT_FALSE(dm.LoadSGDict(&grid, "f:name,n:名称,w:80;f:code,w:60"));
    EXPECT_EQ(grid.GetDictCount(), 0);
    EXPECT_EQ(grid.GetFieldCol("name"), -1);
    QString result;
    TQelControlEx().SetSGDataDict(&grid, "f:id,w:40", result, true);
    ASSERT_EQ(grid.GetDictCount(), 1);
    EXPECT_TRUE(dm.LoadSGDict(&grid, "f:name,n:名称,w:80;f:code,w:60"));
    EXPECT_EQ(grid.GetDictCount(), 2);
    EXPECT_GE(grid.GetFieldCol("name"), 0);
    EXPECT_TRUE(dm.LoadSGDict(&grid, ""));
}
