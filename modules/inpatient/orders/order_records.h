#pragma once
// Order sheets (T_Ihp_Advice) and order lines (T_Ihp_Advice_Detail) as the doctor's and
// the nurse's workstations read and write them: the columns, the line states with their
// texts, colours and filters, the calls of P_Ihp_DocNur_Advice, staged id batches, the
// sheet's row version, the modification lock and the "Ihp" announcements.
//
// Ids that enter SQL here are checked first: CheckedIdList parses every id of a list as a
// 64-bit integer and composes nothing when one is not. A list goes into the calls as one
// quoted literal ('1,2,3'), a staged batch as a bare number.
//
// Two guard forms let the writers of later windows keep what the user accepted:
//   - SheetUpdateGuarded: the sheet's update carries "ts = <accepted version>" and must
//     touch one row (the affected-row check, ExecGuarded);
//   - AdviceEditGuardStatement: the first statement of a transaction that rewrites a
//     sheet's lines; the server refuses it ("该医嘱单已提交,无法再修改") while a line is in
//     a state other than 0 and 4, and the whole transaction rolls back.
// Both run after the checks a window shows (CheckSheetVersion, IsSheetLocked), which only
// tell the user early.

#include "platform/vcl/color.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TQelForm;
class TStringList;

namespace qel::inpatient
{

// ---- columns ----
// The sheet's columns in the order the doctor's save sets them.
const QStringList &AdviceSheetColumns();
// The line's columns the doctor's save writes, then those other windows write.
const QStringList &AdviceLineColumns();

// ---- line states ----
enum AdviceLineState : int {
    alsDraft = 0,
    alsChecked = 1,
    alsCompleted = 2,
    alsState3 = 3, // produced by the server only
    alsEditable4 = 4, // produced by the server only; the sheet may still be modified
    alsStopped = 5,
    alsStopPending = 6,
    alsSubmitted = 7,
    alsVoided = 8,
};

// The text of a state as the doctor's workstation shows it; revokingCheck gives the texts
// of the check-revoking view (6 "待停止", 5 "已停止"). Empty for a state without a text.
QString AdviceStateDoctorText(int state, bool revokingCheck = false);
// The nurse's text; submissionRequired (flow parameter 3 at 0) names state 0 "还未提交".
QString AdviceStateNurseText(int state, bool submissionRequired);
// Colour in the doctor's order list: 1 blue, 2 grey, 5 red, 6 fuchsia, 7 teal, else
// clDefault (the grid's default).
TColor AdviceStateColor(int state);

// A filter of a list: caption and the state or kind list, "(0,1,2,5,6,7)".
struct AdviceFilter {
    QString caption;
    QString values;
};
// "全部", "草稿", "提交", "校对", "完成", "停止" of the order list.
const QList<AdviceFilter> &AdviceStateFilters();
// The state list of "全部" in the other order print.
QString AdvicePrintAllStates();
// "全部" (0,1), "长期" (0), "临时" (1).
const QList<AdviceFilter> &AdviceKindFilters();
// "长" for kind 0, "临" for 1, empty otherwise.
QString AdviceKindShortText(const QString &kind);

// ---- ids ----
// The ids of a comma-separated list ("1, 2,3"), each a 64-bit integer, joined with "," and
// no blanks; nothing when the list is empty or one piece is not an integer.
std::optional<QString> CheckedIdList(const QString &ids);

// ---- P_Ihp_DocNur_Advice ----
enum class AdviceOp : int {
    Check = 0,
    Execute = 2,
    Stop = 3,
    StopPending = 4,
    Submit = 5,
    BackToDoctor = 6,
    RevokeStop = 7,
    RevokeCheck = 8,
};
// Which argument form an operation takes: a staged batch (check, execute) or a list.
bool AdviceOpTakesBatch(AdviceOp op);

// The call for a quoted id list: "exec P_Ihp_DocNur_Advice '1,2',5,<opter>,<key>"; empty
// when the list or the operator id is not made of integers.
QString AdviceCallForIds(AdviceOp op, const QString &ids, const QString &opterId, qint64 key);
// The call for a staged batch; execution repeats the batch id as fifth argument.
QString AdviceCallForBatch(AdviceOp op, qint64 batch, const QString &opterId, qint64 key);
// "exec P_Ihp_DocNDelete_AdviceCheckDone '<ids>'"; empty for a list CheckedIdList refuses.
QString DeleteDraftsCall(const QString &ids);

// ---- staged batches ----
enum class StagedIdType : int { OrderLine = 0, ChargeLine = 1 };
// The purge of both staging tables (rows older than a day).
QStringList StagingPurgeStatements();
// The purge and one insert per id of the checked list into T_ihp_temp_listID under
// batch; false (nothing added) when a list is refused. Charge lines may be empty.
bool AddStagingStatements(TStringList &sqls, qint64 batch, const QString &orderLineIds,
                          const QString &chargeLineIds = QString());
// Stages the lines in one transaction of form (the purge first) under a new key and
// answers it; nothing when an id list is refused or the transaction fails (the form has
// shown the error).
std::optional<qint64> StageAdviceBatch(TQelForm *form, const QString &orderLineIds,
                                       const QString &chargeLineIds = QString());

// ---- sheet row version ----
enum class SheetVersionRead { Found, Deleted, Failed };
// Reads "select ts from t_ihp_advice where id = <id>"; *ts is the version as "0x" and
// upper-case hexadecimal digits.
SheetVersionRead ReadSheetVersion(TQelForm *form, const QString &sheetId, QString *ts);
// Before a modified sheet is written: reads the version again and compares it with kept.
// A deleted sheet refuses ("该医嘱单已被他人删除，无法继续保存"); a different version asks
// "该医嘱单已被其它人修改，如果继续保存会将其覆盖，是否确认" and No refuses. On success
// *accepted is the version the save may overwrite (kept, or the newer one accepted).
bool CheckSheetVersion(TQelForm *form, const QString &sheetId, const QString &kept,
                       QString *accepted);
// "update T_Ihp_Advice set <assignments> where id = <id> and ts = <accepted>"; empty for
// an id that is no integer or a version that is not "0x" and hexadecimal digits.
QString SheetUpdateStatement(const QString &assignments, const QString &sheetId,
                             const QString &acceptedTs);
// Runs that update alone and checks it touched the sheet (refusal text: "该医嘱单已被其它人
// 修改，请重新打开后再保存").
bool SheetUpdateGuarded(TQelForm *form, const QString &assignments, const QString &sheetId,
                        const QString &acceptedTs);

// ---- modification lock ----
// The number of line states of the sheet other than 0 and 4 ("select adviceid,state,
// count(groupno) ... group by state,adviceid"); -1 when the query fails or the id is no
// integer.
int SheetLockedStateCount(TQelForm *form, const QString &sheetId);
// "exec P_Ihp_AdviceEditGuard <id>", empty for an id that is no integer.
QString AdviceEditGuardStatement(const QString &sheetId);

// ---- announcements (broadcast key "Ihp") ----
QString IhpBroadcastKey();
// "80601000_" + ids after the doctor's check, submission, stop or save.
bool AnnounceDoctorLines(const QString &ids);
// "80601000" after the doctor deleted drafts (and other changes without ids).
bool AnnounceDoctorChange();
// "80602000" after the nurse's changes.
bool AnnounceNurseChange();

} // namespace qel::inpatient
