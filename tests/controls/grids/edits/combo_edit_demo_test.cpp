// The combo edit filled from the demo database's nursing levels through the test owner,
// under the root entry a filter form puts first.
#include "controls/grids/edits/combo_edit.h"
#include "core/transport/tcp_client.h"
#include "peers/appserver/app_server.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_owner.h"

#include <gtest/gtest.h>

namespace
{

const QString kLevels = QStringLiteral(
    "select code, name from t_code_detail where classid=30 and state=0 order by orderno");

TEST(ComboEditDemo, NursingLevelsUnderTheRootEntry)
{
    QString error;
    auto server = qeltest::startDemoServer({}, &error);
    ASSERT_NE(server, nullptr) << error.toStdString();
    auto client = qeltest::connectClient(*server);
    ASSERT_NE(client, nullptr);
    qeltest::TestOwner owner(client.get());

    TkivComboEdit combo;
    combo.OnQelOpenData = [&](QObject *s, TADOQuery *q) { return owner.OpenData(s, q); };
    combo.setQelRootText("全部");
    combo.setQelRootValue("%");
    ASSERT_TRUE(combo.OpenData(kLevels, true));
    EXPECT_EQ(owner.Tags.value(0), 65534) << "a cached item query";
    ASSERT_EQ(combo.count(), 5);
    EXPECT_EQ(combo.itemText(0), "全部");
    EXPECT_EQ(combo.itemText(2), "一级护理");
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.QelValue(), "%");
    combo.setQelValue("2");
    EXPECT_EQ(combo.currentText(), "二级护理");
    EXPECT_TRUE(combo.QelSetText("三级护理"));
    EXPECT_EQ(combo.QelValue(), "3");
    // Indexes count the query's records, not the entries: the root is none of them.
    EXPECT_EQ(combo.GetValue("name", 1, "-"), "一级护理");
    EXPECT_EQ(combo.GetValue("name", 4, "-"), "-");

    // A second combo takes the entries with its own root.
    TkivComboEdit copy;
    copy.CopyData(combo);
    ASSERT_EQ(copy.count(), 4);
    EXPECT_EQ(copy.itemText(0), "特级护理");
    EXPECT_EQ(copy.QelValue(), "0");
}

} // namespace
