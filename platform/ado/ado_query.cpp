/*
 * Implements the query component on top of a shared recordset and a borrowed TADOConnection. Open
 * and ExecSQL lend the query's own command timeout to the connection for one call. Open fills a
 * new recordset and attaches it through setRecordset, which also takes recordsets from outside.
 * Every data-set call forwards to the attached recordset and otherwise answers a default: false,
 * 0, -1, an empty string or a null pointer. ExecSQL leaves the attached rows alone.
 */
#include "platform/ado/ado_query.h"

#include "platform/ado/ado_connection.h"

#include <QDebug>

// m_missingField has no recordset and index -1, so FieldByName on a closed query still returns a
// non-null pointer.
TADOQuery::TADOQuery(QObject *parent)
    : QObject(parent), m_missingField(std::make_unique<TField>(nullptr, -1))
{
}

TADOQuery::~TADOQuery() = default;

// The flag is kept for recordsets attached later, and the current one is updated at once, in both
// directions.
void TADOQuery::setReadOnly(bool on)
{
    m_readOnly = on;
    if (m_rs)
        m_rs->setReadOnly(on);
}

bool TADOQuery::Open()
{
    // Closing first means a failed Open leaves the query closed, never still showing the previous
    // rows.
    Close();
    m_lastError.clear();
    if (!m_connection) {
        m_lastError = QStringLiteral("No connection for the query");
        return false;
    }
    if (m_sql.trimmed().isEmpty()) {
        m_lastError = QStringLiteral("No SQL text for the query");
        return false;
    }
    auto rs = std::make_shared<TRecordset>();
    // The connection's timeout is shared by all its users, so it is swapped only for this call.
    // For example, with a connection at 30 and a query at 120, the query runs with 120 and the
    // connection is back at 30 afterwards, on success or failure alike.
    const int savedTimeout = m_connection->CommandTimeout();
    m_connection->setCommandTimeout(m_commandTimeout);
    const bool ok = m_connection->OpenQuery(m_sql, *rs);
    m_connection->setCommandTimeout(savedTimeout);
    if (!ok) {
        m_lastError = m_connection->LastError();
        return false;
    }
    setRecordset(std::move(rs));
    return true;
}

void TADOQuery::Close()
{
    m_rs.reset();
}

bool TADOQuery::Active() const
{
    return m_rs && m_rs->Active();
}

bool TADOQuery::setActive(bool on)
{
    // A request for the current state returns true without work, so setActive(true) on an open
    // query does not run the SQL again.
    if (on == Active())
        return true;
    if (!on) {
        Close();
        return true;
    }
    return Open();
}

int TADOQuery::ExecSQL()
{
    m_lastError.clear();
    if (!m_connection) {
        m_lastError = QStringLiteral("No connection for the query");
        return -1;
    }
    // If Execute never writes the count, the result is 0.
    int rows = 0;
    const int savedTimeout = m_connection->CommandTimeout();
    m_connection->setCommandTimeout(m_commandTimeout);
    const bool ok = m_connection->Execute(m_sql, &rows);
    m_connection->setCommandTimeout(savedTimeout);
    if (!ok) {
        m_lastError = m_connection->LastError();
        return -1;
    }
    return rows;
}

void TADOQuery::setRecordset(TRecordsetPtr rs)
{
    m_rs = std::move(rs);
    if (m_rs) {
        // Only a true flag is pushed here. A writable query keeps whatever read-only state an
        // attached recordset already had.
        if (m_readOnly)
            m_rs->setReadOnly(true);
        // A freshly attached recordset always starts on its first row.
        m_rs->First();
    }
}

TDataSetState TADOQuery::State() const
{
    return m_rs ? m_rs->State() : TDataSetState::dsInactive;
}

int TADOQuery::FieldCount() const
{
    return m_rs ? m_rs->FieldCount() : 0;
}
TField *TADOQuery::Fields(int index) const
{
    return m_rs ? m_rs->Fields(index) : nullptr;
}
TField *TADOQuery::FindField(const QString &name) const
{
    return m_rs ? m_rs->FindField(name) : nullptr;
}

TField *TADOQuery::FieldByName(const QString &name) const
{
    if (m_rs)
        return m_rs->FieldByName(name);
    // The warning is logged on every read, which makes each use of a closed query visible.
    qWarning().noquote() << "Field" << name << "read from a closed query";
    return m_missingField.get();
}

int TADOQuery::RecordCount() const
{
    return m_rs ? m_rs->RecordCount() : 0;
}
bool TADOQuery::IsEmpty() const
{
    return !m_rs || m_rs->IsEmpty();
}
bool TADOQuery::Eof() const
{
    return !m_rs || m_rs->Eof();
}
bool TADOQuery::Bof() const
{
    return !m_rs || m_rs->Bof();
}
int TADOQuery::RecNo() const
{
    return m_rs ? m_rs->RecNo() : -1;
}
bool TADOQuery::setRecNo(int recNo)
{
    return m_rs && m_rs->setRecNo(recNo);
}

void TADOQuery::First()
{
    if (m_rs)
        m_rs->First();
}

void TADOQuery::Last()
{
    if (m_rs)
        m_rs->Last();
}

void TADOQuery::Next()
{
    if (m_rs)
        m_rs->Next();
}

void TADOQuery::Prior()
{
    if (m_rs)
        m_rs->Prior();
}

bool TADOQuery::MoveBy(int distance)
{
    return m_rs && m_rs->MoveBy(distance);
}

bool TADOQuery::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    return m_rs && m_rs->Locate(keyFields, keyValues, options);
}

QString TADOQuery::Filter() const
{
    return m_rs ? m_rs->Filter() : QString();
}
bool TADOQuery::setFilter(const QString &expression)
{
    if (!m_rs)
        return false;
    // A rejected filter copies the recordset's own FilterError into LastError. Without a recordset
    // the call answers false and leaves LastError unchanged.
    if (!m_rs->setFilter(expression)) {
        m_lastError = m_rs->FilterError();
        return false;
    }
    return true;
}

bool TADOQuery::Filtered() const
{
    return m_rs && m_rs->Filtered();
}
void TADOQuery::setFiltered(bool on)
{
    if (m_rs)
        m_rs->setFiltered(on);
}

QString TADOQuery::Sort() const
{
    return m_rs ? m_rs->Sort() : QString();
}
bool TADOQuery::setSort(const QString &spec)
{
    return m_rs && m_rs->setSort(spec);
}

void TADOQuery::Append()
{
    if (m_rs)
        m_rs->Append();
}

bool TADOQuery::Edit()
{
    return m_rs && m_rs->Edit();
}
bool TADOQuery::Post()
{
    return m_rs && m_rs->Post();
}

void TADOQuery::Cancel()
{
    if (m_rs)
        m_rs->Cancel();
}

bool TADOQuery::Delete()
{
    return m_rs && m_rs->Delete();
}
