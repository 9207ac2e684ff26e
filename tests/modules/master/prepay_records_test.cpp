// The prepayment records list on the stand-in server: lent by class name, the caller's
// privilege id, the search text read by its kind (card number, member name, operator
// name) with the other filters, and the receipt reprint with its refusals. The prepayment
// dialog's place in the module's table.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/trees/tree_combo_edit.h"
#include "modules/master/master_table.h"
#include "modules/master/people/prepay/member_record_view.h"
#include "tests/modules/master/master_fixture.h"

#include <QComboBox>

using namespace qelmastertest;

namespace
{

class PrepayRecords : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        // When the base fixture has already failed fatally, seeding rows would only add noise, so
        // setup stops here.
        if (HasFatalFailure())
            return;
        // Rows left by an aborted run are removed first, so the fixed ids below cannot collide on
        // insert.
        clean();
        exec(QString::fromUtf8(
            "insert into t_cli_patient(id, code, name, sex, cardno) values "
            "(1080011, 'T1080011', '查询甲', '1', '1080011'), "
            "(1080012, 'T1080012', '查询乙', '2', '1080012')"));
        const QString me = session->m_opterID;
        // Each payment is booked by the current operator. Four rows carry sflag 3 and 1089015
        // carries sflag 1. Among the sflag 3 rows, 1089813 has no code, 1089014 has no card
        // number, and 1089012 alone has type 1.
        exec(QString::fromUtf8(
                 "insert into t_cli_patient_payment(id, patientid, sflag, code, type, payflag, "
                 "amount, memo, opterid, optdate, cardno) values "
                 "(1089011, '1080011', 3, '1089811', 0, '1', 100, '', '%1', getdate(), '1080011'), "
                 "(1089012, '1080012', 3, '1089812', 1, '1', 30, '', '%1', getdate(), '1080012'), "
                 "(1089013, '1080012', 3, '', 0, '1', 5, '', '%1', getdate(), '1080012'), "
                 "(1089014, '1080011', 3, '1089814', 0, '1', 7, '', '%1', getdate(), ''), "
                 "(1089015, '1080011', 1, '1089815', 0, '1', 9, '', '%1', getdate(), '1080011')")
                 .arg(me));
    }
    void TearDown() override
    {
        clean();
        MasterWindowTest::TearDown();
    }
    void clean()
    {
        // The id ranges match exactly the rows seeded in SetUp, so no other data is touched.
        exec(QStringLiteral("delete from t_cli_patient_payment where id between 1089011 and 1089015"));
        exec(QStringLiteral("delete from t_cli_patient where id between 1080011 and 1080012"));
    }
    std::unique_ptr<TfMemberRecordView> open()
    {
        // The window built from the class name is cast to the view type, and the unique_ptr owns
        // it for the rest of the test.
        std::unique_ptr<TfMemberRecordView> v(static_cast<TfMemberRecordView *>(
            qel::module::MakeWindow(QStringLiteral("TfMemberRecordView"))));
        EXPECT_TRUE(v);
        if (!v)
            return v;
        // The third argument is the privilege id that the first test reads back from
        // m_iPrivilegeID.
        EXPECT_TRUE(v->initFm(1, QStringLiteral("0"), 80150011));
        show(v.get());
        return v;
    }
    void search(TfMemberRecordView *v, int kind, const QString &text)
    {
        // The kind is chosen and settled before typing, so the Return key searches under that kind
        // rather than the previous one.
        v->cbbType->setCurrentIndex(kind);
        settle();
        v->bteSearch->setFocus();
        v->bteSearch->clear();
        typeText(v->bteSearch, text);
        QTest::keyClick(v->bteSearch, Qt::Key_Return);
        settle();
    }
    // Each query parameter is flattened to "name=value", so a test can check both that a parameter
    // is present and how many of one name there are.
    static QStringList paramNames(const TfMemberRecordView *v)
    {
        QStringList out;
        for (const auto &[name, value] : v->ListValueParams())
            out << name + u'=' + value;
        return out;
    }
};

TEST_F(PrepayRecords, LentByClassNameWithTheCallersPrivilege)
{
    EXPECT_TRUE(qel::module::IsWindow(QStringLiteral("TfMemberRecordView")));
    auto v = open();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->m_iPrivilegeID, 80150011);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("就诊卡预存查询"));
    // The prepayment dialog answers its id in the module's table.
    const auto row = qel::master::WindowFor(80114011);
    ASSERT_TRUE(row);
    EXPECT_STREQ(row->className, "TfmCardAcount");
    EXPECT_TRUE(qel::module::IsWindow(QStringLiteral("TfmCardAcount")));
}

TEST_F(PrepayRecords, TheSearchTextGoesUnderItsKindOnly)
{
    auto v = open();
    ASSERT_TRUE(v);
    // Today's rows of the prepayment dialog (sflag 3), by the logged-in operator, newest
    // first.
    EXPECT_EQ(listed(v->SG, "code"),
              QStringList({QStringLiteral("1089814"), QString(), QStringLiteral("1089812"),
                           QStringLiteral("1089811")}));
    // With card 1080011, only 1089811 is listed: 1089014 has an empty card number and 1089015 is
    // not sflag 3. The name of patient 1080012 yields 1089813, with its empty code, and 1089812. A
    // lone quote as the operator name matches nothing and must still be passed through verbatim.
    const struct {
        int kind;
        const char *text, *name;
        QStringList codes;
    } cases[] = {
        {0, "1080011", "cardno", {QStringLiteral("1089811")}},
        {1, "查询乙", "name", {QString(), QStringLiteral("1089812")}},
        {2, "'", "optername", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf8(c.text);
        search(v.get(), c.kind, text);
        const QStringList names = paramNames(v.get());
        for (const char *kind : {"cardno", "name", "optername"}) {
            // Only the parameter named by the current case may carry the text; the other two must
            // be absent entirely.
            const bool mine = QByteArray(kind) == c.name;
            EXPECT_EQ(names.contains(QString::fromLatin1(kind) + u'=' + text), mine) << kind;
            // Counting by prefix catches a second parameter of the same name, even one holding a
            // different value.
            EXPECT_EQ(names.filter(QRegularExpression(QStringLiteral("^") + QString::fromLatin1(kind) +
                                                      QStringLiteral("="))).size(),
                      mine ? 1 : 0)
                << kind;
        }
        EXPECT_EQ(listed(v->SG, "code"), c.codes);
    }
    // The operator's own name finds all of them; the movement type narrows to refunds.
    search(v.get(), 2, session->m_opterName.left(1));
    EXPECT_EQ(listed(v->SG, "code").size(), 4);
    // Movement type "1" leaves 1089012, the only seeded row of that type, once the delayed search
    // is re-run by hand.
    v->trcmbType->setQelValue(QStringLiteral("1"));
    settle();
    v->bteSearchQelDelayChange();
    EXPECT_EQ(listed(v->SG, "code"), QStringList({QStringLiteral("1089812")}));
}

TEST_F(PrepayRecords, ReprintNeedsACardAndAReceipt)
{
    auto v = open();
    ASSERT_TRUE(v);
    QString printedCode;
    QList<QPair<QString, QString>> printed;
    // The print hook records the report code and parameters instead of printing, and a reprint
    // must ask for type 1.
    v->OnPrint = [&](const QString &code, const QList<QPair<QString, QString>> &params, int type) {
        printedCode = code;
        printed = params;
        EXPECT_EQ(type, 1);
    };
    const QStringList codes = listed(v->SG, "code");
    const QStringList cards = listed(v->SG, "cardno");
    ASSERT_EQ(codes.size(), 4);
    // Of the four listed rows, 1089013 lacks a code and 1089014 lacks a card, so both must be
    // refused with the hint and print nothing.
    for (int i = 0; i < codes.size(); ++i) {
        SCOPED_TRACE(i);
        printedCode.clear();
        // Data rows start after the grid's fixed header rows.
        clickRow(v->SG, v->SG->FixedRows() + i);
        v->actReprint->trigger();
        if (codes[i].isEmpty() || cards[i].isEmpty()) {
            EXPECT_EQ(hintText(), QStringLiteral("请选择补打单"));
            EXPECT_EQ(printedCode, QString());
            continue;
        }
        EXPECT_EQ(printedCode, QStringLiteral("CardPrePrint"));
        EXPECT_EQ(printed, (QList<QPair<QString, QString>>{{QStringLiteral("cardno"), cards[i]},
                                                           {QStringLiteral("code"), codes[i]},
                                                           {QStringLiteral("cardclassid"),
                                                            QStringLiteral("0")}}));
    }
}

} // namespace
