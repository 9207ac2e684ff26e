#pragma once
// TfmUserToUse "用户使用" (privilege 80129001): the template library on the knowledge-base
// server. The list of templates (the server's template "fUserToUse_sgMould" gives its SQL and
// columns) filtered by search text, module, role and tag; a row's document opens in the
// desktop's viewer, its thumbnail shows in the grid, and "下载" copies the template's files
// into a folder the user picks. "打包" opens the template export on the same connection.
//
// The knowledge-base server is a second server of the system's own protocol. Its address is
// a site setting: [KnowledgeBase] Server of "qelclient3.conf", a connection text such as
// "ip:10.0.0.5,Port:5001," (no built-in address; without the setting the window refuses to
// open). initFm starts connecting and answers at once; a timer of 2 ms steps finishes the
// opening when the connection is up (ConnectState Ready) or, after ConnectSteps steps without
// one, shows the red hint and closes the window a second later (ConnectState Failed).
//
// Files fetched from the server go only into a cache folder of the user's data (m_sCacheDir,
// never the program folder, where the client's libraries are loaded from) under their
// server-relative names, and only files of the kind their column holds: pictures for
// thumbnails, documents and pictures for documents, template packages for packages. A name
// that climbs out of the folder, is absolute (also "\\host\x" or "C:\x") or passes a
// symbolic link is refused; backslashes separate its parts as the server writes them.
// Downloads copy from the cache into the user's folder, never into the program folder.
// Main thread only.

#include "framework/qel_form.h"
#include "modules/startup/privilege_ids.h"

#include <QHash>
#include <functional>
#include <memory>

class QLineEdit;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivInputGrid;
class TkivBitBtn;
class TkivTCPClient;
class TResSql;
class TTimer;

namespace qel::startup
{

class TfmUserToUse : public TQelForm
{
    Q_OBJECT
public:
    static constexpr qint64 PrivilegeID = qel::startup::ids::kUserToUse;
    static constexpr int ConnectSteps = 5001;
    static constexpr int ConnectStepMs = 2;
    static constexpr quint16 DefaultPort = 6608;
    static constexpr const char *ListTemplateID = "fUserToUse_sgMould";

    enum class TConnectState { Idle, Connecting, Ready, Failed };

    explicit TfmUserToUse(QWidget *parent = nullptr);
    ~TfmUserToUse() override;

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    // The connection text's host ("ip:" up to the next ",", any case) and port ("Port:" up to
    // the next ","; fallback when no number). False without a host.
    static bool ParseConnectText(const QString &text, QString &host, quint16 &port,
                                 quint16 fallback);
    // Whether preview may hand the file to the desktop's opener: documents and pictures.
    static bool IsPreviewable(const QString &fileName);

    TConnectState ConnectState() const { return m_state; }
    QString ConnectText() const { return m_sConnectText; }
    TkivTCPClient *KBClient() const { return kivtcpclnt1.get(); }
    TTimer *ConnectTimer() const { return tmConnect; }
    TTimer *CloseTimer() const { return tmClose; }
    // Whether a server file of a grid column (document, thumbnail, templatepack) may come
    // down: by the kind its name ends in.
    static bool IsFetchable(const QString &field, const QString &fileName);
    // The local copy of a server-relative file (empty when the name is refused).
    QString LocalFile(const QString &serverPath) const;
    // The user's cache folder for the knowledge base's files: "qelhis/KBM" in the user's
    // data folder (~/.local/share).
    static QString DefaultCacheDir();

    // The folder fetched files go under (DefaultCacheDir; tests point it elsewhere).
    QString m_sCacheDir;
    // The desktop's opener for previews, and the folder question of downloads; tests
    // replace both.
    std::function<bool(const QString &file)> OnOpenDocument;
    std::function<QString(const QString &caption)> OnChooseFolder;

    QLineEdit *edtSearch = nullptr;
    TkivButtonedEdit *btnMould = nullptr;
    TkivButtonedEdit *btnrole = nullptr;
    TkivComboEdit *cbbmark = nullptr;
    TkivInputGrid *sgMould = nullptr;
    TkivBitBtn *btnPack = nullptr;
    TkivBitBtn *btnRefresh = nullptr;
    TkivBitBtn *btnHelp = nullptr;
    TkivBitBtn *btnClose = nullptr;

    bool act_RefreshExecute();
    void sgMouldQelButtonClick(int col, int row);
    void sgMouldDblClick(int col, int row);
    // Download of one row into folder; answers the files copied (-1: refused).
    int DownloadRow(int row, const QString &folder);
    bool PreviewRow(int row);
    void btnPackClick();
    // The hint of the last refusal or failure the window showed.
    QString LastHint() const { return m_lastHint; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void connectTick();
    bool prepare();
    bool loadList();
    bool openOnKB(const QString &sql, TADOQuery *query);
    // Fetches the file of a column's value into the cache; false (nothing written) for a
    // refused name or kind.
    bool fetch(const QString &field, const QString &serverPath, QString &local);
    void hint(const QString &text, bool isErr);
    void setupGrid();

    std::unique_ptr<TkivTCPClient> kivtcpclnt1;
    QHash<QString, QString> m_DsAppDetail; // content by id of the server's templates
    std::unique_ptr<TResSql> m_uResSql;
    TTimer *tmConnect = nullptr;
    TTimer *tmClose = nullptr;
    int m_iSteps = 0;
    int m_iPrivilege = 0;
    TConnectState m_state = TConnectState::Idle;
    QString m_sConnectText;
    QString m_lastHint;
    // Thumbnails fetched since the list loaded (the grid paints them often).
    QHash<QString, QString> m_thumbnails;
};

void RegisterUserToUseWindows();

} // namespace qel::startup
