#pragma once
// The client shell on the in-process stand-in server: one server per suite; per test a
// host context, a data module, a session logged in as the demo administrator (settings
// file in a temporary folder) and a client. Message boxes are answered by `boxAnswer`
// and recorded.
#include "client/his_main.h"
#include "client/main_menu.h"
#include "client/menu_item.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "peers/appserver/app_server.h"

#include <QSet>
#include <gtest/gtest.h>
#include <memory>

namespace qelclienttest
{

// One row of a privilege menu fixture.
struct MenuRow {
    qint64 code;
    QString name;
    qint64 pcode;
    int type;
    int rifelyflag;
    int groupNo;
};

class ClientServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    QString scalar(const QString &sql);
    bool exec(const QString &sql);
    // The menu query answers these rows (in this order) instead of v_sys_privilege.
    void useMenuRows(const QList<MenuRow> &rows);
    // Runs queued events and deferred deletions (closed tabs go that way).
    static void settle();
    // Info lines logged since the last call.
    QStringList takeInfoLog();
    // The data module's hint text, empty when none is shown.
    QString hintText() const;
    // A main window connected to the stand-in server, timers manual, its menu built from
    // these module libraries; closeMain ends it as the program does and restores the timers.
    void openMain(std::unique_ptr<TfHisMain> &main, const QStringList &modules);
    static void closeMain(std::unique_ptr<TfHisMain> &main);

    static qel::appserver::QelAppServer *server;
    static bool menuTableMade;
    std::unique_ptr<TAppPara> para;
    std::unique_ptr<TkivTCPClient> client;
    std::unique_ptr<TDM> dm;
    TqelParam *session = nullptr;
    QString iniPath;
    QStringList boxes; // texts of the message boxes asked
    int boxAnswer = 6; // IDYES
};

} // namespace qelclienttest
