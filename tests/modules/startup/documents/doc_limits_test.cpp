// The editor's limits: documents, parts and files past them are refused with their reason and
// change nothing; shapes that made Qt's layout or our readers slow (long unbreakable lines,
// many formatted runs, many styles pasted) load whole, the way users load them; their time
// against an input of the same size without the hostile shape is bench_document_limits.
#include "modules/startup/documents/doc_body.h"
#include "modules/startup/documents/doc_stream.h"
#include "tests/modules/startup/documents/doc_test_util.h"
#include "tests/modules/startup/documents/editor_test_util.h"
#include "tests/support/test_support.h"

#include <QClipboard>
#include <QMimeData>
#include <QTextDocumentFragment>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

using namespace doctest;
using edtest::Editor;

namespace
{

QByteArray bodyOf(const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><qeldoc version=\"1\"><body><items>" + items +
           "</items></body></qeldoc>\n";
}

QByteArray fragmentOf(const QByteArray &styles, const QByteArray &items)
{
    return "<qelfrag version=\"1\"><textstyles>" + styles + "</textstyles><items>" + items +
           "</items></qelfrag>";
}

QByteArray table(int rows, int cols, int writtenRows)
{
    QByteArray row =
        "<tr>" + QByteArray("<td><items><p><t>1</t></p></items></td>").repeated(cols) + "</tr>";
    return "<table rows=\"" + QByteArray::number(rows) + "\" cols=\"" + QByteArray::number(cols) +
           "\">" + row.repeated(writtenRows) + "</table>";
}

} // namespace

TEST(DocLimits, DocumentsPastTheLimitsAreRefusedWithTheirReason)
{
    QByteArray fonts;
    for (int i = 0; i <= QelBodyMaxFonts; ++i)
        fonts += "<ts font=\"F\" size=\"" + QByteArray::number(1 + i % 1000) + "\" style=\"" +
                 QByteArray::number(i / 1000) + "\"/>";
    const QByteArray perTable = table(QelBodyMaxTableCells / 100, 100, QelBodyMaxTableCells / 100);
    struct Case {
        const char *name;
        QByteArray body; // a plain body for QelLoadDoc, or a header part
        bool header;
        const char *reason;
    } cases[] = {
        {"an empty 10,000 x 10 table", bodyOf("<table rows=\"10000\" cols=\"10\"/>"), false,
         "表格过大"},
        {"a table without all of its cells", bodyOf(table(3, 2, 2)), false, "表格缺少单元格"},
        {"cells of all tables",
         bodyOf(perTable.repeated(QelBodyMaxCells / QelBodyMaxTableCells + 1)), false,
         "单元格过多"},
        {"characters", bodyOf("<p><t>" + QByteArray(QelBodyMaxChars + 1, 'a') + "</t></p>"), false,
         "文字过多"},
        {"items", bodyOf("<p>" + QByteArray("<t>a</t>").repeated(QelBodyMaxItems + 1) + "</p>"),
         false, "项目过多"},
        {"paragraphs", bodyOf(QByteArray("<p/>").repeated(QelBodyMaxParagraphs + 1)), false,
         "段落过多"},
        {"fonts", bodyOf({}).replace("<items>", "<textstyles>" + fonts + "</textstyles><items>"),
         false, "字体过多"},
        {"a header's paragraphs",
         fragmentOf({}, QByteArray("<p><t>a</t></p>").repeated(QelPartMaxParagraphs + 1)), true,
         "段落过多"},
        {"a header's cells",
         fragmentOf({}, table(QelPartMaxCells / 10 + 1, 10, QelPartMaxCells / 10 + 1)), true,
         "单元格过多"},
        {"a header's items",
         fragmentOf({}, "<p>" + QByteArray("<t>a</t>").repeated(QelPartMaxItems + 1) + "</p>"),
         true, "项目过多"},
        {"a header's characters",
         fragmentOf({}, "<p><t>" + QByteArray(QelPartMaxChars + 1, 'a') + "</t></p>"), true,
         "文字过多"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TQelDocument doc;
        QTextCursor end(doc.document(TDocPartKind::Body));
        doc.insertText(end, QStringLiteral("原有内容"), 0);
        const QString before = dump(doc);
        QString error;
        if (c.header) {
            EXPECT_FALSE(ReadPart(doc, TDocPartKind::Header, c.body, &error));
        } else {
            TMemoryStream stream(c.body);
            EXPECT_FALSE(QelLoadDoc(doc, stream));
            error = doc.lastError();
        }
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
        EXPECT_EQ(firstLineDifference(dump(doc), before), "");
    }
}

TEST(DocLimits, FilesPastTheLimitAreRefusedBeforeReading)
{
    // Sparse files: reading them would take the whole size into memory.
    auto bigFile = [](const QString &name, qint64 size) {
        const QString path = qeltest::tempDir() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{\\rtf1 ");
        EXPECT_TRUE(f.resize(size));
        return path;
    };
    const QString doc = bigFile(QStringLiteral("big.qeldoc"), QelDocMaxBytes + 1);
    const QString rtf = bigFile(QStringLiteral("big.rtf"), QelRtfMaxBytes + 1);
    TQelDocument model;
    EXPECT_FALSE(QelLoadDoc(model, doc));
    EXPECT_TRUE(model.lastError().contains(QStringLiteral("过大")))
        << model.lastError().toStdString();

    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("原有内容")));
    EXPECT_FALSE(e.view.QelLoadDoc(doc));
    EXPECT_TRUE(e.view.QelLastError().contains(QStringLiteral("过大")));
    EXPECT_FALSE(e.view.QelLoadRTF(rtf));
    EXPECT_TRUE(e.view.QelLastError().contains(QStringLiteral("过大")));
    EXPECT_EQ(e.text(), QStringLiteral("原有内容"));
    QFile::remove(doc);
    QFile::remove(rtf);
}

// Each shape that once made loading quadratic loads whole, the way users load it (Qt's
// line breaking looked for the end of an unbreakable stretch once per line, and pasting
// matched every style against all before it). Their time against a breakable control of the
// same size is measured by bench_document_limits.
TEST(DocLimits, HostileShapesLoadWhole)
{
    Editor e;
    auto body = [&](const QByteArray &items) {
        TMemoryStream s(bodyOf(items));
        EXPECT_TRUE(e.view.QelLoadDoc(s)) << e.view.QelLastError().toStdString();
    };
    auto rtf = [&](const QByteArray &bytes) {
        TMemoryStream s(bytes);
        EXPECT_TRUE(e.view.QelLoadRTF(s)) << e.view.QelLastError().toStdString();
    };
    auto header = [&](const QByteArray &bytes) {
        TMemoryStream s(bytes);
        EXPECT_TRUE(e.view.LoadHeader(s)) << e.view.QelLastError().toStdString();
    };
    auto paste = [&](const QByteArray &fragment) {
        e.view.Clear();
        auto *mime = new QMimeData;
        mime->setData(QLatin1String(QelFragmentMime), fragment);
        QApplication::clipboard()->setMimeData(mime);
        e.key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_GT(e.view.document().textStyles(TDocPartKind::Body).size(), 1u);
    };
    const int runs = QelPartMaxItems / 2;
    const QByteArray twoStyles = "<ts font=\"A\"/><ts font=\"A\" style=\"1\"/>";
    QByteArray manyStyles, manyRuns;
    for (int i = 0; i < 20000; ++i) {
        manyStyles += "<ts color=\"" + QByteArray::number(i, 16) + "\"/>";
        manyRuns += "<t s=\"" + QByteArray::number(i) + "\">a </t>";
    }
    struct Case {
        const char *name;
        std::function<void()> load;
    } cases[] = {
        {"a 512 KB run without a break",
         [&] { body("<p><t>" + QByteArray(512 * 1024, 'a') + "</t></p>"); }},
        {"512 KB of RTF without a break",
         [&] { rtf("{\\rtf1 " + QByteArray(512 * 1024, 'a') + "}"); }},
        {"RTF of bold and plain runs without a break",
         [&] { rtf("{\\rtf1 " + QByteArray("{\\b a}a").repeated(50000) + "}"); }},
        {"a header paragraph of formatted runs without a break",
         [&] {
             header(fragmentOf(
                 twoStyles, "<p>" +
                                QByteArray("<t s=\"0\">a</t><t s=\"1\">a</t>").repeated(runs / 2) +
                                "</p>"));
         }},
        {"pasting a fragment of 20,000 styles",
         [&] { paste(fragmentOf(manyStyles, "<p>" + manyRuns + "</p>")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.load();
    }
}

namespace
{

// The items in a table of one cell nested in tables of one cell, levels deep in all; each
// level's cell begins with a paragraph naming the level.
QByteArray nestedIn(int levels, const QByteArray &items)
{
    QByteArray s = items;
    for (int level = levels; level >= 1; --level)
        s = "<table rows=\"1\" cols=\"1\"><tr><td><p><t>L" + QByteArray::number(level) +
            "</t></p>" + s + "</td></tr></table>";
    return s;
}

} // namespace

// What a cell of a nested table holds is laid out about twice for each table around it, so a
// small body of nested tables could stall the editor: past QelMaxTableDepth a table's content
// joins the deepest cell, and cells, paragraphs, items and characters in nested cells count
// as often as they are laid out. The same content without the nesting loads.
TEST(DocLimits, NestedTablesCountAsOftenAsTheyAreLaidOut)
{
    Editor e;
    auto load = [&](const QByteArray &items) {
        TMemoryStream s(bodyOf(items));
        return e.view.QelLoadDoc(s);
    };
    // 12 levels: tables down to the cap, the deeper levels' paragraphs in the deepest cell.
    ASSERT_TRUE(load(nestedIn(12, "<p><t>deep</t></p>") + "<p><t>after</t></p>"))
        << e.view.QelLastError().toStdString();
    const QVector<QTextTable *> tables = e.view.document().tables(TDocPartKind::Body);
    ASSERT_EQ(tables.size(), QelMaxTableDepth);
    for (int i = 1; i < QelMaxTableDepth; ++i)
        EXPECT_EQ(tables[i]->parentFrame(), tables[i - 1]);
    const QTextTableCell deepest = tables.last()->cellAt(0, 0);
    QTextCursor cell = deepest.firstCursorPosition();
    cell.setPosition(deepest.lastPosition(), QTextCursor::KeepAnchor);
    EXPECT_EQ(cell.selection().toPlainText(), QStringLiteral("L8\nL9\nL10\nL11\nL12\ndeep"));
    EXPECT_TRUE(e.text().endsWith(QStringLiteral("after")));
    // Saved as it now is, it loads the same.
    Editor again;
    ASSERT_TRUE(again.loadSavedFrom(e.view));
    EXPECT_EQ(firstLineDifference(dump(again.view.document()), dump(e.view.document())), "");

    const qint64 deep = QelNestingWeight(QelMaxTableDepth);
    const qint64 chains = QelBodyMaxCells / (2 * deep - 1) + 1; // a chain counts 1 + 2 + ... + deep
    const QByteArray paragraphs =
        QByteArray("<p><t>a</t></p>").repeated(QelBodyMaxParagraphs / deep + 1);
    const QByteArray runs =
        "<p>" + QByteArray("<t>a</t>").repeated(QelBodyMaxItems / deep + 1) + "</p>";
    const QByteArray text = "<p><t>" + QByteArray(QelBodyMaxChars / deep + 1, 'a') + "</t></p>";
    const struct {
        const char *name;
        QByteArray nested, flat;
        const char *reason;
    } cases[] = {
        {"cells", nestedIn(QelMaxTableDepth, {}).repeated(chains),
         nestedIn(1, {}).repeated(chains * QelMaxTableDepth), "单元格过多"},
        {"paragraphs", nestedIn(QelMaxTableDepth, paragraphs), paragraphs, "段落过多"},
        {"items", nestedIn(QelMaxTableDepth, runs), runs, "项目过多"},
        {"characters", nestedIn(QelMaxTableDepth, text), text, "文字过多"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(e.load(QStringLiteral("原有内容")));
        EXPECT_FALSE(load(c.nested));
        EXPECT_TRUE(e.view.QelLastError().contains(QString::fromUtf8(c.reason)))
            << e.view.QelLastError().toStdString();
        EXPECT_EQ(e.text(), QStringLiteral("原有内容"));
        EXPECT_TRUE(load(c.flat)) << e.view.QelLastError().toStdString();
    }
}

namespace
{

// A PNG file's first bytes declaring a picture of the given size (its data never comes).
QByteArray pngHeader(quint32 width, quint32 height)
{
    auto crc32 = [](const QByteArray &bytes) {
        quint32 crc = 0xFFFFFFFFu;
        for (char ch : bytes) {
            crc ^= static_cast<uchar>(ch);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    auto be32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToBigEndian(v, b.data());
        return b;
    };
    const QByteArray ihdr =
        "IHDR" + be32(width) + be32(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(crc32(ihdr));
}

} // namespace

// Tables and pictures are ways for RTF to make the import build much from few bytes: rows,
// cells and grids count against the body's table caps and are refused past them; tables
// nested past their cap and rows of ever other cell edges still bring their text; a picture
// past the pixel caps is left out before it is decoded.
TEST(DocLimits, RtfTablesAndPicturesStayWithinTheCaps)
{
    const QByteArray cells100 = "\\intbl " + QByteArray("a\\cell ").repeated(100) + "\\row ";
    const struct {
        const char *name;
        QByteArray rtf;
        const char *reason;
    } refused[] = {
        {"rows",
         "{\\rtf1 " + QByteArray("\\intbl a\\cell\\row ").repeated(QelBodyMaxTableRows + 1) + "}",
         "表格过大"},
        {"cells of a row",
         "{\\rtf1 \\intbl " + QByteArray("a\\cell ").repeated(QelBodyMaxTableCols + 1) + "\\row}",
         "表格过大"},
        {"a grid past a table's cells",
         "{\\rtf1 " + cells100.repeated(QelBodyMaxTableCells / 100 + 1) + "}", "表格过大"},
        {"cells of all tables",
         "{\\rtf1 " +
             (cells100.repeated(QelBodyMaxTableCells / 100) + "\\pard\\par ")
                 .repeated(QelBodyMaxCells / QelBodyMaxTableCells + 1) +
             "}",
         "单元格过多"},
        // Layout time doubles with each level of nesting: deep cells count for more.
        {"nested cells",
         "{\\rtf1 " +
             QByteArray("\\pard\\intbl\\itap" + QByteArray::number(QelMaxTableDepth) +
                        " a\\nestcell\\nestrow\\pard\\par ")
                 .repeated(QelBodyMaxCells >> (QelMaxTableDepth - 1)) +
             "}",
         "单元格过多"},
        // So does what a nested cell holds.
        {"paragraphs in nested cells",
         "{\\rtf1 \\pard\\intbl\\itap" + QByteArray::number(QelMaxTableDepth) + " " +
             QByteArray("p\\par ").repeated(QelBodyMaxParagraphs /
                                            QelNestingWeight(QelMaxTableDepth)) +
             "q\\nestcell\\nestrow}",
         "段落过多"},
        {"\\bin past the end", "{\\rtf1 a{\\pict\\pngblip\\bin99 ab}}", "不完整"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        Editor e;
        ASSERT_TRUE(e.load(QStringLiteral("原有内容")));
        TMemoryStream s(c.rtf);
        EXPECT_FALSE(e.view.QelLoadRTF(s));
        EXPECT_TRUE(e.view.QelLastError().contains(QString::fromUtf8(c.reason)))
            << e.view.QelLastError().toStdString();
        EXPECT_EQ(e.text(), QStringLiteral("原有内容"));
    }

    Editor e;
    auto load = [&](const QByteArray &rtf) {
        TMemoryStream s(rtf);
        EXPECT_TRUE(e.view.QelLoadRTF(s)) << e.view.QelLastError().toStdString();
        return e.view.document().tables(TDocPartKind::Body);
    };
    // Cells 40 levels deep: tables down to the cap, their text in its deepest cell.
    QVector<QTextTable *> tables =
        load("{\\rtf1 \\pard\\intbl\\itap40 deep\\nestcell\\nestrow\\pard after\\par}");
    EXPECT_EQ(tables.size(), QelMaxTableDepth);
    EXPECT_EQ(e.view.document().tables(TDocPartKind::Body).size(), QelMaxTableDepth);
    EXPECT_TRUE(e.text().contains(QStringLiteral("deep")) &&
                e.text().endsWith(QStringLiteral("after")));
    // 150 rows of one cell, each with edges of its own: a column between every two edges
    // would pass the caps, one column a cell does not.
    QByteArray staggered = "{\\rtf1 ";
    for (int r = 1; r <= 150; ++r)
        staggered += "\\trowd\\trleft" + QByteArray::number(r * 30) + "\\cellx" +
                     QByteArray::number(5000 + r * 30) + "\\intbl c\\cell\\row ";
    tables = load(staggered + "}");
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables[0]->rows(), 150);
    EXPECT_EQ(tables[0]->columns(), 1);
    // A picture declaring 20,000 x 20,000 pixels.
    load("{\\rtf1 a{\\pict\\pngblip " + pngHeader(20000, 20000).toHex() + "}b\\par}");
    EXPECT_EQ(e.text(), QStringLiteral("ab"));
}
