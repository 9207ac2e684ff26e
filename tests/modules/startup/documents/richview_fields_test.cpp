// The editor's field operations as the owner and the user drive them: inserting by mode,
// fixed widths kept while typing, rich and plain values, moving among text and table fields,
// the fill progress and the document check.
#include "modules/startup/documents/doc_field_ops.h"
#include "platform/vcl/ansi_codec.h"
#include "tests/modules/startup/documents/doc_test_util.h"
#include "tests/modules/startup/documents/editor_test_util.h"

using edtest::Editor;

TEST(RichviewFieldOps, InsertingFieldsByMode)
{
    struct Case {
        const char *name;
        TEditMode mode;
        bool inserted;
    };
    const Case cases[] = {{"design", emDesign, true}, {"input", emInput, false},
                          {"view", emView, false}};
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        Editor e;
        ASSERT_TRUE(e.load(QStringLiteral("主诉：")));
        e.view.setQelEditMode(tc.mode);
        e.clickAt(e.posOf(QStringLiteral("：")) + 1);
        const TDocItem item = e.view.InsertTextField(QStringLiteral("zs"), QString());
        EXPECT_EQ(item.valid(), tc.inserted);
        EXPECT_EQ(e.text(), tc.inserted ? QStringLiteral("主诉：[ ]") : QStringLiteral("主诉："));
    }

    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("{t:格}")));
    // With the caret inside table field t, inserting another table field returns nullptr and
    // leaves the reason in QelLastError, because table fields cannot be nested.
    e.clickCell(e.table(QStringLiteral("t")));
    EXPECT_EQ(e.view.InsertTableField(QStringLiteral("u"), QString(), false), nullptr);
    EXPECT_EQ(e.view.QelLastError(), QStringLiteral("表格域不允许嵌套，插入失败！"));
    // Moving the caret to the document head puts it outside t, so the same insertion then succeeds
    // and the new cell takes the field colour.
    e.view.JumpDocHead();
    QTextTable *u = e.view.InsertTableField(QStringLiteral("u"), QStringLiteral("值"), false);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(e.view.document().cellInfo(u, 0, 0).color, e.view.QelFieldColor());
    // ListFieldTag lists names in document order, each with a leading kind digit (1 for these
    // table fields), so u, inserted at the head, comes before t.
    EXPECT_EQ(e.view.ListFieldTag(), (QStringList{"1u", "1t"}));
}

TEST(RichviewFieldOps, FixedWidthKeptWhileTypingInInputMode)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("前[f:ab]后")));
    TTextFieldInfo f;
    ASSERT_TRUE(e.view.GetFieldInfo(QStringLiteral("f"), f));
    // FixedChars=4 sets a width in ANSI bytes. With the width check on, entering the field pads
    // "ab" (2 bytes) with two spaces to reach 4.
    e.view.document().setItemHint(f.Item, QStringLiteral("FixedChars=4"));
    e.view.setQelCheckTextFieldWidth(true);
    e.view.setQelEditMode(emInput);
    e.clickAt(e.posOf(QStringLiteral("b")) + 1);
    EXPECT_EQ(e.fieldText(QStringLiteral("f")), QStringLiteral("ab  ")) << "padded on entering";
    // The typed character replaces the two padding spaces: 2 bytes for "ab" plus 2 for the new
    // character makes 4, so nothing is padded.
    e.type(QStringLiteral("病"));
    EXPECT_EQ(e.fieldText(QStringLiteral("f")), QStringLiteral("ab病")) << "trimmed to 4 bytes";
    // Backspace removes the character and the padding comes back, while the caret stays just after
    // b rather than moving to the padded end.
    e.key(Qt::Key_Backspace);
    EXPECT_EQ(e.fieldText(QStringLiteral("f")), QStringLiteral("ab  "));
    EXPECT_EQ(e.view.textCursor().position(), e.posOf(QStringLiteral("b")) + 1)
        << "the caret stays where the user left it";

    // A value written is brought to the width whatever the mode.
    e.view.setQelEditMode(emDesign);
    // With the check on, written values are cut to the width even in design mode: "abcdef" keeps
    // only its first 4 bytes.
    e.view.QelSetFieldText(QStringLiteral("f"), QStringLiteral("abcdef"));
    EXPECT_EQ(e.fieldText(QStringLiteral("f")), QStringLiteral("abcd"));
    // In design mode the field's length becomes its width.
    e.view.setQelCheckTextFieldWidth(false);
    // With the check off, the full six characters are stored. QelCheckFieldWidth in design mode
    // then takes the current length as the new width. The descriptor is fetched again so its Item
    // matches the changed content.
    e.view.QelSetFieldText(QStringLiteral("f"), QStringLiteral("abcdef"));
    e.view.setQelCheckTextFieldWidth(true);
    ASSERT_TRUE(e.view.GetFieldInfo(QStringLiteral("f"), f));
    e.view.QelCheckFieldWidth(f, false);
    ASSERT_TRUE(e.view.GetFieldInfo(QStringLiteral("f"), f));
    EXPECT_EQ(e.view.QelGetFieldWidth(f, true), 6);
}

TEST(RichviewFieldOps, RichAndPlainValues)
{
    Editor e;
    // Text fields a and b, table field t and field chk; the loop below shows that chk only ever
    // reads back 0 or 1.
    ASSERT_TRUE(e.load(QStringLiteral("[a:粗体][b:旧]{t:格}<chk>")));
    TQelDocument &doc = e.view.document();
    TTextStyle bold = doc.textStyles(TDocPartKind::Body)[0];
    bold.fontStyle = 1;
    // A bold copy of the first body style is added and set on the item at 粗. This gives field a
    // formatting that a plain-text copy would drop.
    const int boldNo = doc.addTextStyle(TDocPartKind::Body, bold);
    doc.setItemStyle(doc.itemAtPosition(TDocPartKind::Body, e.posOf(QStringLiteral("粗"))), boldNo);

    QByteArray data;
    ASSERT_TRUE(e.view.QelGetFieldData(QStringLiteral("a"), data));
    // QelGetFieldData serialises field a. Writing it into b with the rich flag keeps the bold
    // style, checked on b's first character.
    ASSERT_TRUE(e.view.QelSetFieldData(QStringLiteral("b"), data, true));
    EXPECT_EQ(e.fieldText(QStringLiteral("b")), QStringLiteral("粗体"));
    // Searching for 粗 from the position of 体 skips a's copy and finds the one now in b.
    const int inB = e.posOf(QStringLiteral("粗"), e.posOf(QStringLiteral("体")));
    const TDocItem copied = doc.itemAtPosition(TDocPartKind::Body, inB);
    EXPECT_EQ(doc.textStyles(TDocPartKind::Body)[copied.styleNo].fontStyle, 1);

    ASSERT_TRUE(e.view.QelSetFieldData(QStringLiteral("t"), data, false));
    EXPECT_EQ(e.fieldText(QStringLiteral("t")), QStringLiteral("粗体"));
    // Table fields also take a raw RTF string; its \par comes back as "\r\n" in the field text.
    ASSERT_TRUE(e.view.QelSetFieldData(QStringLiteral("t"), "{\\rtf1 {\\b x}\\par y}", false));
    EXPECT_EQ(e.fieldText(QStringLiteral("t")), QStringLiteral("x\r\ny"));

    e.view.SetFieldText(QStringLiteral("b"), QString());
    // Clearing a text field leaves a single space as its value, not an empty string.
    EXPECT_EQ(e.view.GetFieldText(QStringLiteral("b")), QStringLiteral(" "));
    for (const char *value : {"0", "1", "x"}) {
        e.view.QelSetFieldText(QStringLiteral("chk"), QString::fromLatin1(value));
        // Any value other than "1" reads back as "0", including the non-numeric "x".
        EXPECT_EQ(e.fieldText(QStringLiteral("chk")), value == QByteArray("1") ? "1" : "0");
    }
    e.view.ClearTableFieldText();
    EXPECT_EQ(e.fieldText(QStringLiteral("t")), QString());
}

TEST(RichviewFieldOps, MovingAmongTextAndTableFields)
{
    Editor e;
    // Three text fields interleaved with three table fields. Text and table navigation each see
    // only their own kind.
    ASSERT_TRUE(e.load(QStringLiteral("[a:1]{t1:x}[b:2]{t2:y}[c:3]{t3:z}")));
    e.view.setQelEditMode(emInput);
    // The bool picks the direction. From the last field c, false wraps round to a, and true from a
    // lands on c.
    EXPECT_TRUE(e.view.NextTextField(QStringLiteral("c"), false));
    EXPECT_EQ(e.view.ActiveFieldName(), QStringLiteral("0a")) << "wraps to the first";
    EXPECT_TRUE(e.view.NextTextField(QStringLiteral("a"), true));
    EXPECT_EQ(e.view.ActiveFieldName(), QStringLiteral("0c")) << "forward is towards the front";

    QTextTable *t1 = e.table(QStringLiteral("t1"));
    QTextTable *t2 = e.table(QStringLiteral("t2"));
    QTextTable *t3 = e.table(QStringLiteral("t3"));
    // Table navigation wraps in both directions. NextTableField also makes its result the active
    // field.
    EXPECT_EQ(e.view.NextTableField(t3), t1) << "wraps to the first";
    EXPECT_EQ(e.view.QelActiveField(), t1);
    EXPECT_EQ(e.view.NextTableField(t1), t2);
    EXPECT_EQ(e.view.PriorTableField(t1), t3);

    int asked = 0;
    // The handler is asked on every move attempt and cancels the first two. NextTableField still
    // returns nullptr, but the third attempt makes t2 active.
    e.view.OnQelFieldAfterChange = [&](QObject *, TQelRVFieldType, const QString &, bool,
                                       bool &cancel) { cancel = ++asked < 3; };
    EXPECT_EQ(e.view.NextTableField(t1), nullptr);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(e.view.QelActiveField(), t2) << "the third try went through";
}

TEST(RichviewFieldOps, ProgressAndCheckThroughTheEditor)
{
    Editor e;
    // a is filled and b is empty; the table fields x and X both hold values.
    ASSERT_TRUE(e.load(QStringLiteral("[a:有][b:]{x:1}{X:2}")));
    int required = 0, filled = 0;
    // With every field required, 3 of 4 are filled, giving 75.
    EXPECT_EQ(e.view.GetFieldProcess(required, filled), 75);
    // The require handler narrows the required set to text fields, so only a and b count: 1 of 2
    // gives 50.
    e.view.OnQelFieldRequire = [](QObject *, const TTextFieldInfo &f, bool &need) {
        need = f.FieldType == rvftText;
    };
    EXPECT_EQ(e.view.GetFieldProcess(required, filled), 50);

    const QStringList tags = e.view.ListFieldTag();
    ASSERT_EQ(tags.size(), 4);
    EXPECT_TRUE(tags[3].startsWith("1X_")) << "loading made the names unique";
    // mid(1) drops the kind digit. Renaming X's unique name back to x makes a clash that
    // CheckDocFormat(false) reports with -1. After CheckDocFormat(true), a later check without it
    // also passes.
    e.view.ChangeFieldTag(tags[3].mid(1), QStringLiteral("x"));
    EXPECT_EQ(e.view.CheckDocFormat(false), -1);
    EXPECT_EQ(e.view.QelLastError(), QStringLiteral("域名重名：x"));
    EXPECT_EQ(e.view.CheckDocFormat(true), 0);
    EXPECT_EQ(e.view.CheckDocFormat(false), 0);
}

TEST(RichviewFieldOps, ValuesByDescriptorTableFieldsAndItemsAroundTheCaret)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("前[a:甲]中{t:表值}后[b:乙]")));
    std::vector<TTextFieldInfo> list(3);
    // GetTextFieldList replaces the vector's three blank entries with the two text fields only;
    // table field t is not listed.
    EXPECT_EQ(e.view.GetTextFieldList(list), 2);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].TagName, QStringLiteral("b"));
    EXPECT_EQ(e.view.GetTextFieldText(list[0]), QStringLiteral("甲"));
    e.view.SetTextFieldText(list[1], QStringLiteral("丙"));
    EXPECT_EQ(e.fieldText(QStringLiteral("b")), QStringLiteral("丙"));
    e.view.ClearTextFieldList(list);
    EXPECT_TRUE(list.empty());

    // Table fields by name: text, a stream's ANSI text, and the cell as a fragment.
    EXPECT_EQ(e.view.GetTableFieldText(0, QStringLiteral("T"), QStringLiteral("缺省")),
              QStringLiteral("表值"));
    // Name lookup ignores case ("T" found t above), and the head part holds no t, so the empty
    // default comes back.
    EXPECT_EQ(e.view.GetTableFieldText(rvrHead, QStringLiteral("t"), QString()), QString());
    // The call returns true and the body's t then reads 新值, while an unknown name returns false.
    EXPECT_TRUE(
        e.view.SetTableFieldText(rvrHead, QStringLiteral("t"), QStringLiteral("新值"), true));
    EXPECT_FALSE(e.view.SetTableFieldText(0, QStringLiteral("无"), QStringLiteral("x"), false));
    EXPECT_EQ(e.fieldText(QStringLiteral("t")), QStringLiteral("新值"));
    // The stream overload takes ANSI-encoded bytes and stores them as the field's text.
    EXPECT_TRUE(e.view.SetTableFieldText(0, QStringLiteral("t"),
                                         TMemoryStream(qel::ansi::encode(QStringLiteral("流值")))));
    TTextFieldInfo t;
    ASSERT_TRUE(e.view.GetTextFieldInfo(nullptr, QStringLiteral("t"), t));
    EXPECT_EQ(e.view.GetTableFieldText(t), QStringLiteral("流值"));
    TMemoryStream cell;
    // This overload writes the cell out as a document fragment and returns its byte count, which
    // equals the stream size. An unknown name writes nothing and returns 0.
    const qint64 bytes = e.view.GetTableFieldText(0, QStringLiteral("t"), cell);
    EXPECT_EQ(bytes, cell.Size());
    EXPECT_GT(bytes, 0);
    EXPECT_TRUE(cell.Bytes().contains("流值")) << cell.Bytes().toStdString();
    EXPECT_EQ(e.view.GetTableFieldText(0, QStringLiteral("无"), cell), 0);

    // Descriptors within one item list; the caret's text field.
    const TItemList top{TDocPartKind::Body};
    EXPECT_TRUE(e.view.GetTextFieldInfo(&top, QStringLiteral("A"), t));
    EXPECT_EQ(t.FieldType, rvftText);
    const TItemList inCell{TDocPartKind::Body, e.table(QStringLiteral("t")), 0, 0};
    EXPECT_FALSE(e.view.GetTextFieldInfo(&inCell, QStringLiteral("a"), t));
    // With the caret inside 甲, isTextField fills t with field a, and its rectangle covers that
    // character. At 前 the caret is in no field.
    e.clickAt(e.posOf(QStringLiteral("甲")));
    EXPECT_TRUE(e.view.isTextField(t));
    EXPECT_EQ(t.TagName, QStringLiteral("a"));
    EXPECT_TRUE(e.view.TextFieldRect(t).contains(e.pointAt(e.posOf(QStringLiteral("甲")))));
    e.clickAt(e.posOf(QStringLiteral("前")));
    EXPECT_FALSE(e.view.isTextField(t));

    // Items: in a field or not, their rectangles, and the tables around them.
    const QVector<TDocItem> items = e.view.document().items(top);
    int value = -1, plain = -1;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].text == QStringLiteral("甲"))
            value = i;
        if (items[i].text == QStringLiteral("中"))
            plain = i;
    }
    ASSERT_GE(value, 0);
    // The value item counts as a field item, while the plain 中 between fields does not.
    EXPECT_TRUE(e.view.isFieldItem(items[value]));
    EXPECT_FALSE(e.view.isFieldItem(items[plain]));
    // The item just before the value carries the field's font style, and the value's own style is
    // not a field style.
    EXPECT_TRUE(e.view.isFieldFontInfo(
        e.view.document().textStyles(TDocPartKind::Body)[items[value - 1].styleNo]));
    EXPECT_FALSE(e.view.isFieldFontInfo(
        e.view.document().textStyles(TDocPartKind::Body)[items[value].styleNo]));
    EXPECT_TRUE(e.view.GetItemRect(top, value).contains(e.pointAt(e.posOf(QStringLiteral("甲")))));
    // An index past the end of the list gives an empty rectangle.
    EXPECT_TRUE(e.view.GetItemRect(top, 99).isEmpty());
    const TDocItem cellItem = e.view.document().item(inCell, 0);
    // For the cell's first item, ItemInTable returns t at levels 0 and 1 and nullptr at 2. A
    // top-level item has no table even at level 0.
    EXPECT_EQ(e.view.ItemInTable(cellItem, 0), e.table(QStringLiteral("t")));
    EXPECT_EQ(e.view.ItemInTable(cellItem, 1), e.table(QStringLiteral("t")));
    EXPECT_EQ(e.view.ItemInTable(cellItem, 2), nullptr);
    EXPECT_EQ(e.view.ItemInTable(items[value], 0), nullptr);
}

TEST(RichviewFieldOps, ActiveTableFieldIsViewStateAndNewTableFieldsAreCentred)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("前")));
    e.view.JumpDocHead();
    QTextTable *u = e.view.InsertTableField(QStringLiteral("u"), QStringLiteral("值"), false);
    ASSERT_NE(u, nullptr);
    // A new table field's cell is centred vertically.
    EXPECT_EQ(e.view.document().cellInfo(u, 0, 0).vAlign, TCellVAlign::Middle);
    // In a taller row the value sits in the middle.
    TCellInfo ci = e.view.document().cellInfo(u, 0, 0);
    ci.hint = SetHintLine(ci.hint, QStringLiteral("LockHeight"), QStringLiteral("90"));
    e.view.document().setCellInfo(u, 0, 0, ci);
    // contentChanged forces a relayout so the locked row height of 90 takes effect before the cell
    // and text are measured.
    e.view.contentChanged();
    const QRectF cellRect = e.view.document().cellRect(u, 0, 0);
    const QRectF text =
        e.view.document().itemRect(e.view.document().item({TDocPartKind::Body, u, 0, 0}, 0));
    EXPECT_GE(cellRect.height(), 89);
    EXPECT_NEAR(text.center().y(), cellRect.center().y(), 3);
    // ... and stays there through the document stream.
    TMemoryStream s;
    ASSERT_TRUE(e.view.QelSaveDoc(s));
    s.setPosition(0);
    // Loading rebuilds the tables, so u is looked up again before its alignment is checked.
    ASSERT_TRUE(e.view.QelLoadDoc(s));
    u = e.table(QStringLiteral("u"));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(e.view.document().cellInfo(u, 0, 0).vAlign, TCellVAlign::Middle);

    // Activating a table field shows its colour without touching the document.
    e.view.ActiveTableField(u, true);
    // In design mode, activating a table field shows no colour.
    EXPECT_EQ(e.view.ShownFieldColor(rvftTable, QStringLiteral("u")), clNone) << "design mode";
    e.view.setQelEditMode(emInput);
    // The document dump taken before activation in input mode must match the one taken after. With
    // no modification and no undo step either, the active colour is view state only.
    const QString inInput = doctest::dump(e.view.document());
    e.view.ActiveTableField(u, true);
    EXPECT_EQ(e.view.ShownFieldColor(rvftTable, QStringLiteral("u")), e.view.QelActiveFieldColor());
    EXPECT_EQ(doctest::dump(e.view.document()), inInput);
    EXPECT_FALSE(e.body()->isModified());
    EXPECT_FALSE(e.body()->isUndoAvailable());
    // Deactivating drops the shown colour back to clNone.
    e.view.ActiveTableField(u, false);
    EXPECT_EQ(e.view.ShownFieldColor(rvftTable, QStringLiteral("u")), clNone);
}
