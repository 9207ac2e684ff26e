// The register's discharge application and the daily-fee window count the same missed days
// of a stay, whichever list system parameter 93 chooses.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/card_board.h"
#include "controls/skin/kiv_page_control.h"
#include "modules/inpatient/billing/auto_fee.h"
#include "modules/inpatient/registration/apply_leave.h"
#include "modules/inpatient/registration/in_out_hospital_view.h"
#include "modules/inpatient/registration/registration_windows.h"
#include "tests/support/module_fixture.h"

#include <QDate>
#include <QTest>

using namespace qelinpatienttest;

namespace
{

class MissedDays : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterRegistrationWindows();
        // Stay 9001 lies in bed 2 since three days ago; the check before a discharge
        // application is on (hospital setting 40 at 0).
        for (const QString &sql : {
                 QStringLiteral("delete from T_Ihp_Advice_Exe where adviceid in (select id from "
                                "T_Ihp_Advice where sflag = '3')"),
                 QStringLiteral("delete from T_Ihp_Advice where sflag = '3'"),
                 QStringLiteral("update T_Ihp_Inhospital set state = 1, bedid = 2, indate = '") +
                     QDate::currentDate().addDays(-3).toString(QStringLiteral("yyyy-MM-dd")) +
                     QStringLiteral(" 09:30:00' where id = 9001"),
                 QStringLiteral("update T_Bas_code_detail set value = '0' where classid = 2 and "
                                "code = '40'"),
             })
            ASSERT_TRUE(exec(sql)) << sql.toStdString();
    }
    void setting93(const char *value)
    {
        ASSERT_TRUE(exec(QStringLiteral("update T_Bas_code_detail set value = '") +
                         QLatin1String(value) +
                         QStringLiteral("' where classid = 2 and code = '93'")));
        session->initParamMap();
    }
    // The rows of stay 9001 on the daily-fee window's missed-day tab.
    int windowDays()
    {
        TfmAutoFee w;
        show(&w);
        clickTab(w.TC, TfmAutoFee::Missed);
        int n = 0;
        for (int r = w.SG->FixedRows(); r < w.SG->RowCount(); ++r)
            n += w.SG->GetValue(QStringLiteral("inid"), QString(), r) == QLatin1String("9001");
        return n;
    }
    // Ctrl+D on stay 9001's card in the register: the hint it leaves.
    QString applyForDischarge()
    {
        TfInOutHospitalView view;
        EXPECT_TRUE(view.initFm(0, QString(), int(TfInOutHospitalView::kPrivilegeID)));
        show(&view);
        int card = -1;
        for (int i = 0; i < int(view.btgCard->Records().getRecordCount()); ++i)
            if (view.btgCard->getValue(i, QStringLiteral("inid")) == QLatin1String("9001"))
                card = i;
        EXPECT_GE(card, 0);
        if (card < 0)
            return QString();
        QTest::mouseClick(view.btgCard->viewport(), Qt::LeftButton, {},
                          view.btgCard->GetButtonRect(card).center());
        EXPECT_EQ(view.m_sInid, QStringLiteral("9001"));
        // The application's dialog opens only when no day is missed; it is closed unsaved.
        qelformtest::WhenShown<TfApplyLeavHospital> opened(
            [](TfApplyLeavHospital *d) { d->setModalResult(2); });
        QTest::keyClick(&view, Qt::Key_D, Qt::ControlModifier);
        return opened.shown ? QStringLiteral("(the application opened)") : hintText();
    }
};

} // namespace

TEST_F(MissedDays, TheDischargeApplicationStopsOnTheDaysTheDailyFeeWindowLists)
{
    struct Case {
        const char *name, *setting93;
        const char *pending; // uncharged daily-fee heads written first
    };
    const Case cases[] = {
        {"every bed day without its charge", "1", ""},
        {"the pending daily-fee heads", "0",
         "insert into T_Ihp_Advice(id, inid, sflag, ischarged, optdate, amount) values "
         "(98500001, 9001, '3', 0, getdate(), 30), (98500002, 9001, '3', 0, getdate(), 30)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pending[0]) {
            ASSERT_TRUE(exec(QString::fromUtf8(c.pending)));
        }
        setting93(c.setting93);
        const int days = windowDays();
        ASSERT_GT(days, 0);
        EXPECT_EQ(applyForDischarge(),
                  QStringLiteral("还有") + QString::number(days) +
                      QStringLiteral("单未扣费的床位费, 请先到自动扣费处扣除床位费"));
    }
    setting93("1");
}
