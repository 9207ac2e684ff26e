/*
 * Runs the dialog that cancels a stay's latest valid settlement and, for option 2, its discharge
 * as well. initFm finds the last valid balance through getLastTime, fills the patient panel and,
 * for option 2, loads the payment grid with every row that has a payflag already checked.
 * act_SaveExecute holds the stay's data lock while saveLocked runs. saveLocked first calls
 * CancelInsuranceSettlement, then reads the insurance state again, collects the reversing payments
 * and queues the guarded updates in m_sqlList. After the confirmation and a fresh discharge check,
 * it numbers the payment rows and sends the whole list through one TransSQL. m_sInid and
 * m_sBalanceID are set by initFm and read by the save, which refuses to run when either is empty.
 */
#include "modules/inpatient/registration/cancel_out.h"

#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/display_grid.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "core/transport/tcp_client.h"
#include "framework/connector.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/stay_dialogs.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/sysutils.h"

#include <QLabel>
#include <QShowEvent>

namespace ids = qel::inpatient::ids;

using namespace qel::inpatient;

namespace
{
// Releases the stay's data lock on every way out of the save.
class TCancelDataLock
{
public:
    // Nothing is held until Take succeeds, so an object that never locked releases nothing.
    explicit TCancelDataLock(const QString &key) : m_key(key) {}
    ~TCancelDataLock()
    {
        // Only a lock this object actually obtained is released, so a refused LockData never
        // unlocks someone else's hold on the same key.
        if (m_held)
            if (TAppPara *para = GetAppPara())
                para->unLockData(m_key);
    }
    // Answers false when there is no application parameter object or when LockData refuses the
    // key; text is handed to LockData with the key.
    bool Take(const QString &text)
    {
        TAppPara *para = GetAppPara();
        m_held = para && para->LockData(m_key, text);
        return m_held;
    }

private:
    QString m_key;
    bool m_held = false;
};

// The operator id comes back as plain digits, or as the bare SQL word null when RowId refuses it.
// It is spliced unquoted into the balance update and quoted into payment rows.
QString cancelOpter()
{
    const std::optional<qint64> id = RowId(GetQelParam()->m_opterID);
    return id ? QString::number(*id) : QStringLiteral("null");
}

// Money read from a row as the stored text; false when it is no amount.
bool cancelAmount(const QString &text, Currency &out)
{
    // The text is trimmed first, so padded database text still parses; an empty or non-numeric
    // field gives false and the caller skips that row.
    return Currency::tryParse(text.trimmed(), out);
}

// The magnitude is found by comparing with a default-constructed Currency and negating when below
// it; both threshold checks in the save rely on this.
Currency cancelAbs(const Currency &c)
{
    return c < Currency() ? -c : c;
}
} // namespace

// Builds the editors on pnlClient at fixed positions and binds three string fields by name for
// DialogValue. act_Save gets its handler before FormCreate runs last.
TfCancelOutHospital::TfCancelOutHospital(QWidget *parent) : TfStayDialog(parent, kFormTag)
{
    setObjectName(QStringLiteral("fCancelOutHospital"));
    setWindowTitle(QStringLiteral("结算撤消"));
    dG = NewPatientPanel(pnlClient);
    edtlasttime = new TkivLabeledEdit(pnlClient);
    edtlasttime->setObjectName(QStringLiteral("edtlasttime"));
    edtlasttime->setLabelPosition(lpLeft);
    edtlasttime->setQelCaption(QStringLiteral("结算时间："));
    edtlasttime->setGeometry(80, 114, 180, 22);
    edtlasttime->setReadOnly(true);
    edtlasttime->Loaded();
    redtMemo = StayEditor<TkivMemo>(pnlClient, "redtMemo", QStringLiteral("撤消原因："),
                                    QRect(80, 146, 470, 60));
    redtMemo->setQelMaxLength(50);
    pnlSG = new QWidget(pnlClient);
    pnlSG->setObjectName(QStringLiteral("pnlSG"));
    pnlSG->setGeometry(8, 214, 570, 150);
    SG = new TkivInputGrid(pnlSG);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setGeometry(0, 0, 570, 130);
    lblHint = new QLabel(QStringLiteral("勾选出院缴款可以撤销该笔出院付款"), pnlSG);
    lblHint->setGeometry(0, 132, 570, 18);
    lblHint->setVisible(false);
    // The bound names let DialogValue answer these fields by their text names; m_iopt is an int
    // and is answered separately.
    m_fields.Bind(QStringLiteral("m_sBalanceID"), &m_sBalanceID, false);
    m_fields.Bind(QStringLiteral("m_sBedID"), &m_sBedID, false);
    m_fields.Bind(QStringLiteral("m_cardno"), &m_cardno, false);
    // The wrapper drops the bool that act_SaveExecute returns.
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    FormCreate();
}

QString TfCancelOutHospital::DialogValue(const QString &field) const
{
    // Only "m_iopt" is answered here, as its number; every other name goes to the bound field
    // table.
    return field == u"m_iopt" ? QString::number(m_iopt) : m_fields.Value(field);
}

// One aggregate query takes the latest balancetime (style 120, 19 characters) and the highest id
// among the stay's balances still in state 0. The two maxima are computed independently. An
// aggregate over no rows still returns one row with nulls, which arrives here as empty text and
// gives false.
bool TfCancelOutHospital::getLastTime()
{
    TAppPara *para = GetAppPara();
    TkivTCPClient *client = para ? para->ATCPClient.data() : nullptr;
    // Without a TCP client or its OpenSQL callback the lookup fails quietly and initFm shows the
    // not-found hint.
    if (!client || !client->OpenSQL)
        return false;
    TADOQuery q;
    if (!client->OpenSQL(QStringLiteral("select CONVERT(varchar(19), max(balancetime),120) "
                                        "lasttime, max(id) id from T_Ihp_Balance  where state = "
                                        "0 and inid=") +
                             m_sInid,
                         &q, GetFromCaption(), false) ||
        !q.Active() || q.IsEmpty())
        return false;
    const QString last = q.FieldByName(QStringLiteral("lasttime"))->AsString().trimmed();
    const std::optional<qint64> id = RowId(q.FieldByName(QStringLiteral("id"))->AsString());
    if (last.isEmpty() || !id)
        return false;
    // The id is stored as normalised digits because the save splices m_sBalanceID unquoted into
    // its update.
    m_sBalanceID = QString::number(*id);
    edtlasttime->setText(last);
    return true;
}

bool TfCancelOutHospital::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    // Any option other than 2 is treated as 1, the settlement-only cancel.
    m_iopt = iOpt == 2 ? 2 : 1;
    const std::optional<qint64> inid = RowId(sValue);
    // A stay id that RowId refuses leaves m_sInid empty, and act_SaveExecute then refuses to run.
    m_sInid = inid ? QString::number(*inid) : QString();
    if (m_iopt == 1) {
        SetFormCaption(QStringLiteral("撤消结算"));
        pnlSG->setVisible(false);
    } else {
        SetFormCaption(QStringLiteral("撤消出院"));
        pnlSG->setVisible(true);
        redtMemo->resize(190, redtMemo->height());
    }
    lblHint->setVisible(false);
    // Short-circuit: getLastTime is not run for a refused stay id, and both cases show the same
    // not-found hint.
    if (!inid || !getLastTime()) {
        ShowHintMessage(QStringLiteral("没找到可撤消的结算单"), false, 1500);
        return false;
    }
    TDM *dm = GetDM();
    // The panel is opened with the stay and the chosen balance id; bedid and cardno are then read
    // from the data module that this call filled.
    if (!OpenPatientPanel(
            this, dG, QStringLiteral("chkOutCanCelHp"), QStringLiteral("dg"),
            {{QStringLiteral("inid"), m_sInid}, {QStringLiteral("balanceid"), m_sBalanceID}}, 2,
            QString(), false))
        return false;
    m_sBedID = dm->getFieldByName(QStringLiteral("bedid")).trimmed();
    m_cardno = dm->getFieldByName(QStringLiteral("cardno")).trimmed();
    if (m_iopt == 2) {
        SG->setQelSumVisible(true);
        if (!SG->OpenDict(GetDataDictSQL(QStringLiteral("T_Ihp_OutPay"), true)) ||
            !SG->OpenData(qel::sql::TemplateSql(QStringLiteral("OutPayFlag"), QStringLiteral("fm"),
                                                {{QStringLiteral("inid"), m_sInid}})
                              .value_or(QString()),
                          true))
            return false;
        // Rows 1 through GetUseRowCount are visited, and every row with a non-empty payflag starts
        // checked. With no insurance record, only checked rows are reversed by the save.
        for (int r = 1; r <= SG->GetUseRowCount(); ++r)
            if (!SG->GetValue(QStringLiteral("payflag"), QString(), r).trimmed().isEmpty())
                SG->SetValue(QStringLiteral("sel"), QStringLiteral("1"), r);
    }
    // m_isOK is set only on this fully successful path; each earlier return leaves it unchanged.
    m_isOK = true;
    return true;
}

void TfCancelOutHospital::showEvent(QShowEvent *e)
{
    TfIhpBase::showEvent(e);
    // Only a show issued by the program moves the focus to the reason memo; a spontaneous show
    // from the window system does not.
    if (!e->spontaneous())
        SetControlFocus(redtMemo);
}

// True means the local cancel may continue. With no live insurance record, the state reads as -1
// and the answer is true. Otherwise the user must agree. States other than 2 and 3 need no insurer
// call and answer true. For state 2 or 3, the connector for the patient type must load and open,
// login call 1000 must return more than 0, and cancel call 2508 (rrid, flag 1) must return 0 or
// more.
bool TfCancelOutHospital::CancelInsuranceSettlement()
{
    if (m_sInid.isEmpty())
        return false;
    TDM *dm = GetDM();
    if (!OpenSQL(QStringLiteral("select yb.state, inh.patienttype from t_ihp_inhospital inh left "
                                "join (select state,rrid from t_yb_result where flag = 1 and "
                                "state != 9) yb on inh.id = yb.rrid where inh.id = ") +
                     m_sInid,
                 dm->qry1))
        return false;
    // The left join gives an empty state when no live record exists, and StrToIntDef turns that
    // into -1.
    const int state = StrToIntDef(dm->getFieldByName(QStringLiteral("state")).trimmed(), -1);
    const QString patientType = dm->getFieldByName(QStringLiteral("patienttype")).trimmed();
    if (state == -1)
        return true;
    TAppPara *para = GetAppPara();
    // A missing application parameter object counts the same as answering no.
    if (!para || para->qelMessageBox(QStringLiteral("该患者是接口类型，是否撤销接口"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    if (state != 2 && state != 3) {
        ShowHintMessage(QStringLiteral("处方还没有结算，不需要撤销"), false, 1500);
        return true;
    }
    TConnectorList *list = TConnectorList::GetInstance();
    QString name;
    const QString id = list ? list->GetPayTypeID(patientType, name) : QString();
    if (id.isEmpty())
        return false;
    int result = 0;
    TConnector *conn = list->GetConnector(id, result);
    // Result 1 or a null connector fails silently before result 2 is tested; only result 2 shows
    // the not-configured hint.
    if (result == 1 || !conn)
        return false;
    if (result == 2) {
        ShowHintMessage(name + QStringLiteral("接口未配置！"), true, 1500);
        return false;
    }
    if (!conn->OpenDll(StrToIntDef(conn->GetValue(QStringLiteral("类型")), 0))) {
        ShowHintMessage(QStringLiteral("接口打开失败！"), false, 1500);
        return false;
    }
    TqelParam *session = GetQelParam();
    // Parameters are cleared before each call so the login values are not passed again with the
    // cancel call.
    conn->clearParam();
    conn->AddParam(QStringLiteral("loginid"), session->m_opterID);
    conn->AddParam(QStringLiteral("logincode"), session->m_opterCode);
    conn->AddParam(QStringLiteral("loginname"), session->m_opterName);
    if (conn->Connectors(1000, QString()) <= 0)
        return false;
    conn->clearParam();
    conn->AddParam(QStringLiteral("rrid"), m_sInid);
    conn->AddParam(QStringLiteral("flag"), QStringLiteral("1"));
    if (conn->Connectors(2508, QString()) < 0)
        return false;
    ShowHintMessage(name + QStringLiteral("结算撤销成功"), false, 1500);
    return true;
}

// True only when the stay row exists and its state text is exactly "4". The save calls this after
// the confirmation box, so a change made while the box was open stops it.
bool TfCancelOutHospital::IsStillDischarged()
{
    TDM *dm = GetDM();
    return OpenSQL(QStringLiteral("select state from T_Ihp_Inhospital where id = ") + m_sInid,
                   dm->qry1) &&
           !dm->qry1->IsEmpty() && dm->getFieldByName(QStringLiteral("state")).trimmed() == u"4";
}

bool TfCancelOutHospital::act_SaveExecute()
{
    // When the event lock reports it was skipped, the save does nothing and answers false.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped() || m_sInid.isEmpty() || m_sBalanceID.isEmpty())
        return false;
    // The data lock lives until the function returns, so it is released on every path, after
    // m_sqlList has been cleared.
    TCancelDataLock dataLock(m_sInid);
    if (!dataLock.Take(GetQelParam()->m_opterName + QStringLiteral(" 正在撤销出院中")))
        return false;
    const bool saved = saveLocked();
    // The statement list is emptied whether or not the save worked, so no statements carry over
    // into a later attempt.
    m_sqlList->Clear();
    return saved;
}

bool TfCancelOutHospital::saveLocked()
{
    // A declined or failed insurer cancel stops the save before anything is queued.
    if (!CancelInsuranceSettlement())
        return false;
    TDM *dm = GetDM();
    if (!OpenSQL(QStringLiteral("select yb.state, inh.patienttype, inh.patientid, pat.cardno,"
                                "pat.signedunitid,-isnull(inh.inamt,0)inamt from "
                                "t_ihp_inhospital inh left join T_Cli_Patient pat on pat.id = "
                                "inh.patientid left join (select state,rrid from t_yb_result "
                                "where flag = 1 and state != 9) yb on inh.id = yb.rrid where "
                                "inh.id = ") +
                     m_sInid,
                 dm->qry1))
        return false;
    // The state is read again after the insurer call, so a record still at 2 or 3 stops the save
    // with the hint below.
    const int ybState = StrToIntDef(dm->getFieldByName(QStringLiteral("state")).trimmed(), -1);
    const std::optional<qint64> patient = RowId(dm->getFieldByName(QStringLiteral("patientid")));
    // Refused patient or unit ids become the bare word null. patientId is quoted when spliced;
    // unitId goes in unquoted.
    const QString patientId = patient ? QString::number(*patient) : QStringLiteral("null");
    const std::optional<qint64> unit = RowId(dm->getFieldByName(QStringLiteral("signedunitid")));
    const QString unitId = unit ? QString::number(*unit) : QStringLiteral("null");
    if (ybState == 2 || ybState == 3) {
        ShowHintMessage(QStringLiteral("处方已经结算，请先撤销结算"), false, 1500);
        return false;
    }
    // States 4 and above stop the save without a message.
    if (ybState >= 4)
        return false;
    const QString opter = cancelOpter();
    TqelParam *session = GetQelParam();
    TAppPara *para = GetAppPara();
    // A payment row of the reversal. Its number is taken from rule ids::kSettleMenu only once the
    // cancel is confirmed and about to be written: a declined or refused cancel takes none.
    struct TReversal {
        QString sql; // a ready statement, or empty for a payment row
        QString type, payflag, amount, cardno;
    };
    // Payment rows are collected before the confirmation and only turned into statements after it,
    // in the order they were appended.
    QList<TReversal> payments;
    // Each row gets its code from genListCode at write time and a new key from GetKeyID. An empty
    // code makes the lambda answer false. sflag is '1' and checkoutid '0', and the amount is
    // spliced unquoted.
    auto paymentInsert = [&](const TReversal &p, QString &out) {
        const QString code = session->genListCode(QString::number(ids::kSettleMenu), false);
        if (code.isEmpty())
            return false;
        const QString &type = p.type, &payflag = p.payflag, &amount = p.amount, &cardno = p.cardno;
        out = QStringLiteral("insert into t_cli_patient_payment(id, patientid, sflag, cardno, "
                             "inid, code, type, payflag, signedunitid, amount, checkoutid, "
                             "opterid, optdate) values (") +
              QString::number(para->GetKeyID()) + QLatin1Char(',') + SqlQuoted(patientId) +
              QStringLiteral(",'1',") + SqlQuoted(cardno) + QLatin1Char(',') + m_sInid +
              QLatin1Char(',') + SqlQuoted(code) + QLatin1Char(',') + SqlQuoted(type) +
              QLatin1Char(',') + SqlQuoted(payflag) + QLatin1Char(',') + unitId + QLatin1Char(',') +
              amount + QStringLiteral(",'0',") + SqlQuoted(opter) + QStringLiteral(",'") +
              session->getSrcDateTime(false, true) + QStringLiteral("')");
        return true;
    };
    // The writes that must happen once go behind the guards of the settlement and the stay.
    if (!OpenSQL(QStringLiteral("select -sum( isnull(pay.amount1, 0)) amt,pay.payflag from "
                                "t_cli_patient_payment pay where pay.type = 4 and pay.sflag = 1 "
                                "and pay.inid= ") +
                     m_sInid + QStringLiteral(" group by pay.payflag"),
                 dm->qry1))
        return false;
    // The query sums the negated amount1 of the stay's type 4, sflag 1 payments per payflag. Each
    // group whose magnitude exceeds Currency::fromRaw(10) becomes a type "4" reversal row that
    // keeps the negated sign. For example, 500 paid under one payflag gives amt -500 and one row
    // with amount -500.
    TADOQuery *q = dm->qry1;
    QList<QPair<QString, Currency>> prepaid;
    for (q->First(); !q->Eof(); q->Next()) {
        Currency amt;
        if (cancelAmount(dm->getFieldByName(QStringLiteral("amt")), amt) &&
            cancelAbs(amt) > Currency::fromRaw(10))
            prepaid.append({dm->getFieldByName(QStringLiteral("payflag")).trimmed(), amt});
    }
    for (const auto &p : prepaid)
        payments.append({QString(), QStringLiteral("4"), p.first, p.second.toString(), QString()});
    // One timestamp is used as the cancel date of the balance update.
    const QString when = session->getSrcDateTime(false, true);
    m_sqlList->Clear();
    // The settling-operator rule of the list holds for a direct call too.
    if (m_iopt == 2)
        m_sqlList->Add(QStringLiteral("exec p_Ihp_CancelOutGuard ") + m_sInid +
                       QLatin1Char(',') + QString::number(opter.toLongLong()));
    // The same text serves as the message of both row guards and as the hint when the discharge
    // check fails.
    const QString changed = QStringLiteral("数据有变动请刷新后再试");
    // The state = 0 condition makes a balance already cancelled match no rows, so the guard that
    // follows fails the transaction. The type is set to '1' for option 2 and '0' for option 1.
    m_sqlList->Add(QStringLiteral("update T_Ihp_Balance set state='1', type='") +
                   (m_iopt == 2 ? u'1' : u'0') + QStringLiteral("', cancelid=") + opter +
                   QStringLiteral(", canceldate='") + when + QStringLiteral("', cancelreason=") +
                   SqlQuoted(redtMemo->Text()) + QStringLiteral(" where id=") + m_sBalanceID +
                   QStringLiteral(" and state = 0"));
    // The guard goes directly after the statement whose affected-row count it checks.
    m_sqlList->Add(RowsGuardStatement(1, changed));
    // The confirmation text grows by " pay:amount " for each grid row that is reversed.
    QString confirm = QStringLiteral("是否确认撤销出院缴款：");
    int reversed = 0;
    if (m_iopt == 2) {
        // The stay returns to state 2, with outdate and calculateamt cleared, only while it is
        // still in state 4; the guard below checks for one affected row.
        m_sqlList->Add(QStringLiteral("update T_Ihp_Inhospital set outdate = null,calculateamt = "
                                      "0,state = 2 where id = ") +
                       m_sInid + QStringLiteral(" and state = 4"));
        m_sqlList->Add(RowsGuardStatement(1, changed));
        // The flow parameter is read with a default of 0, so card refunds happen only when it is
        // explicitly 1.
        const bool cardReturns =
            session->GetFlowParam(qel::params::kFlowUndoOutRefundsCard, 0) == 1;
        for (int r = 1; r <= SG->GetUseRowCount(); ++r) {
            // With no insurance record, only checked rows are reversed. With one, every row is
            // considered, whatever its box says.
            if (ybState == -1 && SG->GetValue(QStringLiteral("sel"), QString(), r) != u"1")
                continue;
            const QString payflag = SG->GetValue(QStringLiteral("payflag"), QString(), r).trimmed();
            const QString amountText =
                SG->GetValue(QStringLiteral("amount"), QString(), r).trimmed();
            const QString pay = SG->GetValue(QStringLiteral("pay"), QString(), r).trimmed();
            Currency amount;
            // Rows whose amount does not parse, or whose magnitude is below Currency::fromRaw(10),
            // are skipped, including any card refund.
            if (!cancelAmount(amountText, amount) || cancelAbs(amount) < Currency::fromRaw(10))
                continue;
            // A card refund needs payflag "9" and the flow parameter set to 1.
            const bool card = payflag == u"9" && cardReturns;
            // The card balance grows by the magnitude of the amount, and only when a patient id
            // exists. This statement goes in ahead of the row's payment insert.
            if (card && patient)
                payments.append({QStringLiteral("update t_cli_patient set disamt = disamt + ") +
                                     cancelAbs(amount).toString() + QStringLiteral(" where id = ") +
                                     patientId,
                                 {},
                                 {},
                                 {},
                                 {}});
            // Rows without a payflag give no payment row and add nothing to the confirmation; a
            // card row always has a payflag.
            if (payflag.isEmpty())
                continue;
            confirm += QLatin1Char(' ') + pay + QLatin1Char(':') + amountText + QLatin1Char(' ');
            ++reversed;
            // The type "3" row keeps the grid amount with its sign and carries the stay's card
            // number only for a card refund.
            payments.append({QString(), QStringLiteral("3"), payflag, amount.toString(),
                             card ? m_cardno : QString()});
        }
    }
    // The box appears only when some grid row was reversed or an insurance record exists;
    // otherwise the save goes on without asking. A missing parameter object counts as no.
    if ((reversed > 0 || ybState != -1) &&
        (!para || para->qelMessageBox(confirm, MB_YESNO | MB_ICONQUESTION) != IDYES))
        return false;
    if (m_iopt == 2 && !IsStillDischarged()) {
        ShowHintMessage(changed, false, 1500);
        return false;
    }
    // Prepaid rows come first, then each grid row's card update and payment insert. A code failure
    // returns before TransSQL, so none of the queued statements are sent.
    for (const TReversal &p : payments) {
        QString sql = p.sql;
        if (sql.isEmpty() && !paymentInsert(p, sql)) {
            ShowHintMessage(QStringLiteral("单据号生成失败，请联系管理员"), true, 1500);
            return false;
        }
        m_sqlList->Add(sql);
    }
    // p_Ihp_setAccount for the stay is the last statement of the transaction.
    m_sqlList->Add(QStringLiteral("exec p_Ihp_setAccount ") + m_sInid);
    if (!TransSQL(*m_sqlList))
        return false;
    ShowHintMessage(QStringLiteral("撤消成功"), false, 1500);
    SetLogByDB(windowTitle() + QLatin1Char(' ') + PanelPatientName(dG) + QStringLiteral(" 成功"),
               m_sInid);
    // Modal result 1 closes the dialog as a success.
    setModalResult(1);
    return true;
}
