// Notices on the stand-in server: the list window and its editor, driven as a user drives
// them, logged in as the administrator (user 1; the demo user is 3, the clerk 2).

#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_combo_edit.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "core/sql/res_sql.h"
#include "core/transport/tcp_client.h"
#include "modules/startup/admin/msg_view.h"
#include "modules/startup/startup_table.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"
#include "tests/modules/startup/admin/admin_fixture.h"
#include "tests/support/demo_server.h"

#include <QCheckBox>
#include <QTest>
#include <QToolButton>

using namespace qel::startup;
using namespace qelinpatienttest;

// The test program is no module library; the module entry answers from the report table.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID)
{
    // Passes every argument on unchanged, so isFind and the returned form are whatever FindForm
    // gives for these values.
    return FindForm(sValue, iType, isFind, iPrivilegeID);
}

namespace
{
// Each test starts with the window open on only the two seeded notices, 9001 and 9002, both
// unread, neither deleted, created today at eight, with every push the window sends recorded in
// pushes.
class MsgViewTest : public qelstartuptest::AdminWindowFixture<TfMsgView>
{
protected:
    void SetUp() override
    {
        AdminWindowFixture::SetUp();
        // A fatal failure in the base setup leaves no session or window, so the reset below must
        // not run.
        if (HasFatalFailure())
            return;
        // Receiver rows go before their notices, then the seeded receiver rows are set back to
        // unread with no read or delete time, so earlier tests leave nothing behind.
        execAll({
            "delete from T_Sys_Msg_User where msgid is not null and msgid not in "
            "('9001', '9002')",
            "delete from T_Sys_Msg where id not in ('9001', '9002')",
            "update T_Sys_Msg_User set state = 0, readtime = null, deletetime = null "
            "where msgid is not null",
        });
        // Both seeded notices get today's date, which the tests' date filters rely on.
        exec(QStringLiteral("update T_Sys_Msg set state = 0, deletetime = null, createtime = '%1'")
                 .arg(today(QStringLiteral(" 08:00:00"))));
        // The host passes a push on to the other clients, as the main window does.
        session->OnSendFormMess = [this](QObject *, TQelfmMess &m) {
            // Only message type 2 is counted as a push; any other type gets -1 and is neither
            // recorded nor broadcast.
            if (m.iMessType != 2)
                return -1;
            pushes << m.sValue;
            // The broadcast text is the push value behind the tcpfmmess_ prefix, as the second
            // client checks later; the flag is true only for privilege id 1.
            client->BroadCastQelMess(QStringLiteral("tcpfmmess_") + m.sValue, m.iPrivilegeID == 1);
            return 1;
        };
        // The hook must be in place before the window opens, so that anything the window sends
        // while opening is recorded too.
        openWindow();
    }

    // Joins the current date, as yyyy-mm-dd, with the given time, so " 08:00:00" gives eight
    // o'clock today.
    static QString today(const QString &time)
    {
        return FormatDateTime(QStringLiteral("yyyy-mm-dd"), Date()) + time;
    }
    // Gives -1 when no row of the grid holds the id; the tests take a found notice's row to be
    // above 0.
    int rowOf(const QString &id) const { return view->SG->FindRow(QStringLiteral("id"), id); }
    // Fills an open editor as a user does: subject and content typed, receivers checked.
    static void fill(TfMsg *e, const QString &subject, const QString &content,
                     const QStringList &userIds)
    {
        e->edtSubject->setFocus();
        typeText(e->edtSubject, subject);
        e->mmoContent->setFocus();
        typeText(e->mmoContent, content);
        TkivTreeView *tree = e->btnTVUser->QelTreeView();
        for (const QString &id : userIds)
            tree->SetNodeChecked(nodeById(tree, id), true);
        // The combo's value is only read back from the tree after ReadData, so checking nodes
        // without it would save no receivers.
        e->btnTVUser->ReadData();
    }

    // The sValue of each type-2 message, in the order the window sent them.
    QStringList pushes;
};

TEST_F(MsgViewTest, PublishingWritesOneReceiverRowPerOtherUserAndPushesToTheOtherClients)
{
    std::unique_ptr<TkivTCPClient> other = qeltest::connectClient(*server);
    ASSERT_NE(other, nullptr);
    QStringList heard;
    other->OnBroadCast = [&](TkivTCPClient *, const QString &s) { heard << s; };
    // A client number of 0 means the server has not yet registered the second client, and a
    // broadcast sent before then could miss it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->TCPThread()->FClientNo != 0; }, 5000));

    // Tab 1 lists the notices the user published, where adding is allowed.
    clickTab(view->TC, 1);
    ASSERT_TRUE(view->act_Add->isEnabled());
    bool saved = false;
    WhenShown<TfMsg> answer([&](TfMsg *e) {
        EXPECT_TRUE(e->btnSave->isVisible());
        fill(e, QStringLiteral("停电通知"), QStringLiteral("明日九点停电"),
             {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        QTest::mouseClick(e->btnSave, Qt::LeftButton);
        // The editor closes only on a successful save, so still being visible means the save was
        // refused.
        saved = !e->isVisible();
    });
    QTest::mouseClick(view->btnAdd, Qt::LeftButton);
    ASSERT_EQ(answer.shown, 1);
    EXPECT_TRUE(saved);
    const QString id =
        scalar(QStringLiteral("select id from T_Sys_Msg where Subject = '停电通知'"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select issuerid from T_Sys_Msg where id = '%1'").arg(id)),
              QStringLiteral("1"));
    // The publisher, though checked, receives nothing.
    EXPECT_EQ(column(QStringLiteral("select userID from T_Sys_Msg_User where msgid = '%1' and "
                                    "state = 0 order by userID")
                         .arg(id)),
              QStringLiteral("2,3"));
    EXPECT_GT(rowOf(id), 0) << "the list shows the new notice";
    // Publishing sends exactly one push, whatever the number of receivers.
    EXPECT_EQ(pushes, QStringList{QStringLiteral("MSG:MSG,")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.isEmpty(); }, 5000));
    EXPECT_EQ(heard.first(), QStringLiteral("tcpfmmess_MSG:MSG,"));
    // The receiver's bell counts the notice and shows its subject.
    exec(QStringLiteral("update T_Sys_Msg_User set state = 1 where msgid = '9001'"));
    ASSERT_TRUE(session->setSqlAppCodeByID(QStringLiteral("QelDefine_sys_msg"), true));
    session->qelResSql()->AddParam(QStringLiteral("opterid"), QStringLiteral("2"), qelStrQuoted);
    // Replacing the count prefix makes the same bell query return subjects instead of a count; one
    // unread notice gives one subject.
    EXPECT_EQ(column(session->qelResSql()->getsql().replace(
                  QStringLiteral("select count(*) as times,"), QStringLiteral("select"))),
              QStringLiteral("停电通知"));

    // A change rewrites the receivers, every one unread again.
    exec(QStringLiteral("update T_Sys_Msg_User set state = 1 where msgid = '%1'").arg(id));
    clickRow(view->SG, rowOf(id));
    WhenShown<TfMsg> change([&](TfMsg *e) {
        EXPECT_EQ(e->edtSubject->text(), QStringLiteral("停电通知"));
        EXPECT_EQ(e->btnTVUser->QelValue(), QStringLiteral("2,3"));
        TkivTreeView *tree = e->btnTVUser->QelTreeView();
        // Unchecking user 3 leaves user 2 as the only receiver, hence the single "2:0" row
        // expected below.
        tree->SetNodeChecked(nodeById(tree, QStringLiteral("3")), false);
        e->btnTVUser->ReadData();
        QTest::mouseClick(e->btnSave, Qt::LeftButton);
    });
    QTest::mouseClick(view->btnModify, Qt::LeftButton);
    ASSERT_EQ(change.shown, 1);
    EXPECT_EQ(column(QStringLiteral("select convert(varchar(10), userID) + ':' + "
                                    "convert(varchar(10), state) from T_Sys_Msg_User where msgid "
                                    "= '%1'")
                         .arg(id)),
              QStringLiteral("2:0"));
}

TEST_F(MsgViewTest, MissingInputsAndAForgedReceiverListSaveNothing)
{
    // One case per input the editor checks; the forged id is no user id at all.
    const struct {
        const char *name;
        QString subject, content;
        QStringList receivers;
        QString forged;
        QWidget *(*marked)(TfMsg *);
    } cases[] = {
        {"no receiver",
         QStringLiteral("主题"),
         QStringLiteral("内容"),
         {},
         QString(),
         [](TfMsg *e) -> QWidget * { return e->btnTVUser; }},
        {"no subject",
         QString(),
         QStringLiteral("内容"),
         {QStringLiteral("2")},
         QString(),
         [](TfMsg *e) -> QWidget * { return e->edtSubject; }},
        {"no content",
         QStringLiteral("主题"),
         QString(),
         {QStringLiteral("2")},
         QString(),
         [](TfMsg *e) -> QWidget * { return e->mmoContent; }},
        {"forged id",
         QStringLiteral("主题"),
         QStringLiteral("内容"),
         {QStringLiteral("2")},
         QStringLiteral("1) or (1=1"),
         [](TfMsg *e) -> QWidget * { return e->btnTVUser; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TfMsg editor;
        // Mode 1 with no id opens an empty editor for a new notice under the window's privilege.
        ASSERT_TRUE(editor.initFm(1, QString(), int(TfMsgView::kPrivilegeID)));
        show(&editor);
        fill(&editor, c.subject, c.content, c.receivers);
        if (!c.forged.isEmpty()) {
            TkivTreeView *tree = editor.btnTVUser->QelTreeView();
            // The node is added under the root with the bad text as its id, so the combo's value
            // carries it as if it were a user id.
            tree->SetNodeChecked(tree->AddNode(nullptr, c.forged, QStringLiteral("x")), true);
            editor.btnTVUser->ReadData();
            ASSERT_TRUE(editor.btnTVUser->QelValue().contains(c.forged));
        }
        // Cleared so that any SQL the refused save sends shows up in the failure message.
        sent.clear();
        QTest::mouseClick(editor.btnSave, Qt::LeftButton);
        EXPECT_FALSE(editor.m_isOK);
        EXPECT_TRUE(sent.isEmpty()) << sent.join(QLatin1Char('\n')).toStdString();
        auto *marked = c.marked(&editor);
        // A field counts as marked when it has the error property set or a non-empty tooltip.
        EXPECT_TRUE(marked->property("qelErrorState").toBool() || !marked->toolTip().isEmpty());
        // Only the two seeded notices remain, so no case wrote a notice.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Msg")), QStringLiteral("2"));
    }
}

TEST_F(MsgViewTest, ShowingMarksAnUnreadNoticeReadOnceAndStillOpensARead)
{
    // Tab 0 lists notices received by the logged-in user.
    ASSERT_EQ(view->TC->TabIndex(), 0);
    const int row = rowOf(QStringLiteral("9002"));
    ASSERT_GT(row, 0) << "the demo user's notice to the administrator";
    clickRow(view->SG, row);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // A read time of the past, which a second showing must keep.
        if (pass == 1)
            exec(QStringLiteral("update T_Sys_Msg_User set readtime = '2026-01-02 08:00:00' "
                                "where msgid = '9002'"));
        const QString before =
            scalar(QStringLiteral("select readtime from T_Sys_Msg_User where msgid = '9002'"));
        WhenShown<TfMsg> seen([](TfMsg *e) {
            // A received notice opens read-only: no save button and no receiver choice.
            EXPECT_FALSE(e->btnSave->isVisible());
            EXPECT_FALSE(e->btnTVUser->isEnabled());
            EXPECT_EQ(e->edtSubject->text(), QStringLiteral("病历书写培训"));
            e->close();
        });
        QTest::mouseClick(view->btnModify, Qt::LeftButton);
        EXPECT_EQ(seen.shown, 1);
        EXPECT_EQ(scalar(QStringLiteral("select state from T_Sys_Msg_User where msgid = '9002'")),
                  QStringLiteral("1"));
        const QString after =
            scalar(QStringLiteral("select readtime from T_Sys_Msg_User where msgid = '9002'"));
        if (pass == 0)
            EXPECT_FALSE(after.isEmpty());
        else
            EXPECT_EQ(after, before) << "a read notice keeps its read time";
    }
    // A notice addressed to others opens too.
    TfMsg other;
    // Modes 0 and 7 both open an existing notice; mode 2 with no id fails.
    EXPECT_TRUE(other.initFm(0, QStringLiteral("9001"), int(TfMsgView::kPrivilegeID)));
    EXPECT_TRUE(other.initFm(7, QStringLiteral("9001"), int(TfMsgView::kPrivilegeID)))
        << "an unknown mode shows";
    EXPECT_FALSE(other.initFm(2, QString(), int(TfMsgView::kPrivilegeID)));
}

TEST_F(MsgViewTest, UnreadFilterOnlyOnTheReceivedTabAndTheEndDayIsWhole)
{
    // Notice 9002 is read, so the unread filter later must hide it.
    exec(QStringLiteral("update T_Sys_Msg_User set state = 1 where msgid = '9002'"));
    // The last second of today shows whether a range ending today covers the whole day, not just
    // its midnight.
    exec(QStringLiteral("update T_Sys_Msg set createtime = '%1'")
             .arg(today(QStringLiteral(" 23:59:59"))));
    const TDateTime today = Date();
    view->dtSDate->setDateTime(today);
    view->dtEDate->setDateTime(today);
    view->act_Refresh->trigger();
    EXPECT_GT(rowOf(QStringLiteral("9002")), 0) << "the last second of the end day";
    ASSERT_TRUE(view->chkRead->isVisible());
    QTest::mouseClick(view->chkRead, Qt::LeftButton);
    EXPECT_EQ(rowOf(QStringLiteral("9002")), -1) << "read notices hidden";

    // On the published tab the read filter is hidden and the refresh SQL must not keep filtering
    // on unread state.
    clickTab(view->TC, 1);
    EXPECT_FALSE(view->chkRead->isVisible());
    EXPECT_EQ(view->btnModify->defaultAction(), view->act_Modify);
    sent.clear();
    view->act_Refresh->trigger();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_FALSE(sent.last().contains(QStringLiteral("u.state = 0"))) << sent.last().toStdString();
    EXPECT_GT(rowOf(QStringLiteral("9001")), 0) << "the administrator's own notice";
}

TEST_F(MsgViewTest, DeleteSetsTheStateOfTheTabsRowAndNoKeepsIt)
{
    // Tab 0 deletes the user's receiver row, tab 1 the notice itself, so each case checks a
    // different table's state.
    const struct {
        int tab;
        const char *id;
        const char *state;
    } cases[] = {
        {0, "9002", "select state from T_Sys_Msg_User where msgid = '9002' and userID = 1"},
        {1, "9001", "select state from T_Sys_Msg where id = '9001'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab);
        clickTab(view->TC, c.tab);
        const QString id = QString::fromLatin1(c.id);
        clickRow(view->SG, rowOf(id));
        // Answering no to the question must leave state at 0; answering yes (6) sets it to 2 and
        // drops the row from the grid.
        boxAnswer = 7; // IDNO
        view->act_Delete->trigger();
        EXPECT_EQ(scalar(QString::fromLatin1(c.state)), QStringLiteral("0"));
        boxAnswer = 6;
        view->act_Delete->trigger();
        EXPECT_EQ(scalar(QString::fromLatin1(c.state)), QStringLiteral("2"));
        EXPECT_EQ(rowOf(id), -1);
    }
    // Only the administrator's own receiver row of 9002 is at 2; deleting 9001 from the published
    // tab did not touch its receivers' rows.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Msg_User where state = 2")),
              QStringLiteral("1"))
        << "a publisher's delete leaves the receivers' rows";
}

// A user without the right to publish (as the demo clerk) reads notices but writes none.
TEST_F(MsgViewTest, WithoutThePublishRightThePublishedTabOffersNoAddOrChange)
{
    // Every right except publishing is granted, so only the publish check can turn the actions
    // off.
    session->onGetPrivilege = [](qint64 id) { return id == TfMsgView::kPublishID ? 0 : 1; };
    clickTab(view->TC, 1);
    EXPECT_FALSE(view->act_Add->isEnabled());
    EXPECT_FALSE(view->act_Modify->isEnabled());
    clickTab(view->TC, 0);
    EXPECT_TRUE(view->act_see->isEnabled()) << "reading needs no right";
}
} // namespace
