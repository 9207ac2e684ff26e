#include "platform/win/registry.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using qel::win::RegRoot;
using qel::win::TRegistry;

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { TRegistry::setStorageFolder(qeltest::tempDir()); }
    void TearDown() override { TRegistry::setStorageFolder(QString()); }
};

TEST_F(RegistryTest, KeysAndValuesIgnoreCaseAndPersist)
{
    {
        TRegistry reg(RegRoot::LocalMachine);
        EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\Microsoft\\DataAccess", false));
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Microsoft\\DataAccess", true));
        EXPECT_TRUE(reg.WriteString("Version", "6.1.7601"));
        EXPECT_TRUE(reg.WriteInteger("Count", 42));
        EXPECT_TRUE(reg.WriteString("", "default"));
        EXPECT_TRUE(reg.WriteString("路径", "C:\\程序"));
        reg.CloseKey();
    }
    TRegistry reg(RegRoot::LocalMachine);
    ASSERT_TRUE(reg.OpenKeyReadOnly("software/MICROSOFT/dataaccess"));
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE/Microsoft/DataAccess");
    EXPECT_EQ(reg.ReadString("VERSION"), "6.1.7601");
    EXPECT_EQ(reg.ReadInteger("count"), 42);
    EXPECT_EQ(reg.ReadString(""), "default");
    EXPECT_EQ(reg.ReadString("路径"), "C:\\程序");
    EXPECT_EQ(reg.ReadString("missing"), "");
    EXPECT_FALSE(reg.ValueExists("missing"));
    EXPECT_FALSE(reg.WriteString("Version", "x")); // read-only
    QStringList names = reg.GetValueNames();
    names.sort();
    EXPECT_EQ(names, QStringList({"", "Count", "Version", "路径"}));

    // Other roots are separate.
    TRegistry user(RegRoot::CurrentUser);
    EXPECT_FALSE(user.KeyExists("\\SOFTWARE\\Microsoft"));
}

TEST_F(RegistryTest, DeleteValuesAndKeys)
{
    TRegistry reg(RegRoot::CurrentUser);
    ASSERT_TRUE(reg.OpenKey("Software\\Qel\\Client", true));
    reg.WriteString("A", "1");
    EXPECT_TRUE(reg.DeleteValue("a"));
    EXPECT_FALSE(reg.DeleteValue("a"));
    EXPECT_TRUE(reg.KeyExists("\\Software\\Qel\\Client")); // an empty key still exists
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey("Software", false));
    EXPECT_EQ(reg.GetKeyNames(), QStringList{"Qel"});
    EXPECT_TRUE(reg.DeleteKey("qel"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\Qel"));
    EXPECT_FALSE(reg.DeleteKey("qel"));
}
