#include "modules/inpatient/registration/movement_log.h"

#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "modules/inpatient/registration/guarded_write.h"

namespace qel::inpatient
{

QString InchangeLogInsert(const QString &sInid, int type, const QString &memo,
                          const QString &digest)
{
    const std::optional<qint64> inid = RowId(sInid);
    TAppPara *para = GetAppPara();
    TqelParam *session = GetQelParam();
    if (!inid || !para || !session)
        return QString();
    const std::optional<qint64> opter = RowId(session->m_opterID);
    return QStringLiteral("insert into t_Ihp_Inchange_Log(id, inid, type, memo, digest, opterid) "
                          "values (") +
           QString::number(para->GetKeyID()) + QLatin1Char(',') + QString::number(*inid) +
           QLatin1Char(',') + QString::number(type) + QLatin1Char(',') + SqlQuoted(memo) +
           QLatin1Char(',') + SqlQuoted(digest) + QLatin1Char(',') +
           (opter ? QString::number(*opter) : QStringLiteral("null")) + QLatin1Char(')');
}

} // namespace qel::inpatient
