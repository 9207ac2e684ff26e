/*
 * Dialog that changes the prescribing doctor of one inpatient advice. initFm passes the advice id
 * to initFrm, which parses it, fills both doctor boxes from the adviceDoc template and shows the
 * advice's current doctor in the disabled box btnDocNew. The doctor is chosen in btnDocOld. Saving
 * writes that doctor's id into t_ihp_advice.docid and closes with modal result 1; closing without
 * saving gives 2.
 */
#include "modules/inpatient/billing/modify_doc.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/input_para.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "modules/inpatient/registration/stay_summary.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qel::inpatient;

TfModifyDoc::TfModifyDoc(QWidget *parent) : TQelIhpFrom(parent)
{
    setObjectName(QStringLiteral("fModifyDoc"));
    setWindowTitle(QStringLiteral("更改住院处方医生"));
    resize(380, 180);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    btnDocOld = new TkivButtonedEdit(this);
    btnDocOld->setObjectName(QStringLiteral("btnDocOld"));
    btnDocNew = new TkivButtonedEdit(this);
    btnDocNew->setObjectName(QStringLiteral("btnDocNew"));
    // btnDocNew only displays the advice's current doctor; the editable choice is btnDocOld.
    btnDocNew->setEnabled(false);
    for (TkivButtonedEdit *box : {btnDocOld, btnDocNew}) {
        // id, code, name: the value is the id, the box shows the name.
        box->QelHideColCount = 2;
        box->QelShowTitle = false;
        box->QelInputPara()->DataIndex = 0;
        box->QelInputPara()->ShowIndex = 2;
    }
    form->addRow(QStringLiteral("新处方医生："), btnDocOld);
    form->addRow(QStringLiteral("原处方医生："), btnDocNew);
    layout->addLayout(form);
    lbl1 = new QLabel(QStringLiteral("注：更改医生会改变医生业绩和科室业绩，或引起其它的变化！"), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setStyleSheet(QStringLiteral("color: red"));
    lbl1->setWordWrap(true);
    layout->addWidget(lbl1);
    qel::inpatient::AddSaveCloseRow(this, layout, act_Save, act_Close);
    // Typed text with no chosen value reloads btnDocOld's list, filtered by that text passed as
    // the template's condition.
    btnDocOld->OnQelChange = [this](QObject *) {
        const QString text = btnDocOld->text().trimmed();
        if (!text.isEmpty() && btnDocOld->QelValue().isEmpty())
            loadDoctors(btnDocOld, text);
    };
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    act_Close->OnExecute = [this](QObject *) { setModalResult(2); close(); };
    FormCreate();
}

bool TfModifyDoc::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelIhpFrom::initFm(iOpt, sValue, iPrivilegeID);
    return initFrm(sValue);
}

bool TfModifyDoc::loadDoctors(TkivButtonedEdit *box, const QString &condition)
{
    QList<QPair<QString, QString>> params;
    // An empty condition sends no parameter, which loads the unfiltered list.
    if (!condition.isEmpty())
        params << qMakePair(QStringLiteral("condition"), condition);
    TADOQuery q;
    return qel::sql::OpenTemplate(this, QStringLiteral("adviceDoc"), QStringLiteral("bte"), params,
                                  q) &&
           box->UpdateData(&q);
}

bool TfModifyDoc::initFrm(const QString &id)
{
    // An id that RowId cannot read fails the dialog before any query runs. m_id keeps the number
    // as re-written, and the later statements append it.
    const auto recipe = RowId(id);
    if (!recipe)
        return false;
    m_id = QString::number(*recipe);
    if (!loadDoctors(btnDocOld, QString()) || !loadDoctors(btnDocNew, QString()))
        return false;
    TADOQuery q;
    if (!OpenSQL(QStringLiteral("select docid,doc.name from t_ihp_advice ad   left join "
                                "v_bas_personnel_files doc on doc.id=ad.docid where ad.id =  ") +
                     m_id,
                 &q))
        return false;
    // When no advice row is found, btnDocNew stays empty and the dialog still opens.
    if (!q.IsEmpty()) {
        btnDocNew->setQelValue(q.FieldByName(QStringLiteral("docid"))->AsString());
    }
    return true;
}

void TfModifyDoc::act_SaveExecute()
{
    // When the event lock on the save action reports Skipped, the click is dropped.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return;
    // An empty or unreadable choice keeps the dialog open, with focus on btnDocOld.
    const auto doctor = RowId(btnDocOld->QelValue());
    if (!doctor) {
        ShowHintMessage(QStringLiteral("请录入新的处方医生!"), true);
        SetControlFocus(btnDocOld);
        return;
    }
    if (!ExecSQL(QStringLiteral("update t_ihp_advice set docid = ") + QString::number(*doctor) +
                 QStringLiteral(" where id =") + m_id)) {
        ShowHintMessage(QStringLiteral("修改出错！"), true);
        return;
    }
    // m_isOK is set only after the update has succeeded.
    m_isOK = true;
    ShowHintMessage(QStringLiteral("修改成功！"));
    setModalResult(1);
    close();
}
