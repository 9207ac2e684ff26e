/*
 * Entry dialog for one physical check-up row. Mode 1 adds a row and mode 2 edits a row loaded by
 * id; dG shows the chosen patient's data and SG shows that patient's check-up rows. Choosing a
 * patient in the lookup sets m_sPatid, which the grid queries and the save both use. m_sId holds
 * the row being edited and is the key of the update. Every time value is parsed and printed in one
 * text pattern, so the date edit, the server clock and stored sdate values agree.
 */
#include "modules/master/people/patients/physical_checkup.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/display_grid.h"
#include "core/session/qel_param.h"
#include "framework/dm.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/guards/guarded_write.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>

namespace rights = qel::master::rights;

namespace
{
// Used twice: as SG's column dictionary and as the app name of the "sg" query that fetches
// check-up rows.
const char *const kCheckUpDict = "T_Cli_PhysicalCheckUp";
// The pattern is 19 characters long, and fromString rejects text that does not match it exactly.
// That is why longer stored times are cut to 19 characters before parsing.
const char *const kCheckUpTimeFormat = "yyyy-MM-dd HH:mm:ss";

// Returns the named column as text, or an empty string when the query has no such column, so a
// missing column reads as blank instead of failing.
QString checkUpField(TADOQuery &q, const char *name)
{
    TField *f = q.FindField(QLatin1String(name));
    return f ? f->AsString() : QString();
}
} // namespace

// Lays out the lookup, the name label, the patient grid dG, the date, number and remark edits and
// the record grid SG at fixed positions. It then wires the lookup pick, the number box's focus
// filter, save and reload.
TfPhysicalCheckUp::TfPhysicalCheckUp(QWidget *parent)
    : TfInputBase(parent, TfPhysicalCheckUpView::kMenuID)
{
    setObjectName(QStringLiteral("fPhysicalCheckUp"));
    setWindowTitle(QStringLiteral("体检录入"));
    resize(720, 560);
    btnName = NewLookup("btnName", QStringLiteral("姓名/卡号检索："), QRect(110, 10, 250, 22));
    btnName->setMaxLength(50);
    btnName->QelHideColCount = 1;
    btnName->setQelHasButton(true);
    labName = new QLabel(pnlClient);
    labName->setObjectName(QStringLiteral("labName"));
    labName->setGeometry(370, 10, 200, 22);
    dG = new TQelDisplayGrid(pnlClient);
    dG->setObjectName(QStringLiteral("dG"));
    dG->setqeliCols(3);
    dG->setqeliHideCount(3);
    dG->setQeliCaptionWidth(70);
    dG->setQeliValueWidth(130);
    dG->setGeometry(10, 40, 680, 90);
    dtDate = new TkivDateTimeEdit(pnlClient);
    dtDate->setObjectName(QStringLiteral("dtDate"));
    dtDate->setQelLabelPosition(lpLeft);
    dtDate->setQelCaption(QStringLiteral("体检日期："));
    dtDate->setQelLabelVisible(true);
    dtDate->QelSetDateFormat(QString::fromLatin1(kCheckUpTimeFormat));
    dtDate->setGeometry(110, 140, 180, 22);
    dtDate->Loaded();
    edtCode = NewEdit("edtCode", QStringLiteral("体检单号："), 20, QRect(400, 140, 180, 22));
    kivMemo = NewEdit("kivMemo", QStringLiteral("备　　注："), 200, QRect(110, 170, 580, 22));
    auto *records = new QLabel(QStringLiteral("体检记录："), pnlClient);
    records->setGeometry(10, 200, 100, 20);
    SG = new TkivInputGrid(pnlClient);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setGeometry(10, 222, 680, 220);

    // The lookup's value is taken as the patient id; PatientChosen ignores anything RowId does not
    // accept.
    btnName->OnQelSelected = [this](QObject *) { PatientChosen(btnName->QelValue().trimmed()); };
    // Focus leaving edtCode is caught in eventFilter, which fills the default remark.
    edtCode->installEventFilter(this);
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    // Reload reopens, in edit mode, the row whose id is in SG's current row; m_isNoErr keeps
    // whether that load worked.
    ac_Reload->OnExecute = [this](QObject *) {
        TkivInputGrid *sg = BoundGrid();
        if (sg)
            m_isNoErr = initFm(2, sg->GetValue(QStringLiteral("id")).trimmed(), int(m_iPrivilegeID));
    };
    FormCreate();
    TqelParam *session = GetQelParam();
    // Without a session or without that query text, the lookup gets no field SQL.
    if (session &&
        session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("fRegisterViewNameSearch"))) {
        // The edit puts the typed text where the placeholder stands.
        session->qelResSql()->AddParam(QStringLiteral("condition"), QStringLiteral("{QELHISV3}"),
                                       qelStrQuoted);
        btnName->QelInputPara()->setQelFieldSQL(session->qelResSql()->getsql());
    }
}

// Only acts on focus-out of edtCode, and still passes every event to the base filter so the edit
// loses focus as usual.
bool TfPhysicalCheckUp::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == edtCode && e->type() == QEvent::FocusOut)
        CodeLeft();
    return TfInputBase::eventFilter(watched, e);
}

// Asks the database for its clock. It parses the first 19 characters in the shared pattern, then
// tries ISO form. It uses the local clock when the query fails, returns no row, or neither parse
// works. The result is always in the shared pattern.
QString TfPhysicalCheckUp::serverNow()
{
    TADOQuery q;
    QDateTime d;
    if (OpenSQL(QStringLiteral("select getdate() now"), &q) && !q.IsEmpty()) {
        const QString raw = checkUpField(q, "now").trimmed();
        d = QDateTime::fromString(raw.left(19), QLatin1String(kCheckUpTimeFormat));
        if (!d.isValid())
            d = QDateTime::fromString(raw, Qt::ISODate);
    }
    return (d.isValid() ? d : QDateTime::currentDateTime()).toString(QLatin1String(kCheckUpTimeFormat));
}

// Resets on every call: reopens SG's dictionary, sets the date to now and clears the name. Mode 1
// then starts a new row and returns true, mode 2 loads sValue as a row id, and any other mode
// returns false.
bool TfPhysicalCheckUp::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    m_iOpt = iOpt;
    m_sInitValues = sValue;
    m_iPrivilegeID = iPrivilegeID;
    SG->OpenDict(GetDataDictSQL(QLatin1String(kCheckUpDict), true));
    dtDate->setDateTime(QDateTime::currentDateTime());
    labName->clear();
    if (iOpt == 1) {
        newRecord();
        return true;
    }
    if (iOpt == 2)
        return loadRecord(sValue);
    return false;
}

// Clears m_sId and takes the next number from the generating procedure; the box stays empty when
// it returns no row. The time comes from the server clock. m_sPatid is left as it is.
void TfPhysicalCheckUp::newRecord()
{
    SetCaptionMark(QStringLiteral("【增加】"));
    m_sId.clear();
    TADOQuery q;
    edtCode->clear();
    if (OpenSQL(QStringLiteral("exec p_genOnlyCode T_Cli_PhysicalCheckUp,code,'',0"), &q) &&
        !q.IsEmpty())
        edtCode->setText(checkUpField(q, "code").trimmed());
    kivMemo->clear();
    dtDate->setDateTime(QDateTime::fromString(serverNow(), QLatin1String(kCheckUpTimeFormat)));
}

// Returns false with no fields filled when RowId rejects the id, the query text is missing or no
// row comes back. m_sId is set only once the row is found. The name label reads dG's "姓名" value,
// so it must come after loadPatient fills dG.
bool TfPhysicalCheckUp::loadRecord(const QString &id)
{
    SetCaptionMark(QStringLiteral("【修改】"));
    const auto rowId = qel::guards::RowId(id);
    if (!rowId)
        return false;
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("sg"), QLatin1String(kCheckUpDict)))
        return false;
    // The id goes into the query as the number RowId parsed, not as the raw text.
    session->qelResSql()->AddParam(QStringLiteral("chpid"), QString::number(*rowId), qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    TADOQuery q;
    if (sql.isEmpty() || !OpenSQL(sql, &q) || q.IsEmpty())
        return false;
    m_sId = QString::number(*rowId);
    edtCode->setText(checkUpField(q, "code").trimmed());
    kivMemo->setText(checkUpField(q, "Memo"));
    // Stored times may carry more than seconds; cutting to 19 characters lets the pattern match,
    // and an unreadable value falls back to now.
    const QDateTime d = QDateTime::fromString(checkUpField(q, "sdate").trimmed().left(19),
                                              QLatin1String(kCheckUpTimeFormat));
    dtDate->setDateTime(d.isValid() ? d : QDateTime::currentDateTime());
    m_sPatid = checkUpField(q, "patientid").trimmed();
    // A row without a patient fails here, after its number, remark and time are already shown.
    if (m_sPatid.isEmpty())
        return false;
    loadPatient(m_sPatid);
    loadRecords(m_sPatid);
    labName->setText(dG->QelDataSet().getValue(QStringLiteral("姓名")));
    btnName->setText(labName->text());
    return true;
}

// Clears dG first so a failed lookup leaves no earlier patient showing. An empty result also shows
// a hint; a missing query or a failed open returns false without one.
bool TfPhysicalCheckUp::loadPatient(const QString &patientId)
{
    dG->Clear(true);
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("PatientInfo"), QStringLiteral("fIntegralConsume")))
        return false;
    session->qelResSql()->AddParam(QStringLiteral("PatientID"), patientId, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    TADOQuery q;
    if (sql.isEmpty() || !OpenSQL(sql, &q))
        return false;
    if (q.IsEmpty()) {
        ShowHintMessage(QStringLiteral("找不到该病人信息"), true, 1500);
        return false;
    }
    dG->LoadData(&q, true);
    dG->refreshData();
    return true;
}

// Reuses the "sg" query with patientid instead of chpid, so SG lists every check-up of that
// patient.
bool TfPhysicalCheckUp::loadRecords(const QString &patientId)
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("sg"), QLatin1String(kCheckUpDict)))
        return false;
    session->qelResSql()->AddParam(QStringLiteral("patientid"), patientId, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    return !sql.isEmpty() && SG->OpenData(sql, true);
}

// A value RowId rejects is ignored and the earlier patient stays. Each accepted pick reloads dG
// and SG and resets the time to server time.
void TfPhysicalCheckUp::PatientChosen(const QString &patientId)
{
    const auto id = qel::guards::RowId(patientId);
    if (!id)
        return;
    m_sPatid = QString::number(*id);
    loadPatient(m_sPatid);
    loadRecords(m_sPatid);
    labName->setText(dG->QelDataSet().getValue(QStringLiteral("姓名")));
    dtDate->setDateTime(QDateTime::fromString(serverNow(), QLatin1String(kCheckUpTimeFormat)));
}

// Leaves a remark the user typed alone. Otherwise it joins the time text, two spaces, dG's "会员类型"
// value and "体检".
void TfPhysicalCheckUp::CodeLeft()
{
    if (!kivMemo->text().isEmpty())
        return;
    kivMemo->setText(dtDate->dateTime().toString(QLatin1String(kCheckUpTimeFormat)) +
                     QStringLiteral("  ") + dG->QelDataSet().getValue(QStringLiteral("会员类型")) +
                     QStringLiteral("体检"));
}

// Both input errors are collected and shown together before anything is written. An edit with no
// row id also returns false without writing.
bool TfPhysicalCheckUp::act_SaveExecute()
{
    qel::baseforms::TEditErrors errors(this, {btnName, kivMemo});
    if (m_sPatid.isEmpty())
        errors.Add(btnName, QStringLiteral("请选择患者"));
    if (kivMemo->text().trimmed().isEmpty())
        errors.Add(kivMemo, QStringLiteral("备注不能为空"));
    if (errors.Finish()) {
        ShowFormErrors(QString());
        return false;
    }
    // The mode, not m_sId, chooses insert or update.
    const bool adding = m_iOpt == 1;
    if (!adding && m_sId.isEmpty())
        return false;
    TqelParam *session = GetQelParam();
    TResSql *res = session->qelResSql();
    // The where text is built from m_sId; for an update it selects the row to rewrite.
    res->setTable(QStringLiteral("T_Cli_PhysicalCheckUp"), QStringLiteral(" id = ") + m_sId, true);
    res->AddParam(QStringLiteral("PatientID"), m_sPatid, qelStrQuoted);
    res->AddParam(QStringLiteral("code"), edtCode->text().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("sDate"),
                  dtDate->dateTime().toString(QLatin1String(kCheckUpTimeFormat)), qelStrQuoted);
    res->AddParam(QStringLiteral("memo"), kivMemo->text(), qelStrQuoted);
    res->AddParam(QStringLiteral("opterID"), session->m_opterID, qelStrQuoted);
    const QString sql = adding ? res->getInsert(false) : res->getUpdate(false);
    if (sql.isEmpty() || !ExecSQL(sql))
        return false;
    // Set once the write succeeds, before the log and hints, and kept whether the dialog closes or
    // stays open.
    m_isOK = true;
    const QString log = BaseCaption() + QLatin1Char(':') + labName->text();
    if (adding) {
        // Adds log with key "0"; updates log with the row id.
        SetLogByDB(log, QStringLiteral("0"));
        ShowHintMessage(QStringLiteral("增加成功"), false, 1500);
        // Without series mode the dialog ends with result 1.
        if (!chkSeries->isChecked()) {
            setModalResult(1);
            close();
            return true;
        }
        // The next entry needs its patient; the records of this one stay in view.
        const QString saved = m_sPatid;
        btnName->clear();
        dG->Clear(true);
        labName->clear();
        newRecord();
        loadRecords(saved);
        m_sPatid.clear();
    } else {
        SetLogByDB(log, m_sId);
        ShowHintMessage(QStringLiteral("修改成功"), false, 1500);
        // When ContinueAfterSave returns false the method ends without moving focus.
        if (!ContinueAfterSave())
            return true;
    }
    SetControlFocus(btnName);
    return true;
}
