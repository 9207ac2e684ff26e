#include "controls/grids/edits/plain_edits.h"
#include "controls/skin/crm_controls.h"
#include "controls/skin/navigate.h"
#include "controls/skin/panel.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/status_bar.h"
#include "core/text/md5_digest.h"
#include "framework/dm.h"
#include "framework/form_style.h"
#include "framework/qel_form.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace
{

QColor windowColor(const QWidget *w) { return w->palette().color(QPalette::Window); }

QColor rgb(TColor c) { return ToQColor(ColorToRGB(c)); }

} // namespace

TEST(FormStyle, BackgroundRecoloursOpenFormsFramesAndSkinnedControls)
{
    TkivSkinData skin;
    TkivFormStyle style;
    style.setQelSkinData(&skin);

    QWidget topLevel;
    auto *panel = new TkivPanel(&topLevel);
    auto *frame = new TFrame(&topLevel);
    auto *framePanel = new TkivPanel(frame);
    auto *bar = new TkivStatusBar(&topLevel);
    // A module form hosted inside a window (a tab) is no window itself, yet is a form.
    QWidget host;
    auto *tabForm = new TQelForm(&host);
    auto *tabPanel = new TkivPanel(tabForm);

    const TColor back = 0x00CCEEDD; // blue-green-red
    style.setQelBackGroundColor(back);

    EXPECT_EQ(skin.FaceColor(), back);
    EXPECT_EQ(windowColor(&topLevel), rgb(back));
    EXPECT_EQ(windowColor(tabForm), rgb(back));
    EXPECT_EQ(windowColor(frame), rgb(back));
    for (TkivPanel *p : {panel, framePanel, tabPanel})
        EXPECT_EQ(p->Color(), back);
    EXPECT_EQ(bar->Color(), back);
    EXPECT_EQ(bar->QelSkinData(), &skin);

    // Between BeginUpdate and EndUpdate nothing is styled; EndUpdate styles once.
    style.BeginUpdate();
    style.setQelBackGroundColor(0x00112233);
    EXPECT_EQ(panel->Color(), back);
    style.EndUpdate();
    EXPECT_EQ(panel->Color(), 0x00112233);
    EXPECT_EQ(framePanel->Color(), 0x00112233);
}

TEST(FormStyle, MenusAreMeasuredByTheFormsScaleAndOwnHandlersStay)
{
    TkivFormStyle style;
    QWidget form;
    auto *menu = new QMenu(&form);
    QAction *save = menu->addAction("保存");
    save->setShortcut(QKeySequence("Ctrl+S"));
    QAction *line = menu->addSeparator();
    QAction *own = menu->addAction("自绘");
    bool ownDrawn = false;
    SetMenuItemDrawHandler(own, [&](QAction *, QPainter &, const QRect &, bool) { ownDrawn = true; });

    style.setDrawMenu(&form);
    EXPECT_TRUE(HasMenuItemDrawHandler(save));
    EXPECT_TRUE(HasMenuItemMeasureHandler(own));

    const QSize plain = style.MeasureMenuItem(save);
    EXPECT_EQ(plain.height(), 24);
    EXPECT_EQ(style.MeasureMenuItem(line).height(), 12);

    int scale = 100;
    style.OnQelItemSize = [&](QObject *, QWidget *f, int &s) {
        EXPECT_EQ(f, &form);
        s = scale;
    };
    EXPECT_EQ(style.MeasureMenuItem(save), plain) << "100 changes nothing";
    scale = 125;
    form.setFont(menu->font());
    const QSize big = style.MeasureMenuItem(save);
    EXPECT_EQ(big.height(), 30);
    EXPECT_EQ(style.MeasureMenuItem(line).height(), 15);
    // Text part and band scale; the shortcut column is added unscaled.
    const int shortcutPart = QFontMetrics(menu->font()).horizontalAdvance(save->shortcut().toString(QKeySequence::NativeText)) + 10;
    const int text = plain.width() - shortcutPart - 24;
    EXPECT_EQ(big.width(), int(std::lround(text * 1.25)) + 30 + shortcutPart);

    // The item with its own handler keeps it when the menu is drawn.
    menu->grab();
    EXPECT_TRUE(ownDrawn);
}

TEST(FormStyle, SelectedMenuItemIsFramedAndFilled)
{
    TkivFormStyle style;
    style.setQelSelectedColor(0x00FF0000); // blue
    QWidget form;
    auto *menu = new QMenu(&form);
    QAction *item = menu->addAction("打开");
    style.setDrawMenu(&form);
    QImage img(120, 24, QImage::Format_ARGB32);
    QPainter p(&img);
    style.DrawMenuItem(item, p, img.rect(), true);
    p.end();
    EXPECT_EQ(img.pixelColor(2, 12), QColor(Qt::black)) << "frame 2 px in";
    EXPECT_EQ(img.pixelColor(110, 4), QColor(Qt::blue)) << "selection fill";
    EXPECT_EQ(img.pixelColor(0, 12), QColor(Qt::white)) << "the band starts with the gradient start";
}

TEST(FormStyle, FromValueListsEntryControlsByNameAndParent)
{
    TkivFormStyle style;
    QWidget form;
    auto *chk = new TkivCheckBox(&form);
    chk->setObjectName("chkA");
    chk->setChecked(true);
    auto *label = new QLabel("病人", &form);
    label->setObjectName("lblA");
    TStringList lines;
    style.GetFromValue(&form, lines, nullptr, "");
    EXPECT_EQ(lines.Text().trimmed(), "chkA_=1");

    auto *panel = new TkivPanel(&form);
    panel->setObjectName("pnl");
    auto *inner = new QWidget(panel);
    auto *edtIn = new QLineEdit("张三", inner);
    edtIn->setObjectName("edtIn");
    auto *frame = new TFrame(&form);
    frame->setObjectName("frBase");
    auto *edtName = new QLineEdit("李四", frame);
    edtName->setObjectName("edtName");

    TStringList all;
    style.GetFromValue(&form, all, nullptr, "");
    EXPECT_GE(all.IndexOf("frBase_edtName_=李四"), 0) << all.Text().toStdString();
    EXPECT_GE(all.IndexOf("edtIn_=张三"), 0);

    TStringList inside;
    style.GetFromValue(&form, inside, panel, "");
    EXPECT_EQ(inside.Text().trimmed(), "edtIn_=张三");
}

TEST(FormStyle, ValueDigestIgnoresCreationOrderAndFollowsValues)
{
    TkivFormStyle style;
    QWidget a, b;
    auto make = [](QWidget *form, const QString &name, const QString &text) {
        auto *e = new QLineEdit(text, form);
        e->setObjectName(name);
        return e;
    };
    make(&a, "edt1", "x");
    make(&a, "edt2", "y");
    make(&b, "edt2", "y");
    QLineEdit *b1 = make(&b, "edt1", "x");
    const QString digest = style.GetMD5ByFromValue(&a, nullptr);
    EXPECT_EQ(digest, style.GetMD5ByFromValue(&b, nullptr));
    EXPECT_EQ(digest, GetStringMD5("edt1_=x\r\nedt2_=y\r\n"));
    b1->setText("z");
    EXPECT_NE(digest, style.GetMD5ByFromValue(&b, nullptr));

    QWidget empty;
    EXPECT_EQ(style.GetMD5ByFromValue(&empty, nullptr), GetStringMD5(""));
}

TEST(FormStyle, HintTitlesToolButtonsWithTheirShortcutAndSitsOnTheButton)
{
    TimerControl::SetManual(true);
    TkivFormStyle style;
    QWidget form;
    form.setGeometry(100, 300, 300, 200);
    auto *button = new QToolButton(&form);
    auto *action = new QAction("保存", &form);
    action->setShortcut(QKeySequence("Ctrl+S"));
    button->setDefaultAction(action);
    button->setGeometry(40, 60, 32, 32);
    button->setToolTip("保存|保存当前单据");
    auto *plain = new QToolButton(&form);
    plain->setDefaultAction(new QAction("刷新", &form));
    plain->setToolTip("刷新");
    plain->setGeometry(80, 60, 32, 32);
    form.show();

    TkivHint *hint = style.QelkivHint();
    hint->ShowHint(button, button->mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(hint->Title, "保存 (Ctrl+S)");
    EXPECT_EQ(hint->Description, "保存当前单据");
    ASSERT_TRUE(hint->isVisible());
    ASSERT_TRUE(hint->PopAbove);
    const QPoint topMid = button->mapToGlobal(QPoint(button->width() / 2, 0));
    EXPECT_EQ(hint->geometry().topLeft() + hint->StemTip(), QPoint(topMid.x(), topMid.y() - 1));
    EXPECT_EQ(hint->geometry().bottom() + 1, topMid.y());

    hint->ShowHint(plain, plain->mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(hint->Title, "刷新");

    // No room above: below the button, the stem on its bottom edge.
    const QRect screen = form.screen()->availableGeometry();
    form.move(screen.left() + 10, screen.top());
    button->move(40, 0);
    hint->ShowHint(button, button->mapToGlobal(QPoint(5, 5)));
    EXPECT_FALSE(hint->PopAbove);
    EXPECT_EQ(hint->geometry().top(), button->mapToGlobal(QPoint(0, button->height())).y());

    // The owner may move the point.
    style.setOnQelShowHint([](QWidget *, TkivHint *, QPoint &pt) { pt = QPoint(500, 500); });
    hint->ShowHint(button, QPoint());
    EXPECT_EQ(hint->geometry().topLeft() + hint->StemTip(), QPoint(500, 500)) << "below: the stem tip is on the point";

    // It hides by itself after the hold time.
    ASSERT_EQ(hint->HideAfter(), 3000);
    TimerControl::FireAll();
    EXPECT_FALSE(hint->isVisible());
    TimerControl::SetManual(false);
}

TEST(FormStyle, HintSizeFollowsItsTexts)
{
    TkivHint hint;
    hint.Style = TkivHint::bhsBalloon;
    hint.Title = "标题";
    hint.SetHintSize(nullptr);
    const QSize titleOnly = hint.size();
    QFont bold = hint.font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const QRect t = fm.boundingRect(QRect(0, 0, 4096, 4096), Qt::AlignLeft | Qt::AlignTop, "标题");
    EXPECT_EQ(titleOnly, QSize(t.width() + 8 + 4, t.height() + 4 + 4 + 10));

    hint.Style = TkivHint::bhsStandard;
    hint.SetHintSize(nullptr);
    EXPECT_EQ(hint.height(), titleOnly.height() - 10) << "no stem strip";

    // The body is drawn inside the window; its outline colour is the hint's.
    hint.Style = TkivHint::bhsBalloon;
    hint.Description = "一段较长的说明文字";
    hint.SetHintSize(nullptr);
    const QImage img = hint.Render();
    EXPECT_EQ(img.pixelColor(img.width() / 2, 0), QColor(118, 118, 118));
    EXPECT_EQ(img.pixelColor(img.width() - 1, img.height() - 1).alpha(), 0) << "outside the stem";
}

TEST(FormStyle, NavigationBarsTakeThePackAndFollowTheDefaultFont)
{
    TkivSkinData skin;
    skin.setFaceColor(0x00C0D0E0);
    TkivFormStyle style;
    QWidget mainForm;
    auto *bar = new TkivNavigate(&mainForm);
    auto *flags = new TCrmFlagPanel(&mainForm);
    auto *box = new TCrmFolderBox(&mainForm);
    QFont module = bar->QelModuleFont();
    module.setPointSize(9);
    QFont active = module;
    active.setPointSize(11);
    QFont selected = module;
    selected.setPointSize(12);
    bar->setQelModuleFont(module);
    bar->setQelActiveFont(active);
    bar->setQelSelectedFont(selected);
    SetApplicationMainForm(&mainForm);
    style.setQelSkinData(&skin);
    EXPECT_EQ(bar->QelSkinData(), &skin);
    EXPECT_EQ(flags->QelSkinData(), &skin);
    EXPECT_EQ(box->QelSkinData(), &skin);
    EXPECT_EQ(bar->Color(), skin.FaceColor());

    QFont font = style.QelDefaultFont();
    font.setPointSize(14);
    style.setQelDefaultFont(font);
    EXPECT_EQ(bar->QelModuleFont().pointSize(), 9) << "only with QelChangeNavigate";
    style.QelChangeNavigate = true;
    font.setPointSize(15);
    style.setQelDefaultFont(font);
    EXPECT_EQ(bar->QelModuleFont().pointSize(), 15);
    EXPECT_EQ(bar->QelActiveFont().pointSize(), 17) << "keeps its step of 2";
    EXPECT_EQ(bar->QelSelectedFont().pointSize(), 18);
    SetApplicationMainForm(nullptr);
}
