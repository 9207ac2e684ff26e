/*
 * Dispenses the inpatient advice ids it is given from one drug warehouse and closes with the keys
 * of the dispensing runs. initFm checks the ids, advice type and warehouse, shows the warehouse
 * and operator in the status bar, and fills the grid from template "DispensingDrug_SG". Save
 * either sends the whole id list in one stored-procedure call or, for pre-dispensed advices, one
 * call per id with a 300 ms StepTimer pause between them. The flow parameter kFlowDispensedList
 * picks P_Ihp_OutStock_tlcode or P_Ihp_OutStock, and finish records the collected keys, logs and
 * closes with result 1.
 */
#include "modules/inpatient/billing/dispensary/dispensing_room.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/billing/hospital_view_base.h"
#include "modules/inpatient/orders/order_records.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/stay_dialogs.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/timer.h"

#include <QGroupBox>
#include <QVBoxLayout>

using namespace qel::inpatient;

namespace
{
// Gives the app parameter's key id as text, or an empty string when there is no app parameter.
QString dispensingKey()
{
    TAppPara *para = GetAppPara();
    return para ? QString::number(para->GetKeyID()) : QString();
}
} // namespace

// The status bar's wide panel 0 later carries the warehouse and operator text. StepTimer's 300 ms
// interval is the pause before each runStep, and Reload is given an empty handler. FormCreate runs
// last, after the actions are wired.
TfMedicineDispensingRoom::TfMedicineDispensingRoom(QWidget *parent) : TfIhpBase(parent)
{
    setObjectName(QStringLiteral("fMedicineDispensingRoom"));
    setWindowTitle(QStringLiteral("配药管理[配药]"));
    resize(860, 520);
    auto *layout = new QVBoxLayout(pnlClient);
    SG = AddQtDetailGroup(pnlClient, layout, QStringLiteral("配药明细："));
    SB->setVisible(true);
    SB->setPanelWidth(0, 400);
    SB->setPanelWidth(1, 50);
    StepTimer = new TTimer(this);
    StepTimer->setInterval(300);
    StepTimer->OnTimer = [this] { runStep(); };
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    ac_Reload->OnExecute = [](QObject *) {};
    FormCreate();
}

// Returns false, leaving m_isOK false, on blank ids, a blank advice type (with a hint), ids
// rejected by CheckedIdList, a dictionary that fails to open, a blank or unparsable warehouse, or
// an empty template SQL. m_iOpt is stored even when the ids are blank.
bool TfMedicineDispensingRoom::initFm(int iOpt, const QString &ids, const QString &dwh,
                                      int iPrivilegeID, const QString &adviceType,
                                      bool preDispensed)
{
    m_iOpt = iOpt;
    if (ids.trimmed().isEmpty())
        return false;
    m_iPrivilegeID = iPrivilegeID;
    m_isOK = false;
    m_isPreDispensed = preDispensed;
    m_sAdviceType = adviceType.trimmed();
    if (m_sAdviceType.isEmpty()) {
        ShowHintMessage(QStringLiteral("发药处方类型不能为空"), true);
        return false;
    }
    const auto list = CheckedIdList(ids);
    if (!list)
        return false;
    m_sAdviceList = *list;
    // The dictionary is opened only once and must be loaded before the data is opened into the
    // grid.
    if (!SG->IsDictLoaded() &&
        !SG->OpenDict(GetDataDictSQL(QStringLiteral("DispensaryHospitalView_SG"), true)))
        return false;
    m_sDwh = dwh.trimmed();
    if (m_sDwh.isEmpty() || !setMemoInfo(m_sDwh))
        return false;
    const QString sql =
        qel::sql::TemplateSql(QStringLiteral("DispensingDrug_SG"), QStringLiteral("sg"),
                              {{QStringLiteral("dwhid"), m_sDwh},
                               {QStringLiteral("advicetype"), m_sAdviceType},
                               {QStringLiteral("advexeid"), m_sAdviceList}})
            .value_or(QString());
    if (sql.isEmpty())
        return false;
    SG->OpenData(sql);
    return true;
}

bool TfMedicineDispensingRoom::setMemoInfo(const QString &dwh)
{
    // The warehouse must parse as a row id, so it enters the query as a number. An unknown id
    // still returns true, with a blank warehouse name.
    const auto id = RowId(dwh);
    if (!id)
        return false;
    TADOQuery q;
    if (!OpenSQL(QStringLiteral("select id,name from T_Bas_Drug_Warehouse where id=") +
                     QString::number(*id),
                 &q))
        return false;
    TqelParam *session = GetQelParam();
    SB->setPanelText(0, QStringLiteral(" 配药仓库：") +
                            (q.IsEmpty() ? QString()
                                         : q.FieldByName(QStringLiteral("name"))->AsString()) +
                            QStringLiteral("  配药员：") +
                            (session ? session->m_opterName : QString()));
    return true;
}

// Maps the advice type to the procedures' type argument. "9" becomes the quoted list '0,1', "2"
// passes as 2, and "0" is accepted explicitly. Anything else, such as "a", gives an empty string,
// and act_SaveExecute then stops without dispensing.
QString TfMedicineDispensingRoom::TypeArgument() const
{
    if (m_sAdviceType == QLatin1String("9"))
        return QStringLiteral("'0,1'");
    // Anything else must be a code of digits: it goes into the call unquoted.
    const auto t = RowId(m_sAdviceType);
    return t || m_sAdviceType == QLatin1String("0") ? m_sAdviceType : QString();
}

void TfMedicineDispensingRoom::act_SaveExecute()
{
    if (!act_Save->isEnabled() || m_running)
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return;
    if (TypeArgument().isEmpty() || !RowId(m_sDwh))
        return;
    // Save stays disabled for the whole run and m_running blocks re-entry, so a second click
    // cannot start a parallel batch. m_runKey ties every call of the run together.
    if (m_isPreDispensed) {
        m_steps = m_sAdviceList.split(QLatin1Char(','), Qt::SkipEmptyParts);
        m_step = 0;
        m_keys.clear();
        m_runKey = dispensingKey();
        m_running = true;
        act_Save->setEnabled(false);
        nextStep();
        return;
    }
    if (GetQelParam()->GetFlowParam(qel::params::kFlowDispensedList, 0) == 1)
        outStockByTLCode();
    else
        outStockPlain();
}

void TfMedicineDispensingRoom::nextStep()
{
    // Once every id has been tried, the keys are joined, for example "k1,k3". If no call succeeded
    // the list is empty, finish does nothing, and the dialog stays open with Save enabled again.
    if (m_step >= m_steps.size()) {
        m_running = false;
        act_Save->setEnabled(true);
        finish(m_keys.join(QLatin1Char(',')));
        return;
    }
    ShowHintMessage(QStringLiteral("正在处理第") + QString::number(m_step + 1) +
                        QStringLiteral("条配药单。请稍后..."),
                    false, 1500);
    // The pause between calls is a timer step: the main thread stays free.
    StepTimer->start();
}

// Stopping the timer first makes it fire once per step. m_step advances before the call, so a
// failed id is skipped rather than retried. For ids "11,12,13" with 12 failing, three calls run
// 300 ms apart and two keys are kept.
void TfMedicineDispensingRoom::runStep()
{
    StepTimer->stop();
    if (!m_running)
        return;
    const QString id = m_steps.at(m_step++);
    const QString type = TypeArgument();
    if (GetQelParam()->GetFlowParam(qel::params::kFlowDispensedList, 0) == 1) {
        const QString key = dispensingKey();
        // Without a parsable operator id the tlcode call is skipped and the step yields no key.
        const auto opter = RowId(GetQelParam()->m_opterID);
        if (opter &&
            exeCommProc(QStringLiteral("exec P_Ihp_OutStock_tlcode '") + id +
                            QStringLiteral("',") + type + QLatin1Char(',') + m_sDwh +
                            QStringLiteral(" ,") + QString::number(*opter) +
                            QLatin1Char(',') + key + QStringLiteral(", ") + m_runKey,
                        false))
            m_keys << key;
    } else if (exeCommProc(QStringLiteral("exec P_Ihp_OutStock '") + id + QStringLiteral("',") +
                               type + QLatin1Char(',') + m_sDwh,
                           true)) {
        m_keys << qelCurrentKeyID();
    }
    nextStep();
}

// Sends the whole list in one call. A missing operator id returns silently and leaves the dialog
// open.
void TfMedicineDispensingRoom::outStockByTLCode()
{
    TqelParam *session = GetQelParam();
    const auto opter = RowId(session->m_opterID);
    if (!opter)
        return;
    const QString key = dispensingKey();
    const bool ok = exeCommProc(QStringLiteral("exec P_Ihp_OutStock_tlcode '") + m_sAdviceList +
                                    QStringLiteral("',") + TypeArgument() + QLatin1Char(',') +
                                    m_sDwh + QStringLiteral(" ,") + QString::number(*opter) +
                                    QLatin1Char(',') + key + QStringLiteral(", ") +
                                    dispensingKey(),
                                false);
    if (ok)
        finish(key);
    // In this mode the dialog closes whatever the answer.
    setModalResult(ok ? 1 : 2);
}

// On failure nothing changes, so the dialog stays open for another try.
void TfMedicineDispensingRoom::outStockPlain()
{
    if (exeCommProc(QStringLiteral("exec P_Ihp_OutStock '") + m_sAdviceList +
                        QStringLiteral("',") + TypeArgument() + QLatin1Char(',') + m_sDwh,
                    true))
        finish(qelCurrentKeyID());
}

// Disabling Save prevents a second dispensing of the same advices. The log key is the server time
// as "yyyy-mm-dd hh:mi:ss" (style 120), or the first key when that query fails.
void TfMedicineDispensingRoom::finish(const QString &keys)
{
    if (keys.isEmpty())
        return;
    m_sKeyID = keys;
    m_isOK = true;
    act_Save->setEnabled(false);
    TADOQuery now;
    const QString key = OpenSQL(QStringLiteral("select convert(varchar(19), getdate(), 120) t"),
                                &now) && !now.IsEmpty()
                            ? now.FieldByName(QStringLiteral("t"))->AsString()
                            : m_sKeyID.section(QLatin1Char(','), 0, 0);
    SetLogByDB(QStringLiteral("配药") + QString::number(m_sAdviceList.size()) +
                   QStringLiteral("成功"),
               key);
    ShowHintMessage(QStringLiteral("配药成功"));
    setModalResult(1);
}
