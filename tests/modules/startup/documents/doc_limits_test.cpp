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
