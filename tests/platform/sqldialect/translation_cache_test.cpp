// The translation cache answers exactly what translate() answers, also for a statement it
// knows only with other values, from many threads at once and within its memory bound.
#include "dialect_runner.h"
#include "platform/sqldialect/sql_tokenizer.h"
#include "platform/sqldialect/sql_translate.h"
#include "tests/support/sql_dialect_cases.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <thread>

using namespace qel::sqldialect;
using qeltest::DialectDb;

namespace
{

// Flattens a Script into one text holding its overall result and, for each statement, kind, flags,
// guard, SQL, column names, column types and, for calls, the procedure name and each argument's
// name, text, value, value type and default flag, so two scripts describe equal only when all of
// these match.
QString describe(const Script &s)
{
    QStringList out;
    out << QStringLiteral("ok=%1 error=%2 schema=%3").arg(s.ok).arg(s.error).arg(s.changesSchema);
    for (const Statement &st : s.statements) {
        out << QStringLiteral("kind=%1 rows=%2 cond=%3 guard=%4/%5 sql=%6")
                   .arg(st.kind)
                   .arg(st.returnsRows)
                   .arg(st.isCondition)
                   .arg(st.guard)
                   .arg(st.guardValue)
                   .arg(st.sql);
        out << QStringLiteral("  names=") + st.columnNames.join(QLatin1Char('|'));
        for (const SqlType &t : st.columns)
            out << QStringLiteral("  type=%1,%2,%3,%4,%5")
                       .arg(t.adoType)
                       .arg(t.size)
                       .arg(t.precision)
                       .arg(t.scale)
                       .arg(t.nullable);
        if (st.kind == Statement::Call) {
            out << QStringLiteral("  call=") + st.call.name;
            for (const ProcArg &a : st.call.args)
                out << QStringLiteral("  arg %1=%2 (%3, %4) default=%5")
                           .arg(a.name, a.text, a.value.toString(), a.value.typeName())
                           .arg(a.isDefault);
        }
    }
    return out.join(QLatin1Char('\n'));
}

// Texts like sql with one literal (or, for index -1, every literal) written otherwise:
// other digits, longer and shorter texts, other dates, a quote inside.
QStringList variants(const QString &sql)
{
    QString key;
    std::vector<LiteralSpan> spans;
    // literalShape yields a key and the spans of the literals in sql; a text it rejects gets no
    // variants at all.
    if (!literalShape(sql, &key, &spans))
        return {};
    auto rewrite = [&](int only, int how) {
        QString out = sql;
        // Spans are rewritten from last to first, so replacing one with text of another length
        // leaves the offsets of the spans before it valid.
        for (int i = int(spans.size()) - 1; i >= 0; --i) {
            if (only >= 0 && i != only)
                continue;
            const LiteralSpan &l = spans[size_t(i)];
            QString v = sql.mid(l.start, l.end - l.start);
            // Each digit of a number advances by 1 + how modulo 10, and how 2 also prepends a 9:
            // with 19, how 0 gives 20, how 1 gives 31 and how 2 gives 942.
            if (l.kind == Token::Number) {
                for (QChar &c : v)
                    if (c.isDigit())
                        c = QChar(u'0' + (c.unicode() - u'0' + 1 + how) % 10);
                if (how == 2)
                    v.prepend(QLatin1Char('9'));
            } else if (how == 0) {
                v += QLatin1Char('x');
            } else if (how == 1) {
                v = v.isEmpty() ? QStringLiteral("a") : v.left(v.size() - 1);
                if (v.endsWith(QLatin1Char('\'')) && !v.endsWith(QStringLiteral("''")))
                    v.chop(1);
            } else if (how == 2) {
                v.replace(QStringLiteral("20"), QStringLiteral("19"));
            } else {
                v += QStringLiteral("''q");
            }
            out.replace(l.start, l.end - l.start, v);
        }
        return out;
    };
    QStringList out;
    // Each of the four rewrites is applied once to all literals and once to each of the first
    // twelve alone, so a text with n spans yields 4 × (1 + min(n, 12)) variants; three spans give
    // 16.
    for (int how = 0; how < 4; ++how) {
        out << rewrite(-1, how);
        for (int i = 0; i < int(spans.size()) && i < 12; ++i)
            out << rewrite(i, how);
    }
    return out;
}

// Gathers the SQL of every table case, syntax-error case and runtime-error case, plus extra texts
// whose literals test column lengths, large numbers, loose dates, signs, quoted and national
// strings and procedure arguments.
QStringList everyCaseText()
{
    QStringList texts;
    for (const auto &c : qeltest::dialectCases())
        texts << QString::fromUtf8(c.sql);
    for (const auto &c : qeltest::dialectErrorCases())
        texts << QString::fromUtf8(c.sql);
    for (const auto &c : qeltest::dialectRuntimeErrorCases())
        texts << QString::fromUtf8(c.sql);
    texts << QStringLiteral("insert into t_dept (id, code, name, state) values (7, 'abcdefghij', "
                            "'x', 40000)")
          << QStringLiteral("insert into t_dept (id, code, name, state) values (7, 'abcdefghijk', "
                            "'x', 4)")
          << QStringLiteral("update t_patient set birthday = '2024-3-6 8:05', cliamt = 24.6912 "
                            "where id = -1")
          << QStringLiteral("update t_patient set birthday = 'not a date' where id = - -1")
          << QStringLiteral("exec p_x 1, -2, 'a''b', N'中', @take = 0, .5")
          << QStringLiteral("select top 10 id from t_patient where birthday >= '2001-01-01' and "
                            "code = '7' and id between 1 and 2.5")
          << QStringLiteral("select convert(varchar(10), birthday, 120) d, 'x' + name n, "
                            "substring(name, 2, 3) s from t_patient where name like N'%张%'");
    return texts;
}

} // namespace

TEST(TranslationCache, AnswersWhatTranslateAnswersForEveryCaseAndItsVariants)
{
    DialectDb db;
    SqliteSchema schema(db.handle());
    TranslationCache cache;
    int compared = 0;
    for (const QString &sql : everyCaseText()) {
        QStringList texts{sql};
        // The original text is tried before and after its variants, so its second try must give
        // the same answer from a shape the cache already holds.
        texts << variants(sql) << sql;
        for (const QString &text : texts) {
            const QString want = describe(translate(text, &schema));
            const QString got = describe(cache.translate(text, &schema));
            // Comparing described texts turns any difference in a statement's fields into a string
            // mismatch reported with the offending text.
            ASSERT_EQ(got.toStdString(), want.toStdString()) << qPrintable(text);
            ++compared;
        }
    }
    // Guards that the case tables and their variants really produced a large sample rather than an
    // empty one.
    EXPECT_GT(compared, 2000);
    // Most variants differ only in values the rewrite copies.
    EXPECT_GT(cache.stats().hits, cache.stats().misses);
}

TEST(TranslationCache, NewValuesReuseTheShapeAndValuesItDependsOnDoNot)
{
    DialectDb db;
    SqliteSchema schema(db.handle());
    TranslationCache cache;
    // run checks the cached answer against a fresh translate and returns whether this call raised
    // the hit count, meaning a stored shape was reused.
    auto run = [&](const char *sql) {
        const TranslationCache::Stats before = cache.stats();
        const Script s = cache.translate(QString::fromUtf8(sql), &schema);
        EXPECT_EQ(describe(s).toStdString(),
                  describe(translate(QString::fromUtf8(sql), &schema)).toStdString());
        return cache.stats().hits > before.hits;
    };
    EXPECT_FALSE(run("select id from t_patient where name like '%张%' and id > 5"));
    // Only the like pattern and the number differ from the text before, so the stored shape is
    // reused.
    EXPECT_TRUE(run("select id from t_patient where name like '%李四%' and id > 12"));
    EXPECT_FALSE(run("select top 3 id from t_patient"));
    EXPECT_FALSE(run("select top 4 id from t_patient")); // `top` is part of the statement
    // Hits the shape stored by the first top 3 text, showing the top 4 text stored a shape of its
    // own.
    EXPECT_TRUE(run("select top 3 id from t_patient"));
    EXPECT_FALSE(run("insert into t_dept (id, code) values (9, 'abc')"));
    // Another id and a code of the same length reuse the shape from the insert above.
    EXPECT_TRUE(run("insert into t_dept (id, code) values (10, 'abd')"));
    // Past the column's length the written value is checked instead.
    EXPECT_FALSE(run("insert into t_dept (id, code) values (10, 'abcdefghijklm')"));
    EXPECT_FALSE(run("select id from t_log where optdate >= '2026-03-01'"));
    // A date written in a shorter form with a time still counts as the same shape as the full date
    // above.
    EXPECT_TRUE(run("select id from t_log where optdate >= '2026-3-2 8:00'"));
    // Text that is not a date does not reuse the date shape.
    EXPECT_FALSE(run("select id from t_log where optdate >= 'soon'"));
}

TEST(TranslationCache, ThreadsShareOneCache)
{
    DialectDb db;
    TranslationCache cache;
    const QStringList texts = everyCaseText();
    std::vector<QString> want;
    // Expected answers are made single-threaded, without a schema, before any thread starts, so
    // threads only read want.
    for (const QString &t : texts)
        want.push_back(describe(translate(t)));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 6; ++k) {
        threads.emplace_back([&, k] {
            for (int round = 0; round < 3; ++round)
                for (int i = 0; i < texts.size(); ++i) {
                    // Each of six threads starts seven texts further along than the last, so
                    // threads ask for different texts at the same moment; three rounds make later
                    // asks hit shapes stored by any thread.
                    const int at = (i + k * 7) % int(texts.size());
                    // wrong is atomic because all threads may raise it at once.
                    if (describe(cache.translate(texts[at])) != want[size_t(at)])
                        ++wrong;
                }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(cache.stats().hits, 0u);
}

TEST(TranslationCache, StaysWithinItsMemoryBoundAndSchemaVersion)
{
    // A 64 KiB bound; the 2000 texts each name another column, so each is a new shape and the
    // cache must drop older ones to stay within the bound.
    TranslationCache cache(64 * 1024);
    for (int i = 0; i < 2000; ++i)
        cache.translate(QStringLiteral("select a%1, b from t where c = 1").arg(i));
    EXPECT_LE(cache.stats().bytes, 64 * 1024);
    EXPECT_GT(cache.stats().bytes, 0);

    const QString sql = QStringLiteral("select a from t where c = 2");
    // The third argument is the schema version the answer belongs to; an entry stored for version
    // 1 is not reused for version 2.
    cache.translate(sql, nullptr, 1);
    const quint64 hits = cache.stats().hits;
    cache.translate(sql, nullptr, 2); // another schema: translated again
    EXPECT_EQ(cache.stats().hits, hits);
    // Asked again with version 2, the entry stored by the previous call is reused.
    cache.translate(sql, nullptr, 2);
    EXPECT_EQ(cache.stats().hits, hits + 1);
}

// Each statement of a request holds room for its own text: a request of thousands of
// statements once held the whole request's size again for each of them.
TEST(TranslationCache, EachStatementHoldsRoomForItsOwnTextOnly)
{
    // One request of 5000 statements, each 31 characters long.
    const QString request = QStringLiteral("select a, b from t where c = d;").repeated(5000);
    TranslationCache cache;
    for (int pass = 0; pass < 2; ++pass) { // as first seen, and as remembered
        const Script s = cache.translate(request);
        ASSERT_TRUE(s.ok) << qPrintable(s.error);
        ASSERT_EQ(s.statements.size(), 5000u);
        for (const Statement &st : s.statements)
            ASSERT_LE(st.sql.capacity(), 4 * st.sql.size() + 64) << pass;
    }
}

TEST(TranslationCache, RememberedCallsOwnTheirNamesAndWords)
{
    TranslationCache cache;
    QString first = QString::fromLatin1("exec p_call @take = 0, word");
    cache.translate(first);
    // The first request's text is gone: what the shape kept of it must be its own.
    for (QChar &c : first)
        c = QLatin1Char('x');
    // Differs from the first text only in the value 1, so it reuses the stored shape, whose
    // procedure name and bare word must still read correctly after the first text was overwritten.
    const Script s = cache.translate(QStringLiteral("exec p_call @take = 1, word"));
    EXPECT_EQ(cache.stats().hits, 1u);
    ASSERT_EQ(s.statements.size(), 1u);
    const ProcedureCall &call = s.statements[0].call;
    EXPECT_EQ(call.name, QStringLiteral("p_call"));
    ASSERT_EQ(call.args.size(), 2u);
    EXPECT_EQ(call.args[0].name, QStringLiteral("take"));
    EXPECT_EQ(call.args[0].value.toInt(), 1);
    EXPECT_EQ(call.args[1].text, QStringLiteral("word"));
    EXPECT_EQ(call.args[1].value.toString(), QStringLiteral("word"));
}

// Whatever the cache saw before with the same shape, each text answers as translated
// afresh, column types included: numbers written in other digits, long, signed, fractional.
TEST(TranslationCache, EarlierValuesOfAShapeNeverLeakIntoLaterOnes)
{
    DialectDb db;
    SqliteSchema schema(db.handle());
    // Each sequence shares one shape across texts that write numbers with digits from other
    // scripts or fullwidth forms, with leading zeros, near and past the 32-bit integer limits,
    // with a separate or doubled sign, and as fractions or exponents.
    const std::vector<QStringList> sequences = {
        {QStringLiteral("select \u0661^1^2"), QStringLiteral("select 0^1^2"),
         QStringLiteral("select \uFF17^1^2")},
        {QStringLiteral("select \u0967\u0968 x"), QStringLiteral("select 12 x")},
        {QStringLiteral("select 0000000001^1"), QStringLiteral("select 9999999999^1"),
         QStringLiteral("select 99999999999999999999^1"), QStringLiteral("select 2147483647^1"),
         QStringLiteral("select 2147483648^1")},
        {QStringLiteral("select -2147483648 + 1"), QStringLiteral("select -2147483649 + 1"),
         QStringLiteral("select - 5 + 1"), QStringLiteral("select -05 + 1")},
        {QStringLiteral("select .5 * 2"), QStringLiteral("select 5. * 2"),
         QStringLiteral("select 1.5e3 * 2"), QStringLiteral("select 15e3 * 2")},
        {QStringLiteral("select id from t_patient where id = 1^2"),
         QStringLiteral("select id from t_patient where id = \u0661^2")},
    };
    for (const QStringList &sequence : sequences) {
        // A fresh cache for each sequence means only earlier texts of the same sequence can affect
        // a later one.
        TranslationCache cache;
        for (const QString &sql : sequence)
            EXPECT_EQ(describe(cache.translate(sql, &schema)).toStdString(),
                      describe(translate(sql, &schema)).toStdString())
                << qPrintable(sequence.join(QStringLiteral(" / ")));
    }
}
