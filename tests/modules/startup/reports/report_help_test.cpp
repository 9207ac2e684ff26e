// The report explanation dialog on files in a temporary folder: a new explanation typed and
// saved, read back; a file of the old format opened empty and replaced only after a Yes.

#include "core/session/qel_param.h"
#include "framework/form_ex.h"
#include "modules/startup/documents/doc_model.h"
#include "modules/startup/documents/widgets/richview.h"
#include "modules/startup/reports/report_help.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/widgets/message_box.h"
#include "tests/support/test_support.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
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
        GetQelParam()->onGetPrivilege = [](qint64 id) { return id == 0 ? 1 : 0; };
    }
    void TearDown() override { GetQelParam()->onGetPrivilege = nullptr; }
};

QString bodyText(TfReportHelp &d)
{
    return d.RV->document().document(TDocPartKind::Body)->toPlainText();
}

QByteArray fileBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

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
    const QString name = qeltest::tempDir() + QStringLiteral("/收入日报.rp");
    QFile::remove(name + QLatin1Char('D'));
    TfReportHelp empty;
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
    const QByteArray old("-8 1 3\n0 1 0 0 0 0 old engine text\n");
    {
        QFile f(name + QLatin1Char('D'));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    QStringList asked;
    int answer = IDNO;
    SetMessageBoxAnswer([&](const QString &, const QString &text, int) {
        asked << text;
        return answer;
    });
    TfReportHelp d;
    QStringList hints;
    d.QelFormEx1->OnQelShowHint = [&](const QString &text, const QString &) { hints << text; };
    ASSERT_TRUE(d.LoadDoc(name));
    EXPECT_TRUE(d.OldFormat());
    EXPECT_TRUE(bodyText(d).trimmed().isEmpty());
    ASSERT_EQ(hints.size(), 1);
    EXPECT_TRUE(hints[0].contains(QStringLiteral("旧格式"))) << hints[0].toStdString();
    EXPECT_FALSE(d.Save());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(name + QLatin1Char('D'))) << asked[0].toStdString();
    EXPECT_EQ(fileBytes(name + QLatin1Char('D')), old);
    answer = IDYES;
    EXPECT_TRUE(d.Save());
    EXPECT_NE(fileBytes(name + QLatin1Char('D')), old);
    TfReportHelp again;
    ASSERT_TRUE(again.LoadDoc(name));
    EXPECT_FALSE(again.OldFormat());
    SetMessageBoxAnswer(nullptr);
}
