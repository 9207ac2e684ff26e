/*
 * Rebuilds the searchpath column of the two class tables. Every row is read into memory and
 * indexed by id. Each row's parent chain is walked up to a root to build its path, and only the
 * paths that differ from the stored ones are written back. Both registered procedures share
 * rebuildSearchpaths and differ only in their SQL. All paths are computed before the first update,
 * so a looping chain is refused before anything is written; a prepare or step error fails the call
 * with the procedure name in front.
 */
#include "peers/appserver/procedures/class_searchpath.h"

#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/sql_engine.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/unit_helpers.h"
#include "peers/appserver/sql_engine.h"

#include <QHash>
#include <QSet>
#include <sqlite3.h>
#include <vector>

namespace qel::appserver
{

namespace
{

// One row as read: rowid addresses the update, id and parent are trimmed text, and path is the
// stored value that the rebuilt one is compared against.
struct SearchpathRow {
    sqlite3_int64 rowid = 0;
    QString id, parent, path;
};

QString searchpathText(sqlite3_stmt *st, int col)
{
    // A NULL column comes back as a null pointer and becomes an empty string, which the chain walk
    // treats as having no parent.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

QString searchpathDbError(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// selectSql reads rowid, id, parent id, path; updateSql sets ?1 as the path of rowid ?2.
ProcResult rebuildSearchpaths(ProcContext &ctx, const char *procName, const char *selectSql,
                        const char *updateSql)
{
    sqlite3 *db = ctx.session.handle();
    std::vector<SearchpathRow> rows;
    QHash<QString, qsizetype> byId;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, selectSql, -1, &st, nullptr) != SQLITE_OK)
        return ProcResult::Fail(QStringLiteral("%1: %2").arg(QLatin1String(procName), searchpathDbError(db)));
    while (sqlite3_step(st) == SQLITE_ROW) {
        SearchpathRow row{sqlite3_column_int64(st, 0), searchpathText(st, 1), searchpathText(st, 2),
                     searchpathText(st, 3)};
        // With duplicate ids the later row overwrites the earlier entry, so children link to the
        // last row read with that id.
        byId.insert(row.id, qsizetype(rows.size()));
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);

    // Every path first, so a loop anywhere leaves all rows untouched.
    std::vector<QString> paths(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        QStringList chain;
        QSet<QString> seen;
        // Walks from row i upward; at becomes -1 when the parent is empty, "0" or not among the
        // ids read. The set catches a revisited id: rows 5 (parent 7) and 7 (parent 5) walk 5, 7,
        // 5 and refuse, naming the starting row.
        for (qsizetype at = qsizetype(i); at >= 0;) {
            const SearchpathRow &r = rows[size_t(at)];
            if (seen.contains(r.id)) {
                const QString text = QStringLiteral("%1: 分类的上级循环引用（%2）")
                                         .arg(QLatin1String(procName), rows[i].id);
                return ProcResult::Refuse(StatusRow(1, text), text);
            }
            seen.insert(r.id);
            // Prepending puts the top class first: row 30 under 8 under root 2 gives the chain 2,
            // 8, 30 and the path "0_2_8_30_".
            chain.prepend(r.id);
            at = (r.parent.isEmpty() || r.parent == u"0") ? -1 : byId.value(r.parent, -1);
        }
        paths[i] = QStringLiteral("0_") + chain.join(u'_') + u'_';
    }

    // One prepared statement serves every changed row; it is reset before each new binding.
    if (sqlite3_prepare_v2(db, updateSql, -1, &st, nullptr) != SQLITE_OK)
        return ProcResult::Fail(QStringLiteral("%1: %2").arg(QLatin1String(procName), searchpathDbError(db)));
    for (size_t i = 0; i < rows.size(); ++i) {
        // Unchanged paths are skipped, so a rerun after no change writes nothing.
        if (paths[i] == rows[i].path)
            continue;
        const QByteArray path = paths[i].toUtf8();
        sqlite3_reset(st);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because the path buffer dies at the end of
        // this iteration.
        sqlite3_bind_text(st, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, rows[i].rowid);
        if (sqlite3_step(st) != SQLITE_DONE) {
            const QString error = searchpathDbError(db);
            sqlite3_finalize(st);
            return ProcResult::Fail(QStringLiteral("%1: %2").arg(QLatin1String(procName), error));
        }
    }
    sqlite3_finalize(st);
    return unit::Done();
}

} // namespace

// Both procedures ignore the call's arguments and always rebuild the whole table.
void RegisterClassSearchpath(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("P_Bas_setCommoditiesClassSearchpath"),
                          [](ProcContext &ctx, const ProcedureCall &) {
                              return rebuildSearchpaths(
                                  ctx, "P_Bas_setCommoditiesClassSearchpath",
                                  "select rowid, id, parentid, searchpath "
                                  "from T_Bas_Commodities_Class",
                                  "update T_Bas_Commodities_Class set searchpath = ?1 "
                                  "where rowid = ?2");
                          });
    // The drug-class rows of the older tree carry their parent in PID only.
    registry.addProcedure(QStringLiteral("P_Bas_setDrugClassSearchpath"),
                          [](ProcContext &ctx, const ProcedureCall &) {
                              // coalesce takes parentid when it is not NULL and otherwise PID, so
                              // both kinds of row feed the same walk.
                              return rebuildSearchpaths(
                                  ctx, "P_Bas_setDrugClassSearchpath",
                                  "select rowid, ID, coalesce(parentid, PID), searchpath "
                                  "from T_Bas_Drug_Class",
                                  "update T_Bas_Drug_Class set searchpath = ?1 "
                                  "where rowid = ?2");
                          });
}

} // namespace qel::appserver
