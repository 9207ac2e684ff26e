// The nurse's workstation rules without a window: the modes of the flow parameters, the
// patient filter of the check list, the list parameters, the planned stop of a group, the
// start of the message query and the copy-history caption.

#include "modules/inpatient/orders/nurse/nurse_rules.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace qel::inpatient;

namespace
{
NurseModes modesWith(const QMap<QString, int> &stored)
{
    // An absent code returns the default that ReadNurseModes passes in, so leaving a code out acts
    // like storing its default.
    return ReadNurseModes([&stored](const QString &code, int def) {
        return stored.contains(code) ? stored.value(code) : def;
    });
}
} // namespace

TEST(NurseRules, ModesFollowTheirFlowParameters)
{
    struct Case {
        const char *name;
        QMap<QString, int> stored;
        NurseModes want;
    };
    // Expected modes start from a default NurseModes with showStopping set, which is what the
    // reader gives when code 2 is absent. Each case then changes only its own fields.
    auto m = [](auto f) {
        NurseModes n;
        n.showStopping = true; // 2 missing
        f(n);
        return n;
    };
    // Each case stores one code. The last case stores the values 3 = 1, 4 = 1, 12 = 1, 52 = 0 and
    // 88 = 0, which must give the same modes as storing nothing.
    const Case cases[] = {
        {"none stored", {}, m([](NurseModes &) {})},
        {"2 = 0 doctor stop", {{"2", 0}}, m([](NurseModes &n) { n.docTermi = true; })},
        {"2 = 1 hides 待停", {{"2", 1}}, m([](NurseModes &n) { n.showStopping = false; })},
        {"3 = 0 doctor submit", {{"3", 0}}, m([](NurseModes &n) { n.docChk = true; })},
        {"4 = 0 nurse charge", {{"4", 0}}, m([](NurseModes &n) { n.nurCharge = true; })},
        {"12 = 0 message", {{"12", 0}}, m([](NurseModes &n) { n.showMessage = true; })},
        {"52 = 1 stock", {{"52", 1}}, m([](NurseModes &n) { n.congStock = true; })},
        {"67 = 1 plain copy", {{"67", 1}}, m([](NurseModes &n) { n.plainCopy = true; })},
        {"82 = 1 apply time", {{"82", 1}}, m([](NurseModes &n) { n.applyTime = true; })},
        {"88 = 1 re-pricing", {{"88", 1}}, m([](NurseModes &n) { n.retryPrice = true; })},
        {"defaults stored",
         {{"3", 1}, {"4", 1}, {"12", 1}, {"52", 0}, {"88", 0}},
         m([](NurseModes &) {})},
    };
    // Compares the fields one by one so that a failure names the field, with the case name
    // attached.
    for (const Case &c : cases) {
        const NurseModes got = modesWith(c.stored);
        EXPECT_EQ(got.docTermi, c.want.docTermi) << c.name;
        EXPECT_EQ(got.showStopping, c.want.showStopping) << c.name;
        EXPECT_EQ(got.docChk, c.want.docChk) << c.name;
        EXPECT_EQ(got.nurCharge, c.want.nurCharge) << c.name;
        EXPECT_EQ(got.showMessage, c.want.showMessage) << c.name;
        EXPECT_EQ(got.congStock, c.want.congStock) << c.name;
        EXPECT_EQ(got.plainCopy, c.want.plainCopy) << c.name;
        EXPECT_EQ(got.applyTime, c.want.applyTime) << c.name;
        EXPECT_EQ(got.retryPrice, c.want.retryPrice) << c.name;
    }
}

TEST(NurseRules, CheckListTextGivesMineAndCountType)
{
    struct Case {
        const char *text;
        bool mine;
        const char *countType; // nullptr: none
    };
    // A leading 0 sets mine and is not counted. The remaining ascending set maps to a count type:
    // (1,2,3) gives 0, a single 1, 2 or 3 gives itself, and (1,2), (1,3), (2,3) give 4, 5 and 6.
    // (0) alone, empty text and the unordered (3,1) give no count type.
    const Case cases[] = {
        {"(1,2,3)", false, "0"},   {"(1)", false, "1"},      {"(2)", false, "2"},
        {"(3)", false, "3"},       {"(1,2)", false, "4"},    {"(1,3)", false, "5"},
        {"(2,3)", false, "6"},     {"(0,1,2,3)", true, "0"}, {"(0,1,3)", true, "5"},
        {"(0,2)", true, "2"},      {"(0)", true, nullptr},   {"", false, nullptr},
        {"(3,1)", false, nullptr},
    };
    for (const Case &c : cases) {
        const PatientFilter f = PatientFilterFor(QString::fromLatin1(c.text));
        EXPECT_EQ(f.mine, c.mine) << c.text;
        if (c.countType)
            EXPECT_EQ(f.countType.value_or(QStringLiteral("none")), QLatin1String(c.countType))
                << c.text;
        else
            EXPECT_FALSE(f.countType.has_value()) << c.text;
    }
}

TEST(NurseRules, ListParametersOfPeriodDispenseUsageAndTimeType)
{
    // Period 0 gives both flags (0,1), 1 gives (0) and 2 gives (1); any other text, empty
    // included, gives nothing.
    EXPECT_EQ(PeriodFlag(QStringLiteral("0")).value_or(QString()), QStringLiteral("(0,1)"));
    EXPECT_EQ(PeriodFlag(QStringLiteral("1")).value_or(QString()), QStringLiteral("(0)"));
    EXPECT_EQ(PeriodFlag(QStringLiteral("2")).value_or(QString()), QStringLiteral("(1)"));
    EXPECT_FALSE(PeriodFlag(QStringLiteral("3")).has_value());
    EXPECT_FALSE(PeriodFlag(QString()).has_value());

    EXPECT_FALSE(DispenseFilter(0).has_value());
    // Dispense values 1 to 5 map to i − 1, for example 3 gives "2"; 0 and 6 give nothing.
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(DispenseFilter(i).value_or(QString()), QString::number(i - 1));
    EXPECT_FALSE(DispenseFilter(6).has_value());

    using P = QList<QPair<QString, QString>>;
    // Only the first usage list gives cstusg and only the second gives wstusg. Both give cwstusg
    // "1" plus each list, and neither gives cwstusg "1" with two empty lists.
    EXPECT_EQ(UsageParams(QStringLiteral("1,2"), QString()), (P{{"cstusg", "1,2"}}));
    EXPECT_EQ(UsageParams(QString(), QStringLiteral("3")), (P{{"wstusg", "3"}}));
    EXPECT_EQ(UsageParams(QStringLiteral("1"), QStringLiteral("3")),
              (P{{"cwstusg", "1"}, {"cwstusgc", "1"}, {"cwstusgw", "3"}}));
    EXPECT_EQ(UsageParams(QString(), QString()),
              (P{{"cwstusg", "1"}, {"cwstusgc", ""}, {"cwstusgw", ""}}));

    // Each time type names a pair of parameters; only one side of each pair is checked here.
    EXPECT_EQ(AdviceTimeParamNames(0).first, QStringLiteral("sdate"));
    EXPECT_EQ(AdviceTimeParamNames(1).second, QStringLiteral("ekdate"));
    EXPECT_EQ(AdviceTimeParamNames(2).first, QStringLiteral("scdate"));
    EXPECT_EQ(AdviceTimeParamNames(3).second, QStringLiteral("edate_applydatetime"));
}

TEST(NurseRules, PlannedStopCoversTheGroupAndRefusesEmptyDatesAndBadIds)
{
    const auto sql =
        PlannedStopStatement(QStringLiteral("2026-12-20 08:00:00"), QStringLiteral("90780102"));
    ASSERT_TRUE(sql.has_value());
    // Both subqueries use the same line id, so the statement reaches only lines with that line's
    // group number on that line's sheet. The date is copied verbatim.
    EXPECT_EQ(*sql, QStringLiteral("update t_ihp_advice_detail  set pre_enddate = "
                                   "'2026-12-20 08:00:00' where t_ihp_advice_detail.groupno in "
                                   "(select g.groupno from t_ihp_advice_detail g where g.id = "
                                   "90780102) and t_ihp_advice_detail.adviceid in (select "
                                   "g.adviceid from t_ihp_advice_detail g where g.id = "
                                   "90780102)"));
    // Refuses an empty or blank date, 1900-01-01 00:00:00, a text that is not a date, and a date
    // followed by a quote.
    for (const char *value : {"", "  ", "1900-01-01 00:00:00", "tomorrow", "2026-12-20'--"})
        EXPECT_FALSE(PlannedStopStatement(QString::fromLatin1(value), QStringLiteral("1")))
            << value;
    // Only a single plain number is accepted as the line id.
    for (const char *id : {"", "1 or 1=1", "1,2", "x"})
        EXPECT_FALSE(
            PlannedStopStatement(QStringLiteral("2026-12-20 08:00:00"), QString::fromLatin1(id)))
            << id;
}

TEST(NurseRules, MessageQueryStartsParameterMinutesBeforeNow)
{
    const QString now = QStringLiteral("2026-12-14 10:00:00");
    // The parameter is a count of minutes taken from now: "5" gives 09:55 and "0" gives now.
    EXPECT_EQ(MessageQueryStart(now, QStringLiteral("5")), QStringLiteral("2026-12-14 09:55:00"));
    EXPECT_EQ(MessageQueryStart(now, QStringLiteral("0")), now);
    // An empty or non-numeric parameter counts as one minute, giving 09:59.
    EXPECT_EQ(MessageQueryStart(now, QString()), QStringLiteral("2026-12-14 09:59:00"));
    EXPECT_EQ(MessageQueryStart(now, QStringLiteral("x")), QStringLiteral("2026-12-14 09:59:00"));
}

TEST(NurseRules, CopyHistoryCaptionCountsASingleEmptyRowAsNone)
{
    // A single row flagged as empty counts as 0, while any unflagged count is shown as it is.
    EXPECT_EQ(CopyHistoryCaption(1, true), QStringLiteral("抄送记录（0）次"));
    EXPECT_EQ(CopyHistoryCaption(1, false), QStringLiteral("抄送记录（1）次"));
    EXPECT_EQ(CopyHistoryCaption(3, false), QStringLiteral("抄送记录（3）次"));
}

TEST(NurseRules, SkinTestCellLookByFlagAndRecordedResult)
{
    struct Case {
        const char *psflag, *sktid;
        bool image, picture, hand, hint;
    } cases[] = {
        {"0", "", true, false, true, false},
        {"", "", true, false, true, false}, // missing counts as "0"
        {"1", "", true, true, true, true},
        {"皮试", "", true, true, true, true}, // no number counts 0
        {"2", "0", true, true, false, true},
        {"阳性", "15", false, true, true, true},
    };
    // "0" and a missing flag give an image with a hand cursor but no picture or hint. "1" and "皮试"
    // give all four. "2" with result 0 drops the hand cursor, and "阳性" with result 15 is not shown
    // as an image.
    for (const Case &c : cases) {
        const SkinTestCellLook l =
            SkinTestCell(QString::fromUtf8(c.psflag), QString::fromUtf8(c.sktid));
        EXPECT_EQ(l.asImage, c.image) << c.psflag;
        EXPECT_EQ(l.picture == QLatin1String("list_edit"), c.picture) << c.psflag;
        EXPECT_EQ(l.handCursor, c.hand) << c.psflag;
        EXPECT_EQ(l.hint == QStringLiteral("皮试情况"), c.hint) << c.psflag;
    }
}
