// The admission window and the insurance connector choice on the stand-in server, driven as
// a user drives them.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "core/data/qel_data_set.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "framework/connector.h"
#include "framework/tcp_client_ex.h"
#include "modules/inpatient/registration/form_table.h"
#include "modules/inpatient/registration/in_hospital.h"
#include "modules/inpatient/registration/yb_connectors.h"
#include "platform/vcl/safe_path.h"
#include "tests/modules/inpatient/module_fixture.h"
#include "tests/support/demo_server.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QToolButton>
#include <dlfcn.h>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{
class InHospitalTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char *sql : {
                 "delete from T_Ihp_Inhospital where id not between 6921 and 6926",
                 "update T_Ihp_Inhospital set state = id - 6921, feeid = 104, intype = '0', "
                 "usableamt = 0 where id between 6921 and 6926",
                 "delete from t_cli_patient where id > 7005 and id not between 6911 and 6916",
                 "update t_cli_patient set iptimes = 1 where id between 6911 and 6916",
                 "update t_cli_patient set iptimes = 0 where id between 7001 and 7005",
                 "delete from T_Bas_Card where cardno like 'T69%'",
                 "delete from t_yb_result",
                 "delete from t_Ihp_Inchange_Log",
                 "delete from T_Sys_Opt_Log",
                 "update t_sys_ListCode set lastDate = '', lastNo = 0 where appCode in "
                 "('8040030', '8040031')",
             })
            exec(QString::fromUtf8(sql));
        TConnectorList::ReleaseInstance();
    }
    void TearDown() override
    {
        win.reset();
        TConnectorList::ReleaseInstance();
        ModuleWindowTest::TearDown();
    }
    void flow(const QString &code, int value)
    {
        TQelDataSet *ds = session->FlowParamDs();
        const int row = ds->GetRowByValue(QStringLiteral("code"), code);
        ASSERT_GE(row, 0) << code.toStdString();
        ds->setValueByName(QStringLiteral("value"), QString::number(value), false, row);
    }
    // A new admission window on ward 1, shown.
    void openAdd(const QString &ward = QStringLiteral("1"))
    {
        win = std::make_unique<TfInHospital>();
        win->SetDialogValue(QStringLiteral("sWardID"), ward);
        ASSERT_TRUE(win->initFm(1, QString(), int(TfInHospital::kPrivilegeID)));
        show(win.get());
    }
    void openModify(const QString &inid)
    {
        win = std::make_unique<TfInHospital>();
        ASSERT_TRUE(win->initFm(2, inid, int(TfInHospital::kPrivilegeID)));
        show(win.get());
    }
    void save() { QTest::keyClick(win->edtInCode, Qt::Key_S, Qt::ControlModifier); }
    // The fields a new patient needs besides the ward's defaults.
    void typeNewPatient(const QString &name, const QString &card)
    {
        if (!card.isEmpty())
            typeText(win->edtCard, card);
        typeText(win->btnName, name);
        win->edtage->setText(QStringLiteral("30"));
        win->cbbInZk->setQelValue(QStringLiteral("3"));
        win->cbbFee->setQelValue(QStringLiteral("104"));
        win->cbbInway->setQelValue(QStringLiteral("1"));
        win->cbbIntype->setQelValue(QStringLiteral("2"));
    }
    void chooseStayFields()
    {
        win->cbbInZk->setQelValue(QStringLiteral("3"));
        win->cbbFee->setQelValue(QStringLiteral("104"));
        win->cbbInway->setQelValue(QStringLiteral("1"));
        win->cbbIntype->setQelValue(QStringLiteral("2"));
    }
    qint64 count(const QString &sql) { return scalar(sql).toLongLong(); }

    std::unique_ptr<TfInHospital> win;
};
} // namespace

TEST_F(InHospitalTest, NewPatientWithACardIsAdmittedWithItsCardInOneTransaction)
{
    openAdd();
    EXPECT_EQ(win->edtInCode->text().left(2), QStringLiteral("ZY"));
    EXPECT_EQ(win->edtPatientNo->text().left(2), QStringLiteral("BA"));
    EXPECT_EQ(win->cbbWard->QelValue(), QStringLiteral("1"));
    EXPECT_EQ(win->edtAlertAmt->text(), QStringLiteral("500.00"));
    typeNewPatient(QStringLiteral("新病人甲"), QStringLiteral("T69001"));
    save();
    EXPECT_TRUE(win->m_isOK) << hintText().toStdString();
    const QString pid = scalar(QStringLiteral("select id from t_cli_patient where name = '新病人甲'"));
    ASSERT_FALSE(pid.isEmpty());
    EXPECT_EQ(win->GetPatientID(), pid);
    EXPECT_EQ(scalar(QStringLiteral("select patientid from T_Bas_Card where cardno = 'T69001'")),
              pid);
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Ihp_Inhospital where state = 0 and "
                                   "iptimes = 1 and patientid = ") + pid),
              1);
    EXPECT_EQ(scalar(QStringLiteral("select iptimes from t_cli_patient where id = ") + pid),
              QStringLiteral("1"));
}
