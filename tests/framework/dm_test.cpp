// The host data module's tables: zoom, date-range presets, the day start, the date
// privilege, date-time editor styles and the retry rule.
#include "controls/skin/button_group.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "platform/vcl/date_time.h"
#include "tests/framework/form_fixture.h"

#include <QDate>

#include <functional>
#include <memory>

using namespace qelformtest;

namespace
{

class ClockGuard
{
public:
    explicit ClockGuard(const QDateTime &now)
    {
        SetNowSource([now] { return now; });
    }
    ~ClockGuard() { SetNowSource(nullptr); }
};

QString day(TDateTime t)
{
    return DateTimeToQDateTime(t).date().toString(Qt::ISODate);
}

} // namespace

TEST_F(FormServer, ScaleFormKeepsOnlyZoomsFrom90To300)
{
    struct Case {
        int start;
        int p;
        int result;
    };
    const Case cases[] = {
        {100, 95, 95}, {110, 80, 110}, {100, 80, 100}, {200, 160, 200}, {150, 200, 300}};
    for (const Case &c : cases) {
        TestForm form;
        form.Loaded();
        form.m_ScaleSize = c.start;
        dm->ScaleForm(&form, c.p, false);
        EXPECT_EQ(form.m_ScaleSize, c.result) << c.start << " x " << c.p;
    }
    // Absolute zooms take the percentage as it is and do not touch the form's zoom.
    TestForm form;
    form.Loaded();
    const int colWidth = form.grid->ColWidths(0);
    dm->ScaleForm(&form, 150, true);
    EXPECT_EQ(form.m_ScaleSize, 100);
    EXPECT_EQ(form.grid->ColWidths(0), qRound(colWidth * 1.5));
    EXPECT_EQ(dm->FScaleSizeList.Values(form.objectName()), QStringLiteral("150"));
    dm->SaveScaleSize(form.objectName(), 100);
    EXPECT_TRUE(dm->FScaleSizeList.Values(form.objectName()).isEmpty());
}

TEST_F(FormServer, SevenDatePresetsOnAnInjectedToday)
{
    struct Case {
        const char *today;
        int index;
        const char *from;
        const char *to;
    };
    const Case cases[] = {
        {"2026-03-15", 0, "2026-03-15", "2026-03-15"},
        {"2026-03-15", 1, "2026-03-14", "2026-03-14"},
        {"2026-03-15", 2, "2026-03-13", "2026-03-13"},
        {"2026-03-15", 3, "2026-03-09", "2026-03-15"},
        {"2026-03-15", 4, "2026-02-01", "2026-02-28"},
        {"2026-03-15", 5, "2026-03-01", "2026-03-15"},
        {"2026-03-15", 6, "2026-02-16", "2026-03-15"},
        {"2026-01-10", 4, "2025-12-01", "2025-12-31"},
        {"2026-03-31", 6, "2026-03-01", "2026-03-31"},
        {"2024-03-01", 2, "2024-02-28", "2024-02-28"},
        {"2026-03-15", 9, "2000-01-01", "2026-03-15"},
    };
    for (const Case &c : cases) {
        ClockGuard clock(
            QDateTime(QDate::fromString(QLatin1String(c.today), Qt::ISODate), QTime(10, 0)));
        TDateTime from = EncodeDate(2000, 1, 1), to = 0;
        TDM::DateRangeChangeIndex(nullptr, c.index, from, to);
        EXPECT_EQ(day(from), QLatin1String(c.from)) << c.today << " #" << c.index;
        EXPECT_EQ(day(to), QLatin1String(c.to)) << c.today << " #" << c.index;
    }
}

TEST_F(FormServer, DayStartAroundMidnight)
{
    struct Case {
        const char *start;
        QTime now;
        int h, m, s;
    };
    const Case cases[] = {
        {"06\\:00\\:00", QTime(5, 59, 59), -17, -59, -60},
        {"06\\:00\\:00", QTime(6, 0, 0), 6, 0, 0},
        {"06\\:00\\:00", QTime(23, 30, 0), 6, 0, 0},
        {"00\\:00\\:00", QTime(0, 0, 0), 0, 0, 0},
        {"23\\:30\\:15", QTime(0, 10, 0), 0, -29, -45},
        {nullptr, QTime(0, 0, 1), 0, 0, 0},
    };
    for (const Case &c : cases) {
        if (c.start)
            para->m_ParamMap.setValue(QStringLiteral("Param_1"),
                                      QStringLiteral("I:") + QLatin1String(c.start));
        else
            para->m_ParamMap.Clear(QStringLiteral("Param_1"));
        ClockGuard clock(QDateTime(QDate(2026, 12, 13), c.now));
        int h = -1, m = -1, s = -1;
        dm->GetDayStartTime(h, m, s);
        EXPECT_EQ(h, c.h) << (c.start ? c.start : "none") << " at "
                          << c.now.toString().toStdString();
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(s, c.s);
    }
}

TEST_F(FormServer, DatePrivilegeLimitsThePresets)
{
    struct Case {
        const char *flow119;
        int presets;
        bool enabled;
    };
    for (const Case &c : {Case{"3", 3, true}, Case{"9", 1, false}, Case{"0", 1, false}}) {
        QString error;
        ASSERT_TRUE(server->execSql(
            QStringLiteral(
                "update T_Bas_code_detail set value = '%1' where classid = 36 and code = '119'")
                .arg(QLatin1String(c.flow119)),
            &error));
        login(QStringLiteral("clerk"), QStringLiteral("clerk123"));
        ASSERT_FALSE(session->m_datePri);
        TestForm form;
        auto *range = new TkivDateRange(&form);
        auto *from = new TkivDateTimeEdit(&form);
        range->setQelFromDateEdit(from);
        form.Loaded();
        EXPECT_EQ(range->count(), c.presets) << c.flow119;
        EXPECT_EQ(range->itemText(0), QStringLiteral("今天"));
        EXPECT_EQ(range->isEnabled(), c.enabled) << c.flow119;
        EXPECT_FALSE(from->isEnabled());
    }
    // An account with the date privilege keeps the seven presets of flow parameter 79.
    login(QStringLiteral("admin"), QStringLiteral("admin123"));
    ASSERT_TRUE(session->m_datePri);
    TestForm form;
    auto *range = new TkivDateRange(&form);
    form.Loaded();
    EXPECT_EQ(range->count(), 7);
    EXPECT_EQ(range->itemText(2), QStringLiteral("前天"));
    EXPECT_TRUE(range->isEnabled());
    server->execSql(QStringLiteral(
        "update T_Bas_code_detail set value = '3' where classid = 36 and code = '119'"));
}

TEST_F(FormServer, DateTimeEditorStyleRules)
{
    struct Case {
        const char *format;
        qint64 tag;
        const char *styled;
        bool width170;
    };
    const Case cases[] = {
        {"HH:mm", 0, "HH:mm:ss", false},
        {"yyyy-MM-dd HH:mm", 0, "yyyy-MM-dd HH:mm", false},
        {"yyyy/MM/dd HH:mm:ss", 0, "yyyy-MM-dd HH:mm:ss", true},
        {"yyyy-MM-dd HH:mm:ss", 170, "yyyy-MM-dd HH:mm:ss", false},
        {"yyyy-MM", 0, "yyyy-MM", false},
        {"dd.MM.yyyy", 0, "yyyy-MM-dd", false},
    };
    for (const Case &c : cases) {
        TkivDateTimeEdit e;
        e.QelSetDateFormat(QLatin1String(c.format));
        SetComponentTag(&e, c.tag);
        e.resize(100, 19);
        dm->InitControlStyle(&e);
        EXPECT_EQ(e.Format(), QLatin1String(c.styled)) << c.format;
        EXPECT_EQ(e.width() == 170, c.width170) << c.format;
    }
}

TEST_F(FormServer, RetryRuleAnswersOnlyForDeadlocks)
{
    struct Case {
        const char *name;
        bool ok;
        QString error;
        int times;
        bool retry;
        int timesAfter;
        int hints;
    };
    const QString deadlock = QStringLiteral("事务(进程 ID 51)与另一个进程被死锁在 锁 资源上");
    const Case cases[] = {
        {"success", true, deadlock, 1, false, 1, 0},
        {"other error", false, QStringLiteral("对象名 'x' 无效。"), 1, false, 1, 0},
        {"first deadlock", false, deadlock, 1, true, 2, 1},
        {"second deadlock", false, deadlock, 2, false, 2, 1},
    };
    for (const Case &c : cases) {
        retryHints.clear();
        client->setLastError(c.error);
        int times = c.times;
        EXPECT_EQ(para->canExeSql(c.ok, times), c.retry) << c.name;
        EXPECT_EQ(times, c.timesAfter) << c.name;
        EXPECT_EQ(retryHints.size(), c.hints) << c.name;
    }
}

TEST_F(FormServer, GridDictionaryFromColumnText)
{
    TkivInputGrid grid;
    EXPECT_TRUE(dm->LoadSGDict(&grid, QStringLiteral("f:age,w:60;f:fee,dt:float,s:1,w:80")));
    ASSERT_GE(grid.GetFieldCol(QStringLiteral("fee")), 0);
    EXPECT_EQ(grid.ColWidths(grid.GetFieldCol(QStringLiteral("age"))), 60);
    EXPECT_EQ(grid.GetDict(QStringLiteral("fee"), QStringLiteral("f_datatype")),
              QStringLiteral("money"));
    // The old dictionary goes: a second text replaces the columns.
    EXPECT_TRUE(dm->LoadSGDict(&grid, QStringLiteral("f:name,w:80")));
    EXPECT_EQ(grid.GetFieldCol(QStringLiteral("age")), -1);
    EXPECT_GE(grid.GetFieldCol(QStringLiteral("name")), 0);
}

TEST_F(FormServer, ControlStyleGivesTreesAndLookupsTheSkinPack)
{
    QWidget host;
    auto *tree = new TkivTreeView(&host);
    auto *lookup = new TkivButtonedEdit(&host);
    lookup->setQelHideIcon(true);
    dm->InitFrameStyle(&host);
    EXPECT_EQ(tree->QelSkinData(), dm->kivSkinData1);
    EXPECT_EQ(lookup->QelSkinData(), dm->kivSkinData1);
    EXPECT_FALSE(lookup->QelHideIcon()) << "the drop-down icon shows on styled forms";
}

TEST_F(FormServer, ControlStyleGivesButtonGroupsWhiteAndTheSkinPack)
{
    QWidget host;
    auto *group = new TkivButtonGroup(&host);
    dm->InitFrameStyle(&host);
    EXPECT_EQ(group->QelColor(), clWhite);
    EXPECT_EQ(group->QelSkinData(), dm->kivSkinData1);
}

// The walks' class tests are kept per class: each answer must be the one dynamic_cast gives,
// the same for a second object of a class as for the first, for an interface as well
// (line edits are IQelEdit), and a tag set after a first look must still be read.
TEST(ComponentClassTests, PartsFramesAndTagsAnswerPerObject)
{
    struct Case {
        const char *name;
        std::function<QObject *()> make;
        bool parts, frame;
    };
    const Case cases[] = {
        {"plain widget", [] { return new QWidget; }, false, false},
        {"frame", [] { return new TFrame; }, false, true},
        {"lookup edit", [] { return new TkivButtonedEdit; }, true, false},
        {"input grid", [] { return new TkivInputGrid; }, true, false},
        {"date edit", [] { return new TkivDateTimeEdit; }, true, false},
        {"button group", [] { return new TkivButtonGroup; }, false, false},
        {"object", [] { return new QObject; }, false, false},
    };
    for (int round = 0; round < 2; ++round)
        for (const Case &c : cases) {
            std::unique_ptr<QObject> o(c.make());
            EXPECT_EQ(OwnsParts(o.get()), c.parts) << c.name << " round " << round;
            EXPECT_EQ(IsFrame(o.get()), c.frame) << c.name << " round " << round;
            EXPECT_EQ(ComponentTag(o.get()), 0) << c.name;
            SetComponentTag(o.get(), 80601005);
            EXPECT_EQ(ComponentTag(o.get()), 80601005) << c.name;
        }
    EXPECT_FALSE(OwnsParts(nullptr));
    EXPECT_FALSE(IsFrame(nullptr));
    EXPECT_EQ(ComponentTag(nullptr), 0);
}
