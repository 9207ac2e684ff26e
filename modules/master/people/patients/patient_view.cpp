/*
 * Implements the patient list window. The constructor builds the member-type and creation-date
 * filters, the card and money actions and the grid's menu, and binds each action to its handler;
 * the first show then masks phone columns and hides merge by right. SetCondition turns the filters
 * and a pending card read into the query parameters that ListValueParams hands back. Row actions
 * read the selection through rowValue/selectedPatient, take the event lock, often ask for the
 * right again, open a dialog and reload the list when it saved. A file-level relate mode and card
 * turn a grid double click into Relate, which links the card in one guarded transaction.
 */
#include "modules/master/people/patients/patient_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/form_messages.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/module_entry/window_registry.h"
#include "modules/master/people/member_card.h"
#include "modules/master/people/patient_dialog.h"
#include "modules/master/people/patient_record.h"
#include "modules/master/people/patients/date_filter.h"
#include "modules/master/people/patients/pat_merge.h"
#include "modules/master/people/widgets/set_password.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/read_card.h"
#include "modules/shared/guards/guarded_write.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/sysutils.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace rights = qel::master::rights;

namespace
{
// Shared by every patient view, not kept per window: any nonzero value turns a grid double click
// into Relate, which takes 2 as member card and any other nonzero value as visit card.
int g_patViewRelateMode = 0;
// Emptied only after a successful link; while empty, Relate returns false and writes nothing.
QString g_patViewRelateCard;

// The hint shared by selectedPatient and modify when no usable row is chosen.
QString patViewChoose()
{
    return QStringLiteral("请选择病人");
}
} // namespace

namespace qel::people
{
// Only stores the two values; eventFilter and Relate read them at each double click, so an already
// built window follows a later change.
void SetPatientRelate(int mode, const QString &cardNo)
{
    g_patViewRelateMode = mode;
    g_patViewRelateCard = cardNo;
}
int PatientRelateMode()
{
    return g_patViewRelateMode;
}
QString PatientRelateCardNo()
{
    return g_patViewRelateCard;
}
} // namespace qel::people

// The date and type change handlers test m_showDone, which stays false until the first show, so
// building the filters here never starts a query.
TfPatientView::TfPatientView(QWidget *parent) : TfFilterBase(parent, kMenuID)
{
    setObjectName(QStringLiteral("fPatientView"));
    setWindowTitle(QStringLiteral("病人管理"));
    m_iPrivilegeID = kMenuID;
    s_AppEnvName = QStringLiteral("t_cli_patient");
    m_sInitAppName = QStringLiteral("fPatientView");
    m_sPrintAppName = QStringLiteral("fPatientViewPrint");
    bteSearch->setPlaceholderText(QStringLiteral("编号、姓名、拼音、五笔、卡号、手机"));
    bteSearch->setToolTip(bteSearch->placeholderText());

    QHBoxLayout *row = qel::master::AddFilterRow(this);
    QWidget *panel = row->parentWidget();
    BtnType = new TkivButtonedEdit(panel);
    BtnType->setObjectName(QStringLiteral("BtnType"));
    BtnType->setQelLabelPosition(lpLeft);
    BtnType->setQelCaption(QStringLiteral("会员类型："));
    BtnType->setQelLabelVisible(true);
    BtnType->QelHideColCount = 1;
    BtnType->setFixedWidth(150);
    BtnType->Loaded();
    row->addSpacing(70);
    row->addWidget(BtnType);
    // AddDateFilter hands back the preset range and its from/to editors; all three are kept so the
    // preset can drive the editors and SetCondition can read them.
    const qel::people::TDateFilter dates =
        qel::people::AddDateFilter(row, QStringLiteral("建档时间："));
    dtDR = dates.range;
    dtSDate = dates.from;
    dtEDate = dates.to;
    row->addStretch(1);

    // Makes one named action and sets its component tag, which allowed() later checks; with tag 0
    // the tag is left unset, as for ac_PinYin and ac_RecordQuery, whose handlers never call
    // allowed().
    const auto action = [this](const char *name, const QString &caption, qint64 tag) {
        auto *a = new TQelAction(QLatin1String(name), caption, QKeySequence(), this);
        if (tag)
            SetComponentTag(a, tag);
        return a;
    };
    ac_PinYin = action("ac_PinYin", QStringLiteral("拼音/五笔维护"), 0);
    // Only ac_PinYin goes onto the list bar; the other actions get toolbar buttons or sit in the
    // grid menu below.
    qel::master::SetUpListBar(this, kMenuID, {ac_PinYin});
    act_Feeback = action("act_Feeback", QStringLiteral("退款"), rights::kPatientRefund);
    act_Price = action("act_Price", QStringLiteral("扣费"), rights::kPatientCharge);
    act_Presave = action("act_Presave", QStringLiteral("预存"), kPrepayID);
    ac_ChangeCard = action("ac_ChangeCard", QStringLiteral("换卡"), rights::kPatientChangeCard);
    act_Merge = action("act_Merge", QStringLiteral("合并"), rights::kPatientMerge);
    ac_RecordQuery = action("ac_RecordQuery", QStringLiteral("预存查询"), 0);
    ac_Integral = action("ac_Integral", QStringLiteral("积分消费"), rights::kPatientUsePoints);
    ac_SetPassword =
        action("ac_SetPassword", QStringLiteral("设置密码"), rights::kPatientSetPassword);
    ac_ResetPassword =
        action("ac_ResetPassword", QStringLiteral("密码重置"), rights::kPatientResetPassword);
    ac_ReturnCard = action("ac_ReturnCard", QStringLiteral("退会卡号"), rights::kPatientReturnCard);
    using qel::master::AddListButton;
    // Five actions get toolbar buttons; btnMerge is kept so showEvent can hide it when the merge
    // right is missing.
    btnPresave = AddListButton(this, "btnPresave", act_Presave);
    btnFeeback = AddListButton(this, "btnFeeback", act_Feeback);
    btnPrice = AddListButton(this, "btnPrice", act_Price);
    btnChangeCard = AddListButton(this, "btnChangeCard", ac_ChangeCard);
    btnMerge = AddListButton(this, "btnMerge", act_Merge);
    // The grid's context menu, popped up by eventFilter, holds the five actions that have no
    // button.
    pmGrid = new QMenu(this);
    pmGrid->setObjectName(QStringLiteral("pmGrid"));
    for (QAction *a : {static_cast<QAction *>(ac_RecordQuery), static_cast<QAction *>(ac_Integral),
                       static_cast<QAction *>(ac_SetPassword),
                       static_cast<QAction *>(ac_ResetPassword),
                       static_cast<QAction *>(ac_ReturnCard)})
        pmGrid->addAction(a);

    // Prepay and refund share PrepayExecute by opt (1 prepayment, 2 refund); set and reset
    // password share PasswordExecute by mode (2 set, 1 reset).
    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    act_Disable->OnExecute = [this](QObject *s) { act_DisableExecute(s); };
    ac_PinYin->OnExecute = [this](QObject *s) { ac_PinYinExecute(s); };
    act_Presave->OnExecute = [this](QObject *) { PrepayExecute(1, act_Presave); };
    act_Feeback->OnExecute = [this](QObject *) { PrepayExecute(2, act_Feeback); };
    act_Price->OnExecute = [this](QObject *s) { act_PriceExecute(s); };
    ac_ChangeCard->OnExecute = [this](QObject *s) { ac_ChangeCardExecute(s); };
    act_Merge->OnExecute = [this](QObject *s) { act_MergeExecute(s); };
    ac_Integral->OnExecute = [this](QObject *s) { ac_IntegralExecute(s); };
    ac_SetPassword->OnExecute = [this](QObject *) { PasswordExecute(2); };
    ac_ResetPassword->OnExecute = [this](QObject *) { PasswordExecute(1); };
    ac_ReturnCard->OnExecute = [this](QObject *s) { ac_ReturnCardExecute(s); };
    ac_RecordQuery->OnExecute = [this](QObject *s) { ac_RecordQueryExecute(s); };
    ac_ReadCard->OnExecute = [this](QObject *s) { ac_ReadCardExecute(s); };

    // Last week, from 00:00:00 to 23:59:59.
    dtDR->OnQelRangeChange = [this](QObject *, TDateTime, TDateTime) {
        // A preset choice copies its bounds into both editors; each editor whose value changes
        // then fires its own refresh through the handler below.
        dtSDate->setDateTime(dtDR->QelFromDate());
        dtEDate->setDateTime(dtDR->QelToDate());
    };
    // Refreshes only after the first show, so dates set while building or by the date-privilege
    // step in showEvent start no query.
    for (TkivDateTimeEdit *e : {dtSDate, dtEDate})
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] {
            if (m_showDone)
                act_Refresh->Execute(this);
        });
    // A type change goes through the delayed search rather than an immediate refresh.
    BtnType->OnQelChange = [this](QObject *) {
        if (m_showDone)
            bteSearchQelDelayChange();
    };
    // Filtering both the grid and its viewport catches double clicks and context menus whichever
    // of the two receives them.
    SG->installEventFilter(this);
    if (SG->viewport())
        SG->viewport()->installEventFilter(this);
    FormCreate();

    TqelParam *session = GetQelParam();
    // The picker's SQL comes from the session's "cbb"/"PatientMemberType" text with cardclass 0
    // and the All entry; without a session or that text the picker is left without SQL.
    if (session && session->setSqlAppCode(QStringLiteral("cbb"), QStringLiteral("PatientMemberType"))) {
        session->qelResSql()->AddParam(QStringLiteral("cardclass"), QStringLiteral("0"),
                                       qelStrQuoted);
        session->qelResSql()->AddParam(QStringLiteral("All"), QStringLiteral("All"), qelStrQuoted);
        BtnType->QelInputPara()->setQelFieldSQL(session->qelResSql()->getsql());
    }
    // Enablement is read from the registry here and again on the first show.
    updateRegisteredActions();
}

TfPatientView::~TfPatientView() = default;

void TfPatientView::showEvent(QShowEvent *e)
{
    // The masking, hiding and date range run on the first show only, because m_showDone is set
    // after the base show event.
    if (!m_showDone) {
        TqelParam *session = GetQelParam();
        // Phone columns stay visible only when the privacy right is exactly 1; without a session
        // they are masked.
        const bool phones = session && session->getPrivilege(rights::kPatientPrivacy) == 1;
        if (!phones) {
            SG->AddSecretField(QStringLiteral("cellphoneno"));
            SG->AddSecretField(QStringLiteral("hometelno"));
        }
        // Without the merge right both the action and its toolbar button are hidden;
        // act_MergeExecute still asks for the right again when it runs.
        if (!session || session->getPrivilege(rights::kPatientMerge) != 1) {
            act_Merge->setVisible(false);
            qel::master::HideToolBarWidget(ToolBar2, btnMerge);
        }
        if (TDM *dm = GetDM())
            dm->SetDateRangeByDatePri(dtDR);
        updateRegisteredActions();
    }
    TfFilterBase::showEvent(e);
    m_showDone = true;
}

bool TfPatientView::eventFilter(QObject *watched, QEvent *e)
{
    const bool onGrid = watched == SG || (SG && watched == SG->viewport());
    // Returning true swallows the event even when Relate refuses, so in relate mode a double click
    // never reaches the base handling.
    if (onGrid && e->type() == QEvent::MouseButtonDblClick && g_patViewRelateMode != 0) {
        // The base double click is modify; relate mode links the clicked row instead.
        Relate();
        return true;
    }
    // Every right click on the grid or its viewport opens pmGrid at the cursor and consumes the
    // event.
    if (onGrid && e->type() == QEvent::ContextMenu) {
        pmGrid->popup(static_cast<QContextMenuEvent *>(e)->globalPos());
        return true;
    }
    return TfFilterBase::eventFilter(watched, e);
}

void TfPatientView::updateRegisteredActions()
{
    // Each action is enabled only while its dialog class is registered; enabling ignores the
    // right, which the handlers check when they run.
    act_Price->setEnabled(qel::module::IsWindow(QStringLiteral("TfmCardPrice")));
    ac_ChangeCard->setEnabled(qel::module::IsWindow(QStringLiteral("TfChangeCard")));
    ac_Integral->setEnabled(qel::module::IsWindow(QStringLiteral("TfIntegralConsume")));
    ac_RecordQuery->setEnabled(qel::module::IsWindow(QStringLiteral("TfMemberRecordView")));
}

QString TfPatientView::rowValue(const char *field) const
{
    // Empty for a fixed header row or an empty row, so callers never read a header's text as a
    // value.
    if (SG->Row() < SG->FixedRows() || SG->IsEmptyRow(SG->Row()))
        return QString();
    return SG->GetValue(QString::fromLatin1(field));
}

QString TfPatientView::selectedPatient()
{
    // Takes only an id that RowId accepts and that is not "0"; a blank row or id 0 returns empty
    // after the hint.
    const QString id = rowValue("id").trimmed();
    if (!qel::guards::RowId(id) || id == u"0") {
        ShowHintMessage(patViewChoose(), true, 1500);
        return QString();
    }
    return id;
}

bool TfPatientView::allowed(TQelAction *action)
{
    TqelParam *session = GetQelParam();
    // True only when the session reports exactly 1 for the action's tag; with no session the right
    // counts as missing.
    if (session && session->getPrivilege(ComponentTag(action)) == 1)
        return true;
    ShowHintMessage(QStringLiteral("您没有【") + action->text() + QStringLiteral("】的权限"), true,
                    1500);
    return false;
}

void TfPatientView::SetCondition()
{
    TfFilterBase::SetCondition();
    // The parameters are rebuilt for every query, so a filter that is cleared drops out at once.
    m_listParams.clear();
    const QString patient = m_rPatienID.trimmed();
    // A card read whose patient id parses filters by patientid; otherwise its card number filters.
    // E.g. patient "x1" that RowId rejects with card "A01" sends CardNO=A01, and the dates are
    // still left out because the patient text is not empty.
    if (const auto id = qel::guards::RowId(patient))
        m_listParams.append({QStringLiteral("patientid"), QString::number(*id)});
    else if (!m_rCardNO.trimmed().isEmpty())
        m_listParams.append({QStringLiteral("CardNO"), m_rCardNO.trimmed()});
    // The stored value is used only while the picker shows text, so clearing the text stops type
    // filtering even if a value lingers.
    const QString type = BtnType->text().trimmed().isEmpty() ? QString()
                                                             : BtnType->QelValue().trimmed();
    if (!type.isEmpty())
        m_listParams.append({QStringLiteral("typeid"), type});
    const auto text = qel::people::DateFilterText;
    // A card read lists its patient whenever registered.
    if (patient.isEmpty() && m_rCardNO.trimmed().isEmpty()) {
        m_listParams.append({QStringLiteral("sdate"), text(dtSDate)});
        m_listParams.append({QStringLiteral("edate"), text(dtEDate)});
    }
    // Clearing here makes the card read steer only the query it was built for.
    m_rPatienID.clear();
    m_rCardNO.clear();
}

QList<QPair<QString, QString>> TfPatientView::ListValueParams() const
{
    return m_listParams;
}

void TfPatientView::act_AddExecute(QObject *)
{
    qel::master::AddRecord<TfPatient>(this);
}

void TfPatientView::act_ModifyExecute(QObject *)
{
    qel::master::ModifyRecord<TfPatient>(this, patViewChoose());
    // The list reloads after modify whatever the dialog returned.
    bteSearchQelDelayChange();
}

void TfPatientView::act_DisableExecute(QObject *)
{
    // Each row action takes this lock first and does nothing when Skipped() reports it.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Disable);
    if (lock.Skipped())
        return;
    const QString id = rowValue("id").trimmed();
    const auto rowId = qel::guards::RowId(id);
    // A row without a parseable non-zero id is ignored without a hint, unlike the handlers that
    // use selectedPatient.
    if (!rowId || *rowId == 0)
        return;
    TADOQuery q;
    if (!OpenSQL(QStringLiteral("select count(*) count from T_Ihp_Inhospital where state  in "
                                "(0,1,2,3)  and patientid = ") +
                     SqlQuoted(QString::number(*rowId)),
                 &q))
        return;
    // An empty result or a count that is not a number defaults to 1, so only a clear 0 lets the
    // disable go on.
    if (q.IsEmpty() || StrToIntDef(q.FieldByName(QStringLiteral("count"))->AsString().trimmed(), 1) != 0) {
        ShowHintMessage(qel::people::DisableRefusal(), true, 1500);
        return;
    }
    const QString name = rowValue("name");
    TAppPara *para = GetAppPara();
    if (!para || para->qelMessageBox(QStringLiteral("是否停用【") + name + QStringLiteral("】"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The stay condition travels with the update: a stay opened since the count refuses.
    if (!qel::guards::ExecGuarded(this, qel::people::DisablePatientStatement(id), 1,
                                     qel::people::DisableRefusal()))
        return;
    // The log uses the name read from the row before the question.
    SetLogByDB(QStringLiteral("停用") + name, id);
    bteSearchQelDelayChange();
}

void TfPatientView::PrepayExecute(int opt, TQelAction *action)
{
    // The right is checked before the lock, so a missing right shows its hint even while another
    // run holds the lock.
    if (!allowed(action))
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, action);
    if (lock.Skipped())
        return;
    const QString id = selectedPatient();
    if (id.isEmpty())
        return;
    // Only refund needs a card number on the row; prepayment goes on without one.
    if (opt == 2 && rowValue("cardno").trimmed().isEmpty()) {
        ShowHintMessage(QStringLiteral("没找到该病人的卡号信息"), true, 1500);
        return;
    }
    // The host builds the prepayment window; a result that is not a TQelForm is deleted and
    // nothing opens.
    QObject *made = SendMainFormMess(kPrepayID, qel::fmmess::kWindowOf, QString());
    // The unique_ptr owns the window, so it is destroyed when the handler returns after the modal
    // run.
    std::unique_ptr<TQelForm> dialog(qobject_cast<TQelForm *>(made));
    if (!dialog) {
        delete made;
        return;
    }
    TQelfmMess mess;
    mess.iMessType = qel::fmmess::kHandValue;
    mess.iPrivilegeID = kPrepayID;
    // E.g. refund for patient 42 gives "sOpt:2,sPatId:42,sPrivilegeId:" followed by kPrepayID.
    mess.sValue = QStringLiteral("sOpt:") + QString::number(opt) + QStringLiteral(",sPatId:") +
                  id + QStringLiteral(",sPrivilegeId:") + QString::number(kPrepayID);
    dialog->GetFmMess(this, mess);
    qel::baseforms::ShowModalDialog(dialog.get());
    if (dialog->m_isOK)
        bteSearchQelDelayChange();
}

bool TfPatientView::runRegistered(const char *className, int mode, const QString &value, qint64 tag)
{
    // The window made here is owned by this call; it is shown only when initFm returns true, and
    // the result is its m_isOK after that.
    std::unique_ptr<TQelForm> dialog(qel::module::MakeWindow(QLatin1String(className)));
    if (!dialog) {
        ShowHintMessage(QStringLiteral("该功能不可用"), true, 1500);
        return false;
    }
    if (dialog->initFm(mode, value, int(tag)))
        qel::baseforms::ShowModalDialog(dialog.get());
    return dialog->m_isOK;
}

void TfPatientView::act_PriceExecute(QObject *)
{
    if (!allowed(act_Price))
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Price);
    if (lock.Skipped())
        return;
    const QString id = selectedPatient();
    if (id.isEmpty())
        return;
    // Charging needs a card number on the row, as refund does.
    if (rowValue("cardno").trimmed().isEmpty()) {
        ShowHintMessage(QStringLiteral("没找到该病人的卡号信息"), true, 1500);
        return;
    }
    if (runRegistered("TfmCardPrice", 1, id, ComponentTag(act_Price)))
        bteSearchQelDelayChange();
}

void TfPatientView::ac_ChangeCardExecute(QObject *)
{
    if (!allowed(ac_ChangeCard))
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, ac_ChangeCard);
    if (lock.Skipped())
        return;
    const QString id = selectedPatient();
    // Change card checks no card number; an empty id skips the dialog.
    if (!id.isEmpty() && runRegistered("TfChangeCard", 1, id, ComponentTag(ac_ChangeCard)))
        bteSearchQelDelayChange();
}

void TfPatientView::act_MergeExecute(QObject *)
{
    if (!allowed(act_Merge))
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Merge);
    if (lock.Skipped())
        return;
    const QString id = selectedPatient();
    if (id.isEmpty())
        return;
    // The merge window lives on the stack for the modal run and gets mode 1, the selected id as
    // master and the merge action's tag.
    TfPatMerge dialog;
    if (dialog.initFm(1, id, int(ComponentTag(act_Merge))))
        qel::baseforms::ShowModalDialog(&dialog);
    if (dialog.m_isOK)
        bteSearchQelDelayChange();
}

void TfPatientView::ac_IntegralExecute(QObject *)
{
    if (!allowed(ac_Integral))
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Integral);
    if (lock.Skipped())
        return;
    const QString id = selectedPatient();
    if (id.isEmpty())
        return;
    // The list reloads after the points dialog whatever it returned.
    runRegistered("TfIntegralConsume", 1, id, ComponentTag(ac_Integral));
    bteSearchQelDelayChange();
}

void TfPatientView::PasswordExecute(int mode)
{
    // Neither password mode calls allowed(); the row's card number goes to TfSetPassword together
    // with the menu id rather than the action's tag.
    TQelAction *action = mode == 2 ? ac_SetPassword : ac_ResetPassword;
    TQelFormEx::TEventLock lock(QelFormEx1, action);
    if (lock.Skipped())
        return;
    if (selectedPatient().isEmpty())
        return;
    // A blank card " " still opens the window, as the card holder's tools do.
    const QString card = rowValue("cardno");
    if (card.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择有卡号患者"), true, 1500);
        return;
    }
    TfSetPassword dialog;
    if (dialog.initFm(mode, card, int(kMenuID)))
        qel::baseforms::ShowModalDialog(&dialog);
}

void TfPatientView::ac_ReturnCardExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_ReturnCard);
    if (lock.Skipped())
        return;
    const QString id = selectedPatient();
    if (id.isEmpty())
        return;
    // Trimmed here, so a blank card " " refuses the return, unlike the untrimmed password check.
    const QString card = rowValue("cardno").trimmed();
    if (card.isEmpty()) {
        ShowHintMessage(QStringLiteral("该患者无卡号，无法退卡"), true, 1500);
        return;
    }
    TAppPara *para = GetAppPara();
    if (!para || para->qelMessageBox(QStringLiteral("确定要退还卡号【") + card +
                                         QStringLiteral("】吗？"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    TqelParam *session = GetQelParam();
    // The return statement comes from the session's "SQL"/"fPatientReturnCard" text with card and
    // patient id; a missing text or empty SQL stops without a hint.
    if (!session->setSqlAppCode(QStringLiteral("SQL"), QStringLiteral("fPatientReturnCard")))
        return;
    session->qelResSql()->AddParam(QStringLiteral("CardNo"), card, qelStrQuoted);
    session->qelResSql()->AddParam(QStringLiteral("patientid"), id, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    if (sql.isEmpty() || !ExecSQL(sql))
        return;
    ShowHintMessage(QStringLiteral("退卡号成功"), false, 1500);
    // After a return the list is refreshed at once rather than through the delayed search.
    act_Refresh->Execute(this);
}

void TfPatientView::ac_RecordQueryExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_RecordQuery);
    if (lock.Skipped())
        return;
    // No modal run: the records view becomes a host tab, opened with value "0" rather than the
    // selected patient.
    TQelForm *form = qel::module::MakeWindow(QStringLiteral("TfMemberRecordView"));
    if (!form) {
        ShowHintMessage(QStringLiteral("该功能不可用"), true, 1500);
        return;
    }
    form->setQelParentForm(this);
    form->initFm(1, QStringLiteral("0"), int(ComponentTag(ac_RecordQuery)));
    // The host owns the tab from here; without a host the form goes.
    TqelParam *session = GetQelParam();
    if (!session || session->AddFormTab(form, ComponentTag(ac_RecordQuery)) < 0)
        delete form;
}

void TfPatientView::ac_ReadCardExecute(QObject *)
{
    QString patient, card;
    // OnReadCard, when set, replaces TfReadCard; a false result from either leaves filters and
    // search box as they were.
    if (OnReadCard) {
        if (!OnReadCard(patient, card))
            return;
    } else {
        TfReadCard reader;
        if (!reader.ReadCard(false))
            return;
        patient = reader.GetValue(QStringLiteral("patientid"));
        card = reader.GetValue(QStringLiteral("CardNO"));
    }
    // The read values wait for SetCondition, which uses and clears them; the card number also goes
    // into the search box before the delayed search.
    m_rPatienID = patient.trimmed();
    m_rCardNO = card.trimmed();
    bteSearch->setText(m_rCardNO);
    bteSearchQelDelayChange();
    activateWindow();
}

void TfPatientView::ac_PinYinExecute(QObject *)
{
    // The rebuild runs between the two SetHisMainUnEnabled calls, and the list is then refreshed
    // so the regenerated pinyin and wubi show.
    ShowHintMessage(QStringLiteral("正在生成拼音及五笔中，请稍后..."), false, 1500);
    SetHisMainUnEnabled(20000);
    qel::master::RebuildInitials(this, ac_PinYin, QStringLiteral("t_cli_patient"), false);
    SetHisMainUnEnabled(10);
    act_Refresh->Execute(this);
}

// ---- relate ----

bool TfPatientView::Relate()
{
    // Needs a row with a non-zero id and a pending card. E.g. mode 1, card "A01" and row id 42 go
    // to relateVisitCard("42", "A01").
    const QString id = rowValue("id").trimmed();
    const auto rowId = qel::guards::RowId(id);
    if (!rowId || *rowId == 0)
        return false;
    const QString card = g_patViewRelateCard.trimmed();
    if (card.isEmpty())
        return false;
    const QString patient = QString::number(*rowId);
    return g_patViewRelateMode == 2 ? relateMemberCard(patient, card)
                                    : relateVisitCard(patient, card);
}

bool TfPatientView::relateMemberCard(const QString &id, const QString &card)
{
    TAppPara *para = GetAppPara();
    if (!para || para->qelMessageBox(QStringLiteral("确定要把卡号【") + card +
                                         QStringLiteral("】关联该病人？"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // Writes only the card row, with the guard statement first so a card taken since the question
    // fails the whole transaction; success clears the card, sets m_isOK for the modal caller and
    // closes.
    TStringList sqls;
    sqls.Add(qel::people::MemberCardGuardStatement(card, id, QStringLiteral("relate")));
    sqls.Add(QStringLiteral("update T_Bas_card set state = 1,patientid= ") + SqlQuoted(id) +
             QStringLiteral(" where cardno = ") + SqlQuoted(card));
    if (!TransSQL(sqls))
        return false;
    g_patViewRelateCard.clear();
    m_isOK = true;
    ShowHintMessage(QStringLiteral("关联成功"), false, 1500);
    close();
    return true;
}

bool TfPatientView::relateVisitCard(const QString &id, const QString &card)
{
    const QString own = rowValue("cardno");
    // A card other than empty or a single space means the patient already holds one; the later
    // update repeats this through cardno=' '.
    if (!own.isEmpty() && own != u" ") {
        if (TAppPara *para = GetAppPara())
            para->qelMessageBox(QStringLiteral("该患者已经有会员卡不能再关联！"),
                                MB_OK | MB_ICONINFORMATION);
        return false;
    }
    TAppPara *para = GetAppPara();
    if (!para)
        return false;
    const QString quoted = SqlQuoted(card);
    TADOQuery used;
    if (!OpenSQL(QStringLiteral("select count(*) count from t_cli_patient where cardno = ") + quoted,
                 &used))
        return false;
    // Any patient holding this card number refuses the link; an empty result or an unreadable
    // count counts as taken.
    if (used.IsEmpty() ||
        StrToIntDef(used.FieldByName(QStringLiteral("count"))->AsString().trimmed(), 1) >= 1) {
        para->qelMessageBox(qel::people::CardTakenRefusal(card), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    TADOQuery cardRow;
    // The card row supplies the member type and gift; with no row both stay unset and only the
    // card number is written.
    if (!OpenSQL(QStringLiteral("select typeid,disamt from T_Bas_card where cardno = ") + quoted,
                 &cardRow))
        return false;
    QString typeId;
    Currency gift;
    if (!cardRow.IsEmpty()) {
        typeId = cardRow.FieldByName(QStringLiteral("typeid"))->AsString().trimmed();
        Currency::tryParse(cardRow.FieldByName(QStringLiteral("disamt"))->AsString().trimmed(), gift);
    }
    bool takeGift = false;
    // Asked only for a positive gift, shown rounded to two places, while the unrounded
    // gift.toString() goes into the SQL.
    if (gift > Currency())
        takeGift = para->qelMessageBox(QStringLiteral("该卡号【") + card +
                                           QStringLiteral("】有赠送金额:") +
                                           gift.rounded(2).toString() +
                                           QStringLiteral("是否添加？"),
                                       MB_YESNO | MB_ICONQUESTION) == IDYES;
    // The link question comes last; answering no writes nothing, even after the gift was accepted.
    if (para->qelMessageBox(QStringLiteral("确定要把卡号【") + card +
                                QStringLiteral("】关联该病人？"),
                            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // One transaction, the guard first: a card issued or related elsewhere since the
    // checks, or a patient given a card meanwhile, writes nothing.
    TStringList sqls;
    sqls.Add(qel::people::MemberCardGuardStatement(card, id, QStringLiteral("relate")));
    QString set = QStringLiteral("update t_cli_patient set cardno=") + quoted;
    if (!typeId.isEmpty())
        set += QStringLiteral(",typeid=") + SqlQuoted(typeId);
    if (takeGift)
        set += QStringLiteral(",disamt=disamt+") + gift.toString();
    // The cardno=' ' condition is followed by the rows guard, given 1 and the refusal text, so a
    // patient given a card meanwhile stops the transaction.
    sqls.Add(set + QStringLiteral(" where id=") + id + QStringLiteral(" and cardno=' '"));
    sqls.Add(qel::guards::RowsGuardStatement(1, QStringLiteral("该患者已经有会员卡不能再关联！")));
    if (takeGift) {
        // One new key serves as both id and code of the gift's payment row, which records the
        // operator and the card number.
        const QString key = QString::number(para->GetKeyID());
        TqelParam *session = GetQelParam();
        sqls.Add(QStringLiteral("insert into t_cli_patient_payment(id,code,patientid,sflag,type,"
                                "payflag,amount,checkoutid,opterid,optdate,memo,cardno) values(") +
                 key + QLatin1Char(',') + SqlQuoted(key) + QLatin1Char(',') + SqlQuoted(id) +
                 QStringLiteral(",3,0,'9',") + gift.toString() + QStringLiteral(",0,") +
                 SqlQuoted(session ? session->m_opterID : QString()) +
                 QStringLiteral(",getdate(),'病人添加卡赠送',") + quoted + QLatin1Char(')'));
    }
    sqls.Add(QStringLiteral("update T_Bas_card set state = 1,patientid= ") + SqlQuoted(id) +
             QStringLiteral(" where cardno = ") + quoted);
    // The list refreshes whether or not the transaction went through; only success clears the
    // card, sets m_isOK and closes.
    const bool ok = TransSQL(sqls);
    act_Refresh->Execute(this);
    if (!ok)
        return false;
    ShowHintMessage(QStringLiteral("关联成功"), false, 1500);
    g_patViewRelateCard.clear();
    m_isOK = true;
    close();
    return true;
}
