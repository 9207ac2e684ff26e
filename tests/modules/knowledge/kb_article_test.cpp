// The article dialog with its label picker, the label dialog, and free SQL (typed text run
// on the server) from the window and the article dialog, with and without its right.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/skin/hint_form.h"
#include "modules/knowledge/kb_app_detail.h"
#include "modules/knowledge/kb_article_dialog.h"
#include "modules/knowledge/kb_label_dialog.h"
#include "platform/vcl/message_box.h"
#include "tests/modules/knowledge/kb_fixture.h"

#include <QToolButton>

using namespace qelkbtest;
using namespace qel::knowledge;

namespace
{
class KbArticle : public KbWindowTest
{
protected:
    // The picker row of a label id.
    static int pickerRow(TfKBDADDSG *d, const QString &id)
    {
        const int row = d->SG->FindRow(QStringLiteral("id"), id);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and
        // only compile in functions that return void.
        EXPECT_GT(row, 0) << id.toStdString();
        return row;
    }
    static void fillArticle(TfKBDADDSG *d, const QString &title, const QString &content)
    {
        activate(d);
        retype(d->edttitle, title);
        retype(d->edtrich, content);
    }
    QString article(const QString &title, const QString &columns)
    {
        // With a concat expression as columns, several fields come back as one '|'-joined string
        // that a single comparison checks.
        return scalar(QStringLiteral("select ") + columns +
                      QStringLiteral(" from t_kb_data where title = '") + title +
                      QStringLiteral("'"));
    }
};
} // namespace

TEST_F(KbArticle, LabelsChosenInThePickerAreStoredAsCommaLists)
{
    open();
    // The class picked here becomes the new article's classid, which is 11 in the stored row
    // checked below.
    selectClass(QStringLiteral("11"));
    WhenShown<TfKBDADDSG> add([&](TfKBDADDSG *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("数据【添加】"));
        EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
        fillArticle(d, QStringLiteral("乙一"), QStringLiteral("带标签的内容"));
        d->edtLAB->setFocus();
        // settle lets the focus change take effect before the picker's visibility and geometry are
        // read.
        settle();
        ASSERT_TRUE(d->SG->QWidget::isVisible()) << "the picker opens below the label edit";
        const int last = d->SG->RowCount() - 1;
        EXPECT_LE(d->SG->CellRect(0, last).bottom(), d->SG->viewport()->height())
            << "every label shows without scrolling";
        // QRect::bottom() is top + height - 1, so bottom + 1 puts the picker's top edge right
        // under the label edit.
        EXPECT_EQ(d->SG->y(), d->edtLAB->geometry().bottom() + 1);
        // Label 8 is the fixture's only label with state 1.
        EXPECT_EQ(d->SG->FindRow(QStringLiteral("id"), QStringLiteral("8")), -1)
            << "stopped labels are not offered";
        clickRow(d->SG, pickerRow(d, QStringLiteral("3")));
        clickRow(d->SG, pickerRow(d, QStringLiteral("7")));
        // Labels join the edit in the order they are clicked, each with a trailing comma.
        EXPECT_EQ(d->edtLAB->text(), QStringLiteral("标签3,标签7,"));
        d->edttitle->setFocus();
        settle();
        EXPECT_FALSE(d->SG->QWidget::isVisible()) << "hidden once the focus left both";
        // Ctrl+S saves from the title edit without a button click.
        QTest::keyClick(d->edttitle, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(d->isVisible()) << "adding stays open for the next article";
        EXPECT_EQ(d->edttitle->text(), QString());
        QTest::mouseClick(d->btnClose, Qt::LeftButton);
    });
    QTest::mouseClick(view->btnAdd, Qt::LeftButton);
    ASSERT_EQ(add.shown, 1);
    // Ids are stored between commas (",3,7,") and names with a trailing comma. The classid is the
    // selected 11, and optid is 1, not the fixture's 9.
    EXPECT_EQ(article(QStringLiteral("乙一"),
                      QStringLiteral("concat(labels, '|', labelnames, '|', classid, "
                                     "'|', optid, '|', state)")),
              QStringLiteral(",3,7,|标签3,标签7,|11|1|0"));
    EXPECT_TRUE(titles().contains(QStringLiteral("乙一"))) << "the list is loaded again";

    // Modify: the stored labels come back ticked; one more is added by key.
    selectArticle(QStringLiteral("乙一"));
    WhenShown<TfKBDADDSG> modify([&](TfKBDADDSG *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("数据【修改】"));
        EXPECT_EQ(d->edtLAB->text(), QStringLiteral("标签3,标签7,"));
        EXPECT_EQ(
            d->SG->GetValue(QStringLiteral("choose"), QString(), pickerRow(d, QStringLiteral("7"))),
            QStringLiteral("1"));
        activate(d);
        d->edtLAB->setFocus();
        // Down moves focus from the label edit into the picker, on label 1's row. Space ticks that
        // row, and Return hands focus on to the content edit.
        QTest::keyClick(d->edtLAB, Qt::Key_Down);
        EXPECT_TRUE(d->SG->hasFocus());
        EXPECT_EQ(d->SG->Row(), pickerRow(d, QStringLiteral("1")));
        QTest::keyClick(d->SG, Qt::Key_Space);
        QTest::keyClick(d->SG, Qt::Key_Return);
        EXPECT_TRUE(d->edtrich->hasFocus());
        QTest::mouseClick(d->btnSave, Qt::LeftButton);
    });
    view->act_Modify->trigger();
    ASSERT_EQ(modify.shown, 1);
    // Stored in id order, with label 1 first although it was ticked last.
    EXPECT_EQ(article(QStringLiteral("乙一"), QStringLiteral("concat(labels, '|', labelnames)")),
              QStringLiteral(",1,3,7,|标签1,标签3,标签7,"));
}

TEST_F(KbArticle, ASixthLabelIsRefused)
{
    open();
    selectArticle(QStringLiteral("甲一"));
    WhenShown<TfKBDADDSG> modify([&](TfKBDADDSG *d) {
        activate(d);
        d->edtLAB->setFocus();
        QTest::keyClick(d->edtLAB, Qt::Key_Down);
        // Starting on the picker's first row, each round ticks a row and steps down. The sixth
        // tick is the one refused.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(d->SG, Qt::Key_Space);
            QTest::keyClick(d->SG, Qt::Key_Down);
        }
        EXPECT_EQ(hintText(), QStringLiteral("最大标签数为 : 5"));
        // Row 6 is the one whose tick was refused, so its choose flag stays "0".
        EXPECT_EQ(d->SG->GetValue(QStringLiteral("choose"), QString(), 6), QStringLiteral("0"));
        EXPECT_EQ(d->edtLAB->text(), QStringLiteral("标签1,标签2,标签3,标签4,标签5,"));
        QTest::mouseClick(d->btnSave, Qt::LeftButton);
    });
    QTest::mouseClick(view->btnModify, Qt::LeftButton);
    ASSERT_EQ(modify.shown, 1);
    EXPECT_EQ(article(QStringLiteral("甲一"), QStringLiteral("labels")),
              QStringLiteral(",1,2,3,4,5,"));
}

TEST_F(KbArticle, TheLabelDialogFlipsAStateDrawsItRedAndSavesIt)
{
    open();
    WhenShown<TfKbLabAdd> labels([&](TfKbLabAdd *d) {
        activate(d);
        EXPECT_GE(d->SG1->RowCount() - 1, 10) << "at least ten rows";
        const int row = d->SG1->FindRow(QStringLiteral("id"), QStringLiteral("2"));
        ASSERT_GT(row, 0);
        const int col = d->SG1->GetFieldCol(QStringLiteral("state"));
        const QRect cell = d->SG1->CellRect(col, row);
        // grab() paints the whole grid in widget coordinates while CellRect is in viewport
        // coordinates, so the cell is shifted by the viewport's position.
        const QRect inGrab = cell.translated(d->SG1->viewport()->pos());
        EXPECT_EQ(d->SG1->GetValue(QStringLiteral("state"), QString(), row),
                  QStringLiteral("在用"));
        // In use, the state cell has no red in it.
        EXPECT_EQ(redPixels(d->SG1->grab().toImage(), inGrab), 0);
        const int stopped = d->SG1->FindRow(QStringLiteral("id"), QStringLiteral("8"));
        EXPECT_EQ(d->SG1->GetValue(QStringLiteral("state"), QString(), stopped),
                  QStringLiteral("停用"));
        EXPECT_GT(redPixels(d->SG1->grab().toImage(),
                            d->SG1->CellRect(col, stopped).translated(d->SG1->viewport()->pos())),
                  0)
            << "a label stopped before is red as loaded";
        // A click on the state cell flips it from 在用 to 停用. settle lets the repaint happen before
        // the next grab.
        QTest::mouseClick(d->SG1->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        settle();
        EXPECT_EQ(d->SG1->GetValue(QStringLiteral("state"), QString(), row),
                  QStringLiteral("停用"));
        EXPECT_GT(redPixels(d->SG1->grab().toImage(), inGrab), 0);
        // A click on the name leaves the state alone.
        QTest::mouseClick(
            d->SG1->viewport(), Qt::LeftButton, Qt::NoModifier,
            d->SG1->CellRect(d->SG1->GetFieldCol(QStringLiteral("name")), row).center());
        // stateid is the stored value behind the shown state and is still 1 after the name click.
        EXPECT_EQ(d->SG1->GetValue(QStringLiteral("stateid"), QString(), row), QStringLiteral("1"));
        QTest::mouseClick(d->btnSave, Qt::LeftButton);
    });
    QTest::mouseClick(view->btnLAB->Button(), Qt::LeftButton);
    ASSERT_EQ(labels.shown, 1);
    // Only label 2 changed. Label 8 was already stopped.
    EXPECT_EQ(column(QStringLiteral("select concat(id, ':', state) from t_kb_label order by id"))
                  .join(QLatin1Char(' ')),
              QStringLiteral("1:0 2:1 3:0 4:0 5:0 6:0 7:0 8:1"));
}

TEST_F(KbArticle, FreeSqlRunsOnlyWithItsRightAndAfterTheQuestion)
{
    open();
    EXPECT_TRUE(view->btnExec->isEnabled());
    // The 300 spaces push "-- end" past character 200, and the question box shows only the first
    // 200 characters (see left(200) below).
    const QString statement = QStringLiteral("update t_kb_label set name = '改名' where id = 1") +
                              QString(300, u' ') + QStringLiteral("-- end");
    struct Case {
        const char *name;
        QString text;
        int answer;
        QString hint;
        QString labelName;  // of label 1 afterwards
        QString logMessage; // empty: no log row
    };
    const Case cases[] = {
        {"empty text", QStringLiteral("  "), IDYES, QStringLiteral("ＳＱＬ不能为空！"),
         QStringLiteral("标签1"), QString()},
        {"answered no", statement, IDNO, QString(), QStringLiteral("标签1"), QString()},
        {"failing statement", QStringLiteral("update no_such_table set x = 1"), IDYES,
         QStringLiteral("执行出错！"), QStringLiteral("标签1"),
         QStringLiteral("执行知识库SQL【甲二】执行失败")},
        {"runs", statement, IDYES, QStringLiteral("执行成功！"), QStringLiteral("改名"),
         QStringLiteral("执行知识库SQL【甲二】执行成功")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The label name and the log are reset on each pass, so one case's run or log row cannot
        // carry into the next.
        exec(QStringLiteral("update t_kb_label set name = '标签1' where id = 1"));
        exec(QStringLiteral("delete from T_Sys_Opt_Log"));
        // The class and article are picked again each pass because a successful run moves the tree
        // to class 1.
        selectClass(QStringLiteral("11"));
        selectArticle(QStringLiteral("甲二"));
        retype(view->edtmemo, c.text);
        boxes.clear();
        // Message boxes are recorded in boxes and answered with boxAnswer instead of waiting for a
        // user.
        boxAnswer = c.answer;
        // Without this, a hint still showing from the case before could pass for this case's hint.
        if (dm->m_fHintForm)
            dm->m_fHintForm->hide(); // the last case's hint
        QTest::mouseClick(view->btnExec, Qt::LeftButton);
        EXPECT_EQ(hintText(), c.hint);
        EXPECT_EQ(scalar(QStringLiteral("select name from t_kb_label where id = 1")), c.labelName);
        // dblog holds 102, the id of the selected article 甲二.
        EXPECT_EQ(scalar(QStringLiteral("select concat(message, '|', dblog) from T_Sys_Opt_Log")),
                  c.logMessage.isEmpty() ? QString() : c.logMessage + QStringLiteral("|102"));
        // Text that is only blank gets the empty-SQL hint before any question is asked.
        if (c.text.trimmed().isEmpty()) {
            EXPECT_TRUE(boxes.isEmpty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0], QStringLiteral("是否执行以下SQL？\r\n") + c.text.left(200));
        // A run refreshes the window: the first class again.
        EXPECT_EQ(view->TVCnodeid, c.answer == IDYES && c.hint == QStringLiteral("执行成功！")
                                       ? QStringLiteral("1")
                                       : QStringLiteral("11"));
    }
}

TEST_F(KbArticle, WithoutTheRightNoFreeSqlCanBeStarted)
{
    withoutFreeSql();
    open();
    EXPECT_FALSE(view->btnExec->isEnabled());
    EXPECT_FALSE(view->ac_Exec->isEnabled());
    // Dialogs built directly, outside the window, also come up with their run controls disabled.
    TfKBDADDSG articleDialog;
    EXPECT_FALSE(articleDialog.chk1->isEnabled());
    TfKBAppDetailADD generator;
    EXPECT_FALSE(generator.btnVerify->isEnabled());
    EXPECT_FALSE(generator.ac_Verify->isEnabled());

    // Ticked by code on a disabled box, the run after the save still asks the session first:
    // the article is saved, the statement neither asked about nor run.
    selectArticle(QStringLiteral("甲一"));
    WhenShown<TfKBDADDSG> modify([&](TfKBDADDSG *d) {
        fillArticle(d, QStringLiteral("改标签名"),
                    QStringLiteral("update t_kb_label set name = '改名' where id = 1"));
        // setChecked works on a disabled box, so the run after the save has to check the right
        // again itself.
        d->chk1->setChecked(true);
        QTest::mouseClick(d->btnSave, Qt::LeftButton);
    });
    QTest::mouseClick(view->btnModify, Qt::LeftButton);
    ASSERT_EQ(modify.shown, 1);
    // The save kept the article's id 101 under the new title.
    EXPECT_EQ(article(QStringLiteral("改标签名"), QStringLiteral("id")), QStringLiteral("101"));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select name from t_kb_label where id = 1")),
              QStringLiteral("标签1"));
}

TEST_F(KbArticle, SavedThenRunAsksRunsAndLogsUnderTheArticle)
{
    open();
    selectArticle(QStringLiteral("甲一"));
    WhenShown<TfKBDADDSG> modify([&](TfKBDADDSG *d) {
        fillArticle(d, QStringLiteral("改标签名"),
                    QStringLiteral("update t_kb_label set name = '改名' where id = 2"));
        d->chk1->setChecked(true);
        QTest::mouseClick(d->btnSave, Qt::LeftButton);
    });
    QTest::mouseClick(view->btnModify, Qt::LeftButton);
    ASSERT_EQ(modify.shown, 1);
    ASSERT_EQ(boxes.size(), 1);
    // The question ends with the article's content, which is the statement to run.
    EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("where id = 2")));
    EXPECT_EQ(scalar(QStringLiteral("select name from t_kb_label where id = 2")),
              QStringLiteral("改名"));
    // The log names the article by its new title, with dblog holding its id, 101.
    EXPECT_EQ(scalar(QStringLiteral("select concat(message, '|', dblog, '|', optcode) from "
                                    "T_Sys_Opt_Log")),
              QStringLiteral("执行知识库SQL【改标签名】执行成功|101|80199201"));
}
