// The workstation parameters and the connector load list: keys read with their defaults
// and written whole, the print pairs, setting 48, printers, and the connector ticks on the
// test connector library.

#include "core/data/qel_data_set.h"
#include "core/session/qel_ini.h"
#include "framework/connector.h"
#include "modules/master/settings/connector_view.h"
#include "modules/master/settings/local_param.h"
#include "platform/vcl/ini_file.h"
#include "tests/core/sql/qstring_printer.h"
#include "tests/support/module_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTabWidget>

using namespace qel::master;
using qelinpatienttest::FakeConnectorLib;
using qelinpatienttest::ModuleWindowTest;

namespace
{

// Fixture for the workstation parameter window. Before each test it removes the user Connector key
// and erases the whole LocalParam section from the session's ini file, so every window opens on
// defaults.
class LocalParamTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ini = session->qelIni();
        ini->writeIni(QStringLiteral("user"), QStringLiteral("Connector"), QString(), true);
        ini->DelIniKey(QStringLiteral("user"), QStringLiteral("Connector"));
        TIniFile(ini->IniFileName()).EraseSection(QStringLiteral("LocalParam"));
    }
    // Clears any write check a test installed and releases the connector list instance, so the
    // next test builds that list from scratch.
    void TearDown() override
    {
        TIniFile::setWriteCheck(nullptr);
        TConnectorList::ReleaseInstance();
        ModuleWindowTest::TearDown();
    }
    // A failed init is only an EXPECT, so the window is still shown and returned.
    std::unique_ptr<TfParam> open()
    {
        auto w = std::make_unique<TfParam>();
        EXPECT_TRUE(w->initFm(0, QString(), TfParam::PrivilegeID));
        show(w.get());
        return w;
    }
    QString local(const QString &key) const
    {
        return TIniFile(ini->IniFileName())
            .ReadString(QStringLiteral("LocalParam"), key, QStringLiteral("<none>"));
    }
    // Clicks near the left edge, at half the box's height.
    static void click(QCheckBox *box)
    {
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
        settle();
    }
    TqelINI *ini = nullptr;
};

} // namespace

// All 53 keys show their defaults. A single Ctrl+S writes every key in LocalKeys order, together
// with one log row.
TEST_F(LocalParamTest, AMissingSectionOpensWithDefaultsAndASaveWritesAllKeys)
{
    auto w = open();
    ASSERT_EQ(LocalKeys().size(), 53);
    for (const TLocalKey &k : LocalKeys()) {
        SCOPED_TRACE(k.key.toStdString());
        EXPECT_EQ(w->KeyValue(k.key), k.def);
    }
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    settle();
    EXPECT_EQ(hintText(), QStringLiteral("保存成功"));
    TStringList written;
    TIniFile(ini->IniFileName()).ReadSection(QStringLiteral("LocalParam"), written);
    ASSERT_EQ(written.Count(), 53);
    for (int i = 0; i < 53; ++i) {
        EXPECT_EQ(written[i], LocalKeys()[i].key);
        EXPECT_EQ(local(LocalKeys()[i].key),
                  LocalKeys()[i].def.isEmpty() ? QStringLiteral("") : LocalKeys()[i].def);
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log where message = "
                                    "'修改系统参数设置成功'")),
              QStringLiteral("1"));
}

// With Param_48 "I:1", dispensing type 9 is offered, the zyDisDwh control is hidden and the label
// shows the dispensing store caption. With "I:0", none of that applies.
TEST_F(LocalParamTest, SettingFortyEightOffOffersAllTypesAndHidesTheHerbalDispensingStore)
{
    struct Case {
        const char *param;
        bool allTypes;
        const char *caption;
    } cases[] = {{"I:1", true, "配药默认仓库"}, {"I:0", false, "门诊西药默认："}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.param);
        GetAppPara()->m_ParamMap.setValue(QStringLiteral("Param_48"), QString::fromLatin1(c.param));
        auto w = open();
        auto *types = qobject_cast<QComboBox *>(w->Control(QStringLiteral("DispenType")));
        EXPECT_EQ(types->findData(QStringLiteral("9")) >= 0, c.allTypes);
        EXPECT_EQ(w->Control(QStringLiteral("zyDisDwh"))->isHidden(), c.allTypes);
        EXPECT_EQ(w->lblDispenDwh->text(), QString::fromUtf8(c.caption));
        if (c.allTypes) {
            types->setCurrentIndex(types->findData(QStringLiteral("9")));
            ASSERT_TRUE(w->act_SaveExecute());
            EXPECT_EQ(local(QStringLiteral("DispenType")), QStringLiteral("9"));
            // The hidden store control is saved anyway, with the value 1.
            EXPECT_EQ(local(QStringLiteral("zyDisDwh")), QStringLiteral("1")); // still written
        }
    }
}

TEST_F(LocalParamTest, UntickingPrintClearsAndDisablesItsPreview)
{
    auto w = open();
    auto box = [&w](const char *key) {
        return qobject_cast<QCheckBox *>(w->Control(QString::fromLatin1(key)));
    };
    // Moves to the second page, where the print and preview boxes are clicked.
    w->pc->setCurrentIndex(1);
    click(box("MZRegPrint"));
    EXPECT_FALSE(box("MZRegPrintPreview")->isEnabled());
    EXPECT_FALSE(box("MZRegPrintPreview")->isChecked());
    // The second charging format's print runs the first format's rule: its own preview stays.
    click(box("MZChargePrint2"));
    EXPECT_TRUE(box("MZChargePrintPreview2")->isEnabled());
    EXPECT_TRUE(box("MZChargePrintPreview2")->isChecked());
    ASSERT_TRUE(w->act_SaveExecute());
    EXPECT_EQ(local(QStringLiteral("MZRegPrint")), QStringLiteral("0"));
    EXPECT_EQ(local(QStringLiteral("MZRegPrintPreview")), QStringLiteral("0"));
    EXPECT_EQ(local(QStringLiteral("MZChargePrint2")), QStringLiteral("0"));
    EXPECT_EQ(local(QStringLiteral("MZChargePrintPreview2")), QStringLiteral("1"));

    // A stored unticked print opens with its preview disabled.
    w = open();
    EXPECT_FALSE(box("MZRegPrintPreview")->isEnabled());
    EXPECT_TRUE(box("MZChargePrintPreview")->isEnabled());
}

TEST_F(LocalParamTest, AnUninstalledPrinterStaysStored)
{
    // The key is written in lower case but read under MZRegPrintName. A printer name that the
    // window cannot list still survives a save unchanged.
    ini->writeIni(QStringLiteral("LocalParam"), QStringLiteral("mzregprintname"),
                  QStringLiteral("旧收费打印机"));
    auto w = open();
    EXPECT_EQ(w->KeyValue(QStringLiteral("MZRegPrintName")), QStringLiteral("旧收费打印机"));
    ASSERT_TRUE(w->act_SaveExecute());
    EXPECT_EQ(local(QStringLiteral("MZRegPrintName")), QStringLiteral("旧收费打印机"));
}

// SearchType is changed so the save has something new to write. The file bytes are kept for
// comparison afterwards.
TEST_F(LocalParamTest, AWriteFailingPartWayLeavesTheOldFileWhole)
{
    ini->writeIni(QStringLiteral("LocalParam"), QStringLiteral("SearchType"), QStringLiteral("2"));
    auto w = open();
    qobject_cast<QComboBox *>(w->Control(QStringLiteral("SearchType")))->setCurrentIndex(0);
    QFile f(ini->IniFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    // The disk fills up once the file would reach the inpatient dispensing printer.
    TIniFile::setWriteCheck([](const QString &, const QByteArray &bytes) {
        return !bytes.contains("ZYDispenPrintName");
    });
    // The write check rejects any content that contains ZYDispenPrintName. The save fails with a
    // hint, and the file on disk must equal the bytes kept before the save.
    EXPECT_FALSE(w->act_SaveExecute());
    EXPECT_EQ(hintText(), QStringLiteral("保存失败：本机配置文件不能写入"));
    TIniFile::setWriteCheck(nullptr);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

namespace
{

// Adds a loaded connector list to the parameter fixture. Its rows cover two modules and every kind
// of file entry the window must handle.
class ConnectorTest : public LocalParamTest
{
protected:
    void SetUp() override
    {
        LocalParamTest::SetUp();
        if (HasFatalFailure())
            return;
        // Rows of the connector list as the login read them: two of module 医保 (one with
        // the test library, one whose library is missing), and names that leave the folder.
        TConnectorList *list = TConnectorList::GetInstance();
        list->qelDataSet()->LoadRows(
            {QStringLiteral("id"), QStringLiteral("pname"), QStringLiteral("Name"),
             QStringLiteral("类型"), QStringLiteral("文件")},
            {{QStringLiteral("3"), QStringLiteral("医保接口"), QStringLiteral("测试医保"),
              QStringLiteral("2"), QStringLiteral("qelfakeconn.dll")},
             {QStringLiteral("5"), QStringLiteral("医保接口"), QStringLiteral("缺库医保"),
              QStringLiteral("1"), QStringLiteral("nosuchconn.dll")},
             {QStringLiteral("7"), QStringLiteral("读卡设备"), QStringLiteral("上级目录"),
              QStringLiteral("1"), QStringLiteral("..\\qelfakeconn.dll")},
             {QStringLiteral("8"), QStringLiteral("读卡设备"), QStringLiteral("绝对路径"),
              QStringLiteral("1"), QStringLiteral("/tmp/libqelfakeconn.so")},
             {QStringLiteral("9"), QStringLiteral("读卡设备"), QStringLiteral("无文件"),
              QStringLiteral("1"), QString()}});
    }
    std::unique_ptr<TfConnector> openList()
    {
        auto w = std::make_unique<TfConnector>();
        w->resize(760, 360);
        show(w.get());
        return w;
    }
    // Looks up a row by its id and returns -1 when no row has that id.
    int rowOf(TfConnector *w, const QString &id)
    {
        for (int r = w->SG->FixedRows(); r < w->SG->RowCount(); ++r)
            if (w->SG->GetValue(QStringLiteral("id"), QString(), r) == id)
                return r;
        return -1;
    }
    // Finds the named column's cell for the row with the given id and clicks its centre in
    // viewport coordinates, so the grid's own click handling runs.
    void clickCell(TfConnector *w, const char *field, const QString &id)
    {
        const QRect cell =
            w->SG->CellRect(w->SG->GetFieldCol(QString::fromUtf8(field)), rowOf(w, id));
        QTest::mouseClick(w->SG->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        settle();
    }
    QString storedList() const
    {
        return ini->readIni(QStringLiteral("user"), QStringLiteral("Connector"), QString(), true);
    }
};

} // namespace

// The saved text is "1_," followed by one ",id" for each ticked row. An old plain list such as
// "3,7" ticks those ids and is rewritten in the new form on save. Unticking 3 in "1_,,3,5" leaves
// "1_,,5".
TEST_F(ConnectorTest, TicksAreStoredAsIdsAndOldCodeListsAreRewritten)
{
    struct Case {
        const char *stored;
        QStringList ticks; // clicked
        const char *saved;
    } cases[] = {
        {"", {}, "1_,"},
        {"", {QStringLiteral("3"), QStringLiteral("5")}, "1_,,3,5"},
        {"3,7", {}, "1_,,3,7"}, // old code list, ticked by id
        {"1_,,3,5", {QStringLiteral("3")}, "1_,,5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.saved);
        ini->writeIni(QStringLiteral("user"), QStringLiteral("Connector"),
                      QString::fromLatin1(c.stored), true);
        auto w = openList();
        for (const QString &id : c.ticks)
            clickCell(w.get(), "加载", id);
        ASSERT_TRUE(w->act_SaveExecute());
        EXPECT_EQ(storedList(), QString::fromLatin1(c.saved));
    }
}

// Row 3's library exists. Row 5's library is missing, row 7's name leads out of the folder, and
// row 8's is an absolute path. Each of these three is marked on its file cell, and its settings
// click loads nothing, even though all three are ticked.
TEST_F(ConnectorTest, MissingAndOutsideLibrariesAreMarkedAndNeverLoaded)
{
    ini->writeIni(QStringLiteral("user"), QStringLiteral("Connector"), QStringLiteral("1_,,5,7,8"),
                  true);
    auto w = openList();
    const int fileCol = w->SG->GetFieldCol(QStringLiteral("文件"));
    QString hint;
    EXPECT_FALSE(w->SG->isErrorCell(fileCol, rowOf(w.get(), QStringLiteral("3")), hint));
    for (const char *id : {"5", "7", "8"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(w->SG->isErrorCell(fileCol, rowOf(w.get(), QString::fromLatin1(id)), hint));
        EXPECT_TRUE(hint.startsWith(QStringLiteral("接口文件【")));
        EXPECT_TRUE(hint.endsWith(QStringLiteral("】不存在")));
        clickCell(w.get(), "配置", QString::fromLatin1(id));
        EXPECT_FALSE(TConnectorList::GetInstance()->QelTestConn()->ISHndDLL(false));
    }
    // Rows of one module share a merged module cell.
    const int pcol = w->SG->GetFieldCol(QStringLiteral("PName"));
    TGridRect merged;
    ASSERT_TRUE(w->SG->GetMergeCell(pcol, rowOf(w.get(), QStringLiteral("5")), merged));
    EXPECT_EQ(merged.Top, rowOf(w.get(), QStringLiteral("3")));
    EXPECT_EQ(w->cbbType->count(), 2);
}

// Settings on an unticked row load nothing. After row 3 is ticked, the library loads and records a
// configuration call carrying the row's 类型 value, 2.
TEST_F(ConnectorTest, SettingsOpenOnlyForATickedRow)
{
    auto w = openList();
    TConnector *testConn = TConnectorList::GetInstance()->QelTestConn();
    clickCell(w.get(), "配置", QStringLiteral("3"));
    EXPECT_FALSE(testConn->ISHndDLL(false));
    clickCell(w.get(), "加载", QStringLiteral("3"));
    clickCell(w.get(), "配置", QStringLiteral("3"));
    ASSERT_TRUE(testConn->ISHndDLL(false));
    FakeConnectorLib fake;
    ASSERT_TRUE(fake.loaded());
    EXPECT_TRUE(QString::fromLatin1(fake.calls()).contains(QStringLiteral("configuration:2")));
}

// The old list "3,7" survives a save until the connector tab has been opened. After that,
// Connectors() exists and the save rewrites the list in the new form.
TEST_F(ConnectorTest, TheParametersWindowSavesTheListOnlyOnceItsTabWasOpened)
{
    ini->writeIni(QStringLiteral("user"), QStringLiteral("Connector"), QStringLiteral("3,7"), true);
    auto w = open();
    const int at = w->pc->indexOf(w->tsConnector);
    ASSERT_TRUE(w->pc->isTabVisible(at));
    ASSERT_TRUE(w->act_SaveExecute());
    EXPECT_EQ(storedList(), QStringLiteral("3,7"));
    w->pc->setCurrentIndex(at);
    ASSERT_NE(w->Connectors(), nullptr);
    ASSERT_TRUE(w->act_SaveExecute());
    EXPECT_EQ(storedList(), QStringLiteral("1_,,3,7"));

    // Without connector rows the tab is hidden.
    TConnectorList::GetInstance()->qelDataSet()->Clear(false);
    w = open();
    EXPECT_FALSE(w->pc->isTabVisible(w->pc->indexOf(w->tsConnector)));
}

TEST_F(ConnectorTest, TheModuleListFindsItsRowsAndARowWithoutFileSaysSo)
{
    auto w = openList();
    ASSERT_EQ(w->cbbType->count(), 2);
    // Picking a module moves the grid to that module's first row, which is id 7.
    w->cbbType->setCurrentIndex(w->cbbType->findText(QStringLiteral("读卡设备")));
    EXPECT_EQ(w->SG->Row(), rowOf(w.get(), QStringLiteral("7")));
    // Row 9 has no file. Ticking it and opening its settings shows a hint and loads no library.
    clickCell(w.get(), "加载", QStringLiteral("9"));
    clickCell(w.get(), "配置", QStringLiteral("9"));
    EXPECT_EQ(hintText(), QStringLiteral("没有找到相关文件"));
    EXPECT_FALSE(TConnectorList::GetInstance()->QelTestConn()->ISHndDLL(false));
}
