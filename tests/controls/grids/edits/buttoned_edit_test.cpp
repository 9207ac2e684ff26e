// The lookup edit against the in-process stand-in server: rows through an owner that
// runs the edit's SQL on the client, values, multi-select, the memory cache and the
// delayed search.
#include "controls/grids/edits/buttoned_edit.h"
#include "core/data/query_cache.h"
#include "core/transport/tcp_client.h"
#include "platform/ado/ado_query.h"
#include "platform/appserver/app_server.h"
#include "platform/vcl/timer.h"
#include "tests/controls/grids/edits/edit_test_support.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using qel::appserver::QelAppServer;
using qel::appserver::QelAppServerOptions;

namespace
{

const QString kLookup = QStringLiteral(
    "select code, name, pinyin, wb from t_lk_dept where (name like '%{QELHISV3}%' "
    "or pinyin like '%{qelhisv3}%')");

class LookupEdit : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QelAppServerOptions o;
        o.port = 0;
        o.demoDir = QDir::cleanPath(
            QStringLiteral(QEL_TEST_DATA_DIR "/../../../../../platform/appserver/demo"));
        server = new QelAppServer(o);
        ASSERT_TRUE(server->start()) << server->errorString().toStdString();
        QString error;
        ASSERT_TRUE(server->execSql(QStringLiteral("create table t_lk_dept(code varchar(10), "
                                                   "name varchar(40), pinyin varchar(20), wb varchar(20))"),
                                    &error))
            << error.toStdString();
        ASSERT_TRUE(server->execSql(
            QStringLiteral("insert into t_lk_dept values ('3','内科','nk','mt'), ('5','外科','wk','qt'), "
                           "('35','内科','nk2','mt2'), ('7','儿科','ek','vt'), ('8','Eye','yk','ey')"),
            &error))
            << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        client = std::make_unique<TkivTCPClient>();
        client->SetHostPort(QStringLiteral("127.0.0.1"), server->port());
        ASSERT_TRUE(client->SyncConnected(5000));
        edit = new TkivButtonedEdit(&form);
        edit->QelInputPara()->setQelFieldSQL(kLookup);
        // The test owner: runs the edit's SQL on the client and notes what it sent.
        edit->OnQelOpenData = [this](QObject *, TADOQuery *q) {
            sent << q->SQL();
            tags << q->Tag();
            return client->OpenSQL(q->SQL(), q, QString(), false);
        };
        edit->show();
    }
    void TearDown() override
    {
        TimerControl::SetManual(false);
        delete edit;
    }

    static QelAppServer *server;
    std::unique_ptr<TkivTCPClient> client;
    edittest::Form form;
    TkivButtonedEdit *edit = nullptr;
    QStringList sent;
    QList<qint64> tags;
};

QelAppServer *LookupEdit::server = nullptr;

TEST_F(LookupEdit, SetTextAndSetValueChooseRowsByTextAndKey)
{
    edit->SetText(QStringLiteral("内科"));
    EXPECT_EQ(edit->QelValue(), QStringLiteral("3")) << "the first of two equal texts";
    EXPECT_EQ(edit->getFieldByName(QStringLiteral("pinyin"), QString()), QStringLiteral("nk"));
    EXPECT_EQ(tags.value(0), 0);

    edit->SetText(QStringLiteral("eye"));
    EXPECT_EQ(edit->QelValue(), QStringLiteral("3")) << "texts compare with letter case";

    edit->SetValue(QStringLiteral("7"), false);
    EXPECT_EQ(edit->text(), QStringLiteral("儿科"));
    EXPECT_EQ(edit->QelValue(), QStringLiteral("7"));

    edit->SetValue(QStringLiteral("99"), false);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(edit->QelValue().isEmpty());
    EXPECT_TRUE(edit->QelInputPara()->DataNull);

    edit->OnQelBeforeSetValue = [](QObject *, const QString &, bool &cancel) { cancel = true; };
    edit->SetValue(QStringLiteral("5"), false);
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST_F(LookupEdit, MultiSelectMatchesWholeKeysWithTheSplitCharacter)
{
    for (QChar split : {QLatin1Char(','), QLatin1Char(';')}) {
        SCOPED_TRACE(QString(split).toStdString());
        edit->QelMultiSelect = true;
        edit->QelSplitChar = split;
        const QString value = QStringLiteral("3") + split + QStringLiteral("5");
        edit->SetValue(value, true);
        TkivGridView *g = edit->QelDropDownGrid();
        QStringList checked;
        for (int r = 1; r < g->RowCount(); ++r)
            if (g->Cells(0, r) == QLatin1String("1"))
                checked << edit->ListRows()[r - 1][0];
        EXPECT_EQ(checked, (QStringList{QStringLiteral("3"), QStringLiteral("5")}));
        EXPECT_EQ(edit->text(), QStringLiteral("内科") + split + QStringLiteral("外科"));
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
    edit->setQelSearchWaitMs(0);
    edit->setText(QStringLiteral("x' or 1=1 --"));
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_TRUE(sent.last().contains(QStringLiteral("'%x'' or 1=1 --%'"))) << sent.last().toStdString();
    EXPECT_TRUE(edit->DataSet()->Active());
    EXPECT_EQ(edit->DataSet()->RecordCount(), 0);

    edit->SetValueByField(QStringLiteral("o'x"), QStringLiteral("code"));
    EXPECT_TRUE(sent.last().endsWith(QStringLiteral(" and code='o''x'"))) << sent.last().toStdString();
    EXPECT_TRUE(edit->DataSet()->Active());
}

TEST_F(LookupEdit, DelayedSearchRunsOnceForSeveralChanges)
{
    TimerControl::SetManual(true);
    edit->setFocus();
    QApplication::processEvents();
    edit->setText(QStringLiteral("n"));
    edit->setText(QStringLiteral("nk"));
    edit->setText(QStringLiteral("nk2"));
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(TimerControl::FireAll(), 1);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains(QStringLiteral("'%nk2%'")));
    EXPECT_TRUE(edit->QelDropVisible());
    EXPECT_EQ(edit->QelDropDownGrid()->RowCount(), 2);
    EXPECT_EQ(edit->QelDropDownGrid()->Cells(0, 1), QStringLiteral("35"));

    // The button closes an open drop-down, then lists everything.
    edit->QelButtonClick(true);
    EXPECT_FALSE(edit->QelDropVisible());
    edit->QelButtonClick(true);
    EXPECT_TRUE(edit->QelDropVisible());
    EXPECT_EQ(edit->QelDropDownGrid()->RowCount(), 6);

    edit->QelMinSearchLen = 3;
    edit->setText(QStringLiteral("nk"));
    EXPECT_FALSE(edit->QelDropVisible());
    EXPECT_TRUE(TimerControl::EnabledTimers().empty());
}

TEST_F(LookupEdit, CacheModeFiltersInMemory)
{
    TADOQuery all;
    ASSERT_TRUE(client->OpenSQL(QStringLiteral("select code, name, pinyin, wb, 'D' as kind from t_lk_dept"), &all,
                                QString(), false));
    TQelCacheData cache(QStringLiteral("Dept"), QStringLiteral("kind"), all.SQL());
    ASSERT_TRUE(cache.BuildDataList(&all));
    ASSERT_NE(cache.GetCacheParam(QStringLiteral("D")), nullptr);
    edit->QelDataCacheParam()->Assign(cache.GetCacheParam(QStringLiteral("D")));
    ASSERT_TRUE(cache.OpenData(edit->DataSet()));
    edit->QelFilterField = QStringLiteral("Name|pinyin|wb|nosuchcolumn");
    edit->setFocus();
    QApplication::processEvents();

    struct Case {
        const char *typed;
        QStringList codes;
    } cases[] = {
        {"内", {"3", "35"}}, {"WK", {"5"}}, {"vt", {"7"}}, {"zz", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        edit->InitValue(QString(), QString::fromUtf8(c.typed));
        edit->RunSearch(TkivButtonedEdit::TSearchSource::Timer, true, true);
        QStringList codes;
        for (const auto &row : edit->ListRows())
            codes << row[0];
        EXPECT_EQ(codes, c.codes);
    }
    EXPECT_TRUE(sent.isEmpty()) << "the cache answers without SQL";
    edit->CloseUp(false, false, Qt::NoModifier);
    edit->QelButtonClick(true);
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
        for (QChar ch : QString::fromUtf8(c.typed)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
        }
        ASSERT_EQ(edit->text(), QString::fromUtf8(c.typed));
        ASSERT_TRUE(edit->SearchTimer().Enabled());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        EXPECT_EQ(sent.size(), c.searches ? 1 : 0);
        if (c.searches) {
            EXPECT_TRUE(sent[0].contains(QString::fromUtf8("'%张三丰%'")));
            EXPECT_FALSE(edit->SearchTimer().Enabled());
        }
        EXPECT_FALSE(edit->QelDropVisible());
    }
}

TEST_F(LookupEdit, DemoDrugLookupTakesItsColumnsFromTheDictionary)
{
    TADOQuery field;
    ASSERT_TRUE(client->OpenSQL(QString::fromUtf8("select f_SQL from t_sys_DataDict where "
                                                  "t_DisplayName = '药品录入' and f_Name = 'drugcode'"),
                                &field, QString(), false));
    edit->QelInputPara()->setQelFieldSQL(field.Fields(0)->AsString());
    ASSERT_TRUE(edit->OpenDict(QString::fromUtf8(
        "select * from t_sys_DataDict where t_DisplayName = '药品查找' order by f_ShowOrder")));
    EXPECT_EQ(tags.last(), 65535);
    ASSERT_EQ(edit->DictColumns().size(), 4u) << "the column not in use is left out";
    EXPECT_EQ(edit->DictColumns()[1].Name, QStringLiteral("name"));
    EXPECT_EQ(edit->DictColumns()[1].ShowLen, 160);

    edit->SetValue(QStringLiteral("D003"), false);
    EXPECT_EQ(edit->text(), QString::fromUtf8("头孢克肟片"));
    EXPECT_EQ(tags.last(), 0);
    edit->FillDropDownGrid(QString());
    TkivGridView *g = edit->QelDropDownGrid();
    ASSERT_EQ(g->ColCount(), 4);
    EXPECT_EQ(g->Cells(0, 0), QString::fromUtf8("编码"));
    EXPECT_EQ(g->ColWidths(1), 160);
    EXPECT_EQ(g->Cells(2, 3), QStringLiteral("0.1g*6"));
}

} // namespace
