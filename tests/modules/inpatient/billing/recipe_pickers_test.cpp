// The patient and prescription pickers and the charge entry's ways to fill lines besides
// typing, offscreen on the stand-in server: picked items by prescription type, a called
// prescription, agreed prescriptions with and without missing items, the multiplier and
// new prices.

#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "modules/inpatient/billing/billing_windows.h"
#include "modules/inpatient/billing/charge_entry.h"
#include "modules/inpatient/billing/charge_item_frame.h"
#include "modules/inpatient/billing/charge_lines.h"
#include "modules/inpatient/billing/recipe_pickers.h"
#include "modules/inpatient/billing/retry_price.h"
#include "modules/inpatient/billing/shared/drug_xm.h"
#include "modules/shared/baseforms/radio_group.h"
#include "platform/vcl/timer.h"
#include "tests/support/stay_balance.h"
#include "tests/support/module_fixture.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace qel::inpatient;
using namespace qel::inpatient::pricing_fields;
using namespace qelinpatienttest;

namespace
{

// Five rows of three fields each are grouped into sections in a fixed order, not in input order.
// "0","1" rows go under the first store name and "0","0" rows under the second. "1" rows go under
// stopped items and "0","2" rows under items not for inpatients. Within a section, items keep
// their input order. The expected text ends after the last item with no trailing separator.
TEST(TreatyMissing, OneSectionPerKindInOrder)
{
    const QList<TreatyMissing> rows = {
        {QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("雾化")},
        {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("安乃近片")},
        {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("当归")},
        {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("头孢")},
        {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("黄芪")},
    };
    EXPECT_EQ(TreatyMissingMessage(rows, QStringLiteral("西药房"), QStringLiteral("中药房")),
              QStringLiteral("划价仓库【西药房】中不存在以下药品：\n\r  头孢\n\r"
                             "划价仓库【中药房】中不存在以下药品：\n\r  当归\n\r  黄芪\n\r"
                             "被停用的药品、项目：\n\r  安乃近片\n\r"
                             "服务对象不属于住院的项目：\n\r  雾化"));
    // An empty row list gives an empty message, not headers with no items under them.
    EXPECT_EQ(TreatyMissingMessage({}, QStringLiteral("西药房"), QStringLiteral("中药房")), QString());
}

// Fixture for the charge-entry tests. Timers fire only when a test calls FireAll, so searches run
// at a known point. Advices 989000–989999 and agreed prescription 989900 are wiped before and
// after each test. Stay 9001 starts every test in state 1 with a recomputed account.
class PickerFill : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        RegisterBillingWindows();
        TimerControl::SetManual(true);
        clean();
    }
    void TearDown() override
    {
        // The grid's modified flag is cleared before the window is destroyed, the same step the
        // tests take before dropping a charge window.
        if (entry)
            entry->frmPricing1->SG->setQelModified(false);
        entry.reset();
        // Parameter 55 is written back as empty, so a case that set it cannot carry its value into
        // the next test.
        setSys(QStringLiteral("55"), QString());
        clean();
        TimerControl::SetManual(false);
        ModuleWindowTest::TearDown();
    }
    // Execution and detail rows are deleted before their advices, and recipe details before the
    // recipe. The stay is then put back to state 1, which undoes tests that discharge it, and its
    // account is recomputed from the rows that remain.
    void clean()
    {
        exec(QStringLiteral("delete from T_Ihp_Advice_Exe where adviceid between 989000 and 989999"));
        exec(QStringLiteral("delete from T_Ihp_Advice_Detail where adviceid between 989000 and "
                            "989999"));
        exec(QStringLiteral("delete from T_Ihp_Advice where id between 989000 and 989999"));
        exec(QStringLiteral("delete from T_Cli_Xd_Recipe_Detail where recipeid = 989900"));
        exec(QStringLiteral("delete from T_Cli_Xd_Recipe where id = 989900"));
        exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where id = 9001"));
        exec(QStringLiteral("exec p_Ihp_setAccount 9001"));
    }
    // The value is stored under "Param_<code>" with an "I:" prefix, so setSys("55", "1") stores
    // "I:1". An empty value stores an empty string, which clears the parameter.
    void setSys(const QString &code, const QString &value)
    {
        para->m_ParamMap.setValue(QStringLiteral("Param_") + code,
                                  value.isEmpty() ? QString() : QStringLiteral("I:") + value);
    }
    // A charged charge-entry prescription of stay 9001: two blood counts and a box of
    // amoxicillin.
    QString chargedRecipe()
    {
        // Advice 989001 of stay 9001 totals 58.5. Its details are item 100 at 2 × 20 = 40 and item
        // 1001 at 1 × 18.5, and 40 + 18.5 = 58.5.
        exec(QStringLiteral("insert into T_Ihp_Advice(id, code, patientid, Babyid, inid, sflag, "
                            "type, docid, deptid, state, opterid, optdate, amount) values (989001, "
                            "'CF989001', 7001, 0, 9001, '2', '1', 1, 3, '0', 1, getdate(), 58.5)"));
        exec(QStringLiteral("insert into T_Ihp_Advice_Detail(id, adviceid, seqno, type, "
                            "feeclassid, AdviceType, qt, unit, packingRatio, dwhid, uprice, state, "
                            "opterid, xdid, deptid, itemid) values (98900101, 989001, 1, 1, 7, 1, "
                            "2, '次', 1, 1, 20, 0, 1, 0, 3, 100), (98900102, 989001, 2, 0, 1, 1, 1, "
                            "'盒', 24, 1, 18.5, 0, 1, 0, 0, 1001)"));
        // The charge goes through the test's open entry window when there is one. Otherwise it
        // goes through a temporary window owned by own, which is destroyed when this method
        // returns.
        TQelIhpFrom *form = entry ? static_cast<TQelIhpFrom *>(entry.get()) : nullptr;
        std::unique_ptr<TfPricingmanagement> own;
        if (!form) {
            own = std::make_unique<TfPricingmanagement>();
            form = own.get();
        }
        TChargeFlow flow(form);
        // The charged amount is the advice total, 58.5.
        EXPECT_TRUE(flow.Charge(QStringLiteral("989001"), QStringLiteral("张三"),
                                Currency::fromDouble(58.5),
                                QStringLiteral("扣费")));
        if (own)
            own->frmPricing1->SG->setQelModified(false);
        // The returned document key is what the pickers list in their advexeid column; tests find
        // the charged prescription by it.
        return flow.documentKey();
    }
    // Opens a new charge-entry window with its own privilege id and shows it offscreen. Assigning
    // to entry destroys any window it held before.
    void openEntry()
    {
        entry = std::make_unique<TfPricingmanagement>();
        entry->initFm(1, QString(), int(TfPricingmanagement::kPrivilegeID));
        show(entry.get());
    }
    TkivInputGrid *lines() const { return entry->frmPricing1->SG; }
    // The lines as "item:qt:amount", in order.
    QString lineText() const
    {
        // Row 0 is the header, and rows with an empty item are skipped. Quantity prints in
        // shortest form and amount with two decimals, so two of item 100 at 20 reads
        // "100:2:40.00".
        QStringList out;
        for (int r = 1; r < lines()->GetUseRowCount(); ++r) {
            const QString item = lines()->GetValue(fItem, QString(), r).trimmed();
            if (!item.isEmpty())
                out << item + QLatin1Char(':') +
                           QString::number(lines()->GetValue(fQt, QString(), r).toDouble()) +
                           QLatin1Char(':') +
                           QString::number(lines()->GetValue(fAmount, QString(), r).toDouble(),
                                           'f', 2);
        }
        return out.join(QLatin1Char(','));
    }
    // The panel must be visible after the action and hidden after OK; either failure shows up as a
    // failed expectation here.
    void multiply(int times)
    {
        entry->ac_Ihp_Multiple->trigger();
        ASSERT_TRUE(entry->pnlTimes->isVisible());
        entry->seTimes->setValue(times);
        QTest::mouseClick(entry->bitnOK, Qt::LeftButton);
        EXPECT_FALSE(entry->pnlTimes->isVisible());
    }

    std::unique_ptr<TfPricingmanagement> entry;
};

// With the stored search flag "1" and no tree node selected, Search returns false and no patient
// query is sent. Clicking ward w1 and firing the timers sends one filtered on ward id 1. Picking
// stay 9001 from its rows sets m_sInid 9001 and m_sPatientID 7001.
TEST_F(PickerFill, PatientSearchNeedsATreeNodeAndRemembersItsChoices)
{
    session->qelIni()->writeIni(QStringLiteral("InhParam"), QStringLiteral("HospitalPatientFlag"),
                                QStringLiteral("1"));
    sent.clear();
    TfHospitalPatient picker;
    ASSERT_TRUE(picker.initFm(1, QString(), 0));
    show(&picker);
    // Patient-list queries are counted by their "order by case when" clause, which the picker's
    // other SQL is expected not to contain.
    const auto patientQueries = [this] {
        return sent.filter(QStringLiteral("order by case when")).size();
    };
    EXPECT_EQ(picker.TV->Selected(), nullptr);
    EXPECT_EQ(patientQueries(), 0) << "no node, no search";
    EXPECT_FALSE(picker.Search());
    EXPECT_EQ(patientQueries(), 0);

    TTreeNode *ward = nodeById(picker.TV, QStringLiteral("w1"));
    ASSERT_NE(ward, nullptr);
    clickNode(picker.TV, ward);
    TimerControl::FireAll();
    EXPECT_GE(patientQueries(), 1);
    // The pattern accepts the ward id with or without quotes.
    EXPECT_TRUE(sent.filter(QStringLiteral("order by case when")).last().contains(
        QRegularExpression(QStringLiteral("i\\.wardid = '?1'? "))))
        << sent.filter(QStringLiteral("order by case when")).last().toStdString();
    int row = -1;
    // The scan starts below the header; if several rows hold 9001, the last one wins.
    for (int r = 1; r < picker.SG->RowCount(); ++r)
        if (picker.SG->GetValue(QStringLiteral("inid"), QString(), r) == QLatin1String("9001"))
            row = r;
    ASSERT_GT(row, 0);
    picker.TakeRow(row);
    picker.PickExecute();
    EXPECT_TRUE(picker.m_isPickUpEd);
    EXPECT_EQ(picker.DialogValue(QStringLiteral("m_sInid")), QStringLiteral("9001"));
    EXPECT_EQ(picker.DialogValue(QStringLiteral("m_sPatientID")), QStringLiteral("7001"));

    // The search kind and the order are kept for the next time.
    picker.cbbSearchType->setQelValue(QStringLiteral("3"));
    // The click is placed near the button's left edge and at half its height.
    QTest::mouseClick(picker.rgOrder->Buttons(0), Qt::LeftButton, {},
                      QPoint(6, picker.rgOrder->Buttons(0)->height() / 2));
    const auto inh = [this](const char *key) {
        return session->qelIni()->readIni(QStringLiteral("InhParam"), QLatin1String(key), QString());
    };
    EXPECT_EQ(inh("HospitalPatientFlag"), QStringLiteral("3"));
    EXPECT_EQ(inh("HospitalPatientOrderFlag"), QStringLiteral("0"));
    TfHospitalPatient again;
    EXPECT_EQ(again.cbbSearchType->QelValue(), QStringLiteral("3"));
    EXPECT_EQ(again.rgOrder->ItemIndex(), 0);
}

// Stay 9001 is set to state 4 after its prescription is charged. Calling with the second way is
// refused: m_isCalled stays false and the hint says the patient is not in hospital. The first way
// calls it anyway and leaves m_iFlag at 0.
TEST_F(PickerFill, CallingADischargedPatientsPrescriptionOnlyWithoutThePatient)
{
    const QString doc = chargedRecipe();
    ASSERT_FALSE(doc.isEmpty());
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 4 where id = 9001"));
    TfmAdviceCall picker;
    ASSERT_TRUE(picker.initFm(1, QString(), 0));
    show(&picker);
    int row = -1;
    for (int r = 1; r < picker.SG->RowCount(); ++r)
        if (picker.SG->GetValue(QStringLiteral("advexeid"), QString(), r) == doc)
            row = r;
    ASSERT_GT(row, 0);
    clickRow(picker.SG, row);
    EXPECT_EQ(picker.m_sAdviceID, QStringLiteral("989001"));
    // Clicking the document loads its two detail lines; GetUseRowCount includes the header, hence
    // the minus one.
    EXPECT_EQ(picker.SG1->GetUseRowCount() - 1, 2) << "its lines";
    picker.rdgway->setItemIndex(1);
    picker.CallExecute();
    EXPECT_FALSE(picker.m_isCalled);
    EXPECT_EQ(hintText(), QStringLiteral("非在院病人无法调用处方"));
    picker.rdgway->setItemIndex(0);
    picker.CallExecute();
    EXPECT_TRUE(picker.m_isCalled);
    EXPECT_EQ(picker.m_iFlag, 0);
}

// The doctor box of the prescription call's conditions, typed into: "所有医生" lists every
// doctor, a name only those it names.
TEST_F(PickerFill, TheDoctorBoxListsEveryDoctorForAllDoctors)
{
    // The conditions panel must be opened with btnCon before the doctor box is visible and can
    // take typing.
    TfmAdviceCall picker;
    ASSERT_TRUE(picker.initFm(1, QString(), 0));
    show(&picker);
    QTest::mouseClick(picker.btnCon, Qt::LeftButton);
    ASSERT_TRUE(picker.pnSeachCon->isVisible());
    // The first active personnel name serves as the typed filter, so the database needs at least
    // one row with state 0.
    const QString name =
        scalar(QStringLiteral("select top 1 name from T_Bas_Personnel_Files where state = 0 "
                              "order by id"));
    ASSERT_FALSE(name.isEmpty());
    // Each case pairs the text typed with the SQL condition expected to select the same doctors.
    // The count is taken from the same table, so both sides see the same data.
    const struct {
        QString typed, where;
    } cases[] = {
        {QStringLiteral("所有医生"), QString()},
        {name, QStringLiteral(" and (name like '%") + name + QStringLiteral("%' or code like '") +
                   name + QStringLiteral("%')")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const int expected =
            scalar(QStringLiteral("select count(*) from T_Bas_Personnel_Files where state = 0") +
                   c.where)
                .toInt();
        ASSERT_GT(expected, 0);
        // The box is emptied with select-all and Delete first, so the second case does not append
        // to the first case's text.
        picker.btnDoc->setFocus();
        picker.btnDoc->selectAll();
        QTest::keyClick(picker.btnDoc, Qt::Key_Delete);
        typeText(picker.btnDoc, c.typed);
        // Firing the timers runs the search that typing only schedules.
        TimerControl::FireAll();
        EXPECT_EQ(static_cast<int>(picker.btnDoc->ListRows().size()), expected);
    }
}

// Columns are prescription type, parameter 55, picked drug ids, picked item ids and expected
// lines. Type 0 with parameter 55 at 1 drops fee item 100 and leaves no lines. Parameter 55 at 0,
// or type 1, keeps it. With type 1 the picked drugs come before the item.
TEST_F(PickerFill, PickedFeeItemsFollowThePrescriptionType)
{
    const struct {
        const char *type, *sys55, *drugs, *items, *lines;
    } cases[] = {
        {"0", "1", "", "100", ""},
        {"0", "0", "", "100", "100:1:20.00"},
        {"1", "1", "", "100", "100:1:20.00"},
        {"1", "1", "1001,1002", "100", "1001:1:18.50,1002:1:22.00,100:1:20.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.sys55);
        setSys(QStringLiteral("55"), QString::fromLatin1(c.sys55));
        openEntry();
        entry->setType(QString::fromLatin1(c.type));
        // The handler runs on the drug-and-item picker when the select action opens it: it fills
        // both id lists and confirms. shown counts how many times the picker opened.
        qeltest::WhenShown<TfDrugXM> pick([&c](TfDrugXM *d) {
            d->m_DrugIdList = QString::fromLatin1(c.drugs);
            d->m_XMidList = QString::fromLatin1(c.items);
            d->ac_SelectExecute();
        });
        entry->ac_Select->trigger();
        EXPECT_EQ(pick.shown, 1);
        EXPECT_EQ(lineText(), QString::fromLatin1(c.lines));
        // Each case drops its window, so the next case opens a fresh one under its own parameter
        // 55.
        entry->frmPricing1->SG->setQelModified(false);
        entry.reset();
    }
    // A list that is not a plain number list never reaches the template.
    openEntry();
    // sent is cleared first, so the search below sees only SQL caused by this call.
    sent.clear();
    EXPECT_FALSE(entry->LoadPicked(QStringLiteral("1001) or (1=1"), QStringLiteral("0")));
    EXPECT_TRUE(sent.filter(QStringLiteral("1=1")).isEmpty());
}

// The dialog picks the charged document, loads its lines and confirms. The entry then asks a
// question about the local pricing store. Answered No (7), no lines load and m_iMode stays 1.
// Answered Yes (6), the advice's two lines arrive and the entry takes stay 9001.
TEST_F(PickerFill, ACallAnsweredNoChangesNothing)
{
    const QString doc = chargedRecipe();
    ASSERT_FALSE(doc.isEmpty());
    openEntry();
    entry->ChoosePatient(QStringLiteral("9001"));
    // If no row carries the document key, the dialog's current row is left as it was.
    const auto pickDoc = [&doc](TfmAdviceCall *d) {
        for (int r = 1; r < d->SG->RowCount(); ++r)
            if (d->SG->GetValue(QStringLiteral("advexeid"), QString(), r) == doc)
                d->SG->setRow(r);
        d->LoadDetail();
        d->CallExecute();
    };
    boxAnswer = 7; // IDNO
    {
        qeltest::WhenShown<TfmAdviceCall> call(pickDoc);
        entry->act_Ihp_AdviceCall->trigger();
        EXPECT_EQ(call.shown, 1);
    }
    EXPECT_TRUE(boxes.join(QLatin1Char('|')).contains(QStringLiteral("调用处方只会调用本机划价仓库")));
    EXPECT_EQ(lineText(), QString());
    EXPECT_EQ(entry->m_iMode, 1);
    boxAnswer = 6; // IDYES
    {
        qeltest::WhenShown<TfmAdviceCall> call(pickDoc);
        entry->act_Ihp_AdviceCall->trigger();
    }
    EXPECT_EQ(lineText(), QStringLiteral("100:2:40.00,1001:1:18.50"));
    EXPECT_EQ(entry->m_sInid, QStringLiteral("9001"));
}

// Agreed prescription 8030703 loads with the third argument 2 and shows no box. Recipe 989900 is
// then inserted with three lines. Loaded with a No answer, it shows a single box listing the
// missing and stopped items and asking whether to continue. The load returns false and the
// existing lines stay.
TEST_F(PickerFill, AgreedPrescriptionsAskOnlyWhenItemsAreMissing)
{
    openEntry();
    entry->ChoosePatient(QStringLiteral("9001"));
    boxes.clear();
    ASSERT_TRUE(entry->TreatyLoad(QStringLiteral("8030703"), QString(), 2));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lineText(), QStringLiteral("100:2:40.00,1001:2:37.00"));

    // The recipe's lines are item 1001, which the test expects to load, item 1006, reported as
    // stopped, and item 1101, reported as absent from a store.
    exec(QStringLiteral("insert into T_Cli_Xd_Recipe(id, custcode, name, flag, type, sflag, state, "
                        "socode) values (989900, '9899', '测试协定', 2, 1, 0, 0, 0)"));
    exec(QStringLiteral("insert into T_Cli_Xd_Recipe_Detail(id, recipeid, name, qt, type, seqno, "
                        "unit, packingratio, itemid) values (98990001, 989900, '阿莫西林胶囊', 1, 0, "
                        "1, '盒', 24, 1001), (98990002, 989900, '安乃近片', 1, 0, 2, '盒', 10, 1006), "
                        "(98990003, 989900, '当归', 5, 0, 3, 'g', 1, 1101)"));
    boxes.clear();
    boxAnswer = 7; // IDNO
    EXPECT_FALSE(entry->TreatyLoad(QStringLiteral("989900"), QString(), 1));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("中不存在以下药品：\n\r  当归"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("被停用的药品、项目：\n\r  安乃近片")));
    EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("调用该协定处方将无法调用这些药品/项目，是否继续？")));
    EXPECT_EQ(lineText(), QStringLiteral("100:2:40.00,1001:2:37.00")) << "No takes nothing";
    // Only the chosen lines are checked: one line id alone is a list too.
    boxes.clear();
    EXPECT_FALSE(entry->TreatyLoad(QStringLiteral("989900"), QStringLiteral("98990003"), 1));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("当归")));
    EXPECT_FALSE(boxes[0].contains(QStringLiteral("安乃近片"))) << boxes[0].toStdString();
}

TEST_F(PickerFill, MultipliersScaleTheQuantitiesEnteredFirst)
{
    openEntry();
    // With flow parameter 88 off, the re-price button exists in the window but is hidden.
    const auto *repriceButton = entry->findChild<QToolButton *>(QStringLiteral("btnRetryPrice"));
    ASSERT_NE(repriceButton, nullptr);
    EXPECT_FALSE(repriceButton->isVisibleTo(entry.get())) << "re-pricing off (flow parameter 88)";
    ASSERT_TRUE(entry->LoadPicked(QStringLiteral("1001,1002"), QStringLiteral("0")));
    lines()->SetValue(fQt, QStringLiteral("2"), 1);
    lines()->SetValue(fQt, QStringLiteral("3"), 2);
    multiply(3);
    EXPECT_EQ(lineText(), QStringLiteral("1001:6:111.00,1002:9:198.00"));
    multiply(2);
    EXPECT_EQ(lineText(), QStringLiteral("1001:4:74.00,1002:6:132.00")) << "twice, not six times";
    // The fee-class group's title carries the line total, 74.00 + 132.00 = 206.00.
    EXPECT_EQ(entry->frmPricing1->grpSG1->title(), QStringLiteral("费用种类(合计：206.00):"));
    multiply(-5);
    EXPECT_EQ(lineText(), QStringLiteral("1001:2:37.00,1002:3:66.00")) << "a negative number is 1";
    QTest::mouseClick(entry->bitnCancel, Qt::LeftButton);
}

// With flow parameter 88 at 1, the re-price action and button are shown. Drug 1001 and fee item
// 100 are loaded and 1001 is set to quantity 2. The dialog then prices 1001 at 15.00 and every
// other line at 25.00 and confirms. The lines become 2 × 15 = 30.00 and 1 × 25 = 25.00, the hint
// counts 2 rows, and one operation-log row names stay 9001.
TEST_F(PickerFill, NewPricesRunTheLineArithmeticAndAreLogged)
{
    flow(QStringLiteral("88"), 1);
    openEntry();
    EXPECT_TRUE(entry->act_RetryPrice->isVisible());
    EXPECT_TRUE(entry->findChild<QToolButton *>(QStringLiteral("btnRetryPrice"))
                    ->isVisibleTo(entry.get()));
    entry->ChoosePatient(QStringLiteral("9001"));
    ASSERT_TRUE(entry->LoadPicked(QStringLiteral("1001"), QStringLiteral("0")));
    ASSERT_TRUE(entry->LoadPicked(QStringLiteral("100"), QStringLiteral("1")));
    lines()->SetValue(fQt, QStringLiteral("2"), 1);
    // LineEdited runs the line arithmetic for the changed quantity cell, as an edit in the grid
    // would.
    entry->frmPricing1->LineEdited(lines()->GetFieldCol(fQt), 1);
    qeltest::WhenShown<TfRetryPrice> reprice([](TfRetryPrice *d) {
        for (int r = 1; r < d->SG->GetUseRowCount(); ++r) {
            if (d->SG->GetValue(QStringLiteral("itemid"), QString(), r) == QLatin1String("1001"))
                d->SG->SetValue(QStringLiteral("reprice"), QStringLiteral("15.00"), r);
            else
                d->SG->SetValue(QStringLiteral("reprice"), QStringLiteral("25.00"), r);
            // Every row is checked, so both lines take their new price.
            d->SG->SetChecked(true, r, false);
        }
        d->act_OKExecute();
    });
    entry->act_RetryPrice->trigger();
    EXPECT_EQ(reprice.shown, 1);
    EXPECT_EQ(lines()->GetValue(fPrice, QString(), 1).toDouble(), 15.0);
    EXPECT_EQ(lineText(), QStringLiteral("1001:2:30.00,100:1:25.00"));
    EXPECT_EQ(hintText(), QStringLiteral("重算价格成功，影响[2]行。"));
    EXPECT_EQ(scalar(QStringLiteral("select count(1) from T_Sys_Opt_Log where message like "
                                    "'%(住院ID:9001)】重算了价格。'")),
              QStringLiteral("1"));
    // The log rows and parameter 88 are put back here, since clean() touches neither.
    exec(QStringLiteral("delete from T_Sys_Opt_Log where message like '%重算了价格。'"));
    flow(QStringLiteral("88"), 0);
}

} // namespace
