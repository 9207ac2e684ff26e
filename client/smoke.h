#pragma once
// TSmokeRun: after the login, opens every window the user may open as a user would
// (main menu, report menu, navigation desk, the system menu's windows), waits for it,
// grabs it into "<folder>/<id>-<caption>.png" and closes it. A window fails when no tab
// or dialog appears in time, an exception escapes, or an error dialog, an error message
// box or a red hint shows while it opens. The summary ("summary.txt" in the folder and
// on standard output) lists id, caption, milliseconds and outcome per window.
//
// Borrows the main window; main thread only. Modal dialogs are grabbed and closed from
// a timer while their own event loop runs.

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

class QWidget;
class TfHisMain;
class TMenuItem;

struct TSmokeEntry {
    qint64 id = 0;
    QString caption;
    QString source;  // "menu", "report", "desk", "system"
    qint64 ms = 0;
    bool ok = false;
    QString outcome; // "ok" or why it failed
    QString picture; // file written, empty when none
};

class TSmokeRun : public QObject
{
public:
    TSmokeRun(TfHisMain *main, const QString &folder, QObject *parent = nullptr);
    ~TSmokeRun() override;

    // How long a window may take to appear.
    int TimeoutMs = 5000;
    // Called with the exit status (0: every window opened) when the run has ended.
    std::function<void(int status)> OnFinished;

    // The windows the run will open, in order (ids are unique; system windows have the
    // id of their menu item's privilege tag, or 0).
    QList<TSmokeEntry> Plan();
    // Answers message boxes from now on as the run does: questions the cautious way, error
    // boxes noted. The main window may ask while it first shows, before the run starts.
    void AnswerMessageBoxes();
    // Opens them all; answers the exit status.
    int Run();
    const QList<TSmokeEntry> &Entries() const { return m_entries; }
    QString SummaryText() const;
    // "<id>-<caption>.png" with characters a file name cannot carry replaced.
    static QString PictureName(qint64 id, const QString &caption);
    // An exception caught by the application's event dispatch while a run is on: the
    // window being opened fails.
    static void ReportException(const QString &what);

private:
    struct TFoundWindow {
        QPointer<QWidget> widget;
        bool modal = false;
        bool tab = false;
    };
    struct TStep {
        TSmokeEntry entry;
        std::function<void()> open;
    };
    QList<TStep> plan();
    void openOne(TStep &step);
    void collectMenu(QList<TStep> &steps, QSet<qint64> &seen, TMenuItem *root,
                     const QString &source, const QSet<TMenuItem *> &skip);
    QWidget *newWindow(bool &modal, bool &tab) const;
    QString failureSeen() const;
    bool writePicture(QWidget *w, TSmokeEntry &entry);
    void closeWindow(const TFoundWindow &found);

    TfHisMain *m_main;
    QString m_folder;
    QList<TSmokeEntry> m_entries;
    QSet<QWidget *> m_before;
    QSet<QWidget *> m_pagesBefore;
    QStringList m_boxes; // error message boxes seen while a window opened
    bool m_answering = false; // this run's answer hook is installed
    QString m_exception;
};
