// The document editor driven as a user drives it: where the document is writable in each
// mode, the caret's place at field markers, Tab and Enter between fields, the maintenance
// keys, the update and setting brackets, and deleting fields at their markers.
#include "controls/skin/hint_form.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/app_state.h"
#include "tests/modules/startup/documents/editor_test_util.h"

#include <QPointer>

using edtest::Editor;

namespace {

// Sample has a text field a, a line break and a table field t, which gives text outside fields,
// inside a text field, inside a table field and just before an opening marker.
const QString Sample = QStringLiteral("前文[a:内容]中间\n{t:格}后文");

enum class Place { Outside, InText, InTable, BeforeOpen };

struct EditCase {
    const char *name;
    TEditMode mode;
    Place place;
    int canEdit;       // OnQelCanEdit sets it: -1 no handler, 0 or 1
    bool refuseField;  // OnQelFieldCanEdit says no
    bool unlocked;     // Ctrl+Shift+U first
    // writable is judged by effect: typing changes the text, and isReadOnly() reports the
    // opposite.
    bool writable;
};

void placeCaret(Editor &e, Place place)
{
    switch (place) {
    case Place::Outside: e.clickAt(e.posOf(QStringLiteral("文"))); break;  // inside "前文"
    case Place::InText: e.clickAt(e.posOf(QStringLiteral("容"))); break;
    // Clicking at the position of "[" puts the caret just before the opening marker, outside the
    // field.
    case Place::BeforeOpen: e.clickAt(e.posOf(QStringLiteral("["))); break;
    case Place::InTable: e.clickCell(e.table(QStringLiteral("t"))); break;
    }
}

}  // namespace

// Each case uses a fresh editor, so handlers and the unlocked state do not carry over. In input
// mode, text outside fields is read-only unless OnQelCanEdit allows it or Ctrl+Shift+U unlocks.
// The place just before "[" stays read-only even when allowed. View mode refuses even a field, but
// unlocking makes it writable.
TEST(RichviewEdit, WritableWhereTheModeAndTheEventsAllow)
{
    const EditCase cases[] = {
        {"design outside fields", emDesign, Place::Outside, -1, false, false, true},
        {"input outside fields", emInput, Place::Outside, -1, false, false, false},
        {"input outside, the owner allows", emInput, Place::Outside, 1, false, false, true},
        {"input in a text field", emInput, Place::InText, -1, false, false, true},
        {"input in a table field", emInput, Place::InTable, -1, false, false, true},
        {"input in a text field the owner refuses", emInput, Place::InText, -1, true, false, false},
        {"input just before [", emInput, Place::BeforeOpen, 1, false, false, false},
        {"view in a text field, events allow", emView, Place::InText, 1, false, false, false},
        {"view, unlocked", emView, Place::Outside, -1, false, true, true},
        {"input outside, unlocked", emInput, Place::Outside, -1, false, true, true},
    };
    for (const EditCase &tc : cases) {
        SCOPED_TRACE(tc.name);
        Editor e;
        ASSERT_TRUE(e.load(Sample));
        e.view.setQelEditMode(tc.mode);
        if (tc.canEdit >= 0)
            e.view.OnQelCanEdit = [&](QObject *, bool &can) { can = tc.canEdit == 1; };
        if (tc.refuseField)
            e.view.OnQelFieldCanEdit = [](QObject *, const QString &, bool &can) { can = false; };
        if (tc.unlocked)
            e.key(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
        placeCaret(e, tc.place);
        const QString before = e.text();
        e.type(QStringLiteral("录"));
        // One character is typed at the caret, and the result is judged on both the text and
        // isReadOnly().
        EXPECT_EQ(e.text() != before, tc.writable) << e.text().toStdString();
        EXPECT_EQ(e.view.isReadOnly(), !tc.writable);
    }
}

TEST(RichviewEdit, CtrlShiftLLeavesTheUnlockedState)
{
    Editor e;
    ASSERT_TRUE(e.load(Sample));
    e.view.setQelEditMode(emInput);
    e.key(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(e.view.isUnlocked());
    // Unlocked, the markers lose their protection.
    e.clickAt(e.posOf(QStringLiteral("[")) + 1);
    // While unlocked, Backspace just after "[" deletes the opening marker itself.
    e.key(Qt::Key_Backspace);
    EXPECT_FALSE(e.text().contains(QLatin1Char('[')));

    // Ctrl+Shift+L locks again, so input mode outside fields refuses typing once more.
    e.key(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(e.view.isUnlocked());
    e.clickAt(e.posOf(QStringLiteral("前")));
    const QString before = e.text();
    e.type(QStringLiteral("x"));
    EXPECT_EQ(e.text(), before) << "input mode outside fields is read-only again";
}

TEST(RichviewEdit, MarkersResistDeletingInEveryMode)
{
    Editor e;
    ASSERT_TRUE(e.load(Sample));
    // The same document goes through both modes. Backspace just after "[" and Delete just before
    // "]" must each leave the value and exactly one marker of each kind.
    for (TEditMode mode : {emDesign, emInput}) {
        e.view.setQelEditMode(mode);
        e.clickAt(e.posOf(QStringLiteral("[")) + 1);  // just inside the field
        e.key(Qt::Key_Backspace);
        e.clickAt(e.posOf(QStringLiteral("]")));
        e.key(Qt::Key_Delete);
        EXPECT_EQ(e.fieldText(QStringLiteral("a")), QStringLiteral("内容"));
        EXPECT_EQ(e.text().count(QLatin1Char('[')), 1);
        EXPECT_EQ(e.text().count(QLatin1Char(']')), 1);
    }
}

TEST(RichviewEdit, TypingJustInsideAFieldFillsTheFieldInAPlainStyle)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("x[a:]y")));
    e.view.setQelEditMode(emDesign);
    e.clickAt(e.posOf(QStringLiteral("[")) + 1);
    e.type(QStringLiteral("病历"));
    EXPECT_EQ(e.fieldText(QStringLiteral("a")), QStringLiteral("病历"));
    const TDocItem typed = e.view.document().itemAtPosition(TDocPartKind::Body,
                                                            e.posOf(QStringLiteral("病")));
    // The first typed character is read back through the item at its position, and its style must
    // not be the marker style.
    EXPECT_FALSE(IsMarkerStyle(e.view.document(), TDocPartKind::Body, typed.styleNo))
        << "typing next to a marker leaves the marker style";
}

// text() shows the markers and the value but not the field name, as the expected "前[内容]后" shows.
// In design mode, Delete before "[" or Backspace after "]" removes the whole field; in input mode
// the text stays.
TEST(RichviewEdit, DeleteBeforeOrBackspaceAfterAFieldRemovesItInDesignMode)
{
    struct Case {
        const char *name;
        TEditMode mode;
        bool deleteKey;  // Delete just before "[", else Backspace just after "]"
        bool removed;
    };
    const Case cases[] = {
        {"design, Delete before [", emDesign, true, true},
        {"design, Backspace after ]", emDesign, false, true},
        {"input, Delete before [", emInput, true, false},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        Editor e;
        ASSERT_TRUE(e.load(QStringLiteral("前[a:内容]后")));
        e.view.setQelEditMode(tc.mode);
        if (tc.deleteKey) {
            e.clickAt(e.posOf(QStringLiteral("[")));
            e.key(Qt::Key_Delete);
        } else {
            e.clickAt(e.posOf(QStringLiteral("]")) + 1);
            e.key(Qt::Key_Backspace);
        }
        EXPECT_EQ(e.text(), tc.removed ? QStringLiteral("前后") : QStringLiteral("前[内容]后"));
    }
}

TEST(RichviewEdit, TablesAreSizedByTheirBordersOnlyWhileDesigned)
{
    struct Case {
        const char *name;
        TEditMode mode;
        bool sized;
    };
    const Case cases[] = {
        {"design", emDesign, true},
        {"input", emInput, false},
        {"view", emView, false},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        Editor e;
        ASSERT_TRUE(e.load(QStringLiteral("前\n{t:格}\n后")));
        e.view.setQelEditMode(tc.mode);
        QTextTable *t = e.table(QStringLiteral("t"));
        auto cell = [&] {
            return e.view.toViewport(TDocPartKind::Body, e.view.document().cellRect(t, 0, 0));
        };
        // drag presses, moves halfway and releases at the end, so the view sees motion between
        // press and release.
        auto drag = [&](QPointF from, QPoint by) {
            const QPoint p = from.toPoint();
            QTest::mousePress(e.view.viewport(), Qt::LeftButton, {}, p);
            QTest::mouseMove(e.view.viewport(), p + by / 2);
            QTest::mouseRelease(e.view.viewport(), Qt::LeftButton, {}, p + by);
        };
        const QRectF before = cell();
        const QString text = e.text();
        // The right border is dragged 60 px to the right, then the bottom border 30 px down; only
        // design mode may resize, and no drag may change the text.
        drag(QPointF(before.right(), before.center().y()), QPoint(60, 0));
        drag(QPointF(before.center().x(), before.bottom()), QPoint(0, 30));
        const QRectF after = cell();
        EXPECT_EQ(e.text(), text);
        if (tc.sized) {
            EXPECT_NEAR(after.width(), before.width() + 60, 2);
            EXPECT_NEAR(after.height(), before.height() + 30, 2);
            // One undo reverts only the height, because each drag is its own undo step.
            e.key(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_NEAR(cell().height(), before.height(), 1) << "each drag is one undo step";
            EXPECT_NEAR(cell().width(), before.width() + 60, 2);
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

TEST(RichviewEdit, TableFieldsHearMouseButtons)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("前\n{:外}\n{t:格}\n后")));
    QStringList heard;
    auto listen = [&](const char *what) {
        return [&heard, what, &e](QTextTable *table, Qt::MouseButton button,
                                  Qt::KeyboardModifiers, int, int) {
            // Each entry holds the event, the table's tag and the button number, so a left click
            // on t gives "down t 1" and "up t 1".
            heard << QStringLiteral("%1 %2 %3")
                         .arg(what, e.view.document().tableInfo(table).tag)
                         .arg(button);
        };
    };
    e.view.OnQelTableMouseDown = listen("down");
    e.view.OnQelTableMouseUp = listen("up");
    e.clickAt(e.posOf(QStringLiteral("前")));
    // The table "{:外}" has no name and is not a field, so clicking it must raise no table event.
    e.clickCell(e.table(QString()));
    EXPECT_TRUE(heard.isEmpty()) << "no table field under the mouse";
    e.clickCell(e.table(QStringLiteral("t")));
    EXPECT_EQ(heard, (QStringList{"down t 1", "up t 1"}));
}

TEST(RichviewCaret, TextPositionAtTheMarkers)
{
    struct Case {
        const char *name;
        int offset;     // from "["
        bool select;    // Shift+Right after placing
        bool hideText;  // hidden text not shown
        int expected;
    };
    const Case cases[] = {
        {"just inside after [", 1, false, false, 1},
        {"just inside before ]", 3, false, false, 2},
        {"just before [", 0, false, false, -2},
        {"just after ]", 4, false, false, -3},
        {"selecting [", 0, true, false, 0},
        {"in plain text", -1, false, false, -1},
        {"after [ with hidden text off", 1, false, true, -1},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        Editor e;
        ASSERT_TRUE(e.load(QStringLiteral("ab[a:cd]ef")));
        // In "ab[a:cd]ef", offsets from "[" are 0 before it, 1 after it, 3 before "]" and 4 after
        // it; -1 is on "b" in plain text. The expected codes are 1, 2, -2 and -3 at the markers, 0
        // while "[" is selected, and -1 outside fields or with hidden text off.
        const int pos = e.posOf(QStringLiteral("[")) + tc.offset;
        e.clickAt(pos);
        if (tc.select)
            e.key(Qt::Key_Right, Qt::ShiftModifier);
        if (tc.hideText)
            e.view.ShowHiddenText(false);
        EXPECT_EQ(e.view.QelTextPosition(), tc.expected);
    }
}

TEST(RichviewCaret, HiddenMarkersTakeNoRoomWhileHiddenTextIsOff)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("ab[a:cd]ef")));
    const int close = e.posOf(QStringLiteral("]"));
    // The width of "]" is measured as the gap between caret points on either side of it. It must
    // be over 4 px shown, under 2 px hidden, and exactly the same again once shown.
    const double shown = e.pointAt(close + 1).x() - e.pointAt(close).x();
    e.view.ShowHiddenText(false);
    const double hidden = e.pointAt(close + 1).x() - e.pointAt(close).x();
    EXPECT_GT(shown, 4);
    EXPECT_LT(hidden, 2);
    e.view.ShowHiddenText(true);
    EXPECT_EQ(e.pointAt(close + 1).x() - e.pointAt(close).x(), shown);
}

TEST(RichviewFields, TabMovesToTheNextFieldAndWraps)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("a[f1:one]b{t:cell}c[f2:two]d")));
    e.view.setQelEditMode(emInput);
    QStringList selected;
    e.view.OnQelFieldSelected = [&](QObject *, TQelRVFieldType kind, const QString &field,
                                    const QString &, const QRect &rect) {
        // Each entry is the field kind as a number joined to the field's name, so the text field
        // f1 is "0f1" and the table field t is "1t".
        selected << QString::number(kind) + field;
        EXPECT_FALSE(rect.isEmpty());
    };
    e.clickAt(e.posOf(QStringLiteral("o")));  // in f1
    const QString before = e.text();
    selected.clear();
    for (int i = 0; i < 3; ++i)
        e.key(Qt::Key_Tab);
    EXPECT_EQ(e.text(), before) << "Tab inserts nothing";
    // From f1, three Tabs visit t, then f2, then wrap back to f1.
    EXPECT_EQ(selected, (QStringList{"1t", "0f2", "0f1"}));
    EXPECT_EQ(e.view.ActiveFieldName(), QStringLiteral("0f1"));
    // Entered at its end, after the last character.
    EXPECT_EQ(e.view.textCursor().position(), e.posOf(QStringLiteral("]")));

    // Enter moves on only with QelReturnChangeField.
    e.key(Qt::Key_Return);
    // Without QelReturnChangeField, Enter breaks the line and the active field stays f1.
    EXPECT_EQ(e.view.ActiveFieldName(), QStringLiteral("0f1"));
    EXPECT_NE(e.text(), before) << "Enter breaks the line inside the field";
    e.view.setQelReturnChangeField(true);
    const QString now = e.text();
    e.key(Qt::Key_Return);
    EXPECT_EQ(e.view.ActiveFieldName(), QStringLiteral("1t"));
    EXPECT_EQ(e.text(), now);
}

// With wrap off, NextField from y moves to z, while NextField from z, the last field, returns
// false and leaves the caret where it was. When OnQelFieldAfterChange cancels every time, starting
// from x asks it 51 times and then returns false.
TEST(RichviewFields, NextFieldStopsAtTheLastWithoutWrapAndAfterFiftyCancels)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("[x:1] [y:2] [z:3]")));
    e.view.setQelEditMode(emInput);
    EXPECT_TRUE(e.view.NextField(rvftText, QStringLiteral("y"), false));
    EXPECT_EQ(e.view.ActiveFieldName(), QStringLiteral("0z"));
    const int at = e.view.textCursor().position();
    EXPECT_FALSE(e.view.NextField(rvftText, QStringLiteral("z"), false));
    EXPECT_EQ(e.view.textCursor().position(), at) << "nothing moved";

    int asked = 0;
    e.view.OnQelFieldAfterChange = [&](QObject *, TQelRVFieldType, const QString &, bool,
                                       bool &cancel) {
        ++asked;
        cancel = true;
    };
    EXPECT_FALSE(e.view.NextField(rvftText, QStringLiteral("x"), false));
    EXPECT_EQ(asked, 51) << "the first step and 50 more";
    EXPECT_EQ(e.view.textCursor().position(), at);
}

TEST(RichviewKeys, CtrlShiftF12ShowsTheDocumentVersion)
{
    // Manual timers and an always-active application keep the hint form shown until it is found.
    // Both are reset before the first assertion, so an early return still restores them.
    TimerControl::SetManual(true);
    SetApplicationActiveSource([] { return true; });
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("x")));
    e.key(Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    QPointer<TfHintForm> toast;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *h = qobject_cast<TfHintForm *>(w); h && h->isVisible())
            toast = h;
    SetApplicationActiveSource({});
    TimerControl::SetManual(false);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->QelHintText().Text().trimmed(), QStringLiteral("当前文档版本号：81"));
    EXPECT_EQ(toast->QelShowMSeconds(), 500);
    toast->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {
// PaintCounter counts paint events of the object it watches; returning false lets every paint go
// through.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *ev) override
    {
        if (ev->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
}  // namespace

TEST(RichviewBrackets, NestedUpdatesRepaintOnlyAfterTheLastEnd)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("[a:one]")));
    PaintCounter counter;
    e.view.viewport()->installEventFilter(&counter);
    // Paints still pending from loading are run and then dropped from the count, so only paints
    // caused inside the brackets are counted.
    QApplication::processEvents();
    counter.paints = 0;

    e.view.BeginUpdate();
    e.view.BeginUpdate();
    e.view.QelSetFieldText(QStringLiteral("a"), QStringLiteral("two"));
    e.view.viewport()->update();
    QApplication::processEvents();
    e.view.EndUpdate();
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    e.view.EndUpdate();
    QApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
    e.view.EndUpdate();
    // The third EndUpdate comes when the depth is already 0. The depth does not go below zero, so
    // one BeginUpdate afterwards gives 1.
    EXPECT_EQ(e.view.UpdateCount(), 0);
    e.view.BeginUpdate();
    EXPECT_EQ(e.view.UpdateCount(), 1) << "an extra end left the depth at 0";
    e.view.EndUpdate();
}

TEST(RichviewBrackets, NoFieldIsActivatedInsideTheSettingBracket)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("a[f:one]b")));
    e.view.setQelEditMode(emInput);
    int selected = 0;
    e.view.OnQelFieldSelected = [&](QObject *, TQelRVFieldType, const QString &, const QString &,
                                    const QRect &) { ++selected; };
    // Between BeginSetting and EndSetting, clicking into f's value neither raises
    // OnQelFieldSelected nor makes f active. The same click after EndSetting does both.
    e.view.BeginSetting();
    e.clickAt(e.posOf(QStringLiteral("n")));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(e.view.ActiveFieldName(), QString());
    e.view.EndSetting();
    e.clickAt(e.posOf(QStringLiteral("n")));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(e.view.ActiveFieldName(), QStringLiteral("0f"));
}
