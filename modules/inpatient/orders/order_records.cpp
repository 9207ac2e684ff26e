/*
 * Builds the SQL text and reads that the inpatient order windows run against order sheets and
 * order lines. It covers fixed column and filter tables, state texts and colours, calls of the
 * advice procedure, staged id batches, sheet row-version checks and broadcasts. Every id that
 * reaches SQL goes through RowId or CheckedIdList first, and a builder that refuses answers an
 * empty string or nullopt, so callers must take empty as "do not run". A save runs
 * CheckSheetVersion before anything else, then SheetUpdateGuarded with the version it accepted, so
 * a write made elsewhere in between leaves the update with no row to touch. The key
 * StageAdviceBatch answers is the batch that AdviceCallForBatch takes.
 */
#include "modules/inpatient/orders/order_records.h"

#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "framework/qel_form.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

#include <algorithm>
#include <QRegularExpression>

namespace ids = qel::inpatient::ids;

namespace qel::inpatient
{

const QStringList &AdviceSheetColumns()
{
    // A function-local static is built once, on the first call, and lives for the rest of the
    // program, so callers may keep the returned reference.
    static const QStringList columns = {
        QStringLiteral("id"),     QStringLiteral("code"),    QStringLiteral("patientid"),
        QStringLiteral("Babyid"), QStringLiteral("inid"),    QStringLiteral("sflag"),
        QStringLiteral("type"),   QStringLiteral("docid"),   QStringLiteral("memo"),
        QStringLiteral("memo2"),  QStringLiteral("deptid"),  QStringLiteral("state"),
        QStringLiteral("opterid"), QStringLiteral("optdate"), QStringLiteral("amount"),
        QStringLiteral("ts")};
    return columns;
}

const QStringList &AdviceLineColumns()
{
    // Built once like the sheet columns; the names are spelled with the case the code uses
    // elsewhere, so callers matching by exact text must keep it.
    static const QStringList columns = {
        QStringLiteral("id"),          QStringLiteral("adviceid"),
        QStringLiteral("seqno"),       QStringLiteral("adviceSflag"),
        QStringLiteral("type"),        QStringLiteral("ztMemo"),
        QStringLiteral("feeclassid"),  QStringLiteral("AdviceType"),
        QStringLiteral("count"),       QStringLiteral("ItemDef1"),
        QStringLiteral("ItemDef2"),    QStringLiteral("ItemDef3"),
        QStringLiteral("qt"),          QStringLiteral("unit"),
        QStringLiteral("packingRatio"), QStringLiteral("jl"),
        QStringLiteral("ljunit"),      QStringLiteral("usage"),
        QStringLiteral("frequencyid"), QStringLiteral("psflag"),
        QStringLiteral("footnote"),    QStringLiteral("decoction"),
        QStringLiteral("deptid"),      QStringLiteral("memo"),
        QStringLiteral("memo1"),       QStringLiteral("xdid"),
        QStringLiteral("dwhid"),       QStringLiteral("InfusionRate"),
        QStringLiteral("uprice"),      QStringLiteral("startdate"),
        QStringLiteral("enddate"),     QStringLiteral("groupno"),
        QStringLiteral("state"),       QStringLiteral("opterid"),
        QStringLiteral("optdatetime"), QStringLiteral("itemid"),
        QStringLiteral("applyid"),     QStringLiteral("lastcopyer"),
        QStringLiteral("tacticsid"),   QStringLiteral("pre_enddate"),
        QStringLiteral("ischarged"),   QStringLiteral("ts")};
    return columns;
}

// States 3, 4 and 8, and any number outside the enum, fall to the default and show no text.
// Without revokingCheck, 6 reads "已停止" and 5 reads "已停用"; with it, 6 reads "待停止" and 5 reads
// "已停止", so the same text names a different state in each view.
QString AdviceStateDoctorText(int state, bool revokingCheck)
{
    switch (state) {
    case alsDraft:
        return QStringLiteral("草稿");
    case alsSubmitted:
        return QStringLiteral("已提交");
    case alsChecked:
        return QStringLiteral("已校对");
    case alsCompleted:
        return QStringLiteral("已完成");
    case alsStopPending:
        return revokingCheck ? QStringLiteral("待停止") : QStringLiteral("已停止");
    case alsStopped:
        return revokingCheck ? QStringLiteral("已停止") : QStringLiteral("已停用");
    default:
        return QString();
    }
}

// There is no case for 7 (submitted), so the nurse sees no text for it, as for 3, 4 and 8; draft
// shows text only when submissionRequired is set.
QString AdviceStateNurseText(int state, bool submissionRequired)
{
    switch (state) {
    case alsDraft:
        return submissionRequired ? QStringLiteral("还未提交") : QString();
    case alsChecked:
        return QStringLiteral("已校对");
    case alsCompleted:
        return QStringLiteral("已完成");
    case alsStopPending:
        return QStringLiteral("待停止");
    case alsStopped:
        return QStringLiteral("已停用");
    default:
        return QString();
    }
}

// Draft (0) and states 3, 4 and 8 get clDefault.
TColor AdviceStateColor(int state)
{
    switch (state) {
    case alsChecked:
        return clBlue;
    case alsCompleted:
        return clGray;
    case alsStopped:
        return clRed;
    case alsStopPending:
        return clFuchsia;
    case alsSubmitted:
        return clTeal;
    default:
        return clDefault;
    }
}

// The values are parenthesised lists of AdviceLineState numbers: 7 submitted, 1 checked, 2
// completed, 5 stopped. "停止" lists only 5, not 6, and "全部" leaves out 3, 4 and 8.
const QList<AdviceFilter> &AdviceStateFilters()
{
    static const QList<AdviceFilter> filters = {
        {QStringLiteral("全部"), QStringLiteral("(0,1,2,5,6,7)")},
        {QStringLiteral("草稿"), QStringLiteral("(0)")},
        {QStringLiteral("提交"), QStringLiteral("(7)")},
        {QStringLiteral("校对"), QStringLiteral("(1)")},
        {QStringLiteral("完成"), QStringLiteral("(2)")},
        {QStringLiteral("停止"), QStringLiteral("(5)")}};
    return filters;
}

// Unlike the list filter "全部", this takes in 6 and leaves out 5.
QString AdvicePrintAllStates()
{
    return QStringLiteral("(0,1,2,6,7)");
}

const QList<AdviceFilter> &AdviceKindFilters()
{
    static const QList<AdviceFilter> filters = {{QStringLiteral("全部"), QStringLiteral("(0,1)")},
                                                {QStringLiteral("长期"), QStringLiteral("(0)")},
                                                {QStringLiteral("临时"), QStringLiteral("(1)")}};
    return filters;
}

// Trimmed so that a padded value such as "0 " still maps to "长".
QString AdviceKindShortText(const QString &kind)
{
    const QString k = kind.trimmed();
    if (k == QLatin1String("0"))
        return QStringLiteral("长");
    if (k == QLatin1String("1"))
        return QStringLiteral("临");
    return QString();
}

// Each piece goes through RowId, and the first one refused ends the call, so a partial list is
// never returned. The output is rebuilt from the parsed numbers, so SQL gets canonical decimals: "
// 1, 2,3" becomes "1,2,3".
std::optional<QString> CheckedIdList(const QString &ids)
{
    QStringList out;
    for (const QString &piece : ids.split(QLatin1Char(','))) {
        const std::optional<qint64> id = RowId(piece);
        if (!id)
            return std::nullopt;
        out << QString::number(*id);
    }
    if (out.isEmpty())
        return std::nullopt;
    return out.join(QLatin1Char(','));
}

// Only Check and Execute use a staged batch; every other operation builds its call with
// AdviceCallForIds.
bool AdviceOpTakesBatch(AdviceOp op)
{
    return op == AdviceOp::Check || op == AdviceOp::Execute;
}

// The argument order is the quoted list, the operation number, the operator and the key. For
// example, Submit with ids "3, 4", operator "12" and key 99 gives exec P_Ihp_DocNur_Advice
// '3,4',5,12,99.
QString AdviceCallForIds(AdviceOp op, const QString &ids, const QString &opterId, qint64 key)
{
    const std::optional<QString> list = CheckedIdList(ids);
    const std::optional<qint64> opter = RowId(opterId);
    if (!list || !opter)
        return QString();
    return QStringLiteral("exec P_Ihp_DocNur_Advice ") + SqlQuoted(*list) + QLatin1Char(',') +
           QString::number(int(op)) + QLatin1Char(',') + QString::number(*opter) +
           QLatin1Char(',') + QString::number(key);
}

// The batch goes in as a bare number. For example, Execute with batch 500, operator 12 and key 7
// gives "500,2,12,7,500"; Check stops after the key.
QString AdviceCallForBatch(AdviceOp op, qint64 batch, const QString &opterId, qint64 key)
{
    const std::optional<qint64> opter = RowId(opterId);
    if (!opter)
        return QString();
    QString sql = QStringLiteral("exec P_Ihp_DocNur_Advice ") + QString::number(batch) +
                  QLatin1Char(',') + QString::number(int(op)) + QLatin1Char(',') +
                  QString::number(*opter) + QLatin1Char(',') + QString::number(key);
    if (op == AdviceOp::Execute)
        sql += QLatin1Char(',') + QString::number(batch);
    return sql;
}

// The list is canonicalised and refused in the same way as for the advice calls.
QString DeleteDraftsCall(const QString &ids)
{
    const std::optional<QString> list = CheckedIdList(ids);
    if (!list)
        return QString();
    return QStringLiteral("exec P_Ihp_DocNDelete_AdviceCheckDone ") + SqlQuoted(*list);
}

// In SQL Server, getdate()-1 is 24 hours before now. Both tables are purged, though only
// T_ihp_temp_listID is filled here.
QStringList StagingPurgeStatements()
{
    return {QStringLiteral("delete T_ihp_temp_listID where optDate < getdate()-1"),
            QStringLiteral("delete t_lis_temp_listID where optDate < getdate()-1")};
}

// Both lists are checked before the first Add, so a refusal leaves sqls exactly as it was given.
bool AddStagingStatements(TStringList &sqls, qint64 batch, const QString &orderLineIds,
                          const QString &chargeLineIds)
{
    const std::optional<QString> lines = CheckedIdList(orderLineIds);
    std::optional<QString> charges;
    // A blank charge list means no charge lines are staged, while a blank order-line list is
    // refused.
    if (!chargeLineIds.trimmed().isEmpty()) {
        charges = CheckedIdList(chargeLineIds);
        if (!charges)
            return false;
    }
    if (!lines)
        return false;
    for (const QString &s : StagingPurgeStatements())
        sqls.Add(s);
    // Rows go in groups, a few statements for a batch of thousands instead of one each
    // (1000 rows is the most one VALUES list may hold).
    auto add = [&](const QString &list, StagedIdType type) {
        const QStringList ids = list.split(QLatin1Char(','));
        constexpr int kRowsPerInsert = 1000;
        for (int from = 0; from < ids.size(); from += kRowsPerInsert) {
            QStringList rows;
            // std::min keeps the last chunk to the ids that are left.
            for (int i = from; i < std::min<int>(from + kRowsPerInsert, ids.size()); ++i)
                rows << QStringLiteral("('%1','%2',%3)").arg(batch).arg(ids[i]).arg(int(type));
            sqls.Add(QStringLiteral(" insert into T_ihp_temp_listID (optseqid,id,idtype)  values") +
                     rows.join(QLatin1Char(',')));
        }
    };
    // Order lines go in before charge lines, and all inserts follow the purge in the same
    // statement list.
    add(*lines, StagedIdType::OrderLine);
    if (charges)
        add(*charges, StagedIdType::ChargeLine);
    return true;
}

// The key is handed back only after TransSQL has run the purge and every insert, so a caller never
// holds a batch whose rows were not written.
std::optional<qint64> StageAdviceBatch(TQelForm *form, const QString &orderLineIds,
                                       const QString &chargeLineIds)
{
    TAppPara *para = GetAppPara();
    if (!form || !para)
        return std::nullopt;
    const qint64 batch = para->GetKeyID();
    TStringList sqls;
    if (!AddStagingStatements(sqls, batch, orderLineIds, chargeLineIds))
        return std::nullopt;
    if (!form->TransSQL(sqls))
        return std::nullopt;
    return batch;
}

namespace
{

// "0x" and upper-case hex digits of a row version read as a field.
QString versionText(TField *field)
{
    // Bytes 00 00 00 00 00 00 07 D1 become "0x00000000000007D1". A field with no bytes gives an
    // empty text, which isVersionText later refuses.
    const QByteArray bytes = field->AsBytes();
    if (bytes.isEmpty())
        return QString();
    return QStringLiteral("0x") + QString::fromLatin1(bytes.toHex().toUpper());
}

bool isVersionText(const QString &ts)
{
    // The version is spliced unquoted into the where clause, so only "0x" followed by 1 to 32 hex
    // digits passes.
    static const QRegularExpression hex(QStringLiteral("^0x[0-9A-Fa-f]{1,32}$"));
    return hex.match(ts).hasMatch();
}

} // namespace

// Failed covers a null form, an id that is no integer and a failed query; Deleted means the query
// ran but found no row.
SheetVersionRead ReadSheetVersion(TQelForm *form, const QString &sheetId, QString *ts)
{
    const std::optional<qint64> id = RowId(sheetId);
    if (!form || !id)
        return SheetVersionRead::Failed;
    TADOQuery query;
    if (!form->OpenSQL(QStringLiteral("select ts from t_ihp_advice where id = ") +
                           QString::number(*id),
                       &query))
        return SheetVersionRead::Failed;
    if (query.IsEmpty())
        return SheetVersionRead::Deleted;
    // ts may be null when the caller only needs to know whether the sheet exists.
    if (ts)
        *ts = versionText(query.FieldByName(QStringLiteral("ts")));
    return SheetVersionRead::Found;
}

bool CheckSheetVersion(TQelForm *form, const QString &sheetId, const QString &kept,
                       QString *accepted)
{
    QString now;
    switch (ReadSheetVersion(form, sheetId, &now)) {
    case SheetVersionRead::Failed:
        return false;
    case SheetVersionRead::Deleted:
        form->ShowHintMessage(QStringLiteral("该医嘱单已被他人删除，无法继续保存"), true);
        return false;
    case SheetVersionRead::Found:
        break;
    }
    // Both texts come from versionText, so equal versions compare equal as strings.
    if (now != kept) {
        // A missing app parameter object counts as the user answering No.
        TAppPara *para = GetAppPara();
        if (!para ||
            para->qelMessageBox(
                QStringLiteral("该医嘱单已被其它人修改，如果继续保存会将其覆盖，是否确认"),
                MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    // The version read just now is handed on, not kept, so the later update matches the row as
    // checked here; a write made after this check makes that update touch no row.
    if (accepted)
        *accepted = now;
    return true;
}

// The assignments are spliced in as given, so the caller must pass SQL that is already escaped.
QString SheetUpdateStatement(const QString &assignments, const QString &sheetId,
                             const QString &acceptedTs)
{
    const std::optional<qint64> id = RowId(sheetId);
    if (!id || !isVersionText(acceptedTs) || assignments.trimmed().isEmpty())
        return QString();
    return QStringLiteral("update T_Ihp_Advice set ") + assignments +
           QStringLiteral(" where id = ") + QString::number(*id) + QStringLiteral(" and ts = ") +
           acceptedTs;
}

bool SheetUpdateGuarded(TQelForm *form, const QString &assignments, const QString &sheetId,
                        const QString &acceptedTs)
{
    const QString sql = SheetUpdateStatement(assignments, sheetId, acceptedTs);
    const QString refusal = QStringLiteral("该医嘱单已被其它人修改，请重新打开后再保存");
    // A statement that could not be built shows the same refusal as a lost race.
    if (sql.isEmpty()) {
        if (form)
            form->ShowHintMessage(refusal, true);
        return false;
    }
    // The expected count of 1 makes an update that matched no row, because ts moved on, end in the
    // refusal.
    return ExecGuarded(form, sql, 1, refusal);
}

// Each result row is one distinct state, so this counts states, not lines. Lines in states 0, 0, 1
// and 5 give groups 0, 1 and 5, and 2 locked; a sheet with no lines gives 0.
int SheetLockedStateCount(TQelForm *form, const QString &sheetId)
{
    const std::optional<qint64> id = RowId(sheetId);
    if (!form || !id)
        return -1;
    TADOQuery query;
    if (!form->OpenSQL(QStringLiteral("select adviceid,state,count(groupno) from "
                                      "t_ihp_advice_detail  where adviceid =") +
                           QString::number(*id) + QStringLiteral(" group by state,adviceid"),
                       &query))
        return -1;
    int locked = 0;
    for (query.First(); !query.Eof(); query.Next()) {
        // The comparison is on trimmed text, so a padded state still matches "0" or "4".
        const QString state = query.FieldByName(QStringLiteral("state"))->AsString().trimmed();
        if (state != QLatin1String("0") && state != QLatin1String("4"))
            ++locked;
    }
    return locked;
}

QString AdviceEditGuardStatement(const QString &sheetId)
{
    const std::optional<qint64> id = RowId(sheetId);
    if (!id)
        return QString();
    return QStringLiteral("exec P_Ihp_AdviceEditGuard ") + QString::number(*id);
}

QString IhpBroadcastKey()
{
    return QStringLiteral("Ihp");
}

// The message carries the canonical list; a refused list sends nothing and answers false.
bool AnnounceDoctorLines(const QString &ids)
{
    const std::optional<QString> list = CheckedIdList(ids);
    if (!list)
        return false;
    return GetQelParam()->SendTCPMess(IhpBroadcastKey(), QStringLiteral("80601000_") + *list,
                                      false);
}

bool AnnounceDoctorChange()
{
    // The menu id, as a decimal number, is the whole message.
    return GetQelParam()->SendTCPMess(IhpBroadcastKey(), QString::number(ids::kDoctorMenu), false);
}

bool AnnounceNurseChange()
{
    return GetQelParam()->SendTCPMess(IhpBroadcastKey(), QString::number(ids::kNurseMenu), false);
}

} // namespace qel::inpatient
