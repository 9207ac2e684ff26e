/*
 * Backs three one-argument database functions with prepared SQLite queries run on the handle the
 * registry passes in. Each turns its argument into text, collects a single column through column,
 * and joins the values with commas. An empty result therefore gives an empty string, while a
 * missing or null argument gives a null QVariant. The id-list function works the other way round:
 * it reads every fee class and keeps those the list does not name.
 */
#include "peers/appserver/procedures/formula_functions.h"

#include "peers/appserver/procedure_registry.h"

#include <QSet>
#include <QStringList>
#include <sqlite3.h>

namespace qel::appserver
{

namespace
{

// The first column of every row of sql, its parameter ?1 (if any) bound to param.
QStringList column(sqlite3 *db, const char *sql, const QString &param)
{
    QStringList out;
    sqlite3_stmt *st = nullptr;
    // sqlite3_finalize accepts a null statement, and the caller gets an empty list that looks the
    // same as a query with no rows.
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return out;
    }
    const QByteArray p = param.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes. For SQL without ?1 the bind returns an error
    // that is not checked, and the statement runs as written.
    sqlite3_bind_text(st, 1, p.constData(), static_cast<int>(p.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char *text = sqlite3_column_text(st, 0);
        // A NULL cell becomes an empty string so its position is kept: ids 3, NULL, 7 join to
        // "3,,7".
        out << (text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString());
    }
    sqlite3_finalize(st);
    return out;
}

QVariant feeClassIds(sqlite3 *db, const QVariantList &args)
{
    // A call without arguments gives a default, invalid QVariant, which is treated like SQL NULL.
    const QVariant &v = args.value(0);
    if (!v.isValid() || v.isNull())
        return QVariant();
    return column(db,
                  "select FeeClassID from t_sys_Formula_param where FormulaCode = ?1 order by id",
                  v.toString())
        .join(u',');
}

QVariant feeClassNames(sqlite3 *db, const QVariantList &args)
{
    const QVariant &v = args.value(0);
    if (!v.isValid() || v.isNull())
        return QVariant();
    // The left join keeps a parameter row whose fee class is gone, with an empty name, so the
    // names stay aligned position by position with the ids of f_FormulaFeeClassIds.
    return column(db,
                  "select coalesce(c.name, '') from t_sys_Formula_param p left join "
                  "T_Bas_Fee_Class c on c.id = p.FeeClassID where p.FormulaCode = ?1 order by "
                  "p.id",
                  v.toString())
        .join(u',');
}

QVariant feeClassIdsNotIn(sqlite3 *db, const QVariantList &args)
{
    const QVariant &v = args.value(0);
    if (!v.isValid() || v.isNull())
        return QVariant();
    QSet<QString> listed;
    // Pieces are trimmed and empty ones skipped, so "3, 7,,12" lists 3, 7 and 12; matching is
    // exact text, so "07" does not match 7.
    for (const QString &id : v.toString().split(u',', Qt::SkipEmptyParts))
        listed.insert(id.trimmed());
    QStringList missing;
    // Example: with classes 1, 3, 7 and 9 and the list "3,7", the answer is "1,9".
    for (const QString &id : column(db, "select id from T_Bas_Fee_Class order by id", QString()))
        if (!listed.contains(id))
            missing << id;
    return missing.join(u',');
}

} // namespace

void RegisterFormulaFunctions(ProcedureRegistry &registry)
{
    registry.addDbFunction(QStringLiteral("f_FormulaFeeClassIds"), 1, feeClassIds);
    registry.addDbFunction(QStringLiteral("f_FormulaFeeClassNames"), 1, feeClassNames);
    registry.addDbFunction(QStringLiteral("f_FeeClassIdsNotIn"), 1, feeClassIdsNotIn);
}

} // namespace qel::appserver
