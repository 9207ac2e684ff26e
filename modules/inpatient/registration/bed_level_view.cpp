/*
 * Lists bed grades with a search box and in-use/stopped tabs, and shows the selected grade's fee
 * rows beside them. Loading runs as a chain: a tab change, search, refresh or action calls
 * LoadGrades. LoadGrades calls rowChanged, which calls LoadFees and updates the status bar. Add
 * and modify open TfBedLevel modally and reload afterwards; m_iRow and m_iOptType carry the edited
 * row across the reload. Disable and enable toggle the grade's state, and disabling is refused
 * while live beds use the grade.
 */
#include "modules/inpatient/registration/bed_level_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/form_messages.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/registration/bed_level.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/filter_base.h"
#include "modules/inpatient/registration/ward.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "modules/shared/baseforms/filter_base.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qel::inpatient;

// Each action gets a tag one to four above the form's privilege id, so SetPrivilege can enable the
// actions one by one. FormCreate runs after every control and handler is bound.
TfBedLevelView::TfBedLevelView(QWidget *parent) : TQelIhpFrom(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fBedLevelView"));
    setWindowTitle(QStringLiteral("床位等级"));
    resize(900, 560);
    SetComponentTag(act_Add, kPrivilegeID + 1);
    SetComponentTag(act_Modify, kPrivilegeID + 2);
    SetComponentTag(act_Disable, kPrivilegeID + 3);
    SetComponentTag(act_Enable, kPrivilegeID + 4);
    SetComponentTag(ac_ShowCol, kSettingsID);
    act_Disable->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    act_Enable->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));

    auto *layout = NewListFormLayout(this);
    auto *bar = NewListToolBar(this);
    btnAdd = ListToolButton(bar, "btnAdd", act_Add);
    btnModify = ListToolButton(bar, "btnModify", act_Modify);
    btnDisable = ListToolButton(bar, "btnDisable", act_Disable);
    btnRefresh = ListToolButton(bar, "btnRefresh", act_Refresh);
    btnSet = ListToolButton(bar, "btnSet", ac_ShowCol);
    auto *btnHelp = ListToolButton(bar, "btnHelp", ac_help);
    btnClose = ListToolButton(bar, "btnClose", act_Close);
    AddListToolBar(layout, bar,
                   {btnAdd, btnModify, btnDisable, btnRefresh, btnSet, btnHelp, btnClose});

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splMain"));
    // The pane supplies the search box, the state tabs and the grade grid in one call.
    const TInUseListPane pane = AddInUseListPane(split, QStringLiteral("床位等级"), "SG1");
    bteSearch = pane.search;
    tcState = pane.tabs;
    SG1 = pane.grid;
    SG2 = new TkivInputGrid(split);
    SG2->setObjectName(QStringLiteral("SG2"));
    SG2->setQelRowSelect(true);
    split->setSizes({420, 480});
    layout->addWidget(split, 1);

    sbMain = AddListStatusBar(this, layout, "sbMain", {320, 220, 220, 300});

    SG1->Loaded();
    SG2->Loaded();
    bteSearch->Loaded();
    SG1->viewport()->installEventFilter(this); // a double click modifies the grade

    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    act_Disable->OnExecute = [this](QObject *s) { act_DisableExecute(s); };
    act_Enable->OnExecute = [this](QObject *s) { act_EnableExecute(s); };
    act_Refresh->OnExecute = [this](QObject *) {
        LoadGrades();
        SetControlFocus(bteSearch);
    };
    ac_ShowCol->OnExecute = [this](QObject *) {
        ShowDictShowSet(SG2, QStringLiteral("T_Ihp_BadLevelView_SG2"), this);
    };
    act_tsQelAction->OnExecute = [this](QObject *) {
        LoadGrades();
        SetHisMainMess(qel::fmmess::kRestartPushTimer, m_iPrivilegeID);
    };
    tcState->OnChange = [this](QObject *) { tabChanged(); };
    // Typing reloads after the edit's delay, while the button reloads at once.
    bteSearch->OnQelDelayChange = [this](QObject *) { LoadGrades(); };
    bteSearch->OnQelButtonClick = [this](QObject *, int, int, QString &, QString &, bool &) {
        LoadGrades();
    };
    SG1->OnQelRowChange = [this](QObject *, int) { rowChanged(); };
    RouteListHints(QelFormEx1, sbMain, 2, QStringLiteral("  "), 3);
    FormCreate();
}

// Both dictionaries are opened on each init and the grids are cleared. Grades are loaded only on
// the first show, through tabChanged.
bool TfBedLevelView::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelIhpFrom::initFm(iOpt, sValue, iPrivilegeID);
    SetPrivilege();
    if (!SG1->OpenDict(GetDataDictSQL(QStringLiteral("T_Ihp_BadLevelView_SG1"), true)) ||
        !SG2->OpenDict(GetDataDictSQL(QStringLiteral("T_Ihp_BadLevelView_SG2"), true)))
        return false;
    SG1->ClearGrid(2);
    SG2->ClearGrid(2);
    return true;
}

void TfBedLevelView::showEvent(QShowEvent *e)
{
    TQelIhpFrom::showEvent(e);
    // Only the first show that the program itself triggers sets up the tab, focus and hints. Later
    // shows, such as restoring a minimized window, are skipped.
    if (m_shown || e->spontaneous())
        return;
    m_shown = true;
    tabChanged();
    SetControlFocus(bteSearch);
    QelFormEx1->SetControlHint();
    QelFormEx1->SetFormHint(GetFormHint());
    sbMain->setPanelText(0, OperatorPanelText());
}

void TfBedLevelView::tabChanged()
{
    // Tab 1 lists stopped grades; any other index counts as in use.
    const bool inUse = tcState->TabIndex() != 1;
    bteSearch->clear();
    // The shared button swaps between disable and enable. The search is cleared so the new tab
    // starts unfiltered.
    btnDisable->setDefaultAction(inUse ? act_Disable : act_Enable);
    SetPrivilege();
    LoadGrades();
}

// Empty when no data row is selected. RowId then fails, so the actions and LoadFees stop.
QString TfBedLevelView::currentId() const
{
    if (SG1->Row() < SG1->FixedRows())
        return QString();
    return SG1->GetValue(QStringLiteral("id")).trimmed();
}

QString TfBedLevelView::currentName() const
{
    if (SG1->Row() < SG1->FixedRows())
        return QString();
    return SG1->GetValue(QStringLiteral("bedrandname")).trimmed();
}

bool TfBedLevelView::LoadGrades()
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("T_Ihp_BadLevelView_SG1")))
        return false;
    TResSql *res = session->qelResSql();
    // The state sent is "1" for the stopped tab and "0" otherwise.
    res->AddParam(QStringLiteral("state"), QString::number(tcState->TabIndex() == 1 ? 1 : 0),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("condition"), bteSearch->text().trimmed(), qelStrQuoted);
    const QString sql = res->getsql();
    const bool ok = !sql.isEmpty() && SG1->OpenData(sql, true);
    // After a modify, the saved row is scrolled back into view if it is still inside the data. The
    // flag is reset even when loading fails, so a later reload does not scroll.
    if (ok && m_iOptType == 2 && m_iRow >= SG1->FixedRows() && m_iRow < SG1->GetUseRowCount())
        SG1->SetVisible(SG1->Col(), m_iRow, true, false);
    m_iOptType = 0;
    rowChanged();
    return ok;
}

void TfBedLevelView::rowChanged()
{
    LoadFees();
    sbMain->setPanelText(1, QStringLiteral(" 第") + QString::number(SG1->Row()) +
                                QStringLiteral("行  等级：") + currentName());
}

// The grid is cleared first, so a row without a valid id shows no fees and returns true rather
// than an error.
bool TfBedLevelView::LoadFees()
{
    SG2->ClearGrid(2);
    const std::optional<qint64> id = RowId(currentId());
    if (!id)
        return true;
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("T_Ihp_BadLevelView_SG2")))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("ID"), QString::number(*id), qelStrQuoted);
    const QString sql = res->getsql();
    return !sql.isEmpty() && SG2->OpenData(sql, true);
}

bool TfBedLevelView::eventFilter(QObject *watched, QEvent *e)
{
    // A double click is consumed only while modify is enabled. Otherwise it falls through to the
    // base class.
    if (watched == SG1->viewport() && e->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton && act_Modify->isEnabled()) {
        act_Modify->Execute(SG1);
        return true;
    }
    return TQelIhpFrom::eventFilter(watched, e);
}

void TfBedLevelView::act_AddExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Add);
    if (lock.Skipped())
        return;
    TfBedLevel grade;
    if (!grade.initFm(1, QString(), int(kPrivilegeID + 1)))
        return;
    // The list is reloaded after every add dialog, since the dialog sets m_isOK as soon as it
    // opens.
    ShowModalDialog(&grade);
    LoadGrades();
}

void TfBedLevelView::act_ModifyExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Modify);
    if (lock.Skipped() || !RowId(currentId()))
        return;
    // The row is remembered before the dialog so LoadGrades can bring it back into view.
    m_iRow = SG1->Row();
    TfBedLevel grade;
    if (!grade.initAltBySG(SG1, QString(), int(kPrivilegeID + 2)))
        return;
    ShowModalDialog(&grade);
    if (!grade.m_isOK)
        return;
    // This flag is read once by the next LoadGrades.
    m_iOptType = 2;
    LoadGrades();
}

void TfBedLevelView::act_DisableExecute(QObject *)
{
    if (tcState->TabIndex() == 1)
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Disable);
    if (lock.Skipped())
        return;
    const std::optional<qint64> id = RowId(currentId());
    const QString name = currentName();
    TDM *dm = GetDM();
    TAppPara *para = GetAppPara();
    if (!id || !dm || !para)
        return;
    const QString grade = QString::number(*id);
    const QString refusal = QStringLiteral("该床位等级已在使用中，不能停用");
    const QString liveBeds =
        QStringLiteral("from T_Ihp_Bed where state <> 3 and bedrankid = ") + grade;
    // A failed count stops: nothing is known about the grade's beds.
    if (!OpenSQL(QStringLiteral("select count(*) num ") + liveBeds, dm->qry1))
        return;
    if (dm->getFieldByName(QStringLiteral("num")).toLongLong() > 0) {
        ShowHintMessage(refusal, true, 1500);
        return;
    }
    if (para->qelMessageBox(QStringLiteral("是否停用【") + name + QStringLiteral("】"),
                            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // A bed given the grade since the count keeps it in use.
    if (!ExecGuarded(this,
                     QStringLiteral("update T_Ihp_Bed_Rank set state = 1 where id = ") + grade +
                         QStringLiteral(" and not exists (select 1 ") + liveBeds + QLatin1Char(')'),
                     1, refusal))
        return;
    SetLogByDB(QStringLiteral("停用") + name, grade);
    LoadGrades();
}

void TfBedLevelView::act_EnableExecute(QObject *)
{
    // Enabling runs only on the stopped tab, and it checks no beds before the plain update.
    if (tcState->TabIndex() != 1)
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Enable);
    if (lock.Skipped())
        return;
    const std::optional<qint64> id = RowId(currentId());
    const QString name = currentName();
    TAppPara *para = GetAppPara();
    if (!id || !para)
        return;
    if (para->qelMessageBox(QStringLiteral("是否启用【") + name + QStringLiteral("】"),
                            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const QString grade = QString::number(*id);
    if (!ExecSQL(QStringLiteral("update T_Ihp_Bed_Rank set state = 0 where id = ") + grade))
        return;
    SetLogByDB(QStringLiteral("启用:") + name, grade);
    LoadGrades();
}
