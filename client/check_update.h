#pragma once
// TfCheckUpdate: the update wizard. Step 0 chooses how (database scripts only, a package
// from disk, a package from the update server), step 1 picks and checks the package (an
// SQLite ".pak" of this program, not older than the installation, signed when a key is
// configured), step 2 runs the package's scripts in time order on the application
// database, logs each one, and publishes the package's program files to the server's
// update folder. Every outcome is a text in the memo.
//
// Package signature: [Security] "PackagePublicKey" of "qelclient3.conf" names a PEM file
// (program-folder path) with an Ed25519 public key; a package then needs "<file>.sig"
// (base64 of the signature over the file's bytes) or it is refused. The wizard copies
// the package into a private temporary folder first and checks, applies and publishes
// that copy only. Without a key the
// wizard warns that the package is unsigned and applies it only after the administrator
// confirms (the confirmation is logged). Main thread only.

#include "framework/qel_form.h"
#include "platform/vcl/string_list.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

class QButtonGroup;
class QDateTimeEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTemporaryDir;
class TkivTCPClient;

class TfCheckUpdate : public TQelForm
{
    Q_OBJECT
public:
    explicit TfCheckUpdate(QWidget *parent = nullptr);
    ~TfCheckUpdate() override;

    QPushButton *btnNext = nullptr, *btnPrevious = nullptr, *btnClose = nullptr;
    QList<QRadioButton *> grType;
    QButtonGroup *grTypeGroup = nullptr;
    QDateTimeEdit *dtpData = nullptr;
    QLabel *lblData = nullptr;
    QPlainTextEdit *mmo = nullptr;

    int m_iFlowIndex = 0;
    TStringList m_sFlowList;
    QString m_sWebHost, m_sWebPort, m_sWebProName;
    QString m_sPath;
    QString m_sFile;
    QString m_sMaxUpdateTime;
    int m_UpdateSql_Count = 0;
    QString m_UpdateSql_MaxOptDate;
    QString m_TCPErrMsg;
    QString m_sSqlErrMsg, m_sSqlErrIDS;
    TStringList m_sSqlErrList;
    bool FISmodtime = false;
    std::unique_ptr<TkivTCPClient> stcpc;

    // Prepares the wizard; always true.
    bool init();
    int TypeIndex() const;
    void SetTypeIndex(int index);
    void SetFlowIndex(int index, bool withWork);
    void btnNextClick();
    void btnPreviousClick();
    void grTypeClick();
    // The installation's data time; force reads it even while the date edit is shown.
    QString GetDataTime(bool force);
    bool CheckPackage(const QString &fileName, bool isPackage);
    bool CheckUpdateSql(bool isApply);
    bool RunScript(const QString &script, const QString &rowId, TStringList &logSql);
    bool PutPackageFiles();
    bool DownloadPackage(QString &fileName);
    bool ConnectTo(const QString &host, int port);
    // The session's application server, with the session's user logged in on the
    // wizard's connection: the server grants uploads and publishing by that user's rights.
    bool ConnectToSession();
    void ShowMemo(const QString &text);
    QString MemoText() const;
    void stcpcTCPError(const QString &brief, const QString &detail);

    // Versions as base-300 numbers (each dotted part an integer, others 0).
    static double VersionValue(const QString &version);
    // This installation's site code (code class 1, code "SiteCode"; code 3 of the class is
    // the initial version), which selects the site's own scripts; empty when none is kept.
    QString SiteCode();
    // The default update host ([Update] "Host" of "qelclient3.conf").
    static QString DefaultUpdateHost();

    // ---- seams ----
    std::function<QString()> OnChooseFile;             // the open dialog
    std::function<bool(const QString &text)> OnConfirm; // the unsigned-package warning
    std::function<void(int ms)> Pause;
    // The program's own version (default: the session's m_sVers).
    QString ProgramVersion;
    // The client's product type text a package's product name must be part of.
    QString ProductType;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool openPackage(const QString &fileName, QString &error);
    void closePackage();
    bool packageQuery(const QString &sql, QList<QStringList> &rows, QString *error = nullptr);
    // Copies the package into a private temporary folder; verifying, reading and
    // publishing use only that copy.
    bool takePrivateCopy(const QString &fileName);
    bool verifySignature(const QString &fileName);
    bool newerFileInPackage();
    QString m_dbName;
    QSqlDatabase m_pak;
    std::unique_ptr<QTemporaryDir> m_copyDir;
    QString m_packageCopy;
};
