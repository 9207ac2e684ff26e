// What each plain edit adds: spin edit typing, check box keys and drawing, memo line
// breaks, the labelled edit's numbers.
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "tests/controls/grids/edits/edit_test_support.h"

#include <QCursor>
#include <gtest/gtest.h>

using namespace edittest;

namespace
{

// The height is held at 19 even though the geometry asks for 30.
TEST(SpinEdit, RefusesLettersAndMovesOnWithEnter)
{
    Form form;
    auto *spin = new TkivSpinEdit(&form);
    auto *next = new TkivEdit(&form);
    spin->setGeometry(10, 10, 80, 30);
    next->setGeometry(10, 50, 80, 19);
    spin->show();
    next->show();
    EXPECT_EQ(spin->height(), 19);
    EXPECT_EQ(spin->QelEditStyle(), esInteger);
    EXPECT_TRUE(spin->QelLabelVisible());
    std::vector<QString> changes;
    spin->OnQelEditorChange = [&](QWidget *, const QString &v) { changes.push_back(v); };

    focusOn(spin);
    spin->selectAll();
    // A letter is refused before it reaches the value: the value stays 0 and no change is
    // reported.
    typeText("a");
    EXPECT_EQ(spin->value(), 0);
    EXPECT_TRUE(changes.empty());
    typeText("-42");
    EXPECT_EQ(spin->value(), -42);
    EXPECT_EQ(spin->QelInputPara()->DataValue, "-42");
    // Enter moves the focus to the next control in tab order, here the edit created after the spin
    // box.
    typeEnter();
    EXPECT_EQ(focused(), next);

    // The style filters before the spin box's own validator: no minus when absolute.
    spin->setQelEditStyle(esABSInteger);
    focusOn(spin);
    spin->selectAll();
    // Delete clears the selected text and Home puts the cursor at the start, so the next keys are
    // typed into an empty field.
    typeKey(Qt::Key_Delete);
    typeKey(Qt::Key_Home);
    typeText("-5");
    // In absolute style the minus sign is dropped and only the digit is kept.
    EXPECT_EQ(spin->text(), "5");
}

TEST(CheckBox, SpaceFiresOnceAndEnterMovesOn)
{
    Form form;
    auto *check = new TkivCheckBox(&form);
    auto *next = new TkivEdit(&form);
    check->setText("过敏");
    check->setGeometry(10, 10, 100, 30);
    next->setGeometry(10, 50, 80, 19);
    check->show();
    next->show();
    EXPECT_EQ(check->height(), 19);
    // Loaded() stores the unchecked state as "0" and marks it not NULL.
    check->Loaded();
    EXPECT_EQ(check->QelInputPara()->DataValue, "0");
    EXPECT_FALSE(check->QelInputPara()->DataNull);

    std::vector<QString> changes;
    check->OnQelEditorChange = [&](QWidget *w, const QString &v) {
        EXPECT_EQ(w, check);
        changes.push_back(v);
    };
    focusOn(check);
    // A press and release of Space toggle the box once and make one change report.
    typeKey(Qt::Key_Space, Qt::NoModifier, " ");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], "1");
    typeKey(Qt::Key_Space, Qt::NoModifier, " ");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1], "0");
    typeEnter();
    EXPECT_EQ(focused(), next);
    // Enter only moves the focus on; it does not toggle the box.
    EXPECT_EQ(changes.size(), 2u);
}

// Leftmost column in the rows [y0, y1) whose pixel differs from the fill colour.
int leftmostInk(const QImage &img, const QColor &fill, int x0, int y0, int y1)
{
    // Scans column by column from x0, checking rows y0 to y1-1 in each. Returns the first column
    // that has a non-fill pixel, or -1 if none does.
    for (int x = x0; x < img.width(); ++x)
        for (int y = y0; y < y1; ++y)
            if (img.pixelColor(x, y) != fill)
                return x;
    return -1;
}

TEST(CheckBox, OwnDrawingPlacesBoxAndCaption)
{
    // The pointer is moved far off the control, so the grab shows no hover drawing.
    QCursor::setPos(3000, 3000);
    Form form;
    auto *check = new TkivCheckBox(&form);
    check->setText("过敏");
    check->setGeometry(10, 10, 140, 19);
    check->setColor(clYellow);
    check->setQelkivStyle(true);
    // The delta width shifts the box 20 px to the right, so columns 0 to 19 stay the fill colour.
    check->setQelDeltaWidth(20);
    check->show();
    const QImage img = check->grab().toImage();
    const QColor fill(255, 255, 0);
    EXPECT_EQ(img.pixelColor(0, 0), fill);
    EXPECT_EQ(img.pixelColor(19, 9), fill);
    // Rows 3 to 15 cover the box but not the whole control height, and its left edge is expected
    // at x 20.
    const int box = leftmostInk(img, fill, 0, 3, 16);
    EXPECT_EQ(box, 20);
    // The caption starts 15 px right of the box's left edge (glyphs may have a bearing).
    const int caption = leftmostInk(img, fill, 34, 0, 19);
    EXPECT_GE(caption, 35);
    EXPECT_LE(caption, 38);

    // The whole control is the button when it draws itself.
    EXPECT_FALSE(check->isChecked());
    check->click();
    EXPECT_TRUE(check->isChecked());
}

TEST(Memo, EnterWithAndWithoutLineBreaks)
{
    Form form;
    auto *memo = new TkivMemo(&form);
    auto *next = new TkivEdit(&form);
    memo->setGeometry(10, 10, 200, 80);
    next->setGeometry(10, 100, 80, 19);
    memo->show();
    next->show();
    std::vector<QString> changes;
    memo->OnQelEditorChange = [&](QWidget *, const QString &v) { changes.push_back(v); };

    focusOn(memo);
    typeText("a");
    // With returns wanted, Enter inserts a line break and the focus stays in the memo.
    typeEnter();
    typeText("b");
    EXPECT_EQ(focused(), memo);
    // The break is reported and stored as CR LF.
    EXPECT_EQ(memo->Text(), "a\r\nb");
    EXPECT_EQ(memo->QelInputPara()->DataValue, "a\r\nb");
    EXPECT_EQ(changes.back(), "a\r\nb");

    memo->setWantReturns(false);
    typeEnter();
    EXPECT_EQ(focused(), next);
    EXPECT_EQ(memo->Text(), "a\r\nb");

    memo->setText("x\r\ny");
    // setText turns a CR LF back into a single line break inside the editor.
    EXPECT_EQ(memo->toPlainText(), "x\ny");
}

TEST(Memo, HintTextGreyWhileEmpty)
{
    Form form;
    auto *memo = new TkivMemo(&form);
    memo->setGeometry(10, 10, 200, 60);
    memo->setQelHintText("在此输入备注");
    // Red text, so no shade of the typed text can pass for the grey hint.
    QPalette pal = memo->palette();
    pal.setColor(QPalette::Text, Qt::red);
    memo->setPalette(pal);
    memo->show();
    auto hasHintInk = [&] {
        const QImage img = memo->grab().toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) == QColor(0xD8, 0xD8, 0xD8))
                    return true;
        return false;
    };
    EXPECT_TRUE(hasHintInk());
    memo->setText("有内容");
    EXPECT_FALSE(hasHintInk());
}

TEST(LabeledEdit, NumbersAndDefaults)
{
    Form form;
    auto *led = new TkivLabeledEdit(&form);
    struct Case {
        const char *text;
        int def;
        int asInt;
        double asFloat;
    };
    const Case cases[] = {
        {"", 0, 0, 0.0}, {"42", 0, 42, 42.0}, {"4x", 7, 7, 7.0}, {"-3.5", 1, 1, -3.5}};
    for (const Case &c : cases) {
        led->setText(c.text);
        EXPECT_EQ(led->AsInteger(c.def), c.asInt) << c.text;
        EXPECT_DOUBLE_EQ(led->AsFloat(c.def), c.asFloat) << c.text;
    }
    EXPECT_EQ(led->QelMinLength(), 5);
    EXPECT_EQ(led->QelFocusColor(), clWindow);
    EXPECT_EQ(led->LabelPosition(), lpAbove);
    EXPECT_EQ(led->LabelSpacing(), 3);
    EXPECT_EQ(led->QelValue(), "");
    led->setQelCaption("姓名");
    EXPECT_EQ(led->EditLabel()->text(), "姓名");
}

TEST(Edit, ValueTrackingNeedsAParentAndReportsOnlyChanges)
{
    TkivEdit alone;
    alone.setText("x");
    // Without a parent the edit does not track its value, so DataNull stays set.
    EXPECT_TRUE(alone.QelInputPara()->DataNull);

    Form form;
    auto *edit = new TkivEdit(&form);
    std::vector<QString> changes;
    edit->OnQelEditorChange = [&](QWidget *, const QString &v) { changes.push_back(v); };
    edit->QelInputPara()->DataValue = "abc";
    edit->setText("abc");
    // Text equal to the stored value makes no report but still marks the binding as modified.
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(edit->QelInputPara()->Modified);
    edit->setText("abd");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], "abd");
}

} // namespace
