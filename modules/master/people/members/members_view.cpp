/*
 * Builds the member archive list and wires its toolbar actions to the dialogs and windows that act
 * on the selected row. SGClick keeps m_sPatientId and m_sCardNo in step with the grid's current
 * row ("0" and empty when there is none), and the row-based actions read those two fields. A card
 * read through ac_ReadCard filters exactly one list query through SetCondition. After a dialog,
 * requery reloads the list, either keeping the selection or rerunning the search.
 */
#include "modules/master/people/members/members_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/form_messages.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/module_entry/window_registry.h"
#include "modules/master/people/members/card_maintenance.h"
#include "modules/master/people/members/card_patient.h"
#include "modules/master/people/members/member_upgrade.h"
#include "modules/master/people/patient_dialog.h"
#include "modules/master/people/widgets/set_password.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/baseforms/read_card.h"
#include "modules/shared/guards/guarded_write.h"

#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <memory>

using qel::baseforms::ShowModalDialog;
using qel::master::AddListButton;

namespace
{
TQelAction *membersAction(TfMembersView *view, const char *name, const char *caption,
                          qint64 tag)
{
    auto *a = new TQelAction(QString::fromLatin1(name), QString::fromUtf8(caption),
                             QKeySequence(), view);
    // A zero tag skips SetComponentTag and leaves the action untagged.
    if (tag)
        SetComponentTag(a, tag);
    return a;
}
} // namespace

TfMembersView::TfMembersView(QWidget *parent) : TfFilterBase(parent, kMenuID)
{
    setObjectName(QStringLiteral("fMembersView"));
    setWindowTitle(QStringLiteral("会员档案"));
    m_iPrivilegeID = int(kMenuID);
    s_AppEnvName = QStringLiteral("t_cli_patient");
    s_AppEnvDict = QStringLiteral("T_Cli_CardMembers");
    m_sInitAppName = QStringLiteral("fMembersView");
    m_sPrintAppName = QStringLiteral("fMembersViewPrint");
    bteSearch->setPlaceholderText(QStringLiteral("卡号、姓名、拼音、电话"));
    bteSearch->setToolTip(bteSearch->placeholderText());

    // Each action's tag is kMenuID plus a fixed offset, except ChangeCard, which uses
    // kChangeCardID. Most handlers pass ComponentTag(action) on to the dialog they open.
    act_Assert = membersAction(this, "act_Assert", "维护", kMenuID + 4);
    act_ChangeCard = membersAction(this, "act_ChangeCard", "换卡", kChangeCardID);
    act_setPassWord = membersAction(this, "act_setPassWord", "密码", kMenuID + 6);
    act_ResetPassword = membersAction(this, "act_ResetPassword", "重置", kMenuID + 7);
    act_Presave = membersAction(this, "act_Presave", "预存", kMenuID + 8);
    act_Feeback = membersAction(this, "act_Feeback", "退款", kMenuID + 9);
    act_Score = membersAction(this, "act_Score", "积分", kMenuID + 10);
    ac_CardUnder = membersAction(this, "ac_CardUnder", "卡下属", kMenuID + 5);
    mniN4 = membersAction(this, "mniN4", "会员查询", kMenuID + 11);
    nMemberUpgrade = membersAction(this, "nMemberUpgrade", "更新会员等级", kMenuID + 20);
    // mniN4 only opens the record window, and it is the one new action left out of this writing
    // set.
    for (TQelAction *a : {act_Assert, act_ChangeCard, act_ResetPassword, act_setPassWord,
                          act_Presave, act_Feeback, act_Score, ac_CardUnder, nMemberUpgrade})
        a->setWrites(true);

    qel::master::SetUpListBar(this, kMenuID, {});
    // This window's export, print, refresh and column rights differ from the usual ones.
    SetComponentTag(ac_Export, kMenuID + 12);
    for (QObject *print : {act_Print, act_PrintPreview, act_PrintDesign})
        SetComponentTag(print, kMenuID + 13);
    SetComponentTag(act_Refresh, kMenuID + 14);
    SetComponentTag(ac_ShowCol, kMenuID + 15);
    auto *addMenu = new QMenu(btnAdd);
    addMenu->addAction(ac_CardUnder);
    addMenu->addAction(mniN4);
    addMenu->addSeparator();
    addMenu->addAction(nMemberUpgrade);
    btnAdd->setMenu(addMenu);
    btnAdd->setPopupMode(QToolButton::MenuButtonPopup);
    btnAssert = AddListButton(this, "btnAssert", act_Assert, act_Refresh);
    btnChangeCard = AddListButton(this, "btnChangeCard", act_ChangeCard, act_Refresh);
    btnPassword = AddListButton(this, "btnPassword", act_setPassWord, act_Refresh);
    qel::master::AddButtonMenu(btnPassword, {act_setPassWord, act_ResetPassword});
    btnPresave = AddListButton(this, "btnPresave", act_Presave, act_Refresh);
    btnFeeback = AddListButton(this, "btnFeeback", act_Feeback, act_Refresh);
    btnScore = AddListButton(this, "btnScore", act_Score, act_Refresh);
    ac_ReadCard->setShortcut(QKeySequence(Qt::Key_F2));

    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    act_Assert->OnExecute = [this](QObject *s) { act_AssertExecute(s); };
    act_ChangeCard->OnExecute = [this](QObject *s) { act_ChangeCardExecute(s); };
    act_setPassWord->OnExecute = [this](QObject *) { passwordExecute(2); };
    act_ResetPassword->OnExecute = [this](QObject *) { passwordExecute(1); };
    act_Presave->OnExecute = [this](QObject *) { prepayExecute(act_Presave, 1); };
    act_Feeback->OnExecute = [this](QObject *) { prepayExecute(act_Feeback, 2); };
    act_Score->OnExecute = [this](QObject *s) { act_ScoreExecute(s); };
    ac_CardUnder->OnExecute = [this](QObject *s) { ac_CardUnderExecute(s); };
    mniN4->OnExecute = [this](QObject *s) { mniN4Execute(s); };
    nMemberUpgrade->OnExecute = [this](QObject *s) { nMemberUpgradeExecute(s); };
    ac_ReadCard->OnExecute = [this](QObject *s) { ac_ReadCardExecute(s); };
    FormCreate();
    SG->setQelSumVisible(true);
    // Typing in the search box refreshes the selected ids through SGClick. ApplyReadCard blocks
    // this signal while it writes the card number.
    connect(bteSearch, &QLineEdit::textChanged, this, [this] { SGClick(); });
    enableLent();
}

void TfMembersView::showEvent(QShowEvent *e)
{
    // Availability is checked again on every show, so the three actions follow the window registry
    // as it stands at that moment.
    enableLent();
    TfFilterBase::showEvent(e);
}

void TfMembersView::enableLent()
{
    // Each of these actions needs a separately registered window; without it the action is
    // disabled.
    act_ChangeCard->setEnabled(qel::module::IsWindow(QStringLiteral("TfChangeCard")));
    act_Score->setEnabled(qel::module::IsWindow(QStringLiteral("TfIntegralConsume")));
    mniN4->setEnabled(qel::module::IsWindow(QStringLiteral("TfMemberRecordView")));
}

void TfMembersView::SGClick()
{
    // The base handler runs first. The ids are read only when the current row is a non-empty data
    // row inside the used range.
    TfFilterBase::SGClick();
    const int row = SG->Row();
    const bool data = row >= SG->FixedRows() && row < SG->GetUseRowCount() && !SG->IsEmptyRow(row);
    m_sPatientId = data ? SG->GetValue(QStringLiteral("id"), QStringLiteral("0"), row).trimmed()
                        : QStringLiteral("0");
    // A row with a blank id also falls back to "0", which needPatient rejects.
    if (m_sPatientId.isEmpty())
        m_sPatientId = QStringLiteral("0");
    m_sCardNo = data ? SG->GetValue(QStringLiteral("cardno"), QString(), row).trimmed() : QString();
}

void TfMembersView::SetCondition()
{
    TfFilterBase::SetCondition();
    // A read card filters this one query.
    if (const auto id = qel::guards::RowId(m_sReadPatientId))
        AddCondition(QStringLiteral("patientid"), QString::number(*id));
    else if (!m_sReadCardNo.isEmpty())
        AddCondition(QStringLiteral("CardNO"), SqlQuoted(m_sReadCardNo));
    m_sReadPatientId.clear();
    m_sReadCardNo.clear();
}

void TfMembersView::ApplyReadCard(const QString &patientId, const QString &cardNo)
{
    // The read ids are stored before RunListQuery so that SetCondition can pick them up.
    m_sReadPatientId = patientId.trimmed();
    m_sReadCardNo = cardNo.trimmed();
    {
        // The card number is shown with signals blocked, so no textChanged handler runs for it.
        const QSignalBlocker quiet(bteSearch);
        bteSearch->setText(m_sReadCardNo);
    }
    RunListQuery();
    SetControlFocus(SG);
}

void TfMembersView::ac_ReadCardExecute(QObject *)
{
    TfReadCard reader;
    // A failed read leaves the list and the stored ids untouched.
    if (!reader.ReadCard(false))
        return;
    ApplyReadCard(reader.GetValue(QStringLiteral("patientid")),
                  reader.GetValue(QStringLiteral("CardNO")));
}

bool TfMembersView::needPatient(bool isErr)
{
    // "0" is the no-row value that SGClick stores.
    if (m_sPatientId.isEmpty() || m_sPatientId == QLatin1String("0")) {
        ShowHintMessage(QStringLiteral("请选择病人"), isErr, 1500);
        return false;
    }
    return true;
}

void TfMembersView::requery(bool refocus)
{
    // true reloads through SetSelectedRow; false reruns the delayed search instead.
    if (refocus)
        SetSelectedRow();
    else
        bteSearchQelDelayChange();
}

void TfMembersView::act_AddExecute(QObject *)
{
    // Adding needs no selected row. The list reloads only when the dialog reports success.
    TfPatient patient(nullptr, ComponentTag(act_Add));
    if (!patient.initFm(1, QString(), int(ComponentTag(act_Add))))
        return;
    ShowModalDialog(&patient);
    if (patient.m_isOK)
        requery(true);
}

void TfMembersView::act_ModifyExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Modify);
    if (lock.Skipped())
        return;
    if (!needPatient(true))
        return;
    // The patient dialog needs the card number, which is handed over before initAltBySG loads the
    // row.
    if (m_sCardNo.isEmpty()) {
        ShowHintMessage(QStringLiteral("卡号不能为空"), true, 1500);
        return;
    }
    TfPatient patient(nullptr, ComponentTag(act_Modify));
    patient.m_sCardNo = m_sCardNo;
    if (!patient.initAltBySG(SG, m_sPatientId, int(ComponentTag(act_Modify))))
        return;
    ShowModalDialog(&patient);
    requery(true);
    if (patient.m_isOK)
        requery(true);
}

void TfMembersView::act_AssertExecute(QObject *)
{
    TfCardMaintenance dialog;
    // The dialog gets the current card number even when it is empty, and the list is reloaded
    // whatever the result.
    dialog.initFm(1, m_sCardNo, int(ComponentTag(act_Assert)));
    ShowModalDialog(&dialog);
    requery(true);
}

void TfMembersView::act_ChangeCardExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_ChangeCard);
    if (lock.Skipped())
        return;
    // Replacement is the patient list's right; the handler insists on it.
    if (ComponentTag(act_ChangeCard) != kChangeCardID)
        return;
    if (!needPatient(false))
        return;
    // The window is created from the registry by class name and owned here by unique_ptr, so every
    // return frees it.
    std::unique_ptr<TQelForm> dialog(qel::module::MakeWindow(QStringLiteral("TfChangeCard")));
    if (!dialog) {
        ShowHintMessage(QStringLiteral("换卡功能不可用"), true, 1500);
        return;
    }
    dialog->setQelParentForm(this);
    // The dialog receives the patient id, not the card number, together with the fixed
    // kChangeCardID.
    if (!dialog->initFm(1, m_sPatientId, int(kChangeCardID)))
        return;
    ShowModalDialog(dialog.get());
    if (dialog->m_isOK)
        requery(true);
}

void TfMembersView::passwordExecute(int iOpt)
{
    // Both password options work only from the card number: 2 sets a password and 1 resets it, as
    // wired in the constructor.
    if (m_sCardNo.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择有卡号患者"), false, 1500);
        return;
    }
    TfSetPassword dialog;
    if (!dialog.initFm(iOpt, m_sCardNo, int(kMenuID)))
        return;
    ShowModalDialog(&dialog);
}

void TfMembersView::prepayExecute(TQelAction *action, int iOpt)
{
    TQelFormEx::TEventLock lock(QelFormEx1, action);
    if (lock.Skipped())
        return;
    if (!needPatient(false))
        return;
    // The prepay window is fetched from the main form through kPrepayID and held in a QPointer, so
    // each use below first checks that it still exists.
    QPointer<TQelForm> form =
        qobject_cast<TQelForm *>(SendMainFormMess(kPrepayID, qel::fmmess::kWindowOf, QString()));
    if (!form)
        return;
    TQelfmMess mess;
    mess.iMessType = qel::fmmess::kHandValue;
    mess.iPrivilegeID = kPrepayID;
    // The options go as one text of key:value pairs. For example, a refund for patient 12 sends
    // "sOpt:2,sPatId:12,sPrivilegeId:" followed by kPrepayID.
    mess.sValue = QStringLiteral("sOpt:") + QString::number(iOpt) + QStringLiteral(",sPatId:") +
                  m_sPatientId + QStringLiteral(",sPrivilegeId:") + QString::number(kPrepayID);
    form->GetFmMess(this, mess);
    if (form) {
        ShowModalDialog(form);
        if (form && form->m_isOK)
            requery(true);
    }
    // The window is deleted here after use; if the QPointer has gone null, the delete does
    // nothing.
    delete form.data();
}

void TfMembersView::act_ScoreExecute(QObject *)
{
    if (!needPatient(false))
        return;
    std::unique_ptr<TQelForm> dialog(qel::module::MakeWindow(QStringLiteral("TfIntegralConsume")));
    if (!dialog) {
        ShowHintMessage(QStringLiteral("积分功能不可用"), true, 1500);
        return;
    }
    dialog->setQelParentForm(this);
    if (!dialog->initFm(1, m_sPatientId, int(ComponentTag(act_Score))))
        return;
    ShowModalDialog(dialog.get());
    // The list is reloaded whatever the score dialog's outcome, by rerunning the search rather
    // than reselecting.
    requery(false);
}

void TfMembersView::ac_CardUnderExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_CardUnder);
    if (lock.Skipped())
        return;
    // The card-patient dialog works from the card number alone (initFm option 2), so a row without
    // a card is refused here.
    if (m_sCardNo.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择病人"), true, 1500);
        return;
    }
    TfCardPatient dialog(nullptr, ComponentTag(ac_CardUnder));
    if (!dialog.initFm(2, m_sCardNo, int(ComponentTag(ac_CardUnder))))
        return;
    ShowModalDialog(&dialog);
    if (dialog.m_isOK)
        requery(true);
}

void TfMembersView::mniN4Execute(QObject *)
{
    // This window opens as a tab rather than a modal dialog. It is deleted here when init fails,
    // when there is no session, or when AddFormTab returns a negative index.
    TQelForm *records = qel::module::MakeWindow(QStringLiteral("TfMemberRecordView"));
    if (!records) {
        ShowHintMessage(QStringLiteral("会员查询不可用"), true, 1500);
        return;
    }
    records->setQelParentForm(this);
    if (!records->initFm(1, QStringLiteral("0"), int(ComponentTag(mniN4)))) {
        delete records;
        return;
    }
    records->setWindowTitle(QStringLiteral("会员预存查询"));
    TqelParam *session = GetQelParam();
    if (!session || session->AddFormTab(records, ComponentTag(mniN4)) < 0)
        delete records;
}

void TfMembersView::nMemberUpgradeExecute(QObject *)
{
    // The upgrade dialog does not use the selected row, and no reload follows it.
    TfMemberUpgrade dialog;
    if (!dialog.initFm(1, QStringLiteral("0"), int(ComponentTag(nMemberUpgrade))))
        return;
    ShowModalDialog(&dialog);
}
