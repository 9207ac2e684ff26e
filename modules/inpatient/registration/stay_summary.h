#pragma once
// The stay summary the register and its dialogs show in a display grid: the template
// "InpatientInfo" of "fInOutHospitalView" (parameter inid), whose first nine fields are
// hidden and which provides at least "patientid", "state", "bedid" and "姓    名".

#include <QString>
#include <QtGlobal>
#include <optional>

class TADOQuery;
class TQelDisplayGrid;
class TQelForm;

namespace qel::inpatient
{
// Loads the stay's summary into grid (field mode) and shows it; false when the query
// failed. query keeps the row for the caller.
bool LoadStaySummary(TQelForm *form, TQelDisplayGrid *grid, qint64 inid, TADOQuery &query);
// The template of "fAutoFeeView" that lists the days whose daily fee is not charged yet:
// "AutoFeeDateDCY" (every bed day without its charge) when system parameter 93 is 1, else
// "AutoFeeDate" (the pending daily-fee heads). The daily-fee window lists these days and the
// discharge application counts them, so both see the same days.
QString MissedDailyFeeTemplate();
// Before a discharge application: with system parameter 40 ("select isnull(value, 1) ...
// classid = 2 and code = '40'") at 0, the number of the stay's missed daily-fee days
// (MissedDailyFeeTemplate with inid), else 0; nothing when a query or the template fails
// (the form has shown why) and the application must stop.
std::optional<int> UnpaidBedFeeDays(TQelForm *form, qint64 inid);
// UnpaidBedFeeDays for a discharge application: missed days are said on form ("还有<n>单未扣费
// 的床位费, 请先到自动扣费处扣除床位费", red when asError); true when the application may go on.
bool BedFeesCharged(TQelForm *form, qint64 inid, bool asError);
// The server's discharge check for an application by the operator:
// "exec p_Ihp_CheckOutHospital <stay>,0 ,<operator>,<new key>".
QString CheckOutHospitalCall(qint64 inid);
} // namespace qel::inpatient
