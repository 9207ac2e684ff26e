// Item parameters in hints, record tables, appended rows and the item listing.

#include "modules/startup/documents/doc_item_params.h"
#include "modules/startup/documents/doc_stream.h"
#include "tests/modules/startup/documents/editor_test_util.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextTable>

#include <algorithm>

namespace {

// The hint is parsed as a JSON object; text that is not one gives an empty object, and comparing
// objects ignores key order.
QJsonObject obj(const QString &hint)
{
    return QJsonDocument::fromJson(hint.toUtf8()).object();
}

}  // namespace

TEST(DocItemParams, HintTextsByCase)
{
    // The hint holds the editor's text under kivHint, system parameters inside the "Richview"
    // object, and a plain parameter k.
    const QString sysAndNote =
        QStringLiteral(R"({"kivHint":"x","Richview":{"_RecordTable":"1"},"k":"v"})");
    // Clearing the editor's parameters keeps the rest; clearing the host's empties it.
    EXPECT_EQ(obj(HintWithoutParas(sysAndNote, true)),
              (QJsonObject{{"kivHint", "x"}, {"k", "v"}}));
    EXPECT_EQ(HintWithoutParas(sysAndNote, false), "{}");
    // A plain hint is kept as kivHint when the parameters are cleared.
    EXPECT_EQ(obj(HintWithoutParas(QStringLiteral("plain"), true)), (QJsonObject{{"kivHint", "plain"}}));
    // A plain hint is converted when a parameter is set, and stays readable.
    const QString set = HintWithPara(QStringLiteral("note"), QStringLiteral("k"), QStringLiteral("v"), false);
    EXPECT_EQ(obj(set), (QJsonObject{{"kivHint", "note"}, {"k", "v"}}));
    EXPECT_EQ(KivHint(set), "note");
    EXPECT_EQ(KivHint(QStringLiteral("note")), "note");
    EXPECT_EQ(KivHint(QStringLiteral("{}")), "");
    // A system parameter (true) is stored inside "Richview", so asking for it as a plain parameter
    // (false) gives nothing.
    const QString sys = HintWithPara(set, QStringLiteral("_RecordTable"), QStringLiteral("1"), true);
    EXPECT_EQ(HintPara(sys, QStringLiteral("_RecordTable"), true), "1");
    EXPECT_EQ(HintPara(sys, QStringLiteral("_RecordTable"), false), "");
    EXPECT_EQ(HintPara(sys, QStringLiteral("k"), false), "v");
    // "k=v" is not JSON, so it holds no parameters.
    EXPECT_EQ(HintPara(QStringLiteral("k=v"), QStringLiteral("k"), false), "");
    // "{" .. "}" counts as JSON even when it does not parse; it then holds nothing.
    EXPECT_TRUE(IsJsonHint(QStringLiteral("{broken}")));
    EXPECT_EQ(KivHint(QStringLiteral("{broken}")), "");
    // A leading space is enough for the hint not to count as JSON.
    EXPECT_FALSE(IsJsonHint(QStringLiteral(" {}")));
}

TEST(DocItemParams, ItemsRecordTablesRowsAndListing)
{
    TQelDocument doc;
    // The markup gives a text field f and, after a line break, a table t.
    edtest::buildMarkup(doc, QStringLiteral("[f:值]\n{t:1}"));
    const TDocPartKind body = TDocPartKind::Body;
    // Position 0 holds f's opening marker, the first line of the listing below.
    TDocItem open = doc.itemAtPosition(body, 0);
    doc.setItemHint(open, QStringLiteral("note"));
    // The item is fetched again after each change because the earlier one is a snapshot.
    open = doc.itemAtPosition(body, 0);
    EXPECT_EQ(obj(ConvertHintParas(doc, open)), (QJsonObject{{"kivHint", "note"}}));
    open = doc.itemAtPosition(body, 0);
    EXPECT_EQ(ConvertHintParas(doc, open), "{}");  // already JSON: left alone
    SetHintPara(doc, open, QStringLiteral("unit"), QStringLiteral("mmHg"), false);
    open = doc.itemAtPosition(body, 0);
    EXPECT_EQ(HintPara(open.hint, QStringLiteral("unit"), false), "mmHg");

    QTextTable *t = doc.tables(body).at(0);
    EXPECT_FALSE(QelisRecordTable(doc, t));
    // Marking sets "_RecordTable" to "1" inside the table hint's "Richview" object, checked next.
    EXPECT_TRUE(QelSetRecordTable(doc, t));
    EXPECT_EQ(obj(doc.tableInfo(t).hint).value("Richview").toObject().value("_RecordTable"), "1");
    // The result is the new row's index: the one-row table gets row 1; without a table the result
    // is -1.
    EXPECT_EQ(QelAppendTableRow(doc, t), 1);
    EXPECT_EQ(t->rows(), 2);
    EXPECT_EQ(t->columns(), 1);
    EXPECT_EQ(QelAppendTableRow(doc, nullptr), -1);

    QStringList lines;
    ListItemInfo(doc, body, lines, true);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.at(0).startsWith("Tag:f_[,StyleNo:rvsHeading,ParaNo:0,TextStyle:TextField,Text:[,Hint:{"))
        << lines.at(0).toStdString();
    // Each line lists tag, item style name, paragraph number, text style name, text and hint; the
    // field's content carries no hint.
    EXPECT_EQ(lines.at(1), "Tag:f,StyleNo:rvsNormal,ParaNo:0,TextStyle:Normal,Text:值,Hint:");
    // Negative style numbers name special items such as tables and components; others are printed
    // as the number.
    EXPECT_EQ(ItemStyleName(-60), "rvsTable");
    EXPECT_EQ(ItemStyleName(-5), "rvsComponent");
    EXPECT_EQ(ItemStyleName(9), "9");
}

TEST(DocItemParams, SplittingThreeRowsGivesThreeTablesInRowOrder)
{
    TQelDocument doc;
    QTextCursor c(doc.document(TDocPartKind::Body));
    QTextTable *t = doc.insertTable(c, 3, 2);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col) {
            QTextCursor cell = t->cellAt(row, col).firstCursorPosition();
            // Each cell's text names its row and column, and its tag names the row, so each split
            // table can be traced back.
            doc.insertText(cell, QStringLiteral("r%1c%2").arg(row).arg(col), 0, QStringLiteral("tag%1").arg(row));
        }
    // Only the top-left cell is changed, to a left border only.
    TCellInfo corner = doc.cellInfo(t, 0, 0);
    corner.visibleBorders = cbLeft;
    doc.setCellInfo(t, 0, 0, corner);
    ASSERT_TRUE(QelSplitTableRow(doc, t));
    const QVector<QTextTable *> tables = doc.tables(TDocPartKind::Body);
    ASSERT_EQ(tables.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tables.at(i)->rows(), 1);
        EXPECT_EQ(tables.at(i)->columns(), 2);
        QTextCursor cell(doc.document(TDocPartKind::Body));
        cell.setPosition(tables.at(i)->cellAt(0, 1).firstPosition());
        cell.setPosition(tables.at(i)->cellAt(0, 1).lastPosition(), QTextCursor::KeepAnchor);
        EXPECT_EQ(cell.selectedText(), QStringLiteral("r%1c1").arg(i));
        const TDocItem item = doc.itemAtPosition(TDocPartKind::Body, tables.at(i)->cellAt(0, 0).firstPosition());
        EXPECT_EQ(item.tag, QStringLiteral("tag%1").arg(i));
        // The split tables' corners do not keep the left-only border: the first shows all borders,
        // each later one all but the top.
        EXPECT_EQ(doc.cellInfo(tables.at(i), 0, 0).visibleBorders,
                  i == 0 ? int(cbAll) : int(cbLeft | cbRight | cbBottom));
    }
    // A table of a single row cannot be split.
    EXPECT_FALSE(QelSplitTableRow(doc, tables.at(0)));
}

TEST(DocItemParams, BordersDiagonalsRowDeletionAndFieldParameterLists)
{
    TQelDocument doc;
    edtest::buildMarkup(doc, QStringLiteral("[a:1]\n{t:2}<c>"));
    QTextTable *t = doc.tables(TDocPartKind::Body).at(0);
    EXPECT_FALSE(SetTableBorder(doc, nullptr, false, true));
    // The third flag sets the outer border width to 1 or 0; a true fourth flag sets the cell
    // borders to 0, and false leaves them as they are, as the header-and-body call below shows.
    ASSERT_TRUE(SetTableBorder(doc, t, false, false));
    EXPECT_EQ(doc.tableInfo(t).borderWidth, 0);
    EXPECT_EQ(doc.tableInfo(t).cellBorderWidth, 1);
    SetTableBorder(doc, t, false, true);
    EXPECT_EQ(doc.tableInfo(t).cellBorderWidth, 0);
    SetCellDiagonal(doc, t, 0, 0, QStringLiteral("1"));
    EXPECT_EQ(HintLineValue(doc.cellInfo(t, 0, 0).hint, QStringLiteral("Diagonal")), "1");
    SetCellDiagonal(doc, t, 0, 0, QString());
    // Clearing the diagonal leaves the cell's hint empty, not a hint with an empty line.
    EXPECT_EQ(doc.cellInfo(t, 0, 0).hint, "");
    SetCellDiagonal(doc, t, 5, 0, QStringLiteral("1"));  // no such cell: nothing
    QelAppendTableRow(doc, t);
    // Row 2 does not exist in the two-row table, so nothing is deleted.
    QelDeleteTableRow(doc, t, 2);  // not a row: nothing
    EXPECT_EQ(t->rows(), 2);
    QelDeleteTableRow(doc, t, 1);
    EXPECT_EQ(t->rows(), 1);

    // One parameter, unit, is set on each field named in the map.
    SetHintParaList(doc, QStringLiteral("unit"), {{"a", "mmHg"}, {"t", "次/分"}});
    const QMap<QString, QString> back = GetHintParaList(doc, QStringLiteral("unit"));
    EXPECT_EQ(back, (QMap<QString, QString>{{"a", "mmHg"}, {"t", "次/分"}}));
    // A field missing from the list gets an empty value and is then left out.
    SetHintParaList(doc, QStringLiteral("unit"), {{"t", "bpm"}});
    EXPECT_EQ(GetHintParaList(doc, QStringLiteral("unit")), (QMap<QString, QString>{{"t", "bpm"}}));
}

namespace {

// Body: table A (2 x 2) with table N nested in its cell (1, 1), then text, then table B
// (1 x 1); header: table H.
struct NestedTables {
    TQelDocument doc;
    QTextTable *a = nullptr, *n = nullptr, *b = nullptr, *h = nullptr;
    NestedTables()
    {
        QTextCursor c(doc.document(TDocPartKind::Body));
        a = doc.insertTable(c, 2, 2);
        QTextCursor inCell = a->cellAt(1, 1).firstCursorPosition();
        n = doc.insertTable(inCell, 1, 2);
        // The cursor goes just past A so that the text and B follow A instead of landing in its
        // cell.
        c.setPosition(a->lastPosition() + 1);
        doc.insertText(c, QStringLiteral("between"), 0);
        b = doc.insertTable(c, 1, 1);
        // H lives in the header part, so calls for the body alone must leave it untouched.
        QTextCursor head(doc.document(TDocPartKind::Header));
        h = doc.insertTable(head, 1, 1);
    }
    // One hint line's value is joined over every cell row by row; cells without the line give
    // empty strings, so B's single cell without LockHeight yields "".
    QString locks(QTextTable *t, const QString &line)
    {
        QStringList out;
        for (int r = 0; r < t->rows(); ++r)
            for (int col = 0; col < t->columns(); ++col)
                out << HintLineValue(doc.cellInfo(t, r, col).hint, line);
        return out.join(QLatin1Char(','));
    }
};

}  // namespace

TEST(DocItemParams, AllBordersReachNestedTablesInEveryPart)
{
    NestedTables f;
    // Nested table N changes with the top-level tables it sits in.
    SetAllTableBorder(f.doc, {TDocPartKind::Body}, false, true);
    for (QTextTable *t : {f.a, f.n, f.b}) {
        EXPECT_EQ(f.doc.tableInfo(t).borderWidth, 0);
        EXPECT_EQ(f.doc.tableInfo(t).cellBorderWidth, 0);
    }
    EXPECT_EQ(f.doc.tableInfo(f.h).borderWidth, 1);  // the header was not asked for
    // The body tables keep the cell border 0 they were given, since a false fourth flag changes
    // nothing there.
    SetAllTableBorder(f.doc, {TDocPartKind::Body, TDocPartKind::Header}, true, false);
    for (QTextTable *t : {f.a, f.n, f.b, f.h}) {
        EXPECT_EQ(f.doc.tableInfo(t).borderWidth, 1);
        EXPECT_EQ(f.doc.tableInfo(t).cellBorderWidth, t == f.h ? 1 : 0);
    }
}

TEST(DocItemParams, SelectedTablesAndTheirNestedOnesGetRowOrColumnLocks)
{
    NestedTables f;
    const TDocPartKind body = TDocPartKind::Body;
    // One before the first cell's position is taken as where each table begins.
    const int aStart = f.a->firstPosition() - 1;
    const int nStart = f.n->firstPosition() - 1;
    const int bStart = f.b->firstPosition() - 1;
    struct Case {
        const char *name;
        int from, to;
        QVector<QTextTable *> tables;
    };
    const Case cases[] = {
        // A table begun inside the range brings its nested tables, even past the range.
        {"from A's start", aStart, aStart + 1, {f.a, f.n}},
        {"all", 0, f.b->lastPosition() + 1, {f.a, f.n, f.b}},
        // Inside A's cell: only what begins there.
        {"inside A", nStart - 1, nStart + 1, {f.n}},
        {"only B", bStart, bStart + 1, {f.b}},
        {"text only", f.a->lastPosition() + 2, bStart, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TablesBeginningIn(f.doc, body, c.from, c.to), c.tables);
    }
    // True locks the height of every cell; false locks the width, so B gets only LockWidth.
    LockTablesAt(f.doc, {f.a, f.n}, true, 30);
    LockTablesAt(f.doc, {f.b}, false, 120);
    EXPECT_EQ(f.locks(f.a, "LockHeight"), "30,30,30,30");
    EXPECT_EQ(f.locks(f.n, "LockHeight"), "30,30");
    EXPECT_EQ(f.locks(f.b, "LockHeight"), "");
    EXPECT_EQ(f.locks(f.b, "LockWidth"), "120");
}

TEST(DocItemParams, LockedTableSizeFollowsTheItemListAndSurvivesTheStream)
{
    NestedTables f;
    // The item list of A's cell (1, 1): the nested table only.
    LockTableSize(f.doc, TItemList{TDocPartKind::Body, f.a, 1, 1}, true);
    EXPECT_FALSE(f.doc.tableInfo(f.a).sizeLocked);
    EXPECT_TRUE(f.doc.tableInfo(f.n).sizeLocked);
    // The body list reaches nested N as well, but never H in the header.
    LockTableSize(f.doc, TItemList{TDocPartKind::Body}, true);
    for (QTextTable *t : {f.a, f.n, f.b})
        EXPECT_TRUE(f.doc.tableInfo(t).sizeLocked);
    EXPECT_FALSE(f.doc.tableInfo(f.h).sizeLocked);
    LockTableSize(f.doc, TItemList{TDocPartKind::Body}, false);
    EXPECT_FALSE(f.doc.tableInfo(f.b).sizeLocked);
    // Only N is locked before saving, so the loaded order A, N, B shows the flag kept on the right
    // table.
    LockTableSize(f.doc, TItemList{TDocPartKind::Body, f.a, 1, 1}, true);

    TMemoryStream s;
    ASSERT_TRUE(QelSaveDoc(f.doc, s));
    s.setPosition(0);
    TQelDocument back;
    ASSERT_TRUE(QelLoadDoc(back, s));
    const QVector<QTextTable *> tables = back.tables(TDocPartKind::Body);
    ASSERT_EQ(tables.size(), 3);
    EXPECT_FALSE(back.tableInfo(tables.at(0)).sizeLocked);
    EXPECT_TRUE(back.tableInfo(tables.at(1)).sizeLocked);
    EXPECT_FALSE(back.tableInfo(tables.at(2)).sizeLocked);
}

TEST(DocItemParams, RowRangesDeleteButLeaveARowAndItemListMatchesTheListing)
{
    TQelDocument doc;
    QTextCursor c(doc.document(TDocPartKind::Body));
    QTextTable *t = doc.insertTable(c, 4, 1);
    for (int row = 0; row < 4; ++row) {
        QTextCursor cell = t->cellAt(row, 0).firstCursorPosition();
        doc.insertText(cell, QStringLiteral("r%1").arg(row), 0, QStringLiteral("t%1").arg(row));
    }
    // With false the listing still has one line per item, so the counts match.
    const QVector<TDocItem> items = ListItemList(doc, TDocPartKind::Body);
    QStringList lines;
    ListItemInfo(doc, TDocPartKind::Body, lines, false);
    ASSERT_EQ(items.size(), lines.size());
    // The table before its cells' items.
    const auto table = std::find_if(items.cbegin(), items.cend(), [](const TDocItem &i) {
        return i.kind == TItemKind::Table;
    });
    ASSERT_NE(table, items.cend());
    ASSERT_NE(table + 1, items.cend());
    EXPECT_EQ((table + 1)->tag, "t0");

    // A range covering every row is refused so the table never loses all its rows; ranges past the
    // end or with a negative start are refused too.
    EXPECT_FALSE(QelDeleteTableRows(doc, t, 0, 4));  // every row: the table stays whole
    EXPECT_FALSE(QelDeleteTableRows(doc, t, 3, 2));  // past the end
    EXPECT_FALSE(QelDeleteTableRows(doc, t, -1, 1));
    EXPECT_EQ(t->rows(), 4);
    // Deleting rows 1 and 2 leaves r0 and r3, so the second row now holds the item tagged t3.
    EXPECT_TRUE(QelDeleteTableRows(doc, t, 1, 2));
    ASSERT_EQ(t->rows(), 2);
    EXPECT_EQ(doc.itemAtPosition(TDocPartKind::Body, t->cellAt(1, 0).firstPosition()).tag, "t3");
}
