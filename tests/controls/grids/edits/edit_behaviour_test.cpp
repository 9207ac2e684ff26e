// Shared behaviour of the edit family on a shown form: error marking, state border,
// labels, focus colours, Enter and Tab navigation, the card guard and the paste filter.
#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/timer.h"
#include "tests/controls/grids/edits/edit_test_support.h"

#include <QClipboard>
#include <QCursor>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionFrame>
#include <gtest/gtest.h>

using namespace edittest;

namespace
{

// Pixel colours expected in grabbed images. The controls' own Color() and BorderColor() values are
// compared as stored integers, and these constants only serve the image checks.
const QColor kErrorRgb(255, 217, 217);
const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kIdleBorder(0, 128, 128);   // $808000
const QColor kHighlight(0, 120, 215);    // clHighlight
const QColor kHighlightIn(40, 160, 255); // 40 lighter

class EditBehaviour : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Keep the mouse away from every control: under the mouse the border highlights.
        QCursor::setPos(3000, 3000);
        // With manual timers, a control's timer fires only when a test calls
        // TimerControl::FireAll, so the card guard tests do not depend on wall-clock time.
        TimerControl::SetManual(true);
    }
    // Puts normal timers back so that suites run later do not inherit manual mode.
    void TearDown() override { TimerControl::SetManual(false); }
};

QColor pixel(QWidget *w, int x, int y)
{
    // grab() renders the widget as it would paint now, so the check sees the real paint and not
    // just a property; x and y are widget-local.
    return w->grab().toImage().pixelColor(x, y);
}

// Outer and inner frame colours at the left edge, and the background further in.
void expectLook(QWidget *w, const QColor &outer, const QColor &inner, const QColor &back,
                const char *what)
{
    const QImage img = w->grab().toImage();
    // The row through the vertical middle avoids the corners. For a 19-high edit this is y = 9.
    const int y = img.height() / 2;
    EXPECT_EQ(img.pixelColor(0, y), outer) << what << ": outer frame";
    EXPECT_EQ(img.pixelColor(1, y), inner) << what << ": inner frame";
    // Near the right edge but inside the frame, where left-aligned text does not reach. For a
    // 120-wide edit this is x = 112.
    EXPECT_EQ(img.pixelColor(img.width() - 8, y), back) << what << ": background";
}

// SetError(true, hint) shows the hint as the tooltip and tints the control. SetError(false, …)
// puts back the tooltip that was held when the mark was set, trimmed, and does not use its own
// text argument.
TEST_F(EditBehaviour, ErrorMarkKeepsAndRestoresTheHint)
{
    Form form;
    auto *edit = new TkivLabeledEdit(&form);
    edit->setGeometry(50, 50, 120, 19);
    edit->show();

    edit->SetError(true, "必须填写");
    EXPECT_TRUE(edit->QelErrorState());
    EXPECT_EQ(edit->toolTip(), "必须填写");
    // This is the same colour as kErrorRgb but stored with red in the lowest byte, the order that
    // the $808000 comment on kIdleBorder shows.
    EXPECT_EQ(edit->Color(), 0xD9D9FF);
    expectLook(edit, kRed, kWhite, kErrorRgb, "in error");

    // No hint before the mark: a blank was kept, and it comes back trimmed.
    edit->SetError(false, QString());
    EXPECT_FALSE(edit->QelErrorState());
    EXPECT_EQ(edit->toolTip(), "");
    EXPECT_EQ(edit->Color(), clWindow);
    expectLook(edit, kIdleBorder, kWhite, kWhite, "cleared");

    edit->setToolTip(" 病人姓名 ");
    // The tooltip " 病人姓名 " is the one held here, so the clearing call returns it as "病人姓名" and
    // "ignored" is dropped.
    edit->SetError(true, "重复");
    edit->SetError(false, "ignored");
    EXPECT_EQ(edit->toolTip(), "病人姓名");
}

// One typed character is enough to clear the mark and restore the hint, in the single-line edit
// and in the memo. Typing also updates the input parameters: DataValue, Modified and DataNull.
TEST_F(EditBehaviour, TypingClearsTheMark)
{
    Form form;
    auto *edit = new TkivEdit(&form);
    auto *memo = new TkivMemo(&form);
    edit->setGeometry(50, 50, 120, 19);
    memo->setGeometry(50, 100, 120, 60);
    for (auto *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(memo)}) {
        w->show();
        w->setToolTip("hint");
    }
    edit->SetError(true, "bad");
    memo->SetError(true, "bad");
    focusOn(edit);
    typeText("7");
    focusOn(memo);
    typeText("x");
    EXPECT_FALSE(edit->QelErrorState());
    EXPECT_FALSE(memo->QelErrorState());
    EXPECT_EQ(edit->toolTip(), "hint");
    EXPECT_EQ(memo->toolTip(), "hint");
    EXPECT_EQ(edit->QelInputPara()->DataValue, "7");
    EXPECT_TRUE(edit->QelInputPara()->Modified);
    EXPECT_FALSE(edit->QelInputPara()->DataNull);
}

// Unlike the edits, the check box keeps its error tint after SetError(false), both in Color() and
// in its painted background.
TEST_F(EditBehaviour, CheckBoxKeepsItsTintAfterTheMarkIsCleared)
{
    Form form;
    auto *check = new TkivCheckBox(&form);
    check->setText("住院");
    check->setGeometry(50, 50, 120, 19);
    check->show();
    check->SetError(true, "x");
    EXPECT_EQ(check->Color(), 0xD9D9FF);
    check->SetError(false, QString());
    EXPECT_EQ(check->Color(), 0xD9D9FF);
    // The point is 3 px in from the right edge, past the caption text, at mid-height of the
    // 19-high box.
    EXPECT_EQ(pixel(check, check->width() - 3, 9), kErrorRgb);
}

TEST_F(EditBehaviour, FocusColoursAndBorder)
{
    Form form;
    auto *first = new TkivEdit(&form);
    auto *edit = new TkivEdit(&form);
    first->setGeometry(10, 10, 120, 19);
    edit->setGeometry(50, 50, 120, 19);
    first->show();
    edit->show();
    focusOn(edit);
    // Before Loaded, focusing paints the stored focus colour and the highlight border. The
    // background pixel checked below is that focused colour.
    EXPECT_EQ(edit->Color(), clSkyBlue); // before Loaded the stored focus colour holds
    EXPECT_EQ(edit->BorderColor(), clHighlight);
    expectLook(edit, kHighlight, kHighlightIn, QColor(0xA6, 0xCA, 0xF0), "focused");
    // Focus has to move to another control so that the edit gets a real focus-out.
    focusOn(first);
    EXPECT_EQ(edit->Color(), clWindow);
    EXPECT_EQ(edit->BorderColor(), 0x808000);
    expectLook(edit, kIdleBorder, kWhite, kWhite, "left");

    // A form stores yellow; Loaded puts the system colours back.
    edit->setQelFocusColor(clYellow);
    edit->setQelFocusBorderColor(clRed);
    // Loaded overwrites the focus colour properties set before it with clWindow and clHighlight,
    // so the yellow stored earlier no longer shows on focus.
    edit->Loaded();
    EXPECT_EQ(edit->QelFocusColor(), clWindow);
    EXPECT_EQ(edit->QelFocusBorderColor(), clHighlight);
    focusOn(edit);
    EXPECT_EQ(edit->Color(), clWindow);

    // Disabled controls show the inactive border.
    first->setEnabled(false);
    // Left edge at mid-height of the 19-high edit, where the frame of a disabled control is drawn.
    EXPECT_EQ(pixel(first, 0, 9), QColor(0xF4, 0xF7, 0xFC));
}

TEST_F(EditBehaviour, GridEditorsKeepTheirColoursAndPaintNoBorder)
{
    Form form;
    auto *other = new TkivEdit(&form);
    auto *memo = new TkivMemo(&form);
    other->setGeometry(10, 10, 120, 19);
    memo->setGeometry(50, 50, 120, 60);
    other->show();
    memo->show();
    // In grid mode the memo ignores its focus colour and paints neither the highlight nor the idle
    // border.
    memo->setQelkivGrid(true);
    memo->setQelFocusColor(clYellow);
    focusOn(memo);
    EXPECT_EQ(memo->Color(), clWindow);
    const QImage img = memo->grab().toImage();
    // y = 30 is mid-height of the 60-high memo.
    EXPECT_NE(img.pixelColor(0, 30), kHighlight);
    EXPECT_NE(img.pixelColor(0, 30), kIdleBorder);
    // The lookup editor of a grid cell too.
    auto *lookup = new TkivButtonedEdit(&form);
    lookup->setGeometry(10, 150, 120, 19);
    lookup->show();
    lookup->setQelkivGrid(true);
    lookup->setQelFocusColor(clYellow);
    focusOn(lookup);
    EXPECT_EQ(lookup->Color(), clWindow);
    const QImage cell = lookup->grab().toImage();
    EXPECT_NE(cell.pixelColor(0, 9), kHighlight);
    EXPECT_NE(cell.pixelColor(0, 9), kIdleBorder);

    // The memo takes its focus colour even while in error.
    memo->setQelkivGrid(false);
    focusOn(other);
    memo->SetError(true, "x");
    focusOn(memo);
    EXPECT_EQ(memo->Color(), clYellow);
}

// Line edits leave out the platform's frame only where their own border covers it: each
// looks as it did over the platform's style, and the frame goes only under that border.
TEST_F(EditBehaviour, LineEditsDropThePlatformFrameOnlyUnderTheirBorder)
{
    Form form;
    auto *plain = new TkivEdit(&form);
    auto *marked = new TkivLabeledEdit(&form);
    marked->SetError(true, "x");
    auto *disabled = new TkivEdit(&form);
    disabled->setEnabled(false);
    auto *lookup = new TkivButtonedEdit(&form);
    auto *frameless = new TkivEdit(&form);
    frameless->setFrame(false);
    auto *noBorder = new TkivEdit(&form);
    noBorder->setQelkivFocus(false);
    auto *cell = new TkivButtonedEdit(&form);
    cell->setQelkivGrid(true);
    // ownBorder is true only for edits that keep their frame, keep the state border (QelkivFocus)
    // and are not grid editors. Being marked, disabled or a lookup edit does not change it.
    const struct {
        TQelLineEdit *edit;
        bool ownBorder;
        const char *what;
    } cases[] = {{plain, true, "plain"},          {marked, true, "in error"},
                 {disabled, true, "disabled"},    {lookup, true, "lookup"},
                 {frameless, false, "frameless"}, {noBorder, false, "no state border"},
                 {cell, false, "grid editor"}};
    // The edits are stacked 30 px apart so that they do not overlap on the form.
    int y = 10;
    for (const auto &c : cases) {
        c.edit->setText(QStringLiteral("住院 123"));
        c.edit->setGeometry(10, y, 160, 21);
        c.edit->show();
        y += 30;
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // This is an assert because every check below compares against EditFrameStyle.
        ASSERT_EQ(c.edit->QWidget::style(), EditFrameStyle());
        EXPECT_EQ(c.edit->PaintsOwnBorder(), c.ownBorder);
        // The panel alone: the background only where the border goes over it.
        QStyleOptionFrame opt;
        opt.initFrom(c.edit);
        opt.lineWidth = 1;
        QImage panel(c.edit->size(), QImage::Format_RGB32);
        // Magenta marks the pixels the panel primitive leaves unpainted. At the left edge we
        // expect the Base colour where the edit's own border will cover it, and the platform frame
        // elsewhere.
        panel.fill(Qt::magenta);
        {
            QPainter p(&panel);
            EditFrameStyle()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, c.edit);
        }
        const bool edgeIsBase =
            panel.pixelColor(0, panel.height() / 2) == opt.palette.color(QPalette::Base);
        EXPECT_EQ(edgeIsBase, c.ownBorder);
        // The whole edit, as over the platform's style.
        const QImage ours = c.edit->grab().toImage();
        // A null style makes the widget fall back to the application style, so equal images show
        // that dropping the frame changed nothing visible.
        c.edit->QWidget::setStyle(nullptr);
        EXPECT_TRUE(ours == c.edit->grab().toImage()) << "not as over the platform's style";
    }
}

TEST_F(EditBehaviour, LabelPositionsFollowTheControl)
{
    Form form;
    auto *spin = new TkivSpinEdit(&form);
    spin->setQelCaption("天数");
    spin->setQelNeeded(true);
    spin->setGeometry(150, 100, 80, 19);
    spin->show();
    QLabel *cap = spin->QelEditLabel();
    ASSERT_NE(cap, nullptr);
    // The caption size is read once. The expected positions assume it stays the same as the
    // position changes.
    const int w = cap->width();
    const int h = cap->height();

    struct Case {
        TLabelPosition pos;
        QPoint at;
    };
    // After a resize to 120 wide and 30 high (height lock off).
    spin->setQelLockHeight(false);
    spin->setGeometry(150, 100, 120, 30);
    // Edit at (150,100), 120×30, gap 3 px. Above: y = 100−h−3. Below: y = 100+30+3 = 133. Left: x
    // = 150−w−3. Right: x = 150+120+3 = 273. Left and right captions are centred vertically.
    const Case cases[] = {
        {lpAbove, QPoint(150, 100 - h - 3)},
        {lpBelow, QPoint(150, 133)},
        {lpLeft, QPoint(150 - w - 3, 100 + (30 - h) / 2)},
        {lpRight, QPoint(273, 100 + (30 - h) / 2)},
    };
    for (const Case &c : cases) {
        spin->setQelLabelPosition(c.pos);
        EXPECT_EQ(cap->pos(), c.at) << "position " << int(c.pos);
    }
    QLabel *mark = nullptr;
    // The required mark is a separate "*" label on the form, so it is found among the form's
    // children.
    for (QLabel *l : form.findChildren<QLabel *>())
        if (l->text() == "*")
            mark = l;
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->pos(), QPoint(273, 100 + (30 - mark->height()) / 2));
    EXPECT_EQ(mark->palette().color(QPalette::WindowText), QColor(Qt::red));
    spin->setQelLabelSpacing(10);
    // The spacing replaces the 3 px gap: 150+120+10 = 280.
    EXPECT_EQ(mark->x(), 280);
}

TEST_F(EditBehaviour, MemoCaptionAlignsWithItsTop)
{
    Form form;
    auto *memo = new TkivMemo(&form);
    memo->setQelCaption("备注");
    memo->setQelLabelVisible(true);
    memo->setGeometry(100, 40, 200, 80);
    memo->show();
    memo->setQelLabelPosition(lpLeft);
    // A memo's left caption is aligned to the memo's top (y = 40) rather than centred on its 80 px
    // height.
    EXPECT_EQ(memo->QelEditLabel()->y(), 40);
    EXPECT_EQ(memo->height(), 80); // no height lock on the memo
}

TEST_F(EditBehaviour, LabelVisibilityAndEnabling)
{
    Form form;
    auto *date = new TkivDateTimeEdit(&form);
    date->setQelCaption("入院日期");
    date->setGeometry(150, 50, 100, 19);
    date->show();
    QLabel *cap = date->QelEditLabel();
    EXPECT_FALSE(cap->isVisible()); // QelLabelVisible is off by default
    date->setQelLabelVisible(true);
    EXPECT_TRUE(cap->isVisible());
    // The caption is a sibling on the form, so hiding and showing it follows the control's own
    // hide and show rather than Qt's parent visibility.
    EXPECT_EQ(cap->parentWidget(), &form);
    date->setQelNeeded(true);
    date->hide();
    EXPECT_FALSE(cap->isVisible());
    date->show();
    EXPECT_TRUE(cap->isVisible());
    date->setEnabled(false);
    // The caption stays enabled when its control is disabled, and the mark does too, as the
    // labelled edit shows below.
    EXPECT_TRUE(cap->isEnabled());
    date->setQelLabelVisible(false);
    EXPECT_FALSE(cap->isVisible());

    // The labelled edit: its own label above, the mark right of it after a width change.
    auto *led = new TkivLabeledEdit(&form);
    led->setQelCaption("姓名");
    led->setQelNeeded(true);
    led->setGeometry(20, 150, 100, 19);
    led->show();
    EXPECT_TRUE(led->EditLabel()->isVisible());
    EXPECT_EQ(led->EditLabel()->pos(), QPoint(20, 150 - led->EditLabel()->height() - 3));
    led->resize(160, 25);
    // resize keeps the new width of 160 but the height lock holds the height at 19.
    EXPECT_EQ(led->height(), 19); // height lock
    QLabel *mark = nullptr;
    for (QLabel *l : form.findChildren<QLabel *>())
        if (l->text() == "*" && l->y() > 140)
            mark = l;
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isVisible());
    // The mark is 3 px right of the widened edit: 20 + 160 + 3.
    EXPECT_EQ(mark->x(), 20 + 160 + 3);
    led->setEnabled(false);
    EXPECT_TRUE(led->EditLabel()->isEnabled());
    EXPECT_TRUE(mark->isEnabled());
}

// The form here is a plain widget that is filled before it is shown. Labels appear when the form
// shows, and only for controls that are themselves visible.
TEST_F(EditBehaviour, LabelsShowWithAFormBuiltBeforeShowing)
{
    QWidget form;
    auto *spin = new TkivSpinEdit(&form);
    spin->setQelNeeded(true);
    auto *hidden = new TkivSpinEdit(&form);
    hidden->hide();
    form.show();
    EXPECT_TRUE(spin->QelEditLabel()->isVisible());
    EXPECT_FALSE(hidden->QelEditLabel()->isVisible());
    int marks = 0, made = 0;
    for (QLabel *l : form.findChildren<QLabel *>()) {
        marks += l->text() == "*" && l->isVisible();
        made += l->text() == "*";
    }
    EXPECT_EQ(marks, 1);
    // The mark is created only when a control is first marked as needed, so the never-needed spin
    // makes none.
    EXPECT_EQ(made, 1) << "a control never marked as needed makes no mark";
    hidden->setQelNeeded(true);
    // The on/off toggle creates a mark and then hides it. Showing the control afterwards must not
    // bring the mark back.
    hidden->setQelNeeded(false);
    hidden->show();
    made = 0;
    for (QLabel *l : form.findChildren<QLabel *>())
        made += l->text() == "*" && l->isVisible();
    EXPECT_EQ(made, 1) << "a mark no longer needed stays hidden";
}

TEST_F(EditBehaviour, LabelsGoWithTheControl)
{
    Form form;
    auto *spin = new TkivSpinEdit(&form);
    spin->setQelNeeded(true);
    spin->show();
    // One caption and one mark. Deleting the control removes both from the form.
    EXPECT_EQ(form.findChildren<QLabel *>().size(), 2);
    delete spin;
    EXPECT_EQ(form.findChildren<QLabel *>().size(), 0);
}

// The seven controls are created in this order, and the form's focus chain follows that order.
class Navigation : public EditBehaviour
{
protected:
    // Members are initialised in declaration order, so the form must be declared before the
    // controls that take it as their parent.
    Form form;
    TkivEdit *edit = new TkivEdit(&form);
    TkivLabeledEdit *led = new TkivLabeledEdit(&form);
    TkivMemo *memo = new TkivMemo(&form);
    TkivSpinEdit *spin = new TkivSpinEdit(&form);
    TkivCheckBox *check = new TkivCheckBox(&form);
    TkivDateTimeEdit *date = new TkivDateTimeEdit(&form);
    TkivDateRange *range = new TkivDateRange(&form);

    void SetUp() override
    {
        EditBehaviour::SetUp();
        int y = 10;
        for (QWidget *w : order()) {
            w->setGeometry(100, y, 120, 19);
            w->show();
            y += 30;
        }
        // With returns off in the memo, Enter moves focus instead of inserting a line break.
        memo->setWantReturns(false);
    }
    std::vector<QWidget *> order() { return {edit, led, memo, spin, check, date, range}; }
};

TEST_F(Navigation, EnterWalksTheFormAndTypesNothing)
{
    focusOn(edit);
    const std::vector<QWidget *> chain = order();
    for (size_t i = 0; i < chain.size(); ++i) {
        ASSERT_EQ(focused(), chain[i]) << "step " << i;
        typeEnter();
        // The modulo wraps the last step from range back to edit.
        EXPECT_EQ(focused(), chain[(i + 1) % chain.size()]) << "after step " << i;
    }
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(led->text(), "");
    EXPECT_EQ(memo->Text(), "");
}

TEST_F(Navigation, ShiftEnterAndWantTabsStay)
{
    focusOn(led);
    typeEnter(Qt::ShiftModifier);
    EXPECT_EQ(focused(), led);
    focusOn(edit);
    typeEnter(Qt::ShiftModifier);
    EXPECT_EQ(focused(), edit);
    // A control that wants tabs also keeps focus on a plain Enter.
    edit->setQelWantTabs(true);
    typeEnter();
    EXPECT_EQ(focused(), edit);

    // Moving back is the form's own step.
    focusOn(spin);
    // The second argument steps backwards, so spin goes to memo.
    SelectNextDlgControl(spin, true);
    EXPECT_EQ(focused(), memo);
}

TEST_F(Navigation, NextCtrlMayCancel)
{
    int asked = 0;
    // The handler is asked before focus moves. Setting cancel on the first call keeps focus on
    // led, and the second call lets it go on to memo.
    led->OnQelNextCtrl = [&](QObject *sender, bool isNext, bool &cancel) {
        EXPECT_EQ(sender, led);
        EXPECT_TRUE(isNext);
        ++asked;
        cancel = asked == 1;
    };
    focusOn(led);
    typeEnter();
    EXPECT_EQ(focused(), led);
    typeEnter();
    EXPECT_EQ(focused(), memo);
    EXPECT_EQ(asked, 2);
}

TEST_F(Navigation, SkipsDisabledAndHiddenControls)
{
    led->setEnabled(false);
    memo->hide();
    focusOn(edit);
    // The disabled led and the hidden memo are skipped, so Enter goes from edit to spin.
    typeEnter();
    EXPECT_EQ(focused(), spin);

    // An editor without a form does nothing.
    TkivEdit alone;
    SelectNextDlgControl(&alone, false);
}

TEST_F(Navigation, TabEventsOnlyWhenTheControlWantsTabs)
{
    std::vector<std::pair<QObject *, bool>> tabs;
    auto record = [&](QObject *s, bool shift) { tabs.emplace_back(s, shift); };
    memo->OnQelTabKeyDown = record;
    spin->OnQelTabKeyDown = record;
    date->OnQelTabKeyDown = record;

    // Without QelWantTabs, Tab moves focus and raises no event.
    focusOn(memo);
    typeKey(Qt::Key_Tab);
    EXPECT_EQ(focused(), spin);
    EXPECT_TRUE(tabs.empty());

    memo->setQelWantTabs(true);
    spin->setQelWantTabs(true);
    date->setQelWantTabs(true);
    for (QWidget *w : {static_cast<QWidget *>(memo), static_cast<QWidget *>(spin),
                       static_cast<QWidget *>(date)}) {
        focusOn(w);
        // Each control raises a Tab event and then a Shift event. The entries are memo 0 and 1,
        // spin 2 and 3, date 4 and 5.
        typeKey(Qt::Key_Tab, Qt::NoModifier, "\t");
        typeKey(Qt::Key_Backtab, Qt::ShiftModifier, "\t");
        EXPECT_EQ(focused(), w);
    }
    ASSERT_EQ(tabs.size(), 6u);
    EXPECT_EQ(tabs[0], std::make_pair(static_cast<QObject *>(memo), false));
    EXPECT_EQ(tabs[1], std::make_pair(static_cast<QObject *>(memo), true));
    EXPECT_EQ(tabs[3].first, spin);
    EXPECT_EQ(tabs[5], std::make_pair(static_cast<QObject *>(date), true));
    // The wanted Tab is reported but not inserted into the memo.
    EXPECT_EQ(memo->Text(), "");

    // The date-time edit and memo do not want Tab while Ctrl is held.
    focusOn(date);
    // The count stays at 6 because Ctrl+Tab on the date edit raises no event.
    typeKey(Qt::Key_Tab, Qt::ControlModifier, "\t");
    EXPECT_EQ(tabs.size(), 6u);
}

// In card style each key (re)starts a 300 ms timer. When it fires, text shorter than the minimum
// length is cleared. The default minimum keeps five digits and clears three.
TEST_F(EditBehaviour, CardGuardClearsShortBursts)
{
    Form form;
    auto *edit = new TkivEdit(&form);
    edit->setEditStyle(esCard);
    edit->show();
    focusOn(edit);

    typeText("12345");
    EXPECT_TRUE(edit->CardTimer().Enabled());
    EXPECT_EQ(edit->CardTimer().Interval(), 300);
    // FireAll runs the pending timer now, and the timer is disabled afterwards.
    TimerControl::FireAll();
    EXPECT_FALSE(edit->CardTimer().Enabled());
    EXPECT_EQ(edit->text(), "12345");

    edit->clear();
    typeText("123");
    TimerControl::FireAll();
    EXPECT_EQ(edit->text(), "");

    // With a minimum of 3, "123" meets it and is kept.
    edit->setQelMinLength(3);
    typeText("123");
    TimerControl::FireAll();
    EXPECT_EQ(edit->text(), "123");
}

TEST_F(EditBehaviour, CardGuardCountsAnsiBytes)
{
    // The guard counts bytes in the ANSI code page. The expected values rely on CP936, where each
    // Chinese character takes two bytes.
    ASSERT_EQ(qel::ansi::codePage(), "CP936");
    Form form;
    auto *led = new TkivLabeledEdit(&form);
    led->setQelEditStyle(esCard);
    led->show();
    focusOn(led);

    // Three Chinese characters are six bytes: enough for the default five.
    led->setText("张三丰");
    // The key press restarts the guard even though the card style refuses the character. "张三丰" is
    // 6 bytes, at least 5, so it is kept.
    typeText("张"); // refused by the card style, but the key starts the guard
    EXPECT_EQ(led->text(), "张三丰");
    TimerControl::FireAll();
    EXPECT_EQ(led->text(), "张三丰");

    // "张三" is 4 bytes, under 5, so the timer clears it.
    led->setText("张三");
    typeText("李");
    TimerControl::FireAll();
    EXPECT_EQ(led->text(), "");
}

// The paste filter judges the whole clipboard text for the edit's style. Text that fails is not
// pasted at all rather than partly pasted.
TEST_F(EditBehaviour, PasteShortcutIsFilteredByStyle)
{
    Form form;
    auto *edit = new TkivEdit(&form);
    auto *led = new TkivLabeledEdit(&form);
    auto *memo = new TkivMemo(&form);
    edit->setEditStyle(esInteger);
    led->setQelEditStyle(esFloat);
    memo->setQelEditStyle(esCard);
    for (QWidget *w :
         {static_cast<QWidget *>(edit), static_cast<QWidget *>(led), static_cast<QWidget *>(memo)})
        w->show();
    QClipboard *clipboard = QGuiApplication::clipboard();

    clipboard->setText("12a");
    focusOn(edit);
    typeKey(Qt::Key_V, Qt::ControlModifier);
    // "12a" is refused as a whole, so not even "12" goes in.
    EXPECT_EQ(edit->text(), "");
    clipboard->setText("-12");
    typeKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "-12");

    focusOn(led);
    clipboard->setText("12-");
    typeKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(led->text(), "");
    clipboard->setText("-1.5");
    typeKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(led->text(), "-1.5");

    focusOn(memo);
    clipboard->setText("123");
    // Calling paste() directly on the memo also goes through the filter.
    memo->paste();
    EXPECT_EQ(memo->Text(), "");
}

TEST_F(EditBehaviour, TypingFilterOnEachEdit)
{
    Form form;
    auto *edit = new TkivEdit(&form);
    edit->setEditStyle(esFloat);
    edit->show();
    focusOn(edit);
    typeText(".1-.2.3");
    // ".1-.2.3" is filtered key by key: a dot at 0 is refused, the minus at 1 is refused, and the
    // second dot is refused, which leaves "1.23".
    EXPECT_EQ(edit->text(), "1.23");
    typeKey(Qt::Key_Home);
    typeText("-");
    // Home puts the caret at 0, where a minus is allowed.
    EXPECT_EQ(edit->text(), "-1.23");
    // Keys that are no characters still work.
    typeKey(Qt::Key_End);
    // Backspace carries "\b" as its text and passes the filter as an editing key.
    typeKey(Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(edit->text(), "-1.2");
}

} // namespace

namespace
{

void commit(QWidget *w, const QString &text)
{
    // The event carries only a commit string, which is what an input method sends when it finishes
    // a composition. sendEvent delivers it synchronously.
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

// Committed input-method text is filtered as a whole, like a paste: "12a" is refused entirely and
// "-12" is accepted. After switching to esDefault, a Chinese character is appended.
TEST_F(EditBehaviour, InputMethodTextIsTypedText)
{
    Form form;
    auto *edit = new TkivEdit(&form);
    auto *memo = new TkivMemo(&form);
    edit->setEditStyle(esInteger);
    memo->setQelEditStyle(esABSFloat);
    edit->show();
    memo->show();
    focusOn(edit);
    commit(edit, "12a");
    EXPECT_EQ(edit->text(), "");
    commit(edit, "-12");
    EXPECT_EQ(edit->text(), "-12");
    edit->setEditStyle(esDefault);
    commit(edit, "号");
    EXPECT_EQ(edit->text(), "-12号");

    focusOn(memo);
    // "1.5." is refused whole because of the second dot.
    commit(memo, "1.5.");
    EXPECT_EQ(memo->Text(), "");
    commit(memo, "1.5");
    EXPECT_EQ(memo->Text(), "1.5");

    // A card number typed through an input method is guarded too.
    edit->setEditStyle(esCard);
    edit->clear();
    // A commit also starts the card guard. "12" is under the minimum of 5, so it is cleared.
    commit(edit, "12");
    EXPECT_TRUE(edit->CardTimer().Enabled());
    TimerControl::FireAll();
    EXPECT_EQ(edit->text(), "");
}

} // namespace
