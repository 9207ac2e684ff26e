// QelInpatient's window factory and its dialogs found by class name, with windows the test
// registers in place of the module's own.

#include "core/transport/log_thread.h"
#include "framework/module_entry/module_entry.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/ihp_form.h"
#include "modules/inpatient/registration/registration_windows.h"
#include "modules/inpatient/registration/ward_view.h"
#include "tests/support/module_fixture.h"
#include "tests/support/module_fixture.h"
#include "tests/support/window_index.h"

#include <QAction>
#include <stdexcept>

using namespace qel::inpatient;
using namespace qelinpatienttest;

// This binary is no module library; its table is QelInpatient's.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    return FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{
class TestBedView : public TQelIhpFrom
{
public:
    TestBedView(bool opens, QString *seen) : m_opens(opens), m_seen(seen) { FormCreate(); }
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override
    {
        TQelIhpFrom::initFm(iOpt, sValue, iPrivilegeID);
        *m_seen = QString::number(iOpt) + QLatin1Char(':') + sValue + QLatin1Char('@') +
                  QString::number(iPrivilegeID);
        return m_opens;
    }

private:
    bool m_opens;
    QString *m_seen;
};

class FormTable : public ModuleWindowTest
{
protected:
    void TearDown() override
    {
        qel::module::SetWindow(QStringLiteral("TfBedView"), nullptr);
        qel::module::SetWindow(QStringLiteral("TfPrintAdvice"), nullptr);
        qel::module::SetLentDialog(QStringLiteral("TfDeposit"), nullptr);
        ModuleWindowTest::TearDown();
    }
    // The module's entry point with isFind coming in as the opposite of what it must answer.
    std::unique_ptr<TQelForm> open(qint64 id, bool expectFind)
    {
        bool isFind = !expectFind;
        std::unique_ptr<TQelForm> form(
            qel::module::Form(QStringLiteral("床位管理"), 0, isFind, id));
        EXPECT_EQ(isFind, expectFind) << id;
        return form;
    }
    QString seen;
};
} // namespace

TEST_F(FormTable, AnswersOnlyRegisteredWindowsOfItsTable)
{
    // Another module's id, and an id of the table whose window is not built yet.
    EXPECT_EQ(open(80114002, false), nullptr);
    EXPECT_EQ(open(80406000, false), nullptr);
    EXPECT_STREQ(WindowFor(80406000)->className, "TfBedView");

    qel::module::SetWindow(QStringLiteral("TfBedView"),
                           [this] { return new TestBedView(true, &seen); });
    auto form = open(80406000, false);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(seen, QStringLiteral("0:床位管理@80406000"));
    EXPECT_EQ(form->parent(), nullptr) << "the host owns it";
    // The whole id is compared: the same low 32 bits are another id.
    EXPECT_EQ(open((qint64(1) << 32) + 80406000, false), nullptr);

    // A refusing window is freed and stops the search.
    qel::module::SetWindow(QStringLiteral("TfBedView"),
                           [this] { return new TestBedView(false, &seen); });
    EXPECT_EQ(open(80406000, true), nullptr);

    // A creation that throws: nothing opens, nobody else is asked, the log says why.
    qel::module::SetWindow(QStringLiteral("TfBedView"),
                           []() -> TQelForm * { throw std::runtime_error("no beds today"); });
    EXPECT_EQ(open(80406000, true), nullptr);
    const QStringList log = takeLog(ltSysError);
    ASSERT_EQ(log.size(), 1) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.first().contains(QStringLiteral("80406000")));
    EXPECT_TRUE(log.first().contains(QStringLiteral("no beds today")));
}

TEST_F(FormTable, TwoOrderSheetIdsGiveIndependentWindows)
{
    qel::module::SetWindow(QStringLiteral("TfPrintAdvice"),
                           [this] { return new TestBedView(true, &seen); });
    auto first = open(80413000, false);
    auto second = open(80604000, false);
    auto third = open(80604000, false);
    ASSERT_TRUE(first && second && third);
    EXPECT_NE(second.get(), third.get());
    EXPECT_EQ(seen, QStringLiteral("0:床位管理@80604000"));
}

TEST_F(FormTable, TheModuleRegistersTheWardList)
{
    RegisterRegistrationWindows();
    auto form = open(TfWardView::kPrivilegeID, false);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), WindowFor(TfWardView::kPrivilegeID)->Caption());
    EXPECT_NE(dynamic_cast<TfWardView *>(form.get()), nullptr);
}

TEST_F(FormTable, UnregisteredDialogKeepsItsActionDisabledAndSaysWhyOnce)
{
    TestBedView window(true, &seen);
    window.ac_Ihp_pay->setEnabled(true);
    EXPECT_FALSE(qel::module::RequireLentDialog(window.ac_Ihp_pay, QStringLiteral("TfDeposit")));
    EXPECT_FALSE(window.ac_Ihp_pay->isEnabled());
    window.ac_Ihp_pay->setEnabled(true);
    EXPECT_FALSE(qel::module::RequireLentDialog(window.ac_Ihp_pay, QStringLiteral("TfDeposit")));
    EXPECT_FALSE(window.ac_Ihp_pay->isEnabled());
    const QStringList log = takeLog(ltSysError);
    ASSERT_EQ(log.size(), 1) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.first().contains(QStringLiteral("TfDeposit")));
    EXPECT_TRUE(log.first().contains(QStringLiteral("预交")));
    EXPECT_EQ(qel::module::MakeLentDialog(QStringLiteral("TfDeposit"), nullptr), nullptr);

    // Once registered, the action stays as the form sets it and the dialog is made.
    qel::module::SetLentDialog(QStringLiteral("TfDeposit"),
                               [this](QWidget *) { return new TestBedView(true, &seen); });
    window.ac_Ihp_pay->setEnabled(true);
    EXPECT_TRUE(qel::module::RequireLentDialog(window.ac_Ihp_pay, QStringLiteral("TfDeposit")));
    EXPECT_TRUE(window.ac_Ihp_pay->isEnabled());
    std::unique_ptr<TQelForm> dialog(
        qel::module::MakeLentDialog(QStringLiteral("TfDeposit"), nullptr));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(DialogFields(dialog.get()), nullptr) << "a dialog without fields offers none";
}

TEST(InpatientWindowIndex, ReadmeIndexListsTheTableRows)
{
    // Every row of the table in the module README's window index and nothing else there.
    const QStringList problems = qeltest::WindowIndexProblems(
        QStringLiteral("modules/inpatient/README.md"), qel::inpatient::WindowRows());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}
