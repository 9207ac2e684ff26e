/*
 * Re-prices a stay's charge lines through the lent dialog "TfRetryPrice". The lines' count and
 * total are read first, and the dialog's grid is filled from the template query with the caller's
 * parameters. Once the user confirms, RepriceStatements turns the checked rows into statements,
 * which run as one list through the form's TransSQL. Success is reported with the number of
 * updated lines and logged under the caller's privilege id. Every failing step returns false
 * before anything is written; an empty grid and an empty statement list are the two cases this
 * function hints about itself.
 */
#include "modules/inpatient/billing/settlement_reprice.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "platform/vcl/string_list.h"
#include "modules/inpatient/billing/settlement_discount.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/ihp_form.h"
#include "platform/ado/ado_query.h"

#include <memory>

namespace qel::inpatient
{

bool RepriceStay(TQelForm *form, qint64 inid, const QString &templateId,
                 const QList<QPair<QString, QString>> &params, const QString &patient,
                 const QString &number, const QString &typeName, const QString &type,
                 qint64 privilegeId, QAction *action)
{
    // The lent dialog is checked against the action before it is built; the unique_ptr owns the
    // dialog and frees it on every return.
    if (!qel::module::RequireLentDialog(action, QStringLiteral("TfRetryPrice")))
        return false;
    std::unique_ptr<TQelForm> dlg(
        qel::module::MakeLentDialog(QStringLiteral("TfRetryPrice"), nullptr));
    IIhpDialogFields *fields = DialogFields(dlg.get());
    TkivInputGrid *grid = fields ? fields->DialogGrid() : nullptr;
    // Without the dialog or its grid there is nowhere to show or pick rows, so nothing happens.
    if (!dlg || !grid)
        return false;
    TqelParam *session = GetQelParam();
    // The lines as they are now: the write is refused if any changes before it.
    TADOQuery snap;
    // The snapshot is read before the dialog opens, so the whole time the user spends in the
    // dialog lies between the read and the write. A failed query or a result with no row stops
    // here.
    if (!form->OpenSQL(ChargeLinesSnapshotQuery(inid), &snap) || snap.IsEmpty())
        return false;
    ChargeLinesSnapshot snapshot;
    // Both values arrive as text. A count that is not a number reads as 0, and tryParse's result
    // is not checked, so an unreadable total leaves snapshot.total as it was constructed.
    snapshot.count = snap.FieldByName(QStringLiteral("cnt"))->AsString().trimmed().toLongLong();
    Currency::tryParse(snap.FieldByName(QStringLiteral("total"))->AsString().trimmed(),
                       snapshot.total);
    // The template is chosen by its id, and each caller parameter is then added as a quoted value
    // in the given order.
    if (!session->setSqlAppCodeByID(templateId, true))
        return false;
    for (const auto &p : params)
        session->qelResSql()->AddParam(p.first, p.second, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    if (!grid->IsDictLoaded())
        grid->OpenDict(GetDataDictSQL(QStringLiteral("TfRetryPrice"), true));
    if (sql.isEmpty() || !grid->OpenData(sql, true))
        return false;
    // Only header rows means the stay has no charge line to offer.
    if (grid->GetUseRowCount() <= grid->FixedRows()) {
        form->ShowHintMessage(QStringLiteral("该病人暂无费用可重算价格！"), true);
        return false;
    }
    fields->SetDialogValue(QStringLiteral("m_sPatientType"), type);
    fields->SetDialogValue(QStringLiteral("m_sPaienttypeName"), typeName);
    fields->SetDialogValue(QStringLiteral("m_sPatName"), patient);
    fields->SetDialogValue(QStringLiteral("m_iType"), QStringLiteral("1"));
    fields->SetDialogValue(QStringLiteral("m_sNo"), number);
    TQelIhpFrom::ShowModalDialog(dlg.get());
    if (!dlg->m_isOK)
        return false;
    QList<RepriceRow> rows;
    // Only checked rows with a real rdid (neither empty nor "0") are sent. Each one carries rdid,
    // advicedetailid, the new price from column reprice and the quantity qt, in that order.
    for (int r = grid->FixedRows(); r < grid->RowCount(); ++r) {
        if (!grid->GetChecked(r))
            continue;
        const QString rdid = grid->GetValue(QStringLiteral("rdid"), QString(), r).trimmed();
        if (rdid.isEmpty() || rdid == QLatin1String("0"))
            continue;
        rows.append({rdid, grid->GetValue(QStringLiteral("advicedetailid"), QString(), r),
                     grid->GetValue(QStringLiteral("reprice"), QString(), r),
                     grid->GetValue(QStringLiteral("qt"), QString(), r)});
    }
    int updates = 0;
    // RepriceStatements receives the snapshot together with the picked rows and reports in updates
    // how many detail lines its statements change; that count is what the success hint shows.
    const QStringList statements = RepriceStatements(inid, snapshot, rows, &updates);
    if (statements.isEmpty()) {
        form->ShowHintMessage(QStringLiteral("重算价格失败，未找到一条要重算的记录！"), true);
        return false;
    }
    TStringList sqls;
    for (const QString &s : statements)
        sqls.Add(s);
    // All statements go to TransSQL as one list; when it fails, neither the success hint nor the
    // log entry is written.
    if (!form->TransSQL(sqls))
        return false;
    form->ShowHintMessage(QStringLiteral("重算价格成功，影响[") + QString::number(updates) +
                          QStringLiteral("]行费用明细。"));
    // The log line names the form title, the patient and the stay id, and is filed under
    // privilegeId.
    form->SetLogByDB(form->windowTitle() + QStringLiteral("【") + patient +
                         QStringLiteral("(住院ID:") + QString::number(inid) +
                         QStringLiteral(")】重算了价格。"),
                     QString::number(privilegeId));
    return true;
}

} // namespace qel::inpatient
