#include "peers/appserver/rights_guard.h"

#include "peers/appserver/request_rights.h"

#include <optional>
#include <sqlite3.h>

namespace qel::appserver
{

namespace
{

// Tables whose every write needs the privilege.
const QSet<QByteArray> &rightsTables()
{
    static const QSet<QByteArray> names = {"t_sys_role_privilege", "t_sys_role"};
    return names;
}

// Everything the rights check and the login read: no write or schema change of theirs but
// through the rules here.
const QSet<QByteArray> &guardedObjects()
{
    static const QSet<QByteArray> names = {"t_sys_role_privilege", "t_sys_role",
                                           "t_bas_personnel_files", "t_bas_user", "v_sys_user"};
    return names;
}

QByteArray lower(const char *name)
{
    return name ? QByteArray(name).toLower() : QByteArray();
}

// Columns holding a login password or its digest (the staff rows held them before the
// accounts did). What a client sends at login is the stored value itself, so whoever reads
// one logs in as its user.
bool secretColumn(const char *table, const char *column)
{
    static const QSet<QByteArray> tables = {"t_bas_user", "v_sys_user", "t_bas_personnel_files"};
    return column && qstricmp(column, "password") == 0 && tables.contains(lower(table));
}

// Virtual tables that show the database's pages as they are, stored passwords included.
bool rawPages(const char *table)
{
    return table && (qstricmp(table, "sqlite_dbpage") == 0 || qstricmp(table, "dbstat") == 0);
}

// The server's own triggers and the guard's are named so; clients may not make or drop one.
bool serverName(const char *name)
{
    return name && qstrnicmp(name, "qel_", 4) == 0;
}

int refuse(RightsStanding &s)
{
    if (s.inWrite || !s.guarded)
        s.refused = true;
    return SQLITE_DENY;
}

// The row triggers: each refuses through the function unless the connection may change the
// rows. A person with a login keeps code and state (the login reads both); no person takes a
// code another holds (a replacing write would push that person's row out).
struct RowTrigger {
    const char *table;
    const char *name;
    const char *event;
    const char *when; // beside "qel_rights_writer() = 0"
};

constexpr RowTrigger kRowTriggers[] = {
    // A new person without a role, a code of its own and no account waiting for its id
    // grants nothing: the staff and equipment windows add such people.
    {"T_Bas_Personnel_Files", "qel_guard_staff_insert", "insert",
     " and (ifnull(new.roleid, 0) <> 0 or exists (select 1 from main.T_Bas_Personnel_Files o "
     "where o.code = new.code collate QELCI) or exists (select 1 from main.T_Bas_user u where "
     "u.personnelfilesid = new.id))"},
    {"T_Bas_Personnel_Files", "qel_guard_staff_update", "update of id, roleid, code, state",
     " and (new.id is not old.id or new.roleid is not old.roleid or (new.code is not old.code "
     "and exists (select 1 from main.T_Bas_Personnel_Files o where o.code = new.code collate "
     "QELCI and o.id <> old.id)) or ((new.code is not old.code or new.state is not old.state) "
     "and exists (select 1 from main.T_Bas_user u where u.personnelfilesid = old.id)))"},
    {"T_Bas_Personnel_Files", "qel_guard_staff_delete", "delete",
     " and exists (select 1 from main.T_Bas_user u where u.personnelfilesid = old.id)"},
    {"T_Bas_user", "qel_guard_account_insert", "insert", ""},
    {"T_Bas_user", "qel_guard_account_delete", "delete", ""},
    // The own password only: the row stays the user's.
    {"T_Bas_user", "qel_guard_account_update", "update of id, personnelfilesid, password, state",
     " and (new.id is not old.id or new.personnelfilesid is not old.personnelfilesid or "
     "new.state is not old.state or (new.password is not old.password and "
     "old.personnelfilesid is not qel_rights_user()))"},
};

// The guard's own triggers compare the stored password of the row they check.
bool rowTrigger(const char *name)
{
    for (const RowTrigger &t : kRowTriggers)
        if (name && qstricmp(name, t.name) == 0)
            return true;
    return false;
}

RightsStanding &standing(sqlite3_context *ctx)
{
    return *static_cast<RightsStanding *>(sqlite3_user_data(ctx));
}

bool mayChange(const RightsStanding &s)
{
    return !s.guarded || (s.inWrite && s.mayChange);
}

void writerFn(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int(ctx, mayChange(standing(ctx)) ? 1 : 0);
}

void userFn(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int64(ctx, standing(ctx).user);
}

void refuseFn(sqlite3_context *ctx, int, sqlite3_value **)
{
    RightsStanding &s = standing(ctx);
    if (mayChange(s)) {
        sqlite3_result_null(ctx);
        return;
    }
    s.refused = true;
    const QByteArray why = RefusalText(RightOf(GuardedRequest::RightsTables)).toUtf8();
    sqlite3_result_error(ctx, why.constData(), int(why.size()));
}

bool tableExists(sqlite3 *db, const char *table)
{
    sqlite3_stmt *st = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db,
                           "select 1 from main.sqlite_master where type = 'table' and name = ?1 "
                           "collate nocase",
                           -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        found = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return found;
}

} // namespace

int AuthorizeRightsAction(RightsStanding &s, int action, const char *arg1, const char *arg2,
                          const char *inner, const SchemaStatement *schema)
{
    if (action == SQLITE_CREATE_INDEX || action == SQLITE_CREATE_TEMP_INDEX)
        s.defining = s.guarded;
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: {
        const QByteArray table = lower(arg1);
        if (!guardedObjects().contains(table))
            return SQLITE_OK;
        // A trigger someone made could write them on any connection, an administrator's too.
        if (inner && !serverName(inner))
            return refuse(s);
        if (!s.guarded)
            return SQLITE_OK;
        if (!s.inWrite)
            return SQLITE_DENY;
        if (s.mayChange || !(rightsTables().contains(table) || s.unguarded.contains(table)))
            return SQLITE_OK; // the row triggers decide the others
        return refuse(s);
    }
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_TEMP_TRIGGER:
        // A trigger reads under its own name, which must not pass for one of the guard's.
        if (s.guarded && (serverName(arg1) || guardedObjects().contains(lower(arg1))))
            return SQLITE_DENY;
        [[fallthrough]];
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TEMP_INDEX:
        if (!s.guarded || !guardedObjects().contains(lower(arg2)))
            return SQLITE_OK;
        if (!s.inWrite)
            return SQLITE_DENY;
        return s.mayChange ? SQLITE_OK : refuse(s);
    case SQLITE_ALTER_TABLE: {
        // The secret columns are known by their table's and their own names: a guarded
        // object only gains columns, and no table takes a guarded object's name.
        if (!s.guarded)
            return SQLITE_OK;
        const bool intoGuarded = schema && schema->alter == SchemaStatement::Alter::RenameTable &&
                                 guardedObjects().contains(schema->renamedTo);
        if (!intoGuarded && !guardedObjects().contains(lower(arg2)))
            return SQLITE_OK;
        if (!s.inWrite || !schema)
            return SQLITE_DENY;
        if (!s.mayChange)
            return refuse(s);
        return schema->alter == SchemaStatement::Alter::Add ? SQLITE_OK : SQLITE_DENY;
    }
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_VIEW:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_VIEW:
        // Neither dropped nor made again under its name: the login and the server's reads
        // of a password go through these, as their makers left them.
        if (!s.guarded)
            return SQLITE_OK;
        if (guardedObjects().contains(lower(arg1)))
            return s.inWrite && !s.mayChange ? refuse(s) : SQLITE_DENY;
        // A view reads under its own name, which must not pass for one of the guard's.
        return action == SQLITE_CREATE_VIEW && serverName(arg1) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_CREATE_TEMP_VIEW:
        // A view reads under its own name, which must not pass for one of the guard's.
        return s.guarded && serverName(arg1) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_READ:
        if (!s.guarded)
            return SQLITE_OK;
        if (rawPages(arg1))
            return SQLITE_DENY;
        if (!secretColumn(arg1, arg2) || rowTrigger(inner))
            return SQLITE_OK;
        // NULL wherever the statement reads it: a select list, a condition, an order, a
        // view, a trigger or a procedure's statement learn nothing of it. An index would
        // keep the real value in its expression or condition.
        return s.defining ? SQLITE_DENY : SQLITE_IGNORE;
    case SQLITE_CREATE_VTABLE:
        return s.guarded && (rawPages(arg2) || guardedObjects().contains(lower(arg1))) ? SQLITE_DENY
                                                                                       : SQLITE_OK;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        // VACUUM INTO attaches a copy of the whole database wherever it names.
        return s.guarded ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_PRAGMA:
        // Rows of the schema itself would bypass every check.
        return s.guarded && lower(arg1) == "writable_schema" ? SQLITE_DENY : SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

int AuthorizeServerRead(const char *table, const char *column, const char *inner)
{
    if (!inner || !secretColumn(table, column) || rowTrigger(inner) || lower(inner) == "v_sys_user")
        return SQLITE_OK;
    return SQLITE_IGNORE;
}

bool InstallRightsGuard(sqlite3 *db, RightsStanding &s, QString *error)
{
    const struct {
        const char *name;
        int args;
        void (*fn)(sqlite3_context *, int, sqlite3_value **);
    } functions[] = {{"qel_rights_writer", 0, writerFn},
                     {"qel_rights_user", 0, userFn},
                     {"qel_rights_refuse", 0, refuseFn}};
    for (const auto &f : functions)
        if (sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8, &s, f.fn, nullptr, nullptr,
                                       nullptr) != SQLITE_OK) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        }
    s.guarded = true;
    for (const RowTrigger &t : kRowTriggers) {
        if (!tableExists(db, t.table))
            continue;
        const QByteArray sql = QByteArray("create temp trigger if not exists ") + t.name +
                               " before " + t.event + " on main." + t.table +
                               " when qel_rights_writer() = 0" + t.when +
                               " begin select qel_rights_refuse(); end";
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            s.unguarded.insert(QByteArray(t.table).toLower());
    }
    return true;
}

namespace
{

// Whether the staff row `user` (in service) has a role granting the privilege (?2), or is
// of the role ?3 when one is bound.
constexpr const char *kStaffMayQuery =
    "select 1 from main.T_Bas_Personnel_Files p where p.state = 0 and p.id = ?1 and "
    "(p.roleid = ?3 or exists (select 1 from main.T_Sys_Role_Privilege r where r.roleid = "
    "p.roleid and r.privilegeid = ?2)) limit 1";

bool stepStaffMay(sqlite3_stmt *st, qint64 user, qint64 privilege, std::optional<qint64> role)
{
    sqlite3_bind_int64(st, 1, user);
    sqlite3_bind_int64(st, 2, privilege);
    if (role)
        sqlite3_bind_int64(st, 3, *role);
    else
        sqlite3_bind_null(st, 3); // no role matches
    const bool may = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_reset(st);
    return may;
}

} // namespace

bool UserHoldsPrivilege(sqlite3 *db, qint64 user, qint64 privilege)
{
    if (user == 0)
        return false;
    sqlite3_stmt *st = nullptr;
    const bool may = sqlite3_prepare_v2(db, kStaffMayQuery, -1, &st, nullptr) == SQLITE_OK &&
                     stepStaffMay(st, user, privilege, std::nullopt);
    sqlite3_finalize(st);
    return may;
}

bool RightsCheck::mayChangeRights(sqlite3 *db, qint64 user)
{
    if (user == 0)
        return false;
    // A database without the tables yet is asked again next time.
    if (!m_st && sqlite3_prepare_v2(db, kStaffMayQuery, -1, &m_st, nullptr) != SQLITE_OK) {
        clear();
        return false;
    }
    return stepStaffMay(m_st, user, kRightsWindowPrivilege, kAdministratorRole);
}

void RightsCheck::clear()
{
    sqlite3_finalize(m_st);
    m_st = nullptr;
}

bool StoredPasswordIs(QString stored, const QString &given)
{
    while (stored.endsWith(u' '))
        stored.chop(1);
    return stored == given;
}

qint64 LoginUserId(sqlite3 *db, const QString &code, const QString &password)
{
    sqlite3_stmt *st = nullptr;
    qint64 id = 0;
    if (sqlite3_prepare_v2(db,
                           "select id, password from main.v_sys_User where code = ?1 collate "
                           "QELCI and password = ?2 collate QELCI",
                           -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return 0;
    }
    const QByteArray c = code.toUtf8(), p = password.toUtf8();
    sqlite3_bind_text(st, 1, c.constData(), int(c.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 2, p.constData(), int(p.size()), SQLITE_STATIC);
    while (id == 0 && sqlite3_step(st) == SQLITE_ROW) {
        const QString stored =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)),
                              sqlite3_column_bytes(st, 1));
        if (StoredPasswordIs(stored, password))
            id = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
    return id;
}

} // namespace qel::appserver
