// The catalogue's entry dialog as a user fills it: the next code, the duplicate rule on name
// and model, the unit's name check, a unit added through "+", continuous adds, a code
// another client saved first, and the dialog opened from the list.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/qel_ini.h"
#include "modules/equipment/drive_dialog.h"
#include "modules/shared/baseforms/code_dialog.h"
#include "tests/modules/equipment/eq_fixture.h"

#include <QCheckBox>
#include <QToolButton>

using namespace qeleqtest;
using qelinpatienttest::WhenShown;

namespace
{
// Adds a dialog setting and a trimmed unit list to the EqWindowTest catalogue. The helpers type
// through key events, save with the Save button, and open an add dialog.
class DriveDialog : public EqWindowTest
{
protected:
    void SetUp() override
    {
        EqWindowTest::SetUp();
        // If the base setup failed, the cleanup below would run with no usable server, so it stops
        // here.
        if (HasFatalFailure())
            return;
        // Keeps only unit codes 1 to 4 of class 7. A name such as 箱 stays outside the class until
        // a test adds it through "+".
        exec(QStringLiteral("delete from T_Bas_code_detail where classid = 7 and code not in "
                            "('1', '2', '3', '4')"));
        // Dialogs close after a save unless a test asks otherwise.
        session->qelIni()->writeIni(QStringLiteral("BasParam"), QStringLiteral("AddAlter"),
                                    QStringLiteral("0"));
    }
    // Select-all and Delete empty the edit before typing, so the new text replaces the old one
    // instead of being appended. Because it types key by key, the edit's change handlers (pinyin,
    // unit check) run as they would for a user.
    static void retype(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        typeText(edit, text);
    }
    // Clicks rather than calling the save code, so the dialog's own checks run; the outcome is
    // read afterwards from m_isOK.
    static void save(TfInputBase *dialog) { QTest::mouseClick(dialog->btnSave, Qt::LeftButton); }
    std::unique_ptr<TfDrive> adding()
    {
        auto d = std::make_unique<TfDrive>();
        // EXPECT rather than ASSERT: gtest's ASSERT macros only work in functions returning void,
        // and this one returns the dialog.
        EXPECT_TRUE(d->initFm(1, QString(), int(TfDevView::kAddID)));
        show(d.get());
        return d;
    }
    QString kinds(const QString &where)
    {
        // The condition is appended as raw SQL, so callers quote their own literals.
        return scalar(QStringLiteral("select count(*) from T_Dev_Master where ") + where);
    }
};
} // namespace

TEST_F(DriveDialog, TheNextCodeIsOneAboveTheLargestAllDigitCode)
{
    // Only all-digit codes count. In {7, A12, 12, 1.5}, A12 and 1.5 are skipped, the largest is 12
    // and 13 is offered. For "009" the value is 9, so 10 is offered, not 010. With no rows the
    // code starts at 1.
    struct Case {
        QStringList stored;
        const char *next;
    } cases[] = {
        {{}, "1"},
        {{"7", "A12", "12", "1.5"}, "13"},
        {{"009"}, "10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.next);
        // Each case empties the table so rows from the case before do not raise the largest code.
        exec(QStringLiteral("delete from T_Dev_Master"));
        for (int i = 0; i < c.stored.size(); ++i)
            exec(QStringLiteral("insert into T_Dev_Master(id, code, name) values (%1, '%2', 'x%1')")
                     .arg(i + 1)
                     .arg(c.stored[i]));
        auto d = adding();
        EXPECT_EQ(d->edtcode->text(), QString::fromUtf8(c.next));
    }
}

TEST_F(DriveDialog, TheSameNameAndModelIsOneKind)
{
    auto d = adding();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("设备信息【增加】"));
    // The fixture's catalogue holds codes 1 to 8, so 9 is next.
    EXPECT_EQ(d->edtcode->text(), QStringLiteral("9"));
    retype(d->edtname, QStringLiteral("监护仪"));
    EXPECT_EQ(d->edtpinyin->text(), QStringLiteral("JHY"));
    EXPECT_EQ(d->edtwb->text(), QStringLiteral("JTYLRYNTWYQY"));
    // An empty model equals the seeded 监护仪's empty speccode, so this name and model already exist.
    retype(d->edtspeccode, QStringLiteral(""));
    save(d.get());
    EXPECT_FALSE(d->m_isOK);
    EXPECT_TRUE(hintText().contains(QStringLiteral("相同设备不可重复录入")))
        << hintText().toStdString();
    EXPECT_EQ(kinds(QStringLiteral("name = '监护仪'")), QStringLiteral("1"));

    // A model with a quote is stored literally, as the speccode check below shows.
    retype(d->edtspeccode, QStringLiteral("PM'9000"));
    // Sets the unit code directly without going through the lookup's list.
    d->btnunit->setQelValue(QStringLiteral("2"));
    save(d.get());
    ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    // State 0 is the in-use state of the fixture's catalogue.
    for (const auto &[field, value] : {std::pair{"speccode", "PM'9000"}, {"unit", "2"},
                                       {"state", "0"}, {"name", "监护仪"}})
        EXPECT_EQ(scalar(QStringLiteral("select %1 from T_Dev_Master where code = '9'")
                             .arg(QLatin1String(field))),
                  QString::fromUtf8(value))
            << field;
    EXPECT_EQ(d->m_sOnlyid, scalar(QStringLiteral("select id from T_Dev_Master where code = '9'")));

    // A modify keeps its own name and model, and brings a disabled kind back.
    exec(QStringLiteral("update T_Dev_Master set state = 1 where id = 2"));
    // Kind 2 keeps its own name and model, so it does not clash with itself. The kind added above
    // shares its name but not its model. Saving also sets its state back to 0.
    TfDrive modify;
    ASSERT_TRUE(modify.initFm(2, QStringLiteral("2"), int(TfDevView::kModifyID)));
    show(&modify);
    EXPECT_EQ(modify.windowTitle(), QStringLiteral("设备信息【修改】"));
    EXPECT_EQ(modify.edtname->text(), QStringLiteral("监护仪"));
    save(&modify);
    ASSERT_TRUE(modify.m_isOK) << hintText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select state from T_Dev_Master where id = 2")),
              QStringLiteral("0"));
}

TEST_F(DriveDialog, AUnitNameOutsideItsClassIsMarkedButNotWhileLoading)
{
    // Unit 99 is not among the class-7 units, yet loading it must not mark the edit.
    exec(QStringLiteral("update T_Dev_Master set unit = '99' where id = 1"));
    TfDrive modify;
    ASSERT_TRUE(modify.initFm(2, QStringLiteral("1"), int(TfDevView::kModifyID)));
    show(&modify);
    EXPECT_FALSE(modify.btnunit->QelErrorState()) << "loading marks nothing";
    // SetUp removed 箱 from class 7, so typing it marks the edit; 台 is one of the kept units.
    retype(modify.btnunit, QStringLiteral("箱"));
    EXPECT_TRUE(modify.btnunit->QelErrorState());
    EXPECT_EQ(modify.btnunit->toolTip(), QStringLiteral("单位不存在，请重新选择"));
    retype(modify.btnunit, QStringLiteral("台"));
    EXPECT_FALSE(modify.btnunit->QelErrorState());
}

TEST_F(DriveDialog, AUnitAddedThroughPlusIsSelected)
{
    auto d = adding();
    // The callback runs when the unit dialog shows. It activates that dialog first so the typed
    // keys reach it.
    WhenShown<TfCode> addUnit([&](TfCode *code) {
        activate(code);
        retype(code->edtName, QStringLiteral("箱"));
        save(code);
    });
    QTest::mouseClick(d->btnunitadd, Qt::LeftButton);
    ASSERT_EQ(addUnit.shown, 1);
    // The unit's code is assigned by the unit dialog, so the test reads it from the table.
    const QString code =
        scalar(QStringLiteral("select code from T_Bas_code_detail where classid = 7 and name = '箱'"));
    ASSERT_FALSE(code.isEmpty());
    EXPECT_EQ(d->btnunit->QelValue(), code);
    EXPECT_EQ(d->btnunit->text(), QStringLiteral("箱"));
}

TEST_F(DriveDialog, ContinuousAddsKeepOneMark)
{
    // AddAlter 1 keeps the dialog open after each save.
    session->qelIni()->writeIni(QStringLiteral("BasParam"), QStringLiteral("AddAlter"),
                                QStringLiteral("1"));
    auto d = adding();
    for (const char *name : {"甲", "乙", "丙"}) {
        retype(d->edtname, QString::fromUtf8(name));
        save(d.get());
        ASSERT_TRUE(d->m_isOK) << hintText().toStdString();
    }
    EXPECT_EQ(d->windowTitle(), QStringLiteral("设备信息【增加】"));
    // The three adds took codes 9, 10 and 11, so 12 is offered next and the name is emptied for
    // the next entry.
    EXPECT_EQ(d->edtcode->text(), QStringLiteral("12"));
    EXPECT_TRUE(d->edtname->text().isEmpty());
}

TEST_F(DriveDialog, ACodeSavedFirstElsewhereIsRefusedAndTheNextOffered)
{
    auto first = adding();
    auto second = adding();
    // Both dialogs read the largest code before either saved, so both offer 9.
    ASSERT_EQ(second->edtcode->text(), first->edtcode->text());
    retype(first->edtname, QStringLiteral("除颤仪"));
    save(first.get());
    ASSERT_TRUE(first->m_isOK);
    activate(second.get());
    retype(second->edtname, QStringLiteral("吸引器"));
    save(second.get());
    EXPECT_FALSE(second->m_isOK);
    // Clears the errors the refused save recorded in sessionErrors, so only errors from the saves
    // below remain there.
    sessionErrors.clear();
    EXPECT_EQ(second->edtcode->text(), QStringLiteral("10"));
    save(second.get());
    EXPECT_TRUE(second->m_isOK) << hintText().toStdString();
    EXPECT_EQ(kinds(QStringLiteral("code = '10' and name = '吸引器'")), QStringLiteral("1"));
}

TEST_F(DriveDialog, TheListAddsAndModifiesThroughIt)
{
    TfDevView *v = open();
    WhenShown<TfDrive> add([&](TfDrive *d) {
        activate(d);
        retype(d->edtname, QStringLiteral("血压计"));
        save(d);
    });
    // Ctrl+N opens an add dialog from the list; after its save the new kind appears in the list.
    QTest::keyClick(v->SG, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(add.shown, 1);
    EXPECT_TRUE(listed(v).contains(QStringLiteral("血压计")));

    clickRow(v->SG, v->SG->FindRow(QStringLiteral("code"), QStringLiteral("4")));
    QString opened;
    WhenShown<TfDrive> modify([&](TfDrive *d) {
        opened = d->edtname->text();
        d->close();
    });
    // Ctrl+E opens the selected row, code 4, which the fixture names 呼吸机.
    QTest::keyClick(v->SG, Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(modify.shown, 1);
    EXPECT_EQ(opened, QStringLiteral("呼吸机"));
}
