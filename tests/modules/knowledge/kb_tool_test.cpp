// The knowledge-base page driven as a user drives it: the class tree, the article list
// and its filters, the class and move dialogs, deleting, keys, wheel, export and saving
// edited contents.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/skin/rich_edit.h"
#include "modules/knowledge/kb_dialogs.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/message_box.h"
#include "tests/modules/knowledge/kb_fixture.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QMenu>
#include <QToolButton>
#include <QWheelEvent>

using namespace qelkbtest;

namespace
{
// KbTool opens the page only after the fixture's SetUp has passed, so every test starts on the
// page as its first refresh left it.
class KbTool : public KbWindowTest
{
protected:
    void SetUp() override
    {
        KbWindowTest::SetUp();
        if (!HasFatalFailure())
            open();
    }
    // The id is pasted into the SQL, so callers pass only numeric ids.
    QString articleClass(const QString &id)
    {
        return scalar(QStringLiteral("select classid from t_kb_data where id = ") + id);
    }
    // A wheel event with vertical angle delta dy is sent to the centre of the grid viewport: 120
    // is one notch up and -120 one notch down. settle lets the queued work finish before the
    // caller checks the result.
    void wheel(int dy)
    {
        QWidget *vp = view->SG->viewport();
        const QPointF at = vp->rect().center();
        QWheelEvent e(at, vp->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &e);
        settle();
    }
};
} // namespace

TEST_F(KbTool, AClassListsItsOwnAndItsChildrensArticlesALabelListsAllClasses)
{
    // Refresh selects the first class under the root.
    ASSERT_NE(view->TV->Selected(), nullptr);
    EXPECT_EQ(view->TV->Selected()->Text(), QStringLiteral("总类"));
    // Under the first class the list holds that class's own article and its child's article. This
    // matches the id-or-pid match of ClassIdSubQuery, which reaches only one level down.
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("甲一"), QStringLiteral("甲二")}))
        << "the grandchild's article stays out";
    // Class 11 lists its own article and that of its child. The memo shows the content of the
    // first listed row.
    selectClass(QStringLiteral("11"));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("甲二"), QStringLiteral("甲三")}));
    EXPECT_EQ(view->edtmemo->Text(), QStringLiteral("子类的内容"));

    // The search text reaches the template as a value: a quote is no end of it.
    view->edtsearch->setFocus();
    // Firing the search timer directly runs the search without waiting. The quotes stay inside the
    // searched value, so nothing matches.
    typeText(view->edtsearch, QStringLiteral("孙类' or '1'='1"));
    view->edtsearch->SearchTimer().Fire();
    settle();
    EXPECT_EQ(titles(), QStringList());
    retype(view->edtsearch, QStringLiteral("孙类"));
    view->edtsearch->SearchTimer().Fire();
    settle();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("甲三")});
    // The search is cleared and run again so that the label filter below is not combined with it.
    retype(view->edtsearch, QString());
    view->edtsearch->SearchTimer().Fire();
    settle();

    // A label chosen in the filter: its articles in every class.
    view->btnLAB->setFocus();
    // Typing opens the label drop-down once the timer fires. Return takes the match, whose value
    // is the label id "3".
    typeText(view->btnLAB, QStringLiteral("标签3"));
    view->btnLAB->SearchTimer().Fire();
    settle();
    ASSERT_TRUE(view->btnLAB->QelDropVisible());
    QTest::keyClick(view->btnLAB, Qt::Key_Return);
    settle();
    EXPECT_EQ(view->btnLAB->GetValue(QString()), QStringLiteral("3"));
    // The label filter ignores the selected class: 甲四 belongs to another class yet is listed.
    EXPECT_EQ(titles(), QStringList{QStringLiteral("甲四")});
    // The label box shows the names in the form LabelTexts builds, each name followed by a comma.
    EXPECT_EQ(view->edtLabShow->toPlainText(), QStringLiteral("标签: 标签3,"));
}

// Typed label text reaches the label lookup as a value, its quotes doubled.
TEST_F(KbTool, TypedLabelTextStaysAValue)
{
    // sent is cleared so that only the statements of this lookup are inspected.
    sent.clear();
    view->btnLAB->setFocus();
    typeText(view->btnLAB, QStringLiteral("标' or '1'='1"));
    view->btnLAB->SearchTimer().Fire();
    settle();
    ASSERT_FALSE(sent.filter(QStringLiteral("t_kb_label")).isEmpty());
    // The last label statement must hold the typed text between % wildcards, with every quote
    // doubled.
    EXPECT_TRUE(sent.filter(QStringLiteral("t_kb_label"))
                    .last()
                    .contains(QStringLiteral("'%标'' or ''1''=''1%'")))
        << sent.filter(QStringLiteral("t_kb_label")).last().toStdString();
    // Either no drop-down is shown, or the one shown is empty.
    EXPECT_FALSE(view->btnLAB->QelDropVisible() && view->btnLAB->DataSet()->RecordCount() > 0)
        << "no label matches the text as typed";
}

TEST_F(KbTool, TheRootTakesNoArticleAndNoNewNameKeysReachTheActions)
{
    // The root node carries id "0".
    clickNode(view->TV, view->TV->Node(0));
    ASSERT_EQ(view->TVCnodeid, QStringLiteral("0"));
    // The actions check the node themselves: on the root, Ctrl+S asks for a lower node and rename
    // refuses, even when triggered directly.
    QTest::keyClick(view->TV, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(hintText(), QStringLiteral("请选择下一节点"));
    view->nTVmoudify->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("该节点不允许修改名称"));
    // The menus follow the node (a press in the tree): no rename, no article on the root.
    clickNode(view->TV, view->TV->Node(0));
    EXPECT_TRUE(view->nTVAdd->isVisible());
    EXPECT_FALSE(view->nTVmoudify->isVisible());
    EXPECT_FALSE(view->nSGADDLIST->isVisible());

    // A class below the root offers both rename and adding an article.
    selectClass(QStringLiteral("111"));
    EXPECT_TRUE(view->nTVmoudify->isVisible());
    EXPECT_TRUE(view->nSGADDLIST->isVisible());
    view->edtsearch->setFocus();
    typeText(view->edtsearch, QStringLiteral("无此内容"));
    view->edtsearch->SearchTimer().Fire();
    settle();
    ASSERT_EQ(titles(), QStringList());
    // Ctrl+M needs a listed article. Here the search matched nothing, so it only hints.
    QTest::keyClick(view->TV, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(hintText(), QStringLiteral("请选择要修改的数据")) << "no article listed";

    // settle lets the close be processed before the visibility check.
    QTest::keyClick(view->TV, Qt::Key_E, Qt::ControlModifier);
    settle();
    EXPECT_FALSE(view->isVisible()) << "Ctrl+E closes";
}

TEST_F(KbTool, ClassesAreAddedRenamedAndDeletedKeepingTheirArticles)
{
    selectClass(QStringLiteral("2"));
    // The handler runs when the dialog appears, types the name and saves. shown counts how often
    // the dialog appeared, so the ASSERT below proves it opened once.
    WhenShown<TKbADDTV> add([&](TKbADDTV *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("分类【增加】"));
        activate(d);
        d->edtname->setFocus();
        typeText(d->edtname, QStringLiteral("新类"));
        QTest::mouseClick(d->btnSave, Qt::LeftButton);
    });
    view->nTVAdd->trigger();
    ASSERT_EQ(add.shown, 1);
    // The new class takes the selected class 2 as its PID.
    EXPECT_EQ(scalar(QStringLiteral("select PID from t_kb_Class where Name = '新类'")),
              QStringLiteral("2"));

    selectClass(QStringLiteral("2"));
    // Rename opens the same dialog filled with the current name, 另类.
    WhenShown<TKbADDTV> rename([&](TKbADDTV *d) {
        EXPECT_EQ(d->edtname->text(), QStringLiteral("另类"));
        activate(d);
        retype(d->edtname, QStringLiteral("别类"));
        QTest::mouseClick(d->btnSave, Qt::LeftButton);
    });
    view->nTVmoudify->trigger();
    ASSERT_EQ(rename.shown, 1);
    EXPECT_EQ(scalar(QStringLiteral("select Name from t_kb_Class where id = 2")),
              QStringLiteral("别类"));

    // Deleting from the tree: state 1, the articles stay as they were.
    selectClass(QStringLiteral("11"));
    // With focus on the tree, the delete button acts on the selected class. The question names
    // that class.
    view->TV->setFocus();
    QTest::mouseClick(view->btnDelete, Qt::LeftButton);
    settle();
    EXPECT_EQ(boxes.value(boxes.size() - 1), QStringLiteral("是否确认删除知识库分类 名称：子类"));
    EXPECT_EQ(scalar(QStringLiteral("select state from t_kb_Class where id = 11")),
              QStringLiteral("1"));
    // concat(state, classid) yields "011": state 0 and class 11, so the article is untouched.
    EXPECT_EQ(scalar(QStringLiteral("select concat(state, classid) from t_kb_data where id = 102")),
              QStringLiteral("011"));
    // The deleted class is taken out of the tree.
    EXPECT_EQ(nodeById(view->TV, QStringLiteral("11")), nullptr);
}

TEST_F(KbTool, ArticlesAreMovedAndDeletedFromTheGrid)
{
    // The move action is hidden first, so that the press on the row has to show it again.
    view->nSGChanClass->setVisible(false);
    selectArticle(QStringLiteral("甲二"));
    EXPECT_TRUE(view->nSGChanClass->isVisible()) << "a press on a shown row offers the move";
    WhenShown<TfChangKBDSG> move([&](TfChangKBDSG *d) {
        EXPECT_EQ(d->edtold->text(), QStringLiteral("11"));
        // Node(1) is the first class under the root, and the move dialog preselects it.
        EXPECT_EQ(d->TVnew->Selected(), d->TVnew->Node(1)) << "the first class";
        activate(d);
        clickNode(d->TVnew, nodeById(d->TVnew, QStringLiteral("2")));
        QTest::mouseClick(d->btnSave, Qt::LeftButton);
    });
    view->nSGChanClass->trigger();
    ASSERT_EQ(move.shown, 1);
    EXPECT_EQ(articleClass(QStringLiteral("102")), QStringLiteral("2"));
    // After the move, 甲二 is in class 2, which lies outside the selected class and its children, so
    // only 甲一 remains listed.
    EXPECT_EQ(titles(), QStringList{QStringLiteral("甲一")});

    selectArticle(QStringLiteral("甲一"));
    // With the answer No, the question is still shown but the article keeps state 0.
    boxAnswer = IDNO;
    QTest::keyClick(view->SG, Qt::Key_D, Qt::ControlModifier);
    settle();
    EXPECT_EQ(boxes.value(boxes.size() - 1), QStringLiteral("是否确认删除知识库数据 标题：甲一"));
    EXPECT_EQ(scalar(QStringLiteral("select state from t_kb_data where id = 101")),
              QStringLiteral("0"));
    boxAnswer = IDYES;
    selectArticle(QStringLiteral("甲一"));
    QTest::keyClick(view->SG, Qt::Key_D, Qt::ControlModifier);
    settle();
    // With the answer Yes, deleting sets state 1, and the refreshed list no longer holds the
    // article.
    EXPECT_EQ(scalar(QStringLiteral("select state from t_kb_data where id = 101")),
              QStringLiteral("1"));
    EXPECT_EQ(titles(), QStringList()) << "gone after the refresh";
}

TEST_F(KbTool, TheWheelMovesOneRowAndStopsAtTheEnds)
{
    selectClass(QStringLiteral("11"));
    // Class 11 lists two rows, and the first data row is 1.
    ASSERT_EQ(view->SG->Row(), 1);
    wheel(120);
    EXPECT_EQ(view->SG->Row(), 1) << "nothing above the first row";
    wheel(-120);
    EXPECT_EQ(view->SG->Row(), 2);
    // Moving by wheel also puts the column on classid and gives the grid focus. The memo follows
    // the new row.
    EXPECT_EQ(view->SG->Col(), view->SG->GetFieldCol(QStringLiteral("classid")));
    EXPECT_TRUE(view->SG->hasFocus());
    EXPECT_EQ(view->edtmemo->Text(), QStringLiteral("孙类的内容"));
    wheel(-120);
    EXPECT_EQ(view->SG->Row(), 2) << "nothing below the last row";
}

TEST_F(KbTool, EditedContentsAreSavedTogetherOthersAreLeftAlone)
{
    selectClass(QStringLiteral("11"));
    selectArticle(QStringLiteral("甲三"));
    // The typed content is copied into the grid's content cell at once.
    retype(view->edtmemo, QStringLiteral("改过的'内容'"));
    EXPECT_EQ(view->SG->GetValue(QStringLiteral("content")), QStringLiteral("改过的'内容'"));
    selectArticle(QStringLiteral("甲二"));
    // Moving to another row shows that row's own content, so edits are held per article until
    // saving.
    EXPECT_EQ(view->edtmemo->Text(), QStringLiteral("子类的内容"));
    QTest::mouseClick(view->btnSave, Qt::LeftButton);
    EXPECT_EQ(hintText(), QStringLiteral("保存成功"));
    // Only the edited article 103 is written: its content keeps its quotes and its optid becomes
    // 1. Article 102 keeps optid 9.
    EXPECT_EQ(
        scalar(QStringLiteral("select concat(content, '/', optid) from t_kb_data where id = 103")),
        QStringLiteral("改过的'内容'/1"));
    EXPECT_EQ(
        scalar(QStringLiteral("select concat(content, '/', optid) from t_kb_data where id = 102")),
        QStringLiteral("子类的内容/9"));
    // After a successful save no edited article is pending.
    EXPECT_TRUE(view->EditedArticles().isEmpty());
}

TEST_F(KbTool, TheExportAppendsOneLinePerRow)
{
    const QString file = qeltest::tempDir() + QStringLiteral("/kb_export.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file already holds a line, so the test can show that the export appends rather than
        // overwrites.
        f.write("before\r\n");
    }
    // The export path comes from this callback instead of a file dialog.
    TfKbTool::SetExportFileDialog([&](QWidget *) { return file; });
    QTest::mouseClick(view->btnExport, Qt::LeftButton);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is read back in the ANSI encoding. It holds the old line and then one CRLF-ended
    // content line per listed row.
    EXPECT_EQ(qel::ansi::decode(f.readAll()),
              QStringLiteral("before\r\n总类的内容\r\n子类的内容\r\n"));
}
