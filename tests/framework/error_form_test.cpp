// The shared error dialog: its views, header lines and picture, the log toggle, copying,
// the modal showing that frees the process-wide dialog, the picture helpers, and the
// session's lookups reporting through it.
#include "controls/skin/panel.h"
#include "controls/skin/rich_edit.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/skinned_controls.h"
#include "framework/error_form.h"
#include "framework/form_ex.h"
#include "tests/framework/form_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

namespace
{

class ErrorFormTest : public qelformtest::FormServer
{
protected:
    // Each test builds TfError against the skin pack next to the executable; the picture checks
    // below read colours that come from that pack.
    void SetUp() override
    {
        FormServer::SetUp();
        dm->kivSkinData1->setSkinDataFile(QCoreApplication::applicationDirPath() +
                                          QStringLiteral("/skin/Default.skin"));
    }
};

using ModalCloser = qelformtest::WhenShown<TfError>;

} // namespace

TEST_F(ErrorFormTest, ViewsByFlags)
{
    // One row per flags value: which buttons and the log group are visible, whether the tool panel
    // sits at the bottom, the height, and the caption of the more button before the form is shown.
    struct Case {
        const char *name;
        int flags;
        bool yes, copy, more, log, toolAtBottom;
        int height;
        const char *moreCaption;
    };
    // Not yet shown: the tool panel's bottom (80 + 40) + 10 + 30, plus 250 expanded.
    const Case cases[] = {
        {"brief error", 0, false, true, true, false, false, 160, "更多"},
        {"brief information", 131072, false, true, true, false, false, 160, "更多"},
        {"confirmation", 4, true, false, false, true, true, 387, "更多"},
        {"detailed", 7, false, true, false, true, true, 410, "简明"},
    };
    // The brief rows give 120 + 10 + 30 = 160; the detailed row adds the 250 of the expanded log
    // to reach 410, and its more button already carries the collapse caption.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TfError f;
        // clearLog applies the flags as well as emptying the content, and a new form per row keeps
        // one row's state out of the next.
        f.clearLog(c.flags);
        EXPECT_EQ(f.m_iFlags, c.flags);
        EXPECT_EQ(!f.btYes->isHidden(), c.yes);
        EXPECT_EQ(!f.btCopy->isHidden(), c.copy);
        EXPECT_EQ(!f.btMore->isHidden(), c.more);
        EXPECT_EQ(!f.grpMore->isHidden(), c.log);
        EXPECT_EQ(f.PnlToolAtBottom(), c.toolAtBottom);
        EXPECT_EQ(f.height(), c.height);
        EXPECT_EQ(f.btMore->text(), QString::fromUtf8(c.moreCaption));
        // Only the confirmation flags leave the form fixed in size; every other row expects it to
        // be resizable.
        EXPECT_EQ(f.m_CanResize, c.flags != 4);
    }
}

TEST_F(ErrorFormTest, HeaderLinesAndLog)
{
    TfError f;
    // addLog returns the form, so calls chain. A header made only of line breaks stays out of the
    // hint list, leaving the second header as the only hint line.
    f.clearLog(0)
        ->addLog(QStringLiteral("\r\r"), QStringLiteral("分隔"))
        ->addLog(QStringLiteral(" 保存失败"), QStringLiteral("主键重复"), 3);
    ASSERT_EQ(f.m_HintList.Count(), 1);
    EXPECT_EQ(f.m_HintList.Strings(0), QStringLiteral(" 保存失败"));
    const QString log = f.edtLog->toPlainText();
    // The log puts header and content together with nothing between them, as the second check
    // shows.
    EXPECT_TRUE(log.contains(QStringLiteral("分隔"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" 保存失败主键重复"))) << log.toStdString();

    // Lines of the header: at most three decide the start, the header's height the end.
    EXPECT_EQ(TfError::HeaderLineTops(5, 13), (QList<int>{10, 26, 42, 58}));
    // Both 13-high cases step 16 between tops, and five lines still yield only four tops.
    EXPECT_EQ(TfError::HeaderLineTops(1, 14), (QList<int>{33}));
    EXPECT_EQ(TfError::HeaderLineTops(2, 13), (QList<int>{20, 36}));
    // With a 32-high picture and one line, the header starts at 24, the same y at which the brief
    // view paints its picture square.
    EXPECT_EQ(TfError::HeaderTop(1, 32, true), 24);
    EXPECT_EQ(TfError::HeaderTop(2, 32, true), 16);
    EXPECT_EQ(TfError::HeaderTop(4, 32, true), 10);
}

TEST_F(ErrorFormTest, BriefViewPaintsThePictureOrTurnsDetailed)
{
    TfError f;
    f.clearLog(0)->addLog(QStringLiteral("错误"), QStringLiteral("详细"));
    f.show();
    ASSERT_FALSE(f.Image1->isHidden());
    // The header strip is 80 high, matching the 80 in the height sum above.
    const QImage &header = f.HeaderImage();
    ASSERT_EQ(header.height(), 80);
    // The demo pack's red sign in the 32 x 32 square at (15, 24); the form colour above it.
    const QColor inside = header.pixelColor(15 + 5, 24 + 16);
    EXPECT_GT(inside.red(), 150);
    EXPECT_LT(inside.green(), 100);
    // (31, 20) lies four rows above the square's top at 24, so it must still be the plain window
    // colour.
    EXPECT_EQ(header.pixelColor(31, 20), f.palette().color(QPalette::Window));
    f.hide();

    TfError info;
    info.clearLog(131072)->addLog(QStringLiteral("提示"), QString());
    info.show();
    // The information flags swap the red sign for a blue one at the same spot.
    const QColor blue = info.HeaderImage().pixelColor(15 + 5, 24 + 16);
    EXPECT_GT(blue.blue(), 150);
    EXPECT_LT(blue.red(), 100);
    info.hide();

    TfError empty;
    empty.clearLog(0)->addLog(QString(), QStringLiteral("只有内容"));
    empty.show();
    // With no header text, the form turns itself into the log-only view: no picture, no more
    // button, and the tool panel at the bottom.
    EXPECT_EQ(empty.m_iFlags, 131073);
    EXPECT_TRUE(empty.Image1->isHidden());
    EXPECT_FALSE(empty.grpMore->isHidden());
    EXPECT_TRUE(empty.btMore->isHidden());
    EXPECT_TRUE(empty.PnlToolAtBottom());
}

TEST_F(ErrorFormTest, MoreTogglesTheLog)
{
    TfError f;
    f.clearLog(0)->addLog(QStringLiteral("错误"), QStringLiteral("详细"));
    f.show();
    // The first click expands the log and renames the button; the second click collapses it and
    // must give back exactly the 250 pixels it added.
    QTest::mouseClick(f.btMore, Qt::LeftButton);
    EXPECT_EQ(f.btMore->text(), QStringLiteral("简明"));
    EXPECT_TRUE(f.grpMore->isVisible());
    const int expanded = f.height();
    QTest::mouseClick(f.btMore, Qt::LeftButton);
    EXPECT_EQ(f.btMore->text(), QStringLiteral("更多"));
    EXPECT_FALSE(f.grpMore->isVisible());
    EXPECT_EQ(expanded - f.height(), 250);
    // Shown: the tool panel's bottom + 10, no room for a caption bar.
    EXPECT_EQ(f.height(), f.pnlTool->geometry().bottom() + 1 + 10);
}

TEST_F(ErrorFormTest, CopyPutsTheLogOnTheClipboard)
{
    TfError f;
    QStringList hints;
    // The copy confirmation goes out through the form's hint handler and is captured here instead
    // of shown.
    f.QelFormEx1->OnQelShowHint = [&](const QString &h, const QString &) { hints << h; };
    f.clearLog(0)->addLog(QStringLiteral("标题"), QStringLiteral("第一行"));
    f.show();
    QTextCursor caret = f.edtLog->textCursor();
    // A known caret position lets the test check where copying leaves the cursor afterwards.
    caret.setPosition(2);
    f.edtLog->setTextCursor(caret);
    // Clearing first proves that the text found later came from this copy.
    QApplication::clipboard()->clear();
    QTest::mouseClick(f.btCopy, Qt::LeftButton);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("标题第一行")));
    EXPECT_EQ(hints, QStringList{QStringLiteral("己复制到剪贴板")});
    // The caret is back where it was, with one character selected.
    EXPECT_EQ(f.edtLog->textCursor().selectionStart(), 2);
    EXPECT_EQ(f.edtLog->textCursor().selectedText().size(), 1);
}

TEST_F(ErrorFormTest, ShowingEmptiesAndFreesTheSharedDialog)
{
    // GetErrorForm hands out one shared dialog, and asking twice before it is shown gives the same
    // object; QPointer notices when it is freed.
    QPointer<TfError> first = GetErrorForm();
    EXPECT_EQ(GetErrorForm(), first.data());
    first->clearLog(0)->addLog(QStringLiteral("错误"), QStringLiteral("详细"));
    QStringList seen;
    // The closer runs once the dialog appears and presses exit, which makes qelShowModal answer 2.
    ModalCloser closer([&](TfError *f) {
        seen << f->m_HintList.Text();
        QTest::mouseClick(f->btExit, Qt::LeftButton);
    });
    EXPECT_EQ(first->qelShowModal(wsNormal), 2);
    EXPECT_EQ(closer.shown, 1);
    // Right after the modal returns, the old dialog still exists but is emptied, and GetErrorForm
    // already builds a new one; the old one goes only when deferred deletes are processed.
    ASSERT_TRUE(first);
    EXPECT_EQ(first->m_HintList.Count(), 0);
    EXPECT_TRUE(first->edtLog->toPlainText().isEmpty());
    TfError *second = GetErrorForm();
    EXPECT_NE(second, first.data());
    EXPECT_EQ(second->m_HintList.Count(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // The confirmation view answers 1 after "是".
    second->clearLog(4)->addLog(QStringLiteral("确认"), QStringLiteral("继续吗"));
    ModalCloser yes([](TfError *f) { QTest::mouseClick(f->btYes, Qt::LeftButton); });
    EXPECT_EQ(second->qelShowModal(wsNormal), 1);
}

TEST_F(ErrorFormTest, SessionLookupsReportInTheDialog)
{
    QStringList lines;
    // Collects each hint line plus the whole log text, then closes through the exit handler
    // directly instead of a click.
    ModalCloser closer([&](TfError *f) {
        for (int i = 0; i < f->m_HintList.Count(); ++i)
            lines << f->m_HintList.Strings(i);
        lines << f->edtLog->toPlainText();
        f->btExitClick();
    });
    // An unknown scene code makes the lookup fail and report through the shared dialog, which is
    // shown exactly once.
    EXPECT_FALSE(session->setSqlAppCodeByID(QStringLiteral("fNoSuchScene_SQL"), true));
    ASSERT_EQ(closer.shown, 1);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("未找到应用场合"));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("fNoSuchScene_SQL")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("请联系管理员")));
}

TEST(ErrorFormPictures, SniffAndDraw)
{
    // Each pair is the first two bytes of a stream, packed low byte first into the quint16 the
    // sniffer takes; the last two pairs are not recognised and give 0.
    const struct {
        quint8 b0, b1;
        int kind;
    } sniff[] = {{0x0A, 0x05, 5}, {0x38, 0x42, 7}, {0x47, 0x49, 4}, {0x49, 0x49, 10},
                 {0x42, 0x4D, 2}, {0x89, 0x50, 6}, {0x59, 0xA6, 8}, {0xFF, 0xD8, 3},
                 {0x01, 0xDA, 9}, {0x4D, 0x42, 0}, {0x00, 0x00, 0}};
    for (const auto &s : sniff)
        EXPECT_EQ(SniffImageType(quint16(s.b0 | (s.b1 << 8))), s.kind) << int(s.b0);

    QImage canvas(40, 40, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    TMemoryStream empty;
    // An empty stream draws nothing and answers false.
    EXPECT_FALSE(DrawImageStream(&p, empty, QRect(0, 0, 40, 40)));
    TMemoryStream gif(QByteArray("GIF89a\x01\x00\x01\x00", 10));
    // The position starts off the beginning, yet drawing succeeds and leaves the position at 0.
    gif.setPosition(4);
    EXPECT_TRUE(DrawImageStream(&p, gif, QRect(0, 0, 40, 40)));
    EXPECT_EQ(gif.Position(), 0);
    TMemoryStream brokenPng(QByteArray("\x89PNG broken", 11));
    // Matching leading bytes are not enough: data that fails to decode answers false.
    EXPECT_FALSE(DrawImageStream(&p, brokenPng, QRect(0, 0, 40, 40)));
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray bmp;
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    red.save(&buf, "BMP");
    TMemoryStream bmpStream(bmp);
    // The 4 x 4 picture is scaled into the 20 x 20 target, so the target's centre (20, 20) turns
    // red while (5, 5), outside the target, stays white.
    EXPECT_TRUE(DrawImageStream(&p, bmpStream, QRect(10, 10, 20, 20)));
    p.end();
    EXPECT_EQ(canvas.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(5, 5), QColor(Qt::white));
}
