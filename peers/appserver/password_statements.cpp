#include "peers/appserver/password_statements.h"

#include "peers/appserver/request_rights.h"
#include "peers/appserver/rights_guard.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace qel::appserver
{

namespace
{

// A quoted literal as the clients quote text (a quote doubled), captured without its quotes.
#define QEL_LITERAL R"('((?:[^']|'')*)')"
// The row of an account, by its own id or its staff record's.
#define QEL_ACCOUNT_KEY R"((id|personnelfilesid)\s*=\s*(\d{1,18}))"
#define QEL_NOT_DIGEST R"(password\s+not\s+like\s+'pbkdf2\$%')"

QRegularExpression statementShape(const char *pattern)
{
    return QRegularExpression(QString::fromLatin1(pattern),
                              QRegularExpression::CaseInsensitiveOption);
}

const QRegularExpression &loginQuery()
{
    static const QRegularExpression re = statementShape(
        R"(^\s*select\s+id\s*,\s*code\s*,\s*name\s*,\s*password\s*,\s*roleid\s*,\s*deptid\s*,)"
        R"(\s*deptname\s*,\s*convert\s*\(\s*varchar\s*\(\s*20\s*\)\s*,\s*getdate\s*\(\s*\)\s*,)"
        R"(\s*120\s*\)\s+datetime\s+from\s+v_sys_user\s+where\s+code\s*=\s*)" QEL_LITERAL
        R"(\s+and\s+password\s*=\s*)" QEL_LITERAL R"(\s*$)");
    return re;
}

const QRegularExpression &clearLoginCount()
{
    static const QRegularExpression re =
        statementShape(R"(^\s*select\s+count\s*\(\s*\*\s*\)\s+count\s+from\s+v_sys_user\s+where\s+)"
                       R"(code\s*=\s*)" QEL_LITERAL R"(\s+and\s+(?:(password\s*=\s*'')|)"
                       R"(password\s*<>\s*''\s+and\s+)" QEL_NOT_DIGEST R"()\s*$)");
    return re;
}

const QRegularExpression &clearAccountCount()
{
    static const QRegularExpression re = statementShape(
        R"(^\s*select\s+count\s*\(\s*\*\s*\)\s+count\s+from\s+t_bas_user\s+where\s+)" QEL_ACCOUNT_KEY
        R"(\s+and\s+)" QEL_NOT_DIGEST R"(\s*$)");
    return re;
}

const QRegularExpression &passwordChange()
{
    static const QRegularExpression re =
        statementShape(R"(^\s*update\s+t_bas_user\s+set\s+password\s*=\s*)" QEL_LITERAL
                       R"(\s+where\s+)" QEL_ACCOUNT_KEY R"(\s+and\s+password\s*=\s*)" QEL_LITERAL
                       R"((\s+and\s+)" QEL_NOT_DIGEST R"()?\s*$)");
    return re;
}

#undef QEL_LITERAL
#undef QEL_ACCOUNT_KEY
#undef QEL_NOT_DIGEST

// Every shape names the password column; longer texts are none of them.
bool namesPassword(const QString &sql)
{
    return sql.size() <= 4096 && sql.contains(QLatin1String("password"), Qt::CaseInsensitive);
}

QString literalText(QString literal)
{
    return literal.replace(QStringLiteral("''"), QStringLiteral("'"));
}

// The column of T_Bas_user a key names, spelled by the server.
const char *accountKeyColumn(const QString &key)
{
    return key.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 ? "id" : "personnelfilesid";
}

// The count of a query of the server's own with one text (?1) or number (?2) bound.
qint64 storedCount(SqlSession &s, const QByteArray &sql, const QString &text, qint64 number)
{
    qint64 n = 0;
    s.asServer([&](sqlite3 *db) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
            const QByteArray t = text.toUtf8();
            sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, number);
            if (sqlite3_step(st) == SQLITE_ROW)
                n = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
    });
    return n;
}

// Whether the connection's user may learn whether an account still holds a clear password:
// of the own account (the password change asks before it tries the clear road), of any for
// a user who may change every login. Nobody before the login: the login itself asks only by
// code, and a list of the accounts worth guessing at tells more than a login try.
bool mayAskOfAccount(SqlSession &s, const char *key, qint64 id)
{
    const qint64 user = s.rightsUser();
    if (user == 0)
        return false;
    const bool byStaff = qstrcmp(key, "personnelfilesid") == 0;
    if (byStaff && id == user)
        return true;
    bool may = false;
    s.asServer([&](sqlite3 *db) {
        if (!byStaff) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db,
                                   "select 1 from main.T_Bas_user where id = ?1 and "
                                   "personnelfilesid = ?2",
                                   -1, &st, nullptr) == SQLITE_OK) {
                sqlite3_bind_int64(st, 1, id);
                sqlite3_bind_int64(st, 2, user);
                may = sqlite3_step(st) == SQLITE_ROW;
            }
            sqlite3_finalize(st);
        }
        RightsCheck rights;
        may = may || rights.mayChangeRights(db, user);
    });
    return may;
}

// The answer of a count, one row of one column as the clients' count(*) reads.
SqlOutcome countAnswer(SqlSession &s, qint64 n, int timeoutSec)
{
    return s.open(QStringLiteral("select %1 count").arg(n), timeoutSec, RowForm::Values);
}

PasswordQueryAnswer answerLogin(SqlSession &s, const QRegularExpressionMatch &m, int timeoutSec)
{
    const QString code = literalText(m.captured(1)), password = literalText(m.captured(2));
    PasswordQueryAnswer a;
    a.loginUser = 0;
    s.asServer([&](sqlite3 *db) { a.loginUser = LoginUserId(db, code, password); });
    // The account's row as the client's own query reads it; the password it was found by
    // stands in for the stored one, which the client sees as NULL.
    a.outcome = s.open(QStringLiteral("select id,code,name,password,roleid,deptid,deptname, "
                                      "CONVERT(varchar(20),getdate(),120) datetime from "
                                      "v_sys_User where %1")
                           .arg(*a.loginUser ? QStringLiteral("id = %1").arg(*a.loginUser)
                                             : QStringLiteral("1 = 0")),
                       timeoutSec, RowForm::Values);
    if (a.outcome.rows) {
        const int column = a.outcome.rows->columnIndex(QStringLiteral("password"));
        for (auto &row : a.outcome.rows->rows)
            if (column >= 0)
                row[size_t(column)] = password;
    }
    return a;
}

} // namespace

std::optional<PasswordQueryAnswer> AnswerPasswordQuery(SqlSession &s, const QString &sql,
                                                       int timeoutSec)
{
    if (!namesPassword(sql))
        return std::nullopt;
    if (const QRegularExpressionMatch m = loginQuery().match(sql); m.hasMatch())
        return answerLogin(s, m, timeoutSec);
    PasswordQueryAnswer a;
    if (const QRegularExpressionMatch m = clearLoginCount().match(sql); m.hasMatch()) {
        const QByteArray count =
            m.capturedLength(2) > 0
                ? "select count(*) from main.v_sys_User where code = ?1 collate QELCI and "
                  "password = '' collate QELCI"
                : "select count(*) from main.v_sys_User where code = ?1 collate QELCI and "
                  "password <> '' collate QELCI and password not like 'pbkdf2$%'";
        a.outcome =
            countAnswer(s, storedCount(s, count, literalText(m.captured(1)), 0), timeoutSec);
        return a;
    }
    if (const QRegularExpressionMatch m = clearAccountCount().match(sql); m.hasMatch()) {
        const char *key = accountKeyColumn(m.captured(1));
        const qint64 id = m.captured(2).toLongLong();
        if (!mayAskOfAccount(s, key, id)) {
            s.refuseForRights();
            a.outcome.ok = false;
            a.outcome.error = RefusalText(RightOf(GuardedRequest::RightsTables));
            return a;
        }
        const QByteArray count = QByteArray("select count(*) from main.T_Bas_user where ") + key +
                                 " = ?2 and password not like 'pbkdf2$%'";
        a.outcome = countAnswer(s, storedCount(s, count, QString(), id), timeoutSec);
        return a;
    }
    return std::nullopt;
}

std::optional<SqlOutcome> AnswerPasswordChange(SqlSession &s, const QString &sql, int timeoutSec)
{
    if (!namesPassword(sql))
        return std::nullopt;
    const QRegularExpressionMatch m = passwordChange().match(sql);
    if (!m.hasMatch())
        return std::nullopt;
    const char *key = accountKeyColumn(m.captured(2));
    const qint64 id = m.captured(3).toLongLong();
    const QString old = literalText(m.captured(4));
    const bool clearOnly = m.capturedLength(5) > 0;
    return s.transact(
        [&] {
            bool matches = false;
            s.asServer([&](sqlite3 *db) {
                sqlite3_stmt *st = nullptr;
                const QByteArray read =
                    QByteArray("select password from main.T_Bas_user where ") + key + " = ?1";
                if (sqlite3_prepare_v2(db, read.constData(), -1, &st, nullptr) == SQLITE_OK) {
                    sqlite3_bind_int64(st, 1, id);
                    while (!matches && sqlite3_step(st) == SQLITE_ROW) {
                        const QString stored = QString::fromUtf8(
                            reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                            sqlite3_column_bytes(st, 0));
                        matches = StoredPasswordIs(stored, old) &&
                                  !(clearOnly && stored.startsWith(QLatin1String("pbkdf2$"),
                                                                   Qt::CaseInsensitive));
                    }
                }
                sqlite3_finalize(st);
            });
            if (!matches)
                return SqlOutcome{}; // no row changed, as a wrong old password changes none
            // Checked and written in one transaction: no other change comes in between.
            // One substitution: a %1 or %2 in the new password stays as it was sent.
            return s.run(QStringLiteral("update T_Bas_user set password = '%1' where %2 = %3")
                             .arg(m.captured(1), QLatin1String(key), QString::number(id)));
        },
        timeoutSec);
}

} // namespace qel::appserver
