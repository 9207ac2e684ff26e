#include "framework/form_ex.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "framework/dm.h"
#include "framework/qel_form.h"
#include "platform/vcl/timer.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QThread>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace
{

const char *const kMenuActionProperty = "qelAction";
// Set on an action that has menu items bound to it: SetActionEnabled, which the privilege
// pass calls for every action of a form, looks for bound items only then.
const char *const kHasBoundItemsProperty = "qelHasBoundItems";
const char *const kFrameProperty = "qelFrame";

// The companion's debounced events run on the injectable tick, so tests move time by hand.
TQelEventClock tickClock()
{
    TQelEventClock clock;
    clock.nowMs = [] { return TickCountMs(); };
    clock.sleepMs = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    return clock;
}

// QObject::receivers is protected; a member pointer formed in a derived class may be
// called on any QObject.
struct ReceiverPeek : QObject {
    static int count(const QObject *o, const char *signal)
    {
        return (o->*(&ReceiverPeek::receivers))(signal);
    }
};

bool isFrame(const QObject *o)
{
    // TFrame has no meta-object of its own, so inherits() alone misses it. The marker is a
    // dynamic property that few widgets carry; property() would first search every
    // declared property of the class by name.
    return o->isWidgetType() &&
           (IsFrame(o) || o->inherits("TFrame") ||
            (o->dynamicPropertyNames().contains(QByteArrayView(kFrameProperty)) &&
             o->property(kFrameProperty).toBool()));
}

QAction *boundAction(const QObject *o)
{
    return qobject_cast<QAction *>(o->property(kMenuActionProperty).value<QObject *>());
}

bool isMenuItem(const QAction *a)
{
    return boundAction(a) || qobject_cast<QMenu *>(a->parent());
}

} // namespace

TQelFormEx::TQelFormEx(QWidget *host)
    : QObject(host), m_form(host), m_eventList(std::make_unique<TQelEventList>(tickClock()))
{
    setObjectName(QStringLiteral("QelFormEx1"));
    m_formHintTimer = new TTimer(this);
    m_formHintTimer->setInterval(500);
    m_showWaitTimer = new TTimer(this);
    m_showWaitTimer->setInterval(WaitTickMs);
    m_showWaitTimer->OnTimer = [this] { waitTick(); };
    // A window signals its destruction before it frees its children (this companion too).
    if (host)
        connect(host, &QObject::destroyed, this, [this] { m_hostGoing = true; });
}

TQelFormEx::~TQelFormEx()
{
    m_showWaitTimer->OnTimer = nullptr;
    // A popped-up panel whose own window is being torn down (or is gone) stays in the pane
    // and is freed with it, instead of being put back into a dying window or left behind
    // as a top-level orphan.
    const QWidget *home = m_popupPanelParent;
    if (m_popupPanel && (!home || (m_hostGoing && inHost(home))))
        m_popupPanel = nullptr;
    PopupPanelHide();
    delete m_popupPane.data();
}

bool TQelFormEx::inHost(const QWidget *w) const
{
    return !m_form || w == m_form || m_form->isAncestorOf(w);
}

// ---- event locks ----

QString TQelFormEx::LockKey(const QObject *control, const QString &sLockName)
{
    QString key;
    if (control)
        key = control->objectName() + QLatin1Char('_');
    if (!sLockName.isEmpty())
        key += sLockName;
    return key.isEmpty() ? key : QStringLiteral("lock_") + key;
}

void TQelFormEx::LockEvent(const QObject *control, const QString &sLockName)
{
    const QString key = LockKey(control, sLockName);
    if (!key.isEmpty())
        m_map.setValue(key, QStringLiteral("1"));
}

void TQelFormEx::UnLockEvent(const QObject *control, const QString &sLockName)
{
    const QString key = LockKey(control, sLockName);
    if (!key.isEmpty())
        m_map.qelDelete(key);
}

bool TQelFormEx::isLockEvent(const QObject *control, const QString &sLockName) const
{
    if (m_isProcEsc)
        return true;
    // The control's own flag: a window in a tab stays usable while the host disables its
    // main window around a modal show.
    if (const auto *w = qobject_cast<const QWidget *>(control); w && !OwnEnabled(w))
        return true;
    if (const auto *a = qobject_cast<const QAction *>(control); a && !a->isEnabled())
        return true;
    const QString key = LockKey(control, sLockName);
    if (key.isEmpty())
        return true;
    return m_map.getValue(key) == QLatin1String("1");
}

bool TQelFormEx::isFMLockEvent() const
{
    if (m_isProcEsc)
        return false;
    for (int i = 0; i < m_map.getCount(); ++i) {
        if (m_map.getKeyName(i).contains(QLatin1String("lock_")) &&
            m_map.getValue(i) == QLatin1String("1"))
            return true;
    }
    return false;
}

TQelFormEx::TEventLock::TEventLock(TQelFormEx *ex, const QObject *control, const QString &sLockName)
    : m_ex(ex), m_key(LockKey(control, sLockName))
{
    if (!ex || ex->isLockEvent(control, sLockName))
        return;
    ex->LockEvent(control, sLockName);
    m_locked = true;
}

TQelFormEx::TEventLock::~TEventLock()
{
    if (m_locked && m_ex)
        m_ex->m_map.qelDelete(m_key);
}

// ---- Esc flag ----

void TQelFormEx::setQelIsProcEsc(bool on)
{
    m_isProcEsc = on;
    if (!on)
        return;
    QPointer<TQelFormEx> self(this);
    m_eventList->addEventEx(
        QLatin1String(EscEventKey),
        [self](QObject *) {
            if (self)
                self->m_isProcEsc = false;
        },
        EscClearMs);
    m_eventList->Execute(this, QLatin1String(EscEventKey));
}

// ---- debounced events ----

void TQelFormEx::SetEventEx(const QString &sKeyName, TQelNotify OnEvent, int AEventWaitMs,
                            QObject *Sender)
{
    m_eventList->addEventEx(sKeyName, std::move(OnEvent), AEventWaitMs);
    m_eventList->Execute(Sender, sKeyName);
}

void TQelFormEx::Execute(QObject *Sender, const QString &sKeyName)
{
    m_eventList->Execute(Sender, sKeyName);
}

// ---- stopwatches ----

void TQelFormEx::SetStartTickCount(const QString &sName)
{
    m_map.setValue(QStringLiteral("TickCount_") + sName, QString::number(TickCountMs()));
}

int TQelFormEx::GetEndTickCount(const QString &sName) const
{
    // The tick is 64-bit and starts near 0, so any stored value is a real start; only a
    // missing entry counts as started now.
    bool ok = false;
    const qint64 start = m_map.getValue(QStringLiteral("TickCount_") + sName).toLongLong(&ok);
    if (!ok)
        return 0;
    const qint64 d = TickCountMs() - start;
    return static_cast<int>(std::clamp<qint64>(d, 0, std::numeric_limits<int>::max()));
}

QString TQelFormEx::GetEndTickCountToStr(const QString &sName) const
{
    return sName + QLatin1Char(':') + QString::number(GetEndTickCount(sName));
}

// ---- popup pane ----

int TQelFormEx::PopupLeft(int siteX, int panelWidth, int siteWidth)
{
    const int half = (panelWidth - siteWidth) / 2;
    return half >= siteX ? 0 : siteX - half;
}

void TQelFormEx::PopupPanel(QWidget *Panel, QWidget *SiteCont)
{
    if (!Panel || !SiteCont)
        return;
    const QPoint pt = SiteCont->mapToGlobal(QPoint(0, 5));
    PopupPanel(Panel, PopupLeft(pt.x(), Panel->width(), SiteCont->width()),
               pt.y() + SiteCont->height());
}

void TQelFormEx::PopupPanel(QWidget *Panel, int ALeft, int ATop)
{
    if (!Panel)
        return;
    PopupPanelHide();
    m_popupPanel = Panel;
    m_popupPanelParent = Panel->parentWidget();
    bool created = false;
    if (!m_popupPane) {
        auto *pane = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
        pane->setObjectName(QStringLiteral("FmPopupPane"));
        if (m_form) {
            pane->setFont(m_form->font());
            pane->setPalette(m_form->palette());
        }
        m_popupPane = pane;
        // Closed by Esc or by a click elsewhere, the pane gives its panel back at once.
        pane->installEventFilter(this);
        created = true;
        if (OnCreatePopForm)
            OnCreatePopForm(this);
    }
    if (onPopupForm)
        onPopupForm(this);
    if (!m_popupPane || !m_popupPanel)
        return;
    try {
        Panel->setParent(m_popupPane);
        Panel->move(0, 0);
        m_popupPane->resize(Panel->size());
        m_popupPane->move(ALeft, ATop);
        Panel->show();
        m_popupPane->show();
        if (created)
            m_popupPane->move(ALeft, ATop); // a new window settles its frame on first show
        m_popupPane->activateWindow();
        m_popupPane->setFocus();
    } catch (...) {
    }
}

bool TQelFormEx::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_popupPane && e->type() == QEvent::Hide && m_popupPanel)
        PopupPanelHide();
    return QObject::eventFilter(watched, e);
}

void TQelFormEx::PopupPanelHide()
{
    if (QWidget *panel = m_popupPanel) {
        m_popupPanel = nullptr;
        panel->hide();
        // Without its parent the panel stays in the pane (freed with it).
        if (m_popupPanelParent)
            panel->setParent(m_popupPanelParent);
        m_popupPanelParent = nullptr;
    }
    if (m_popupPane)
        m_popupPane->hide();
}

// ---- wait indication ----

void TQelFormEx::ShowWaitForm(bool isShow, const QString &sWaitHint)
{
    if (!m_form || !OnQelShowWaitForm)
        return;
    m_sWaitHint = sWaitHint;
    m_iShowWaitIndex = -1;
    m_form->setEnabled(!isShow);
    waitTick();
}

bool TQelFormEx::OwnEnabled(const QWidget *w)
{
    return w && !w->testAttribute(Qt::WA_ForceDisabled);
}

void TQelFormEx::waitTick()
{
    m_showWaitTimer->stop();
    if (!m_form || !OnQelShowWaitForm)
        return;
    ++m_iShowWaitIndex;
    bool isShow = !OwnEnabled(m_form);
    if (m_iShowWaitTimes > 0 && m_iShowWaitIndex > m_iShowWaitTimes)
        isShow = false;
    QPointer<TQelFormEx> self(this);
    auto handler = OnQelShowWaitForm;
    handler(isShow, m_iShowWaitIndex, m_sWaitHint);
    if (!self || !m_form)
        return;
    if (isShow)
        m_showWaitTimer->start();
    m_form->setEnabled(!isShow);
}

// ---- hints ----

void TQelFormEx::SetSGHint(TkivInputGrid *SG, int ACol, int ARow)
{
    if (!SG)
        return;
    if (ACol < 0 || ACol >= SG->GetUseColCount() || ARow < 0 || ARow >= SG->GetUseRowCount()) {
        ACol = SG->Col();
        ARow = SG->Row();
    }
    QString hint;
    SG->isErrorCell(ACol, ARow, hint);
    const QString field = SG->GetFieldName(ACol);
    if (hint.isEmpty())
        hint = SG->GetDict(field, QStringLiteral("f_Hint"));
    if (!hint.isEmpty())
        hint = QStringLiteral("【") + SG->GetDict(field, QStringLiteral("f_displayname")) +
               QStringLiteral("】") + hint;
    if (OnQelShowHint)
        OnQelShowHint(hint, QStringLiteral("objHint_") + SG->objectName());
}

void TQelFormEx::ShowCheckHint(const QString &sHint, const QString &sHintType)
{
    if (OnQelShowHint)
        OnQelShowHint(sHint, sHintType);
}

void TQelFormEx::SetFormHint(const QString &)
{
    if (OnQelFormHint)
        m_formHintList.clear();
}

int TQelFormEx::QelFormHintInterval() const
{
    return m_formHintTimer->Interval();
}

void TQelFormEx::setQelFormHintInterval(int ms)
{
    m_formHintTimer->setInterval(ms);
}

// ---- control information ----

QObject *TQelFormEx::GetComponent(const QString &sName) const
{
    if (!m_form || sName.isEmpty())
        return nullptr;
    const auto all = m_form->findChildren<QObject *>();
    for (QObject *o : all) {
        if (o->objectName().compare(sName, Qt::CaseInsensitive) == 0)
            return o;
    }
    return nullptr;
}

bool TQelFormEx::HasExecuteHandler(const QAction *ac)
{
    // A standard action always listens to itself; its handler is OnExecute.
    if (const auto *std = dynamic_cast<const TQelAction *>(ac))
        return bool(std->OnExecute);
    return ac && ReceiverPeek::count(ac, SIGNAL(triggered(bool))) > 0;
}

TQelControlInfo TQelFormEx::GetControlInfo(QObject *comP) const
{
    TQelControlInfo r;
    if (!comP)
        return r;
    r.sName = comP->objectName();
    auto describe = [&](const char *cls, const QString &caption, const QString &hint) {
        r.sClassName = QLatin1String(cls);
        r.sCaption = caption;
        r.sHint = hint;
        r.Control = comP;
    };
    if (auto *a = qobject_cast<QAction *>(comP)) {
        if (isMenuItem(a)) {
            describe("TMenuItem", a->text(), a->toolTip());
        } else if (HasExecuteHandler(a)) {
            describe("TAction", a->text(), a->toolTip());
            r.sShortCut = a->shortcut().toString(QKeySequence::PortableText);
        }
    } else if (auto *be = qobject_cast<TkivButtonedEdit *>(comP)) {
        // The condition panel labels its pop-up edits itself and notes the text on them.
        QString caption = be->QelCaption();
        if (caption.isEmpty())
            caption = be->property("QelCaption").toString();
        describe("TkivButtonedEdit", caption, be->toolTip());
    } else if (auto *le = qobject_cast<TkivLabeledEdit *>(comP)) {
        describe("TkivLabeledEdit", le->QelCaption(), le->toolTip());
    } else if (auto *img = qobject_cast<QLabel *>(comP); img && !img->pixmap().isNull()) {
        describe("TImage", QString(), img->toolTip());
    } else if (auto *e = qobject_cast<TkivEdit *>(comP)) {
        describe("TkivEdit", QString(), e->toolTip());
    } else if (auto *dt = qobject_cast<QDateTimeEdit *>(comP)) {
        describe("TDateTimePicker", QString(), dt->toolTip());
    } else if (auto *cb = qobject_cast<QComboBox *>(comP)) {
        describe("TComboBox", QString(), cb->toolTip());
    } else if (auto *tb = qobject_cast<QToolButton *>(comP)) {
        if (!tb->defaultAction())
            describe("TToolButton", tb->text(), tb->toolTip());
    }
    return r;
}

void TQelFormEx::SetControlInfo(const TQelControlInfo &rInfo)
{
    QObject *c = rInfo.Control;
    if (!c)
        return;
    if (auto *a = qobject_cast<QAction *>(c)) {
        if (isMenuItem(a) || !HasExecuteHandler(a))
            return;
        if (!rInfo.sCaption.isEmpty())
            a->setText(rInfo.sCaption);
        if (!rInfo.sHint.isEmpty())
            a->setToolTip(rInfo.sHint);
        else
            a->setToolTip(a->text());
        if (!rInfo.sShortCut.isEmpty())
            a->setShortcut(QKeySequence::fromString(rInfo.sShortCut, QKeySequence::PortableText));
    } else if (auto *w = qobject_cast<QWidget *>(c)) {
        if (!rInfo.sHint.isEmpty())
            w->setToolTip(rInfo.sHint);
    }
}

QString TQelFormEx::GetShortCutText(quint16 Key, Qt::KeyboardModifiers Shift)
{
    QStringList parts;
    if (Shift & Qt::ShiftModifier)
        parts << QStringLiteral("Shift");
    if (Shift & Qt::ControlModifier)
        parts << QStringLiteral("Ctrl");
    if (Shift & Qt::AltModifier)
        parts << QStringLiteral("Alt");
    if (Key >= 112 && Key <= 123)
        parts << QStringLiteral("F") + QString::number(Key - 111);
    else if ((Key >= 65 && Key <= 90) || (Key >= 48 && Key <= 57))
        parts << QString(QChar(Key));
    return parts.join(QLatin1Char('+'));
}

namespace
{
bool holdsFormControls(const QObject *qtPart)
{
    if (qobject_cast<const QStackedWidget *>(qtPart))
        return true;
    const auto *area = qobject_cast<const QAbstractScrollArea *>(qtPart->parent());
    return area && !OwnsParts(area) && area->viewport() == qtPart;
}
} // namespace

void TQelFormEx::walkComponents(QObject *parent, const QString &prefix, bool inFrame,
                                const TSetComponentInfo &cb, bool &stop)
{
    const auto children = parent->children();
    for (QObject *o : children) {
        if (stop)
            return;
        if (o == this)
            continue;
        // Other windows are not this form's components; menus are, with their items.
        if (auto *w = qobject_cast<QWidget *>(o); w && w->isWindow() && !qobject_cast<QMenu *>(w))
            continue;
        // Qt's own parts (tab bars, extension buttons, viewports...) are no components, but
        // two hold the form's: a tab widget's page stack and a scroll box's viewport.
        if (o->objectName().startsWith(QLatin1String("qt_"))) {
            if (holdsFormControls(o))
                walkComponents(o, prefix, inFrame, cb, stop);
            continue;
        }
        if (isFrame(o)) {
            walkComponents(o, prefix + o->objectName() + QLatin1Char('_'), true, cb, stop);
            continue;
        }
        if (!o->objectName().isEmpty()) {
            const bool answer = cb(o, prefix);
            if (answer && !inFrame) {
                stop = true;
                return;
            }
        }
        // Components placed on panels belong to the form as well; the parts a control
        // builds for itself do not.
        if (!OwnsParts(o))
            walkComponents(o, prefix, inFrame, cb, stop);
    }
}

void TQelFormEx::LoadFormComponents(const TSetComponentInfo &onSetComponentInfo)
{
    if (!m_form || !onSetComponentInfo)
        return;
    bool stop = false;
    walkComponents(m_form, QString(), false, onSetComponentInfo, stop);
}

void TQelFormEx::BindMenuItem(QAction *item, QAction *action)
{
    if (!item || !action)
        return;
    item->setProperty(kMenuActionProperty, QVariant::fromValue<QObject *>(action));
    action->setProperty(kHasBoundItemsProperty, true);
    QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
}

void TQelFormEx::SetActionEnabled(QAction *ac, bool isEnabled)
{
    if (!m_form || !ac)
        return;
    ac->setEnabled(isEnabled);
    if (!ac->property(kHasBoundItemsProperty).toBool())
        return;
    const auto actions = m_form->findChildren<QAction *>();
    for (QAction *item : actions) {
        if (item != ac && boundAction(item) == ac)
            item->setVisible(isEnabled);
    }
}

// ---- database pointers ----

void TQelFormEx::LoadDBEvents(const TQelFormEx *other)
{
    if (!other)
        return;
    OnOpenSQL = other->OnOpenSQL;
    OnExecSQL = other->OnExecSQL;
    OnTransSQL = other->OnTransSQL;
}

void TQelFormEx::LoadDBEvents(const IobDatabase &db)
{
    OnOpenSQL = db.OpenSQL;
    OnExecSQL = db.ExecSQL;
    OnTransSQL = db.TransSQL;
}

bool TQelFormEx::OpenSQL(const QString &sql, TADOQuery *Query)
{
    try {
        return OnOpenSQL && OnOpenSQL(sql, Query);
    } catch (const std::exception &) {
        return false;
    }
}

bool TQelFormEx::ExecSQL(const QString &sql)
{
    try {
        return OnExecSQL && OnExecSQL(sql);
    } catch (const std::exception &) {
        return false;
    }
}

bool TQelFormEx::TransSQL(const QStringList &sqls)
{
    try {
        return OnTransSQL && OnTransSQL(sqls);
    } catch (const std::exception &) {
        return false;
    }
}
