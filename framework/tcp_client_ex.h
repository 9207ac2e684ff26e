#pragma once
// TTCPClientEx: the client's helper around its main connection. It checks the
// connection and the server version, enforces single login per account and reports the
// logged-in user to the server, pulls the server parameter text and the navigation
// texts, and loads the connector libraries enabled on this workstation into the
// connector list. One instance; the start-up creates it and binds the main connection,
// the main window frees it. Main thread only.
//
// Site settings ([LocalParam] of "qelclient3.conf", read by LoadSiteSettings): "LoginOne"
// (single login per account) and "OEM"; both "1" for on, off by default.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class TkivTCPClient;

class TTCPClientEx
{
public:
    TTCPClientEx();
    ~TTCPClientEx();
    TTCPClientEx(const TTCPClientEx &) = delete;
    TTCPClientEx &operator=(const TTCPClientEx &) = delete;

    bool m_IsLoginOne = false;
    bool m_IsOEM = false;
    QString m_sLocalName;
    QString m_sLocalIP;
    QString m_sWorkflow;
    QString m_sServerPara;
    // Shuts the client down (the main window's ShutDown); fired at most once.
    std::function<void(QObject *Sender)> OnFMTerminate;
    // CheckServerVer's pause (3000 ms) after its toast; tests replace it.
    std::function<void(int ms)> OnPause;

    void LoadSiteSettings();
    // Binds the main connection; the local name and address are taken once it connects.
    void setTCPClient(TkivTCPClient *stcpc);
    TkivTCPClient *TCPClient() const { return m_stcpc; }
    void SetTCPClientActive(bool Active);

    // Activates the connection and waits up to 10 s for it.
    bool CheckConnected();
    // False (after a red toast and a pause) when the server is older than AVer (empty:
    // "1.0.28.149"); versions compare part by part as base-300 numbers.
    bool CheckServerVer(const QString &AVer);
    // Reports the user as the client parameter "LoginName" (at login after the
    // single-login check, which may stop it: then false and nothing is sent).
    bool SendPara(bool isLogin);
    // True for a conflict: the account is online elsewhere and the user did not force the
    // login (or the logout could not be sent), or no online list came with the switch on.
    bool CheckSingleLogin();
    // Broadcasts "logout:<id>,计算机名:<name>,IP:<address>, type:<type>$" to the other
    // clients (with toSelf also to this client's own handler). True when sent.
    bool BroadcastLogout(const QString &id, bool toSelf, int type);
    // The cached server parameter text; asked again (message 35) when none is cached or
    // isServer is true. Empty on failure.
    QString GetServerPara(bool isServer);
    // The app detail's content, unscrambled.
    QString GetWorkflow(const QString &sAppID);
    // Reads the connector rows into the connector list and loads the libraries enabled by
    // [user] "Connector"; ybName lists "name:flag," per loaded row. False when the query
    // fails.
    bool LoadDBConnector(QString &ybName);
    void FireTerminate();
    void ShowToast(const QString &text, bool isRed);

    // The single-login texts (also read by the main window and the server).
    static QString LoginNameText(const QString &userID, const QString &computer,
                                 const QString &ip);
    QString LogoutText(const QString &id, int type) const;
    static const QString &ConnectorQuery();
    // Versions as base-300 numbers: each dotted part added to the running value times 300.
    static double VersionNumber(const QString &version);

private:
    void takeLocalAddress();
    void sendLoginReport(bool isLogin);

    QPointer<TkivTCPClient> m_stcpc;
};
