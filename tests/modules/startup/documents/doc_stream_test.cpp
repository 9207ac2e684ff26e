// The document stream: our writer against fixtures authored from the layout alone
// (data/make_fixtures.py), the reader's rules for older and other layouts, and damaged input.
#include "core/transport/qel_stream.h"
#include "modules/startup/documents/doc_bitmap.h"
#include "modules/startup/documents/doc_body.h"
#include "modules/startup/documents/doc_stream.h"
#include "platform/vcl/ansi_codec.h"
#include "tests/modules/startup/documents/doc_test_util.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QtEndian>

using namespace doctest;

namespace {

QTextCursor bodyEnd(TQelDocument &doc)
{
    QTextCursor c(doc.document(TDocPartKind::Body));
    c.movePosition(QTextCursor::End);
    return c;
}

QImage threeByTwo()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 255, 0));
    image.setPixel(2, 0, qRgb(0, 0, 255));
    image.setPixel(0, 1, qRgb(255, 255, 255));
    image.setPixel(1, 1, qRgb(0, 0, 0));
    image.setPixel(2, 1, qRgb(128, 64, 32));
    return image;
}

void buildEmpty(TQelDocument &) {}

void buildLists(TQelDocument &doc)
{
    doc.paraList().Add(QStringLiteral("患者姓名=张三"));
    doc.paraList().Add(QStringLiteral("科室=内科"));
    doc.historyList().Add(QStringLiteral("2024-01-02 08:30 李医生 修改"));
}

void buildCheckBox(TQelDocument &doc)
{
    QTextCursor c = bodyEnd(doc);
    doc.insertText(c, QStringLiteral("同意："), 0);
    doc.insertControl(c, QStringLiteral("CYes"), QStringLiteral("1"));
}

void buildPicture(TQelDocument &doc)
{
    QTextCursor c = bodyEnd(doc);
    doc.insertControl(c, QStringLiteral("IPhoto"), QString(), QSize(), threeByTwo());
}

void buildPageNo(TQelDocument &doc)
{
    doc.setPageNoString(QStringLiteral("0123456789").repeated(12));
}

void buildFields(TQelDocument &doc)
{
    const int marker = doc.addTextStyle(TDocPartKind::Body, MarkerTextStyle(12));
    QTextCursor c = bodyEnd(doc);
    doc.insertText(c, QStringLiteral("诊断："), 0);
    doc.insertText(c, QStringLiteral("["), marker, QStringLiteral("name_["));
    doc.insertText(c, QStringLiteral("张三"), 0, QStringLiteral("name"));
    doc.insertText(c, QStringLiteral("]"), marker, QStringLiteral("name_]"));
    QTextTable *field = doc.insertTable(c, 1, 1);
    TTableInfo info = doc.tableInfo(field);
    info.tag = QStringLiteral("diag");
    doc.setTableInfo(field, info);
    QTextCursor cell = field->cellAt(0, 0).firstCursorPosition();
    doc.insertText(cell, QStringLiteral("高血压"), 0);
    c = bodyEnd(doc);
    doc.insertText(c, QStringLiteral("记录："), 0);
    QTextTable *record = doc.insertTable(c, 2, 2);
    info = doc.tableInfo(record);
    info.hint = QStringLiteral(R"({"Richview":{"_RecordTable":"1"}})");
    doc.setTableInfo(record, info);
    cell = record->cellAt(0, 0).firstCursorPosition();
    doc.insertText(cell, QStringLiteral("项目"), 0);
    cell = record->cellAt(0, 1).firstCursorPosition();
    doc.insertText(cell, QStringLiteral("结果"), 0);
}

struct WrittenCase {
    const char *fixture;
    void (*build)(TQelDocument &);
};

const WrittenCase writtenCases[] = {
    {"empty.qeldoc", buildEmpty},       {"lists.qeldoc", buildLists},
    {"checkbox.qeldoc", buildCheckBox}, {"picture.qeldoc", buildPicture},
    {"pageno.qeldoc", buildPageNo},     {"fields.qeldoc", buildFields},
};

QByteArray saved(TQelDocument &doc)
{
    TMemoryStream s;
    EXPECT_TRUE(QelSaveDoc(doc, s));
    return s.Bytes();
}

bool load(TQelDocument &doc, const QByteArray &bytes)
{
    TMemoryStream s(bytes);
    return QelLoadDoc(doc, s);
}

// The text of the items strictly between a field's two markers in an item list.
QString fieldText(const TQelDocument &doc, const TItemList &list, const QString &name)
{
    QString text;
    bool inside = false;
    for (const TDocItem &item : doc.items(list)) {
        if (item.tag == name + QStringLiteral("_]"))
            return text;
        if (inside)
            text += item.text;
        if (item.tag == name + QStringLiteral("_["))
            inside = true;
    }
    return QStringLiteral("<no field>");
}

}  // namespace

TEST(DocStreamWriter, MatchesTheFixturesByteForByte)
{
    for (const WrittenCase &c : writtenCases) {
        SCOPED_TRACE(c.fixture);
        const QByteArray expected = fixture(QString::fromLatin1(c.fixture));
        ASSERT_FALSE(expected.isEmpty());
        TQelDocument doc;
        c.build(doc);
        EXPECT_EQ(firstDifference(saved(doc), expected), "");
        EXPECT_EQ(doc.docVersion(), 81);
        // The reader keeps everything the writer wrote.
        TQelDocument again;
        ASSERT_TRUE(load(again, expected)) << again.lastError().toStdString();
        EXPECT_EQ(firstDifference(saved(again), expected), "");
    }
}

TEST(DocStreamWriter, PageNumberTextIsCutOnACharacterBoundary)
{
    TkivHead head;
    head.pageNoString = QStringLiteral("a") + QStringLiteral("页").repeated(60);
    const QByteArray bytes = HeadBytes(head);
    ASSERT_EQ(bytes.size(), QelDocHeadSize);
    EXPECT_EQ(static_cast<uchar>(bytes[0]), 99);  // 'a' and 49 characters of two bytes
    EXPECT_EQ(HeadFromBytes(bytes).pageNoString,
              QStringLiteral("a") + QStringLiteral("页").repeated(49));
}

TEST(DocStreamReader, OldVersionsAreUpgradedAndNewerOnesKept)
{
    struct Case {
        const char *fixture;
        int version;
        bool upgraded;
    } cases[] = {{"old76.qeldoc", 76, true}, {"old79.qeldoc", 79, false},
                 {"oldxx.qeldoc", 76, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        TQelDocument doc;
        ASSERT_TRUE(load(doc, fixture(QString::fromLatin1(c.fixture))))
            << doc.lastError().toStdString();
        EXPECT_EQ(doc.docVersion(), c.version);
        const QVector<QTextTable *> tables = doc.tables(TDocPartKind::Body);
        ASSERT_EQ(tables.size(), 2);
        QTextTable *grid = tables[0];
        QTextTable *field = tables[1];
        const QString lock30 = c.upgraded ? QStringLiteral("LockHeight=30\r\n") : QString();
        EXPECT_EQ(doc.cellInfo(grid, 0, 0).hint, lock30);
        EXPECT_EQ(doc.cellInfo(grid, 0, 1).hint, lock30);
        EXPECT_EQ(doc.cellInfo(grid, 1, 1).hint,
                  c.upgraded ? QStringLiteral("/\r\nDiagonal=/\r\n") : QStringLiteral("/"));
        EXPECT_EQ(fieldText(doc, TItemList{TDocPartKind::Body, grid, 1, 0}, QStringLiteral("f")),
                  c.upgraded ? QStringLiteral(" ") : QStringLiteral("  "));
        const TTextStyle content = doc.textStyles(TDocPartKind::Body)[2];
        EXPECT_EQ(content.protection, c.upgraded ? tpNone : tpInsertProtect);
        EXPECT_EQ(content.backColor, c.upgraded ? clNone : clYellow);
        EXPECT_EQ(doc.textStyles(TDocPartKind::Body)[3].backColor, c.upgraded ? clNone : clYellow);
        const TCellInfo fieldCell = doc.cellInfo(field, 0, 0);
        EXPECT_EQ(fieldCell.color, c.upgraded ? clMoneyGreen : clNone);
        EXPECT_EQ(fieldCell.hint, c.upgraded ? QStringLiteral("LockHeight=24\r\n") : QString());
        const QVector<TDocItem> last = doc.items(TItemList{});
        ASSERT_EQ(last.back().name, QStringLiteral("Cok"));
        EXPECT_EQ(doc.controlColor(last.back()), c.upgraded ? clWhite : clWindow);
        EXPECT_EQ(doc.fieldColors().activeFieldFont, c.upgraded ? clBlue : clLime);
        // Layout honours the lock written by the upgrade.
        if (c.upgraded) {
            EXPECT_GE(doc.cellRect(grid, 0, 0).height(), 30);
        }
    }
}

TEST(DocStreamReader, HeadsOfOtherSizes)
{
    struct Case {
        const char *fixture;
        const char *text;
        const char *pageNo;
        int paraCount;
    } cases[] = {{"head117.qeldoc", "旧版文档", "第&p页", 0},
                 {"head150.qeldoc", "新版文档", "第 &p 页 共 &P 页", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        TQelDocument doc;
        doc.paraList().Add(QStringLiteral("before"));
        ASSERT_TRUE(load(doc, fixture(QString::fromLatin1(c.fixture))))
            << doc.lastError().toStdString();
        EXPECT_EQ(doc.items(TItemList{}).value(0).text, QString::fromUtf8(c.text));
        EXPECT_EQ(doc.pageNoString(), QString::fromUtf8(c.pageNo));
        EXPECT_EQ(doc.paraList().Count(), c.paraCount);
        EXPECT_EQ(doc.docVersion(), 81);
    }
}

TEST(DocStreamReader, PlainBodyAndEmptyStream)
{
    TQelDocument doc;
    doc.setFormPageNoString(QStringLiteral("表单页码 &p"));
    doc.setPageNoString(QStringLiteral("另一个"));
    doc.setDocVersion(60);
    ASSERT_TRUE(load(doc, fixture(QStringLiteral("plain.xml")))) << doc.lastError().toStdString();
    EXPECT_EQ(doc.items(TItemList{}).value(0).text, QStringLiteral("报表说明"));
    EXPECT_EQ(doc.pageNoString(), QStringLiteral("表单页码 &p"));
    EXPECT_EQ(doc.docVersion(), 81);

    // An empty stream, and any shorter than the tag, empties the document.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("abc")}) {
        TQelDocument filled;
        ASSERT_TRUE(load(filled, fixture(QStringLiteral("fields.qeldoc"))));
        buildLists(filled);
        ASSERT_TRUE(load(filled, bytes));
        const QVector<TDocItem> items = filled.items(TItemList{});
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].text, QString());
        EXPECT_EQ(filled.textStyles(TDocPartKind::Body).size(), 1u);
        EXPECT_EQ(filled.paraList().Count(), 0);
        EXPECT_EQ(filled.historyList().Count(), 0);
    }
}

namespace {

// A stream with section `index` (0 ListData, 1 RVImageData, 2 RVControlPara) replaced by
// the given stored bytes and its size in the head set to match.
QByteArray withSection(const QByteArray &stream, int index, const QByteArray &stored)
{
    const int sizeAt[3] = {14 + 117, 14 + 129, 14 + 137};
    QByteArray sections[3];
    qint64 pos = 159;
    for (int i = 0; i < 3; ++i) {
        const qint64 size = qFromLittleEndian<qint64>(stream.constData() + sizeAt[i]);
        if (size > 0) {
            sections[i] = stream.mid(pos, size);
            pos += size;
        }
    }
    const QByteArray body = stream.mid(pos);
    sections[index] = stored;
    QByteArray out = stream.left(159);
    for (int i = 0; i < 3; ++i) {
        qToLittleEndian<qint64>(sections[i].size(), out.data() + sizeAt[i]);
        out += sections[i];
    }
    return out + body;
}

QByteArray packed(const QByteArray &data)
{
    QByteArray out;
    PackBytes(data, out);
    return out;
}

QByteArray entry(const QByteArray &name, const QByteArray &data, qint64 claimed = -1)
{
    QByteArray out(4, '\0');
    qToLittleEndian<qint32>(static_cast<qint32>(name.size()), out.data());
    out += name;
    QByteArray len(8, '\0');
    qToLittleEndian<qint64>(claimed >= 0 ? claimed : data.size(), len.data());
    return out + len + data;
}

QByteArray setInt64(QByteArray bytes, int at, qint64 v)
{
    qToLittleEndian<qint64>(v, bytes.data() + at);
    return bytes;
}

QByteArray nestedTables(int depth)
{
    QByteArray items;
    for (int i = 0; i < depth; ++i)
        items += "<table rows=\"1\" cols=\"1\"><tr><td>";
    items += "<p s=\"0\"><t s=\"0\">deep</t></p>";
    for (int i = 0; i < depth; ++i)
        items += "</td></tr></table>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><qeldoc version=\"1\"><body><items>" +
           items + "</items></body></qeldoc>\n";
}

}  // namespace

TEST(DocStreamReader, DamagedStreamsFailWithTheirReasonAndChangeNothing)
{
    const QByteArray lists = fixture(QStringLiteral("lists.qeldoc"));
    const QByteArray fields = fixture(QStringLiteral("fields.qeldoc"));
    const qint64 listSize = qFromLittleEndian<qint64>(lists.constData() + 14 + 117);
    QByteArray notZlib = lists;
    notZlib.replace(159 + 4, 6, "garbag");
    QByteArray overCap = lists;
    qToLittleEndian<qint32>(300 * 1024 * 1024, overCap.data() + 159);
    QByteArray moreEntries = lists;
    qToLittleEndian<quint16>(3, moreEntries.data() + 14 + 125);  // 3 + 1 entries, 3 stored
    // Sizes declared past the caps are refused from the head, before anything is unpacked.
    const QByteArray bigLists =
        withSection(lists, 0, packed(QByteArray(QelDocMaxListData + 1, '\0')));
    const QByteArray bigSections =
        withSection(withSection(lists, 1, packed(QByteArray(QelDocMaxSections / 2 + 8, '\0'))), 2,
                    packed(QByteArray(QelDocMaxSections / 2 + 8, '\0')));
    const QByteArray manyEntries =
        withSection(lists, 1, packed(entry("", "").repeated(QelDocMaxPoolEntries + 1)));
    qint64 bodyAt = 159;
    for (int at : {14 + 117, 14 + 129, 14 + 137})
        bodyAt += qFromLittleEndian<qint64>(lists.constData() + at);
    QByteArray huge(QelDocMaxBytes + 1, ' ');
    huge.replace(0, 6, "<?xml ");
    QByteArray bigTable = fields;
    bigTable.replace("<table rows=\"1\" cols=\"1\"", "<table rows=\"10000\" cols=\"100\"");
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"foreign body after a tag", fixture(QStringLiteral("foreign.qeldoc")),
         "文档内容格式不受支持"},
        {"foreign plain body", QByteArray("{\\rtf1\\ansi old explanation}"),
         "文档内容格式不受支持"},
        {"head past the end", lists.left(100), "文档头超出数据末尾"},
        {"section cut short", lists.left(159 + listSize - 3), "ListData 段超出数据末尾"},
        {"section size past the end", setInt64(lists, 14 + 117, qint64(1) << 40),
         "ListData 段超出数据末尾"},
        {"section not zlib", notZlib, "ListData 段无法解压"},
        {"unpacked size over the cap", overCap, "文档数据过大：ListData"},
        {"lists over their cap", bigLists, "文档数据过大：ListData"},
        {"sections together over the cap", bigSections, "附加数据段合计超过"},
        {"too many pictures and sizes", manyEntries, "文档数据过大：RVImageData 段的条目过多"},
        {"a stream over the cap", huge, "文档数据过大：超过 64 MB"},
        {"list count beyond its entries", moreEntries, "ListData 段的条目超出段末尾"},
        {"picture entry longer than its section",
         withSection(lists, 1, packed(entry("Photo", "BM", 1000))), "RVImageData 段的条目"},
        {"size entry name longer than its section",
         withSection(lists, 2, packed(QByteArray("\xff\xff\x00\x00", 4))),
         "RVControlPara 段的条目"},
        {"body cut short", lists.left(lists.size() - 30), "文档内容已损坏"},
        {"cut right after the sections", lists.left(bodyAt), "文档数据不完整"},
        {"table too large", bigTable, "表格过大"},
        {"tables nested too deep", nestedTables(30), "嵌套过深"},
        {"other root element", QByteArray("<?xml version=\"1.0\"?><html><body/></html>"),
         "文档内容格式不受支持"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TQelDocument doc;
        ASSERT_TRUE(load(doc, fixture(QStringLiteral("fields.qeldoc"))));
        buildLists(doc);
        const QString before = dump(doc);
        EXPECT_FALSE(load(doc, c.bytes));
        EXPECT_TRUE(doc.lastError().contains(QString::fromUtf8(c.reason)))
            << doc.lastError().toStdString();
        EXPECT_EQ(firstLineDifference(dump(doc), before), "");
        EXPECT_FALSE(doc.isLoading());
    }
}

TEST(DocStreamReader, PicturesBeyondTheCapsStayEmpty)
{
    // A bitmap wider than the cap: the picture control stays empty, the rest of the
    // document loads.
    QImage wide(QelMaxPictureSide + 1, 1, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const QByteArray bmp = BitmapFileImage(wide);
    const QByteArray stream = withSection(fixture(QStringLiteral("picture.qeldoc")), 1,
                                          packed(entry("Photo", bmp)));
    TQelDocument doc;
    ASSERT_TRUE(load(doc, stream)) << doc.lastError().toStdString();
    const QVector<TDocItem> items = doc.items(TItemList{});
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, QStringLiteral("IPhoto"));
    EXPECT_TRUE(doc.itemImage(items[0]).isNull());
    EXPECT_EQ(doc.controlSize(items[0]), QSize(80, 40));

    // Unharmed, the same picture comes back pixel for pixel.
    ASSERT_TRUE(load(doc, fixture(QStringLiteral("picture.qeldoc"))));
    EXPECT_EQ(doc.itemImage(doc.items(TItemList{})[0]).convertToFormat(QImage::Format_RGB32),
              threeByTwo());
}

TEST(DocStreamReader, ControlSizesBesideTheBodyWin)
{
    struct Case {
        const char *name;
        QByteArray entries;
        QSize size;
    } cases[] = {
        {"a size entry", entry("Yes", "{\"w\":20,\"h\":18}"), QSize(20, 18)},
        {"the name in another case", entry("YES", "{\"w\":21,\"h\":19}"), QSize(21, 19)},
        {"no JSON object: the body's size", entry("Yes", "[20,18]"), QSize(14, 14)},
        {"no size at all: ignored, the body's size", entry("Yes", "{}"), QSize(14, 14)},
        {"a side out of range: ignored", entry("Yes", "{\"w\":0,\"h\":18}"), QSize(14, 14)},
        {"no entry: the body's size", QByteArray(), QSize(14, 14)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TQelDocument doc;
        ASSERT_TRUE(load(doc, withSection(fixture(QStringLiteral("checkbox.qeldoc")), 2,
                                          packed(c.entries))))
            << doc.lastError().toStdString();
        const TDocItem box = doc.item(TItemList{}, 1);
        ASSERT_EQ(box.name, QStringLiteral("CYes"));
        EXPECT_EQ(doc.controlSize(box), c.size);
    }
}

TEST(DocStream, EveryItemKindRoundTrips)
{
    TQelDocument doc;
    const TDocPartKind body = TDocPartKind::Body;
    TTextStyle bold;
    bold.fontStyle = fsBold | fsItalic | fsUnderline;
    bold.color = clRed;
    bold.backColor = clYellow;
    bold.protection = tpDeleteProtect | tpInsertProtect;
    bold.size = 14;
    bold.fontName = QStringLiteral("黑体");
    const int strong = doc.addTextStyle(body, bold);
    TParaStyle centred;
    centred.align = TParaAlign::Center;
    centred.lineSpacing = 150;
    centred.firstIndent = 24;
    centred.spaceAfter = 6;
    const int centre = doc.addParaStyle(body, centred);
    QImage photo(4, 3, QImage::Format_RGB32);
    photo.fill(qRgb(10, 200, 30));

    QTextCursor c = bodyEnd(doc);
    doc.insertText(c, QStringLiteral("普通"), 0);
    doc.insertText(c, QStringLiteral("强调<&>\"'"), strong, QStringLiteral("t1"),
                   QStringLiteral("{\"kivHint\":\"提示\"}"));
    doc.insertPicture(c, photo, QStringLiteral("pic"), QSize(8, 6), QStringLiteral("pt"),
                      QStringLiteral("ph"));
    doc.insertControl(c, QStringLiteral("Bgo"), QStringLiteral("确定"));
    doc.insertControl(c, QStringLiteral("Cc1"), QStringLiteral("1"));
    doc.insertControl(c, QStringLiteral("Ff1"), QStringLiteral("Style=分数|TopStr=1|BottomStr=2"),
                      QSize(60, 30));
    doc.insertControl(c, QStringLiteral("Ii1"), QStringLiteral("a.bmp"), QSize(40, 30), photo);
    doc.insertControl(c, QStringLiteral("Rr1"), QStringLiteral("0"));
    doc.insertControl(c, QStringLiteral("Xabc"), QStringLiteral("?"), QSize(5, 5));
    doc.insertParagraph(c, centre);
    doc.insertText(c, QStringLiteral("制表\t换行\u2028续"), 0);
    QTextTable *t = doc.insertTable(c, 3, 3);
    TTableInfo ti;
    ti.tag = QStringLiteral("grid");
    ti.hint = QStringLiteral("a=1\r\nb=2");
    ti.borderWidth = 2;
    ti.borderColor = clNavy;
    ti.cellBorderWidth = 1;
    ti.cellBorderColor = clGray;
    ti.cellSpacing = 1;
    ti.bestWidth = -80;
    doc.setTableInfo(t, ti);
    t->mergeCells(0, 0, 1, 2);
    t->mergeCells(1, 2, 2, 1);
    TCellInfo ci;
    ci.hint = QStringLiteral("LockWidth=60\r\nLockHeight=40");
    ci.color = clAqua;
    ci.visibleBorders = cbLeft | cbRight;
    ci.padding[0] = 2;
    ci.padding[1] = 3;
    ci.padding[2] = 4;
    ci.padding[3] = 5;
    ci.bestWidth = 90;
    ci.bestHeight = 20;
    doc.setCellInfo(t, 0, 0, ci);
    QTextCursor cc = t->cellAt(1, 0).firstCursorPosition();
    doc.insertText(cc, QStringLiteral("外"), strong);
    QTextTable *inner = doc.insertTable(cc, 1, 2);
    QTextCursor ic = inner->cellAt(0, 1).firstCursorPosition();
    doc.insertText(ic, QStringLiteral("内"), 0, QStringLiteral("in"));
    doc.insertControl(ic, QStringLiteral("Cin"), QStringLiteral("0"));
    cc = t->cellAt(1, 2).firstCursorPosition();
    doc.insertText(cc, QStringLiteral("跨行"), 0);
    c = bodyEnd(doc);
    doc.setItemStyle(doc.itemAtPosition(body, c.position()), strong);

    QTextCursor h(doc.document(TDocPartKind::Header));
    doc.insertText(h, QStringLiteral("页眉"), 0, QStringLiteral("hd"));
    doc.insertControl(h, QStringLiteral("Chead"), QStringLiteral("1"));
    QTextCursor f(doc.document(TDocPartKind::Footer));
    QTextTable *ft = doc.insertTable(f, 1, 1);
    QTextCursor fc = ft->cellAt(0, 0).firstCursorPosition();
    doc.insertText(fc, QStringLiteral("页脚"), 0);
    TPageSetup page;
    page.left = 30.5;
    page.top = 12.25;
    doc.setPageSetup(page);
    doc.setPageNoString(QStringLiteral("- &p -"));
    buildLists(doc);

    const QByteArray first = saved(doc);
    TQelDocument loaded;
    ASSERT_TRUE(load(loaded, first)) << loaded.lastError().toStdString();
    EXPECT_EQ(firstLineDifference(dump(loaded), dump(doc)), "");
    EXPECT_EQ(firstDifference(saved(loaded), first), "");
}

TEST(DocStream, FilesSaveAndLoad)
{
    TQelDocument doc;
    buildFields(doc);
    QTextDocument *body = doc.document(TDocPartKind::Body);
    QTemporaryDir dir;
    EXPECT_FALSE(QelSaveDoc(doc, dir.filePath(QStringLiteral("missing/doc.bin"))));
    EXPECT_TRUE(body->isModified());
    EXPECT_TRUE(doc.lastError().contains(QStringLiteral("missing/doc.bin")));
    const QString file = dir.filePath(QStringLiteral("病历.bin"));
    ASSERT_TRUE(QelSaveDoc(doc, file));
    EXPECT_FALSE(body->isModified());
    TQelDocument loaded;
    ASSERT_TRUE(QelLoadDoc(loaded, file)) << loaded.lastError().toStdString();
    EXPECT_EQ(firstLineDifference(dump(loaded), dump(doc)), "");
    EXPECT_FALSE(QelLoadDoc(loaded, dir.filePath(QStringLiteral("none.bin"))));
    EXPECT_EQ(firstLineDifference(dump(loaded), dump(doc)), "");
}
