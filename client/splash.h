#pragma once
// TfSplash: the start-up window. StartIng runs the four start-up checks in order (may
// this instance run, does the server answer, is an update waiting and does the skin
// load, do the clocks agree); any failure ends the start-up. The same window later shows
// the login's progress text.
//
// Call order: construct, set stcpc (the main connection, not owned), show, StartIng.
// The single-instance lock taken by CheckInstance is process-wide and stays held until
// ReleaseInstanceLock. Main thread only.

#include "framework/qel_form.h"
#include "platform/vcl/string_list.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class TkivTCPClient;

class TfSplash : public TQelForm
{
    Q_OBJECT
public:
    explicit TfSplash(QWidget *parent = nullptr);
    ~TfSplash() override;

    QLabel *lblLog = nullptr;
    QLabel *Image1 = nullptr;
    TStringList m_LogList;
    QColor FlblLogFontColor;
    TkivTCPClient *stcpc = nullptr;

    // The four checks; true when the start-up may go on.
    bool StartIng();
    // Normal: the skin's colour and "请稍候..." appended; otherwise red, the text alone.
    void ShowProgress(const QString &text, bool normal);
    bool CheckNetwork();
    bool CheckInstance();
    // True means: stop the start-up (an update was put in place, or the skin failed).
    bool CheckUpdateAndSkin();
    bool CheckServerClock();
    void ApplySplashSkin();
    // Running processes whose program file name equals fileName (ignoring case), this
    // one included.
    int CountRunningInstances(const QString &fileName) const;

    // ---- seams (tests replace them) ----
    // Program file names of the running processes; default: the proc file system.
    std::function<QStringList()> ProcessFileNames;
    // A pause that lets the window paint (ms); default: events processed meanwhile.
    std::function<void(int ms)> Pause;
    // The server list after a failed network check; default ShowServerConfig.
    std::function<bool(QWidget *owner)> OnShowServerConfig;
    // Starts the program again after an update (program, arguments, folder).
    std::function<bool(const QString &, const QStringList &, const QString &)> StartProgram;
    // Local wall clock of the clock check.
    std::function<QDateTime()> Now;
    // How long CheckInstance waits for the per-server lock, and CheckNetwork for the
    // connection.
    int InstanceWaitMs = 3000;
    int ConnectWaitMs = 10000;
    // What the running client does when a refused start asks it to come forward; default:
    // its main window is restored and raised.
    static std::function<void()> OnBringForward;

    // [Security] access values of "qelclient3.conf" (defaults: the long-standing values):
    // "OnlyExeAccess" lets several instances run when [user] "OnlyExe" equals it;
    // "CheckUpdateAccess" skips the automatic update when [user] "CheckUpdate" equals it.
    static QString MultiInstanceAccessValue();
    static QString SkipUpdateAccessValue();
    // Local message kind that asks the running client to come to the front.
    static constexpr quint32 kBringForwardMessage = 1;
    // The name of the per-server lock and of the running client's listener.
    static QString InstanceName(const QString &host, int port);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void pause(int ms);
    qint64 elapsed(const QString &watch) const;
    QHash<QString, qint64> m_watchStart;
};

// The program title ("Qelvan医院管理软件" until set) and the main window's caption:
// title + " V" + the session's m_sVers; in OEM mode (the data module's m_IsOEM) the
// maker's name is removed, and the skin's first-skin flag follows OEM mode.
QString ProgramTitle();
void SetProgramTitle(const QString &title);
QString GetMainCaption();
// Releases the single-instance locks (and their bring-forward listeners) this process holds.
void ReleaseInstanceLock();
// Whether this process holds a single-instance lock.
bool HoldsInstanceLock();
