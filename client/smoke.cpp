#include "client/smoke.h"

#include "client/his_main.h"
#include "client/menu_item.h"
#include "controls/skin/hint_form.h"
#include "controls/skin/navigate.h"
#include "controls/skin/page_control.h"
#include "core/session/qel_param.h"
#include "core/system/event_ex.h"
#include "framework/dm.h"
#include "framework/error_form.h"
#include "framework/form_ex.h"
#include "framework/qel_form.h"
#include "platform/vcl/widgets/app_state.h"
#include "platform/vcl/widgets/message_box.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <exception>

namespace
{
constexpr int kPollMs = 25;
TSmokeRun *g_activeRun = nullptr;

bool ignoredTopLevel(QWidget *w)
{
    return qobject_cast<TfHintForm *>(w) || qobject_cast<QMenu *>(w) ||
           w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup;
}

TSmokeEntry entryOf(qint64 id, const QString &caption, const QString &source)
{
    TSmokeEntry e;
    e.id = id;
    e.caption = caption;
    e.source = source;
    return e;
}

// Leaf items that open something; separators and folders are walked, not opened.
bool opensSomething(const TMenuItem *item)
{
    return item->Visible && item->Enabled && !item->IsLine() && item->Count() == 0 && item->OnClick;
}
} // namespace

TSmokeRun::TSmokeRun(TfHisMain *main, const QString &folder, QObject *parent)
    : QObject(parent), m_main(main), m_folder(folder)
{
}

TSmokeRun::~TSmokeRun()
{
    if (g_activeRun == this)
        g_activeRun = nullptr;
    if (m_answering)
        SetMessageBoxAnswer(nullptr);
}

void TSmokeRun::ReportException(const QString &what)
{
    if (g_activeRun && g_activeRun->m_exception.isEmpty())
        g_activeRun->m_exception = what;
}

QString TSmokeRun::PictureName(qint64 id, const QString &caption)
{
    QString name = caption.trimmed();
    for (QChar &c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32 ||
            QStringLiteral(":*?\"<>|").contains(c))
            c = QLatin1Char('_');
    if (name.isEmpty())
        name = QStringLiteral("window");
    return QString::number(id) + QLatin1Char('-') + name + QStringLiteral(".png");
}

void TSmokeRun::collectMenu(QList<TStep> &steps, QSet<qint64> &seen, TMenuItem *root,
                            const QString &source, const QSet<TMenuItem *> &skip)
{
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem *item = root->Items(i);
        if (!item || skip.contains(item) || !item->Visible)
            continue;
        if (item->Count() > 0) {
            collectMenu(steps, seen, item, source, skip);
            continue;
        }
        if (!opensSomething(item))
            continue;
        // One visit per window: the same privilege can sit in several menus.
        if (item->Tag != 0 && seen.contains(item->Tag))
            continue;
        if (item->Tag != 0)
            seen.insert(item->Tag);
        QPointer<TMenuItem> guard(item);
        steps << TStep{entryOf(item->Tag, item->Caption, source), [guard] {
                           if (guard)
                               guard->Click();
                       }};
    }
}

QList<TSmokeRun::TStep> TSmokeRun::plan()
{
    QList<TStep> steps;
    QSet<qint64> seen;
    TfHisMain *m = m_main;
    // The main menu without the two fixed menus, then the report menu.
    collectMenu(steps, seen, m->MainMenu1, QStringLiteral("menu"), {m->nReport, m->nSys});
    collectMenu(steps, seen, m->nReport, QStringLiteral("report"), {});
    // The navigation desk: the left modules that open a window themselves, and every
    // button of the other modules' flow pages. The pages are read into a bar of our own:
    // clicking a module here would act (re-login and exit modules do).
    TkivNavigate flows;
    flows.hide();
    flows.setQelImageFlow(true);
    if (TDM *dm = GetDM())
        flows.setQelSkinData(dm->kivSkinData1);
    for (TImageModule *module : m->nvModule->Modules()) {
        const QString moduleTag = module->ATag;
        auto clickModule = [m, moduleTag] {
            TImageModule *im = m->nvModule->FindATag(moduleTag);
            if (im)
                m->nvModule->ClickModule(im);
            return im != nullptr;
        };
        if (moduleTag.startsWith(QStringLiteral("sys_"), Qt::CaseInsensitive))
            continue;
        if (moduleTag.startsWith(QStringLiteral("fn_"), Qt::CaseInsensitive)) {
            const qint64 id = module->DLLName.toLongLong();
            if (id <= 9 || seen.contains(id) || m->GetPrivilegeValue(id) != 1)
                continue;
            seen.insert(id);
            steps << TStep{entryOf(id, module->Caption, QStringLiteral("desk")),
                           [clickModule] { clickModule(); }};
            continue;
        }
        flows.ClearModule(false);
        flows.setQelFlowName(moduleTag);
        for (TImageModule *button : flows.Modules()) {
            bool ok = false;
            const qint64 id = button->ATag.toLongLong(&ok);
            const bool desktopEditor = button->ATag == QLatin1String("SetMyWork");
            if (!desktopEditor &&
                (!ok || id <= 9 || seen.contains(id) || m->GetPrivilegeValue(id) != 1))
                continue;
            if (desktopEditor && seen.contains(-1))
                continue;
            seen.insert(desktopEditor ? -1 : id);
            const QString buttonName = button->AName;
            steps << TStep{entryOf(desktopEditor ? 0 : id, button->Caption, QStringLiteral("desk")),
                           [m, clickModule, buttonName] {
                               if (!clickModule())
                                   return;
                               if (TImageModule *b = m->sn_Flow->FindModule(buttonName))
                                   m->sn_Flow->ClickModule(b);
                           }};
        }
    }
    // The top bar's contact panels (its re-login and exit buttons act instead).
    for (TImageModule *button : m->nvTop->Modules()) {
        const QString tag = button->ATag;
        if (tag.startsWith(QStringLiteral("sys_"), Qt::CaseInsensitive) || !button->Enabled)
            continue;
        steps << TStep{entryOf(0, button->Caption, QStringLiteral("desk")), [m, tag] {
                           if (TImageModule *im = m->nvTop->FindATag(tag))
                               m->nvTop->ClickModule(im);
                       }};
    }
    // The system menu's windows; cache, lock, re-login, exit, the self-check and the
    // external programs act on the running client instead of opening a window.
    const QSet<TMenuItem *> skip{m->NDataCache, m->nLockLogIN,  m->nAgainLogIn,
                                 m->nExit,      m->nMyQelProbe, m->nQelExeEx};
    QSet<qint64> systemSeen;
    collectMenu(steps, systemSeen, m->nSys, QStringLiteral("system"), skip);
    return steps;
}

QList<TSmokeEntry> TSmokeRun::Plan()
{
    QList<TSmokeEntry> out;
    for (const TStep &s : plan())
        out << s.entry;
    return out;
}

QWidget *TSmokeRun::newWindow(bool &modal, bool &tab) const
{
    modal = tab = false;
    if (QWidget *w = QApplication::activeModalWidget(); w && !m_before.contains(w)) {
        modal = true;
        return w;
    }
    TDePageControl *pc = m_main->PC;
    for (int i = 0; i < pc->PageCount(); ++i) {
        TQelTabSheet *page = pc->Pages(i);
        if (page && !m_pagesBefore.contains(page)) {
            tab = true;
            return page->QelForm() ? page->QelForm() : page;
        }
    }
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !m_before.contains(w) && w != m_main && !ignoredTopLevel(w))
            return w;
    return nullptr;
}

QString TSmokeRun::failureSeen() const
{
    if (!m_exception.isEmpty())
        return QStringLiteral("exception: ") + m_exception;
    if (!m_boxes.isEmpty())
        return QStringLiteral("error box: ") + m_boxes.join(QStringLiteral(" / "));
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        if (auto *err = qobject_cast<TfError *>(w))
            return QStringLiteral("error dialog: ") + err->windowTitle();
        if (auto *hint = qobject_cast<TfHintForm *>(w);
            hint && hint->FontColor() == QColor(Qt::red))
            return QStringLiteral("red hint: ") + hint->QelHintText().Text().trimmed();
    }
    return QString();
}

bool TSmokeRun::writePicture(QWidget *w, TSmokeEntry &entry)
{
    if (!w)
        return false;
    // A list's debounced first query runs now, so the picture shows what the user sees a
    // moment after opening.
    if (auto *form = qobject_cast<TQelForm *>(w); form && form->QelFormEx1)
        form->QelFormEx1->QelEventList().RunPending();
    // Laid out and polished as it will be painted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    const QImage image = w->grab().toImage();
    const QString name = PictureName(entry.id, entry.caption);
    if (image.isNull() || !image.save(QDir(m_folder).filePath(name)))
        return false;
    entry.picture = name;
    return true;
}

void TSmokeRun::closeWindow(const TFoundWindow &found)
{
    QWidget *w = found.widget;
    if (!w)
        return;
    if (found.tab) {
        TDePageControl *pc = m_main->PC;
        for (int i = pc->PageCount() - 1; i >= 0; --i)
            if (TQelTabSheet *page = pc->Pages(i); page && (page == w || page->QelForm() == w)) {
                pc->ClosePage(i, true);
                break;
            }
    } else if (auto *dialog = qobject_cast<QDialog *>(w)) {
        dialog->reject();
    } else {
        w->close();
    }
}

void TSmokeRun::openOne(TStep &step)
{
    TSmokeEntry &entry = step.entry;
    m_boxes.clear();
    m_exception.clear();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *hint = qobject_cast<TfHintForm *>(w))
            hint->hide();
    m_before.clear();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            m_before.insert(w);
    m_pagesBefore.clear();
    for (int i = 0; i < m_main->PC->PageCount(); ++i)
        m_pagesBefore.insert(m_main->PC->Pages(i));

    QElapsedTimer clock;
    clock.start();
    TFoundWindow found;
    QString failure;
    bool finished = false;
    QEventLoop wait;

    // Looks for the window (or a failure) while the opening runs; a modal dialog is
    // handled here inside its own event loop.
    auto look = [&] {
        if (finished)
            return;
        if (const QString f = failureSeen(); !f.isEmpty()) {
            failure = f;
        } else {
            bool modal = false, tab = false;
            QWidget *w = newWindow(modal, tab);
            if (!w) {
                if (clock.elapsed() < TimeoutMs)
                    return;
                failure = QStringLiteral("no window within ") + QString::number(TimeoutMs) +
                          QStringLiteral(" ms");
            } else {
                found.widget = w;
                found.modal = modal;
                found.tab = tab;
                entry.ms = clock.elapsed();
                if (!writePicture(w, entry))
                    failure = QStringLiteral("no picture written");
            }
        }
        finished = true;
        if (found.widget && found.modal)
            closeWindow(found);
        else if (QWidget *modalW = QApplication::activeModalWidget();
                 modalW && !m_before.contains(modalW))
            closeWindow({modalW, true, false});
        wait.quit();
    };
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &poll, look);
    poll.start();

    try {
        step.open();
    } catch (const std::exception &e) {
        m_exception = QString::fromUtf8(e.what());
    } catch (...) {
        m_exception = QStringLiteral("unknown exception");
    }
    if (!finished)
        look();
    if (!finished)
        wait.exec();
    poll.stop();
    entry.ms = entry.ms ? entry.ms : clock.elapsed();
    // A failure that shows after the window did still counts.
    if (failure.isEmpty())
        failure = failureSeen();
    if (found.widget && !found.modal)
        closeWindow(found);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    entry.ok = failure.isEmpty();
    entry.outcome = entry.ok ? QStringLiteral("ok") : failure;
}

QString TSmokeRun::SummaryText() const
{
    QString text = QStringLiteral("id\tcaption\tms\toutcome\n");
    for (const TSmokeEntry &e : m_entries)
        text += QString::number(e.id) + QLatin1Char('\t') + e.caption + QLatin1Char('\t') +
                QString::number(e.ms) + QLatin1Char('\t') + e.outcome + QLatin1Char('\n');
    return text;
}

void TSmokeRun::AnswerMessageBoxes()
{
    SetMessageBoxAnswer([this](const QString &caption, const QString &text, int flags) {
        const int icon = flags & 0xF0;
        if (icon == 0x10) // MB_ICONSTOP: something went wrong
            m_boxes << caption + QLatin1Char(':') + text;
        const int buttons = flags & 0x0F;
        if (buttons == 0)
            return IDOK;
        if (buttons == 1 || buttons == 5)
            return IDCANCEL;
        return IDNO; // questions are answered the cautious way
    });
    m_answering = true;
}

int TSmokeRun::Run()
{
    QDir().mkpath(m_folder);
    SetApplicationActiveSource([] { return true; });
    AnswerMessageBoxes();
    g_activeRun = this;
    // The main window as the user first sees it.
    QCoreApplication::processEvents();
    m_main->grab().save(QDir(m_folder).filePath(QStringLiteral("main-window.png")));
    QList<TStep> steps = plan();
    m_entries.clear();
    int failed = 0;
    for (TStep &step : steps) {
        openOne(step);
        if (!step.entry.ok)
            ++failed;
        m_entries << step.entry;
    }
    g_activeRun = nullptr;
    SetMessageBoxAnswer(nullptr);
    m_answering = false;
    SetApplicationActiveSource(nullptr);
    const QString summary =
        SummaryText() + QStringLiteral("%1 windows, %2 failed\n").arg(m_entries.size()).arg(failed);
    QFile file(QDir(m_folder).filePath(QStringLiteral("summary.txt")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(summary.toUtf8());
    std::fputs(summary.toUtf8().constData(), stdout);
    std::fflush(stdout);
    const int status = failed == 0 && !m_entries.isEmpty() ? 0 : 1;
    if (OnFinished)
        OnFinished(status);
    return status;
}
