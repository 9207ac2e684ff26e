#include "platform/vcl/safe_path.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(SafePath, RefusesEverythingThatLeavesTheFolder)
{
    struct Case {
        const char *path;
        bool ok;
    } cases[] = {
        {"Images\\logo.png", true}, {"a/b/./c.txt", true}, {"reports\\\\x.fr3", true},
        {"..\\secret", false}, {"a/../../b", false}, {"\\windows\\x", false},
        {"/etc/passwd", false}, {"C:\\x", false}, {"c:x", false}, {"a\\C:\\x", false},
        {"\\\\host\\share", false}, {"a/.../b", false}, {"a/.. /b", false},
        {"", true},
    };
    for (const auto &c : cases) {
        QStringList parts;
        EXPECT_EQ(qel::path::SplitRelative(QString::fromUtf8(c.path), parts), c.ok) << c.path;
    }
    QStringList parts;
    QString withNul = QString("a") + QChar(0) + QString("b");
    EXPECT_FALSE(qel::path::SplitRelative(withNul, parts));
}

TEST(SafePath, ResolvesLetterCaseAgainstWhatExists)
{
    QString base = qeltest::tempDir();
    QDir(base).mkpath("Reports/Daily");
    QFile f(base + "/Reports/Daily/日报.FR3");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(qel::path::ResolveUnder(base, "reports\\DAILY\\日报.fr3"),
              base + "/Reports/Daily/日报.FR3");
    EXPECT_EQ(qel::path::ResolveUnder(base, "reports\\new\\x.txt"), base + "/Reports/new/x.txt");
    EXPECT_EQ(qel::path::ResolveUnder(base, "..\\x"), QString());
    EXPECT_TRUE(qel::path::IsInside(base, "Reports/x"));
    EXPECT_FALSE(qel::path::IsInside(base, "../x"));
}
