#pragma once
// TAppPara: the host context of a process. The client program makes one and lends it
// to every module; the session object reaches the server through its ATCPClient and
// keeps the basic parameters in its m_ParamMap. Main thread only, except ShowLog.
//
// Owns its parameter map and local values; borrows the TCP client and the objects put
// into the map (their owners free them).

#include "core/text/qel_map.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/string_list.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class TkivTCPClient;
class TLogThread;

class TAppPara
{
public:
    // An empty AAppPath means the program's folder. With startLog the process's log
    // thread writes daily files under AppLogpath until destruction.
    explicit TAppPara(const QString &AAppPath = QString(), bool startLog = true);
    ~TAppPara();
    TAppPara(const TAppPara &) = delete;
    TAppPara &operator=(const TAppPara &) = delete;

    quint8 FIDNumber = 0;          // rolling counter of GetKeyID, 0..126
    TqelMap m_ParamMap;            // shared objects and basic parameters, by key
    TStringList FLocalParam;       // name=value lines of "hisLocalParam.conf"
    double FDeviationDateTime = 0; // server time minus local time, in days
    TLogThread *ALogThread = nullptr;
    quint8 AServerNo = 1;
    quint8 AClientNo = 255; // this workstation's number; 255 until known
    QString AppPath;        // ends with "/"
    QString AppLogpath;     // AppPath + "ClientLog/", else UserLogFolder() when that
                            // cannot be written
    QString m_sUpdateRDir = QStringLiteral("QelvanHisV3");
    bool FISLockData = false;
    QPointer<TkivTCPClient> ATCPClient;
    QPointer<QObject> g_Application; // the host's application object; modules own windows by it

    // ---- host part ----
    // Data locks kept by the server (message 50). sKeys: key texts separated by ",".
    // With FISLockData off or no keys every call succeeds without a message. A refusal
    // or a failed exchange shows the server's text as a hint and answers false.
    bool LockData(const QString &sKeys, const QString &Msg);
    // True when none of the keys is locked by another client.
    bool existLockData(const QString &sKeys);
    void unLockData(const QString &sKeys);
    // A separate test connection (3 s) to that address, closed at once; false also when
    // no main connection object is attached.
    bool CheckServer(const QString &s_Host, int i_Port);
    // AClientNo from the server information of the main connection (message 9); the
    // server numbers its workstations from 1. False while none has arrived.
    bool TakeClientNo();

    // A new positive key on every call (layout in app_para.cpp; stored in the
    // database, so it never changes). Thread-safe. With a connection attached, every key
    // carries the workstation number of that connection as it is now (255 while none
    // has arrived since it connected); without one, AClientNo as set. A corrected clock
    // that steps back (a login's new deviation, the machine's clock) is held at the last
    // time used, and a time slot whose counter values are used up borrows the next one.
    qint64 GetKeyID();
    // Keeps serverTime minus the local time as the clock deviation.
    void SetCurrentDateTime(TDateTime serverTime);
    // Local time corrected by the deviation: the server's time.
    TDateTime CurrentDateTime() const;

    QString GetLocalValue(const QString &name) const;
    void SetLocalValue(const QString &name, const QString &value);

    // Hands the line, time-stamped and with secrets masked, to the log thread; level
    // is a TLogType (unknown levels log as information).
    void ShowLog(const QString &text, int level);
    // Shows or hides the TCP client's wait window when a client is attached.
    void ShowWaitForm(bool isShow);

    // The retry rule of the base form's SQL calls; callers start iTimes at 1 and send
    // the request again while it answers true. True only after a failed request (isOK
    // false) whose error text is the server's deadlock text, once: iTimes becomes 2 and
    // the retry notice is shown. A second deadlock shows the error in red instead.
    bool canExeSql(bool isOK, int &iTimes);
    // The server's deadlock text is in the error (the one canExeSql retries and shows).
    static bool IsDeadlockError(const QString &error);
    // The application's message box captioned "提示" with the Windows flags; the button
    // pressed (0 when no box could be shown).
    int qelMessageBox(const QString &text, int flags);
    // Where canExeSql shows its notices (the data module's hint); unset: the log.
    std::function<void(const QString &text, bool isErr, int ms)> OnShowHint;

    // The host-context key of these parts; the time is the corrected wall-clock time.
    static qint64 ComposeHostKeyID(int counter, int clientNo, int serverNo, const QDateTime &time);

    // Pause taken when the counter wraps while keys run ahead of the clock (20 ms); tests
    // replace it.
    std::function<void(int ms)> SleepMs;

    QString LocalParamFile() const { return AppPath + QStringLiteral("hisLocalParam.conf"); }

private:
    // One data-lock message; a failure shows the reply (or why none came) as a hint.
    bool lockExchange(QString text, int reverse);

    bool m_ownsLog = false;
    QMutex m_keyLock;
    static constexpr int kKeyWrapPauseMs = 20;
    qint64 m_keySlotMs = -1; // wall-clock start (ms) of the 4 ms slot of the last key
    int m_keysInSlot = 0;
    quint64 m_keySession = 0; // this session's number among the program's sessions
};

// The process's host context (none until the host or a test sets one; not owned).
TAppPara *GetAppPara();
void SetAppPara(TAppPara *para);
// The user's own log folder: $XDG_STATE_HOME (else ~/.local/state) + "/qelhis/ClientLog/".
QString UserLogFolder();
