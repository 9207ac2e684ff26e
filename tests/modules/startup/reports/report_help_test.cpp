// The report explanation dialog on files in a temporary folder: a new explanation typed and
// saved, read back; a file of the old format opened empty and replaced only after a Yes.

#include "core/session/qel_param.h"
#include "framework/form_ex.h"
#include "modules/startup/documents/doc_model.h"
#include "modules/startup/documents/doc_styles.h"
#include "modules/startup/documents/widgets/richview.h"
#include "modules/startup/reports/report_help.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/widgets/message_box.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace qel::startup;

namespace
{

// The host grants every control without a right of its own.
class ReportHelp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Id 0 yields 1 and every other id yields 0, so the dialog sees a grant only for what it
        // checks under id 0.
        GetQelParam()->onGetPrivilege = [](qint64 id) { return id == 0 ? 1 : 0; };
    }
    void TearDown() override { GetQelParam()->onGetPrivilege = nullptr; }
};

// Only the Body part of the editor's document is read, so text held in any other part never
// reaches the comparisons.
QString bodyText(TfReportHelp &d)
{
    return d.RV->document().document(TDocPartKind::Body)->toPlainText();
}

// A missing or unopenable file yields an empty array, which compares unequal to any expected
// nonempty content.
QByteArray fileBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text style of the character at a body position.
TTextStyle styleAt(TfReportHelp &d, int pos)
{
    // The cursor goes to pos + 1 because a cursor's char format is that of the character before
    // it; pos 0 therefore reads the format of the first character.
    QTextCursor c(d.RV->document().document(TDocPartKind::Body));
    c.setPosition(pos + 1);
    // StyleNo indexes the body's style table; a character without the property reads as 0 through
    // intProperty, which selects the first style.
    const int n = c.charFormat().intProperty(qeldoc::StyleNo);
    return d.RV->document().textStyles(TDocPartKind::Body)[size_t(n)];
}

// Types into a combo box's line and presses Enter there.
void enterInBox(QComboBox *box, const QString &text)
{
    // Focus and select-all come first, so the typed text replaces the line's content instead of
    // being appended to it.
    box->lineEdit()->setFocus();
    box->lineEdit()->selectAll();
    // One key event with Key_unknown carries the whole string as its text; Return then commits it
    // to the dialog.
    QTest::sendKeyEvent(QTest::Click, box->lineEdit(), Qt::Key_unknown, text, {});
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
}

} // namespace

// Digits count with surrounding blanks trimmed; text that is no number, empty text, zero and
// negatives fall back to 100.
TEST(ReportHelpZoom, ZoomBoxTextsAsPercentages)
{
    const struct {
        const char *text;
        int zoom;
    } cases[] = {{"75", 75}, {" 500 ", 500}, {"abc", 100}, {"", 100}, {"0", 100}, {"-50", 100}};
    for (const auto &c : cases)
        EXPECT_EQ(TfReportHelp::ZoomOf(QLatin1String(c.text)), c.zoom) << c.text;
}

TEST_F(ReportHelp, MissingFileOpensEmptyAndSavingCreatesIt)
{
    // The dialog is given the name without a trailing 'D', but the file it reads and writes is
    // that name plus 'D', so every file check appends it.
    const QString name = qeltest::tempDir() + QStringLiteral("/收入日报.rp");
    QFile::remove(name + QLatin1Char('D'));
    TfReportHelp empty;
    // An empty name is refused, unlike a name whose file is missing, which opens an empty document
    // below.
    EXPECT_FALSE(empty.LoadDoc(QString()));

    {
        TfReportHelp d;
        ASSERT_TRUE(d.LoadDoc(name));
        EXPECT_FALSE(d.OldFormat());
        EXPECT_TRUE(bodyText(d).trimmed().isEmpty());
        const TPageSetup page = d.RV->document().pageSetup();
        EXPECT_GT(page.width, page.height); // landscape
        EXPECT_EQ((std::vector<double>{page.left, page.top, page.right, page.bottom}),
                  std::vector<double>(4, TfReportHelp::PageMarginMm));
        d.cbbZoom->setCurrentText(QStringLiteral("150"));
        EXPECT_EQ(d.RV->zoomPercent(), 150);
        d.show();
        d.RV->setFocus();
        QTest::keyClicks(d.RV, "daily income");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        // Saving creates the missing file; leaving the scope destroys the dialog, so the next one
        // reads only what reached the disk.
        EXPECT_TRUE(QFile::exists(name + QLatin1Char('D')));
    }
    TfReportHelp again;
    ASSERT_TRUE(again.LoadDoc(name));
    EXPECT_FALSE(again.OldFormat());
    EXPECT_EQ(bodyText(again).trimmed(), QStringLiteral("daily income"));
}

TEST_F(ReportHelp, OldFormatFileOpensEmptyAndIsReplacedOnlyAfterYes)
{
    const QString name = qeltest::tempDir() + QStringLiteral("/旧说明.rp");
    // These bytes go straight into the D file; the loader must take them for the old format, and
    // Save must leave them byte for byte on a No.
    const QByteArray old("-8 1 3\n0 1 0 0 0 0 old engine text\n");
    {
        QFile f(name + QLatin1Char('D'));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    QStringList asked;
    // The answer is captured by reference, so changing it later changes what the next question
    // returns; every question text is kept in asked.
    int answer = IDNO;
    SetMessageBoxAnswer([&](const QString &, const QString &text, int) {
        asked << text;
        return answer;
    });
    TfReportHelp d;
    QStringList hints;
    // Hints arrive through the dialog's form extension; loading the old file must give exactly
    // one.
    d.QelFormEx1->OnQelShowHint = [&](const QString &text, const QString &) { hints << text; };
    ASSERT_TRUE(d.LoadDoc(name));
    EXPECT_TRUE(d.OldFormat());
    EXPECT_TRUE(bodyText(d).trimmed().isEmpty());
    ASSERT_EQ(hints.size(), 1);
    EXPECT_TRUE(hints[0].contains(QStringLiteral("旧格式"))) << hints[0].toStdString();
    // With No, Save returns false after exactly one question naming the D file, and the old bytes
    // stay untouched.
    EXPECT_FALSE(d.Save());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(name + QLatin1Char('D'))) << asked[0].toStdString();
    EXPECT_EQ(fileBytes(name + QLatin1Char('D')), old);
    // After Yes the same dialog overwrites the file, and a fresh dialog then reads it as the
    // current format.
    answer = IDYES;
    EXPECT_TRUE(d.Save());
    EXPECT_NE(fileBytes(name + QLatin1Char('D')), old);
    TfReportHelp again;
    ASSERT_TRUE(again.LoadDoc(name));
    EXPECT_FALSE(again.OldFormat());
    SetMessageBoxAnswer(nullptr);
}

TEST_F(ReportHelp, TextToolsChangeOnlyTheirOwnPropertyOfTheSelection)
{
    const QString name = qeltest::tempDir() + QStringLiteral("/工具.rp");
    QFile::remove(name + QLatin1Char('D'));
    const QString family = QFontDatabase::families().value(0);
    ASSERT_FALSE(family.isEmpty());
    {
        TfReportHelp d;
        int beeps = 0;
        // Beep and PickColor are hooks of the dialog: the beep count shows which box entries were
        // refused, and the color hook returns false when offered is invalid, as a cancelled picker
        // would.
        d.Beep = [&] { ++beeps; };
        QColor offered = Qt::red;
        d.PickColor = [&](const QColor &, QColor &chosen) {
            chosen = offered;
            return offered.isValid();
        };
        ASSERT_TRUE(d.LoadDoc(name));
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.activateWindow();
        d.RV->setFocus();
        QTest::keyClicks(d.RV, "abcdef");
        // "cd" selected with the keyboard.
        QTest::keyClick(d.RV, Qt::Key_Home);
        // After Home, two Rights put the caret after "ab"; each Shift+Right then extends the
        // selection, first over "c", then over "d".
        QTest::keyClick(d.RV, Qt::Key_Right);
        QTest::keyClick(d.RV, Qt::Key_Right);
        QTest::keyClick(d.RV, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(d.RV, Qt::Key_Right, Qt::ShiftModifier);
        ASSERT_EQ(d.RV->textCursor().selectedText(), QStringLiteral("cd"));

        QTest::mouseClick(d.btnBold, Qt::LeftButton);
        // A size with a non-digit is refused with one beep and changes nothing; the following "20"
        // is taken.
        enterInBox(d.cbbFontSize, QStringLiteral("2x"));
        EXPECT_EQ(beeps, 1);
        enterInBox(d.cbbFontSize, QStringLiteral("20"));
        // An unknown family name is refused the same way, raising the beep count to 2.
        enterInBox(d.cbbFont, QStringLiteral("没有这种字体"));
        EXPECT_EQ(beeps, 2);
        enterInBox(d.cbbFont, family);
        EXPECT_TRUE(d.RV->hasFocus()); // the editor has the focus back
        EXPECT_EQ(d.cbbFont->currentText(), family);
        QTest::mouseClick(d.btnItalic, Qt::LeftButton);
        QTest::mouseClick(d.btnItalic, Qt::LeftButton); // off again
        QTest::mouseClick(d.btnColor, Qt::LeftButton);
        offered = QColor(); // cancelled: nothing changes
        QTest::mouseClick(d.btnBackColor, Qt::LeftButton);
        EXPECT_EQ(d.RV->textCursor().selectedText(), QStringLiteral("cd"));

        // Without a selection the tools set what typing writes next.
        QTest::keyClick(d.RV, Qt::Key_End);
        // Underline is pressed with the caret at the end and no selection, so it applies only to
        // the "g" typed next.
        QTest::mouseClick(d.btnUnderline, Qt::LeftButton);
        QTest::keyClicks(d.RV, "g");
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
    }
    // Read back from the file: each tool changed its own property and only of "cd" and "g".
    TfReportHelp d;
    ASSERT_TRUE(d.LoadDoc(name));
    ASSERT_EQ(bodyText(d).trimmed(), QStringLiteral("abcdefg"));
    // Position 0 is "a", which no tool touched, so its style is the baseline for the other
    // comparisons.
    const TTextStyle plain = styleAt(d, 0);
    EXPECT_EQ(plain.fontStyle, 0);
    EXPECT_EQ(plain.size, 10);
    for (int pos : {1, 4, 5}) {
        EXPECT_EQ(styleAt(d, pos), plain) << pos;
    }
    // Expected style of "cd": bold, size 20, the chosen family and red; italic was toggled back
    // off, and the cancelled back color leaves that value as in plain.
    TTextStyle cd = plain;
    cd.fontStyle = fsBold;
    cd.size = 20;
    cd.fontName = family;
    cd.color = clRed;
    EXPECT_EQ(styleAt(d, 2), cd);
    EXPECT_EQ(styleAt(d, 3), cd);
    // The "g" is built from plain with only underline added, so nothing of the bold selection
    // leaks into text typed at the end.
    TTextStyle g = plain;
    g.fontStyle = fsUnderline;
    EXPECT_EQ(styleAt(d, 6), g);

    // The tools follow the caret: into "cd", then back to "ab".
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.RV->setFocus();
    QTest::keyClick(d.RV, Qt::Key_Home);
    auto tools = [&d] {
        return QStringList{d.cbbFont->currentText(), d.cbbFontSize->currentText(),
                           d.btnBold->isChecked() ? "B" : "-",
                           d.btnUnderline->isChecked() ? "U" : "-"};
    };
    EXPECT_EQ(tools(), (QStringList{plain.fontName, "10", "-", "-"}));
    // Four Rights place the caret after "d", so the tools show the style of "cd"; End then places
    // it after "g", whose format shows underline only.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(d.RV, Qt::Key_Right);
    EXPECT_EQ(tools(), (QStringList{family, "20", "B", "-"}));
    QTest::keyClick(d.RV, Qt::Key_End);
    EXPECT_EQ(tools(), (QStringList{plain.fontName, "10", "-", "U"}));
}

TEST_F(ReportHelp, PicturesGoInAtTheCaretAndCtrlWheelZoomWritesTheZoomBox)
{
    const QString picture = qeltest::tempDir() + QStringLiteral("/图.png");
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture));
    TfReportHelp d;
    QStringList hints;
    d.QelFormEx1->OnQelShowHint = [&](const QString &text, const QString &) { hints << text; };
    QString chosen = picture;
    // PickPicture returns whatever chosen holds at click time, so the second click can ask for a
    // file that does not exist.
    d.PickPicture = [&] { return chosen; };
    ASSERT_TRUE(d.LoadDoc(qeltest::tempDir() + QStringLiteral("/图片.rp")));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.RV->setFocus();
    QTest::keyClicks(d.RV, "ab");
    // Left puts the caret between "a" and "b", which is where the picture must land.
    QTest::keyClick(d.RV, Qt::Key_Left);
    QTest::mouseClick(d.btnPicture, Qt::LeftButton);
    chosen = qeltest::tempDir() + QStringLiteral("/无此图.png");
    QTest::mouseClick(d.btnPicture, Qt::LeftButton);
    // The unreadable file gives one hint naming only its file name, and nothing is inserted for
    // it.
    EXPECT_EQ(hints, QStringList{QStringLiteral("图片【无此图.png】无法读取")});
    const QVector<TDocItem> items = d.RV->document().items(TItemList{});
    QStringList kinds;
    for (const TDocItem &i : items)
        kinds << (i.kind == TItemKind::Picture ? QStringLiteral("picture") : i.text);
    EXPECT_EQ(kinds, (QStringList{"a", "picture", "b"}));

    // Sends a Ctrl wheel event to the editor's viewport, where the zoom is handled; a delta of 120
    // is one notch.
    auto wheel = [&](int delta) {
        const QPointF at(20, 20);
        QWheelEvent e(at, d.RV->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(d.RV->viewport(), &e);
    };
    wheel(120);
    EXPECT_EQ(d.RV->zoomPercent(), 110);
    EXPECT_EQ(d.cbbZoom->currentText(), QStringLiteral("110"));
    // From 110, two notches down give 90, so each notch is 10 percent, and the zoom box follows
    // the editor each time.
    wheel(-240);
    EXPECT_EQ(d.cbbZoom->currentText(), QStringLiteral("90"));
    EXPECT_EQ(d.RV->zoomPercent(), 90);
}
