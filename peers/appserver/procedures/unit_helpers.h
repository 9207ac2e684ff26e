#pragma once
// What the procedure units share: the refusal and success rows, arguments read as numbers,
// the rows of a query, money read from a cell, id lists and text literals for the SQL they
// build, and the keys they draw for rows they insert.

#include "peers/appserver/procedure_registry.h"
#include "platform/vcl/currency.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace qel::appserver::unit
{

using Rows = std::vector<std::vector<QVariant>>;

// A refusal: the status row (type 1, text) and the text as error, so a surrounding
// transaction rolls back.
ProcResult Refuse(const QString &text);
// The status row of success (type 0, no text).
ProcResult Done();
// A refusal inside the caller's transaction (so it rolls back); called alone, the status
// row of the refusal as the answer.
ProcResult RefuseOrAnswer(ProcContext &ctx, const QString &text);

// Argument i as a 64-bit integer; nothing when it holds none.
std::optional<qint64> ArgId(const ProcedureCall &call, int i);
// The same, and only above zero.
std::optional<qint64> ArgKey(const ProcedureCall &call, int i);
// Argument i as an integer; def when it holds none.
int ArgInt(const ProcedureCall &call, int i, int def);

// The rows of a query in the unit's session; nothing (and *error set) when it fails.
std::optional<Rows> QueryRows(ProcContext &ctx, const QString &sql, QString *error);
// The first cell of the first row as an integer; nothing (and *error) when the query fails,
// 0 when it gives no row.
std::optional<qint64> QueryCount(ProcContext &ctx, const QString &sql, QString *error);

// A cell as money; 0 when it holds no number.
Currency Money(const QVariant &v);
// A text literal: quotes doubled, in quotes.
QString Quoted(const QString &text);
// "1,2,3"
QString IdList(const QList<qint64> &ids);
// "1,2,3" read back: each piece a positive 64-bit integer; nothing when one is not or the
// list is empty.
std::optional<QList<qint64>> ParseIdList(const QString &text);

// A new key for a row a unit inserts. It has the layout of the clients' keys (time of day
// in 4 ms slots and a counter), with workstation number 0, which the server never gives a
// client: a unit's key never equals a key a client drew, before or after it. Thread-safe.
qint64 NewKey();

} // namespace qel::appserver::unit
