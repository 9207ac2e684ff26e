#pragma once
// TADOQuery: the query component forms hold. It keeps the SQL text, opens it through a
// TADOConnection into its recordset, or takes a recordset handed to it (a query reply
// or a cache file). The data-set calls forward to the recordset; on a closed query they
// answer empty values (FieldByName gives a detached NULL field).

#include "platform/ado/recordset.h"

#include <QObject>
#include <QString>

class TADOConnection;

class TADOQuery : public QObject
{
public:
    explicit TADOQuery(QObject *parent = nullptr);
    ~TADOQuery() override;

    QString SQL() const { return m_sql; }
    void setSQL(const QString &sql) { m_sql = sql; }
    TADOConnection *Connection() const { return m_connection; }
    void setConnection(TADOConnection *connection) { m_connection = connection; }
    int CommandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(int seconds) { m_commandTimeout = seconds < 0 ? 0 : seconds; }
    // Read-only queries refuse edits of their rows.
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    qint64 Tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }

    // Runs SQL on the connection. False with LastError when there is no connection,
    // no SQL or the database refuses it; the query is then closed.
    bool Open();
    void Close();
    bool Active() const;
    bool setActive(bool on);
    // Runs SQL as a statement; the number of rows it changed, or -1 with LastError.
    int ExecSQL();
    QString LastError() const { return m_lastError; }

    // The rows. Attaching a recordset opens the query on it (closes it when null).
    TRecordsetPtr Recordset() const { return m_rs; }
    void setRecordset(TRecordsetPtr rs);

    // Data-set calls (see TRecordset).
    TDataSetState State() const;
    int FieldCount() const;
    TField *Fields(int index) const;
    TField *FindField(const QString &name) const;
    TField *FieldByName(const QString &name) const;
    int RecordCount() const;
    bool IsEmpty() const;
    bool Eof() const;
    bool Bof() const;
    int RecNo() const;
    bool setRecNo(int recNo);
    void First();
    void Last();
    void Next();
    void Prior();
    bool MoveBy(int distance);
    bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = 0);
    QString Filter() const;
    bool setFilter(const QString &expression);
    bool Filtered() const;
    void setFiltered(bool on);
    QString Sort() const;
    bool setSort(const QString &spec);
    void Append();
    bool Edit();
    bool Post();
    void Cancel();
    bool Delete();

    // Views bound to the query skip repaints while controls are disabled (nestable).
    void DisableControls() { ++m_disabledControls; }
    void EnableControls()
    {
        m_disabledControls = m_disabledControls > 0 ? m_disabledControls - 1 : 0;
    }
    bool ControlsDisabled() const { return m_disabledControls > 0; }

private:
    TRecordsetPtr m_rs;
    std::unique_ptr<TField> m_missingField;
    TADOConnection *m_connection = nullptr;
    QString m_sql;
    QString m_lastError;
    int m_commandTimeout = 30;
    bool m_readOnly = false;
    qint64 m_tag = 0;
    int m_disabledControls = 0;
};
