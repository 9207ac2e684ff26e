#include "core/system/func_manager.h"
#include "platform/vcl/string_list.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace
{

class OwnedThing : public QObject
{
public:
    explicit OwnedThing(QObject *owner) : QObject(owner) {}
};

class PlainThing : public QObject
{
public:
    PlainThing() = default;
};

struct Tracked : TObject {
    explicit Tracked(int *deaths) : deaths(deaths) {}
    ~Tracked() override { ++*deaths; }
    int *deaths;
};

} // namespace

TEST(FuncManager, RegisteringAgainKeepsNumberAndTakesNewSpelling)
{
    TQelFuncManager fm;
    int calls = 0;
    fm.AddMethod<void(int)>("Open", "first", [&](int n) { calls += n; });
    fm.AddTClass("Other", "o", QelClassOf<PlainThing>());
    fm.AddMethod<void(int)>("open", "second", [&](int n) { calls += 10 * n; });
    EXPECT_EQ(fm.GetMethonCount(), 2);
    const TMethodItem *item = fm.find("OPEN");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->FuncName, "open");
    EXPECT_EQ(item->SeqNo, 0);
    EXPECT_EQ(item->Description, "second");

    std::function<void(int)> m;
    ASSERT_TRUE(fm.GetMethod("OpEn", m));
    m(2);
    EXPECT_EQ(calls, 20);
    // Unknown name, a name without method and a method of another type all answer False.
    std::function<void(int)> none;
    EXPECT_FALSE(fm.GetMethod("missing", none));
    EXPECT_FALSE(fm.GetMethod("other", none));
    std::function<int()> wrongType;
    EXPECT_FALSE(fm.GetMethod("open", wrongType));
}

TEST(FuncManager, CreatesClassesWithOrWithoutOwner)
{
    TQelFuncManager fm;
    fm.AddTClass("本地目录", "", QelClassOf<OwnedThing>());
    fm.AddTClass("Plain", "", QelClassOf<PlainThing>());
    QObject owner;
    QObject *a = fm.CreateTClass("本地目录", &owner);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->parent(), &owner);
    std::unique_ptr<QObject> b(fm.CreateTClass("PLAIN", &owner));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(fm.CreateTClass("unknown", &owner), nullptr);
    fm.AddMethod<void()>("methodOnly", "", [] {});
    EXPECT_EQ(fm.CreateTClass("methodOnly"), nullptr);
}

TEST(FuncManager, ListsInNameOrderOrRegistrationOrderPastAThousand)
{
    TQelFuncManager fm;
    // Registered in descending name order, so the two orders are opposite.
    const int n = 1200;
    for (int i = n - 1; i >= 0; --i)
        fm.AddTClass(QString("f%1").arg(i, 4, 10, QLatin1Char('0')), QString::number(i),
                     QelClassOf<PlainThing>());
    fm.AddTClass("zNoDescription", "", QelClassOf<PlainThing>());

    const QStringList bySeq = fm.GetMethodList(true);
    ASSERT_EQ(bySeq.size(), n);
    for (int k = 0; k < n; ++k)
        ASSERT_EQ(bySeq[k],
                  QString("f%1=%2").arg(n - 1 - k, 4, 10, QLatin1Char('0')).arg(n - 1 - k))
            << k;
    TStringList byName;
    byName.Add("left over");
    fm.GetMethodList(byName, false);
    ASSERT_EQ(byName.Count(), n);
    EXPECT_EQ(byName[0], "f0000=0");
    EXPECT_EQ(byName[n - 1], "f1199=1199");

    QString description;
    EXPECT_EQ(fm.GetFuncName(0, description), "f0000");
    EXPECT_EQ(description, "0");
    EXPECT_EQ(fm.GetFuncName(n, description), "zNoDescription");
    EXPECT_EQ(fm.GetFuncName(n + 1, description), "");
    EXPECT_EQ(description, "");
    EXPECT_EQ(fm.GetFuncName(-1, description), "");
}

TEST(FuncManager, NamesTakeTheOrderOfACaseInsensitiveStringList)
{
    // "ſ" (long s) folds to "s" but does not lower-case to it; Chinese names sort by code.
    const QStringList names = {QStringLiteral("ſb"), QStringLiteral("Sa"),
                               QStringLiteral("t"),  QStringLiteral("本地目录"),
                               QStringLiteral("_x"), QStringLiteral("上传"),
                               QStringLiteral("A")};
    TQelFuncManager fm;
    TStringList expected;
    expected.setSorted(true);
    for (const QString &name : names) {
        fm.AddTClass(name, QStringLiteral("d"), QelClassOf<PlainThing>());
        expected.Add(name);
    }
    QStringList got;
    QString description;
    for (int i = 0; i < names.size(); ++i)
        got << fm.GetFuncName(i, description);
    QStringList want;
    for (int i = 0; i < expected.Count(); ++i)
        want << expected[i];
    EXPECT_EQ(got, want);
}

TEST(FuncManager, FreesInsertedObjectsOnceWhenDestroyed)
{
    int deaths = 0;
    {
        TQelFuncManager fm;
        auto *t = new Tracked(&deaths);
        fm.InsertObject(t);
        fm.InsertObject(t);
        fm.InsertObject(std::make_unique<Tracked>(&deaths));
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 2);
}
