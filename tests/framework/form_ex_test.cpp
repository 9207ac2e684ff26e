/*
 * Checks TQelFormEx, the companion built on a host widget: event locks keyed by control and lock
 * name, the Esc flag that lifts the form-wide guard, stopwatches and debounced events read from an
 * injected tick, wait ticks driven by a manual timer, popup panels, shortcut texts, the component
 * walk through frames, control info, grid hints and SQL forwarding. Time never comes from the
 * clock here. FakeTick and TimerControl::SetManual let a test move ticks and fire timers by hand,
 * and both are put back before the test ends.
 */
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "framework/form_ex.h"
#include "platform/vcl/timer.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>
#include <stdexcept>

namespace
{

// A tick source the test moves by hand; restored when the test ends.
class FakeTick
{
public:
    // Installs a lambda that returns now. The source reads the field on each call, so raising now
    // between calls is all a test needs to move time.
    FakeTick()
    {
        SetTickSource([this] { return now; });
    }
    // Handing back nullptr keeps later tests from reading this object's field after it is gone.
    ~FakeTick() { SetTickSource(nullptr); }
    // Starts at 1000; the times in the tests below are reached by adding to it.
    qint64 now = 1000;
};

// Names an existing widget, or a new plain child of parent when w is null, and returns it; the
// lookups below go by object name.
QWidget *named(QWidget *parent, const char *name, QWidget *w = nullptr)
{
    if (!w)
        w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

TEST(FormExLocks, KeysAndLocks)
{
    QWidget host;
    TQelFormEx ex(&host);
    QWidget *btnSave = named(&host, "btnSave");
    // Same name in another letter case, used to show that keys ignore case.
    QWidget *upper = named(&host, "BTNSAVE");

    struct Case {
        const char *what;
        QObject *control;
        const char *lockName;
        const char *key;
    } cases[] = {
        {"neither", nullptr, "", ""},
        {"control only", btnSave, "", "lock_btnSave_"},
        {"name only", nullptr, "Save", "lock_Save"},
        {"both", btnSave, "Save", "lock_btnSave_Save"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The key is lock_, then the control's name plus an underscore when there is a control,
        // then the lock name; with neither part the key is empty.
        EXPECT_EQ(TQelFormEx::LockKey(c.control, QLatin1String(c.lockName)), QLatin1String(c.key));
        ex.LockEvent(c.control, QLatin1String(c.lockName));
        // No key: nothing stored, and the handler must not run.
        EXPECT_TRUE(ex.isLockEvent(c.control, QLatin1String(c.lockName)));
        // isFMLockEvent is true only for the rows that stored a key.
        EXPECT_EQ(ex.isFMLockEvent(), *c.key != 0);
        ex.UnLockEvent(c.control, QLatin1String(c.lockName));
        // After unlocking, a row with a real key reads free again, while the keyless row still
        // reads locked.
        EXPECT_EQ(ex.isLockEvent(c.control, QLatin1String(c.lockName)), *c.key == 0);
        EXPECT_FALSE(ex.isFMLockEvent());
    }

    // Letter case: a lock of btnSave/Save is the lock of BTNSAVE/sAVE.
    ex.LockEvent(btnSave, QStringLiteral("Save"));
    EXPECT_TRUE(ex.isLockEvent(upper, QStringLiteral("sAVE")));
    ex.UnLockEvent(upper, QStringLiteral("SAVE"));
    EXPECT_FALSE(ex.isLockEvent(btnSave, QStringLiteral("Save")));

    // Disabled controls and actions count as locked.
    btnSave->setEnabled(false);
    // No lock was taken here: the disabled state alone answers true.
    EXPECT_TRUE(ex.isLockEvent(btnSave));
    QAction act(&host);
    act.setObjectName(QStringLiteral("actSave"));
    // An action counts too, but only once it is disabled.
    EXPECT_FALSE(ex.isLockEvent(&act));
    act.setEnabled(false);
    EXPECT_TRUE(ex.isLockEvent(&act));
}

TEST(FormExLocks, GuardReleasesWhenTheHandlerRaises)
{
    QWidget host;
    TQelFormEx ex(&host);
    QWidget *btn = named(&host, "btnPost");
    // The handler takes a scoped lock and returns at once if the lock is already held.
    auto handler = [&] {
        TQelFormEx::TEventLock lock(&ex, btn, QStringLiteral("post"));
        if (lock.Skipped())
            return false;
        // A second click while this one runs is turned away.
        TQelFormEx::TEventLock again(&ex, btn, QStringLiteral("post"));
        EXPECT_TRUE(again.Skipped());
        EXPECT_TRUE(ex.isFMLockEvent());
        throw std::runtime_error("save failed");
    };
    // The exception leaves through the lock's destructor, which must free both the key and the
    // form-wide flag.
    EXPECT_THROW(handler(), std::runtime_error);
    EXPECT_FALSE(ex.isLockEvent(btn, QStringLiteral("post")));
    EXPECT_FALSE(ex.isFMLockEvent()); // Esc closes the window again
}

TEST(FormExLocks, EscFlagClearsTwoSecondsAfterTheLastEsc)
{
    FakeTick tick;
    QWidget host;
    TQelFormEx ex(&host);
    QWidget *btn = named(&host, "btnA");
    // A held lock keeps isFMLockEvent true, which is what the Esc flag has to override.
    ex.LockEvent(btn);
    auto fireEsc = [&] {
        // Esc handling registers an event under EscEventKey; ticking that event is how the timeout
        // gets checked.
        TQelEventEx *e = ex.QelEventList().GetEventEx(QLatin1String(TQelFormEx::EscEventKey));
        ASSERT_NE(e, nullptr);
        e->Tick();
    };

    ex.setQelIsProcEsc(true);
    // While Esc is being handled, even a widget that holds no lock reads as locked.
    EXPECT_TRUE(ex.isLockEvent(named(&host, "free")));
    EXPECT_FALSE(ex.isFMLockEvent()); // while Esc is handled the form may close
    tick.now += 1500;
    ex.setQelIsProcEsc(true); // a second Esc restarts the wait
    // First Esc at 1000, second at 2500, now 4499, only 1999 after the last one, so the flag
    // stays. One more millisecond reaches 2000 and clears it, and btnA's held lock shows again in
    // isFMLockEvent.
    tick.now += 1999;
    fireEsc();
    EXPECT_TRUE(ex.QelIsProcEsc());
    tick.now += 1;
    fireEsc();
    EXPECT_FALSE(ex.QelIsProcEsc());
    EXPECT_TRUE(ex.isFMLockEvent());

    ex.setQelIsProcEsc(true);
    // Setting false clears the flag at once, without waiting for a tick.
    ex.setQelIsProcEsc(false);
    EXPECT_FALSE(ex.QelIsProcEsc());
}

TEST(FormEx, StopwatchesOnTheInjectedTick)
{
    FakeTick tick;
    tick.now = 0; // the tick of a fresh process starts at 0
    QWidget host;
    TQelFormEx ex(&host);
    ex.SetStartTickCount(QStringLiteral("load"));
    tick.now = 250;
    // Names ignore case: the watch started as load is read as LOAD, 250 after its start.
    EXPECT_EQ(ex.GetEndTickCount(QStringLiteral("LOAD")), 250);
    EXPECT_EQ(ex.GetEndTickCountToStr(QStringLiteral("load")), QStringLiteral("load:250"));
    // A watch that was never started reads 0.
    EXPECT_EQ(ex.GetEndTickCount(QStringLiteral("never")), 0);
}

TEST(FormEx, DebouncedEventRunsOnceWithTheLastSender)
{
    FakeTick tick;
    QWidget host;
    TQelFormEx ex(&host);
    QObject a, b;
    QList<QObject *> senders;
    // The event waits 200 after the last call; the sender given here is only the first one.
    ex.SetEventEx(
        QStringLiteral("Search"), [&](QObject *s) { senders << s; }, 200, &a);
    tick.now += 100;
    // Execute at 1100 from b restarts the wait and replaces the sender; the event name is matched
    // without case.
    ex.Execute(&b, QStringLiteral("SEARCH"));
    TQelEventEx *e = ex.QelEventList().GetEventEx(QStringLiteral("search"));
    ASSERT_NE(e, nullptr);
    tick.now += 199;
    // At 1299 only 199 have passed since Execute, so nothing runs; at 1300 the handler runs once,
    // with b.
    e->Tick();
    EXPECT_TRUE(senders.isEmpty());
    tick.now += 1;
    e->Tick();
    EXPECT_EQ(senders, QList<QObject *>{&b});
}

TEST(FormEx, WaitTicksEndAfterShowWaitTimes)
{
    // Manual timers fire only when the test calls Fire, so the loop below decides every tick.
    TimerControl::SetManual(true);
    QWidget host;
    TQelFormEx ex(&host);
    // With 150 ticks allowed, the callback sees times 0 through 150 with isShow true (151 calls),
    // then one call at 151 with isShow false that ends the wait: 152 calls in all.
    ex.setQelShowWaitTimes(150);
    std::vector<std::pair<int, bool>> calls;
    ex.OnQelShowWaitForm = [&](bool &isShow, int times, const QString &hint) {
        EXPECT_EQ(hint, QStringLiteral("正在查询"));
        calls.emplace_back(times, isShow);
    };
    ex.ShowWaitForm(true, QStringLiteral("正在查询"));
    // The host stays disabled while the wait runs and is enabled again when it ends.
    EXPECT_FALSE(host.isEnabled());
    // The bound of 200 stops the loop even if the timer never switches itself off.
    for (int i = 0; i < 200 && ex.ShowWaitTimer()->Enabled(); ++i)
        ex.ShowWaitTimer()->Fire();
    ASSERT_EQ(calls.size(), 152u);
    for (int i = 0; i <= 150; ++i)
        EXPECT_EQ(calls[size_t(i)], std::make_pair(i, true)) << "tick " << i;
    EXPECT_EQ(calls.back(), std::make_pair(151, false));
    EXPECT_TRUE(host.isEnabled());
    EXPECT_FALSE(ex.ShowWaitTimer()->Enabled());

    // Ended by the caller: one final call with isShow False.
    calls.clear();
    // With 0 ticks allowed the wait lasts until the caller ends it; the start, one fire and the
    // end give three calls.
    ex.setQelShowWaitTimes(0);
    ex.ShowWaitForm(true, QStringLiteral("正在查询"));
    ex.ShowWaitTimer()->Fire();
    ex.ShowWaitForm(false, QStringLiteral("正在查询"));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls.back(), std::make_pair(0, false));
    EXPECT_TRUE(host.isEnabled());
    EXPECT_FALSE(ex.ShowWaitTimer()->Enabled());
    TimerControl::SetManual(false);
}

TEST(FormEx, ADisabledAncestorNeitherLocksNorKeepsTheWaitGoing)
{
    TimerControl::SetManual(true);
    QWidget mainWindow; // the host disables it around modal shows
    QWidget *host = named(&mainWindow, "fTab");
    QWidget *button = named(host, "btnSave");
    TQelFormEx ex(host);
    std::vector<std::pair<int, bool>> calls;
    ex.OnQelShowWaitForm = [&](bool &isShow, int times, const QString &) {
        calls.emplace_back(times, isShow);
    };
    // Runs twice, with the outer window enabled and then disabled, and expects the same answers
    // both times: only the button's own enabled state decides the lock, and the wait ends
    // normally.
    for (const bool ancestorEnabled : {true, false}) {
        SCOPED_TRACE(ancestorEnabled ? "ancestor enabled" : "ancestor disabled");
        mainWindow.setEnabled(ancestorEnabled);
        EXPECT_FALSE(ex.isLockEvent(button, QStringLiteral("save")));
        button->setEnabled(false);
        EXPECT_TRUE(ex.isLockEvent(button, QStringLiteral("save")));
        button->setEnabled(true);
        calls.clear();
        ex.ShowWaitForm(true, QStringLiteral("正在查询"));
        ex.ShowWaitForm(false, QString());
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls.back(), std::make_pair(0, false));
        EXPECT_FALSE(ex.ShowWaitTimer()->Enabled());
        // OwnEnabled answers true even while the outer window is disabled, showing the wait gave
        // the host back its own state.
        EXPECT_TRUE(TQelFormEx::OwnEnabled(host));
    }
    TimerControl::SetManual(false);
}

TEST(FormEx, PopupUnderAControlNearTheLeftEdge)
{
    // The results fit x minus half of (second argument minus third), floored at 0. So 500 - (300 -
    // 100) / 2 = 400, 3 - 100 is below 0 and gives 0, and (101 - 100) / 2 is 0 under integer
    // division, leaving 500.
    EXPECT_EQ(TQelFormEx::PopupLeft(3, 300, 100), 0);
    EXPECT_EQ(TQelFormEx::PopupLeft(100, 300, 100), 0);   // half equals x
    EXPECT_EQ(TQelFormEx::PopupLeft(500, 300, 100), 400); // centred under the site
    EXPECT_EQ(TQelFormEx::PopupLeft(500, 101, 100), 500); // integer division

    QWidget host;
    host.setGeometry(0, 100, 400, 300);
    auto *site = new QPushButton(&host);
    site->setGeometry(2, 10, 60, 24);
    host.show();
    TQelFormEx ex(&host);
    auto *panel = new QWidget(&host);
    panel->resize(300, 120);
    // The panel moves into a separate pane that takes the panel's size. The pane sits at x 0
    // because the button is near the left edge, and its y is the button's screen top plus 5 plus
    // the button's height.
    ex.PopupPanel(panel, site);
    ASSERT_NE(ex.FmPopupPane(), nullptr);
    EXPECT_EQ(panel->parentWidget(), ex.FmPopupPane());
    EXPECT_EQ(ex.FmPopupPane()->pos().x(), 0);
    EXPECT_EQ(ex.FmPopupPane()->pos().y(), site->mapToGlobal(QPoint(0, 5)).y() + site->height());
    EXPECT_EQ(ex.FmPopupPane()->size(), QSize(300, 120));
    // Hiding gives the panel back to the widget it came from and hides the pane, which still
    // exists.
    ex.PopupPanelHide();
    EXPECT_EQ(panel->parentWidget(), &host);
    EXPECT_FALSE(ex.FmPopupPane()->isVisible());
}

TEST(FormEx, PopupPanelOfAClosingWindowGoesWithThePane)
{
    enum Home { Host, FrameBefore, FrameAfter };
    // The cases differ in where the panel lives: the host itself, a child created before the
    // companion, or a child created after it.
    for (Home where : {Host, FrameBefore, FrameAfter}) {
        SCOPED_TRACE(int(where));
        const auto windowsBefore = QApplication::topLevelWidgets().size();
        auto *host = new QWidget;
        host->setGeometry(0, 100, 400, 300);
        host->show();
        QWidget *home = where == FrameBefore ? new QWidget(host) : nullptr;
        auto *ex = new TQelFormEx(host);
        if (where == FrameAfter)
            home = new QWidget(host);
        if (!home)
            home = host;
        auto *panel = new QWidget(home);
        panel->resize(200, 80);
        ex->PopupPanel(panel, 10, 10);
        ASSERT_NE(ex->FmPopupPane(), nullptr);
        int panelFreed = 0, paneFreed = 0;
        bool diedInHost = false;
        QObject::connect(panel, &QObject::destroyed, [&] {
            ++panelFreed;
            diedInHost = panel->parentWidget() == host || host->isAncestorOf(panel);
        });
        QObject::connect(ex->FmPopupPane(), &QObject::destroyed, [&] { ++paneFreed; });
        // Deleting the window must free the panel once and outside the dying window, free the
        // pane, and leave no extra top-level window behind.
        delete host;
        EXPECT_EQ(panelFreed, 1);
        EXPECT_FALSE(diedInHost) << "put back into the window being destroyed";
        EXPECT_EQ(paneFreed, 1);
        EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
    }

    // A companion that goes on its own while its window stays gives the panel back.
    QWidget host;
    auto *ex = new TQelFormEx(&host);
    auto *frame = new QWidget(&host);
    auto *panel = new QWidget(frame);
    ex->PopupPanel(panel, 10, 10);
    // When only the companion is deleted, the panel goes back to its frame instead of being freed
    // with the pane.
    delete ex;
    EXPECT_EQ(panel->parentWidget(), frame);
}

TEST(FormEx, ShortCutTexts)
{
    const struct {
        quint16 key;
        Qt::KeyboardModifiers mods;
        const char *text;
    } cases[] = {
        {116, Qt::ControlModifier | Qt::ShiftModifier, "Shift+Ctrl+F5"},
        {13, Qt::AltModifier, "Alt"},
        {123, Qt::NoModifier, "F12"},
        {83, Qt::ControlModifier | Qt::AltModifier, "Ctrl+Alt+S"},
        {48, Qt::NoModifier, "0"},
        {111, Qt::NoModifier, ""},
    };
    // Modifier names come before the key, in the order Shift, Ctrl, Alt; the rows expecting only
    // Alt or an empty text use codes that yield no key text.
    for (const auto &c : cases)
        EXPECT_EQ(TQelFormEx::GetShortCutText(c.key, c.mods), QLatin1String(c.text)) << c.key;
}

TEST(FormEx, ComponentsOfFramesCarryTheirPrefixes)
{
    QWidget host;
    TQelFormEx ex(&host);
    named(&host, "edName");
    QWidget *frPage = named(&host, "frPage");
    frPage->setProperty("qelFrame", true);
    named(frPage, "edA");
    QWidget *frInner = named(frPage, "frInner");
    frInner->setProperty("qelFrame", true);
    named(frInner, "edB");
    QWidget *panel = named(&host, "pnlBottom");
    named(panel, "btnOk");
    // Controls on tab pages and in scroll boxes are the form's; Qt's parts around them are not.
    auto *tabs = new QTabWidget(&host);
    named(&host, "pcMain", tabs);
    QWidget *tsOne = named(tabs, "tsOne");
    named(tsOne, "edC");
    tabs->addTab(tsOne, QStringLiteral("一"));
    auto *box = new QScrollArea(&host);
    named(&host, "sbBox", box);
    QWidget *content = named(box, "pnlContent");
    named(content, "edD");
    box->setWidget(content);

    QStringList seen;
    // The callback gets each component with the names of the frames around it as prefix, joined by
    // underscores; frames are marked by the qelFrame property. Inside a frame its answer is
    // ignored, so true for edA stops nothing.
    ex.LoadFormComponents([&](QObject *c, const QString &prefix) {
        seen << prefix + c->objectName();
        return c->objectName() == QLatin1String("edA"); // ignored inside a frame
    });
    // The walk is depth first: a parent comes before its children, as pnlBottom before btnOk.
    EXPECT_EQ(seen.join(u' ').toStdString(),
              (QStringList{"edName", "frPage_edA", "frPage_frInner_edB", "pnlBottom", "btnOk",
                           "pcMain", "tsOne", "edC", "sbBox", "pnlContent", "edD"})
                  .join(u' ')
                  .toStdString());

    seen.clear();
    ex.LoadFormComponents([&](QObject *c, const QString &) {
        seen << c->objectName();
        return true; // outside frames True stops the walk
    });
    // The first component answers true, so the walk ends right after it.
    EXPECT_EQ(seen, QStringList{"edName"});
    // The lookup by name ignores case and reaches into nested frames.
    EXPECT_EQ(ex.GetComponent(QStringLiteral("EDB"))->objectName(), QStringLiteral("edB"));
}

TEST(FormEx, ControlInfoByClassAndBoundMenuItems)
{
    QWidget host;
    TQelFormEx ex(&host);
    auto *actSave = new QAction(QStringLiteral("保存"), &host);
    actSave->setObjectName(QStringLiteral("actSave"));
    actSave->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    actSave->setToolTip(QStringLiteral("保存记录"));
    // The empty connection is what makes the action count as having a handler; actIdle has none.
    QObject::connect(actSave, &QAction::triggered, &host, [] {});
    auto *actIdle = new QAction(QStringLiteral("空"), &host);
    auto *menu = new QMenu(&host);
    auto *miSave = new QAction(QStringLiteral("保存(&S)"), menu);
    miSave->setObjectName(QStringLiteral("miSave"));
    TQelFormEx::BindMenuItem(miSave, actSave);
    menu->addAction(miSave);
    auto *ed = new TkivLabeledEdit(&host);
    ed->setObjectName(QStringLiteral("edName"));
    ed->setQelCaption(QStringLiteral("姓名"));
    auto *tb = new QToolButton(&host);
    tb->setDefaultAction(actSave);
    auto *plain = new QPushButton(&host);

    // sClassName gives the names the expectations list, such as TAction for this QAction and
    // TMenuItem for the bound menu item.
    TQelControlInfo r = ex.GetControlInfo(actSave);
    EXPECT_EQ(r.sClassName, QStringLiteral("TAction"));
    EXPECT_EQ(r.sCaption, QStringLiteral("保存"));
    EXPECT_EQ(r.sShortCut, QStringLiteral("Ctrl+S"));
    EXPECT_EQ(r.Control, actSave);
    EXPECT_EQ(ex.GetControlInfo(actIdle).Control, nullptr); // no handler
    EXPECT_EQ(ex.GetControlInfo(miSave).sClassName, QStringLiteral("TMenuItem"));
    r = ex.GetControlInfo(ed);
    EXPECT_EQ(r.sClassName, QStringLiteral("TkivLabeledEdit"));
    EXPECT_EQ(r.sCaption, QStringLiteral("姓名"));
    // A tool button that only shows an action is not reported as a control of its own.
    EXPECT_EQ(ex.GetControlInfo(tb).Control, nullptr); // a tool button of an action
    EXPECT_EQ(ex.GetControlInfo(plain).Control, nullptr);

    // An empty hint becomes the caption; a shortcut text is parsed.
    TQelControlInfo in;
    in.Control = actSave;
    in.sCaption = QStringLiteral("存盘");
    in.sShortCut = QStringLiteral("Ctrl+Shift+F5");
    // No hint is set, so the caption becomes the tooltip; the shortcut text is parsed into a key
    // sequence.
    ex.SetControlInfo(in);
    EXPECT_EQ(actSave->toolTip(), QStringLiteral("存盘"));
    EXPECT_EQ(actSave->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F5")));

    // Disabling the action hides the menu item bound to it; enabling the action shows the item
    // again.
    ex.SetActionEnabled(actSave, false);
    EXPECT_FALSE(actSave->isEnabled());
    EXPECT_FALSE(miSave->isVisible());
    ex.SetActionEnabled(actSave, true);
    EXPECT_TRUE(miSave->isVisible());
}

TEST(FormEx, GridHintNamesTheColumn)
{
    QWidget host;
    TQelFormEx ex(&host);
    auto *sg = new TkivInputGrid(&host);
    sg->setObjectName(QStringLiteral("sgList"));
    sg->InitDefaultDictHead();
    // The dictionary gives field age the display name that the hint is expected to carry.
    sg->SetDict(QStringLiteral("age"), QStringLiteral("f_DisplayName"), QStringLiteral("年龄"));
    sg->SetDict(QStringLiteral("age"), QStringLiteral("f_UseState"), QStringLiteral("1"));
    sg->ClearGrid(3);
    const int col = sg->GetFieldCol(QStringLiteral("age"));
    ASSERT_GE(col, 0);
    sg->SetError(true, QStringLiteral("不能小于0"), col, 1);
    QString hint, type;
    ex.OnQelShowHint = [&](const QString &h, const QString &t) {
        hint = h;
        type = t;
    };
    // The hint is the column's display name in 【】 followed by the error text, and its type is
    // objHint_ plus the grid's name.
    ex.SetSGHint(sg, col, 1);
    EXPECT_EQ(hint, QStringLiteral("【年龄】不能小于0"));
    EXPECT_EQ(type, QStringLiteral("objHint_sgList"));
    sg->setCol(col);
    sg->setRow(1);
    hint.clear();
    ex.SetSGHint(sg, 99, 99); // outside: the current cell
    EXPECT_EQ(hint, QStringLiteral("【年龄】不能小于0"));
}

TEST(FormEx, SqlPointersAnswerFalseOnFailure)
{
    QWidget host;
    TQelFormEx ex(&host);
    // With no database events loaded, ExecSQL answers false.
    EXPECT_FALSE(ex.ExecSQL(QStringLiteral("update t set a=1")));
    IobDatabase db;
    // A throwing ExecSQL must come back as false, not as an exception.
    db.ExecSQL = [](const QString &) -> bool { throw std::runtime_error("lost"); };
    db.TransSQL = [](const QStringList &sqls) { return sqls.size() == 2; };
    ex.LoadDBEvents(db);
    TQelFormEx other(&host);
    // other takes its events from ex, so its calls reach db through ex; OpenSQL was never set and
    // answers false.
    other.LoadDBEvents(&ex);
    EXPECT_FALSE(other.ExecSQL(QStringLiteral("update t set a=1")));
    EXPECT_TRUE(other.TransSQL({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(other.OpenSQL(QStringLiteral("select 1"), nullptr));
}
