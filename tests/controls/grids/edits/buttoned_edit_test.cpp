// The lookup edit against the in-process stand-in server: rows through an owner that
// runs the edit's SQL on the client, values, multi-select, the memory cache and the
// delayed search.
#include "controls/grids/edits/buttoned_edit.h"
#include "controls/skin/skin_data.h"
#include "core/data/query_cache.h"
#include "core/transport/tcp_client.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/message_box.h"
#include "platform/win/widgets/keyboard_layout.h"
#include "tests/controls/grids/edits/edit_test_support.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_owner.h"
#include "tests/support/test_support.h"

#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using qel::appserver::QelAppServer;

namespace
{

// The search text goes where the placeholder sits, inside the '%...%' LIKE literals on name and
// pinyin, which is where the tests look for it in the SQL the edit sends.
const QString kLookup = QStringLiteral(
    "select code, name, pinyin, wb from t_lk_dept where (name like '%{QELHISV3}%' "
    "or pinyin like '%{qelhisv3}%')");

// One server and its tables serve the whole suite, while each test gets a new client, owner and
// edit, so the captured SQL and tags start empty every test but the table contents carry over.
class LookupEdit : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QString error;
        server = qeltest::startDemoServer({}, &error).release();
        // Returns early with the server's error when it cannot start, since every table step below
        // needs it.
        ASSERT_NE(server, nullptr) << error.toStdString();
        ASSERT_TRUE(server->execSql(QStringLiteral("create table t_lk_dept(code varchar(10), "
                                                   "name varchar(40), pinyin varchar(20), wb varchar(20))"),
                                    &error))
            << error.toStdString();
        // Two rows share one name with codes 3 and 35 to check which of equal texts wins, and one
        // Latin name in mixed case serves the letter-case cases.
        ASSERT_TRUE(server->execSql(
            QStringLiteral("insert into t_lk_dept values ('3','内科','nk','mt'), ('5','外科','wk','qt'), "
                           "('35','内科','nk2','mt2'), ('7','儿科','ek','vt'), ('8','Eye','yk','ey')"),
            &error))
            << error.toStdString();
        ASSERT_TRUE(server->execSql(
            QStringLiteral("create table t_lk_price(code varchar(10), price float)"), &error));
        // The second price has three decimals so the float-format test can see 0.805 rounded to
        // two.
        ASSERT_TRUE(server->execSql(
            QStringLiteral("insert into t_lk_price values ('A', 12.75), ('B', 0.805)"), &error));
        // Fifty numbered rows for the row limit, the bands and the wheel.
        ASSERT_TRUE(server->execSql(QStringLiteral("create table t_lk_many(code varchar(10), name varchar(40))"),
                                    &error));
        // Rows are numbered 1 to 50, so a name search for row 4 matches row 4 and row 40 to row
        // 49.
        for (int i = 1; i <= 50; ++i)
            ASSERT_TRUE(server->execSql(
                QStringLiteral("insert into t_lk_many values ('%1', 'row %1')").arg(i), &error));
    }
    static void TearDownTestSuite()
    {
        // Deleted after the last test of the suite; each test's client has already gone with its
        // fixture.
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        client = qeltest::connectClient(*server);
        ASSERT_NE(client, nullptr);
        owner = std::make_unique<qeltest::TestOwner>(client.get());
        // Parented to the form so focus, geometry and window tests act on a real widget tree.
        edit = new TkivButtonedEdit(&form);
        edit->QelInputPara()->setQelFieldSQL(kLookup);
        // Runs every query of the edit, dictionaries included, on the client and notes
        // what it sent; tests of the owner contract hand the edit to the test owner.
        edit->OnQelOpenData = [this](QObject *, TADOQuery *q) {
            sent << q->SQL();
            tags << q->Tag();
            // The handler's answer is the open's result, so a false from OpenSQL reaches the edit
            // just as the busy handler's false does in the failed-search test.
            return client->OpenSQL(q->SQL(), q, QString(), false);
        };
        // The edit must be visible to take focus and show its button in the focus-driven tests.
        edit->show();
    }
    void TearDown() override
    {
        // Runs even after a failed assertion, so a test that switched to manual timers never
        // leaves the next one without real ones.
        TimerControl::SetManual(false);
        // Deleted before the form member is destroyed, so the edit's own teardown still finds its
        // parent alive.
        delete edit;
    }

    // Shows all rows of a lookup SQL in the drop-down.
    void dropAll(const QString &sql)
    {
        edit->QelInputPara()->setQelFieldSQL(sql);
        form.activateWindow();
        edittest::focusOn(edit);
        // Passing true lists every row whatever the text, and the assertion stops a test whose
        // drop-down did not open.
        edit->QelButtonClick(true);
        ASSERT_TRUE(edit->QelDropVisible());
    }

    static QelAppServer *server;
    std::unique_ptr<TkivTCPClient> client;
    std::unique_ptr<qeltest::TestOwner> owner;
    edittest::Form form;
    TkivButtonedEdit *edit = nullptr;
    // Every SQL text and tag the edit's open handler received, in order; tests clear sent when
    // they count per case.
    QStringList sent;
    QList<qint64> tags;
};

QelAppServer *LookupEdit::server = nullptr;

TEST_F(LookupEdit, SetTextAndSetValueChooseRowsByTextAndKey)
{
    // Both codes 3 and 35 carry this name, and the earlier row in the table, 3, is chosen.
    edit->SetText(QStringLiteral("内科"));
    EXPECT_EQ(edit->QelValue(), QStringLiteral("3")) << "the first of two equal texts";
    EXPECT_EQ(edit->getFieldByName(QStringLiteral("pinyin"), QString()), QStringLiteral("nk"));
    // Row queries carry tag 0.
    EXPECT_EQ(tags.value(0), 0);

    edit->SetText(QStringLiteral("eye"));
    EXPECT_EQ(edit->QelValue(), QStringLiteral("3")) << "texts compare with letter case";

    // SetValue finds the row by key and shows its name.
    edit->SetValue(QStringLiteral("7"), false);
    EXPECT_EQ(edit->text(), QStringLiteral("儿科"));
    EXPECT_EQ(edit->QelValue(), QStringLiteral("7"));

    // A key with no row clears the text and the value and marks the data as null.
    edit->SetValue(QStringLiteral("99"), false);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(edit->QelValue().isEmpty());
    EXPECT_TRUE(edit->QelInputPara()->DataNull);

    // Cancelling in the before-set handler leaves the edit as the unknown key left it, empty.
    edit->OnQelBeforeSetValue = [](QObject *, const QString &, bool &cancel) { cancel = true; };
    edit->SetValue(QStringLiteral("5"), false);
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST_F(LookupEdit, MultiSelectMatchesWholeKeysWithTheSplitCharacter)
{
    for (QChar split : {QLatin1Char(','), QLatin1Char(';')}) {
        SCOPED_TRACE(QString(split).toStdString());
        // Set per pass so the joined value and the shown text use the split character under test.
        edit->QelMultiSelect = true;
        edit->QelSplitChar = split;
        const QString value = QStringLiteral("3") + split + QStringLiteral("5");
        edit->SetValue(value, true);
        // Grid row 0 is the title, so grid row r shows list row r - 1, and column 0 holds 1 for a
        // checked row.
        TkivGridView *g = edit->QelDropDownGrid();
        QStringList checked;
        for (int r = 1; r < g->RowCount(); ++r)
            if (g->Cells(0, r) == QLatin1String("1"))
                checked << edit->ListRows()[r - 1][0];
        EXPECT_EQ(checked, (QStringList{QStringLiteral("3"), QStringLiteral("5")}));
        EXPECT_EQ(edit->text(), QStringLiteral("内科") + split + QStringLiteral("外科"));
        // The title's check cell reads 2 here with some rows checked; in the title-click test it
        // reads 0 with none checked and 1 with all.
        EXPECT_EQ(g->Cells(0, 0), QStringLiteral("2"));
        // Reading the checked rows back gives the same joined key.
        g->setRow(1);
        edit->ReadData(false, Qt::NoModifier);
        EXPECT_EQ(edit->QelValue(), value);
    }
}

TEST_F(LookupEdit, TypedTextStaysInsideTheLiteral)
{
    edit->setFocus();
    QApplication::processEvents();
    // A zero wait runs the search inside setText, with no timer to fire.
    edit->setQelSearchWaitMs(0);
    edit->setText(QStringLiteral("x' or 1=1 --"));
    ASSERT_FALSE(sent.isEmpty());
    // The typed quote is doubled, so everything typed stays one literal inside the '%...%', and
    // the query opens with no matching row.
    EXPECT_TRUE(sent.last().contains(QStringLiteral("'%x'' or 1=1 --%'"))) << sent.last().toStdString();
    EXPECT_TRUE(edit->DataSet()->Active());
    EXPECT_EQ(edit->DataSet()->RecordCount(), 0);

    // SetValueByField appends a condition on the named column to the lookup SQL and quotes its
    // value the same way.
    edit->SetValueByField(QStringLiteral("o'x"), QStringLiteral("code"));
    EXPECT_TRUE(sent.last().endsWith(QStringLiteral(" and code='o''x'"))) << sent.last().toStdString();
    EXPECT_TRUE(edit->DataSet()->Active());
}

// A dictionary row whose SQL puts the placeholder bare gets the typed text as one
// literal; one that puts it in a quoted name or a comment is refused before the owner
// runs anything, and the edit names the row.
TEST_F(LookupEdit, PlaceholderOutsideALiteralIsQuotedOrRefused)
{
    const QString typed = QStringLiteral("1 or 1=1; delete from t_lk_dept --\" or 1=1 --");
    edit->QelInputPara()->FieldName = QStringLiteral("deptcode");
    edit->QelInputPara()->DisplayName = QStringLiteral("科室");
    // A null search means the long typed text above; the bare placeholder then turns it into one
    // literal that matches no code, so the open succeeds with zero rows.
    const struct {
        const char *sql;
        const char *search;
        int rows; // -1: refused
    } cases[] = {
        {"select code, name from t_lk_dept where code = {QELHISV3}", "3", 1},
        {"select code, name from t_lk_dept where code = {QELHISV3}", nullptr, 0},
        {"select code, name from t_lk_dept where name like \"%{QELHISV3}%\"", "3", -1},
        {"select code, name from t_lk_dept where [{QELHISV3}] = 1", "3", -1},
        {"select code, name from t_lk_dept /* {QELHISV3} */", "3", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        edit->QelInputPara()->setQelFieldSQL(QString::fromUtf8(c.sql));
        form.activateWindow();
        edittest::focusOn(edit);
        edit->setQelSearchWaitMs(0);
        // Cleared per case, so an empty list proves nothing was sent for this SQL.
        sent.clear();
        edit->setText(c.search ? QString::fromUtf8(c.search) : typed);
        if (c.rows < 0) {
            EXPECT_TRUE(sent.isEmpty()) << sent.value(0).toStdString();
            // The lookup error names the row by its field and display name.
            EXPECT_TRUE(edit->LookupError().contains(QStringLiteral("deptcode(科室)")))
                << edit->LookupError().toStdString();
            EXPECT_TRUE(edit->QelErrorState());
            EXPECT_FALSE(edit->DataSet()->Active());
            // LookupSQL refuses even the plain text 3, so the refusal follows where the
            // placeholder sits, not what was typed.
            EXPECT_EQ(edit->LookupSQL(QStringLiteral("3")), QString());
            continue;
        }
        ASSERT_EQ(sent.size(), 1);
        EXPECT_TRUE(edit->LookupError().isEmpty());
        EXPECT_TRUE(edit->DataSet()->Active());
        EXPECT_EQ(edit->DataSet()->RecordCount(), c.rows) << sent.last().toStdString();
    }
    // A fresh count through the client confirms the table still holds its five rows after every
    // case.
    TADOQuery q;
    ASSERT_TRUE(
        client->OpenSQL(QStringLiteral("select count(*) n from t_lk_dept"), &q, QString(), false));
    EXPECT_EQ(q.Fields(0)->AsInteger(), 5) << "nothing was deleted";
}

TEST_F(LookupEdit, DelayedSearchRunsOnceForSeveralChanges)
{
    // With manual timers nothing fires until FireAll, so the test can count searches.
    TimerControl::SetManual(true);
    edit->setFocus();
    QApplication::processEvents();
    edit->setText(QStringLiteral("n"));
    edit->setText(QStringLiteral("nk"));
    edit->setText(QStringLiteral("nk2"));
    EXPECT_TRUE(sent.isEmpty());
    // Each change restarts the one search timer, so three changes leave one timer to fire.
    EXPECT_EQ(TimerControl::FireAll(), 1);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains(QStringLiteral("'%nk2%'")));
    EXPECT_TRUE(edit->QelDropVisible());
    // Only pinyin nk2 matches nk2, so the grid holds the title and the row with code 35.
    EXPECT_EQ(edit->QelDropDownGrid()->RowCount(), 2);
    EXPECT_EQ(edit->QelDropDownGrid()->Cells(0, 1), QStringLiteral("35"));

    // The button closes an open drop-down, then lists everything.
    edit->QelButtonClick(true);
    EXPECT_FALSE(edit->QelDropVisible());
    edit->QelButtonClick(true);
    EXPECT_TRUE(edit->QelDropVisible());
    // Six grid rows: the title and all five departments, since the button ignores the typed text.
    EXPECT_EQ(edit->QelDropDownGrid()->RowCount(), 6);

    // Two letters fall below the minimum of three, so no drop-down opens and no search timer is
    // armed.
    edit->QelMinSearchLen = 3;
    edit->setText(QStringLiteral("nk"));
    EXPECT_FALSE(edit->QelDropVisible());
    EXPECT_TRUE(TimerControl::EnabledTimers().empty());
}

TEST_F(LookupEdit, CacheModeFiltersInMemory)
{
    TADOQuery all;
    // The constant kind column gives every row the key D, so the one cache block for D holds all
    // five departments.
    ASSERT_TRUE(client->OpenSQL(QStringLiteral("select code, name, pinyin, wb, 'D' as kind from t_lk_dept"), &all,
                                QString(), false));
    TQelCacheData cache(QStringLiteral("Dept"), QStringLiteral("kind"), all.SQL());
    ASSERT_TRUE(cache.BuildDataList(&all));
    ASSERT_NE(cache.GetCacheParam(QStringLiteral("D")), nullptr);
    // The edit takes the block's parameters and then its rows into its own dataset, so searches
    // filter those rows in memory.
    edit->QelDataCacheParam()->Assign(cache.GetCacheParam(QStringLiteral("D")));
    ASSERT_TRUE(cache.OpenData(edit->DataSet()));
    // Fields are split at |; an unknown column among them leaves the search on the others working.
    edit->QelFilterField = QStringLiteral("Name|pinyin|wb|nosuchcolumn");
    edit->setFocus();
    QApplication::processEvents();

    struct Case {
        const char *typed;
        QStringList codes;
    } cases[] = {
        {"内", {"3", "35"}}, {"WK", {"5"}}, {"vt", {"7"}}, {"zz", {}},
    };
    // 内 matches the names of codes 3 and 35, WK matches pinyin wk without regard to case, vt
    // matches wb, and zz matches nothing.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        edit->InitValue(QString(), QString::fromUtf8(c.typed));
        // Runs the search as the timer would, without waiting for it.
        edit->RunSearch(TkivButtonedEdit::TSearchSource::Timer, true, true);
        QStringList codes;
        for (const auto &row : edit->ListRows())
            codes << row[0];
        EXPECT_EQ(codes, c.codes);
    }
    EXPECT_TRUE(sent.isEmpty()) << "the cache answers without SQL";
    edit->CloseUp(false, false, Qt::NoModifier);
    edit->QelButtonClick(true);
    // After closing, the button lists all five cached rows, again without SQL.
    EXPECT_EQ(edit->ListRows().size(), 5u);
}

// Enter with a search pending takes the row at once when the text is a whole code:
// at least QelMinLength (5) bytes in the ANSI code page.
TEST_F(LookupEdit, EnterForcesThePendingSearchAtFiveAnsiBytes)
{
    TimerControl::SetManual(true);
    struct Case {
        const char *typed;
        bool searches;
    } cases[] = {{"张三丰", true}, {"张三", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        sent.clear();
        edit->clear();
        edit->setFocus();
        QApplication::processEvents();
        // Each character goes in as a key press, so the typing path arms the search timer as a
        // user would.
        for (QChar ch : QString::fromUtf8(c.typed)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
        }
        ASSERT_EQ(edit->text(), QString::fromUtf8(c.typed));
        ASSERT_TRUE(edit->SearchTimer().Enabled());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        // Enter runs the pending search at once only for the longer text; the shorter one sends
        // nothing.
        EXPECT_EQ(sent.size(), c.searches ? 1 : 0);
        if (c.searches) {
            EXPECT_TRUE(sent[0].contains(QString::fromUtf8("'%张三丰%'")));
            EXPECT_FALSE(edit->SearchTimer().Enabled());
        }
        // In both cases no drop-down stays open after Enter.
        EXPECT_FALSE(edit->QelDropVisible());
    }
}

TEST_F(LookupEdit, DemoDrugLookupTakesItsColumnsFromTheDictionary)
{
    TADOQuery field;
    // Reads the lookup SQL of the drug code field from the demo dictionary rather than writing it
    // here.
    ASSERT_TRUE(client->OpenSQL(QString::fromUtf8("select f_SQL from t_sys_DataDict where "
                                                  "t_DisplayName = '药品录入' and f_Name = 'drugcode'"),
                                &field, QString(), false));
    edit->QelInputPara()->setQelFieldSQL(field.Fields(0)->AsString());
    ASSERT_TRUE(edit->OpenDict(QString::fromUtf8(
        "select * from t_sys_DataDict where t_DisplayName = '药品查找' order by f_ShowOrder")));
    // The dictionary query carries tag 65535, unlike the row queries.
    EXPECT_EQ(tags.last(), 65535);
    ASSERT_EQ(edit->DictColumns().size(), 4u) << "the column not in use is left out";
    EXPECT_EQ(edit->DictColumns()[1].Name, QStringLiteral("name"));
    // The column width comes from the dictionary's show length for that column.
    EXPECT_EQ(edit->DictColumns()[1].ShowLen, 160);

    edit->SetValue(QStringLiteral("D003"), false);
    EXPECT_EQ(edit->text(), QString::fromUtf8("头孢克肟片"));
    EXPECT_EQ(tags.last(), 0);
    // An empty filter fills the grid with every row.
    edit->FillDropDownGrid(QString());
    TkivGridView *g = edit->QelDropDownGrid();
    ASSERT_EQ(g->ColCount(), 4);
    // Titles come from the dictionary's display names rather than the column names.
    EXPECT_EQ(g->Cells(0, 0), QString::fromUtf8("编码"));
    EXPECT_EQ(g->ColWidths(1), 160);
    EXPECT_EQ(g->Cells(2, 3), QStringLiteral("0.1g*6"));
}

// Fifty rows named row 1 to row 50.
const QString kMany = QStringLiteral("select code, name from t_lk_many where name like '%{QELHISV3}%'");

// Codes of the listed rows in order, read from column 0 of each list row.
QStringList codesOf(const TkivButtonedEdit *e)
{
    QStringList codes;
    for (const auto &row : e->ListRows())
        codes << row[0];
    return codes;
}

TEST_F(LookupEdit, OwnerServesTheDictionaryFromTheMemoryCache)
{
    // Once the edit is owned, the test checks the owner's records of hints, SQL and tags instead
    // of the fixture's.
    owner->Own(edit);
    // With nothing cached, a bare dictionary name finds no record; OpenDict fails and the owner
    // gets one hint naming it.
    EXPECT_FALSE(edit->OpenDict(QString::fromUtf8("药品查找")));
    EXPECT_EQ(owner->Hints, QStringList{QString::fromUtf8("找不到字典记录【药品查找】")});

    ASSERT_TRUE(owner->LoadSQLCache(QStringLiteral("DataDict")));
    ASSERT_TRUE(edit->OpenDict(QString::fromUtf8("药品查找")));
    // After the DataDict cache loads, the same name resolves from memory, so no SQL reaches the
    // owner.
    EXPECT_TRUE(owner->Sent.isEmpty()) << "no SQL for a cached dictionary";
    EXPECT_TRUE(edit->QelDictCacheParam()->UseCacheData);
    QStringList names;
    for (const auto &c : edit->DictColumns())
        names << c.Name + QLatin1Char('/') + QString::number(c.ShowLen);
    EXPECT_EQ(names, (QStringList{"code/60", "name/160", "spec/100", "pinyin/60"}));

    // The rows come through SQL, with or without the result cache.
    edit->OpenData(QStringLiteral("select code, name, spec from t_bas_drug_dict"), true);
    edit->OpenData(QStringLiteral("select code, name, spec from t_bas_drug_dict"), false);
    // The open that uses the result cache carries tag 65534 and the other 0, while the dictionary
    // query kept 65535.
    EXPECT_EQ(owner->Tags, (QList<qint64>{65534, 0}));
    EXPECT_EQ(edit->DataDict()->Tag(), 65535);
    edit->FillDropDownGrid(QString());
    EXPECT_EQ(edit->QelDropDownGrid()->Cells(1, 0), QString::fromUtf8("名称"));
    // Row 1 of the name column shows the first drug from the query.
    EXPECT_EQ(edit->QelDropDownGrid()->Cells(1, 1), QString::fromUtf8("阿莫西林胶囊"));
}

TEST_F(LookupEdit, DictionaryCacheWithoutAllFiveColumnsGivesNoColumns)
{
    TADOQuery rows;
    ASSERT_TRUE(client->OpenSQL(QStringLiteral("select t_DisplayName, f_Name, f_DisplayName, f_ShowLen, "
                                               "f_UseState from t_sys_DataDict order by t_DisplayName"),
                                &rows, QString(), false));
    TQelCacheData cache(QStringLiteral("DataDict"), QStringLiteral("t_DisplayName"), rows.SQL());
    ASSERT_TRUE(cache.BuildDataList(&rows));
    // The handler answers from the cache by the query's SQL text and sends nothing.
    edit->OnQelOpenData = [&](QObject *, TADOQuery *q) {
        edit->QelDictCacheParam()->Assign(cache.GetCacheParam(q->SQL()));
        return true;
    };
    EXPECT_TRUE(edit->OpenDict(QString::fromUtf8("药品查找")));
    // The open still reports success, yet no columns come from rows holding only these five
    // columns.
    EXPECT_TRUE(edit->DictColumns().empty());
}

TEST_F(LookupEdit, UpdateAndCopyTakeRowsAndColumnsOfOpenQueries)
{
    TADOQuery dict, rows;
    ASSERT_TRUE(client->OpenSQL(QString::fromUtf8("select * from t_sys_DataDict where t_DisplayName = "
                                                  "'药品查找' order by f_ShowOrder"),
                                &dict, QString(), false));
    ASSERT_TRUE(client->OpenSQL(QStringLiteral("select code, name, spec from t_bas_drug_dict"), &rows,
                                QString(), false));
    // A null query is refused.
    EXPECT_FALSE(edit->UpdateDict(nullptr));
    ASSERT_TRUE(edit->UpdateDict(&dict));
    EXPECT_EQ(edit->DictColumns().size(), 4u);
    ASSERT_TRUE(edit->UpdateData(&rows));
    edit->DataSet()->First();
    rows.Last();
    // Moving the source query to its last row leaves the copy's cursor on the first row.
    EXPECT_EQ(edit->DataSet()->Fields(0)->AsString(), QStringLiteral("D001")) << "a copy with its own cursor";
    rows.Close();
    // Closing the source leaves the copy's five rows in place.
    EXPECT_EQ(edit->DataSet()->RecordCount(), 5);

    edit->QelHideColCount = 1;
    edit->QelShowTitle = false;
    TkivButtonedEdit other(&form);
    // CopyData takes the rows together with the display settings and the field SQL.
    other.CopyData(edit);
    EXPECT_EQ(other.DataSet()->RecordCount(), 5);
    EXPECT_EQ(other.QelHideColCount, 1);
    EXPECT_FALSE(other.QelShowTitle);
    EXPECT_EQ(other.QelInputPara()->QelFieldSQL(), kLookup);
    other.SetValue(QStringLiteral("D002"), false);
    EXPECT_EQ(other.text(), QString::fromUtf8("布洛芬缓释胶囊"));
    // The edit's handler saw no SQL: the data came from queries the test had opened itself.
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(LookupEdit, ReadSameTextKeepsTheKeyOnlyForTheTypedText)
{
    edit->QelReadSameText = true;
    struct Case {
        const char *typed;
        int row;
        const char *key;
        const char *shown;
    } cases[] = {{"外科", 2, "5", "外科"}, {"wk", 2, "", "外科"}, {"EYE", 5, "8", "Eye"}};
    // Row 2 is code 5 and row 5 is code 8 in the listed rows; the key stays only when the typed
    // text equals the row's name without regard to case, as 外科 and EYE do and wk does not.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        edit->InitValue(QString(), QString::fromUtf8(c.typed));
        edit->RunSearch(TkivButtonedEdit::TSearchSource::Self, true, false);
        edit->QelDropDownGrid()->setRow(c.row);
        edit->ReadData(false, Qt::NoModifier);
        EXPECT_EQ(edit->QelValue(), QString::fromUtf8(c.key));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown));
        // With no key taken, the field read falls back to the default -.
        EXPECT_EQ(edit->getFieldByName(QStringLiteral("code"), QStringLiteral("-")),
                  *c.key ? QString::fromUtf8(c.key) : QStringLiteral("-"));
    }
}

TEST_F(LookupEdit, CodeDetailCacheSearchesNamePinyinAndWb)
{
    owner->Own(edit);
    ASSERT_TRUE(owner->LoadSQLCache(QStringLiteral("CodeDetail")));
    // Class 21: blood types.
    ASSERT_TRUE(owner->LoadCodeDetail(edit, QStringLiteral("21")));
    EXPECT_EQ(edit->QelInputPara()->QelTag(), QStringLiteral("21"));
    EXPECT_EQ(edit->QelCacheFilter, QStringLiteral("21"));
    edittest::focusOn(edit);
    struct Case {
        const char *typed;
        QStringList codes;
    } cases[] = {
        {"bx", {"2", "4", "9"}}, {"AB", {"4"}}, {"型", {"1", "2", "3", "4"}}, {"og", {"3"}}, {"mz", {}},
    };
    // Each typed text is matched against name, pinyin and wb within the class block; mz matches
    // nothing.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        edit->InitValue(QString(), QString::fromUtf8(c.typed));
        edit->RunSearch(TkivButtonedEdit::TSearchSource::Timer, true, true);
        EXPECT_EQ(codesOf(edit), c.codes);
    }
    edit->CloseUp(false, false, Qt::NoModifier);
    edit->QelButtonClick(true);
    EXPECT_EQ(codesOf(edit), (QStringList{"1", "2", "3", "4", "9"})) << "the button lists the block";
    EXPECT_EQ(edit->QelDropDownGrid()->Cells(0, 5), QString::fromUtf8("不详"));
    edit->SetValue(QStringLiteral("3"), false);
    EXPECT_EQ(edit->text(), QString::fromUtf8("O型"));
    // Search, listing and SetValue all ran from the cache, with no SQL through the owner.
    EXPECT_TRUE(owner->Sent.isEmpty());
}

TEST_F(LookupEdit, SearchDelayDecidesHowOftenChangesSearch)
{
    TimerControl::SetManual(true);
    edittest::focusOn(edit);
    struct Case {
        int delay;
        int searches;
    } cases[] = {{500, 1}, {0, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.delay);
        edit->setQelSearchWaitMs(c.delay);
        sent.clear();
        edittest::typeText(QStringLiteral("nk2"));
        TimerControl::FireAll();
        // With a 500 ms wait the three keystrokes share one timed search; with no wait each
        // keystroke searches at once, three in all.
        EXPECT_EQ(sent.size(), c.searches);
        edit->CloseUp(false, false, Qt::NoModifier);
        // Closing and clearing between passes so the second pass types into an empty edit.
        edit->InitValue(QString(), QString());
    }
}

TEST_F(LookupEdit, ShowTopCountLimitsTheDropDownRows)
{
    edit->QelShowTopCount = 10;
    dropAll(kMany);
    EXPECT_EQ(edit->ListRows().size(), 50u);
    // ListRows keeps all fifty rows, while the grid shows only ten plus the title.
    EXPECT_EQ(edit->QelDropDownGrid()->RowCount(), 11);
    EXPECT_EQ(edit->QelDropDownGrid()->Cells(1, 10), QStringLiteral("row 10"));
}

TEST_F(LookupEdit, DropDownOpensAboveTheEditNearTheBottomOfTheWorkArea)
{
    const QRect work = form.screen()->availableGeometry();
    form.resize(300, 40);
    edit->setGeometry(10, 10, 200, 22);
    struct Case {
        int formTop;
        bool above;
    } cases[] = {{work.top() + 20, false}, {work.bottom() - 60, true}};
    // Near the top of the work area the drop-down opens under the edit; sixty pixels above its
    // bottom it cannot fit and opens above, ending where the edit begins.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formTop);
        form.move(work.left() + 10, c.formTop);
        QApplication::processEvents();
        dropAll(kMany);
        const QRect g = edit->QelDropDownGrid()->geometry();
        const QPoint top = edit->mapToGlobal(QPoint(0, 0));
        // Either way it keeps the set height and lines up with the edit's left edge.
        EXPECT_EQ(g.height(), edit->QelDropDownHeight);
        EXPECT_EQ(g.left(), top.x());
        if (c.above)
            EXPECT_EQ(g.bottom() + 1, top.y());
        else
            EXPECT_EQ(g.top(), top.y() + edit->height());
        edit->CloseUp(false, false, Qt::NoModifier);
    }
}

TEST_F(LookupEdit, SpareWidthGoesEvenlyOrToTheLastColumn)
{
    for (bool even : {true, false}) {
        SCOPED_TRACE(even);
        edit->QelAvergeWidth = even;
        edit->QelShowField = QStringLiteral("code|name");
        edit->setGeometry(10, 10, 300, 22);
        edit->QelInputPara()->setQelFieldSQL(kLookup);
        edit->RunSearch(TkivButtonedEdit::TSearchSource::None, true, false);
        TkivGridView *g = edit->QelDropDownGrid();
        const int w0 = g->ColWidths(0), w1 = g->ColWidths(1);
        const int used = w0 + w1 + 2 * g->GridLineWidth();
        ASSERT_LT(used + 40, 300) << "narrow columns in a wider edit";
        edit->DropDown();
        // Spare is what the columns and grid lines leave of the 300 pixels, minus 30 more; with
        // widths 40 and 60 and one-pixel lines, used is 102 and spare 168, giving 84 to each
        // column when even, or all 168 to the last.
        const int spare = 300 - used - 30;
        EXPECT_EQ(g->width(), 300);
        EXPECT_EQ(g->ColWidths(0), even ? w0 + spare / 2 : w0);
        EXPECT_EQ(g->ColWidths(1), even ? w1 + spare / 2 : w1 + spare);
        edit->CloseUp(false, false, Qt::NoModifier);
    }
}

TEST_F(LookupEdit, MultiSelectTitleCellSpaceAndRightClick)
{
    edit->QelMultiSelect = true;
    dropAll(kLookup);
    TkivGridView *g = edit->QelDropDownGrid();
    auto checks = [g] {
        QString s;
        for (int r = 0; r < g->RowCount(); ++r)
            s += g->Cells(0, r);
        return s;
    };
    // Six check cells: the title and five rows, none checked.
    EXPECT_EQ(checks(), QStringLiteral("000000"));
    // Clicking the title's check cell checks every row, and clicking again clears them all.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->CellRect(0, 0).center());
    EXPECT_EQ(checks(), QStringLiteral("111111"));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->CellRect(0, 0).center());
    EXPECT_EQ(checks(), QStringLiteral("000000"));

    g->setRow(2);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(g, &space);
    // Space on grid row 2 checks it, and the title turns to 2 for some checked.
    EXPECT_EQ(checks(), QStringLiteral("201000"));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->CellRect(0, 4).center());
    EXPECT_EQ(checks(), QStringLiteral("201010"));

    // A right press on a row cell closes the list and takes the checked rows 5 and 7, joined with
    // the default comma, without moving focus.
    QTest::mousePress(g->viewport(), Qt::RightButton, Qt::NoModifier, g->CellRect(1, 1).center());
    EXPECT_FALSE(edit->QelDropVisible());
    EXPECT_EQ(edit->QelValue(), QStringLiteral("5,7"));
    EXPECT_EQ(edit->text(), QString::fromUtf8("外科,儿科"));
    EXPECT_EQ(QApplication::focusWidget(), edit) << "the right click does not move on";
}

TEST_F(LookupEdit, DrawsBandsOfThreeTheSelectionAndTheTitleGradient)
{
    TkivSkinData skin;
    skin.setMainColor(0x0000FF); // red in blue-green-red
    edit->setQelSkinData(&skin);
    edit->QelDropDownHeight = 400;
    dropAll(kMany);
    TkivGridView *g = edit->QelDropDownGrid();
    g->setRow(8);
    const QImage img = g->viewport()->grab().toImage();
    // Samples near a cell's right end, dy pixels below its top, or for negative dy that far above
    // its bottom.
    auto at = [&](int row, int dy) {
        const QRect r = g->CellRect(1, row);
        return img.pixelColor(r.right() - 2, (dy < 0 ? r.bottom() : r.top()) + dy).rgb() & 0xFFFFFF;
    };
    const QRgb white = 0xFFFFFF, band = 0xEEFDFF, selected = 0xB6CAEA;
    struct Case {
        int row;
        QRgb colour;
    } cases[] = {{1, white}, {3, white}, {4, band}, {6, band}, {7, white}, {8, selected}, {10, band}};
    // Rows alternate in bands of three from row 1: 1 to 3 white, 4 to 6 tinted, 7 to 9 white, 10
    // tinted; the selected row 8 overrides its band.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(at(c.row, 3), c.colour) << std::hex << at(c.row, 3);
    }
    // The title's top pixel shows the gradient's start and its bottom pixel the skin's main
    // colour.
    const QColor start = QColor::fromRgb(at(0, 0)), end = QColor::fromRgb(at(0, -1));
    EXPECT_GT(start.green(), 230) << "the title starts white";
    EXPECT_GT(start.blue(), 230);
    EXPECT_GT(end.red(), 230);
    EXPECT_LT(end.green(), 40) << "and ends in the skin's main colour";
}

TEST_F(LookupEdit, WheelScrollsWithoutSelectingThenColumnsOrMovesTheSelection)
{
    edit->QelDropDownHeight = 120;
    edit->QelHorzWheel = true;
    // Ten columns make the grid wider than the edit, so there are columns to scroll to.
    edit->QelShowField = QStringLiteral("code|name|code|name|code|name|code|name|code|name");
    dropAll(kMany);
    TkivGridView *g = edit->QelDropDownGrid();
    auto wheel = [g](int dy) {
        QWheelEvent e(QPointF(5, 5), g->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, dy),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(g->viewport(), &e);
    };
    ASSERT_EQ(g->TopRow(), 1);
    // One notch down, -120, moves the top row by one.
    wheel(-120);
    EXPECT_EQ(g->TopRow(), 2);
    EXPECT_EQ(g->Row(), 1) << "the wheel scrolls, it does not select";
    wheel(120);
    // Two notches up from row 2 stop at the first row and do not spill into the columns.
    wheel(120);
    EXPECT_EQ(g->TopRow(), 1);
    EXPECT_EQ(g->LeftCol(), 0);

    g->setTopRow(50);
    const int left = g->LeftCol();
    // At the last top row the next notch down scrolls the columns instead.
    wheel(-120);
    EXPECT_GT(g->LeftCol(), left) << "past the last row the columns move";

    g->QelScrollSelect = true;
    const int top = g->TopRow();
    // With scroll select on, the notch moves the selection from row 1 to 2 instead.
    wheel(-120);
    EXPECT_EQ(g->Row(), 2);
    EXPECT_EQ(g->TopRow() <= top, true);
}

TEST_F(LookupEdit, ButtonShowsItsPictureForEachState)
{
    TkivSkinData skin;
    skin.setSkinDataFile(QCoreApplication::applicationDirPath() + QStringLiteral("/skin/Default.skin"));
    ASSERT_GT(skin.FileCount(), 0);
    edit->resize(200, 26);
    edit->setQelSkinData(&skin);
    QImage pictures[4];
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(skin.LoadDefaultBmp(pictures[i], QStringLiteral("Search%1").arg(i)));
    // A point where the normal, disabled and pressed pictures all differ.
    QPoint p(-1, -1);
    // Scans for the first pixel where pictures 0, 1 and 3 all differ, so each state's picture can
    // be told from the others at one point.
    for (int y = 0; y < pictures[0].height() && p.x() < 0; ++y)
        for (int x = 0; x < pictures[0].width() && p.x() < 0; ++x)
            if (pictures[0].pixel(x, y) != pictures[3].pixel(x, y)
                && pictures[0].pixel(x, y) != pictures[1].pixel(x, y)
                && pictures[1].pixel(x, y) != pictures[3].pixel(x, y))
                p = QPoint(x, y);
    ASSERT_GE(p.x(), 0) << "the fixture pictures differ";
    const int side = edit->height() - 4; // pictures sit centred on squares of this side
    // Shifts the point by half the margin around the picture on its square; a 22-pixel side and a
    // 16-pixel picture add 3 in each direction.
    const QPoint inIcon = p + QPoint((side - pictures[0].width()) / 2, (side - pictures[0].height()) / 2);
    auto shown = [&] {
        return edit->Button()->icon().pixmap(QSize(side, side)).toImage().pixelColor(inIcon);
    };
    auto picture = [&](int i) { return pictures[i].pixelColor(p); };
    EXPECT_EQ(shown(), picture(0));
    QTest::mousePress(edit->Button(), Qt::LeftButton);
    // While pressed, the button uses picture 3.
    EXPECT_EQ(edit->ButtonPicture(), 3);
    EXPECT_EQ(shown(), picture(3));
    QTest::mouseRelease(edit->Button(), Qt::LeftButton);
    EXPECT_EQ(shown(), picture(0));
    edit->setEnabled(false);
    // Disabling the edit switches to picture 1.
    EXPECT_EQ(edit->ButtonPicture(), 1);
    EXPECT_EQ(shown(), picture(1));
}

TEST_F(LookupEdit, DoubleClickTakesTheNextRowUnlessTheFormHandlesIt)
{
    edit->QelDbClickNext = true;
    dropAll(kLookup);
    edit->CloseUp(false, false, Qt::NoModifier);
    // With the list closed, a double-click takes the row after the grid's current one, here code
    // 5.
    QTest::mouseDClick(edit, Qt::LeftButton);
    EXPECT_EQ(edit->QelValue(), QStringLiteral("5"));

    int formClicks = 0;
    edit->OnDblClick = [&](QObject *) { ++formClicks; };
    // With a form handler set, the double-click goes to it and the value stays.
    QTest::mouseDClick(edit, Qt::LeftButton);
    EXPECT_EQ(formClicks, 1);
    EXPECT_EQ(edit->QelValue(), QStringLiteral("5"));
}

TEST_F(LookupEdit, ShowAndHideEventsCanCancel)
{
    bool cancelShow = true;
    int sizeAsked = 0;
    edit->OnQelShowGrid = [&](QObject *, bool &cancel) { cancel = cancelShow; };
    edit->OnQelShowGridSize = [&](QObject *, int &w, int &h) {
        ++sizeAsked;
        w = 333;
        h = 111;
    };
    dropAll(kLookup);
    EXPECT_FALSE(edit->QelDropDownGrid()->isVisible()) << "cancelled, yet counted as shown";
    // The size handler is asked only for a shown grid, so cancelling skips it.
    EXPECT_EQ(sizeAsked, 0);
    edit->CloseUp(false, false, Qt::NoModifier);
    cancelShow = false;
    dropAll(kLookup);
    // Once shown, the grid takes the size the handler returned.
    EXPECT_EQ(edit->QelDropDownGrid()->size(), QSize(333, 111));
    edit->OnQelHideGrid = [](QObject *, bool &cancel) { cancel = true; };
    edit->QelDropDownGrid()->setRow(3);
    // Cancelling the hide leaves the grid on screen while the edit counts it closed, and row 3's
    // code 35 is taken.
    edit->CloseUp(true, false, Qt::NoModifier);
    EXPECT_FALSE(edit->QelDropVisible());
    EXPECT_TRUE(edit->QelDropDownGrid()->isVisible());
    EXPECT_EQ(edit->QelValue(), QStringLiteral("35")) << "the row is taken all the same";
}

// The drop-down is a window of its own: moving or minimising the form closes it instead of
// leaving it where the form was.
TEST_F(LookupEdit, MovingOrMinimisingTheFormClosesTheDropDown)
{
    // Stays-on-top is set on the grid's own window, which is why the form's moves must close it.
    EXPECT_TRUE(edit->QelDropDownGrid()->windowFlags() & Qt::WindowStaysOnTopHint);
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"moved", [this] { form.move(form.pos() + QPoint(30, 20)); }},
        {"minimised", [this] { form.setWindowState(Qt::WindowMinimized); }},
    };
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(name);
        // Each pass restores and shows the form first, so the minimised state of the previous pass
        // does not carry over.
        form.setWindowState(Qt::WindowNoState);
        form.show();
        QApplication::processEvents();
        dropAll(kLookup);
        ASSERT_TRUE(edit->QelDropDownGrid()->isVisible());
        step();
        QApplication::processEvents();
        EXPECT_FALSE(edit->QelDropVisible());
        EXPECT_FALSE(edit->QelDropDownGrid()->isVisible());
    }
}

TEST_F(LookupEdit, ControlKeysShowTheVersionAndClearTheValue)
{
    QStringList boxes;
    // Message boxes answer OK at once and their texts are collected; the hook is removed right
    // after the key.
    SetMessageBoxAnswer([&](const QString &, const QString &text, int) {
        boxes << text;
        return IDOK;
    });
    edit->SetValue(QStringLiteral("7"), false);
    int selected = 0;
    edit->OnQelSelected = [&](QObject *) { ++selected; };
    edittest::focusOn(edit);
    edittest::typeKey(Qt::Key_F1, Qt::ControlModifier);
    SetMessageBoxAnswer({});
    // Ctrl+F1 shows the version text and leaves the value alone.
    EXPECT_EQ(boxes, QStringList{QString::fromUtf8("控件版本：7")});
    ASSERT_EQ(edit->text(), QString::fromUtf8("儿科"));

    TimerControl::SetManual(true);
    // Ctrl+F2 clears text, value and values, marks the data null and fires the selected event
    // once.
    edittest::typeKey(Qt::Key_F2, Qt::ControlModifier);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(edit->QelValue().isEmpty());
    EXPECT_TRUE(edit->QelInputPara()->DataNull);
    EXPECT_TRUE(edit->QelValues().isEmpty());
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(TimerControl::EnabledTimers().empty()) << "clearing starts no search";
}

TEST_F(LookupEdit, LeavingTheEditDropsThePendingSearch)
{
    TimerControl::SetManual(true);
    QLineEdit next(&form);
    next.show();
    edittest::focusOn(edit);
    edittest::typeText(QStringLiteral("nk"));
    ASSERT_TRUE(edit->SearchTimer().Enabled());
    // Focus leaving the edit disarms the pending search timer, so firing timers afterwards sends
    // nothing.
    edittest::focusOn(&next);
    EXPECT_FALSE(edit->SearchTimer().Enabled());
    TimerControl::FireAll();
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(LookupEdit, SelectDelayHoldsBackQuickMovesByKeyAndMouse)
{
    qint64 now = 100000;
    // Ticks come from the test's counter, so the delay is measured without real waiting.
    SetTickSource([&] { return now; });
    dropAll(kMany);
    TkivGridView *g = edit->QelDropDownGrid();
    auto down = [g] {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(g, &e);
    };
    ASSERT_EQ(g->Row(), 1);
    down();
    EXPECT_EQ(g->Row(), 2) << "the first move passes";
    down();
    EXPECT_EQ(g->Row(), 2) << "a second move at once is held back";
    now += 199;
    down();
    EXPECT_EQ(g->Row(), 2);
    now += 1;
    down();
    // A move passes once 200 ticks have gone since the last move that passed, and held moves do
    // not restart the count: the first move at 100000 passes, the next at 100000 and the one at
    // 100199 are held, and the one at 100200 passes.
    EXPECT_EQ(g->Row(), 3);
    // The edit's arrow and a click are moves of the user too.
    edittest::typeKey(Qt::Key_Down);
    EXPECT_EQ(g->Row(), 3);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->CellRect(1, 5).center());
    // The click on row 5 at the same tick is held, as the edit's arrow was.
    EXPECT_EQ(g->Row(), 3);
    now += 200;
    edittest::typeKey(Qt::Key_Down);
    EXPECT_EQ(g->Row(), 4);
    now += 200;
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->CellRect(1, 5).center());
    // Each 200-tick step lets one more move through, by key and then by click.
    EXPECT_EQ(g->Row(), 5);
    // The program's own selections are never held back.
    g->setRow(9);
    EXPECT_EQ(g->Row(), 9);
    // A list shown anew takes its first move at once, however soon after the last list's.
    down();
    // setRow did not reset the count: the last passed move was the click at the same tick.
    EXPECT_EQ(g->Row(), 9) << "held back";
    edit->CloseUp(false, false, Qt::NoModifier);
    dropAll(kMany);
    const int shown = g->Row();
    down();
    // Showing the list anew resets the delay, so its first move passes though no time has gone.
    EXPECT_EQ(g->Row(), shown + 1) << "the new list's first move passes";
    down();
    EXPECT_EQ(g->Row(), shown + 1) << "its second at once is held back";
    edit->QelSelectDelay = false;
    down();
    down();
    // With the delay off, both moves pass.
    EXPECT_EQ(g->Row(), shown + 3);
    // Restores the real tick source for later tests.
    SetTickSource({});
}

TEST_F(LookupEdit, TopImeShowsTheDropDownUnderTheDefaultLayout)
{
    const QString own = QStringLiteral("zz_IME");
    // Starts from a layout of the test's own, so a switch to the default one can be seen.
    qel::win::ActivateKeyboardLayout(own);
    QStringList seen;
    qel::win::SetKeyboardLayoutObserver([&](const QString &layout) {
        seen << layout + (edit->QelDropDownGrid()->isVisible() ? QStringLiteral("/shown") : QStringLiteral("/hidden"));
    });
    for (bool top : {false, true}) {
        SCOPED_TRACE(top);
        seen.clear();
        edit->QelTopIme = top;
        dropAll(kLookup);
        // With QelTopIme the edit switches to the default layout while the grid is still hidden,
        // then back to its own layout once shown; without it the layout never changes.
        const QStringList expected = top ? QStringList{qel::win::DefaultKeyboardLayout() + QStringLiteral("/hidden"),
                                                       own + QStringLiteral("/shown")}
                                         : QStringList{};
        EXPECT_EQ(seen, expected);
        // Either way the edit ends on the layout it started with.
        EXPECT_EQ(qel::win::GetKeyboardLayout(), own);
        edit->CloseUp(false, false, Qt::NoModifier);
    }
    qel::win::SetKeyboardLayoutObserver({});
}

// Leaving a required lookup checks the typed text against the rows.
TEST_F(LookupEdit, LeavingARequiredEditClearsATextNotInTheList)
{
    QLineEdit next(&form);
    next.show();
    struct Case {
        bool needed;
        const char *typed;
        const char *text;
        const char *key;
        bool error;
    } cases[] = {{true, "外科", "外科", "5", false},
                 {true, "nosuch", "", "", true},
                 {true, "", "", "", true},
                 {false, "nosuch", "nosuch", "", false}};
    // A required edit keeps a typed text only when a row's name matches it, taking that row's key;
    // an unknown or empty text is cleared and flagged, while an optional edit keeps unknown text
    // without a key or error.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        edit->setQelNeeded(c.needed);
        // Clears any error left by the previous case.
        edit->SetError(false, QString());
        edittest::focusOn(edit);
        edit->InitValue(QString(), QString::fromUtf8(c.typed));
        edittest::focusOn(&next);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(edit->QelValue(), QString::fromUtf8(c.key));
        EXPECT_EQ(edit->QelErrorState(), c.error);
    }
    EXPECT_EQ(sent.size(), 1) << "the rows are opened once, with no typed text";
    EXPECT_TRUE(sent.value(0).contains(QStringLiteral("'%%'")));
}

TEST_F(LookupEdit, TabGoesToTheFormWhenTheEditWantsTabs)
{
    QLineEdit next(&form);
    next.show();
    QList<bool> shifts;
    edit->OnQelTabKeyDown = [&](QObject *sender, bool shiftPressed) {
        EXPECT_EQ(sender, edit);
        shifts << shiftPressed;
    };
    struct Case {
        bool wantTabs;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QList<bool> told;
        bool stays;
    } cases[] = {{true, Qt::Key_Tab, Qt::NoModifier, {false}, true},
                 {true, Qt::Key_Backtab, Qt::ShiftModifier, {true}, true},
                 {true, Qt::Key_Tab, Qt::ControlModifier, {}, true},
                 {false, Qt::Key_Tab, Qt::NoModifier, {}, false}};
    // Tab and Shift+Backtab reach the handler with the shift flag and keep focus; Ctrl+Tab reaches
    // no handler but also stays; without wanted tabs, Tab moves focus on and the handler is not
    // called.
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.key) + int(c.mods));
        shifts.clear();
        edit->setQelWantTabs(c.wantTabs);
        edittest::focusOn(edit);
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods, QStringLiteral("\t"));
        QApplication::sendEvent(edit, &press);
        EXPECT_EQ(shifts, c.told);
        EXPECT_EQ(QApplication::focusWidget() == edit, c.stays);
    }
}

TEST_F(LookupEdit, HeightIsLockedAt19AndQelHeightAppliesOnLoading)
{
    edit->resize(200, 30);
    // Height is locked at 19 by default, so the resize to 30 is ignored.
    EXPECT_EQ(edit->height(), 19);
    edit->setQelHeight(30);
    EXPECT_EQ(edit->height(), 19) << "the lock wins";
    edit->setQelLockHeight(false);
    edit->setQelHeight(28);
    EXPECT_EQ(edit->height(), 28);
    edit->resize(200, 40);
    edit->QelDropDownGrid()->setGradientStartColor(clRed);
    // Loaded reapplies QelHeight after the resize to 40, resets the grid's gradient start to white
    // and turns on column sizing.
    edit->Loaded();
    EXPECT_EQ(edit->height(), 28);
    EXPECT_EQ(edit->QelDropDownGrid()->GradientStartColor(), clWhite);
    EXPECT_TRUE(edit->QelDropDownGrid()->Options() & goColSizing);
}

TEST_F(LookupEdit, ButtonShowsAsHasButtonAndHideIconSayAndEnterClickPressesIt)
{
    TimerControl::SetManual(true);
    QLineEdit next(&form);
    next.show();
    edittest::focusOn(&next);
    struct Case {
        bool hasButton, hideIcon;
        bool away, focused;
    } cases[] = {{true, false, true, true}, {true, true, false, true}, {false, false, false, false}};
    // With a button and no hide flag it always shows; with the hide flag only while focused;
    // without a button never.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hasButton * 2 + c.hideIcon);
        edit->setQelHasButton(c.hasButton);
        edit->setQelHideIcon(c.hideIcon);
        EXPECT_EQ(edit->Button()->isVisible(), c.away);
        edittest::focusOn(edit);
        EXPECT_EQ(edit->Button()->isVisible(), c.focused);
        edittest::focusOn(&next);
        EXPECT_EQ(edit->Button()->isVisible(), c.away);
    }
    edit->setQelHasButton(true);
    edit->QelEnterClick = true;
    edit->setText(QStringLiteral("nk"));
    edittest::focusOn(edit);
    // With QelEnterClick, gaining focus presses the button and selects the typed text.
    EXPECT_TRUE(edit->QelDropVisible());
    EXPECT_EQ(edit->QelDropDownGrid()->RowCount(), 6) << "the button lists every row";
    EXPECT_EQ(edit->selectedText(), QStringLiteral("nk"));
}

// Columns widen to their widest text + 5, however the fill skips measuring.
TEST_F(LookupEdit, AutoWidthFollowsTheWidestText)
{
    struct Case {
        QString sql, fields;
    } cases[] = {{kLookup, QStringLiteral("code|name|pinyin|wb")}, {kMany, QStringLiteral("name|code")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fields.toStdString());
        edit->QelShowField = c.fields;
        edit->QelInputPara()->setQelFieldSQL(c.sql);
        // Columns follow QelShowField in both cases, with every row listed since no text is typed.
        edit->RunSearch(TkivButtonedEdit::TSearchSource::Self, true, false);
        TkivGridView *g = edit->QelDropDownGrid();
        const QFontMetrics fm(g->font());
        ASSERT_GT(g->RowCount(), 5);
        for (int col = 0; col < g->ColCount(); ++col) {
            int widest = 0;
            for (int r = 0; r < g->RowCount(); ++r)
                widest = std::max(widest, fm.horizontalAdvance(g->Cells(col, r)) + 5);
            EXPECT_EQ(g->ColWidths(col), widest) << col;
        }
    }
}

// A fill reuses the rows of the last one: a new search shows only its own rows, from the top.
TEST_F(LookupEdit, ANewSearchShowsOnlyItsRowsFromTheTop)
{
    edit->QelShowField = QStringLiteral("code|name");
    dropAll(kMany);
    TkivGridView *g = edit->QelDropDownGrid();
    g->setRow(30);
    // Scrolled well down, so the next search must reset the top row.
    ASSERT_GT(g->TopRow(), 1);
    edit->CloseUp(false, false, Qt::NoModifier);
    edit->QelShowField = QStringLiteral("name");
    edit->InitValue(QString(), QStringLiteral("row 4"));
    edit->RunSearch(TkivButtonedEdit::TSearchSource::Timer, true, false);
    // row 4 matches row 4 and row 40 to row 49, eleven rows plus the title.
    ASSERT_EQ(g->RowCount(), 12);
    EXPECT_EQ(g->ColCount(), 1);
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(g->TopRow(), 1);
    QStringList shown;
    for (int r = 0; r < g->RowCount(); ++r)
        shown << g->Cells(0, r) + QLatin1Char('|') + g->Cells(1, r);
    // Column 1 reads empty after dropping to one column, so the cells of the wider fill were
    // cleared.
    EXPECT_EQ(shown.first(), QStringLiteral("name|"));
    EXPECT_EQ(shown[1], QStringLiteral("row 4|"));
    EXPECT_EQ(shown.last(), QStringLiteral("row 49|"));

    edit->InitValue(QString(), QStringLiteral("nothing like it"));
    edit->RunSearch(TkivButtonedEdit::TSearchSource::Timer, true, false);
    // No match still leaves the title and one empty row.
    EXPECT_EQ(g->RowCount(), 2);
    EXPECT_EQ(g->Cells(0, 1), QString());
}

// A search the owner cannot answer (busy, refused, timed out) shows and offers nothing: the
// previous search's rows do not match the new text and must not be taken.
TEST_F(LookupEdit, AFailedSearchOffersNoEarlierRows)
{
    TimerControl::SetManual(true);
    form.activateWindow();
    edittest::focusOn(edit);
    edit->setText(QStringLiteral("nk"));
    TimerControl::FireAll();
    ASSERT_TRUE(edit->QelDropVisible());
    // nk matches pinyin nk and nk2, so the title and two rows.
    ASSERT_EQ(edit->QelDropDownGrid()->RowCount(), 3);
    // The busy owner answers false and leaves the query alone.
    edit->OnQelOpenData = [this](QObject *, TADOQuery *q) {
        sent << q->SQL();
        return false;
    };
    edit->setText(QStringLiteral("zzzz"));
    TimerControl::FireAll();
    EXPECT_TRUE(sent.last().contains(QStringLiteral("zzzz")));
    // The failed open leaves the dataset closed and no drop-down, so the earlier two rows are
    // gone.
    EXPECT_FALSE(edit->QelDropVisible());
    EXPECT_FALSE(edit->DataSet()->Active());
    edittest::typeEnter();
    EXPECT_EQ(edit->QelValue(), QString()) << "Return takes no earlier row";
    EXPECT_EQ(edit->text(), QStringLiteral("zzzz"));
}

// Without a column dictionary: titles centred, number fields to the right; a float format
// that does not take one number leaves the text, one that does rounds the decimal exactly.
TEST_F(LookupEdit, DropDownAlignsNumbersAndFormatsOnlyWhatTheFormatTakes)
{
    const QString sql = QStringLiteral("select code, price from t_lk_price order by code");
    TkivGridView *g = edit->QelDropDownGrid();
    struct Case {
        const char *format;
        const char *first, *second;
    };
    // %d and %x take no float, and %.2f/%.2f takes two, so prices show as stored; only %4.2f
    // formats, giving 12.75 and 0.81.
    for (const Case &c : {Case{"%d", "12.75", "0.805"}, Case{"%x", "12.75", "0.805"},
                          Case{"%.2f/%.2f", "12.75", "0.805"}, Case{"%4.2f", "12.75", "0.81"}}) {
        edit->QelFloatFormat = QString::fromLatin1(c.format);
        dropAll(sql);
        EXPECT_EQ(g->Cells(1, 1), c.first) << c.format;
        EXPECT_EQ(g->Cells(1, 2), c.second) << c.format;
        edit->CloseUp(false, false, Qt::NoModifier);
    }
    dropAll(sql);
    // Wide columns and grid leave room to tell left, centred and right text apart.
    g->setColWidths(0, 120);
    g->setColWidths(1, 120);
    g->resize(300, g->height());
    const QImage img = g->grab().toImage();
    // Where a cell's ink lies: the first and last columns of dark pixels.
    auto ink = [&](int col, int row) {
        // The cell is shrunk by a pixel on each side so grid lines do not count as ink.
        const QRect r = g->CellRect(col, row).adjusted(1, 1, -1, -1);
        int first = -1, last = -1;
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (qGray(img.pixel(x, y)) < 100) {
                    if (first < 0)
                        first = x - r.left();
                    last = x - r.left();
                    break;
                }
        // Returns the blank width left of the ink and right of it.
        return std::make_pair(first, r.width() - 1 - last);
    };
    const auto title = ink(1, 0);
    const auto code = ink(0, 1);
    const auto price = ink(1, 1);
    // Equal blank on both sides, within 3 pixels, means the title is centred.
    EXPECT_LE(std::abs(title.first - title.second), 3) << "title centred";
    EXPECT_LT(code.first, 6) << "text from the left";
    EXPECT_GT(code.second, 60);
    EXPECT_LT(price.second, 6) << "number to the right";
    EXPECT_GT(price.first, 60);
}

} // namespace
