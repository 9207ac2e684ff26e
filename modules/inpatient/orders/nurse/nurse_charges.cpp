// The nurse's route charges ("计价", "删除计价项目") and re-pricing ("重算价格").

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/orders/nurse/nur_inject.h"
#include "modules/inpatient/orders/nurse/nurse_view.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/format.h"
#include "platform/vcl/string_list.h"

#include <QMenu>
#include <QSet>

#include <memory>

using namespace qel::inpatient;

// Wires the nurse view's charge and re-pricing actions and the context menu of the charge grid,
// then carries them out. ChargeGroups judges the checked rows of sgAdviceExe1 group by group and
// refuses with a list of rows for each blocking state. Otherwise it lets CheckSelectedAdvices
// build the id list and opens TfmNurInject in mode 1, then refreshes. DeleteChargeItems voids the
// charges of the current row's group and sheet in one transaction. RetryPrice gathers the checked
// lines of the active tab for a single stay and fills the lent TfRetryPrice dialog from that
// stay's patient row. It then writes the chosen prices and a log entry in one guarded batch.
void TfNurseView::wireChargeActions()
{
    act_Ihp_charge->OnExecute = [this](QObject *) { ChargeGroups(); };
    act_RetryPrice->OnExecute = [this](QObject *) { RetryPrice(); };
    // The menu is parented to the grid. The popup position arrives in grid coordinates and is
    // mapped to the screen before showing.
    pmAdviceExe1 = new QMenu(sgAdviceExe1);
    pmAdviceExe1->setObjectName(QStringLiteral("pmAdviceExe1"));
    N_DelCharge = pmAdviceExe1->addAction(QStringLiteral("删除计价项目"), this,
                                          [this] { DeleteChargeItems(); });
    // Without the custom policy the grid never emits customContextMenuRequested, and the delete
    // entry would be unreachable.
    sgAdviceExe1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sgAdviceExe1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmAdviceExe1->popup(sgAdviceExe1->mapToGlobal(at)); });
}

bool TfNurseView::HasInjectPrice(int row)
{
    // Row 0 and negative rows return false without running a query.
    if (row < 1)
        return false;
    // An empty or unparsable detail id also ends in false before any SQL is built.
    const auto line = RowId(sgAdviceExe1->GetValue(QStringLiteral("advdtlid"), QString(), row));
    if (!line)
        return false;
    TADOQuery q;
    // Counts price entries whose Injectcode equals the detail's usage and whose Injecttype equals
    // its advice type. A failed query or an empty result reads as "no price".
    if (!OpenSQL(QStringLiteral("select count(1) num from T_Bas_Inject_Price pr left join "
                                "t_ihp_advice_detail adv on pr.Injectcode = adv.usage and "
                                "adv.advicetype = pr.Injecttype where adv.id = ") +
                     QString::number(*line),
                 &q) ||
        q.IsEmpty())
        return false;
    // The count comes back as text, so anything that does not parse as a number gives 0 and
    // therefore false.
    return q.FieldByName(QStringLiteral("num"))->AsString().trimmed().toLongLong() > 0;
}

void TfNurseView::ChargeGroups()
{
    // The action's enabled state and the nurse-charge mode are checked here as well, so a call
    // that does not come through the button still stops.
    if (!act_Ihp_charge->isEnabled() || !m_modes.nurCharge)
        return;
    // While the lock reports Skipped, another run holds it and this call does nothing.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Ihp_charge);
    if (lock.Skipped())
        return;
    TkivInputGrid *g = sgAdviceExe1;
    // Rows of groups that are no longer checked, per state; each group once.
    QMap<int, QStringList> noted;
    // Only the first checked row of each group is judged. Rows with an empty detail id are passed
    // over before their group is marked as seen. All rows with a blank group number share one
    // entry.
    QSet<QString> seen;
    for (int r = g->FixedRows(); r < g->GetUseRowCount(); ++r) {
        if (!g->GetChecked(r) || g->GetValue(QStringLiteral("advdtlid"), QString(), r).trimmed().isEmpty())
            continue;
        const QString group = g->GetValue(QStringLiteral("groupno"), QString(), r).trimmed();
        if (seen.contains(group))
            continue;
        seen.insert(group);
        const int state = g->GetValue(QStringLiteral("istate"), QString(), r).trimmed().toInt();
        // For example, checked groups first met at rows 3 and 7 in state 2 produce one line of the
        // hint, naming rows "3,7".
        if (state == 2 || state == 5 || state == 6)
            noted[state] << QString::number(r);
        // A group already charged, or without a scheme, goes on to the dialog all the same.
        else if (state == 1)
            HasInjectPrice(r);
    }
    // Any noted row blocks the whole charge. The hint lists states in the fixed order 2, 6, 5,
    // whatever order the rows came in, one state per line.
    if (!noted.isEmpty()) {
        QStringList parts{QStringLiteral("非【校对】状态的医嘱单无法计价")};
        const QList<QPair<int, QString>> texts = {{2, QStringLiteral("行医嘱单已经完成")},
                                                  {6, QStringLiteral("行医嘱单已经停止")},
                                                  {5, QStringLiteral("行医嘱单已经停用")}};
        for (const auto &t : texts)
            if (noted.contains(t.first))
                parts << QStringLiteral("第") + noted.value(t.first).join(QLatin1Char(',')) +
                             t.second;
        ShowHintMessage(parts.join(QLatin1Char('\r')), true, 1500);
        return;
    }
    QString ids, message;
    // A second check of the selection, given the same blocking states, fills ids. When it fails,
    // no dialog opens and no refresh follows.
    if (!CheckSelectedAdvices(g, ids, true, QStringLiteral("2|5|6"), message))
        return;
    auto dialog = std::make_unique<TfmNurInject>();
    // The action's tag is passed as the privilege id. If initFm refuses, nothing is shown, but the
    // view still refreshes below.
    if (dialog->initFm(1, ids, static_cast<int>(ComponentTag(act_Ihp_charge))))
        ShowModalDialog(dialog.get());
    // The dialog is destroyed before the refresh is scheduled.
    dialog.reset();
    RefreshDelayed();
}

bool TfNurseView::DeleteChargeItems()
{
    // Uses the grid's current row only, not the checked rows. Both the group and the sheet id must
    // parse.
    const auto group = RowId(sgAdviceExe1->GetValue(QStringLiteral("groupno")));
    const auto sheet = RowId(sgAdviceExe1->GetValue(QStringLiteral("adviceid")));
    if (!group || !sheet) {
        ShowHintMessage(QStringLiteral("请选择数据"), true, 1500);
        return false;
    }
    TStringList sql;
    // All void statements go through one TransSQL, so either every one of them applies or none
    // does.
    for (const QString &s : NurChargeVoidStatements(*group, *sheet))
        sql.Add(s);
    if (!TransSQL(sql))
        return false;
    ShowHintMessage(QStringLiteral("计价项目删除成功"), false, 1500);
    return true;
}

bool TfNurseView::RetryPrice()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_RetryPrice);
    // The lent dialog is required before any grid is read, so a missing dialog refuses early.
    if (lock.Skipped() ||
        !qel::module::RequireLentDialog(act_RetryPrice, QStringLiteral("TfRetryPrice")))
        return false;
    TkivInputGrid *grid = nullptr;
    QString mode, idField;
    // The tab decides three things: the grid, the mode passed to the SQL template and the id
    // column. The waiting and advice tabs price detail lines (mode 0). The execution tab prices
    // execution rows (mode 1).
    switch (PC->TabIndex()) {
    case TabWait:
        grid = sgAdvice0, mode = QStringLiteral("0"), idField = QStringLiteral("advDtlID");
        break;
    case TabAdvice:
        grid = sgAdviceExe1, mode = QStringLiteral("0"), idField = QStringLiteral("advdtlid");
        break;
    case TabExe:
        grid = sgAdviceExeList2, mode = QStringLiteral("1"), idField = QStringLiteral("exeid");
        break;
    default:
        ShowHintMessage(QStringLiteral("非法操作！"), true, 1500);
        return false;
    }
    QStringList stays, ids;
    for (int r = grid->FixedRows(); r < grid->GetUseRowCount(); ++r) {
        if (!grid->GetChecked(r))
            continue;
        const QString inid = grid->GetValue(QStringLiteral("inid"), QString(), r).trimmed();
        const QString id = grid->GetValue(idField, QString(), r).trimmed();
        if (inid.isEmpty() || inid == QLatin1String("0") || id.isEmpty() ||
            id == QLatin1String("0"))
            continue;
        // Stays are collected before the type filter. A checked entrust row of a second patient
        // therefore still triggers the different-patient refusal.
        if (!stays.contains(inid))
            stays << inid;
        // A missing type value defaults to "2", so such rows add no id.
        const QString type = grid->GetValue(QStringLiteral("type"), QStringLiteral("2"), r).trimmed();
        if (type != QLatin1String("2"))
            if (const auto line = RowId(id))
                ids << QString::number(*line);
    }
    // An empty selection is reported before the check for mixed patients.
    if (ids.isEmpty()) {
        ShowHintMessage(QStringLiteral("请先至少选择一个药品或项目！"), true, 1500);
        return false;
    }
    if (stays.size() > 1) {
        ShowHintMessage(QStringLiteral("不同病人不能同时重算价格！"), true, 1500);
        return false;
    }
    const auto stay = RowId(stays.value(0));
    if (!stay) {
        ShowHintMessage(QStringLiteral("非法操作！"), true, 1500);
        return false;
    }
    const QString stayId = QString::number(*stay);
    TADOQuery pat;
    if (!OpenSQL(QStringLiteral(" select inh.incode,inh.patienttype,pat.name,cd.name patienttypename "
                                " from T_Ihp_Inhospital inh  left join t_cli_patient pat on "
                                "pat.id=inh.patientid  left join (select code,name from "
                                "t_bas_code_detail where classid=15) cd on "
                                "cd.code=inh.patienttype  where inh.id=") +
                     stayId,
                 &pat))
        return false;
    // Returns an empty string for an empty recordset or an absent field. An unknown stay therefore
    // stops at the patient-type check.
    const auto field = [&pat](const char *name) {
        TField *f = pat.IsEmpty() ? nullptr : pat.FieldByName(QLatin1String(name));
        return f ? f->AsString().trimmed() : QString();
    };
    const QString patientType = field("patienttype");
    if (patientType.isEmpty()) {
        ShowHintMessage(QStringLiteral("病人无入院性质，无法重算！"), true, 1500);
        return false;
    }
    const QString typeName = field("patienttypename");
    std::unique_ptr<TQelForm> dlg(
        qel::module::MakeLentDialog(QStringLiteral("TfRetryPrice"), this));
    IIhpDialogFields *fields = DialogFields(dlg.get());
    TkivInputGrid *rows = fields ? fields->DialogGrid() : nullptr;
    TqelParam *session = GetQelParam();
    // Any missing piece ends the call silently with false.
    if (!dlg || !rows || !session)
        return false;
    fields->SetDialogValue(QStringLiteral("m_iType"), QStringLiteral("1"));
    fields->SetDialogValue(QStringLiteral("m_sPatName"), field("name"));
    fields->SetDialogValue(QStringLiteral("m_sNo"), field("incode"));
    fields->SetDialogValue(QStringLiteral("m_sPaienttypeName"), typeName);
    fields->SetDialogValue(QStringLiteral("m_sPatientType"), patientType);
    if (!session->setSqlAppCodeByID(QStringLiteral("fRetryPrice_fNurseView"), true))
        return false;
    // Ids are passed as one quoted, comma-joined string, e.g. "12,15", together with the tab's
    // mode.
    session->qelResSql()->AddParam(QStringLiteral("Ids"), ids.join(QLatin1Char(',')), qelStrQuoted);
    session->qelResSql()->AddParam(QStringLiteral("Model"), mode, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    // The dialog grid is loaded before the dialog is shown. An empty SQL text or a failed load
    // shows nothing.
    if (sql.isEmpty() || !rows->OpenData(sql, true))
        return false;
    ShowModalDialog(dlg.get());
    if (!dlg->m_isOK)
        return false;
    // The stay is checked again inside the write; a charge line executed meanwhile refuses.
    TStringList sqls;
    // The stay guard is the first statement of the batch, ahead of every update.
    sqls.Add(StayGuardStatement(stayId, -1));
    int changed = 0;
    for (int r = rows->FixedRows(); r < rows->GetUseRowCount(); ++r) {
        const auto rdid = RowId(rows->GetValue(QStringLiteral("rdid"), QString(), r));
        Currency price;
        // Rows that are unchecked, have no rdid, or have a reprice that does not parse are left
        // out of the batch and of the count.
        if (!rdid || !rows->GetChecked(r) ||
            !Currency::tryParse(rows->GetValue(QStringLiteral("reprice"), QString(), r).trimmed(),
                                price))
            continue;
        const QString id = QString::number(*rdid);
        // In mode 0 only the unit price of the detail line changes.
        if (mode == QLatin1String("0")) {
            sqls.Add(QStringLiteral("update T_Ihp_Advice_Detail set uprice = ") + price.toString() +
                     QStringLiteral(" where id = ") + id);
        } else {
            Currency qt;
            Currency::tryParse(rows->GetValue(QStringLiteral("qt"), QString(), r).trimmed(), qt);
            // Example: qt 3 at price 1.333 gives 3.999, which is stored as 4.00 in both rtamt and
            // realamt. The discount is reset to 1 and disamt to 0.
            const QString amt = (qt * price).rounded(2).toString();
            sqls.Add(QStringLiteral("update T_Ihp_Advice_Exe set rtamt = ") + amt +
                     QStringLiteral(", realamt = ") + amt +
                     QStringLiteral(", discount = 1.0000, disamt = 0, uprice = ") +
                     price.toString() + QStringLiteral(" where id = ") + id +
                     QStringLiteral(" and state = 0"));
            // Placed right after each execution-row update with a count of 1. This is how a row
            // that has left state 0 stops the batch with this message.
            sqls.Add(RowsGuardStatement(1, QStringLiteral("费用明细已经执行，无法重算价格，请刷新后再试")));
        }
        ++changed;
    }
    // Counts rows queued, not rows the database later changes.
    if (changed == 0) {
        ShowHintMessage(QStringLiteral("重算价格失败，未找到一条要重算的记录！"), true, 1500);
        return false;
    }
    // The log statement is added to sqls, so it commits or rolls back together with the price
    // updates.
    SetLogByDB(windowTitle() + QStringLiteral("【") + typeName + QStringLiteral("(住院ID:") + stayId +
                   QStringLiteral(")】重算了价格。"),
               QString::number(kPrivilegeID), &sqls, static_cast<int>(kPrivilegeID));
    if (!TransSQL(sqls))
        return false;
    ShowHintMessage(QStringLiteral("重算价格成功，影响[") + QString::number(changed) +
                        QStringLiteral("]行费用明细。"),
                    false, 1500);
    RefreshDelayed();
    return true;
}
