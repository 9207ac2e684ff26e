// Fee return and daily-fee rules without widgets: matching entered quantities to the newest
// returnable lines, the amounts of a return line, the deposit rule of a supplementary
// daily charge and the check of a missed day before it enters a call.

#include "modules/inpatient/billing/fee_return_rules.h"

#include <gtest/gtest.h>

using namespace qel::inpatient;

namespace
{

// Turns a decimal literal from the tables into an exact value; every literal passed here is a
// plain decimal, so the parse result is taken directly.
ExactDec dec(const char *text)
{
    return *ParseDec(QString::fromLatin1(text));
}

// Builds a returnable line with only its id, item key and returnable quantity set; everything else
// keeps its default.
ReturnableLine line(const char *id, const QString &key, const char *can)
{
    ReturnableLine l;
    l.id = QString::fromLatin1(id);
    l.itemKey = key;
    l.canReturn = dec(can);
    return l;
}

// One line the match is expected to have taken from: its id, the quantity as two-decimal text and
// the seqno it received.
struct Taken {
    const char *id;
    const char *qt;
    int seqno;
};

// One matching scenario; byItemKey chooses whether request rows name a line id (false) or an item
// key (true).
struct MatchCase {
    const char *name;
    bool byItemKey;
    QList<ReturnableLine> lines; // newest first
    QList<ReturnRequest> requests;
    QList<Taken> taken; // lines with a quantity, in line order
    QList<ReturnMatchError> errors;
};

TEST(FeeReturnRules, MatchingTakesNewestLinesFirst)
{
    // The second case passes the upper-cased copy of this key, and it must still find both k1
    // lines while skipping the line keyed "other".
    const QString k1 = ReturnItemKey({"7", "0", "3", "12", "10", "2.5", "1"});
    const MatchCase cases[] = {
        {"five against two lines of three", false,
         {line("20", "", "3"), line("10", "", "3")},
         {{1, "20", dec("3")}, {2, "10", dec("2")}},
         {{"20", "3.00", 1}, {"10", "2.00", 2}}, {}},
        {"summed item split over its lines, newest first", true,
         {line("20", k1, "3"), line("15", "other", "9"),
          line("10", k1, "3")},
         {{1, ReturnItemKey({"7", "0", "3", "12", "10", "2.5", "1"}).toUpper(), dec("5")}},
         {{"20", "3.00", 1}, {"10", "2.00", 2}}, {}},
        {"more than all lines together", true,
         {line("20", k1, "3"), line("10", k1, "3")},
         {{4, k1, dec("7")}},
         {{"20", "3.00", 1}, {"10", "3.00", 2}}, {{4, ReturnMatchFault::Exceeds}}},
        {"no line at all", false, {line("20", "", "3")},
         {{2, "99", dec("1")}}, {}, {{2, ReturnMatchFault::NotFound}}},
        {"two rows never take one line twice", true,
         {line("20", k1, "3")},
         {{1, k1, dec("2")}, {2, k1, dec("2")}},
         {{"20", "3.00", 1}}, {{2, ReturnMatchFault::Exceeds}}},
        {"quantities below 0.001 are skipped", false, {line("20", "", "3")},
         {{1, "20", dec("0.0009")}}, {}, {}},
    };
    for (const MatchCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh index per case, so quantities taken in one case never carry into the next.
        TReturnableIndex index(c.lines, c.byItemKey);
        // The errors are compared as a list, so their order and row numbers both count.
        EXPECT_EQ(index.Match(c.requests), c.errors);
        QList<Taken> got;
        QStringList gotText, wantText;
        // Only lines that received a quantity are listed, in index order, as id:quantity#seqno
        // with the quantity at two decimals.
        for (const ReturnableLine &l : index.lines())
            if (l.taken > 0)
                gotText << l.id + ":" + DecText(l.taken, 2) + "#" + QString::number(l.seqno);
        for (const Taken &t : c.taken)
            wantText << QString::fromLatin1(t.id) + ":" + t.qt + "#" + QString::number(t.seqno);
        // The lists are compared as joined text so that a failure prints both sides readably.
        EXPECT_EQ(gotText.join(' ').toStdString(), wantText.join(' ').toStdString());
    }
}

TEST(FeeReturnRules, ReturnLineAmountsAgreeToTheFen)
{
    // Expected texts in order: qt, returnqt, rtamt, realamt, discount, disamt.
    struct Case {
        const char *q, *uprice, *discount;
        ReturnAmounts out;
    } cases[] = {
        {"3", "0.29", "0.85", {"-3.00", "3.00", "-0.87", "-0.74", "0.85", "-0.13"}},
        // rounded apart, q×u×(1−d) would give -0.15 and -0.40: one fen off the difference
        {"1", "1.005", "0.85", {"-1.00", "1.00", "-1.01", "-0.85", "0.85", "-0.16"}},
        {"1", "2.675", "0.85", {"-1.00", "1.00", "-2.68", "-2.27", "0.85", "-0.41"}},
        {"2", "4.5", "", {"-2.00", "2.00", "-9.00", "-9.00", "1.0000", "0.00"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.uprice) + " d=" + c.discount);
        // First case: rtamt = −3 × 0.29 = −0.87; realamt = −0.87 × 0.85 = −0.7395 → −0.74; disamt
        // = −0.87 − (−0.74) = −0.13. An empty discount is written as 1.0000, so realamt equals
        // rtamt and disamt is 0.00.
        const ReturnAmounts a = ReturnLineAmounts(dec(c.q), dec(c.uprice),
                                                  QString::fromLatin1(c.discount));
        // All six texts are compared at once, so a failure shows every amount side by side.
        EXPECT_EQ(QStringList({a.qt, a.returnqt, a.rtamt, a.realamt, a.discount, a.disamt}),
                  QStringList({c.out.qt, c.out.returnqt, c.out.rtamt, c.out.realamt,
                               c.out.discount, c.out.disamt}));
        // The identity the mended amount keeps: rtamt − realamt = disamt.
        EXPECT_EQ(*ParseDec(a.rtamt) - *ParseDec(a.realamt), *ParseDec(a.disamt));
        // The insert carries the same texts, the discount as a number.
        ReturnLineValues v;
        v.taken = dec(c.q);
        v.uprice = dec(c.uprice);
        v.discount = QString::fromLatin1(c.discount);
        const QString insert = ReturnLineInsert(v);
        // The expected fragment follows the insert's column order qt, returnqt, uprice, opttime,
        // opterid, rtamt, realamt, discount, disamt. The values leave opttime and opterid unset,
        // so they appear as '' and as an empty slot. uprice is given four decimals and the
        // discount six.
        const QString amounts = QLatin1Char(',') + a.qt + QLatin1Char(',') + a.returnqt +
                                QLatin1Char(',') + DecText(dec(c.uprice), 4) +
                                QStringLiteral(",'',,") + a.rtamt + QLatin1Char(',') +
                                a.realamt + QLatin1Char(',') +
                                DecText(ParseDec(a.discount).value_or(0), 6) + QLatin1Char(',') +
                                a.disamt + QLatin1Char(',');
        // The fragment and the whole statement are both printed on failure, so the differing
        // column can be found.
        EXPECT_TRUE(insert.contains(amounts)) << insert.toStdString() << "\n"
                                              << amounts.toStdString();
    }
}

TEST(FeeReturnRules, ReturnLineInsertQuotesTexts)
{
    ReturnLineValues v;
    // The largest qint64, so the test fails if the id is narrowed on its way into the statement.
    v.id = 9223372036854775807; // keys may use every digit
    // A quote inside a text is doubled in the output: 'TF''1'.
    v.code = QStringLiteral("TF'1");
    // The text null is written bare as SQL null, not as the quoted word.
    v.adviceid = v.advicedetailid = v.adviceType = v.dwhid = QStringLiteral("null");
    v.unit = QStringLiteral("盒");
    v.packingratio = QStringLiteral("1.0000");
    v.cprice = QStringLiteral("2.0000");
    v.feeclassid = QStringLiteral("6");
    v.itemid = QStringLiteral("103");
    v.advexeid = QStringLiteral("12");
    v.inid = QStringLiteral("9001");
    v.patientid = QStringLiteral("7001");
    v.seqno = 2;
    v.ownerid = QStringLiteral("13");
    v.type = QStringLiteral("1");
    v.opttime = QStringLiteral("2026-12-14 10:00:00");
    v.opterid = QStringLiteral("3");
    v.reasonCode = QStringLiteral("2");
    // Quotes at the start, middle and end of the reason all come out doubled, as 'O''Brien 拒绝'''.
    v.reasonText = QStringLiteral("O'Brien 拒绝'");
    v.taken = dec("1.5");
    v.uprice = dec("2");
    v.discount = QStringLiteral("0.9");
    // sflag 4, state 0 and executeflag 0 are fixed by the builder. The amounts follow the rules
    // above: 1.5 × 2 gives rtamt −3.00, × 0.9 gives realamt −2.70, and disamt is −0.30.
    EXPECT_EQ(ReturnLineInsert(v),
              QStringLiteral(
                  "insert into T_Ihp_Advice_Exe(id,code,adviceid,advicedetailid,AdviceType,dwhid,"
                  "unit,packingratio,cprice,feeclassid,itemid,advexeid,inid,patientid,seqno,sflag,"
                  "state,executeflag,ownerid,type,qt,returnqt,uprice,opttime,opterid,rtamt,"
                  "realamt,discount,disamt,returnflag,returnmemo) values (9223372036854775807,"
                  "'TF''1',null,null,"
                  "null,null,'盒',1.0000,2.0000,6,103,12,9001,7001,2,4,0,0,13,1,-1.50,1.50,"
                  "2.0000,'2026-12-14 10:00:00',3,-3.00,-2.70,0.900000,-0.30,'2','O''Brien "
                  "拒绝''')"));
}

TEST(FeeReturnRules, DepositRuleByModeAndDecision)
{
    // Against a state holding 100 and 50, a charge of 50 passes silently and one of 60 falls to
    // the mode in the last field. Mode 0 charges, mode 1 asks and obeys the answer, and mode 2
    // shows the refusal and denies. A state whose first field is false always charges. A
    // remembered Charge or Skip decides without any callback, even when the answer would say
    // otherwise.
    struct Case {
        const char *name;
        DepositState deposit;
        const char *amount;
        DepositDecision decision;
        bool answer;
        bool allowed;
        int asked, refused;
    } cases[] = {
        {"fits the alert", {true, dec("100"), dec("50"), 2}, "50", DepositDecision::Ask, false,
         true, 0, 0},
        {"unknown deposit charges", {false, 0, dec("50"), 2}, "80", DepositDecision::Ask, false,
         true, 0, 0},
        {"warn asks, No", {true, dec("100"), dec("50"), 1}, "60", DepositDecision::Ask, false,
         false, 1, 0},
        {"warn asks, Yes", {true, dec("100"), dec("50"), 1}, "60", DepositDecision::Ask, true,
         true, 1, 0},
        {"warn remembered charge", {true, dec("100"), dec("50"), 1}, "60",
         DepositDecision::Charge, false, true, 0, 0},
        {"warn remembered skip", {true, dec("100"), dec("50"), 1}, "60", DepositDecision::Skip,
         true, false, 0, 0},
        {"forbid shows once", {true, dec("100"), dec("50"), 2}, "60", DepositDecision::Ask, true,
         false, 0, 1},
        {"forbid after refusal is silent", {true, dec("100"), dec("50"), 2}, "60",
         DepositDecision::Skip, true, false, 0, 0},
        {"no rule", {true, dec("100"), dec("50"), 0}, "60", DepositDecision::Ask, false, true, 0,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Counts how often each callback runs, so that repeated prompts or refusals would fail the
        // test.
        int asked = 0, refused = 0;
        const bool allowed = DepositAllows(
            c.deposit, dec(c.amount), c.decision,
            [&] { ++asked; return c.answer; }, [&] { ++refused; });
        EXPECT_EQ(allowed, c.allowed);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(refused, c.refused);
    }
}

// Only a valid date, optionally followed by a time, is accepted, and only its date part is kept.
// Anything trailing, an impossible day such as 30 February, or empty input gives an empty text
// rather than a trimmed one.
TEST(FeeReturnRules, MissedDayMustBeADate)
{
    EXPECT_EQ(MissedDayText("2026-12-01"), "2026-12-01");
    EXPECT_EQ(MissedDayText("2026-12-01 00:00:00"), "2026-12-01");
    EXPECT_EQ(MissedDayText("2026-12-01'; delete t_ihp_inhospital--"), "");
    EXPECT_EQ(MissedDayText("2026-02-30"), "");
    EXPECT_EQ(MissedDayText(""), "");
}

} // namespace

namespace
{

TEST(FeeReturnRules, InsertBuilderSplitsLinesInOrder)
{
    // Two rows per statement, so five lines must give statements of 2, 2 and 1 rows.
    TReturnInsertBuilder builder(2);
    QStringList rows;
    for (int i = 1; i <= 5; ++i) {
        ReturnLineValues v;
        v.id = 100 + i;
        v.seqno = i;
        v.taken = kDecOne;
        v.uprice = kDecOne;
        builder.Add(v);
        // The row as the single insert writes it.
        const QString single = ReturnLineInsert(v);
        // The offset + 8 stops just before "(", so each row keeps its parentheses exactly as the
        // single insert writes them.
        rows << single.mid(single.indexOf(QStringLiteral(" values (")) + 8);
    }
    EXPECT_EQ(builder.count(), 5);
    const QStringList statements = builder.Take();
    ASSERT_EQ(statements.size(), 3);
    // The shared head is the column part up to and including "values ", taken from an insert of
    // default values.
    const QString head = ReturnLineInsert(ReturnLineValues())
                             .left(ReturnLineInsert(ReturnLineValues()).indexOf(" values (") + 8);
    EXPECT_EQ(statements[0], head + rows[0] + QLatin1Char(',') + rows[1]);
    EXPECT_EQ(statements[1], head + rows[2] + QLatin1Char(',') + rows[3]);
    EXPECT_EQ(statements[2], head + rows[4]);
    // Take hands over every pending statement and leaves the builder empty, so a second Take
    // returns nothing.
    EXPECT_EQ(builder.count(), 0);
    EXPECT_TRUE(builder.Take().isEmpty());
}

// Return lines firstId, firstId + 1, …; below, two to a statement as the builder makes them
// and as the single inserts spell them.
ReturnLineValues returnLine(qint64 firstId, int i)
{
    ReturnLineValues v;
    // Ids run firstId, firstId + 1, …, and seqno counts from 1.
    v.id = firstId + i;
    v.seqno = i + 1;
    v.taken = kDecOne;
    v.uprice = kDecOne;
    v.reasonText = QStringLiteral("计费错误");
    return v;
}

QStringList builtInserts(qint64 firstId, int lines)
{
    // A new builder for each call, so any reuse seen in the test below comes from statements
    // released between builders.
    TReturnInsertBuilder builder(2);
    for (int i = 0; i < lines; ++i)
        builder.Add(returnLine(firstId, i));
    return builder.Take();
}

QStringList expectedInserts(qint64 firstId, int lines)
{
    QStringList out;
    for (int i = 0; i < lines; ++i) {
        const QString single = ReturnLineInsert(returnLine(firstId, i));
        // An even index starts a new statement; an odd one appends its row to the previous
        // statement, mirroring two rows per statement.
        if (i % 2 == 0)
            out << single;
        else
            out.last() += QLatin1Char(',') + single.mid(single.indexOf(" values (") + 8);
    }
    return out;
}

// A save writes into the statement buffers of an earlier one once nobody holds them: the
// statements a caller still holds never change, and a buffer written again starts empty.
TEST(FeeReturnRules, InsertBuilderReusesOnlyReleasedStatements)
{
    const QStringList held = builtInserts(100, 5);
    QList<QByteArray> heldBytes; // copies that share no buffer with the statements
    for (const QString &s : held)
        heldBytes << s.toUtf8();
    // A second build while the first result is still held must be correct and must leave the held
    // statements byte-for-byte unchanged.
    EXPECT_EQ(builtInserts(200, 3), expectedInserts(200, 3));
    ASSERT_EQ(held.size(), heldBytes.size());
    for (qsizetype i = 0; i < held.size(); ++i)
        EXPECT_EQ(held.at(i).toUtf8(), heldBytes.at(i));
    EXPECT_EQ(held, expectedInserts(100, 5));

    const QChar *released = nullptr;
    {
        const QStringList big = builtInserts(300, 6);
        EXPECT_EQ(big, expectedInserts(300, 6));
        // The address of the last statement's characters, recorded before big and all its
        // statements go out of scope.
        released = big.last().constData();
    }
    const QStringList next = builtInserts(400, 1);
    EXPECT_EQ(next, expectedInserts(400, 1));
    ASSERT_EQ(next.size(), 1);
    // The one-row statement of the next build is expected in exactly the buffer that big released.
    EXPECT_EQ(next.first().constData(), released);
}

} // namespace
