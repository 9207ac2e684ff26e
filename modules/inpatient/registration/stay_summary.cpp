/*
 * Queries around a stay's summary and its discharge: loading the summary template into a display
 * grid, choosing the daily-fee template, counting uncharged daily-fee days and building the
 * discharge check call. BedFeesCharged wraps UnpaidBedFeeDays. That function reads a code setting
 * first and runs the fee template chosen by MissedDailyFeeTemplate only when the check is on, so
 * the count and the daily-fee window use the same template.
 */
#include "modules/inpatient/registration/stay_summary.h"

#include "controls/skin/display_grid.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "framework/qel_form.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"

namespace qel::inpatient
{

bool LoadStaySummary(TQelForm *form, TQelDisplayGrid *grid, qint64 inid, TADOQuery &query)
{
    // On failure the function returns before LoadData, so the grid keeps whatever it showed
    // before.
    if (!qel::sql::OpenTemplate(form, QStringLiteral("fInOutHospitalView"),
                                QStringLiteral("InpatientInfo"),
                                {{QStringLiteral("inid"), QString::number(inid)}}, query))
        return false;
    grid->LoadData(&query, true);
    grid->refreshData();
    return true;
}

QString MissedDailyFeeTemplate()
{
    // Only a trimmed value of exactly "1" selects the DCY template; a missing parameter defaults
    // to "0".
    return GetQelParam()
                       ->getSysParam(qel::params::kSysAutoFeeByDay, QStringLiteral("0"))
                       .trimmed() == QLatin1String("1")
               ? QStringLiteral("AutoFeeDateDCY")
               : QStringLiteral("AutoFeeDate");
}

std::optional<int> UnpaidBedFeeDays(TQelForm *form, qint64 inid)
{
    // The code column is text: compared as text, so other codes of the class cannot break
    // the comparison.
    TADOQuery setting;
    if (!form->OpenSQL(QStringLiteral("select isnull(value, 1) value from t_bas_code_detail "
                                      "where classid = 2 and code = '40' and state = 0"),
                       &setting))
        return std::nullopt;
    const auto *value = setting.Eof() ? nullptr : setting.FieldByName(QStringLiteral("value"));
    // Only a setting of exactly "0" turns the check on. A missing row, or a null value that isnull
    // turns into 1, returns 0 days, and the application goes on.
    if (!value || value->AsString().trimmed() != QLatin1String("0"))
        return 0;
    TADOQuery days;
    if (!qel::sql::OpenTemplate(form, QStringLiteral("fAutoFeeView"), MissedDailyFeeTemplate(),
                                {{QStringLiteral("inid"), QString::number(inid)}}, days))
        return std::nullopt;
    // Each row of the template is one missed day, so the count is the record count; three rows
    // give 3, and BedFeesCharged then names 3 in its hint.
    return days.RecordCount();
}

bool BedFeesCharged(TQelForm *form, qint64 inid, bool asError)
{
    const auto unpaid = UnpaidBedFeeDays(form, inid);
    // A failed query also stops the application, with no hint of its own because the form has
    // already shown why.
    if (!unpaid)
        return false;
    if (*unpaid > 0) {
        form->ShowHintMessage(QStringLiteral("还有") + QString::number(*unpaid) +
                                  QStringLiteral("单未扣费的床位费, 请先到自动扣费处扣除床位费"),
                              asError, 1500);
        return false;
    }
    return true;
}

QString CheckOutHospitalCall(qint64 inid)
{
    TAppPara *para = GetAppPara();
    // The operator falls back to 0 when m_opterID is no id, and the key falls back to 0 without
    // app parameters; stay 12, operator 5 and key 900 give "exec p_Ihp_CheckOutHospital 12,0
    // ,5,900".
    return QStringLiteral("exec p_Ihp_CheckOutHospital ") + QString::number(inid) +
           QStringLiteral(",0 ,") + QString::number(RowId(GetQelParam()->m_opterID).value_or(0)) +
           QLatin1Char(',') + QString::number(para ? para->GetKeyID() : 0);
}

} // namespace qel::inpatient
