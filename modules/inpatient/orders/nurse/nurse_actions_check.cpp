// The nurse's validation of marked lines and the state changes made from the lists: check,
// return to the doctor, revoke the check, stop; and the doctor's entry opened from the
// workstation.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "framework/form_ex.h"
#include "modules/inpatient/orders/nurse/nurse_view.h"
#include "modules/inpatient/orders/order_records.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

#include <QMap>
#include <algorithm>
#include <memory>

namespace ids = qel::inpatient::ids;

using namespace qel::inpatient;

namespace
{

// Validates the nurse's marked order lines and changes their state through P_Ihp_DocNur_Advice.
// CheckSelectedAdvices splits the marked rows into accepted lines and refused ones. Accepted lines
// are staged in T_ihp_temp_listID under a session key, which is kept in m_sOptseqID; refused ones
// are reported by row. The handlers in wireOrderActions pass either that key or the quoted id
// list, plus GetProcSuffix, to runAdviceChange, which writes the call and its log in one
// transaction. Each handler runs under a TEventLock on QelFormEx1. openDoctorEntry hands adding
// and modifying over to the doctor's dialog, which opens in a new tab.
QString nurseLineField(const TfNurseView *v, const TkivInputGrid *grid)
{
    return grid == v->sgAdvice0 ? QStringLiteral("advDtlID") : QStringLiteral("advdtlid");
}

// Only an explicit Yes counts. Without application parameters the answer is no, so the guarded
// action does not run.
bool askNurse(const QString &text)
{
    TAppPara *para = GetAppPara();
    return para && para->qelMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

} // namespace

// Pieces that are not integers are dropped and the rest are sorted numerically, so "12,3,x,7" with
// "," gives "3,7,12" rather than the text order. Input with no integer gives an empty string.
QString TfNurseView::SortRowNumbers(const QString &text, const QString &separator)
{
    QList<qint64> numbers;
    for (const QString &piece : text.split(separator, Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 n = piece.trimmed().toLongLong(&ok);
        if (ok)
            numbers << n;
    }
    std::sort(numbers.begin(), numbers.end());
    QStringList out;
    for (qint64 n : numbers)
        out << QString::number(n);
    return out.join(separator);
}

// Builds the trailing arguments of the state procedures: a space and comma, the operator id, then
// the session key, each 0 when missing. Operator 5 and key 42 give " ,5,42".
QString TfNurseView::GetProcSuffix()
{
    TAppPara *para = GetAppPara();
    const std::optional<qint64> opter = RowId(GetQelParam()->m_opterID);
    return QStringLiteral(" ,") + QString::number(opter.value_or(0)) + QLatin1Char(',') +
           QString::number(para ? para->GetKeyID() : 0);
}

// Purges the staging tables at most once per 0.8 day (69,120,000 ms) for this view. The first call
// always purges, and Now, when it is set, supplies the clock.
bool TfNurseView::DelYesterdayTempList()
{
    const QDateTime now = Now ? Now() : QDateTime::currentDateTime();
    // 0.8 day between purges.
    if (m_stagingPurged && FDelYesterdayTime.msecsTo(now) < qint64(0.8 * 86400000))
        return true;
    TStringList sqls;
    for (const QString &s : StagingPurgeStatements())
        sqls.Add(s);
    // A failed purge leaves both the time and the flag untouched, so the next call tries again.
    if (!TransSQL(sqls))
        return false;
    FDelYesterdayTime = now;
    m_stagingPurged = true;
    return true;
}

// Clears all three outputs first. refused is a "|"-separated list of istate values, and an empty
// list refuses nothing. Returns false when nothing is marked, when staging fails, or when a
// refused state has a message below. Otherwise ids holds the comma-separated accepted line ids and
// m_sOptseqID the staging key. With no accepted line, both stay empty.
bool TfNurseView::CheckSelectedAdvices(TkivInputGrid *grid, QString &ids, bool showMessage,
                                       const QString &refused, QString &message)
{
    ids.clear();
    message.clear();
    m_sOptseqID.clear();
    TAppPara *para = GetAppPara();
    if (!grid || !para)
        return false;
    const qint64 key = para->GetKeyID();
    const QStringList refusedStates = refused.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    const QString field = nurseLineField(this, grid);
    // Row numbers noted per refused state, each group once.
    QMap<int, QStringList> noted;
    // Groups already noted for each state. A group of several rows is reported by its first marked
    // row only: rows 4 and 5 of one group in state 1 give just "第4行医嘱单已校对".
    QMap<int, QStringList> groupsSeen;
    QStringList accepted;
    TStringList sqls;
    // Counts every marked row that has a line id, including refused rows and rows with a
    // non-integer id. The "select first" hint therefore appears only when no such row is marked.
    int marked = 0;
    for (int r = grid->FixedRows(); r < grid->GetUseRowCount(); ++r) {
        if (!grid->GetChecked(r))
            continue;
        const QString id = grid->GetValue(field, QString(), r).trimmed();
        if (id.isEmpty())
            continue;
        ++marked;
        const QString state = grid->GetValue(QStringLiteral("istate"), QString(), r).trimmed();
        if (!refusedStates.isEmpty() && refusedStates.contains(state)) {
            const int s = state.toInt();
            const QString group = grid->GetValue(QStringLiteral("groupno"), QString(), r);
            if (!groupsSeen[s].contains(group)) {
                groupsSeen[s] << group;
                noted[s] << QString::number(r);
            }
            continue;
        }
        // Line ids that are not integers are skipped without a message.
        const std::optional<qint64> lineId = RowId(id);
        if (!lineId)
            continue;
        accepted << QString::number(*lineId);
        // Each accepted line becomes one staging row with idtype 0 under the session key. The
        // procedures called later read the batch by that key.
        sqls.Add(QStringLiteral(" insert into T_ihp_temp_listID (optseqid,id,idtype)  values('") +
                 QString::number(key) + QStringLiteral("','") + QString::number(*lineId) +
                 QStringLiteral("',0)"));
    }
    if (marked == 0) {
        message = QStringLiteral("请先选择医嘱单，双击医嘱信息可以直接勾选");
        if (showMessage)
            ShowHintMessage(message, true, 1500);
        return false;
    }
    if (!accepted.isEmpty()) {
        // Old staging rows are purged before this batch is inserted, and both happen only when
        // something was accepted. A failure returns false with ids and the key still empty.
        if (!DelYesterdayTempList() || !TransSQL(sqls))
            return false;
        ids = accepted.join(QLatin1Char(','));
        m_sOptseqID = QString::number(key);
    }
    // Messages follow this fixed order of states, not the order given in refused. State 0 reads
    // "not submitted" when doctors submit (docChk) and "not checked" otherwise.
    const QList<QPair<int, QString>> texts = {
        {0, QStringLiteral("行医嘱单还未") +
                (m_modes.docChk ? QStringLiteral("提交") : QStringLiteral("校对"))},
        {1, QStringLiteral("行医嘱单已校对")},
        {2, QStringLiteral("行医嘱单已完成")},
        {6, QStringLiteral("行医嘱单待停止")},
        {5, QStringLiteral("行医嘱单已停用")}};
    QStringList parts;
    for (const auto &t : texts)
        if (noted.contains(t.first))
            parts << QStringLiteral("第") + noted.value(t.first).join(QLatin1Char(',')) + t.second;
    message = parts.join(QLatin1Char('\r'));
    // The stop-mode warning is put in front only for the refused list that the stop action uses
    // under docTermi.
    if (!message.isEmpty() && m_modes.docTermi && refused == QLatin1String("1|2|5"))
        message = QStringLiteral("非【待停止】状态医嘱不允许直接停用\r") + message;
    if (message.isEmpty())
        return true;
    // A refusal drops the key, so callers do not act on the batch even though its accepted lines
    // were staged.
    m_sOptseqID.clear();
    if (showMessage)
        ShowHintMessage(message, true, 1500);
    return false;
}

// Writes the procedure call and its log entry in one transaction. It then hints, schedules a
// refresh and, with announce, sends the nurse menu id through SendTCPMess. Returns false with no
// hint when the transaction fails.
bool TfNurseView::runAdviceChange(const QString &call, const QString &ids, const QString &logText,
                                  const QString &hint, bool announce)
{
    TStringList sqls;
    sqls.Add(call);
    SetLogByDB(logText, ids, &sqls);
    if (!TransSQL(sqls))
        return false;
    ShowHintMessage(hint, false, 1500);
    RefreshDelayed();
    if (announce)
        GetQelParam()->SendTCPMess(IhpBroadcastKey(), QString::number(ids::kNurseMenu), true);
    return true;
}

void TfNurseView::openDoctorEntry(bool modify)
{
    // The action passed to the lent-dialog check is act_Modify for modifying and act_Ihp_Add for
    // adding.
    QAction *action = modify ? static_cast<QAction *>(act_Modify) : act_Ihp_Add;
    // The doctor's workstation lends its nurse entry points as the dialog "TfIhpDocView".
    if (!qel::module::RequireLentDialog(action, QStringLiteral("TfIhpDocView")))
        return;
    QString sheet;
    if (modify) {
        sheet = CurrentGrid()->GetValue(QStringLiteral("adviceid")).trimmed();
        if (sheet.isEmpty()) {
            ShowHintMessage(QStringLiteral("请选择要修改的医嘱单"), true, 1500);
            return;
        }
        // Editing is refused once any group of the sheet is counted as checked or copied. A
        // negative count returns without a hint from this method.
        const int locked = SheetLockedStateCount(this, sheet);
        if (locked < 0)
            return;
        if (locked > 0) {
            ShowHintMessage(QStringLiteral("该医嘱单已经有") + QString::number(locked) +
                                QStringLiteral("组校对或者抄送执行过,无法再修改"),
                            true, 1500);
            return;
        }
    }
    const QString inid = SGPatients->GetValue(QStringLiteral("inid")).trimmed();
    const QString name = SGPatients->GetValue(QStringLiteral("name")).trimmed();
    // The unique_ptr owns the dialog until the tab takes it, so every early return below deletes
    // the dialog.
    std::unique_ptr<TQelForm> doc(
        qel::module::MakeLentDialog(QStringLiteral("TfIhpDocView"), nullptr));
    if (!doc || !doc->initFm(1, QString(), static_cast<int>(kPrivilegeID)))
        return;
    IIhpDialogFields *fields = DialogFields(doc.get());
    if (!fields)
        return;
    // Setting the entry point's field runs it; reading it back answers "1" on success.
    if (modify) {
        fields->SetDialogValue(QStringLiteral("nurUptAdvice"), sheet);
        if (fields->DialogValue(QStringLiteral("nurUptAdvice")) != QLatin1String("1"))
            return;
    } else if (!inid.isEmpty()) {
        fields->SetDialogValue(QStringLiteral("nurNewAdvice"), inid + QLatin1Char('\t') + name);
        if (fields->DialogValue(QStringLiteral("nurNewAdvice")) != QLatin1String("1")) {
            ShowHintMessage(QStringLiteral("加载病人信息出错"), true, 1500);
            return;
        }
    }
    // release hands ownership of the dialog to the tab.
    GetQelParam()->AddFormTab(doc.release(), 0);
}

void TfNurseView::wireOrderActions()
{
    act_Ihp_CheckAdvice->OnExecute = [this](QObject *sender) {
        TQelFormEx::TEventLock lock(QelFormEx1, sender);
        if (lock.Skipped())
            return;
        QString ids, message;
        // Checking refuses unsubmitted lines (state 0) only when doctors submit. The procedure
        // gets the staged key, not the id list, as its first argument, with operation 0.
        if (!CheckSelectedAdvices(sgAdvice0, ids, true,
                                  m_modes.docChk ? QStringLiteral("0") : QString(), message))
            return;
        runAdviceChange(QStringLiteral("exec P_Ihp_DocNur_Advice ") + m_sOptseqID +
                            QStringLiteral(", 0") + GetProcSuffix(),
                        ids, QStringLiteral("医嘱单校对成功"),
                        QStringLiteral("校对成功，请进入医嘱单进行抄送"), true);
    };
    act_Nur_CheckCancel->OnExecute = [this](QObject *sender) {
        TQelFormEx::TEventLock lock(QelFormEx1, sender);
        if (lock.Skipped())
            return;
        QString ids, message;
        if (!CheckSelectedAdvices(sgAdvice0, ids, true,
                                  m_modes.docChk ? QStringLiteral("0") : QString(), message))
            return;
        // The question is asked only after validation, so a refused selection never prompts.
        if (!askNurse(QStringLiteral("回退医嘱单后，必须由医生重新提交才能校对，是否继续")))
            return;
        // Returning to the doctor passes the quoted id list with operation 6.
        runAdviceChange(QStringLiteral("exec P_Ihp_DocNur_Advice ") + SqlQuoted(ids) +
                            QStringLiteral(", 6") + GetProcSuffix(),
                        ids, QStringLiteral("医嘱单回退成功"), QStringLiteral("医嘱单回退成功"),
                        true);
    };
    act_Ihp_RtnCheckAdvice->OnExecute = [this](QObject *sender) {
        TQelFormEx::TEventLock lock(QelFormEx1, sender);
        if (lock.Skipped())
            return;
        QString ids, message;
        // No state is refused here. Instead, lines of sgAdviceExe1 that have execution rows in
        // state 0 or 1 keep their check.
        if (!CheckSelectedAdvices(sgAdviceExe1, ids, true, QString(), message))
            return;
        // With no accepted line the lookup is skipped.
        if (!ids.isEmpty()) {
            // Lines already copied (0) or executed (1) keep their check.
            TADOQuery q;
            if (!OpenSQL(QStringLiteral("select distinct state,advicedetailid from  "
                                        "t_ihp_advice_exe  where state in(0, 1) and "
                                        "advicedetailid in (") +
                             ids + QStringLiteral(" ) "),
                         &q))
                return;
            QString copied, executed;
            for (q.First(); !q.Eof(); q.Next()) {
                // Maps each returned line to its first matching grid row, searching from row 1. A
                // line not found in the grid adds nothing to the message.
                const int row = sgAdviceExe1->FindRow(
                    QStringLiteral("advdtlid"), q.FieldByName(QStringLiteral("advicedetailid"))->AsString(), 1);
                // Binds to one of the two lists: state 0 counts as copied, and any other returned
                // state (1) as executed.
                QString &list = q.FieldByName(QStringLiteral("state"))->AsString() ==
                                        QLatin1String("0")
                                    ? copied
                                    : executed;
                if (row >= 0)
                    list += (list.isEmpty() ? QString() : QStringLiteral(",")) +
                            QString::number(row);
            }
            QString refusal;
            if (!copied.isEmpty())
                refusal += QStringLiteral("第") + SortRowNumbers(copied, QStringLiteral(",")) +
                           QStringLiteral("行医嘱单已抄送，不能撤销校对");
            if (!executed.isEmpty())
                refusal += QStringLiteral("第") + SortRowNumbers(executed, QStringLiteral(",")) +
                           QStringLiteral("行医嘱单已执行，不能撤销校对");
            if (!refusal.isEmpty()) {
                ShowHintMessage(refusal, true, 1500);
                return;
            }
        }
        // Revoking uses operation 8 and sends no broadcast.
        runAdviceChange(QStringLiteral("exec P_Ihp_DocNur_Advice ") + SqlQuoted(ids) +
                            QStringLiteral(", 8") + GetProcSuffix(),
                        ids, QStringLiteral("撤销校对成功"), QStringLiteral("撤销校对成功"), false);
    };
    act_Ihp_Terminate->OnExecute = [this](QObject *sender) {
        TQelFormEx::TEventLock lock(QelFormEx1, sender);
        if (lock.Skipped())
            return;
        QString ids, message;
        // Under docTermi, states 1, 2 and 5 are refused, leaving only 0 and 6. Otherwise only
        // completed (2) and stopped (5) lines are refused.
        if (!CheckSelectedAdvices(sgAdviceExe1, ids, true,
                                  m_modes.docTermi ? QStringLiteral("1|2|5")
                                                   : QStringLiteral("2|5"),
                                  message))
            return;
        if (!askNurse(QStringLiteral("停止后将标记改医嘱单已完成，无法再执行\n是否确认要停止该医嘱单")))
            return;
        // Stopping passes the quoted ids with operation 3.
        runAdviceChange(QStringLiteral("exec P_Ihp_DocNur_Advice ") + SqlQuoted(ids) +
                            QStringLiteral(", 3") + GetProcSuffix(),
                        ids, QStringLiteral("医嘱单停止成功"), QStringLiteral("停止成功"), true);
    };
    // Adding and modifying both go through openDoctorEntry under the same event lock.
    act_Ihp_Add->OnExecute = [this](QObject *sender) {
        TQelFormEx::TEventLock lock(QelFormEx1, sender);
        if (!lock.Skipped())
            openDoctorEntry(false);
    };
    act_Modify->OnExecute = [this](QObject *sender) {
        TQelFormEx::TEventLock lock(QelFormEx1, sender);
        if (!lock.Skipped())
            openDoctorEntry(true);
    };
}
