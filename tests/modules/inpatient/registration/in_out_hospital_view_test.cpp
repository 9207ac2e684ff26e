// The inpatient register, its cancel-admission and newborn dialogs on the stand-in server.
// Dialogs of other features are test doubles registered by class name; they write what the
// real ones write so the register's lists can be checked after each step.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/card_board.h"
#include "controls/skin/display_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "core/session/qel_ini.h"
#include "core/sql/res_sql.h"
#include "framework/module_entry/module_entry.h"
#include "modules/inpatient/registration/annul.h"
#include "modules/inpatient/registration/apply_leave.h"
#include "modules/inpatient/registration/baby_register.h"
#include "modules/inpatient/registration/bed_change.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/in_hospital.h"
#include "modules/inpatient/registration/in_out_hospital_view.h"
#include "modules/inpatient/registration/recall_change.h"
#include "modules/inpatient/registration/registration_windows.h"
#include "modules/shared/baseforms/radio_group.h"
#include "platform/ado/ado_types.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/stay_movements.h"
#include "peers/appserver/sql_engine.h"
#include "platform/report/report.h"
#include "tests/support/module_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/source_paths.h"

#include <QComboBox>
#include <QMap>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <algorithm>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{
// A dialog of another feature: records how it was opened and, when shown, runs its effect
// (SQL the real dialog would write) and answers OK when the effect says so.
class FakeStayDialog : public TQelIhpFrom, public IIhpDialogFields
{
public:
    using Effect = std::function<bool(FakeStayDialog &)>;
    // Keeps the effect for qelShowModal and calls FormCreate at construction, so the fake exists
    // as a form before the register calls initFm on it.
    explicit FakeStayDialog(Effect effect) : m_effect(std::move(effect)) { FormCreate(); }
    // Lets the base class handle the call first, then records how the dialog was opened. Returning
    // true means the register always goes on to show it.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override
    {
        TQelIhpFrom::initFm(iOpt, sValue, iPrivilegeID);
        // Each opening is recorded as "option:value@privilege". For example, initFm(1, "9010",
        // 80401004) adds "1:9010@80401004", the form the tests compare against.
        opened << QString::number(iOpt) + QLatin1Char(':') + sValue + QLatin1Char('@') +
                      QString::number(iPrivilegeID);
        return true;
    }
    int qelShowModal(TWindowState) override
    {
        // A null effect is never called and counts as not OK. m_isOK holds the same outcome as the
        // returned code, 1 for OK and 2 otherwise.
        m_isOK = m_effect && m_effect(*this);
        return m_isOK ? 1 : 2;
    }
    // Fields the register sets before showing the dialog are read back here; QMap::value gives an
    // empty string for a field never set.
    QString DialogValue(const QString &field) const override { return values.value(field); }
    void SetDialogValue(const QString &field, const QString &value) override
    {
        values[field] = value;
    }
    QMap<QString, QString> values;
    // The list is shared by every fake and kept across dialogs. SetUp clears it, so each test sees
    // only the openings it caused.
    static QStringList opened;

private:
    Effect m_effect;
};
// Defines the shared list of openings declared in the class.
QStringList FakeStayDialog::opened;

// The patient window of the host: records the messages it is sent into a list that outlives
// it (the register frees the window the host hands over).
class FakePatientWindow : public TQelForm
{
public:
    // The list is not owned; it belongs to PatientWindowHost, which lives longer than any window
    // it hands out.
    explicit FakePatientWindow(QStringList *got) : m_got(got) {}
    // Each message is recorded as "type:privilege:value", e.g. "301:80401010:7001", and the call
    // always answers 1.
    int GetFmMess(QObject *, TQelfmMess &mess) override
    {
        *m_got << QString::number(mess.iMessType) + QLatin1Char(':') +
                      QString::number(mess.iPrivilegeID) + QLatin1Char(':') + mess.sValue;
        return 1;
    }

private:
    QStringList *m_got;
};

// The host's answer to a request for the patient window: a new window each time (kept in
// handed so a test sees whether it was freed), or none while hasWindow is false.
struct PatientWindowHost {
    // got holds what the handed windows received. toHost holds "type:privilege" for every message
    // the register sends to the host, whatever its type.
    QStringList got, toHost;
    // QPointer turns null once its object is deleted, which is how allFreed tells whether the
    // register freed each window.
    QList<QPointer<QObject>> handed;
    bool hasWindow = true;
    std::function<int(QObject *, TQelfmMess &)> answer()
    {
        // The handler captures this, so the host must outlive session->OnSendFormMess. TearDown
        // clears the handler after the view goes and before the fixture's members do.
        return [this](QObject *, TQelfmMess &m) {
            toHost << QString::number(m.iMessType) + QLatin1Char(':') +
                          QString::number(m.iPrivilegeID);
            // A window is handed over only for message type 8 with the register's patient-window
            // id, and only while hasWindow is true. Otherwise outPr is left as it was and the
            // register gets no window.
            if (m.iMessType == 8 && m.iPrivilegeID == TfInOutHospitalView::kPatientWindowID &&
                hasWindow) {
                // Every matching request gets a fresh window, so a test can count requests by the
                // size of handed.
                auto *w = new FakePatientWindow(&got);
                handed << w;
                m.outPr = static_cast<QObject *>(w);
            }
            return 1;
        };
    }
    bool allFreed() const
    {
        // std::all_of is true on an empty range, so allFreed also passes when nothing was handed.
        // Tests that need a window check handed.size() first.
        return std::all_of(handed.begin(), handed.end(),
                           [](const QPointer<QObject> &w) { return w.isNull(); });
    }
};
// These are the lent-dialog names a test may register. TearDown clears each one so a fake cannot
// carry over into the next test.
const char *const kDialogs[] = {"TfInHospital",        "TfBedsChanges",   "TfNursingChanges",
                                "TfApplyLeavHospital", "TfRecallChanges", "TfDeposit"};

class InOutRegister : public ModuleWindowTest
{
protected:
    // Resets the rows the register reads to a known set. Stays 9001 and 9002 are in beds 2 and 8
    // with state 1. Stays 9003 and 9004 wait in ward 1 with state 0 and no bed, and 9004 also
    // lacks a doctor and a nurse. User 1 is given wards 1 and 2.
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // If the base fixture failed fatally there is no session or server to prepare, so the rest
        // is skipped.
        if (HasFatalFailure())
            return;
        // Each statement is asserted on its own and its text goes into the failure message, so a
        // failed reset names the statement that failed.
        for (const char *sql : {
                 "delete from T_Ihp_Inhospital",
                 "insert into T_Ihp_Inhospital(id, patientid, incode, wardid, deptid, bedid, "
                 "alertamt, feeid, indate, zsdocid, nurseid, state, calculateamt) values "
                 "(9001, 7001, 'ZY01', 1, 3, 2, 500, 104, '2026-12-08 09:30:00', 1, 3, 1, 1800), "
                 "(9002, 7002, 'ZY02', 2, 2, 8, 1000, 104, '2026-12-09 14:00:00', 1, 3, 1, 320.5), "
                 "(9003, 7003, 'ZY03', 1, 3, null, 500, null, '2026-12-13 08:20:00', 1, 3, 0, 0), "
                 "(9004, 7005, 'ZY04', 1, 3, null, 500, null, '2026-12-13 11:05:00', null, null, "
                 "0, 0)",
                 "update T_Ihp_Bed set state = 0, inid = null where state in (0, 1)",
                 "update T_Ihp_Bed set state = 1, inid = 9001 where id = 2",
                 "update T_Ihp_Bed set state = 1, inid = 9002 where id = 8",
                 "delete from t_ihp_user_ward",
                 "insert into t_ihp_user_ward(wardId, userId, Groupboxid) values (1, 1, 1001), "
                 "(2, 1, 1002), (1, 3, 1001)",
                 "delete from t_Ihp_Inchange_Log",
                 "delete from T_Ihp_Advice",
                 "delete from t_ihp_baby",
                 "update T_Bas_code_detail set value = '0' where classid = 2 and code in ('40', "
                 "'56')",
             })
            ASSERT_TRUE(exec(QString::fromUtf8(sql))) << sql;
        // Empty stored choices make the register open as if nothing had been chosen before; tests
        // that need a ward or bed filter write it before open().
        for (const char *key : {"InOutWardFlag", "InOutBedFlag", "InOutOrderFlag"})
            session->qelIni()->writeIni(QStringLiteral("InhParam"), QLatin1String(key), QString());
        // Reloads the parameters after parameters 40 and 56 were set to '0' above. Later tests
        // call it again after changing a parameter row.
        session->initParamMap();
        FakeStayDialog::opened.clear();
        // Every call of this procedure is answered with a status row of 0 and no text, whatever
        // the stay.
        server->procedures().addProcedure(
            QStringLiteral("p_Ihp_CheckOutHospital"),
            [](qel::appserver::ProcContext &, const qel::appserver::ProcedureCall &) {
                return qel::appserver::ProcResult::Rows(qel::appserver::StatusRow(0, QString()));
            });
    }
    void TearDown() override
    {
        // The window and the host's handler go before the objects the handler uses.
        view.reset();
        session->OnSendFormMess = nullptr;
        for (const char *name : kDialogs)
            qel::module::SetLentDialog(QLatin1String(name), nullptr);
        ModuleWindowTest::TearDown();
    }
    // The factory copies the effect, and each time the register borrows the dialog it gets a new
    // fake running that same effect.
    void registerFake(const char *name, FakeStayDialog::Effect effect)
    {
        qel::module::SetLentDialog(QLatin1String(name),
                                   [effect](QWidget *) { return new FakeStayDialog(effect); });
    }
    // Builds a new register and opens it with option 0, an empty value and the register's own
    // privilege. A failed ASSERT here returns only from this helper, so the calling test goes on
    // with whatever view was made.
    void open()
    {
        view = std::make_unique<TfInOutHospitalView>();
        ASSERT_TRUE(view->initFm(0, QString(), int(TfInOutHospitalView::kPrivilegeID)));
        show(view.get());
    }
    QStringList waitNames() const
    {
        QStringList names;
        // Reads rows from 1 upward, skips empty rows and keeps grid order, so tests can compare
        // whole lists as well as membership.
        for (int r = 1; r < view->SG->RowCount(); ++r)
            if (!view->SG->IsEmptyRow(r))
                names << view->SG->GetValue(QStringLiteral("name"), QString(), r);
        return names;
    }
    // Names on the board's cards, "" for an empty bed.
    QStringList cardNames() const
    {
        QStringList names;
        // Reads every card record, including those of empty beds.
        for (int i = 0; i < int(view->btgCard->Records().getRecordCount()); ++i)
            names << view->btgCard->getValue(i, QStringLiteral("name"));
        return names;
    }
    void clickCard(const QString &field, const QString &value)
    {
        int index = -1;
        // Takes the first card whose field matches; the loop stops as soon as index is set.
        for (int i = 0; i < int(view->btgCard->Records().getRecordCount()) && index < 0; ++i)
            if (view->btgCard->getValue(i, field) == value)
                index = i;
        ASSERT_GE(index, 0) << value.toStdString();
        // Clicks the centre of that card's button on the viewport, the way a user picks it.
        QTest::mouseClick(view->btgCard->viewport(), Qt::LeftButton, {},
                          view->btgCard->GetButtonRect(index).center());
        // Each card click also checks that the register's chosen stay became that card's inid.
        ASSERT_EQ(view->m_sInid, view->btgCard->getValue(index, QStringLiteral("inid")));
    }
    void clickWait(const QString &name)
    {
        const int row = view->SG->FindRow(QStringLiteral("name"), name);
        // FindRow must give a row after row 0, or the named patient is not in the waiting list.
        ASSERT_GT(row, 0) << name.toStdString();
        clickRow(view->SG, row);
    }
    QString stayState(const QString &id)
    {
        // Returns the state as text, as the other checks compare it.
        return scalar(QStringLiteral("select state from T_Ihp_Inhospital where id = ") + id);
    }
    // Types in the order the rows were written: keys are not in time order within a
    // second (their counter wraps) and the server stamps whole seconds, so the table's
    // row order decides.
    QStringList logTypes(const QString &id)
    {
        QStringList types;
        // EXPECT rather than ASSERT here, since gtest's ASSERT macros can only be used in
        // functions returning void.
        TADOQuery q;
        EXPECT_TRUE(
            client->TCPOpenSQL(QStringLiteral("select type from t_Ihp_Inchange_Log where inid = ") +
                                   id + QStringLiteral(" order by rowid"),
                               &q, QString(), false));
        for (q.First(); !q.Eof(); q.Next())
            types << q.Fields(0)->AsString();
        return types;
    }
    // The register's stored choices: ward 1 (the first ward of the tree) and bed filter 2.
    void storeWard1AndItsBedFilter()
    {
        // Must run before open(); SetUp has just cleared these keys.
        session->qelIni()->writeIni(QStringLiteral("InhParam"), QStringLiteral("InOutWardFlag"),
                                    QStringLiteral("0"));
        session->qelIni()->writeIni(QStringLiteral("InhParam"), QStringLiteral("InOutBedFlag"),
                                    QStringLiteral("2"));
    }
    std::unique_ptr<TfInOutHospitalView> view;
    // The handler is hooked up only by tests that set session->OnSendFormMess to host.answer().
    PatientWindowHost host; // the host's patient window, once a test hooks it up
};
} // namespace

// The day of a clerk: admit, allot a bed, change the nursing level, apply for discharge and
// recall, with the lists, the board, the summary and the movement log after each step.
TEST_F(InOutRegister, AStayMovesThroughTheRegistersActions)
{
    // The fake admission checks that the register passed ward 1, then writes stay 9010 waiting
    // with state 0 and no bed.
    registerFake("TfInHospital", [this](FakeStayDialog &d) {
        EXPECT_EQ(d.values.value(QStringLiteral("m_sWardid")), QStringLiteral("1"));
        return exec(QStringLiteral(
            "insert into T_Ihp_Inhospital(id, patientid, incode, wardid, deptid, indate, "
            "zsdocid, nurseid, state) values (9010, 7004, 'ZY10', 1, 3, getdate(), 1, 3, 0)"));
    });
    // The bed fake puts 9010 in bed 1 with state 1 and writes log type 1. Log ids 1 to 4 are fixed
    // across these fakes, so the inserts must not collide.
    registerFake("TfBedsChanges", [this](FakeStayDialog &) {
        return exec(QStringLiteral(
                   "update T_Ihp_Inhospital set state = 1, bedid = 1 where id = 9010")) &&
               exec(QStringLiteral("update T_Ihp_Bed set state = 1, inid = 9010 where id = 1")) &&
               exec(QStringLiteral("insert into t_Ihp_Inchange_Log(id, inid, type, memo, opterid) "
                                   "values (1, 9010, '1', 'bed', 1)"));
    });
    // Nursing change: fee row 104 and log type 2.
    registerFake("TfNursingChanges", [this](FakeStayDialog &) {
        return exec(QStringLiteral("update T_Ihp_Inhospital set feeid = 104 where id = 9010")) &&
               exec(QStringLiteral("insert into t_Ihp_Inchange_Log(id, inid, type, memo, opterid) "
                                   "values (2, 9010, '2', 'nurse', 1)"));
    });
    // Discharge application: state 2 and log type 3.
    registerFake("TfApplyLeavHospital", [this](FakeStayDialog &) {
        return exec(QStringLiteral("update T_Ihp_Inhospital set state = 2 where id = 9010")) &&
               exec(QStringLiteral("insert into t_Ihp_Inchange_Log(id, inid, type, memo, opterid) "
                                   "values (3, 9010, '3', 'out', 1)"));
    });
    // Recall: back to state 1 with log type 5.
    registerFake("TfRecallChanges", [this](FakeStayDialog &) {
        return exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where id = 9010")) &&
               exec(QStringLiteral("insert into t_Ihp_Inchange_Log(id, inid, type, memo, opterid) "
                                   "values (4, 9010, '5', 'recall', 1)"));
    });
    storeWard1AndItsBedFilter();
    open();
    // The stored ward 0 flag opens the register on ward 1 alone. Its waiting list then holds only
    // the two unbedded stays, 9003 and 9004, in that order.
    ASSERT_EQ(view->setWardidListTV(), QStringLiteral("1"));
    EXPECT_EQ(waitNames(), (QStringList{QStringLiteral("李强"), QStringLiteral("周平")}));
    // The first tab's caption carries the waiting count, 2 here.
    EXPECT_EQ(view->TC->Tabs().value(0), QStringLiteral("待入院(2)位"));

    // Ctrl+N opens the admission dialog with option 1 and no stay. Once it answers OK, the list is
    // read again: 3 waiting, and the caption says 3.
    QTest::keyClick(view.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(FakeStayDialog::opened.value(0), QStringLiteral("1:@80401001"));
    EXPECT_EQ(waitNames().size(), 3);
    EXPECT_EQ(view->TC->Tabs().value(0), QStringLiteral("待入院(3)位"));

    // Choosing the new row makes 9010 the chosen stay and fills the summary with it.
    clickWait(QStringLiteral("李小强"));
    EXPECT_EQ(view->m_sInid, QStringLiteral("9010"));
    EXPECT_EQ(view->dG->QelDataSet().getValue(QStringLiteral("姓    名")),
              QStringLiteral("李小强"));
    // Ctrl+B opens the bed dialog on the chosen stay. After OK the stay leaves the waiting list,
    // shows on a card and stays chosen, and status panel 3 reports the allotment.
    QTest::keyClick(view.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(FakeStayDialog::opened.value(1), QStringLiteral("1:9010@80401004"));
    EXPECT_FALSE(waitNames().contains(QStringLiteral("李小强")));
    EXPECT_TRUE(cardNames().contains(QStringLiteral("李小强")));
    EXPECT_EQ(view->m_sInid, QStringLiteral("9010")); // chosen again on its card
    EXPECT_EQ(view->sbMain->Panel(3).Text, QStringLiteral("李小强  分床成功!"));

    clickCard(QStringLiteral("inid"), QStringLiteral("9010"));
    // Ctrl+H runs the nursing fake. The summary then shows the nursing level of fee row 104.
    QTest::keyClick(view.get(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(scalar(QStringLiteral("select feeid from T_Ihp_Inhospital where id = 9010")),
              QStringLiteral("104"));
    EXPECT_EQ(view->dG->QelDataSet().getValue(QStringLiteral("护理等级")),
              QStringLiteral("一级护理"));

    // Ctrl+D moves the stay to state 2. The second tab lists it and its caption counts 1.
    QTest::keyClick(view.get(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(stayState(QStringLiteral("9010")), QStringLiteral("2"));
    clickTab(view->TC, 1);
    ASSERT_EQ(view->TC->TabIndex(), 1);
    EXPECT_EQ(waitNames(), QStringList{QStringLiteral("李小强")});
    EXPECT_EQ(view->TC->Tabs().value(1), QStringLiteral("待出院(1)位"));

    clickWait(QStringLiteral("李小强"));
    // The recall action is enabled only once a stay on the discharge tab is chosen.
    EXPECT_TRUE(view->ac_Ihp_Recall->isEnabled());
    QTest::keyClick(view.get(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(stayState(QStringLiteral("9010")), QStringLiteral("1"));
    EXPECT_TRUE(waitNames().isEmpty());
    // The log holds one row per fake in write order; the recall writes type 5, not 4.
    EXPECT_EQ(logTypes(QStringLiteral("9010")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                           QStringLiteral("5")}));
}

TEST_F(InOutRegister, TheRootSearchesAllWardsAndNoWardRefusesTheWindow)
{
    open();
    // Choosing the root widens the ward list to "1,2", so stays of both wards show on cards.
    clickNode(view->TV, view->TV->GetFirstNode());
    EXPECT_EQ(view->setWardidListTV(), QStringLiteral("1,2"));
    EXPECT_TRUE(cardNames().contains(QStringLiteral("钱进")));
    EXPECT_TRUE(cardNames().contains(QStringLiteral("孙丽")));
    EXPECT_TRUE(view->TV->GetFirstNode()->Text().startsWith(QStringLiteral("所有病区(占用 ")));
    // The root is stored as "-1", so the next opening starts on all wards.
    EXPECT_EQ(session->qelIni()->readIni(QStringLiteral("InhParam"),
                                         QStringLiteral("InOutWardFlag"), QString()),
              QStringLiteral("-1"));
    // The first register goes before FindForm creates another.
    view.reset();

    // FindForm can build the register only after the module's windows are registered. With user
    // 1's ward rows deleted, it finds the register but returns no window and shows a single
    // message box.
    RegisterRegistrationWindows();
    ASSERT_TRUE(exec(QStringLiteral("delete from t_ihp_user_ward where userId = 1")));
    // Cleared so only the box raised by this opening is compared.
    boxes.clear();
    bool isFind = false;
    // Held in a unique_ptr so any window returned is freed before the test ends.
    std::unique_ptr<TQelForm> none(
        FindForm(QString(), 0, isFind, TfInOutHospitalView::kPrivilegeID));
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(isFind);
    EXPECT_EQ(boxes,
              QStringList{QStringLiteral("没找到病区权限,请联系管理员到【病区管理】分配权限")});
}

TEST_F(InOutRegister, OpeningReadsTheWardTreeOnceAndRefreshReadsItAgain)
{
    // Counts sent statements containing the root caption's text, which appear only in the
    // ward-tree query.
    const auto treeReads = [this] {
        return std::count_if(sent.begin(), sent.end(), [](const QString &sql) {
            return sql.contains(QStringLiteral("所有病区"));
        });
    };
    // Cleared so reads made in SetUp do not count.
    sent.clear();
    open();
    EXPECT_EQ(treeReads(), 1);
    EXPECT_TRUE(view->TV->GetFirstNode()->Text().startsWith(QStringLiteral("所有病区(占用 ")));
    EXPECT_TRUE(cardNames().contains(QStringLiteral("钱进")));
    // Refresh reads the tree exactly once more and keeps the board filled.
    view->act_Refresh->Execute(view.get());
    EXPECT_EQ(treeReads(), 2);
    EXPECT_TRUE(cardNames().contains(QStringLiteral("钱进")));
}

TEST_F(InOutRegister, TheStoredBedFilterIsUsedWhenItIsAnItem)
{
    const struct {
        const char *stored;
        int index;
    } cases[] = {{"7", 2}, {"", 1}, {"0", 0}};
    for (const auto &c : cases) {
        if (*c.stored)
            session->qelIni()->writeIni(QStringLiteral("InhParam"), QStringLiteral("InOutBedFlag"),
                                        QLatin1String(c.stored));
        else
            session->qelIni()->writeIni(QStringLiteral("InhParam"), QStringLiteral("InOutBedFlag"),
                                        QString());
        // A fresh register per case, reset before the next, so each case reads the filter stored
        // just before it.
        open();
        EXPECT_EQ(view->rdChk->ItemIndex(), c.index) << c.stored;
        view.reset();
    }
}

TEST_F(InOutRegister, AllotBedNeedsTheDoctorAndTheNurseAsParameter56Says)
{
    const struct {
        const char *state, *doc, *nurse;
        bool nurseRequired;
        const char *text;
    } cases[] = {
        {"0", "1", "3", true, ""},
        {"0", "1", "", true, "请先修改住院登记信息,给病人【周平】分配责任护士"},
        {"0", "1", "0", false, ""},
        {"0", "", "3", false, "请先修改住院登记信息,给病人【周平】分配经治医生"},
        {"0", "0", "", true, "请先修改住院登记信息,给病人【周平】分配经治医生和责任护士"},
        {"4", "1", "3", true, "已出院的病人，不能进行分床！"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AllotBedRefusal(QLatin1String(c.state), QLatin1String(c.doc),
                                  QLatin1String(c.nurse), QStringLiteral("周平"), c.nurseRequired),
                  QString::fromUtf8(c.text))
            << c.state << c.doc << c.nurse << c.nurseRequired;

    // On the window: the stay without doctor and nurse never reaches the bed dialog.
    registerFake("TfBedsChanges", [](FakeStayDialog &) { return false; });
    // Gives 9004 a doctor but leaves it without a nurse.
    ASSERT_TRUE(exec(QStringLiteral("update T_Ihp_Inhospital set zsdocid = 1 where id = 9004")));
    open();
    clickWait(QStringLiteral("周平"));
    QTest::keyClick(view.get(), Qt::Key_B, Qt::ControlModifier);
    // With parameter 56 at '0' from SetUp, the nurse refusal shows and the bed fake is never
    // opened.
    EXPECT_EQ(hintText(), QStringLiteral("请先修改住院登记信息,给病人【周平】分配责任护士"));
    EXPECT_TRUE(FakeStayDialog::opened.isEmpty());
    // After parameter 56 becomes '1' and the parameters are reloaded, the same key opens the bed
    // dialog on 9004.
    ASSERT_TRUE(exec(QStringLiteral("update T_Bas_code_detail set value = '1' where classid = 2 "
                                    "and code = '56'")));
    session->initParamMap();
    QTest::keyClick(view.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(FakeStayDialog::opened, QStringList{QStringLiteral("1:9004@80401004")});
    // Cancelled: another card click makes that stay the chosen one.
    clickCard(QStringLiteral("name"), QStringLiteral("钱进"));
    EXPECT_EQ(view->m_sInid, QStringLiteral("9001"));
}

TEST_F(InOutRegister, UnchargedBedFeeDaysStopTheDischargeApplication)
{
    // The pending daily-fee heads count (system parameter 93 at 0; the daily-fee window's
    // tests compare both settings with its own list).
    ASSERT_TRUE(exec(QStringLiteral(
        "update T_Bas_code_detail set value = '0' where classid = 2 and code = '93'")));
    session->initParamMap();
    registerFake("TfApplyLeavHospital", [](FakeStayDialog &) { return true; });
    // Stay 9001 gets two uncharged rows with sflag '3' and one charged row. The refusal counts
    // only the two uncharged ones.
    ASSERT_TRUE(exec(QStringLiteral(
        "insert into T_Ihp_Advice(id, inid, sflag, ischarged, optdate, amount) values "
        "(1, 9001, '3', 0, '2026-12-12 00:00:00', 50), (2, 9001, '3', 0, '2026-12-13 00:00:00', "
        "50), "
        "(3, 9001, '3', 1, '2026-12-11 00:00:00', 50)")));
    open();
    clickCard(QStringLiteral("name"), QStringLiteral("钱进"));
    QTest::keyClick(view.get(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(hintText(), QStringLiteral("还有2单未扣费的床位费, 请先到自动扣费处扣除床位费"));
    EXPECT_TRUE(FakeStayDialog::opened.isEmpty());
    // Once every row is charged, the same key opens the discharge fake on 9001.
    ASSERT_TRUE(exec(QStringLiteral("update T_Ihp_Advice set ischarged = 1")));
    QTest::keyClick(view.get(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(FakeStayDialog::opened, QStringList{QStringLiteral("1:9001@80401006")});
    // Puts parameter 93 back to '1' for the suites that follow.
    exec(QStringLiteral("update T_Bas_code_detail set value = '1' where classid = 2 and code = "
                        "'93'"));
}

TEST_F(InOutRegister, BedListDrawsTheDepositRedOnlyBelowTheAlertAndPrintsCheckedStays)
{
    // Equal to the alert is not below it, 499.99 against 500 is, and two empty strings are not.
    EXPECT_FALSE(DepositBelowAlert(QStringLiteral("500.00"), QStringLiteral("500")));
    EXPECT_TRUE(DepositBelowAlert(QStringLiteral("499.99"), QStringLiteral("500")));
    EXPECT_FALSE(DepositBelowAlert(QString(), QString()));
    // 9001 has exactly its alert of 500 and 9002 has 999.99 against its alert of 1000. 9003 is
    // bedded in bed 7, so three stays are in beds.
    ASSERT_TRUE(
        exec(QStringLiteral("update T_Ihp_Inhospital set useamt = 500 where id = 9001")));
    ASSERT_TRUE(
        exec(QStringLiteral("update T_Ihp_Inhospital set useamt = 999.99 where id = 9002")));
    ASSERT_TRUE(
        exec(QStringLiteral("update T_Ihp_Inhospital set state = 1, bedid = 7 where id = 9003")));
    ASSERT_TRUE(exec(QStringLiteral("update T_Ihp_Bed set state = 1, inid = 9003 where id = 7")));
    // One charged line for 9001, found again in the detail grid below.
    ASSERT_TRUE(
        exec(QStringLiteral("insert into T_Ihp_Advice_Exe(id, code, inid, patientid, type, "
                            "itemid, state, realamt, chargetime, opttime) values (80, 'CF01', "
                            "9001, 7001, 1, 100, 1, 86.5, '2026-12-08 11:00:00', "
                            "'2026-12-08 11:00:00')")));
    open();
    clickNode(view->TV, view->TV->GetFirstNode());
    // The table action switches the board to the bed list, shown by m_IsSGView.
    view->ac_Ihp_Table->Execute(view.get());
    ASSERT_TRUE(view->m_IsSGView);
    const int col = view->SGbtg->GetFieldCol(QStringLiteral("可用押金"));
    ASSERT_GT(col, 0);
    const int equal = view->SGbtg->FindRow(QStringLiteral("inid"), QStringLiteral("9001"));
    const int below = view->SGbtg->FindRow(QStringLiteral("inid"), QStringLiteral("9002"));
    ASSERT_GT(equal, 0);
    ASSERT_GT(below, 0);
    // Grabs the drawn viewport and counts red pixels in each deposit cell: none where the deposit
    // equals the alert, some where it is below.
    const QImage shot = view->SGbtg->viewport()->grab().toImage();
    EXPECT_EQ(redPixels(shot, view->SGbtg->CellRect(col, equal)), 0);
    EXPECT_GT(redPixels(shot, view->SGbtg->CellRect(col, below)), 0);

    // The chosen row's charged lines, within the date box's range when it is checked.
    clickRow(view->SGbtg, equal);
    EXPECT_GT(view->SGDetail->FindRow(QStringLiteral("code"), QStringLiteral("CF01")), 0);
    // A one-day range that the charged line does not fall on; checking chk1 applies it and the
    // detail grid empties.
    view->dtSDate1->setDateTime(QDateTime(QDate(2026, 12, 9), QTime(0, 0)));
    view->dtEDate1->setDateTime(QDateTime(QDate(2026, 12, 9), QTime(23, 59, 59)));
    QTest::mouseClick(view->chk1, Qt::LeftButton);
    EXPECT_TRUE(view->SGDetail->GetValue(QStringLiteral("code"), QString(), 1).isEmpty());

    for (const char *id : {"9001", "9002", "9003"})
        view->SGbtg->SetChecked(true,
                                view->SGbtg->FindRow(QStringLiteral("inid"), QLatin1String(id)));
    // Tab 2 has no print styles, so nothing is printed, yet the print code and the checked inids
    // are still recorded.
    view->TCDetail->SetTabIndex(2); // a tab without print styles: nothing is printed
    view->act_Print->Execute(view.get());
    EXPECT_EQ(view->m_sPrintCode, QStringLiteral("IhpDepositPrint"));
    EXPECT_EQ(view->m_sPrintInids.split(QLatin1Char(',')).size(), 3);
    // The recorded list equals GetInidlist and holds each of the three checked stays.
    EXPECT_EQ(view->m_sPrintInids, view->GetInidlist());
    for (const char *id : {"9001", "9002", "9003"})
        EXPECT_TRUE(view->m_sPrintInids.split(QLatin1Char(',')).contains(QLatin1String(id)));
}

// ---- cancel admission ----

TEST_F(InOutRegister, CancelAdmissionIsOneTransactionAndFreesOnlyItsOwnBed)
{
    open();
    clickWait(QStringLiteral("李强"));
    // Answers the cancel dialog by typing a remark and saving. If the dialog is still open after
    // the save, it is closed with result 2. The count of dialogs shown is returned, 0 when none
    // showed.
    auto cancel = [&] {
        WhenShown<TfmAnnul> answer([&](TfmAnnul *d) {
            activate(d);
            typeText(d->kivMemo, QStringLiteral("重复登记"));
            d->act_Save->Execute(d);
            if (d->isVisible())
                d->setModalResult(2);
        });
        QTest::keyClick(view.get(), Qt::Key_X, Qt::ControlModifier);
        return answer.shown;
    };
    {
        // While fault is in scope the server fails the log insert. The dialog shows once and the
        // fault is hit at least once.
        qeltest::StatementFault fault(*server, QStringLiteral("insert into t_Ihp_Inchange_Log"));
        EXPECT_EQ(cancel(), 1);
        EXPECT_GE(fault.hits(), 1);
    }
    // The state is still 0 and there is no log row, so the failed insert left none of the cancel's
    // changes behind.
    EXPECT_EQ(stayState(QStringLiteral("9003")), QStringLiteral("0"));
    EXPECT_TRUE(logTypes(QStringLiteral("9003")).isEmpty());

    // A stale bed in the summary (bed 2 holds another stay) is not freed.
    ASSERT_TRUE(exec(QStringLiteral("update T_Ihp_Inhospital set bedid = 2 where id = 9003")));
    clickWait(QStringLiteral("李强"));
    EXPECT_EQ(cancel(), 1);
    // The cancel succeeds with state 5 and one log row of type 6 carrying the typed remark, while
    // bed 2 still holds 9001.
    EXPECT_EQ(stayState(QStringLiteral("9003")), QStringLiteral("5"));
    EXPECT_EQ(logTypes(QStringLiteral("9003")), QStringList{QStringLiteral("6")});
    EXPECT_EQ(scalar(QStringLiteral("select digest from t_Ihp_Inchange_Log where inid = 9003")),
              QStringLiteral("重复登记"));
    EXPECT_EQ(scalar(QStringLiteral("select inid from T_Ihp_Bed where id = 2")),
              QStringLiteral("9001"));
    EXPECT_FALSE(waitNames().contains(QStringLiteral("李强")));

    // A stay in bed is refused by the server's check before any dialog shows.
    clickCard(QStringLiteral("name"), QStringLiteral("钱进"));
    EXPECT_EQ(cancel(), 0);
    EXPECT_EQ(stayState(QStringLiteral("9001")), QStringLiteral("1"));
}

TEST_F(InOutRegister, CancelStatementsGuardTheStateAndTheBed)
{
    TfmAnnul annul;
    ASSERT_TRUE(exec(QStringLiteral("update T_Ihp_Inhospital set bedid = 2 where id = 9003")));
    // Opened on 9003 with bed 2 in its row, so the bed statement names bed 2.
    ASSERT_TRUE(annul.initFm(1, QStringLiteral("9003"), 80401005));
    // A remark containing a quote shows how it is written into the SQL.
    const QStringList sqls = annul.CancelStatements(QStringLiteral("x'; drop table t"));
    ASSERT_EQ(sqls.size(), 4);
    // Four statements in order: the server check, the state update guarded against states 4 and 5,
    // the log insert with the remark's quote doubled inside its literal, and the bed update
    // limited to a bed that still holds this stay.
    EXPECT_TRUE(sqls[0].startsWith(QStringLiteral("exec p_Ihp_CheckStopIhp 9003")));
    EXPECT_TRUE(sqls[1].endsWith(QStringLiteral("where id=9003 and state not in (4, 5)")));
    EXPECT_TRUE(sqls[2].contains(QStringLiteral("'x''; drop table t'")));
    EXPECT_TRUE(sqls[3].endsWith(QStringLiteral("where id=2 and inid=9003")));
    // Discharged meanwhile: the check inside the transaction refuses and nothing changes.
    ASSERT_TRUE(exec(QStringLiteral("update T_Ihp_Inhospital set state = 4 where id = 9003")));
    TStringList list;
    for (const QString &s : sqls)
        list.Add(s);
    // TransSQL fails, and the state, the log and bed 2 are all as before.
    EXPECT_FALSE(annul.TransSQL(list));
    EXPECT_EQ(stayState(QStringLiteral("9003")), QStringLiteral("4"));
    EXPECT_TRUE(logTypes(QStringLiteral("9003")).isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Ihp_Bed where id = 2")),
              QStringLiteral("1"));
}

// ---- newborns ----

class BabyRegister : public InOutRegister
{
protected:
    // Every newborn test opens the baby register on stay 9001 with option 1.
    void SetUp() override
    {
        InOutRegister::SetUp();
        if (HasFatalFailure())
            return;
        baby = std::make_unique<TfBabyRegister>();
        ASSERT_TRUE(baby->initFM(1, QStringLiteral("9001"), 80401014));
    }
    void TearDown() override
    {
        // The baby register goes before the base fixture tears down its session.
        baby.reset();
        InOutRegister::TearDown();
    }
    void fillRow(int row, const QString &name, const QString &birthday)
    {
        // Grows the grid when needed so the row exists before its cells are set.
        if (baby->SG->RowCount() <= row)
            baby->SG->setRowCount(row + 1);
        baby->SG->SetValue(QStringLiteral("name"), name, row);
        // Sets both the sex code and its shown name, as a pick in the grid would.
        baby->SG->SetValue(QStringLiteral("sex"), QStringLiteral("1"), row);
        baby->SG->SetValue(QStringLiteral("sexname"), QStringLiteral("男"), row);
        baby->SG->SetValue(QStringLiteral("birthday"), birthday, row);
    }
    QString cellError(int row, const char *field)
    {
        QString hint;
        // Returns the hint that isErrorCell writes for that field's cell.
        baby->SG->isErrorCell(baby->SG->GetFieldCol(QLatin1String(field)), row, hint);
        return hint;
    }
    QStringList stored()
    {
        QStringList rows;
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(
            QStringLiteral(
                "select SeqNO, name, Parity from t_ihp_baby where inid = 9001 order by SeqNO"),
            &q, QString(), false));
        for (q.First(); !q.Eof(); q.Next())
            rows << q.Fields(0)->AsString() + QLatin1Char(':') + q.Fields(1)->AsString() +
                        QLatin1Char(':') + q.Fields(2)->AsString();
        return rows;
    }
    std::unique_ptr<TfBabyRegister> baby;
};

TEST_F(BabyRegister, RowsOneAndThreeAreSavedWithTheirRowNumbersAndReplacedAsAWhole)
{
    // Rows 1 and 3 are filled and row 2 is left empty.
    fillRow(1, QStringLiteral("宝宝一"), QStringLiteral("2026-12-10 08:00:00"));
    fillRow(3, QStringLiteral("宝宝三"), QStringLiteral("2026-12-10 08:05:00"));
    baby->cbeParity->setCurrentIndex(1);
    baby->act_SaveExecute();
    // SeqNO takes the grid row number, 1 and 3, and parity index 1 is stored as 2 on both rows.
    // The save closes with result 1.
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("1:宝宝一:2"), QStringLiteral("3:宝宝三:2")}));
    EXPECT_EQ(baby->ModalResult(), 1);

    // Reopened: the ids come back, the parity too; saving without row 3 drops it.
    baby = std::make_unique<TfBabyRegister>();
    ASSERT_TRUE(baby->initFM(1, QStringLiteral("9001"), 80401014));
    EXPECT_EQ(baby->cbeParity->currentText(), QStringLiteral("第二胎"));
    const QString firstId = scalar(QStringLiteral("select id from t_ihp_baby where SeqNO = 1"));
    EXPECT_EQ(baby->SG->GetValue(QStringLiteral("id"), QString(), 1), firstId);
    // Clearing grid row 2 and saving leaves only the SeqNO 1 baby stored, and it keeps the id it
    // had.
    baby->SG->ClearRowCells(2);
    baby->act_SaveExecute();
    EXPECT_EQ(stored(), QStringList{QStringLiteral("1:宝宝一:2")});
    EXPECT_EQ(scalar(QStringLiteral("select id from t_ihp_baby where SeqNO = 1")), firstId);
}

TEST_F(BabyRegister, EmptyGridsAndFutureBirthdaysAreRefused)
{
    // One stored baby, then a reload so the grid shows it.
    ASSERT_TRUE(exec(QStringLiteral("insert into t_ihp_baby(id, inid, SeqNO, name, sex, birthday) "
                                    "values (50, 9001, 1, '老大', '1', '2026-12-09 10:00:00')")));
    baby = std::make_unique<TfBabyRegister>();
    ASSERT_TRUE(baby->initFM(1, QStringLiteral("9001"), 80401014));
    // With the only row cleared, the save marks the name cell and the stored row is untouched.
    baby->SG->ClearRowCells(1);
    baby->act_SaveExecute();
    EXPECT_EQ(cellError(1, "name"), QStringLiteral("没有找到婴儿信息，无法保存"));
    EXPECT_EQ(stored(), QStringList{QStringLiteral("1:老大:1")});

    // A birthday one day ahead, built from the current time, so the check holds whenever the test
    // runs.
    const QString tomorrow =
        QDateTime::currentDateTime().addDays(1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    fillRow(1, QStringLiteral("老大"), tomorrow);
    baby->act_SaveExecute();
    EXPECT_EQ(cellError(1, "birthday"), QStringLiteral("时间不能晚于现在"));
    EXPECT_EQ(stored(), QStringList{QStringLiteral("1:老大:1")});
}

TEST_F(BabyRegister, ABabyWithOrdersCannotBeDeletedNorLeftOut)
{
    // Two stored babies; order 70 belongs to baby 51.
    ASSERT_TRUE(exec(QStringLiteral("insert into t_ihp_baby(id, inid, SeqNO, name, sex, birthday) "
                                    "values (50, 9001, 1, '老大', '1', '2026-12-09 10:00:00'), "
                                    "(51, 9001, 2, '老二', '2', '2026-12-09 10:05:00')")));
    ASSERT_TRUE(exec(QStringLiteral("insert into T_Ihp_Advice(id, inid, Babyid, sflag) values "
                                    "(70, 9001, 51, '0')")));
    baby = std::make_unique<TfBabyRegister>();
    ASSERT_TRUE(baby->initFM(1, QStringLiteral("9001"), 80401014));
    show(baby.get());
    clickRow(baby->SG, 2);
    // Deleting baby 51 is refused with a hint and its row stays.
    baby->N2Click();
    EXPECT_EQ(hintText(), QStringLiteral("该婴儿已经有处方无法删除"));
    EXPECT_EQ(baby->SG->GetValue(QStringLiteral("id"), QString(), 2), QStringLiteral("51"));

    // The baby without orders may go.
    clickRow(baby->SG, 1);
    // Deleting baby 50 works, and baby 51 moves up to row 1.
    baby->N2Click();
    EXPECT_EQ(baby->SG->GetValue(QStringLiteral("id"), QString(), 1), QStringLiteral("51"));

    // Emptying the row of the baby with orders instead: the save's guard refuses and both
    // stored babies stay.
    baby->SG->ClearRowCells(1);
    fillRow(2, QStringLiteral("老三"), QStringLiteral("2026-12-09 10:10:00"));
    baby->act_SaveExecute();
    EXPECT_NE(baby->ModalResult(), 1);
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("1:老大:1"), QStringLiteral("2:老二:1")}));
    // The refusal text may arrive as a session error or as the hint, so either place is accepted.
    EXPECT_TRUE(
        sessionErrors.join(QString()).contains(QStringLiteral("该婴儿已经有处方无法删除")) ||
        hintText().contains(QStringLiteral("该婴儿已经有处方无法删除")))
        << sessionErrors.join(QLatin1Char('|')).toStdString() << hintText().toStdString();
    sessionErrors.clear();
}

TEST_F(InOutRegister, InsuranceModifyAndCancelFollowTheRegistrationsState)
{
    const struct {
        int state;
        const char *modify, *cancel;
    } cases[] = {
        {-1, "该病人不是医保病人", "该病人不是医保病人"},
        {0, "", ""},
        {1, "", "处方已上传，请先撤销处方"},
        {2, "病人已结算，不能修改医保登记", "处方已结算，请先撤销结算，再撤销处方"},
        {3, "病人已结算，不能修改医保登记", "处方已结算，请先撤销结算，再撤销处方"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(InsuranceModifyRefusal(c.state), QString::fromUtf8(c.modify)) << c.state;
        EXPECT_EQ(InsuranceCancelRefusal(c.state), QString::fromUtf8(c.cancel)) << c.state;
    }
    // On the window the state comes from the stay's live registration (cancelled rows,
    // state 9, do not count).
    ASSERT_TRUE(exec(QStringLiteral("delete from t_yb_result")));
    // For 9001 the state-9 row is passed over and the state-1 row counts, so the cancel gets state
    // 1's refusal. 9002 has no rows and is treated like state -1.
    ASSERT_TRUE(exec(QStringLiteral("insert into t_yb_result(id, rrid, flag, state) values "
                                    "(1, 9001, 1, 9), (2, 9001, 1, 1)")));
    open();
    // Choosing the root puts both 9001 and 9002 on the board.
    clickNode(view->TV, view->TV->GetFirstNode());
    clickCard(QStringLiteral("name"), QStringLiteral("钱进"));
    view->act_Yb_cancel->Execute(view.get());
    EXPECT_EQ(hintText(), QStringLiteral("处方已上传，请先撤销处方"));
    clickCard(QStringLiteral("name"), QStringLiteral("孙丽"));
    view->act_Yb_Modify->Execute(view.get());
    EXPECT_EQ(hintText(), QStringLiteral("该病人不是医保病人"));
}

// Every print code of the register has a style whose template file loads and whose data
// source runs for a list of stays.
TEST_F(InOutRegister, PrintStylesHaveTemplatesAndDataForStayLists)
{
    // For each print code, the template named by printName must load from data/reports. The SQL
    // named by DetailPCode, with inid set to two stays, must build and open.
    for (const char *code : {"fInHospitalInfo_print", "IhpFeeListPrint", "IhpFeeSumListPrint",
                             "IhpBedChgPrint", "IhpHlChgPrint"}) {
        TADOQuery style;
        ASSERT_TRUE(client->TCPOpenSQL(
            QStringLiteral(
                "select printName, DetailPCode from t_sys_app_master where appcode = '") +
                QLatin1String(code) + QLatin1Char('\''),
            &style, QString(), false));
        // A code without a style row stops the loop here.
        ASSERT_FALSE(style.Eof()) << code;
        TfrxReport report;
        QString error;
        EXPECT_TRUE(report.LoadFromFile(
            qeltest::sourcePath(QStringLiteral("data/reports/") + style.Fields(0)->AsString()),
            &error))
            << code << error.toStdString();
        ASSERT_TRUE(session->setSqlAppCode(QStringLiteral("1"), style.Fields(1)->AsString()))
            << code;
        session->qelResSql()->AddParam(QStringLiteral("inid"), QStringLiteral("9001,9002"),
                                       qelStrQuoted);
        const QString sql = session->qelResSql()->getsql();
        TADOQuery data;
        EXPECT_TRUE(!sql.isEmpty() && client->TCPOpenSQL(sql, &data, QString(), false)) << code;
    }
}

TEST_F(InOutRegister, DepositWaitsForItsDialogAndTakesStaysInBedOnly)
{
    open();
    clickCard(QStringLiteral("name"), QStringLiteral("钱进"));
    // Without a lent deposit dialog the action is disabled even for a bedded stay.
    EXPECT_FALSE(view->act_Ihp_Desipot->isEnabled()); // no deposit dialog registered

    registerFake("TfDeposit", [](FakeStayDialog &) { return true; });
    // The enabled state is worked out again on the next choice, so the card is clicked after the
    // dialog is registered.
    clickCard(QStringLiteral("name"), QStringLiteral("钱进"));
    ASSERT_TRUE(view->act_Ihp_Desipot->isEnabled());
    QTest::keyClick(view.get(), Qt::Key_M, Qt::ControlModifier);
    // The deposit dialog is opened on the chosen stay with privilege 0.
    EXPECT_EQ(FakeStayDialog::opened, QStringList{QStringLiteral("1:9001@0")});
    EXPECT_EQ(view->m_sInid, QStringLiteral("9001"));

    // Moving to the discharge tab disables the deposit again.
    clickTab(view->TC, 1); // the discharge list takes no deposit
    EXPECT_FALSE(view->act_Ihp_Desipot->isEnabled());
}

TEST_F(InOutRegister, TabFocusReloadsAndTellsTheHostAndThePatientRecordGoesToItsWindow)
{
    // Hooked up before open with no window to hand out.
    host.hasWindow = false;
    session->OnSendFormMess = host.answer();
    open();
    ASSERT_TRUE(exec(QStringLiteral(
        "insert into T_Ihp_Inhospital(id, patientid, incode, wardid, deptid, zsdocid, nurseid, "
        "state) values (9011, 7004, 'ZY11', 1, 3, 1, 3, 0)")));
    host.toHost.clear();
    // The tab action reloads: 9011, added after opening, joins the waiting list. The host is sent
    // exactly one message, of type 4.
    view->act_tsQelAction->Execute(view.get());
    EXPECT_TRUE(waitNames().contains(QStringLiteral("李小强")));
    EXPECT_EQ(host.toHost, QStringList{QStringLiteral("4:80401000")});

    clickCard(QStringLiteral("name"), QStringLiteral("钱进"));
    QTest::keyClick(view.get(), Qt::Key_T, Qt::ControlModifier);
    // Ctrl+T with no window handed shows a hint.
    EXPECT_EQ(hintText(), QStringLiteral("请联系管理员是否有病人管理其他界面查看的权限"));
    host.hasWindow = true;
    QTest::keyClick(view.get(), Qt::Key_T, Qt::ControlModifier);
    // Once a window is handed, it receives one message with 9001's patient id, is freed
    // afterwards, and the choice stays on 9001.
    EXPECT_EQ(host.got, QStringList{QStringLiteral("301:80401010:7001")});
    ASSERT_EQ(host.handed.size(), 1);
    EXPECT_TRUE(host.allFreed()) << "the window the host handed over is freed";
    EXPECT_EQ(view->m_sInid, QStringLiteral("9001"));
}

// The register with the module's own movement dialogs: Ctrl+B opens the bed dialog on the
// chosen stay, its save allots the bed with a movement-log row, the register shows it.
TEST_F(InOutRegister, TheModulesBedDialogAllotsTheChosenStay)
{
    // The module's own dialogs replace the fakes, so Ctrl+B shows the real bed dialog.
    RegisterRegistrationWindows();
    open();
    clickWait(QStringLiteral("李强")); // 9003, waiting for a bed in ward 1
    int shown = 0;
    // The bed dialog must open on 9003, then ward 1 and bed 1 are picked and saved.
    qelformtest::WhenShown<TfBedsChanges> allot([&](TfBedsChanges *d) {
        ++shown;
        activate(d);
        EXPECT_EQ(d->m_sInid, QStringLiteral("9003"));
        d->cbbWard->setQelValue(QStringLiteral("1"));
        d->btnBed->SetValue(QStringLiteral("1"), false);
        QTest::mouseClick(d->btnSave, Qt::LeftButton);
    });
    QTest::keyClick(view.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(shown, 1);
    // One save gives state 1, bed 1 holding 9003 and a single log row of type 1.
    EXPECT_EQ(stayState(QStringLiteral("9003")), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select inid from T_Ihp_Bed where id = 1")),
              QStringLiteral("9003"));
    EXPECT_EQ(logTypes(QStringLiteral("9003")), QStringList{QStringLiteral("1")});
    EXPECT_FALSE(waitNames().contains(QStringLiteral("李强"))) << "no longer waiting";
}

namespace
{
// The register with the module's own dialogs and the server's own movement units.
class InOutRegisterRealDialogs : public InOutRegister
{
protected:
    void SetUp() override
    {
        InOutRegister::SetUp();
        if (HasFatalFailure())
            return;
        // The server's movement procedures are registered before the windows that call them.
        qel::appserver::RegisterStayMovements(server->procedures());
        RegisterRegistrationWindows();
    }
    // Ctrl+N on the register and a new patient typed into the admission dialog of ward 1,
    // saved with Ctrl+S; the new stay's id, empty when none was saved.
    QString admitNewPatient(const QString &name)
    {
        int shown = 0;
        qelformtest::WhenShown<TfInHospital> admit([&](TfInHospital *d) {
            ++shown;
            activate(d);
            // The admission dialog starts on the register's ward 1.
            EXPECT_EQ(d->cbbWard->QelValue(), QStringLiteral("1"));
            typeText(d->btnName, name);
            d->edtage->setText(QStringLiteral("40"));
            d->cbbInZk->setQelValue(QStringLiteral("3"));
            d->cbbFee->setQelValue(QStringLiteral("104"));
            d->cbbInway->setQelValue(QStringLiteral("1"));
            d->cbbIntype->setQelValue(QStringLiteral("2"));
            // Doctor and nurse are set by id and read back before the save, so a failed save
            // points at other fields.
            d->btnZsDoc->SetValue(QStringLiteral("6901"), true);
            d->btnNurse->SetValue(QStringLiteral("6903"), true);
            EXPECT_EQ(d->btnZsDoc->QelValue() + u'/' + d->btnNurse->QelValue(),
                      QStringLiteral("6901/6903"));
            // Ctrl+S goes to the code field, and m_isOK shows whether the save went through; the
            // hint explains a refusal.
            QTest::keyClick(d->edtInCode, Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(d->m_isOK) << hintText().toStdString();
            if (d->isVisible())
                d->setModalResult(2);
        });
        QTest::keyClick(view.get(), Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(shown, 1);
        // Finds the new stay by patient name among ward 1's waiting stays.
        return scalar(QStringLiteral("select inh.id from T_Ihp_Inhospital inh join t_cli_patient "
                                     "pat on pat.id = inh.patientid where pat.name = '") +
                      name + QStringLiteral("' and inh.state = 0 and inh.wardid = 1"));
    }
    // Ctrl+B on the register: the stay the bed dialog opened on (the dialog is closed
    // unsaved), empty when no dialog showed.
    QString stayOfNextBedDialog()
    {
        QString seen;
        // The dialog is closed unsaved, so asking changes nothing.
        qelformtest::WhenShown<TfBedsChanges> bed([&](TfBedsChanges *d) {
            seen = d->m_sInid;
            QTest::mouseClick(d->btnClose, Qt::LeftButton);
        });
        QTest::keyClick(view.get(), Qt::Key_B, Qt::ControlModifier);
        return seen;
    }
    QString summaryName() const
    {
        // Trimmed before comparison.
        return view->dG->QelDataSet().getValue(QStringLiteral("姓    名")).trimmed();
    }
};
} // namespace

// After Ctrl+E and Ctrl+N the stay the dialog edited stays the chosen one: the summary,
// status panel 3 and the next action address it, whoever stands first in the waiting list.
TEST_F(InOutRegisterRealDialogs, TheEditedStayStaysChosenAfterModifyAndAdd)
{
    open();
    ASSERT_EQ(waitNames().size(), 2);
    // 9001 is chosen from its card before Ctrl+E.
    clickCard(QStringLiteral("inid"), QStringLiteral("9001"));
    int shown = 0;
    {
        qelformtest::WhenShown<TfInHospital> modify([&](TfInHospital *d) {
            ++shown;
            activate(d);
            // The demo stay lacks the admission way and condition the save requires.
            d->cbbInway->setQelValue(QStringLiteral("1"));
            d->cbbInZk->setQelValue(QStringLiteral("3"));
            typeText(d->edtMemo, QStringLiteral("复诊"));
            QTest::keyClick(d->edtInCode, Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(d->m_isOK) << hintText().toStdString();
            if (d->isVisible())
                d->setModalResult(2);
        });
        QTest::keyClick(view.get(), Qt::Key_E, Qt::ControlModifier);
    }
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(scalar(QStringLiteral("select memo from T_Ihp_Inhospital where id = 9001")),
              QStringLiteral("复诊"));
    // After the modify the choice, the summary, panel 3 and the highlighted card all still address
    // 9001, and so does the next bed dialog.
    EXPECT_EQ(view->m_sInid, QStringLiteral("9001"));
    EXPECT_EQ(summaryName(), QStringLiteral("钱进"));
    EXPECT_EQ(view->sbMain->Panel(3).Text, QStringLiteral("钱进  修改住院登记成功!"));
    EXPECT_EQ(view->btgCard->getValue(view->btgCard->ItemIndex(), QStringLiteral("inid")),
              QStringLiteral("9001"));
    EXPECT_EQ(stayOfNextBedDialog(), QStringLiteral("9001"));

    const QString inid = admitNewPatient(QStringLiteral("赵新"));
    ASSERT_FALSE(inid.isEmpty());
    // The new patient must not be first in the list, so a choice that merely fell back to the
    // first row would fail.
    ASSERT_NE(waitNames().value(0), QStringLiteral("赵新")) << "another patient waits first";
    EXPECT_EQ(view->m_sInid, inid);
    EXPECT_EQ(summaryName(), QStringLiteral("赵新"));
    // Panel 3 shows the same modify text after an add. The waiting grid's current row and the next
    // bed dialog both address the new stay.
    EXPECT_EQ(view->sbMain->Panel(3).Text, QStringLiteral("赵新  修改住院登记成功!"));
    EXPECT_EQ(view->SG->GetValue(QStringLiteral("inid"), QString(), view->SG->Row()), inid);
    EXPECT_EQ(stayOfNextBedDialog(), inid);
}

// Flow parameter 78: after an admission the patient record of the admitted patient opens,
// although other patients wait; the window the host handed over is freed.
TEST_F(InOutRegisterRealDialogs, Flow78OpensTheRecordOfThePatientJustAdmitted)
{
    // Flow parameter 78 is set and the host is hooked up before opening.
    flow(QStringLiteral("78"), 1);
    session->OnSendFormMess = host.answer();
    open();
    ASSERT_EQ(waitNames().size(), 2);
    const QString inid = admitNewPatient(QStringLiteral("赵新"));
    ASSERT_FALSE(inid.isEmpty());
    const QString patient =
        scalar(QStringLiteral("select patientid from T_Ihp_Inhospital where id = ") + inid);
    // The record window gets the admitted patient's id, not that of one of the two patients
    // already waiting.
    EXPECT_EQ(host.got, QStringList{QStringLiteral("301:80401010:") + patient});
    EXPECT_TRUE(host.allFreed());
    EXPECT_EQ(view->m_sInid, inid);
}

// Admit, allot a bed, apply for discharge and recall, each through the dialog the clerk uses,
// with the database and the register's lists and board checked after each step.
TEST_F(InOutRegisterRealDialogs, AStayMovesThroughTheModulesDialogs)
{
    // Ward 1 alone, so the lists count only its stays.
    storeWard1AndItsBedFilter();
    open();
    ASSERT_EQ(view->setWardidListTV(), QStringLiteral("1"));
    ASSERT_EQ(waitNames().size(), 2);

    const QString inid = admitNewPatient(QStringLiteral("赵新"));
    ASSERT_FALSE(inid.isEmpty());
    EXPECT_TRUE(waitNames().contains(QStringLiteral("赵新")));
    EXPECT_EQ(view->TC->Tabs().value(0), QStringLiteral("待入院(3)位"));

    clickWait(QStringLiteral("赵新"));
    ASSERT_EQ(view->m_sInid, inid);
    int shown = 0;
    {
        qelformtest::WhenShown<TfBedsChanges> allot([&](TfBedsChanges *d) {
            ++shown;
            activate(d);
            EXPECT_EQ(d->m_sInid, inid);
            d->cbbWard->setQelValue(QStringLiteral("1"));
            d->btnBed->SetValue(QStringLiteral("1"), false);
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
        });
        QTest::keyClick(view.get(), Qt::Key_B, Qt::ControlModifier);
    }
    ASSERT_EQ(shown, 1) << hintText().toStdString();
    EXPECT_EQ(stayState(inid), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select inid from T_Ihp_Bed where id = 1")), inid);
    EXPECT_FALSE(waitNames().contains(QStringLiteral("赵新")));
    EXPECT_TRUE(cardNames().contains(QStringLiteral("赵新")));
    EXPECT_EQ(view->sbMain->Panel(3).Text, QStringLiteral("赵新  分床成功!"));

    clickCard(QStringLiteral("inid"), inid);
    shown = 0;
    {
        qelformtest::WhenShown<TfApplyLeavHospital> apply([&](TfApplyLeavHospital *d) {
            ++shown;
            activate(d);
            // The discharge needs a type, a condition, a diagnosis text and one diagnosis row with
            // ICD code and result. If the dialog is still open after the save, it is closed.
            d->cbbCytype->setQelValue(QStringLiteral("2"));
            d->cbbCyqk->setQelValue(QStringLiteral("3"));
            d->bteZyzd->setText(QStringLiteral("肺炎"));
            d->SG->setRowCount(3);
            d->SG->SetValue(QStringLiteral("id"), QStringLiteral("1"), 1);
            d->SG->SetValue(QStringLiteral("ICD"), QStringLiteral("J18.9"), 1);
            d->SG->SetValue(QStringLiteral("treatresult"), QStringLiteral("1"), 1);
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
            EXPECT_TRUE(d->m_isOK) << hintText().toStdString();
            if (d->isVisible())
                QTest::mouseClick(d->btnClose, Qt::LeftButton);
        });
        QTest::keyClick(view.get(), Qt::Key_D, Qt::ControlModifier);
    }
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(stayState(inid), QStringLiteral("2"));
    // Status panel 3 reports the discharge application, and the stay moves to the second tab.
    EXPECT_EQ(view->sbMain->Panel(3).Text, QStringLiteral("赵新  出院申请成功!"));
    clickTab(view->TC, 1);
    ASSERT_EQ(view->TC->TabIndex(), 1);
    EXPECT_EQ(waitNames(), QStringList{QStringLiteral("赵新")});
    EXPECT_EQ(view->TC->Tabs().value(1), QStringLiteral("待出院(1)位"));

    clickWait(QStringLiteral("赵新"));
    ASSERT_TRUE(view->ac_Ihp_Recall->isEnabled());
    shown = 0;
    {
        qelformtest::WhenShown<TfRecallChanges> recall([&](TfRecallChanges *d) {
            ++shown;
            activate(d);
            // The recall hint names the bed the stay returns to.
            d->redtMemo->setText(QStringLiteral("病情反复"));
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
            EXPECT_EQ(hintText(), QStringLiteral("【赵新】撤消成功! 返回到原床位【01】"));
            if (d->isVisible())
                QTest::mouseClick(d->btnClose, Qt::LeftButton);
        });
        QTest::keyClick(view.get(), Qt::Key_G, Qt::ControlModifier);
    }
    ASSERT_EQ(shown, 1);
    // State 1 again, bed 1 holds the stay again, and the discharge tab counts 0.
    EXPECT_EQ(stayState(inid), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select inid from T_Ihp_Bed where id = 1")), inid);
    EXPECT_TRUE(waitNames().isEmpty());
    EXPECT_EQ(view->TC->Tabs().value(1), QStringLiteral("待出院(0)位"));
    clickTab(view->TC, 0);
    EXPECT_TRUE(cardNames().contains(QStringLiteral("赵新")));
    // The log holds bed, discharge and recall in write order; there is no nursing change in this
    // run.
    EXPECT_EQ(logTypes(inid),
              (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5")}));
}

namespace
{
// The register on the untouched demo database as the demo user opens it on a new
// workstation (no stored choices).
class DemoUserRegister : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // Signs in the demo user and loads its app details. No tables are reset, so the register
        // sees the demo rows as they stand.
        ASSERT_TRUE(session->initData(QStringLiteral("demo"), QStringLiteral("demo123")))
            << session->getErrMsg().toStdString();
        ASSERT_TRUE(session->LoadApp_detail());
        // Clears stored choices after signing in, then reloads the parameters.
        for (const char *key : {"InOutWardFlag", "InOutBedFlag", "InOutOrderFlag"})
            session->qelIni()->writeIni(QStringLiteral("InhParam"), QLatin1String(key), QString());
        session->initParamMap();
    }
    // The sum of the amount column of the fee-detail tab at index, and its row count.
    QString tabTotal(TfInOutHospitalView &v, int index)
    {
        // Clicks the tab, then sums the amount column over non-empty rows below the fixed rows.
        // For example, six rows summing 147 give "6 rows 147.00".
        clickTab(v.TCDetail, index);
        double sum = 0;
        int rows = 0;
        for (int r = v.SGDetail->FixedRows(); r < v.SGDetail->RowCount(); ++r)
            if (!v.SGDetail->IsEmptyRow(r)) {
                sum += v.SGDetail->GetValue(QStringLiteral("amount"), QString(), r).toDouble();
                ++rows;
            }
        return QString::number(rows) + QStringLiteral(" rows ") + QString::number(sum, 'f', 2);
    }
};
} // namespace

// The demo user is the doctor and the nurse of 韩冬's charged stay: the register opens on
// his ward with his bed on the board, and the bed list's fee and deposit tabs show what
// was charged (147) and deposited (1000 cash, 500 by scan code).
TEST_F(DemoUserRegister, OpensOnTheChargedStaysWardWithItsChargesAndDeposits)
{
    TfInOutHospitalView view;
    ASSERT_TRUE(view.initFm(0, QString(), int(TfInOutHospitalView::kPrivilegeID)));
    show(&view);
    // With no stored ward, the tree opens with a ward node selected.
    ASSERT_NE(view.TV->Selected(), nullptr);
    EXPECT_EQ(view.TV->Selected()->Text(), QStringLiteral("康复病区"));
    QStringList cards;
    for (int i = 0; i < int(view.btgCard->Records().getRecordCount()); ++i)
        cards << view.btgCard->getValue(i, QStringLiteral("inid")) + QLatin1Char(':') +
                     view.btgCard->getValue(i, QStringLiteral("name"));
    EXPECT_TRUE(cards.contains(QStringLiteral("1100201:韩冬"))) << cards.join(u',').toStdString();

    // Triggers the bed list, whose detail tabs are read below.
    view.ac_Ihp_Table->trigger(); // "清单": the bed list with its fee tabs
    ASSERT_TRUE(view.m_IsSGView);
    const int row = view.SGbtg->FindRow(QStringLiteral("inid"), QStringLiteral("1100201"));
    ASSERT_GT(row, 0);
    clickRow(view.SGbtg, row);
    // 1353 is the 1500 of the deposit tab less the 147 of the fee tab.
    EXPECT_EQ(view.SGbtg->GetValue(QStringLiteral("可用押金"), QString(), row).toDouble(), 1353.0);
    EXPECT_EQ(tabTotal(view, 0), QStringLiteral("6 rows 147.00"));
    // Each detail tab reports its own app code.
    EXPECT_EQ(view.GetTCAppCode(), QStringLiteral("IhpFeeList"));
    EXPECT_EQ(tabTotal(view, 2), QStringLiteral("2 rows 1500.00"));
    EXPECT_EQ(view.GetTCAppCode(), QStringLiteral("IhpDeposit"));
}

namespace
{
// The same, with the module's own dialogs (a suite of its own: its saves change the demo
// stays).
class DemoStaysRegister : public DemoUserRegister
{
protected:
    void SetUp() override
    {
        DemoUserRegister::SetUp();
        if (HasFatalFailure())
            return;
        RegisterRegistrationWindows();
    }
    void TearDown() override
    {
        // Only the admission dialog's lend is cleared here; this suite's base is not InOutRegister
        // and does not run its TearDown.
        qel::module::SetLentDialog(QStringLiteral("TfInHospital"), nullptr);
        DemoUserRegister::TearDown();
    }
    // Ctrl+E on the chosen stay, "复诊" typed at the end of its remark and Ctrl+S: the hint
    // of a refused save, empty when it saved.
    QString modifyChosen(TfInOutHospitalView &view)
    {
        // Stays "no dialog" when the admission dialog never shows.
        QString refusal = QStringLiteral("no dialog");
        qelformtest::WhenShown<TfInHospital> modify([&](TfInHospital *d) {
            activate(d);
            d->edtMemo->setFocus();
            // Puts the cursor at the end so the typed text is appended to the existing remark.
            d->edtMemo->end(false);
            typeText(d->edtMemo, QStringLiteral("复诊"));
            QTest::keyClick(d->edtMemo, Qt::Key_S, Qt::ControlModifier);
            // A refused save returns the hint and the code field's text; a saved one returns an
            // empty string.
            refusal = d->m_isOK ? QString() : hintText() + u' ' + d->edtInCode->text();
            if (d->isVisible())
                d->setModalResult(2);
        });
        QTest::keyClick(&view, Qt::Key_E, Qt::ControlModifier);
        return refusal;
    }
};
} // namespace

// Every patient in a bed on the demo user's board, and every one waiting for a bed, is
// modified as the demo stay stands: the clerk's one change is saved, nothing else refuses it.
TEST_F(DemoStaysRegister, EveryBeddedAndWaitingDemoPatientIsModifiedAsTheStayStands)
{
    TfInOutHospitalView view;
    ASSERT_TRUE(view.initFm(0, QString(), int(TfInOutHospitalView::kPrivilegeID)));
    show(&view);
    // The root puts every ward's beds on the board.
    clickNode(view.TV, view.TV->GetFirstNode()); // 所有病区
    const auto saved = [this](const QString &inid) {
        return scalar(QStringLiteral("select memo from T_Ihp_Inhospital where id = ") + inid)
            .endsWith(QStringLiteral("复诊"));
    };
    QStringList bedded;
    // Only cards with an inid count as bedded; empty beds are passed over.
    for (int i = 0; i < int(view.btgCard->Records().getRecordCount()); ++i)
        if (!view.btgCard->getValue(i, QStringLiteral("inid")).trimmed().isEmpty())
            bedded << view.btgCard->getValue(i, QStringLiteral("inid")).trimmed();
    // The board must hold at least these three stays, so the loop below cannot pass on an empty
    // board.
    for (const QString &stay : {QStringLiteral("9001"), QStringLiteral("9002"),
                                QStringLiteral("1100201")})
        EXPECT_TRUE(bedded.contains(stay)) << stay.toStdString();
    for (const QString &inid : bedded) {
        SCOPED_TRACE(inid.toStdString());
        int index = -1;
        for (int i = 0; i < int(view.btgCard->Records().getRecordCount()) && index < 0; ++i)
            if (view.btgCard->getValue(i, QStringLiteral("inid")).trimmed() == inid)
                index = i;
        ASSERT_GE(index, 0);
        // Clicks each bedded stay's card, checks it became the chosen stay, then modifies it.
        QTest::mouseClick(view.btgCard->viewport(), Qt::LeftButton, {},
                          view.btgCard->GetButtonRect(index).center());
        ASSERT_EQ(view.m_sInid, inid);
        EXPECT_EQ(modifyChosen(view), QString());
        EXPECT_TRUE(saved(inid));
    }
    QStringList waiting;
    for (int r = 1; r < view.SG->RowCount(); ++r)
        if (!view.SG->IsEmptyRow(r))
            waiting << view.SG->GetValue(QStringLiteral("inid"), QString(), r).trimmed();
    // The waiting list must include 9003. Each waiting stay is then chosen from its row and
    // modified in turn.
    EXPECT_TRUE(waiting.contains(QStringLiteral("9003"))) << waiting.join(u',').toStdString();
    for (const QString &inid : waiting) {
        SCOPED_TRACE(inid.toStdString());
        clickRow(view.SG, view.SG->FindRow(QStringLiteral("inid"), inid));
        ASSERT_EQ(view.m_sInid, inid);
        EXPECT_EQ(modifyChosen(view), QString());
        EXPECT_TRUE(saved(inid));
    }
}
