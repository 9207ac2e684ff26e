// The dosing-frequency list and dialog end to end on the stand-in server: the pattern's
// state switch, add and modify, and the frequency's own rules.

#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "core/transport/log_thread.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/frequency_dialog.h"
#include "modules/master/dictionaries/frequency_view.h"
#include "core/text/text_utils.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/when_shown.h"

#include <QCheckBox>

using namespace qelmastertest;

namespace
{
class Frequency : public MasterWindowTest
{
protected:
    // Builds a fresh view on each call and shows it; assigning to the unique_ptr destroys any
    // earlier view, so the returned raw pointer is valid only until the next open or the end of
    // the fixture.
    TfFrequencyView *open()
    {
        view = std::make_unique<TfFrequencyView>();
        show(view.get());
        return view.get();
    }
    // Counts every row of the operation log, so tests compare totals before and after an action
    // instead of searching for one message.
    int logRows() { return scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log")).toInt(); }
    // Returns the state column of one id as text; the tests expect "0" for a row as seeded and "1"
    // after Ctrl+D has disabled it.
    QString stateOf(int id)
    {
        return scalar(QStringLiteral("select state from T_Bas_Frequency where id = ") +
                      QString::number(id));
    }
    // Fills a new frequency's required fields in the open dialog.
    static void fill(TfFrequency *d, const QString &name)
    {
        // The saved row then carries cunit 1, ctimes 2 and conversionclength 24, as the add test
        // checks, so unit value "1" is the one that converts to 24.
        d->edtName->setText(name);
        d->btetype->setQelValue(QStringLiteral("1"));
        d->edtclength->setText(QStringLiteral("1"));
        d->btecunit->setQelValue(QStringLiteral("1"));
        d->edtctimes->setText(QStringLiteral("2"));
    }
    // Owned by the fixture and destroyed with it, which keeps the view alive across every step of
    // a test.
    std::unique_ptr<TfFrequencyView> view;
};
} // namespace

TEST_F(Frequency, RowsWithoutANameAreRefusedBeforeAnyQuestion)
{
    // An empty name and the text '0' are both treated as a row without information, so each of the
    // two rows must be refused.
    exec(QStringLiteral("update T_Bas_Frequency set name = '' where id = 1"));
    exec(QStringLiteral("update T_Bas_Frequency set name = '0' where id = 2"));
    TfFrequencyView *v = open();
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        clickRow(v->SG, row);
        ctrlKey(v->SG, Qt::Key_D);
        EXPECT_EQ(hintText(), QStringLiteral("选中行无信息"));
    }
    // boxes collects every question asked; staying empty shows the refusal comes before any
    // confirmation, and the unchanged state shows nothing was written.
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(stateOf(1), QStringLiteral("0"));
}

TEST_F(Frequency, DisableAndEnableSwitchTheRowAndLogOnlyWhatWasWritten)
{
    TfFrequencyView *v = open();
    // Ctrl+D on a named row asks once, writes state 1 and logs exactly one message built from the
    // row's name.
    clickRow(v->SG, 2);
    ctrlKey(v->SG, Qt::Key_D);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("是否停用【每日两次】")});
    EXPECT_EQ(stateOf(2), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select message from T_Sys_Opt_Log")),
              QStringLiteral("停用每日两次"));
    EXPECT_EQ(listed(v->SG).size(), 2);

    {
        // While fault is in scope, statements beginning with this text fail on the server; one hit
        // shows the update was tried once and not retried.
        qeltest::StatementFault fault(*server, QStringLiteral("update T_Bas_Frequency"));
        clickRow(v->SG, 1);
        ctrlKey(v->SG, Qt::Key_D);
        EXPECT_EQ(fault.hits(), 1);
    }
    // The state stays "0" and the log total stays 1: the log is written only after the update
    // succeeds.
    EXPECT_EQ(stateOf(1), QStringLiteral("0"));
    EXPECT_EQ(logRows(), 1) << "a failed switch writes no log";

    // The right taken away while the window is open: nothing is asked or written.
    session->onGetPrivilege = [](qint64 id) { return id == 80107003 ? 0 : 1; };
    // Cleared so the next check sees only this press; with the privilege lookup returning 0 for
    // that id, Ctrl+D on the still-selected row must ask nothing and change neither table.
    boxes.clear();
    ctrlKey(v->SG, Qt::Key_D);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(stateOf(1), QStringLiteral("0"));
    EXPECT_EQ(logRows(), 1);
}

TEST_F(Frequency, UnitAndRangeRules)
{
    // HoursOfUnit returns the hours of a unit name as text, and an empty string for a unit it does
    // not know.
    EXPECT_EQ(TfFrequency::HoursOfUnit(QStringLiteral("小时")), QStringLiteral("1"));
    EXPECT_EQ(TfFrequency::HoursOfUnit(QStringLiteral("天")), QStringLiteral("24"));
    EXPECT_EQ(TfFrequency::HoursOfUnit(QStringLiteral("周")), QStringLiteral("168"));
    EXPECT_EQ(TfFrequency::HoursOfUnit(QStringLiteral("月")), QString());
    // Each case gives the typed text, whether an integer is required, and what InRange leaves.
    struct Case {
        const char *typed;
        bool asInteger;
        const char *left;
    };
    // From the cases: numbers up to 1000 are kept as typed, anything larger or non-numeric becomes
    // "0", and in integer mode 2.5 becomes "0" while "24.0000" passes unchanged because its value
    // is whole.
    for (const Case c : {Case{"1000", false, "1000"}, Case{"1000.5", false, "0"},
                         Case{"0.5", false, "0.5"}, Case{"abc", false, "0"},
                         Case{"1000", true, "1000"}, Case{"1001", true, "0"},
                         Case{"2.5", true, "0"}, Case{"24.0000", true, "24.0000"}}) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(TfFrequency::InRange(QString::fromLatin1(c.typed), c.asInteger),
                  QString::fromLatin1(c.left));
    }

    // initFm with these arguments proposes code 0001, as the next test checks, and must succeed
    // before the dialog is shown.
    TfFrequency d;
    ASSERT_TRUE(d.initFm(1, QString(), 80107001));
    show(&d);
    // Choosing a unit by its text refills edtconversionclength at once; the order 周, 小时, 天 makes
    // every step change the value.
    for (const auto &[unit, hours] : {std::pair{"周", "168"}, std::pair{"小时", "1"},
                                      std::pair{"天", "24"}}) {
        ASSERT_TRUE(d.btecunit->QelSetText(QString::fromUtf8(unit)));
        EXPECT_EQ(d.edtconversionclength->text(), QLatin1String(hours)) << unit;
    }
    // The range check runs when the length field loses focus, so focus moves away and events
    // settle before the field is expected to read "0".
    d.edtclength->setFocus();
    typeText(d.edtclength, QStringLiteral("1000.5"));
    d.edtctimes->setFocus();
    settle();
    EXPECT_EQ(d.edtclength->text(), QStringLiteral("0"));
}

TEST_F(Frequency, ChecksRunInOrderAndMarkTheFirstFailingField)
{
    TfFrequency d;
    ASSERT_TRUE(d.initFm(1, QString(), 80107001));
    EXPECT_EQ(d.edtCode->text(), QStringLiteral("0001")) << "the proposed code";
    show(&d);
    // Three faults at once: a code out of range, no type (index -1) and an empty name; CheckFMErr
    // returns true when it finds any.
    d.edtCode->setText(QStringLiteral("123456"));
    d.btetype->setCurrentIndex(-1);
    ASSERT_TRUE(d.CheckFMErr());
    EXPECT_TRUE(d.edtCode->QelErrorState());
    EXPECT_EQ(d.edtCode->toolTip(), QStringLiteral("编号超出范围"));
    EXPECT_TRUE(d.edtName->QelErrorState());
    EXPECT_TRUE(d.btetype->QelErrorState());
    // All three fields are marked, but focus goes to the code, the first field checked.
    EXPECT_TRUE(d.edtCode->hasFocus());

    // BID is already used by a seeded row, so only the code is marked with the exists tooltip, and
    // filling the name clears its mark.
    d.edtCode->setText(QStringLiteral("BID"));
    fill(&d, QStringLiteral("每日两次"));
    ASSERT_TRUE(d.CheckFMErr());
    EXPECT_EQ(d.edtCode->toolTip(), QStringLiteral("编号已存在"));
    EXPECT_FALSE(d.edtName->QelErrorState());
}

TEST_F(Frequency, AddAsksBeforeADuplicateNameAndContinuesWithANewCode)
{
    TfFrequencyView *v = open();
    int step = 0;
    // WhenShown runs this lambda when the modal dialog appears, so the whole add session happens
    // before the Ctrl+N press returns.
    qeltest::WhenShown<TfFrequency> act([&](TfFrequency *d) {
        ASSERT_TRUE(d->chkSeries->isChecked());
        EXPECT_EQ(d->edtCode->text(), QStringLiteral("0001"));
        fill(d, QStringLiteral("每日两次"));
        boxAnswer = 7; // No: nothing saved, the dialog stays
        ctrlKey(d, Qt::Key_S);
        EXPECT_EQ(boxes.value(0), QStringLiteral("名称【每日两次】已存在是否继续保存"));
        // Four rows, the seeded count, show that answering No saved nothing.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Frequency")), "4");
        // 6 answers Yes, so the save goes ahead despite the duplicate name.
        boxAnswer = 6;
        ctrlKey(d, Qt::Key_S);
        EXPECT_EQ(hintText(), QStringLiteral("增加成功"));
        // After a successful save in continuous add, the dialog proposes the next code and clears
        // the name for the next entry.
        EXPECT_EQ(d->edtCode->text(), QStringLiteral("0002")) << "continuous add";
        EXPECT_EQ(d->edtName->text(), QString());
        fill(d, QStringLiteral("隔日一次"));
        ctrlKey(d, Qt::Key_S);
        step = 1;
        // Modal result 2 closes the dialog; step set just before it proves the lambda ran to its
        // end.
        d->setModalResult(2);
    });
    ctrlKey(v->SG, Qt::Key_N);
    EXPECT_EQ(step, 1);
    // Two rows share the name: the seeded one and the one saved after answering Yes.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Frequency where name = '每日两次'")),
              "2");
    for (const auto &[column, value] : {std::pair{"ctimes", "2"}, std::pair{"cunit", "1"},
                                        std::pair{"conversionclength", "24"}})
        EXPECT_EQ(scalar(QStringLiteral("select %1 from T_Bas_Frequency where code = '0002'")
                             .arg(QLatin1String(column))),
                  QLatin1String(value))
            << column;
    EXPECT_EQ(scalar(QStringLiteral("select pinyin from T_Bas_Frequency where code = '0002'")),
              QStringLiteral("GRYC"));
    // The first log row by id joins message and dblog, so both parts are checked in one value.
    EXPECT_EQ(scalar(QStringLiteral("select top 1 message + '/' + dblog from T_Sys_Opt_Log "
                                    "order by id")),
              QStringLiteral("频次管理:每日两次/0"));
    EXPECT_TRUE(listed(v->SG).contains(QStringLiteral("隔日一次"))) << "listed again";
}

TEST_F(Frequency, ContinuousModifyStepsToTheNextRowAndStopsOnTheLast)
{
    TfFrequencyView *v = open();
    // Row 2 holds code BID, the first code the modify dialog is expected to show.
    clickRow(v->SG, 2);
    QStringList codes;
    qeltest::WhenShown<TfFrequency> act([&](TfFrequency *d) {
        for (int i = 0; i < 3; ++i) {
            codes << d->edtCode->text();
            d->edtName->setText(d->edtName->text() + QStringLiteral("改"));
            ctrlKey(d, Qt::Key_S);
        }
        d->setModalResult(2);
    });
    ctrlKey(v->SG, Qt::Key_E);
    // Each save moves on to the next row, but on the last row (TID) it stays, so id 3 is saved
    // twice and ends with two suffixes.
    EXPECT_EQ(codes, QStringList({"BID", "TID", "TID"}));
    // The modified row's own name and code are left out of the duplicate checks, so no question is
    // raised.
    EXPECT_TRUE(boxes.isEmpty()) << "its own name and code raise no question";
    EXPECT_EQ(scalar(QStringLiteral("select name from T_Bas_Frequency where id = 3")),
              QStringLiteral("每日三次改改"));
    EXPECT_EQ(scalar(QStringLiteral("select name from T_Bas_Frequency where id = 1")),
              QStringLiteral("每日一次"));
}

TEST_F(Frequency, ModifyWithoutARowAsksToChooseOne)
{
    exec(QStringLiteral("delete from T_Bas_Frequency"));
    TfFrequencyView *v = open();
    // shown counts how often the dialog appeared; the lambda only closes it if it ever does.
    qeltest::WhenShown<TfFrequency> never([](TfFrequency *d) { d->setModalResult(2); });
    ctrlKey(v->SG, Qt::Key_E);
    EXPECT_EQ(hintText(), QStringLiteral("请选择频次"));
    EXPECT_EQ(never.shown, 0);
}

TEST_F(Frequency, TheDatabaseInitialsAreTheDialogsInitials)
{
    const QStringList names = {QStringLiteral("每日一次"), QStringLiteral("隔日一次"),
                               QStringLiteral("每周两次"), QStringLiteral("Q6H每六小时"),
                               QStringLiteral("必要时")};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QString wubi;
        // getPinyin returns the pinyin initials and fills wubi through its second argument; the
        // database function must agree with both, using mode 0 for pinyin and 1 for wubi.
        const QString pinyin = session->getPinyin(name, wubi);
        EXPECT_EQ(scalar(QStringLiteral("select dbo.f_getPinyin(") + SqlQuoted(name) +
                         QStringLiteral(",0)")),
                  pinyin);
        EXPECT_EQ(scalar(QStringLiteral("select dbo.f_getPinyin(") + SqlQuoted(name) +
                         QStringLiteral(",1)")),
                  wubi);
    }
    TfFrequencyView *v = open();
    // Blanking every initial makes the action rebuild them from the names, for example MRLC for
    // row id 2.
    exec(QStringLiteral("update T_Bas_Frequency set pinyin = '', wb = ''"));
    v->ac_PinYin->Execute();
    EXPECT_EQ(hintText(), QStringLiteral("拼音五笔维护成功"));
    EXPECT_EQ(scalar(QStringLiteral("select pinyin from T_Bas_Frequency where id = 2")),
              QStringLiteral("MRLC"));
}

TEST_F(Frequency, TheCodeGeneratorNeverProposesAUsedCode)
{
    exec(QStringLiteral("insert into T_Bas_Frequency(id, code, name) values "
                        "(20, '0007', 'a'), (21, '12', 'b'), (22, 'X99', 'c')"));
    // The largest numeric code is 12, so an empty prefix gives 13 padded to four digits, and
    // prefix X after X99 gives X100.
    EXPECT_EQ(scalar(QStringLiteral("exec p_genOnlyCode T_Bas_Frequency,code,'',0")),
              QStringLiteral("0013"));
    EXPECT_EQ(scalar(QStringLiteral("exec p_genOnlyCode T_Bas_Frequency,code,'X',0")),
              QStringLiteral("X100"));
    // A table the database lacks is refused: its row carries no code.
    EXPECT_EQ(scalar(QStringLiteral("exec p_genOnlyCode T_Bas_Frequencies,code,'',0")), QString());
}

TEST_F(Frequency, ASaveWhoseRightWasTakenAwayWritesNothing)
{
    TfFrequency d;
    ASSERT_TRUE(d.initFm(1, QString(), 80107001));
    show(&d);
    fill(&d, QStringLiteral("隔日一次"));
    // The privilege is removed only after the dialog is open, so the save itself must refuse: the
    // row count stays 4 and m_isOK stays false.
    session->onGetPrivilege = [](qint64 id) { return id == 80107001 ? 0 : 1; };
    ctrlKey(&d, Qt::Key_S);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_Frequency")), QStringLiteral("4"));
    EXPECT_FALSE(d.m_isOK);
    EXPECT_TRUE(hintText().startsWith(QStringLiteral("没有相关"))) << hintText().toStdString();
}

TEST_F(Frequency, ACodeTakenMeanwhileByAnotherWorkstationIsMarkedLikeAnExistingOne)
{
    TfFrequency d;
    ASSERT_TRUE(d.initFm(1, QString(), 80107001));
    show(&d);
    fill(&d, QStringLiteral("隔日一次"));
    // Between the dialog's checks and its insert, another workstation saves the same code.
    TkivTCPClient *c = client.get();
    // The original function is kept so the wrapper can pass calls on and so it can be restored
    // afterwards.
    const auto exec = client->ExecSQL;
    // Just before the dialog's insert reaches the server, a row with the same code is inserted
    // through TCPExecSQL, bypassing the wrapper so the rival insert does not trigger it again.
    client->ExecSQL = [&, c](const QString &sql, const QString &memo) {
        if (sql.startsWith(QStringLiteral("insert into T_Bas_Frequency"), Qt::CaseInsensitive))
            c->TCPExecSQL(QStringLiteral("insert into T_Bas_Frequency(id, code, name) values "
                                         "(30, '0001', '别处')"),
                          QString());
        return exec(sql, memo);
    };
    ctrlKey(&d, Qt::Key_S);
    // Restored so the fixture's later queries go through the original path.
    client->ExecSQL = exec;
    // The dialog treats the clash like an existing code, marking the code field with the same
    // tooltip as its own check, and the other workstation's row keeps the code.
    EXPECT_FALSE(d.m_isOK);
    EXPECT_TRUE(d.edtCode->QelErrorState());
    EXPECT_EQ(d.edtCode->toolTip(), QStringLiteral("编号已存在"));
    EXPECT_EQ(scalar(QStringLiteral("select name from T_Bas_Frequency where code = '0001'")),
              QStringLiteral("别处"));
}
