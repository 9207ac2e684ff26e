/*
 * Registers the two-argument database function f_getPinyin. It builds a text's code by looking up
 * each character in T_Sys_Pinyin, reusing one prepared statement for every character, and appends
 * the chosen column's value in upper case.
 */
#include "peers/appserver/procedures/pinyin_function.h"

#include "peers/appserver/procedure_registry.h"

#include <sqlite3.h>

namespace qel::appserver
{

namespace
{

QVariant pinyinInitials(sqlite3 *db, const QVariantList &args)
{
    const QVariant &v = args.value(0);
    if (!v.isValid() || v.isNull())
        return QVariant();
    // Only a second argument that trims to exactly "1" selects the wb column; any other value, or
    // none at all, selects py1.
    const bool wubi = args.value(1).toString().trimmed() == QLatin1String("1");
    const QString text = v.toString();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "select py1, wb from T_Sys_Pinyin where letter = ?1", -1, &st,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return QVariant();
    }
    QString out;
    for (const QChar c : text) {
        const QByteArray letter = QString(c).toUtf8();
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, letter.constData(), static_cast<int>(letter.size()),
                          SQLITE_TRANSIENT);
        // A character with no table row is skipped, so "A1" with neither character in the table
        // gives an empty text rather than NULL.
        if (sqlite3_step(st) != SQLITE_ROW)
            continue;
        const QString code = QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(st, wubi ? 1 : 0)));
        out += code.toUpper();
    }
    sqlite3_finalize(st);
    return QVariant(out);
}

} // namespace

void RegisterPinyinFunction(ProcedureRegistry &registry)
{
    registry.addDbFunction(QStringLiteral("f_getPinyin"), 2, pinyinInitials);
}

} // namespace qel::appserver
