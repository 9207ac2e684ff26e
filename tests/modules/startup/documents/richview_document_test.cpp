// The editor's documents: pages with header, footer and page number, zoom, what a load does
// to names and styles, copying with or without field tags, clearing, and RTF import.
#include "modules/startup/documents/doc_field_ops.h"
#include "modules/startup/documents/doc_rtf.h"
#include "platform/vcl/date_time.h"
#include "tests/modules/startup/documents/doc_test_util.h"
#include "tests/modules/startup/documents/editor_test_util.h"

#include <QClipboard>
#include <QMimeData>
#include <QPainter>

using edtest::Editor;

namespace {

// A document of many paragraphs with a header and a footer.
TMemoryStream longDocument(int paragraphs)
{
    TQelDocument doc;
    QString markup;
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
    const int pages = e.view.pageCount();
    ASSERT_GE(pages, 3);
    EXPECT_EQ(e.view.pageNoText(2), QStringLiteral("第 2 页 共 %1 页").arg(pages));

    const TPageSetup &ps = e.view.document().pageSetup();
    const int w = qRound(ps.width * QelPixelsPerMm), h = qRound(ps.height * QelPixelsPerMm);
    const int headerTop = qRound(ps.header * QelPixelsPerMm);
    const int bodyTop = qRound(ps.top * QelPixelsPerMm);
    const int footerBottom = h - qRound(ps.footer * QelPixelsPerMm);
    QImage previousNumber;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QPainter p(&image);
        e.view.paintPage(p, page, 1.0);
        p.end();
        EXPECT_GT(ink(image, QRect(0, headerTop, w, bodyTop - headerTop)), 50) << "header";
        EXPECT_GT(ink(image, QRect(0, footerBottom - 20, w, 20)), 50) << "footer";
        const QRect numberArea(0, footerBottom + 1, w, h - footerBottom - 2);
        EXPECT_GT(ink(image, numberArea), 20) << "page number";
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
    v->setValue(v->value() + qRound(e.view.pageRect(2).top()) - 20);
    const TPageSetup &ps = e.view.document().pageSetup();
    const QRectF page2 = e.view.pageRect(2);
    const QPointF inHeader = page2.topLeft() + QPointF((ps.left + 60) * QelPixelsPerMm,
                                                       (ps.header + 2) * QelPixelsPerMm);
    QTest::mouseClick(e.view.viewport(), Qt::LeftButton, {}, inHeader.toPoint());
    ASSERT_EQ(e.view.activePart(), TDocPartKind::Header);
    EXPECT_EQ(e.view.currentPage(), 2);
    e.key(Qt::Key_End);
    e.type(QStringLiteral("（续）"));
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
    const double full = e.view.pageRect(1).width();
    e.view.setZoomPercent(50);
    EXPECT_NEAR(e.view.pageRect(1).width(), full / 2, 1);
    EXPECT_NEAR(e.view.pageRect(2).top() - e.view.pageRect(1).top(),
                e.view.pageRect(1).height() + 10, 1);
    e.view.setZoomMode(TDocPageView::zmFullPage);
    const QRectF page = e.view.pageRect(1);
    EXPECT_LE(page.bottom(), e.view.viewport()->height());
    EXPECT_GE(page.top(), 0);
    EXPECT_NEAR(page.height(), e.view.viewport()->height() - 20, 2);
}

TEST(RichviewLoading, NamesStylesControlsAndStateAfterALoad)
{
    SetNowSource([] { return QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10, 11)); });
    TQelDocument doc;
    edtest::buildMarkup(doc, QStringLiteral("{t:1}{T:2}[f:值]"));
    QTextCursor c(doc.document(TDocPartKind::Body));
    c.movePosition(QTextCursor::End);
    doc.insertControl(c, QStringLiteral("Xabc"), QStringLiteral("1"));
    doc.insertControl(c, QStringLiteral("Ct"), QStringLiteral("1"));
    // A plain style left protected and in the marker grey.
    TTextStyle odd;
    odd.color = clSilver;
    odd.protection = tpDeleteProtect;
    doc.insertText(c, QStringLiteral("odd"), doc.addTextStyle(TDocPartKind::Body, odd));
    TMemoryStream s;
    QelSaveDoc(doc, s);

    Editor e;
    QStringList added;
    e.view.OnQelAddControl = [&](QObject *, const QString &name, QWidget *control) {
        added << name + (control ? "+" : "-");
    };
    e.key(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(e.view.QelLoadDoc(s));
    SetNowSource({});
    EXPECT_EQ(added, (QStringList{"abc-", "t+"}));
    QStringList names;
    for (const TTextFieldInfo &f : e.view.ListFieldObject())
        names << QString::number(f.FieldType) + f.TagName;
    EXPECT_EQ(names, (QStringList{"1t", "1T_080910011", "0f", "2t_080910012"}));
    const TDocItem oddItem =
        e.view.document().itemAtPosition(TDocPartKind::Body, e.posOf(QStringLiteral("odd")));
    const TTextStyle &style = e.view.document().textStyles(TDocPartKind::Body)[oddItem.styleNo];
    EXPECT_EQ(style.protection, tpNone);
    EXPECT_EQ(style.color, clWindowText);
    const TDocItem open =
        e.view.document().itemAtPosition(TDocPartKind::Body, e.posOf(QStringLiteral("[")));
    EXPECT_TRUE(IsMarkerItem(e.view.document(), open));
    EXPECT_FALSE(e.view.isUnlocked());
    EXPECT_EQ(e.view.textCursor().position(), 0);
    EXPECT_FALSE(e.body()->isUndoAvailable());
    EXPECT_FALSE(e.body()->isModified());
}

TEST(RichviewLoading, AFailedLoadLeavesTheDocument)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("[a:保留]")));
    TMemoryStream bad(QByteArrayLiteral("<?xml version=\"1.0\"?><qeldoc version=\"1\"><body>"));
    EXPECT_FALSE(e.view.QelLoadDoc(bad));
    EXPECT_FALSE(e.view.QelLastError().isEmpty());
    EXPECT_EQ(e.fieldText(QStringLiteral("a")), QStringLiteral("保留"));
}

TEST(RichviewLoading, ActivationColoursLeaveTheDocumentUnchanged)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("a[f:one]b{t:cell}")));
    e.view.setQelEditMode(emInput);
    const QByteArray before = WriteBody(e.view.document());
    e.clickAt(e.posOf(QStringLiteral("n")));
    EXPECT_EQ(e.view.ShownFieldColor(rvftText, QStringLiteral("f")), clLime);
    e.clickCell(e.table(QStringLiteral("t")));
    EXPECT_EQ(e.view.ShownFieldColor(rvftTable, QStringLiteral("t")), clLime);
    EXPECT_EQ(e.view.ShownFieldColor(rvftText, QStringLiteral("f")), clNone);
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
    e.view.OnQelChange = [&](QObject *) { ++changes; };
    e.clickAt(e.posOf(QStringLiteral("嗽")) + 1);
    e.clickCell(e.table(QStringLiteral("t")));
    EXPECT_EQ(changes, 0) << "moving between fields changes nothing";
    e.clickAt(e.posOf(QStringLiteral("嗽")) + 1);
    e.type(QStringLiteral("三天"));
    EXPECT_GT(changes, 0);
    TMemoryStream saved;
    ASSERT_TRUE(e.view.QelSaveDoc(saved));

    Editor other;
    saved.setPosition(0);
    ASSERT_TRUE(other.view.QelLoadDoc(saved));
    EXPECT_EQ(other.fieldText(QStringLiteral("a")), QStringLiteral("咳嗽三天"));
    EXPECT_EQ(other.fieldText(QStringLiteral("t")), QStringLiteral("无"));
}

TEST(RichviewDocument, ItemUnderAPoint)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("前[a:内容]后{t:格}")));
    const QPoint inField = e.pointAt(e.posOf(QStringLiteral("内")) + 1);
    const TDocItem item = e.view.GetItemInfoAt(inField.x(), inField.y());
    ASSERT_TRUE(item.valid());
    EXPECT_EQ(item.text, QStringLiteral("内容"));
    QString field;
    EXPECT_EQ(e.view.isField(item, field), rvftText);
    EXPECT_EQ(field, QStringLiteral("a"));
    const QPoint inCell = e.view.toViewport(TDocPartKind::Body,
                                            e.view.document().cellRect(e.table("t"), 0, 0))
                              .center()
                              .toPoint();
    const TDocItem cellItem = e.view.GetItemInfoAt(inCell.x(), inCell.y());
    EXPECT_EQ(e.view.isField(cellItem, field), rvftTable);
    EXPECT_EQ(field, QStringLiteral("t"));
    const QRectF page = e.view.pageRect(1);
    EXPECT_FALSE(e.view.GetItemInfoAt(qRound(page.left()) - 5, qRound(page.top()) + 100).valid())
        << "beside the page";
}

TEST(RichviewClipboard, FieldTagsAreCopiedOnlyWithTheFragmentFormat)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("x[a:one]y")));
    EXPECT_FALSE(e.view.PasteRVF()) << "Loaded switches it off";
    e.clickAt(0);
    e.key(Qt::Key_End, Qt::ShiftModifier);
    e.key(Qt::Key_C, Qt::ControlModifier);
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->text(), QStringLiteral("x[one]y"));
    EXPECT_FALSE(mime->hasFormat(QLatin1String(QelFragmentMime)));

    e.key(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(e.view.PasteRVF());
    e.key(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(QLatin1String(QelFragmentMime)));
    e.key(Qt::Key_End);
    e.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.text(), QStringLiteral("x[one]yx[one]y"));
    EXPECT_EQ(e.view.ListFieldObject().size(), 2u) << "the copy carries the field's tags";
}

TEST(RichviewDocument, ClearLeavesOneParagraphAtOneAndAHalfLines)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("a[f:one]\nb")));
    e.view.Clear();
    EXPECT_EQ(e.text(), QString());
    for (const TParaStyle &p : e.view.document().paraStyles(TDocPartKind::Body))
        EXPECT_EQ(p.lineSpacing, 150);
    EXPECT_EQ(e.body()->begin().blockFormat().lineHeight(), 150);
}

// --- RTF ------------------------------------------------------------------------------------

namespace {
QStringList logged;
void collectLog(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    logged << msg;
}
}  // namespace

TEST(RichviewRtf, ImportsTextStylesAndChineseAndLeavesTablesOut)
{
    Editor e;
    TMemoryStream header = longDocument(1);
    ASSERT_TRUE(e.view.QelLoadDoc(header));
    TMemoryStream rtf(doctest::fixture(QStringLiteral("simple.rtf")));
    ASSERT_GT(rtf.Size(), 0);
    logged.clear();
    const QtMessageHandler old = qInstallMessageHandler(collectLog);
    const bool ok = e.view.QelLoadRTF(rtf);
    qInstallMessageHandler(old);
    ASSERT_TRUE(ok) << e.view.QelLastError().toStdString();
    EXPECT_EQ(e.text(), QStringLiteral("Plain bold 中文 and 病历 text\nCentered red\nafter table"));
    ASSERT_EQ(logged.size(), 1) << logged.join('|').toStdString();
    EXPECT_TRUE(logged[0].contains(QStringLiteral("表格")) && logged[0].contains(QStringLiteral("图片")))
        << logged[0].toStdString();

    const TQelDocument &doc = e.view.document();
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
    EXPECT_EQ(doc.paraStyles(TDocPartKind::Body)[centered.blockFormat().intProperty(qeldoc::ParaNo)].align,
              TParaAlign::Center);
    EXPECT_EQ(doc.document(TDocPartKind::Header)->toPlainText(), QStringLiteral("某某医院 住院病历"))
        << "the header stays";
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
    EXPECT_TRUE(ParseRtf("{\\rtf1 " + QByteArray(99, '{') + "x" + QByteArray(100, '}'), tree,
                         nullptr, nullptr));
}

TEST(RichviewRtf, RtfToTextForFieldValues)
{
    Editor e;
    TMemoryStream s(QByteArrayLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 x;}}a\\tab b\\par \\'d6\\'d0\\u25991?}"));
    ASSERT_TRUE(e.view.QelRTFToText(s));
    EXPECT_EQ(qel::ansi::decode(s.Bytes()), QStringLiteral("a\tb\r\n中文"));
}

TEST(RichviewHeaderStreams, RoundTripAndRefusedStreams)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("{t:格}")));
    TQelDocument &doc = e.view.document();
    QTextCursor h(doc.document(TDocPartKind::Header));
    doc.insertText(h, QStringLiteral("科室："), 0);
    InsertTableField(doc, h, QStringLiteral("t"), QStringLiteral("内科"), 0, false, clYellow);
    TMemoryStream saved;
    ASSERT_TRUE(e.view.SaveHeader(saved));
    const QString header = doc.document(TDocPartKind::Header)->toPlainText();

    TMemoryStream empty;
    ASSERT_TRUE(e.view.SaveFooter(empty));
    ASSERT_TRUE(e.view.LoadHeader(empty)) << "an empty part is a stream too";
    EXPECT_EQ(doc.document(TDocPartKind::Header)->toPlainText(), QString());

    saved.setPosition(0);
    ASSERT_TRUE(e.view.LoadHeader(saved));
    EXPECT_EQ(doc.document(TDocPartKind::Header)->toPlainText(), header);
    const QStringList tags = e.view.ListFieldTag(rvrHead);
    ASSERT_EQ(tags.size(), 1);
    EXPECT_TRUE(tags[0].startsWith(QStringLiteral("1t_"))) << "the body's field keeps its name";

    TMemoryStream body;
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
