// The windows' SQL steps: stored templates filled with typed values on a builder of their
// own, a missing template reported, opening into a query, field text, id parsing and the
// ticked-id set of the pickers.
#include "controls/skin/skin_data.h"
#include "framework/error_form.h"
#include "framework/sql_steps.h"
#include "tests/framework/form_fixture.h"

using namespace qel::sql;

namespace
{

// Fixture for the SQL-step tests. SetUp runs the base FormServer setup first, because it provides
// dm and the session that the skin path and the login use. It then logs in as admin, so the
// session has what it needs to look up stored templates.
class SqlStepsTest : public qelformtest::FormServer
{
protected:
    void SetUp() override
    {
        FormServer::SetUp();
        // The error dialog that reports a missing template draws with the skin.
        dm->kivSkinData1->setSkinDataFile(QCoreApplication::applicationDirPath() +
                                          QStringLiteral("/skin/Default.skin"));
        login(QStringLiteral("admin"), QStringLiteral("admin123"));
    }
};

} // namespace

TEST_F(SqlStepsTest, TemplateFillQuotesTypedValuesAndLeavesTheSessionBuilderAlone)
{
    // The session's shared builder holds another window's template meanwhile.
    ASSERT_TRUE(session->setSqlAppCode(QStringLiteral("SG"), QStringLiteral("fFormulaView")));
    // The shared builder is given a parameter and its text is saved, so that later steps can show
    // TemplateSql built its text elsewhere and left this one unchanged.
    session->qelResSql()->AddParam(QStringLiteral("code"), QStringLiteral("R1"), qelStrQuoted);
    const QString shared = session->qelResSql()->getsql();

    const QString hostile = QStringLiteral("R0' or 1=1 --");
    QString error;
    // TemplateSql takes a window name, a template code, name/value pairs and an error
    // out-parameter. It returns an empty optional when it fails, and the error text says why.
    const std::optional<QString> sql =
        TemplateSql(QStringLiteral("fFormulaView"), QStringLiteral("TV"),
                    {{QStringLiteral("pcode"), hostile}}, &error);
    ASSERT_TRUE(sql) << error.toStdString();
    // The quote inside the value is doubled, so R0' or 1=1 -- becomes the single literal 'R0'' or
    // 1=1 --' and the rest never becomes SQL.
    EXPECT_TRUE(sql->contains(QStringLiteral("pcode = 'R0'' or 1=1 --'"))) << sql->toStdString();
    EXPECT_EQ(session->qelResSql()->getsql(), shared);

    // The same text the session's builder gives for the same template and value.
    ASSERT_TRUE(session->setSqlAppCode(QStringLiteral("TV"), QStringLiteral("fFormulaView")));
    session->qelResSql()->AddParam(QStringLiteral("pcode"), hostile, qelStrQuoted);
    EXPECT_EQ(*sql, session->qelResSql()->getsql());

    // Opened through a form: the children of R0 only.
    qelformtest::TestForm form;
    TADOQuery q;
    // OpenTemplate fills the same template, passes the form along and opens the result into q. It
    // returns false and sets the error when it fails.
    ASSERT_TRUE(OpenTemplate(&form, QStringLiteral("fFormulaView"), QStringLiteral("TV"),
                             {{QStringLiteral("pcode"), QStringLiteral("R0")}}, q, &error))
        << error.toStdString();
    QStringList codes;
    for (q.First(); !q.Eof(); q.Next())
        codes << FieldText(q, "code");
    EXPECT_EQ(codes, (QStringList{QStringLiteral("R1"), QStringLiteral("R2")}));
    // An unknown field name gives an empty string instead of failing.
    EXPECT_TRUE(FieldText(q, "nosuchfield").isEmpty());
    // The loop above left q past the last row, so it is moved back to the first row before a field
    // is read.
    q.First();
    EXPECT_EQ(FieldText(q, "name"), QStringLiteral("门诊收入报表"));
}

TEST_F(SqlStepsTest, MissingTemplateIsAnErrorTheUserSees)
{
    QStringList lines;
    // WhenShown runs this callback when a TfError dialog appears. It copies the hint lines and
    // presses Exit so the test does not block, and its shown member counts how many dialogs
    // appeared.
    qeltest::WhenShown<TfError> closer([&](TfError *f) {
        for (int i = 0; i < f->m_HintList.Count(); ++i)
            lines << f->m_HintList.Strings(i);
        f->btExitClick();
    });
    QString error;
    EXPECT_FALSE(TemplateSql(QStringLiteral("fNoSuchScene"), QStringLiteral("SQL"), {}, &error));
    // The error names the missing key, which is the window name and the template code joined by an
    // underscore.
    EXPECT_TRUE(error.contains(QStringLiteral("fNoSuchScene_SQL"))) << error.toStdString();
    EXPECT_EQ(closer.shown, 1);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], QStringLiteral("未找到应用场合"));

    // A form does not open it either.
    qeltest::WhenShown<TfError> again([](TfError *f) { f->btExitClick(); });
    qelformtest::TestForm form;
    TADOQuery q;
    error.clear();
    EXPECT_FALSE(
        OpenTemplate(&form, QStringLiteral("fNoSuchScene"), QStringLiteral("SQL"), {}, q, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(again.shown, 1);
}

TEST(SqlSteps, RowIdsParse)
{
    // ParseRowId accepts optional surrounding blanks, an optional minus sign and decimal digits
    // that fit in qint64. Anything else gives nullopt: empty or blank text, an inner space,
    // trailing text, commas, hex or a decimal point. 9223372036854775808 is one past the qint64
    // maximum, so it is rejected.
    const struct {
        const char *text;
        std::optional<qint64> id;
    } cases[] = {
        {"42", 42},
        {"  42 ", 42},
        {"-7", -7},
        {"0", 0},
        {"9223372036854775807", Q_INT64_C(9223372036854775807)},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"4 2", std::nullopt},
        {"42;drop table t", std::nullopt},
        {"1,2", std::nullopt},
        {"0x10", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(ParseRowId(text), c.id);
        // RowIdText gives the number in canonical form, for example "  42 " becomes "42". It gives
        // an empty string whenever ParseRowId rejects the text.
        EXPECT_EQ(RowIdText(text), c.id ? QString::number(*c.id) : QString());
    }
}

TEST(SqlSteps, CheckedIdSetKeepsEachIdOnceAndOnlyIds)
{
    // The constructor splits on commas into "5", " 12", "x", "5", "" and "1) or (1=1". It keeps
    // only 5 and 12, in the order first seen. The second 5 and the non-numeric pieces are dropped.
    TCheckedIdSet set(QStringLiteral("5, 12,x,5,,1) or (1=1"));
    EXPECT_EQ(set.join(), QStringLiteral("5,12"));
    EXPECT_TRUE(set.add(QStringLiteral(" 7")));
    // add returns true for any valid id, even one already held, and join still lists 12 only once.
    // Invalid or empty text returns false and is not added.
    EXPECT_TRUE(set.add(QStringLiteral("12")));
    EXPECT_FALSE(set.add(QStringLiteral("7'--")));
    EXPECT_FALSE(set.add(QString()));
    EXPECT_EQ(set.join(), QStringLiteral("5,12,7"));
    EXPECT_TRUE(set.contains(QStringLiteral("12")));
    EXPECT_FALSE(set.contains(QStringLiteral("1")));
    // contains compares whole ids, so the 2 inside 12 does not match.
    EXPECT_FALSE(set.contains(QStringLiteral("2"))) << "no match inside another id";
    set.remove(QStringLiteral("12"));
    // Removing an id that is not in the set does nothing.
    set.remove(QStringLiteral("99"));
    EXPECT_EQ(set.join(), QStringLiteral("5,7"));
    set.clear();
    EXPECT_TRUE(set.isEmpty());
    EXPECT_EQ(set.join(), QString());
}
