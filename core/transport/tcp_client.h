#pragma once
// TkivTCPClient: the component through which forms and the session reach the database.
// It owns one worker (TTCPThread) and receives the worker's notices on its own thread.
// The four SQL entry points are replaceable function members bound to the TCP forms,
// or to the direct connection of the recordset layer (DBMethod). One request runs at
// a time (the busy flag); a request waits for the reply carrying its own number.
//
// All requests, property changes and events run on the thread that created the client.

#include "core/data/query_cache.h"
#include "core/transport/client_connect.h"
#include "core/transport/tcp_thread.h"
#include "core/transport/update_ui.h"
#include "core/transport/wait_window.h"
#include "platform/ado/ado_connection.h"
#include "platform/win/wait_program.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QEventLoop;
class TADOQuery;
class TStringList;

enum TDBMethod { dbmTCP = 0, dbmADO = 1 };
enum TClientAction { caDisconnect = 0, caUpdate = 1, caLogout = 2, caScreen = 3 };

class TkivTCPClient;
using TOpenSQL = std::function<bool(const QString &sql, TADOQuery *Query, const QString &AMemo,
                                    bool SQLCache)>;
using TExecSQL = std::function<bool(const QString &sql, const QString &AMemo)>;
using TTransSQL = std::function<bool(const TStringList &sqls, const QString &AMemo)>;

class TkivTCPClient : public QObject
{
public:
    // With no owner the client is loaded at once (worker created, activated).
    explicit TkivTCPClient(QObject *AOwner = nullptr);
    ~TkivTCPClient() override;

    // Load step: binds the SQL forms for DBMethod, creates the worker and applies Active.
    void Loaded();

    // SQL entry points (replaceable).
    TOpenSQL OpenSQL;
    TExecSQL ExecSQL;
    TTransSQL TransSQL;
    TTransSQL BatchSQL;

    // TCP forms.
    bool TCPOpenSQL(const QString &sql, TADOQuery *Query, const QString &AMemo, bool SQLCache);
    bool TCPExecSQL(const QString &sql, const QString &AMemo);
    bool TCPTransSQL(const TStringList &sqls, const QString &AMemo);
    bool TCPBatchSQL(const TStringList &sqls, const QString &AMemo);
    // Direct forms (dbmADO).
    bool LocalOpenSQL(const QString &sql, TADOQuery *Query, const QString &AMemo, bool SQLCache);
    bool LocalExecSQL(const QString &sql, const QString &AMemo);
    bool LocalTransSQL(const TStringList &sqls, const QString &AMemo);

    // Record count of the opened query, -1 when it could not be opened.
    int ReturnSQL(const QString &sql, TADOQuery *Query, const QString &AMemo, bool SQLCache);
    bool CheckVersion(const QString &, const QString &) { return false; }

    void BeginSQLSleep() { ++FSQLSleep; }
    void EndSQLSleep() { FSQLSleep = FSQLSleep > 0 ? FSQLSleep - 1 : 0; }
    int SQLSleep() const { return FSQLSleep; }
    void SetIdle() { FWaiting = false; }
    bool Busy() const { return FWaiting; }

    // Connection check: S seconds (1 for every caller).
    bool CheckConnected(int S = 1);
    // Activates when inactive and waits up to TimeOut ms for a connection.
    bool SyncConnected(int TimeOut);
    void SetHostPort(const QString &AHost, quint16 APort);

    // Waits for the reply of the request just sent; T in ms (0: no limit).
    bool WaitForReply(int T, QString &error);

    // Properties.
    bool Connected() const;
    QString LocalIP() const;
    quint16 LocalPort() const;
    TTCPThread *TCPThread() const { return FTCPThread.get(); }
    QString TCPHost() const { return FTCPHost; }
    void setTCPHost(const QString &v);
    quint16 TCPPort() const { return FTCPPort; }
    void setTCPPort(quint16 v);
    bool Active() const { return FActive; }
    void setActive(bool v);
    TDBMethod DBMethod() const { return FDBMethod; }
    void setDBMethod(TDBMethod v);
    // The direct connection of dbmADO mode (not owned).
    TADOConnection *Connection() const { return FADOConn; }
    void setConnection(TADOConnection *v);
    QString ConnectString() const { return FConnectString; }
    void setConnectString(const QString &v);
    TClientStyle ClientStyle() const { return FClientStyle; }
    void setClientStyle(TClientStyle v);
    quint16 FileTimeOut() const { return FFileTimeOut; }
    void setFileTimeOut(quint16 v);
    quint16 SQLTimeOut() const { return FSQLTimeOut; }
    void setSQLTimeOut(quint16 v);
    int RecvBuffSize() const { return FRecvBuffSize; }
    void setRecvBuffSize(int v);
    void setOnRecvQelMess(TOnClientQelMess f);
    void setOnCustomerMess(TOnClientQelMess f);
    QString LastError() const { return FLastError; }
    void setLastError(const QString &v) { FLastError = v; }
    QString AppPath() const { return FAppPath; }

    bool QelNewSync = false;
    int ShowWaitTime = 2000;
    int ReadDataTime = 1000;
    bool QelShowWaitForm = true;
    bool SQLCache = false;
    bool AutoClearCache = true;
    quint16 SQLCacheHours = 0;
    bool SyncSQL = true;
    qint16 FileAgeHours = 1;
    bool isService = false;
    bool QelLogined = false;
    QString QelClientVersion = QStringLiteral("0.0.0.0");
    QString QelServVersion = QStringLiteral("0.0.0.0");
    bool QelUseServHashCache = true;
    bool QelSilenceError = false;
    bool QelDebugException = false;
    bool QelUpdateFileTime = true;
    QString ProtectDir, UpdateRDir, UpdateLDir, WaitingGif;
    bool FileGetBuff = false;
    bool NeedReStart = false;
    bool CheckUpdated = false;
    bool ThreadExit() const { return FThreadExit; }

    // Result-cache seam: load answers true and the file name when a valid cache file
    // for the SQL filled the query; save stores an opened query. Bound at creation to
    // the client's file cache (folder "SQLCache" of the program folder, emptied at load
    // when AutoClearCache is set), which follows SQLCacheHours and the server address;
    // the session sets its UserKey at login.
    std::function<bool(const QString &sql, TADOQuery *Query, QString &fileName)> LoadSQLCache;
    std::function<void(const QString &sql, TADOQuery *Query)> SaveSQLCache;
    TQelSQLFileCache &SQLFileCache() { return FSQLFileCache; }
    // Named result caches, filled through OpenSQL (see TQelCacheDataList).
    TQelCacheData *GetCacheData(const QString &AName) const;
    TQelCacheData *GetCacheData(const QString &AName, const QString &AFilterField,
                                const QString &ASql, bool Force);
    QString GetCacheSQL(const QString &AName) const;

    // Events (single, nullable), fired on the client's thread.
    std::function<void(TkivTCPClient *, const TSQLInfo &)> OnSQLReturn;
    std::function<void(TkivTCPClient *, const QString &ALog)> OnLogging;
    std::function<void(TkivTCPClient *, int WorkTime)> OnWorkTime;
    std::function<void(TkivTCPClient *, const QString &ASimple, const QString &ADetail,
                       int AErrorID)> OnTCPError;
    std::function<void(TkivTCPClient *, int mt)> OnWaiting;
    std::function<void(TkivTCPClient *, const QString &Data)> OnBroadCast;
    std::function<void(TkivTCPClient *, int Process)> OnRecvProcess;
    std::function<void(TkivTCPClient *, int Process)> OnQelReadWork;
    // Read progress while the host's own update form (OnQelShowUpdateForm) runs.
    std::function<void(TkivTCPClient *, QObject *AForm, int Process)> OnQelShowUpdateProgress;
    std::function<void(TkivTCPClient *, int Process)> OnQelWriteWork;
    std::function<void(TkivTCPClient *)> OnConnected;
    std::function<void(TkivTCPClient *)> OnDisconnected;
    // The server answered a download (OnGetFile) or an upload (OnPutFile).
    std::function<void(TkivTCPClient *)> OnGetFile;
    std::function<void(TkivTCPClient *)> OnPutFile;
    std::function<void(TkivTCPClient *, const QString &AHost, quint16 APort)> OnQelChangeServer;
    std::function<void(TkivTCPClient *, QString &AConnectString)> OnNeedConnectString;
    // Message-loop mode asks the host for its own wait window (a QWidget; shown and closed
    // through queued calls, never freed by the client); none given: TfWaitForm.
    std::function<void(TkivTCPClient *, QObject *&WaitForm)> OnShowWaitForm;
    std::function<void(TkivTCPClient *)> OnHideWaitForm;

    // ---- wait windows (wait_modes.cpp) ---------------------------------------------------
    // Show and hide requests nest: the window stays up until as many hides as shows came
    // (isForce closes it at once); a count driven below 0 restarts at 0 on the next show.
    // Message-loop mode (QelNewSync) shows a window of this process. Semaphore mode blocks
    // this thread, so the window is the wait program "qelwait" of the program folder,
    // reached under the local message name WaitProgramName and started by a show when no
    // such listener exists (with the picture Images\<WaitingGif>.gif when set).
    void ShowWaitForm(bool isShow, bool isForce = false);
    void ShowWaitForm() { ShowWaitForm(true); }
    void HideWaitForm(bool force) { ShowWaitForm(false, force); }
    bool WaitFormVisible() const;
    int WaitFormCount() const { return FShowWaitCount; }
    QString WaitProgramName = qel::waitprogram::DefaultName;
    // Every log line of the client and its worker.
    void Log(const QString &text);
    // Client thread: handles the worker's queued notices (its log lines among them) now,
    // so that they come before what the caller reports next; answers how many.
    int DispatchNotices();

    // ---- server services (server_services.cpp) ----------------------------------
    // Frames go out through the worker; every sender answers 0 / false when the
    // connection check fails. The waited sends take the busy flag like the SQL
    // requests, because they share the worker's one file record and waited number.
    qint64 SendQelMess(TQelMess &Mess, const QByteArray *QelData, bool isInsert = false);
    qint64 SendString(int mt, const QString &text, int reverse);
    // Waits for the reply (timeOutSeconds 0: SQLTimeOut). After a reply text holds the
    // reply text and the reply's success flag is answered; otherwise text is unchanged.
    bool SendSyncString(int mt, QString &text, int reverse, int timeOutSeconds);
    bool SendSyncStream(int mt, QByteArray &stream, int reverse);
    void SendHeartBeat();
    qint64 BroadCastQelMess(const QString &Data, bool TigerSelf = false);
    qint64 SendToUser(quint32 UserHandle, const QString &Data);
    qint64 SendServerAction(quint16 action, const QString &text);
    qint64 SendClientAction(TClientAction AClientAction, const QString &AData);
    qint64 SendServerPara(const TStringList &Para);
    qint64 SendPara(const TStringList &Para);
    bool SendBusinessLog(const QString &ALog);
    qint64 SendGetDateTime();
    int GetOnlineClient(TStringList &ClientList);
    // Retries every 300 ms (the application keeps running) until AWaitSeconds passed.
    bool PushDataLock(const QString &ALockName, int AWaitSeconds);
    bool PopDataLock(const QString &ALockName);
    // Sets "ModuleName" in APara; after a reply CustomData holds the reply bytes.
    bool SendCustomerMess(const QString &ModuleName, TStringList &APara, QByteArray &CustomData);
    // Reads of QelServVersion / QelClientVersion: asked (once per connection) while the
    // cached text is "0.0.0.0".
    QString FetchServVersion();
    QString FetchClientVersion();
    // Pause between lock attempts; tests may replace it.
    std::function<void(int ms)> OnRetryPause;

    // ---- files and folders (file_transfer.cpp) -----------------------------------
    // Remote names use "\" and live in the server's file store. Local names coming
    // from the server never leave their target folder.
    bool Updating = false;  // set while an automatic update runs
    QString GetFileHash(const QString &RFileName);
    bool ListDir(const QString &Dir, TStringList &DirList, bool withHash, bool SubDir,
                 bool UseCache);
    // ATimeOut in ms, below 0: FileTimeOut. GetNewStream asks with the age limit AHours
    // (0: any) and leaves the server's file times in the worker's file record.
    bool GetStream(QByteArray &FileStream, const QString &RFileName, int ATimeOut = -1);
    bool GetNewStream(QByteArray &FileStream, const QString &RFileName, int AHours,
                      int ATimeOut = -1);
    bool GetFile(const QString &RFileName, const QString &LFileName, int ATimeOut = -1,
                 bool overwrite = true);
    bool GetNewFile(const QString &RFileName, const QString &LFileName, int AHours = 0,
                    int ATimeOut = -1);
    bool PutStream(const QByteArray &Stream, const QString &RFileName, bool BakSameFile = true);
    bool PutNewStream(const QByteArray &Stream, const QString &RFileName, TDateTime created,
                      TDateTime modified);
    bool PutFile(const QString &LFileName, const QString &RFileName, bool BakSameFile = true);
    bool PutNewFile(const QString &LFileName, const QString &RFileName);
    bool DelFile(const QString &RFileName);
    bool PutFileCacheBegin(const QString &Data);
    bool PutFileCacheEnd(const QString &Data);
    bool PutFileCacheCancel(const QString &Data);
    // Answer the number of files transferred; failures are logged and, when given,
    // listed in Failed (remote names).
    int GetDir(const QString &RPath, const QString &LPath, bool SubDir, bool OverWrite,
               QStringList *Failed = nullptr);
    int PutDir(const QString &LPath, const QString &RPath, bool SubDir, bool BakSameFile,
               QStringList *Failed = nullptr);
    // Files of RDir that differ from LDir (by MD5); fills the four lists per file.
    int GetChangedFiles(const QString &RDir, const QString &LDir, TStringList &RFiles,
                        TStringList &LFiles, TStringList &Sizes, TStringList &Times,
                        bool SubDir = true, bool withHash = true,
                        TStringList *Hashes = nullptr);

    // ---- automatic update (auto_update.cpp) --------------------------------------
    // Brings the files of UpdateRDir's server folders into UpdateLDir's local folders.
    // Every file is downloaded beside its target first and checked against the
    // listing's MD5; the files are put in place only when all have arrived, with the mode
    // of the file they replace (new program files executable). With UpdatePublicKey set,
    // every file must be named with its SHA-256 in its folder's signed manifest
    // (update_manifest.h), which must be for UpdateProduct and that folder and newer than
    // the release installed from it; without a key, executables and scripts go in only
    // where the user ticks them in the window that says they are unsigned. An update that
    // names a kept file (UpdateKeepFiles, the key, the release record) is refused whole.
    // True when at least one file was put in place; on failure nothing changes, LastError
    // holds the reason and the result is false (LastError is empty when nothing was to
    // update or the user declined). A host's own form (OnQelShowUpdateForm) downloads
    // through DownloadUpdateFiles, so its files get the same checks.
    bool CheckUpdate(bool isConfirm, bool isSelect);
    // The download of a host's update form: the files (remote and local names as the
    // update offered them) go through the same staging, MD5, signed-manifest, unsigned
    // confirmation and all-at-once installation as CheckUpdate's own windows. onRow gets
    // each file's index (from 0) before it downloads, onStaged after it arrived and passed
    // its checks. True when at least one file was put in place; on failure nothing changes
    // and LastError holds the reason. ATimeOut per file in ms, below 0: FileTimeOut.
    bool DownloadUpdateFiles(const TStringList &RFiles, const TStringList &LFiles,
                             const std::function<void(int index)> &onRow = nullptr,
                             const std::function<void(int index)> &onStaged = nullptr,
                             int ATimeOut = -1);
    // PEM file (program-folder path) of the Ed25519 key that signs update manifests.
    QString UpdatePublicKey;
    // The product a signed manifest must name.
    QString UpdateProduct = QStringLiteral("qelhis");
    // Files no update may write (program-folder paths or absolute paths), besides the key
    // and the release record: the host's settings and other keys.
    QStringList UpdateKeepFiles;
    // The program-folder file that records the release installed from each server folder.
    static inline const QString kUpdateReleaseFile = QStringLiteral("qelupdate.release");
    // The host may supply its own form (then it downloads through DownloadUpdateFiles).
    std::function<void(TkivTCPClient *, const TStringList &RFiles, const TStringList &LFiles,
                       const TStringList &Sizes, const TStringList &Times, QObject *&AForm)>
        OnQelShowUpdateForm;
    std::function<void(TkivTCPClient *, const QString &LFileName, bool &NeedReStart)>
        OnUpdatedFile;
    // Starts the program again with the command line "3" and quits. Credentials never go
    // on the command line; the restarted program reads them as a normal start does.
    void RestartApp();
    // Process start seam of RestartApp and the wait program (tests replace it).
    std::function<bool(const QString &program, const QStringList &args, const QString &dir)>
        StartDetached;
    // Tests run with a temporary program folder.
    void setAppPath(const QString &dir);

    // Connect sequence, pushed notices, server change, key generator, exception filter.
    TClientConnect Connect{this};

private:
    friend class TClientConnect;
    void bindMethods();
    void createThread();
    void handleNotice(const TThreadNotice &n);
    void dispatchNotice(const TThreadNotice &n);
    bool awaitOutcome();  // waits for the reply; LastError gets the outcome text
    bool finishRequest(int mt, bool sent, const QString &detail);
    bool runStatement(int mt, const QString &AMemo, const QString &detail,
                      const std::function<bool(QString &)> &send);
    bool enterRequest(const QString &busyText, int mt);
    void fireError(const QString &simple, const QString &detail, int id);
    void directFailed(const QString &error, const QString &detail);
    // Waited requests other than SQL (server_services.cpp, file_transfer.cpp).
    bool takeBusy(const QString &tag);
    struct TIdleOnExit {
        TkivTCPClient *c;
        ~TIdleOnExit() { c->FWaiting = false; }
    };
    enum class TReplyState { NotSent, NoReply, Replied };
    // Writes a waited request and waits up to ms for its reply, which the worker's file
    // record then holds. error tells why nothing was sent or answered.
    TReplyState fileRequest(int mt, const QByteArray &body, int reverse, bool compress, int ms,
                            QString &error);
    bool uploadBody(int mt, const QByteArray &body, int nameLength, bool compress,
                    const QString &RFileName);
    bool versionGate(const QString &least, const QString &function);
    bool saveDownload(const QByteArray &bytes, const QString &fileName, bool keepBak,
                      QString &error);

    std::shared_ptr<TThreadNoticeQueue> m_notices;
    std::unique_ptr<TTCPThread> FTCPThread;
    std::unique_ptr<IWaitWindow> m_waitWindow;
    QPointer<QObject> m_hostWaitForm;  // the host's wait window while shown
    bool m_waitProgramShown = false;
    bool sendToWaitProgram(quint32 kind, const QByteArray &data, bool startWhenAbsent);
    IUpdateUi *m_updateProgress = nullptr;  // during an update's downloads
    QPointer<QObject> m_hostUpdateForm;     // the host's update form while it runs
    // The files of one update: offered, downloaded, checked, put in place (auto_update.cpp).
    struct TUpdatePlan;
    TUpdatePlan *m_hostUpdate = nullptr;  // what the host's update form was offered
    bool installUpdate(TUpdatePlan &plan, IUpdateUi *ui, int ms,
                       const std::function<void(int)> &onRow,
                       const std::function<void(int)> &onStaged);
    QStringList keptUpdateFiles() const;
    bool refuseKeptFiles(const TUpdatePlan &plan);
    QPointer<QEventLoop> m_waitLoop;
    quint32 m_waitNumber = 0;
    QString m_memo;  // caption of the request in flight, shown in the wait window
    QString FAppPath;
    QString FTCPHost;
    quint16 FTCPPort = 6608;
    bool FActive = true;
    bool FLoaded = false;
    bool FDestroying = false;
    bool FWaiting = false;
    bool FThreadExit = false;
    bool FCheckConnected = false;
    int FSQLSleep = 0;
    int FShowWaitCount = 0;
    TDBMethod FDBMethod = dbmTCP;
    QPointer<TADOConnection> FADOConn;
    QString FConnectString;
    TClientStyle FClientStyle = csDBClient;
    quint16 FFileTimeOut = 30;
    quint16 FSQLTimeOut = 30;
    int FRecvBuffSize = 8192;
    TOnClientQelMess FOnRecvQelMess, FOnCustomerMess;
    QString FLastError;
    TQelSQLFileCache FSQLFileCache;
    TQelCacheDataList FCacheDataList;
};
