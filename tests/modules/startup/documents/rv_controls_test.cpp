// The embedded document controls driven offscreen as a user drives them.

#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/skin/skinned_controls.h"
#include "modules/startup/documents/widgets/picture_dialogs.h"
#include "modules/startup/documents/widgets/rv_controls.h"

#include <QBuffer>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Rows of a grab whose pixels are mostly dark over at least minRun contiguous pixels.
int darkRunIn(const QImage &image, int row)
{
    // Keeps the current run of dark pixels (lightness under 100) and the longest run seen, so the
    // result is the widest dark stretch on the row. A light pixel resets the run to 0. For a row
    // that is dark at x 3..20 and 30..34, the result is 18.
    int best = 0, run = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, row);
        run = c.lightness() < 100 ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

QImage grabTwice(QWidget &w)
{
    w.grab();  // an auto-sized control takes its size in the first paint
    return w.grab().toImage();
}

}  // namespace

TEST(RVCheckBox, MouseAndSpaceFlipOnceEachAndADisabledOneIgnoresAll)
{
    // A user can flip the box with a mouse press, with a Space key sent through DoKeyDown, or with
    // a space character sent through DoKeyPress. Each way is tried on a fresh box, once enabled
    // and once disabled.
    enum How { Mouse, KeyDown, KeyPress };
    struct Case {
        How how;
        bool enabled;
    } cases[] = {{Mouse, true}, {KeyDown, true}, {KeyPress, true},
                 {Mouse, false}, {KeyDown, false}, {KeyPress, false}};
    for (const Case &c : cases) {
        TkivRVCheckBox box;
        box.setEnabled(c.enabled);
        int clicks = 0;
        // Counts click notifications, so a second flip from one input would show as 2.
        box.OnQelRVClick = [&](QObject *) { ++clicks; };
        // DoKeyDown takes the key by reference. Below, an enabled box is expected to set it to 0,
        // and a disabled box to leave it as Space.
        int key = Qt::Key_Space;
        QChar ch = QLatin1Char(' ');
        switch (c.how) {
        case Mouse: QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(5, 5)); break;
        case KeyDown: box.DoKeyDown(key, Qt::NoModifier); break;
        case KeyPress: box.DoKeyPress(ch); break;
        }
        // Labels a failure by its case. For example, KeyDown (1) on a disabled box gives 10, and
        // KeyPress (2) on an enabled box gives 21.
        SCOPED_TRACE(int(c.how) * 10 + c.enabled);
        // A fresh box starts unchecked, so one flip reads "1" and no flip reads "0".
        EXPECT_EQ(box.QelValue(), c.enabled ? "1" : "0");
        EXPECT_EQ(clicks, c.enabled ? 1 : 0);
        if (c.how == KeyDown) {
            EXPECT_EQ(key, c.enabled ? 0 : int(Qt::Key_Space));
        }
    }
    // A modifier or another key leaves it alone.
    TkivRVCheckBox box;
    int key = Qt::Key_Space;
    box.DoKeyDown(key, Qt::ShiftModifier);
    key = Qt::Key_A;
    box.DoKeyDown(key, Qt::NoModifier);
    EXPECT_EQ(box.QelValue(), "0");
    // A box that was never resized keeps its 14 x 14 size.
    EXPECT_EQ(box.size(), QSize(14, 14));
    box.setObjectName(QStringLiteral("Cagree"));
    // The tag name is expected to be the object name without its first character, so "Cagree"
    // gives "agree".
    EXPECT_EQ(box.QelTagName(), "agree");
}

TEST(RVFomula, FractionsDrawTheirLineOrNoneAndGrowToFit)
{
    struct Case {
        const char *style;
        bool line;
    } cases[] = {{"分数", true}, {"分数无横线", false}};
    for (const Case &c : cases) {
        TkivRVFomula f;
        // The data is a list of Name=value entries split at '|'. Both cases use the same font size
        // and texts and differ only in style.
        f.SetData(QStringLiteral("Style=%1|FontSize=20|TopStr=120|BottomStr=80").arg(QString::fromUtf8(c.style)),
                  QLatin1Char('|'));
        const QImage image = grabTwice(f);
        SCOPED_TRACE(c.style);
        EXPECT_GT(f.height(), 40);  // two lines of 20 points
        // This is the middle row of the area inside a 2-pixel margin. A control 44 pixels high
        // gives 2 + 40 / 2 = 22.
        const int mid = 2 + (f.height() - 4) / 2;
        // A fraction line counts as a dark run of at least 15 pixels on the middle row. The style
        // without a line must show no such run.
        EXPECT_EQ(darkRunIn(image, mid) >= 15, c.line);
        // Both texts are drawn: dark pixels above and below the middle.
        int above = 0, below = 0;
        // A row counts as holding text when it has any dark pixel. Rows next to the middle and 3
        // rows at each edge are skipped. More than 3 such rows on each side means both numbers
        // were drawn.
        for (int y = 3; y < mid - 1; ++y)
            above += darkRunIn(image, y) > 0;
        for (int y = mid + 2; y < f.height() - 3; ++y)
            below += darkRunIn(image, y) > 0;
        EXPECT_GT(above, 3);
        EXPECT_GT(below, 3);
    }
}

TEST(RVFomula, AnUnknownStyleShowsOnlyItsBorder)
{
    TkivRVFomula f;
    // This style is not in the drawer registry, so nothing but the border is expected, even though
    // TopStr and BottomStr are given.
    f.SetData(QStringLiteral("Style=圆形|TopStr=120|BottomStr=80"), QLatin1Char('|'));
    const QImage image = grabTwice(f);
    // The control keeps its 80 x 40 default size instead of growing to fit the texts.
    EXPECT_EQ(f.size(), QSize(80, 40));
    // At mid height, the left edge carries the border colour RGB (0, 128, 128).
    EXPECT_EQ(image.pixelColor(0, 20), QColor(0, 128, 128));
    const QColor back = image.pixelColor(5, 5);
    // Every pixel inside a 2-pixel margin must match the background sampled at (5, 5). ASSERT
    // stops at the first pixel that differs, so one bad area gives one report, not thousands.
    for (int y = 2; y < 38; ++y)
        for (int x = 2; x < 78; ++x)
            ASSERT_EQ(image.pixelColor(x, y), back) << x << "," << y;
}

TEST(RVFomula, DataKeepsEmptyPartsAndFontEntriesApplyWhenValid)
{
    TkivRVFomula f;
    f.SetData(QStringLiteral("Style=分数||TopStr=1|FontColor=notacolour|FontSize=x"), QLatin1Char('|'));
    // FomulaData keeps all five parts, including the empty one. GetData below joins only the four
    // that are not empty.
    EXPECT_EQ(f.FomulaData().lines().size(), 5);
    EXPECT_EQ(f.FomulaData().lines().at(1), "");
    EXPECT_EQ(f.GetData(), "Style=分数|TopStr=1|FontColor=notacolour|FontSize=x");
    EXPECT_EQ(f.GetFomulaValue(QStringLiteral("TopStr")), "1");
    EXPECT_EQ(f.GetFomulaValue(QStringLiteral("LeftStr")), "");
    // An invalid colour leaves the colour black, and a size that is not a number gives 6 points.
    // The list overload below takes entries without a separator and applies the valid ones.
    EXPECT_EQ(f.fontColor(), QColor(Qt::black));
    EXPECT_EQ(f.font().pointSize(), 6);
    f.SetData(QStringList{QStringLiteral("FontColor=clRed"), QStringLiteral("FontSize=11")});
    EXPECT_EQ(f.fontColor(), QColor(Qt::red));
    EXPECT_EQ(f.font().pointSize(), 11);
    // The registry in its order, with the editor's descriptions.
    const QStringList list = f.GetDrawRVFomulaList();
    // The registry holds four styles. Each entry is the style name, "=", and then, split by '|',
    // the style's description and the text fields the editor asks for, with their IDs and
    // captions.
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list.at(0), "分数=style=分数 公式|ID=LeftStr,name=左侧内容：|ID=TopStr,name=上部内容："
                          "|ID=BottomStr,name=下部内容：|ID=RightStr,name=右侧内容：");
    EXPECT_TRUE(list.at(3).startsWith("┿形=style=┿形 公式|ID=TopLeftStr,name=左上内容："));
    EXPECT_TRUE(f.hasDrawer(QStringLiteral("╳形")));
    // A document's oversized text is cut.
    f.SetData(QStringLiteral("TopStr=") + QString(100000, QLatin1Char('x')), QLatin1Char('|'));
    EXPECT_LE(f.GetData().size(), QelFormulaTextLimit);
}

TEST(RVImage, ClearingEditingAndSizes)
{
    // A 6 x 4 red picture is saved as BMP into memory, so LoadImageData reads encoded bytes.
    QImage red(6, 4, QImage::Format_RGB888);
    red.fill(Qt::red);
    QByteArray bmp;
    {
        QBuffer b(&bmp);
        b.open(QIODevice::WriteOnly);
        red.save(&b, "BMP");
    }
    TkivRVImage image;
    // Before any picture is loaded, the control is 80 x 40.
    EXPECT_EQ(image.size(), QSize(80, 40));
    image.LoadImageData(bmp);
    EXPECT_TRUE(image.QelImageLoaded());
    QByteArray out;
    EXPECT_TRUE(image.SaveImageData(out));
    // The saved data begins with the BMP signature "BM".
    EXPECT_TRUE(out.startsWith("BM"));
    // "清除图片" from the pop-up menu.
    const QList<QAction *> actions = image.popupMenu()->actions();
    // The pop-up menu has four items, and the clearing item is the last one.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions.at(3)->text(), "清除图片");
    actions.at(3)->trigger();
    // With no picture, SaveImageData reports failure and empties the output instead of keeping the
    // earlier bytes.
    EXPECT_FALSE(image.SaveImageData(out));
    EXPECT_TRUE(out.isEmpty());
    // An edited picture of a control that had none shows at once.
    image.setQelBorder(false);
    image.setQelImageScale(1);
    image.ApplyEditedPicture(red);
    EXPECT_TRUE(image.QelImageLoaded());
    EXPECT_EQ(image.grab().toImage().pixelColor(40, 20), QColor(Qt::red));
    // Resized to nothing it comes back at its default size.
    image.show();
    // Resizing a shown control to zero width or height puts it back at 80 x 40. The check box, 14
    // x 14 by default, also goes to 80 x 40.
    image.resize(0, 0);
    EXPECT_EQ(image.size(), QSize(80, 40));
    TkivRVCheckBox box;
    box.show();
    box.resize(0, 5);
    EXPECT_EQ(box.size(), QSize(80, 40));
}

TEST(RVImage, SettingsDialogIsFilledAndTakenOnOk)
{
    TkivRVImage image;
    // The dialog shows the control's size as its width and height.
    image.resize(60, 30);
    image.setQelImageScale(2);
    image.setQelIgnoreColor(TColor(0x00ABCDEF));
    TfrmImageConfig dialog;
    image.FillImageConfig(dialog);
    EXPECT_EQ(dialog.sle_Width->text(), "60");
    EXPECT_EQ(dialog.sle_Height->text(), "30");
    EXPECT_EQ(dialog.scbb_Scale->currentIndex(), 2);
    // The ignore colour is shown as its value in eight hex digits.
    EXPECT_EQ(dialog.sle_IgnoreColor->text(), "00ABCDEF");
    EXPECT_TRUE(dialog.scb_Border->isChecked());
    int changes = 0;
    image.OnQelPictureChanged = [&](QObject *) { ++changes; };
    dialog.sle_Width->setText(QStringLiteral("x"));  // not a number: kept
    dialog.sle_Height->setText(QStringLiteral("45"));
    dialog.scbb_Scale->setCurrentIndex(4);
    dialog.scb_Border->setChecked(false);
    // The hex text is read as a number, so "000000FF" gives TColor(0xFF).
    dialog.sle_IgnoreColor->setText(QStringLiteral("000000FF"));
    image.ApplyImageConfig(dialog);
    EXPECT_EQ(image.size(), QSize(60, 45));
    EXPECT_EQ(image.QelImageScale(), 4);
    EXPECT_FALSE(image.QelBorder());
    EXPECT_EQ(image.QelIgnoreColor(), TColor(0xFF));
    // Four settings change, but applying them raises only one picture-changed notification.
    EXPECT_EQ(changes, 1);
}
