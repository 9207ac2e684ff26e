// Editing the graph panel as a designer and a user would, with mouse and key events on the
// panel's picture: selection, band, dragging, keys, clipboard, align, layers, snapshots;
// data entry, option cells, values made from a legend, nudges and hints.

#include "controls/grids/edits/plain_edits.h"
#include "core/data/stream_stack.h"
#include "modules/startup/charts/config_area.h"
#include "modules/startup/charts/ecg_panel.h"
#include "modules/startup/charts/graph_clipboard.h"
#include "modules/startup/charts/graph_image.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <climits>
#include <gtest/gtest.h>

namespace
{

// Drives the graph panel through synthetic mouse and key events and direct calls, and checks the
// areas, selection, pixels, values and snapshot count that result. Cell and the Designer and Chart
// fixtures build a page; Designer's helpers turn displayed points into press, move and release
// events on the panel's image widget. Dialogs the panel opens modally are answered by
// WhenDialogShows, which must be armed before the event that opens them. Design-mode tests count
// pushes on a TkivStreamStack as the number of snapshots taken. Run-mode tests attach handlers to
// the panel's On… callbacks and record what they are given.
TSelectArea Cell(const QString &name, TRectL rect, int tabOrder = 0)
{
    TSelectArea a = DefaultArea();
    a.sName = name;
    a.rRect = rect;
    a.TabOrder = tabOrder;
    a.sValue = QStringLiteral(" ");
    return a;
}

// A 300 x 200 page in design mode with a snapshot stack that counts its pushes.
struct Designer {
    // The panel under test; every helper sends its events to the panel's image widget, not to the
    // panel itself.
    TGraphImage panel;
    TkivStreamStack stack;
    // Incremented by the stack's OnQelPushData handler, so each test can compare it with the
    // number of undoable design changes it made.
    int pushes = 0;

    // Zoom is a percentage of stored size: at 200 each stored pixel takes two displayed ones, so
    // event points are halved before they reach the areas.
    explicit Designer(int zoom = 100)
    {
        panel.SetPageSize(300, 200);
        panel.setQelZoomValue(zoom);
        panel.setQelStreamStack(&stack);
        // The lambda captures this, so a Designer must not be copied or moved once built.
        stack.OnQelPushData = [this](QObject *) { ++pushes; };
    }
    PSelectArea add(const QString &name, TRectL rect)
    {
        // The tab order given is the count of areas already present, so areas added in turn get 0,
        // 1, 2 and so on.
        return panel.AddArea(Cell(name, rect, int(panel.QelAreaList().size())));
    }
    PSelectArea area(const QString &cellName) const { return panel.GetArea(cellName, false); }
    QStringList selection() const
    {
        QStringList names;
        // QelSelectAreaList is reached through a const_cast because selection() is const; the
        // names come back in the panel's selection order.
        for (const PSelectArea p : const_cast<TGraphImage &>(panel).QelSelectAreaList())
            names << p->sName;
        return names;
    }
    QWidget *image() const { return panel.Image(); }
    void press(QPoint at, Qt::KeyboardModifiers m = {}, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mousePress(image(), b, m, at);
    }
    void release(QPoint at, Qt::KeyboardModifiers m = {}, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseRelease(image(), b, m, at);
    }
    // A move with the buttons held and the keys down, as the window system reports it.
    void move(QPoint at, Qt::MouseButtons buttons = Qt::LeftButton, Qt::KeyboardModifiers m = {})
    {
        // QTest has no move helper that reports held buttons, so the event is built by hand with
        // no changing button and the given held buttons and keys.
        QMouseEvent e(QEvent::MouseMove, at, image()->mapToGlobal(at), Qt::NoButton, buttons, m);
        QApplication::sendEvent(image(), &e);
    }
    void click(QPoint at, Qt::KeyboardModifiers m = {})
    {
        press(at, m);
        release(at, m);
    }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers m = {})
    {
        press(from, m);
        // Two moves, half-way and then to the end, so a drag handler sees motion in steps rather
        // than one jump.
        move((from + to) / 2, Qt::LeftButton, m);
        move(to, Qt::LeftButton, m);
        release(to, m);
    }
    bool pixelIs(int x, int y, TColor c) const
    {
        // Reads the panel's backing bitmap in displayed pixels and compares it with the colour
        // converted the same way drawing converts it.
        return panel.Image()->Bitmap().pixelColor(x, y) == ToQColor(c);
    }
};

// Answers the dialog the panel is about to show, from inside its modal loop (a dialog left
// open is cancelled). With mustShow false, act runs only when the dialog did show.
void WhenDialogShows(TGraphImage &panel, std::function<void(TfConfigArea &)> act,
                     bool mustShow = true)
{
    // A zero-delay timer fires only once the event loop runs, which is inside the modal loop the
    // dialog starts; the panel is captured by reference and must outlive the shot.
    QTimer::singleShot(0, &panel, [&panel, act, mustShow] {
        TfConfigArea *form = panel.AreaForm();
        // With mustShow false a hidden form is accepted, and the callback only returns.
        EXPECT_TRUE(form->isVisible() || !mustShow);
        if (!form->isVisible())
            return;
        act(*form);
        // Rejecting any form still open after act lets the modal loop end, so the triggering event
        // call returns to the test.
        if (form->isVisible())
            form->reject();
    });
}

} // namespace

TEST(GraphEdit, DragFromTheSelectionMovesItAndBesideItDrawsABandForANewArea)
{
    Designer d(200); // displayed pixels are twice the stored ones
    d.add(QStringLiteral("A"), {10, 10, 60, 40});
    d.add(QStringLiteral("B"), {100, 10, 150, 40});
    // At zoom 200 the displayed point (40, 40) is stored (20, 20), inside A and outside B.
    d.click({40, 40});
    ASSERT_EQ(d.selection(), QStringList({"A[1,1]"}));
    // Each move of (10, 6) displayed pixels is (5, 3) stored ones.
    d.drag({40, 40}, {60, 52});
    // Two moves of (5, 3) stored pixels give (10, 6) in all: A's corners go from (10, 10, 60, 40)
    // to (20, 16, 70, 46) while B stays put.
    EXPECT_EQ(d.area("A[1,1]")->rRect, (TRectL{20, 16, 70, 46}));
    EXPECT_EQ(d.area("B[1,1]")->rRect, (TRectL{100, 10, 150, 40}));
    // A whole drag is one snapshot, not one per move event.
    EXPECT_EQ(d.pushes, 1);

    // Beside the selection: the selection empties and a blue band follows the mouse.
    d.press({400, 200});
    d.move({450, 250});
    d.move({500, 300});
    EXPECT_TRUE(d.selection().isEmpty());
    // The band is drawn in displayed pixels on its edges, from (400, 200) to one short of the
    // mouse at (500, 300); its inside stays white.
    for (const QPoint p : {QPoint(400, 200), QPoint(499, 200), QPoint(400, 299), QPoint(450, 299)})
        EXPECT_TRUE(d.pixelIs(p.x(), p.y(), clBlue)) << p.x() << "," << p.y();
    EXPECT_TRUE(d.pixelIs(450, 250, clWhite));
    TSelectArea shown;
    // The release that ends the band opens the area dialog modally, so its answer is queued before
    // the release is sent.
    WhenDialogShows(d.panel, [&](TfConfigArea &form) {
        shown = form.GetAreaFromForm();
        QTest::keyClicks(form.le_Name, "N");
        QTest::mouseClick(form.bb_ok, Qt::LeftButton);
    });
    d.release({500, 300});
    // The band's displayed (400, 200)..(500, 300) halves to the stored rectangle (200, 100, 250,
    // 150), and the new area takes tab order 2 after A and B.
    EXPECT_EQ(shown.rRect, (TRectL{200, 100, 250, 150}));
    EXPECT_EQ(shown.TabOrder, 2);
    const PSelectArea added = d.area("N[1,1]");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->rRect, (TRectL{200, 100, 250, 150}));
    // One snapshot for the earlier drag and one for the area added from the dialog.
    EXPECT_EQ(d.pushes, 2);
    // The band is gone; the new area's design frame is where it was.
    EXPECT_TRUE(d.pixelIs(499, 299, clLime));
    EXPECT_TRUE(d.pixelIs(410, 290, clWhite));
}

TEST(GraphEdit, TwoPixelsAreAClickThreeADrag)
{
    // Each case presses at (20, 20) inside A, which is already selected, and releases at
    // releaseAt.
    struct Case {
        const char *name;
        QPoint releaseAt;
        TRectL expected;
    } cases[] = {
        {"2 x 2", {22, 22}, {10, 10, 60, 40}},
        {"3 across", {23, 20}, {13, 10, 63, 40}},
        {"3 down", {20, 23}, {10, 13, 60, 43}},
    };
    for (const Case &c : cases) {
        // A fresh Designer for each case, so no move is left over from the case before.
        Designer d;
        d.add(QStringLiteral("A"), {10, 10, 60, 40});
        d.click({20, 20});
        d.press({20, 20});
        d.release(c.releaseAt);
        EXPECT_EQ(d.area("A[1,1]")->rRect, c.expected) << c.name;
        // Neither a click nor a drag on the selected area changes which areas are selected.
        EXPECT_EQ(d.selection(), QStringList({"A[1,1]"})) << c.name;
    }
    // With nothing selected a click on the empty page opens no dialog.
    Designer d;
    bool opened = false;
    // mustShow is false because the dialog is expected not to open; opened tells whether it did.
    WhenDialogShows(
        d.panel, [&opened](TfConfigArea &) { opened = true; }, false);
    d.press({200, 150});
    // (200, 150) to (202, 152) is a two-pixel release, which counts as a click and not as a band.
    d.release({202, 152});
    // Runs the queued timer shot, so the test sees whether a dialog was open at that moment.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
}

TEST(GraphEdit, CtrlBandSelectsExactlyAndShiftBandToggles)
{
    Designer d;
    d.add(QStringLiteral("A"), {10, 10, 40, 40});
    d.add(QStringLiteral("B"), {50, 10, 80, 40});
    d.add(QStringLiteral("C"), {150, 10, 180, 40});
    int designEvents = 0;
    d.panel.OnQelDesignSelectArea = [&](QObject *) { ++designEvents; };
    d.click({160, 20}); // C selected first: a Ctrl band starts afresh
    // The Ctrl band from (5, 5) to (90, 50) holds A (10..40) and B (50..80) wholly and misses C at
    // 150.
    d.press({5, 5}, Qt::ControlModifier);
    d.move({90, 50}, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(d.pixelIs(5, 5, clRed)); // red while Shift or Ctrl is held
    d.release({90, 50}, Qt::ControlModifier);
    // The Ctrl band replaced the selection, so C, which the click had selected, is gone.
    EXPECT_EQ(d.selection(), QStringList({"A[1,1]", "B[1,1]"}));
    // This Shift band covers only A, so A is toggled off and B stays.
    d.drag({5, 5}, {45, 45}, Qt::ShiftModifier);
    EXPECT_EQ(d.selection(), QStringList({"B[1,1]"}));
    d.click({160, 20}, Qt::ShiftModifier); // a point toggles too
    EXPECT_EQ(d.selection(), QStringList({"B[1,1]", "C[1,1]"}));
    // One design-select event for each of the four gestures: the click, the two bands and the
    // Shift click.
    EXPECT_EQ(designEvents, 4);
    EXPECT_EQ(d.area("A[1,1]")->rRect, (TRectL{10, 10, 40, 40})); // nothing moved
    // Selecting alone, however it is done, takes no snapshot.
    EXPECT_EQ(d.pushes, 0);
}

TEST(GraphEdit, CutThenPastePutsAreasBackUnderNewNamesAndEachPasteLandsFurther)
{
    qint64 tick = 0;
    // Each call to the clock returns a time one millisecond later than the one before, so names
    // made from it differ from paste to paste.
    SetNowSource(
        [&tick] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6)).addMSecs(tick++); });
    Designer d;
    d.add(QStringLiteral("A"), {10, 10, 60, 40});
    d.add(QStringLiteral("B"), {100, 10, 150, 40});
    d.panel.SelectAll(true);
    d.panel.CutSelect();
    EXPECT_TRUE(d.panel.QelAreaList().empty());
    d.panel.PasteSelect();
    // Pasted areas get new names made from the clock, since A and B can't be reused, and keep
    // their cut order.
    EXPECT_EQ(d.selection(), QStringList({"_202401020304050061[1,1]", "_202401020304050062[1,1]"}));
    // The first paste after a cut puts each area back where it was.
    EXPECT_EQ(d.panel.QelAreaList()[0]->rRect, (TRectL{10, 10, 60, 40}));
    EXPECT_EQ(d.panel.QelAreaList()[1]->rRect, (TRectL{100, 10, 150, 40}));
    d.panel.PasteSelect();
    d.panel.PasteSelect();
    ASSERT_EQ(d.panel.QelAreaList().size(), 6u);
    // Each later paste is shifted 8 pixels further on both axes: the copy of A goes to (18, 18)
    // and then to (26, 26).
    EXPECT_EQ(d.panel.QelAreaList()[2]->rRect, (TRectL{18, 18, 68, 48}));
    EXPECT_EQ(d.panel.QelAreaList()[4]->rRect, (TRectL{26, 26, 76, 56}));
    EXPECT_EQ(d.panel.QelAreaList()[5]->sName, QStringLiteral("_202401020304050082[1,1]"));
    EXPECT_EQ(d.pushes, 4); // the cut's deletion and three pastes
    // Restores the default clock, so later tests do not get these times.
    SetNowSource({});
}

TEST(GraphEdit, PasteTakesOnlyWholeRecordsOfItsOwnFormat)
{
    // A single encoded record; the cases below imply its length is kSelectAreaSize.
    const QByteArray record = EncodeRecord(Cell(QStringLiteral("X"), {1, 2, 3, 4}));
    struct Case {
        const char *name;
        QByteArray bytes;
        // The number of areas the paste should add: the whole block or none, never a part.
        size_t added;
    } cases[] = {
        {"one", record, 1},
        {"nothing", QByteArray(), 0},
        {"one byte short", record.left(kSelectAreaSize - 1), 0},
        {"one byte over", record + 'x', 0},
        {"a thousand", record.repeated(1000), 1000},
        {"a thousand and one", record.repeated(1001), 0},
    };
    for (const Case &c : cases) {
        TGraphImage panel;
        // The clipboard takes ownership of the mime data, so it is not deleted here.
        auto *mime = new QMimeData;
        mime->setData(QStringLiteral("kiv TGraphImage"), c.bytes);
        QGuiApplication::clipboard()->setMimeData(mime);
        panel.PasteSelect();
        EXPECT_EQ(panel.QelAreaList().size(), c.added) << c.name;
        // The ECG panel has a format of its own.
        TkivECG ecg;
        // The same bytes under this panel's format are not read by the ECG panel.
        ecg.PasteSelect();
        EXPECT_TRUE(ecg.QelAreaList().empty()) << c.name;
    }
    // A record from elsewhere is one cell and stays within the coordinates drawn.
    TSelectArea foreign = Cell(QStringLiteral("F"), {INT_MAX - 2, 0, INT_MAX, 5});
    // A hundred rows by a hundred columns would make many cells; the check below expects a single
    // one.
    foreign.RowCount = foreign.ColCount = 100;
    // 9 is an out-of-range type here, and reading it back turns it into stData.
    foreign.SelectType = 9;
    std::vector<TSelectArea> read;
    ASSERT_TRUE(ReadClipboardAreas(EncodeRecord(foreign), read));
    EXPECT_EQ(read[0].RowCount * read[0].ColCount, 1);
    EXPECT_EQ(read[0].SelectType, stData);
    // INT_MAX - 2 .. INT_MAX is held to at most 1 << 30, so later arithmetic on it can't overflow
    // int.
    EXPECT_EQ(read[0].rRect.Right, 1 << 30);
    // Pasted looks are held to what drawing can use.
    for (const int size : {100000, -100000}) {
        TSelectArea huge = Cell(QStringLiteral("H"), {0, 0, 50, 50});
        huge.FontSize = size;
        huge.PenWidth = 1 << 20;
        auto *mime = new QMimeData;
        mime->setData(QStringLiteral("kiv TGraphImage"), EncodeRecord(huge));
        QGuiApplication::clipboard()->setMimeData(mime);
        TGraphImage panel;
        panel.PasteSelect();
        ASSERT_EQ(panel.QelAreaList().size(), 1u);
        EXPECT_EQ(panel.QelAreaList()[0]->FontSize,
                  size > 0 ? kMaxAreaFontSize : -kMaxAreaFontSize);
        EXPECT_EQ(panel.QelAreaList()[0]->PenWidth, kMaxAreaPenWidth);
    }
}

// A paste selects what it put down, so each pasted area is drawn hatched: three hundred
// page-sized ones redraw within the bound, the last (blue, on top) left out.
TEST(GraphEdit, APasteOfManyPageSizedAreasRedrawsWithinItsBound)
{
    QByteArray block;
    for (int i = 0; i < 300; ++i) {
        TSelectArea a = Cell(QStringLiteral("P%1").arg(i), {0, 0, 400, 300});
        // A large glyph at size 40 on every area, so each hatched area draws enough pixels to be
        // counted.
        a.sValue = QStringLiteral("字");
        a.FontSize = 40;
        // Only the last area is blue, so any blue pixel would mean it was drawn.
        a.FontColor = i == 299 ? clBlue : clBlack;
        block += EncodeRecord(a);
    }
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("kiv TGraphImage"), block);
    QGuiApplication::clipboard()->setMimeData(mime);
    TGraphImage panel;
    panel.SetPageSize(400, 300);
    // Design mode is needed for selected areas to be drawn hatched, which makes the redraw heavy.
    panel.setDesignMode(true);
    panel.PasteSelect();
    ASSERT_EQ(panel.QelSelectAreaList().size(), 300u);
    const QImage page = panel.Image()->Bitmap();
    int black = 0, blue = 0;
    // Counts every pixel of the page in exact black and exact blue.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            black += page.pixelColor(x, y) == ToQColor(clBlack);
            blue += page.pixelColor(x, y) == ToQColor(clBlue);
        }
    EXPECT_GT(black, 0) << "the first areas are drawn";
    EXPECT_EQ(blue, 0) << "the last is past the bound";
}

TEST(GraphEdit, KeysMoveResizeAndDeleteTheSelectionWithoutSnapshots)
{
    Designer d;
    d.add(QStringLiteral("A"), {10, 10, 60, 40});
    d.add(QStringLiteral("B"), {100, 10, 150, 40});
    d.click({20, 20});
    // Ctrl with an arrow moves the selection by one stored pixel: (10, 10, 60, 40) becomes (11,
    // 11, 61, 41).
    QTest::keyClick(&d.panel, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(&d.panel, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(d.area("A[1,1]")->rRect, (TRectL{11, 11, 61, 41}));
    // Shift with an arrow moves the right or bottom edge, so Left and Up shrink A back to (11, 11,
    // 60, 40) while its top-left stays.
    QTest::keyClick(&d.panel, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&d.panel, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(d.area("A[1,1]")->rRect, (TRectL{11, 11, 60, 40}));
    // KeyArea maps a key and modifiers to the step they make; Shift with Down is (0, 1).
    EXPECT_EQ(d.panel.KeyArea(Qt::ShiftModifier, Qt::Key_Down), QPoint(0, 1));
    // Key moves and resizes take no snapshot.
    EXPECT_EQ(d.pushes, 0);
    QTest::keyClick(&d.panel, Qt::Key_Delete);
    EXPECT_EQ(d.area("A[1,1]"), nullptr);
    EXPECT_TRUE(d.selection().isEmpty());
    // Deleting A renumbers the tab order, so B moves from 1 to 0; the deletion is the only
    // snapshot.
    EXPECT_EQ(d.area("B[1,1]")->TabOrder, 0);
    EXPECT_EQ(d.pushes, 1);
    // In run mode the keys leave the areas alone.
    d.panel.setDesignMode(false);
    d.panel.SelectAll(true);
    QTest::keyClick(&d.panel, Qt::Key_Delete);
    EXPECT_NE(d.area("B[1,1]"), nullptr);
}

TEST(GraphEdit, AlignAndDistributeAgainstTheFirstSelected)
{
    struct Case {
        const char *name;
        std::function<void(TGraphImage &)> apply;
        std::vector<TRectL> expected;
    } cases[] = {
        {"tops 10 50 20 distributed",
         [](TGraphImage &p) { p.AlignAreaDistance(esVert); },
         {{0, 10, 20, 20}, {30, 30, 60, 45}, {70, 50, 80, 90}}},
        {"left",
         [](TGraphImage &p) { p.AlignAreaHori(taLeftJustify); },
         {{0, 10, 20, 20}, {0, 50, 30, 65}, {0, 20, 10, 60}}},
        {"right",
         [](TGraphImage &p) { p.AlignAreaHori(taRightJustify); },
         {{0, 10, 20, 20}, {-10, 50, 20, 65}, {10, 20, 20, 60}}},
        {"vertical centre",
         [](TGraphImage &p) { p.AlignAreaVert(taVerticalCenter); },
         {{0, 10, 20, 20}, {30, 8, 60, 23}, {70, -5, 80, 35}}},
        {"width",
         [](TGraphImage &p) { p.AlignAreaDistance(esWidth); },
         {{0, 10, 20, 20}, {30, 50, 50, 65}, {70, 20, 90, 60}}},
    };
    for (const Case &c : cases) {
        Designer d;
        d.add(QStringLiteral("A"), {0, 10, 20, 20});
        d.add(QStringLiteral("B"), {30, 50, 60, 65});
        d.add(QStringLiteral("C"), {70, 20, 80, 60});
        d.panel.SelectAll(true);
        c.apply(d.panel);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(d.panel.QelAreaList()[i]->rRect, c.expected[i]) << c.name << " " << i;
        // Each align or distribute call is a single snapshot however many areas it changes.
        EXPECT_EQ(d.pushes, 1) << c.name;
    }
}

TEST(GraphEdit, LayersReorderTheListAndTheHitOrder)
{
    Designer d;
    d.add(QStringLiteral("A"), {10, 10, 60, 40});
    d.add(QStringLiteral("B"), {20, 20, 70, 50});
    d.add(QStringLiteral("C"), {200, 20, 270, 50});
    // Joins the first letter of each area's name in list order, so "BAC" means B is first.
    const auto order = [&d] {
        QStringList names;
        for (const auto &a : d.panel.QelAreaList())
            names << a->sName.left(1);
        return names.join(QString());
    };
    d.click({30, 30}); // the overlap hits the later area, B
    ASSERT_EQ(d.selection(), QStringList({"B[1,1]"}));
    // alBottom puts B first in the list, and the point (30, 30) then hits A, now later in the
    // list.
    d.panel.MoveSelectLayer(alBottom);
    EXPECT_EQ(order(), QStringLiteral("BAC"));
    d.click({30, 30});
    EXPECT_EQ(d.selection(), QStringList({"A[1,1]"}));
    // alUp moves A one place later, past C.
    d.panel.MoveSelectLayer(alUp);
    EXPECT_EQ(order(), QStringLiteral("BCA"));
    d.panel.MoveSelectLayer(alUp); // already on top
    d.panel.MoveSelectLayer(alDown);
    EXPECT_EQ(order(), QStringLiteral("BAC"));
    // Four layer calls, four snapshots, including the alUp on an area already last.
    EXPECT_EQ(d.pushes, 4);
    // The popup's layer items do nothing on an ECG panel.
    TkivECG ecg;
    EXPECT_FALSE(ecg.HasLayers());
    EXPECT_TRUE(d.panel.HasLayers());
}

TEST(GraphEdit, RightClickSelectsTheAreaAndOpensThePopupInModifyMode)
{
    Designer d;
    d.add(QStringLiteral("A"), {10, 10, 60, 40});
    // The right button selects the area under it as the left one does, then opens the popup.
    d.press({20, 20}, {}, Qt::RightButton);
    d.release({20, 20}, {}, Qt::RightButton);
    EXPECT_EQ(d.selection(), QStringList({"A[1,1]"}));
    TfConfigArea *form = d.panel.AreaForm();
    // AModify is set because the popup was opened on an area rather than on the empty page.
    EXPECT_TRUE(form->AModify);
    ASSERT_TRUE(form->AreaPop->isVisible());
    // The popup's delete item acts on the selection, and hiding the popup ends its menu loop.
    form->N_DelArea->trigger();
    form->AreaPop->hide();
    EXPECT_TRUE(d.panel.QelAreaList().empty());
    EXPECT_EQ(d.pushes, 1);
}

TEST(GraphEdit, NextAreaFollowsTheTabOrderOnThePage)
{
    TGraphImage panel;
    panel.setDesignMode(false);
    for (int i = 0; i < 3; ++i) {
        // Cells 30 pixels wide, 40 apart, with tab orders 0, 1 and 2; the middle one, T1, can't be
        // edited.
        TSelectArea a = Cell(QStringLiteral("T%1").arg(i), {10 + 40 * i, 10, 40 + 40 * i, 30}, i);
        a.CanEdit = i != 1;
        panel.AddArea(a);
    }
    // Without a current cell there is no next one.
    EXPECT_EQ(panel.NextArea(nullptr, false), nullptr);
    const PSelectArea first = panel.QelAreaList()[0].get();
    // With false the next in tab order is returned even though it can't be edited.
    EXPECT_EQ(panel.NextArea(first, false)->sName, QStringLiteral("T1[1,1]"));
    // With true the result is T2, passing over the uneditable T1, and the input editor is shown on
    // it.
    const PSelectArea next = panel.NextArea(first, true);
    ASSERT_EQ(next->sName, QStringLiteral("T2[1,1]"));
    ASSERT_NE(panel.InputEdit(), nullptr);
    EXPECT_TRUE(panel.InputEdit()->isVisibleTo(&panel));
    // There is nothing after the last tab order; the search does not wrap round.
    EXPECT_EQ(panel.NextArea(next, false), nullptr);
    // The editor never outlives its cell.
    panel.DeleteArea(next, true);
    EXPECT_FALSE(panel.InputEdit()->isVisibleTo(&panel));
}

// ---- Run mode ----------------------------------------------------------------------------

TEST(GraphEdit, OptionCellsOfAGroupExcludeEachOther)
{
    Designer d;
    d.panel.setDesignMode(false);
    // Adds an editable cell at x..x+30 in the given group and returns the panel's own copy.
    const auto option = [&d](const QString &name, int x, int group) {
        TSelectArea a = Cell(name, {x, 10, x + 30, 30});
        a.CanEdit = true;
        a.GroupIndex = group;
        return d.panel.AddArea(a);
    };
    const PSelectArea a = option(QStringLiteral("A"), 10, 2);
    const PSelectArea b = option(QStringLiteral("B"), 50, 2);
    const PSelectArea c = option(QStringLiteral("C"), 90, 3);
    // C starts selected in group 3, so it shows whether a click in group 2 reaches other groups.
    c->GroupSelected = true;
    d.click({20, 20});
    EXPECT_TRUE(a->GroupSelected);
    // Choosing B clears A in the same group, and leaves C in group 3 alone.
    d.click({60, 20});
    EXPECT_FALSE(a->GroupSelected);
    EXPECT_TRUE(b->GroupSelected);
    EXPECT_TRUE(c->GroupSelected);
    // A click on the chosen cell clears it, so a group can be left with nothing chosen.
    d.click({60, 20});
    EXPECT_FALSE(b->GroupSelected);
    EXPECT_TRUE(c->GroupSelected);
    // "a[1,1]" in lower case still finds A, so the name is matched regardless of case.
    d.panel.SetGroupSelect(QStringLiteral("a[1,1]"), true);
    EXPECT_TRUE(a->GroupSelected);
    // Run-mode choices take no snapshot.
    EXPECT_EQ(d.pushes, 0);
}

TEST(GraphEdit, TypingReportsEveryChangeAndACancelKeepsTheCell)
{
    Designer d;
    d.panel.setDesignMode(false);
    TSelectArea t = Cell(QStringLiteral("T"), {10, 10, 110, 40});
    t.CanEdit = true;
    // An empty start value, so the texts seen are exactly what is typed.
    t.sValue = QString();
    const PSelectArea cell = d.panel.AddArea(t);
    QStringList seen;
    bool cancel = false;
    // Called for each change with the editor's whole text; setting c to true keeps the change out
    // of the cell.
    d.panel.OnGraphChangeEvent = [&](QObject *, TSelectArea &area, const QString &text, bool &c) {
        EXPECT_EQ(&area, cell);
        seen << text;
        c = cancel;
    };
    bool allow = true;
    // r is the cell's rectangle as x, y, width, height: (10, 10, 110, 40) gives (10, 10, 100, 30).
    d.panel.OnQelSelectArea = [&](QObject *, TSelectArea &, const QRect &r, bool &canEdit) {
        EXPECT_EQ(r, QRect(10, 10, 100, 30));
        canEdit = allow;
    };
    // When the handler refuses editing the click opens no editor.
    allow = false;
    d.click({50, 20});
    EXPECT_EQ(d.panel.InputEdit(), nullptr);
    allow = true;
    d.click({50, 20});
    TkivMemo *editor = d.panel.InputEdit();
    ASSERT_NE(editor, nullptr);
    // The editor has the cell's size, placed one pixel right of and below its corner.
    EXPECT_EQ(editor->geometry(), QRect(11, 11, 100, 30));
    QTest::keyClicks(editor, "ab");
    EXPECT_EQ(seen, QStringList({"a", "ab"}));
    EXPECT_EQ(cell->sValue, QStringLiteral("ab"));
    cancel = true;
    // Key code 0 with text, as an input method delivers characters, with each change refused.
    for (const QString &ch : {QStringLiteral("体"), QStringLiteral("温")}) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, ch);
        QApplication::sendEvent(editor, &key);
    }
    // Both refused changes are still reported, making four in all.
    EXPECT_EQ(seen.size(), 4);
    EXPECT_EQ(cell->sValue, QStringLiteral("ab"));
    // A refused change leaves the cell at "ab" while the editor keeps all it was given.
    EXPECT_EQ(editor->Text(), QStringLiteral("ab体温"));
    EXPECT_EQ(d.pushes, 0);
    // The next release hides the editor.
    d.click({200, 150});
    EXPECT_FALSE(editor->isVisibleTo(&d.panel));
}

namespace
{

// Run mode: graph area G over (20, 20) .. (220, 120) showing x 0..xMax and y 0..50 of
// group S; a legend L below it listing style P (of S) and style Q.
struct Chart : Designer {
    // G is 200 by 100 pixels, so x gets xMax / 200 a pixel and y 0.5 a pixel, with y rising
    // upwards from the bottom edge at 120.
    explicit Chart(double xMax = 100)
    {
        panel.setDesignMode(false);
        TSelectArea g = DefaultArea();
        g.SelectType = stGraph;
        g.sName = QStringLiteral("G");
        g.rRect = {20, 20, 220, 120};
        panel.AddArea(g);
        // Two items of 100 pixels; the legend's last column is beside them.
        TSelectArea legend = DefaultArea();
        legend.SelectType = stPoint;
        legend.sName = QStringLiteral("L");
        legend.GraphAreaName = QStringLiteral("G");
        // 201 pixels wide: items at 20..119 and 120..219, and column 220 is beside both.
        legend.rRect = {20, 150, 221, 180};
        panel.AddArea(legend);
        TGraphGroup s = DefaultGroup();
        s.Name = QStringLiteral("S");
        s.GraphAreaName = QStringLiteral("G");
        s.rMinXValue = 0;
        s.rMaxXValue = xMax;
        s.rMinYValue = 0;
        s.rMaxYValue = 50;
        panel.AddGroup(s);
        for (const char *name : {"P", "Q"}) {
            TGraphPoint p = DefaultPoint();
            p.Name = QLatin1String(name);
            p.GroupName = QStringLiteral("S");
            p.GraphAreaName = QStringLiteral("G");
            panel.AddPoint(p);
        }
    }
};

} // namespace

TEST(GraphEdit, ValuesAreMadeOnTheAreasEdgesAndNotOnePixelOut)
{
    Chart c;
    TGraphPoint offered;
    // Records the point offered for the value to be made; the handler leaves its flag alone.
    c.panel.OnQelMakePoint = [&](QObject *, TGraphPoint &p, bool &) { offered = p; };
    c.click({30, 160}); // the legend's first item
    // A click on a legend item turns on make-value mode with that item's point.
    ASSERT_TRUE(c.panel.QelMakeValue());
    EXPECT_EQ(c.panel.QelMakePoint(), QStringLiteral("P"));
    EXPECT_EQ(offered.Name, QStringLiteral("P"));
    struct Case {
        QPoint at;
        bool made;
        double x, y;
    } cases[] = {
        {{20, 70}, true, 0, 25},   {{220, 70}, true, 100, 25},  {{221, 70}, false, 0, 0},
        {{120, 20}, true, 50, 50}, {{121, 120}, true, 50.5, 0},
    };
    for (const Case &k : cases) {
        const size_t before = c.panel.GraphValueList().size();
        // Mode is turned back on for every case, since a miss turns it off.
        c.panel.setQelMakeValue(true);
        c.click(k.at);
        ASSERT_EQ(c.panel.GraphValueList().size(), before + (k.made ? 1 : 0)) << k.at.x();
        if (!k.made) {
            EXPECT_FALSE(c.panel.QelMakeValue()); // a miss outside the legend ends the mode
            continue;
        }
        const TGraphValue &v = *c.panel.GraphValueList().back();
        EXPECT_DOUBLE_EQ(v.xValue, k.x) << k.at.x();
        EXPECT_DOUBLE_EQ(v.yValue, k.y) << k.at.x();
        EXPECT_EQ(v.PointName, QStringLiteral("P"));
        EXPECT_EQ(v.GraphAreaName, QStringLiteral("G"));
        // The value just made becomes the current value.
        EXPECT_EQ(c.panel.CurrentValue(), &v);
    }
    // The second item chooses Q; beside the items the mode ends; the right button too.
    c.click({219, 179});
    EXPECT_EQ(c.panel.QelMakePoint(), QStringLiteral("Q"));
    EXPECT_TRUE(c.panel.QelMakeValue());
    // x 220 is in the legend but beside the items, and ends the mode.
    c.click({220, 160});
    EXPECT_FALSE(c.panel.QelMakeValue());
    c.panel.setQelMakeValue(true);
    // A right press ends the mode by itself, before its release.
    c.press({20, 70}, {}, Qt::RightButton);
    EXPECT_FALSE(c.panel.QelMakeValue());
    c.release({20, 70}, {}, Qt::RightButton);
}

TEST(GraphEdit, CtrlArrowsNudgeTheCurrentValueByOneDisplayedPixel)
{
    struct Case {
        const char *name;
        double xMax;       // over 200 pixels
        double forcedStep; // set by OnQelBeforeDeltaValue when above 0
        double expectedX;
    } cases[] = {
        {"one unit a pixel", 200, 0, 51},
        {"0.004 a pixel rounds to no step", 0.8, 0, 50},
        {"a handler's step", 0.8, 0.5, 50.5},
    };
    for (const Case &k : cases) {
        Chart c(k.xMax);
        TGraphValue v = DefaultValue();
        v.GroupName = QStringLiteral("S");
        v.PointName = QStringLiteral("P");
        v.xValue = 50;
        v.yValue = 25;
        const PGraphValue value = c.panel.AddValue(v);
        // Pressing Ctrl is a key press with Ctrl alone too.
        std::vector<int> keys;
        // Every key the panel reports is recorded, including Ctrl pressed alone.
        c.panel.OnGraphInputKeyEvent = [&](QObject *, int &key, Qt::KeyboardModifiers) {
            keys.push_back(key);
        };
        c.panel.OnQelBeforeDeltaValue = [&](QObject *, TGraphValue &, TDeltaDirection d,
                                            double &step) {
            EXPECT_EQ(d, ddRight);
            if (k.forcedStep > 0)
                step = k.forcedStep;
        };
        QTest::keyClick(&c.panel, Qt::Key_Right, Qt::ControlModifier);
        EXPECT_DOUBLE_EQ(value->xValue, k.expectedX) << k.name;
        EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Control, Qt::Key_Right})) << k.name;
        // After the nudge the mouse cursor is moved onto the value's new place on the page.
        const QPoint at = c.panel.ValueToPoint(*c.panel.GraphGroupList()[0], value->xValue, 25);
        EXPECT_EQ(QCursor::pos(), c.panel.Image()->mapToGlobal(at)) << k.name;
        // Other keys with Ctrl alone are reported; with Shift too they are not.
        QTest::keyClick(&c.panel, Qt::Key_A, Qt::ControlModifier);
        // Ctrl with Shift is neither reported nor a nudge, so x is unchanged below.
        QTest::keyClick(&c.panel, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(keys,
                  (std::vector<int>{Qt::Key_Control, Qt::Key_Right, Qt::Key_Control, Qt::Key_A}))
            << k.name;
        EXPECT_DOUBLE_EQ(value->xValue, k.expectedX) << k.name;
    }
}

TEST(GraphEdit, HoverShowsTheValuesHintAndPreviewsTheValueToBeMade)
{
    Chart c;
    TGraphValue v = DefaultValue();
    v.GroupName = QStringLiteral("S");
    v.PointName = QStringLiteral("P");
    v.xValue = 50;
    v.yValue = 25;
    c.panel.AddValue(v);
    int reported = 0;
    c.panel.OnGraphValueEvent = [&](QObject *, const TGraphGroup &g, const TGraphValue &value,
                                    const TGraphPoint &p, int x, int y) {
        ++reported;
        EXPECT_EQ(g.Name, QStringLiteral("S"));
        EXPECT_EQ(p.Name, QStringLiteral("P"));
        EXPECT_DOUBLE_EQ(value.xValue, 50);
        // x and y are the mouse position, not the value's place.
        EXPECT_EQ(QPoint(x, y), QPoint(125, 75));
    };
    // The value at x 50, y 25 is drawn at (20 + 100, 120 - 50) = (120, 70); a move five pixels
    // away on each axis still finds it.
    c.move({125, 75}, Qt::NoButton); // 5 pixels from the value at (120, 70)
    ASSERT_NE(c.panel.HintLabel(), nullptr);
    EXPECT_TRUE(c.panel.HintLabel()->isVisibleTo(&c.panel));
    EXPECT_EQ(c.panel.HintLabel()->text(), QStringLiteral("P x:50.00 y:25.00"));
    // The hint is placed 10 right of and 20 below the mouse at (125, 75).
    EXPECT_EQ(c.panel.HintLabel()->pos(), QPoint(135, 95));
    EXPECT_EQ(reported, 1);
    // Six pixels across is out of range, and the hint hides.
    c.move({126, 75}, Qt::NoButton);
    EXPECT_FALSE(c.panel.HintLabel()->isVisibleTo(&c.panel));
    c.panel.setQelMakePoint(QStringLiteral("Q"));
    c.panel.setQelMakeValue(true);
    // Adds the size of the list it is given to the preview hint's text.
    c.panel.OnQelMoveValue = [](QObject *, const std::vector<PGraphValue> &list, QString &text) {
        text += QStringLiteral(" (%1)").arg(list.size());
    };
    // (220, 20) is the graph's top-right corner: x 100 and y 50 for point Q.
    c.move({220, 20}, Qt::NoButton);
    EXPECT_EQ(c.panel.HintLabel()->text(), QStringLiteral("Q x:100.00 y:50.00 (1)"));
    EXPECT_EQ(c.panel.GraphValueList().size(), 1u); // a preview makes nothing
}

TEST(GraphEdit, SnapshotsFollowDesignChangesOnly)
{
    Designer d;
    d.add(QStringLiteral("A"), {10, 10, 60, 40});
    d.add(QStringLiteral("B"), {100, 10, 150, 40});
    d.click({20, 20});
    const int before = d.pushes;
    // Key moves take no snapshot, nor does any of the selection calls that follow.
    QTest::keyClick(&d.panel, Qt::Key_Right, Qt::ControlModifier);
    d.panel.SelectAll(true);
    d.panel.InvertSelect();
    d.panel.CancelSelect();
    // With the selection cancelled there is nothing to delete, and so nothing to snapshot.
    d.panel.DeleteSelect(); // nothing selected: nothing deleted
    // Distributing with nothing selected changes no area, and copying leaves the page as it was.
    d.panel.AlignAreaDistance(esVert);
    d.panel.CopySelect(false);
    EXPECT_EQ(d.pushes, before);
    EXPECT_EQ(d.selection(), QStringList());
}
