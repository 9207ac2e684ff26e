// Field operations on the model without widgets: inserting, renaming and listing fields,
// fixed widths in ANSI bytes, the fill progress, and the structure check with its repairs.
#include "modules/startup/documents/doc_field_ops.h"
#include "modules/startup/documents/doc_item_params.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/sysutils.h"
#include "tests/modules/startup/documents/editor_test_util.h"

#include <QTextDocument>
#include <QTextTable>

namespace {

// Builds a body item by item: markers, plain text and table fields.
struct Builder {
    // The builder owns its document, and the cursor starts at the body's beginning; every method
    // inserts at this cursor and leaves it after what it inserted.
    TQelDocument doc;
    QTextCursor c{doc.document(TDocPartKind::Body)};
    // One style is shared by every opening and closing marker; the check case "marker style
    // without a tag" reuses it for plain text to build a faulty item.
    int marker = doc.addTextStyle(TDocPartKind::Body, MarkerTextStyle(12));

    // An opening marker is a "[" in the marker style tagged name + "_[". A text field is listed
    // only when a closing marker of the same name follows, as ListingsAndRenaming shows.
    Builder &open(const QString &name)
    {
        doc.insertText(c, QStringLiteral("["), marker, name + QStringLiteral("_["));
        return *this;
    }
    // The closing name need not match the opening one, so tests can build broken fields on
    // purpose.
    Builder &close(const QString &name)
    {
        doc.insertText(c, QStringLiteral("]"), marker, name + QStringLiteral("_]"));
        return *this;
    }
    Builder &text(const QString &t, int style = 0, const QString &tag = QString())
    {
        doc.insertText(c, t, style, tag);
        return *this;
    }
    // A table field; its cell is built by inside (on the builder's cursor).
    Builder &table(const QString &name, const std::function<void(Builder &)> &inside = {})
    {
        QTextTable *t = doc.insertTable(c, 1, 1);
        // The table info is read, given the name as its tag and written back; that tag is what
        // makes the table a table field.
        TTableInfo info = doc.tableInfo(t);
        info.tag = name;
        doc.setTableInfo(t, info);
        // The cursor moves into the only cell so that whatever inside inserts lands in the cell.
        c = t->cellAt(0, 0).firstCursorPosition();
        if (inside)
            inside(*this);
        // The cursor jumps to just past the table so that later items follow it instead of landing
        // in its cell.
        c.setPosition(t->lastPosition() + 1);
        return *this;
    }
};

// Each field becomes its key, a type digit before the name, as in "0a", "1t" or "2chk", so whole
// listings compare as string lists.
QStringList names(const std::vector<TTextFieldInfo> &fields)
{
    QStringList out;
    for (const TTextFieldInfo &f : fields)
        out << FieldKey(f.FieldType, f.TagName);
    return out;
}

// The body's plain text lets a test compare content before and after an edit or an undo.
QString body(const TQelDocument &doc)
{
    return doc.document(TDocPartKind::Body)->toPlainText();
}

}  // namespace

TEST(DocFieldOps, InsertedTextFieldHoldsASpaceAndIsOneUndoStep)
{
    TQelDocument doc;
    QTextCursor c(doc.document(TDocPartKind::Body));
    doc.insertText(c, QStringLiteral("主诉："), 0);
    // The last argument, 9, reappears as the size of the content's style.
    const TDocItem content = InsertTextField(doc, c, QStringLiteral("zs"), QString(), 0, 9);
    EXPECT_EQ(content.text, QStringLiteral(" "));
    EXPECT_EQ(content.tag, QStringLiteral("zs"));
    EXPECT_TRUE(doc.textStyles(TDocPartKind::Body)[content.styleNo].protection & tpInsertProtect);
    TTextFieldInfo f;
    // The field was inserted as "zs" and is found as "ZS", so the lookup ignores case.
    ASSERT_TRUE(FindField(doc, QStringLiteral("ZS"), f));
    EXPECT_EQ(doc.textStyles(TDocPartKind::Body)[f.Item.styleNo].size, 9);
    EXPECT_TRUE(IsMarkerItem(doc, f.EndItem));
    EXPECT_NE(f.Item.styleNo, f.EndItem.styleNo) << "each marker has a style of its own";
    int required = 0, filled = 0;
    // The only field holds one space, so required and filled are equal and the progress is 100.
    EXPECT_EQ(GetFieldProcess(doc, required, filled), 100) << "one space counts as filled";
    // A single undo removes both markers and the content together.
    doc.document(TDocPartKind::Body)->undo();
    EXPECT_EQ(body(doc), QStringLiteral("主诉："));
}

TEST(DocFieldOps, TableFieldsDoNotNestAndTakeUniqueNames)
{
    // A fixed clock makes the suffix added to a taken name predictable: the expected suffix
    // 101112013 matches its 10:11:12.013.
    SetNowSource([] { return QDateTime(QDate(2026, 1, 2), QTime(10, 11, 12, 13)); });
    Builder b;
    b.text(QStringLiteral("前")).table(QStringLiteral("x"), [](Builder &in) { in.text("a"); });
    QTextCursor inCell = b.doc.tables(TDocPartKind::Body)[0]->cellAt(0, 0).firstCursorPosition();
    const QString before = body(b.doc);
    QString error;
    // A table field cannot be inserted inside another one's cell: the call returns nullptr, sets
    // the message and leaves the body unchanged.
    EXPECT_EQ(InsertTableField(b.doc, inCell, QStringLiteral("y"), QString(), 0, false, clYellow,
                               &error),
              nullptr);
    EXPECT_EQ(error, QStringLiteral("表格域不允许嵌套，插入失败！"));
    EXPECT_EQ(body(b.doc), before);

    QTextCursor end(b.doc.document(TDocPartKind::Body));
    end.movePosition(QTextCursor::End);
    // "X" differs from the existing "x" only in case, yet counts as taken, so the new table's tag
    // gets the clock suffix.
    QTextTable *t = InsertTableField(b.doc, end, QStringLiteral("X"), QStringLiteral("值"), 0,
                                     true, clYellow, &error);
    // The clock is reset right after the call, before any ASSERT can return early and leave it
    // fixed for later tests.
    SetNowSource({});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(b.doc.tableInfo(t).tag, QStringLiteral("X_101112013")) << "x was taken";
    EXPECT_EQ(b.doc.cellInfo(t, 0, 0).color, clYellow);
    // The new cell's hint gains a LockHeight line whose value is above 10.
    EXPECT_GT(StrToIntDef(HintLineValue(b.doc.cellInfo(t, 0, 0).hint, "LockHeight"), 0), 10);
    TTextFieldInfo f;
    ASSERT_TRUE(FindField(b.doc, QStringLiteral("X_101112013"), f));
    // The field's text is the value passed at insertion.
    EXPECT_EQ(FieldText(b.doc, f), QStringLiteral("值"));
    b.doc.document(TDocPartKind::Body)->undo();
    EXPECT_EQ(body(b.doc), before) << "one undo step";
}

TEST(DocFieldOps, ListingsAndRenaming)
{
    Builder b;
    // b is closed as c, so neither name pairs up and the text "2" belongs to no listed field.
    b.open("a").text("1").close("a").open("b").text("2").close("c");  // b closed as c
    b.table("t", [](Builder &in) { in.open("inner").text("3").close("inner"); });
    b.text("x");
    b.doc.insertControl(b.c, QStringLiteral("Cchk"), QStringLiteral("1"));
    TQelDocument &doc = b.doc;
    // The listing keeps document order with type digits 0 for text, 1 for table and 2 for
    // controls; the field inside t's cell is absent.
    EXPECT_EQ(ListFieldTag(doc), (QStringList{"0a", "1t", "2chk"}))
        << "a field closed by another name is not listed; table fields are not entered";
    EXPECT_EQ(names(ListTextField(doc)), QStringList{"0a"});
    EXPECT_EQ(names(ListControl(doc)), QStringList{"2chk"});
    EXPECT_EQ(ListTableField(doc, 0, true).size(), 1);
    // Given a body item list, table field names come without the type digit.
    EXPECT_EQ(GetTableFieldList(doc, TItemList{TDocPartKind::Body}), QStringList{"t"});
    EXPECT_TRUE(HasTextField(doc));

    // "A" matches the field a regardless of case; the call returns 2 for this text field, 1 for
    // the table field below, and 0 when nothing matches.
    EXPECT_EQ(ChangeFieldTag(doc, QStringLiteral("A"), QStringLiteral("主诉")), 2);
    EXPECT_EQ(ChangeFieldTag(doc, QStringLiteral("t"), QStringLiteral("表")), 1);
    EXPECT_EQ(ListFieldTag(doc), (QStringList{"0主诉", "1表", "2chk"}));
    EXPECT_EQ(ChangeFieldTag(doc, QStringLiteral("nosuch"), QStringLiteral("z")), 0);

    TQelDocument empty;
    edtest::buildMarkup(empty, QStringLiteral("只有文字{:格}"));
    EXPECT_FALSE(HasTextField(empty));
}

TEST(DocFieldOps, FixedWidthsInAnsiBytes)
{
    struct Case {
        const char *name;
        QString hint;
        QString text;
        int set;         // width read from the hint
        QString fitted;  // the text after fitting
    };
    const QString hundred = QString(100, QLatin1Char('x'));
    // A width from FixedChars is used as is and beats MinWidth; MinWidth 100 gives 12 and 108
    // gives 14. Text is measured in ANSI bytes, a Chinese character counting two, then trimmed or
    // padded with spaces: "病历" is 4 bytes, so width 6 adds 2 spaces, while width 3 keeps only "病"
    // (2 bytes) and pads one space. A 100-byte text at width 10 keeps 20 bytes, losing 80.
    const Case cases[] = {
        {"MinWidth 100 halves to even", "MinWidth=100", "ab", 12, "ab" + QString(10, ' ')},
        {"MinWidth 108 halves to even", "MinWidth=108", "ab", 14, "ab" + QString(12, ' ')},
        {"FixedChars wins", "MinWidth=100\r\nFixedChars=10", "ab", 10, "ab" + QString(8, ' ')},
        {"Chinese counts two", "FixedChars=6", "病历", 6, "病历  "},
        {"too long loses at most 80", "FixedChars=10", hundred, 10, QString(20, 'x')},
        {"trimmed below, padded again", "FixedChars=3", "病历", 3, "病 "},
        {"no width", "", "ab", 0, "ab"},
        {"lines in kivHint once the marker has parameters",
         R"({"kivHint":"MinWidth=100\r\nFixedChars=10","k":"v"})", "ab", 10,
         "ab" + QString(8, ' ')},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        TQelDocument doc;
        edtest::buildMarkup(doc, "前[f:" + tc.text + "]后");
        TTextFieldInfo f;
        ASSERT_TRUE(FindField(doc, QStringLiteral("f"), f));
        // A found field is a snapshot, so it is looked up again after every change to the
        // document.
        doc.setItemHint(f.Item, tc.hint);
        ASSERT_TRUE(FindField(doc, QStringLiteral("f"), f));
        // With true the width is read from the hint; 0 means none is set, and then fitting reports
        // false and leaves the text alone.
        EXPECT_EQ(FieldWidth(doc, f, true), tc.set);
        EXPECT_EQ(FitFieldWidth(doc, f), tc.set > 0);
        ASSERT_TRUE(FindField(doc, QStringLiteral("f"), f));
        EXPECT_EQ(FieldText(doc, f), tc.fitted);
    }

    TQelDocument doc;
    edtest::buildMarkup(doc, QStringLiteral("[f:病历ab]"));
    TTextFieldInfo f;
    ASSERT_TRUE(FindField(doc, QStringLiteral("f"), f));
    // With false the current text is measured: 2 + 2 + 1 + 1 = 6 bytes.
    EXPECT_EQ(FieldWidth(doc, f, false), 6);
    doc.setItemHint(f.Item, QStringLiteral("MinWidth=100"));
    ASSERT_TRUE(FindField(doc, QStringLiteral("f"), f));
    // A width of -1 takes the measured 6 as FixedChars and removes the MinWidth line.
    SetFieldWidth(doc, f, -1);
    ASSERT_TRUE(FindField(doc, QStringLiteral("f"), f));
    EXPECT_EQ(HintLineValue(f.Item.hint, "FixedChars"), QStringLiteral("6"));
    EXPECT_EQ(HintLineValue(f.Item.hint, "MinWidth"), QString());

    // A parameter makes the hint JSON: the width stays and is set inside "kivHint".
    SetHintPara(doc, f.Item, QStringLiteral("k"), QStringLiteral("v"), false);
    ASSERT_TRUE(FindField(doc, QStringLiteral("f"), f));
    EXPECT_EQ(f.FixedChars, 6);
    SetFieldWidth(doc, f, 8);
    ASSERT_TRUE(FindField(doc, QStringLiteral("f"), f));
    EXPECT_EQ(FieldWidth(doc, f, true), 8);
    EXPECT_EQ(HintPara(f.Item.hint, QStringLiteral("k"), false), QStringLiteral("v"));
    EXPECT_EQ(HintLineValue(KivHint(f.Item.hint), "FixedChars"), QStringLiteral("8"));
}

TEST(DocFieldOps, FillProgress)
{
    TQelDocument doc;
    edtest::buildMarkup(doc, QStringLiteral("[a:有][b:]{t:格}"));
    int required = 0, filled = 0;
    // Three fields are required and b is empty, so 2 of 3 are filled and the progress rounds to
    // 67.
    EXPECT_EQ(GetFieldProcess(doc, required, filled), 67);
    EXPECT_EQ(required, 3);
    EXPECT_EQ(filled, 2);
    // The callback decides per field whether it is required; here only b is.
    auto onlyB = [](const TTextFieldInfo &f, bool &need) { need = f.TagName == "b"; };
    EXPECT_EQ(GetFieldProcess(doc, required, filled, onlyB), 0);
    auto none = [](const TTextFieldInfo &, bool &need) { need = false; };
    // With no field required the result is 100 rather than a division by zero.
    EXPECT_EQ(GetFieldProcess(doc, required, filled, none), 100);
}

TEST(DocFieldOps, CheckDocFormatReportsAndRepairs)
{
    struct Case {
        const char *name;
        std::function<void(Builder &)> build;
        int result;
        QString message;
        QStringList repaired;  // field keys after the repair
    };
    // A body style is made from a default TTextStyle changed by the lambda, and its number is
    // returned; with style 0 and the builder's marker style before it, that is 2, the number the
    // messages report.
    auto styleWith = [](Builder &b, auto change) {
        TTextStyle s;
        change(s);
        return b.doc.addTextStyle(TDocPartKind::Body, s);
    };
    // Results are -1 for duplicate names, -2 for a protection style, -3 for a non-Unicode style
    // and -4 for broken structure. Repairing renames a duplicate with the clock suffix, treating a
    // and A as the same name, and removes the faulty markers or nested fields, so the remaining
    // keys are listed per case.
    const Case cases[] = {
        {"a and A", [](Builder &b) { b.open("a").text("1").close("a").open("A").close("A"); },
         -1, "域名重名：A", {"0a", "0A_101112013"}},
        {"two tables x", [](Builder &b) { b.table("x").table("x"); }, -1, "域名重名：x",
         {"1x", "1x_101112013"}},
        {"two check boxes", [](Builder &b) {
             b.doc.insertControl(b.c, "Cc", "1");
             b.doc.insertControl(b.c, "Cc", "0");
         }, -1, "域名重名：c", {"2c", "2c_101112013"}},
        {"not Unicode",
         [&](Builder &b) { b.text("x", styleWith(b, [](TTextStyle &s) { s.unicode = false; })); },
         -3, "错误的非Unicode风格：2", {}},
        {"delete-protected",
         [&](Builder &b) {
             b.text("x", styleWith(b, [](TTextStyle &s) { s.protection = tpDeleteProtect; }));
         },
         -2, "错误的保护风格：2", {}},
        {"table field in a text field", [](Builder &b) { b.open("a").table("t").close("a"); },
         -4, "文本域内嵌套表格域：t", {"1t"}},
        {"field in a table field",
         [](Builder &b) { b.table("t", [](Builder &in) { in.open("a").close("a"); }); }, -4,
         "表格域内嵌套其他域：t", {"1t"}},
        {"text field in a text field", [](Builder &b) { b.open("a").open("b").close("b"); },
         -4, "文本域嵌套：b_[", {"0b"}},
        {"closing marker alone", [](Builder &b) { b.text("x").close("a"); }, -4,
         "文本域缺少起始标志：a_]", {}},
        {"marker style without a tag", [](Builder &b) { b.text("x").text("y", b.marker); }, -4,
         "错误的风格（非文本域隐藏风格）：1", {}},
    };
    SetNowSource([] { return QDateTime(QDate(2026, 1, 2), QTime(10, 11, 12, 13)); });
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        Builder b;
        tc.build(b);
        QString error;
        // Without repair the check only reports the first problem and its message.
        EXPECT_EQ(CheckDocFormat(b.doc, false, &error), tc.result);
        EXPECT_EQ(error, tc.message);
        // With repair the check returns 0, and a second plain check must then find nothing,
        // showing that the repair was complete.
        EXPECT_EQ(CheckDocFormat(b.doc, true, &error), 0);
        EXPECT_EQ(CheckDocFormat(b.doc, false, &error), 0) << error.toStdString();
        EXPECT_EQ(ListFieldTag(b.doc), tc.repaired);
    }
    SetNowSource({});
    Builder clean;
    clean.open("a").text("1").close("a").table("t");
    // The error pointer may be left out.
    EXPECT_EQ(CheckDocFormat(clean.doc, false), 0);
}
