#pragma once
// A module window on the in-process stand-in server: one server per suite (with test
// procedures that fail with the deadlock text or answer status rows), and per test a host
// context, a data module, a session and a client. The host's privilege lookup and form
// messages are recorded here.
#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "framework/qel_form.h"
#include "platform/ado/ado_query.h"
#include "peers/appserver/app_server.h"
#include "tests/support/when_shown.h"

#include <QApplication>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace qelformtest
{

// The window the tests drive: a grid, a lookup edit, a combo, a frame with an edit and a
// tool button bound to the verify action.
class TestForm : public TQelForm
{
public:
    explicit TestForm(qint64 tag = 80101010, QWidget *parent = nullptr);
    TkivInputGrid *grid;
    TkivButtonedEdit *edit;
    TkivComboEdit *combo;
    TFrame *frame;
    TkivEdit *frameEdit;
    QToolButton *verifyButton;
};

struct HostMessage {
    int type;
    qint64 id;
    QString value;
};

class FormServer : public ::testing::Test
{
protected:
    QString savedIniName; // the session's settings file outside the test
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // First column of the first row of a query on the server.
    QString scalar(const QString &sql);
    // Logs in on the demo database (flow and system parameters, templates).
    void login(const QString &code, const QString &password);

    static qel::appserver::QelAppServer *server;
    // p_test_deadlock fails with the deadlock text while this is above 0 (counting down);
    // every call is counted.
    static std::atomic<int> deadlocksLeft;
    static std::atomic<int> deadlockCalls;
    // Rows (type, err) p_test_status answers, and the arguments of its last call.
    static std::vector<std::pair<int, QString>> statusRows;
    static QStringList statusArgs;

    std::unique_ptr<TAppPara> para;
    std::unique_ptr<TkivTCPClient> client;
    std::unique_ptr<TDM> dm;
    TqelParam *session = nullptr;
    // What the client was asked to open, with the result-cache flag.
    QStringList opened;
    QList<bool> openedCached;
    // Hints of the retry rule (text, error).
    QList<QPair<QString, bool>> retryHints;
    QList<HostMessage> hostMessages;
    QSet<qint64> granted;
    int frontAnswer = 0;
};

using qeltest::WhenShown;

} // namespace qelformtest
