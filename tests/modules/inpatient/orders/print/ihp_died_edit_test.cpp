// The death registration on the stand-in server: the validity box, the required fields and
// two workstations registering the same death.

#include "modules/inpatient/orders/print/ihp_died_edit.h"
#include "tests/support/module_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace qelinpatienttest;

namespace
{

// Checks the death registration dialog TfIhpDiedEdit against the demo database. SetUp and TearDown
// both empty T_Ihp_Die_record, so every count starts at zero and no row outlives a test. open()
// loads a dialog for a stay through initFm, shows it and types the death reason and the diagnosis
// into their fields. records() counts the stored rows of a stay. The tests save through Ctrl+S or
// SaveDiedRecord and then read the table back.
class IhpDiedEditTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        exec(QStringLiteral("delete from T_Ihp_Die_record"));
    }
    void TearDown() override
    {
        exec(QStringLiteral("delete from T_Ihp_Die_record"));
        ModuleWindowTest::TearDown();
    }
    // A dialog loaded for the stay with the two required fields typed.
    std::unique_ptr<TfIhpDiedEdit> open(const QString &inid, const QString &reason,
                                        const QString &diagnosis)
    {
        auto d = std::make_unique<TfIhpDiedEdit>();
        // EXPECT rather than ASSERT: gtest's fatal assertions only compile in functions returning
        // void, and this helper returns the dialog.
        EXPECT_TRUE(d->initFm(1, inid, 0));
        show(d.get());
        // Each field gets focus before its text is typed, so the keystrokes land in that field.
        d->mmoDiereason->setFocus();
        typeText(d->mmoDiereason, reason);
        d->edtDiediagnosis->setFocus();
        typeText(d->edtDiediagnosis, diagnosis);
        return d;
    }
    QString records(const QString &inid)
    {
        // The stay id is appended to the SQL as text, and callers pass only digits. The count
        // comes back as a string, hence the comparisons with "0" and "1".
        return scalar(QStringLiteral("select count(*) from T_Ihp_Die_record where inid = ") + inid);
    }
};

} // namespace

TEST_F(IhpDiedEditTest, UncheckedValidityStoresStateOneAndTheRecordReloads)
{
    auto d = open(QStringLiteral("9002"), QStringLiteral("呼吸衰竭"), QStringLiteral("肺炎"));
    // Loading the stay filled in the patient id and the in-hospital code that the save writes as
    // patientid and ihpcode.
    EXPECT_EQ(d->Fpatientid, QStringLiteral("7002"));
    EXPECT_EQ(d->Fincode, QStringLiteral("ZY260002"));
    EXPECT_FALSE(d->chkState->isChecked()); // no record yet
    QTest::keyClick(d.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(d->m_isOK);
    // An unchecked validity box is stored as 1; the reload below shows that a checked box is
    // stored as 0.
    EXPECT_EQ(scalar(QStringLiteral("select State from T_Ihp_Die_record where inid = 9002")),
              QStringLiteral("1"));
    for (const auto &[field, stored] : {std::pair{"ihpcode", "ZY260002"},
                                        std::pair{"patientid", "7002"},
                                        std::pair{"Diereason", "呼吸衰竭"}})
        EXPECT_EQ(scalar(QStringLiteral("select %1 from T_Ihp_Die_record where inid = 9002")
                             .arg(QLatin1String(field))),
                  QString::fromUtf8(stored));

    // Loaded again, the record is updated in place; checked it is valid.
    auto again = std::make_unique<TfIhpDiedEdit>();
    // SetPatInfo alone finds the saved row. A non-empty FDiedID makes the next save an update,
    // which is why the count stays 1.
    ASSERT_TRUE(again->SetPatInfo(QStringLiteral("9002")));
    EXPECT_FALSE(again->FDiedID.isEmpty());
    EXPECT_EQ(again->mmoDiereason->toPlainText(), QStringLiteral("呼吸衰竭"));
    again->chkState->setChecked(true);
    ASSERT_TRUE(again->SaveDiedRecord());
    EXPECT_EQ(records(QStringLiteral("9002")), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select State from T_Ihp_Die_record where inid = 9002")),
              QStringLiteral("0"));
}

TEST_F(IhpDiedEditTest, RequiredFieldsStopTheSave)
{
    struct Case {
        const char *reason, *diagnosis, *hint;
    } cases[] = {
        {"", "肺炎", "死亡原因不能为空"},
        {"呼吸衰竭", "", "死亡诊断不能为空"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hint);
        auto d = open(QStringLiteral("9002"), QString::fromUtf8(c.reason),
                      QString::fromUtf8(c.diagnosis));
        // Refused before anything is written: the hint names the empty field and the table stays
        // empty.
        EXPECT_FALSE(d->SaveDiedRecord());
        EXPECT_EQ(hintText(), QString::fromUtf8(c.hint));
        EXPECT_FALSE(d->m_isOK);
        EXPECT_EQ(records(QStringLiteral("9002")), QStringLiteral("0"));
    }
}

TEST_F(IhpDiedEditTest, SecondWorkstationCannotInsertAnotherRecordForTheStay)
{
    auto first = open(QStringLiteral("9002"), QStringLiteral("心衰"), QStringLiteral("心梗"));
    // Both dialogs load while no record exists, so both prepare an insert.
    auto second = open(QStringLiteral("9002"), QStringLiteral("呼吸衰竭"), QStringLiteral("肺炎"));
    ASSERT_TRUE(first->SaveDiedRecord());
    // The second insert is refused with the data-changed message, and the stored reason stays the
    // first dialog's.
    EXPECT_FALSE(second->SaveDiedRecord());
    EXPECT_EQ(hintText(), QStringLiteral("数据有变动请刷新后再试"));
    EXPECT_FALSE(second->m_isOK);
    EXPECT_EQ(records(QStringLiteral("9002")), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select Diereason from T_Ihp_Die_record where inid = 9002")),
              QStringLiteral("心衰"));
}

TEST_F(IhpDiedEditTest, UnknownStayIsNotShown)
{
    TfIhpDiedEdit d;
    EXPECT_FALSE(d.SetPatInfo(QStringLiteral("123456789")));
    EXPECT_EQ(hintText(), QStringLiteral("找不到病人的住院记录"));
    // A stay id followed by an extra condition finds no stay either, so the text does not widen
    // the lookup.
    EXPECT_FALSE(d.SetPatInfo(QStringLiteral("9002 or 1=1")));
}
