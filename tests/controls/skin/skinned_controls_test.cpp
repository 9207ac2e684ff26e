#include "controls/skin/skin_data.h"
#include "controls/skin/skinned_controls.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/widgets/image_list.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace
{

QString demoSkin() { return QCoreApplication::applicationDirPath() + "/skin/Default.skin"; }

bool isGrey(const QColor &c) { return c.red() == c.green() && c.green() == c.blue(); }

} // namespace

TEST(CheckListBox, CheckedItemsAsCommaList)
{
    TkivCheckListBox box;
    for (const char *t : {"血常规", "尿常规", "肝功能", "肾功能"})
        box.AddItem(QString::fromUtf8(t));
    EXPECT_EQ(box.GetSelectItem(1), "");
    box.setChecked(0, true);
    box.setChecked(2, true);
    EXPECT_EQ(box.GetSelectItem(1), "1,3");
    EXPECT_EQ(box.GetSelectItem(0), "0,2");
    box.setQelVisibleRows(0);
    EXPECT_EQ(box.QelVisibleRows(), 1);
}

TEST(CheckListBox, KivStyleClickOnTextToggles)
{
    TkivCheckListBox box;
    box.resize(200, 100);
    box.setQelkivStyle(true);
    box.setQelVisibleRows(4);
    box.setAllowGrayed(true);
    box.AddItem("Item");
    box.show();
    const QRect r = box.visualItemRect(box.item(0));
    EXPECT_EQ(box.ItemHeight(), box.viewport()->height() / 4);
    EXPECT_EQ(r.height(), box.ItemHeight());
    const int checkWidth = box.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &box) + 4;
    const QPoint onText(r.left() + checkWidth + 3, r.center().y());
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, onText);
    EXPECT_EQ(box.State(0), Qt::PartiallyChecked);
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, onText);
    EXPECT_EQ(box.State(0), Qt::Checked);
    // Far right of the text: no toggle.
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, QPoint(190, r.center().y()));
    EXPECT_EQ(box.State(0), Qt::Checked);
}

TEST(CheckListBox, PressElsewhereSendsOneCancelNotice)
{
    QWidget form;
    form.resize(300, 200);
    auto *box = new TkivCheckListBox(&form);
    box->setGeometry(0, 0, 100, 100);
    auto *plain = new QWidget(&form); // ignores the press, which goes on to the form
    plain->setGeometry(150, 100, 100, 50);
    int cancels = 0;
    box->OnQelCancelMode = [&] { ++cancels; };
    form.show();
    QApplication::setActiveWindow(&form);
    box->setFocus();
    QCursor::setPos(box->mapToGlobal(QPoint(20, 20)));
    QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(cancels, 0); // the mouse is over the list
    QCursor::setPos(plain->mapToGlobal(QPoint(5, 5)));
    QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(cancels, 1);
}

TEST(Listview, CheckedValuesMatchWholeItems)
{
    TkivListview view;
    for (const char *code : {"1", "2", "5", "12", ""})
        view.AddItem(QString("item %1").arg(code), {code, "x"});
    view.topLevelItem(4)->setCheckState(0, Qt::Checked);
    view.SetCheckedValue(0, "12,5");
    EXPECT_EQ(view.GetCheckedValue(0), "5,12");
    EXPECT_EQ(view.topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(view.topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(view.topLevelItem(4)->checkState(0), Qt::Checked); // empty sub-item keeps its check
    EXPECT_EQ(view.GetCheckedValue(5), "");
    view.SetCheckedValue(7, "1"); // out of range: nothing changes
    EXPECT_EQ(view.GetCheckedValue(0), "5,12");
}

TEST(Listview, OpenDataThroughTheOwner)
{
    TkivListview view;
    view.OpenData("select 1"); // no owner handler: nothing
    EXPECT_EQ(view.topLevelItemCount(), 0);
    QString seen;
    view.OnQelOpenData = [&](TkivListview *, TADOQuery &q) {
        seen = q.SQL();
        auto rs = std::make_shared<TRecordset>(std::vector<TFieldDef>{
            MakeFieldDef("Code", adVarChar, 10), MakeFieldDef("Name", adVarWChar, 20)});
        rs->AppendRecord({"01", QString::fromUtf8("内科")});
        rs->AppendRecord({"02", QString::fromUtf8("外科")});
        rs->First();
        q.setRecordset(rs);
        return true;
    };
    view.OpenData("select Code, Name from Dept");
    EXPECT_EQ(seen, "select Code, Name from Dept");
    ASSERT_EQ(view.topLevelItemCount(), 2);
    EXPECT_EQ(view.SubCount(), 2);
    EXPECT_EQ(view.topLevelItem(1)->text(0), QString::fromUtf8("外科"));
    EXPECT_EQ(view.SubItems(1), QStringList({"02", QString::fromUtf8("外科")}));
}

TEST(ComboBox, LabelPlacementAndSetText)
{
    QWidget form;
    form.resize(400, 300);
    auto *combo = new TkivComboBox(&form);
    combo->setGeometry(150, 100, 120, 24);
    combo->setQelCaption("科室");
    combo->setQelLabelVisible(true);
    form.show();
    TkivLabel *label = combo->QelEditLabel();
    ASSERT_EQ(label->parentWidget(), &form);
    EXPECT_TRUE(label->isVisible());
    const int w = label->width(), h = label->height();
    struct Case {
        TLabelPosition position;
        QPoint at;
    } cases[] = {
        {lpLeft, QPoint(150 - w - 3, 100 + (24 - h) / 2)},
        {lpRight, QPoint(273, 100 + (24 - h) / 2)},
        {lpAbove, QPoint(270 - w, 100 - h - 3)}, // right-justified
        {lpBelow, QPoint(270 - w, 127)},
    };
    for (const Case &c : cases) {
        combo->setQelLabelPosition(c.position);
        EXPECT_EQ(label->pos(), c.at) << c.position;
    }
    combo->move(160, 100);
    EXPECT_EQ(label->pos(), QPoint(280 - w, 127));
    combo->hide();
    EXPECT_FALSE(label->isVisible());
    combo->show();
    combo->setQelLabelVisible(false);
    EXPECT_EQ(label->parentWidget(), combo);
    EXPECT_FALSE(label->isVisible());

    combo->addItems({"内科", "外科"});
    combo->SetText("儿科");
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentIndex(), 2);
    combo->SetText("内科");
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->count(), 3);
}

TEST(ScrollBox, WheelScrollsAndNeverPassesTheTop)
{
    TkivScrollBox box;
    box.resize(200, 200);
    auto *content = new QWidget;
    content->resize(180, 1000);
    auto *list = new TkivCheckListBox(content); // focused
    list->setGeometry(0, 0, 100, 60);
    auto *side = new TkivPanel(content); // not focused: hears nothing
    side->setGeometry(0, 100, 100, 60);
    int cancelled = 0, sideCancelled = 0;
    list->OnQelCancelMode = [&] { ++cancelled; };
    side->OnQelCancelMode = [&] { ++sideCancelled; };
    box.setWidget(content);
    box.show();
    QApplication::setActiveWindow(&box);
    list->setFocus();
    QCursor::setPos(box.mapToGlobal(QPoint(150, 150)));
    box.verticalScrollBar()->setValue(50);
    QWheelEvent wheel(QPointF(10, 10), box.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box.viewport(), &wheel);
    EXPECT_EQ(box.verticalScrollBar()->value(), 0);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(sideCancelled, 0);
    box.QelMouseWheel(-300);
    EXPECT_EQ(box.verticalScrollBar()->value(), 300);
}

TEST(RadioButton, LockedHeightStays19)
{
    TkivRadioButton radio;
    radio.setGeometry(10, 10, 80, 30);
    EXPECT_EQ(radio.height(), 19);
    radio.setQelLockHeight(false);
    radio.setGeometry(10, 10, 80, 30);
    EXPECT_EQ(radio.height(), 30);
}

TEST(SpeedButton, DisabledButtonGreysItsPicture)
{
    ASSERT_TRUE(QFile::exists(demoSkin()));
    TkivSkinData skin;
    skin.setSkinDataFile(demoSkin());
    ASSERT_TRUE(skin.QelFileExists("\\images\\btnSave.png"));
    TkivSpeedButton button;
    button.setQelSkinData(&skin);
    button.setQelEnableImageName("btnSave");
    button.resize(24, 24);
    // The picture's body is blue; centred, its pixel (2, 8) lands at (6, 12).
    QColor c = button.grab().toImage().pixelColor(6, 12);
    EXPECT_EQ(c, QColor(30, 90, 190));
    EXPECT_TRUE(button.autoRaise());
    button.setEnabled(false);
    c = button.grab().toImage().pixelColor(6, 12);
    EXPECT_TRUE(isGrey(c)) << c.name().toStdString();
    EXPECT_LT(c.red(), 120);
    // A missing picture falls back to the text.
    button.setQelEnableImageName("noSuchPicture");
    button.setQelShowText("保存");
    button.setEnabled(true);
    EXPECT_FALSE(button.grab().toImage().isNull());
}

TEST(Spliter, DragResizesTheControlOnItsSide)
{
    // The form is 400 x 400; the control is 100 deep from its edge, the bar 3 deep beside it.
    struct Case {
        TSplitterSide side;
        QRect control, bar;
        QPoint drag;
        QRect resized;
    } cases[] = {
        {ssLeft, {0, 0, 100, 400}, {100, 0, 3, 400}, {50, 7}, {0, 0, 150, 400}},
        {ssRight, {300, 0, 100, 400}, {297, 0, 3, 400}, {-50, 7}, {250, 0, 150, 400}},
        {ssTop, {0, 0, 400, 100}, {0, 100, 400, 3}, {7, 50}, {0, 0, 400, 150}},
        {ssBottom, {0, 300, 400, 100}, {0, 297, 400, 3}, {7, -50}, {0, 250, 400, 150}},
    };
    for (const Case &c : cases) {
        QWidget form;
        form.resize(400, 400);
        auto *other = new QWidget(&form); // does not touch the bar
        other->setGeometry(150, 150, 50, 50);
        auto *control = new QWidget(&form);
        control->setGeometry(c.control);
        auto *bar = new TkivSpliter(&form);
        bar->setSide(c.side);
        bar->setGeometry(c.bar);
        int moved = 0;
        bar->OnMoved = [&] { ++moved; };
        form.show();
        ASSERT_EQ(bar->Control(), control) << c.side;
        const QPoint start = bar->rect().center();
        QTest::mousePress(bar, Qt::LeftButton, {}, start);
        QTest::mouseMove(bar, start + c.drag);
        EXPECT_EQ(control->geometry(), c.resized) << c.side;
        EXPECT_TRUE(bar->geometry().adjusted(-1, -1, 1, 1).intersects(c.resized)) << c.side;
        EXPECT_FALSE(bar->geometry().intersects(c.resized)) << c.side;
        // Far past the other edge: the control keeps the minimum.
        QTest::mouseMove(bar, start - 4 * c.drag);
        EXPECT_EQ(c.side == ssLeft || c.side == ssRight ? control->width() : control->height(), 30)
            << c.side;
        QTest::mouseRelease(bar, Qt::LeftButton, {}, start - 4 * c.drag);
        EXPECT_EQ(moved, 1);
    }
}

TEST(Spliter, OwnerRefusesOrAdjustsTheSize)
{
    QWidget form;
    form.resize(400, 300);
    auto *control = new QWidget(&form);
    control->setGeometry(0, 0, 100, 300);
    auto *bar = new TkivSpliter(&form);
    bar->setGeometry(100, 0, 3, 300);
    bar->OnCanResize = [](int &size) {
        size = size / 10 * 10; // whole tens
        return size <= 200;
    };
    int moved = 0;
    bar->OnMoved = [&] { ++moved; };
    form.show();
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(1, 10)); // no drag: nothing moved
    EXPECT_EQ(moved, 0);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(1, 10));
    QTest::mouseMove(bar, QPoint(58, 10));
    EXPECT_EQ(control->width(), 150);
    QTest::mouseMove(bar, QPoint(160, 10)); // refused: stays
    EXPECT_EQ(control->width(), 150);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(160, 10));
    EXPECT_EQ(moved, 1);
}

TEST(PopupPanel, PressElsewhereCancelsAndHooksSurviveDeletedControls)
{
    QWidget form;
    form.resize(400, 300);
    auto *panel = new TkivPopupPanel(&form);
    panel->setGeometry(10, 10, 200, 100);
    auto *edit = new QLineEdit(panel);
    auto *other = new QLineEdit(panel);
    other->move(0, 40);
    auto *group = new QWidget(panel);
    group->setGeometry(100, 0, 100, 40);
    auto *inGroup = new QLineEdit(group);
    auto *outside = new TkivPanel(&form); // takes no focus
    outside->setGeometry(250, 200, 100, 80);
    int cancels = 0;
    panel->OnQelCancelMode = [&] {
        ++cancels;
        panel->hide();
    };
    form.show();
    EXPECT_EQ(panel->HookedCount(), 4); // the memo's own viewport and bars are not hooked
    EXPECT_TRUE(panel->toPlainText().isEmpty());
    EXPECT_FALSE(panel->isReadOnly());
    QApplication::setActiveWindow(&form);

    // A press on the panel, mouse inside: it stays; the memo's caret is gone.
    inGroup->setFocus();
    QCursor::setPos(panel->mapToGlobal(QPoint(150, 80)));
    QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, QPoint(150, 80));
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(panel->cursorWidth(), 0);

    // A press elsewhere while a control on the panel has the focus.
    inGroup->setFocus();
    QCursor::setPos(outside->mapToGlobal(QPoint(10, 10)));
    QTest::mouseClick(outside, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(panel->isHidden());

    delete other;
    EXPECT_EQ(panel->HookedCount(), 3);
    panel->show();
    panel->hide();
    EXPECT_EQ(panel->SetAllSubProc(), 3);
    delete edit;
    delete panel; // restoring skips the control already gone
    SUCCEED();
}

TEST(Image, SkinPictureByName)
{
    TkivSkinData skin;
    skin.setSkinDataFile(demoSkin());
    const QColor body(30, 90, 190); // btnSave's pixel (2, 8)
    TkivImage image;
    image.resize(32, 32);
    image.setQelSkinData(&skin);
    image.setQelImageName("btnSave");
    ASSERT_EQ(image.Picture().size(), QSize(16, 16));
    EXPECT_EQ(image.Picture().pixelColor(2, 8), body);
    image.setQelImageName("noSuchPicture"); // left as it was
    EXPECT_EQ(image.Picture().size(), QSize(16, 16));
    image.setStretch(true);
    image.setQelImageName("btnSave");
    ASSERT_EQ(image.Picture().size(), QSize(32, 32));
    EXPECT_EQ(image.Picture().pixelColor(5, 17), body);
    EXPECT_EQ(image.grab().toImage().pixelColor(5, 17), body);
}

TEST(Buttons, HeightAndGlyphFromTheListForTheState)
{
    EXPECT_EQ(TkivButton().height(), 33);
    TImageList enabled(16, 16), disabled(16, 16);
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(Qt::red);
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x)
            strip.setPixelColor(x, y, QColor(Qt::green));
    enabled.Add(strip);
    QImage grey(16, 16, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    disabled.Add(grey);

    TkivBitBtn button;
    EXPECT_EQ(button.height(), 33);
    button.setQelImages(&enabled);
    button.setQelDisableImages(&disabled);
    EXPECT_TRUE(button.Glyph().isNull()); // index -1
    button.setQelImageIndex(1);
    ASSERT_EQ(button.Glyph().size(), QSize(24, 24));
    EXPECT_EQ(button.Glyph().pixelColor(12, 12), QColor(Qt::green));
    button.setEnabled(false); // the disabled list has no picture 1
    EXPECT_TRUE(button.Glyph().isNull());
    button.setQelImageIndex(0);
    EXPECT_EQ(button.Glyph().pixelColor(23, 23), QColor(Qt::gray));
    button.setEnabled(true);
    EXPECT_EQ(button.Glyph().pixelColor(0, 0), QColor(Qt::red));
    button.setQelImageIndex(2);
    EXPECT_TRUE(button.Glyph().isNull());
}

TEST(Image, LoadPictureByExtension)
{
    TkivImage image;
    image.resize(40, 30);
    const QString dir = qeltest::tempDir();
    EXPECT_FALSE(image.QelLoadPicture(dir + "/missing.png"));
    EXPECT_TRUE(image.Picture().isNull());

    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir + "/red.png"));
    ASSERT_TRUE(image.QelLoadPicture(dir + "/red.png"));
    EXPECT_EQ(image.Picture().size(), QSize(8, 8));
    EXPECT_FALSE(image.QelLoadPicture(dir + "/missing.png"));
    EXPECT_EQ(image.Picture().size(), QSize(8, 8)); // left as it was

    QFile ecg(dir + "/trace.QELECG");
    ASSERT_TRUE(ecg.open(QIODevice::WriteOnly));
    ecg.write("x");
    ecg.close();
    EXPECT_FALSE(image.QelLoadPicture(ecg.fileName())); // no renderer yet
    RegisterPictureRenderer(".Qelecg", [](const QString &, QImage &bmp) {
        bmp = QImage(5, 5, QImage::Format_RGB32);
        bmp.fill(Qt::green);
        return true;
    });
    image.setStretch(true);
    EXPECT_TRUE(image.QelLoadPicture(ecg.fileName()));
    EXPECT_EQ(image.Picture().size(), QSize(40, 30));
    EXPECT_EQ(image.Picture().pixelColor(20, 15), QColor(Qt::green));
    RegisterPictureRenderer(".qelecg", {});
}
