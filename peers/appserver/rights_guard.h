#pragma once
// What a client's connection may change of the rows the server's rights and logins rest on:
// the roles (T_Sys_Role), what each role may use (T_Sys_Role_Privilege), a person's role and,
// for a person with a login, the code, the state and the row itself (T_Bas_Personnel_Files),
// and the login accounts (T_Bas_user). Changing them needs the privilege of the rights
// window; without it a user may change only the own account's password. Whatever path a
// write takes (client SQL after the dialect, procedure units, statements they prepare
// themselves, triggers), SQLite checks it: the authorizer for whole tables, schema changes
// and trigger bodies, temporary triggers of the connection for single rows. No statement of
// a client reads a stored login password: the authorizer makes every such read NULL.

#include "peers/appserver/schema_statement.h"

#include <QByteArray>
#include <QSet>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace qel::appserver
{

// The rights window's menu privilege ("权限管理"), and the administrator's role, which may
// change rights even without it: saving the own role without the privilege is a slip that
// the rights window repairs in a second transaction.
constexpr qint64 kRightsWindowPrivilege = 80116000;
constexpr qint64 kAdministratorRole = 1;

// A connection's standing, as the authorizer and the triggers' functions read it.
struct RightsStanding {
    bool guarded = false;       // a client's connection (the server's own sessions are not)
    bool inWrite = false;       // inside a write transaction, where `mayChange` has been read
    bool mayChange = true;      // the logged-in user may change rights (RightsCheck)
    qint64 user = 0;            // the user logged in on the connection, 0: none
    bool refused = false;       // a statement was refused for the rights since the last look
    // A CREATE INDEX is being prepared: SQLite keeps its expressions and runs them later
    // without asking the authorizer (the caller clears it after each prepare).
    bool defining = false;
    QSet<QByteArray> unguarded; // lower-case tables without their row triggers
};

// The authorizer's answer (SQLITE_OK or SQLITE_DENY) for an action other than a function
// call, with SQLite's arguments; inner is the trigger or view the action comes from, schema
// what the text of an ALTER TABLE says (without it a guarded object's is refused). Sets
// s.refused for a refusal a client is told about; outside a write transaction a guarded
// write is denied silently (only the read-only test prepares it there).
// The guarded objects keep their names and make-up on every client connection, the
// administrator's too: a user who may change them adds columns, no more; none is renamed,
// dropped or made again, and no table, view or trigger takes one of their names. The
// authorizer knows a stored password only by its table's and column's names.
int AuthorizeRightsAction(RightsStanding &s, int action, const char *arg1, const char *arg2,
                          const char *inner, const SchemaStatement *schema = nullptr);

// The authorizer's answer for a column read of the server's own statements (SQLITE_OK or
// SQLITE_IGNORE): they read stored passwords, but only in their own text or through the
// login view and the guard's triggers. Through a view or trigger a client made (a table the
// login view reads, replaced by a view reading passwords) the password reads as NULL, so
// the server's answers built on it tell no client more than a login try.
int AuthorizeServerRead(const char *table, const char *column, const char *inner);

// Registers the triggers' functions on db (reading s, which must outlive db) and makes the
// temporary triggers on the guarded tables db has; a table whose trigger cannot be made goes
// into s.unguarded, whose writes then need the privilege whatever the row. The caller lets
// the statements past the authorizer.
bool InstallRightsGuard(sqlite3 *db, RightsStanding &s, QString *error);

// The server's own reads of who a connection is and what it may do, from the main schema
// only (a client's temporary table or view of the same name is not read): whether the
// staff row `user` (in service) has a role that grants the privilege, and the user whose
// login these credentials are (compared as the dialect compares text, the password then
// exactly as stored; 0: none). LoginUserId reads stored passwords: the caller lets it past
// the authorizer.
bool UserHoldsPrivilege(sqlite3 *db, qint64 user, qint64 privilege);
qint64 LoginUserId(sqlite3 *db, const QString &code, const QString &password);
// A stored password is the given one: exactly, the blanks a char column pads not counted.
bool StoredPasswordIs(QString stored, const QString &given);

// The check at the start of each write transaction: the staff row `user` (in service) has
// the administrator's role or a role holding the rights window's privilege. The statement
// is prepared once per connection and kept, as the check runs before every write.
class RightsCheck
{
public:
    RightsCheck() = default;
    RightsCheck(const RightsCheck &) = delete;
    RightsCheck &operator=(const RightsCheck &) = delete;
    ~RightsCheck() { clear(); }

    bool mayChangeRights(sqlite3 *db, qint64 user);
    // Finalizes the statement (before the connection closes).
    void clear();
    // The statement was finalized with the connection's others.
    void forget() { m_st = nullptr; }

private:
    sqlite3_stmt *m_st = nullptr;
};

} // namespace qel::appserver
