#pragma once
// A module's windows on the in-process stand-in server, as the host runs them: the
// client shell's fixture (one server per suite on a fresh demo database; per test a host
// context, a data module and a session logged in as the demo administrator, message boxes
// answered by boxAnswer and recorded), and on top of it what a module window needs: the
// "DataDict" and "CodeDetail" caches the login loads, the module's entry bound to the
// host's objects as DLLEnter binds it, the session's error dialogs kept instead of shown
// (a test fails when one was), and every SQL text the window's client was asked to run.
// The window fixtures of every module derive from ModuleWindowTest.
//
//   TEST_F(ModuleWindowTest, ...) {
//       TfWardView view;             // a module window, created as the factory would
//       show(&view);                 // offscreen and active, as a host tab shows it
//       QTest::mouseClick(view.btnDisable, Qt::LeftButton);
//       EXPECT_EQ(hintText(), ...);  // what the user saw
//   }
#include "tests/client/client_fixture.h"
#include "tests/framework/form_fixture.h"

#include <QImage>
#include <QRect>
#include <QStringList>
#include <functional>

class TkivInputGrid;
class TkivTabControl;
class TkivTreeView;
class TTreeNode;

namespace qelinpatienttest
{

using qelformtest::WhenShown;

// The test connector library (libqelfakeconn.so) as the connector list loaded it: its
// script, its calls so far and its reset. Null functions when the list has not loaded it.
class FakeConnectorLib
{
public:
    FakeConnectorLib();
    ~FakeConnectorLib();
    FakeConnectorLib(const FakeConnectorLib &) = delete;
    FakeConnectorLib &operator=(const FakeConnectorLib &) = delete;
    bool loaded() const { return m_lib != nullptr; }

    void (*script)(const char *) = nullptr;
    const char *(*calls)() = nullptr;
    void (*reset)() = nullptr;

private:
    void *m_lib = nullptr;
};

class ModuleWindowTest : public qelclienttest::ClientServer
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The hint the data module shows now without its line end, empty when none.
    QString hintText() const { return ClientServer::hintText().trimmed(); }
    // Shows the window offscreen at its size, as a host tab does, makes it the active
    // window (so focus moves as typed) and runs queued events.
    static void show(QWidget *window);
    // Makes a shown window (a modal dialog) the active one.
    static void activate(QWidget *window);
    // Typed as a user types (Chinese included), into w.
    static void typeText(QWidget *w, const QString &text);
    // A click on a tab of a tab strip, a row of a grid, a node's caption or check box.
    static void clickTab(TkivTabControl *tabs, int index);
    static void clickRow(TkivInputGrid *grid, int row);
    // The editor a grid cell of the window opens when it is entered with the window active;
    // null when it opens none.
    static QWidget *cellEditor(QWidget *window, TkivInputGrid *grid, int col, int row);
    static void clickNode(TkivTreeView *tree, TTreeNode *node, bool checkBox = false);
    // The first node whose record has this id, null when none.
    static TTreeNode *nodeById(TkivTreeView *tree, const QString &id);
    // Pixels of a picture inside r that are clearly red.
    static int redPixels(const QImage &picture, const QRect &r);
    // Log lines of a kind written since the last call.
    static QStringList takeLog(int logType);
    // Sets a flow parameter as the session read it at login.
    void flow(const QString &code, int value);
    // Writes a workstation parameter (section "LocalParam" of the settings file).
    void setLocal(const char *key, const QString &value);
    // The doctor's workstation the order entry runs on: western pharmacy 1, herbal pharmacy
    // 2, dispensing from 1, the advanced entry (ZYTocalculateType 1) and each drug's own
    // default usage (ZYDefaultType 1), read again by the session.
    void doctorWorkstation();

    QStringList sent;                          // SQL the window's client was asked to run
    QStringList sessionErrors;                 // the session's error dialogs, "name: text"
    std::function<int(const QString &)> onBox; // answers a box; unset: boxAnswer
};

} // namespace qelinpatienttest
