#pragma once
// Database bridge: code that runs SQL without knowing whether it talks to a database
// connection of its own or to the host's application-server client goes through three
// calls (open a query, execute a statement, execute statements as one transaction).
//
// IobDatabase carries the three calls from the host to a connector library. TQelADO
// calls through its OnOpenSQL/OnExecSQL/OnTransSQL, which are bound at creation to its
// own connection (LocalOpenSQL, ...), or to another TQelADO (AssignSql), or to a
// carrier's calls. Nothing is raised: failures answer false and are logged.
//
// Logged statements and errors pass through RedactSqlSecrets first.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TADOConnection;
class TADOQuery;
class TQelResolve;
class TRecordset;

using TobOpenSQL = std::function<bool(const QString &sql, TADOQuery *Query)>;
using TobExecSQL = std::function<bool(const QString &sql)>;
using TobTransSQL = std::function<bool(const QStringList &sqls)>;
using TobShowLog = std::function<void(QObject *Sender, const QString &sLog, bool isEorr)>;
// Row filter of GetInsertSql: the row is written only while the flag stays true.
using TOnIsRsData = std::function<void(QObject *Sender, TRecordset &rs, bool &cancel)>;

// Plain carrier; its creator fills the calls, whoever receives it calls them.
class IobDatabase
{
public:
    TobOpenSQL OpenSQL;
    TobExecSQL ExecSQL;
    TobTransSQL TransSQL;
};

class TQelADO : public QObject
{
public:
    explicit TQelADO(QObject *AOwner = nullptr);
    ~TQelADO() override;

    TobShowLog OnShowLog;
    TobOpenSQL OnOpenSQL;
    TobExecSQL OnExecSQL;
    TobTransSQL OnTransSQL;

    // What users call: the bound call's answer, false when none is bound.
    bool OpenSQL(const QString &sql, TADOQuery *Query);
    bool ExecSQL(const QString &sql);
    bool TransSQL(const QStringList &sqls);

    // The own connection. An opened query is left detached with its rows.
    bool LocalOpenSQL(const QString &sql, TADOQuery *Query);
    bool LocalExecSQL(const QString &sql);
    // False without touching the database while a transaction is open.
    bool LocalTransSQL(const QStringList &sqls);

    // Delegates to Source's calls (IsOtherConnect set); Source == this binds the own
    // connection again; null changes nothing. A freed Source answers false.
    void AssignSql(TQelADO *Source);
    // Binds the calls to a carrier's and marks the bridge as delegating.
    void AssignDatabase(const IobDatabase &db);

    // (Re)connects the own connection; an empty ConnStr keeps the current one.
    bool setConnStr(const QString &ConnStr, int ConnectionTimeout);
    int CommandTimeout() const { return FCommandTimeout; }
    void SetCommandTimeout(int ACommandTimeout);
    bool isConnected() const;
    bool IsQueryReadOnly() const { return FIsQueryReadOnly; }
    void setIsQueryReadOnly(bool v) { FIsQueryReadOnly = v; }
    bool IsOtherConnect() const { return m_IsOtherConnect; }
    void setIsOtherConnect(bool v) { m_IsOtherConnect = v; }
    QString sCurrentLog() const { return m_sCurrentLog; }
    TQelResolve *Resolve() const { return FQelResolve.get(); }
    // The own connection (made on first need); for drivers' hooks such as a dialect.
    TADOConnection *Connection();

    // Appends one "insert into ..." line per row of an open query. sValueList is a
    // record text ("id:newid(),state:0") of values written instead of the fields'.
    // A NULL is written as '' in text columns and NULL in the others. A table or field
    // name that is no identifier is logged as an error and nothing is appended.
    void GetInsertSql(TADOQuery *qry, QStringList &sqlList, const QString &sTableName,
                      const QString &sValueList, const TOnIsRsData &AOnIsRsData = nullptr);
    // Appends the statements of a script separated by "go" lines; each statement is
    // its lines, each preceded by CR.
    static void SplitGo(const QString &sql, QStringList &sqlList);

private:
    int FCommandTimeout = 0;
    bool FIsQueryReadOnly = true;
    QString m_sCurrentLog;
    bool m_IsOtherConnect = false;
    std::unique_ptr<TQelResolve> FQelResolve;
    TADOConnection *con1 = nullptr;
    TADOQuery *ds1 = nullptr;

    void bindLocal();
    void makeConnection();
    bool connect();
    void log(const QString &text, bool isError);
};
