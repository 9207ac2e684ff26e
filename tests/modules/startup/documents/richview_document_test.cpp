// The editor's documents: pages with header, footer and page number, zoom, what a load does
// to names and styles, copying with or without field tags, clearing, and RTF import.
#include "modules/startup/documents/doc_field_ops.h"
#include "modules/startup/documents/doc_rtf.h"
#include "platform/vcl/date_time.h"
#include "tests/modules/startup/documents/doc_test_util.h"
#include "tests/modules/startup/documents/editor_test_util.h"

#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>

using edtest::Editor;

namespace {

// A document of many paragraphs with a header and a footer.
TMemoryStream longDocument(int paragraphs)
{
    // Builds the body from one markup line per paragraph, then writes the header and footer
    // straight into their own parts with style 0 and saves. Callers hand the returned stream to
    // QelLoadDoc as it is, without rewinding it.
    TQelDocument doc;
    QString markup;
    // Each paragraph is numbered from 1, so no two paragraphs have the same text. The test below
    // relies on 150 of them filling at least three pages.
    for (int i = 0; i < paragraphs; ++i)
        markup += QStringLiteral("第%1段 患者主诉反复咳嗽三天，伴低热，夜间明显。\n").arg(i + 1);
    edtest::buildMarkup(doc, markup);
    QTextCursor h(doc.document(TDocPartKind::Header));
    doc.insertText(h, QStringLiteral("某某医院 住院病历"), 0);
    QTextCursor f(doc.document(TDocPartKind::Footer));
    doc.insertText(f, QStringLiteral("医师签名："), 0);
    TMemoryStream s;
    QelSaveDoc(doc, s);
    return s;
}

// Dark pixels of a strip of an image.
int ink(const QImage &image, const QRect &strip)
{
    // Counts pixels whose grey level is below 128. QRect's right() and bottom() are inclusive
    // (left + width - 1, top + height - 1), so the loops visit exactly width × height pixels. The
    // strip must lie inside the image.
    int n = 0;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++n;
    return n;
}

}  // namespace

TEST(RichviewPages, EveryPageHasItsHeaderFooterAndNumber)
{
    Editor e;
    TMemoryStream s = longDocument(150);
    ASSERT_TRUE(e.view.QelLoadDoc(s));
    // The expected number text takes the total page count as laid out after this load, so it is
    // read only after QelLoadDoc returns.
    const int pages = e.view.pageCount();
    ASSERT_GE(pages, 3);
    EXPECT_EQ(e.view.pageNoText(2), QStringLiteral("第 2 页 共 %1 页").arg(pages));

    const TPageSetup &ps = e.view.document().pageSetup();
    // Page setup values are millimetres. Multiplying by QelPixelsPerMm and rounding gives the
    // pixel grid that paintPage draws on at scale 1.0.
    const int w = qRound(ps.width * QelPixelsPerMm), h = qRound(ps.height * QelPixelsPerMm);
    // The header band runs from the header margin down to the body's top margin. The footer's
    // baseline lies the footer margin above the page bottom, and the page number is drawn below
    // that line.
    const int headerTop = qRound(ps.header * QelPixelsPerMm);
    const int bodyTop = qRound(ps.top * QelPixelsPerMm);
    const int footerBottom = h - qRound(ps.footer * QelPixelsPerMm);
    QImage previousNumber;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        QImage image(w, h, QImage::Format_RGB32);
        // A grey background has a grey level near 160, above the 128 threshold, so only what
        // paintPage draws dark is counted as ink.
        image.fill(Qt::gray);
        QPainter p(&image);
        // Scale 1.0 keeps the painted page aligned with the millimetre-derived strips computed
        // above.
        e.view.paintPage(p, page, 1.0);
        p.end();
        EXPECT_GT(ink(image, QRect(0, headerTop, w, bodyTop - headerTop)), 50) << "header";
        // The 20 pixel rows just above the footer line hold the footer text.
        EXPECT_GT(ink(image, QRect(0, footerBottom - 20, w, 20)), 50) << "footer";
        // The number area starts one pixel below the footer line and stops one pixel above the
        // page bottom. For example, with footerBottom 1000 and h 1100 it covers rows 1001 to 1098,
        // which is 98 rows.
        const QRect numberArea(0, footerBottom + 1, w, h - footerBottom - 2);
        EXPECT_GT(ink(image, numberArea), 20) << "page number";
        // Page 1 is compared with a null image, so it always differs. From page 2 on, each number
        // must differ from the one painted on the page before.
        const QImage number = image.copy(numberArea);
        EXPECT_NE(number, previousNumber) << "each page shows its own number";
        previousNumber = number;
    }
    // The last paragraph lies on the last page.
    e.clickAt(0);
    e.key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(e.view.currentPage(), pages);
}

TEST(RichviewPages, TheHeaderIsEditedOnAnyPageAndShownOnAll)
{
    Editor e;
    TMemoryStream s = longDocument(150);
    ASSERT_TRUE(e.view.QelLoadDoc(s));
    // Renders page 3 into an image only as tall as the top margin. Only the header band and the
    // area above it are captured, so the image changes only if the header changes.
    auto headerOfPage3 = [&] {
        const TPageSetup &ps = e.view.document().pageSetup();
        QImage image(qRound(ps.width * QelPixelsPerMm), qRound(ps.top * QelPixelsPerMm),
                     QImage::Format_RGB32);
        QPainter p(&image);
        e.view.paintPage(p, 3, 1.0);
        return image;
    };
    const QImage before = headerOfPage3();
    QScrollBar *v = e.view.verticalScrollBar();
    // Adding pageRect(2).top(), which is in viewport coordinates, to the scroll value brings page
    // 2's top to about 20 pixels below the viewport's top. This puts its header within reach of a
    // click.
    v->setValue(v->value() + qRound(e.view.pageRect(2).top()) - 20);
    const TPageSetup &ps = e.view.document().pageSetup();
    // The page rectangle is read after scrolling, so the click points below are built in the
    // viewport coordinates now in effect.
    const QRectF page2 = e.view.pageRect(2);
    // The point is 60 mm right of the left margin and 2 mm below the header margin, which falls
    // inside the header's text line.
    const QPointF inHeader = page2.topLeft() + QPointF((ps.left + 60) * QelPixelsPerMm,
                                                       (ps.header + 2) * QelPixelsPerMm);
    QTest::mouseClick(e.view.viewport(), Qt::LeftButton, {}, inHeader.toPoint());
    // A click in a page's header makes the header the active part. currentPage records the page it
    // was clicked on.
    ASSERT_EQ(e.view.activePart(), TDocPartKind::Header);
    EXPECT_EQ(e.view.currentPage(), 2);
    // End moves the caret to the end of the header line, so the typed text is appended after the
    // hospital name.
    e.key(Qt::Key_End);
    e.type(QStringLiteral("（续）"));
    // Only one header document exists for all pages, so its plain text shows the edit no matter
    // which page it was made on.
    EXPECT_EQ(e.view.document().document(TDocPartKind::Header)->toPlainText(),
              QStringLiteral("某某医院 住院病历（续）"));
    EXPECT_NE(headerOfPage3(), before) << "page 3 shows the header edited on page 2";
    // The body is edited again after a click into it.
    const QPointF inBody = page2.topLeft() + QPointF((ps.left + 5) * QelPixelsPerMm,
                                                     (ps.top + 10) * QelPixelsPerMm);
    QTest::mouseClick(e.view.viewport(), Qt::LeftButton, {}, inBody.toPoint());
    EXPECT_EQ(e.view.activePart(), TDocPartKind::Body);
    EXPECT_EQ(e.view.currentPage(), 2);
}

TEST(RichviewPages, ZoomAndFullPage)
{
    Editor e;
    TMemoryStream s = longDocument(60);
    ASSERT_TRUE(e.view.QelLoadDoc(s));
    // This is page 1's width in the view at the default zoom, taken as the 100 % reference.
    const double full = e.view.pageRect(1).width();
    e.view.setZoomPercent(50);
    // At 50 % the page's width halves to within a pixel. Consecutive page tops are then one page
    // height plus a 10 pixel gap apart.
    EXPECT_NEAR(e.view.pageRect(1).width(), full / 2, 1);
    EXPECT_NEAR(e.view.pageRect(2).top() - e.view.pageRect(1).top(),
                e.view.pageRect(1).height() + 10, 1);
    // Full-page mode fits page 1 into the viewport's height with 10 pixels left above and below,
    // hence height minus 20, within 2 pixels.
    e.view.setZoomMode(TDocPageView::zmFullPage);
    const QRectF page = e.view.pageRect(1);
    EXPECT_LE(page.bottom(), e.view.viewport()->height());
    EXPECT_GE(page.top(), 0);
    EXPECT_NEAR(page.height(), e.view.viewport()->height() - 20, 2);
}

TEST(RichviewLoading, NamesStylesControlsAndStateAfterALoad)
{
    // Fixes the clock for the load so that the generated name suffixes are repeatable. The clock
    // is reset to the default source once the load is done.
    SetNowSource([] { return QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10, 11)); });
    TQelDocument doc;
    edtest::buildMarkup(doc, QStringLiteral("{t:1}{T:2}[f:值]"));
    QTextCursor c(doc.document(TDocPartKind::Body));
    c.movePosition(QTextCursor::End);
    // Both controls are inserted at the body's end, after the markup, in this order. They are
    // reported in the same order by OnQelAddControl.
    doc.insertControl(c, QStringLiteral("Xabc"), QStringLiteral("1"));
    doc.insertControl(c, QStringLiteral("Ct"), QStringLiteral("1"));
    // A plain style left protected and in the marker grey.
    TTextStyle odd;
    odd.color = clSilver;
    odd.protection = tpDeleteProtect;
    // The style is added to the body's style list, and its index is passed so that "odd" is
    // written in it.
    doc.insertText(c, QStringLiteral("odd"), doc.addTextStyle(TDocPartKind::Body, odd));
    TMemoryStream s;
    QelSaveDoc(doc, s);

    Editor e;
    QStringList added;
    // Records each reported control name followed by "+" when a widget was passed and "-" when it
    // was null.
    e.view.OnQelAddControl = [&](QObject *, const QString &name, QWidget *control) {
        added << name + (control ? "+" : "-");
    };
    // Ctrl+Shift+U is pressed before the load. isUnlocked() must still be false afterwards, so the
    // load resets this state.
    e.key(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(e.view.QelLoadDoc(s));
    SetNowSource({});
    // The control inserted as Xabc is reported as abc with no widget, and Ct is reported as t with
    // a widget.
    EXPECT_EQ(added, (QStringList{"abc-", "t+"}));
    QStringList names;
    // Each entry is the field type number followed by its tag.
    for (const TTextFieldInfo &f : e.view.ListFieldObject())
        names << QString::number(f.FieldType) + f.TagName;
    // Only the first "t" keeps its name as written. The uppercase T table and the control named t
    // get generated suffixes, and the second suffix ends one higher than the first.
    EXPECT_EQ(names, (QStringList{"1t", "1T_080910011", "0f", "2t_080910012"}));
    // Looks up the style of the item under the first character of "odd" through the item's
    // styleNo.
    const TDocItem oddItem =
        e.view.document().itemAtPosition(TDocPartKind::Body, e.posOf(QStringLiteral("odd")));
    const TTextStyle &style = e.view.document().textStyles(TDocPartKind::Body)[oddItem.styleNo];
    EXPECT_EQ(style.protection, tpNone);
    EXPECT_EQ(style.color, clWindowText);
    const TDocItem open =
        e.view.document().itemAtPosition(TDocPartKind::Body, e.posOf(QStringLiteral("[")));
    // The field's opening bracket is still recognised as a marker item after the load restyled the
    // plain silver text.
    EXPECT_TRUE(IsMarkerItem(e.view.document(), open));
    EXPECT_FALSE(e.view.isUnlocked());
    // A load leaves the caret at position 0, clears the undo stack and leaves the body unmodified.
    // Loading is therefore not an undoable edit.
    EXPECT_EQ(e.view.textCursor().position(), 0);
    EXPECT_FALSE(e.body()->isUndoAvailable());
    EXPECT_FALSE(e.body()->isModified());
}

TEST(RichviewLoading, AFailedLoadLeavesTheDocument)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("[a:保留]")));
    // The XML is well formed up to an unclosed body element. The reader therefore fails partway
    // through, after it has begun.
    TMemoryStream bad(QByteArrayLiteral("<?xml version=\"1.0\"?><qeldoc version=\"1\"><body>"));
    EXPECT_FALSE(e.view.QelLoadDoc(bad));
    // A failed load must set QelLastError and keep the field loaded before it unchanged.
    EXPECT_FALSE(e.view.QelLastError().isEmpty());
    EXPECT_EQ(e.fieldText(QStringLiteral("a")), QStringLiteral("保留"));
}

// Column widths and row locks are applied to all tables of a load together. Each table must
// end as if its locks were applied to it alone: its widths, its locked rows at their height,
// and a locked row around a nested locked table measured after the nested one grew.
TEST(RichviewLoading, TablesLoadedTogetherGetTheirWidthsAndLockedHeights)
{
    // One row of two cells. The first cell asks for width 120 and height 60, and the second asks
    // only for width 200.
    const QByteArray row = "<tr><td bw=\"120\" bh=\"60\"><p><t>a</t></p></td>"
                           "<td bw=\"200\"><p><t>b</t></p></td></tr>";
    // Each flat table is followed by the paragraph "x".
    const QByteArray flat = "<table rows=\"1\" cols=\"2\">" + row + "</table><p><t>x</t></p>";
    // A one-cell outer table with a locked height of 100 contains a one-cell inner table locked at
    // 80.
    const QByteArray nested = "<table rows=\"1\" cols=\"1\"><tr><td bh=\"100\">"
                              "<table rows=\"1\" cols=\"1\"><tr><td bh=\"80\"><p><t>in</t></p>"
                              "</td></tr></table></td></tr></table>";
    // Six flat tables, the nested pair, then six more flat tables give 6 + 2 + 6 = 14 tables, all
    // loaded in one call.
    TMemoryStream s("<?xml version=\"1.0\" encoding=\"UTF-8\"?><qeldoc version=\"1\"><body>"
                    "<items>" +
                    flat.repeated(6) + nested + flat.repeated(6) + "</items></body></qeldoc>\n");
    Editor e;
    ASSERT_TRUE(e.view.QelLoadDoc(s)) << e.view.QelLastError().toStdString();
    TQelDocument &doc = e.view.document();
    const QVector<QTextTable *> tables = doc.tables(TDocPartKind::Body);
    // tables() lists all body tables in document order, nested ones included. The outer table of
    // the pair is therefore index 6 and its inner table index 7.
    ASSERT_EQ(tables.size(), 14);
    for (QTextTable *t : tables) {
        // Only the flat tables have two columns. The one-column nested pair is checked separately
        // below.
        if (t->columns() != 2)
            continue;
        // Widths may drift 3 pixels from the requested values. A locked row may reach its height
        // but exceed it by no more than 4 pixels.
        EXPECT_NEAR(doc.cellRect(t, 0, 0).width(), 120, 3);
        EXPECT_NEAR(doc.cellRect(t, 0, 1).width(), 200, 3);
        EXPECT_GE(doc.cellRect(t, 0, 0).height(), 60);
        EXPECT_LE(doc.cellRect(t, 0, 0).height(), 64);
    }
    QTextTable *outer = tables[6], *inner = tables[7];
    ASSERT_EQ(inner->parentFrame(), outer);
    EXPECT_GE(doc.cellRect(inner, 0, 0).height(), 80);
    // The outer row must be at least its own locked height of 100 once the inner table has grown
    // to 80 or more, and at most 4 pixels above 100.
    EXPECT_GE(doc.cellRect(outer, 0, 0).height(), 100);
    EXPECT_LE(doc.cellRect(outer, 0, 0).height(), 104);

    // Applying each table's locks alone again, the last table first, changes nothing.
    auto formats = [&] {
        QStringList out;
        for (QTextTable *t : doc.tables(TDocPartKind::Body)) {
            QStringList widths;
            for (const QTextLength &w : t->format().columnWidthConstraints())
                widths << QString::number(w.rawValue());
            out << widths.join(QLatin1Char(','));
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCellFormat f = t->cellAt(0, c).format().toTableCellFormat();
                out << QStringLiteral("%1/%2").arg(f.topPadding()).arg(f.bottomPadding());
            }
        }
        return out.join(QLatin1Char('\n'));
    };
    const QString loaded = formats();
    // Indices run from 13 down to 0, so the inner table of the pair is handled before its outer
    // table.
    for (qsizetype i = tables.size() - 1; i >= 0; --i)
        doc.applyTableLocks(tables[i]);
    // An empty result means the formats after the reapplication match the loaded ones line for
    // line.
    EXPECT_EQ(doctest::firstLineDifference(formats(), loaded), "");
}

TEST(RichviewLoading, ActivationColoursLeaveTheDocumentUnchanged)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("a[f:one]b{t:cell}")));
    // Input mode is set before the snapshot, so any change to the serialised body comes from the
    // clicks alone.
    e.view.setQelEditMode(emInput);
    const QByteArray before = WriteBody(e.view.document());
    // A click on the "n" of "one" puts the caret inside field f. The field is then shown in lime.
    e.clickAt(e.posOf(QStringLiteral("n")));
    EXPECT_EQ(e.view.ShownFieldColor(rvftText, QStringLiteral("f")), clLime);
    // Moving into the table field shows lime on t and resets f to clNone, so only one field is
    // highlighted at a time.
    e.clickCell(e.table(QStringLiteral("t")));
    EXPECT_EQ(e.view.ShownFieldColor(rvftTable, QStringLiteral("t")), clLime);
    EXPECT_EQ(e.view.ShownFieldColor(rvftText, QStringLiteral("f")), clNone);
    // The highlight colours are display state only. The serialised body is byte for byte the same,
    // nothing is marked modified, and there is nothing to undo.
    EXPECT_EQ(WriteBody(e.view.document()), before);
    EXPECT_FALSE(e.body()->isModified());
    EXPECT_FALSE(e.body()->isUndoAvailable());
}

TEST(RichviewDocument, InputEditsReportChangesAndSurviveSaving)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("主诉：[a:咳嗽]。{t:无}")));
    e.view.setQelEditMode(emInput);
    int changes = 0;
    // Counts every OnQelChange call made from here on.
    e.view.OnQelChange = [&](QObject *) { ++changes; };
    // The first two clicks only move the caret, from the end of field a into the table cell. No
    // change may be reported for them.
    e.clickAt(e.posOf(QStringLiteral("嗽")) + 1);
    e.clickCell(e.table(QStringLiteral("t")));
    EXPECT_EQ(changes, 0) << "moving between fields changes nothing";
    // Typing right after "嗽" extends field a to "咳嗽三天", which the reload below checks.
    e.clickAt(e.posOf(QStringLiteral("嗽")) + 1);
    e.type(QStringLiteral("三天"));
    EXPECT_GT(changes, 0);
    TMemoryStream saved;
    ASSERT_TRUE(e.view.QelSaveDoc(saved));

    Editor other;
    // Rewinds the stream the save wrote to, so that the other editor reads it from its start.
    saved.setPosition(0);
    ASSERT_TRUE(other.view.QelLoadDoc(saved));
    EXPECT_EQ(other.fieldText(QStringLiteral("a")), QStringLiteral("咳嗽三天"));
    EXPECT_EQ(other.fieldText(QStringLiteral("t")), QStringLiteral("无"));
}

TEST(RichviewDocument, ItemUnderAPoint)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("前[a:内容]后{t:格}")));
    // Takes the viewport point one character into field a.
    const QPoint inField = e.pointAt(e.posOf(QStringLiteral("内")) + 1);
    // GetItemInfoAt takes viewport coordinates. The item it returns carries the whole text of the
    // field under the point.
    const TDocItem item = e.view.GetItemInfoAt(inField.x(), inField.y());
    ASSERT_TRUE(item.valid());
    EXPECT_EQ(item.text, QStringLiteral("内容"));
    QString field;
    // isField returns the field's type and writes the field's name into its second argument.
    EXPECT_EQ(e.view.isField(item, field), rvftText);
    EXPECT_EQ(field, QStringLiteral("a"));
    // cellRect is in the body document's coordinates. toViewport maps it into the viewport, and
    // the centre of cell (0, 0) is clicked.
    const QPoint inCell = e.view.toViewport(TDocPartKind::Body,
                                            e.view.document().cellRect(e.table("t"), 0, 0))
                              .center()
                              .toPoint();
    const TDocItem cellItem = e.view.GetItemInfoAt(inCell.x(), inCell.y());
    EXPECT_EQ(e.view.isField(cellItem, field), rvftTable);
    EXPECT_EQ(field, QStringLiteral("t"));
    const QRectF page = e.view.pageRect(1);
    // A point 5 pixels left of page 1 and 100 pixels below its top lies on no page, so the item is
    // invalid.
    EXPECT_FALSE(e.view.GetItemInfoAt(qRound(page.left()) - 5, qRound(page.top()) + 100).valid())
        << "beside the page";
}

TEST(RichviewClipboard, FieldTagsAreCopiedOnlyWithTheFragmentFormat)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("x[a:one]y")));
    // PasteRVF reports false right after a load, before any key turns it on.
    EXPECT_FALSE(e.view.PasteRVF()) << "Loaded switches it off";
    e.clickAt(0);
    // Shift+End from position 0 selects the whole line "x[one]y".
    e.key(Qt::Key_End, Qt::ShiftModifier);
    e.key(Qt::Key_C, Qt::ControlModifier);
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // The plain text keeps the brackets the field shows. Without PasteRVF no fragment format is
    // offered.
    EXPECT_EQ(mime->text(), QStringLiteral("x[one]y"));
    EXPECT_FALSE(mime->hasFormat(QLatin1String(QelFragmentMime)));

    // Ctrl+Shift+R switches PasteRVF on, which the next line confirms.
    e.key(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(e.view.PasteRVF());
    // Copies the same selection again, now with the fragment format added.
    e.key(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(QLatin1String(QelFragmentMime)));
    // End collapses the selection at the line end, so the paste appends a second copy instead of
    // replacing the first.
    e.key(Qt::Key_End);
    e.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.text(), QStringLiteral("x[one]yx[one]y"));
    // Two fields are listed after the paste, because the fragment format carried the pasted
    // field's tags.
    EXPECT_EQ(e.view.ListFieldObject().size(), 2u) << "the copy carries the field's tags";
}

TEST(RichviewDocument, ClearLeavesOneParagraphAtOneAndAHalfLines)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("a[f:one]\nb")));
    // Clear removes the text and the field together, leaving an empty body.
    e.view.Clear();
    EXPECT_EQ(e.text(), QString());
    // Every remaining paragraph style and the first block's format carry 150, the one-and-a-half
    // line spacing.
    for (const TParaStyle &p : e.view.document().paraStyles(TDocPartKind::Body))
        EXPECT_EQ(p.lineSpacing, 150);
    EXPECT_EQ(e.body()->begin().blockFormat().lineHeight(), 150);
}

// --- RTF ------------------------------------------------------------------------------------

namespace {
// Messages caught during one importRtf call. The list is cleared before each import.
QStringList logged;
// Appends every message whatever its type, so the test sees all lines the import logs.
void collectLog(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    logged << msg;
}

// The text of a table cell, its paragraphs on lines.
QString cellText(const QTextTable *t, int row, int column)
{
    const QTextTableCell cell = t->cellAt(row, column);
    // The selection runs from the cell's first to its last cursor position. selectedText separates
    // paragraphs with U+2029, which is turned into '\n'.
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// Loads RTF as the document window's import does; the lines it logged.
QStringList importRtf(Editor &e, const QByteArray &bytes)
{
    TMemoryStream rtf(bytes);
    logged.clear();
    // The handler is installed only around the load and the previous one is restored at once.
    // Messages from the test's own checks are therefore not collected.
    const QtMessageHandler old = qInstallMessageHandler(collectLog);
    const bool ok = e.view.QelLoadRTF(rtf);
    qInstallMessageHandler(old);
    // EXPECT rather than ASSERT: a failed import is reported but the logged lines are still
    // returned to the caller.
    EXPECT_TRUE(ok) << e.view.QelLastError().toStdString();
    return logged;
}
}  // namespace

TEST(RichviewRtf, ImportsTextStylesChineseAndTables)
{
    Editor e;
    // A one-paragraph document with a header is loaded first, so that the header's survival of the
    // RTF import can be checked at the end.
    TMemoryStream header = longDocument(1);
    ASSERT_TRUE(e.view.QelLoadDoc(header));
    const QStringList log = importRtf(e, doctest::fixture(QStringLiteral("simple.rtf")));
    EXPECT_EQ(e.text(), QStringLiteral("Plain bold 中文 and 病历 text\nCentered red\ncell one\n"
                                       "cell two\nafter table"));
    // The metafile picture is all that is left out.
    ASSERT_EQ(log.size(), 1) << log.join('|').toStdString();
    EXPECT_TRUE(log[0].contains(QStringLiteral("图片")) && !log[0].contains(QStringLiteral("表格")))
        << log[0].toStdString();

    const TQelDocument &doc = e.view.document();
    // Returns the body style of the item under the first character of the given text.
    auto styleOf = [&](const QString &text) {
        return doc.textStyles(TDocPartKind::Body)[doc.itemAtPosition(TDocPartKind::Body,
                                                                    e.posOf(text))
                                                      .styleNo];
    };
    EXPECT_EQ(styleOf(QStringLiteral("bold")).fontStyle, fsBold);
    EXPECT_EQ(styleOf(QStringLiteral("Plain")).fontStyle, 0);
    EXPECT_EQ(styleOf(QStringLiteral("Plain")).fontName, QStringLiteral("宋体"));
    EXPECT_EQ(styleOf(QStringLiteral("Plain")).size, 12);
    const TTextStyle red = styleOf(QStringLiteral("Centered"));
    EXPECT_EQ(red.color, RGBColor(255, 0, 0));
    EXPECT_EQ(red.size, 16);
    EXPECT_EQ(red.fontName, QStringLiteral("Arial"));
    const QTextBlock centered = e.body()->findBlock(e.posOf(QStringLiteral("Centered")));
    // The block's ParaNo property indexes the body's paragraph style list, where the alignment is
    // kept.
    EXPECT_EQ(doc.paraStyles(TDocPartKind::Body)[centered.blockFormat().intProperty(qeldoc::ParaNo)].align,
              TParaAlign::Center);
    const QVector<QTextTable *> tables = doc.tables(TDocPartKind::Body);
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables[0]->rows(), 1);
    EXPECT_EQ(tables[0]->columns(), 2);
    EXPECT_EQ(cellText(tables[0], 0, 1), QStringLiteral("cell two"));
    // The imported table's border width is 0.
    EXPECT_EQ(doc.tableInfo(tables[0]).borderWidth, 0) << "the import hides outer borders";
    EXPECT_EQ(doc.document(TDocPartKind::Header)->toPlainText(), QStringLiteral("某某医院 住院病历"))
        << "the header stays";
}

// Tables as other programs write them arrive as the body's tables: rows, cells with their
// formatted text, merged cells and nested tables, and the PNG picture beside them.
TEST(RichviewRtf, TablesOfOtherWritersArriveWhole)
{
    // LibreOffice 7.4 Writer's own RTF (soffice --convert-to rtf of a page with a lab table:
    // bold and italic cells, a cell two columns wide, one two rows high, a nested table, and
    // a PNG picture with its metafile stand-in). LibreOffice puts the nested table into the
    // row's first cell and ends that row with one cell mark more than it declares.
    {
        SCOPED_TRACE("LibreOffice");
        Editor e;
        const QByteArray rtf = doctest::fixture(QStringLiteral("libreoffice_tables.rtf"));
        ASSERT_FALSE(rtf.isEmpty());
        // An empty log means the import reported nothing as left out.
        EXPECT_EQ(importRtf(e, rtf), QStringList()) << "nothing is left out";
        const TQelDocument &doc = e.view.document();
        const QVector<QTextTable *> tables = doc.tables(TDocPartKind::Body);
        ASSERT_EQ(tables.size(), 2);
        // The first table is the outer 6 × 3 table. The nested table comes after it in document
        // order and has the outer table as its parent frame.
        QTextTable *t = tables[0];
        ASSERT_EQ(t->rows(), 6);
        ASSERT_EQ(t->columns(), 3);
        EXPECT_EQ(cellText(t, 0, 0), QStringLiteral("项目"));
        EXPECT_EQ(cellText(t, 1, 2), QStringLiteral("ng/ml"));
        auto styleAt = [&](const QString &text) {
            const int style = doc.itemAtPosition(TDocPartKind::Body, e.posOf(text)).styleNo;
            return doc.textStyles(TDocPartKind::Body)[style];
        };
        EXPECT_EQ(styleAt(QStringLiteral("结果")).fontStyle, fsBold);
        EXPECT_EQ(styleAt(QStringLiteral("4,2")).fontStyle, fsItalic);
        // Row 2's first cell spans two columns and row 3's first cell spans two rows. Each keeps
        // its text in that first cell.
        EXPECT_EQ(t->cellAt(2, 0).columnSpan(), 2);
        EXPECT_EQ(cellText(t, 2, 0), QStringLiteral("Hiperplasia prostática"));
        EXPECT_EQ(t->cellAt(3, 0).rowSpan(), 2);
        EXPECT_EQ(cellText(t, 3, 0), QStringLiteral("血常规"));
        EXPECT_EQ(cellText(t, 4, 1), QStringLiteral("RBC"));
        EXPECT_EQ(cellText(t, 5, 2), QStringLiteral("末"));
        QTextTable *nested = tables[1];
        EXPECT_EQ(nested->parentFrame(), t);
        ASSERT_EQ(nested->rows(), 2);
        ASSERT_EQ(nested->columns(), 2);
        EXPECT_EQ(cellText(nested, 1, 1), QStringLiteral("b2"));
        for (QTextTable *table : tables)
            EXPECT_EQ(doc.tableInfo(table).borderWidth, 0);
        // Searches for the object replacement character from the "图片" text onwards. Its character
        // format holds the picture at 8 × 4.
        const QTextCharFormat picture =
            e.body()
                ->find(QString(QChar::ObjectReplacementCharacter), e.posOf(QStringLiteral("图片")))
                .charFormat();
        ASSERT_TRUE(picture.isImageFormat());
        EXPECT_EQ(picture.toImageFormat().width(), 8);
        EXPECT_EQ(picture.toImageFormat().height(), 4);
        // RtfToText writes cells separated by tabs and rows ended by CR LF. The two-column cell
        // gives one entry, so its row has two entries instead of three.
        QString text;
        ASSERT_TRUE(RtfToText(rtf, text));
        EXPECT_TRUE(text.startsWith(QStringLiteral("检验报告\r\n项目\t结果\t单位\r\n"
                                                   "PSA\t4,2\tng/ml\r\n"
                                                   "Hiperplasia prostática\t备注\r\n")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\r\na1\tb1\r\na2\tb2\t\t末\r\n")));
    }
    // What Word writes for a nested table: the inner cells at \itap2 closed by \nestcell,
    // their row definition in {\*\nesttableprops}, a stand-in paragraph in {\nonesttables} for
    // readers without nesting, the outer row's definition again before \row; cell text in
    // fonts of other character sets under \ansicpg1252, a shaded cell.
    {
        SCOPED_TRACE("Word");
        Editor e;
        // Two cells with all four borders, preferred widths 2000 and 4000 twips (clftsWidth3), and
        // right edges at 1892 and 5892. The second cell is vertically centred and shaded with
        // colour 2.
        const QByteArray outerRow =
            "\\trowd \\irow0\\irowband0\\lastrow \\ltrrow\\ts11\\trgaph108\\trleft-108"
            "\\trbrdrt\\brdrs\\brdrw10 \\trbrdrl\\brdrs\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 "
            "\\trbrdrr\\brdrs\\brdrw10 \\clvertalt\\clbrdrt\\brdrs\\brdrw10 "
            "\\clbrdrl\\brdrs\\brdrw10 \\clbrdrb\\brdrs\\brdrw10 \\clbrdrr\\brdrs\\brdrw10 "
            "\\cltxlrtb\\clftsWidth3\\clwWidth2000\\clshdrawnil \\cellx1892\\clvertalc"
            "\\clbrdrt\\brdrs\\brdrw10 \\clbrdrl\\brdrs\\brdrw10 \\clbrdrb\\brdrs\\brdrw10 "
            "\\clbrdrr\\brdrs\\brdrw10 \\clcbpat2\\cltxlrtb\\clftsWidth3\\clwWidth4000"
            "\\clshdrawnil \\cellx5892";
        // The colour table's first entry is empty, so \clcbpat2 picks 255,255,0. Font 40 declares
        // \fcharset204 under the document's \ansicpg1252.
        const QByteArray rtf =
            "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0\\deflang1033"
            "\\deflangfe2052{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2"
            "{\\*\\panose 02020603050405020304}Times New Roman;}"
            "{\\f40\\fbidi \\froman\\fcharset204\\fprq2 Times New Roman Cyr;}}"
            "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green255\\blue0;}"
            "{\\*\\generator Microsoft Word 11.0.0000;}\\viewkind1\\viewscale100\r\n"
            "\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\widctlpar\\itap0 \\rtlch\\fcs1 \\af0\\afs24 "
            "\\ltrch\\fcs0 \\fs24\\lang1033\\loch\\f0\\hich\\af0\\dbch\\af13 "
            "{\\insrsid1 Befund}{\\insrsid1 \\par }\r\n" +
            outerRow +
            "\r\n\\pard\\plain \\ltrpar\\ql \\intbl\\itap1 \\fs24\\loch\\f0 {\\b\\f40\\lang1049 "
            "\\'c0\\'ed\\'e0\\'eb\\'e8\\'e7}{\\insrsid1 \\cell }\r\n"
            "\\pard\\plain \\ltrpar\\ql \\intbl\\itap1 \\fs24\\loch\\f0 {\\insrsid1 Prost\\'e1tica "
            "\\'fc}{\\insrsid1 \\par }\r\n"
            "\\pard\\plain \\ltrpar\\ql \\intbl\\itap2 \\fs24 "
            "{\\insrsid1 PSA\\nestcell 4,2\\nestcell }\r\n"
            "\\pard\\plain \\ltrpar\\ql \\intbl\\itap2 {\\insrsid1 {\\*\\nesttableprops\\trowd "
            "\\irow0\\irowband0\\lastrow \\ltrrow\\trgaph108\\trleft-108 \\clvertalt"
            "\\clbrdrt\\brdrs\\brdrw10 \\clbrdrb\\brdrs\\brdrw10 \\cellx1600\\clvertalt"
            "\\clbrdrt\\brdrs\\brdrw10 \\cellx3200\\nestrow}{\\nonesttables \\par }}\r\n"
            "\\pard\\plain \\ltrpar\\ql \\intbl\\itap1 {\\insrsid1 \\cell }\r\n"
            "\\pard\\plain \\ltrpar\\ql \\intbl\\itap1 {\\insrsid1 " +
            outerRow +
            "\\row }\r\n"
            "\\pard\\plain \\ltrpar\\ql \\itap0 {\\insrsid1 Ende\\par }}";
        // Nothing is logged, so the nested row, the \nonesttables paragraph and the repeated outer
        // row definition are all read without a report.
        EXPECT_EQ(importRtf(e, rtf), QStringList());
        const TQelDocument &doc = e.view.document();
        const QVector<QTextTable *> tables = doc.tables(TDocPartKind::Body);
        ASSERT_EQ(tables.size(), 2);
        ASSERT_EQ(tables[0]->rows(), 1);
        ASSERT_EQ(tables[0]->columns(), 2);
        EXPECT_EQ(cellText(tables[0], 0, 0), QStringLiteral("Анализ"));
        // The shaded cell takes colour 2 and \clvertalc becomes Middle. The first cell keeps all
        // four borders.
        EXPECT_EQ(doc.cellInfo(tables[0], 0, 1).color, RGBColor(255, 255, 0));
        EXPECT_EQ(doc.cellInfo(tables[0], 0, 1).vAlign, TCellVAlign::Middle);
        EXPECT_EQ(doc.cellInfo(tables[0], 0, 0).visibleBorders, int(cbAll));
        // Twips are converted to pixels by dividing by 15 (1440 twips per inch at 96 pixels per
        // inch): 2000 / 15 = 133 in integer division.
        EXPECT_EQ(doc.cellInfo(tables[0], 0, 0).bestWidth, 2000 / 15);
        EXPECT_EQ(tables[1]->parentFrame(), tables[0]);
        EXPECT_EQ(cellText(tables[1], 0, 1), QStringLiteral("4,2"));
        // The nested row's first cell declares only \clbrdrt and \clbrdrb, so only top and bottom
        // are visible.
        EXPECT_EQ(doc.cellInfo(tables[1], 0, 0).visibleBorders, int(cbTop | cbBottom));
        QString text;
        ASSERT_TRUE(RtfToText(rtf, text));
        // The \nonesttables paragraph adds no line to the text, and each font's bytes come out in
        // that font's script.
        EXPECT_EQ(text, QStringLiteral("Befund\r\nАнализ\tProstática ü\r\nPSA\t4,2\r\nEnde"));
    }
    // Google Docs: no fallback bytes after \u (\uc0), a table of two rows.
    {
        SCOPED_TRACE("Google Docs");
        Editor e;
        importRtf(e, "{\\rtf1\\ansi\\ansicpg1252\\uc0\\deff0"
                     "{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
                     "\\pard\\plain{\\f0\\fs22 R\\u233 sultats}\\par"
                     "\\trowd\\trgaph108\\clbrdrb\\brdrs\\cellx4680\\clbrdrb\\brdrs\\cellx9360"
                     "\\pard\\intbl{\\f0 H\\u233 moglobine}\\cell"
                     "\\pard\\intbl{\\f0 13,5 g/dl}\\cell\\row"
                     "\\trowd\\trgaph108\\cellx4680\\cellx9360"
                     "\\pard\\intbl{\\f0 Leucocytes}\\cell\\pard\\intbl{\\f0 6,1}\\cell\\row"
                     "\\pard\\plain{\\f0 Fin}\\par}");
        // Both \row groups land in one table of two rows, not two one-row tables.
        const QVector<QTextTable *> tables = e.view.document().tables(TDocPartKind::Body);
        ASSERT_EQ(tables.size(), 1);
        EXPECT_EQ(tables[0]->rows(), 2);
        EXPECT_EQ(cellText(tables[0], 0, 0), QStringLiteral("Hémoglobine"));
        EXPECT_EQ(cellText(tables[0], 1, 1), QStringLiteral("6,1"));
        // e.text() lists each cell's paragraph on its own line between the paragraphs before and
        // after the table.
        EXPECT_EQ(e.text(),
                  QStringLiteral("Résultats\nHémoglobine\n13,5 g/dl\nLeucocytes\n6,1\nFin"));
    }
}

// \'hh bytes are in the code page of the font they are written in (\fcharset, \cpg), else of
// the document (\ansicpg), else of the system, whatever the system's code page is.
TEST(RichviewRtf, BytesAreReadInTheirFontsCodePage)
{
    // Each case is a name for the trace, the RTF bytes, and the expected text with paragraphs
    // separated by '\n'.
    const struct {
        const char *name;
        QByteArray rtf;
        QString text;
    } cases[] = {
        // WordPad: Chinese in a GB2312 font under the Western document code page.
        {"WordPad",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033"
         "{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}"
         "{\\f1\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
         "\r\n{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
         "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Diagnosis: "
         "\\f1\\'c7\\'b0\\'c1\\'d0\\'cf\\'d9\\'d4\\'f6\\'c9\\'fa\\f0\\par\r\n}\r\n",
         QStringLiteral("Diagnosis: 前列腺增生")},
        // WordPad, Traditional Chinese: a trail byte that is a letter comes as it is.
        {"WordPad Big5",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset136 \\'b7s\\'b2\\'d3"
         "\\'a9\\'fa\\'c5\\'e9;}}\\f0\\'c0\\'cb\\'c5\\'e7\\par}",
         QStringLiteral("檢驗")},
        // TextEdit: accented letters as \'hh under \ansicpg1252, a paragraph ended by "\".
        {"TextEdit",
         "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2709\n\\cocoatextscaling0\\cocoaplatform0{\\fonttbl"
         "\\f0\\fswiss\\fcharset0 Helvetica;}\n{\\colortbl;\\red255\\green255\\blue255;}\n"
         "{\\*\\expandedcolortbl;;}\n\\paperw11900\\paperh16840\\margl1440\\margr1440"
         "\\vieww11520\\viewh8400\\viewkind0\n"
         "\\pard\\tx566\\tx1133\\pardirnatural\\partightenfactor0\n\n\\f0\\fs24 \\cf0 Hiperplasia "
         "prost\\'e1tica benigna\\\n\\'fc}",
         QStringLiteral("Hiperplasia prostática benigna\nü")},
        // Word, Russian: a Cyrillic font under \ansicpg1251, a Western one beside it.
        {"Word cp1251",
         "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\froman\\fcharset204 Times New Roman;}"
         "{\\f1\\fswiss\\fcharset0 Arial;}}\\pard\\plain\\f0 \\'c0\\'ed\\'e0\\'eb\\'e8\\'e7 "
         "\\'ea\\'f0\\'ee\\'e2\\'e8\\f1  \\'e0\\par}",
         QStringLiteral("Анализ крови а")},
        // Fonts of other sets, and \cpg naming the code page itself.
        {"Greek, Turkish, Central European",
         "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset161 A;}{\\f1\\fcharset162 B;}"
         "{\\f2\\fcharset0\\cpg1250 C;}}\\f0\\'d8\\'f5\\'f7\\'de \\f1\\'c7i\\'f0dem "
         "\\f2\\'8elu\\'9dou\\'e8k\\'fd\\par}",
         QStringLiteral("Ψυχή Çiğdem Žluťoučký")},
        // Hebrew and Vietnamese: their converters hold a letter back until they know no
        // combining mark follows; every run and paragraph keeps its last letter.
        {"Hebrew",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset177 Arial;}}"
         "\\f0{\\'f9\\'ec\\'e5\\'ed} {\\b \\'f2\\'e5\\'ec\\'ed}\\par}",
         QStringLiteral("שלום עולם")},
        {"Vietnamese",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset163 Arial;}}"
         "\\f0 Ch\\'e2\\'d2n \\'f0o\\'e1n: vi\\'eam ph\\'f4\\'d2i\\par "
         "B\\'ea\\'f2nh nh\\'e2n\\par}",
         QStringLiteral("Chẩn đoán: viêm phổi\nBệnh nhân")},
        // Fonts that each name a code page of their own (\cpg before \fcharset), their runs
        // alternating: each run reads in its font's.
        {"a code page per font",
         "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0\\cpg1251 A;}"
         "{\\f1\\fcharset204\\cpg1253 A;}{\\f2\\cpg1255 A;}{\\f3\\cpg1258 A;}"
         "{\\f4\\cpg949 A;}{\\f5\\cpg1256 A;}{\\f6\\cpg874 A;}{\\f7\\cpg1257 A;}}" +
             QByteArray("\\f0 \\'c0\\f1 \\'d8\\f2 \\'f9\\f3 \\'ea\\f4 \\'c7\\'d1"
                        "\\f5 \\'c7\\f6 \\'ca\\f7 \\'e0")
                 .repeated(3) +
             "\\par}",
         QStringLiteral("АΨשê한اสą").repeated(3)},
        // No code page named at all: the system's.
        {"system code page", "{\\rtf1\\ansi{\\fonttbl{\\f0 A;}}\\f0 \\'d6\\'d0\\'ce\\'c4\\par}",
         QStringLiteral("中文")},
    };
    // Keeps the code page in effect so that it can be set back after both runs.
    const QByteArray site = qel::ansi::codePage();
    // Every case runs under two system code pages. The results must not change, because the font's
    // or the document's code page decides first.
    for (const char *system : {"CP936", "CP1252"}) {
        ASSERT_TRUE(qel::ansi::setCodePage(system));
        for (const auto &c : cases) {
            const bool systemCase = QByteArray(c.name) == "system code page";
            // The case that names no code page reads in the system's own code page, so its
            // expected text holds only under CP936.
            if (systemCase && QByteArray(system) != "CP936")
                continue;
            SCOPED_TRACE(std::string(c.name) + " on " + system);
            Editor e;
            importRtf(e, c.rtf);
            EXPECT_EQ(e.text(), c.text);
            QString text;
            ASSERT_TRUE(RtfToText(c.rtf, text));
            // RtfToText ends paragraphs with CR LF, so the expected text is converted before the
            // comparison.
            EXPECT_EQ(text, QString(c.text).replace(QLatin1Char('\n'), QLatin1String("\r\n")));
        }
    }
    qel::ansi::setCodePage(site);
}

// PNG and JPEG pictures arrive at their shown size (\picwgoal, \picscalex), their data as
// hexadecimal digits or \bin bytes; metafiles and objects are named as left out.
TEST(RichviewRtf, PngAndJpegPicturesArrive)
{
    // A 30 × 20 solid blue image is encoded in both formats.
    QImage blue(30, 20, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    // Returns the encoded bytes, or an empty array if encoding fails, which the check below
    // rejects.
    auto encoded = [&](const char *format) {
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        blue.save(&b, format);
        return bytes;
    };
    const QByteArray jpeg = encoded("JPEG");
    const QByteArray png = encoded("PNG");
    ASSERT_FALSE(jpeg.isEmpty() || png.isEmpty());
    // The PNG is in hex with a goal of 900 × 600 twips at 50 %: 900 / 15 = 60 × 0.5 = 30 and 600 /
    // 15 = 40 × 0.5 = 20. The JPEG follows \bin with its byte count as raw bytes and no goal, so
    // it keeps its 30 × 20.
    const QByteArray rtf =
        "{\\rtf1\\ansi a{\\pict\\pngblip\\picw30\\pich20\\picwgoal900\\pichgoal600"
        "\\picscalex50\\picscaley50 " +
        png.toHex() + "}b{\\pict\\jpegblip\\picw30\\pich20 \\bin" +
        QByteArray::number(jpeg.size()) + " " + jpeg +
        "}c{\\pict\\wmetafile8\\picw30\\pich20 0100090000}"
        "{\\object\\objemb{\\*\\objclass Excel.Sheet.8}{\\*\\objdata 0102}}\\par}";
    Editor e;
    const QStringList log = importRtf(e, rtf);
    // The single logged line names both the picture (图片) and the object (对象) that were left out.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("图片")) && log[0].contains(QStringLiteral("对象")))
        << log[0].toStdString();
    QList<QTextImageFormat> pictures;
    // Walks every fragment of every block and keeps the image formats in document order: PNG
    // first, then JPEG.
    for (QTextBlock b = e.body()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                pictures << it.fragment().charFormat().toImageFormat();
    ASSERT_EQ(pictures.size(), 2);
    // 900 twips at 50 %.
    EXPECT_EQ(QSizeF(pictures[0].width(), pictures[0].height()), QSizeF(30, 20));
    EXPECT_EQ(QSizeF(pictures[1].width(), pictures[1].height()), QSizeF(30, 20));
    // The JPEG is fetched as a document resource under its format's name. JPEG is lossy, so its
    // centre pixel is checked against thresholds, not exact blue.
    const QImage shown = e.body()->resource(QTextDocument::ImageResource, QUrl(pictures[1].name()))
                             .value<QImage>();
    ASSERT_FALSE(shown.isNull());
    EXPECT_GT(qBlue(shown.pixel(15, 10)), 200);
    EXPECT_LT(qRed(shown.pixel(15, 10)), 60);
    // With the picture characters removed only "abc" remains. The metafile and the object leave no
    // text behind.
    EXPECT_EQ(e.text().remove(QChar::ObjectReplacementCharacter), QStringLiteral("abc"));
}

TEST(RichviewRtf, MalformedRtfChangesNothing)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"not rtf", "plain text"},
        {"unclosed group", "{\\rtf1 {\\b x}"},
        {"101 groups deep", "{\\rtf1 " + QByteArray(100, '{') + "x" + QByteArray(101, '}')},
        {"bad hex escape", "{\\rtf1 \\'zz}"},
        {"cut escape", "{\\rtf1 \\'4"},
        {"empty", ""},
    };
    // Each case starts from a document holding field a. The serialised body before the failed
    // import must equal the one after it.
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        Editor e;
        ASSERT_TRUE(e.load(QStringLiteral("[a:保留]")));
        const QByteArray before = WriteBody(e.view.document());
        TMemoryStream s(tc.bytes);
        EXPECT_FALSE(e.view.QelLoadRTF(s));
        EXPECT_FALSE(e.view.QelLastError().isEmpty());
        EXPECT_EQ(WriteBody(e.view.document()), before);
    }
    // 100 groups deep is still read.
    TBodyTree tree;
    // 99 braces inside the \rtf1 group make 100 levels, which ParseRtf still accepts when both
    // trailing pointers are null.
    EXPECT_TRUE(ParseRtf("{\\rtf1 " + QByteArray(99, '{') + "x" + QByteArray(100, '}'), tree,
                         nullptr, nullptr));
}

TEST(RichviewRtf, RtfToTextForFieldValues)
{
    Editor e;
    TMemoryStream s(QByteArrayLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 x;}}a\\tab b\\par \\'d6\\'d0\\u25991?}"));
    // The text replaces the stream's contents. It is read back with qel::ansi::decode, so it is
    // written as bytes in the system code page.
    ASSERT_TRUE(e.view.QelRTFToText(s));
    EXPECT_EQ(qel::ansi::decode(s.Bytes()), QStringLiteral("a\tb\r\n中文"));
}

TEST(RichviewHeaderStreams, RoundTripAndRefusedStreams)
{
    Editor e;
    // The body holds table field t, so the header's field of the same name below has to be renamed
    // when the header is loaded back.
    ASSERT_TRUE(e.load(QStringLiteral("{t:格}")));
    TQelDocument &doc = e.view.document();
    QTextCursor h(doc.document(TDocPartKind::Header));
    doc.insertText(h, QStringLiteral("科室："), 0);
    // Gives the header text and a table field t with the value 内科, shaded yellow.
    InsertTableField(doc, h, QStringLiteral("t"), QStringLiteral("内科"), 0, false, clYellow);
    TMemoryStream saved;
    ASSERT_TRUE(e.view.SaveHeader(saved));
    const QString header = doc.document(TDocPartKind::Header)->toPlainText();

    // Saving the empty footer gives a stream that LoadHeader accepts, emptying the header. Since
    // zero bytes are refused below, even an empty part's stream is not zero bytes long.
    TMemoryStream empty;
    ASSERT_TRUE(e.view.SaveFooter(empty));
    ASSERT_TRUE(e.view.LoadHeader(empty)) << "an empty part is a stream too";
    EXPECT_EQ(doc.document(TDocPartKind::Header)->toPlainText(), QString());

    // Rewinds the saved header before loading it back.
    saved.setPosition(0);
    ASSERT_TRUE(e.view.LoadHeader(saved));
    EXPECT_EQ(doc.document(TDocPartKind::Header)->toPlainText(), header);
    const QStringList tags = e.view.ListFieldTag(rvrHead);
    ASSERT_EQ(tags.size(), 1);
    // After the reload the header's field name starts with "1t_" because the body's table field
    // already holds "t".
    EXPECT_TRUE(tags[0].startsWith(QStringLiteral("1t_"))) << "the body's field keeps its name";

    TMemoryStream body;
    // A whole document stream is saved so that LoadHeader can be shown to refuse it.
    ASSERT_TRUE(e.view.QelSaveDoc(body));
    const struct {
        const char *name;
        QByteArray bytes;
    } refused[] = {
        {"truncated", saved.Bytes().left(saved.Bytes().size() / 2)},
        {"a document stream", body.Bytes()},
        {"text", "科室"},
        {"nothing", QByteArray()},
    };
    // Each refused stream must set QelLastError and leave the header's text and field tags exactly
    // as the reload left them.
    for (const auto &tc : refused) {
        SCOPED_TRACE(tc.name);
        TMemoryStream s;
        s.setBytes(tc.bytes);
        EXPECT_FALSE(e.view.LoadHeader(s));
        EXPECT_FALSE(e.view.QelLastError().isEmpty());
        EXPECT_EQ(doc.document(TDocPartKind::Header)->toPlainText(), header);
        EXPECT_EQ(e.view.ListFieldTag(rvrHead), tags);
    }
}
