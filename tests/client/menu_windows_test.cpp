// The small windows behind the system menu: push popup, work reminders, my-desktop editor,
// layout-string panel, skin chooser, data-lock list, about window and contact panel.
#include "client/about_form.h"
#include "client/call_me.h"
#include "client/data_lock.h"
#include "client/display_panel.h"
#include "client/push_form.h"
#include "client/set_my_work.h"
#include "client/set_skin.h"
#include "client/work_warn.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/rich_edit.h"
#include "controls/skin/skin_data.h"
#include "core/session/password_digest.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/system/process_helpers.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/string_grid.h"
#include "tests/client/client_fixture.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using namespace qelclienttest;

namespace
{

class MenuWindows : public ClientServer
{
protected:
    // Base SetUp runs first; on a fatal failure it returns at once, so timers stay in their normal
    // mode and no later step runs on a half-built connection.
    void SetUp() override
    {
        ClientServer::SetUp();
        if (HasFatalFailure())
            return;
        // Manual mode stops timers from running by themselves: the tests step Timer1 and
        // tmrRestart one tick at a time with Fire(), so slide positions and restarts can be
        // counted exactly.
        TimerControl::SetManual(true);
    }
    void TearDown() override
    {
        // The clock override that PushTest installs is cleared before timers go back to normal, so
        // later tests read the real time. Then the base fixture is torn down last.
        SetNowSource(nullptr);
        TimerControl::SetManual(false);
        ClientServer::TearDown();
    }
    // Pixels of the image whose colour is near c.
    static int countNear(const QImage &img, const QRect &r, QColor c)
    {
        // Walks every pixel of r, with both edges included because the loops run up to bottom()
        // and right(). A pixel counts when each of its channels is within 59 of c. For c = red
        // (255,0,0), the pixel (210,40,30) counts, but (190,0,0) does not, because its red is 65
        // away. An empty rectangle gives 0.
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor p = img.pixelColor(x, y);
                if (qAbs(p.red() - c.red()) < 60 && qAbs(p.green() - c.green()) < 60 &&
                    qAbs(p.blue() - c.blue()) < 60)
                    ++n;
            }
        return n;
    }
};

// ---- push popup ----

class PushTest : public MenuWindows
{
protected:
    // Each test gets a new popup on a fake 1000x800 screen, so its positions are fixed numbers.
    // Sounds are recorded rather than played. The clock reads the member now, so a test can set
    // the time shown in the caption.
    void SetUp() override
    {
        MenuWindows::SetUp();
        if (HasFatalFailure())
            return;
        push = std::make_unique<TfPush>();
        // Every expected y below is measured from this screen's bottom edge at 800, for example
        // 800 - 77.
        push->ScreenRect = [] { return QRect(0, 0, 1000, 800); };
        push->PlaySound = [this](const QString &f) { sounds << f; };
        // The lambda captures this. MenuWindows::TearDown clears the source before the fixture is
        // destroyed, so it is never called on a dead fixture.
        SetNowSource([this] { return now; });
    }
    void TearDown() override
    {
        // The popup is destroyed before the base TearDown removes the clock source and switches
        // timers back.
        push.reset();
        MenuWindows::TearDown();
    }
    std::unique_ptr<TfPush> push;
    QStringList sounds;
    // The time returned by the now source. Tests move it forward to change the time in the
    // caption.
    QDateTime now{QDate(2026, 12, 14), QTime(8, 30, 5)};
};

TEST_F(PushTest, JsonAfterBlanksShowsTheTemplateRows)
{
    // Leading CR, LF, space and tab are skipped before the text is recognised as JSON. A JSON push
    // names a template through AppCodeID. Its rows show in grid SG, and the plain-text box edtLog
    // is hidden.
    push->SetSGMass(nullptr, QStringLiteral("\r\n \t {\"AppCodeID\":\"fPush_Patient\"}"));
    ASSERT_TRUE(push->isVisible());
    EXPECT_TRUE(static_cast<QWidget *>(push->SG)->isVisible());
    EXPECT_FALSE(push->edtLog->isVisible());
    // Row 1 is the first data row, because row 0 holds the titles. The expected pid comes from the
    // demo database.
    EXPECT_EQ(push->SG->GetValue(QStringLiteral("pid"), QString(), 1), QStringLiteral("Z2026002"));
    EXPECT_EQ(push->SG->GetFieldCaption(push->SG->GetFieldCol(QStringLiteral("name"))),
              QStringLiteral("姓名"));
    // The caption carries the now-source time down to the second.
    EXPECT_EQ(push->windowTitle(), QStringLiteral("友情提示【08:30:05】"));
    // Exactly one sound per shown push, and its path ends in the given relative file name.
    EXPECT_EQ(sounds.size(), 1);
    EXPECT_TRUE(sounds[0].endsWith(QStringLiteral("语音/弹屏.wav"))) << sounds[0].toStdString();
}

TEST_F(PushTest, PushesThatShowNothingCloseThePopup)
{
    const char *texts[] = {
        "{not json",
        "{\"AppCodeID\":\"fPush_Patient\",\"Condition1\":\"NOBODY\"}",
        "",
    };
    // Each case first shows a plain text, so the popup is visible. Then it sends a push that
    // yields nothing, which must hide the popup: malformed JSON, a template whose condition
    // matches no row, and an empty text.
    for (const char *t : texts) {
        // SetMass makes the popup visible. Without this, a hidden popup after the push would prove
        // nothing.
        push->SetMass(nullptr, QStringLiteral("先显示"));
        ASSERT_TRUE(push->isVisible());
        push->SetSGMass(nullptr, QString::fromUtf8(t));
        EXPECT_FALSE(push->isVisible()) << t;
    }
}

// Pushed texts come from other users: the popup shows at most its stated length.
TEST_F(PushTest, LongTextsAreCutAtTheStatedLength)
{
    // Lengths at the limit, one over it and far over it. Every case is shown as exactly
    // MaxMassLength characters, except the first, which is already that length.
    const struct {
        int length;
        int shown;
    } cases[] = {{TfPush::MaxMassLength, TfPush::MaxMassLength},
                 {TfPush::MaxMassLength + 1, TfPush::MaxMassLength},
                 {1000000, TfPush::MaxMassLength}};
    for (const auto &c : cases) {
        // One 16-bit character repeated, so the length of the string equals its count of QChar
        // units. Non-JSON text goes to edtLog.
        push->SetSGMass(nullptr, QString(c.length, QChar(0x6D88)));
        ASSERT_TRUE(push->edtLog->isVisible()) << c.length;
        EXPECT_EQ(push->edtLog->toPlainText().size(), c.shown) << c.length;
    }
}

TEST_F(PushTest, SecondPushRestartsTheSlideAndTheCaptionTime)
{
    // The $$FontColor=...$...$$ markup is consumed, and the plain words after it remain in the
    // text box.
    push->SetSGMass(nullptr, QStringLiteral("$$FontColor=255$急$$ 有新医嘱"));
    ASSERT_TRUE(push->edtLog->isVisible());
    EXPECT_TRUE(push->edtLog->toPlainText().contains(QStringLiteral("有新医嘱")));
    // A new push starts 77 pixels above the bottom of the screen, at y 723.
    EXPECT_EQ(push->y(), 800 - 77);
    for (int i = 0; i < 10; ++i)
        push->Timer1->Fire();
    EXPECT_EQ(push->y(), 800 - 130);
    // It rises until its bottom is a little more than 30 pixels above the screen's bottom.
    for (int i = 0; i < 100; ++i)
        push->Timer1->Fire();
    // After enough ticks it stops with its bottom 31 pixels above the screen's bottom edge.
    // Further ticks leave it there.
    EXPECT_EQ(push->y() + push->height(), 800 - 31);
    // 75 seconds after 08:30:05 is 08:31:20, which the caption must now show.
    now = now.addSecs(75);
    push->SetSGMass(nullptr, QStringLiteral("第二条"));
    // A second push puts the popup back at the starting height instead of leaving it where it had
    // stopped.
    EXPECT_EQ(push->y(), 800 - 77);
    EXPECT_EQ(push->windowTitle(), QStringLiteral("友情提示【08:31:20】"));
    push->Timer1->Fire();
    // The first tick after a restart moves it 8 pixels, from 800 - 77 to 800 - 85.
    EXPECT_EQ(push->y(), 800 - 85);
}

// ---- work reminders ----

TEST_F(MenuWindows, WorkRemindersColourRowsByLevel)
{
    // A level-3 reminder for user 1 in department 0. It is the row that must stay black, unlike
    // the red and blue rows already in the demo data.
    exec(QStringLiteral("insert into T_Sys_WorkAlert(id, deptID, userID, title, content, "
                        "alertTime, level, state) values (900, 0, 1, 'LEVEL3', 'x', "
                        "'2024-01-05 07:00:00', 3, 0)"));
    // The data dictionary cache is loaded before the form is built, as in the other form tests
    // here.
    ASSERT_TRUE(dm->LoadSQLCache(QStringLiteral("DataDict"), QString()));
    TfmWorkWarn form;
    // Only the fixed prefix of the stored-procedure call is checked.
    EXPECT_TRUE(form.ReminderCall().startsWith(QStringLiteral("exec  p_sys_alert 0,1,1,")));
    form.resize(900, 400);
    form.show();
    TkivInputGrid *g = form.SG;
    ASSERT_EQ(g->GetUseRowCount(), 5); // title + 4 open reminders of the user and department
    // Maps each title to its row, so the checks below do not depend on the order in which rows
    // come back.
    QMap<QString, int> rowOf;
    for (int r = 1; r < g->GetUseRowCount(); ++r)
        rowOf[g->GetValue(QStringLiteral("title"), QString(), r)] = r;
    // The time reads as a date and time, not as the day number it is stored as.
    EXPECT_EQ(g->GetCellData(g->GetFieldCol(QStringLiteral("alertTime")),
                             rowOf[QStringLiteral("数据备份")])
                  .toStdString(),
              "2024-01-05 09:00:00");
    // Selects a row other than the ones checked, so those rows are not drawn as the current row.
    g->setRow(rowOf[QStringLiteral("交班记录")]);
    // The colours are read from a grab of the rendered viewport, not from cell data.
    const QImage img = g->viewport()->grab().toImage();
    // Gives the title cell of the named row, shrunk by 2 pixels on each side so that grid lines
    // and borders are not counted.
    auto cell = [g, &rowOf](const char *title) {
        return g
            ->GetCellRect(g->GetFieldCol(QStringLiteral("title")), rowOf[QString::fromUtf8(title)])
            .adjusted(2, 2, -2, -2);
    };
    // More than three pixels near the colour is taken to mean the text is drawn in that colour. A
    // blank cell would give 0.
    EXPECT_GT(countNear(img, cell("预交金不足"), Qt::red), 3);
    EXPECT_GT(countNear(img, cell("数据备份"), Qt::blue), 3);
    // A coloured row keeps the column's alignment: the level (right-aligned) at the right.
    const QRect level = g->GetCellRect(g->GetFieldCol(QStringLiteral("level")),
                                       rowOf[QStringLiteral("数据备份")])
                            .adjusted(2, 2, -2, -2);
    // Blue pixels only in the right half of the level cell show that the value is still
    // right-aligned when the row is coloured.
    EXPECT_EQ(countNear(img, level.adjusted(0, 0, -level.width() / 2, 0), Qt::blue), 0);
    EXPECT_GT(countNear(img, level.adjusted(level.width() / 2, 0, 0, 0), Qt::blue), 3);
    EXPECT_EQ(countNear(img, cell("LEVEL3"), Qt::red), 0);
    EXPECT_EQ(countNear(img, cell("LEVEL3"), Qt::blue), 0);
    // The level-3 row is neither red nor blue, but drawn in black.
    EXPECT_GT(countNear(img, cell("LEVEL3"), Qt::black), 3);
    exec(QStringLiteral("delete from T_Sys_WorkAlert where id = 900"));
    // Refresh queries the table again: with the inserted row deleted, the used rows drop from 5 to
    // 4.
    form.act_Refresh->trigger();
    EXPECT_EQ(g->GetUseRowCount(), 4);
}

// ---- my desktop ----

class SetMyWorkTest : public MenuWindows
{
protected:
    void TearDown() override
    {
        // Puts back user 1's two desktop entries, 89990001 at seqno 1 and 89990002 at seqno 2, so
        // every test starts from the same desktop whatever it saved.
        exec(QStringLiteral("delete from T_Sys_MyWork where userID = 1"));
        exec(QStringLiteral("insert into T_Sys_MyWork(id, userID, seqno, privilegeid) values "
                            "(1, 1, 1, 89990001), (2, 1, 2, 89990002)"));
        MenuWindows::TearDown();
    }
    static QStringList codes(TkivInputGrid *g)
    {
        // The code column of every used row below the title row, from top to bottom.
        QStringList out;
        for (int r = 1; r < g->GetUseRowCount(); ++r)
            out << g->GetValue(QStringLiteral("code"), QString(), r);
        return out;
    }
};

TEST_F(SetMyWorkTest, OnlyFunctionOfAModuleMovedThereAndBackLandsOnTop)
{
    ASSERT_TRUE(dm->LoadSQLCache(QStringLiteral("DataDict"), QString()));
    TfSetMyWork form;
    // initFm fills sgMy with the user's desktop and sgFN with the functions not on it.
    ASSERT_TRUE(form.initFm(0, QString(), 0));
    EXPECT_EQ(codes(form.sgMy),
              (QStringList{QStringLiteral("89990001"), QStringLiteral("89990002")}));
    const QStringList left = codes(form.sgFN);
    ASSERT_TRUE(left.contains(QStringLiteral("89990003")));
    ASSERT_TRUE(left.contains(QStringLiteral("80201001")));
    // Sort the left grid so that the demo module is not already first.
    const int demoRow = form.sgFN->FindRow(QStringLiteral("code"), QStringLiteral("89990003"));
    // rightmove appends the row to the end of the desktop and removes it from the left grid.
    // FindRow then gives -1.
    form.rightmove(demoRow);
    EXPECT_EQ(codes(form.sgMy).last(), QStringLiteral("89990003"));
    EXPECT_EQ(form.sgFN->FindRow(QStringLiteral("code"), QStringLiteral("89990003")), -1);
    // A function of a module still listed goes in front of that module's first row.
    const int ihpFirst = form.sgFN->FindRow(QStringLiteral("name1"), QStringLiteral("住院管理"));
    const int ihpRow = form.sgFN->FindRow(QStringLiteral("code"), QStringLiteral("80201002"));
    form.rightmove(ihpRow);
    // leftmove(from, to, row) returns a desktop row to the left grid. Its module still has rows
    // there, so it is inserted at that module's first row and not appended.
    form.leftmove(form.sgMy, form.sgFN,
                  form.sgMy->FindRow(QStringLiteral("code"), QStringLiteral("80201002")));
    EXPECT_EQ(form.sgFN->FindRow(QStringLiteral("code"), QStringLiteral("80201002")), ihpFirst);
    // Move every other row away first, so that "at the end" and "on top" differ.
    form.leftmove(form.sgMy, form.sgFN,
                  form.sgMy->FindRow(QStringLiteral("code"), QStringLiteral("89990003")));
    // No other row of this module remains on the left, so the function lands at row 1, the top,
    // not at the end.
    EXPECT_EQ(codes(form.sgFN).first(), QStringLiteral("89990003"));
    // Merged module cells: the module's rows form one block in the module column.
    TGridRect block;
    const int col = form.sgFN->GetFieldCol(QStringLiteral("name1"));
    const int first = form.sgFN->FindRow(QStringLiteral("name1"), QStringLiteral("住院管理"));
    int moduleRows = 0;
    // Counts the module's rows. The check below assumes they are contiguous: for example, 3 rows
    // starting at row 4 must merge into rows 4 to 6.
    for (int r = 1; r < form.sgFN->GetUseRowCount(); ++r)
        moduleRows += form.sgFN->GetValue(QStringLiteral("name1"), QString(), r) ==
                      QStringLiteral("住院管理");
    ASSERT_GE(moduleRows, 2);
    // GetMergeCell fills block with the merged span that contains (col, first) and returns true
    // when such a span exists.
    EXPECT_TRUE(form.sgFN->GetMergeCell(col, first, block));
    EXPECT_EQ(block.Top, first);
    EXPECT_EQ(block.Bottom, first + moduleRows - 1);
}

TEST_F(SetMyWorkTest, ReorderAndSaveInOneTransaction)
{
    ASSERT_TRUE(dm->LoadSQLCache(QStringLiteral("DataDict"), QString()));
    TfSetMyWork form;
    ASSERT_TRUE(form.initFm(0, QString(), 0));
    // The desktop now holds three rows: 89990001, 89990002 and 80201001.
    form.rightmove(form.sgFN->FindRow(QStringLiteral("code"), QStringLiteral("80201001")));
    // Desktop: 89990001, 89990002, 80201001.
    form.sgMy->setRow(1);
    // moveDesktopRow moves the current row by the given offset, with the target kept within row 1
    // and the last row. Here row 1 with -1 stays at row 1.
    form.moveDesktopRow(-1); // not above row 1
    EXPECT_EQ(codes(form.sgMy).first(), QStringLiteral("89990001"));
    form.sgMy->setRow(3);
    form.moveDesktopRow(1); // not below the last
    // Row 3 with +1 is clamped to row 3, so nothing moves. Row 3 with -2 goes to row 1, giving
    // 80201001, 89990001, 89990002.
    form.moveDesktopRow(-2);
    // The selection follows the moved row.
    EXPECT_EQ(form.sgMy->Row(), 1);
    form.sgMy->setRow(2);
    // Row 2 with +2 would go to row 4. It is clamped to row 3, the last, so 89990001 ends at the
    // bottom.
    form.moveDesktopRow(2);
    EXPECT_EQ(codes(form.sgMy), (QStringList{QStringLiteral("80201001"), QStringLiteral("89990002"),
                                             QStringLiteral("89990001")}));
    // Save writes the desktop in grid order as seqno 1, 2, 3 and sets m_isOK.
    ASSERT_TRUE(form.Save());
    EXPECT_TRUE(form.m_isOK);
    QStringList saved;
    // Seqno 4 is read as well, to show that no row from the earlier desktop is left beyond the
    // three saved ones; it reads back as an empty value.
    for (int seq = 1; seq <= 4; ++seq)
        saved << scalar(QStringLiteral("select privilegeid from T_Sys_MyWork where userID = 1 "
                                       "and seqno = %1")
                            .arg(seq));
    EXPECT_EQ(saved, (QStringList{QStringLiteral("80201001"), QStringLiteral("89990002"),
                                  QStringLiteral("89990001"), QString()}));
}

TEST_F(SetMyWorkTest, EmptyDesktopSaveDeletesAllRows)
{
    ASSERT_TRUE(dm->LoadSQLCache(QStringLiteral("DataDict"), QString()));
    TfSetMyWork form;
    ASSERT_TRUE(form.initFm(0, QString(), 0));
    form.allLeft();
    // The codes are joined before the check, so the desktop counts as empty even if a blank row
    // stays in the grid.
    EXPECT_TRUE(codes(form.sgMy).join(QString()).isEmpty());
    ASSERT_TRUE(form.Save());
    // Saving an empty desktop deletes all of user 1's rows. TearDown writes the two default rows
    // back.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_MyWork where userID = 1")),
              QStringLiteral("0"));
}

// ---- layout string ----

TEST(DisplayPanel, LayoutStringPlacesItemsFromThePreviousOne)
{
    TQelDisplayPanel panel;
    panel.resize(400, 300);
    // The start point is added to every position the layout string gives.
    panel.SetStartPoint(0, 0);
    // Items are split at ';' and fields at ',' as key:value pairs. The IT:2 entry makes no item,
    // so four entries give three. An item without L, T, W and H is placed from the previous one:
    // the second item has left 10 + 50 = 60, top 10 + 20 = 30 and the same 50x20 size. With L, T,
    // R and B, the width is 140 - 100 = 40 and the height is 120 - 100 = 20.
    panel.AnalyStr(QStringLiteral("IT:0,SC:甲,L:10,T:10,W:50,H:20;IT:0,SC:乙;IT:2,SC:无;"
                                  "IT:1,L:100,T:100,R:140,B:120,SN:pic"));
    ASSERT_EQ(panel.Items().size(), 3u);
    EXPECT_EQ(panel.Items()[0]->geometry(), QRect(10, 10, 50, 20));
    EXPECT_EQ(panel.Items()[1]->geometry(), QRect(60, 30, 50, 20));
    EXPECT_EQ(panel.Items()[2]->geometry(), QRect(100, 100, 40, 20));
    EXPECT_EQ(panel.Items()[2]->objectName(), QStringLiteral("pic"));
    // Relative to the start point, and rebuilt from scratch.
    panel.SetStartPoint(35, 150);
    // A new call replaces the old items instead of adding to them. From start point (35,150), the
    // first item is at (45,160), and the second follows at (45 + 50, 160 + 20) = (95,180).
    panel.AnalyStr(QStringLiteral("IT:0,SC:a,L:10,T:10,W:50,H:20;IT:0,SC:b"));
    ASSERT_EQ(panel.Items().size(), 2u);
    EXPECT_EQ(panel.Items()[1]->geometry(), QRect(95, 180, 50, 20));
}

TEST(DisplayPanel, HoverColourAndClickValue)
{
    TQelDisplayPanel panel;
    QStringList clicks;
    // Called on a click with the clicked item's OC value.
    panel.OnQelCellCick = [&clicks](QObject *, const QString &v) { clicks << v; };
    panel.AnalyStr(QStringLiteral("IT:0,SC:a,L:1,T:1,W:50,H:20,FC:clRed,FSC:clRed,OC:v1;"
                                  "IT:0,SC:b,L:1,T:30,W:50,H:20,FC:#0000FF,FSC:clRed,FB:1,OC:v2;"
                                  "IT:0,SC:c,L:1,T:60,W:50,H:20,FC:bad colour"));
    ASSERT_EQ(panel.Items().size(), 3u);
    auto *a = static_cast<TqelDPLabel *>(panel.Items()[0]);
    auto *b = static_cast<TqelDPLabel *>(panel.Items()[1]);
    auto *c = static_cast<TqelDPLabel *>(panel.Items()[2]);
    // Label a has the same colour for FC and FSC, so it gets no hover colour. Label b's two
    // colours differ. Label c's colour text does not parse, so it falls back to clBlack.
    EXPECT_FALSE(a->HasHover());
    EXPECT_EQ(a->CurrentColor(), clRed);
    EXPECT_TRUE(b->HasHover());
    EXPECT_EQ(b->CurrentColor(), clBlue);
    EXPECT_TRUE(b->font().bold());
    EXPECT_EQ(c->CurrentColor(), clBlack);
    // Entering b switches it to its hover colour, and leaving it restores the FC colour.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(b, &enter);
    EXPECT_EQ(b->CurrentColor(), clRed);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(b, &leave);
    EXPECT_EQ(b->CurrentColor(), clBlue);
    // Label a has no hover colour, so entering it leaves it red.
    QCoreApplication::sendEvent(a, &enter);
    EXPECT_EQ(a->CurrentColor(), clRed);
    QTest::mouseClick(b, Qt::LeftButton);
    QTest::mouseClick(c, Qt::LeftButton);
    // Label c has no OC, so clicking it reports nothing. Only b's value v2 is recorded.
    EXPECT_EQ(clicks, QStringList{QStringLiteral("v2")});
}

// ---- skin chooser ----

class SetSkinTest : public MenuWindows
{
protected:
    void SetUp() override
    {
        MenuWindows::SetUp();
        if (HasFatalFailure())
            return;
        // A skins folder is rebuilt in the temp directory on every run. Leftovers from an earlier
        // run are removed first, so the file list is exactly what is set up here.
        folder = qeltest::tempDir() + QStringLiteral("/skins/");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/skin/");
        ASSERT_TRUE(QFile::copy(built + QStringLiteral("Default.skin"),
                                folder + QStringLiteral("Default.skin")));
        ASSERT_TRUE(
            QFile::copy(built + QStringLiteral("Blue.skin"), folder + QStringLiteral("Blue.skin")));
        // The same pack under another file name, and a pack of another program.
        ASSERT_TRUE(QFile::copy(built + QStringLiteral("Default.skin"),
                                folder + QStringLiteral("Default2.skin")));
        const QString foreign = qeltest::tempDir() + QStringLiteral("/foreign");
        QDir().mkpath(foreign);
        QFile conf(foreign + QStringLiteral("/skin.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        // exeName names a different program, so the chooser must leave this pack out.
        conf.write("name:foreign,exeName:other,skinImge:0,");
        conf.close();
        TkivSkinData maker;
        // MakeSkinData packs the folder with the conf file into a .skin file in the skins folder.
        ASSERT_TRUE(maker.MakeSkinData(foreign, folder + QStringLiteral("Foreign.skin")));
        // A folder whose name matches the *.skin mask, with a pack inside. The test below expects
        // only two rows in the list.
        QDir().mkpath(folder + QStringLiteral("sub.skin"));
        QFile::copy(built + QStringLiteral("Blue.skin"),
                    folder + QStringLiteral("sub.skin/Inner.skin"));
    }
    QString folder;
};

TEST_F(SetSkinTest, ListsOwnPacksOncePreviewsAndSelects)
{
    TfSetSkin form;
    form.m_skinPath = folder;
    int restarts = 0;
    form.OnRestart = [&restarts] { ++restarts; };
    // The stored file name differs only in letter case, yet the row of Default.skin is still
    // selected.
    session->qelIni()->writeIni(QStringLiteral("mySkin"), QStringLiteral("DefaultFile"),
                                QStringLiteral("default.SKIN"));
    form.FillList();
    // Two rows from five .skin entries: the duplicate pack, the other program's pack and the
    // sub.skin folder add no row. Column 0 holds the 1-based position, column 1 the pack's name
    // and column 2 its file.
    ASSERT_EQ(form.SG->RowCount(), 2);
    EXPECT_EQ(form.SG->Cells(1, 0), QStringLiteral("蓝色海洋"));
    EXPECT_EQ(form.SG->Cells(1, 1), QStringLiteral("默认皮肤"));
    EXPECT_EQ(form.SG->Cells(2, 1), QStringLiteral("Default.skin"));
    EXPECT_EQ(form.SG->Cells(0, 1), QStringLiteral("2"));
    // The current pack's row is selected and its first preview shown.
    EXPECT_EQ(form.SG->Row(), 1);
    // The title shows the current preview's number out of the pack's image count.
    EXPECT_EQ(form.gbPreview->title(), QStringLiteral("皮肤预览【1/2】："));
    ASSERT_FALSE(form.imgPreview->pixmap().isNull());
    const QImage defaultPreview = form.imgPreview->pixmap().toImage();
    form.SG->setRow(0);
    // Selecting row 0 and clicking shows the blue pack's first preview at 320x200, with content
    // different from the default pack's.
    form.SGClick();
    EXPECT_EQ(form.gbPreview->title(), QStringLiteral("皮肤预览【1/2】："));
    ASSERT_FALSE(form.imgPreview->pixmap().isNull());
    EXPECT_EQ(form.imgPreview->pixmap().size(), QSize(320, 200));
    EXPECT_NE(form.imgPreview->pixmap().toImage(), defaultPreview); // the blue pack's own
    form.ShowPicture(form.m_ImgIndex + 1);
    // The second step goes past the last image and leaves the last one shown, not the first.
    form.ShowPicture(form.m_ImgIndex + 1);
    EXPECT_EQ(form.gbPreview->title(), QStringLiteral("皮肤预览【2/2】："));
    // SelectSkin stores the selected file name in the ini file and arms tmrRestart. OnRestart runs
    // only when that timer fires.
    form.SelectSkin();
    EXPECT_EQ(session->qelIni()->readIni(QStringLiteral("mySkin"), QStringLiteral("DefaultFile"),
                                         QString()),
              QStringLiteral("Blue.skin"));
    EXPECT_EQ(restarts, 0);
    form.tmrRestart->Fire();
    EXPECT_EQ(restarts, 1);
}

TEST_F(SetSkinTest, EmptyFolderListsNothingAndSelectsNothing)
{
    TfSetSkin form;
    form.m_skinPath = qeltest::tempDir() + QStringLiteral("/noskins/");
    QDir().mkpath(form.m_skinPath);
    int restarts = 0;
    form.OnRestart = [&restarts] { ++restarts; };
    // An empty folder leaves the list empty and shows the no-image title.
    form.FillList();
    EXPECT_TRUE(form.m_SkinFileList.isEmpty());
    EXPECT_TRUE(form.SG->Cells(2, 0).isEmpty());
    EXPECT_EQ(form.gbPreview->title(), QStringLiteral("皮肤预览【无图片】："));
    // With nothing listed, SelectSkin does not arm the restart timer, so no restart can follow.
    form.SelectSkin();
    EXPECT_FALSE(form.tmrRestart->Enabled());
}

TEST(ForEachFile, StopsAtFilesAndEntersFoldersTheCallbackDeclines)
{
    const QString root = qeltest::tempDir() + QStringLiteral("/walk/");
    QDir(root).removeRecursively();
    // Both nested folders match the *.x mask, so they are reported to the callback too. The file
    // 4.y matches nothing and never appears.
    QDir().mkpath(root + QStringLiteral("a.x/b.x"));
    for (const char *f : {"1.x", "a.x/2.x", "a.x/b.x/3.x", "4.y"}) {
        QFile file(root + QString::fromLatin1(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList seen;
    // ForEachFile calls the callback with each entry that matches the mask, plus a flag for
    // folders. A folder is reported before its contents. Returning false goes on and enters
    // folders. When every entry returns false the walk completes and ForEachFile returns false.
    const bool all = ForEachFile(root, QStringLiteral("*.x"),
                                 [&seen, &root](const QFileInfo &e, const QString &, bool dir) {
                                     seen << QDir(root).relativeFilePath(e.filePath()) +
                                                 (dir ? QStringLiteral("/") : QString());
                                     return false;
                                 });
    EXPECT_FALSE(all);
    EXPECT_EQ(seen,
              (QStringList{QStringLiteral("1.x"), QStringLiteral("a.x/"), QStringLiteral("a.x/2.x"),
                           QStringLiteral("a.x/b.x/"), QStringLiteral("a.x/b.x/3.x")}));
    seen.clear();
    // True at a folder skips it; true at a file ends the walk.
    EXPECT_TRUE(ForEachFile(root, QStringLiteral("*.x"),
                            [&seen](const QFileInfo &e, const QString &, bool dir) {
                                seen << e.fileName();
                                // 1.x comes first and returns true, so the walk ends there and
                                // ForEachFile returns true.
                                return dir || e.fileName() == QLatin1String("1.x");
                            }));
    EXPECT_EQ(seen, QStringList{QStringLiteral("1.x")});
    // A null callback walks nothing and returns false.
    EXPECT_FALSE(ForEachFile(root, QStringLiteral("*.x"), nullptr));
}

// ---- data locks ----

TEST_F(MenuWindows, DataLocksGroupedByClientAndClearedByTheAdministratorOnly)
{
    // Two more connections to the demo server, so that locks come from three clients.
    auto b = qeltest::connectClient(*server);
    auto c = qeltest::connectClient(*server);
    ASSERT_TRUE(b && c);
    // Each "key=message" text sent this way places a lock held by connection b. Connection c then
    // places one lock of its own.
    for (const char *lock : {"k1=第一", "k2=第二", "k3=第三"}) {
        QString text = QString::fromUtf8(lock);
        ASSERT_TRUE(b->SendSyncString(50, text, 0, 0)) << text.toStdString();
    }
    QString text = QStringLiteral("c1=别人的");
    ASSERT_TRUE(c->SendSyncString(50, text, 0, 0));
    // The server knows a connection's user from the login query run on it.
    auto logInAs = [](TkivTCPClient *who, const QString &code, const QString &password) {
        TADOQuery q;
        ASSERT_TRUE(who->TCPOpenSQL(TqelParam::LoginQueryText(code, PasswordDigest(code, password)),
                                    &q, QString(), false));
        ASSERT_FALSE(q.IsEmpty());
    };
    // Lock data must be on for the form to list and clear locks. The last form below is built with
    // it off.
    para->FISLockData = true;
    {
        TfDataLock form;
        TkivInputGrid *g = form.SG;
        // A title row plus one row per client holding locks: b and c.
        ASSERT_EQ(g->GetUseRowCount(), 3);
        int bRow = -1;
        for (int r = 1; r < 3; ++r)
            if (g->GetValue(QStringLiteral("Key"), QString(), r).contains(QStringLiteral("k1")))
                bRow = r;
        ASSERT_GT(bRow, 0);
        // One client's locks are merged into a single row. Its keys are joined, each with a
        // leading '|', and the message shown is that of the last lock.
        EXPECT_EQ(g->GetValue(QStringLiteral("Key"), QString(), bRow), QStringLiteral("|k1|k2|k3"));
        EXPECT_EQ(g->GetValue(QStringLiteral("消息"), QString(), bRow), QStringLiteral("第三"));
        EXPECT_TRUE(g->GetValue(QStringLiteral("客户端"), QString(), bRow)
                        .startsWith(QStringLiteral("127.0.0.1:")));
        // Nothing ticked: a red hint and nothing sent.
        form.btnClearClick();
        EXPECT_EQ(hintText().trimmed(), QStringLiteral("请选择要清除的数据锁,在表格前打勾"));
        // A clerk may not clear them: the server's reason shows as a hint.
        logInAs(client.get(), QStringLiteral("clerk"), QStringLiteral("clerk123"));
        // A ticked row with the clerk logged in: the clear is refused, so the row count stays at
        // 3.
        g->SetChecked(true, bRow);
        form.btnClear->click();
        EXPECT_EQ(g->GetUseRowCount(), 3);
        EXPECT_EQ(hintText().trimmed(),
                  QStringLiteral("没有清除其他客户端的数据锁的权限(需要权限80189004)"));
        QString clerkTry = QStringLiteral("|c1");
        // Sending the clear request for c's lock directly fails as well.
        EXPECT_FALSE(client->SendSyncString(50, clerkTry, 1, 0));
        // Its own client's locks the clerk may clear.
        QString own = QStringLiteral("own1=自己的");
        // A lock on the test's own connection. After a refresh it adds a fourth row.
        ASSERT_TRUE(client->SendSyncString(50, own, 0, 0));
        form.btnRefresh->click();
        ASSERT_EQ(g->GetUseRowCount(), 4);
        // Ticks only the row of the clerk's own lock and unticks the rest, so the clear touches
        // nothing else.
        for (int r = 1; r < g->GetUseRowCount(); ++r)
            g->SetChecked(
                g->GetValue(QStringLiteral("Key"), QString(), r) == QStringLiteral("|own1"), r);
        form.btnClear->click();
        EXPECT_EQ(g->GetUseRowCount(), 3);
        // The administrator may.
        logInAs(client.get(), QStringLiteral("admin"), QStringLiteral("admin123"));
        // With the administrator logged in, b's row is cleared, leaving the title row and c's row.
        g->SetChecked(true, bRow);
        form.btnClearClick();
        ASSERT_EQ(g->GetUseRowCount(), 2);
        EXPECT_EQ(g->GetValue(QStringLiteral("Key"), QString(), 1), QStringLiteral("|c1"));
        // A line of four fields is ignored.
        g->ClearGrid(1);
        form.FillLocks(QStringLiteral("x|127.0.0.1|a|2024-01-01\r\ny|127.0.0.1|a|2024-01-01|m"));
        EXPECT_EQ(g->GetValue(QStringLiteral("Key"), QString(), 1), QStringLiteral("|y"));
    }
    para->FISLockData = false;
    TfDataLock off;
    // With lock data off, refresh and clear are disabled, and the grid shows only a title row and
    // one empty row.
    EXPECT_FALSE(off.act_Refresh->isEnabled());
    EXPECT_FALSE(off.btnClear->isEnabled());
    EXPECT_EQ(off.SG->GetUseRowCount(), 2);
    EXPECT_TRUE(off.SG->GetValue(QStringLiteral("Key"), QString(), 1).isEmpty());
}

// ---- about and contact ----

TEST_F(MenuWindows, AboutInsertsTheDataTimeRowOnce)
{
    // Codes '2' and '3' of class 1 are removed, so the about window must insert the code '2' row
    // itself. Code '3' is then added back with a known initial version.
    exec(QStringLiteral("delete from T_Bas_code_detail where classid = 1 and code in ('2', '3')"));
    exec(QStringLiteral("insert into T_Bas_code_detail(classid, code, name, value) values "
                        "(1, '3', '初始版本', '3.0.0')"));
    TfAbout about;
    about.Loaded();
    EXPECT_EQ(about.DataTime(), QStringLiteral("2014-06-12"));
    // Calling DataTime a second time inserts nothing more: the row count for code '2' stays at 1.
    EXPECT_EQ(about.DataTime(), QStringLiteral("2014-06-12"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Bas_code_detail where classid = 1 "
                                    "and code = '2'")),
              QStringLiteral("1"));
    about.show();
    EXPECT_TRUE(about.mmoAbout->toPlainText().contains(QStringLiteral("初始版本：3.0.0")));
    EXPECT_TRUE(about.mmoAbout->toPlainText().contains(QStringLiteral("数据时间：2014-06-12")));
    about.CopyFacts();
    // CopyFacts puts the whole memo text on the clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), about.mmoAbout->toPlainText());
    exec(QStringLiteral("delete from T_Bas_code_detail where classid = 1 and code = '3'"));
    // InitialVersion reads the table as it is now: after the delete it returns empty, not the
    // value shown earlier.
    EXPECT_TRUE(about.InitialVersion().isEmpty());
}

TEST_F(MenuWindows, ContactPanelOpensOnlyChatsAndWebAddresses)
{
    TfCallMe none;
    // init returns false when no layout has the given name.
    EXPECT_FALSE(none.init(QStringLiteral("没有这一项")));
    TfCallMe panel;
    ASSERT_TRUE(panel.init(QStringLiteral("通讯录")));
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("通讯录"));
    ASSERT_EQ(panel.DP->Items().size(), 4u);
    // The first item's top-left corner is at (45,160), which fixes the layout's placement.
    EXPECT_EQ(panel.DP->Items()[0]->geometry().topLeft(), QPoint(45, 160));
    QStringList opened;
    // Clicks are recorded instead of opened. The opener is reset at the end, so later tests do not
    // write into this list once it is gone.
    SetUrlOpener([&opened](const QString &url) {
        opened << url;
        return true;
    });
    SetChatLinkTemplate(QStringLiteral("im://chat?uin=%1"));
    const char *values[] = {"QQ_80001Ab",
                            "qq_",
                            "url_https://Example.com/a",
                            "URL_mailto:x@y.z",
                            "url_file:///etc/passwd",
                            "url_",
                            "url_javascript:alert(1)",
                            "tel_1"};
    // Only three values open anything. Empty values after "qq_" and "url_" are dropped. Of the
    // url_ values, https and mailto open, with the https host lower-cased; file and javascript are
    // refused. The tel_ prefix opens nothing.
    for (const char *v : values)
        panel.DPQelCellCick(nullptr, QString::fromLatin1(v));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("im://chat?uin=80001ab"),
                                   QStringLiteral("https://example.com/a"),
                                   QStringLiteral("mailto:x@y.z")}));
    // Without a configured chat link a chat click opens nothing.
    SetChatLinkTemplate(QString());
    opened.clear();
    // With the template cleared, even a valid chat number opens nothing.
    panel.DPQelCellCick(nullptr, QStringLiteral("qq_1"));
    EXPECT_TRUE(opened.isEmpty());
    SetUrlOpener(nullptr);
}

} // namespace
