// The module libraries' one window registry: classes by name in two uses, table rows with
// their id rules and find rules, lent dialogs.

#include "core/session/app_para.h"
#include "core/transport/log_thread.h"
#include "framework/module_entry/module_entry.h"
#include "framework/module_entry/window_registry.h"
#include "framework/qel_form.h"
#include "tests/support/test_support.h"

#include <QAction>
#include <QPointer>
#include <gtest/gtest.h>

using namespace qel::module;

// This binary is no module library; the tests drive the rows themselves.
TQelForm *QelModuleFindForm(const QString &, int, bool &isFind, qint64)
{
    isFind = false;
    return nullptr;
}

namespace
{
class RegWindow : public TQelForm
{
public:
    RegWindow(bool opens, QString *seen, QWidget *owner = nullptr)
        : TQelForm(owner), m_opens(opens), m_seen(seen)
    {
    }
    bool initFm(int, const QString &sValue, int iPrivilegeID) override
    {
        if (m_seen)
            *m_seen = sValue + QLatin1Char('@') + QString::number(iPrivilegeID);
        return m_opens;
    }

private:
    bool m_opens;
    QString *m_seen;
};

const TWindowRow kRegRows[] = {
    {{7001, 7002}, "RegWhole", "整号"},
    {{7003}, "RegLow", "低位", TOpenKind::Tab, TFindRule::IfRefused, TIdMatch::Low32},
    {{7004}, "RegAlways", "总找到", TOpenKind::Tab, TFindRule::Always},
    {{7005}, "RegNever", "不找到", TOpenKind::Tab, TFindRule::Never},
    {{7006}, "RegMissing", "未注册"},
};

class WindowRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        para = std::make_unique<TAppPara>(qeltest::tempDir() + QStringLiteral("/registry"), false);
        SetAppPara(para.get());
        for (const char *name : {"RegWhole", "RegLow", "RegAlways", "RegNever"})
            SetWindow(QLatin1String(name), [this] { return new RegWindow(opens, &seen); });
    }
    void TearDown() override
    {
        for (const char *name : {"RegWhole", "RegLow", "RegAlways", "RegNever", "RegDup"})
            SetWindow(QLatin1String(name), nullptr);
        SetLentDialog(QStringLiteral("RegLent"), nullptr);
        SetAppPara(nullptr);
    }

    std::unique_ptr<TAppPara> para;
    bool opens = true;
    QString seen;
};
} // namespace

TEST_F(WindowRegistry, ADuplicateNameIsRefusedAndAReplacementIsExplicit)
{
    auto maker = [](QWidget *, qint64) -> TQelForm * { return new RegWindow(true, nullptr); };
    EXPECT_TRUE(AddForm(TFormUse::Window, QStringLiteral("RegDup"), maker));
    EXPECT_FALSE(AddForm(TFormUse::Window, QStringLiteral("RegDup"), maker));
    EXPECT_FALSE(AddForm(TFormUse::Window, QStringLiteral("RegEmpty"), {}));
    EXPECT_FALSE(IsWindow(QStringLiteral("RegEmpty")));
    // The two uses are apart: the name is free as a lent dialog.
    EXPECT_FALSE(IsLentDialog(QStringLiteral("RegDup")));
    EXPECT_TRUE(AddForm(TFormUse::Lent, QStringLiteral("RegDup"), maker));
    SetForm(TFormUse::Lent, QStringLiteral("RegDup"), {});
    EXPECT_FALSE(IsLentDialog(QStringLiteral("RegDup")));
    // A stand-in replaces the class; the saved maker puts it back.
    const TFormMaker saved = FormMaker(TFormUse::Window, QStringLiteral("RegDup"));
    SetWindow(QStringLiteral("RegDup"), [] { return new RegWindow(false, nullptr); });
    std::unique_ptr<TQelForm> standIn(MakeWindow(QStringLiteral("RegDup")));
    EXPECT_FALSE(standIn->initFm(0, QString(), 0));
    SetForm(TFormUse::Window, QStringLiteral("RegDup"), saved);
    std::unique_ptr<TQelForm> real(MakeWindow(QStringLiteral("RegDup")));
    EXPECT_TRUE(real->initFm(0, QString(), 0));
}

TEST_F(WindowRegistry, RowsAnswerByTheirIdRuleAndFindRule)
{
    const qint64 high = qint64(1) << 32;
    struct Case {
        qint64 id;
        bool windowOpens;
        bool made;
        bool isFind;
        const char *seen; // what initFm received; "" when no window was made
    } cases[] = {
        {7001, true, true, false, "v@7001"},
        {7002, true, true, false, "v@7002"},
        {7001, false, false, true, "v@7001"},       // refused: freed, the host stops asking
        {high + 7001, true, false, false, ""},      // whole id: another id
        {high + 7003, true, true, false, "v@7003"}, // low 32 bits: the window gets them
        {high + 7003, false, false, true, "v@7003"},
        {7004, true, true, true, "v@7004"},
        {7004, false, false, true, "v@7004"},
        {7005, true, true, false, "v@7005"},
        {7005, false, false, false, "v@7005"},
        {7006, true, false, false, ""}, // a row whose class is not registered
        {7007, true, false, false, ""}, // no row
        {0, true, false, false, ""},    // unused places of the ids are no id
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        SCOPED_TRACE(c.windowOpens);
        opens = c.windowOpens;
        seen.clear();
        bool isFind = !c.isFind;
        std::unique_ptr<TQelForm> form(FindForm(kRegRows, QStringLiteral("v"), isFind, c.id));
        EXPECT_EQ(form != nullptr, c.made);
        EXPECT_EQ(isFind, c.isFind);
        EXPECT_EQ(seen, QLatin1String(c.seen));
        if (form) {
            EXPECT_EQ(form->parent(), nullptr) << "the host owns a window";
        }
    }
    EXPECT_STREQ(FindRow(kRegRows, 7002)->className, "RegWhole");
    EXPECT_EQ(FindRow(kRegRows, 7002)->Caption(), QStringLiteral("整号"));
    EXPECT_EQ(FindRow(kRegRows, 7007), nullptr);
}

TEST_F(WindowRegistry, ALentDialogIsFoundByNameWithItsCallersOwner)
{
    TLogThread::Instance().TakePending(ltSysError);
    QWidget owner;
    QAction action(QStringLiteral("押金"), nullptr);
    action.setEnabled(true);
    EXPECT_FALSE(RequireLentDialog(&action, QStringLiteral("RegLent")));
    EXPECT_FALSE(action.isEnabled());
    EXPECT_EQ(MakeLentDialog(QStringLiteral("RegLent"), &owner), nullptr);
    const QStringList log = TLogThread::Instance().TakePending(ltSysError);
    EXPECT_EQ(log.size(), 2) << log.join(QLatin1Char('\n')).toStdString();
    for (const QString &line : log)
        EXPECT_TRUE(line.contains(QStringLiteral("RegLent"))) << line.toStdString();

    SetLentDialog(QStringLiteral("RegLent"),
                  [](QWidget *o) { return new RegWindow(true, nullptr, o); });
    action.setEnabled(true);
    EXPECT_TRUE(RequireLentDialog(&action, QStringLiteral("RegLent")));
    EXPECT_TRUE(action.isEnabled());
    QPointer<TQelForm> dialog = MakeLentDialog(QStringLiteral("RegLent"), &owner);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(dialog->parent(), &owner);
    // A lent dialog is no window of the table.
    EXPECT_FALSE(IsWindow(QStringLiteral("RegLent")));
    EXPECT_EQ(MakeWindow(QStringLiteral("RegLent")), nullptr);
}
