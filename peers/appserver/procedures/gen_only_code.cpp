/*
 * Proposes the next code for a dictionary column. genOnlyCode reduces the caller's table and
 * column to plain identifiers with plainName, then looks both up in the SQLite catalogue with
 * columnOf. Only the catalogue's spellings are spliced into the select, and a name not found is
 * refused with a one-column result. It then scans every non-null code, keeps those made of the
 * prefix and 1 to 18 digits, and answers the prefix plus the largest number plus one, zero-padded.
 */
#include "peers/appserver/procedures/gen_only_code.h"

#include "platform/ado/ado_types.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/sql_engine.h"

#include <QRegularExpression>
#include <algorithm>
#include <sqlite3.h>

namespace qel::appserver
{

namespace
{

// A bare object name: "dbo." and brackets dropped; empty when it is not a plain name.
QString plainName(QString name)
{
    name = name.trimmed();
    // One "dbo." and then one pair of brackets are stripped: "dbo.[T_Bas_Drug]" becomes
    // "T_Bas_Drug", while "[dbo].[T]" ends up as "dbo].[T" and is rejected.
    if (name.startsWith(QStringLiteral("dbo."), Qt::CaseInsensitive))
        name = name.mid(4);
    if (name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    // A letter or underscore first, at most 128 characters; spaces, dots or quotes make the name
    // empty.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,127}$"));
    return plain.match(name).hasMatch() ? name : QString();
}

// The database's own names of the table and the column (from its catalogue, so no text of
// the caller reaches the SQL); empty when the table has no such column.
struct CatalogName {
    QString table, column;
};
CatalogName columnOf(sqlite3 *db, const QString &table, const QString &column)
{
    sqlite3_stmt *st = nullptr;
    CatalogName found;
    if (sqlite3_prepare_v2(db,
                           "select m.name, c.name from sqlite_master m "
                           "join pragma_table_info(m.name) c "
                           "where m.type = 'table' and m.name = ?1 collate nocase "
                           "and c.name = ?2 collate nocase",
                           -1, &st, nullptr) == SQLITE_OK) {
        const QByteArray t = table.toUtf8(), c = column.toUtf8();
        sqlite3_bind_text(st, 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, c.constData(), static_cast<int>(c.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            found.table =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            found.column =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        }
    }
    sqlite3_finalize(st);
    return found;
}

ProcResult refuse(const QString &text)
{
    ResultSet rs;
    rs.columns = {ResultColumn{QStringLiteral("code"), adVarChar, 50, 0, 0, true}};
    return ProcResult::Refuse(rs, text);
}

ProcResult genOnlyCode(ProcContext &ctx, const ProcedureCall &call)
{
    const QString asked = plainName(call.args.value(0).toString());
    // A rejected table name skips the catalogue query; an empty column name still reaches
    // columnOf, where it matches no column.
    const CatalogName names = asked.isEmpty() ? CatalogName{}
                                              : columnOf(ctx.session.handle(), asked,
                                                         plainName(call.args.value(1).toString()));
    if (names.column.isEmpty())
        return refuse(QStringLiteral("p_genOnlyCode: 表或列不存在：%1.%2")
                          .arg(call.args.value(0).toString(), call.args.value(1).toString()));
    const QString prefix = call.args.value(2).toString().trimmed();
    // Only the exact text "1" selects the patient-record width; "01" or "true" do not.
    const bool patientRecord = call.args.value(3).toString().trimmed() == u"1";
    // The catalogue's own names (plain identifiers: letters, digits, "_").
    const SqlOutcome codes = ctx.session.run(
        QStringLiteral("select %1 from %2 where %1 is not null").arg(names.column, names.table));
    if (!codes.ok)
        return ProcResult::Fail(codes.error);
    qint64 largest = 0;
    int width = 0;
    if (codes.rows) {
        for (const auto &row : codes.rows->rows) {
            const QString code = row.at(0).toString().trimmed();
            // The prefix match ignores case; an empty prefix accepts every all-digit code.
            if (!code.startsWith(prefix, Qt::CaseInsensitive))
                continue;
            const QString digits = code.mid(prefix.size());
            const auto notDigit = [](QChar c) { return c < u'0' || c > u'9'; };
            // qint64 holds every number of up to 18 digits, so toLongLong cannot overflow here;
            // longer runs are skipped.
            if (digits.isEmpty() || digits.size() > 18 ||
                std::any_of(digits.begin(), digits.end(), notDigit))
                continue;
            largest = std::max(largest, digits.toLongLong());
            // The width follows the longest code, not the largest: with "A0009" and "A12", largest
            // is 12 and width 4, giving "A0013".
            width = std::max(width, int(digits.size()));
        }
    }
    if (width == 0)
        width = patientRecord ? 8 : 4;
    ResultSet rs;
    rs.columns = {ResultColumn{QStringLiteral("code"), adVarChar, 50, 0, 0, true}};
    rs.rows.push_back(
        {QVariant(prefix + QStringLiteral("%1").arg(largest + 1, width, 10, QLatin1Char('0')))});
    return ProcResult::Rows(rs);
}

} // namespace

void RegisterGenOnlyCode(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("p_genOnlyCode"),
                          {QStringLiteral("table"), QStringLiteral("column"),
                           QStringLiteral("prefix"), QStringLiteral("flag")},
                          genOnlyCode);
}

} // namespace qel::appserver
