// Binding fields to a data dictionary and a data row that the owner opens through
// OnQelOpenData, over the in-process stand-in server with the grids' test owner.
#include "platform/ado/ado_query.h"
#include "tests/modules/startup/documents/editor_test_util.h"
#include "tests/support/demo_suite.h"

using edtest::Editor;

namespace {

const QString DictSql = QStringLiteral(
    "select * from t_sys_DataDict where t_DisplayName='T_Sys_Opt_Log' order by f_Order");
const QString MessageTag = QStringLiteral("T_Sys_Opt_Log-5-message");

class RichviewBinding : public qeltest::DemoServerTest
{
protected:
    void SetUp() override
    {
        DemoServerTest::SetUp();
        e.view.OnQelOpenData = [this](QObject *s, TADOQuery *q) { return owner->OpenData(s, q); };
    }
    Editor e;
};

}  // namespace

TEST_F(RichviewBinding, DictionaryNamesBecomeFieldTags)
{
    ASSERT_TRUE(e.view.OpenDict(DictSql));
    EXPECT_EQ(e.view.DictArr().size(), 9u) << "a header row and eight fields";
    EXPECT_EQ(e.view.FieldName2Tag(QStringLiteral("MESSAGE")), MessageTag);
    EXPECT_EQ(e.view.FieldName2Tag(QStringLiteral("nosuch")), QString());
    TInputPara para;
    ASSERT_TRUE(e.view.Tag2InputPara(para, MessageTag.toUpper()));
    EXPECT_EQ(para.DisplayName, QStringLiteral("日志"));
    EXPECT_FALSE(e.view.Tag2InputPara(para, QStringLiteral("x-1-y")));
}

TEST_F(RichviewBinding, ValuesGoIntoTheFieldsTheirTagsName)
{
    ASSERT_TRUE(e.load(QStringLiteral("消息：[") + MessageTag +
                       QStringLiteral(":旧]，备注：[extra:旧]，{T_Sys_Opt_Log-6-mcode:旧}")));
    ASSERT_TRUE(e.view.OpenDict(DictSql));

    // A name the dictionary lacks is kept in the row only, even where a field has that name.
    e.view.SetValue(QStringLiteral("extra"), QStringLiteral("新"));
    EXPECT_EQ(e.view.RowObject().AValue.Values(QStringLiteral("extra")), QStringLiteral("新"));
    EXPECT_EQ(e.fieldText(QStringLiteral("extra")), QStringLiteral("旧"));
    EXPECT_TRUE(e.view.RowObject().AModified);

    EXPECT_EQ(e.view.GetValue(QStringLiteral("never"), QStringLiteral("缺省")), QStringLiteral("缺省"));

    ASSERT_TRUE(e.view.OpenData(QStringLiteral("select '患者主诉' as message, '门诊' as mcode")));
    EXPECT_TRUE(e.view.RowObject().ALoaded);
    EXPECT_EQ(e.fieldText(MessageTag), QStringLiteral("患者主诉"));
    EXPECT_EQ(e.fieldText(QStringLiteral("T_Sys_Opt_Log-6-mcode")), QStringLiteral("门诊"));
    EXPECT_EQ(e.view.GetValue(QStringLiteral("mcode")), QStringLiteral("门诊"));
    EXPECT_EQ(e.view.RowObject().AValue.Values(QStringLiteral("extra")), QString())
        << "the row was emptied before the record was read";
    EXPECT_EQ(e.view.DataArr().size(), 2u);
}

TEST(RichviewBindingAlone, WithoutAnOwnerNothingOpens)
{
    Editor e;
    EXPECT_FALSE(e.view.OpenData(QStringLiteral("select 1 as x")));
    EXPECT_FALSE(e.view.OpenDict(QStringLiteral("select 1 as x")));
    EXPECT_FALSE(e.view.DataSet()->Active());
}
