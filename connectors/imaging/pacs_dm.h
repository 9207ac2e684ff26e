#pragma once
// TPacsDM: the imaging connector's data module. It holds the database access (the host's
// IobDatabase, or a connection of its own), the settings file "QelConnectors.ini", the
// connector log (folder "Log" beside the host program, stem "Connectors", kept 7 days), the
// message box and toast output, the form style and tool-bar pictures of its windows, and the
// registry of picture sources.
//
// The own connection (SetQelADO with no host interface) opens only when the settings name
// server ("ip"), database ("data") and user ("user") in [server] and the password comes from
// the environment (QEL_CONNECTORS_PASSWORD) or from the private file
// "QelConnectors.password" beside the host program (owner-only permissions). No password is
// built in, and no connection string is logged.
//
// The form style dresses the library's own windows only: it is held (BeginUpdate) so that
// its setters never restyle the host's windows. Widget parts exist only in a process with a
// QApplication. Main thread, apart from the logger's flush thread.

#include "controls/skin/hint_form.h"
#include "platform/vcl/color.h"
#include "platform/vcl/widgets/image_list.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class IobDatabase;
class TADOQuery;
class TkivFormStyle;
class TkivInputGrid;
class TQelADO;
class TQelFuncManager;
class TqelINI;
class TqelLog;
class TQelRand;
class TQelResolve;
class TResSql;
class TStringList;

class TPacsDM : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *PasswordEnv = "QEL_CONNECTORS_PASSWORD";
    static constexpr const char *PasswordFile = "QelConnectors.password";
    static constexpr const char *MessageCaption = "接口提示";

    // appPath: the host program's folder (empty: the running program's).
    explicit TPacsDM(const QString &appPath = QString(), QObject *owner = nullptr);
    ~TPacsDM() override;

    // The data module made last and still alive (what the library's windows use).
    static TPacsDM *Current();
    // Ends the logger (its last flush) ahead of the module, for a library unloaded after the
    // application has gone: the module's widgets are then left to the ending process.
    void FinishLog();

    QString AppPath() const { return m_sAppPath; }
    IobDatabase *HostDatabase() const { return m_DB; }
    TqelLog *Logger() const { return m_qelLog.get(); }
    TqelINI *Settings() const { return m_qelINI.get(); }
    TQelRand *Rand() const { return m_QelRand.get(); }
    TQelADO *OwnConnection() const { return m_QelADO; }
    TQelFuncManager *QelFuncManager1 = nullptr;
    TADOQuery *qry1 = nullptr;
    TImageList ilToolBar24{24, 24};
    // Null without a QApplication.
    TkivFormStyle *kivFormStyle1 = nullptr;

    // Connects the own connection (tests replace it); the default opens TQelADO with a
    // connect time-out of 3 s.
    std::function<bool(const QString &connStr)> OnConnect;

    // The host's interface (kept, settings never read); nil: true when one is already set
    // or the own connection is open, else the own connection as described above.
    bool SetQelADO(IobDatabase *iDB);
    // Through the host's interface when set, else the own connection; a failure is logged
    // with its SQL and shown.
    bool OpenSQL(const QString &sql, TADOQuery *query);
    bool ExecSQL(const QString &sql);
    bool TransSQL(const QStringList &sqls);

    // "Pacs:" + text into the log at level 3; with isMessageBox also a box "接口提示".
    void Log(const QString &sLog, bool isMessageBox = false, int LogLevel = 3);
    // A text in the toast for 1500 ms (red when isErr); an empty text hides it.
    void ShowHint(const QString &sHint, bool isErr = false);
    TfHintForm *Toast() const { return m_toast; }
    // "MainColor:<colour>,SkinDataFile:<file>": the colour becomes the style's background,
    // clBtnFace when it is no colour.
    void InitSkin(const QString &S);
    TColor BackGroundColor() const;
    // Background, font and bars of one of the library's windows.
    void InitFormStyle(QWidget *form);
    // Appends the serial ports' names; true when the list then holds one or more.
    bool GetSysCom(TStringList &list) const;
    // Two upper-case hexadecimal digits; anything else raises std::invalid_argument with
    // "<s> 不是有效果的字节".
    static int HexToByte(const QString &s);
    // When the grid holds dictionary entries, the column text goes to it through a temporary
    // TQelControlEx (true); otherwise the grid gets its default dictionary head (false).
    bool LoadSGDict(TkivInputGrid *grid, const QString &title);

private:
    bool openOwnConnection();
    QString readPassword(QString &why) const;
    void onAdoLog(const QString &sLog, bool isError);

    QString m_sAppPath;
    TQelADO *m_QelADO = nullptr;
    IobDatabase *m_DB = nullptr;
    std::unique_ptr<TqelINI> m_qelINI;
    std::unique_ptr<TqelLog> m_qelLog;
    std::unique_ptr<TStringList> m_strList;
    std::unique_ptr<TQelRand> m_QelRand;
    TResSql *m_qelResSql = nullptr;
    std::unique_ptr<TQelResolve> m_qelResolve;
    QPointer<TfHintForm> m_toast;
    TColor m_backColor = TColor(0xD8E9EC);
};
