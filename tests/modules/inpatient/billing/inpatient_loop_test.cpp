// One new patient's stay across every inpatient window, on the demo database with the payment
// peer, through the real windows and dialogs as each user reaches them: the admission clerk
// admits with a cash deposit and allots a bed, the doctor orders, the nurse checks, copies
// and executes, the pharmacist dispenses, the daily fee is charged, a deposit is taken by scan
// code, the discharge is applied for, and the cashier settles with a receipt, voids the
// settlement and settles again. After every step the stay's money and the drug's stock add up.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/card_board.h"
#include "controls/skin/kiv_page_control.h"
#include "core/system/event_ex.h"
#include "framework/form_ex.h"
#include "framework/qel_print.h"
#include "modules/inpatient/billing/auto_fee.h"
#include "modules/inpatient/billing/billing_windows.h"
#include "modules/inpatient/billing/check_out_hospital.h"
#include "modules/inpatient/billing/deposit_view.h"
#include "modules/inpatient/billing/dispensary/dispensary_view.h"
#include "modules/inpatient/billing/dispensary/dispensing_room.h"
#include "modules/inpatient/billing/out_hospital_balance.h"
#include "modules/inpatient/billing/receipt_invoice.h"
#include "modules/inpatient/billing/shared/third_party_pay.h"
#include "modules/inpatient/orders/doctor/ihp_doc_view.h"
#include "modules/inpatient/orders/nurse/nurse_copy_dialog.h"
#include "modules/inpatient/orders/nurse/nurse_view.h"
#include "modules/inpatient/registration/apply_leave.h"
#include "modules/inpatient/registration/bed_change.h"
#include "modules/inpatient/registration/cancel_out.h"
#include "modules/inpatient/registration/in_hospital.h"
#include "modules/inpatient/registration/in_out_hospital_view.h"
#include "modules/inpatient/registration/registration_windows.h"
#include "platform/ado/ado_query.h"
#include "tests/modules/inpatient/billing/report_templates.h"
#include "tests/modules/inpatient/billing/scan_pay_fixture.h"
#include "tests/support/stay_balance.h"
#include "tests/support/when_shown.h"

#include <QCheckBox>
#include <QTabBar>

using namespace qelbillingtest;

namespace
{
class InpatientLoopTest : public ScanPayTest
{
protected:
    void SetUp() override
    {
        ScanPayTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(qelbillingtest::LinkReportTemplates(para->AppPath));
        // The dialogs the windows open by class name, as the module registers them.
        qel::inpatient::RegisterBillingWindows();
        qel::inpatient::RegisterRegistrationWindows();
        session->qelIni()->writeIni(QStringLiteral("InhParam"), QStringLiteral("InOutWardFlag"),
                                    QStringLiteral("0"));
        session->initParamMap();
        // The host's one print form belongs to the session it was made in: an earlier suite's
        // form would read through a server that is gone.
        delete GetPrintStyleForm(); // the next print makes it anew
        SetTickSource([this] { return now; });
    }
    void TearDown() override
    {
        SetTickSource(nullptr);
        ScanPayTest::TearDown();
    }
    QString stay(const char *columns)
    {
        return scalar(QStringLiteral("select ") + QLatin1String(columns) +
                      QStringLiteral(" from T_Ihp_Inhospital where id = ") + inid);
    }
    // The stay's valid payment rows as "type:payflag:amount" in the order written.
    QString payments()
    {
        return sorted(QStringLiteral("select cast(type as varchar(4)) + ':' + payflag + ':' + "
                                     "cast(amount as varchar(20)) from t_cli_patient_payment "
                                     "where inid = ") +
                      inid);
    }
    // Keys are no sequence: rows compared as a sorted list.
    QString sorted(const QString &sql)
    {
        QStringList rows = column(sql).split(QLatin1Char(','), Qt::SkipEmptyParts);
        rows.sort();
        return rows.join(QLatin1Char(','));
    }
    QString column(const QString &sql)
    {
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false)) << sql.toStdString();
        QStringList out;
        for (q.First(); q.Active() && !q.Eof(); q.Next())
            out << q.Fields(0)->AsString();
        return out.join(QLatin1Char(','));
    }
    // The account identity, charges as the sum of the charged lines, no order line or day
    // charged twice, and the drug's stock equal to its opening less what was booked out.
    ::testing::AssertionResult money(const char *charges)
    {
        if (auto r = StayBalanceHolds([this](const QString &sql) { return scalar(sql); },
                                      inid.toLongLong());
            !r)
            return r;
        const QString lines = scalar(QStringLiteral("select cast(coalesce(sum(realamt), 0) as "
                                                    "varchar(20)) from T_Ihp_Advice_Exe where "
                                                    "state = 1 and inid = ") +
                                     inid);
        const QString account = stay("cast(feeamt as varchar(20))");
        if (lines != QLatin1String(charges) || account != lines)
            return ::testing::AssertionFailure()
                   << "charged lines " << lines.toStdString() << ", account "
                   << account.toStdString() << ", expected " << charges;
        const QString twice =
            scalar(QStringLiteral(
                       "select count(*) from (select advicedetailid from T_Ihp_Advice_Exe where "
                       "state = 1 and advicedetailid > 0 and inid = %1 group by advicedetailid, "
                       "chargetime having count(*) > 1 union all select a.autofeedate "
                       "from T_Ihp_Advice a where a.sflag = 3 and a.ischarged = 1 and "
                       "a.inid = %1 group by a.autofeedate having count(*) > 1) x")
                       .arg(inid));
        if (twice != QLatin1String("0"))
            return ::testing::AssertionFailure() << twice.toStdString() << " charged twice";
        const QString stock = scalar(QStringLiteral(
            "select cast(coalesce(sum(stocknum), 0) as varchar(20)) from T_Stk_Stock where "
            "dwhId = 1 and goodsid = 1001"));
        if (stock.toDouble() != openingStock - bookedOut())
            return ::testing::AssertionFailure() << "stock " << stock.toStdString() << ", opening "
                                                 << openingStock << ", booked out " << bookedOut();
        return ::testing::AssertionSuccess();
    }
    double bookedOut()
    {
        return scalar(
                   QStringLiteral("select cast(coalesce(sum(qt), 0) as varchar(20)) from "
                                  "t_cli_clin_outstock_record where dwhId = 1 and drugid = 1001"))
            .toDouble();
    }

    // The nurse station shown with the stay ticked and the tab's list loaded.
    void openNurse(TfNurseView &v, int tab)
    {
        show(&v);
        fireNurse(v, "LoadSGPatientsDataEx");
        fireNurse(v, "LoadSGData");
        const int r = v.SGPatients->FindRow(QStringLiteral("inid"), inid);
        ASSERT_GT(r, 0);
        v.SGPatients->SetChecked(true, r, true);
        settle();
        clickTab(v.PC, tab);
        fireNurse(v, "LoadSGData");
        v.LoadSGData();
        settle();
    }
    // Runs the nurse station's pending debounced event a minute later.
    void fireNurse(TfNurseView &v, const char *name)
    {
        TQelEventEx *e = v.QelFormEx1->QelEventList().GetEventEx(QLatin1String(name));
        if (!e || !e->isPending())
            return;
        now += 60000;
        e->Tick();
        settle();
    }
    // Ticks the stay's rows; the lists hold only the stays ticked in the patient list, and
    // some of them carry no stay column.
    void markAll(TkivInputGrid *g)
    {
        for (int r = g->FixedRows(); r < g->GetUseRowCount(); ++r)
            if (g->GetValue(QStringLiteral("inid"), QString(), r) == inid ||
                g->GetValue(QStringLiteral("inid"), QString(), r).isEmpty())
                g->SetChecked(true, r, false);
    }
    QString lineStates()
    {
        return column(QStringLiteral("select d.state from T_Ihp_Advice_Detail d join "
                                     "T_Ihp_Advice a on a.id = d.adviceid where a.inid = ") +
                      inid);
    }
    // Ticks exactly the stay's missed days in the daily-fee list.
    int checkMissed(TfmAutoFee &w)
    {
        int n = 0;
        for (int r = w.SG->FixedRows(); r < w.SG->RowCount(); ++r) {
            const bool mine = w.SG->GetValue(QStringLiteral("inid"), QString(), r) == inid;
            w.SG->SetChecked(mine, r, false);
            n += mine;
        }
        return n;
    }

    // A click on the field's cell in row 1 of an order grid, the text typed into the lookup
    // the click opened, its timers fired, the arrow moved down `downs` rows of its list and
    // the row taken with Enter.
    // The window is activated first: offscreen, every window shown takes the activation, the
    // lookup lists too (on a desktop they never take it), and keeps it when it hides.
    void pickInCell(TkivInputGrid *g, const char *field, const char *typed, int downs = 0)
    {
        activate(g->window());
        const QRect cell = g->CellRect(g->GetFieldCol(QString::fromUtf8(field)), 1);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
        settle();
        TkivButtonedEdit *e = g->ButtonedEdit();
        ASSERT_TRUE(e->isVisible() && e->hasFocus()) << field;
        typeText(e, QString::fromUtf8(typed));
        TimerControl::FireAll();
        ASSERT_TRUE(e->QelDropVisible()) << field;
        for (int i = 0; i < downs; ++i) {
            QTest::keyClick(e, Qt::Key_Down);
            TimerControl::FireAll();
        }
        QTest::keyClick(e, Qt::Key_Return);
        settle();
    }

    void chooseStay(TfOutHospitalBalance &list)
    {
        const int r = list.SG->FindRow(QStringLiteral("inid"), inid);
        ASSERT_GT(r, 0);
        clickRow(list.SG, r);
    }
    // "出院结账" on the waiting tab: the dialog shows what is due, its save takes a receipt
    // number and previews the receipt.
    void settleStay(TfOutHospitalBalance &list, const char *due)
    {
        clickTab(list.TC, 1);
        chooseStay(list);
        QString shownDue;
        qeltest::WhenShown<TfSetReceiptInvoiceNO> number(
            [](TfSetReceiptInvoiceNO *d) { QTest::mouseClick(d->btnOK, Qt::LeftButton); });
        qeltest::WhenShown<TfCheckOutHospital> dialog([&](TfCheckOutHospital *d) {
            activate(d);
            shownDue = d->lblRealPayAmt->text();
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
            if (d->isVisible())
                d->close();
        });
        list.act_Ihp_OutAcount->trigger();
        ASSERT_EQ(dialog.shown, 1);
        EXPECT_EQ(number.shown, 1);
        EXPECT_EQ(shownDue, QLatin1String(due));
        const QString receipt = takePreview();
        EXPECT_TRUE(receipt.contains(QStringLiteral("住院发票")) &&
                    receipt.contains(QLatin1String(due)))
            << receipt.toStdString();
    }

    QString inid;
    double openingStock = 0;
    qint64 now = 100000;
};

TEST_F(InpatientLoopTest, OneStayFromAdmissionToASecondSettlement)
{
    openingStock = scalar(QStringLiteral("select cast(sum(stocknum) as varchar(20)) from "
                                         "T_Stk_Stock where dwhId = 1 and goodsid = 1001"))
                       .toDouble();
    ASSERT_GT(openingStock, 0);
    const double bookedBefore = bookedOut();
    openingStock += bookedBefore; // what the demo booked out before stays booked

    // 1. The clerk admits a new patient from the register (Ctrl+N) with a cash deposit of
    //    1000 taken in the deposit dialog the admission opens.
    TfInOutHospitalView reg;
    ASSERT_TRUE(reg.initFm(0, QString(), int(TfInOutHospitalView::kPrivilegeID)));
    show(&reg);
    int deposits = 0;
    {
        qeltest::WhenShown<TfDeposit> deposit([&](TfDeposit *d) {
            ++deposits;
            typeDepositAmount(d, "1", QStringLiteral("1000"));
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
            EXPECT_TRUE(d->m_isOK) << hintText().toStdString();
            if (d->isVisible())
                d->close();
        });
        qeltest::WhenShown<TfInHospital> admit([&](TfInHospital *d) {
            activate(d);
            typeText(d->btnName, QStringLiteral("路一程"));
            d->edtage->setText(QStringLiteral("52"));
            d->cbbWard->setQelValue(QStringLiteral("1"));
            d->cbbInZk->setQelValue(QStringLiteral("3"));
            d->cbbFee->setQelValue(QStringLiteral("104"));
            d->cbbInway->setQelValue(QStringLiteral("1"));
            d->cbbIntype->setQelValue(QStringLiteral("0")); // picked: the box follows
            emit d->cbbIntype->activated(d->cbbIntype->currentIndex());
            d->btnZsDoc->SetValue(QStringLiteral("6901"), true);
            d->btnNurse->SetValue(QStringLiteral("6903"), true);
            d->dtpInDate->setDateTime(QDateTime(QDate::currentDate().addDays(-1), QTime(9, 0)));
            EXPECT_TRUE(d->chkDeposit->isChecked() && d->chkDeposit->isEnabled());
            QTest::keyClick(d->edtInCode, Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(d->m_isOK) << hintText().toStdString();
        });
        QTest::keyClick(&reg, Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(admit.shown, 1);
    }
    EXPECT_EQ(deposits, 1);
    EXPECT_TRUE(takePreview().contains(QStringLiteral("住院押金收据")));
    inid = scalar(QStringLiteral("select inh.id from T_Ihp_Inhospital inh join t_cli_patient p "
                                 "on p.id = inh.patientid where p.name = '路一程'"));
    ASSERT_FALSE(inid.isEmpty());
    EXPECT_EQ(stay("state"), QStringLiteral("0"));
    EXPECT_EQ(payments(), QStringLiteral("0:1:1000.00"));
    EXPECT_EQ(stay("cast(inamt as varchar(20)) + '/' + cast(useamt as varchar(20))"),
              QStringLiteral("1000.00/1000.00"));
    EXPECT_TRUE(money("0.00"));

    // 2. A bed: the stay picked in the waiting list, Ctrl+B, bed 01 of ward 1.
    {
        const int row = reg.SG->FindRow(QStringLiteral("name"), QStringLiteral("路一程"));
        ASSERT_GT(row, 0);
        clickRow(reg.SG, row);
        ASSERT_EQ(reg.m_sInid, inid);
        qeltest::WhenShown<TfBedsChanges> allot([&](TfBedsChanges *d) {
            activate(d);
            EXPECT_EQ(d->m_sInid, inid);
            d->cbbWard->setQelValue(QStringLiteral("1"));
            d->btnBed->SetValue(QStringLiteral("1"), false);
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
        });
        QTest::keyClick(&reg, Qt::Key_B, Qt::ControlModifier);
        ASSERT_EQ(allot.shown, 1) << hintText().toStdString();
    }
    EXPECT_EQ(stay("state"), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select inid from T_Ihp_Bed where id = 1")), inid);
    EXPECT_TRUE(money("0.00"));

    // 3. The doctor: range "全部", the stay's card double-clicked, amoxicillin typed into the
    //    western grid (one box of 24 at 18.50), an infusion (12.50) once on "其它医嘱", saved.
    {
        TfIhpDocView doctor;
        ASSERT_TRUE(doctor.initFm(0, QString(), int(TfIhpDocView::kPrivilegeID)));
        show(&doctor);
        QTest::mouseClick(doctor.rgRange->Buttons(2), Qt::LeftButton, {},
                          QPoint(6, doctor.rgRange->Buttons(2)->height() / 2));
        settle();
        int card = -1;
        for (int i = 0; i < int(doctor.btgCard->Records().getRecordCount()); ++i)
            if (doctor.btgCard->getValue(i, QStringLiteral("inid")) == inid)
                card = i;
        ASSERT_GE(card, 0);
        const QPoint at = doctor.btgCard->GetButtonRect(card).center();
        QTest::mouseClick(doctor.btgCard->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(doctor.btgCard->viewport(), Qt::LeftButton, {}, at);
        ASSERT_EQ(doctor.m_sInid, inid);
        doctor.PC->setCurrentIndex(TfIhpDocView::pgWst);
        TkivInputGrid *g = doctor.sgWST();
        g->SetCellFocus(g->GetFieldCol(QStringLiteral("名称")), 1);
        g->EnterEditor(true);
        QApplication::processEvents();
        TkivButtonedEdit *e = g->ButtonedEdit();
        ASSERT_TRUE(e->isVisible());
        typeText(e, QStringLiteral("阿莫"));
        TimerControl::FireAll();
        ASSERT_TRUE(e->QelDropVisible());
        QTest::keyClick(e, Qt::Key_Return);
        ASSERT_EQ(g->GetValue(QStringLiteral("itemid"), QString(), 1), QStringLiteral("1001"));

        // The infusion once on "其它医嘱": its page's tab clicked, the 名称 cell clicked,
        // "静脉" typed and picked with Enter, the kind "临" picked from its list.
        QTabBar *pages = doctor.PC->tabBar();
        QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(TfIhpDocView::pgAll).center());
        ASSERT_EQ(doctor.PC->currentIndex(), int(TfIhpDocView::pgAll));
        TkivInputGrid *other = doctor.sgAll();
        pickInCell(other, "名称", "静脉");
        ASSERT_EQ(other->GetValue(QStringLiteral("itemid"), QString(), 1), QStringLiteral("102"));
        pickInCell(other, "医嘱期效", "临", 1); // the list: 长, 临
        EXPECT_EQ(other->GetValue(QStringLiteral("医嘱期效code"), QString(), 1),
                  QStringLiteral("1"));
        EXPECT_EQ(other->GetValue(QStringLiteral("数量"), QString(), 1), QStringLiteral("1"));
        QTest::mouseClick(doctor.btnSave, Qt::LeftButton);
        settle();
    }
    ASSERT_EQ(sorted(QStringLiteral("select cast(d.itemid as varchar(20)) + '/' + "
                                    "cast(d.state as varchar(4)) from T_Ihp_Advice_Detail d join "
                                    "T_Ihp_Advice a on a.id = d.adviceid where a.inid = ") +
                     inid),
              QStringLiteral("1001/0,102/0"))
        << hintText().toStdString();
    EXPECT_TRUE(money("0.00"));

    // 4. The nurse: checks the lines, copies them into charge lines, executes them.
    session->qelIni()->writeIni(QStringLiteral("IhpNurParam"), QStringLiteral("chkPatAdvice"),
                                QStringLiteral("(1,2,3)")); // not only "我的病人"
    {
        TfNurseView nurse;
        openNurse(nurse, TfNurseView::TabWait);
        markAll(nurse.sgAdvice0);
        nurse.act_Ihp_CheckAdvice->trigger();
        settle();
        EXPECT_EQ(lineStates(), QStringLiteral("1,1"));

        clickTab(nurse.PC, TfNurseView::TabAdvice);
        nurse.LoadSGData();
        settle();
        markAll(nurse.sgAdviceExe1);
        qeltest::WhenShown<TfmNurAdviceCopy> copy(
            [](TfmNurAdviceCopy *d) { d->act_Save->trigger(); });
        nurse.act_Ihp_CopyExe->trigger();
        settle();
        ASSERT_EQ(copy.shown, 1);
        EXPECT_EQ(sorted(QStringLiteral("select cast(realamt as varchar(20)) + '/' + cast(state "
                                        "as varchar(4)) from T_Ihp_Advice_Exe where inid = ") +
                         inid),
                  QStringLiteral("12.50/0,18.50/0"));
        EXPECT_TRUE(money("0.00"));

        clickTab(nurse.PC, TfNurseView::TabExe);
        nurse.LoadSGData();
        settle();
        markAll(nurse.sgAdviceExeList2);
        nurse.act_Ihp_Advice_Exe->trigger();
        settle();
        EXPECT_EQ(hintText(), QStringLiteral("执行成功"));
    }
    EXPECT_EQ(stay("cast(inamt as varchar(20)) + '/' + cast(feeamt as varchar(20)) + '/' + "
                   "cast(useamt as varchar(20))"),
              QStringLiteral("1000.00/31.00/969.00"));
    EXPECT_TRUE(money("31.00"));

    // 5. The pharmacist: the executed order on "医嘱预领", ticked, dispensed: one box of 24
    //    capsules leaves the shelf once.
    session->qelIni()->writeIni(QStringLiteral("LocalParam"), QStringLiteral("zyDispenDwh"),
                                QStringLiteral("1"));
    {
        TfDispensaryHospitalView pharmacy;
        ASSERT_TRUE(pharmacy.initFm(1, QString(), 80403000));
        show(&pharmacy);
        clickTab(pharmacy.TC, 4);
        pharmacy.act_Refresh->trigger();
        settle();
        int ticked = 0;
        for (int r = 1; r < pharmacy.SG1->GetUseRowCount(); ++r)
            if (pharmacy.SG1->GetValue(QStringLiteral("inid"), QString(), r) == inid) {
                pharmacy.SG1->SetChecked(true, r);
                ++ticked;
            }
        ASSERT_EQ(ticked, 1);
        qeltest::WhenShown<TfMedicineDispensingRoom> dispense([](TfMedicineDispensingRoom *d) {
            d->act_Save->trigger();
            while (d->Running()) // one document a timer step
                d->StepTimer->Fire();
            EXPECT_TRUE(d->m_isOK);
            if (d->isVisible())
                d->setModalResult(2);
        });
        pharmacy.ac_Ihp_DispensingDrug->trigger();
        EXPECT_EQ(dispense.shown, 1);
    }
    EXPECT_EQ(bookedOut() - bookedBefore, 24);
    EXPECT_TRUE(money("31.00"));

    // 6. The daily fee: yesterday charged from the missed list (bed 30 and nursing grade 28),
    //    once; a second, stale list charges nothing.
    {
        TfmAutoFee first, second;
        show(&first);
        EXPECT_EQ(checkMissed(first), 1);
        EXPECT_EQ(checkMissed(second), 1);
        first.act_Supplement->trigger();
        second.act_Supplement->trigger();
        EXPECT_EQ(hintText(), QStringLiteral("没找到要补扣的清单"));
        sessionErrors.clear();
    }
    const QString dayFee = scalar(QStringLiteral("select cast(sum(ex.realamt) as varchar(20)) "
                                                 "from T_Ihp_Advice_Exe ex join T_Ihp_Advice a "
                                                 "on a.id = ex.adviceid where a.sflag = 3 and "
                                                 "ex.state = 1 and a.inid = ") +
                                  inid);
    EXPECT_EQ(dayFee, QStringLiteral("58.00"));
    EXPECT_TRUE(money("89.00"));

    // The cashier's part as the demo's inpatient cashier, with the merchants the site stores.
    ASSERT_TRUE(session->initData(QStringLiteral("clerk"), QStringLiteral("clerk123")))
        << session->getErrMsg().toStdString();
    ASSERT_TRUE(session->LoadApp_detail());
    setMerchant(QStringLiteral("103"), weChatMerchant());
    setMerchant(QStringLiteral("104"), alipayMerchant());

    // 7. A WeChat deposit of 500 by scan code from the deposit list, its receipt previewed.
    {
        TfDepositVeiw list;
        show(&list);
        const int r = list.SGIhp->FindRow(QStringLiteral("id"), inid);
        ASSERT_GT(r, 0);
        clickRow(list.SGIhp, r);
        qeltest::WhenShown<TfThirdPartyPay> pay([](TfThirdPartyPay *p) {
            activate(p);
            p->leBarCode->setText(QStringLiteral("9900"));
            QTest::mouseClick(p->btnConfirmPay, Qt::LeftButton);
        });
        qeltest::WhenShown<TfDeposit> deposit([&](TfDeposit *d) {
            typeDepositAmount(d, "101", QStringLiteral("500"));
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
            EXPECT_TRUE(d->m_isOK) << hintText().toStdString();
            if (d->isVisible())
                d->close();
        });
        list.act_PreDeposit->trigger();
        EXPECT_EQ(deposit.shown, 1);
        EXPECT_EQ(pay.shown, 1);
        EXPECT_TRUE(takePreview().contains(QStringLiteral("住院押金收据")));
    }
    EXPECT_EQ(payments(), QStringLiteral("0:101:500.00,0:1:1000.00"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_ThirdPartyPay_Record where "
                                    "status = 1 and relationid in (select id from "
                                    "t_cli_patient_payment where inid = ") +
                     inid + QLatin1Char(')')),
              QStringLiteral("1"));
    EXPECT_TRUE(money("89.00"));

    // 8. The discharge application from the register: the stay's card, Ctrl+D.
    {
        TfInOutHospitalView desk;
        ASSERT_TRUE(desk.initFm(0, QString(), int(TfInOutHospitalView::kPrivilegeID)));
        show(&desk);
        int card = -1;
        for (int i = 0; i < int(desk.btgCard->Records().getRecordCount()); ++i)
            if (desk.btgCard->getValue(i, QStringLiteral("inid")) == inid)
                card = i;
        ASSERT_GE(card, 0);
        QTest::mouseClick(desk.btgCard->viewport(), Qt::LeftButton, {},
                          desk.btgCard->GetButtonRect(card).center());
        qeltest::WhenShown<TfApplyLeavHospital> apply([this](TfApplyLeavHospital *d) {
            activate(d);
            d->cbbCytype->setQelValue(QStringLiteral("1"));
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
            EXPECT_TRUE(d->m_isOK) << hintText().toStdString();
            if (d->isVisible())
                d->close();
        });
        QTest::keyClick(&desk, Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(apply.shown, 1);
    }
    EXPECT_EQ(stay("state"), QStringLiteral("2"));
    EXPECT_TRUE(money("89.00"));

    // 9. The settlement: fees 89.00 against deposits 1500, 1411.00 back in cash, the receipt
    //    numbered from the cashier's batch and previewed.
    TfOutHospitalBalance cashier;
    show(&cashier);
    cashier.initFm(0, QString(), 80404000);
    settleStay(cashier, "-1411.00");
    EXPECT_EQ(payments(), QStringLiteral("0:101:500.00,0:1:1000.00,3:1:-1411.00"));
    EXPECT_EQ(stay("state"), QStringLiteral("4"));
    EXPECT_TRUE(money("89.00"));

    // 10. The settlement voided ("撤销出院"), its payment reversed; then settled again.
    clickTab(cashier.TC, 2);
    chooseStay(cashier);
    {
        qeltest::WhenShown<TfCancelOutHospital> cancel([](TfCancelOutHospital *d) {
            activate(d);
            d->redtMemo->setText(QStringLiteral("费用有误"));
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
            if (d->isVisible())
                d->close();
        });
        cashier.act_Ihp_OutCancel->trigger();
        EXPECT_EQ(cancel.shown, 1);
    }
    EXPECT_EQ(stay("state"), QStringLiteral("2"));
    EXPECT_EQ(payments(), QStringLiteral("0:101:500.00,0:1:1000.00,3:1:-1411.00,3:1:1411.00"));
    EXPECT_TRUE(money("89.00"));
    settleStay(cashier, "-1411.00");
    EXPECT_EQ(payments(), QStringLiteral("0:101:500.00,0:1:1000.00,3:1:-1411.00,3:1:-1411.00,"
                                         "3:1:1411.00"));
    EXPECT_EQ(stay("state"), QStringLiteral("4"));
    EXPECT_EQ(sorted(QStringLiteral("select cast(state as varchar(4)) from T_Ihp_Balance where "
                                    "inid = ") +
                     inid),
              QStringLiteral("0,1")); // the voided settlement and the valid one
    // What the patient got back is the deposits less the charges.
    EXPECT_EQ(scalar(QStringLiteral("select cast(sum(amount) as varchar(20)) from "
                                    "t_cli_patient_payment where inid = ") +
                     inid),
              QStringLiteral("89.00"));
    EXPECT_TRUE(money("89.00"));
}

} // namespace
