// The picture dialogs offscreen: the settings dialog filled and read back, the paint window's
// menu items on the editing control (every filter on the selection with one undo step) and the
// preview's zoom, checked by pixel probes where drawing is the point.

#include "charts/bitmap_filters.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/skinned_controls.h"
#include "controls/skin/status_bar.h"
#include "modules/startup/documents/widgets/image_edit.h"
#include "modules/startup/documents/widgets/picture_dialogs.h"
#include "platform/vcl/safe_path.h"
#include "tests/support/when_shown.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <random>

namespace
{

// A picture whose every pixel differs from its neighbours, so that every filter changes it.
QImage noisyPicture(QSize size)
{
    // The fixed seed gives the same picture on every run. The mask keeps the 24 RGB bits of each
    // random number.
    QImage picture(size, QImage::Format_RGB888);
    std::mt19937 random(7);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, random() & 0xFFFFFF);
    return picture;
}

QImage halves(QSize size, QColor left, QColor right)
{
    // The left part is width / 2 columns, so an odd width leaves the extra column on the right:
    // 101 gives 50 left and 51 right.
    QImage picture(size, QImage::Format_RGB888);
    picture.fill(right);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            picture.setPixelColor(x, y, left);
    return picture;
}

void trigger(TfrmRVImageEdit &dialog, const QString &caption)
{
    // Actions are looked up by caption. ASSERT_NE in a void helper returns only from the helper,
    // so a missing caption fails the test while the caller goes on.
    QAction *a = dialog.Action(caption);
    ASSERT_NE(a, nullptr) << caption.toStdString();
    a->trigger();
}

} // namespace

// ---- settings ----

TEST(ImageConfig, ColourTextPaintsTheEdit)
{
    struct Case {
        const char *text;
        TColor colour;
        QColor painted;
    };
    // Text that is not a number gives clWhite.
    const Case cases[] = {
        {"00FF0000", clBlue, QColor(0, 0, 255)},  // red is the low byte
        {"000000FF", clRed, QColor(255, 0, 0)},
        {"blue", clWhite, QColor(255, 255, 255)}, // no number
    };
    TfrmImageConfig dialog;
    dialog.show();
    for (const Case &c : cases) {
        // The edit is cleared and the text typed key by key, as a user would type it.
        dialog.sle_IgnoreColor->clear();
        QTest::keyClicks(dialog.sle_IgnoreColor, c.text);
        EXPECT_EQ(dialog.IgnoreColor(), c.colour) << c.text;
        const QImage grab = dialog.sle_IgnoreColor->grab().toImage();
        // A probe 6 pixels in from the right edge, at mid height, must show the colour itself.
        // That is, the edit's background is painted in the colour its text names.
        EXPECT_EQ(grab.pixelColor(grab.width() - 6, grab.height() / 2), c.painted) << c.text;
    }
}

TEST(ImageConfig, FilledAndReadBack)
{
    TfrmImageConfig dialog;
    dialog.sle_File->setText(QStringLiteral("/pictures/ward/plan.png"));
    dialog.sle_Width->setText(QStringLiteral("120"));
    dialog.sle_Height->setText(QStringLiteral("90"));
    dialog.scbb_Scale->setCurrentIndex(2);
    dialog.scb_Border->setChecked(true);
    dialog.sle_IgnoreColor->setText(QStringLiteral("00FFFFFF"));
    QStringList asked;
    // Records what the file chooser is asked: the current file's folder, the file itself and the
    // filter. The path it returns replaces the file text.
    dialog.OnChooseFile = [&](const QString &dir, const QString &current, const QString &filter) {
        asked << dir << current << filter;
        return QStringLiteral("/pictures/ward/bed.jpg");
    };
    // The colour chooser is handed the current colour, white from 00FFFFFF, and answers red.
    // Returning true means the choice was made.
    dialog.OnChooseColor = [](TColor &c) {
        EXPECT_EQ(c, clWhite);
        c = clRed;
        return true;
    };
    dialog.show();
    QTest::mouseClick(dialog.kivSpeedButton1, Qt::LeftButton);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("/pictures/ward"),
                                  QStringLiteral("/pictures/ward/plan.png"),
                                  QStringLiteral("图片文件(png/jpg/gif/bmp)|*.png;*.jpg;*.gif;*.bmp")}));
    // Double-clicking the colour edit opens the chooser, and the new colour is written back as
    // 000000FF.
    QTest::mouseDClick(dialog.sle_IgnoreColor, Qt::LeftButton);
    // Checking auto size disables the width and height edits.
    QTest::mouseClick(dialog.scb_AutoSize, Qt::LeftButton);
    EXPECT_FALSE(dialog.sle_Width->isEnabled());
    EXPECT_FALSE(dialog.sle_Height->isEnabled());
    // This button accepts the dialog.
    QTest::mouseClick(dialog.kivBitBtn2, Qt::LeftButton);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.sle_File->text(), QStringLiteral("/pictures/ward/bed.jpg"));
    // The width text is kept even though auto size disabled its edit.
    EXPECT_EQ(dialog.sle_Width->text(), QStringLiteral("120"));
    EXPECT_EQ(dialog.scbb_Scale->currentText(), QStringLiteral("居中"));
    EXPECT_TRUE(dialog.scb_AutoSize->isChecked());
    EXPECT_TRUE(dialog.scb_Border->isChecked());
    EXPECT_EQ(dialog.sle_IgnoreColor->text(), QStringLiteral("000000FF"));
    EXPECT_EQ(dialog.IgnoreColor(), clRed);
    // Unchecking auto size enables the edits again.
    QTest::mouseClick(dialog.scb_AutoSize, Qt::LeftButton);
    EXPECT_TRUE(dialog.sle_Width->isEnabled());
}

// ---- the paint window ----

TEST(RVImageEdit, UndoFollowsTheFirstFilter)
{
    TfrmRVImageEdit dialog;
    dialog.show();
    QAction *undo = dialog.Action(QStringLiteral("撤销"));
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->isEnabled()) << "the blank canvas's snapshot is dropped at showing";
    const QSize canvas = dialog.simg->QelBackBmp().size();
    // The blank canvas is sized to the scroll box's viewport.
    EXPECT_EQ(canvas, dialog.ssb->viewport()->size());
    EXPECT_EQ(dialog.simg->QelBackBmp().pixelColor(10, 10), QColor(Qt::white));
    // Inverting turns white to black and leaves one undo step.
    trigger(dialog, QStringLiteral("反色"));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(dialog.simg->QelBackBmp().pixelColor(10, 10), QColor(Qt::black));
    // The Ctrl+Z shortcut reaches the dialog only when it is the active window.
    QApplication::setActiveWindow(&dialog);
    QTest::keyClick(&dialog, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dialog.simg->QelBackBmp().pixelColor(10, 10), QColor(Qt::white));
    EXPECT_FALSE(undo->isEnabled());
    // F10 accepts the dialog and hides it.
    QTest::keyClick(&dialog, Qt::Key_F10);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(RVImageEdit, EveryFilterRunsOnTheSelectionWithOneUndoStep)
{
    const QStringList captions = {
        QStringLiteral("旋转90度"), QStringLiteral("任意角度旋转"), QStringLiteral("彩色浮雕"),
        QStringLiteral("灰度浮雕"), QStringLiteral("扩散"),         QStringLiteral("通道"),
        QStringLiteral("锐化"),     QStringLiteral("平滑"),         QStringLiteral("灰度线性"),
        QStringLiteral("灰度非线性"), QStringLiteral("灰度拉伸"),   QStringLiteral("伪色彩增强"),
        QStringLiteral("中值滤波"), QStringLiteral("反色"),         QStringLiteral("着色"),
        QStringLiteral("颜色填充")};
    const QImage original = noisyPicture({100, 80});
    // Dragging from (20, 10) to (60, 40) selects 40 x 30 starting at (20, 10), that is, x 20..59
    // and y 10..39.
    const QRect selected(20, 10, 40, 30);
    for (const QString &caption : captions) {
        TfrmRVImageEdit dialog;
        // Every value asked for, such as an angle, is answered with "30".
        dialog.OnInputQuery = [](const QString &, const QString &, QString &value) {
            value = QStringLiteral("30");
            return true;
        };
        TkivImageEdit *edit = dialog.simg;
        ASSERT_TRUE(edit->LoadImage(original));
        dialog.show();
        QTest::mousePress(edit, Qt::LeftButton, {}, selected.topLeft());
        QTest::mouseMove(edit, selected.center());
        QTest::mouseRelease(edit, Qt::LeftButton, {}, selected.topLeft() + QPoint(40, 30));
        ASSERT_EQ(edit->SelectRegion().boundingRect().toRect(), selected);
        trigger(dialog, caption);

        // Counts changed pixels inside and outside the selection. Any change outside fails, and at
        // least one change inside is needed.
        int inside = 0, outside = 0;
        const QImage &result = edit->QelBackBmp();
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x)
                if (result.pixel(x, y) != original.pixel(x, y))
                    ++(selected.contains(x, y) ? inside : outside);
        const std::string name = caption.toStdString();
        EXPECT_GT(inside, 0) << name;
        EXPECT_EQ(outside, 0) << name;
        // Each filter takes exactly one snapshot, and undo restores the original picture exactly.
        EXPECT_EQ(edit->QelUndoList().QelStreamCount(), 1) << name;
        trigger(dialog, QStringLiteral("撤销"));
        EXPECT_EQ(edit->QelBackBmp(), original) << name;
    }
}

TEST(RVImageEdit, RotationAngleFromTheInputBox)
{
    struct Case {
        const char *answer;
        bool ok;
        const char *sameAs; // the menu item giving the same picture; empty: unchanged
    };
    // Each case gives the answer text, the OK flag and the menu item that gives the same picture.
    // "abc" is accepted like 90, and cancelling leaves the picture as it was.
    const Case cases[] = {{"abc", true, "旋转90度"}, {"90", true, "旋转90度"}, {"", false, ""}};
    const QImage original = noisyPicture({40, 20});
    for (const Case &c : cases) {
        TfrmRVImageEdit dialog;
        QStringList asked;
        dialog.OnInputQuery = [&](const QString &title, const QString &prompt, QString &value) {
            // Records the title, the prompt and the default value "90" that is offered.
            asked << title << prompt << value;
            value = QString::fromUtf8(c.answer);
            return c.ok;
        };
        dialog.simg->LoadImage(original);
        trigger(dialog, QStringLiteral("任意角度旋转"));
        EXPECT_EQ(asked, (QStringList{QStringLiteral("图片旋转"),
                                      QStringLiteral("请输入顺时针旋转角度："),
                                      QStringLiteral("90")}));
        // A reference dialog applies the named item to the same picture. ASSERT_NE makes sure the
        // 40 x 20 noisy picture really changes.
        QImage expected = original;
        if (*c.sameAs) {
            TfrmRVImageEdit reference;
            reference.simg->LoadImage(original);
            trigger(reference, QString::fromUtf8(c.sameAs));
            expected = reference.simg->QelBackBmp();
            ASSERT_NE(expected, original);
        }
        EXPECT_EQ(dialog.simg->QelBackBmp(), expected) << c.answer;
    }
}

TEST(RVImageEdit, OpenLoadsAReadablePictureOnly)
{
    QTemporaryDir dir;
    const QImage picture = halves({30, 20}, Qt::red, Qt::blue);
    const QString good = dir.filePath(QStringLiteral("good.png"));
    const QString bad = dir.filePath(QStringLiteral("bad.png"));
    ASSERT_TRUE(picture.save(good));
    QFile broken(bad);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // A file named .png whose contents cannot be decoded as a picture.
    broken.write("\x89PNG but not really");
    broken.close();
    TfrmRVImageEdit dialog;
    const QSize blank = dialog.simg->QelBackBmp().size();
    // Neither the undecodable file nor the missing one changes the blank canvas's size.
    for (const QString &file : {bad, dir.filePath(QStringLiteral("missing.png"))}) {
        dialog.OnOpenPicture = [file] { return file; };
        trigger(dialog, QStringLiteral("打开"));
        EXPECT_EQ(dialog.simg->QelBackBmp().size(), blank) << file.toStdString();
    }
    dialog.OnOpenPicture = [good] { return good; };
    trigger(dialog, QStringLiteral("打开"));
    // The readable file is loaded exactly, and the control takes its 30 x 20 size.
    EXPECT_EQ(dialog.simg->QelBackBmp(), picture);
    EXPECT_EQ(dialog.simg->size(), QSize(30, 20));
}

TEST(RVImageEdit, ZoomHalvesAndDoublesTheCanvas)
{
    TfrmRVImageEdit dialog;
    // The picture is odd-sized, so halving drops a column and a row.
    dialog.simg->LoadImage(halves({101, 51}, Qt::red, Qt::blue));
    trigger(dialog, QStringLiteral("缩小"));
    // Halving uses integer division: 101 / 2 = 50 and 51 / 2 = 25. Doubling then gives 100 x 50,
    // not the original size.
    EXPECT_EQ(dialog.simg->QelBackBmp().size(), QSize(50, 25));
    EXPECT_EQ(dialog.simg->size(), QSize(50, 25));
    trigger(dialog, QStringLiteral("放大"));
    EXPECT_EQ(dialog.simg->QelBackBmp().size(), QSize(100, 50));
    // After both zooms, the halves are still red on the left and blue on the right.
    EXPECT_EQ(dialog.simg->QelBackBmp().pixelColor(10, 25), QColor(Qt::red));
    EXPECT_EQ(dialog.simg->QelBackBmp().pixelColor(90, 25), QColor(Qt::blue));
    // Two undos bring back the exact 101 x 51 picture from the snapshots.
    trigger(dialog, QStringLiteral("撤销"));
    trigger(dialog, QStringLiteral("撤销"));
    EXPECT_EQ(dialog.simg->QelBackBmp(), halves({101, 51}, Qt::red, Qt::blue)) << "odd rows";
}

TEST(RVImageEdit, ApplyReturnsOkWithTheAppliedPicture)
{
    TfrmRVImageEdit dialog;
    dialog.simg->LoadImage(halves({60, 40}, Qt::white, Qt::white));
    QGuiApplication::clipboard()->setImage(halves({20, 10}, Qt::red, Qt::red));
    QStringList panels;
    // The callback drives the dialog after exec below has shown it.
    qeltest::WhenShown<TfrmRVImageEdit> act([&](TfrmRVImageEdit *shown) {
        TkivImageEdit *edit = shown->simg;
        QTest::mousePress(edit, Qt::LeftButton, {}, {30, 20});
        QTest::mouseMove(edit, {31, 22});
        QTest::mouseRelease(edit, Qt::LeftButton, {}, {31, 22});
        // The status bar panels record the press and move positions in picture coordinates.
        panels << shown->StatusBar1->Panel(0).Text << shown->StatusBar1->Panel(1).Text;
        trigger(*shown, QStringLiteral("粘贴")); // floats over the picture until applied
        // The floating paste is not yet in the picture.
        EXPECT_EQ(edit->QelBackBmp().pixelColor(5, 5), QColor(Qt::white));
        trigger(*shown, QStringLiteral("应用"));
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(panels, (QStringList{QStringLiteral("Down(X:30:20)"),
                                   QStringLiteral("Move(X:31:22)")}));
    // After applying and OK, the pasted 20 x 10 red piece is at the top left of the picture. (30,
    // 20) lies outside the piece and stays white.
    EXPECT_EQ(dialog.simg->QelBackBmp().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(dialog.simg->QelBackBmp().pixelColor(30, 20), QColor(Qt::white));

    TfrmRVImageEdit cancelled;
    // Rejecting from inside the modal loop makes exec return Rejected.
    qeltest::WhenShown<TfrmRVImageEdit> close([](TfrmRVImageEdit *shown) { shown->reject(); });
    EXPECT_EQ(cancelled.exec(), QDialog::Rejected);
}

// ---- the preview ----

class ShowImageTest : public ::testing::Test
{
protected:
    // Saves a picture under the program folder; answers its relative name.
    QString picture(const QString &name, const QImage &image)
    {
        // Saves into the temporary folder inside the program folder and returns the name relative
        // to the program folder, which is the form that setpicFileName takes.
        EXPECT_TRUE(image.save(m_dir.filePath(name)));
        return QDir(qel::path::ProgramDir()).relativeFilePath(m_dir.filePath(name));
    }
    // A temporary folder inside the program folder, removed again when the fixture is destroyed.
    QTemporaryDir m_dir{qel::path::ProgramDir() + QStringLiteral("/preview-XXXXXX")};
};

TEST_F(ShowImageTest, ZoomOutStopsAtTenPercent)
{
    auto *form = new TfShowImage;
    // The guard becomes null if the form deletes itself, and deleting null does nothing.
    QPointer<TfShowImage> guard(form);
    form->setpicFileName(picture(QStringLiteral("wide.png"), halves({400, 200}, Qt::red, Qt::blue)));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("图片预览-100%"));
    EXPECT_EQ(form->imgPic->size(), QSize(400, 200));
    // One step divides the size by 1.2 and rounds: 400 / 1.2 = 333.3 gives 333, and 200 / 1.2 =
    // 166.7 gives 167.
    form->act_ZoomOut->trigger();
    EXPECT_EQ(form->imgPic->size(), QSize(333, 167));
    for (int i = 1; i < 11; ++i)
        form->act_ZoomOut->trigger();
    // After 11 steps the zoom is 1 / 1.2^11 ≈ 0.135, shown as 13%.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("图片预览-13%"));
    for (int i = 0; i < 5; ++i)
        form->act_ZoomOut->trigger();
    // Five more steps stop at 10%.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("图片预览-10%"));
    EXPECT_DOUBLE_EQ(form->AZoom(), 0.1);
    form->act_Orig->trigger();
    EXPECT_EQ(form->imgPic->size(), QSize(400, 200));
    // The requested width of 300 is taken, but the height follows the picture, 200 plus 25,
    // instead of 1000.
    form->SetPreviewWH(300, 1000);
    EXPECT_EQ(form->size(), QSize(300, 200 + 25));
    delete guard.data();
}

TEST_F(ShowImageTest, ZoomStretchesThePicture)
{
    TfShowImage *form = new TfShowImage;
    form->setpicFileName(picture(QStringLiteral("halves.png"), halves({40, 20}, Qt::red, Qt::blue)));
    QImage grab = form->imgPic->grab().toImage();
    EXPECT_EQ(grab.pixelColor(19, 10), QColor(Qt::red));
    form->act_ZoomIn->trigger();
    // Two steps give 1.2 × 1.2 = 1.44, so 40 × 1.44 = 57.6 rounds to 58 and 20 × 1.44 = 28.8
    // rounds to 29.
    form->act_ZoomIn->trigger(); // 144 %
    EXPECT_EQ(form->windowTitle(), QStringLiteral("图片预览-144%"));
    EXPECT_EQ(form->imgPic->size(), QSize(58, 29));
    grab = form->imgPic->grab().toImage();
    // The red/blue boundary moves from x = 20 to 28.8. Pixel 27 is red, 31 is blue, and the
    // bottom-right corner is blue.
    EXPECT_EQ(grab.pixelColor(27, 14), QColor(Qt::red));
    EXPECT_EQ(grab.pixelColor(31, 14), QColor(Qt::blue));
    EXPECT_EQ(grab.pixelColor(57, 28), QColor(Qt::blue));
    delete form;
}

TEST_F(ShowImageTest, NarrowPictureKeepsItsSize)
{
    TfShowImage form;
    // The form lives on the stack, so delete-on-close is turned off.
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.setpicFileName(picture(QStringLiteral("narrow.png"), halves({20, 30}, Qt::red, Qt::blue)));
    form.act_ZoomIn->trigger();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("图片预览-120%"));
    // The 20 x 30 picture keeps its size and is not stretched. Only the title shows 120%.
    EXPECT_EQ(form.imgPic->size(), QSize(20, 30));
    EXPECT_FALSE(form.imgPic->Stretch());
}

TEST_F(ShowImageTest, NamesStayInsideTheProgramFolder)
{
    const QString inside = picture(QStringLiteral("inside.png"), halves({30, 30}, Qt::red, Qt::red));
    struct Case {
        QString name;
        bool shown;
    };
    // The relative name is shown, and so is the same name in upper case with backslashes. An
    // absolute path, a path that reaches the same file through the parent folder, and a
    // drive-prefixed name are not shown.
    const Case cases[] = {
        {inside, true},
        {inside.toUpper().replace(QLatin1Char('/'), QLatin1Char('\\')), true},
        {m_dir.filePath(QStringLiteral("inside.png")), false}, // absolute
        {QStringLiteral("../") + QDir(qel::path::ProgramDir()).dirName() + QLatin1Char('/') +
             inside,
         false},
        {QStringLiteral("C:\\") + inside, false},
    };
    for (const Case &c : cases) {
        TfShowImage form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.setpicFileName(c.name);
        EXPECT_EQ(!form.imgPic->Picture().isNull(), c.shown) << c.name.toStdString();
    }
}

TEST_F(ShowImageTest, ClosesAndFreesItselfWhenDeactivated)
{
    QPointer<TfShowImage> form = new TfShowImage;
    // QelShow shows the form on top of other windows.
    form->QelShow();
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form->isVisible());
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(form, &deactivate);
    // Runs the pending deferred deletions so deleteLater takes effect. A null QPointer then proves
    // the form was freed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}
