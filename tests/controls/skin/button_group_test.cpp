/*
 * Tests the button group and the card board built on it. ButtonGroupTest fills one shown group,
 * resizes it so the viewport has a known size, and checks the layout in 24-pixel buttons, the
 * scroll range, clicks, keys, and reordering by drag through the fixture's drop helper. The card
 * board tests build boards from a template string, feed rows through a RowsCursor with
 * refreshDate, and check the parsed sizes, the conditions, and the pixels that PaintButton and the
 * viewport draw. In the template, CL:0 gives the card size, gap and colours, CL:1 an item box, and
 * CL:2 a parameter for an item; every board turns skin colours off so that the template colours
 * are the ones used.
 */
#include "controls/skin/button_group.h"
#include "controls/skin/card_board.h"
#include "core/transport/log_thread.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/qt_color.h"
#include "tests/controls/skin/rows_cursor.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace
{

class ButtonGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With no border, the viewport is the whole widget less the scroll bar, which client
        // relies on.
        group.setBorderSingle(false);
        group.show();
    }
    void fill(int n)
    {
        group.Items()->BeginUpdate();
        // Clearing first makes each fill replace the buttons instead of adding to them.
        group.Items()->Clear();
        for (int i = 0; i < n; ++i)
            group.Items()->Add()->setCaption(QStringLiteral("B%1").arg(i));
        group.Items()->EndUpdate();
    }
    // A client of w x h once the scroll bar shows.
    void client(int w, int h)
    {
        // The scroll bar width from the style is added, so the viewport itself is w wide once the
        // bar shows.
        const int bar = group.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &group);
        group.resize(w + bar, h);
        // Recomputes the scroll range for the new size.
        group.ReScrollBar();
    }
    void drop(QEvent::Type type, QPoint pos, int dragIndex)
    {
        // DragData returns mime data that this function owns; it is freed once both events have
        // been sent.
        const std::unique_ptr<QMimeData> owned(TkivButtonGroup::DragData(dragIndex));
        QMimeData *data = owned.get();
        // The enter event goes first so that the viewport accepts the move or drop that follows.
        QDragEnterEvent enter(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(group.viewport(), &enter);
        if (type == QEvent::Drop) {
            QDropEvent e(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(group.viewport(), &e);
        } else {
            QDragMoveEvent e(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(group.viewport(), &e);
        }
    }
    TkivButtonGroup group;
};

TEST_F(ButtonGroupTest, LayoutAndScrollRange)
{
    struct Case {
        int buttons;
        bool bar;
        int max, page;
    };
    // 4 columns of 24 in 100, 2 rows of 24 in 50: range 0..t-1 with page 2.
    const Case cases[] = {{10, true, 2, 2}, {7, false, 0, 0}, {8, true, 1, 2}};
    for (const Case &c : cases) {
        fill(c.buttons);
        client(100, 50);
        const auto info = group.ScrollInfo();
        EXPECT_EQ(info.Visible, c.bar) << c.buttons;
        // With no bar there is no layout to check.
        if (!c.bar)
            continue;
        EXPECT_EQ(group.viewport()->width(), 100) << c.buttons;
        EXPECT_EQ(group.Columns(), 4) << c.buttons;
        EXPECT_EQ(group.VisibleRows(), 2) << c.buttons;
        EXPECT_EQ(info.Max, c.max) << c.buttons;
        EXPECT_EQ(info.Page, c.page) << c.buttons;
    }
    fill(10);
    client(100, 50);
    // Button 5 is in row 1, column 1, so its box starts at (24, 24).
    EXPECT_EQ(group.GetButtonRect(5), QRect(24, 24, 24, 24));
    EXPECT_EQ(group.IndexOfButtonAt(30, 30), 5);
    // Four columns cover x from 0 to 95, so x = 99 hits no button.
    EXPECT_EQ(group.IndexOfButtonAt(99, 30), -1) << "past the last column";
    int from = -1, to = -1;
    group.OnQelVScroll = [&](QObject *, int f, int t) {
        from = f;
        to = t;
    };
    // Scrolling to the end hides row 0, so buttons 4 to 9 show, and the event gets the first and
    // last of them.
    group.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(group.HiddenRows(), 1);
    EXPECT_EQ(from, 4);
    EXPECT_EQ(to, 9);
    EXPECT_EQ(group.IndexOfButtonAt(1, 1), 4);
    EXPECT_TRUE(group.CanVisible(9));
    EXPECT_FALSE(group.CanVisible(3));
    // Wheel and keys scroll without the event.
    from = -1;
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // A positive wheel delta of 120 scrolls one row back up.
    QCoreApplication::sendEvent(group.viewport(), &wheel);
    EXPECT_EQ(group.HiddenRows(), 0);
    EXPECT_EQ(from, -1);
}

TEST_F(ButtonGroupTest, ButtonsDrawnByTheirOwnerHaveTheBackgroundUnder)
{
    // Given in the RGB macro's order, so 0x0000FF is red.
    group.setQelColor(0x0000FF); // red
    fill(5);
    // The owner draws nothing, so the button centres show the group's background.
    group.OnDrawButton = [](QObject *, int, QPainter &, const QRect &, int) {};
    group.resize(100, 50);
    const QImage shot = group.viewport()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(group.GetButtonRect(0).center())).name(), "#ff0000");
    EXPECT_EQ(QColor(shot.pixel(group.GetButtonRect(4).center())).name(), "#ff0000");
}

TEST_F(ButtonGroupTest, SizesAndSelectionNeedTheirOptions)
{
    group.setButtonWidth(0);
    // Zero and negative widths are ignored, and the width stays at the default 24.
    group.setButtonWidth(-5);
    EXPECT_EQ(group.ButtonWidth(), 24);
    fill(5);
    // Without group style nothing can be selected.
    group.setItemIndex(2);
    EXPECT_EQ(group.ItemIndex(), -1) << "without group style";
    group.setButtonOptions(gboGroupStyle | gboShowCaptions);
    group.setItemIndex(2);
    EXPECT_EQ(group.ItemIndex(), 2);
    group.setButtonOptions(gboShowCaptions);
    EXPECT_EQ(group.ItemIndex(), -1) << "turning group style off clears it";
}

TEST_F(ButtonGroupTest, ClicksRunTheItemOrTheGroupEvent)
{
    fill(3);
    client(100, 50);
    group.setButtonOptions(gboGroupStyle | gboShowCaptions);
    QStringList seen;
    group.OnButtonClicked = [&](QObject *, int i) { seen << QStringLiteral("group %1").arg(i); };
    group.OnClick = [&](QObject *) { seen << QStringLiteral("click"); };
    group.Items()->Items(1)->OnClick = [&](TGrpButtonItem *) { seen << QStringLiteral("item"); };
    // Button 0 has no handler of its own, so the group event fires and then OnClick. Button 1's
    // own handler takes the place of the group event.
    QTest::mouseClick(group.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(group.viewport(), Qt::LeftButton, {}, QPoint(30, 5));
    EXPECT_EQ(seen, QStringList({QStringLiteral("group 0"), QStringLiteral("click"),
                                 QStringLiteral("item"), QStringLiteral("click")}));
    EXPECT_EQ(group.ItemIndex(), 1);
    // Pressing the selected button clicks nothing but the group.
    seen.clear();
    // Pressing the button already selected fires only OnClick.
    QTest::mouseClick(group.viewport(), Qt::LeftButton, {}, QPoint(30, 5));
    EXPECT_EQ(seen, QStringList({QStringLiteral("click")}));
    // Keys move the selection; Enter clicks it.
    QTest::keyClick(&group, Qt::Key_Right);
    EXPECT_EQ(group.ItemIndex(), 2);
    QTest::keyClick(&group, Qt::Key_End);
    QTest::keyClick(&group, Qt::Key_Home);
    EXPECT_EQ(group.ItemIndex(), 0);
    seen.clear();
    // Enter fires the group event for the selected button 0, but not OnClick.
    QTest::keyClick(&group, Qt::Key_Return);
    EXPECT_EQ(seen, QStringList({QStringLiteral("group 0")}));
}

TEST_F(ButtonGroupTest, DraggingReordersInOneColumn)
{
    // Full size puts the buttons in one column, 24 pixels high each.
    group.setButtonOptions(gboFullSize | gboAllowReorder | gboShowCaptions | gboGroupStyle);
    fill(8);
    group.resize(100, 300);
    group.setItemIndex(3);
    ASSERT_EQ(group.Columns(), 1);
    int oldIndex = -1, newIndex = -1;
    group.OnReorderButton = [&](QObject *, int o, int n) {
        oldIndex = o;
        newIndex = n;
    };
    group.setDragIndex(2);
    // Past the middle of button 5: the target is 6, one less after taking 2 out.
    const QPoint pastMiddle(50, 5 * 24 + 18);
    EXPECT_EQ(group.TargetIndexAt(pastMiddle.x(), pastMiddle.y()), 6);
    drop(QEvent::DragMove, pastMiddle, 2);
    drop(QEvent::Drop, pastMiddle, 2);
    EXPECT_EQ(oldIndex, 2);
    EXPECT_EQ(newIndex, 5);
    EXPECT_EQ(group.Items()->Items(5)->Caption(), QStringLiteral("B2"));
    // B3 was at 3; taking B2 out ahead of it moves it to 2.
    EXPECT_EQ(group.ItemIndex(), 2) << "the selection follows its item (B3)";
    // Onto itself or just after itself is refused.
    oldIndex = -1;
    group.setDragIndex(4);
    // y = 99 falls inside button 4 itself, so the drop is refused and no event fires.
    drop(QEvent::Drop, QPoint(50, 4 * 24 + 3), 4);
    EXPECT_EQ(oldIndex, -1);
}

TEST_F(ButtonGroupTest, DraggingNearTheBottomEdgeScrollsOnTheTimer)
{
    TimerControl::SetManual(true);
    group.setButtonOptions(gboFullSize | gboAllowReorder);
    fill(20);
    // A viewport 96 high holds 4 rows of the 20 buttons.
    group.resize(100, 96);
    group.setDragIndex(0);
    // Two pixels above the bottom edge starts the scroll timer without moving yet.
    drop(QEvent::DragMove, QPoint(50, group.viewport()->height() - 2), 0);
    EXPECT_EQ(group.HiddenRows(), 0) << "the first row moves on the timer";
    // Each timer firing scrolls one row.
    TimerControl::FireAll();
    EXPECT_EQ(group.HiddenRows(), 1);
    TimerControl::FireAll();
    EXPECT_EQ(group.HiddenRows(), 2);
    // At y = 40 the drag is out of the edge band, so further firings move nothing.
    drop(QEvent::DragMove, QPoint(50, 40), 0);
    TimerControl::FireAll();
    EXPECT_EQ(group.HiddenRows(), 2) << "leaving the band stops it";
    TimerControl::SetManual(false);
}

} // namespace

// ---- the card board ----

TEST(CardBoard, TemplateConditionsChooseTheParameterRow)
{
    TqelButtonGroup board;
    // CL:9 is no known class and adds nothing. The two CL:2 rows for "who" are tried in order, and
    // the first has a PM condition.
    board.ResolveStr(QStringLiteral("CL:0,H:100,W:80,Gap:4;"
                                    "CL:1,ID:who,IT:0,L:5,T:5,R:70,B:25;"
                                    "CL:1,ID:lbl,IT:0,L:5,T:30,R:70,B:50;"
                                    "CL:2,ID:who,TX:name,PM:state=1,I:1;"
                                    "CL:2,ID:who,TX:空床;"
                                    "CL:2,ID:lbl,TX:name,I:0;"
                                    "CL:9,ID:x;"));
    // The gap is added to the card size: 100 + 4 = 104 and 80 + 4 = 84.
    EXPECT_EQ(board.ButtonHeight(), 104);
    EXPECT_EQ(board.ButtonWidth(), 84);
    ASSERT_EQ(board.CardItems().size(), 2u);
    ASSERT_EQ(board.CardParams().size(), 3u);
    // Row 0 is a bed in use (state 1), row 1 an empty bed, and row 2 has no bedid.
    RowsCursor rows({QStringLiteral("bedid"), QStringLiteral("state"), QStringLiteral("name")},
                    {{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("张三")},
                     {QStringLiteral("2"), QStringLiteral("0"), QString()},
                     {QString(), QStringLiteral("0"), QString()}});
    board.refreshDate(rows);
    EXPECT_EQ(board.Items()->Count(), 3);
    QString text;
    // Row 0 has state=1, so the first "who" parameter applies and shows the name field.
    ASSERT_NE(board.ItemParam(board.CardItems()[0], 0, &text), nullptr);
    EXPECT_EQ(text, QStringLiteral("张三")) << "a used bed shows the field";
    // In row 1 the condition fails, so the next parameter gives its fixed text.
    board.ItemParam(board.CardItems()[0], 1, &text);
    EXPECT_EQ(text, QStringLiteral("空床"));
    board.ItemParam(board.CardItems()[1], 0, &text);
    EXPECT_EQ(text, QStringLiteral("name")) << "I = 0: the text itself";
    // "@null" compares with a null field: bedid is set in row 0 and missing in row 2.
    EXPECT_TRUE(board.Condition(QStringLiteral("bedid != @null"), 0));
    EXPECT_FALSE(board.Condition(QStringLiteral("bedid != @null"), 2));
    EXPECT_FALSE(board.Condition(QStringLiteral("bedid"), 0)) << "no operator";
    // Row 2's name is null, so the default "-" is returned.
    EXPECT_EQ(board.getValue(2, QStringLiteral("name"), QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(board.GetCardID(QPoint(6, 6)), QStringLiteral("who"));
    // (5, 10) lies on the left edge of the "who" box (L:5), which counts as outside it.
    EXPECT_EQ(board.GetCardID(QPoint(5, 10)), QString()) << "the border belongs to no item";
    // Searches from card 0 for the card whose bedid is "2", which is card 1.
    board.SetSelect(QStringLiteral("bedid"), QStringLiteral("2"), 0);
    EXPECT_EQ(board.ItemIndex(), 1);
    // A start of 7 is past the last of the three cards, so selection falls back to card 0.
    board.SetSelect(QStringLiteral("bedid"), QStringLiteral("9"), 7);
    EXPECT_EQ(board.ItemIndex(), 0) << "past the last card: card 0";
    // Painting a card draws its texts.
    board.resize(300, 300);
    board.show();
    QImage img(84, 104, QImage::Format_RGB32);
    QPainter p(&img);
    board.PaintButton(0, p, 0, QRect(0, 0, 84, 104));
    p.end();
    // The corner is in the gap, which shows the board's own colour.
    EXPECT_EQ(QColor(img.pixel(1, 1)), QColor(ToQColor(ColorToRGB(board.QelColor()))));
    // (5, 50) is inside the card and outside both item boxes, so it shows the default card colour.
    EXPECT_EQ(QColor(img.pixel(5, 50)), QColor(196, 218, 241)) << "the card colour";
}

// Card texts are laid out once and kept; what a card shows stays what a one-line drawText
// in the item's box shows, texts with tabs or line breaks included.
TEST(CardBoard, CardTextsAreWhatOneLineTextInTheItemBoxShows)
{
    TqelButtonGroup board;
    board.m_isSkinColor = false;
    // Item a is bold and item b red at size 11; I:1 shows the field named in TX.
    board.ResolveStr(QStringLiteral("CL:0,H:96,W:120,Gap:4;CL:1,ID:a,IT:0,L:6,T:6,R:60,B:24;"
                                    "CL:1,ID:b,IT:0,L:6,T:28,R:114,B:48;CL:2,ID:a,TX:f1,I:1,FB:1;"
                                    "CL:2,ID:b,TX:f2,I:1,FH:11,C:clRed;"));
    const std::vector<QStringList> rows = {
        {QStringLiteral("012"), QStringLiteral("钱进")},
        {QStringLiteral("床位很长很长的名字"), QStringLiteral("Wgjpqy long enough to overflow")},
        {QStringLiteral("a\tb"), QStringLiteral("第一行\n第二行")},
        {QString(), QString()},
    };
    RowsCursor cursor({QStringLiteral("f1"), QStringLiteral("f2")}, rows);
    board.refreshDate(cursor);
    // Each card is painted on white at the size of a card plus its gap.
    auto paint = [&](int index) {
        QImage img(124, 100, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        board.PaintButton(index, p, 0, QRect(0, 0, 124, 100));
        return img;
    };
    // Row 3 has only empty texts, so its card gives the background for the expected images.
    const QImage blank = paint(3);
    for (int round = 0; round < 2; ++round) // the second round draws what was kept
        for (int i = 0; i < 3; ++i) {
            QImage expected = blank;
            QPainter p(&expected);
            QFont bold = board.font();
            bold.setBold(true);
            QFont big = board.font();
            big.setPointSize(11);
            const struct {
                QRect box;
                QFont font;
                QColor colour;
                QString text;
            } items[] = {{QRect(QPoint(10, 10), QPoint(63, 27)), bold, Qt::black, rows[i][0]},
                         {QRect(QPoint(10, 32), QPoint(117, 51)), big, Qt::red, rows[i][1]}};
            for (const auto &item : items) {
                p.setFont(item.font);
                p.setPen(item.colour);
                p.save();
                // The clip cuts text that runs past the box, as the long row needs.
                p.setClipRect(item.box);
                // A 2-pixel inset with TextSingleLine, so tabs and line breaks do not break the
                // line.
                p.drawText(item.box.adjusted(2, 2, 0, 0),
                           Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, item.text);
                p.restore();
            }
            p.end();
            EXPECT_EQ(paint(i), expected) << "row " << i << " round " << round;
        }
}

TEST(CardBoard, TemplateRowsWithoutKeysKeepDefaultsAndLongTemplatesAreCut)
{
    // Each template on a fresh board of 120 x 150 cards (gap 3).
    auto items = [](int n, const char *cl) {
        QString t;
        for (int i = 0; i < n; ++i)
            t += QStringLiteral("CL:%1,ID:i%2,TX:x;").arg(QLatin1String(cl)).arg(i);
        return t;
    };
    struct Case {
        const char *name;
        QString text;
        int height, width;
        TColor card;
        size_t items, params;
        // The number of error lines the template should log.
        int logLines;
    } cases[] = {
        {"card row without keys", QStringLiteral("CL:0;"), 150, 120, RGBColor(196, 218, 241),
         0, 0, 0},
        {"unreadable colours", QStringLiteral("CL:0,C:green-ish,SC:#zz,H:60;"), 63, 120,
         RGBColor(196, 218, 241), 0, 0, 0},
        {"readable colour", QStringLiteral("CL:0,C:$000000FF;"), 150, 120, RGBColor(255, 0, 0),
         0, 0, 0},
        {"200 of each", items(200, "1") + items(200, "2"), 150, 120, RGBColor(196, 218, 241),
         200, 200, 0},
        {"201 of each", items(201, "1") + items(201, "2"), 150, 120, RGBColor(196, 218, 241),
         200, 200, 1},
    };
    for (const Case &c : cases) {
        // Pending error lines are drained first, so each case counts only its own.
        TLogThread::Instance().TakePending(ltSysError);
        TqelButtonGroup board;
        board.m_isSkinColor = false;
        board.ResolveStr(c.text);
        EXPECT_EQ(board.ButtonHeight(), c.height) << c.name;
        EXPECT_EQ(board.ButtonWidth(), c.width) << c.name;
        EXPECT_EQ(board.CardColor(), c.card) << c.name;
        // No case sets SC, so the selected colour keeps its default.
        EXPECT_EQ(board.SelectedColor(), RGBColor(254, 202, 115)) << c.name;
        EXPECT_EQ(board.CardItems().size(), c.items) << c.name;
        EXPECT_EQ(board.CardParams().size(), c.params) << c.name;
        const QStringList log = TLogThread::Instance().TakePending(ltSysError);
        EXPECT_EQ(log.size(), c.logLines) << c.name;
        // 201 rows of each class are cut to 200, and one line reports the 2 rows dropped.
        if (c.logLines && !log.isEmpty()) {
            EXPECT_TRUE(log.constFirst().contains(QStringLiteral("2 rows ignored")))
                << log.constFirst().toStdString();
        }
    }
}

TEST(CardBoard, PicturesComeOnlyFromInsideThePictureFolder)
{
    // Program folder: <tmp>/pics/ok.png (green) is the card's picture folder; <tmp>/x.png
    // (red) lies outside it and is named by ".." and by its absolute path.
    QTemporaryDir tmp(qel::path::ProgramDir() + QStringLiteral("/cardboard_XXXXXX"));
    ASSERT_TRUE(tmp.isValid());
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("pics")));
    auto picture = [](const QString &file, Qt::GlobalColor colour) {
        QImage img(20, 20, QImage::Format_RGB32);
        img.fill(colour);
        ASSERT_TRUE(img.save(file, "PNG"));
    };
    picture(tmp.filePath(QStringLiteral("pics/ok.png")), Qt::green);
    picture(tmp.filePath(QStringLiteral("x.png")), Qt::red);
    // The folder name relative to the program folder, written with backslashes.
    const QString folder = QFileInfo(tmp.path()).fileName() + QStringLiteral("\\pics\\");

    struct Case {
        const char *name;
        QString path, picture;
        QColor expected;
    } cases[] = {
        {"inside the folder", folder, QStringLiteral("OK.PNG"), Qt::green},
        {"dot-dot out of it", folder, QStringLiteral("..\\x.png"), QColor(196, 218, 241)},
        {"absolute name", QStringLiteral(".\\"), tmp.filePath(QStringLiteral("x.png")),
         QColor(196, 218, 241)},
    };
    for (const Case &c : cases) {
        TqelButtonGroup board;
        board.m_isSkinColor = false;
        board.m_sPath = c.path;
        // IT:1 makes the item a picture in the box from 10 to 30, so pixel (20, 20) is its centre.
        board.ResolveStr(QStringLiteral("CL:0,H:60,W:60,Gap:0;CL:1,ID:p,IT:1,L:10,T:10,R:30,B:30;"
                                        "CL:2,ID:p,TX:") +
                         c.picture + QStringLiteral(";"));
        RowsCursor rows({QStringLiteral("id")}, {{QStringLiteral("1")}});
        board.refreshDate(rows);
        QImage img(60, 60, QImage::Format_RGB32);
        QPainter p(&img);
        board.PaintButton(0, p, 0, QRect(0, 0, 60, 60));
        p.end();
        // Outside the folder nothing is drawn, and the centre shows the card colour; "OK.PNG"
        // still finds ok.png.
        EXPECT_EQ(QColor(img.pixel(20, 20)), c.expected) << c.name;
    }
}

TEST(CardBoard, PicturesAreReadOncePerTemplate)
{
    // Every card of a board draws the same few pictures: they are read once, and again when
    // the template is read anew (the way a changed picture reaches the board).
    QTemporaryDir tmp(qel::path::ProgramDir() + QStringLiteral("/cardboard_XXXXXX"));
    ASSERT_TRUE(tmp.isValid());
    const QString file = tmp.filePath(QStringLiteral("bed.png"));
    auto picture = [&file](Qt::GlobalColor colour) {
        QImage img(20, 20, QImage::Format_RGB32);
        img.fill(colour);
        ASSERT_TRUE(img.save(file, "PNG"));
    };
    const QString layout = QStringLiteral("CL:0,H:60,W:60,Gap:0;CL:1,ID:p,IT:1,L:10,T:10,R:30,"
                                          "B:30;CL:2,ID:p,TX:bed.png;");
    TqelButtonGroup board;
    board.m_isSkinColor = false;
    // The picture folder is the temporary folder, relative to the program folder.
    board.m_sPath = QFileInfo(tmp.path()).fileName() + QStringLiteral("\\");
    board.ResolveStr(layout);
    RowsCursor rows({QStringLiteral("id")}, {{QStringLiteral("1")}, {QStringLiteral("2")}});
    board.refreshDate(rows);
    auto centre = [&board](int index) {
        QImage img(60, 60, QImage::Format_RGB32);
        QPainter p(&img);
        board.PaintButton(index, p, 0, QRect(0, 0, 60, 60));
        p.end();
        return QColor(img.pixel(20, 20));
    };
    picture(Qt::green);
    EXPECT_EQ(centre(0), QColor(Qt::green));
    picture(Qt::blue);
    // The file is blue by now, but the second card still draws green, so the picture was read
    // once.
    EXPECT_EQ(centre(1), QColor(Qt::green)) << "the second card reads the file again";
    // Reading the template again reads the picture again.
    board.ResolveStr(layout);
    EXPECT_EQ(centre(0), QColor(Qt::blue)) << "a new template keeps the old picture";
    QFile::remove(file);
    // With the file gone, the card draws no picture.
    board.ResolveStr(layout);
    EXPECT_EQ(centre(0), QColor(196, 218, 241)) << "a missing picture leaves the card plain";
}

TEST(CardBoard, SelectedAndHotCardsShowTheirColours)
{
    TqelButtonGroup board;
    board.m_isSkinColor = false;
    board.setBorderSingle(false);
    // C is RGB(196, 218, 241) written in the colour macro's order, and SC is red. The item has an
    // empty text, so the inside of each card is plain.
    board.ResolveStr(QStringLiteral("CL:0,H:60,W:60,Gap:4,C:$00F1DAC4,SC:$000000FF;"
                                    "CL:1,ID:t,IT:0,L:30,T:30,R:50,B:50;CL:2,ID:t,TX:;"));
    RowsCursor rows({QStringLiteral("id")}, {{QStringLiteral("1")}, {QStringLiteral("2")},
                                             {QStringLiteral("3")}});
    board.refreshDate(rows);
    board.resize(400, 200);
    board.show();
    // Selects the card whose id is "2", which is card 1.
    board.SetSelect(QStringLiteral("id"), QStringLiteral("2"), 0);
    const QRect hot = board.GetButtonRect(2);
    // Moving the mouse over card 2 makes it the hot card.
    QMouseEvent move(QEvent::MouseMove, QPointF(hot.center()), QPointF(board.mapToGlobal(hot.center())),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(board.viewport(), &move);
    const QImage shot = board.viewport()->grab().toImage();
    // Inside each card, clear of its frame, and on the frame (4 gap + 3 inset).
    auto inside = [&](int i) { return QColor(shot.pixel(board.GetButtonRect(i).topLeft() + QPoint(10, 10))); };
    // The frame pixel is 7 in from the card's left: 4 gap plus 3 inset.
    auto frame = [&](int i) { return QColor(shot.pixel(board.GetButtonRect(i).topLeft() + QPoint(7, 20))); };
    EXPECT_EQ(inside(0), QColor(196, 218, 241)) << "a plain card";
    EXPECT_EQ(inside(1), QColor(255, 0, 0)) << "the selected card";
    EXPECT_EQ(inside(2), QColor(196, 218, 241)) << "hot is no selection";
    const QColor plainFrame = frame(0), hotFrame = frame(2);
    EXPECT_NE(plainFrame, QColor(196, 218, 241)) << "the frame is drawn";
    EXPECT_LT(hotFrame.lightness(), plainFrame.lightness()) << "the hot card's frame is darker";
    EXPECT_LT(frame(1).red(), 255) << "the selected card's frame is a shade of its colour";
}

// The viewport's colour shows right of the columns, in the slots after the last card and
// under the last row; the cards cover their own places.
TEST(CardBoard, BackgroundShowsWhereNoCardIs)
{
    TqelButtonGroup board;
    board.m_isSkinColor = false;
    board.setBorderSingle(false);
    board.setQelColor(0x00FF00); // green
    board.ResolveStr(QStringLiteral("CL:0,H:60,W:60,Gap:4,C:$00F1DAC4,SC:$000000FF;"
                                    "CL:1,ID:t,IT:0,L:30,T:30,R:50,B:50;CL:2,ID:t,TX:;"));
    std::vector<QStringList> ids;
    for (int i = 1; i <= 8; ++i)
        ids.push_back({QString::number(i)});
    RowsCursor rows({QStringLiteral("id")}, ids);
    board.refreshDate(rows);
    board.resize(400, 200);
    board.show();
    // 400 / 64 = 6.25, so 6 columns fit. The 8 cards fill row 0 and slots 0 and 1 of row 1.
    ASSERT_EQ(board.Columns(), 6);
    const QImage shot = board.viewport()->grab().toImage();
    const QColor green(0, 255, 0), card(196, 218, 241);
    const struct {
        QPoint at;
        QColor colour;
        const char *what;
    } cases[] = {{{385, 10}, green, "right of the columns"},
                 {{150, 90}, green, "the slot after the last card"},
                 {{10, 150}, green, "under the last row"},
                 {{61, 61}, green, "a card's gap"},
                 {{70, 70}, card, "inside a card of the second row"}};
    for (const auto &c : cases)
        EXPECT_EQ(QColor(shot.pixel(c.at)).name(), c.colour.name()) << c.what;
}
