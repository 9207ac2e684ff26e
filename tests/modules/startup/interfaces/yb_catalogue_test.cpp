// The interface catalogue windows on the stand-in server with the demo interface (connector
// 1350001, type 10, on the test connector library): the mapping window's tabs, save and
// maintenance runs, the launcher's calls, and the catalogue window's checks.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "core/data/qel_data_set.h"
#include "core/session/qel_ini.h"
#include "framework/connector.h"
#include "framework/tcp_client_ex.h"
#include "modules/startup/interfaces/yb_contents.h"
#include "modules/startup/interfaces/yb_contrast.h"
#include "modules/startup/interfaces/yb_launcher.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/message_box.h"
#include "tests/modules/startup/admin/admin_fixture.h"
#include "tests/support/test_support.h"

#include <QTest>

using namespace qel::startup;

namespace
{
// Tests of the windows that map hospital rows to interface catalogue rows (TfContrast), edit the
// catalogue itself (TfmybContents) and run an interface call (Tfmybitype). YbTest resets the demo
// rows in the database, reloads the connector list from the ini setting, and creates the connector
// library double that records calls and answers from a script. ContrastTest and ContentsTest add
// an open() that builds, shows and points their window at the demo interface, and must run before
// a test touches view. Tests drive the grids with clicks and keys, then check the hint, the
// message boxes, the SQL in sent and the rows read back through scalar and column.
const QString kYbConnector = QStringLiteral("1350001");

// Base fixture for every test here: it owns the connector library double and keeps the connector
// list singleton tied to this test's session.
class YbTest : public qelstartuptest::AdminWindowTest
{
protected:
    // Runs the base setup first, because the session, client and database helpers used below come
    // from it.
    void SetUp() override
    {
        AdminWindowTest::SetUp();
        // Stops when the base setup failed, so no statement runs against a database the base
        // fixture could not prepare.
        if (HasFatalFailure())
            return;
        // SetUp only deletes and re-enables rows: it keeps site row 1350201, demo catalogue rows
        // 1350001 to 1350006 and code rows 1350101 to 1350110, and empties the list-site table. A
        // test that deletes one of the kept rows must insert it again itself.
        execAll({"delete from t_yb_site where id <> 1350201", "delete from T_yb_list_site",
                 "delete from t_yb where id not between 1350001 and 1350006",
                 "update t_yb set state = 0 where id between 1350001 and 1350006",
                 "delete from t_yb_codedict where id not between 1350101 and 1350110"});
        // Loads only the connectors whose numbers the ini setting names, so the demo connector
        // 1350001 is loaded on this workstation.
        loadConnectors(QStringLiteral("135"));
        // Created after the connector list is loaded, so each test starts with a fresh call log
        // and script.
        fake = std::make_unique<qelinpatienttest::FakeConnectorLib>();
    }
    // Reverses SetUp: the library double first, then the connector list singleton, then the base
    // fixture.
    void TearDown() override
    {
        // Guards against a SetUp that ended before fake was created, and against a double without
        // a reset hook.
        if (fake && fake->reset)
            fake->reset();
        fake.reset();
        // Releases the singleton so the next test's loadConnectors builds its list from scratch.
        TConnectorList::ReleaseInstance();
        AdminWindowTest::TearDown();
    }
    // The connector list as the login loads it, with the connectors of these numbers loaded.
    void loadConnectors(const QString &enabled)
    {
        // Drops any cached list first, so LoadDBConnector rebuilds it from the ini value written
        // next.
        TConnectorList::ReleaseInstance();
        session->qelIni()->writeIni(QStringLiteral("user"), QStringLiteral("Connector"), enabled,
                                    true);
        // The loader runs over this fixture's client, so it reads the same database that SetUp
        // just reset.
        TTCPClientEx ex;
        ex.setTCPClient(client.get());
        QString loaded;
        ASSERT_TRUE(ex.LoadDBConnector(loaded));
    }
    // An app-detail row of the session's cache, as if the login had loaded it.
    void addTemplate(const QString &id, const QString &appCode, const QString &code,
                     const QString &name, const QString &contentOf)
    {
        // The new row copies the content of row contentOf, so a template can be added under a new
        // id, app code and name without writing its content out.
        TQelDataSet *ds = session->appDetailDs();
        // GetRowByValue gives a negative row when no row holds that id, which the assertion
        // reports with the missing id.
        const int from = ds->GetRowByValue(QStringLiteral("id"), contentOf);
        ASSERT_GE(from, 0) << contentOf.toStdString();
        const QString content = ds->getValueByName(QStringLiteral("content"), QString(), from);
        // AddRow with an empty list makes a blank row, and each field is then set by name on the
        // index it returns.
        const qint64 row = ds->AddRow(QStringList());
        ds->setValueByName(QStringLiteral("id"), id, false, int(row));
        ds->setValueByName(QStringLiteral("appCode"), appCode, false, int(row));
        ds->setValueByName(QStringLiteral("code"), code, false, int(row));
        ds->setValueByName(QStringLiteral("name"), name, false, int(row));
        ds->setValueByName(QStringLiteral("content"), content, false, int(row));
    }
    // Removes a cached template row by id, so a window reading the cache afterwards finds no such
    // template.
    void dropTemplate(const QString &id)
    {
        TQelDataSet *ds = session->appDetailDs();
        const int row = ds->GetRowByValue(QStringLiteral("id"), id);
        ASSERT_GE(row, 0) << id.toStdString();
        ds->DeleteRow(row);
    }
    // Counts statements in sent, the SQL log the fixture keeps, that begin with prefix once
    // leading spaces are trimmed.
    int sentStarting(const QString &prefix) const
    {
        int n = 0;
        // Each match adds the bool as 1; for example "  update t_yb set pinyin" counts for both
        // "update t_yb set" and "update".
        for (const QString &s : sent)
            n += s.trimmed().startsWith(prefix);
        return n;
    }

    // Owned by the fixture and null until SetUp creates it.
    std::unique_ptr<qelinpatienttest::FakeConnectorLib> fake;
};

// Fixture for the mapping window, where SGTo holds the hospital rows and SGFrom the interface
// catalogue rows.
class ContrastTest : public YbTest
{
protected:
    void SetUp() override
    {
        YbTest::SetUp();
        if (HasFatalFailure())
            return;
    }
    // Builds the mapping window; a fatal assertion in here returns from open() only, not from the
    // calling test.
    void open()
    {
        view = std::make_unique<TfContrast>();
        ASSERT_TRUE(view->initFm(0, QString(), int(TfContrast::kPrivilegeID)));
        show(view.get());
        // The mapping window picks its interface by connector number, unlike ContentsTest::open,
        // which picks by type code.
        view->cbbesflag->setQelValue(kYbConnector);
        settle();
        // The demo connector is of type 10, so after settle the window must report 10 as its
        // current type.
        ASSERT_EQ(view->OldSflag(), QStringLiteral("10"));
    }
    // Marks the hospital grid unmodified before the window is destroyed, so rows a test left
    // mapped but unsaved count as clean when it goes.
    void TearDown() override
    {
        if (view)
            view->SGTo->setQelModified(false);
        view.reset();
        YbTest::TearDown();
    }
    // The hospital row showing this code, -1 when none.
    int toRow(const QString &code) const
    {
        return view->SGTo->GetRowByValue(QStringLiteral("code"), code);
    }
    // Like toRow, but on the catalogue grid: the row showing this code, or -1 when none.
    int fromRow(const QString &code) const
    {
        return view->SGFrom->GetRowByValue(QStringLiteral("code"), code);
    }
    // A double-click on a catalogue row while the hospital row is current.
    void mapByDoubleClick(int to, int from)
    {
        // Clicking the hospital row first makes it the current row, which is the row the
        // double-click then maps.
        clickRow(view->SGTo, to);
        clickRow(view->SGFrom, from);
        // FixedCols() is the first column past the fixed ones, so the double-click lands on a data
        // cell of row from.
        const QRect cell = view->SGFrom->CellRect(view->SGFrom->FixedCols(), from);
        QTest::mouseDClick(view->SGFrom->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        // settle lets the queued handlers of the double-click finish before the caller reads the
        // grids.
        settle();
    }
    // Null until open() runs; TearDown checks it before using it.
    std::unique_ptr<TfContrast> view;
};

// An empty connector list holds no interface of type 10 or above, so each of the three windows
// refuses in initFm and shows one box, giving three identical boxes.
TEST_F(YbTest, NoInterfaceRefusesAllThreeWindows)
{
    TConnectorList::ReleaseInstance(); // an empty list: no connector of type 10 or above
    TfContrast contrast;
    EXPECT_FALSE(contrast.initFm(0, QString(), int(TfContrast::kPrivilegeID)));
    TfmybContents contents;
    EXPECT_FALSE(contents.initFm(0, QString(), int(TfmybContents::kPrivilegeID)));
    Tfmybitype launcher;
    EXPECT_FALSE(launcher.initFm(0, QString(), 81102000));
    EXPECT_EQ(boxes, QStringList(3, QStringLiteral("未找到相关接口")));
}

// With no tabs configured for type 10, the window shows the generic tabs, and the third tab's
// table is the code dictionary.
TEST_F(ContrastTest, GenericTabsUnlessTheInterfaceHasItsOwnWithTheGenericCatalogue)
{
    open();
    EXPECT_EQ(view->TC->Tabs(), (QStringList{QStringLiteral("药品"), QStringLiteral("项目"),
                                             QStringLiteral("科室")}));
    EXPECT_EQ(view->TabEntries().Names(2), QStringLiteral("t_yb_codedict"));
    EXPECT_TRUE(view->cbbefeeclass->isVisibleTo(view.get()));
    EXPECT_GE(fromRow(QStringLiteral("YB135002")), 1);

    // Tabs of the interface's own type win; its catalogue template is missing, so the generic
    // one serves it.
    addTemplate(QStringLiteral("t_yb_10_drugdict"), QStringLiteral("t_yb_10"),
                QStringLiteral("drugdict"), QStringLiteral("药品(10)"),
                QStringLiteral("t_yb_drugdict"));
    // ChooseInterface rebuilds the tabs from the session cache, so the template added above takes
    // effect without reopening.
    view->ChooseInterface();
    settle();
    EXPECT_EQ(view->TC->Tabs(), QStringList{QStringLiteral("药品(10)")});
    EXPECT_TRUE(view->cbbefeeclass->isVisibleTo(view.get()));
    EXPECT_GE(toRow(QStringLiteral("D002")), 1);
    EXPECT_GE(fromRow(QStringLiteral("YB135002")), 1);
    EXPECT_TRUE(sessionErrors.isEmpty());
}

// Maps D002 to YB135002, then checks that the save copies the catalogue row's fields into
// t_yb_site under the hospital row's id and type 10.
TEST_F(ContrastTest, ADoubleClickMapsAndSavingCopiesTheCatalogueRow)
{
    open();
    const int to = toRow(QStringLiteral("D002"));
    const int from = fromRow(QStringLiteral("YB135002"));
    ASSERT_GE(to, 1);
    ASSERT_GE(from, 1);
    mapByDoubleClick(to, from);
    EXPECT_EQ(view->SGTo->GetValue(QStringLiteral("interfacecode"), QString(), to),
              QStringLiteral("YB135002"));
    EXPECT_EQ(view->SGTo->GetValue(QStringLiteral("interfaceid"), QString(), to),
              QStringLiteral("1350002"));
    // Only modified rows are written, so the row must be flagged before the save.
    ASSERT_TRUE(view->SGTo->GetModified(to));
    // The next row is current and its name is the catalogue's search.
    ASSERT_LT(to + 1, view->SGTo->GetUseRowCount());
    // After a mapping the current row moves down one and its name goes into the catalogue search,
    // ready for the next mapping; the assertion above makes sure that row exists.
    EXPECT_EQ(view->SGTo->Row(), to + 1);
    EXPECT_EQ(view->btnFromSearch->text(),
              view->SGTo->GetValue(QStringLiteral("name"), QString(), to + 1));
    const QString hisid = view->SGTo->GetValue(QStringLiteral("id"), QString(), to);

    sent.clear();
    // The hint must read as a successful save, and the saved row is then read back whole as code,
    // name, spec, type and type name.
    ASSERT_TRUE(view->act_SaveExecute());
    EXPECT_EQ(hintText(), QStringLiteral("保存成功！"));
    EXPECT_EQ(column(QStringLiteral("select code + '|' + name + '|' + spec + '|' + "
                                    "histype + '|' + invoicetypename from t_yb_site where "
                                    "hisid = '") +
                     hisid + QStringLiteral("' and sflag = '10'")),
              QStringLiteral("YB135002|布洛芬缓释胶囊|0.3g*20|1|药品"));
    // Saved rows are clean: a second save has nothing to write.
    EXPECT_FALSE(view->act_SaveExecute());
    // The save just made cleared the modified flags, so this save finds nothing and says so.
    EXPECT_EQ(hintText(), QStringLiteral("无新对应数据，不需要保存！"));
}

// A double-click on the hospital grid, not the catalogue grid, searches the catalogue by the
// hospital row's name.
TEST_F(ContrastTest, ADoubleClickOnAHospitalRowSearchesTheCatalogueByItsName)
{
    open();
    const int to = toRow(QStringLiteral("D003"));
    ASSERT_GE(to, 1);
    clickRow(view->SGTo, to);
    const QRect cell = view->SGTo->CellRect(view->SGTo->FixedCols(), to);
    QTest::mouseDClick(view->SGTo->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    settle();
    EXPECT_EQ(view->btnFromSearch->text(), QStringLiteral("头孢克肟片"));
    EXPECT_EQ(view->cbbeSearchfrom->QelValue(), QStringLiteral("1"));
    // Two used rows: the header row and the single match, YB135003, in row 1.
    EXPECT_EQ(view->SGFrom->GetUseRowCount(), 2);
    EXPECT_EQ(view->SGFrom->GetValue(QStringLiteral("code"), QString(), 1),
              QStringLiteral("YB135003"));
}

// Site row 1350201 is pointed at D001 first, so D001 shows as already mapped to YB135001.
TEST_F(ContrastTest, ACatalogueIdMatchingNoRowDropsTheOldMappingAndWritesNone)
{
    exec(QStringLiteral("update t_yb_site set hisid = (select cast(id as varchar(20)) from "
                        "t_bas_drug_dict where code = 'D001') where id = 1350201"));
    open();
    view->cbbeshow->setQelValue(QStringLiteral("2")); // 全部
    settle();
    const int to = toRow(QStringLiteral("D001"));
    ASSERT_GE(to, 1);
    const QString hisid = view->SGTo->GetValue(QStringLiteral("id"), QString(), to);
    ASSERT_EQ(view->SGTo->GetValue(QStringLiteral("interfacecode"), QString(), to),
              QStringLiteral("YB135001"));
    // Neither value matches a catalogue id: the first is an id no row holds, the second is text
    // with SQL in it. For both, the save still succeeds and leaves no t_yb_site row for this
    // hospital id.
    for (const char *bad : {"9999999", "1 or 1=1"}) {
        view->SGTo->SetValue(QStringLiteral("interfaceid"), QLatin1String(bad), to);
        view->SGTo->SetValue(QStringLiteral("interfacecode"), QStringLiteral("X"), to);
        view->SGTo->SetValue(QStringLiteral("interfacename"), QStringLiteral("无"), to);
        view->SGTo->SetModified(true, to);
        ASSERT_TRUE(view->act_SaveExecute()) << bad;
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_yb_site where hisid = '") + hisid +
                         QLatin1Char('\'')),
                  QStringLiteral("0"))
            << bad;
    }
    // Puts back row 1350201, which the saves above removed and which SetUp keeps but never
    // recreates.
    exec(QStringLiteral("insert into t_yb_site(id, hisid, sflag, histype, code, name) values "
                        "(1350201, 'x', '10', '1', 'YB135001', '阿莫西林胶囊')"));
}

// Drops the invoice type template from the cache, then checks that the mapping is still saved and
// the hint, after its success text, names the missing template.
TEST_F(ContrastTest, AMissingTypeTemplateStillReportsTheSavedMappingWithItsOwnHint)
{
    open();
    dropTemplate(QStringLiteral("yb_invoicetype"));
    const int to = toRow(QStringLiteral("D003"));
    const int from = fromRow(QStringLiteral("YB135003"));
    ASSERT_GE(to, 1);
    ASSERT_GE(from, 1);
    mapByDoubleClick(to, from);
    const QString hisid = view->SGTo->GetValue(QStringLiteral("id"), QString(), to);
    ASSERT_TRUE(view->act_SaveExecute());
    EXPECT_TRUE(hintText().startsWith(QStringLiteral("保存成功！"))) << hintText().toStdString();
    EXPECT_TRUE(hintText().contains(QStringLiteral("yb_invoicetype"))) << hintText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select code from t_yb_site where hisid = '") + hisid +
                     QLatin1Char('\'')),
              QStringLiteral("YB135003"));
    EXPECT_TRUE(sessionErrors.isEmpty());
}

// Inserts 25000 type-10 rows, 1000 per statement, since one VALUES list on SQL Server holds at
// most 1000 rows. With blocks of 10000 this needs three updates: 10000, 10000 and 5000.
TEST_F(ContrastTest, PinyinRunsInBlocksOfTenThousandAndACountOfZeroRunsNothing)
{
    for (int from = 1; from <= 25000; from += 1000) {
        QStringList values;
        for (int i = from; i < from + 1000; ++i)
            values << QStringLiteral("('10', 'PY%1', '阿莫西林')").arg(i);
        ASSERT_TRUE(exec(QStringLiteral("insert into t_yb(sflag, code, name) values ") +
                         values.join(QLatin1Char(','))));
    }
    open();
    sent.clear();
    // The return value is the number of blocks run, and each block is one update statement on
    // t_yb.
    EXPECT_EQ(view->MaintainPinyin(), 3);
    EXPECT_EQ(sentStarting(QStringLiteral("update t_yb set")), 3);
    EXPECT_EQ(sentStarting(QStringLiteral("update t_yb_codedict")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_yb where wb is null")),
              QStringLiteral("0"));
    // The stored initials must equal what the database function gives for the same name.
    EXPECT_EQ(scalar(QStringLiteral("select pinyin from t_yb where code = 'PY25000'")),
              scalar(QStringLiteral("select dbo.f_getPinyin('阿莫西林', 0)")));
    EXPECT_TRUE(hintText().endsWith(QStringLiteral("操作成功！"))) << hintText().toStdString();

    sent.clear();
    // Clears the hint, so the check below sees the hint of the second run and not the one left
    // from the first.
    dm->ShowHint(QString(), 0, 0);
    // Every row now has its initials, so there is nothing left to count and no update is sent.
    EXPECT_EQ(view->MaintainPinyin(), 0);
    EXPECT_EQ(sentStarting(QStringLiteral("update")), 0);
    EXPECT_TRUE(hintText().endsWith(QStringLiteral("操作成功！"))) << hintText().toStdString();
}

// The launcher lists only connectors loaded on this workstation, and it signs in before it makes
// its own call.
TEST_F(YbTest, TheLauncherListsLoadedInterfacesAndSignsInBeforeItsCall)
{
    ASSERT_TRUE(fake->loaded());
    // Empties the call log and script left by loading, so only this call's entries are recorded.
    fake->reset();
    fake->script("Connectors=1");
    Tfmybitype view;
    // The type-11 connectors of the demo are not loaded on this workstation.
    ASSERT_EQ(view.cbbesflag->count(), 1);
    EXPECT_EQ(view.cbbesflag->QelValue(), kYbConnector);
    ASSERT_TRUE(view.initFm(0, QString(), 81102000));
    EXPECT_EQ(view.windowTitle(), QStringLiteral("目录上传"));
    // The call log is ANSI-encoded text, one call per line; only the open and connector lines are
    // kept. A full run is the library open, the sign-in with the operator's id, code and name,
    // then the window's own call.
    EXPECT_EQ(view.act_SaveExecute(), 1);
    QStringList calls;
    for (const QString &line : qel::ansi::decode(QByteArray(fake->calls())).split(u'\n'))
        if (line.startsWith(QStringLiteral("Connectors:")) || line.startsWith(u'o'))
            calls << line;
    ASSERT_EQ(calls.size(), 3) << calls.join(u'|').toStdString();
    EXPECT_EQ(calls[0], QStringLiteral("openDll:10"));
    EXPECT_EQ(calls[1].toStdString(),
              (QStringLiteral("Connectors:1000:loginid:") + session->m_opterID +
               QStringLiteral(", logincode:") + session->m_opterCode +
               QStringLiteral(", loginname:") + session->m_opterName + QStringLiteral(", "))
                  .toStdString());
    EXPECT_EQ(calls[2], QStringLiteral("Connectors:3001:"));

    // A failed sign-in makes no further call.
    fake->reset();
    // With the sign-in answering 0, the run stops after the sign-in and returns 0.
    fake->script("Connectors=0");
    EXPECT_EQ(view.act_SaveExecute(), 0);
    EXPECT_FALSE(
        qel::ansi::decode(QByteArray(fake->calls())).contains(QStringLiteral("Connectors:3001")));
    // A second launcher with another privilege value refuses in initFm.
    Tfmybitype other;
    EXPECT_FALSE(other.initFm(0, QString(), 81105000));
}

// Fixture for the catalogue window, which edits t_yb and the code dictionary of one interface
// type.
class ContentsTest : public YbTest
{
protected:
    // Picks the interface by its type code, 10, and checks that the first tab edits t_yb.
    void open()
    {
        view = std::make_unique<TfmybContents>();
        ASSERT_TRUE(view->initFm(0, QString(), int(TfmybContents::kPrivilegeID)));
        show(view.get());
        view->cbbesflag->setQelValue(QStringLiteral("10"));
        settle();
        ASSERT_EQ(view->Sflag(), QStringLiteral("10"));
        ASSERT_EQ(view->TabTable(), QStringLiteral("t_yb"));
    }
    // Clears the grid's modified state before destruction, as in ContrastTest::TearDown.
    void TearDown() override
    {
        if (view)
            view->SG->setQelModified(false);
        view.reset();
        YbTest::TearDown();
    }
    // Counts t_yb rows straight from the database, so a save that is refused can be seen to write
    // nothing.
    int rows() { return scalar(QStringLiteral("select count(*) from t_yb")).toInt(); }
    std::unique_ptr<TfmybContents> view;
};

// A new row lacking its class is refused: the save returns false, the class name cell is marked
// with the same hint and t_yb keeps its row count.
TEST_F(ContentsTest, ANewItemWithoutClassIsMarkedAndWritesNothing)
{
    open();
    EXPECT_GE(view->SG->GetRowByValue(QStringLiteral("code"), QStringLiteral("YB135004")), 1);
    const int before = rows();
    view->act_AddExecute();
    const int row = view->EditRow();
    ASSERT_GE(row, 1);
    view->SG->SetValue(QStringLiteral("code"), QStringLiteral("YB135099"), row);
    view->SG->SetValue(QStringLiteral("name"), QStringLiteral("阿莫西林"), row);
    view->SG->SetValue(QStringLiteral("servicenetcode"), QStringLiteral("1"), row);
    sent.clear();
    EXPECT_FALSE(view->act_SaveExecute());
    EXPECT_EQ(hintText(), QStringLiteral("目录大类不能为空"));
    QString hint;
    EXPECT_TRUE(
        view->SG->isErrorCell(view->SG->GetFieldCol(QStringLiteral("typename")), row, hint));
    EXPECT_EQ(hint, QStringLiteral("目录大类不能为空"));
    EXPECT_EQ(rows(), before);

    // With its class the row goes in with its initials.
    view->SG->SetValue(QStringLiteral("type"), QStringLiteral("1"), row);
    // With the class set the save goes through, storing type 10 and initials computed by the
    // database function.
    ASSERT_TRUE(view->act_SaveExecute());
    EXPECT_EQ(hintText(), QStringLiteral("保存成功！"));
    EXPECT_EQ(rows(), before + 1);
    EXPECT_EQ(scalar(QStringLiteral("select type + '|' + sflag + '|' + name + '|' + "
                                    "isnull(pinyin, '') from t_yb where code = 'YB135099'")),
              QStringLiteral("1|10|阿莫西林|") +
                  scalar(QStringLiteral("select dbo.f_getPinyin('阿莫西林', 0)")));
    // A successful save leaves no row in edit.
    EXPECT_EQ(view->EditRow(), -1);
    // Removes the added row, which SetUp would otherwise leave in place, as it only deletes rows
    // with other ids.
    exec(QStringLiteral("delete from t_yb where code = 'YB135099'"));
}

// Only the button text is set, not its value, so no class counts as chosen: the window refuses
// with a hint, sends no delete, shows no box, and the three type-0 rows remain.
TEST_F(ContentsTest, DeletingAClassNeedsAChosenClass)
{
    open();
    view->btneclass->setText(QStringLiteral("药品"));
    sent.clear();
    view->DeleteClass();
    EXPECT_EQ(hintText(), QStringLiteral("分类为【药品】不能删除!"));
    EXPECT_EQ(sentStarting(QStringLiteral("delete")), 0);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_yb where type = '0' and sflag = '10'")),
              QStringLiteral("3"));
}

// Disabling YB135005 sets state 1 and hides the row from the grid, which shows enabled rows here.
TEST_F(ContentsTest, DisablingTwiceLeavesTheRowStoppedAndEnablingBringsItBack)
{
    open();
    int row = view->SG->GetRowByValue(QStringLiteral("code"), QStringLiteral("YB135005"));
    ASSERT_GE(row, 1);
    clickRow(view->SG, row);
    view->SetState(1);
    EXPECT_EQ(hintText(), QStringLiteral("停用成功！"));
    EXPECT_EQ(scalar(QStringLiteral("select state from t_yb where id = 1350005")),
              QStringLiteral("1"));
    EXPECT_LT(view->SG->GetRowByValue(QStringLiteral("code"), QStringLiteral("YB135005")), 1);
    // Switching the state filter to 1 lists the disabled rows, where YB135005 can be picked again.
    view->cbbeFromState->setQelValue(QStringLiteral("1"));
    settle();
    row = view->SG->GetRowByValue(QStringLiteral("code"), QStringLiteral("YB135005"));
    ASSERT_GE(row, 1);
    clickRow(view->SG, row);
    // A second disable leaves state at 1.
    view->SetState(1);
    EXPECT_EQ(scalar(QStringLiteral("select state from t_yb where id = 1350005")),
              QStringLiteral("1"));
    // Enabling asks first, then writes state 0.
    view->SetState(0);
    EXPECT_EQ(hintText(), QStringLiteral("启用成功！"));
    EXPECT_EQ(scalar(QStringLiteral("select state from t_yb where id = 1350005")),
              QStringLiteral("0"));
    EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("是否启用项目记录")))
        << boxes.last().toStdString();
}

} // namespace

namespace
{
// The catalogue window lists every interface type of 10 or above whether or not it is loaded,
// while the launcher lists only the single loaded one.
TEST_F(YbTest, TheCatalogueListsEveryInterfaceOfTypeTenAndAbove)
{
    TfmybContents contents;
    QStringList values;
    // The combo's list maps each entry to its type code, and the codes are collected through
    // ValueFromIndex.
    for (int i = 0; i < contents.cbbesflag->QelValueList().Count(); ++i)
        values << contents.cbbesflag->QelValueList().ValueFromIndex(i);
    // Loaded or not; valued by type code.
    EXPECT_TRUE(values.contains(QStringLiteral("10")));
    EXPECT_TRUE(values.contains(QStringLiteral("11")));
    for (const QString &type : values)
        EXPECT_GE(type.toInt(), 10);
    Tfmybitype launcher;
    EXPECT_EQ(launcher.cbbesflag->count(), 1);
    EXPECT_GT(values.size(), 1);
}

// Only the sync item configured for this interface is shown, with its caption taken from its
// template.
TEST_F(ContrastTest, TheConfiguredSyncItemsShowWithTheirTemplatesCaptions)
{
    open();
    EXPECT_TRUE(view->NsyncDrugFee->isVisible());
    EXPECT_EQ(view->NsyncDrugFee->text(), QStringLiteral("药品项目同步"));
    EXPECT_FALSE(view->NsyncCliPay->isVisible());
    EXPECT_FALSE(view->NsyncHosPay->isVisible());
}

// Tab 2 is the department code list, where the fee class combo is hidden and mappings go to
// T_yb_list_site.
TEST_F(ContrastTest, ACodeListEntryIsMappedWithSpaceAndUnmappedWithDelete)
{
    open();
    clickTab(view->TC, 2);
    ASSERT_EQ(view->TabEntries().ValueFromIndex(view->TC->TabIndex()), QStringLiteral("dept"));
    EXPECT_FALSE(view->cbbefeeclass->isVisibleTo(view.get()));
    ASSERT_GE(view->SGTo->GetUseRowCount(), 2);
    const int to = 1;
    const QString hisid = view->SGTo->GetValue(QStringLiteral("id"), QString(), to);
    const int from = fromRow(QStringLiteral("K02"));
    ASSERT_GE(from, 1);
    clickRow(view->SGTo, to);
    clickRow(view->SGFrom, from);
    view->SGFrom->setFocus();
    // Space on the catalogue grid maps the current catalogue row to the current hospital row, like
    // a double-click.
    QTest::keyClick(view->SGFrom, Qt::Key_Space);
    settle();
    EXPECT_EQ(view->SGTo->GetValue(QStringLiteral("interfacename"), QString(), to),
              QStringLiteral("外科"));
    ASSERT_TRUE(view->act_SaveExecute());
    const QString mapping = QStringLiteral("select code + '|' + name + '|' + sflag from "
                                           "T_yb_list_site where histable = 'dept' and hisid = '") +
                            hisid + QLatin1Char('\'');
    EXPECT_EQ(column(mapping), QStringLiteral("K02|外科|10"));

    // Shown again with its mapping, Delete drops it and the save removes the row.
    view->cbbeshow->setQelValue(QStringLiteral("1"));
    settle();
    const int again = view->SGTo->GetRowByValue(QStringLiteral("id"), hisid);
    ASSERT_GE(again, 1);
    clickRow(view->SGTo, again);
    // Delete on the hospital grid clears its mapping, and the next save removes its T_yb_list_site
    // row; column then returns an empty string.
    QTest::keyClick(view->SGTo, Qt::Key_Delete);
    settle();
    EXPECT_TRUE(view->SGTo->GetValue(QStringLiteral("interfacecode"), QString(), again).isEmpty());
    ASSERT_TRUE(view->act_SaveExecute());
    EXPECT_EQ(column(mapping), QString());
}

// Inserts 10001 untyped mappings in 11 statements; std::min stops the last batch after one row,
// T10001. That is one row past a block of 10000, so the sync runs two blocks.
TEST_F(ContrastTest, TypeSyncRunsInBlocksOverTheUntypedMappings)
{
    for (int from = 1; from <= 10001; from += 1000) {
        QStringList values;
        for (int i = from; i < std::min(from + 1000, 10002); ++i)
            values << QStringLiteral("('T%1', '10', '1', 'YB135001', 'A')").arg(i);
        ASSERT_TRUE(exec(QStringLiteral("insert into t_yb_site(hisid, sflag, histype, code, "
                                        "invoicetype) values ") +
                         values.join(QLatin1Char(','))));
    }
    open();
    sent.clear();
    EXPECT_EQ(view->SyncInvoiceType(), 2);
    EXPECT_EQ(sentStarting(QStringLiteral("update t_yb_site set invoicetypename")), 2);
    // No row anywhere may be left without a type name, and each inserted row must get the same
    // type name.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_yb_site where invoicetypename is "
                                    "null or (hisid like 'T%' and invoicetypename <> '药品')")),
              QStringLiteral("0"));
    EXPECT_TRUE(hintText().endsWith(QStringLiteral("操作成功！"))) << hintText().toStdString();
}

// Only the row in edit takes input: row 1 is locked, and after Modify on row 2 only row 2 is
// editable.
TEST_F(ContentsTest, OnlyTheEditRowEditsAndAnAddOnAnEmptyGridReusesItsRow)
{
    open();
    const int col = view->SG->GetFieldCol(QStringLiteral("name"));
    ASSERT_GE(col, 1);
    EXPECT_FALSE(view->SG->CanEditCell(col, 1, false));
    clickRow(view->SG, 2);
    view->act_ModifyExecute();
    EXPECT_EQ(view->EditRow(), 2);
    EXPECT_TRUE(view->SG->CanEditCell(col, 2, false));
    EXPECT_FALSE(view->SG->CanEditCell(col, 1, false));
    EXPECT_FALSE(view->SG->GetDict(QStringLiteral("typename"), QStringLiteral("f_SQL")).isEmpty());
    // The interface has the kind "invoicetype": its display column drops the kind down.
    EXPECT_TRUE(view->SG->GetDict(QStringLiteral("invoicetypename"), QStringLiteral("f_SQL"))
                    .contains(QStringLiteral("kindid='invoicetype'")));

    // A search that matches nothing leaves the grid with one blank row.
    view->btnFromSearch->setText(QStringLiteral("没有这个目录"));
    view->LoadGrid();
    ASSERT_TRUE(view->SG->GetValue(QStringLiteral("code"), QString(), 1).isEmpty());
    const int used = view->SG->GetUseRowCount();
    // Add on that empty grid reuses its blank row 1 and adds no row.
    view->act_AddExecute();
    EXPECT_EQ(view->EditRow(), 1);
    EXPECT_EQ(view->SG->GetUseRowCount(), used);
}

// On the code tab a new code needs its kind name as well as its kind id, and the save stores type
// 10.
TEST_F(ContentsTest, ACodeWithoutKindNameIsMarkedOnTheCodeTab)
{
    open();
    clickTab(view->TC, 1);
    ASSERT_EQ(view->TabTable(), QStringLiteral("t_yb_codedict"));
    ASSERT_GE(view->SG->GetRowByValue(QStringLiteral("code"), QStringLiteral("K01")), 1);
    view->act_AddExecute();
    const int row = view->EditRow();
    ASSERT_GE(row, 1);
    view->SG->SetValue(QStringLiteral("kindid"), QStringLiteral("dept"), row);
    view->SG->SetValue(QStringLiteral("code"), QStringLiteral("K03"), row);
    view->SG->SetValue(QStringLiteral("name"), QStringLiteral("儿科"), row);
    EXPECT_FALSE(view->act_SaveExecute());
    EXPECT_EQ(hintText(), QStringLiteral("分类名称不能为空"));
    view->SG->SetValue(QStringLiteral("kindname"), QStringLiteral("科室"), row);
    ASSERT_TRUE(view->act_SaveExecute());
    EXPECT_EQ(scalar(QStringLiteral("select kindname + '|' + sflag from t_yb_codedict where "
                                    "code = 'K03'")),
              QStringLiteral("科室|10"));
    // Removes K03, which SetUp would keep, as it is inside no range SetUp deletes.
    exec(QStringLiteral("delete from t_yb_codedict where code = 'K03'"));
}
} // namespace

namespace
{
// InitValue sets both the class value and its text, so here a class counts as chosen, unlike in
// DeletingAClassNeedsAChosenClass.
TEST_F(ContentsTest, AChosenClassAndARowAreDeletedAfterTheirQuestions)
{
    open();
    // Row 1350006 is the one type-2 demo row, and it is inserted again after each deletion because
    // SetUp never recreates it.
    const QString restore = QStringLiteral(
        "insert into t_yb(id, type, sflag, code, name, namelen, servicenetcode, invoiceitem, "
        "invoicetype, spec, unit, uprice, ifybitem, state) values (1350006, '2', '10', "
        "'YB135006', '一次性注射器', 6, '2', '02', 'B', '5ml', '支', '0.8', 'N', 0)");
    view->btneclass->InitValue(QStringLiteral("2"), QStringLiteral("卫材"));
    view->DeleteClass();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last(), QStringLiteral("是否删除分类为【卫材】记录\r\n是：删除\r\n否：保留 "));
    // The question is answered with the fixture's default answer, and only type-2 rows go; rows
    // 1350001 to 1350005 stay and the class button is cleared.
    EXPECT_EQ(hintText(), QStringLiteral("删除成功！"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_yb where type = '2'")),
              QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_yb where id between 1350001 and "
                                    "1350005")),
              QStringLiteral("5"));
    EXPECT_TRUE(view->btneclass->QelValue().isEmpty());
    exec(restore);

    // Reloads so the grid shows the row just inserted.
    view->LoadGrid();
    const int row = view->SG->GetRowByValue(QStringLiteral("code"), QStringLiteral("YB135006"));
    ASSERT_GE(row, 1);
    clickRow(view->SG, row);
    // Answering no to the row's question leaves it in t_yb; yes deletes it after a question naming
    // its class and code.
    boxAnswer = IDNO;
    view->act_DeleteExecute();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_yb where id = 1350006")),
              QStringLiteral("1"));
    boxAnswer = IDYES;
    view->act_DeleteExecute();
    EXPECT_TRUE(
        boxes.last().startsWith(QStringLiteral("是否删除卫材记录\r\n中心编号为【YB135006】")))
        << boxes.last().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_yb where id = 1350006")),
              QStringLiteral("0"));
    exec(restore);
}
} // namespace

namespace
{
// Covers the launcher's two refusals: the library fails to open, and the connector is not set up.
TEST_F(YbTest, TheLauncherNamesAnInterfaceNotSetUpAndOneThatDoesNotOpen)
{
    ASSERT_TRUE(fake->loaded());
    Tfmybitype view;
    ASSERT_TRUE(view.initFm(0, QString(), 81103000));
    EXPECT_EQ(view.windowTitle(), QStringLiteral("目录下载"));
    fake->reset();
    // The library's open answers 0, so the run stops with a hint before any connector call.
    fake->script("openDll=0\nConnectors=1");
    EXPECT_EQ(view.act_SaveExecute(), 0);
    EXPECT_EQ(hintText(), QStringLiteral("接口打开失败！"));
    EXPECT_FALSE(qel::ansi::decode(QByteArray(fake->calls())).contains(u"Connectors:"));

    TQelDataSet *ds = TConnectorList::GetInstance()->qelDataSet();
    const int row = ds->GetRowByValue(QStringLiteral("id"), kYbConnector);
    ASSERT_GE(row, 0);
    // Changes regFlag to 2 in the cached connector list only, without touching the database; the
    // launcher then refuses with a hint that begins with the connector's name.
    ds->setValueByName(QStringLiteral("regFlag"), QStringLiteral("2"), false, row);
    EXPECT_EQ(view.act_SaveExecute(), 0);
    EXPECT_EQ(hintText(), QStringLiteral("演示目录接口接口未配置！"));
}

// Changing tab with a mapped row unsaved shows one box asking to save.
TEST_F(ContrastTest, ChangingTheTabOffersToSaveTheMappedRows)
{
    open();
    const int to = toRow(QStringLiteral("D004"));
    const int from = fromRow(QStringLiteral("YB135001"));
    ASSERT_GE(to, 1);
    ASSERT_GE(from, 1);
    mapByDoubleClick(to, from);
    const QString hisid = view->SGTo->GetValue(QStringLiteral("id"), QString(), to);
    boxes.clear();
    // With the fixture's default answer the mapping is saved, and the window then moves to tab 1.
    clickTab(view->TC, 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first(),
              QStringLiteral("数据有更改，是否保存数据？\r\n是：保存\r\n否：不保存 "));
    EXPECT_EQ(view->TC->TabIndex(), 1);
    EXPECT_EQ(
        scalar(QStringLiteral("select code from t_yb_site where histype = '1' and hisid = '") +
               hisid + QLatin1Char('\'')),
        QStringLiteral("YB135001"));
    EXPECT_GE(toRow(QStringLiteral("F100")), 1); // the fee items' tab
}
} // namespace
