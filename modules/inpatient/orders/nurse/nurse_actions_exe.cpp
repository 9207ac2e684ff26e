// Execution and deletion of execution sheets at the nurse's workstation: the deposit
// check, the staging, the execution with the account in one transaction, the laboratory
// hand-off, the renumbering of what was left, and the delete through the server's unit.

#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "framework/form_ex.h"
#include "modules/inpatient/billing/charge_lines.h"
#include "modules/inpatient/orders/nurse/nurse_view.h"
#include "modules/inpatient/orders/order_records.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QMap>

namespace ids = qel::inpatient::ids;

using namespace qel::inpatient;

namespace
{

// Executes and deletes lines of sgAdviceExeList2. executeSheets first lets CheckExeDeposit choose
// the stays whose deposit covers the ticked amounts. It then stages each ticked (line, charge)
// pair and its order under a session key. The execution procedure, the stays' account procedure
// and the log run in one transaction, and the laboratory hand-off and the renumbering of
// still-pending rows follow as separate steps. deleteSheets refuses executed groups, warns about
// dispensed ones and passes the charge ids to P_Ihp_NurDelReturnStock. Both actions return while
// disabled or while the form's event lock is skipped.
Currency exeMoney(const QString &text)
{
    Currency c;
    if (!Currency::tryParse(text.trimmed(), c))
        return Currency();
    return c;
}

// Returns the field as a normalised integer, or empty when it is not one, so only integers reach
// the SQL built from it.
QString exeId(const TkivInputGrid *g, const char *field, int row)
{
    const std::optional<qint64> id = RowId(g->GetValue(QLatin1String(field), QString(), row));
    return id ? QString::number(*id) : QString();
}

// Answers IDNO when there are no application parameters.
int exeAsk(const QString &text, int flags)
{
    TAppPara *para = GetAppPara();
    return para ? para->qelMessageBox(text, flags) : IDNO;
}

} // namespace

// Fills stays with the ids of stays whose ticked lines may be executed. A single ticked line
// already executed (estate 1) refuses the whole selection. Ticked rows without an integer stay id
// are left out of the sums.
bool TfNurseView::CheckExeDeposit(QStringList &stays)
{
    stays.clear();
    TkivInputGrid *g = sgAdviceExeList2;
    QStringList executedRows;
    QMap<QString, Currency> totals;
    QMap<QString, QString> names;
    int marked = 0;
    for (int r = g->FixedRows(); r < g->GetUseRowCount(); ++r) {
        if (!g->GetChecked(r))
            continue;
        ++marked;
        if (g->GetValue(QStringLiteral("estate"), QString(), r).trimmed() == QLatin1String("1")) {
            executedRows << QString::number(r);
            continue;
        }
        const QString inid = exeId(g, "inid", r);
        if (inid.isEmpty())
            continue;
        totals[inid] += exeMoney(g->GetValue(QStringLiteral("amt"), QString(), r));
        if (!names.contains(inid))
            names.insert(inid, g->GetValue(QStringLiteral("patname"), QString(), r));
    }
    if (marked == 0) {
        ShowHintMessage(QStringLiteral("没有选中可以执行的医嘱单"), true, 1500);
        return false;
    }
    if (!executedRows.isEmpty()) {
        ShowHintMessage(QStringLiteral("第") + executedRows.join(QLatin1Char(',')) +
                            QStringLiteral("行医嘱单已执行，不能再次执行"),
                        true, 1500);
        return false;
    }
    if (totals.isEmpty()) {
        ShowHintMessage(QStringLiteral("没有找到可执行病人"), true, 1500);
        return false;
    }
    TADOQuery q;
    // The alert amount is the stay's own, or the ward's when the stay's is 0. Stays missing from
    // this result are never kept.
    if (!OpenSQL(QStringLiteral("select case inh.alertAmt when  0 then w.alertamt else "
                                "inh.alertAmt  end alertAmt,inh.useamt usableamt,inh.id from "
                                "t_ihp_inhospital inh left join t_ihp_ward w on w.id = inh.wardid "
                                "where inh.id in (") +
                     QStringList(totals.keys()).join(QLatin1Char(',')) + QLatin1Char(')'),
                 &q))
        return false;
    const bool cash = GetQelParam()->m_cashPri == QLatin1String("1");
    const Currency slack = Currency::fromRaw(10); // 0.001
    for (q.First(); !q.Eof(); q.Next()) {
        const QString inid = q.FieldByName(QStringLiteral("id"))->AsString();
        const Currency b = totals.value(inid);
        const Currency u = exeMoney(q.FieldByName(QStringLiteral("usableamt"))->AsString());
        const Currency a = exeMoney(q.FieldByName(QStringLiteral("alertAmt"))->AsString());
        const Currency absB = b < Currency() ? -b : b;
        // A stay is kept when its total is practically zero, or when usable minus total stays
        // above the alert within the slack. With usable 500 and alert 100, a total of 350 gives
        // 50.001 and is kept, while 450 gives -49.999 and prompts.
        if (absB < slack || u - b - a + slack > Currency()) {
            stays << inid;
            continue;
        }
        ShowHintMessage(QString(), false, 0);
        QString text = QStringLiteral("病人【") + names.value(inid) + QStringLiteral("】  可用押金【") +
                       u.toString() + QStringLiteral("】  押金警示【") + a.toString() +
                       QStringLiteral("】\r扣除 所选中费用【") + b.toString() +
                       QStringLiteral("】将导致押金小于押金警示");
        // With cash privilege "1" the nurse may override. Otherwise the box only informs and the
        // stay is dropped.
        if (cash) {
            if (exeAsk(text + QStringLiteral(",是否继续执行"), MB_YESNO | MB_ICONQUESTION) == IDYES)
                stays << inid;
        } else {
            exeAsk(text + QStringLiteral(",无法继续执行"), MB_OK | MB_ICONINFORMATION);
        }
    }
    if (stays.isEmpty()) {
        ShowHintMessage(QStringLiteral("没有找到可执行病人"), true, 1500);
        return false;
    }
    return true;
}

void TfNurseView::SaveToLis(const QString &key, const QString &source)
{
    const std::optional<qint64> k = RowId(key);
    if (!k)
        return;
    // The "住院" source uses the hand-off call, and any other source calls p_his_to_lis with the key
    // and the source. A failure only hints, and the committed execution stands.
    QString call = LisProcCall(LisCall::HandOff, QString::number(*k));
    if (source != u"住院")
        call = QStringLiteral("exec p_his_to_lis ") + SqlQuoted(QString::number(*k)) +
               QLatin1Char(',') + SqlQuoted(source);
    if (!ExecSQL(call))
        ShowHintMessage(QStringLiteral("保存LIS出错"), false, 1500);
}

bool TfNurseView::UpdateExeListCode(const QString &lines, const QString &sheets)
{
    // Both lists must be integer lists. lines is only checked, while the sheets drive the update.
    const std::optional<QString> sheetList = CheckedIdList(sheets);
    if (!CheckedIdList(lines) || !sheetList)
        return false;
    TADOQuery q;
    if (!OpenSQL(QStringLiteral("select distinct inid,advExeID from t_ihp_advice_exe where "
                                "state=0 and  advExeID in(") +
                     *sheetList + QLatin1Char(')'),
                 &q))
        return false;
    // With no pending row left on these sheets there is nothing to renumber.
    if (q.IsEmpty())
        return true;
    TAppPara *para = GetAppPara();
    TStringList sqls;
    // Each distinct (stay, sheet) pair of still-pending rows moves to a new sheet id and list
    // code. A missing value ends the method before anything is written, and all updates commit
    // together.
    for (q.First(); !q.Eof(); q.Next()) {
        const std::optional<qint64> inid = RowId(q.FieldByName(QStringLiteral("inid"))->AsString());
        const std::optional<qint64> old = RowId(q.FieldByName(QStringLiteral("advExeID"))->AsString());
        const QString code = GetQelParam()->genListCode(QString::number(ids::kNurseMenu), false);
        if (!inid || !old || code.isEmpty() || !para)
            return false;
        sqls.Add(QStringLiteral("update t_ihp_advice_exe set advExeID = ") +
                 QString::number(para->GetKeyID()) + QStringLiteral(" ,code = ") +
                 SqlQuoted(code) + QStringLiteral(" where state=0 and  advExeID =") +
                 QString::number(*old) + QStringLiteral(" and inid=") + QString::number(*inid));
    }
    return TransSQL(sqls);
}

void TfNurseView::executeSheets()
{
    progressHint(QStringLiteral("正在查找可执行的医嘱单,请稍候..."));
    QStringList stays;
    if (!CheckExeDeposit(stays))
        return;
    // Cleared so that the key of an earlier batch is not used if staging fails.
    m_sOptseqID.clear();
    TAppPara *para = GetAppPara();
    if (!para)
        return;
    const QString key = QString::number(para->GetKeyID());
    TkivInputGrid *g = sgAdviceExeList2;
    QStringList lines, sheets, staged, lis, charged;
    TStringList sqls;
    for (int r = g->FixedRows(); r < g->GetUseRowCount(); ++r) {
        const QString inid = exeId(g, "inid", r);
        // Only ticked rows of stays kept by the deposit check are staged. Rows missing a line,
        // sheet or charge id are skipped.
        if (!g->GetChecked(r) || !stays.contains(inid))
            continue;
        const QString line = exeId(g, "advdtlid", r), sheet = exeId(g, "advexeid", r);
        const QString charge = exeId(g, "exeid", r), order = exeId(g, "adviceid", r);
        if (line.isEmpty() || sheet.isEmpty() || charge.isEmpty())
            continue;
        lines << line;
        sheets << sheet;
        // The ticked charge line itself, not its sheet: two sheets may hold copies of the
        // same order lines, and only the ticked (line, sheet) pairs are executed.
        staged << QStringLiteral("('%1','%2',0),('%1','%3',1)").arg(key, line, charge);
        // Every ticked row with an order adds a pair, so an order is staged once for each such
        // row.
        if (!order.isEmpty())
            lis << QStringLiteral("('%1','%2')").arg(key, order);
        if (!charged.contains(inid))
            charged << inid;
    }
    // A few statements for the whole batch (500 lines, 1000 rows, to one VALUES list).
    constexpr int kPerInsert = 500;
    // For example, 1,200 ticked rows give three inserts of 500, 500 and 200 pairs, while LIS rows
    // go 1,000 per insert.
    for (int from = 0; from < staged.size(); from += kPerInsert)
        sqls.Add(QStringLiteral(" insert into T_ihp_temp_listID (optseqid,id,idtype)  values") +
                 staged.mid(from, kPerInsert).join(QLatin1Char(',')));
    for (int from = 0; from < lis.size(); from += 2 * kPerInsert)
        sqls.Add(QStringLiteral(" insert into t_lis_temp_listID (optseqid,id)  values") +
                 lis.mid(from, 2 * kPerInsert).join(QLatin1Char(',')));
    // Checked after building but before any write, so an empty batch touches nothing.
    if (lines.isEmpty() || sheets.isEmpty()) {
        ShowHintMessage(QStringLiteral("没有选中可以执行的医嘱单"), true, 1500);
        return;
    }
    // Purge and staging commit before execution. A failure returns with m_sOptseqID still empty.
    if (!DelYesterdayTempList() || !TransSQL(sqls))
        return;
    m_sOptseqID = key;
    progressHint(QStringLiteral("正在执行医嘱单,请稍候..."));
    // The procedure refuses lines no longer pending, so nothing is charged twice.
    TStringList exec;
    // Operation 2 receives the key once more, after the suffix, as its last argument.
    exec.Add(QStringLiteral("exec P_Ihp_DocNur_Advice ") + key + QStringLiteral(", 2") +
             GetProcSuffix() + QLatin1Char(',') + key);
    // The accounts of the batch's stays only: the writer's lock is not held for the census.
    for (const QString &inid : charged)
        exec.Add(QStringLiteral("exec p_Ihp_setAccount ") + inid);
    const QString lineList = lines.join(QLatin1Char(','));
    SetLogByDB(QStringLiteral("医嘱单执行成功"), lineList, &exec);
    // Execution, accounts and log commit or fail together. On failure there is no hand-off and no
    // renumbering.
    if (!TransSQL(exec))
        return;
    SaveToLis(key, QStringLiteral("住院"));
    // Success is shown and broadcast only after the renumbering. A renumbering failure still
    // leaves the execution committed.
    if (UpdateExeListCode(lineList, sheets.join(QLatin1Char(',')))) {
        ShowHintMessage(QStringLiteral("执行成功"), false, 1500);
        RefreshDelayed();
        GetQelParam()->SendTCPMess(IhpBroadcastKey(), QString::number(ids::kNurseMenu), true);
    } else {
        ShowHintMessage(QStringLiteral("更新执行ID出错"), true, 1500);
    }
}

void TfNurseView::deleteSheets()
{
    TkivInputGrid *g = sgAdviceExeList2;
    QStringList executedRows, groups, charges;
    int marked = 0;
    // A ticked row in state 1, or with no state, refuses the delete. Each group is reported by its
    // first ticked row.
    for (int r = g->FixedRows(); r < g->GetUseRowCount(); ++r) {
        if (!g->GetChecked(r))
            continue;
        ++marked;
        const QString state = g->GetValue(QStringLiteral("estate"), QString(), r).trimmed();
        if (state.isEmpty() || state == QLatin1String("1")) {
            const QString group = g->GetValue(QStringLiteral("groupno"), QString(), r);
            if (!groups.contains(group)) {
                groups << group;
                executedRows << QString::number(r);
            }
            continue;
        }
        const QString exe = exeId(g, "exeid", r);
        if (!exe.isEmpty())
            charges << exe;
    }
    // Checked before the executed test, so a selection made only of executed rows gets the "select
    // first" hint.
    if (marked == 0 || charges.isEmpty()) {
        ShowHintMessage(QStringLiteral("请先选择要删除的执行单"), true, 1500);
        return;
    }
    if (!executedRows.isEmpty()) {
        ShowHintMessage(QStringLiteral("第") + executedRows.join(QLatin1Char(',')) +
                            QStringLiteral("行该组执行单已经执行，不能删除"),
                        true, 1500);
        return;
    }
    const QString list = charges.join(QLatin1Char(','));
    TADOQuery q;
    // Dispensed lines do not block the delete. They add a return-to-pharmacy note, with sorted row
    // numbers, to the question.
    if (!OpenSQL(QStringLiteral("select id,dispenseid from t_ihp_advice_exe where id in (") +
                     list + QStringLiteral(") and dispenseid <> 0"),
                 &q))
        return;
    QStringList dispensed;
    for (q.First(); !q.Eof(); q.Next()) {
        const int row = g->FindRow(QStringLiteral("exeid"),
                                   q.FieldByName(QStringLiteral("id"))->AsString(), 1);
        if (row >= 0)
            dispensed << QString::number(row);
    }
    QString question = QStringLiteral("删除执行单将无法恢复，是否继续");
    if (!dispensed.isEmpty())
        question = QStringLiteral("第") +
                   SortRowNumbers(dispensed.join(QLatin1Char(',')), QStringLiteral(",")) +
                   QStringLiteral("行该组执行单已经配药，删除执行单后请到药房退药\r") + question;
    if (exeAsk(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    progressHint(QStringLiteral("正在删除执行单,请稍候..."));
    // The procedure receives the quoted list of charge ids. The log and the success hint follow
    // only when it succeeds.
    if (!exeCommProc(QStringLiteral("exec P_Ihp_NurDelReturnStock ") + SqlQuoted(list), true)) {
        ShowHintMessage(QStringLiteral("执行单删除失败"), true, 1500);
        return;
    }
    SetLogByDB(QStringLiteral("执行单删除成功"), list);
    ShowHintMessage(QStringLiteral("执行单删除成功"), false, 1500);
    RefreshDelayed();
}

void TfNurseView::wireExecuteActions()
{
    act_Ihp_Advice_Exe->OnExecute = [this](QObject *sender) {
        TQelFormEx::TEventLock lock(QelFormEx1, sender);
        if (!lock.Skipped() && act_Ihp_Advice_Exe->isEnabled())
            executeSheets();
    };
    act_ihp_NoExe->OnExecute = [this](QObject *sender) {
        TQelFormEx::TEventLock lock(QelFormEx1, sender);
        if (!lock.Skipped() && act_ihp_NoExe->isEnabled())
            deleteSheets();
    };
}
