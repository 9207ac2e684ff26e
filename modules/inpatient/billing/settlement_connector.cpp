/*
 * Finds, opens and drives the insurance and tax-invoice connectors for one stay, and interprets
 * their results. OpenYbConnector resolves a patient type to a connector. StartConnector opens it
 * and logs in, and StayOperation then runs one numbered operation. OperationSucceeded and
 * OperationSuccessText turn the result into a verdict and a hint. ReadInsuranceState and
 * InsuranceStateRefusal decide whether an insurance action may run. TaxInvoiceOperation chains
 * lookup, confirmation, start and operation for connector "9000".
 */
#include "modules/inpatient/billing/settlement_connector.h"

#include "core/session/app_para.h"
#include "core/text/qel_resolve.h"
#include "core/text/text_utils.h"
#include "framework/connector.h"
#include "framework/qel_form.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/yb_connectors.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/message_box.h"

namespace qel::inpatient
{

YbConnector OpenYbConnector(const QString &patientType)
{
    YbConnector c;
    TConnectorList *list = TConnectorList::GetInstance();
    // A blank patient type or a missing list leaves result at -1, the same as a type with no
    // connector.
    if (!list || patientType.trimmed().isEmpty())
        return c;
    c.id = list->GetPayTypeID(patientType.trimmed(), c.name);
    if (c.id.isEmpty())
        return c;
    // result is preset to 1 so a lookup that never writes it still counts as a missing row.
    c.result = 1;
    c.conn = list->GetConnector(c.id, c.result);
    // Afterwards conn is non-null only when result is 0: an error drops any pointer, and a null
    // connector with result 0 becomes 1.
    if (c.result != 0)
        c.conn = nullptr;
    else if (!c.conn)
        c.result = 1;
    return c;
}

bool StartConnector(TConnector *conn, int defaultType, bool *opened)
{
    const bool open =
        conn && conn->OpenDll(StrToIntDef(conn->GetValue(QStringLiteral("类型")), defaultType));
    // opened is reported even when the login then fails, so callers can tell a connector that
    // would not open from a failed login.
    if (opened)
        *opened = open;
    return open && LoginInsuranceConnector(conn);
}

bool StartConnectorOrSay(TQelForm *form, TConnector *conn)
{
    bool opened = false;
    if (StartConnector(conn, 0, &opened))
        return true;
    if (!opened)
        form->ShowHintMessage(QStringLiteral("接口打开失败！"));
    return false;
}

int StayOperation(TConnector *conn, int operation, const QString &inid)
{
    // -2 is below 0, so a missing connector fails every operation under OperationSucceeded.
    if (!conn)
        return -2;
    const bool tax = operation == kTaxIssue || operation == kTaxVoid;
    // Clearing first keeps parameters of the previous call on the same connector out of this one.
    conn->clearParam();
    conn->AddParam(tax ? QStringLiteral("rtid") : QStringLiteral("rrid"), inid);
    conn->AddParam(QStringLiteral("flag"), QStringLiteral("1"));
    return conn->Connectors(operation, QString());
}

bool OperationSucceeded(int operation, int result)
{
    // For example, a result of 0 counts as success for 2503 but as failure for 4010.
    if (operation == kYbCaseRecord || operation == kTaxIssue || operation == kTaxVoid)
        return result > 0;
    return result >= 0;
}

QString OperationSuccessText(int operation, const QString &name)
{
    switch (operation) {
    case kYbRegister:
        return name + QStringLiteral("住院登记成功");
    case kYbUpload:
        return name + QStringLiteral("处方上传成功");
    case kYbConfirm:
        return name + QStringLiteral("住院确认结帐成功");
    case kYbCancelUpload:
        return name + QStringLiteral("处方撤销成功");
    case kYbCancelSettle:
        return name + QStringLiteral("结算撤销成功");
    case kYbCaseRecord:
        return QStringLiteral("病案首页操作成功");
    case kYbMidSettle:
        return QStringLiteral("中途结算操作成功");
    case kYbMidCancel:
        // The tax issue operation 4010 falls to the default, so a successful issue shows no hint.
        return QStringLiteral("中途撤销结算操作成功");
    case kTaxVoid:
        return QStringLiteral("作废税务发票成功");
    default:
        return QString();
    }
}

InsuranceAmounts ReadInsuranceAmounts(const QString &resultText)
{
    TQelResolve record;
    record.init(resultText, true);
    // Only the first record of the result text is read.
    record.next();
    auto money = [&record](const char *key) {
        Currency c;
        // A missing or unparseable amount counts as zero instead of failing the whole read.
        if (!Currency::tryParse(record.getValue(QString::fromLatin1(key)).trimmed(), c))
            c = Currency();
        return c;
    };
    return {money("tcjjzfje"), money("xjzfje"), money("yyzfje")};
}

bool InsuranceTotalMatches(Currency feesLessDiscount, const InsuranceAmounts &amounts)
{
    const Currency diff = feesLessDiscount - amounts.total();
    const Currency limit = Currency::fromRaw(300); // 0.03
    // Both bounds are inclusive: fees 1000.00 against a total of 999.97 differ by 0.03 and match,
    // while 999.96 does not.
    return diff <= limit && diff >= -limit;
}

bool ReadInsuranceState(TQelForm *form, const QString &inid, int &state)
{
    state = -1;
    // An inid that is not a row id fails before any query is run.
    const auto id = RowId(inid);
    if (!form || !id)
        return false;
    TADOQuery q;
    if (!form->OpenSQL(QStringLiteral("select state from t_yb_result where flag = 1 and state <> 9 "
                                      "and rrid = ") +
                           QString::number(*id),
                       &q))
        return false;
    if (!q.IsEmpty())
        state = StrToIntDef(q.FieldByName(QStringLiteral("state"))->AsString().trimmed(), -1);
    return true;
}

InsuranceRefusal InsuranceStateRefusal(InsuranceAction action, int state, int step)
{
    auto refuse = [](const char *text) { return InsuranceRefusal{true, QString::fromUtf8(text)}; };
    switch (action) {
    case InsuranceAction::Upload:
    case InsuranceAction::CancelUpload:
        if (state == -1)
            return refuse("该病人不是医保病人");
        if (state == 2 || state == 3)
            return refuse(action == InsuranceAction::Upload ? "处方已经结算"
                                                            : "处方已经结算，请先撤销结算");
        // States 4 and above are refused silently; 0, 1 and other values below -1 are allowed.
        if (state >= 4)
            return {true, QString()};
        return {};
    case InsuranceAction::InterfaceSettle:
        if (state == 3)
            return refuse("病人医保处方已经结算");
        // State 2 blocks the interface settle only at step 2; at other steps it passes.
        if (step == 2 && state == 2)
            return refuse("处方已经结算");
        return {};
    case InsuranceAction::CancelSettle:
        if (state != 2 && state != 3)
            return refuse("处方还没有结算，不需要撤销");
        return {};
    case InsuranceAction::MidSettle:
        return state == 1 ? InsuranceRefusal{} : refuse("无法中途结算");
    case InsuranceAction::MidCancel:
        return state == 1 ? InsuranceRefusal{} : refuse("无法中途撤销结算");
    }
    return {};
}

bool TaxInvoiceOperation(TQelForm *form, int operation, const QString &inid, bool fromList)
{
    TConnectorList *list = TConnectorList::GetInstance();
    if (!form || !list || !RowId(inid))
        return false;
    int result = 1;
    TConnector *conn = list->GetConnector(QString::fromLatin1(kTaxConnectorID), result);
    if (result != 0 || !conn) {
        // Without fromList a missing or unloaded connector fails silently; result 2 means the
        // connector is not loaded on this machine, and other failures mean it is not configured.
        if (fromList)
            form->ShowHintMessage(result == 2 ? QStringLiteral("本机没有加载博思接口，无法操作")
                                              : QStringLiteral("没有配置博思接口，无法操作"),
                                  true);
        return false;
    }
    TAppPara *para = GetAppPara();
    // The cashier is asked only after the connector is found, and any answer but Yes ends the
    // operation.
    if (!para || para->qelMessageBox(QStringLiteral("  检测到税务发票接口是否调用?  "),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    if (!StartConnector(conn, 30))
        return false;
    if (!OperationSucceeded(operation, StayOperation(conn, operation, inid)))
        return false;
    const QString text = OperationSuccessText(operation, QString());
    if (!text.isEmpty())
        form->ShowHintMessage(text);
    return true;
}

} // namespace qel::inpatient
