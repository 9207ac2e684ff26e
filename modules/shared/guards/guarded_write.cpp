/*
 * Implements the two guard forms: ExecGuarded checks the affected-row count of a single statement
 * from the TCP client's last reply, and RowsGuardStatement builds the in-transaction check. RowId
 * forwards to the shared row-id parser.
 */
#include "modules/shared/guards/guarded_write.h"

#include "core/session/app_para.h"
#include "core/text/text_utils.h"
#include "core/transport/tcp_client.h"
#include "framework/qel_form.h"
#include "framework/sql_steps.h"

namespace qel::guards
{

std::optional<qint64> RowId(const QString &text)
{
    return qel::sql::ParseRowId(text);
}

bool ExecGuarded(TQelForm *form, const QString &sql, qint64 rows, const QString &sRefusal)
{
    if (!form || !form->ExecSQL(sql))
        return false;
    TAppPara *para = GetAppPara();
    TkivTCPClient *client = para ? para->ATCPClient.data() : nullptr;
    // With no app parameters or no TCP client there is no count to read, so the call counts as
    // refused.
    if (client && AffectedRows(client->LastError()) == rows)
        return true;
    form->ShowHintMessage(sRefusal, true, 1500);
    return false;
}

QString RowsGuardStatement(qint64 rows, const QString &sRefusal)
{
    // The refusal text is quoted with SqlQuoted; the count enters as a plain number.
    return QStringLiteral("exec p_Ihp_RowsGuard ") + QString::number(rows) + QStringLiteral(", ") +
           SqlQuoted(sRefusal);
}

} // namespace qel::guards
