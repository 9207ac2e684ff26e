// The editor's embedded controls: names, the checked state, the user's clicks and keys, and
// the controls surviving the document stream.

#include "controls/grids/edits/line_edits.h"
#include "editor_test_util.h"
#include "modules/startup/documents/doc_body.h"
#include "modules/startup/documents/doc_item_params.h"
#include "modules/startup/documents/widgets/picture_dialogs.h"
#include "modules/startup/documents/widgets/rv_controls.h"
#include "platform/vcl/date_time.h"
#include "tests/support/when_shown.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

using edtest::Editor;

namespace {

QStringList controlItems(TkivRichview &view)
{
    QStringList out;
    view.document().forEachItem(TDocPartKind::Body, [&](const TDocItem &item, int, int) {
        if (item.kind == TItemKind::Control)
            out << item.name + QLatin1Char('=') + item.tag;
        return true;
    });
    return out;
}

}  // namespace

TEST(RichviewControls, NamesTakeATimeStampWhenTakenAndNeverRepeat)
{
    SetNowSource([] { return QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10, 11)); });
    Editor e;
    ASSERT_TRUE(e.load(QString()));
    ASSERT_TRUE(e.view.InsertCheckbox(QStringLiteral("ok"), false));
    ASSERT_TRUE(e.view.InsertCheckbox(QStringLiteral("ok"), true));
    ASSERT_TRUE(e.view.InsertRadioButton(QStringLiteral("ok"), false));
    ASSERT_TRUE(e.view.InsertCheckbox(QStringLiteral("OK"), false));
    SetNowSource({});
    EXPECT_EQ(controlItems(e.view),
              (QStringList{"Cok=0", "Cok20240305080910011=1", "Rok=0", "COK20240305080910012=0"}));
    QString name;
    QWidget *second = e.view.LiveControl(QStringLiteral("Cok20240305080910011"));
    ASSERT_TRUE(second);
    EXPECT_TRUE(e.view.GetCtrlName(second, name));
    EXPECT_EQ(name, "ok20240305080910011");
    EXPECT_TRUE(e.view.SetCtrlName(second, QStringLiteral("agree")));
    EXPECT_TRUE(controlItems(e.view).contains("Cagree=1"));
    EXPECT_FALSE(e.view.GetCtrlName(nullptr, name));
    // The panel controls and the pictures among them; buttons are not fields.
    e.view.InsertImage(QStringLiteral("p"), QString());
    e.view.InsertButton(QStringLiteral("b"), QStringLiteral("OK"));
    QStringList listed;
    for (const TTextFieldInfo &f : e.view.ListRVControl())
        listed << f.CtrlName;
    EXPECT_EQ(listed, (QStringList{"Cok", "Cagree", "Rok", "COK20240305080910012", "Ip"}));
    ASSERT_EQ(e.view.ListRVImage().size(), 1u);
    EXPECT_EQ(e.view.ListRVImage().front().CtrlName, "Ip");
}

TEST(RichviewControls, SetControlCheckedByNameChecksBoxesAndFindsOthers)
{
    Editor e;
    ASSERT_TRUE(e.load(QString()));
    e.view.InsertRadioButton(QStringLiteral("agree"), false);
    e.view.InsertFomula(QStringLiteral("frac"), QStringLiteral("Style=分数|TopStr=1"));
    EXPECT_TRUE(e.view.SetControlChecked(0, QStringLiteral("AGREE"), true));
    EXPECT_TRUE(e.view.SetControlChecked(0, QStringLiteral("frac"), true));
    EXPECT_FALSE(e.view.SetControlChecked(0, QStringLiteral("none"), true));
    EXPECT_EQ(controlItems(e.view), (QStringList{"Ragree=1", "Ffrac=Style=分数|TopStr=1"}));
    auto *radio = qobject_cast<TkivRVCheckBox *>(e.view.LiveControl(QStringLiteral("Ragree")));
    ASSERT_TRUE(radio);
    EXPECT_TRUE(radio->QelChecked());
    TTextFieldInfo info;
    info.Item.name = QStringLiteral("Ragree");
    EXPECT_TRUE(e.view.GetControlChecked(info));
    info.Item.name = QStringLiteral("Ffrac");
    EXPECT_FALSE(e.view.SetControlChecked(info, true));
}

TEST(RichviewControls, ClicksAndSpaceWriteTheTagOutsideViewMode)
{
    struct Case {
        TEditMode mode;
        bool changes;
    } cases[] = {{emInput, true}, {emDesign, true}, {emView, false}};
    for (const Case &c : cases) {
        Editor e;
        ASSERT_TRUE(e.load(QStringLiteral("a<agree>b")));  // checked
        e.view.setQelEditMode(c.mode);
        const int pos = e.posOf(QString(QChar::ObjectReplacementCharacter));
        const QRectF r = e.view.document().itemRect(
            e.view.document().itemAtPosition(TDocPartKind::Body, pos));
        const QPoint at = e.view.toViewport(TDocPartKind::Body, r).center().toPoint();
        QTest::mouseClick(e.view.viewport(), Qt::LeftButton, {}, at);
        SCOPED_TRACE(int(c.mode));
        EXPECT_EQ(controlItems(e.view), QStringList{c.changes ? "Cagree=0" : "Cagree=1"});
        EXPECT_EQ(e.view.QelActiveCtrl(), e.view.LiveControl(QStringLiteral("Cagree")));
        auto *box = qobject_cast<TkivRVPanel *>(e.view.LiveControl(QStringLiteral("Cagree")));
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->QelActived());
        // Space on the selected control flips it back.
        e.key(Qt::Key_Space);
        EXPECT_EQ(controlItems(e.view), QStringList{"Cagree=1"});
        // Moving the caret away deactivates it.
        e.key(Qt::Key_Home);
        EXPECT_FALSE(box->QelActived());
        EXPECT_EQ(e.view.QelActiveCtrl(), nullptr);
    }
}

TEST(RichviewControls, ControlsRoundTripThroughTheDocumentStream)
{
    Editor e;
    ASSERT_TRUE(e.load(QString()));
    e.view.InsertCheckbox(QStringLiteral("c"), true);
    e.view.InsertFomula(QStringLiteral("f"), QStringLiteral("Style=┿形|TopLeftStr=a"));
    auto *image = qobject_cast<TkivRVImage *>(e.view.InsertImage(QStringLiteral("i"), QString()));
    ASSERT_TRUE(image);
    QImage blue(5, 3, QImage::Format_RGB888);
    blue.fill(Qt::blue);
    // The picture's pixels and a formula's size go into the document as the editor keeps them.
    const TDocItem imageItem = [&] {
        TDocItem found;
        e.view.document().forEachItem(TDocPartKind::Body, [&](const TDocItem &it, int, int) {
            if (it.name == QLatin1String("Ii"))
                found = it;
            return !found.valid();
        });
        return found;
    }();
    ASSERT_TRUE(imageItem.valid());
    e.view.document().setControlImage(imageItem, blue);
    e.view.document().setControlSize(imageItem, QSize(33, 22));
    TMemoryStream s;
    ASSERT_TRUE(e.view.QelSaveDoc(s));
    s.setPosition(0);

    Editor back;
    QStringList added;
    back.view.OnQelAddControl = [&](QObject *, const QString &name, QWidget *control) {
        added << name + QLatin1Char(':') + (control ? control->metaObject()->className() : "nil");
    };
    ASSERT_TRUE(back.view.QelLoadDoc(s));
    EXPECT_EQ(added, (QStringList{"c:TkivRVCheckBox", "f:TkivRVFomula", "i:TkivRVImage"}));
    EXPECT_EQ(controlItems(back.view),
              (QStringList{"Cc=1", "Ff=Style=┿形|TopLeftStr=a", "Ii="}));
    auto *loaded = qobject_cast<TkivRVImage *>(back.view.LiveControl(QStringLiteral("Ii")));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->QelImageLoaded());
    EXPECT_EQ(loaded->size(), QSize(33, 22));
    EXPECT_EQ(loaded->bitmap().pixelColor(2, 1), QColor(Qt::blue));
    auto *box = qobject_cast<TkivRVCheckBox *>(back.view.LiveControl(QStringLiteral("Cc")));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->QelChecked());
    // Clearing the picture from its menu clears it in the document too.
    loaded->popupMenu()->actions().at(3)->trigger();
    Editor third;
    ASSERT_TRUE(third.loadSavedFrom(back.view));
    auto *cleared = qobject_cast<TkivRVImage *>(third.view.LiveControl(QStringLiteral("Ii")));
    ASSERT_TRUE(cleared);
    EXPECT_FALSE(cleared->QelImageLoaded());
}

TEST(RichviewControls, SizeEntriesAreTakenOnlyAsIntegerSidesInRange)
{
    struct Case {
        const char *entry;
        QSize size;  // (5, 6): the size kept
    } cases[] = {{R"({"w":33,"h":22})", {33, 22}},   {R"({"w":1,"h":10000})", {1, 10000}},
                 {R"({"w":0,"h":22})", {5, 6}},      {R"({"w":33,"h":10001})", {5, 6}},
                 {R"({"w":"33","h":22})", {5, 6}},   {R"({"w":3.5,"h":22})", {5, 6}},
                 {R"({"w":33})", {5, 6}},            {R"([33,22])", {5, 6}},
                 {"not json", {5, 6}},               {R"({"w":-4,"h":1e300})", {5, 6}}};
    for (const Case &c : cases) {
        QSize size(5, 6);
        EXPECT_EQ(ReadControlSizeEntry(QByteArray(c.entry), size), c.size != QSize(5, 6)) << c.entry;
        EXPECT_EQ(size, c.size) << c.entry;
    }
}

TEST(RichviewControls, CaretTextLeavesTheCaretAndCaretRemoveDeletes)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("abcdef")));
    e.clickAt(3);
    EXPECT_EQ(e.view.QelCaretText(true, 2), "bc");
    EXPECT_EQ(e.view.QelCaretText(false, 9), "def");
    EXPECT_EQ(e.view.textCursor().position(), 3);
    e.view.QelCaretRemove(true, 2);
    e.view.QelCaretRemove(false, 1);
    EXPECT_EQ(e.text(), "aef");
    QStringList lines;
    e.view.ListItemInfo(lines, false);
    EXPECT_EQ(lines.value(0), "Tag:,StyleNo:rvsNormal,ParaNo:0,TextStyle:Normal,Text:aef,Hint:");
}

TEST(RichviewControls, FormulasTakeTheirLayoutSizeAndDoubleClickEditsThem)
{
    Editor e;
    ASSERT_TRUE(e.load(QString()));
    e.view.InsertFomula(QStringLiteral("f"), QStringLiteral("Style=分数|TopStr=1|BottomStr=2"));
    auto formulaItem = [&] {
        return e.view.document().itemAtPosition(TDocPartKind::Body, 0);
    };
    const QSize small = e.view.document().controlSize(formulaItem());
    EXPECT_NE(small, QSize(80, 40));
    int asked = 0;
    e.view.OnQelEditFomula = [&](QObject *, TkivRVPanel *panel) {
        ++asked;
        static_cast<TkivRVFomula *>(panel)->SetData(
            QStringLiteral("Style=分数|FontSize=20|TopStr=120|BottomStr=80"), QLatin1Char('|'));
        return true;
    };
    const QRectF r = e.view.document().itemRect(formulaItem());
    const QPoint at = e.view.toViewport(TDocPartKind::Body, r).center().toPoint();
    QTest::mouseDClick(e.view.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(formulaItem().tag, "Style=分数|FontSize=20|TopStr=120|BottomStr=80");
    const QSize big = e.view.document().controlSize(formulaItem());
    EXPECT_GT(big.height(), small.height());
    EXPECT_GT(big.width(), small.width());
    // Not in view mode.
    e.view.setQelEditMode(emView);
    QTest::mouseDClick(e.view.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(asked, 1);
}

namespace {

// Text of each row's first cell.
QStringList rowTexts(QTextTable *t)
{
    QStringList out;
    for (int r = 0; r < t->rows(); ++r) {
        QTextCursor c(t->document());
        c.setPosition(t->cellAt(r, 0).firstPosition());
        c.setPosition(t->cellAt(r, 0).lastPosition(), QTextCursor::KeepAnchor);
        out << c.selectedText();
    }
    return out;
}

void caretIn(TkivRichview &view, QTextTable *t, int row)
{
    QTextCursor c(t->document());
    c.setPosition(t->cellAt(row, 0).firstPosition());
    view.setTextCursor(c);
}

}  // namespace

TEST(RichviewControls, TableRowsBordersAndLocksFollowTheCaretAndSelection)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("ab\n{t:r0}\ncd")));
    QTextTable *t = e.table(QStringLiteral("t"));
    ASSERT_NE(t, nullptr);
    TQelDocument &doc = e.view.document();
    for (int r = 1; r <= 2; ++r) {
        ASSERT_EQ(e.view.QelAppendTableRow(t), r);
        QTextCursor cell = t->cellAt(r, 0).firstCursorPosition();
        doc.insertText(cell, QStringLiteral("r%1").arg(r), 0);
    }
    e.view.QelDeleteTableRow(t, 3);  // not below the row count
    EXPECT_EQ(rowTexts(t), (QStringList{"r0", "r1", "r2"}));
    caretIn(e.view, t, 1);
    e.view.QelDeleteTableRow(t, -1);  // the caret's row
    EXPECT_EQ(rowTexts(t), (QStringList{"r0", "r2"}));
    e.view.QelAppendTableRow(t);
    QTextCursor cells(t->document());
    cells.setPosition(t->cellAt(0, 0).firstPosition());
    cells.setPosition(t->cellAt(1, 0).firstPosition(), QTextCursor::KeepAnchor);
    e.view.setTextCursor(cells);
    e.view.QelDeleteTableRow(t, -1);  // the selected cells' rows
    EXPECT_EQ(rowTexts(t), (QStringList{""}));
    e.clickAt(1);
    e.view.QelDeleteTableRow(t, -1);  // the caret is not in the table
    EXPECT_EQ(t->rows(), 1);

    // Borders: the table at the caret; none there answers false.
    EXPECT_FALSE(e.view.SetTableBorder(nullptr, false, true));
    EXPECT_EQ(doc.tableInfo(t).borderWidth, 1);
    caretIn(e.view, t, 0);
    EXPECT_TRUE(e.view.SetTableBorder(nullptr, false, true));
    EXPECT_EQ(doc.tableInfo(t).borderWidth, 0);
    EXPECT_EQ(doc.tableInfo(t).cellBorderWidth, 0);
    e.view.SetAllTableBorder(0, true, false);
    EXPECT_EQ(doc.tableInfo(t).borderWidth, 1);
    // A plain table inside the field: the field around the caret is meant.
    QTextCursor inField = t->cellAt(0, 0).firstCursorPosition();
    QTextTable *plain = doc.insertTable(inField, 1, 1);
    QTextCursor inPlain(t->document());
    inPlain.setPosition(plain->cellAt(0, 0).firstPosition());
    e.view.setTextCursor(inPlain);
    EXPECT_TRUE(e.view.SetTableBorder(nullptr, false, false));
    EXPECT_EQ(doc.tableInfo(t).borderWidth, 0);
    EXPECT_EQ(doc.tableInfo(plain).borderWidth, 1);
    e.view.SetAllTableBorder(0, false, true);
    EXPECT_EQ(doc.tableInfo(plain).borderWidth, 0);  // every depth
    EXPECT_EQ(doc.tableInfo(plain).cellBorderWidth, 0);

    // Row locks for the selected tables; nothing without a selection.
    e.view.SetSelectTableHeight(25);
    EXPECT_EQ(HintLineValue(doc.cellInfo(t, 0, 0).hint, QStringLiteral("LockHeight")), "");
    QTextCursor all(e.body());
    all.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    e.view.setTextCursor(all);
    e.view.SetSelectTableHeight(25);
    e.view.SetSelectTableWidth(90);
    EXPECT_EQ(HintLineValue(doc.cellInfo(t, 0, 0).hint, QStringLiteral("LockHeight")), "25");
    EXPECT_EQ(HintLineValue(doc.cellInfo(t, 0, 0).hint, QStringLiteral("LockWidth")), "90");

    e.view.SetCellDiagonal(t, 0, 0, QStringLiteral("/"));
    EXPECT_EQ(HintLineValue(doc.cellInfo(t, 0, 0).hint, QStringLiteral("Diagonal")), "/");
}

TEST(RichviewControls, LockedTablesAreNotSizedByTheMouse)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("ab\n{t:cell}\ncd")));
    e.view.setQelEditMode(emDesign);
    QTextTable *t = e.table(QStringLiteral("t"));
    ASSERT_NE(t, nullptr);
    TQelDocument &doc = e.view.document();
    const auto dragRightBorder = [&] {
        const QRectF r = doc.cellRect(t, 0, 0);
        const QPoint edge =
            e.view.toViewport(TDocPartKind::Body, QRectF(r.right(), r.center().y(), 0, 0))
                .topLeft()
                .toPoint();
        QTest::mousePress(e.view.viewport(), Qt::LeftButton, {}, edge);
        QTest::mouseRelease(e.view.viewport(), Qt::LeftButton, {}, edge + QPoint(40, 0));
        return doc.cellInfo(t, 0, 0).bestWidth;
    };
    const int before = doc.cellInfo(t, 0, 0).bestWidth;
    e.view.LockTableSize(true);
    EXPECT_EQ(dragRightBorder(), before);
    e.view.LockTableSize(false);
    EXPECT_GT(dragRightBorder(), before);
}

TEST(RichviewControls, ItemListAndFieldParameterListsThroughTheEditor)
{
    Editor e;
    ASSERT_TRUE(e.load(QStringLiteral("[a:1]\n{t:2}")));
    QVector<TDocItem> items;
    QStringList lines;
    ListItemInfo(e.view.document(), TDocPartKind::Body, lines, false);
    EXPECT_EQ(e.view.ListItemList(TDocPartKind::Body, items), lines.size());
    EXPECT_EQ(items.size(), lines.size());
    TStringList paras;
    paras.setValues(QStringLiteral("a"), QStringLiteral("mmHg"));
    paras.setValues(QStringLiteral("t"), QStringLiteral("次/分"));
    EXPECT_EQ(e.view.SetHintParaList(QStringLiteral("unit"), paras), 0);
    TStringList back;
    back.Add(QStringLiteral("stale=1"));
    EXPECT_EQ(e.view.GetHintParaList(QStringLiteral("unit"), back), 0);
    EXPECT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Values(QStringLiteral("a")), "mmHg");
    EXPECT_EQ(back.Values(QStringLiteral("t")), "次/分");
}

TEST(RichviewControls, PictureFilesStayInsideThePictureFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.path() + QStringLiteral("/pictures");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    QImage red(4, 2, QImage::Format_RGB888);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(folder + QStringLiteral("/sub/in.bmp")));
    ASSERT_TRUE(red.save(root.path() + QStringLiteral("/out.bmp")));
    ASSERT_TRUE(QFile::link(root.path() + QStringLiteral("/out.bmp"),
                            folder + QStringLiteral("/link.bmp")));
    const QByteArray outside = [&] {
        QFile f(root.path() + QStringLiteral("/out.bmp"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    Editor e;
    ASSERT_TRUE(e.load(QString()));
    e.view.setQelPictureFolder(folder);
    struct Case {
        const char *name;
        QString file;
        bool read;
    } cases[] = {
        {"a name inside, in any letter case", QStringLiteral("SUB\\In.bmp"), true},
        {"climbing out", QStringLiteral("../out.bmp"), false},
        {"absolute", root.path() + QStringLiteral("/out.bmp"), false},
        {"through a link", QStringLiteral("link.bmp"), false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *image =
            qobject_cast<TkivRVImage *>(e.view.InsertImage(QStringLiteral("p%1").arg(n++), c.file));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->QelImageLoaded(), c.read);
    }

    // Editing a picture saves a new file in the folder and names it; nothing else changes.
    auto *image = qobject_cast<TkivRVImage *>(e.view.LiveControl(QStringLiteral("Ip0")));
    ASSERT_TRUE(image);
    qeltest::WhenShown<TfrmRVImageEdit> edit([](TfrmRVImageEdit *dialog) { dialog->accept(); });
    image->popupMenu()->actions().at(1)->trigger();
    EXPECT_EQ(edit.shown, 1);
    EXPECT_EQ(image->bitmap().size(), QSize(4, 2)) << "the edited picture is the result";
    const QString edited = image->QelImageFile();
    EXPECT_NE(edited, QStringLiteral("SUB\\In.bmp"));
    EXPECT_FALSE(edited.contains(QLatin1Char('/')) || edited.contains(QLatin1Char('\\')));
    EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + edited)) << edited.toStdString();
    EXPECT_TRUE(controlItems(e.view).contains(QStringLiteral("Ip0=") + edited));
    QImage again;
    ASSERT_TRUE(again.load(folder + QStringLiteral("/sub/in.bmp")));
    EXPECT_EQ(again.size(), QSize(4, 2));
    // A picture named from outside never writes there.
    auto *outsider = qobject_cast<TkivRVImage *>(e.view.LiveControl(QStringLiteral("Ip1")));
    ASSERT_TRUE(outsider);
    outsider->ApplyEditedPicture(QImage(8, 8, QImage::Format_RGB888));
    QFile out(root.path() + QStringLiteral("/out.bmp"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), outside);

    // A file the user picks by its full path is taken in as a file of the folder.
    qeltest::WhenShown<TfrmImageConfig> settings([&](TfrmImageConfig *dialog) {
        dialog->sle_File->setText(root.path() + QStringLiteral("/out.bmp"));
        dialog->accept();
    });
    image->ShowImageConfig();
    EXPECT_EQ(settings.shown, 1);
    EXPECT_TRUE(image->QelImageLoaded());
    EXPECT_TRUE(image->QelImageFile().startsWith(QStringLiteral("out_")));
    EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + image->QelImageFile()));
}
