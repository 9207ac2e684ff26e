/*
 * Gives a stay its first bed or moves it to another bed, possibly in another ward. initFm reads
 * the stay's current ward and bed into the disabled old-place fields, preselects the same ward as
 * the new one, and keeps the old bed id in m_sBegid. A change of ward reloads the bed list through
 * newBedSql and rewrites the movement text in kivMemo. act_SaveExecute checks the choice, rechecks
 * the bed and the stay, then runs one statement list: take the new bed, move the stay, release the
 * old bed, and insert the bed movement log.
 */
#include "modules/inpatient/registration/bed_change.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/skin/display_grid.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/movement_log.h"
#include "modules/inpatient/registration/stay_dialogs.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

using namespace qel::inpatient;

namespace
{
// Shown by the pre-check on the bed's state and by the guard after the update that takes the new
// bed.
const char *const kBedTakenText = "该床位已经分配给其他病人请重新选择病床";
// Shown when the stay's bed has changed since the form opened, by the pre-check and by the guards
// after the stay update and the release.
const char *const kStayBeddedText = "病人已经分配好床位，请刷新一下！";

// Both bed lookups keep the bed id as their value and show the bed number, with one hidden column.
void setupBedLookup(TkivButtonedEdit *e)
{
    e->QelHideColCount = 1;
    e->QelDataFieldName = QStringLiteral("id");
    e->QelShowFieldName = QStringLiteral("bedno");
}
} // namespace

TfBedsChanges::TfBedsChanges(QWidget *parent) : TfStayDialog(parent, kFormTag)
{
    setObjectName(QStringLiteral("fBedsChanges"));
    setWindowTitle(QStringLiteral("病区床位[分配]"));
    dG = NewPatientPanel(pnlClient);
    cbbOldWard = StayEditor<TkivComboEdit>(pnlClient, "cbbOldWard", QStringLiteral("原病区："),
                                           QRect(80, 118, 180, 22));
    cbbOldWard->setEnabled(false);
    btnOldBed = StayEditor<TkivButtonedEdit>(pnlClient, "btnOldBed", QStringLiteral("原床位："),
                                             QRect(370, 118, 180, 22));
    btnOldBed->setReadOnly(true);
    btnOldBed->setEnabled(false);
    setupBedLookup(btnOldBed);
    cbbWard = StayEditor<TkivComboEdit>(pnlClient, "cbbWard", QStringLiteral("新病区："),
                                        QRect(80, 154, 180, 22));
    btnBed = StayEditor<TkivButtonedEdit>(pnlClient, "btnBed", QStringLiteral("新床位："),
                                          QRect(370, 154, 180, 22));
    setupBedLookup(btnBed);
    kivMemo = StayEditor<TkivMemo>(pnlClient, "kivMemo", QStringLiteral("备注："),
                                   QRect(80, 190, 470, 120));
    connect(cbbWard, &QComboBox::currentIndexChanged, this, [this] { cbbWardChange(); });
    // Typing refilters the new-bed list and drops the id picked before.
    connect(btnBed, &QLineEdit::textEdited, this, &TfBedsChanges::btnBedRtChange);
    // Every change of the new bed's text, a pick from the list included (the lookup's own
    // change event stays quiet while a row is picked), rewrites the description.
    connect(btnBed, &QLineEdit::textChanged, this, [this] { btnBedChange(); });
    m_fields.Bind(QStringLiteral("m_sBegid"), &m_sBegid, false);
    m_fields.Bind(QStringLiteral("m_sMemo"), &m_sMemo);
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    FormCreate();
}

QString TfBedsChanges::newBedSql(const QString &condition) const
{
    // The "bed"/"Ihp" template gets wardid only when the new ward reads as an id, and condition
    // only for non-empty text. A template that cannot be filled gives an empty SQL.
    const std::optional<qint64> ward = RowId(cbbWard->QelValue());
    QVector<QPair<QString, QString>> params;
    if (ward)
        params.append({QStringLiteral("wardid"), QString::number(*ward)});
    if (!condition.isEmpty())
        params.append({QStringLiteral("condition"), condition});
    return qel::sql::TemplateSql(QStringLiteral("bed"), QStringLiteral("Ihp"), params)
        .value_or(QString());
}

bool TfBedsChanges::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    if (!InitStay(iOpt, sValue, iPrivilegeID))
        return false;
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    const QVector<QPair<QString, QString>> user{{QStringLiteral("userid"), session->m_opterID}};
    if (!dm ||
        !cbbOldWard->OpenData(
            qel::sql::TemplateSql(QStringLiteral("Inh"), QStringLiteral("ward"), user)
                .value_or(QString()),
            false) ||
        !cbbWard->OpenData(
            qel::sql::TemplateSql(QStringLiteral("Ward"), QStringLiteral("Ihp"), user)
                .value_or(QString()),
            false))
        return false;
    // The old-bed lookup gets the template without parameters; the box is read-only and disabled,
    // so it only shows the current bed.
    btnOldBed->QelInputPara()->setQelFieldSQL(
        qel::sql::TemplateSql(QStringLiteral("bed"), QStringLiteral("Ihp"), {})
            .value_or(QString()));
    if (!OpenPatientPanel(this, dG, QStringLiteral("fInOutHospitalView"),
                          QStringLiteral("InpatientInfo"), {{QStringLiteral("inid"), m_sInid}}, 9,
                          QStringLiteral("找不到该病人的在院信息"), false))
        return false;
    TStayPlace place;
    if (!ReadStayPlace(this, m_sInid, place))
        return false;
    const QString &wardId = place.wardid, &bedId = place.bedid, &bedNo = place.bedno;
    // cbbWard's signals stay blocked until initFm returns, so setting its value does not run
    // cbbWardChange early; the call at the end runs it once.
    const QSignalBlocker quiet(cbbWard);
    cbbOldWard->setQelValue(wardId);
    cbbWard->setQelValue(wardId);
    // The ward list may not offer the stay's ward, which shows as the value not taking. The user
    // then either moves to the default ward or the form is not opened.
    if (wardId.isEmpty() || cbbWard->QelValue() != wardId) {
        TAppPara *para = GetAppPara();
        if (!para || para->qelMessageBox(
                         QStringLiteral("该病人所属病区已经没有空闲床位，是否分配到其它病区"),
                         MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        cbbWard->SetDefaultValue();
    }
    const std::optional<qint64> bed = RowId(bedId);
    // The old bed id, or "0" for a stay without a bed; the stay update compares isnull(bedid,0)
    // with it.
    m_sBegid = bed && *bed > 0 ? QString::number(*bed) : QStringLiteral("0");
    if (m_sBegid == u"0") {
        btnOldBed->InitValue(QString(), QString());
        btnBed->InitValue(QString(), QString());
    } else {
        btnOldBed->InitValue(m_sBegid, bedNo);
        btnBed->InitValue(m_sBegid, bedNo);
    }
    cbbWardChange();
    return true;
}

void TfBedsChanges::cbbWardChange()
{
    if (cbbWard->QelValue().isEmpty())
        return;
    btnBed->QelInputPara()->setQelFieldSQL(newBedSql(QString()));
    // The default entry of the refilled list becomes the proposed new bed.
    btnBed->SetDefaultValue();
    m_sMemo = QStringLiteral("原病区床位：") + cbbOldWard->currentText() + QLatin1Char('_') +
              btnOldBed->text() + QStringLiteral("号床 更换 新病区床位：") +
              cbbWard->currentText() + QLatin1Char('_') + btnBed->text() + QStringLiteral("号床");
    // btnBedChange rewrites kivMemo and m_sMemo from the fields as they now stand.
    btnBedChange();
}

void TfBedsChanges::btnBedRtChange(const QString &typed)
{
    btnBed->QelInputPara()->setQelFieldSQL(newBedSql(typed.trimmed()));
    // Typed text names no bed until the list or the save picks one: the bed picked before
    // must not be saved under the number the box now shows.
    btnBed->QelInputPara()->FieldValue.clear();
}

void TfBedsChanges::pickTypedBed()
{
    const QString typed = btnBed->text().trimmed();
    // A number typed without a pick is resolved by reopening the list for that text and then
    // putting the text back. It does nothing when the box is empty or already holds an id.
    if (typed.isEmpty() || !btnBed->QelValue().isEmpty())
        return;
    if (btnBed->OpenData(newBedSql(typed), false))
        btnBed->SetText(typed);
}

void TfBedsChanges::btnBedChange()
{
    const QString target = QStringLiteral(" 新病区床位：") + cbbWard->currentText() +
                           QLatin1Char('_') + btnBed->text() + QStringLiteral("号床");
    // Without an old bed number, the text reads as an assignment from no bed rather than a change.
    if (!btnOldBed->text().trimmed().isEmpty())
        kivMemo->setText(QStringLiteral("原病区床位：") + cbbOldWard->currentText() +
                         QLatin1Char('_') + btnOldBed->text() + QStringLiteral("号床 更换至") +
                         target);
    else
        kivMemo->setText(QStringLiteral("原病区床位：") + cbbOldWard->currentText() +
                         QStringLiteral("_（未分床） 分配至") + target);
    m_sMemo = kivMemo->Text();
}

bool TfBedsChanges::CheckBedInput()
{
    // Returns true when there is an error. A failed existence query also returns true, with
    // nothing marked.
    const std::optional<qint64> ward = RowId(cbbWard->QelValue());
    if (!ward) {
        cbbWard->SetError(true, QStringLiteral("病区不可为空"));
        SetControlFocus(cbbWard);
        return true;
    }
    // Typed text is resolved to an id before the id is tested.
    pickTypedBed();
    const std::optional<qint64> bed = RowId(btnBed->QelValue());
    if (!bed) {
        btnBed->SetError(true, QStringLiteral("床号不可为空"));
        SetControlFocus(btnBed);
        return true;
    }
    // The chosen bed by its id in the chosen ward: bed numbers repeat between wards.
    TDM *dm = GetDM();
    if (!OpenSQL(QStringLiteral("select isnull(count(*),0) cnt from t_ihp_bed where id = ") +
                     QString::number(*bed) + QStringLiteral(" and wardid = ") +
                     QString::number(*ward),
                 dm->qry1))
        return true;
    if (dm->getFieldByName(QStringLiteral("cnt")).toLongLong() == 0) {
        btnBed->SetError(true, QStringLiteral("床号不存在"));
        SetControlFocus(btnBed);
        return true;
    }
    return false;
}

bool TfBedsChanges::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped() || m_sInid.isEmpty())
        return false;
    if (CheckBedInput()) {
        ShowFormErrors(QString());
        return false;
    }
    TDM *dm = GetDM();
    // Both dereferences are covered: CheckBedInput returned an error when either id was missing.
    const QString newBed = QString::number(*RowId(btnBed->QelValue()));
    const QString ward = QString::number(*RowId(cbbWard->QelValue()));
    if (!OpenSQL(QStringLiteral("select state from t_ihp_bed where id = ") + newBed, dm->qry1))
        return false;
    // A bed in state 1 is refused before the transaction; the guard inside refuses a bed taken in
    // between.
    if (dm->getFieldByName(QStringLiteral("state")).trimmed() == u"1") {
        ShowHintMessage(QString::fromUtf8(kBedTakenText), true, 1500);
        return false;
    }
    if (!OpenSQL(QStringLiteral("select isnull(isHavedOut, 0) isHavedOut,state from "
                                "t_ihp_inhospital where id = ") +
                     m_sInid,
                 dm->qry1)) {
        ShowHintMessage(QStringLiteral("执行检测失败，请联系管理员"), true, 1500);
        return false;
    }
    // A stay in state 4 is refused with the discharged message.
    if (dm->getFieldByName(QStringLiteral("state")).trimmed() == u"4") {
        ShowHintMessage(QStringLiteral("已出院的病人，不能进行分床！"), false, 1500);
        return false;
    }
    // isHavedOut 0 marks a stay that has not had a bed before; only then are the flag and the
    // first-bed time written.
    const bool firstBed = dm->getFieldByName(QStringLiteral("isHavedOut")).trimmed() == u"0";
    // A stay opened without an old bed must not hold a bed now; a count above 0 means another
    // assignment happened after the form opened.
    if (btnOldBed->QelValue().isEmpty()) {
        if (!OpenSQL(QStringLiteral("select COUNT(*) count from t_ihp_bed where inid = ") + m_sInid,
                     dm->qry1))
            return false;
        if (dm->getFieldByName(QStringLiteral("count")).toLongLong() > 0) {
            ShowHintMessage(QString::fromUtf8(kStayBeddedText), true, 1500);
            return false;
        }
    }
    QString stay = QStringLiteral("update t_Ihp_inhospital set bedid=") + newBed +
                   QStringLiteral(", wardid=") + ward + QStringLiteral(", state='1'");
    if (firstBed)
        // The first bed's time stands when a cancelled settlement cleared the flag.
        stay += QStringLiteral(", isHavedOut='1', IhpBedTime=isnull(IhpBedTime, '") +
                GetQelParam()->getSrcDateTime(false, true) + QStringLiteral("')");
    // The where clause needs the stay in state 0 or 1 and still on m_sBegid. A form opened with no
    // bed (0) matches no row once another user has assigned a bed, and kStayBeddedText follows.
    stay += QStringLiteral(" where id=") + m_sInid +
            QStringLiteral(" and state in (0,1) and isnull(bedid,0)=") + m_sBegid;
    m_sqlList->Clear();
    // The new bed first: the stay's own bed is not free, so it is refused before the
    // old bed is released.
    m_sqlList->Add(QStringLiteral("update T_Ihp_Bed set state='1', inid=") + m_sInid +
                   QStringLiteral(" where id=") + newBed + QStringLiteral(" and wardid=") + ward +
                   QStringLiteral(" and state=0"));
    m_sqlList->Add(RowsGuardStatement(1, QString::fromUtf8(kBedTakenText)));
    m_sqlList->Add(stay);
    m_sqlList->Add(RowsGuardStatement(1, QString::fromUtf8(kStayBeddedText)));
    // The old bed is released only when there was one, and only while it still points at this
    // stay.
    if (m_sBegid != u"0") {
        m_sqlList->Add(QStringLiteral("update T_Ihp_Bed set state='0', inid=null where id=") +
                       m_sBegid + QStringLiteral(" and inid=") + m_sInid);
        m_sqlList->Add(RowsGuardStatement(1, QString::fromUtf8(kStayBeddedText)));
    }
    // The log row carries the generated description in m_sMemo together with the memo's current
    // text.
    m_sqlList->Add(InchangeLogInsert(m_sInid, ictBed, m_sMemo, kivMemo->Text()));
    if (!TransSQL(*m_sqlList))
        return false;
    m_isOK = true;
    ShowHintMessage(QStringLiteral("床位分配成功!"), false, 1500);
    SetLogByDB(PanelPatientName(dG) + QStringLiteral("床位分配成功!"), m_sInid);
    setModalResult(1);
    return true;
}
