/*
 * Gives a staff code its default rows in T_Bas_code_detail. For each of six classes it checks
 * whether a row with the code as name exists; if none does, it inserts one with the class's
 * default value and memo under the class's next numeric code. Statements run in order on
 * ctx.session, and the first one to fail ends the call with its error, after any earlier inserts.
 */
#include "peers/appserver/procedures/param_privilege.h"

#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/sql_engine.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/unit_helpers.h"
#include "peers/appserver/sql_engine.h"

namespace qel::appserver
{

namespace
{

ProcResult paramPrivilege(ProcContext &ctx, const ProcedureCall &call)
{
    // The code is trimmed first, so a code of only spaces refuses just as an empty one does, with
    // a type 1 status row.
    const QString code = call.args.value(0).toString().trimmed();
    if (code.isEmpty())
        return ProcResult::Refuse(StatusRow(1, QStringLiteral("P_ParamPrivilege: 工号为空")),
                                  QStringLiteral("P_ParamPrivilege: 工号为空"));
    struct Default {
        int classId;
        const char *value;
        const char *memo;
    };
    // Each entry is a class id with its value and memo. Four entries leave both empty; two default
    // to "3".
    static constexpr Default kDefaults[] = {
        {86, "", ""}, {87, "", ""}, {88, "", ""}, {89, "", ""},
        {90, "3", "1 全部 2 科室 其他 个人"}, {108, "3", "1 全部 2 科室 其他 个人"}};
    // Quoted once and used both for the lookup and for the inserted name.
    const QString name = unit::Quoted(code);
    for (const Default &d : kDefaults) {
        const QString cls = QString::number(d.classId);
        const SqlOutcome has = ctx.session.run(
            QStringLiteral("select count(*) from T_Bas_code_detail where classid = %1 and name = %2")
                .arg(cls, name));
        if (!has.ok)
            return ProcResult::Fail(has.error);
        // A missing or empty result counts as no row, so the class still gets its insert.
        if (has.rows && !has.rows->rows.empty() && has.rows->rows.front().at(0).toLongLong() > 0)
            continue;
        const SqlOutcome codes = ctx.session.run(
            QStringLiteral("select code from T_Bas_code_detail where classid = %1").arg(cls));
        if (!codes.ok)
            return ProcResult::Fail(codes.error);
        // Takes the largest numeric code of the class and skips codes that are not numbers. Codes
        // "2", "10" and "x" give 11 as the new code; a class with none gives 1.
        qint64 largest = 0;
        if (codes.rows)
            for (const auto &row : codes.rows->rows) {
                bool number = false;
                const qint64 n = row.at(0).toString().trimmed().toLongLong(&number);
                if (number && n > largest)
                    largest = n;
            }
        // The new code goes in as a quoted literal of the number.
        const SqlOutcome added = ctx.session.run(
            QStringLiteral("insert into T_Bas_code_detail(classid, code, name, value, memo) "
                           "values (%1, '%2', %3, %4, %5)")
                .arg(cls, QString::number(largest + 1), name,
                     unit::Quoted(QString::fromUtf8(d.value)),
                     unit::Quoted(QString::fromUtf8(d.memo))));
        if (!added.ok)
            return ProcResult::Fail(added.error);
    }
    return unit::Done();
}

} // namespace

void RegisterParamPrivilege(ProcedureRegistry &registry)
{
    registry.addProcedure(QStringLiteral("P_ParamPrivilege"), {QStringLiteral("code")},
                          paramPrivilege);
}

} // namespace qel::appserver
