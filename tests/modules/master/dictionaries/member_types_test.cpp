// Member-type settings: the level rules, the duplicate-setting check and the state switch
// of a whole setting, on the stand-in server.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "modules/inpatient/billing/shared/discount_view.h"
#include "modules/master/dictionaries/member_type_view.h"
#include "modules/master/master_table.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/demo_server.h"

using namespace qelmastertest;
using qel::master::CheckMemberLevels;
using qel::master::LevelErrors;
using qel::master::TMemberLevel;

// CheckMemberLevels returns the indexes of levels that break the rule. Named levels must start at
// 0 or more and each must rise above the named one before it. A name after an unnamed row is still
// checked, and unnamed rows are skipped whatever they hold, even -5.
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
    // What the marks say: the previous minimum (-1 before the first), or an empty one.
    const auto errors = LevelErrors({{"普通", "-1"}, {"银卡", ""}, {"金卡", "0"}, {"钻石", "7"}});
    // Four levels give three errors. 钻石 at 7 passes because it rises above 金卡's 0.
    ASSERT_EQ(errors.size(), 3);
    EXPECT_EQ(errors[0].text, QStringLiteral("请设置积分大于-1！"));
    EXPECT_EQ(errors[1].text, QStringLiteral("积分不能为空！"));
    EXPECT_EQ(errors[2].text, QStringLiteral("请设置积分大于0！"));
    EXPECT_EQ(LevelErrors({{"普通", ""}})[0].text, QStringLiteral("积分不能为空！"));
    // Class "0" keeps a score rate and class "2" does not. The window shows or hides edtscorerate
    // to match, as the add test checks.
    EXPECT_TRUE(qel::master::ScoreRateApplies(QStringLiteral("0")));
    EXPECT_FALSE(qel::master::ScoreRateApplies(QStringLiteral("2")));
}

namespace
{
// The tests share one database, so this fixture puts the demo rows back. Only ids 9001, 9002,
// 9011, 9021 and 9022 remain, all enabled with no discount, and 9021 is named 银卡 again.
class MemberTypes : public MasterWindowTest
{
protected:
    // The demo settings as they were: the suite's tests share one database.
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        exec(QStringLiteral("delete from T_Bas_Member_Type_Score where id not in "
                            "(9001, 9002, 9011, 9021, 9022)"));
        exec(QStringLiteral("update T_Bas_Member_Type_Score set state = 0, discountid = 0"));
        exec(QStringLiteral("update T_Bas_Member_Type_Score set name = '银卡' where id = 9021"));
    }
    // Each call replaces and deletes the window opened before.
    TfMarketingStrategy *open()
    {
        view = std::make_unique<TfMarketingStrategy>();
        show(view.get());
        return view.get();
    }
    // Returns "count:sum of state" for one setting's levels. For example, 2:0 means two levels,
    // all enabled, and 2:2 means both disabled.
    QString states(int insertId)
    {
        const QString where = QStringLiteral(" from T_Bas_Member_Type_Score where insertid = ") +
                              QString::number(insertId);
        return scalar(QStringLiteral("select count(*)") + where) + QLatin1Char(':') +
               scalar(QStringLiteral("select sum(state)") + where);
    }
    // The list row of a setting, 0 when it is not listed.
    static int rowOf(TfMarketingStrategy *v, int insertId)
    {
        for (int r = v->SG->FixedRows(); r < v->SG->RowCount(); ++r)
            if (v->SG->GetValue(QStringLiteral("id"), QString(), r).trimmed() ==
                QString::number(insertId))
                return r;
        return 0;
    }
    // Starts an add of class and member type with the levels given as name and minimum.
    void startAdd(TfMarketingStrategy *v, const char *cls, const char *market,
                  const QList<QPair<QString, QString>> &levels, const QString &rate = "5")
    {
        ctrlKey(v, Qt::Key_N);
        ASSERT_EQ(v->Mode(), TfMarketingStrategy::mAdd);
        v->cbbClassID->setQelValue(QString::fromLatin1(cls));
        v->btnMarket->SetValue(QString::fromLatin1(market), false);
        v->edtscorerate->setText(rate);
        int r = v->SG2->FixedRows();
        for (const auto &[name, min] : levels) {
            if (r >= v->SG2->RowCount())
                v->SG2->InsertRow(-2);
            v->SG2->SetValue(QStringLiteral("name"), name, r);
            v->SG2->SetValue(QStringLiteral("minscore"), min, r);
            v->SG2->SetValue(QStringLiteral("maxscore"), QStringLiteral("100000"), r);
            ++r;
        }
    }
    // "name:min:rank:rate" of a setting's levels in rank order.
    QString levels(const char *cls, const char *market)
    {
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(
            QStringLiteral("select name, minscore, scorerank, scorerate from "
                           "T_Bas_Member_Type_Score where ClassID = '") +
                QString::fromLatin1(cls) + QStringLiteral("' and MarketID = '") +
                QString::fromLatin1(market) + QStringLiteral("' order by scorerank"),
            &q, QString(), false));
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList f;
            for (int i = 0; i < 4; ++i)
                f << QString::number(q.Fields(i)->AsString().toDouble(), 'g', 15);
            f[0] = q.Fields(0)->AsString();
            out << f.join(QLatin1Char(':'));
        }
        return out.join(QLatin1Char(','));
    }
    std::unique_ptr<TfMarketingStrategy> view;
};
} // namespace

TEST_F(MemberTypes, ASecondSettingForAClassAndTypeIsRefusedInAnyState)
{
    TfMarketingStrategy *v = open();
    // SettingExists takes a class and member type. Setting 9010 is class 1, type 2 and blocks a
    // second one even while disabled. The third argument, 9020, leaves that setting itself out of
    // the check.
    EXPECT_TRUE(v->SettingExists(QStringLiteral("2"), QStringLiteral("2")));
    exec(QStringLiteral("update T_Bas_Member_Type_Score set state = 1 where insertid = 9010"));
    EXPECT_TRUE(v->SettingExists(QStringLiteral("1"), QStringLiteral("2")));
    exec(QStringLiteral("update T_Bas_Member_Type_Score set state = 0 where insertid = 9010"));
    EXPECT_FALSE(v->SettingExists(QStringLiteral("2"), QStringLiteral("2"), 9020));
    EXPECT_FALSE(v->SettingExists(QStringLiteral("2"), QStringLiteral("3")));
    // Typed text stays a literal.
    EXPECT_FALSE(v->SettingExists(QStringLiteral("2' or '1'='1"), QStringLiteral("2")));
}

// List row 3 is setting 9020. Disabling it sets state 1 on both of its levels, leaves 9010 alone
// and drops the setting from the list.
TEST_F(MemberTypes, DisablingASettingDisablesEveryLevel)
{
    TfMarketingStrategy *v = open();
    ASSERT_EQ(states(9020), QStringLiteral("2:0"));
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
    // The window table maps privilege 80113000 to this window. The returned form is owned here.
    std::unique_ptr<TQelForm> w(qel::master::FindForm(QString(), 0, isFind, 80113000));
    EXPECT_TRUE(isFind);
    ASSERT_NE(dynamic_cast<TfMarketingStrategy *>(w.get()), nullptr);
    EXPECT_EQ(w->m_iPrivilegeID, 80113000);
}

// Ranks follow grid rows: 青铜 1, 白银 2, the unnamed row 3 is skipped, and 黄金 4. The rate 5 is copied
// onto every level, and all levels share one insertid.
TEST_F(MemberTypes, AddedSettingSavesItsNamedLevelsInOrderWithTheScoreRate)
{
    TfMarketingStrategy *v = open();
    startAdd(v, "0", "3", {{"青铜", "0"}, {"白银", "500"}, {"", ""}, {"黄金", "900"}});
    EXPECT_TRUE(v->edtscorerate->isVisible()) << "visit cards keep a score rate";
    ctrlKey(v, Qt::Key_S);
    EXPECT_EQ(hintText(), QStringLiteral("保存成功！"));
    // The unnamed row is not saved; the levels keep their grid order.
    EXPECT_EQ(levels("0", "3"), QStringLiteral("青铜:0:1:5,白银:500:2:5,黄金:900:4:5"));
    EXPECT_EQ(scalar("select count(distinct insertid) from T_Bas_Member_Type_Score where "
                     "ClassID = '0' and MarketID = '3'"),
              QStringLiteral("1"));
    EXPECT_EQ(v->Mode(), TfMarketingStrategy::mView);

    // For another class the rate is hidden, and what it holds is still written.
    startAdd(v, "2", "3", {{"普通", "0"}}, QStringLiteral("7"));
    EXPECT_FALSE(v->edtscorerate->isVisible());
    ctrlKey(v, Qt::Key_S);
    EXPECT_EQ(levels("2", "3"), QStringLiteral("普通:0:1:7"));
}

// Marked rows are grid rows, so level index plus the one fixed row. Each case is refused before
// any row is written, so the table count stays the same.
TEST_F(MemberTypes, LevelsThatDoNotRiseAreMarkedAndNothingIsWritten)
{
    struct Case {
        const char *what;
        QList<QPair<QString, QString>> levels;
        QList<int> marked; // grid rows
    } cases[] = {
        {"first at -1", {{"青铜", "-1"}, {"白银", "5"}}, {1}},
        {"not rising", {{"青铜", "0"}, {"白银", "0"}}, {2}},
        {"named after an unnamed row", {{"青铜", "10"}, {"", ""}, {"黄金", "3"}}, {3}},
    };
    TfMarketingStrategy *v = open();
    const QString before = scalar("select count(*) from T_Bas_Member_Type_Score");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        startAdd(v, "1", "3", c.levels);
        ctrlKey(v, Qt::Key_S);
        const int col = v->SG2->GetFieldCol(QStringLiteral("minscore"));
        QList<int> marked;
        for (int r = v->SG2->FixedRows(); r < v->SG2->RowCount(); ++r) {
            QString hint;
            if (v->SG2->isErrorCell(col, r, hint))
                marked << r;
        }
        EXPECT_EQ(marked, c.marked);
        EXPECT_TRUE(hintText().startsWith(QStringLiteral("界面上有错误"))) << hintText().toStdString();
        EXPECT_EQ(scalar("select count(*) from T_Bas_Member_Type_Score"), before);
    }
}

// Setting 9010 is disabled first, and a second class 1, type 2 setting is still refused. The
// member-type button is marked, nothing is written and the window stays in add mode.
TEST_F(MemberTypes, ASecondSettingIsRefusedOnSaveWhateverItsState)
{
    TfMarketingStrategy *v = open();
    exec(QStringLiteral("update T_Bas_Member_Type_Score set state = 1 where insertid = 9010"));
    const QString before = scalar("select count(*) from T_Bas_Member_Type_Score");
    startAdd(v, "1", "2", {{"金卡", "0"}});
    ctrlKey(v, Qt::Key_S);
    EXPECT_EQ(hintText(), QStringLiteral("会员类型已存在查看(在用、停用)！请选择或添加会员类型！"));
    EXPECT_TRUE(v->btnMarket->QelErrorState());
    EXPECT_EQ(scalar("select count(*) from T_Bas_Member_Type_Score"), before);
    EXPECT_EQ(v->Mode(), TfMarketingStrategy::mAdd) << "the grid stays as typed";
}

// Renaming row 1 updates level 9021. Clearing row 2's name drops that row from the save but keeps
// stored level 9022. Row 3 adds a third level, 铂金.
TEST_F(MemberTypes, ModifyUpdatesStoredLevelsAndKeepsRemovedOnes)
{
    TfMarketingStrategy *v = open();
    clickRow(v->SG, rowOf(v, 9020));
    ASSERT_EQ(listed(v->SG2), (QStringList{QStringLiteral("银卡"), QStringLiteral("金卡")}));
    ctrlKey(v, Qt::Key_E);
    ASSERT_EQ(v->Mode(), TfMarketingStrategy::mModify);
    // The second level is dropped from the grid, the first renamed, a new one added.
    v->SG2->SetValue(QStringLiteral("name"), QStringLiteral("白银"), 1);
    v->SG2->SetValue(QStringLiteral("name"), QString(), 2);
    v->SG2->SetValue(QStringLiteral("name"), QStringLiteral("铂金"), 3);
    v->SG2->SetValue(QStringLiteral("minscore"), QStringLiteral("8000"), 3);
    ctrlKey(v, Qt::Key_S);
    EXPECT_EQ(hintText(), QStringLiteral("保存成功！"));
    EXPECT_EQ(scalar("select name from T_Bas_Member_Type_Score where id = 9021"),
              QStringLiteral("白银"));
    EXPECT_EQ(scalar("select name from T_Bas_Member_Type_Score where id = 9022"),
              QStringLiteral("金卡"))
        << "levels removed from the grid stay";
    EXPECT_EQ(scalar("select count(*) from T_Bas_Member_Type_Score where insertid = 9020"),
              QStringLiteral("3"));
}

// Refusing 80120001 stops the save and refusing 80120002 stops the discount link. Both rights are
// checked at the moment of action, and the picker is never asked.
TEST_F(MemberTypes, SaveAndDiscountLinkAskForTheirPrivilegeAgain)
{
    TfMarketingStrategy *v = open();
    startAdd(v, "1", "3", {{"青铜", "0"}});
    session->onGetPrivilege = [](qint64 id) { return id == 80120001 ? 0 : 1; };
    EXPECT_FALSE(v->act_SaveExecute());
    EXPECT_EQ(levels("1", "3"), QString());

    clickRow(v->SG, rowOf(v, 9020));
    clickRow(v->SG2, 1);
    session->onGetPrivilege = [](qint64 id) { return id == 80120002 ? 0 : 1; };
    bool asked = false;
    v->PickDiscount = [&] {
        asked = true;
        return QStringLiteral("5711");
    };
    v->LinkDiscount(true);
    EXPECT_FALSE(asked);
    EXPECT_EQ(scalar("select discountid from T_Bas_Member_Type_Score where id = 9021"),
              QStringLiteral("0"));
    session->onGetPrivilege = nullptr;
}

// Row 2 of the level grid is level 9022. The scheme window opens with iOpt 4. Choosing scheme 5712
// and calling it sets only that level's discount and shows 项目优惠 in the grid.
TEST_F(MemberTypes, ADiscountChosenInTheSchemesLandsOnTheLevelAndCanBeTakenOff)
{
    TfMarketingStrategy *v = open();
    clickRow(v->SG, rowOf(v, 9020));
    clickRow(v->SG2, 2);
    ASSERT_TRUE(v->ac_Bas_Favorable->isEnabled());
    bool shown = false;
    qeltest::WhenShown<TfDiscountView> pick([&](TfDiscountView *d) {
        shown = true;
        EXPECT_EQ(d->iOpt, 4);
        for (int r = d->sg->FixedRows(); r < d->sg->RowCount(); ++r)
            if (d->sg->GetValue(QStringLiteral("id"), QString(), r).trimmed() == u"5712")
                clickRow(d->sg, r);
        d->ac_Call->trigger();
    });
    v->ac_Bas_Favorable->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(scalar("select discountid from T_Bas_Member_Type_Score where id = 9022"),
              QStringLiteral("5712"));
    EXPECT_EQ(scalar("select discountid from T_Bas_Member_Type_Score where id = 9021"),
              QStringLiteral("0"));
    EXPECT_EQ(v->SG2->GetValue(QStringLiteral("discountname"), QString(), 2),
              QStringLiteral("项目优惠"));

    clickRow(v->SG2, 2);
    // Taking the discount off sets 9022 back to 0.
    v->ac_Bas_NotFavorable->trigger();
    EXPECT_EQ(scalar("select discountid from T_Bas_Member_Type_Score where id = 9022"),
              QStringLiteral("0"));

    // A list click leaves no level chosen: the link waits for a level row.
    bool asked = false;
    v->PickDiscount = [&] {
        asked = true;
        return QStringLiteral("5711");
    };
    // Clicking the list row clears the level choice, so the link action is disabled and triggering
    // it does not reach the picker.
    clickRow(v->SG, rowOf(v, 9020));
    EXPECT_FALSE(v->ac_Bas_Favorable->isEnabled());
    v->ac_Bas_Favorable->trigger();
    EXPECT_FALSE(asked);
}
