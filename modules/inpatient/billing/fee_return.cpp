/*
 * Carries out the save behind a fee return for one hospital stay in two calls that must run in
 * order. Prepare loads the stay's returnable charge lines, newest first, into two lists kept in
 * step by position: m_lines for matching and m_data for the values to write. It then lets
 * TReturnableIndex assign the requested quantities. Save turns every line with a taken quantity
 * into one transaction. That transaction holds a stay guard, a row-version guard per line, batched
 * return inserts, the audit procedure and a log entry. After the commit, a correction procedure
 * runs on its own.
 */
#include "modules/inpatient/billing/fee_return.h"

#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/ihp_form.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <utility>

namespace ids = qel::inpatient::ids;

namespace qel::inpatient
{

namespace
{
// A column missing from the result reads as an empty string, so absent fields turn into null or 0
// below.
QString returnField(TADOQuery &q, const char *name)
{
    TField *f = q.FindField(QString::fromUtf8(name));
    return f ? f->AsString().trimmed() : QString();
}

// Doubles embedded single quotes before wrapping; a'b becomes 'a''b'.
QString quotedText(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// A number cell as it may enter SQL.
QString decOr0(const QString &text, int decimals)
{
    // Anything that does not parse as a decimal becomes the literal 0.
    const auto v = ParseDec(text);
    return v ? DecText(*v, decimals) : QStringLiteral("0");
}

QString idOrNull(const QString &text)
{
    // A cell that is not a row id becomes SQL null.
    const auto v = RowId(text);
    return v ? QString::number(*v) : QStringLiteral("null");
}
} // namespace

QString ConcurrentReturnText()
{
    return QStringLiteral("检测到可能有其他人正对该病人进行退费操作\n请重新加载数据再尝试");
}

TFeeReturnSave::TFeeReturnSave(TQelIhpFrom *form) : m_form(form) {}

// Clears all outputs first, then returns true only when every request matched. m_lines holds the
// matched state even when errors are returned.
bool TFeeReturnSave::Prepare(const FeeReturnInput &in, QList<ReturnMatchError> *errors)
{
    errors->clear();
    m_lines.clear();
    m_data.clear();
    const auto stay = RowId(in.inid);
    if (!stay) {
        m_form->ShowHintMessage(QStringLiteral("请选择要退费的住院病人"), true);
        return false;
    }
    TADOQuery q;
    if (!m_form->OpenSQL(
            QStringLiteral("select id,ex.qt+ex.returnqt CanReturnqt,adviceId,adviceDetailId, 0 qt,"
                           "0 seqno,ex.type,ex.itemid,ex.uprice,ex.unit,dbo.f_varbin2hexstr(ex.ts) "
                           "ts, ex.packingratio,ex.feeclassid,ex.discount,ex.dwhid,ex.AdviceType, "
                           "ex.cprice from t_ihp_advice_exe ex where inid = ") +
                QString::number(*stay) +
                QStringLiteral(" and ex.state = 1 and ex.ybAllowReturn =0 and (isnull(qt,0) > "
                               "isnull(returnqt,0)) and (ownerid = 0 or ownerid is null) order by "
                               "ex.chargetime desc, ex.id desc"),
            &q))
        return false;
    QList<ReturnableLine> lines;
    for (q.First(); !q.Eof(); q.Next()) {
        ReturnableLine l;
        l.id = returnField(q, "id");
        // An unparsable returnable quantity counts as zero.
        l.canReturn = ParseDec(returnField(q, "CanReturnqt")).value_or(0);
        LineData d{returnField(q, "ts"),        returnField(q, "adviceId"),
                   returnField(q, "adviceDetailId"), returnField(q, "type"),
                   returnField(q, "itemid"),    returnField(q, "uprice"),
                   returnField(q, "unit"),      returnField(q, "packingratio"),
                   returnField(q, "feeclassid"), returnField(q, "discount"),
                   returnField(q, "dwhid"),     returnField(q, "AdviceType"),
                   returnField(q, "cprice")};
        // The item key is built only when requests address lines by item rather than by id.
        if (in.byItemKey)
            l.itemKey = ReturnLineKey(d.itemid, d.type, d.feeclassid, d.unit, d.packingratio,
                                      d.uprice, d.discount);
        lines.append(l);
        m_data.append(d);
    }
    TReturnableIndex index(std::move(lines), in.byItemKey);
    *errors = index.Match(in.requests);
    m_lines = index.lines();
    return errors->isEmpty();
}

// Depends on the m_lines and m_data filled by Prepare and pairs them by index. All writes go into
// one transaction, and the final correction procedure runs after the commit.
bool TFeeReturnSave::Save(const FeeReturnInput &in)
{
    TqelParam *session = GetQelParam();
    TAppPara *para = GetAppPara();
    const auto stay = RowId(in.inid);
    if (!stay || !session || !para)
        return false;
    // The return batch key names this return in the audit call, the correction procedure and the
    // log.
    m_advExeId = QString::number(para->GetKeyID());
    m_code = session->genListCode(QString::number(ids::kFeeReturnRule), false);
    if (m_code.isEmpty())
        return false;
    const QString now = session->getSrcDateTime(false, false);
    const QString opter = QString::number(RowId(session->m_opterID).value_or(0));
    TStringList sqls;
    // The stay guard leads the list, so it is checked before any line is touched.
    sqls.Add(StayGuardStatement(in.inid, -1));
    ExactDec sum = 0;
    TReturnInsertBuilder returns;
    // What every return line of this save shares, written once.
    ReturnLineValues v;
    v.code = m_code;
    v.advexeid = m_advExeId;
    v.inid = QString::number(*stay);
    v.patientid = idOrNull(in.patientId);
    v.opttime = now;
    v.opterid = opter;
    v.reasonCode = in.reasonCode;
    v.reasonText = in.reasonText;
    for (int i = 0; i < m_lines.size(); ++i) {
        const ReturnableLine &l = m_lines.at(i);
        // Lines with less than 0.001 taken are left out entirely.
        if (l.taken < kDecOne / 1000)
            continue;
        const LineData &d = m_data.at(i);
        const auto lineId = RowId(l.id);
        bool typeOk = false;
        d.type.toInt(&typeOk);
        if (!lineId || !typeOk) {
            m_form->ShowHintMessage(QStringLiteral("检测到数据类型保存异常，请联系管理员"), true);
            return false;
        }
        const ExactDec uprice = ParseDec(d.uprice).value_or(0);
        // The total is the sum of taken times unit price, rounded to two places only at the end,
        // for example 3 × 1.255 = 3.765 becomes 3.77.
        sum += MulDec(l.taken, uprice);
        // The line must still be as matched: a touch guarded by its row version.
        sqls.Add(QStringLiteral("update t_ihp_advice_exe set returnqt = returnqt where id = ") +
                 QString::number(*lineId) + QStringLiteral(" and dbo.f_varbin2hexstr(ts) = ") +
                 quotedText(d.ts));
        sqls.Add(RowsGuardStatement(1, ConcurrentReturnText()));
        v.taken = l.taken;
        v.uprice = uprice;
        v.discount = d.discount;
        // Each return line gets its own new key, and ownerid links it to the charge line it
        // returns.
        v.id = para->GetKeyID();
        v.adviceid = idOrNull(d.adviceid);
        v.advicedetailid = idOrNull(d.advicedetailid);
        v.adviceType = idOrNull(d.adviceType);
        v.dwhid = idOrNull(d.dwhid);
        v.unit = d.unit;
        v.packingratio = decOr0(d.packingratio, 4);
        v.cprice = decOr0(d.cprice, 4);
        v.feeclassid = idOrNull(d.feeclassid);
        v.itemid = idOrNull(d.itemid);
        v.seqno = l.seqno;
        v.ownerid = QString::number(*lineId);
        v.type = d.type;
        returns.Add(v);
    }
    // An empty result is refused before any statement runs.
    if (returns.count() == 0) {
        m_form->ShowHintMessage(QStringLiteral("请添加退费记录、退费数量必须大于零"), true);
        return false;
    }
    m_sumText = DecText(RoundDec(sum, 2), 2);
    // After every line's guard: the return lines, many to an insert.
    for (const QString &insert : returns.Take())
        sqls.Add(insert);
    sqls.Add(QStringLiteral("exec P_Ihp_Audit_InRecipe_Return ") + m_advExeId +
             QStringLiteral(",0,") + opter + QLatin1Char(',') +
             QString::number(para->GetKeyID()));
    // The stay state is rechecked just before committing, after the statements are built.
    if (!m_form->CheckInHospitalState(in.inid, -1))
        return false;
    m_form->SetLogByDB(QStringLiteral("退费 住院号：") + in.stayNo, m_advExeId, &sqls);
    if (OnBeforeCommit)
        OnBeforeCommit();
    if (!m_form->TransSQL(sqls))
        return false;
    // The data is already committed at this point, so a failed correction only warns and logs, and
    // Save still reports success.
    if (!m_form->exeCommProc(QStringLiteral("exec P_Ihp_ChkAdvexeRturn ") + m_advExeId, true)) {
        m_form->ShowHintMessage(QStringLiteral("数据已保存，校正出现异常，请联系管理员"), true);
        m_form->SetLogByDB(QStringLiteral("退费异常！"), m_advExeId);
    }
    return true;
}

} // namespace qel::inpatient
