#pragma once
// Guarded writes of the module windows, "the affected-row check". A write that relies on a
// row still being as the window read it (a state, a row version, "no used bed") carries that
// condition in its own where clause, in one of two forms:
//
// - Alone: ExecGuarded sends the state-checked statement through the window's ExecSQL and
//   compares the count of the server's reply "执行成功,影响行数:N" (the client's LastError()
//   after the call) with the rows it must touch. Another count means the condition no
//   longer held: the window's own refusal text shows as an error hint and the call answers
//   false. Example: "update T_Ihp_Ward set state=1 where id=5 and not exists (select 1 from
//   T_Ihp_Bed where state=1 and wardid=5)" must touch 1 row.
// - Inside a transaction (TransSQL, or exeCommProc with a statement list): a procedure unit
//   of the server (C++, peers/appserver/procedures, listed in the demo database's
//   README) checks the condition as a statement of the transaction and refuses with the
//   window's text; the whole transaction rolls back and the base form shows that text. The
//   server holds its write lock from the start of the transaction, so nothing slips in
//   between the unit's check and the writes after it.
//
// No guard is written as T-SQL control flow (if, @@rowcount, raiserror, variables).
// Inpatient's stay guard builds on these (modules/inpatient/registration/guarded_write.h).

#include "core/transport/exec_reply.h"

#include <QString>
#include <QtGlobal>
#include <optional>

class TQelForm;

namespace qel::guards
{

// The count N of an ExecSQL reply; -1 for any other text (an error, or the
// direct-connection mode, which reports no count).
using qel::transport::AffectedRows;

// A row id as it may enter SQL: a 64-bit integer, blanks around it allowed; nothing for an
// empty text or anything else.
std::optional<qint64> RowId(const QString &text);

// Runs sql alone through form's ExecSQL and checks that it touched exactly `rows` rows.
// False when the server refused the statement (the base form has shown its error) or when
// the count differs or cannot be read: then sRefusal shows as an error hint for 1500 ms.
// A reply without a count is taken as a refusal: the guard cannot tell that it held.
bool ExecGuarded(TQelForm *form, const QString &sql, qint64 rows, const QString &sRefusal);

// The affected-row check inside a transaction: "exec p_Ihp_RowsGuard <rows>, '<text>'",
// placed right after the state-checked write it checks. The server refuses with sRefusal
// (the transaction rolls back) when that write changed another number of rows.
QString RowsGuardStatement(qint64 rows, const QString &sRefusal);

} // namespace qel::guards
