/*
 * Builds the stored-procedure texts for charging, auditing, returning, dispensing and the lab
 * hand-off of inpatient recipes, and runs them through a TQelForm. Each call builder passes its
 * ids through RowId and answers an empty text when any required input is unusable; callers read an
 * empty text as a refusal. TChargeFlow::Charge runs a check procedure, asks for confirmation, runs
 * the charge procedure, keeps the new document key, and then tries dispensing, the lab hand-off
 * and a broadcast. ReadStatusRows reads the type/err rows those procedures answer. VoidRefusal
 * decides whether a document may be voided, and VoidChargeDocument voids it in one transaction.
 */
#include "modules/inpatient/billing/charge_lines.h"

#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "framework/qel_form.h"
#include "modules/inpatient/orders/order_records.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/sysutils.h"

#include <optional>

namespace qel::inpatient
{

namespace
{

const QString kChargeProcFailed = QStringLiteral("扣费存储过程执行出错");

QString idText(const QString &id)
{
    // Only a value RowId accepts survives, rewritten as the number's digits. Anything else becomes
    // empty, which the builders below refuse.
    const std::optional<qint64> v = RowId(id);
    return v ? QString::number(*v) : QString();
}

QString opterText()
{
    // Without a session the operator is empty, so calls that need one are refused.
    TqelParam *session = GetQelParam();
    return session ? idText(session->m_opterID) : QString();
}

qint64 newKey()
{
    // With no application parameters the key is 0, which ChargeRecipeCall refuses.
    TAppPara *para = GetAppPara();
    return para ? para->GetKeyID() : 0;
}

int askYesNo(const QString &text)
{
    TAppPara *para = GetAppPara();
    // The fallback 0 is not IDYES, so a missing parameter object reads as a "no".
    return para ? para->qelMessageBox(text, MB_YESNO | MB_ICONINFORMATION) : 0;
}

void pushCharged()
{
    // Does nothing without a session.
    if (TqelParam *session = GetQelParam())
        session->SendTCPMess(IhpBroadcastKey(), QStringLiteral("8040202"), true);
}

// The first field of the first row as text; nothing when the query fails.
std::optional<QString> firstValue(TQelForm *form, const QString &sql, const QString &field)
{
    TADOQuery q;
    if (!form->OpenSQL(sql, &q))
        return std::nullopt;
    // An empty result answers an empty text, not nothing. Callers then read the count as 0 through
    // StrToIntDef.
    if (q.IsEmpty())
        return QString();
    return q.FieldByName(field)->AsString();
}

} // namespace

QString MoneyText(Currency amount)
{
    // Ten-thousandths to hundredths, a half going up: floor((raw + 50) / 100).
    const qint64 raw = amount.raw() + 50;
    qint64 cents = raw / 100;
    if (raw % 100 != 0 && raw < 0)
        --cents;
    const bool negative = cents < 0;
    // The sign is written separately and the magnitude is split into whole and two zero-padded
    // cent digits.
    const quint64 abs = negative ? quint64(-cents) : quint64(cents);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(abs / 100) +
           QLatin1Char('.') + QStringLiteral("%1").arg(abs % 100, 2, 10, QLatin1Char('0'));
}

QString CheckRecipeCall(const QString &recipeId)
{
    const QString id = idText(recipeId);
    return id.isEmpty() ? QString()
                        : QStringLiteral("exec P_Ihp_check_Audit_InRecipe ") + id +
                              QStringLiteral(",0");
}

QString ChargeRecipeCall(const QString &recipeId, const QString &opterId, qint64 documentKey)
{
    const QString id = idText(recipeId), opter = idText(opterId);
    // A key of 0 or below, as newKey gives without parameters, refuses the call.
    if (id.isEmpty() || opter.isEmpty() || documentKey <= 0)
        return QString();
    return QStringLiteral("exec P_Ihp_Audit_InRecipe ") + id + QStringLiteral(",0,1,") + opter +
           QLatin1Char(',') + QString::number(documentKey);
}

QString AuditRecipeCall(const QString &id, int op)
{
    const QString sid = idText(id);
    // Only operations 1 to 3 are built. This file uses 1 to delete a recipe and 2 to void one.
    if (sid.isEmpty() || op < 1 || op > 3)
        return QString();
    return QStringLiteral("exec P_Ihp_Audit_InRecipe ") + sid + QLatin1Char(',') +
           QString::number(op) + QStringLiteral(",0");
}

QString SubmitReturnCall(const QString &advexeid, const QString &opterId, qint64 key)
{
    const QString doc = idText(advexeid), opter = idText(opterId);
    // Unlike ChargeRecipeCall, the key is not checked.
    if (doc.isEmpty() || opter.isEmpty())
        return QString();
    return QStringLiteral("exec P_Ihp_Audit_InRecipe_Return ") + doc + QStringLiteral(",0,") +
           opter + QLatin1Char(',') + QString::number(key);
}

QString ReturnCall(const QString &advexeid, int op)
{
    const QString doc = idText(advexeid);
    // This file uses 1 to refund, 2 to delete a return and 3 inside a void.
    if (doc.isEmpty() || op < 1 || op > 3)
        return QString();
    return QStringLiteral("exec P_Ihp_Audit_InRecipe_Return ") + doc + QLatin1Char(',') +
           QString::number(op);
}

QString SetAccountCall(const QString &inid)
{
    const QString id = idText(inid);
    return id.isEmpty() ? QString() : QStringLiteral("exec p_Ihp_setAccount ") + id;
}

QString OutStockCall(const QString &advexeid, const QString &recipeType, const QString &dwhId)
{
    const QString doc = idText(advexeid), type = idText(recipeType), dwh = idText(dwhId);
    if (doc.isEmpty() || type.isEmpty() || dwh.isEmpty())
        return QString();
    // The document id is quoted while the type and storehouse go in as bare numbers, so each must
    // pass idText.
    return QStringLiteral("exec P_Ihp_OutStock ") + SqlQuoted(doc) + QLatin1Char(',') + type +
           QLatin1Char(',') + dwh;
}

QString SaveQtCheckCall(Currency qt, const QString &itemId, const QString &dwhId,
                        const QString &unitName)
{
    const QString item = idText(itemId), dwh = idText(dwhId);
    if (item.isEmpty() || dwh.isEmpty())
        return QString();
    // The unit name is typed text: a literal, never bare.
    return QStringLiteral("exec P_inh_SaveQtCheck ") + qt.toString() + QLatin1Char(',') + item +
           QLatin1Char(',') + dwh + QLatin1Char(',') + SqlQuoted(unitName);
}

QString LisProcCall(LisCall kind, const QString &key)
{
    const QString k = idText(key);
    if (k.isEmpty())
        return QString();
    // Any kind other than HandOff and Return builds the cancel call.
    const char *name = kind == LisCall::HandOff  ? "p_his_to_lis"
                       : kind == LisCall::Return ? "p_his_to_lis_return"
                                                 : "p_his_to_lis_cancel";
    return QStringLiteral("exec ") + QString::fromLatin1(name) + QLatin1Char(' ') + SqlQuoted(k) +
           QLatin1Char(',') + SqlQuoted(QStringLiteral("住院"));
}

bool ReadStatusRows(TQelForm *form, TADOQuery &rows, bool strictCharge, bool emptyRefuses)
{
    // An empty result passes unless emptyRefuses is set.
    if (rows.IsEmpty())
        return !emptyRefuses;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // An unparsable type reads as 0 and passes.
        const int type = StrToIntDef(rows.FieldByName(QStringLiteral("type"))->AsString(), 0);
        const QString err = rows.FieldByName(QStringLiteral("err"))->AsString();
        if (type == 0)
            continue;
        if (type == 2) {
            // Type 2 asks a question. In strict mode the answer is asked but the call refuses
            // either way.
            const bool yes = askYesNo(err) == IDYES;
            if (strictCharge || !yes)
                return false;
            continue;
        }
        // Any other non-zero type shows err and stops.
        form->ShowHintMessage(err, true, 1500);
        return false;
    }
    return true;
}

TChargeFlow::TChargeFlow(TQelForm *form) : m_form(form) {}

bool TChargeFlow::Charge(const QString &recipeId, const QString &patientName, Currency amount,
                         const QString &logText)
{
    // Cleared first, so a failed charge leaves no document key behind.
    m_documentKey.clear();
    const QString check = CheckRecipeCall(recipeId);
    if (!m_form || check.isEmpty())
        return false;
    if (askYesNo(patientName + QStringLiteral(" 该处方单扣费 ") + MoneyText(amount) +
                 QStringLiteral(",是否确定")) != IDYES)
        return false;
    TADOQuery pre;
    if (!m_form->OpenSQL(check, &pre)) {
        m_form->ShowHintMessage(kChargeProcFailed, true);
        return false;
    }
    // The check must answer status rows, and a yes to a question lets it go on.
    if (!ReadStatusRows(m_form, pre, false, true))
        return false;
    // The fresh key becomes the charge's document key. It is kept only after the charge rows pass.
    const qint64 key = newKey();
    const QString call = ChargeRecipeCall(recipeId, opterText(), key);
    if (call.isEmpty())
        return false;
    TADOQuery charged;
    if (!m_form->OpenSQL(call, &charged)) {
        m_form->ShowHintMessage(kChargeProcFailed, true);
        return false;
    }
    // After the charge, any question refuses, but an empty answer passes.
    if (!ReadStatusRows(m_form, charged, true, false))
        return false;
    m_documentKey = QString::number(key);
    m_form->SetLogByDB(logText, idText(recipeId));
    m_form->ShowHintMessage(QStringLiteral("扣费成功"));
    // Dispensing and the hand-off are only shown when they fail: the charge stands.
    autoDispense(m_documentKey);
    lisHandOff(recipeId);
    pushCharged();
    return true;
}

bool TChargeFlow::autoDispense(const QString &documentKey)
{
    TqelParam *session = GetQelParam();
    // Dispensing runs only when this system parameter is "0". Otherwise the method answers true
    // with nothing done.
    if (!session ||
        session->getSysParam(qel::params::kSysDispenseAtOnce).trimmed() != QLatin1String("0"))
        return true;
    const std::optional<QString> drugs = firstValue(
        m_form,
        QStringLiteral("select count(*) num from T_Ihp_Advice_Exe where type=0 and advexeid in (") +
            documentKey + QLatin1Char(')'),
        QStringLiteral("num"));
    if (!drugs)
        return false;
    // A document without drug rows needs no dispensing.
    if (StrToIntDef(*drugs, 0) <= 0)
        return true;
    TADOQuery types;
    if (!m_form->OpenSQL(QStringLiteral("select type from T_Ihp_Advice where id in( select "
                                        "adviceid  from T_Ihp_Advice_Exe where advexeid in (") +
                             documentKey + QStringLiteral("))"),
                         &types))
        return false;
    // Two or more advice rows under the document are refused, and only a single row's type is read
    // below.
    if (types.RecordCount() >= 2) {
        m_form->ShowHintMessage(QStringLiteral("多处方收费,无法自动发药,请到药房配药"), true);
        return false;
    }
    const QString type = types.FieldByName(QStringLiteral("type"))->AsString().trimmed();
    QString dwh;
    // Type "1" reads one pair of local parameters and any other type reads the other pair. Each
    // pair falls back to storehouse "1".
    if (type == QLatin1String("1")) {
        dwh = TqelParam::getLocalParam(QStringLiteral("zyDispenDwh"));
        if (dwh.isEmpty())
            dwh = TqelParam::getLocalParam(QStringLiteral("DispenDwh"), QStringLiteral("1"));
    } else {
        dwh = TqelParam::getLocalParam(QStringLiteral("zyzyDisDwh"));
        if (dwh.isEmpty())
            dwh = TqelParam::getLocalParam(QStringLiteral("zyDisDwh"), QStringLiteral("1"));
    }
    const QString call = OutStockCall(documentKey, type, dwh);
    // An empty call means the type or storehouse is not a number.
    if (call.isEmpty()) {
        m_form->ShowHintMessage(QStringLiteral("配药仓库未配置"), true);
        return false;
    }
    if (!m_form->exeCommProc(call, true))
        return false;
    m_form->SetLogByDB(QStringLiteral("自动配药") + documentKey + QStringLiteral("成功"),
                       documentKey);
    m_form->ShowHintMessage(QStringLiteral("自动配药成功"));
    return true;
}

bool TChargeFlow::lisHandOff(const QString &recipeId)
{
    // A fresh key ties the temporary row to the procedure call. The procedure gets that key, not
    // the recipe id.
    const QString key = QString::number(newKey());
    TStringList sqls;
    // Temporary rows older than a day are removed in the same transaction as the insert.
    sqls.Add(QStringLiteral("delete t_lis_temp_listID where optDate < getdate()-1"));
    sqls.Add(QStringLiteral("insert into t_lis_temp_listID(optseqid, id) values (") +
             SqlQuoted(key) + QLatin1Char(',') + SqlQuoted(idText(recipeId)) + QLatin1Char(')'));
    // The insert is committed before the procedure runs, and either failing shows one message.
    if (!m_form->TransSQL(sqls) || !m_form->ExecSQL(LisProcCall(LisCall::HandOff, key))) {
        m_form->ShowHintMessage(QStringLiteral("保存LIS出错"), true);
        return false;
    }
    return true;
}

bool TChargeFlow::Refund(const QString &advexeid, const QString &stayNo, const QString &question)
{
    const QString call = ReturnCall(advexeid, 1);
    // The question is asked only when the call can be built.
    if (!m_form || call.isEmpty() || askYesNo(question) != IDYES)
        return false;
    if (!m_form->exeCommProc(call, true))
        return false;
    // The lab return's result is not checked, so the refund stands either way.
    m_form->ExecSQL(LisProcCall(LisCall::Return, advexeid));
    m_form->SetLogByDB(QStringLiteral("退费 住院号：") + stayNo, idText(advexeid));
    m_form->ShowHintMessage(QStringLiteral("退费成功"));
    pushCharged();
    return true;
}

// Shared by both deletions: confirm, run the procedure, then log against the id and stay.
bool TChargeFlow::deleteWith(const QString &call, const QString &id, const QString &stayId)
{
    if (!m_form || call.isEmpty() ||
        askYesNo(QStringLiteral("删除处方将无法恢复，是否确定要删除该处方！")) != IDYES)
        return false;
    if (!m_form->exeCommProc(call, true))
        return false;
    m_form->SetLogByDB(QStringLiteral("删除 住院号：") + stayId, idText(id));
    m_form->ShowHintMessage(QStringLiteral("删除成功"));
    return true;
}

bool TChargeFlow::DeleteRecipe(const QString &recipeId, const QString &stayId)
{
    return deleteWith(AuditRecipeCall(recipeId, 1), recipeId, stayId);
}

bool TChargeFlow::DeleteReturn(const QString &advexeid, const QString &stayId)
{
    return deleteWith(ReturnCall(advexeid, 2), advexeid, stayId);
}

// Answers an empty text when the document may be voided, otherwise the message to show. The checks
// run in order and stop at the first refusal. Every failed query answers the same read-error
// message.
QString VoidRefusal(TQelForm *form, const QString &advexeid)
{
    const QString doc = idText(advexeid);
    const QString unreadable = QStringLiteral("获取处方信息出错");
    if (!form || doc.isEmpty())
        return QStringLiteral("请选择处方");
    const auto dispensed = firstValue(
        form,
        QStringLiteral("select  count(1) num from t_Ihp_advice_exe ad  where ad.state = 1 and "
                       "ad.dispenseid>0 and ad.type=0  and advexeid = ") + doc,
        QStringLiteral("num"));
    if (!dispensed)
        return unreadable;
    if (StrToIntDef(*dispensed, 0) > 0)
        return QStringLiteral("该处方药品已发药不能作废!请选择退费流程!");
    TADOQuery bySflag;
    if (!form->OpenSQL(QStringLiteral("select  count(1) num,sflag from t_Ihp_advice_exe ad  where "
                                      "ad.state = 1 and ad.dispenseid>0 and ad.type=0 and "
                                      "advexeid = ") + doc + QStringLiteral(" group by sflag"),
                       &bySflag))
        return unreadable;
    // Only the first sflag group row is read.
    if (!bySflag.IsEmpty() &&
        bySflag.FieldByName(QStringLiteral("sflag"))->AsString().trimmed() == QLatin1String("4") &&
        StrToIntDef(bySflag.FieldByName(QStringLiteral("num"))->AsString(), 0) > 0)
        return QStringLiteral("已退药的处方无法作废");
    const auto returns = firstValue(
        form,
        QStringLiteral("select count(1) num from t_Ihp_advice_exe ad  where ad.state in (0,1) and "
                       "ad.sflag = 4  and ownerid in ( select id  from t_Ihp_advice_exe where "
                       "sflag != 4 and advExeID = ") + doc + QStringLiteral(" )"),
        QStringLiteral("num"));
    if (!returns)
        return unreadable;
    if (StrToIntDef(*returns, 0) > 0)
        return QStringLiteral("该处方已经申请过退费，无法撤消!若要继续,请删除退费申请单，或者撤消已扣费"
                              "退费单");
    const auto stay = firstValue(
        form,
        QStringLiteral("select inh.state from t_ihp_inhospital inh left join t_ihp_advice_exe ex "
                       "on ex.inid = inh.id where ex.advexeid = ") + doc,
        QStringLiteral("state"));
    if (!stay)
        return unreadable;
    // A missing stay row reads as empty and also refuses.
    if (stay->trimmed() != QLatin1String("1"))
        return QStringLiteral("非在院病人的处方无法作废");
    return QString();
}

bool VoidChargeDocument(TQelForm *form, const QString &advexeid, const QString &inid, int mode,
                        const QString &reason)
{
    const QString doc = idText(advexeid);
    // An empty guard refuses the whole void before anything is written.
    const QString guard = StayGuardStatement(inid, -1);
    const QString opter = opterText();
    if (!form || doc.isEmpty() || guard.isEmpty() || opter.isEmpty())
        return false;
    // One transaction: the guard and the void first, so a refused void writes nothing and a
    // failed follow-up takes the void back with it.
    TStringList sqls;
    sqls.Add(guard);
    // The void call carries the operator and a fresh key after the built call.
    sqls.Add(AuditRecipeCall(doc, 2) + QStringLiteral(" ,") + opter + QLatin1Char(',') +
             QString::number(newKey()));
    sqls.Add(SetAccountCall(inid));
    // Mode 3 also voids the linked return, with its own fresh key.
    if (mode == 3)
        sqls.Add(ReturnCall(doc, 3) + QStringLiteral(" ,") + opter + QLatin1Char(',') +
                 QString::number(newKey()));
    sqls.Add(LisProcCall(LisCall::Cancel, doc));
    // The void reason is cut to 200 characters, and the drop time is the client's current time.
    sqls.Add(QStringLiteral("update t_Ihp_Advice_exe set droperid = ") + opter +
             QStringLiteral(", dropdate = ") +
             SqlQuoted(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), Now())) +
             QStringLiteral(", dropmemo = ") + SqlQuoted(reason.left(200)) +
             QStringLiteral(" where advexeid = ") + doc);
    return form->TransSQL(sqls);
}

} // namespace qel::inpatient
