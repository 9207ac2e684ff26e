#include "core/sql/qel_ado.h"

#include "core/sql/sql_lexer.h"
#include "core/sql/sql_redact.h"
#include "core/sql/sql_values.h"
#include "core/text/field_text.h"
#include "core/text/qel_resolve.h"
#include "platform/ado/ado_connection.h"
#include "platform/ado/ado_query.h"

#include <QRegularExpression>

TQelADO::TQelADO(QObject *AOwner) : QObject(AOwner), FQelResolve(std::make_unique<TQelResolve>())
{
    bindLocal();
}

TQelADO::~TQelADO() = default;

void TQelADO::bindLocal()
{
    OnOpenSQL = [this](const QString &sql, TADOQuery *q) { return LocalOpenSQL(sql, q); };
    OnExecSQL = [this](const QString &sql) { return LocalExecSQL(sql); };
    OnTransSQL = [this](const QStringList &sqls) { return LocalTransSQL(sqls); };
}

void TQelADO::log(const QString &text, bool isError)
{
    m_sCurrentLog = RedactSqlSecrets(text);
    if (OnShowLog)
        OnShowLog(this, m_sCurrentLog, isError);
}

bool TQelADO::OpenSQL(const QString &sql, TADOQuery *Query)
{
    return OnOpenSQL ? OnOpenSQL(sql, Query) : false;
}

bool TQelADO::ExecSQL(const QString &sql)
{
    return OnExecSQL ? OnExecSQL(sql) : false;
}

bool TQelADO::TransSQL(const QStringList &sqls)
{
    return OnTransSQL ? OnTransSQL(sqls) : false;
}

// ---------------------------------------------------------------- own connection

void TQelADO::makeConnection()
{
    if (con1)
        return;
    con1 = new TADOConnection(this);
    // The client writes SQL Server text; on SQLite the dialect layer carries it over.
    con1->setSqlServerDialect(true);
    con1->setConnectionTimeout(FCommandTimeout);
    con1->setCommandTimeout(FCommandTimeout);
    ds1 = new TADOQuery(this);
    ds1->setConnection(con1);
    ds1->setCommandTimeout(FCommandTimeout);
}

TADOConnection *TQelADO::Connection()
{
    makeConnection();
    return con1;
}

bool TQelADO::connect()
{
    makeConnection();
    if (con1->Connected())
        return true;
    if (con1->Open())
        return true;
    log(con1->LastError(), true);
    return false;
}

bool TQelADO::LocalOpenSQL(const QString &sql, TADOQuery *Query)
{
    if (sql.isEmpty() || !Query)
        return false;
    log(sql, false);
    if (!connect())
        return false;
    Query->Close();
    if (FIsQueryReadOnly)
        Query->setReadOnly(true);
    Query->setConnection(con1);
    Query->setCommandTimeout(FCommandTimeout);
    Query->setSQL(sql);
    const bool ok = Query->Open();
    // The rows stay with the query; the connection is not kept.
    Query->setConnection(nullptr);
    if (!ok)
        log(Query->LastError(), true);
    return ok;
}

bool TQelADO::LocalExecSQL(const QString &sql)
{
    log(sql, false);
    if (!connect())
        return false;
    if (con1->Execute(sql))
        return true;
    log(con1->LastError(), true);
    return false;
}

bool TQelADO::LocalTransSQL(const QStringList &sqls)
{
    if (!connect())
        return false;
    log(sqls.join(QStringLiteral("\r\n")), false);
    if (con1->InTransaction())
        return false;
    if (!con1->BeginTrans()) {
        log(con1->LastError(), true);
        return false;
    }
    for (const QString &sql : sqls) {
        if (!con1->Execute(sql)) {
            const QString error = con1->LastError();
            con1->RollbackTrans();
            log(error, true);
            return false;
        }
    }
    if (!con1->CommitTrans()) {
        const QString error = con1->LastError();
        con1->RollbackTrans();
        log(error, true);
        return false;
    }
    return true;
}

void TQelADO::AssignSql(TQelADO *Source)
{
    if (!Source)
        return;
    if (Source == this) {
        // Binding to our own public calls would make them call themselves.
        bindLocal();
        m_IsOtherConnect = false;
        return;
    }
    QPointer<TQelADO> src(Source);
    OnOpenSQL = [src](const QString &sql, TADOQuery *q) { return src && src->OpenSQL(sql, q); };
    OnExecSQL = [src](const QString &sql) { return src && src->ExecSQL(sql); };
    OnTransSQL = [src](const QStringList &sqls) { return src && src->TransSQL(sqls); };
    m_IsOtherConnect = true;
}

void TQelADO::AssignDatabase(const IobDatabase &db)
{
    OnOpenSQL = db.OpenSQL;
    OnExecSQL = db.ExecSQL;
    OnTransSQL = db.TransSQL;
    m_IsOtherConnect = true;
}

bool TQelADO::setConnStr(const QString &ConnStr, int ConnectionTimeout)
{
    makeConnection();
    con1->setConnectionTimeout(ConnectionTimeout);
    con1->Close();
    ds1->setConnection(nullptr);
    if (!ConnStr.isEmpty())
        con1->setConnectionString(ConnStr);
    const bool ok = con1->Open();
    if (!ok)
        log(con1->LastError(), true);
    ds1->setConnection(con1);
    return ok;
}

void TQelADO::SetCommandTimeout(int ACommandTimeout)
{
    if (ACommandTimeout < 0)
        return;
    FCommandTimeout = ACommandTimeout;
    if (con1) {
        con1->setCommandTimeout(ACommandTimeout);
        ds1->setCommandTimeout(ACommandTimeout);
    }
}

bool TQelADO::isConnected() const
{
    if (m_IsOtherConnect)
        return true;
    return con1 && !con1->ConnectionString().isEmpty() && con1->Connected();
}

// ---------------------------------------------------------------- scripts

void TQelADO::GetInsertSql(TADOQuery *qry, QStringList &sqlList, const QString &sTableName,
                           const QString &sValueList, const TOnIsRsData &AOnIsRsData)
{
    if (!qry || !qry->Active() || qry->RecordCount() < 1)
        return;
    TRecordset &rs = *qry->Recordset();
    FQelResolve->init(sValueList, true);
    FQelResolve->next();

    const int count = rs.FieldCount();
    QStringList names;
    QStringList fixed;
    QString columns;
    if (!IsSqlIdentifier(sTableName.trimmed())) {
        log(QStringLiteral("表名“%1”不是合法的名称，未生成插入语句").arg(sTableName), true);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const QString name = rs.Fields(i)->FieldName().trimmed().toLower();
        if (!IsSqlIdentifier(name)) {
            log(QStringLiteral("字段名“%1”不是合法的名称，未生成插入语句").arg(name), true);
            return;
        }
        names.append(name);
        fixed.append(FQelResolve->getValue(name));
        columns += QStringLiteral(", ") + name;
    }
    const QString head = QStringLiteral("insert into ") + sTableName + QLatin1Char('(') +
                         columns.mid(1) + QStringLiteral(")\r\nvalues(");

    for (rs.First(); !rs.Eof(); rs.Next()) {
        bool write = true;
        if (AOnIsRsData)
            AOnIsRsData(this, rs, write);
        if (!write)
            continue;
        QStringList values;
        for (int i = 0; i < count; ++i) {
            if (!fixed.at(i).isEmpty()) {
                values.append(fixed.at(i));
                continue;
            }
            const TField *field = rs.Fields(i);
            // A NULL number or date written as '' would be stored as 0 or 1900-01-01.
            if (field->IsNull() && !IsTextFieldType(field->DataType())) {
                values.append(QStringLiteral("NULL"));
                continue;
            }
            const QString v = FieldToSqlValue(*field, QString(), true);
            values.append(v.isEmpty() ? QStringLiteral("''") : v);
        }
        sqlList.append(head + values.join(QLatin1Char(',')) + QStringLiteral(");\r\n"));
    }
}

void TQelADO::SplitGo(const QString &sql, QStringList &sqlList)
{
    // A "go" line ends a statement only when it stands outside literals and comments.
    QList<std::pair<qsizetype, qsizetype>> quoted;
    for (qsizetype i = 0; i < sql.size();) {
        const qsizetype skip = SqlQuotedEnd(sql, i);
        if (skip > i)
            quoted.append({i, skip});
        i = std::max(skip, i + 1);
    }
    qsizetype region = 0;
    auto insideQuoted = [&](qsizetype pos) {
        while (region < quoted.size() && quoted.at(region).second <= pos)
            ++region;
        return region < quoted.size() && quoted.at(region).first < pos;
    };
    QString current;
    qsizetype lineStart = 0;
    while (lineStart < sql.size()) {
        qsizetype end = lineStart;
        while (end < sql.size() && sql.at(end) != QLatin1Char('\r') &&
               sql.at(end) != QLatin1Char('\n'))
            ++end;
        const QStringView line = QStringView(sql).mid(lineStart, end - lineStart);
        if (!insideQuoted(lineStart) && line.trimmed().compare(u"go", Qt::CaseInsensitive) == 0) {
            if (!current.isEmpty())
                sqlList.append(current);
            current.clear();
        } else {
            current += QLatin1Char('\r') + line.toString();
        }
        lineStart = end;
        if (lineStart < sql.size() && sql.at(lineStart) == QLatin1Char('\r'))
            ++lineStart;
        if (lineStart < sql.size() && sql.at(lineStart) == QLatin1Char('\n') &&
            (lineStart == end || sql.at(lineStart - 1) == QLatin1Char('\r')))
            ++lineStart;
    }
    if (!current.isEmpty())
        sqlList.append(current);
}
