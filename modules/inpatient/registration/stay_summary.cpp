#include "modules/inpatient/registration/stay_summary.h"

#include "controls/skin/display_grid.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "framework/qel_form.h"
#include "platform/ado/ado_query.h"

namespace qel::inpatient
{

bool OpenTemplate(TQelForm *form, const QString &code, const QString &appCode,
                  const QList<QPair<QString, QString>> &params, TADOQuery &query)
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(code, appCode))
        return false;
    for (const auto &p : params)
        session->qelResSql()->AddParam(p.first, p.second, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    return !sql.isEmpty() && form->OpenSQL(sql, &query);
}

bool LoadStaySummary(TQelForm *form, TQelDisplayGrid *grid, qint64 inid, TADOQuery &query)
{
    if (!OpenTemplate(form, QStringLiteral("InpatientInfo"), QStringLiteral("fInOutHospitalView"),
                      {{QStringLiteral("inid"), QString::number(inid)}}, query))
        return false;
    grid->LoadData(&query, true);
    grid->refreshData();
    return true;
}

} // namespace qel::inpatient
