// Member-type settings: the level rules, the duplicate-setting check and the state switch
// of a whole setting, on the stand-in server.

#include "modules/master/dictionaries/member_type_view.h"
#include "modules/master/master_table.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/demo_server.h"

using namespace qelmastertest;
using qel::master::CheckMemberLevels;
using qel::master::TMemberLevel;

// CheckMemberLevels returns the indexes of the bad named rows. A row is bad when its value is
// negative in the first row, not a number, or not above the last named value. Unnamed rows are
// skipped, so in the "named after unnamed" case the third row's 0 is compared with the first row's
// 0 and is flagged.
TEST(MemberLevels, EveryNamedRowIsCheckedAndUnnamedRowsAreSkipped)
{
    struct Case
    {
        const char *what;
        QList<TMemberLevel> levels;
        QList<int> bad;
    };
    const QList<Case> cases = {
        {"rising", {{"普通", "0"}, {"银卡", "1000"}, {"金卡", "5000"}}, {}},
        {"first below zero", {{"普通", "-1"}, {"银卡", "10"}}, {0}},
        {"not rising", {{"普通", "0"}, {"银卡", "100"}, {"金卡", "100"}}, {2}},
        {"falling", {{"普通", "50"}, {"银卡", "10"}}, {1}},
        {"not a number", {{"普通", "x"}}, {0}},
        {"named after unnamed", {{"普通", "0"}, {"", ""}, {"金卡", "0"}}, {2}},
        {"unnamed ignored", {{"", "-5"}, {"普通", "0"}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckMemberLevels(c.levels), c.bad);
    }
    EXPECT_TRUE(qel::master::ScoreRateApplies(QStringLiteral("0")));
    EXPECT_FALSE(qel::master::ScoreRateApplies(QStringLiteral("2")));
}

namespace
{
class MemberTypes : public MasterWindowTest
{
protected:
    // The view is kept in the fixture member, so it lives until the fixture is destroyed.
    TfMarketingStrategy *open()
    {
        view = std::make_unique<TfMarketingStrategy>();
        show(view.get());
        return view.get();
    }
    // Returns "count:sum(state)" for one setting. "2:0" means two enabled levels; "2:2" means both
    // levels are disabled with state 1.
    QString states(int insertId)
    {
        const QString where = QStringLiteral(" from T_Bas_Member_Type_Score where insertid = ") +
                              QString::number(insertId);
        return scalar(QStringLiteral("select count(*)") + where) + QLatin1Char(':') +
               scalar(QStringLiteral("select sum(state)") + where);
    }
    std::unique_ptr<TfMarketingStrategy> view;
};
} // namespace

TEST_F(MemberTypes, ASecondSettingForAClassAndTypeIsRefusedInAnyState)
{
    TfMarketingStrategy *v = open();
    EXPECT_TRUE(v->SettingExists(QStringLiteral("2"), QStringLiteral("2")));
    exec(QStringLiteral("update T_Bas_Member_Type_Score set state = 1 where insertid = 9010"));
    // Setting 9010 still counts after it is disabled, so a disabled setting blocks a duplicate
    // too.
    EXPECT_TRUE(v->SettingExists(QStringLiteral("1"), QStringLiteral("2")));
    exec(QStringLiteral("update T_Bas_Member_Type_Score set state = 0 where insertid = 9010"));
    // The third argument leaves setting 9020 itself out of the check, so it does not count as its
    // own duplicate.
    EXPECT_FALSE(v->SettingExists(QStringLiteral("2"), QStringLiteral("2"), 9020));
    EXPECT_FALSE(v->SettingExists(QStringLiteral("2"), QStringLiteral("3")));
    // Typed text stays a literal.
    EXPECT_FALSE(v->SettingExists(QStringLiteral("2' or '1'='1"), QStringLiteral("2")));
}

TEST_F(MemberTypes, DisablingASettingDisablesEveryLevel)
{
    TfMarketingStrategy *v = open();
    ASSERT_EQ(states(9020), QStringLiteral("2:0"));
    // Row 3 is selected and Ctrl+D is pressed. The confirmation is answered yes, and both levels
    // of 9020 are disabled while 9010 is left as it was.
    clickRow(v->SG, 3);
    ctrlKey(v->SG, Qt::Key_D);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否停用【VIP会员】")});
    EXPECT_EQ(states(9020), QStringLiteral("2:2"));
    EXPECT_EQ(states(9010), QStringLiteral("1:0"));
    EXPECT_EQ(listed(v->SG).size(), 2);

}

TEST_F(MemberTypes, TheWindowTableOpensTheSettingsList)
{
    bool isFind = false;
    // The table maps 80113000 to the settings list and passes that id on as its privilege.
    std::unique_ptr<TQelForm> w(qel::master::FindForm(QString(), 0, isFind, 80113000));
    EXPECT_TRUE(isFind);
    ASSERT_NE(dynamic_cast<TfMarketingStrategy *>(w.get()), nullptr);
    EXPECT_EQ(w->m_iPrivilegeID, 80113000);
}
