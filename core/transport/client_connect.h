#pragma once
// The client component's side of a connection coming up, of what the server pushes and of
// a switch to another server; its application-wide exception filter; its key generator.
//
// Every TkivTCPClient holds one TClientConnect (member Connect), which sees each worker
// notice first: the connection state (the connect sequence runs on every connect),
// broadcasts (hint prefixes and the update request) and server changes. Everything here
// runs on the client's thread. The window system is reached only through the Ui hooks,
// which the widget layer sets; without them boxes go to the application's message box
// (ShowMessageBox) and toasts are only logged.

#include "core/transport/key_id.h"
#include "platform/vcl/color.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

class TkivTCPClient;
struct TThreadNotice;

// Sent as the connect string when none is configured.
extern const QString DefaultConnectString;

// Hooks into the window system (message box, toasts), set once by the widget layer.
struct TClientUi {
    enum Icon { Information, Error };
    std::function<void(const QString &text, const QString &caption, Icon icon)> messageBox;
    std::function<void(const QString &text)> showToastText;
    std::function<void(const QString &text, int showMs, int fadeMs, TColor back)> showToastHint;
};
TClientUi &ClientUi();

// Message 24's body: name=value lines joined by CR LF.
QByteArray ClientParaBody(const QStringList &lines);

class TClientConnect
{
public:
    explicit TClientConnect(TkivTCPClient *client);
    ~TClientConnect();
    TClientConnect(const TClientConnect &) = delete;
    TClientConnect &operator=(const TClientConnect &) = delete;

    // The client's notice handler asks here first; true when the notice was handled.
    bool HandleNotice(const TThreadNotice &notice);
    // Runs the client's whole notice handler on this notice now, as the queue does.
    void DeliverNotice(const TThreadNotice &notice);

    // Events of the connect sequence, the update request and the exception filter.
    std::function<void(TkivTCPClient *, const QString &AVersion, double AVer)> OnDAOVersion;
    // A broadcast asked for the automatic update (with confirmation, without selection).
    std::function<void(TkivTCPClient *, bool confirm, bool select)> OnUpdateSoft;
    std::function<void(TkivTCPClient *, const std::exception *E, QString &sCaption, QString &sText,
                       bool &Ignore)>
        OnQelException;

    // Servers a server change may switch to (host and port). A change to any other
    // address is refused and logged, so a server cannot send its clients elsewhere.
    QList<QPair<QString, quint16>> ServerList;
    bool IsListedServer(const QString &host, quint16 port) const;

    // Unique key (key_id.h), from the server and client numbers the server assigned to
    // this connection, drawn from the process's one generator.
    qint64 GetKeyID();
    // Gives this connection a generator of its own on that clock (tests).
    void setKeyClock(std::function<QDateTime()> clock);

    // Opens a separate connection to the address within timeOutSeconds and closes it
    // again; true when it could connect. The client's own connection is not touched.
    static bool CheckServer(const QString &ip, quint16 port, int timeOutSeconds);

    // Windows allowed during a wait, as 8 hexadecimal digits; each kept once.
    void AddHandle(quintptr handle);
    void DeleteHandle(quintptr handle);
    QStringList HandleList() const { return m_handles; }

    // Application exception filter of the client loaded last (see QelApplicationException).
    // Answers whether the exception was shown.
    bool HandleException(const std::exception *e, const QString &message);

private:
    void connected();
    void broadcast(const QString &text);
    void changeServer(const QString &text, bool quiet);
    bool send(quint8 type, const QByteArray &body, bool compress);
    bool filterException(const std::exception *e, const QString &message);

    TkivTCPClient *m_client;
    std::unique_ptr<TKeyIDGenerator> m_ownKeys;
    QStringList m_handles;
    bool m_inFilter = false;
};

// The application's exception handler: hands an exception that reached the event loop
// to the filter of the client loaded last. Answers false when no client is loaded.
bool QelApplicationException(const std::exception *e, const QString &message);
