#include "modules/inpatient/registration/nursing_change.h"

#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/skin/display_grid.h"
#include "core/session/qel_param.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/movement_log.h"
#include "modules/inpatient/registration/stay_dialogs.h"
#include "platform/vcl/string_list.h"

using namespace qel::inpatient;

TfNursingChanges::TfNursingChanges(QWidget *parent) : TfStayDialog(parent, kFormTag)
{
    setObjectName(QStringLiteral("fNursingChanges"));
    setWindowTitle(QStringLiteral("护理等级[更换]"));
    dG = NewPatientPanel(pnlClient);
    cbbNurse = StayEditor<TkivComboEdit>(pnlClient, "cbbNurse", QStringLiteral("原护理等级："),
                                         QRect(90, 118, 170, 22));
    cbbNurse->setEnabled(false);
    cbbChangesNurse = StayEditor<TkivComboEdit>(
        pnlClient, "cbbChangesNurse", QStringLiteral("新护理等级："), QRect(380, 118, 170, 22));
    kivMemo = StayEditor<TkivMemo>(pnlClient, "kivMemo", QStringLiteral("备注："),
                                   QRect(90, 154, 460, 120));
    connect(cbbChangesNurse, &QComboBox::currentIndexChanged, this,
            [this] { cbbChangesNurseChange(); });
    m_fields.Bind(QStringLiteral("m_sMemo"), &m_sMemo);
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    FormCreate();
}

bool TfNursingChanges::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    if (!InitStay(iOpt, sValue, iPrivilegeID))
        return false;
    TDM *dm = GetDM();
    if (!dm || !cbbNurse->OpenData(
                   qel::sql::TemplateSql(QStringLiteral("Inh"), QStringLiteral("NursingFee"),
                                         {{QStringLiteral("userid"), GetQelParam()->m_opterID}})
                       .value_or(QString()),
                   false))
        return false;
    if (!OpenPatientPanel(this, dG, QStringLiteral("fInOutHospitalView"),
                          QStringLiteral("InpatientInfo"), {{QStringLiteral("inid"), m_sInid}}, 9,
                          QStringLiteral("找不到该病人的在院信息"), false))
        return false;
    // The stored level enters the list's SQL parsed, never as it was read.
    TStayPlace place;
    if (!ReadStayPlace(this, m_sInid, place))
        return false;
    const std::optional<qint64> fee = RowId(place.feeid);
    cbbNurse->setQelValue(fee ? QString::number(*fee) : QString());
    QString sql = QStringLiteral("select id,name,code from T_Bas_Fee_Dict where feeclassid=8 "
                                 "and socode in (3,4) and state = 0");
    if (fee)
        sql += QStringLiteral(" and id not in (") + QString::number(*fee) + QLatin1Char(')');
    const QSignalBlocker quiet(cbbChangesNurse);
    if (!cbbChangesNurse->OpenData(sql, false))
        return false;
    cbbChangesNurse->SetDefaultValue();
    cbbChangesNurseChange();
    return true;
}

void TfNursingChanges::cbbChangesNurseChange()
{
    kivMemo->setText(QStringLiteral("原护理等级：【") + cbbNurse->currentText() +
                     QStringLiteral("】 更换成  新护理等级：【") + cbbChangesNurse->currentText() +
                     QStringLiteral("】"));
    m_sMemo = kivMemo->Text();
}

bool TfNursingChanges::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped() || m_sInid.isEmpty())
        return false;
    const std::optional<qint64> level = RowId(cbbChangesNurse->QelValue());
    if (!level) {
        ShowHintMessage(QStringLiteral("请选择新护理等级"), false, 1500);
        return false;
    }
    m_sqlList->Clear();
    m_sqlList->Add(QStringLiteral("update t_Ihp_inhospital set feeid= ") + QString::number(*level) +
                   QStringLiteral(" where state < 4 and id=") + m_sInid);
    m_sqlList->Add(RowsGuardStatement(1, QStringLiteral("病人已出院，请刷新下！")));
    m_sqlList->Add(InchangeLogInsert(m_sInid, ictNursing, m_sMemo, kivMemo->Text()));
    if (!TransSQL(*m_sqlList))
        return false;
    m_isOK = true;
    ShowHintMessage(QStringLiteral("护理更换成功!"), false, 1500);
    SetLogByDB(PanelPatientName(dG) + QStringLiteral("更换护理成功!"), m_sInid);
    setModalResult(1);
    return true;
}
