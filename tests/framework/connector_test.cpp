#include "controls/grids/edits/combo_edit.h"
#include "core/data/qel_data_set.h"
#include "core/session/app_para.h"
#include "framework/connector.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/widgets/message_box.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace
{

const QString FakeStored = QStringLiteral("QelFakeConn.dll");

// The fake library's own controls, reached through the handle the connector holds.
struct FakeLib {
    void *handle = nullptr;
    explicit FakeLib()
    {
        const QByteArray path =
            QFile::encodeName(QDir(qel::path::ProgramDir()).filePath("libqelfakeconn.so"));
        handle = dlopen(path.constData(), RTLD_NOW);
        reset();
    }
    ~FakeLib()
    {
        if (handle)
            dlclose(handle);
    }
    void script(const char *text)
    {
        reinterpret_cast<void (*)(const char *)>(dlsym(handle, "FakeConnectorScript"))(text);
    }
    QString calls()
    {
        return QString::fromLocal8Bit(
            reinterpret_cast<const char *(*)()>(dlsym(handle, "FakeConnectorCalls"))());
    }
    void reset() { reinterpret_cast<void (*)()>(dlsym(handle, "FakeConnectorReset"))(); }
};

class ConnectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(fake.handle, nullptr) << dlerror();
        SetMessageBoxAnswer([this](const QString &, const QString &text, int) {
            boxes << text;
            return 1;
        });
    }
    void TearDown() override { SetMessageBoxAnswer(nullptr); }

    // A connector row of the list's data set.
    void addRow(TConnectorList &list, const QString &id, const QString &name,
                const QString &type, const QString &file, const QString &regFlag,
                const QString &bcCode = QString())
    {
        TQelDataSet &ds = *list.qelDataSet();
        if (ds.getFieldCount() == 0)
            for (const char *f : {"id", "名称", "类型", "文件", "regFlag", "bcCode", "bcId",
                                  "bcName"})
                ds.SetFieldName(QString::fromUtf8(f));
        ds.AddRow(QStringList{id, name, type, file, regFlag, bcCode,
                              bcCode.isEmpty() ? QString() : id,
                              bcCode.isEmpty() ? QString() : name + "病人"});
    }

    FakeLib fake;
    QStringList boxes;
};

TEST_F(ConnectorTest, UnloadedConnectorAnswersMinusTwo)
{
    TConnector c;
    EXPECT_EQ(c.Connectors(1, QStringLiteral("x")), -2);
    EXPECT_EQ(c.GetResult(), QString());
    EXPECT_EQ(c.QelsError(), QStringLiteral("DLL没初始化,无法加载"));
    EXPECT_FALSE(c.OpenDll(1));
    EXPECT_EQ(c.configuration(1), -1);
    EXPECT_FALSE(c.CloseDll());
}

TEST_F(ConnectorTest, OpensOnceAndSendsStoredFields)
{
    TConnector c;
    ASSERT_TRUE(c.LoadDll(FakeStored));
    ASSERT_TRUE(c.ISHndDLL(false));
    EXPECT_TRUE(c.OpenDll(1));
    EXPECT_TRUE(c.OpenDll(2));
    EXPECT_EQ(fake.calls(), QStringLiteral("SetQelADO\nSetApplication:MainColor:,SkinDataFile:\n"
                                           "openDll:1\nopenDll:2\n"));
    c.AddParam(QStringLiteral("CardNO"), QStringLiteral("12"));
    c.AddParam(QStringLiteral("Type"), QStringLiteral("1"));
    c.SetValue(QStringLiteral("名称"), QStringLiteral("not an input"));
    EXPECT_EQ(c.Connectors(5, QString()), 0);
    EXPECT_EQ(c.GetResult(), QStringLiteral("no:5,in:cardno:12, type:1, "));
    c.clearParam();
    EXPECT_EQ(c.ParamText(), QString());
    EXPECT_EQ(c.GetValue(QStringLiteral("名称")), QStringLiteral("not an input"));
    EXPECT_EQ(c.configuration(4), 0);
    EXPECT_TRUE(c.CloseDll());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ConnectorTest, InitialisesAgainWhileTheLibraryAnswersZero)
{
    fake.script("SetQelADO=0\nopenDll=0");
    TConnector c;
    ASSERT_TRUE(c.LoadDll(FakeStored));
    EXPECT_FALSE(c.OpenDll(1));
    EXPECT_FALSE(c.OpenDll(1));
    EXPECT_EQ(fake.calls().count(QStringLiteral("SetQelADO")), 2);
    fake.script("SetQelADO=-1");
    EXPECT_FALSE(c.OpenDll(1));
    EXPECT_FALSE(fake.calls().endsWith(QStringLiteral("openDll:1\n"))) << "opened uninitialised";
}

TEST_F(ConnectorTest, BuffersAreBounded)
{
    TConnector c;
    ASSERT_TRUE(c.LoadDll(FakeStored));
    fake.script("replyBytes=3000");
    EXPECT_EQ(c.Connectors(1, QStringLiteral("q")), 0);
    EXPECT_EQ(c.GetResult(), QString(2048, QLatin1Char('A')));

    fake.script("");
    fake.reset();
    // 2047 ANSI bytes fit with their zero byte; 2048 do not (a Chinese character is two).
    EXPECT_EQ(c.Connectors(1, QString(2047, QLatin1Char('x'))), 0);
    EXPECT_EQ(c.Connectors(1, QString(1023, QChar(0x4E2D)) + QStringLiteral("xx")), -2);
    EXPECT_TRUE(c.QelsError().contains(QStringLiteral("2048"))) << c.QelsError().toStdString();
    EXPECT_EQ(c.GetResult(), QString());
    EXPECT_EQ(fake.calls().count(QStringLiteral("Connectors:")), 1) << "refused input was sent";
}

TEST_F(ConnectorTest, LibraryErrorsAreStoredAndShown)
{
    TConnector c;
    ASSERT_TRUE(c.LoadDll(FakeStored));
    fake.script("throw=Connectors");
    EXPECT_EQ(c.Connectors(1, QStringLiteral("secret-pin")), -2);
    EXPECT_EQ(c.QelsError(), QStringLiteral("接口有问题:\rConnectors failed"));
    ASSERT_EQ(boxes.size(), 1);
    fake.script("throw=openDll");
    EXPECT_FALSE(c.OpenDll(1));
    EXPECT_EQ(boxes.size(), 2);
}

TEST_F(ConnectorTest, OnlyPlainNamesInTheProgramFolderLoad)
{
    const QString dir = qel::path::ProgramDir();
    EXPECT_EQ(ConnectorLibraryPath(dir, FakeStored), QDir(dir).filePath("libqelfakeconn.so"));
    for (const char *bad : {"..\\qelfakeconn.dll", "../libqelfakeconn.so", "sub\\x.dll",
                            "C:\\x.dll", "/usr/lib/libz.so", ""})
        EXPECT_EQ(ConnectorLibraryPath(dir, QString::fromUtf8(bad)), QString()) << bad;

    TConnector c;
    EXPECT_FALSE(c.LoadDll(QStringLiteral("..\\qelfakeconn.dll")));
    EXPECT_EQ(c.QelsError(),
              QStringLiteral("找不到文件【..\\qelfakeconn.dll】,接口无法初始化"));
    EXPECT_FALSE(c.LoadDll(QStringLiteral("/usr/lib/x86_64-linux-gnu/libz.so.1")));
    EXPECT_FALSE(c.ISHndDLL(false));

    TConnectorList list;
    addRow(list, "12", "测试", "11", "..\\qelfakeconn.dll", "0");
    EXPECT_FALSE(list.LoadDll(QStringLiteral("..\\qelfakeconn.dll")));
    EXPECT_EQ(list.QelTestConn()->QelsError().left(8), QStringLiteral("找不到接口文件【"));
    EXPECT_EQ(list.GetItem(QStringLiteral("..\\qelfakeconn.dll")), nullptr);
}

TEST_F(ConnectorTest, ListFindsConnectorsByRow)
{
    TConnectorList list;
    addRow(list, "12", "测试医保", "11", "qelfakeconn.dll", "1", "03");
    addRow(list, "13", "读卡", "20", "qelidcard.dll", "2");
    addRow(list, "14", "未载入", "10", "qelother.dll", "1");
    list.qelDataSet()->first();
    ASSERT_TRUE(list.LoadDll(FakeStored));
    EXPECT_TRUE(list.LoadDll(QStringLiteral("qelfakeconn.DLL")));
    EXPECT_EQ(fake.calls(), QString()) << "loading calls nothing";

    struct Case {
        const char *id;
        int result;
        bool found;
    };
    for (const Case &k : {Case{"12", 0, true}, Case{"13", 2, false}, Case{"14", 1, false},
                          Case{"99", 1, false}}) {
        int result = -1;
        TConnector *c = list.GetConnector(QString::fromUtf8(k.id), result);
        EXPECT_EQ(result, k.result) << k.id;
        EXPECT_EQ(c != nullptr, k.found) << k.id;
    }
    int result = -1;
    TConnector *c = list.GetConnector(QStringLiteral("12"), result);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetValue(QStringLiteral("名称")), QStringLiteral("测试医保"));
    EXPECT_EQ(c->QelDB(), list.QelDB());

    QString name;
    EXPECT_EQ(list.GetPayTypeID(QStringLiteral("03"), name), QStringLiteral("12"));
    EXPECT_EQ(name, QStringLiteral("测试医保病人"));
    EXPECT_EQ(list.GetPayTypeID(QStringLiteral("04"), name), QString());
    EXPECT_EQ(name, QString());
    EXPECT_EQ(list.GetConnectorCount(), 3);
}

TEST_F(ConnectorTest, ComboListsPaymentTypesOnly)
{
    TConnectorList list;
    addRow(list, "12", "医保", "11", "a.dll", "1");
    addRow(list, "13", "读卡", "9", "b.dll", "1");
    addRow(list, "14", "发票", "x", "c.dll", "1");
    addRow(list, "15", "未启用", "20", "d.dll", "0");
    addRow(list, "", "无编号", "30", "e.dll", "2");
    struct Case {
        bool bSID, bregFlag;
        QStringList lines;
    };
    const Case cases[] = {
        {false, false, {"医保=11", "未启用=20", "无编号=30"}},
        {true, false, {"医保=12", "未启用=15"}},
        {false, true, {"医保=11", "无编号=30"}},
    };
    for (const Case &k : cases) {
        TStringList values;
        list.CbbValues(values, k.bSID, k.bregFlag);
        EXPECT_EQ(values.Text().split("\r\n", Qt::SkipEmptyParts), k.lines);
    }
    TkivComboEdit cbb;
    list.SetCbbValues(&cbb, true, true);
    EXPECT_EQ(cbb.QelValueList().Count(), 1);
    EXPECT_EQ(cbb.QelValueList().Strings(0), QStringLiteral("医保=12"));
}

TEST_F(ConnectorTest, OneListPerProcessThroughTheHostContext)
{
    TAppPara para(qeltest::tempDir(), false);
    SetAppPara(&para);
    TConnectorList *list = TConnectorList::GetInstance();
    EXPECT_EQ(TConnectorList::GetInstance(), list);
    EXPECT_EQ(para.m_ParamMap.getPointer(QStringLiteral("obj_ConnectorList")), list);
    TConnectorList::ReleaseInstance();
    EXPECT_EQ(para.m_ParamMap.getPointer(QStringLiteral("obj_ConnectorList")), nullptr);

    auto *own = new TConnectorList();
    EXPECT_TRUE(TConnectorList::SetInstance(own));
    EXPECT_FALSE(TConnectorList::SetInstance(own));
    EXPECT_EQ(TConnectorList::GetInstance(), own);
    TConnectorList::ReleaseInstance();
    SetAppPara(nullptr);
}

} // namespace
