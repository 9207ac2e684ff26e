// The ward list, the bed register and the bed grades as the client opens them: QelInpatient
// loaded from the program folder with the client's module loading, their entries in the
// privilege menu under the inpatient folder, a click on each, and the windows in tabs.

#include "client/menu_item.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/page_control.h"
#include "framework/dm.h"
#include "framework/qel_form.h"
#include "tests/support/module_fixture.h"

using namespace qelinpatienttest;

namespace
{
TMenuItem *findItem(TMenuItem *root, qint64 tag)
{
    for (int i = 0; root && i < root->Count(); ++i) {
        TMenuItem *item = root->Items(i);
        if (item->Tag == tag)
            return item;
        if (TMenuItem *found = findItem(item, tag))
            return found;
    }
    return nullptr;
}

class InpatientMenu : public ModuleWindowTest
{
protected:
    void TearDown() override
    {
        closeMain(main);
        ModuleWindowTest::TearDown();
    }
    std::unique_ptr<TfHisMain> main;
};
} // namespace

TEST_F(InpatientMenu, RegistrationWindowsOpenFromTheMenuInTabs)
{
    const struct {
        qint64 id;
        const char *caption;
        qint64 lastRight;
        const char *grid;
        int rows;
        const char *what;
    } windows[] = {
        {80405000, "病区管理", 80405005, "sgWard", 3, "the three wards in use"},
        {80406000, "床位管理", 80406007, "SG", 10, "the demo beds of all wards"},
        {80407000, "床位等级", 80407005, "SG1", 3, "the grades in use"},
    };
    openMain(main, {QStringLiteral("QelDemo.dll"), QStringLiteral("QelInpatient.dll")});
    ASSERT_FALSE(HasFatalFailure());
    // The login loads the dictionaries into the main connection, as it does in the client.
    ASSERT_TRUE(GetDM()->LoadSQLCache(QStringLiteral("DataDict"), QString()));
    TMenuItem *folder = findItem(main->MainMenu1, 80200000);
    ASSERT_NE(folder, nullptr);
    main->resize(1000, 700);
    main->show();
    for (const auto &w : windows) {
        SCOPED_TRACE(w.caption);
        TMenuItem *item = findItem(folder, w.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Caption, QString::fromUtf8(w.caption));
        for (qint64 right = w.id + 1; right <= w.lastRight; ++right)
            EXPECT_EQ(findItem(main->MainMenu1, right), nullptr)
                << right << " is a right, no entry";

        const int pagesBefore = main->PC->PageCount();
        item->Click();
        settle();
        ASSERT_EQ(main->PC->PageCount(), pagesBefore + 1)
            << hintText().toStdString() << sessionErrors.join(u'\n').toStdString();
        TQelTabSheet *page = main->PC->Pages(main->PC->PageCount() - 1);
        EXPECT_EQ(page->QelTag, QString::number(w.id));
        auto *form = qobject_cast<TQelForm *>(page->QelForm());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(w.caption));
        auto *grid = form->findChild<TkivInputGrid *>(QLatin1String(w.grid));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->RowCount() - 1, w.rows) << w.what;
        EXPECT_EQ(hintText(), QString());
    }
}
