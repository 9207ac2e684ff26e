// What the knowledge base writes into SQL: ids, the class sub-query, label texts, and the
// template script's refusal of keys that would end its comment early.

#include "core/sql/res_sql.h"
#include "framework/sql_steps.h"
#include "modules/knowledge/kb_sql.h"

#include <gtest/gtest.h>

using namespace qel::knowledge;

// Each text must parse whole as a decimal id or give no id. Surrounding spaces are accepted, so "
// 7 " gives 7. One past the qint64 maximum, the empty text, trailing words, a second statement
// after a semicolon and hex notation all give nullopt.
TEST(KbSql, IdsAreParsedWholeOrRefused)
{
    struct Case {
        const char *text;
        std::optional<qint64> id;
    };
    const Case cases[] = {
        {"42", 42},
        {" 7 ", 7},
        {"9223372036854775807", Q_INT64_C(9223372036854775807)},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"1 or 1=1", std::nullopt},
        {"1;delete t_kb_data", std::nullopt},
        {"0x10", std::nullopt},
    };
    // The text is streamed into the failure message so that a failing row names itself.
    for (const Case &c : cases)
        EXPECT_EQ(qel::sql::ParseRowId(QString::fromUtf8(c.text)), c.id) << c.text;
}

// Without a class, the sub-query keeps every class of state 0. With class 5 it keeps class 5 and
// the classes whose pid is 5, which is one level below. The double space before "where" is part of
// the expected text.
TEST(KbSql, SubQueryLabelsAndQuestion)
{
    EXPECT_EQ(ClassIdSubQuery(std::nullopt),
              QStringLiteral("select id from t_kb_class  where state = 0"));
    EXPECT_EQ(ClassIdSubQuery(5),
              QStringLiteral("select id from t_kb_class  where state = 0 and (id = 5 or pid = 5)"));
    // LabelTexts puts a comma before and after each id, giving ",3,7,", but puts a comma only
    // after each name. With no labels, ids is just ",".
    const TLabelTexts texts = LabelTexts({QStringLiteral("3"), QStringLiteral("7")},
                                         {QStringLiteral("住院"), QStringLiteral("收费")});
    EXPECT_EQ(texts.ids, QStringLiteral(",3,7,"));
    EXPECT_EQ(texts.names, QStringLiteral("住院,收费,"));
    EXPECT_EQ(LabelTexts({}, {}).ids, QStringLiteral(","));
    // LabelIds splits the wrapped id text back into a list and drops the entry "x", which is not a
    // number.
    EXPECT_EQ(LabelIds(QStringLiteral(",3,x,7,")),
              (QStringList{QStringLiteral("3"), QStringLiteral("7")}));
    // The input is 310 characters long (two spaces, "select 1" and 300 x). The question holds the
    // prefix plus exactly 200 characters of it, so longer SQL is cut at 200.
    EXPECT_EQ(FreeSqlQuestion(QStringLiteral("  select 1") + QString(300, u'x')).size(),
              QStringLiteral("是否执行以下SQL？\r\n").size() + 200);
}

TEST(KbSql, TheTemplateScriptQuotesItsKeysAndRefusesLineBreaks)
{
    TResSql res;
    QString script, error;
    // The quote in the app code is doubled ('a''b') in the commented-out delete line, and that
    // line ends with \r.
    ASSERT_TRUE(AppDetailScript(res, QStringLiteral("a'b"), QStringLiteral("c"),
                                QStringLiteral("n"), QStringLiteral("x"), script, &error));
    EXPECT_TRUE(script.startsWith(
        QStringLiteral("--delete t_sys_app_detail where appcode='a''b' and code ='c'\r")));
    // Each key carries a line break that would end the leading "--" comment early. The key is
    // refused in either position, as the app code or as the code.
    for (const QString &key :
         {QStringLiteral("a\ndelete t_sys_app_detail --"), QStringLiteral("a\rb")}) {
        EXPECT_FALSE(AppDetailScript(res, key, QStringLiteral("c"), QStringLiteral("n"),
                                     QStringLiteral("x"), script, &error));
        // On refusal the call returns false, leaves the script empty and fills the error text.
        EXPECT_EQ(script, QString());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(AppDetailScript(res, QStringLiteral("a"), key, QStringLiteral("n"),
                                     QStringLiteral("x"), script, &error));
    }
}
