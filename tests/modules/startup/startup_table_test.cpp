// QelStartup's window table with windows registered by the test in place of the report
// windows.

#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "framework/module_entry/module_entry.h"
#include "framework/qel_form.h"
#include "modules/startup/reports/general_report.h"
#include "modules/startup/startup_table.h"
#include "tests/support/test_support.h"
#include "tests/support/window_index.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qel::startup;

// This binary is no module library; its table is QelStartup's.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    // Every window lookup made through the module-entry layer in this test binary reaches the
    // startup table through this forwarding.
    return FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{
// Stands in for the registered window classes. initFm writes the value and privilege id it
// received into a string owned by the fixture, then returns the configured answer, so a test can
// make a window open or refuse.
class TestWindow : public TQelForm
{
public:
    TestWindow(bool opens, QString *seenValue) : m_opens(opens), m_seen(seenValue) {}
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override
    {
        // The base initFm runs first, but its result is ignored; only m_opens decides whether the
        // window opens.
        TQelForm::initFm(iOpt, sValue, iPrivilegeID);
        // A null pointer turns off recording.
        if (m_seen)
            *m_seen = sValue + QLatin1Char('@') + QString::number(iPrivilegeID);
        return m_opens;
    }

private:
    bool m_opens;
    QString *m_seen;
};

class StartupTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a fresh parameter store under its own temp directory. FindForm reads the
        // pri_ entries from the store installed here.
        para = std::make_unique<TAppPara>(qeltest::tempDir() + QStringLiteral("/startup"), false);
        SetAppPara(para.get());
    }
    void TearDown() override
    {
        // Unregisters every name a test may register. The factories capture this fixture's seen,
        // so leaving them registered would leave them pointing at a destroyed fixture.
        for (const char *name : {"TfClassReportMain", "TfReport", "TfIniEnabled", "Tfmybitype"})
            qel::module::SetWindow(QString::fromLatin1(name), nullptr);
        // Cleared here because TearDown runs before the para member is destroyed, so the global
        // pointer never refers to a freed store.
        SetAppPara(nullptr);
    }
    void registerWindow(const char *name, bool opens)
    {
        // Each call of the factory builds a new window, and FindForm's caller owns it.
        qel::module::SetWindow(QString::fromLatin1(name),
                               [this, opens] { return new TestWindow(opens, &seen); });
    }
    // FindForm with isFind coming in as the opposite of what it must answer.
    std::unique_ptr<TQelForm> find(qint64 id, bool expectFind)
    {
        // Starting from the wrong answer proves that FindForm wrote isFind rather than leaving it
        // unchanged.
        bool isFind = !expectFind;
        std::unique_ptr<TQelForm> form(FindForm(QStringLiteral("v"), 0, isFind, id));
        EXPECT_EQ(isFind, expectFind) << id;
        return form;
    }

    std::unique_ptr<TAppPara> para;
    QString seen;
};
} // namespace

TEST_F(StartupTable, ClassReportsTakeTheirIdRangeOnly)
{
    // Not built yet: the next module is asked.
    EXPECT_EQ(find(8039025, false), nullptr);
    registerWindow("TfClassReportMain", true);
    // An opening window is returned, and isFind still comes back false.
    auto form = find(8039025, false);
    ASSERT_NE(form, nullptr);
    // The window received the value "v" and the full id, joined as value@id.
    EXPECT_EQ(seen, QStringLiteral("v@8039025"));
    EXPECT_NE(find(8039020, false), nullptr);
    EXPECT_EQ(find(8039030, false), nullptr);
    EXPECT_EQ(find(8039019, false), nullptr);
    // Compared as the whole 64-bit id: the same low 32 bits are another id.
    EXPECT_EQ(find((qint64(1) << 32) + 8039029, false), nullptr);
    // 4294967296 + 8039025 shares its low 32 bits with an in-range id, yet no window opens.
    EXPECT_EQ(find((qint64(1) << 32) + 8039025, false), nullptr);
    // A refusing window is freed and stops the search.
    registerWindow("TfClassReportMain", false);
    EXPECT_EQ(find(8039021, true), nullptr);
}

TEST_F(StartupTable, MenuKindOneIsTheGeneralReportFoundEitherWay)
{
    // rf:1 gives 8039101 menu kind 1, and 8038001 below gets kind 2.
    para->m_ParamMap.setValue(QStringLiteral("pri_8039101"), QStringLiteral("rf:1"));
    para->m_ParamMap.setValue(QStringLiteral("pri_8038001"), QStringLiteral("rf:2"));
    // An id of the fixed table whose menu kind is 1 is a general report too.
    para->m_ParamMap.setValue(QStringLiteral("pri_80129000"), QStringLiteral("rf:1"));
    registerWindow("TfReport", true);
    // Each kind-1 id opens TfReport and sets isFind.
    EXPECT_NE(find(8039101, true), nullptr);
    EXPECT_NE(find(80129000, true), nullptr);
    EXPECT_EQ(seen, QStringLiteral("v@80129000"));
    // Once TfReport refuses, each find returns null but still sets isFind.
    registerWindow("TfReport", false);
    EXPECT_EQ(find(8039101, true), nullptr);
    EXPECT_EQ(find(80129000, true), nullptr);
    // Kind 2 chooses by id; the general report is not it.
    EXPECT_STREQ(WindowFor(8038001, 2)->className, "TfMultipleView");
    EXPECT_STREQ(WindowFor(8038200, 2)->className, "TfPatientCheck");
    EXPECT_EQ(WindowFor(8038200, 0), nullptr);
    EXPECT_EQ(find(8038001, false), nullptr) << "TfMultipleView is not registered";
}

TEST_F(StartupTable, TheModuleRegistersTheGeneralReport)
{
    qel::module::SetWindow(QStringLiteral("TfReport"), nullptr);
    // The real TfReport factory is installed here, and TearDown removes it again.
    RegisterReportWindows();
    EXPECT_TRUE(qel::module::IsWindow(QStringLiteral("TfReport")));
}

TEST_F(StartupTable, FixedTable)
{
    using enum qel::module::TOpenKind;
    using enum qel::module::TFindRule;
    struct Case {
        qint64 id;
        const char *className;
        qel::module::TOpenKind kind;
        qel::module::TFindRule find;
    } cases[] = {
        {8039001, "TfStepReportDean", Tab, IfRefused},
        {8039005, "TfStepReportFee", Tab, IfRefused},
        {8038100, "TfPatientConsumeQuery", Tab, IfRefused},
        {80311010, "TfCliReceiptjzView", Tab, IfRefused},
        {80412000, "TfCliReceiptjz", Tab, IfRefused},
        {80198003, "TfIniEnabled", Modal, Always},
        {80198004, "TfMsgView", Tab, IfRefused},
        {81104000, "Tfmybitype", Modal, Never},
        {81105000, "TfmybContents", Tab, IfRefused},
    };
    for (const Case &c : cases) {
        // Kind -1 asks by id alone, which tests the fixed rows apart from any menu kind.
        const auto w = WindowFor(c.id, -1);
        ASSERT_NE(w, nullptr) << c.id;
        EXPECT_STREQ(w->className, c.className) << c.id;
        EXPECT_EQ(w->kind, c.kind) << c.id;
        EXPECT_EQ(w->find, c.find) << c.id;
    }
    // The id just after a listed row, and 0, both have no row.
    EXPECT_EQ(WindowFor(80198005, -1), nullptr);
    EXPECT_EQ(WindowFor(0, -1), nullptr);
    // Any id with high bits set, negative ones included, finds no row even with kind 2.
    for (const qint64 high : {(qint64(1) << 32) + 80198003, (qint64(1) << 32) + 8039001,
                              (qint64(-1) << 32) + 8038001})
        EXPECT_EQ(WindowFor(high, 2), nullptr) << high;
}

TEST_F(StartupTable, DialogsAreShownThenFreedAndOnlySystemStartStopsTheSearch)
{
    registerWindow("TfIniEnabled", true);
    registerWindow("Tfmybitype", true);
    int shown = 0;
    // A zero-interval timer keeps firing inside the dialog's event loop. It closes each visible
    // test window so that the loop returns and the find can finish.
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // The dynamic_cast limits counting and closing to test windows.
            if (dynamic_cast<TestWindow *>(w) && w->isVisible()) {
                ++shown;
                w->close();
            }
        }
    });
    closer.start();
    EXPECT_EQ(find(80198002, true), nullptr);
    EXPECT_EQ(find(81102000, false), nullptr);
    // Both finds showed exactly one dialog each, and both returned null after freeing it.
    EXPECT_EQ(shown, 2);
}

TEST(StartupWindowIndex, ReadmeIndexListsTheTableRows)
{
    // Every row of the table in the module README's window index and nothing else there.
    const QStringList problems = qeltest::WindowIndexProblems(
        QStringLiteral("modules/startup/README.md"), qel::startup::WindowRows());
    // The joined list names every mismatch in the failure message.
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}
