// The main window's system menu opens the extra windows from their items, as a user's click
// does, and modal ones close from a timer (the smoke run's way).
#include "client/about_form.h"
#include "client/data_lock.h"
#include "client/his_main.h"
#include "client/main_menu.h"
#include "client/push_form.h"
#include "client/qel_define.h"
#include "client/set_skin.h"
#include "client/work_warn.h"
#include "controls/skin/page_control.h"
#include "platform/vcl/timer.h"
#include "tests/client/client_fixture.h"

#include <QApplication>
#include <QTimer>

using namespace qelclienttest;

namespace
{

class HisMainExtras : public ClientServer
{
protected:
    void SetUp() override
    {
        ClientServer::SetUp();
        if (HasFatalFailure())
            return;
        openMain(main, {QStringLiteral("QelNoSuchModule.dll")});
        if (HasFatalFailure())
            return;
        main->StartProgram = [this](const QString &program, const QStringList &args,
                                    const QString &, const QProcessEnvironment &) {
            started << program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
            return true;
        };
        ASSERT_TRUE(dm->LoadSQLCache(QStringLiteral("DataDict"), QString()));
    }
    void TearDown() override
    {
        closeMain(main);
        ClientServer::TearDown();
    }
    // Clicks the item; the modal window that opens is recorded by class and rejected.
    QString clickModal(TMenuItem *item)
    {
        QString seen;
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&seen, &timer] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            timer.stop();
            seen = QString::fromLatin1(w->metaObject()->className());
            QMetaObject::invokeMethod(w, "reject");
        });
        timer.start();
        item->Click();
        timer.stop();
        settle();
        return seen;
    }
    std::unique_ptr<TfHisMain> main;
    QStringList started;
};

TEST_F(HisMainExtras, SystemMenuItemsOpenTheirWindows)
{
    EXPECT_TRUE(main->nskin->Visible);
    EXPECT_TRUE(main->nWorkWarn->Visible);
    EXPECT_TRUE(main->nDataLock->Visible);
    EXPECT_TRUE(main->nQelExeEx->Visible);
    EXPECT_EQ(main->nQelExeEx->Count(), 2);
    EXPECT_EQ(clickModal(main->nAbout), QStringLiteral("TfAbout"));
    EXPECT_EQ(clickModal(main->nWorkWarn), QStringLiteral("TfmWorkWarn"));
    EXPECT_EQ(clickModal(main->nDataLock), QStringLiteral("TfDataLock"));
    const int pages = main->PC->PageCount();
    main->nskin->Click();
    ASSERT_EQ(main->PC->PageCount(), pages + 1);
    EXPECT_NE(qobject_cast<TfSetSkin *>(main->PC->ActivePage()->QelForm()), nullptr);
    // The program in the program folder that is missing gives a hint; the bare name starts.
    main->nQelExeEx->Items(0)->Click();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0], QStringLiteral("gnome-calculator "));
}

TEST_F(HisMainExtras, TopBarItemOpensTheContactPanel)
{
    QString seen;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&seen, &timer] {
        if (QWidget *w = QApplication::activeModalWidget(); w && w->isVisible()) {
            timer.stop();
            seen = w->windowTitle();
            QMetaObject::invokeMethod(w, "reject");
        }
    });
    timer.start();
    main->OpenContactPanel(QStringLiteral("通讯录"));
    EXPECT_EQ(seen, QStringLiteral("通讯录"));
}

TEST_F(HisMainExtras, PushFormMessageShowsThePopup)
{
    TQelfmMess m;
    m.iMessType = 10;
    m.sValue = QStringLiteral("新的会诊申请");
    EXPECT_EQ(main->m_QelDefine->GetFormMess(nullptr, m), 0);
    auto *define = dynamic_cast<TQelDefine *>(main->m_QelDefine.get());
    ASSERT_NE(define, nullptr);
    EXPECT_TRUE(define->m_fPush->isVisible());
}

} // namespace
