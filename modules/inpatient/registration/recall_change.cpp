#include "modules/inpatient/registration/recall_change.h"

#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/skin/display_grid.h"
#include "core/session/qel_param.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/movement_log.h"
#include "modules/inpatient/registration/stay_dialogs.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/string_list.h"

#include <QShowEvent>

using namespace qel::inpatient;

namespace
{
// A date-time text into a read-only edit; an empty text hides the edit.
void showRecallTime(TkivDateTimeEdit *edit, const QString &text)
{
    edit->setVisible(!text.trimmed().isEmpty());
    TDateTime t = Now();
    if (!TryStrToDateTime(text.trimmed(), t))
        t = Now();
    edit->setDateTime(t);
}
} // namespace

TfRecallChanges::TfRecallChanges(QWidget *parent) : TfStayDialog(parent, kFormTag)
{
    setObjectName(QStringLiteral("fRecallChanges"));
    setWindowTitle(QStringLiteral("住院召回"));
    dG = NewPatientPanel(pnlClient);
    dtAdmdate = StayEditor<TkivDateTimeEdit>(
        pnlClient, "dtAdmdate", QStringLiteral("出院申请时间："), QRect(110, 114, 170, 22));
    dtOutdate = StayEditor<TkivDateTimeEdit>(pnlClient, "dtOutdate", QStringLiteral("出院时间："),
                                             QRect(380, 114, 170, 22));
    // Both show the moment, not the day: the time of the application and of the discharge.
    for (TkivDateTimeEdit *e : {dtAdmdate, dtOutdate}) {
        e->QelSetDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        e->setEnabled(false);
    }
    redtMemo = StayEditor<TkivMemo>(pnlClient, "redtMemo", QStringLiteral("召回原因："),
                                    QRect(110, 148, 440, 100));
    redtMemo->setQelMaxLength(50);
    m_fields.Bind(QStringLiteral("m_Ihppatient"), &m_Ihppatient, false);
    m_fields.Bind(QStringLiteral("m_sMemo"), &m_sMemo, false);
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    FormCreate();
}

bool TfRecallChanges::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    // The privilege id is not kept: the save runs under the opener's window.
    m_iOpt = iOpt;
    m_sInitValues = sValue;
    Q_UNUSED(iPrivilegeID);
    const std::optional<qint64> inid = RowId(sValue);
    m_sInid = inid ? QString::number(*inid) : QString();
    TDM *dm = GetDM();
    if (!inid || !dm)
        return false;
    if (!OpenPatientPanel(this, dG, QStringLiteral("fRecallChanges"), QStringLiteral("patientinfo"),
                          {{QStringLiteral("inid"), m_sInid}}, 7, QString(), false))
        return false;
    m_Ihppatient = dm->getFieldByName(QStringLiteral("姓    名")).trimmed();
    showRecallTime(dtAdmdate, dm->getFieldByName(QStringLiteral("admdate")));
    showRecallTime(dtOutdate, dm->getFieldByName(QStringLiteral("outdate")));
    return true;
}

void TfRecallChanges::showEvent(QShowEvent *e)
{
    TfIhpBase::showEvent(e);
    if (!e->spontaneous())
        SetControlFocus(redtMemo);
}

bool TfRecallChanges::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped() || m_sInid.isEmpty())
        return false;
    if (!exeCommProc(
            QStringLiteral("exec p_Ihp_CheckOutHospital ") + m_sInid + QStringLiteral(",1"), true))
        return false;
    TDM *dm = GetDM();
    if (!OpenSQL(QStringLiteral("select ihp.bedid,bed.state,bed.bedno, bed.inid beginid from "
                                "t_ihp_inhospital ihp left join T_Ihp_Bed bed on bed.id = "
                                "ihp.bedid where ihp.id = ") +
                     m_sInid,
                 dm->qry1)) {
        ShowHintMessage(QStringLiteral("获取床位信息失败"), true, 1500);
        return false;
    }
    const std::optional<qint64> bed = RowId(dm->getFieldByName(QStringLiteral("bedid")));
    const QString bedState = dm->getFieldByName(QStringLiteral("state")).trimmed();
    const QString bedNo = dm->getFieldByName(QStringLiteral("bedno")).trimmed();
    const QString holder = dm->getFieldByName(QStringLiteral("beginid")).trimmed();
    m_sqlList->Clear();
    const QString changed = QStringLiteral("数据有变动请刷新后再试");
    // No bed, a bed row that is gone, out of service or held by another stay: the stay
    // waits for a new bed.
    const bool lost =
        !bed || bedState.isEmpty() || bedState > u"1" || (bedState == u"1" && holder != m_sInid);
    if (lost) {
        m_sqlList->Add(QStringLiteral("update t_Ihp_inhospital set state=0,bedid=null  where id=") +
                       m_sInid + QStringLiteral(" and state = 2"));
        m_sqlList->Add(RowsGuardStatement(1, changed));
        m_sMemo = QStringLiteral("撤消成功! 原床位已被占用，请重新分床");
    } else {
        const QString bedId = QString::number(*bed);
        m_sqlList->Add(QStringLiteral("update T_Ihp_Bed set state=1,inid=") + m_sInid +
                       QStringLiteral(" where id=") + bedId +
                       QStringLiteral(" and (state = 0 or (state = 1 and inid = ") + m_sInid +
                       QStringLiteral("))"));
        m_sqlList->Add(RowsGuardStatement(1, QStringLiteral("原床位已被占用，请刷新后再试")));
        m_sqlList->Add(QStringLiteral("update t_Ihp_inhospital set state=1 where id=") + m_sInid +
                       QStringLiteral(" and state = 2"));
        m_sqlList->Add(RowsGuardStatement(1, changed));
        m_sMemo = QStringLiteral("撤消成功! 返回到原床位【") + bedNo + QStringLiteral("】");
        if (!OpenSQL(QStringLiteral("select isnull(isHavedOut, 0) isHavedOut from "
                                    "t_ihp_inhospital where id = ") +
                         m_sInid,
                     dm->qry1)) {
            ShowHintMessage(QStringLiteral("执行检测失败，请联系管理员"), true, 1500);
            return false;
        }
        if (dm->getFieldByName(QStringLiteral("isHavedOut")).trimmed() == u"0") {
            m_sqlList->Add(QStringLiteral("update t_Ihp_inhospital set isHavedOut=1 where id=") +
                           m_sInid);
            // A settled stay reads as never bedded again (the settlement clears the flag);
            // its first bed time stands.
            m_sqlList->Add(QStringLiteral("update t_Ihp_inhospital set IhpBedTime=isnull("
                                          "IhpBedTime, '") +
                           GetQelParam()->getSrcDateTime(false, true) +
                           QStringLiteral("') where id=") + m_sInid);
        }
    }
    m_sqlList->Add(InchangeLogInsert(m_sInid, ictRecall, m_sMemo, redtMemo->Text()));
    if (!TransSQL(*m_sqlList))
        return false;
    ShowHintMessage(QStringLiteral("【") + m_Ihppatient + QStringLiteral("】") + m_sMemo, false,
                    1500);
    SetLogByDB(m_Ihppatient + QStringLiteral("撤销出院成功"), m_sInid);
    setModalResult(1);
    return true;
}
