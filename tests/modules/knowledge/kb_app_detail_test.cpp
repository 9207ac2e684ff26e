// The page "应用场景": template rows turned into re-creation scripts and run back.

#include "controls/grids/edits/plain_edits.h"
#include "controls/skin/kiv_page_control.h"
#include "core/text/text_utils.h"
#include "modules/knowledge/kb_app_detail.h"
#include "tests/modules/knowledge/kb_fixture.h"

#include <QPushButton>

using namespace qelkbtest;

namespace
{
// The doubled quote in 'A''B' shows how quotes fare: the script doubles every quote when it embeds
// this text as a literal, and running it must store the text with its quotes as they were.
const QString kContent =
    QStringLiteral("<sql><value>select name from t where code = 'A''B'</value></sql>");

class KbTemplates : public KbWindowTest
{
protected:
    void SetUp() override
    {
        KbWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // The fixture's SetUp has already deleted every kbtest row, so this template is the only
        // row of the app when each test starts.
        exec(QStringLiteral(
                 "insert into t_sys_app_detail(id, code, appCode, name, content, orderno) "
                 "values ('kbtest_sg', 'sg', 'kbtest', '测试模板', ") +
             SqlQuoted(kContent) + QStringLiteral(", 1)"));
        open();
        // Moves to the tab at index 1 of kivPage1, which holds the SG1 grid that selectTemplate
        // searches.
        clickTab(view->kivPage1, 1);
    }
    void selectTemplate(const QString &id)
    {
        const int row = view->SG1->FindRow(QStringLiteral("id"), id);
        // FindRow gives -1 when no row matches, and row 0 is the header, so only a positive row is
        // a template.
        ASSERT_GT(row, 0) << id.toStdString();
        clickRow(view->SG1, row);
    }
    // Opens the generator on the current row with a double click; act runs in it.
    void generate(const std::function<void(TfKBAppDetailADD *)> &act)
    {
        // Registered before the double click so the callback runs while the generator is up; it
        // closes the generator through btnClose, and shown counts how many times the callback ran.
        WhenShown<TfKBAppDetailADD> shown([&](TfKBAppDetailADD *d) {
            activate(d);
            act(d);
            QTest::mouseClick(d->btnClose, Qt::LeftButton);
        });
        const QRect cell = view->SG1->CellRect(1, view->SG1->Row());
        QTest::mouseDClick(view->SG1->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        ASSERT_EQ(shown.shown, 1);
    }
    QStringList rows()
    {
        // Ordered by id, the template kbtest_sg sorts before any copy, because a copy's id adds a
        // suffix beginning with '_'.
        return column(QStringLiteral("select concat(id, '=', content) from t_sys_app_detail "
                                     "where appCode = 'kbtest' order by id"));
    }
};
} // namespace

TEST_F(KbTemplates, TheScriptRunUnchangedAddsARowWithoutTheDashesItReplacesIt)
{
    selectTemplate(QStringLiteral("kbtest_sg"));
    EXPECT_EQ(view->kivREContent->Text(), kContent);
    QString script;
    generate([&](TfKBAppDetailADD *d) {
        script = d->edtrich->Text();
        QTest::mouseClick(d->btnVerify, Qt::LeftButton);
        EXPECT_EQ(hintText(), QStringLiteral("执行成功！"));
    });
    // The generated insert is commented out only in its delete line, which is prefixed with "--".
    // The content literal opens with '\r\n, so the stored copy begins with those two characters.
    EXPECT_EQ(script,
              QStringLiteral("--delete t_sys_app_detail where appcode='kbtest' and code ='sg'"
                             "\r\ninsert into t_sys_app_detail(code,appcode,name,content)"
                             "\r\nvalues('sg','kbtest','测试模板','\r\n") +
                  QString(kContent).replace(QStringLiteral("'"), QStringLiteral("''")) +
                  QStringLiteral("')"));
    // The quotes of the content arrive as they were.
    const QString copied = QStringLiteral("\r\n") + kContent;
    // max(rowid) is read after the run, so it names the newest row; the copy's id is the template
    // id, '_', and that number.
    EXPECT_EQ(rows(),
              (QStringList{QStringLiteral("kbtest_sg=") + kContent,
                           QStringLiteral("kbtest_sg_") +
                               scalar(QStringLiteral("select max(rowid) from t_sys_app_detail")) +
                               QLatin1Char('=') + copied}));
    EXPECT_EQ(scalar(QStringLiteral("select message from T_Sys_Opt_Log")),
              QStringLiteral("执行模板脚本【kbtest_sg】执行成功"));

    selectTemplate(QStringLiteral("kbtest_sg"));
    generate([&](TfKBAppDetailADD *d) {
        d->edtrich->setFocus();
        // Ctrl+Home puts the cursor before the "--", and the two Deletes remove both dashes, so
        // the delete line runs too.
        QTest::keyClick(d->edtrich, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(d->edtrich, Qt::Key_Delete);
        QTest::keyClick(d->edtrich, Qt::Key_Delete);
        QTest::mouseClick(d->btnVerify, Qt::LeftButton);
    });
    EXPECT_EQ(rows(), QStringList{QStringLiteral("kbtest_sg=") + copied})
        << "both rows of the code replaced by one under the same id";
}

TEST_F(KbTemplates, ARowDeletedMeanwhileGivesAnEmptyGenerator)
{
    selectTemplate(QStringLiteral("kbtest_sg"));
    // The row is gone after it was selected and before the generator opens, so the generator finds
    // nothing to build from.
    exec(QStringLiteral("delete from t_sys_app_detail where appCode = 'kbtest'"));
    generate([&](TfKBAppDetailADD *d) {
        EXPECT_EQ(hintText(), QStringLiteral("没找到可修改的记录,可能该记录己被删除,请刷新后再试"));
        EXPECT_EQ(d->edtrich->Text(), QString());
        QTest::mouseClick(d->btnVerify, Qt::LeftButton);
        // Verify on an empty script reaches the empty-SQL check and runs nothing.
        EXPECT_EQ(hintText(), QStringLiteral("ＳＱＬ不能为空！"));
    });
}
