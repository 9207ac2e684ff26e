// The asset dialog as a user fills it: a new asset with its amount and kind checks, the
// keeper list following the department, copy and its undo, a modify that keeps purchase time
// and state, lookup names checked only after a load, and the "+" buttons selecting what they
// added.

#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/qel_ini.h"
#include "modules/equipment/drive_dialog.h"
#include "modules/master/people/staff_dialog.h"
#include "tests/modules/equipment/ledger_fixture.h"

#include <QCheckBox>
#include <QMetaObject>
#include <QShowEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using namespace qeleqtest;
using qelinpatienttest::WhenShown;

namespace
{
// Fixture for the asset dialog, built on LedgerTest: helpers open TfDevPurch for adding or
// modifying, retype a field as a user would, and click save.
class AssetDialog : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // If the base setup failed fatally, the session may be unusable, so the database changes
        // below are skipped.
        if (HasFatalFailure())
            return;
        // Removes personnel rows with id 900 or above, so that staff saved in that range by an
        // earlier run cannot show up in the keeper lists these tests compare.
        exec(QStringLiteral("delete from T_Bas_Personnel_Files where id >= 900"));
        // Every test starts with the BasParam/AddAlter setting at "0", whatever an earlier test or
        // run left there.
        session->qelIni()->writeIni(QStringLiteral("BasParam"), QStringLiteral("AddAlter"),
                                    QStringLiteral("0"));
    }
    void TearDown() override
    {
        // Clears any staff-dialog maker that a test installed; otherwise later tests would see the
        // keeper and purchaser "+" buttons enabled.
        qel::equipment::SetStaffDialogMaker(nullptr);
        LedgerTest::TearDown();
    }
    // Clears the field with focus, select-all and Delete before typing, so edit and key handlers
    // run as they would for a user; an empty text leaves the field cleared, which the amount
    // checks depend on.
    static void retype(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        if (!text.isEmpty())
            typeText(edit, text);
    }
    static void save(TfInputBase *dialog) { QTest::mouseClick(dialog->btnSave, Qt::LeftButton); }
    // EXPECT rather than ASSERT is used because ASSERT cannot return from a function that yields a
    // value; a failed initFm is still reported.
    std::unique_ptr<TfDevPurch> adding()
    {
        auto d = std::make_unique<TfDevPurch>();
        EXPECT_TRUE(d->initFm(1, QString(), int(TfDevPurchView::kAddID)));
        show(d.get());
        return d;
    }
    // Mode 2 with kModifyID loads the stored record whose id is given.
    std::unique_ptr<TfDevPurch> modifying(const char *id)
    {
        auto d = std::make_unique<TfDevPurch>();
        EXPECT_TRUE(d->initFm(2, QString::fromLatin1(id), int(TfDevPurchView::kModifyID)));
        show(d.get());
        return d;
    }
};

} // namespace

TEST_F(AssetDialog, ANewAssetNeedsAKnownKindAndAKeeperAndSavesAnEmptyAmountAsZero)
{
    auto d = adding();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("购增信息【增加】"));
    // The fixture holds five assets (see the count below), so the code proposed for a new one is
    // 6.
    EXPECT_EQ(d->edtcode->text(), QStringLiteral("6"));
    EXPECT_FALSE(d->btncopy->isVisible());
    EXPECT_EQ(d->edtcprice->text(), QStringLiteral("0.00"));

    // Typed, not chosen, and saved at once with the keys.
    retype(d->btnname, QStringLiteral("不存在的设备"));
    EXPECT_FALSE(d->btnname->QelErrorState()) << "a fresh add checks no typed names";
    // Ctrl+S saves while focus is still in the name field, so the check must not depend on the
    // field being left.
    QTest::keyClick(d->btnname, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(d->m_isOK);
    EXPECT_TRUE(hintText().contains(QStringLiteral("设备名称【不存在的设备】不存在")))
        << hintText().toStdString();
    // The empty keeper is flagged in the same refused save.
    EXPECT_TRUE(d->btnkeeperid->QelErrorState());
    // The refused save wrote nothing: the table still has its five rows.
    EXPECT_EQ(asset("count(*)", QStringLiteral("1 = 1")), QStringLiteral("5"));

    pick(d->btnname, QStringLiteral("监护仪"));
    pick(d->btndeptid, QStringLiteral("内科"));
    pick(d->btnkeeperid, QStringLiteral("王医生"));
    // The quote must be stored verbatim, as the machinecode check below confirms.
    retype(d->edtmachinecode, QStringLiteral("PM'01"));
    // The amount emptied and saved with the keys before leaving it.
    retype(d->edtcprice, QString());
    QTest::keyClick(d->edtcprice, Qt::Key_S, Qt::ControlModifier);
    // ASSERT because every check that follows reads the row this save should have written.
    ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    const QString where = QStringLiteral("code = '6'");
    // Expected columns of the new row with code 6: keeperid 812 is what picking 王医生 stores, state
    // 0 is the default for a new asset, and cprice 0 comes from the emptied amount.
    for (const auto &[field, value] : {std::pair{"devid", "2"}, {"deptid", "3"},
                                       {"keeperid", "812"}, {"state", "0"},
                                       {"machinecode", "PM'01"}, {"opter", "1"},
                                       {"cprice", "0"}})
        EXPECT_EQ(asset(field, where), QString::fromUtf8(value)) << field;
    // The save also writes its entry to the operation log.
    EXPECT_EQ(scalar(QStringLiteral("select message from T_Sys_Opt_Log")), QStringLiteral("增加2"));
}

TEST_F(AssetDialog, ANewDepartmentClearsTheKeeperAndListsItsStaff)
{
    auto d = modifying("1");
    EXPECT_EQ(d->btnkeeperid->text(), QStringLiteral("赵工程师"));
    // The keeper list first holds only the staff of the loaded record's department.
    EXPECT_EQ(offered(d->btnkeeperid), (QStringList{"系统管理员", "演示用户", "赵工程师"}));
    pick(d->btndeptid, QStringLiteral("内科"));
    // Changing the department clears both the stored keeper id and the shown name, so a keeper
    // from the old department cannot be saved.
    EXPECT_TRUE(d->btnkeeperid->QelValue().isEmpty());
    EXPECT_TRUE(d->btnkeeperid->text().isEmpty());
    EXPECT_EQ(offered(d->btnkeeperid), (QStringList{"李护士", "王医生"}));
}

TEST_F(AssetDialog, CopyProposesANewCodeKeepsTheRestAndCancelGoesBack)
{
    // Gives asset 2 a description, so the test can see that copy carries it over.
    exec(QStringLiteral("update T_Dev_Detail set describe = '急诊用' where id = 2"));
    auto d = modifying("2");
    EXPECT_EQ(d->btncopy->text(), QStringLiteral("复制"));
    // Copy switches the dialog to a new record: the button turns into 取消, the next free code 6 is
    // proposed, and the series box is unchecked and disabled, while the other fields are kept.
    QTest::mouseClick(d->btncopy, Qt::LeftButton);
    EXPECT_EQ(d->btncopy->text(), QStringLiteral("取消"));
    EXPECT_EQ(d->edtcode->text(), QStringLiteral("6"));
    EXPECT_FALSE(d->chkSeries->isChecked());
    EXPECT_FALSE(d->chkSeries->isEnabled());
    EXPECT_EQ(d->edtdescribe->text(), QStringLiteral("急诊用"));
    EXPECT_EQ(d->btnname->text(), QStringLiteral("监护仪"));

    // Cancel restores the loaded record's code and re-checks the series box.
    QTest::mouseClick(d->btncopy, Qt::LeftButton);
    EXPECT_EQ(d->btncopy->text(), QStringLiteral("复制"));
    EXPECT_EQ(d->edtcode->text(), QStringLiteral("2"));
    EXPECT_TRUE(d->chkSeries->isChecked());

    // Copy again, then save: a second row is inserted rather than asset 2 being updated. Two rows
    // share the description; the new one gets state 0, and asset 2 keeps code 2.
    QTest::mouseClick(d->btncopy, Qt::LeftButton);
    save(d.get());
    ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    EXPECT_EQ(asset("count(*)", QStringLiteral("describe = '急诊用' and devid = 2")),
              QStringLiteral("2"));
    EXPECT_EQ(asset("state", QStringLiteral("code = '6'")), QStringLiteral("0"));
    EXPECT_EQ(asset("code", QStringLiteral("id = 2")), QStringLiteral("2"));
}

TEST_F(AssetDialog, AModifyKeepsPurchaseTimeAndStateAndSavesAnEmptyAmountAsZero)
{
    // Asset 5 is scrapped; asset 2 occupied.
    for (const char *id : {"5", "2"}) {
        SCOPED_TRACE(id);
        const QString where = QStringLiteral("id = ") + QLatin1String(id);
        // The state is read before editing, so the check can confirm it after the save; asset 5 is
        // scrapped and asset 2 occupied.
        const QString state = asset("state", where);
        auto d = modifying(id);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("购增信息【修改】"));
        // The fixture prices are "100" followed by the id, for example 1005.00 for asset 5.
        EXPECT_EQ(d->edtcprice->text(), QStringLiteral("100%1.00").arg(QLatin1String(id)));
        retype(d->edtdescribe, QStringLiteral("已检修"));
        // An emptied amount saved with the keys before leaving it is 0.
        retype(d->edtcprice, QString());
        QTest::keyClick(d->edtcprice, Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
        EXPECT_EQ(asset("describe", where), QStringLiteral("已检修"));
        EXPECT_EQ(asset("cprice", where), QStringLiteral("0"));
        EXPECT_EQ(asset("state", where), state);
        // Both fixture assets carry the same purchase time, which a modify must leave unchanged.
        EXPECT_EQ(asset("purchasetime", where), QStringLiteral("2025-03-15 09:00:00"));
    }
}

TEST_F(AssetDialog, LookupNamesAreCheckedOnlyAfterARecordIsLoaded)
{
    struct Case {
        // A pointer-to-member lets one loop drive each lookup edit of the dialog.
        TkivButtonedEdit *TfDevPurch::*edit;
        const char *typed, *error;
    };
    const Case cases[] = {
        {&TfDevPurch::btnname, "洗衣机", "设备名称不存在，请重新选择"},
        {&TfDevPurch::btnunit, "箱", "单位不存在，请重新选择"},
        {&TfDevPurch::btnpurchaser, "路人'甲", "不存在该人员，请重新选择"},
        {&TfDevPurch::btnpurchaseway, "租赁", "购置方式不存在，请重新选择"},
        {&TfDevPurch::btndeptid, "外科", "科室名称不存在，请重新选择"},
        {&TfDevPurch::btnkeeperid, "李护士", "该保管人不存在，请重新选择"},
        {&TfDevPurch::btndepreciateid, "加速折旧", "折旧方式不存在，请重新选择"},
    };
    // Asset 1 is kept by 信息科, where 李护士 does not work.
    auto d = modifying("1");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        TkivButtonedEdit *edit = (*d).*c.edit;
        // Loading a record marks no field, even when no name has been checked yet.
        EXPECT_FALSE(edit->QelErrorState()) << "loading marks nothing";
        retype(edit, QString::fromUtf8(c.typed));
        // A typed name absent from its lookup marks the field, and its tooltip carries the
        // specific message.
        EXPECT_TRUE(edit->QelErrorState());
        EXPECT_EQ(edit->toolTip(), QString::fromUtf8(c.error));
    }
    // No session errors, including for the name with a quote in it.
    EXPECT_TRUE(sessionErrors.isEmpty()) << sessionErrors.join(QLatin1Char('|')).toStdString();
}

TEST_F(AssetDialog, PlusButtonsSelectWhatTheyAdded)
{
    auto d = adding();
    // With no maker installed, the keeper "+" button is disabled.
    EXPECT_FALSE(d->btnkeeperidadd->isEnabled()) << "no staff dialog installed";

    // WhenShown runs the lambda on the TfDrive that the "+" button opens, names the new kind and
    // saves it.
    WhenShown<TfDrive> addKind([&](TfDrive *kind) {
        activate(kind);
        retype(kind->edtname, QStringLiteral("除颤仪"));
        save(kind);
    });
    QTest::mouseClick(d->btndevnameadd, Qt::LeftButton);
    ASSERT_EQ(addKind.shown, 1);
    // The name field now holds the new master row's id and shows its name.
    EXPECT_EQ(d->btnname->QelValue(),
              scalar(QStringLiteral("select id from T_Dev_Master where name = '除颤仪'")));
    EXPECT_EQ(d->btnname->text(), QStringLiteral("除颤仪"));

    // The staff-record dialog, as QelEquipment installs it when loaded.
    d.reset();
    qel::equipment::SetStaffDialogMaker([] { return new TfPersonnelFiles(); });
    d = adding();
    // The department is picked first, so the keeper list and the new staff row belong to 内科.
    pick(d->btndeptid, QStringLiteral("内科"));
    ASSERT_TRUE(d->btnkeeperidadd->isEnabled());
    ASSERT_TRUE(d->btnpurchaseradd->isEnabled());
    WhenShown<TfPersonnelFiles> addStaff([&](TfPersonnelFiles *staff) {
        activate(staff);
        // The series box is unchecked, so the typed code dev901 is used and the row can be found
        // below.
        staff->chkSeries->setChecked(false);
        staff->edtcode->setText(QStringLiteral("dev901"));
        staff->edtname->setText(QStringLiteral("孙护士"));
        staff->cbbsex->setQelValue(QStringLiteral("2"));
        staff->dtebirt->setDate(QDate(1990, 3, 4));
        // Department id 3 is 内科, the value picked in the asset dialog.
        staff->btndeptid->InitValue(QStringLiteral("3"), QStringLiteral("内科"));
        save(staff);
    });
    QTest::mouseClick(d->btnkeeperidadd, Qt::LeftButton);
    ASSERT_EQ(addStaff.shown, 1);
    const QString id =
        scalar(QStringLiteral("select id from T_Bas_Personnel_Files where code = 'dev901'"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(d->btnkeeperid->QelValue(), id);
    EXPECT_EQ(d->btnkeeperid->text(), QStringLiteral("孙护士"));
    // The new staff member is appended to the keeper list of the chosen department.
    EXPECT_EQ(offered(d->btnkeeperid), (QStringList{"李护士", "王医生", "孙护士"}));
}

TEST_F(AssetDialog, ACodeSavedFirstElsewhereIsRefusedAndTheNextOffered)
{
    auto first = adding();
    // Both dialogs propose code 6 before either one saves.
    auto second = adding();
    ASSERT_EQ(second->edtcode->text(), QStringLiteral("6"));
    for (TfDevPurch *d : {first.get(), second.get()}) {
        pick(d->btnname, QStringLiteral("呼吸机"));
        pick(d->btndeptid, QStringLiteral("信息科"));
        pick(d->btnkeeperid, QStringLiteral("赵工程师"));
    }
    // Each dialog is activated before saving, so the save acts on it.
    activate(first.get());
    save(first.get());
    ASSERT_TRUE(first->m_isOK) << hintText().toStdString();
    activate(second.get());
    save(second.get());
    // The second save of code 6 is refused because the first dialog saved that code first.
    EXPECT_FALSE(second->m_isOK);
    // Cleared, so that any session error seen after the retry comes from the retry.
    sessionErrors.clear();
    // After the refusal, the dialog offers the next code, 7.
    EXPECT_EQ(second->edtcode->text(), QStringLiteral("7"));
    save(second.get());
    EXPECT_TRUE(second->m_isOK) << hintText().toStdString();
    // Both saved rows exist, one with code 6 and one with code 7.
    EXPECT_EQ(asset("count(*)", QStringLiteral("devid = 4 and code in ('6', '7')")),
              QStringLiteral("2"));
}
