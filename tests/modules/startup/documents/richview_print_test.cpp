// Printing documents: print mode's field colours, pages as pictures, and page ranges printed
// to PDF through the print choice, read back with the poppler tools.
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/skin/skinned_controls.h"
#include "modules/startup/documents/widgets/picture_dialogs.h"
#include "modules/startup/documents/widgets/rv_controls.h"
#include "tests/modules/startup/documents/editor_test_util.h"
#include "tests/support/test_support.h"
#include "tests/support/when_shown.h"

#include <QGraphicsView>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>

using edtest::Editor;

namespace {

// Runs the program, waits up to 60 seconds for it to end and returns only its standard output,
// decoded as UTF-8. The exit code and standard error are not read, so a failing tool shows up in
// the callers' checks as empty or partial text.
QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Markup of n numbered paragraphs, each followed by tail.
QString paragraphs(int n, const QString &tail = QString())
{
    // For n = 2 and tail " x" the result is "第1段 x\n第2段 x\n", one line per paragraph numbered from
    // 1; n of zero or less gives an empty string.
    QString markup;
    for (int i = 0; i < n; ++i)
        markup += QStringLiteral("第%1段").arg(i + 1) + tail + QLatin1Char('\n');
    return markup;
}

// Dark pixels inside a rectangle of an image.
int inkIn(const QImage &image, const QRect &r)
{
    // A pixel counts as ink when its grey level is below 200, so white paper and light edge
    // shading are left out. The bounds are clipped to the image, so a rectangle reaching past an
    // edge is counted only inside it, and one wholly outside gives 0.
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                ++n;
    return n;
}

// A printer writing a PDF file at 150 dots per inch.
void toPdf(QPrinter &printer, const QString &file)
{
    // Deleting the earlier file first lets a case that expects no output check for the file's
    // absence without seeing a PDF left by an earlier case.
    QFile::remove(file);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setResolution(150);
}

// Pixels of one colour inside a rectangle of an image.
int pixelsOf(const QImage &image, const QRect &r, QColor color)
{
    // Colours are compared exactly, so anti-aliased edge pixels of a nearby shade do not count;
    // clipping to the image works as in inkIn.
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x)
            if (image.pixelColor(x, y) == color)
                ++n;
    return n;
}

// The control item of a name in the body.
TDocItem controlNamed(TkivRichview &view, const QString &name)
{
    // found starts invalid and the visitor returns !found.valid(), so the walk is asked to go on
    // only until the first control of that name is stored. When no control matches, the default
    // item comes back and its valid() is false.
    TDocItem found;
    view.document().forEachItem(TDocPartKind::Body, [&](const TDocItem &it, int, int) {
        if (it.kind == TItemKind::Control && it.name == name)
            found = it;
        return !found.valid();
    });
    return found;
}

}  // namespace

// One formula and two pictures are inserted and both pictures get a 2 x 2 red image. The picture
// look (scale, transparent colour, border) is then checked on the printed page picture against the
// screen painting, and checked again after saving and reloading.
TEST(RichviewPrint, PicturesAndFormulasDrawWithTheirSettingsAndPrintWithoutFrames)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("前")));
    e.view.setTextCursor(QTextCursor(e.body()));
    // The controls inserted here are looked up below as "Ff", "Ip" and "Iq".
    e.view.InsertFomula(QStringLiteral("f"), QStringLiteral("Style=分数|TopStr=1|BottomStr=2"));
    e.view.InsertImage(QStringLiteral("p"), QString());
    e.view.InsertImage(QStringLiteral("q"), QString());
    QImage square(2, 2, QImage::Format_RGB888);
    square.fill(Qt::red);
    for (const char *name : {"Ip", "Iq"}) {
        auto *live = qobject_cast<TkivRVImage *>(e.view.LiveControl(QString::fromLatin1(name)));
        ASSERT_TRUE(live);
        live->ApplyEditedPicture(square);
    }
    e.view.contentChanged();
    const TPageSetup &ps = e.view.document().pageSetup();
    // itemRect gives a control's place in the body, so it is shifted by the page's left and top
    // margins (millimetres times QelPixelsPerMm) to land on the page picture. It is then rounded
    // out to whole pixels and shrunk by one pixel on each side, so that edge shading is left out.
    auto onPage = [&](const QString &name) {
        return e.view.document()
            .itemRect(controlNamed(e.view, name))
            .translated(ps.left * QelPixelsPerMm, ps.top * QelPixelsPerMm)
            .toAlignedRect()
            .adjusted(1, 1, -1, -1);
    };
    const QColor teal(0, 128, 128);
    // page draws page 1 in the printed look through QelPaintBmp; a false return fails the test
    // without stopping it.
    auto page = [&] {
        QImage image;
        EXPECT_TRUE(e.view.QelPaintBmp(1, image));
        return image;
    };
    // screen reuses a page-sized image, whitens it and draws page 1 with paintPage at scale 1.0,
    // which gives the on-screen look with its frames.
    auto screen = [&] {
        QImage image = page();
        image.fill(Qt::white);
        QPainter p(&image);
        e.view.paintPage(p, 1, 1.0);
        return image;
    };
    // Fitted keeping its aspect, a square leaves the sides of an 80 x 40 control white.
    const QRect p = onPage(QStringLiteral("Ip"));
    // The strip starts 3 px inside the control's left edge and 5 px below its top, and is 10 px
    // wide. A square fitted into an 80 x 40 control fills 40 x 40 in the middle and leaves 20 px
    // white on each side, so the strip should hold no red.
    const QRect leftSide(p.left() + 3, p.top() + 5, 10, p.height() - 10);
    EXPECT_EQ(pixelsOf(page(), leftSide, Qt::red), 0);

    // The user double-clicks the picture: stretched, without border.
    qeltest::WhenShown<TfrmImageConfig> settings([](TfrmImageConfig *dialog) {
        // The handler runs when the image settings dialog appears. It picks scale entry 1, clears
        // the border box and clicks kivBitBtn2; the look check after the double-click expects
        // these choices to be stored.
        dialog->scbb_Scale->setCurrentIndex(1);
        dialog->scb_Border->setChecked(false);
        QTest::mouseClick(dialog->kivBitBtn2, Qt::LeftButton);
    });
    // The double-click goes to the picture's centre, turned from body coordinates into viewport
    // coordinates by toViewport.
    const QPoint at =
        e.view
            .toViewport(TDocPartKind::Body, e.view.document().itemRect(controlNamed(e.view, "Ip")))
            .center()
            .toPoint();
    QTest::mouseDClick(e.view.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(settings.shown, 1);
    EXPECT_EQ(e.view.document().pictureLook(controlNamed(e.view, "Ip")),
              (TPictureLook{1, clWhite, false, false}));
    // The other picture draws its red as transparent.
    e.view.document().setPictureLook(controlNamed(e.view, "Iq"),
                                     TPictureLook{1, clRed, true, false});
    e.view.contentChanged();

    const QImage printed = page();
    // The stretched picture now covers the strip: with the control at least 20 px high, the strip
    // is 10 x (height - 10) pixels and should be mostly red.
    EXPECT_GT(pixelsOf(printed, leftSide, Qt::red), 200) << "stretched over the control";
    EXPECT_EQ(pixelsOf(printed, onPage("Iq"), Qt::red), 0) << "red is transparent";
    // Teal (0, 128, 128) is the frame colour the screen checks look for; none of it may reach the
    // printed page.
    for (const char *name : {"Ff", "Ip", "Iq"})
        EXPECT_EQ(pixelsOf(printed, onPage(name), teal), 0) << name << ": no frame on paper";
    const QImage shown = screen();
    EXPECT_GT(pixelsOf(shown, onPage("Ff"), teal), 20) << "the formula's frame shows";
    EXPECT_GT(pixelsOf(shown, onPage("Iq"), teal), 20) << "a bordered picture's frame shows";
    EXPECT_EQ(pixelsOf(shown, onPage("Ip"), teal), 0) << "the border switched off";

    // The look is kept with the document and given to the rebuilt control.
    Editor back;
    // back is a second editor loaded from what e saves. Its rebuilt live control must report the
    // stored scale and border, and the second picture must keep its transparent-red look.
    ASSERT_TRUE(back.loadSavedFrom(e.view));
    auto *loaded = qobject_cast<TkivRVImage *>(back.view.LiveControl(QStringLiteral("Ip")));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->QelImageScale(), 1);
    EXPECT_FALSE(loaded->QelBorder());
    EXPECT_EQ(back.view.document().pictureLook(controlNamed(back.view, "Iq")),
              (TPictureLook{1, clRed, true, false}));
}

// The sample has a text field a, a table field t and a control chk. Between QelBeginPrint and
// QelEndPrint all four colours read below become QelDocColor and the active field shows no colour.
// Afterwards the two markers go back to clSilver and the cell and the control go back to
// QelFieldColor.
TEST(RichviewPrint, PrintModeGivesFieldsTheDocumentColour)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("前[a:值]{t:格}<chk>")));
    e.view.setQelEditMode(emInput);
    // Clicking into the value in input mode makes a the active field, and the assertion checks
    // that it shows a colour before printing starts.
    e.clickAt(e.posOf(QStringLiteral("值")));
    ASSERT_NE(e.view.ShownFieldColor(rvftText, QStringLiteral("a")), clNone);
    TQelDocument &doc = e.view.document();
    TTextFieldInfo a, t, chk;
    // The four colours come in this order: the style of a's opening marker item, the style of its
    // closing marker item (EndItem), cell (0, 0) of t's table, and chk's control colour.
    auto colours = [&] {
        EXPECT_TRUE(e.view.GetFieldInfo(QStringLiteral("a"), a));
        EXPECT_TRUE(e.view.GetFieldInfo(QStringLiteral("t"), t));
        EXPECT_TRUE(e.view.GetFieldInfo(QStringLiteral("chk"), chk));
        return std::vector<TColor>{doc.textStyles(TDocPartKind::Body)[a.Item.styleNo].color,
                                   doc.textStyles(TDocPartKind::Body)[a.EndItem.styleNo].color,
                                   doc.cellInfo(t.Item.table, 0, 0).color,
                                   doc.controlColor(chk.Item)};
    };
    e.view.QelBeginPrint();
    EXPECT_EQ(colours(), std::vector<TColor>(4, QelDocColor));
    EXPECT_EQ(e.view.ShownFieldColor(rvftText, QStringLiteral("a")), clNone)
        << "the active field's colour does not print";
    e.view.QelEndPrint();
    const TColor field = e.view.QelFieldColor();
    EXPECT_EQ(colours(), (std::vector<TColor>{clSilver, clSilver, field, field}));
}

// QelPaintBmp refuses page 0 and a page past the end, and leaves the image as it was: still 10 x
// 10 and red. For page 1 it makes the image the whole page in pixels and draws it in the printed
// look.
TEST(RichviewPrint, PagesAsPicturesHideMarkers)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("前[a:值]后")));
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    EXPECT_FALSE(e.view.QelPaintBmp(0, image));
    EXPECT_FALSE(e.view.QelPaintBmp(2, image));
    EXPECT_EQ(image.size(), QSize(10, 10));
    EXPECT_EQ(image.pixel(0, 0), QColor(Qt::red).rgb());

    ASSERT_TRUE(e.view.QelPaintBmp(1, image));
    const TPageSetup &ps = e.view.document().pageSetup();
    // The expected size is the page's width and height in millimetres times QelPixelsPerMm, each
    // rounded to a whole pixel.
    EXPECT_EQ(image.size(),
              QSize(qRound(ps.width * QelPixelsPerMm), qRound(ps.height * QelPixelsPerMm)));
    TTextFieldInfo a;
    ASSERT_TRUE(e.view.GetFieldInfo(QStringLiteral("a"), a));
    // marker is the rectangle of a's opening marker item, placed on the page picture by the margin
    // shift used in the first test, but not shrunk.
    const QRect marker = e.view.document()
                             .itemRect(a.Item)
                             .translated(ps.left * QelPixelsPerMm, ps.top * QelPixelsPerMm)
                             .toAlignedRect();
    // value is the rectangle of the document item found at the position of the field's first
    // character.
    const QRect value = e.view.document()
                            .itemRect(e.view.document().itemAtPosition(
                                TDocPartKind::Body, e.posOf(QStringLiteral("值"))))
                            .translated(ps.left * QelPixelsPerMm, ps.top * QelPixelsPerMm)
                            .toAlignedRect();
    EXPECT_GT(inkIn(image, value), 20) << "the value prints";
    EXPECT_EQ(inkIn(image, marker), 0) << "the marker does not";
    // Painting a page picture does not leave the view in print mode.
    EXPECT_FALSE(e.view.isPrintMode());

    // The same page drawn as on screen shows ink in the marker's rectangle, so the zero count
    // above comes from the printed look and not from a misplaced rectangle.
    QImage screen(image.size(), QImage::Format_RGB32);
    screen.fill(Qt::white);
    QPainter p(&screen);
    e.view.paintPage(p, 1, 1.0);
    p.end();
    EXPECT_GT(inkIn(screen, marker), 0) << "outside print mode the marker shows";
}

// A document long enough for at least four pages is printed to PDF once per case through
// QelPrintRange, with or without the dialog callback. pdfinfo and pdftotext then check the page
// count, the A4 page size in points and the page number shown on the first printed page.
TEST(RichviewPrint, PageRangesPrintToPdf)
{
    // Both poppler tools must be found on the search path; without them the test is skipped, not
    // failed.
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdfinfo.isEmpty() || pdftotext.isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    Editor e;
    ASSERT_TRUE(e.load(paragraphs(220, QStringLiteral(" 患者主诉反复咳嗽三天。"))));
    const int pages = e.view.pageCount();
    // Four or more pages let the loop below stop once the caret reaches page 3. The loop moves the
    // caret one block at a time from the start until currentPage() is 3.
    ASSERT_GE(pages, 4);
    // The caret on page 3.
    for (int b = 0; e.view.currentPage() < 3; ++b)
        e.view.setTextCursor(QTextCursor(e.body()->findBlockByNumber(b)));
    ASSERT_EQ(e.view.currentPage(), 3);

    using Choice = TkivRichview::TPrintChoice;
    // from and to are passed to QelPrintRange, dialog decides whether OnQelPrintDialog is asked,
    // and accept is both the callback's answer and QelPrintRange's expected result.
    struct Case {
        const char *name;
        int from, to;
        bool dialog;
        Choice::Range preset;  // what the dialog offered
        bool accept;
        bool pickCurrent;    // the user switches to the current page
        int printed;         // pages in the PDF, 0 for none
        QString firstPageNo; // the page number on the first printed page
    };
    // For "switched to the current page" the dialog offers pages 1 to 2 as a range, but the choice
    // becomes CurrentPage, so one page prints and it carries 第3页 because the caret is there. "no
    // dialog" prints pages 2 to 4, which is 3 pages. "cancelled" must leave no file.
    const Case cases[] = {
        {"the current page", 3, 3, true, Choice::CurrentPage, true, false, 1, "第3页"},
        {"all pages", 1, pages, true, Choice::AllPages, true, false, pages, "第1页"},
        {"a range", 2, 3, true, Choice::PageRange, true, false, 2, "第2页"},
        {"switched to the current page", 1, 2, true, Choice::PageRange, true, true, 1, "第3页"},
        {"no dialog", 2, 4, false, Choice::AllPages, true, false, 3, "第2页"},
        {"cancelled", 1, 2, true, Choice::PageRange, false, false, 0, ""},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        // Each case writes the same file name; toPdf removes it first.
        const QString file = qeltest::tempDir() + QStringLiteral("/print.pdf");
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, file);
        // The view prints to this printer. The setting is cleared after each case, before the
        // QPrinter on the stack goes away.
        e.view.setQelPrinter(&printer);
        int asked = 0;
        // The callback checks what the view offers: the preset range, the document's page count,
        // and print mode already on while the dialog is open. Because choice is a reference,
        // pickCurrent's change reaches the view, and the returned bool decides whether printing
        // goes ahead.
        e.view.OnQelPrintDialog = [&](QPrinter &, Choice &choice) {
            ++asked;
            EXPECT_EQ(choice.range, tc.preset);
            EXPECT_EQ(choice.pageCount, pages);
            EXPECT_TRUE(e.view.isPrintMode());
            if (tc.pickCurrent)
                choice.range = Choice::CurrentPage;
            return tc.accept;
        };
        EXPECT_EQ(e.view.QelPrintRange(tc.from, tc.to, tc.dialog), tc.accept);
        EXPECT_EQ(asked, tc.dialog ? 1 : 0);
        EXPECT_FALSE(e.view.isPrintMode());
        e.view.setQelPrinter(nullptr);
        if (!tc.printed) {
            EXPECT_FALSE(QFile::exists(file));
            continue;
        }
        const QString info = runTool(pdfinfo, {file});
        // The \b after the count stops, for example, "Pages: 2" from matching "Pages: 22". The
        // size pattern takes 595 points wide, with optional decimals, and 841 or 842 high.
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(tc.printed))))
            << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d*)? x 84[12]")))
            << info.toStdString();
        // The page number's spaces do not come back from the PDF.
        const QString first = runTool(pdftotext, {"-f", "1", "-l", "1", file, "-"});
        // pdftotext gives only page 1 (-f 1 -l 1) to standard output ("-"). All spaces are removed
        // before the search, since the spaces in the page number do not come back.
        EXPECT_TRUE(QString(first).remove(QLatin1Char(' ')).contains(tc.firstPageNo))
            << first.right(120).toStdString();
    }
}

// The PDF's text must hold the field value joined to its neighbours and the table value, and no
// square bracket, so markers take no room and leave no characters. After printing, the view is
// back in its screen look.
TEST(RichviewPrint, PrintedMarkersLeaveNoTextInThePdf)
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("姓名：[a:张三 ]完{t:表格值}")));
    const QString file = qeltest::tempDir() + QStringLiteral("/markers.pdf");
    QPrinter printer(QPrinter::HighResolution);
    toPdf(printer, file);
    e.view.setQelPrinter(&printer);
    ASSERT_TRUE(e.view.QelPrint(false));
    e.view.setQelPrinter(nullptr);
    // All spaces are removed, including the one inside "张三 ", so "姓名：张三完" matches wherever
    // pdftotext puts or drops spaces.
    const QString text = runTool(pdftotext, {file, "-"}).remove(QLatin1Char(' '));
    EXPECT_TRUE(text.contains(QStringLiteral("姓名：张三完"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("表格值"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('[')) || text.contains(QLatin1Char(']')))
        << text.toStdString();
    // On screen the markers show again.
    EXPECT_FALSE(e.view.printLook());
}

// The red and blue continuation lines are tested here. The blue line can only be shown while the
// red one is visible. A click on page 2 places the red line, Ctrl+Down moves it one pixel, and the
// line widget follows scrolling.
TEST(RichviewPrint, ContinuationLinesArePlacedWithTheMouseAndKeys)
{
    Editor e;
    ASSERT_TRUE(e.load(paragraphs(120)));
    e.view.setQelBlueVisible(true);
    EXPECT_FALSE(e.view.QelBlueVisible()) << "no blue line without the red one";

    e.view.setQelRedVisible(true);
    ASSERT_TRUE(e.view.QelRedVisible());
    QScrollBar *v = e.view.verticalScrollBar();
    // Adding page 2's top offset, less 20, to the scroll value brings that page's top near the top
    // of the viewport. pageRect is read again after the scroll, so the click point is taken after
    // the move.
    v->setValue(v->value() + qRound(e.view.pageRect(2).top()) - 20);
    const QPoint at = e.view.pageRect(2).topLeft().toPoint() + QPoint(200, 300);
    QTest::mouseClick(e.view.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(e.view.LinePage(false), 2);
    // The click is 300 viewport pixels below page 2's top. LinePosition(false) gives the red
    // line's place within the page in zoom-free units, so 300 / zoomFactor() is expected, within
    // 1.
    EXPECT_NEAR(e.view.LinePosition(false), 300 / e.view.zoomFactor(), 1);
    EXPECT_TRUE(e.view.QelRedLine()->isVisible());
    EXPECT_EQ(e.view.QelRedLine()->geometry().top(), at.y());
    e.key(Qt::Key_Down, Qt::ControlModifier);
    // Ctrl+Down moves the red line down by exactly one pixel.
    EXPECT_EQ(e.view.QelRedLine()->geometry().top(), at.y() + 1);
    v->setValue(v->value() + 50);
    EXPECT_EQ(e.view.QelRedLine()->geometry().top(), at.y() + 1 - 50) << "the line scrolls";

    e.view.setQelBlueVisible(true);
    EXPECT_TRUE(e.view.QelBlueVisible());
    e.view.setQelRedVisible(false);
    // Hiding the red line also turns the blue line off, which keeps the rule that blue is never
    // shown without red.
    EXPECT_FALSE(e.view.QelBlueVisible()) << "hiding the red line hides the blue one";
    EXPECT_FALSE(e.view.QelRedLine()->isVisible());
}

// A red line at 60 % of page 1's body alone prints only what lies below it. Adding a blue line at
// 30 % prints only the band between the two lines. In both cases the header still prints, and
// PrintSequel refuses when no red line is set.
TEST(RichviewPrint, ContinuedPrintingBlanksWhatWasPrinted)
{
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    Editor e;
    ASSERT_TRUE(e.load(paragraphs(150, QStringLiteral(" 患者主诉反复咳嗽三天，伴低热。"))));
    // The header text gives the page ink above the body, so the last check can show that the page
    // printed even where body bands are blank.
    QTextCursor h(e.view.document().document(TDocPartKind::Header));
    e.view.document().insertText(h, QStringLiteral("某某医院 住院病历"), 0);
    e.view.kivFormat();
    EXPECT_FALSE(e.view.PrintSequel(false)) << "no red line";

    e.view.verticalScrollBar()->setValue(0);
    const QRectF body = e.view.bodyArea();
    const double z = e.view.zoomFactor();
    const QRectF page = e.view.pageRect(1);
    // Lines drawn on page 1: red at 60 % of the body, blue at 30 %.
    auto lineAt = [&](double share) {
        // For a page top of 0, a body top of 20, a body height of 200, a zoom of 1.5 and a share
        // of 0.6, the line lands at 0 + (20 + 200 * 0.6) * 1.5 = 210 viewport pixels. This holds
        // because scrolling to 0 makes pageRect(1) a viewport position.
        return qRound(page.top() + (body.top() + body.height() * share) * z);
    };
    struct Case {
        const char *name;
        bool blue;
        // Ink expected in the body's three bands: top (0-30 %), middle (30-60 %), bottom.
        bool top, middle, bottom;
    };
    const Case cases[] = {
        {"downwards from the red line", false, false, false, true},
        {"from the blue line to the red line", true, false, true, false},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        e.view.setQelRedVisible(true);
        // The red line is placed straight at a viewport y; the blue one is placed by a click while
        // blue is visible, and LinePage(true) confirms it landed on page 1.
        e.view.DrawRedLine(lineAt(0.6), false);
        if (tc.blue) {
            e.view.setQelBlueVisible(true);
            QTest::mouseClick(e.view.viewport(), Qt::LeftButton, {},
                              QPoint(qRound(page.left()) + 200, lineAt(0.3)));
            ASSERT_EQ(e.view.LinePage(true), 1);
        }
        const QString dir = qeltest::tempDir();
        const QString file = dir + QStringLiteral("/sequel.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        // The PDF is written at 96 dpi and pdftoppm below renders at the same 96 dpi.
        printer.setResolution(96);
        e.view.setQelPrinter(&printer);
        ASSERT_TRUE(e.view.PrintSequel(true));
        e.view.setQelPrinter(nullptr);
        EXPECT_FALSE(e.view.isPrintMode());
        // Only page 1 is rendered, as a PNG whose name starts with dir + "/p"; the next line loads
        // the file pdftoppm writes for page 1.
        runTool(pdftoppm, {"-f", "1", "-l", "1", "-r", "96", "-png", file, dir + "/p"});
        const QImage image(dir + QStringLiteral("/p-1.png"));
        ASSERT_FALSE(image.isNull());
        // s turns page units (millimetres times QelPixelsPerMm) into pixels of the rendered image,
        // taken from the ratio of their widths.
        const double s = image.width() / (e.view.document().pageSetup().width * QelPixelsPerMm);
        // band maps a share of the body height onto the image and trims 4 px from its top and
        // bottom, so a text line cut by a band edge does not count. More than 50 dark pixels mean
        // the band printed.
        auto band = [&](double from, double to) {
            const QRectF r(body.left(), body.top() + body.height() * from, body.width(),
                           body.height() * (to - from));
            return inkIn(image, QRectF(r.topLeft() * s, r.size() * s).toAlignedRect()
                                    .adjusted(0, 4, 0, -4)) > 50;
        };
        EXPECT_EQ(band(0, 0.3), tc.top);
        EXPECT_EQ(band(0.3, 0.6), tc.middle);
        EXPECT_EQ(band(0.6, 1), tc.bottom);
        EXPECT_GT(inkIn(image, QRect(0, 0, image.width(), qRound(body.top() * s))), 50)
            << "the header prints";
        // Hiding the red line also hides the blue one, so the next case starts with no lines set.
        e.view.setQelRedVisible(false);
    }
}

TEST(RichviewPrint, PreviewShowsThePrintedPagesUntilARightClick)
{
    Editor e;
    ASSERT_TRUE(e.load(paragraphs(120)));
    // The preview opens showing one page per document page, in print mode with full-page zoom. A
    // right click on its page area closes it, ends print mode and sets a custom zoom of 100 %.
    e.view.QelPrintPreview(true);
    auto *preview = qobject_cast<QPrintPreviewWidget *>(e.view.PreviewWidget());
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(e.view.isPrintMode());
    EXPECT_EQ(e.view.zoomMode(), TDocPageView::zmFullPage);
    EXPECT_EQ(preview->pageCount(), e.view.pageCount());

    // The preview pages are drawn in the QGraphicsView inside QPrintPreviewWidget, so the click
    // goes to that view's viewport.
    QWidget *pages = preview->findChild<QGraphicsView *>()->viewport();
    QTest::mouseClick(pages, Qt::RightButton, {}, pages->rect().center());
    // Running pending deferred deletions lets any deletion the right click queued take place
    // before PreviewWidget() is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(e.view.PreviewWidget(), nullptr);
    EXPECT_FALSE(e.view.isPrintMode());
    EXPECT_EQ(e.view.zoomMode(), TDocPageView::zmCustom);
    EXPECT_EQ(e.view.zoomPercent(), 100);
}
