// The department, code and diagnosis dialogs on the stand-in server, typed into as a user
// types: adding and modifying, duplicate codes and names, quotes in codes and names, the
// "first in its class" order in one transaction, a diagnosis class added on the way.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/qel_ini.h"
#include "modules/shared/baseforms/code_dialog.h"
#include "modules/shared/baseforms/dept_dialog.h"
#include "modules/shared/baseforms/diagnosis_dialog.h"
#include "tests/support/module_fixture.h"
#include "tests/support/demo_server.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QTest>
#include <QToolButton>

using namespace qelinpatienttest;

namespace
{
class MasterDialogs : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("delete from T_Bas_Dept where id > 3"));
        exec(QStringLiteral("delete from T_Bas_Diagnosis where id > 3"));
        exec(QStringLiteral("delete from T_Bas_code_detail where classid = 57 and code not in "
                            "('1', '2')"));
        exec(QStringLiteral("update T_Bas_code_detail set orderno = code where classid = 57"));
        exec(QStringLiteral("delete from T_Sys_Opt_Log"));
        // Dialogs close after a save unless a test asks otherwise.
        session->qelIni()->writeIni(QStringLiteral("BasParam"), QStringLiteral("AddAlter"),
                                    QStringLiteral("0"));
        session->OnSendFormMess = [this](QObject *, TQelfmMess &m) {
            hostMessages << m.iMessType;
            return 0;
        };
    }
    // Replaces an editor's text as typed (Chinese included).
    static void retype(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        typeText(edit, text);
    }
    static void save(TfInputBase *dialog) { QTest::mouseClick(dialog->btnSave, Qt::LeftButton); }
    QString deptField(const QString &field, const QString &code)
    {
        return scalar(QStringLiteral("select ") + field +
                      QStringLiteral(" from T_Bas_Dept where code = '") + code +
                      QStringLiteral("'"));
    }
    QString order57(const char *code)
    {
        return scalar(QStringLiteral("select orderno from T_Bas_code_detail where classid = 57 "
                                     "and code = '") +
                      QString::fromUtf8(code) + QStringLiteral("'"));
    }

    QList<int> hostMessages;
};
} // namespace

TEST_F(MasterDialogs, DepartmentAddedWithQuotesAndModifiedKeepingItsCode)
{
    TfDept add;
    ASSERT_TRUE(add.initFm(1, QString(), 80104001));
    show(&add);
    EXPECT_EQ(add.windowTitle(), QStringLiteral("科室管理【增加】"));
    EXPECT_EQ(add.edtCode->text(), QStringLiteral("04")) << "the next free numeric code";
    retype(add.edtCode, QStringLiteral("Q'1"));
    retype(add.edtName, QStringLiteral("骨科'一"));
    EXPECT_FALSE(add.edtPinYin->text().isEmpty()) << "initials follow the typed name";
    add.btnSoCode->setQelValue(QStringLiteral("2"));
    ASSERT_EQ(add.btnSoCode->QelValue(), QStringLiteral("2"));
    save(&add);
    ASSERT_TRUE(add.m_isOK) << hintText().toStdString();
    EXPECT_EQ(deptField(QStringLiteral("name"), QStringLiteral("Q''1")), QStringLiteral("骨科'一"));
    EXPECT_EQ(deptField(QStringLiteral("soCode"), QStringLiteral("Q''1")), QStringLiteral("2"));
    EXPECT_EQ(add.m_sOnlyid, deptField(QStringLiteral("id"), QStringLiteral("Q''1")));
    EXPECT_EQ(scalar(QStringLiteral("select dblog from T_Sys_Opt_Log where message = "
                                    "'科室管理:骨科''一'")),
              QStringLiteral("0"));

    // Modify: its own code passes the duplicate test; another department's code does not.
    TfDept modify;
    ASSERT_TRUE(modify.initFm(2, add.m_sOnlyid, 80104002));
    show(&modify);
    EXPECT_EQ(modify.windowTitle(), QStringLiteral("科室管理【修改】"));
    EXPECT_EQ(modify.edtCode->text(), QStringLiteral("Q'1"));
    EXPECT_EQ(modify.btnSoCode->QelValue(), QStringLiteral("2"));
    EXPECT_EQ(modify.OpenedName(), QStringLiteral("骨科'一"));
    retype(modify.edtOrderNo, QStringLiteral("7"));
    save(&modify);
    ASSERT_TRUE(modify.m_isOK) << hintText().toStdString();
    EXPECT_EQ(deptField(QStringLiteral("orderno"), QStringLiteral("Q''1")), QStringLiteral("7"));
    EXPECT_TRUE(boxes.isEmpty()) << "its own name is no duplicate";

    modify.m_isOK = false;
    retype(modify.edtCode, QStringLiteral("02"));
    save(&modify);
    EXPECT_FALSE(modify.m_isOK);
    EXPECT_TRUE(hintText().contains(QStringLiteral("编号已存在"))) << hintText().toStdString();
    EXPECT_EQ(deptField(QStringLiteral("count(*)"), QStringLiteral("02")), QStringLiteral("1"));

    // Required fields, in order, each marked.
    TfDept empty;
    ASSERT_TRUE(empty.initFm(1, QString(), 80104001));
    show(&empty);
    retype(empty.edtCode, QString());
    save(&empty);
    EXPECT_FALSE(empty.m_isOK);
    for (const char *text : {"编号不可为空", "名称不可为空", "服务对象不可为空"})
        EXPECT_TRUE(hintText().contains(QString::fromUtf8(text))) << text;
}

TEST_F(MasterDialogs, DuplicateNameAsksAndAConcurrentDuplicateCodeFailsTheSave)
{
    TfDept add;
    ASSERT_TRUE(add.initFm(1, QString(), 80104001));
    show(&add);
    retype(add.edtCode, QStringLiteral("77"));
    retype(add.edtName, QStringLiteral("内科"));
    add.btnSoCode->setQelValue(QStringLiteral("1"));
    boxAnswer = 7; // No
    save(&add);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("名称【内科】已存在是否继续保存")});
    EXPECT_FALSE(add.m_isOK);
    EXPECT_EQ(deptField(QStringLiteral("count(*)"), QStringLiteral("77")), QStringLiteral("0"));

    // While the user answers, another workstation saves the same code.
    onBox = [this](const QString &) {
        exec(QStringLiteral("insert into T_Bas_Dept(id, code, name) values (90, '77', '外来')"));
        return 6;
    };
    save(&add);
    sessionErrors.clear();
    EXPECT_FALSE(add.m_isOK);
    EXPECT_EQ(deptField(QStringLiteral("count(*)"), QStringLiteral("77")), QStringLiteral("1"));
    EXPECT_EQ(deptField(QStringLiteral("name"), QStringLiteral("77")), QStringLiteral("外来"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log")), QStringLiteral("0"));
}

TEST_F(MasterDialogs, CodeItemChecksAndFirstPlaceInOneTransaction)
{
    TfCode code;
    ASSERT_TRUE(code.setClassName(QStringLiteral("57"), QStringLiteral("诊断分类")));
    show(&code);
    EXPECT_EQ(code.windowTitle(), QStringLiteral("参数管理【增加】"));
    EXPECT_EQ(code.edtCode->text(), QStringLiteral("3"));
    EXPECT_EQ(code.grpCLass->title(), QStringLiteral("诊断分类："));

    struct Case {
        const char *code;
        const char *name;
        const char *error;
    } refused[] = {
        {"", "护理诊断", "编号不可为空"},
        {"1", "护理诊断", "编号已存在"},
        {"9", "", "名称不可为空"},
    };
    for (const Case &c : refused) {
        retype(code.edtCode, QString::fromUtf8(c.code));
        retype(code.edtName, QString::fromUtf8(c.name));
        save(&code);
        EXPECT_FALSE(code.m_isOK) << c.error;
        EXPECT_TRUE(hintText().contains(QString::fromUtf8(c.error))) << hintText().toStdString();
    }

    // First place: the other items move down with it, or nothing is written at all.
    retype(code.edtCode, QStringLiteral("K'1"));
    retype(code.edtName, QStringLiteral("护理'诊断"));
    QTest::mouseClick(code.chkSetDefault, Qt::LeftButton);
    ASSERT_TRUE(code.chkSetDefault->isChecked());
    {
        qeltest::StatementFault fault(*server, QStringLiteral("orderno = 1"));
        save(&code);
        EXPECT_EQ(fault.hits(), 1);
    }
    sessionErrors.clear();
    EXPECT_FALSE(code.m_isOK);
    EXPECT_EQ(order57("1"), QStringLiteral("1"));
    EXPECT_EQ(order57("K''1"), QString());

    save(&code);
    ASSERT_TRUE(code.m_isOK) << hintText().toStdString();
    EXPECT_EQ(order57("K''1"), QStringLiteral("1"));
    EXPECT_EQ(order57("1"), QStringLiteral("2"));
    EXPECT_EQ(order57("2"), QStringLiteral("3"));
    EXPECT_EQ(code.m_sOnlyid, QStringLiteral("K'1"));
    EXPECT_EQ(hostMessages, QList<int>{12}) << "the host reloads its code lists";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log where message = "
                                    "'参数管理:增加护理''诊断'")),
              QStringLiteral("1"));

    // Modify: the code stays fixed and is not checked again.
    TfCode modify;
    ASSERT_TRUE(modify.setValue(QStringLiteral("57"), QStringLiteral("K'1")));
    show(&modify);
    EXPECT_FALSE(modify.edtCode->isEnabled());
    EXPECT_TRUE(modify.chkSetDefault->isChecked()) << "it is first";
    EXPECT_EQ(modify.grpCLass->title(), QStringLiteral("诊断分类："));
    retype(modify.edtValue, QStringLiteral("值"));
    save(&modify);
    ASSERT_TRUE(modify.m_isOK);
    EXPECT_EQ(scalar(QStringLiteral("select value from T_Bas_code_detail where classid = 57 and "
                                    "code = 'K''1'")),
              QStringLiteral("值"));
    EXPECT_FALSE(modify.setValue(QStringLiteral("57"), QStringLiteral("none")));
    EXPECT_EQ(hintText(), QStringLiteral("找不到可修改的记录,可能该记录己被禁用,请重新查询后再试"));
    // A class that is no number binds nothing.
    EXPECT_FALSE(modify.setValue(QStringLiteral("57 or 1=1"), QStringLiteral("1")));
    TfCode noClass;
    EXPECT_FALSE(noClass.setClassName(QStringLiteral("57;"), QStringLiteral("x")));
}

TEST_F(MasterDialogs, DiagnosisWithANewClassAddedOnTheWay)
{
    TfDiagnosis add;
    ASSERT_TRUE(add.initFm(1, QString(), 80118001));
    show(&add);
    WhenShown<TfCode> addClass([&](TfCode *code) {
        activate(code);
        retype(code->edtName, QStringLiteral("护理诊断"));
        save(code);
    });
    QTest::mouseClick(add.btnSigndeUnitDiagnosisAdd, Qt::LeftButton);
    ASSERT_EQ(addClass.shown, 1);
    EXPECT_EQ(scalar(QStringLiteral("select name from T_Bas_code_detail where classid = 57 and "
                                    "code = '3'")),
              QStringLiteral("护理诊断"));
    EXPECT_EQ(add.bteType->QelValue(), QStringLiteral("3"));
    EXPECT_EQ(add.bteType->text(), QStringLiteral("护理诊断"));

    activate(&add);
    retype(add.edtCode, QStringLiteral("Z'9"));
    retype(add.edtName, QStringLiteral("压疮"));
    save(&add);
    ASSERT_TRUE(add.m_isOK) << hintText().toStdString();
    EXPECT_EQ(add.m_sOnlyid, QStringLiteral("Z'9"));
    EXPECT_EQ(add.m_sDiaName, QStringLiteral("压疮"));
    EXPECT_EQ(scalar(QStringLiteral("select class from T_Bas_Diagnosis where code = 'Z''9'")),
              QStringLiteral("3"));

    // The same code again, and modifying keeps its own.
    TfDiagnosis again;
    ASSERT_TRUE(again.initFm(1, QString(), 80118001));
    show(&again);
    retype(again.edtCode, QStringLiteral("z'9"));
    retype(again.edtName, QStringLiteral("压疮二"));
    again.bteType->setQelValue(QStringLiteral("1"));
    save(&again);
    EXPECT_FALSE(again.m_isOK);
    EXPECT_TRUE(hintText().contains(QStringLiteral("编号已存在"))) << hintText().toStdString();

    const QString id = scalar(QStringLiteral("select id from T_Bas_Diagnosis where code = 'Z''9'"));
    TfDiagnosis modify;
    ASSERT_TRUE(modify.initFm(2, id, 80118002));
    show(&modify);
    EXPECT_EQ(modify.bteType->QelValue(), QStringLiteral("3"));
    retype(modify.edtName, QStringLiteral("压疮一期"));
    save(&modify);
    ASSERT_TRUE(modify.m_isOK) << hintText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select name from T_Bas_Diagnosis where id = ") + id),
              QStringLiteral("压疮一期"));
}
