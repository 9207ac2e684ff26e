// The picture editing control driven offscreen with the mouse on a 100 x 80 picture and checked
// by pixel probes of the picture, of what the control shows and of a grab.

#include "modules/startup/documents/widgets/image_edit.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace
{

// These are the colours the probes compare against. A fresh picture is all White.
const QColor White(Qt::white);
const QColor Red(Qt::red);
const QColor Blue(Qt::blue);
const QColor Green(Qt::green);

QImage plainPicture(QSize size = {100, 80}, QColor fill = White)
{
    QImage picture(size, QImage::Format_RGB888);
    picture.fill(fill);
    return picture;
}

// The editing control sits on a shown host and is loaded with a plain white 100 x 80 picture. The
// undo list is cleared after loading, so each test counts only the snapshots its own steps push.
struct Editor {
    QWidget host;
    TkivImageEdit *edit;

    explicit Editor(QSize hostSize = {300, 240})
    {
        host.resize(hostSize);
        edit = new TkivImageEdit(&host);
        edit->Loaded();
        edit->LoadImage(plainPicture());
        edit->ClearUndoList();
        host.show();
    }
    // `at` reads the picture itself. `shown` reads what the control displays, which also holds
    // floating pieces and rubber bands that are not yet in the picture.
    QColor at(int x, int y) const { return edit->QelBackBmp().pixelColor(x, y); }
    QColor shown(int x, int y) const { return edit->ShownBitmap().pixelColor(x, y); }
    void tool(TOprMethod method, TOprStyle style)
    {
        edit->SetOprMethod(method);
        edit->SetOprStyle(style);
    }
    void press(QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mousePress(edit, b, {}, p);
    }
    void move(QPoint p) { QTest::mouseMove(edit, p); }
    void release(QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseRelease(edit, b, {}, p);
    }
    // As a user double-clicks: a click, then the double click and its release.
    void doubleClick(QPoint p)
    {
        QTest::mouseClick(edit, Qt::LeftButton, {}, p);
        QTest::mouseDClick(edit, Qt::LeftButton, {}, p);
        QTest::mouseRelease(edit, Qt::LeftButton, {}, p);
    }
    // The drag presses, moves to the midpoint, moves to the end and releases, so the control sees
    // motion during the drag as well as the end point.
    void drag(QPoint from, QPoint to)
    {
        press(from);
        move((from + to) / 2);
        move(to);
        release(to);
    }
    // A selection dragged with the select tool.
    void selectRect(QPoint from, QPoint to)
    {
        tool(omSelect, osRectangle);
        drag(from, to);
    }
    // Pixels that differ from the plain white picture.
    int changedPixels() const
    {
        int n = 0;
        const QImage &b = edit->QelBackBmp();
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                n += b.pixelColor(x, y) != White;
        return n;
    }
};

// A clock that stands still for the whole test.
struct FixedClock {
    FixedClock()
    {
        // Every time reading returns this one instant, milliseconds included, so snapshots taken
        // in a row all share the same time.
        SetNowSource([] { return QDateTime(QDate(2026, 3, 1), QTime(8, 30, 0, 125)); });
    }
    // The source is cleared again when the test ends.
    ~FixedClock() { SetNowSource({}); }
};

} // namespace

TEST(ImageEdit, ToolsForceTheirShapes)
{
    struct Case {
        TOprMethod method;
        TOprStyle asked;
        TOprStyle given;
    };
    // Each row gives the tool, the shape asked for and the shape the editor settles on. Select
    // keeps ellipse and polygon but turns line and point into a rectangle. Fill and colour pick
    // take only a point, and text takes only a rectangle. Paint and erase keep what is asked.
    const Case cases[] = {
        {omSelect, osLine, osRectangle},  {omSelect, osPoint, osRectangle},
        {omSelect, osEllipse, osEllipse}, {omSelect, osPolygon, osPolygon},
        {omFill, osPolygon, osPoint},     {omFill, osRectangle, osPoint},
        {omGetColor, osLine, osPoint},    {omText, osCircle, osRectangle},
        {omPaint, osLine, osLine},        {omErase, osSquare, osSquare},
    };
    // One control serves every case, so each shape is forced starting from whatever the previous
    // case left.
    TkivImageEdit edit;
    for (const Case &c : cases) {
        edit.SetOprMethod(c.method);
        EXPECT_EQ(edit.SetOprStyle(c.asked), c.given) << "tool " << c.method << " shape " << c.asked;
        EXPECT_EQ(edit.QelOprInfo().OprStyle, c.given);
    }
}

TEST(ImageEdit, SquareRulePullsTheLongerSide)
{
    struct Case {
        QPoint first, second, expected;
    };
    // The second point is moved so both sides equal the shorter one, keeping its direction. From
    // (10, 10) to (40, 20), the sides are 30 and 10, so x becomes 10 + 10 = 20. From (50, 50) to
    // (80, 35), the sides are 30 and -15, which gives (65, 35).
    const Case cases[] = {
        {{10, 10}, {40, 20}, {20, 20}},  // wider: x pulled in
        {{10, 10}, {15, 50}, {15, 15}},  // taller: y pulled in
        {{50, 50}, {20, 10}, {20, 20}},  // up and left keeps the direction
        {{50, 50}, {80, 35}, {65, 35}},  // right and up
        {{10, 10}, {10, 40}, {10, 10}},  // no width: a point
        {{10, 10}, {30, 30}, {30, 30}},  // already square
    };
    for (const Case &c : cases)
        EXPECT_EQ(SquarePoint(c.first, c.second), c.expected)
            << c.first.x() << "," << c.first.y() << " -> " << c.second.x() << ","
            << c.second.y();
}

TEST(ImageEdit, SquareSelectionFollowsTheRule)
{
    Editor e;
    e.tool(omSelect, osSquare);
    // The drag is 50 wide and 20 high. The square rule pulls the end to (30, 30), giving a 20 x 20
    // selection.
    e.drag({10, 10}, {60, 30});
    EXPECT_EQ(e.edit->SelectRegion().boundingRect().toRect(), QRect(10, 10, 20, 20));
}

TEST(ImageEdit, UndoPoolKeepsSixteenSnapshotsInOneMillisecond)
{
    FixedClock clock;
    Editor e;
    // Step i leaves red level i at (0, 0); each step first snapshots the previous picture.
    for (int i = 1; i <= 17; ++i) {
        e.edit->BeginSelectBmp();
        e.edit->QelCurrBmp().setPixelColor(0, 0, QColor(i, 0, 0));
        e.edit->EndSelectBmp();
    }
    EXPECT_EQ(e.edit->QelUndoList().QelStreamCount(), TkivImageEdit::UndoDepth);
    // Each undo restores the next older snapshot, from red 16 back to red 1.
    for (int i = 16; i >= 1; --i) {
        e.edit->UndoCanvas();
        EXPECT_EQ(e.at(0, 0), QColor(i, 0, 0)) << "undo back to step " << i;
    }
    // The first picture was dropped: one more undo changes nothing.
    e.edit->UndoCanvas();
    EXPECT_EQ(e.at(0, 0), QColor(1, 0, 0));
    EXPECT_EQ(e.edit->QelUndoList().QelStreamCount(), 0);
}

TEST(ImageEdit, TwoSnapshotsInOneMillisecondAreBothKept)
{
    FixedClock clock;
    Editor e;
    // PushCanvas and then BeginSelectBmp both snapshot the white picture at the same fixed
    // instant, and both snapshots must stay in the list.
    e.edit->PushCanvas();
    e.edit->BeginSelectBmp();
    e.edit->QelCurrBmp().fill(Red);
    e.edit->EndSelectBmp();
    ASSERT_EQ(e.edit->QelUndoList().QelStreamCount(), 2);
    e.edit->UndoCanvas();
    EXPECT_EQ(e.at(50, 40), White);
    // After one undo, a new step snapshots again, so two undos lead back to white with an empty
    // list.
    e.edit->BeginSelectBmp();
    e.edit->QelCurrBmp().fill(Blue);
    e.edit->EndSelectBmp();
    e.edit->UndoCanvas();
    e.edit->UndoCanvas();
    EXPECT_EQ(e.at(50, 40), White);
    EXPECT_EQ(e.edit->QelUndoList().QelStreamCount(), 0);
}

TEST(ImageEdit, InvertSelect)
{
    Editor e;
    e.edit->InvertSelect();
    // With nothing selected, inverting selects the whole 100 x 80 picture.
    EXPECT_EQ(e.edit->SelectRegion().boundingRect().toRect(), QRect(0, 0, 100, 80));
    e.edit->CancelSelect(); // a press inside a selection would lift it
    e.selectRect({10, 10}, {40, 30});
    ASSERT_TRUE(e.edit->SelectRegion().contains(QPointF(20, 20)));
    // Inverting a 30 x 20 selection drops its inside and takes all the rest.
    e.edit->InvertSelect();
    EXPECT_FALSE(e.edit->SelectRegion().contains(QPointF(20, 20)));
    EXPECT_TRUE(e.edit->SelectRegion().contains(QPointF(70, 60)));
}

TEST(ImageEdit, LargePasteFloatsAtTheTopLeftUntilAPressOutside)
{
    Editor e;
    e.edit->resize(300, 200); // room to press beside the piece
    // The pasted 150 x 100 piece is larger than the 100 x 80 picture.
    QGuiApplication::clipboard()->setImage(plainPicture({150, 100}, Red));
    e.edit->PasteImage();
    ASSERT_TRUE(e.edit->Floating());
    // The piece floats at the top left at full size. It is shown over the picture but not yet
    // written into it.
    EXPECT_EQ(e.edit->SelectRegion().boundingRect().toRect(), QRect(0, 0, 150, 100));
    EXPECT_EQ(e.shown(0, 0), Red);
    EXPECT_EQ(e.shown(99, 79), Red);
    EXPECT_EQ(e.at(50, 40), White); // not yet in the picture
    // A press beside the piece, outside it, drops it. The picture keeps its 100 x 80 size, so only
    // the part over the picture lands.
    e.press({250, 150});
    e.release({250, 150});
    EXPECT_FALSE(e.edit->Floating());
    EXPECT_EQ(e.at(0, 0), Red);
    EXPECT_EQ(e.at(99, 79), Red);
    EXPECT_EQ(e.edit->QelBackBmp().size(), QSize(100, 80));
}

TEST(ImageEdit, LiftedSelectionMovesAndDrops)
{
    Editor e;
    e.edit->BeginSelectBmp();
    QImage &b = e.edit->QelCurrBmp();
    // Draws a 10 x 10 blue square at 10..19 as one undoable step.
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            b.setPixelColor(x, y, Blue);
    e.edit->EndSelectBmp();
    // Selects exactly that square: 10 x 10, starting at (10, 10).
    e.selectRect({10, 10}, {20, 20});
    e.drag({15, 15}, {55, 45}); // lifts at the press, moves by (40, 30)
    ASSERT_TRUE(e.edit->Floating());
    EXPECT_EQ(e.at(15, 15), White) << "the lifted area takes the back colour";
    EXPECT_EQ(e.shown(55, 45), Blue);
    // A press outside the floating piece drops it where it was moved, at 50..59 by 40..49.
    e.press({90, 5});
    e.release({90, 5});
    EXPECT_FALSE(e.edit->Floating());
    EXPECT_EQ(e.at(50, 40), Blue);
    EXPECT_EQ(e.at(59, 49), Blue);
    EXPECT_EQ(e.at(15, 15), White);
    // Exactly the 100 moved pixels differ from white, so the old place was fully cleared.
    EXPECT_EQ(e.changedPixels(), 100);
}

TEST(ImageEdit, FillActsOnlyInsideTheSelection)
{
    Editor e;
    // The selection is 30 x 30, covering 10..39 in both directions.
    e.selectRect({10, 10}, {40, 40});
    e.tool(omFill, osPoint);
    e.edit->QelPen().setColor(Red);
    // A fill press outside the selection changes nothing and pushes no snapshot.
    e.press({70, 60});
    e.release({70, 60});
    EXPECT_EQ(e.changedPixels(), 0);
    EXPECT_EQ(e.edit->QelUndoList().QelStreamCount(), 0);
    e.press({20, 20});
    e.release({20, 20});
    EXPECT_EQ(e.at(20, 20), Red);
    EXPECT_EQ(e.at(39, 39), Red);
    EXPECT_EQ(e.at(41, 20), White);
    // The fill covers the whole selection, 30 x 30 = 900 pixels, in one snapshot.
    EXPECT_EQ(e.changedPixels(), 30 * 30);
    EXPECT_EQ(e.edit->QelUndoList().QelStreamCount(), 1);
}

TEST(ImageEdit, ReleaseButtonDecidesWhetherARectangleIsDrawn)
{
    struct Case {
        const char *name;
        Qt::MouseButton release;
        bool drawn;
    };
    const Case cases[] = {{"left release applies", Qt::LeftButton, true},
                          {"right release cancels", Qt::RightButton, false}};
    for (const Case &c : cases) {
        Editor e;
        e.tool(omPaint, osRectangle);
        e.press({10, 10});
        e.move({60, 50});
        // (35, 10) lies on the top edge of the rectangle from (10, 10) to (60, 50), and the edge
        // is expected in blue.
        EXPECT_EQ(e.shown(35, 10), Blue) << c.name << ": the rubber band shows";
        EXPECT_EQ(e.at(35, 10), White) << c.name;
        // The release comes while the left button is still down.
        e.release({60, 50}, c.release);
        if (c.release != Qt::LeftButton)
            e.release({60, 50}); // the left button comes up later
        // A left release writes the rectangle. A right release leaves both the picture and the
        // display white there.
        EXPECT_EQ(e.at(35, 10) == Blue, c.drawn) << c.name;
        EXPECT_EQ(e.shown(35, 10) == Blue, c.drawn) << c.name;
        EXPECT_EQ(e.edit->QelUndoList().QelStreamCount(), 0) << c.name << ": not undoable";
    }
}

TEST(ImageEdit, ZoomSize)
{
    Editor e;
    const QImage before = e.edit->ShownBitmap();
    // Zoom 0 gives the picture's own size, 100 x 80, with scaling off and the display unchanged.
    e.edit->SetZoomSize(0, true);
    EXPECT_EQ(e.edit->size(), QSize(100, 80));
    EXPECT_FALSE(e.edit->QelImageScale());
    EXPECT_EQ(e.edit->ShownBitmap(), before);
    // At 150, the 100 x 80 picture becomes 150 x 120 with scaling on.
    e.edit->SetZoomSize(150, true);
    EXPECT_EQ(e.edit->size(), QSize(150, 120));
    EXPECT_TRUE(e.edit->QelImageScale());
    EXPECT_EQ(e.edit->ScaleSize(), 150);
}

TEST(ImageEdit, PolygonFinishedByADoubleClick)
{
    Editor e;
    e.tool(omPaint, osPolygon);
    // Two clicks add two corners. The polygon stays open and is only shown.
    QTest::mouseClick(e.edit, Qt::LeftButton, {}, {10, 10});
    QTest::mouseClick(e.edit, Qt::LeftButton, {}, {80, 10});
    EXPECT_EQ(e.changedPixels(), 0) << "an open polygon is shown only";
    // The double click adds (45, 70) and closes the polygon.
    e.doubleClick({45, 70});
    EXPECT_TRUE(e.edit->QelOprInfo().PointFinished);
    EXPECT_EQ(e.at(45, 10), Blue);   // first edge
    EXPECT_EQ(e.at(45, 40), White);  // inside, clear brush
    // This point is on the closing edge from (45, 70) back to (10, 10). At y = 40 the edge is
    // halfway along, so x = 10 + 35 / 2 = 27.5, probed at 27. The check is only that it is not
    // white.
    EXPECT_NE(e.at(27, 40), White);  // the edge back to the first point
    EXPECT_EQ(e.at(5, 70), White);

    // With the select tool, the corners (10, 10), (90, 10) and (50, 70) form a triangular
    // selection. (50, 30) lies inside it and (10, 60) outside.
    e.tool(omSelect, osPolygon);
    QTest::mouseClick(e.edit, Qt::LeftButton, {}, {10, 10});
    QTest::mouseClick(e.edit, Qt::LeftButton, {}, {90, 10});
    e.doubleClick({50, 70});
    EXPECT_TRUE(e.edit->SelectRegion().contains(QPointF(50, 30)));
    EXPECT_FALSE(e.edit->SelectRegion().contains(QPointF(10, 60)));
}

TEST(ImageEdit, TextIsCommittedByTheNextPress)
{
    Editor e;
    e.tool(omText, osRectangle);
    e.edit->QelFont().setPixelSize(20);
    e.edit->setQelFontColor(clRed);
    // With the text tool, the drag places an edit over the control at that rectangle, 80 x 50.
    e.drag({10, 10}, {90, 60});
    QPlainTextEdit *memo = e.edit->Memo();
    ASSERT_NE(memo, nullptr);
    ASSERT_TRUE(memo->isVisible());
    EXPECT_EQ(memo->geometry(), QRect(10, 10, 80, 50));
    // The typed text stays in the edit, and the picture is unchanged until the next press.
    QTest::keyClicks(memo, "WWW");
    EXPECT_EQ(e.changedPixels(), 0);
    // A press outside writes the text into the picture, then hides the edit and empties it.
    e.press({95, 75});
    EXPECT_FALSE(memo->isVisible());
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    int red = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            if (e.at(x, y).red() > 200 && e.at(x, y).green() < 80) {
                ++red;
                EXPECT_TRUE(QRect(10, 10, 80, 50).contains(x, y)) << x << "," << y;
            }
    EXPECT_GT(red, 20);
}

TEST(ImageEdit, DotInTheFittedViewLandsUnderThePointer)
{
    Editor e;
    e.edit->resize(200, 240); // the picture fits as 200 x 160 from y = 40
    e.edit->setQelImageScale(true);
    e.tool(omPaint, osPoint);
    e.edit->QelPen() = QPen(Red, 4);
    // The pointer at (150, 100) maps to picture position (150 / 2, (100 - 40) / 2) = (75, 30).
    e.press({150, 100});
    EXPECT_EQ(e.at(75, 30), Red) << "picture position of the pointer";
    e.release({150, 100});
    const QImage grab = e.edit->grab().toImage();
    // In the grab, the dot lands under the pointer. (100, 100) maps to picture point (50, 30),
    // which stays white.
    EXPECT_EQ(grab.pixelColor(150, 100), Red);
    EXPECT_EQ(grab.pixelColor(100, 100), White);
}

TEST(ImageEdit, FreehandPaintsWithThePenAndErasesWithTheBrush)
{
    struct Case {
        TOprMethod method;
        QColor expected;
    };
    // Freehand paint draws in the pen colour, and erase draws in the brush colour, here green.
    for (const Case &c : {Case{omPaint, Red}, Case{omErase, Green}}) {
        Editor e;
        e.tool(c.method, osPoint);
        e.edit->QelPen() = QPen(Red, 3);
        e.edit->QelBrush() = QBrush(Green);
        e.drag({10, 40}, {90, 40});
        EXPECT_EQ(e.at(10, 40), c.expected) << c.method;
        EXPECT_EQ(e.at(50, 40), c.expected) << c.method;
        // 20 rows above the stroke, well beyond the pen width of 3, the picture stays white.
        EXPECT_EQ(e.at(50, 20), White) << c.method;
    }
}

TEST(ImageEdit, FreehandStaysInsideTheSelection)
{
    Editor e;
    // The selection covers 20..59 both ways. The stroke runs from inside it out to x = 90.
    e.selectRect({20, 20}, {60, 60});
    e.edit->SetOprMethod(omPaint);
    e.edit->SetOprStyle(osPoint);
    e.edit->QelPen() = QPen(Red, 1);
    e.drag({30, 40}, {90, 40});
    EXPECT_EQ(e.at(40, 40), Red);
    // The part of the stroke outside the selection is not drawn.
    EXPECT_EQ(e.at(70, 40), White);
}

TEST(ImageEdit, PickColourTakesThePixel)
{
    Editor e;
    e.edit->BeginSelectBmp();
    // Sets a green pixel through an undoable step.
    e.edit->QelCurrBmp().setPixelColor(30, 30, Green);
    e.edit->EndSelectBmp();
    int changes = 0;
    e.edit->OnQelPenChange = [&](QObject *, QPen &) { ++changes; };
    e.tool(omGetColor, osPoint);
    // A press with the pick tool copies the pixel's colour into the pen and raises one pen-change
    // notification.
    e.press({30, 30});
    EXPECT_EQ(e.edit->QelPen().color(), Green);
    EXPECT_EQ(changes, 1);
}

TEST(ImageEdit, SwapsPenAndBrushColours)
{
    TkivImageEdit edit;
    edit.Loaded();
    // The swap below is expected to give the brush blue, which is the pen's colour at this point.
    edit.QelBrush().setColor(Green);
    QStringList told;
    edit.OnQelPenChange = [&](QObject *, QPen &pen) { told << pen.color().name(); };
    edit.OnQelBrushChange = [&](QObject *, QBrush &brush) { told << brush.color().name(); };
    edit.ChangeBackFrontColor();
    EXPECT_EQ(edit.QelPen().color(), Green);
    EXPECT_EQ(edit.QelBrush().color(), Blue);
    // Both notifications come, pen first and then brush, each carrying its new colour.
    EXPECT_EQ(told, (QStringList{QStringLiteral("#00ff00"), QStringLiteral("#0000ff")}));
}

TEST(ImageEdit, CutPutsTheSelectionOnTheClipboard)
{
    Editor e;
    e.edit->BeginSelectBmp();
    e.edit->QelCurrBmp().fill(Blue);
    e.edit->EndSelectBmp();
    // The selection is 20 x 10, starting at (10, 10).
    e.selectRect({10, 10}, {30, 20});
    e.edit->CutSelect();
    // The clipboard receives the selected piece at its own size. In the picture, the cut area
    // turns white and everything outside it stays blue.
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(20, 10));
    EXPECT_EQ(copied.pixelColor(5, 5), Blue);
    EXPECT_EQ(e.at(15, 15), White);
    EXPECT_EQ(e.at(35, 15), Blue);
}

TEST(ImageEdit, FrameBlinksOnTheTimer)
{
    Editor e;
    // The outline's colours on the top edge of the selection, as painted.
    auto edgeColours = [&] {
        // Probes the top edge at y = 20 for x 20..59, masking off alpha so only RGB is compared.
        const QImage grab = e.edit->grab().toImage();
        QSet<QRgb> seen;
        for (int x = 20; x < 60; ++x)
            seen.insert(grab.pixel(x, 20) & 0xFFFFFF);
        return seen;
    };
    // With no selection, a timer tick leaves the phase at 0.
    e.edit->FrameTimer()->Fire();
    EXPECT_EQ(e.edit->FramePhase(), 0) << "no selection, no blinking";
    e.selectRect({20, 20}, {60, 60});
    // Phase 0 draws the frame in C0C0C0. A tick turns the phase to 1, which draws 808080 and no
    // C0C0C0.
    EXPECT_TRUE(edgeColours().contains(0xC0C0C0));
    e.edit->FrameTimer()->Fire();
    EXPECT_EQ(e.edit->FramePhase(), 1);
    const auto phase1 = edgeColours();
    EXPECT_TRUE(phase1.contains(0x808080));
    EXPECT_FALSE(phase1.contains(0xC0C0C0));
    e.edit->ApplyCanvas(); // the frame never becomes part of the picture
    EXPECT_EQ(e.changedPixels(), 0);
}

TEST(ImageEdit, RefusedPicturesAndSizesChangeNothing)
{
    Editor e;
    QBuffer junk;
    junk.setData("not a picture");
    // Data that cannot be decoded and a missing file are both refused with false.
    EXPECT_FALSE(e.edit->LoadImage(junk));
    EXPECT_FALSE(e.edit->LoadImage(QStringLiteral("/nonexistent/picture.png")));
    // A side above MaxSide and a side of zero are both refused, leaving the size and the undo list
    // unchanged.
    e.edit->SetCanvasSize(TkivImageEdit::MaxSide + 1, 10);
    e.edit->SetCanvasSize(0, 10);
    EXPECT_EQ(e.edit->QelBackBmp().size(), QSize(100, 80));
    EXPECT_EQ(e.edit->QelUndoList().QelStreamCount(), 0);
    // A valid size is taken and pushes one snapshot.
    e.edit->SetCanvasSize(50, 20);
    EXPECT_EQ(e.edit->QelBackBmp().size(), QSize(50, 20));
    EXPECT_EQ(e.edit->QelUndoList().QelStreamCount(), 1);
}

TEST(ImageEdit, WheelIsLeftToTheParent)
{
    Editor e;
    // One wheel notch (120) at (10, 10), scrolling vertically.
    QWheelEvent wheel(QPointF(10, 10), e.edit->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(e.edit, &wheel);
    // The event is left unaccepted, so Qt passes it on to the parent widget.
    EXPECT_FALSE(wheel.isAccepted());
}
