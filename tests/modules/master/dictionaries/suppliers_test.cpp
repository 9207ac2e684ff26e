// Suppliers and signed units end to end on the stand-in server: the record and its contacts
// saved in one transaction, the code question, the default marks and the account grouping.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/master/dictionaries/signed_unit_dialog.h"
#include "modules/master/dictionaries/signed_unit_view.h"
#include "modules/master/dictionaries/supplier_dialog.h"
#include "modules/master/dictionaries/supplier_view.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/modules/master/query_rows.h"
#include "tests/support/demo_server.h"
#include "tests/support/when_shown.h"

#include "platform/vcl/timer.h"

#include <QApplication>
#include <QTabWidget>

using namespace qelmastertest;
using qelmastertest::firstColumn;

namespace
{
// Each test starts with one supplier, whose main contact 王经理 has flag '1' and whose second contact
// 李会计 has flag '0', and with one signed unit that has no contacts.
class Suppliers : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // Contact rows are removed before the suppliers and units they point to through
        // suppliersid and signedunitid.
        exec(QStringLiteral("delete from T_Bas_Suppliers_linkman"));
        exec(QStringLiteral("delete from T_Bas_Suppliers"));
        exec(QStringLiteral("insert into T_Bas_Suppliers(id, code, name, class, pinyin) values "
                            "(1, '00001', '华东医药公司', '1', 'HDYYGS')"));
        exec(QStringLiteral("insert into T_Bas_Suppliers_linkman(id, suppliersid, name, sex, "
                            "phoneno, flag) values (1, 1, '王经理', '1', '138', '1'), "
                            "(2, 1, '李会计', '2', '139', '0')"));
        exec(QStringLiteral("delete from T_Bas_Signed_Unit_linkman"));
        exec(QStringLiteral("delete from T_Bas_Signed_Unit"));
        exec(QStringLiteral("insert into T_Bas_Signed_Unit(id, code, name, pinyin) values "
                            "(1, '000001', '平安保险公司', 'PABXGS')"));
    }
    // Name plus type lookup is all the save tests below fill before a supplier saves.
    static void fill(TfSupplier *d, const QString &name)
    {
        d->edtName->setText(name);
        qel::baseforms::SetLookupValue(d->bteType, QStringLiteral("1"),
                                       QStringLiteral("药品供应商"));
    }
    // Lists a supplier's contacts as "name:flag" in id order, joined by blanks. "王经理:1 李会计:0"
    // therefore reads as the main contact followed by an ordinary one.
    QString contactsOf(const QString &supplierName)
    {
        return firstColumn(client.get(),
                           QStringLiteral("select l.name + ':' + l.flag from "
                                          "T_Bas_Suppliers_linkman l join T_Bas_Suppliers s on "
                                          "s.id = l.suppliersid where s.name = ") +
                               SqlQuotedText(supplierName) + QStringLiteral(" order by l.id"))
            .join(QLatin1Char(' '));
    }
    // Doubles every single quote and wraps the text in quotes, so O'Brien 药业 becomes 'O''Brien 药业'
    // in the SQL.
    static QString SqlQuotedText(const QString &s)
    {
        QString q = s;
        return QLatin1Char('\'') + q.replace(QLatin1Char('\''), QStringLiteral("''")) +
               QLatin1Char('\'');
    }
};
} // namespace

TEST_F(Suppliers, AddWritesTheMainContactEvenWhenNothingIsTyped)
{
    TfSupplierView view;
    show(&view);
    bool saved = false;
    qeltest::WhenShown<TfSupplier> act([&](TfSupplier *d) {
        // The add dialog opens on its first tab with a code already proposed; the test types only
        // the name and the type, and no contact.
        EXPECT_EQ(d->pcMain->currentIndex(), 0);
        EXPECT_FALSE(d->edtCode->text().isEmpty()) << "a proposed code";
        fill(d, QStringLiteral("O'Brien 药业"));
        ctrlKey(d, Qt::Key_S);
        // m_isOK is read after the save and before setModalResult(2) closes the dialog.
        saved = d->m_isOK;
        d->setModalResult(2);
    });
    ctrlKey(view.SG, Qt::Key_N);
    ASSERT_TRUE(saved);
    // Even with nothing typed, the save writes one main contact: an empty name with flag 1 gives
    // ":1".
    EXPECT_EQ(contactsOf(QStringLiteral("O'Brien 药业")), QStringLiteral(":1"));
    // No contact row points at a supplier that does not exist.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Suppliers_linkman l where not "
                                    "exists (select 1 from T_Bas_Suppliers s where s.id = "
                                    "l.suppliersid)")),
              QStringLiteral("0"));
    EXPECT_TRUE(listed(view.SG).contains(QStringLiteral("O'Brien 药业")));
}

TEST_F(Suppliers, ModifyReplacesEveryContact)
{
    TfSupplier d;
    ASSERT_TRUE(d.initFm(2, QStringLiteral("1"), 80101002));
    // In modify mode the main contact appears in the line edit, and the grid holds only the other
    // named contact, 李会计.
    EXPECT_EQ(d.edtLinkName->text(), QStringLiteral("王经理"));
    ASSERT_EQ(qel::master::NamedContactRows(d.SG).size(), 1);
    show(&d);
    d.edtLinkName->setText(QStringLiteral("王总"));
    const int row = qel::master::NamedContactRows(d.SG).first();
    // Overwrites 李会计's grid row and types into the empty row after it, which adds a third contact.
    d.SG->SetValue(QStringLiteral("name"), QStringLiteral("赵出纳"), row);
    d.SG->SetValue(QStringLiteral("name"), QStringLiteral("钱库管"), row + 1);
    ASSERT_TRUE(d.FunSave());
    // The line edit's contact is saved with flag 1 and the grid rows with flag 0, in order. The
    // old ids 1 and 2 are gone, so the contacts were written as new rows and not updated in place.
    EXPECT_EQ(contactsOf(QStringLiteral("华东医药公司")),
              QStringLiteral("王总:1 赵出纳:0 钱库管:0"));
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from T_Bas_Suppliers_linkman where id in (1, 2)")),
        QStringLiteral("0"));
}

TEST_F(Suppliers, AFailingContactInsertWritesNoSupplier)
{
    // Covers add (option 1) and modify of supplier 1 (option 2). In both, the supplier write and
    // its contact inserts form one transaction, so after the refused insert the seeded supplier
    // keeps its name and both of its contacts.
    for (int opt : {1, 2}) {
        SCOPED_TRACE(opt);
        TfSupplier d;
        ASSERT_TRUE(d.initFm(opt, opt == 1 ? QString() : QStringLiteral("1"), 80101001));
        show(&d);
        fill(&d, QStringLiteral("新供应商"));
        {
            qeltest::StatementFault fault(*server,
                                          QStringLiteral("insert into T_Bas_Suppliers_linkman"));
            EXPECT_FALSE(d.FunSave());
            // At least one hit, since a save may send more than one contact insert.
            EXPECT_GE(fault.hits(), 1);
        }
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Suppliers")),
                  QStringLiteral("1"));
        EXPECT_EQ(scalar(QStringLiteral("select name from T_Bas_Suppliers")),
                  QStringLiteral("华东医药公司"));
        EXPECT_EQ(contactsOf(QStringLiteral("华东医药公司")), QStringLiteral("王经理:1 李会计:0"));
        sessionErrors.clear(); // the refused transaction's error was expected
    }
}

TEST_F(Suppliers, AnExistingCodeAsksForANewOne)
{
    TfSupplier d;
    ASSERT_TRUE(d.initFm(1, QString(), 80101001));
    show(&d);
    fill(&d, QStringLiteral("新供应商"));
    d.edtCode->setText(QStringLiteral("00001"));
    // The seed already uses code 00001. Answering No (7) refuses the check, keeps the code as
    // typed and puts a note on the field.
    boxAnswer = 7; // No
    EXPECT_TRUE(d.CheckFMErr());
    EXPECT_EQ(boxes.value(0), QStringLiteral("编号【00001】已存在！是否重新生成新编号？"));
    EXPECT_EQ(d.edtCode->toolTip(), QStringLiteral("编号已存在"));
    EXPECT_EQ(d.edtCode->text(), QStringLiteral("00001"));

    boxes.clear();
    boxAnswer = 6; // Yes: a new code, and the check passes
    // A grid row marked as default no longer skips the question.
    d.SG->SetValue(QStringLiteral("name"), QStringLiteral("甲"), 1);
    d.SG->SetValue(QStringLiteral("flag"), QStringLiteral("1"), 1);
    // Answering Yes (6) replaces the code with a fresh, non-empty one and lets the check pass,
    // after exactly one question.
    EXPECT_FALSE(d.CheckFMErr());
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_NE(d.edtCode->text(), QStringLiteral("00001"));
    EXPECT_FALSE(d.edtCode->text().isEmpty());
}

TEST_F(Suppliers, OnlyTheFirstDefaultMarkStays)
{
    TfSupplier d;
    ASSERT_TRUE(d.initFm(1, QString(), 80101001));
    show(&d);
    fill(&d, QStringLiteral("新供应商"));
    // Two more rows, so rows 1 to 3 can take the names and flags below.
    d.SG->InsertRow(-2);
    d.SG->InsertRow(-2);
    const QStringList names{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
    const QStringList flags{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1")};
    for (int i = 0; i < 3; ++i) {
        d.SG->SetValue(QStringLiteral("name"), names[i], i + 1);
        d.SG->SetValue(QStringLiteral("flag"), flags[i], i + 1);
    }
    // The check keeps only the first row flagged 1 (乙) and clears the later one (丙); 甲 stays at 0.
    EXPECT_FALSE(d.CheckFMErr());
    QStringList after;
    for (int r = 1; r <= 3; ++r)
        after << d.SG->GetValue(QStringLiteral("flag"), QString(), r);
    EXPECT_EQ(after, (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0")}));
}

TEST_F(Suppliers, SignedUnitAccountContactsAndCodes)
{
    TfSigndeUnit d;
    ASSERT_TRUE(d.initFm(1, QString(), 80102001));
    show(&d);
    d.edtAccount->setFocus();
    // The account field groups digits by four. After "6222" a blank is appended and the cursor
    // moves past it to position 5; eight digits give "6222 0001 ".
    typeText(d.edtAccount, QStringLiteral("6222"));
    EXPECT_EQ(d.edtAccount->text(), QStringLiteral("6222 "));
    EXPECT_EQ(d.edtAccount->cursorPosition(), 5);
    typeText(d.edtAccount, QStringLiteral("0001"));
    EXPECT_EQ(d.edtAccount->text(), QStringLiteral("6222 0001 "));
    // Backspace after the trailing blank removes the last digit, and the grouping keeps the blank:
    // "6222 000 ".
    QTest::keyClick(d.edtAccount, Qt::Key_Backspace);
    EXPECT_EQ(d.edtAccount->text(), QStringLiteral("6222 000 ")) << "the digit goes, not the blank";

    d.edtName->setText(QStringLiteral("人寿保险"));
    d.edtLinkPhone->setText(QStringLiteral("010-1"));
    // A contact phone without a contact name is refused, and the message goes on the name field.
    EXPECT_TRUE(d.CheckFMErr());
    EXPECT_EQ(d.edtLinkName->toolTip(), QStringLiteral("已填写联系人信息必须要有联系人"));
    d.edtLinkName->setText(QStringLiteral("孙主任"));
    d.SG->SetValue(QStringLiteral("name"), QStringLiteral("周助理"), 1);
    // For signed units the flags come out the other way round from suppliers: the line edit's
    // contact is stored with flag 0 and the grid row with flag 1.
    ASSERT_TRUE(d.FunSave());
    // The account is stored as displayed, blanks included.
    EXPECT_EQ(
        scalar(QStringLiteral("select account from T_Bas_Signed_Unit where name = '人寿保险'")),
        QStringLiteral("6222 000 "));
    EXPECT_EQ(firstColumn(client.get(),
                          QStringLiteral("select l.name + ':' + l.flag from "
                                         "T_Bas_Signed_Unit_linkman l join T_Bas_Signed_Unit u on "
                                         "u.id = l.signedunitid where u.name = '人寿保险' order "
                                         "by l.id"))
                  .join(QLatin1Char(' ')),
              QStringLiteral("孙主任:0 周助理:1"));

    // Modifying a unit asks nothing about its code, which the table already holds.
    TfSigndeUnit m;
    // Option 2 with unit "1" opens the seeded unit for modifying. Its check raises no code
    // question, and its save succeeds.
    ASSERT_TRUE(m.initFm(2, QStringLiteral("1"), 80102002));
    show(&m);
    boxes.clear();
    EXPECT_FALSE(m.CheckFMErr());
    EXPECT_TRUE(boxes.isEmpty());
    ASSERT_TRUE(m.FunSave());
}

TEST_F(Suppliers, ANameTypedIntoTheLastContactRowOpensAnother)
{
    TfSupplier d;
    ASSERT_TRUE(d.initFm(1, QString(), 80101001));
    show(&d);
    // Switches to the contacts tab and settles it before the grid's rows are counted and clicked.
    d.pcMain->setCurrentIndex(1);
    settle();
    // The grid starts with two usable rows, so the last row index is 1.
    const int last = d.SG->GetUseRowCount() - 1;
    ASSERT_EQ(last, 1);
    for (const char *field : {"phoneno", "name"}) {
        const int col = d.SG->GetFieldCol(QString::fromLatin1(field));
        QTest::mouseClick(d.SG->viewport(), Qt::LeftButton, Qt::NoModifier,
                          d.SG->CellRect(col, last).center());
        QWidget *editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        typeText(editor, QStringLiteral("甲"));
        // Fires pending timers so that any delayed grid handling has run before the rows are
        // counted.
        TimerControl::FireAll();
        // Typing into the phone of the last row keeps 2 rows; typing a name into the same row
        // opens a third.
        EXPECT_EQ(d.SG->GetUseRowCount(), QLatin1String(field) == QLatin1String("name") ? 3 : 2)
            << field;
    }
}
