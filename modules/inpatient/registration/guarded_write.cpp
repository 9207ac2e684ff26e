/*
 * Builds the text that runs p_Ihp_StayGuard for a stay id normalised by RowId; a refused id gives
 * empty text.
 */
#include "modules/inpatient/registration/guarded_write.h"

namespace qel::inpatient
{

QString StayGuardStatement(const QString &sInid, int allowedState)
{
    const std::optional<qint64> inid = RowId(sInid);
    if (!inid)
        return QString();
    return QStringLiteral("exec p_Ihp_StayGuard ") + QString::number(*inid) + QStringLiteral(", ") +
           QString::number(allowedState);
}

} // namespace qel::inpatient
