// The department and diagnosis lists end to end on the stand-in server: a department that
// staff still use is never disabled, not even when a staff record arrives after the count,
// and each operator's personal diagnosis library.

#include "core/session/qel_param.h"
#include "core/transport/tcp_client.h"
#include "controls/grids/edits/combo_edit.h"
#include "modules/master/dictionaries/dept_view.h"
#include "modules/master/dictionaries/diagnosis_view.h"
#include "tests/modules/master/master_fixture.h"

#include <QAction>

using namespace qelmastertest;

namespace
{
// The grid row listing the name, -1 when none does.
int rowOf(TkivInputGrid *sg, const QString &name)
{
    for (int r = sg->FixedRows(); r < sg->RowCount(); ++r)
        if (sg->GetValue(QStringLiteral("name"), QString(), r) == name)
            return r;
    return -1;
}

class Departments : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char *sql :
             {"delete from T_Bas_Personnel_Files where id between 9100 and 9199",
              "delete from T_Bas_Dept where id between 9100 and 9199",
              "insert into T_Bas_Dept(id, code, name, state) values (9101, '9101', '空闲科', 0), "
              "(9102, '9102', '在用科', 0)",
              "insert into T_Bas_Personnel_Files(id, code, name, deptid) values "
              "(9101, 'P9101', '科员甲', 9102)"})
            ASSERT_TRUE(exec(QString::fromUtf8(sql))) << sql;
    }
    QString stateOf(int id)
    {
        return scalar(QStringLiteral("select state from T_Bas_Dept where id = ") + QString::number(id));
    }
    TfDeptView *open()
    {
        view = std::make_unique<TfDeptView>();
        show(view.get());
        return view.get();
    }
    void disable(const QString &name)
    {
        const int row = rowOf(view->SG, name);
        ASSERT_GE(row, 0) << name.toStdString();
        clickRow(view->SG, row);
        ctrlKey(view->SG, Qt::Key_D);
    }
    std::unique_ptr<TfDeptView> view;
};
} // namespace

TEST_F(Departments, ADepartmentStaffUseIsNeverDisabled)
{
    open();
    // Used: refused at once, nothing asked.
    disable(QStringLiteral("在用科"));
    EXPECT_EQ(hintText(), QStringLiteral("已使用的科室不可停用"));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(stateOf(9102), QStringLiteral("0"));

    // Unused, but a staff record moves in while the question is open: still refused.
    onBox = [this](const QString &) {
        exec(QStringLiteral("insert into T_Bas_Personnel_Files(id, code, name, deptid) values "
                            "(9102, 'P9102', '科员乙', 9101)"));
        return 6;
    };
    disable(QStringLiteral("空闲科"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否停用【空闲科】")});
    EXPECT_EQ(hintText(), QStringLiteral("已使用的科室不可停用"));
    EXPECT_EQ(stateOf(9101), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log")), QStringLiteral("0"));

    // Unused: asked as usual, disabled and logged.
    onBox = nullptr;
    boxes.clear();
    exec(QStringLiteral("delete from T_Bas_Personnel_Files where id = 9102"));
    disable(QStringLiteral("空闲科"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否停用【空闲科】")});
    EXPECT_EQ(stateOf(9101), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select message from T_Sys_Opt_Log")),
              QStringLiteral("停用空闲科"));
    EXPECT_EQ(rowOf(view->SG, QStringLiteral("空闲科")), -1) << "listed again without it";
}

namespace
{
class Diagnoses : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(exec(QStringLiteral("delete from T_Bas_Diagnosis_Pro")));
        // Another operator's library.
        ASSERT_TRUE(exec(QStringLiteral("insert into T_Bas_Diagnosis_Pro(diagnosisid, userid) "
                                        "values (1, 2), (2, 2)")));
        opter = session->m_opterID;
    }
    TfDiagnosisView *open()
    {
        view = std::make_unique<TfDiagnosisView>();
        show(view.get());
        return view.get();
    }
    void select(const QString &name)
    {
        const int row = rowOf(view->SG, name);
        ASSERT_GE(row, 0) << name.toStdString();
        clickRow(view->SG, row);
    }
    // The demo diagnoses (ids 1 to 5) in the user's library, with each row counted.
    QString libraryOf(const QString &user)
    {
        QStringList ids;
        for (int id = 1; id <= 5; ++id) {
            const int n = scalar(QStringLiteral("select count(*) from T_Bas_Diagnosis_Pro where "
                                                "userid = %1 and diagnosisid = %2")
                                     .arg(user)
                                     .arg(id))
                              .toInt();
            for (int i = 0; i < n; ++i)
                ids << QString::number(id);
        }
        return ids.join(QLatin1Char(','));
    }
    std::unique_ptr<TfDiagnosisView> view;
    QString opter;
};
} // namespace

TEST_F(Diagnoses, EachOperatorKeepsHisOwnLibrary)
{
    open();
    ASSERT_EQ(opter, QStringLiteral("1"));
    select(QStringLiteral("肺炎"));
    view->UpdateProActions();
    EXPECT_TRUE(view->ac_AddPro->isEnabled());
    EXPECT_FALSE(view->ac_DelPro->isEnabled()) << "only another operator has it";

    view->ac_AddPro->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("【肺炎】成功加入个人库"));
    EXPECT_EQ(libraryOf(QStringLiteral("1")), QStringLiteral("2"));
    EXPECT_EQ(libraryOf(QStringLiteral("2")), QStringLiteral("1,2")) << "the other stays";
    view->UpdateProActions();
    EXPECT_FALSE(view->ac_AddPro->isEnabled());
    EXPECT_TRUE(view->ac_DelPro->isEnabled());

    // Twice (the entry is disabled, another way in is not): answered, not stored again.
    view->ac_AddProExecute();
    EXPECT_EQ(hintText(), QStringLiteral("【肺炎】已存在个人库里"));

    // Under "个人" only the operator's own are listed.
    view->cbbType->setCurrentIndex(1);
    settle();
    EXPECT_EQ(listed(view->SG), QStringList{QStringLiteral("肺炎")});
    EXPECT_TRUE(takeSent(QStringLiteral("T_Bas_Diagnosis_Pro where userid = 1")).size() >= 1);

    // Removed under "个人": listed again without it.
    select(QStringLiteral("肺炎"));
    view->UpdateProActions();
    view->ac_DelPro->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("个人库【肺炎】成功删除"));
    EXPECT_TRUE(listed(view->SG).isEmpty());
    EXPECT_EQ(libraryOf(QStringLiteral("2")), QStringLiteral("1,2"));
    view->cbbType->setCurrentIndex(0);
    settle();
    EXPECT_GE(rowOf(view->SG, QStringLiteral("肺炎")), 0);
}

TEST_F(Diagnoses, AnAddThatLostTheRaceReadsAsAlreadyThere)
{
    open();
    select(QStringLiteral("胃炎"));
    // Another workstation of the same operator adds it between the check and the insert.
    auto plain = client->ExecSQL;
    client->ExecSQL = [&](const QString &sql, const QString &memo) {
        if (sql.startsWith(QStringLiteral("insert into T_Bas_Diagnosis_Pro")))
            exec(QStringLiteral("insert into T_Bas_Diagnosis_Pro(diagnosisid, userid) values (4, ") +
                 opter + QLatin1Char(')'));
        return plain(sql, memo);
    };
    view->ac_AddPro->trigger();
    client->ExecSQL = plain;
    EXPECT_EQ(hintText(), QStringLiteral("【胃炎】已存在个人库里"));
    EXPECT_EQ(libraryOf(opter), QStringLiteral("4")) << "one row, not two";
    sessionErrors.clear(); // the refused insert's error dialog is the server's answer
}
