// The general report's database pieces: the angle record, the sources an angle takes from
// the template cache, the grid source and the row limits.

#include "core/data/qel_data_set.h"
#include "modules/startup/reports/report_angle.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace qel::startup;

namespace
{

// The session's cache as it loads: user copies (def 0, no appCode) first.
void fillCache(TQelDataSet &ds)
{
    // Row order matters: the user's copy of R_b (def 0, empty code and appCode) comes before all
    // shared rows. R_b's shared copy spells the marker SGTYPE, R_c's orderno 10 puts it last among
    // code R, and S_x belongs to another code.
    ds.LoadRows({"id", "code", "appCode", "name", "content", "orderno", "def"},
                {
                    {"R_b", "", "", "", "<sql>user copy of b<sgtype/></sql>", "0", "0"},
                    {"R_a", "2", "R", "", "<sql>a</sql>", "2", "1"},
                    {"R_b", "1", "R", "", "<sql>b<SGTYPE/></sql>", "1", "1"},
                    {"R_c", "3", "R", "", "<sql>c<sgtype/></sql>", "10", "1"},
                    {"S_x", "1", "S", "", "<sql>x</sql>", "1", "1"},
                    {"R_d", "4", "R", "", "<sql>d</sql>", "3", "1"},
                });
}

// Renders sources as id=content joined by "|". An empty result gives an empty string.
QString sourceIds(const std::vector<TSourceTemplate> &sources)
{
    QStringList out;
    for (const TSourceTemplate &s : sources)
        out << s.id + QLatin1Char('=') + s.content;
    return out.join(QLatin1Char('|'));
}

} // namespace

TEST(ReportAngle, RecordIsReadLowerCasedWithTheIdListBackInCommas)
{
    TReportAngle a;
    // Values come back lower-cased, and the "&" between ids turns into a comma. An empty record is
    // not read.
    ASSERT_TRUE(ReadAngle(QStringLiteral("code:1, printName:Inc_Item.fr3, DictPCode:, "
                                         "DetailPCode:Rep1, DetailIDList:R_a&R_B, "
                                         "Condition:R_Cond, hint:按项目"),
                          a));
    EXPECT_EQ(a.printName, QStringLiteral("inc_item.fr3"));
    EXPECT_EQ(a.detailPCode, QStringLiteral("rep1"));
    EXPECT_EQ(a.detailIDList, QStringLiteral("r_a,r_b"));
    EXPECT_EQ(a.condition, QStringLiteral("r_cond"));
    EXPECT_EQ(a.hint, QStringLiteral("按项目"));
    EXPECT_FALSE(ReadAngle(QString(), a));
    EXPECT_TRUE(AngleListSql(8039101).contains(QStringLiteral("where appCode = '8039101' order by")));
}

TEST(ReportAngle, SourcesComeInTheCachesOrder)
{
    TQelDataSet ds;
    fillCache(ds);
    struct Case {
        const char *idList, *detailPCode;
        int limit;
        const char *expected;
    } cases[] = {
        // The list's order does not count; a user's copy stands first and once.
        {"r_d,r_a,r_b", "", 8, "R_b=<sql>user copy of b<sgtype/></sql>|R_a=<sql>a</sql>|R_d=<sql>d</sql>"},
        // The code's templates by orderno, the user's copy of b in place of the shared one.
        {"", "r", 8,
         "R_b=<sql>user copy of b<sgtype/></sql>|R_a=<sql>a</sql>|R_d=<sql>d</sql>|R_c=<sql>c<sgtype/></sql>"},
        {"", "r", 2, "R_b=<sql>user copy of b<sgtype/></sql>|R_a=<sql>a</sql>"},
        {" , r_a ,", "s", 8, "R_a=<sql>a</sql>"},
        {"", "", 8, ""},
        {"nothing", "", 8, ""},
    };
    for (const Case &c : cases) {
        TReportAngle a;
        // A non-empty list decides alone: with the list " , r_a ," and code "s", only R_a comes
        // back, although S_x has appCode S. Blank entries in the list are skipped.
        a.detailIDList = QString::fromLatin1(c.idList);
        a.detailPCode = QString::fromLatin1(c.detailPCode);
        // The limit keeps only the first sources: code "r" with limit 2 gives R_b and R_a out of
        // four.
        EXPECT_EQ(sourceIds(SourceTemplates(ds, a, c.limit)), QString::fromUtf8(c.expected))
            << c.idList << "/" << c.detailPCode;
    }
}

TEST(ReportAngle, GridSourceIsTheFirstOfTheListWithSgtype)
{
    TQelDataSet ds;
    fillCache(ds);
    // Here the list's order counts: r_a lacks the marker and r_c has it, so R_c wins although R_b
    // has it too. The marker is matched in any case, which is why "r_b" alone gives R_b.
    EXPECT_EQ(GridSourceID(ds, QStringLiteral("r_a,r_c,r_b")), QStringLiteral("R_c"));
    EXPECT_EQ(GridSourceID(ds, QStringLiteral("r_b")), QStringLiteral("R_b"));
    EXPECT_EQ(GridSourceID(ds, QStringLiteral("r_a,r_d")), QString());
    EXPECT_EQ(GridSourceID(ds, QString()), QString());
}

TEST(ReportAngle, RowLimits)
{
    struct Case {
        qint64 rows;
        bool asked, designing;
        TRowCheck expected;
    } cases[] = {
        {5000, false, false, TRowCheck::Go},     {5001, false, false, TRowCheck::Ask},
        {6000, true, false, TRowCheck::Go},      {20000, false, false, TRowCheck::Ask},
        {20001, false, false, TRowCheck::TooMany}, {20001, true, false, TRowCheck::TooMany},
        {20001, false, true, TRowCheck::Go},
    };
    // At most 5000 rows go ahead. From 5001 to 20000 the user is asked, unless that was already
    // done. Above 20000 it is too many, even once asked, except while designing.
    for (const Case &c : cases)
        EXPECT_EQ(CheckRows(c.rows, c.asked, c.designing), c.expected) << c.rows;
}
