/*
 * TfApplyLeavHospital is the discharge-application dialog for one stay. The constructor lays out
 * the patient panel, the discharge-diagnosis lookup, the diagnosis grid SG with its add and delete
 * row menu, the discharge mode and condition combos, the follow-up fields and the memo. initFm
 * opens the grid, the combos and the panel, then prefills the fields from the data module's
 * current record. act_SaveExecute validates with CheckFMErr, re-reads the stay's state, collects
 * every statement in m_sqlList and sends them in one TransSQL call.
 */
#include "modules/inpatient/registration/apply_leave.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/display_grid.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/movement_log.h"
#include "modules/inpatient/registration/stay_dialogs.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/string_list.h"

#include <QAction>
#include <QHash>
#include <QShowEvent>

using namespace qel::inpatient;

namespace
{
// This is the code list of one class id, limited to rows with state 0 and ordered by orderno, then
// code. initFm uses 80 for the condition combo and 48 for the mode combo.
QString applyCodeListSql(int classId)
{
    return QStringLiteral("select code ,name from t_bas_code_detail  where state = 0  and "
                          "classid = ") +
           QString::number(classId) + QStringLiteral(" order by orderno,code");
}

// The lookup SQL of a diagnosis or treatment-result search: the template with its VALUES
// parameter standing for the text the user types, filled in quoted by the lookup.
QString applySearchSql(const QString &appCode)
{
    // A template that cannot be built gives an empty string, so the lookup is left with no SQL
    // rather than failing.
    return qel::sql::TemplateSql(appCode, QStringLiteral("sg"),
                                 {{QStringLiteral("VALUES"), QStringLiteral("{QELHISV3}")}})
        .value_or(QString());
}
} // namespace

TfApplyLeavHospital::TfApplyLeavHospital(QWidget *parent) : TfStayDialog(parent, kFormTag)
{
    setObjectName(QStringLiteral("fApplyLeavHospital"));
    setWindowTitle(QStringLiteral("出院申请"));
    SB->setVisible(true);
    dG = NewPatientPanel(pnlClient);
    bteZyzd = StayEditor<TkivButtonedEdit>(pnlClient, "bteZyzd", QStringLiteral("出院诊断："),
                                           QRect(80, 114, 470, 22));
    // No title row; id and ICD hidden; the value from column 0, the text from column 2.
    bteZyzd->QelShowTitle = false;
    bteZyzd->QelHideColCount = 2;
    bteZyzd->QelInputPara()->setQelShowIndex(2);
    SG = new TkivInputGrid(pnlClient);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setGeometry(8, 144, 570, 124);
    // Right-clicking the grid shows the add-row and delete-row actions added below.
    SG->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *addRow = new QAction(QStringLiteral("增加行"), SG);
    auto *delRow = new QAction(QStringLiteral("删除行"), SG);
    SG->addAction(addRow);
    SG->addAction(delRow);
    connect(addRow, &QAction::triggered, this, [this] { AddRow(); });
    connect(delRow, &QAction::triggered, this, [this] { DeleteRow(); });
    cbbCytype = StayEditor<TkivComboEdit>(pnlClient, "cbbCytype", QStringLiteral("出院方式："),
                                          QRect(80, 278, 180, 22));
    cbbCyqk = StayEditor<TkivComboEdit>(pnlClient, "cbbCyqk", QStringLiteral("出院情况："),
                                        QRect(370, 278, 180, 22));
    dtOutDate = StayEditor<TkivDateTimeEdit>(pnlClient, "dtOutDate", QStringLiteral("出院时间："),
                                             QRect(80, 310, 180, 22));
    // The date is display only: initFm sets it to Now(), and the save writes admdate from the
    // server's getdate() instead.
    dtOutDate->setEnabled(false);
    chkFollowindicator = new TkivCheckBox(pnlClient);
    chkFollowindicator->setObjectName(QStringLiteral("chkFollowindicator"));
    chkFollowindicator->setText(QStringLiteral("随访"));
    chkFollowindicator->setGeometry(300, 310, 60, 22);
    edtFollowinterval = new TkivLabeledEdit(pnlClient);
    edtFollowinterval->setObjectName(QStringLiteral("edtFollowinterval"));
    edtFollowinterval->setLabelPosition(lpLeft);
    edtFollowinterval->setQelCaption(QStringLiteral("随访期限(月)："));
    edtFollowinterval->setGeometry(470, 310, 80, 22);
    // The interval is limited to two characters; its content is written as quoted text, unparsed.
    edtFollowinterval->setMaxLength(2);
    edtFollowinterval->Loaded();
    redtMemo = StayEditor<TkivMemo>(pnlClient, "redtMemo", QStringLiteral("备注："),
                                    QRect(80, 342, 470, 60));
    redtMemo->setQelMaxLength(50);
    SG->OnQelDropDownOpenData = [this](QObject *, QWidget *editor, int col, int row) {
        SGDropDown(editor, col, row);
    };
    SG->OnQelEditEnter = [this](QObject *, QWidget *editor) { SGEditEnter(editor); };
    connect(chkFollowindicator, &QCheckBox::toggled, this, [this] { followChanged(); });
    connect(bteZyzd, &QLineEdit::textEdited, this, &TfApplyLeavHospital::bteZyzdChange);
    m_fields.Bind(QStringLiteral("m_sPatientId"), &m_sPatientId);
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    FormCreate();
    // The checkbox starts unchecked, so this call disables and empties the interval field until
    // follow-up is ticked.
    followChanged();
}

// Unticking follow-up clears the interval. Independently, the save writes followinterval only
// while the box is ticked.
void TfApplyLeavHospital::followChanged()
{
    const bool on = chkFollowindicator->isChecked();
    edtFollowinterval->setEnabled(on);
    if (!on)
        edtFollowinterval->clear();
}

// The typed text is ignored; every edit only resets the lookup SQL to the diagnosis search
// template.
void TfApplyLeavHospital::bteZyzdChange(const QString &)
{
    bteZyzd->QelInputPara()->setQelFieldSQL(
        applySearchSql(QStringLiteral("T_Ihp_Diagnosis_Search")));
}

// This acts only on buttoned editors in the diagnosis and cyqk columns. Diagnosis dropdowns are
// 350 wide and condition dropdowns 100. Filling the last used row adds a row: with three used
// rows, editing row 2 grows the grid by one.
void TfApplyLeavHospital::SGDropDown(QWidget *editor, int col, int row)
{
    auto *edit = dynamic_cast<TkivButtonedEdit *>(editor);
    const QString field = SG->GetFieldName(col);
    if (!edit || (field != u"diagnosis" && field != u"cyqk"))
        return;
    const bool diagnosis = field == u"diagnosis";
    edit->QelShowTitle = true;
    edit->QelDropDownWidth = diagnosis ? 350 : 100;
    edit->QelDropDownHeight = 200;
    // There is always a free row below the one being filled in.
    if (row >= SG->GetUseRowCount() - 1)
        SG->setRowCount(SG->RowCount() + 1);
}

// The column is taken from the editor's own input parameters. A non-buttoned editor yields an
// empty field and returns before edit is dereferenced.
void TfApplyLeavHospital::SGEditEnter(QWidget *editor)
{
    auto *edit = dynamic_cast<TkivButtonedEdit *>(editor);
    const QString field = edit ? edit->QelInputPara()->FieldName : QString();
    if (field != u"diagnosis" && field != u"cyqk")
        return;
    edit->OpenDict(GetDataDictSQL(field == u"diagnosis"
                                      ? QStringLiteral("T_Ihp_Diagnosis_Search")
                                      : QStringLiteral("T_Ihp_Treatresult_Search"),
                                  true));
}

// The grid is switched to edit mode before the new last row becomes current, so the user can type
// into it at once.
void TfApplyLeavHospital::AddRow()
{
    SG->setQelEdit(true);
    SG->setRowCount(SG->RowCount() + 1);
    SG->setRow(SG->RowCount() - 1);
}

// Row 0 is the title row and cannot be deleted. When only one data row is left (two rows in all),
// its cells are cleared instead, so the grid keeps one row to type into.
void TfApplyLeavHospital::DeleteRow()
{
    const int row = SG->Row();
    if (row < 1 || row >= SG->RowCount())
        return;
    if (SG->RowCount() <= 2) {
        SG->ClearRowCells(row);
        return;
    }
    SG->DeleteRow(row);
}

bool TfApplyLeavHospital::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    if (!InitStay(iOpt, sValue, iPrivilegeID))
        return false;
    TDM *dm = GetDM();
    // Both the missing data module and a failed grid dictionary end the setup with false.
    if (!dm || !SG->OpenDict(GetDataDictSQL(QStringLiteral("ApplyLeavHospital"), true)))
        return false;
    // The grid's two lookups take their rows from the search templates as typed.
    SG->SetDict(QStringLiteral("diagnosis"), QStringLiteral("f_SQL"),
                applySearchSql(QStringLiteral("T_Ihp_Diagnosis_Search")));
    SG->SetDict(QStringLiteral("cyqk"), QStringLiteral("f_SQL"),
                applySearchSql(QStringLiteral("T_Ihp_Treatresult_Search")));
    // The existing diagnoses of the stay are loaded through the template with inid. If the
    // template cannot be built, empty SQL is passed.
    if (!SG->OpenData(qel::sql::TemplateSql(QStringLiteral("ApplyLeavHospitalDiagnosis"),
                                            QStringLiteral("Inh"),
                                            {{QStringLiteral("inid"), m_sInid}})
                          .value_or(QString()),
                      true))
        return false;
    if (!cbbCyqk->OpenData(applyCodeListSql(80), false) ||
        !cbbCytype->OpenData(applyCodeListSql(48), false))
        return false;
    // The condition combo gets its default first; a stored cyqk read below overrides it only when
    // non-empty.
    cbbCyqk->SetDefaultValue();
    // Calling the change handler here gives the lookup its SQL before the user types anything.
    bteZyzdChange(QString());
    followChanged();
    if (!OpenPatientPanel(this, dG, QStringLiteral("ApplyOutHospitalView"),
                          QStringLiteral("PatientInfo"), {{QStringLiteral("inid"), m_sInid}}, 8,
                          QStringLiteral("没找到该病人的在院信息"), true))
        return false;
    dtOutDate->setDateTime(Now());
    SB->setPanelText(0, QStringLiteral("提示：申请出院完成后，请到结账处出院结账"));
    // These fields are read through the data module after the patient panel has opened, so an
    // earlier application's values are shown again.
    m_sPatientId = dm->getFieldByName(QStringLiteral("patientid")).trimmed();
    bteZyzd->InitValue(QString(), dm->getFieldByName(QStringLiteral("cyzd")));
    const QString cyqk = dm->getFieldByName(QStringLiteral("cyqk")).trimmed();
    if (!cyqk.isEmpty())
        cbbCyqk->setQelValue(cyqk);
    const QString cytype = dm->getFieldByName(QStringLiteral("cytype")).trimmed();
    if (!cytype.isEmpty())
        cbbCytype->setQelValue(cytype);
    // Only the exact text "1" ticks follow-up; toggling it runs followChanged through the
    // connected signal.
    chkFollowindicator->setChecked(
        dm->getFieldByName(QStringLiteral("followindicator")).trimmed() == u"1");
    edtFollowinterval->setText(dm->getFieldByName(QStringLiteral("followinterval")).trimmed());
    redtMemo->setText(dm->getFieldByName(QStringLiteral("auditexplantion")));
    return true;
}

void TfApplyLeavHospital::showEvent(QShowEvent *e)
{
    TfIhpBase::showEvent(e);
    // Focus is set only for shows the program triggers, not for spontaneous ones from the window
    // system.
    if (!e->spontaneous())
        SetControlFocus(bteZyzd);
}

// This returns true when something is wrong; it does not stop at the first error. Duplicates are
// detected by the id column and marked on the diagnosis column of both rows. With id 12 on rows 1
// and 3, row 1 gets "和第【3】行重复" and row 3 gets "和第【1】行重复". A first occurrence has its error
// cleared, and rows with an empty id are skipped.
bool TfApplyLeavHospital::CheckFMErr()
{
    bool error = false;
    if (cbbCytype->QelValue().isEmpty()) {
        cbbCytype->SetError(true, QStringLiteral("出院方式不可为空"));
        SetControlFocus(cbbCytype);
        error = true;
    }
    const int col = SG->GetFieldCol(QStringLiteral("diagnosis"));
    QHash<QString, int> firstRow;
    for (int r = 1; r < SG->RowCount(); ++r) {
        const QString id = SG->GetValue(QStringLiteral("id"), QString(), r).trimmed();
        if (id.isEmpty())
            continue;
        const auto it = firstRow.constFind(id);
        if (it == firstRow.constEnd()) {
            firstRow.insert(id, r);
            SG->SetError(false, QString(), col, r);
            continue;
        }
        SG->SetError(true,
                     QStringLiteral("和第【") + QString::number(r) + QStringLiteral("】行重复"),
                     col, *it);
        SG->SetError(true,
                     QStringLiteral("和第【") + QString::number(*it) + QStringLiteral("】行重复"),
                     col, r);
        error = true;
    }
    return error;
}

bool TfApplyLeavHospital::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped() || m_sInid.isEmpty())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    TDM *dm = GetDM();
    // The list is cleared first, so statements left from an earlier failed attempt are not sent
    // again.
    m_sqlList->Clear();
    if (!OpenSQL(QStringLiteral("select state from T_Ihp_Inhospital where id = ") + m_sInid,
                 dm->qry1))
        return false;
    const QString stayGone = QStringLiteral("病人已出院，请刷新下！");
    const QString state = dm->getFieldByName(QStringLiteral("state")).trimmed();
    // State 4 means discharged; this check only refuses early, and the update's own state
    // condition is what holds inside the transaction.
    if (state == u"4") {
        ShowHintMessage(stayGone, false, 1500);
        return false;
    }
    // Applied meanwhile (a second dialog on the same stay): the first application stands.
    const QString applied = QStringLiteral("病人已经申请出院，请刷新下！");
    if (state != u"0" && state != u"1") {
        ShowHintMessage(applied, false, 1500);
        return false;
    }
    TqelParam *session = GetQelParam();
    const std::optional<qint64> opter = RowId(session->m_opterID);
    // A non-integer operator id is written as SQL null instead.
    const QString opterText = opter ? QString::number(*opter) : QStringLiteral("null");
    const bool follow = chkFollowindicator->isChecked();
    // The update moves the stay to state 2 and copies deptid and bedid into outdeptid and
    // outbedid. The where clause repeats the state 0/1 condition, and the guard added right after
    // carries the discharged message.
    QString stay = QStringLiteral("update t_Ihp_inhospital set admdate=getdate(), admid=") +
                   opterText + QStringLiteral(", auditexplantion=") + SqlQuoted(redtMemo->Text()) +
                   QStringLiteral(", cytype=") + SqlQuoted(cbbCytype->QelValue()) +
                   QStringLiteral(", cyzd=") + SqlQuoted(bteZyzd->text()) +
                   QStringLiteral(", cyqk=") + SqlQuoted(cbbCyqk->QelValue());
    if (follow)
        stay +=
            QStringLiteral(", followinterval=") + SqlQuoted(edtFollowinterval->text().trimmed());
    stay += QStringLiteral(", followindicator='") + (follow ? u'1' : u'0') +
            QStringLiteral("', state='2', outdeptid=deptid, outbedid=bedid where id=") + m_sInid +
            QStringLiteral(" and state in (0,1)");
    m_sqlList->Add(stay);
    m_sqlList->Add(RowsGuardStatement(1, stayGone));
    // The stay's rows with diagnosistype 1 and sflag 1 are deleted first, so the grid's rows
    // replace them rather than add to them.
    m_sqlList->Add(QStringLiteral("delete T_Ihp_Diagnosis where diagnosistype=1 and sflag=1 and "
                                  "rrid=") +
                   m_sInid);
    const std::optional<qint64> patient = RowId(m_sPatientId);
    TAppPara *para = GetAppPara();
    // Rows with an empty ICD are skipped, and diagnosisno is the grid row number. With rows 1 and
    // 3 filled, the numbers are 1 and 3.
    for (int r = 1; r < SG->RowCount(); ++r) {
        const QString icd = SG->GetValue(QStringLiteral("ICD"), QString(), r).trimmed();
        if (icd.isEmpty())
            continue;
        const std::optional<qint64> item = RowId(SG->GetValue(QStringLiteral("id"), QString(), r));
        const QString result = SG->GetValue(QStringLiteral("treatresult"), QString(), r).trimmed();
        QString cols = QStringLiteral("insert into T_Ihp_Diagnosis(id, patientid, diagnosistype, "
                                      "sflag, rrid, optid, optdate, diagnosisno, diseaseno, "
                                      "diagnosis");
        QString values = QString::number(para->GetKeyID()) + QLatin1Char(',') +
                         (patient ? QString::number(*patient) : QStringLiteral("null")) +
                         QStringLiteral(",'1','1',") + m_sInid + QLatin1Char(',') + opterText +
                         QStringLiteral(",getdate(),") + QString::number(r) + QLatin1Char(',') +
                         SqlQuoted(icd) + QLatin1Char(',') +
                         (item ? QString::number(*item) : QStringLiteral("null"));
        // treatresult is named in the insert only when the row has one; otherwise the column is
        // left out.
        if (!result.isEmpty()) {
            cols += QStringLiteral(", treatresult");
            values += QLatin1Char(',') + SqlQuoted(result);
        }
        m_sqlList->Add(cols + QStringLiteral(") values (") + values + QLatin1Char(')'));
    }
    // When WaitOutBedNull() is true, the bed still holding this stay with state 1 is released in
    // the same transaction.
    if (WaitOutBedNull())
        m_sqlList->Add(QStringLiteral("update T_Ihp_Bed set state=0,inid=null where state = 1 and "
                                      "inid = ") +
                       m_sInid);
    m_sqlList->Add(InchangeLogInsert(m_sInid, ictApplyOut, QStringLiteral("申请出院"),
                                     QStringLiteral("申请出院")));
    // On failure, m_isOK stays unset and the dialog stays open for another try.
    if (!TransSQL(*m_sqlList))
        return false;
    ShowHintMessage(QStringLiteral("保存成功!"), false, 1500);
    SetLogByDB(dG->QelDataSet().getValue(QStringLiteral("姓    名")) +
                   QStringLiteral("出院申请成功!"),
               m_sInid);
    m_isOK = true;
    setModalResult(1);
    return true;
}
