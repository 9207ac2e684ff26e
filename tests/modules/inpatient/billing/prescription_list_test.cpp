// The inpatient prescription list offscreen on the stand-in server: the actions of each tab,
// the remembered tab, the refresh by push, the fee return's hint and the red refunds, the
// money actions (charge, refund, delete, void) with the stay's balance identity after each,
// a second workstation charging the same row, and the windows the list opens.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "framework/form_ex.h"
#include "modules/inpatient/billing/billing_windows.h"
#include "modules/inpatient/billing/charge_entry.h"
#include "modules/inpatient/billing/charge_item_frame.h"
#include "modules/inpatient/billing/charge_lines.h"
#include "modules/inpatient/billing/prescription_list.h"
#include "modules/inpatient/billing/recipe_invalid.h"
#include "modules/inpatient/form_table.h"
#include "platform/vcl/timer.h"
#include "tests/support/stay_balance.h"
#include "tests/support/module_fixture.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

using namespace qel::inpatient;
using namespace qelinpatienttest;
using qelbillingtest::StayBalanceHolds;

namespace
{

// The fee-return window as the list opens it by name.
class RecipeListFakeReturnFee : public TQelIhpFrom, public IIhpDialogFields
{
public:
    // FormCreate runs in the constructor because the list gets the window from the factory and
    // only afterwards sets fields and calls initFm.
    RecipeListFakeReturnFee() : TQelIhpFrom(nullptr, 0) { FormCreate(); }
    // Records how the list opened the window as option:value@privilege/document. The document
    // comes from the m_sAdvExeID field the list sets beforehand. For example, option 1 on stay
    // 9001 with privilege 80402000 gives "1:9001@80402000/" followed by the document number.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override
    {
        opened = QString::number(iOpt) + QLatin1Char(':') + sValue + QLatin1Char('@') +
                 QString::number(iPrivilegeID) + QLatin1Char('/') + advExe;
        return true;
    }
    // Nothing is read back from this window, so every field reads empty.
    QString DialogValue(const QString &) const override { return QString(); }
    void SetDialogValue(const QString &field, const QString &value) override
    {
        if (field == QLatin1String("m_sAdvExeID"))
            advExe = value;
    }
    QString advExe;
    // Static so the test can read it after the window has gone to the list's tabs.
    static inline QString opened;
};

// Fixture that opens prescription list windows for stay 9001, which starts with one pending
// prescription. It answers the session's form messages itself and keeps the windows the list asks
// its host to add as tabs.
class RecipeList : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        RegisterBillingWindows();
        // With manual timers, deferred work such as row loads and tab reloads runs only when a
        // helper calls TimerControl::FireAll.
        TimerControl::SetManual(true);
        clean();
        // Storing tab 0 makes each test open on the first tab, whatever an earlier test
        // remembered.
        session->qelIni()->writeIni(QStringLiteral("InhParam"), QStringLiteral("PricingTCFlag"),
                                    QStringLiteral("0"));
        previousSend = session->OnSendFormMess;
        // Type 2 is a push the list sends out and is recorded in pushed. Type 3 asks for the
        // current push text and is answered with pushText. Any other type goes to the earlier
        // handler, or gets -1 when there was none.
        session->OnSendFormMess = [this](QObject *sender, TQelfmMess &m) {
            if (m.iMessType == 2) {
                pushed << m.sValue;
                return 1;
            }
            if (m.iMessType == 3) {
                m.sOut = pushText;
                return 1;
            }
            return previousSend ? previousSend(sender, m) : -1;
        };
        // Prescription 988001 has one line of item 100, quantity 2 at 20, so its amount is 2 × 20
        // = 40, the sum the charge prompt shows.
        recipe(988001, {{100, 1, "2", "20"}});
        exec(QStringLiteral("exec p_Ihp_setAccount 9001"));
    }
    void TearDown() override
    {
        // Windows are destroyed before the tabs they opened. Each charge entry's grid is marked
        // unmodified before the tabs themselves are destroyed.
        windows.clear();
        for (auto &t : tabs)
            if (auto *entry = dynamic_cast<TfPricingmanagement *>(t.first.get()))
                entry->frmPricing1->SG->setQelModified(false);
        tabs.clear();
        // Drops any fee-return factory a test installed.
        qel::module::SetLentDialog(QStringLiteral("TfReturnFee"), nullptr);
        // The replacement handler captures this, so the original must be back before the fixture
        // goes away.
        session->OnSendFormMess = previousSend;
        clean();
        TimerControl::SetManual(false);
        ModuleWindowTest::TearDown();
    }
    void clean()
    {
        // Prescription ids 988000 to 988999 and execution ids 98880000 to 98889999 belong to these
        // tests. Executions and details are removed before the prescriptions they refer to.
        exec(QStringLiteral("delete from T_Ihp_Advice_Exe where adviceid between 988000 and 988999 "
                            "or id between 98880000 and 98889999"));
        exec(QStringLiteral("delete from T_Ihp_Advice_Detail where adviceid between 988000 and "
                            "988999"));
        exec(QStringLiteral("delete from T_Ihp_Advice where id between 988000 and 988999"));
        // Stay 9001 goes back to state 1, in hospital; the discharge test sets it to 4.
        exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where id = 9001"));
        exec(QStringLiteral("exec p_Ihp_setAccount 9001"));
    }
    // One prescription line: item id, line type, and quantity and unit price given as SQL literal
    // text.
    struct Line {
        qint64 item;
        int type;
        const char *qt, *uprice;
    };
    void recipe(qint64 id, const QList<Line> &lines)
    {
        // The prescription is inserted with sflag '2' and state '0', the pending filter that
        // listQueries looks for. It belongs to patient 7001 on stay 9001 and starts with amount 0.
        exec(QStringLiteral("insert into T_Ihp_Advice(id, code, patientid, Babyid, inid, sflag, "
                            "type, docid, deptid, state, opterid, optdate, amount) values (%1, "
                            "'CF%1', 7001, 0, 9001, '2', '1', 1, 3, '0', 1, getdate(), 0)")
                 .arg(id));
        int seq = 0;
        for (const Line &l : lines) {
            ++seq;
            // Detail ids are id*100+seq with seq counted from 1. For example, 988003's single line
            // gets id 98800301.
            exec(QStringLiteral("insert into T_Ihp_Advice_Detail(id, adviceid, seqno, type, "
                                "feeclassid, AdviceType, qt, unit, packingRatio, dwhid, uprice, "
                                "state, opterid, xdid, deptid, itemid) values (%1, %2, %3, %4, 7, "
                                "1, %5, '次', 1, 1, %6, 0, 1, 0, 3, %7)")
                     .arg(id * 100 + seq)
                     .arg(id)
                     .arg(seq)
                     .arg(l.type)
                     .arg(QLatin1String(l.qt), QLatin1String(l.uprice))
                     .arg(l.item));
        }
        // The amount is set to the sum of qt*uprice over the lines, so 988003 with 1 × 80 gets 80.
        exec(QStringLiteral("update T_Ihp_Advice set amount = (select sum(qt * uprice) from "
                            "T_Ihp_Advice_Detail where adviceid = %1) where id = %1")
                 .arg(id));
    }
    // Tab requests are answered 1 and their windows kept, owned, in tabs. The function returns
    // null when initFm refuses. Otherwise the window is shown and owned by windows, and the raw
    // pointer stays valid until windows is cleared.
    TfPrescriptionManagement *open()
    {
        auto w = std::make_unique<TfPrescriptionManagement>();
        w->OnAddFormTab = [this](TQelForm *window, qint64 tag) {
            tabs.push_back({std::unique_ptr<TQelForm>(window), tag});
            return 1;
        };
        if (!w->initFm(0, QString(), int(TfPrescriptionManagement::kPrivilegeID)))
            return nullptr;
        show(w.get());
        windows.push_back(std::move(w));
        return windows.back().get();
    }
    // Makes the row of SG1 whose field holds value current, as a click does.
    bool pick(TfPrescriptionManagement *w, const char *field, const QString &value)
    {
        // Only data rows, from FixedRows on, are scanned, and values are compared trimmed. The
        // first match is clicked, then timers fire so the row's deferred loading, such as its
        // lines in SG2, is done before pick returns.
        for (int r = w->SG1->FixedRows(); r < w->SG1->RowCount(); ++r)
            if (w->SG1->GetValue(QLatin1String(field), QString(), r).trimmed() == value) {
                clickRow(w->SG1, r);
                TimerControl::FireAll();
                return true;
            }
        return false;
    }
    int listed(TfPrescriptionManagement *w, const char *field, const QString &value)
    {
        int n = 0;
        // Zero means the list no longer shows the value in that field.
        for (int r = w->SG1->FixedRows(); r < w->SG1->RowCount(); ++r)
            n += w->SG1->GetValue(QLatin1String(field), QString(), r).trimmed() == value;
        return n;
    }
    QString doc(qint64 recipeId)
    {
        // Return rows (sflag 4) are excluded, so this is the newest charge document. It is empty
        // while the prescription is uncharged.
        return scalar(QStringLiteral("select max(advexeid) from T_Ihp_Advice_Exe where sflag <> 4 "
                                     "and adviceid = ") + QString::number(recipeId));
    }
    // A return application of the first line of the document, submitted.
    QString applyReturn(TfPrescriptionManagement *w, const QString &document)
    {
        // The return row hangs on the lowest execution id of the charged document.
        const QString owner =
            scalar(QStringLiteral("select min(id) from T_Ihp_Advice_Exe where advexeid = ") + document);
        // Return row 98880001 in document 98880100 gives back one unit of item 100 at 20, with
        // amounts of -20. It has state 0 and sflag 4.
        exec(QStringLiteral("insert into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, "
                            "adviceid, type, itemid, qt, uprice, rtamt, realamt, state, sflag, "
                            "ownerid, opttime) values (98880001, 98880100, 'TF1', 9001, 7001, "
                            "988001, 1, 100, -1, 20, -20, -20, 0, 4, ") +
             owner + QStringLiteral(", getdate())"));
        // The list's own procedure call submits document 98880100, and applyReturn always returns
        // that number.
        EXPECT_TRUE(w->exeCommProc(
            SubmitReturnCall(QStringLiteral("98880100"), QStringLiteral("1"), 5), false));
        return QStringLiteral("98880100");
    }
    void tab(TfPrescriptionManagement *w, int index)
    {
        // Timers fire after the click so the tab's reload and action states have settled before
        // any check.
        clickTab(w->TC, index);
        TimerControl::FireAll();
    }
    bool balanced()
    {
        // StayBalanceHolds checks stay 9001 through queries run with scalar.
        return StayBalanceHolds([this](const QString &q) { return scalar(q); }, 9001);
    }
    int listQueries() const
    {
        // Counts sent queries carrying the pending list's filter; each reload of the pending tab
        // adds one.
        return int(std::count_if(sent.cbegin(), sent.cend(), [](const QString &s) {
            return s.contains(QStringLiteral("a.sflag = '2' and a.state = '0'"));
        }));
    }

    std::vector<std::unique_ptr<TfPrescriptionManagement>> windows;
    // Each window the list asked to open as a tab, paired with the id it passed.
    std::vector<std::pair<std::unique_ptr<TQelForm>, qint64>> tabs;
    QStringList pushed;
    QString pushText;
    // The handler that was in place before SetUp, used for other message types and restored in
    // TearDown.
    std::function<int(QObject *, TQelfmMess &)> previousSend;
};

TEST_F(RecipeList, EachTabEnablesItsActionsAndIsRemembered)
{
    // For each tab: which actions are enabled, the delete action's caption, and the grid layout
    // name.
    struct Case {
        int tab;
        bool modify, deleteOn, charge, refund, print;
        const char *deleteText, *dict;
    };
    const Case cases[] = {
        {0, true, true, true, false, false, "删除", "PrescriptionManagement_SG1"},
        {1, false, true, true, true, false, "删除", "PrescriptionManagement_SG1"},
        {2, false, true, false, false, true, "撤消", "PrescriptionManagement_SGCOM"},
        {3, false, false, false, false, true, "删除", "PrescriptionManagement_SG1"},
    };
    TfPrescriptionManagement *w = open();
    ASSERT_NE(w, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab);
        tab(w, c.tab);
        EXPECT_TRUE(w->act_Add->isEnabled());
        EXPECT_EQ(w->act_Modify->isEnabled(), c.modify);
        EXPECT_EQ(w->act_Delete->isEnabled(), c.deleteOn);
        EXPECT_EQ(w->act_Delete->text(), QString::fromUtf8(c.deleteText));
        EXPECT_EQ(w->ac_Ihp_ChargeFree->isEnabled(), c.charge);
        EXPECT_EQ(w->ac_Ihp_ChargeReturn->isEnabled(), c.refund);
        EXPECT_EQ(w->act_Print->isEnabled(), c.print);
        EXPECT_EQ(w->m_sAppEnvNameSG1, QString::fromUtf8(c.dict));
        // Switching tabs writes the new index to PricingTCFlag at once, which is how the tab is
        // remembered.
        EXPECT_EQ(session->qelIni()->readIni(QStringLiteral("InhParam"),
                                             QStringLiteral("PricingTCFlag"), QString()),
                  QString::number(c.tab));
    }
}

TEST_F(RecipeList, TheStoredTabOpensWhenItNamesOne)
{
    const struct {
        const char *stored;
        int tab;
    } cases[] = {{"2", 2}, {"3", 3}, {"7", 0}, {"-1", 0}, {"x", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        session->qelIni()->writeIni(QStringLiteral("InhParam"), QStringLiteral("PricingTCFlag"),
                                    QString::fromLatin1(c.stored));
        TfPrescriptionManagement *w = open();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->TC->TabIndex(), c.tab);
        // The window is destroyed before the next case so each open reads the newly stored value.
        windows.clear();
    }
}

TEST_F(RecipeList, OnlyASavedEntryPushOrAMessageRefreshes)
{
    TfPrescriptionManagement *w = open();
    ASSERT_NE(w, nullptr);
    const int before = listQueries();
    TQelfmMess mess;
    // A type-3 message asks for push text. The list reloads only for 8040201, the saved-entry
    // push. 8040202 is what a charge pushes, as the charge test's pushed list shows.
    mess.iMessType = 3;
    pushText = QStringLiteral("8040202");
    w->GetFmMess(nullptr, mess);
    EXPECT_EQ(listQueries(), before) << "a charge elsewhere is not this list's push";
    pushText = QStringLiteral("8040201");
    w->GetFmMess(nullptr, mess);
    EXPECT_EQ(listQueries(), before + 1);
    TQelfmMess open301;
    // Message 301 reloads without any push text.
    open301.iMessType = 301;
    w->GetFmMess(nullptr, open301);
    EXPECT_EQ(listQueries(), before + 2);
}

TEST_F(RecipeList, ChargeRefundDeleteAndVoidFromTheList)
{
    TfPrescriptionManagement *w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(balanced());
    ASSERT_TRUE(pick(w, "id", QStringLiteral("988001")));
    EXPECT_GT(w->SG2->RowCount(), w->SG2->FixedRows()) << "the prescription's lines";
    w->ac_Ihp_ChargeFree->trigger();
    // The prompt states the prescription's amount, 2 × 20 = 40.00.
    EXPECT_TRUE(boxes.join(QLatin1Char('|')).contains(QStringLiteral("该处方单扣费 40.00,是否确定")));
    const QString d = doc(988001);
    ASSERT_FALSE(d.isEmpty()) << hintText().toStdString();
    // After the charge the row leaves the pending tab and the stay's balance identity still holds.
    EXPECT_TRUE(pushed.contains(QStringLiteral("Ihp:8040202,")));
    EXPECT_EQ(listed(w, "id", QStringLiteral("988001")), 0) << "no longer pending";
    EXPECT_TRUE(balanced());

    // Refund of a return application from the pending-return tab.
    applyReturn(w, d);
    tab(w, TfPrescriptionManagement::PendingReturn);
    ASSERT_TRUE(pick(w, "advexeid", QStringLiteral("98880100")));
    w->ac_Ihp_ChargeReturn->trigger();
    // The refund moves the return row from state 0 to 1 and takes it off the pending-return list.
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Ihp_Advice_Exe where id = 98880001")),
              QStringLiteral("1"));
    EXPECT_EQ(listed(w, "advexeid", QStringLiteral("98880100")), 0);
    EXPECT_TRUE(balanced());

    // The refunded return shows on the charged tab, negative and red.
    tab(w, TfPrescriptionManagement::Charged);
    // Both the refund document and the original charge document must appear on the charged tab.
    int refundRow = -1, chargeRow = -1;
    for (int r = w->SG1->FixedRows(); r < w->SG1->RowCount(); ++r) {
        const QString id = w->SG1->GetValue(QStringLiteral("advexeid"), QString(), r).trimmed();
        if (id == QLatin1String("98880100"))
            refundRow = r;
        else if (id == d)
            chargeRow = r;
    }
    ASSERT_GT(refundRow, 0);
    ASSERT_GT(chargeRow, 0);
    // The grid is rendered to an image and red pixels are counted inside the amount cells: the
    // refund row is drawn red, the charge row is not.
    const QImage picture = w->SG1->grab().toImage();
    const int col = w->SG1->GetFieldCol(QStringLiteral("amount"));
    EXPECT_GT(redPixels(picture, w->SG1->CellRect(col, refundRow)), 0);
    EXPECT_EQ(redPixels(picture, w->SG1->CellRect(col, chargeRow)), 0);

    // A document with a refunded return cannot be voided: the checks stop before the dialog.
    ASSERT_TRUE(pick(w, "advexeid", d));
    w->act_Delete->trigger();
    // No line of the charge document has dropped below state 1, so nothing was voided.
    EXPECT_EQ(scalar(QStringLiteral("select min(state) from T_Ihp_Advice_Exe where sflag <> 4 and "
                                    "advexeid = ") + d),
              QStringLiteral("1"));

    // Delete of a pending prescription, void of a charged one through the dialog.
    recipe(988002, {{100, 1, "1", "20"}});
    // 988002 (1 × 20) is deleted while pending; 988003 (1 × 80) is charged and then voided.
    recipe(988003, {{101, 1, "1", "80"}});
    tab(w, TfPrescriptionManagement::Pending);
    ASSERT_TRUE(pick(w, "id", QStringLiteral("988002")));
    w->act_Delete->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select count(1) from T_Ihp_Advice_Detail where adviceid = "
                                    "988002")),
              QStringLiteral("0"));
    ASSERT_TRUE(pick(w, "id", QStringLiteral("988003")));
    w->ac_Ihp_ChargeFree->trigger();
    const QString d3 = doc(988003);
    ASSERT_FALSE(d3.isEmpty());
    EXPECT_TRUE(balanced());
    tab(w, TfPrescriptionManagement::Charged);
    ASSERT_TRUE(pick(w, "advexeid", d3));
    // When the void dialog appears, a reason is typed and saved.
    qeltest::WhenShown<TfmRecipeInvalid> voiding([](TfmRecipeInvalid *dialog) {
        dialog->redtMemo->setPlainText(QStringLiteral("录入错误"));
        dialog->act_Save->trigger();
    });
    w->act_Delete->trigger();
    EXPECT_EQ(voiding.shown, 1);
    EXPECT_EQ(hintText(), QStringLiteral("作废成功"));
    // A voided document has state 2; it leaves the charged tab and shows once on the voided tab.
    EXPECT_EQ(scalar(QStringLiteral("select max(state) from T_Ihp_Advice_Exe where advexeid = ") + d3),
              QStringLiteral("2"));
    EXPECT_EQ(listed(w, "advexeid", d3), 0);
    EXPECT_TRUE(balanced());
    tab(w, TfPrescriptionManagement::Voided);
    EXPECT_EQ(listed(w, "advexeid", d3), 1);
}

TEST_F(RecipeList, TwoWorkstationsChargeOneRowOnce)
{
    TfPrescriptionManagement *first = open();
    TfPrescriptionManagement *second = open();
    // The second window loads the row as pending before the first one charges it.
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(pick(second, "id", QStringLiteral("988001")));
    activate(first);
    ASSERT_TRUE(pick(first, "id", QStringLiteral("988001")));
    first->ac_Ihp_ChargeFree->trigger();
    ASSERT_FALSE(doc(988001).isEmpty());
    // The second still shows the row as pending.
    activate(second);
    // The second charge must not create a second document; it ends with a hint other than success.
    second->ac_Ihp_ChargeFree->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct advexeid) from T_Ihp_Advice_Exe where "
                                     "adviceid = 988001")),
              QStringLiteral("1"));
    EXPECT_FALSE(hintText().isEmpty());
    EXPECT_NE(hintText(), QStringLiteral("扣费成功"));
    EXPECT_TRUE(balanced());
}

TEST_F(RecipeList, VoidStaysOffWithFlowParameter99)
{
    // With flow parameter 99 set to 1, voiding stays off on the charged tab. The parameter is set
    // back to 0 at the end.
    flow(QStringLiteral("99"), 1);
    TfPrescriptionManagement *w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(pick(w, "id", QStringLiteral("988001")));
    w->ac_Ihp_ChargeFree->trigger();
    const QString d = doc(988001);
    ASSERT_FALSE(d.isEmpty());
    tab(w, TfPrescriptionManagement::Charged);
    // Refreshing twice shows that a refresh does not turn the actions back on.
    for (int i = 0; i < 2; ++i) {
        w->act_Refresh->trigger();
        EXPECT_FALSE(w->ac_Ihp_Invalid->isEnabled());
        EXPECT_FALSE(w->act_Delete->isEnabled());
    }
    ASSERT_TRUE(pick(w, "advexeid", d));
    qeltest::WhenShown<TfmRecipeInvalid> voiding([](TfmRecipeInvalid *dialog) { dialog->close(); });
    // Even when triggered directly, the action opens no void dialog.
    w->ac_Ihp_Invalid->trigger();
    EXPECT_EQ(voiding.shown, 0);
    flow(QStringLiteral("99"), 0);
}

TEST_F(RecipeList, ADischargedStayNeitherReturnsNorCallsItsPrescription)
{
    // The factory lets the list create TfReturnFee by name; the list passes no parent.
    qel::module::SetLentDialog(QStringLiteral("TfReturnFee"),
                               [](QWidget *) { return new RecipeListFakeReturnFee(); });
    TfPrescriptionManagement *w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(pick(w, "id", QStringLiteral("988001")));
    w->ac_Ihp_ChargeFree->trigger();
    const QString d = doc(988001);
    ASSERT_FALSE(d.isEmpty());
    tab(w, TfPrescriptionManagement::Charged);
    ASSERT_TRUE(pick(w, "advexeid", d));
    // In hospital: the fee return opens by name as a tab, with the document.
    EXPECT_TRUE(w->ac_Ihp_ReturnPremium->isEnabled());
    // For an in-hospital stay the grid's context menu is pmNew.
    EXPECT_EQ(w->SG1Menu(), w->pmNew);
    // The return window opens as the only tab, under kReturnFeeID.
    w->nCallReturn->trigger();
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs[0].second, TfPrescriptionManagement::kReturnFeeID);
    EXPECT_EQ(RecipeListFakeReturnFee::opened, QStringLiteral("1:9001@80402000/") + d);

    // State 4 makes the stay discharged, as the tooltip then states.
    exec(QStringLiteral("update T_Ihp_Inhospital set state = 4 where id = 9001"));
    w->act_Refresh->trigger();
    ASSERT_TRUE(pick(w, "advexeid", d));
    EXPECT_FALSE(w->ac_Ihp_ReturnPremium->isEnabled());
    EXPECT_EQ(w->SG1->toolTip(), QStringLiteral("已出院病人、已退费处方不能再申请退费"));
    // Reuse is refused with a hint and adds no tab.
    w->nReUse->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("非在院病人不允许开处方"));
    EXPECT_EQ(tabs.size(), 1u) << "no charge entry for a discharged stay";
    // A new copy is still allowed: the charge entry opens in mode 3 as a tab.
    w->nNewRecipe->trigger();
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[1].second, TfPrescriptionManagement::kChargeEntryID);
    auto *entry = dynamic_cast<TfPricingmanagement *>(tabs[1].first.get());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_iMode, 3);
    EXPECT_EQ(entry->m_sInid, QStringLiteral("9001"));
}

TEST_F(RecipeList, FeeReturnWaitsForItsWindow)
{
    // A build whose module lends no fee-return window.
    qel::module::SetLentDialog(QStringLiteral("TfReturnFee"), nullptr);
    // With no factory, the return action stays off on both the pending and charged tabs, and
    // calling ReturnFeeExecute directly still opens no tab.
    TfPrescriptionManagement *w = open();
    ASSERT_NE(w, nullptr);
    for (int t : {TfPrescriptionManagement::Pending, TfPrescriptionManagement::Charged}) {
        tab(w, t);
        EXPECT_FALSE(w->ac_Ihp_ReturnPremium->isEnabled()) << t;
    }
    w->ReturnFeeExecute();
    EXPECT_TRUE(tabs.empty());
}

} // namespace
