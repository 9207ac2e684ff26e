#pragma once
// TqelParam: the one session object of a process: who is logged in, what the account
// may do, the shared SQL template builder with the user's standard parameters, the
// client settings file and the cached tables forms read all the time. Every program
// and module reaches it through GetQelParam; a module adopts the host's object with
// SetQelParam. Main thread only.
//
// Queries run through the host context's TCP client (GetAppPara()->ATCPClient). Call
// order: the host sets its fields and callbacks, initData logs in, LoadApp_detail
// loads the template store; lookups are valid until the next login.
//
// Passwords: the login compares the stored digest (password_digest.h). The typed
// password stays in m_OpterPassword in memory only and never reaches a log line.

#include "core/session/qel_ini.h"
#include "core/sql/res_sql.h"
#include "core/text/qel_resolve.h"
#include "platform/vcl/date_time.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TADOQuery;
class TQelDataSet;

// A form message between module forms and the host window.
struct TQelfmMess {
    qint32 iMessType = 0;    // 2: push text to other clients, 3: read a key's last text
    qint64 iPrivilegeID = 0; // types 2/3: 1 = deliver to this client too / clear after
    QString sValue;
    QString sOut;          // filled by the receiver
    void *outPr = nullptr; // answer object of types that have one
};

// What AddSqlParamBySG needs of an input grid: its dictionary fields' attributes
// ("upFlag", "f_name") and its cell values by field name.
class IQelDictGrid
{
public:
    virtual ~IQelDictGrid() = default;
    virtual int DictFieldCount() const = 0;
    virtual QString DictFieldAttr(int field, const QString &attr) const = 0;
    virtual QString GetValue(const QString &fieldName, const QString &def, int row) const = 0;
};

// Shows a lookup's error to the user: (name, text) lines, as the error dialog lists
// them. Until the dialog installs itself the lines go to the log.
using TSessionErrorPresenter = std::function<void(const QList<QPair<QString, QString>> &)>;
void SetSessionErrorPresenter(TSessionErrorPresenter presenter);

class TqelParam : public QObject
{
public:
    using TAddFormTab = std::function<int(qint64 iTag, QObject *frm)>;
    using TGetPrivilege = std::function<int(qint64 tag)>;
    using TGetFormMess = std::function<int(QObject *Sender, TQelfmMess &ReMess)>;

    // The settings file is "qelclient3.conf" in iniFolder (empty: the program's folder).
    explicit TqelParam(QObject *AOwner = nullptr, const QString &iniFolder = QString());
    ~TqelParam() override;

    // --- fields the host writes and reads directly ---
    QString m_roleid, m_sHospitalName, m_deptID, m_deptName;
    QString m_opterID, m_opterCode, m_opterName;
    QString m_OpterPassword; // as typed at login; memory only
    QString m_sIP, m_sVers, m_sysCode, m_TCPName, m_ShowIP;
    qint32 m_iPort = 0;
    bool m_datePri = false, m_cashiPri = false, m_codePri = false, m_cpPri = false;
    bool m_PatSecret = false;
    QString m_cashPri;
    QString m_reportPri = QStringLiteral("0"), m_patientPri = QStringLiteral("0");
    QString m_TempStr;
    TAddFormTab onAddFormTab;
    TGetPrivilege onGetPrivilege;
    TGetFormMess OnSendFormMess;

    qint32 iDetectTimes() const { return m_iDetect; }
    void setiDetectTimes(qint32 v) { m_iDetect = v; }
    TqelINI *qelIni() const { return m_qelIni.get(); }
    TResSql *qelResSql() const { return m_resSql; }
    TQelResolve *qelResolve() { return &m_QelResolve; }
    const TqelDataSeq &qelSqlParamSeq() const { return m_SqlParamSeq; }
    TQelDataSet *appDetailDs() const { return m_appDetailDs.get(); }
    TADOQuery *adoAPPDetail() const { return qry_app_detail; }
    TQelDataSet *PinyinWBDs() const { return m_PinyinWBDs.get(); }
    TQelDataSet *FlowParamDs() const { return m_FlowParamDs.get(); }
    TQelDataSet *ControlHintDs() const { return m_ControlHintDs.get(); }
    TQelDataSet *PortParamDs() const { return m_PortParamDs.get(); }
    // Server time minus local time, in days. A login sets it and the host context's
    // (TAppPara) alike; keys and log stamps use the host context's, and
    // getSrcDateTime(isLine) refreshes only this one.
    double DeviationDateTime() const { return FDeviationDateTime; }

    // --- login and caches ---
    bool initData(const QString &sCode, const QString &sPassword) {
        return initData(sCode, sPassword, false);
    }
    // isDigest: sPassword is the stored digest of a remembered login (never a typed text),
    // compared as it is and never tried as a clear password.
    bool initData(const QString &sCode, const QString &sPassword, bool isDigest);
    bool initParamMap();
    void GetAccountPri();
    QString getErrMsg() const { return m_sErr; }
    static QString getTX() { return QStringLiteral("2"); }
    int AddFormTab(QObject *frm, qint64 iTag);
    int getPrivilege(qint64 tag);

    // --- template store ---
    bool LoadApp_detail();
    QString getSqlAppDetailByID(const QString &sIDValue);
    bool setSqlAppCode(const QString &code, const QString &sAppCode, bool isClearParam = true);
    bool setSqlAppCodeByID(const QString &ID, bool isClearParam);
    // Loads the template ID into res (a builder of the caller's own, not the shared one) with
    // the user's standard parameters; false with *error set (and shown, as setSqlAppCodeByID
    // shows it) when the template is missing or does not parse.
    bool LoadTemplate(TResSql &res, const QString &ID, QString *error = nullptr);
    QString getAPPDetailValue(const QString &sFieldName, const QString &def = QString()) const;
    QString GetTitleByAppDetail(const QString &AppDetailid, const QString &sPrefix, int iType);

    // --- parameters ---
    bool findBasicParamByKey(const QString &key);
    QString getBasicParam(const QString &fieldName, const QString &defaultV = QString()) const;
    QString getSysParam(const QString &KeyName, const QString &defaultV = QString());
    int GetRiFelyFlag(qint64 iPrivilegeID);
    int GetFlowParam(const QString &code, int defaultV);
    QString GetFlowParamMemo(const QString &code, const QString &sField,
                             const QString &defaultV = QString()) const;
    QString GetPortParam(const QString &code, const QString &defaultV = QString()) const;
    static QString getLocalParam(const QString &KeyName, const QString &defaultV = QString());
    static QString getLocalInhParam(const QString &KeyName, const QString &defaultV = QString());
    static QString getLocalCliParam(const QString &KeyName, const QString &defaultV = QString());

    // --- other services ---
    QPoint GetControlHintRange(const QString &sFromName);
    QString GetControlHintValue(const QString &sKeyValue, const QString &sFieldName,
                                const QPoint &Range) const;
    QString getPinyin(const QString &sValue, QString &sWB) const;
    QString getSrcDateTime(bool isDate, bool isLine);
    QString genListCode(const QString &sAppCode, bool isShow);
    int AddSqlParamBySG(const IQelDictGrid &g, int iRow, const QString &sUpFlag);
    int SendMessToMain(QObject *Sender, TQelfmMess &ReMess);
    bool SendTCPMess(const QString &sKey, const QString &sValue, bool TigerSelf);
    QString GetTCPMess(const QString &sKey, bool isClear);

    // The code as the server compares it: trailing blanks stripped.
    static QString LoginCode(const QString &typed);
    // The login query for a code and a stored password form (digest, or a legacy row's
    // clear text). The stand-in server recognises this shape to learn who a connection is.
    static QString LoginQueryText(const QString &code, const QString &password);

private:
    struct LoginState;
    LoginState saveLoginState() const;
    void restoreLoginState(const LoginState &s);
    bool loginSteps(const QString &sCode, const QString &sPassword, bool isDigest);
    bool readBasicParams(QList<QPair<QString, QString>> &rows);
    void putBasicParams(const QList<QPair<QString, QString>> &rows);
    bool openSQL(const QString &sql, TADOQuery *query, const QString &memo = QString());
    bool loginQuery(const QString &code, const QString &password, TADOQuery &query);
    // Rows of the code whose stored password could equal a typed one in clear (not a
    // digest; empty only for an empty password); -1 when the query fails.
    int legacyPasswordRows(const QString &code, bool emptyPassword);
    void upgradeLegacyPassword(const QString &id, const QString &code, const QString &clear);
    bool loadInto(TResSql &res, const QString &ID, bool isClearParam, QString *error);
    static void presentError(const QString &name, const QString &text);
    static QString localValue(const QString &section, const QString &key, const QString &def);

    QString m_sErr;
    qint32 m_iDetect = 0;
    std::unique_ptr<TqelINI> m_qelIni;
    TResSql *m_resSql;
    TQelResolve m_QelResolve;
    TqelDataSeq m_SqlParamSeq;
    std::unique_ptr<TQelDataSet> m_PinyinWBDs, m_FlowParamDs, m_ControlHintDs, m_appDetailDs,
        m_PortParamDs;
    double FDeviationDateTime = 0;
    TADOQuery *qry1;
    TADOQuery *qry_app_detail;
    int m_appDetailRow = -1;
    QStringList m_basicParamKeys; // keys the last login put into the host's map
};

// Server time minus local time, in days, from the login row's server time text. A text
// with fractions of a second is taken as it is; with whole seconds a previous deviation
// that agrees with it (allowing for the truncation and the local time between asked and
// answered) is kept. An unreadable text gives 0.
double MeasuredDeviation(const QString &serverText, TDateTime asked, TDateTime answered,
                         double previous);

// The process's session object, made on first use (owned by the application object
// when there is one).
TqelParam *GetQelParam();
// Makes obj the process's session object; the previous one is not freed.
void SetQelParam(TqelParam *obj);
