/*
 * Manages beds in a list form: a ward tree picks the ward (its root, id 0, stands for all wards),
 * the state tabs and the search edit narrow the list, and LoadBeds runs one SQL template into
 * either the grid SG or the card board BG, as bTypeFlag says. Selecting a bed in either view sets
 * repair, free, scrap, modify and reuse from the bed's state text, and SetPrivilege is applied
 * afterwards. Each state action copies the selected bed into m_sBedId, m_sBedNO, m_sState and
 * m_sWard through readBed and checks the state. It then hands a conditional update to changeState,
 * which asks, runs it expecting one row, logs and reloads. Add and modify open TfBed modally and
 * reload afterwards, and the integer input dialog at the end stands apart from the form.
 */
#include "modules/inpatient/registration/bed_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/card_board.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/form_messages.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/fr_record.h"
#include "modules/inpatient/registration/bed.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/filter_base.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "modules/shared/baseforms/filter_base.h"
#include "modules/inpatient/registration/ward.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qel::inpatient
{

// Indexes follow the six tabs built in the constructor (0 all, 1 normal, 2 empty, 3 occupied, 4
// repair, 5 scrapped), and the values are repair, free, scrap. Example: tab 4 gives {false, true,
// true}, so a bed under repair can be freed or scrapped but not repaired again. Tab 5 falls to
// default, and the caller then leaves the actions to the privileges.
std::optional<std::array<bool, 3>> BedTabActions(int tabIndex)
{
    switch (tabIndex) {
    case 0:
        return std::array<bool, 3>{true, true, true};
    case 1:
    case 2:
        return std::array<bool, 3>{true, false, true};
    case 3:
        return std::array<bool, 3>{false, false, false};
    case 4:
        return std::array<bool, 3>{false, true, true};
    default:
        return std::nullopt;
    }
}

// The text is trimmed first, so " 2" counts as "2". State "0" (free) allows repair, scrap and
// modify, "1" allows nothing, "2" allows free and scrap, and "3" allows only reuse. Any other
// text, including the empty text of an unselected card, enables all five.
TBedActions BedStateActions(const QString &state)
{
    const QString s = state.trimmed();
    if (s == QLatin1String("0"))
        return {true, false, true, true, false};
    if (s == QLatin1String("1"))
        return {false, false, false, false, false};
    if (s == QLatin1String("2"))
        return {false, true, true, false, false};
    if (s == QLatin1String("3"))
        return {false, false, false, false, true};
    return {true, true, true, true, true};
}

QString BedChangedText()
{
    return QStringLiteral("数据有变动请刷新后再试");
}

} // namespace qel::inpatient

using namespace qel::inpatient;

namespace
{
// Named, not tied to one action: scrap and reuse share it.
const char kScrapLock[] = "act_Delete";
// Shown in status panel 3 only while the card board is visible; ToggleView clears it for the
// table.
const char kCardLegend[] = "蓝色表示空闲床位、黑色表示在用床位、红色表示在修缮中的床位";
} // namespace

// The base's delete and enable actions are reused as scrap and reuse and renamed, so their base
// bindings stay attached to these buttons.
TfBedView::TfBedView(QWidget *parent) : TQelIhpFrom(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fBedView"));
    setWindowTitle(QStringLiteral("床位管理"));
    resize(960, 600);
    act_Repair = ac_Ihp_Repair;
    act_Free = ac_Ihp_EmptyBed;
    act_Scrap = act_Delete;
    act_Reuse = act_Enable;
    act_Table = ac_Ihp_Table;
    act_Scrap->setText(QStringLiteral("报废"));
    act_Reuse->setText(QStringLiteral("撤销"));
    act_Table->setText(QStringLiteral("卡片"));
    act_Repair->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    act_Free->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    act_Scrap->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    // Privilege tags are offsets from the menu privilege: +1 add, +2 modify, +3 scrap, +4 repair,
    // +5 free. Settings and reuse take their own IDs.
    SetComponentTag(act_Add, kPrivilegeID + 1);
    SetComponentTag(act_Modify, kPrivilegeID + 2);
    SetComponentTag(act_Scrap, kPrivilegeID + 3);
    SetComponentTag(act_Repair, kPrivilegeID + 4);
    SetComponentTag(act_Free, kPrivilegeID + 5);
    SetComponentTag(ac_ShowCol, kSettingsID);
    SetComponentTag(act_Reuse, kReuseID);

    auto *layout = NewListFormLayout(this);
    auto *bar = NewListToolBar(this);
    btnAdd = ListToolButton(bar, "btnAdd", act_Add);
    btnModify = ListToolButton(bar, "btnModify", act_Modify);
    btnRepair = ListToolButton(bar, "btnRepair", act_Repair);
    btnFree = ListToolButton(bar, "btnFree", act_Free);
    btnScrap = ListToolButton(bar, "btnScrap", act_Scrap);
    btnReuse = ListToolButton(bar, "btnReuse", act_Reuse);
    btnTable = ListToolButton(bar, "btnTable", act_Table);
    btnRefresh = ListToolButton(bar, "btnRefresh", act_Refresh);
    btnSet = ListToolButton(bar, "btnSet", ac_ShowCol);
    auto *btnHelp = ListToolButton(bar, "btnHelp", ac_help);
    btnClose = ListToolButton(bar, "btnClose", act_Close);
    AddListToolBar(layout, bar,
                   {btnAdd, btnModify, btnRepair, btnFree, btnScrap, btnReuse, btnTable, btnRefresh,
                    btnSet, btnHelp, btnClose});

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splMain"));
    TV = new TkivTreeView(split);
    TV->setObjectName(QStringLiteral("TV"));
    // The tree's root id "-1" matches the pid of the "所有病区" row that loadWards selects, so that
    // row is the single top node and every active ward hangs under it.
    BindIdTree(TV);
    TV->setQelRootID(QStringLiteral("-1"));
    TV->setQelCheckBox(false);
    auto *right = new QWidget(split);
    right->setObjectName(QStringLiteral("pnlClient"));
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 4, 4, 4);
    bteSearch = AddListSearchRow(right, rightLayout, QStringLiteral("编号、名称、拼音、五笔"));
    lblList = new QLabel(QStringLiteral("床位列表(所有病区)："), right);
    lblList->setObjectName(QStringLiteral("lblList"));
    rightLayout->addWidget(lblList);
    tcState = AddListStateTabs(right, rightLayout,
                               {QStringLiteral("所有床位"), QStringLiteral("正常床位"),
                                QStringLiteral("空床"), QStringLiteral("占用"),
                                QStringLiteral("修缮"), QStringLiteral("报废")});
    // Page 0 is the grid and page 1 the card board; ToggleView switches between them and LoadBeds
    // fills only the one bTypeFlag names.
    pages = new QStackedWidget(right);
    SG = new TkivInputGrid(pages);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelRowSelect(true);
    BG = new TqelButtonGroup(pages);
    BG->setObjectName(QStringLiteral("BG"));
    pages->addWidget(SG);
    pages->addWidget(BG);
    rightLayout->addWidget(pages, 1);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 4);
    split->setSizes({180, 780});
    layout->addWidget(split, 1);

    sbMain = AddListStatusBar(this, layout, "sbMain", {300, 200, 200, 400});

    SG->Loaded();
    SG->viewport()->installEventFilter(this); // a double click modifies
    BG->viewport()->installEventFilter(this);
    TV->Loaded();
    bteSearch->Loaded();

    // Scrap and reuse are bound to their own handlers here, replacing whatever OnExecute the base
    // actions carried.
    act_Repair->OnExecute = [this](QObject *s) { act_RepairExecute(s); };
    act_Free->OnExecute = [this](QObject *s) { act_FreeExecute(s); };
    act_Scrap->OnExecute = [this](QObject *s) { act_ScrapExecute(s); };
    act_Reuse->OnExecute = [this](QObject *s) { act_ReuseExecute(s); };
    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    act_Table->OnExecute = [this](QObject *) { ToggleView(); };
    act_Refresh->OnExecute = [this](QObject *) { RefreshAll(); };
    ac_ShowCol->OnExecute = [this](QObject *) {
        ShowDictShowSet(SG, QStringLiteral("t_Ihp_bed"), this);
    };
    // The tab of the host shows this window again.
    act_tsQelAction->OnExecute = [this](QObject *) {
        // Reloads wards and beds whenever the host tab brings the form back, so changes made
        // elsewhere show up.
        RefreshAll();
        SetHisMainMess(qel::fmmess::kRestartPushTimer, m_iPrivilegeID);
    };
    tcState->OnChange = [this](QObject *) { tabChanged(); };
    TV->OnChange = [this](QObject *, TTreeNode *) { wardChanged(); };
    // Both the delayed typing change and the edit's button rerun the list with the current text.
    bteSearch->OnQelDelayChange = [this](QObject *) { LoadBeds(); };
    bteSearch->OnQelButtonClick = [this](QObject *, int, int, QString &, QString &, bool &) {
        LoadBeds();
    };
    SG->OnQelRowChange = [this](QObject *, int) { bedSelected(false); };
    BG->OnClick = [this](QObject *) { bedSelected(true); };
    RouteListHints(QelFormEx1, sbMain, 2, QStringLiteral("    "), 3);
    FormCreate();
}

// The grid's columns come from the dictionary of t_Ihp_bed, the ward tree is built, and the card
// template "BedView_card" is applied when the setting is not empty. Any failure returns false and
// the form is not opened. No bed list is loaded here; the first load happens in showEvent.
bool TfBedView::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelIhpFrom::initFm(iOpt, sValue, iPrivilegeID);
    SetPrivilege();
    if (!SG->OpenDict(GetDataDictSQL(QStringLiteral("t_Ihp_bed"), true)))
        return false;
    SG->ClearGrid(2);
    if (!loadWards())
        return false;
    const QString card = GetQelParam()->getSqlAppDetailByID(QStringLiteral("BedView_card"));
    if (!card.isEmpty())
        BG->ResolveStr(card);
    // Reset to the table so that the toggle in showEvent, which expects 1, lands on 0.
    bTypeFlag = 0;
    pages->setCurrentWidget(SG);
    return true;
}

void TfBedView::showEvent(QShowEvent *e)
{
    TQelIhpFrom::showEvent(e);
    // Only the first non-spontaneous show initialises; shows raised by the window system, such as
    // a restore, change nothing.
    if (m_shown || e->spontaneous())
        return;
    m_shown = true;
    bTypeFlag = 1; // the toggle below starts the table view
    ToggleView();
    SetControlFocus(bteSearch);
    QelFormEx1->SetControlHint();
    QelFormEx1->SetFormHint(GetFormHint());
    sbMain->setPanelText(0, OperatorPanelText());
}

// A left double click on a grid data row runs modify, while one on the header rows falls through
// to the base. On the card board, the card under the pointer is selected first when the pointer
// hits one. Modify runs regardless, and act_ModifyExecute itself rejects an empty card selection.
bool TfBedView::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        if (watched == SG->viewport() && SG->Row() >= SG->FixedRows()) {
            act_Modify->Execute(SG);
            return true;
        }
        if (watched == BG->viewport()) {
            const QPoint p = static_cast<QMouseEvent *>(e)->position().toPoint();
            if (BG->SetIndexByXY(p.x(), p.y()) >= 0)
                bedSelected(true);
            act_Modify->Execute(BG);
            return true;
        }
    }
    return TQelIhpFrom::eventFilter(watched, e);
}

// m_bInit keeps wardChanged from loading beds while the tree is cleared and the root is
// reselected. Only wards with state 0 are listed. On failure the tree stays empty, a hint shows
// and false is returned.
bool TfBedView::loadWards()
{
    m_bInit = true;
    TV->ClearTree(nullptr, true);
    const bool ok =
        TV->OpenData(QStringLiteral("select 0 id, -1 pid, '所有病区' name union all "
                                    "select id, 0 pid, name from t_Ihp_ward where state=0"));
    if (ok)
        if (TTreeNode *root = TV->GetFirstNode()) {
            root->setExpanded(true);
            TV->setSelected(root);
        }
    m_bInit = false;
    if (!ok)
        ShowHintMessage(QStringLiteral("加载病区信息出错"), true, 1500);
    return ok;
}

// Empty when no node is selected or the node carries no data. The root yields "0".
QString TfBedView::selectedWard() const
{
    TTreeNode *node = TV->Selected();
    return node && node->Data() ? node->Data()->sID.trimmed() : QString();
}

// The SQL comes from the app template "sg"/"BedView" with three parameters: state as the tab index
// 0..5, wardid only for a positive ward id (so the root "0" lists all wards), and condition as the
// trimmed search text. An empty generated SQL returns false without touching either view.
bool TfBedView::LoadBeds()
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("BedView")))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("state"), QString::number(tcState->TabIndex()), qelStrQuoted);
    const std::optional<qint64> ward = RowId(selectedWard());
    if (ward && *ward > 0)
        res->AddParam(QStringLiteral("wardid"), QString::number(*ward), qelStrQuoted);
    res->AddParam(QStringLiteral("condition"), bteSearch->text().trimmed(), qelStrQuoted);
    const QString sql = res->getsql();
    if (sql.isEmpty())
        return false;
    bool ok = false;
    // The table opens the SQL directly. The card board is filled from a separate query, so the
    // grid keeps its previous rows while cards are shown.
    if (bTypeFlag == 0) {
        ok = SG->OpenData(sql, true);
    } else {
        TADOQuery query;
        ok = OpenSQL(sql, &query);
        if (ok)
            BG->refreshDate(query);
    }
    return ok;
}

// The ward id is captured before loadWards resets the selection to the root. The loop searches
// only the root's direct children and reselects the match under m_bInit, so the single LoadBeds
// below is the only reload. When the ward no longer exists, the root stays selected and all wards
// are listed.
void TfBedView::RefreshAll()
{
    const QString ward = selectedWard();
    loadWards();
    TTreeNode *root = TV->GetFirstNode();
    for (int i = 0; root && i < root->Count(); ++i)
        if (TTreeNode *n = root->Item(i); n->Data() && n->Data()->sID == ward) {
            m_bInit = true;
            TV->setSelected(n);
            m_bInit = false;
            break;
        }
    LoadBeds();
    SetControlFocus(bteSearch);
}

void TfBedView::wardChanged()
{
    // Set during tree rebuilds, so programmatic selections do not trigger a reload.
    if (m_bInit)
        return;
    LoadBeds();
    // A card selection from the previous ward would point at a card that may no longer exist, so
    // it is cleared.
    if (bTypeFlag == 1)
        BG->SetSelect(QString(), QString(), 0);
    TTreeNode *node = TV->Selected();
    const bool root = !node || !node->Data() || node->Data()->sID == QLatin1String("0");
    lblList->setText(QStringLiteral("床位列表(") +
                     (root ? QStringLiteral("所有病区") : node->Text()) + QStringLiteral(")："));
}

void TfBedView::tabChanged()
{
    // Privileges are applied before and again after the tab rule, so the rule never leaves an
    // action enabled that the privileges disable. On the scrapped tab, only the first call runs.
    SetPrivilege();
    if (const auto on = BedTabActions(tcState->TabIndex())) {
        act_Repair->setEnabled((*on)[0]);
        act_Free->setEnabled((*on)[1]);
        act_Scrap->setEnabled((*on)[2]);
        SetPrivilege();
    }
    LoadBeds();
}

void TfBedView::bedSelected(bool fromCard)
{
    QString state, bedno;
    if (fromCard) {
        const int i = BG->ItemIndex();
        if (i >= 0) {
            state = BG->getValue(i, QStringLiteral("bstate"));
            bedno = BG->getValue(i, QStringLiteral("bedno"));
        }
        sbMain->setPanelText(1, QStringLiteral("表格按钮切换成表格模式"));
    } else {
        // A header row returns before any action state changes, so the previous bed's rule stays
        // in force.
        if (SG->Row() < SG->FixedRows())
            return;
        state = SG->GetValue(QStringLiteral("bstate"));
        bedno = SG->GetValue(QStringLiteral("bedno"));
        sbMain->setPanelText(1, QStringLiteral(" 第") + QString::number(SG->Row()) +
                                    QStringLiteral("行  床位：") + bedno);
    }
    // Example: a grid row with bstate "1" disables all five actions; a card click with no card
    // under it gives empty state and enables all five until privileges apply.
    const TBedActions on = BedStateActions(state);
    act_Repair->setEnabled(on.repair);
    act_Free->setEnabled(on.free);
    act_Scrap->setEnabled(on.scrap);
    act_Modify->setEnabled(on.modify);
    act_Reuse->setEnabled(on.reuse);
    SetPrivilege();
}

// Flips the flag, shows the matching page and reloads into it, since LoadBeds reads bTypeFlag.
// Column settings apply only to the grid, so they are disabled on the card board.
void TfBedView::ToggleView()
{
    bTypeFlag = bTypeFlag == 0 ? 1 : 0;
    const bool card = bTypeFlag == 1;
    pages->setCurrentWidget(card ? static_cast<QWidget *>(BG) : SG);
    act_Table->setText(card ? QStringLiteral("表格") : QStringLiteral("卡片"));
    ac_ShowCol->setEnabled(!card);
    sbMain->setPanelText(3, card ? QString::fromUtf8(kCardLegend) : QString());
    LoadBeds();
    SetPrivilege();
}

bool TfBedView::readBed()
{
    // Cleared first so that a failed read never leaves the previous bed's values behind for the
    // actions.
    m_sBedId.clear();
    m_sBedNO.clear();
    m_sState.clear();
    m_sWard.clear();
    if (bTypeFlag == 1) {
        const int i = BG->ItemIndex();
        if (i >= 0) {
            m_sBedId = BG->getValue(i, QStringLiteral("id")).trimmed();
            m_sBedNO = BG->getValue(i, QStringLiteral("bedno")).trimmed();
            m_sState = BG->getValue(i, QStringLiteral("bstate")).trimmed();
            m_sWard = BG->getValue(i, QStringLiteral("wardid")).trimmed();
        }
    } else if (SG->Row() >= SG->FixedRows()) {
        m_sBedId = SG->GetValue(QStringLiteral("id")).trimmed();
        m_sBedNO = SG->GetValue(QStringLiteral("bedno")).trimmed();
        m_sState = SG->GetValue(QStringLiteral("bstate")).trimmed();
        m_sWard = SG->GetValue(QStringLiteral("wardid")).trimmed();
    }
    // Id and ward must give a value through RowId, while the number and the state only have to be
    // non-empty; otherwise the hint shows and no action proceeds.
    if (!RowId(m_sBedId) || m_sBedNO.isEmpty() || m_sState.isEmpty() || !RowId(m_sWard)) {
        ShowHintMessage(QStringLiteral("请选择要操作的床位！"), true, 1500);
        return false;
    }
    return true;
}

// Shared by the repair, free, scrap and reuse handlers. Without app parameters, or on any answer
// other than yes, nothing is written and nothing is reloaded.
void TfBedView::changeState(const QString &question, const QString &sql, const QString &logText,
                            const QString &doneText)
{
    TAppPara *para = GetAppPara();
    if (!para || para->qelMessageBox(QStringLiteral("床号：【") + m_sBedNO +
                                         QStringLiteral("】, ") + question,
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // ExecGuarded is given 1 and BedChangedText, so an update that matches no row, because the
    // state changed since the list was read, writes nothing and shows that text. Only a successful
    // write is logged against the bed id and hinted.
    if (ExecGuarded(this, sql, 1, BedChangedText())) {
        SetLogByDB(logText + m_sBedNO, m_sBedId);
        ShowHintMessage(doneText, false, 1500);
    }
    // Runs after every yes, whether the write succeeded or not, so the list shows the bed's actual
    // state.
    LoadBeds();
}

void TfBedView::act_RepairExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Repair);
    if (lock.Skipped() || !readBed())
        return;
    // Only state "0" proceeds. "1" and "2" get their own hints, and any other state, for example
    // "3", returns silently.
    if (m_sState == QLatin1String("1")) {
        ShowHintMessage(QStringLiteral("该床位正在使用，无法置为修缮"), true, 1500);
        return;
    }
    if (m_sState == QLatin1String("2")) {
        ShowHintMessage(QStringLiteral("该床位已处于修缮状态"), true, 1500);
        return;
    }
    if (m_sState != QLatin1String("0"))
        return;
    // The "and state=0" condition makes the update a no-op when another workstation moved the bed
    // first, and changeState then reports the change.
    changeState(QStringLiteral("是否设置为修缮!"),
                QStringLiteral("update t_Ihp_bed set state =2 where id=") + m_sBedId +
                    QStringLiteral(" and state=0"),
                QStringLiteral("修缮 床位："), QStringLiteral("床位设置修缮成功!"));
}

void TfBedView::act_FreeExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Free);
    if (lock.Skipped() || !readBed())
        return;
    if (m_sState == QLatin1String("0")) {
        ShowHintMessage(QStringLiteral("该床位已经处于空闲状态"), true, 1500);
        return;
    }
    if (m_sState == QLatin1String("1")) {
        ShowHintMessage(QStringLiteral("该床位正在使用，无法置为空床"), true, 1500);
        return;
    }
    // Only a bed under repair ("2") can be freed; the update repeats that condition.
    if (m_sState != QLatin1String("2"))
        return;
    changeState(QStringLiteral("是否设置为空床!"),
                QStringLiteral("update t_Ihp_bed set state =0 where id=") + m_sBedId +
                    QStringLiteral(" and state=2"),
                QStringLiteral("空床 床位："), QStringLiteral("床位已设置为空床!"));
}

// Locked by name rather than by action, so reuse and scrap exclude each other.
void TfBedView::act_ScrapExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, nullptr, QString::fromLatin1(kScrapLock));
    if (lock.Skipped() || !readBed())
        return;
    // Any state other than "0" or "2" is refused with the in-use hint, including an already
    // scrapped "3".
    if (m_sState != QLatin1String("0") && m_sState != QLatin1String("2")) {
        ShowHintMessage(QStringLiteral("该床位正在使用无法报废"), true, 1500);
        return;
    }
    changeState(QStringLiteral("是否报废!"),
                QStringLiteral("update t_Ihp_bed set state =3 where id=") + m_sBedId +
                    QStringLiteral(" and state in (0, 2)"),
                QStringLiteral("报废 床位："), QStringLiteral("床位已报废!"));
}

void TfBedView::act_ReuseExecute(QObject *)
{
    // Reuse and scrap share one lock: neither runs while the other asks.
    TQelFormEx::TEventLock lock(QelFormEx1, nullptr, QString::fromLatin1(kScrapLock));
    if (lock.Skipped() || !readBed())
        return;
    if (m_sState != QLatin1String("3")) {
        ShowHintMessage(QStringLiteral("只能撤销已报废的床位"), true, 1500);
        return;
    }
    TDM *dm = GetDM();
    if (!dm)
        return;
    // A live bed is any bed of the same ward and number not in state 3. The number is quoted
    // through SqlQuoted, while the ward and id are inserted as read by readBed.
    const QString live = QStringLiteral("from t_Ihp_bed where wardid=") + m_sWard +
                         QStringLiteral(" and bedno=") + SqlQuoted(m_sBedNO) +
                         QStringLiteral(" and state <> 3");
    const QString taken =
        QStringLiteral("该病区已经存在床位【") + m_sBedNO + QStringLiteral("】，无法撤销该床位");
    // A failed count stops: nothing is known about the ward's numbers.
    if (!OpenSQL(QStringLiteral("select count(*) count ") + live, dm->qry1))
        return;
    // Example: ward 12 already has a free bed "05", so the count is 1 and reusing a scrapped "05"
    // in ward 12 stops with the hint.
    if (dm->getFieldByName(QStringLiteral("count")).toLongLong() > 0) {
        ShowHintMessage(taken, true, 1500);
        return;
    }
    // The update repeats the count as "not exists", so a bed that takes the number after the count
    // makes it match no row, and changeState shows the changed-data text.
    changeState(QStringLiteral("是否撤销到可用状态"),
                QStringLiteral("update t_Ihp_bed set state = 0 where id=") + m_sBedId +
                    QStringLiteral(" and state=3 and not exists (select 1 ") + live +
                    QLatin1Char(')'),
                QStringLiteral("撤销 床位："), QStringLiteral("床位已撤销"));
}

void TfBedView::act_AddExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Add);
    if (lock.Skipped())
        return;
    const std::optional<qint64> ward = RowId(selectedWard());
    TfBed bed;
    // Option 1 opens the dialog for a new bed, prefilled with the selected ward when it is
    // positive; under the root no ward is passed.
    if (!bed.initFm(1, ward && *ward > 0 ? QString::number(*ward) : QString(),
                    int(kPrivilegeID + 1)))
        return;
    ShowModalDialog(&bed);
    // Reloads even when the dialog was cancelled; only a confirmed save puts the new number into
    // panel 3.
    LoadBeds();
    if (bed.m_isOK)
        sbMain->setPanelText(3, QStringLiteral("增加床位号：") + bed.m_sNewNO);
}

void TfBedView::act_ModifyExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Modify);
    if (lock.Skipped())
        return;
    const bool card = bTypeFlag == 1;
    // In card view a missing card selection gets its own hint before readBed's general one.
    if (card && BG->ItemIndex() < 0) {
        ShowHintMessage(QStringLiteral("请先选择床位"), true, 1500);
        return;
    }
    if (!readBed())
        return;
    // Only free beds ("0") can be edited; occupied, repaired or scrapped beds are refused.
    if (m_sState != QLatin1String("0")) {
        ShowHintMessage(QStringLiteral("非空闲的床位不允许修改！"), true, 1500);
        return;
    }
    TfBed bed;
    // The card view opens the dialog by bed id with option 2, and the table view fills it from the
    // current grid row.
    const bool ok = card ? bed.initFm(2, m_sBedId, int(kPrivilegeID + 2))
                         : bed.initAltBySG(SG, QString(), int(kPrivilegeID + 2));
    if (!ok)
        return;
    // One bed per opening: the dialog closes after its save.
    bed.chkSeries->setChecked(false);
    bed.chkSeries->setEnabled(false);
    bed.chkSeries->setVisible(false);
    bed.m_isCard = true;
    // m_isCard is set in both views; only the table view hides frRecord1.
    if (!card)
        bed.frRecord1->setVisible(false);
    ShowModalDialog(&bed);
    LoadBeds();
    if (bed.m_isOK)
        sbMain->setPanelText(3, QStringLiteral("床位：") + bed.m_sOldNO + QStringLiteral("修改为") +
                                    bed.m_sNewNO);
}

// The edit is sized and placed in dialog units computed from the dialog font, with each widget
// positioned from the bottom of the one above it. Cancel or closing returns false and leaves value
// unchanged. OK returns the edit's text even when the edit was disabled.
bool InputIntegerQuery(const QString &caption, const QString &prompt, QString &value, bool enabled)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("InputIntegerQuery"));
    dialog.setWindowTitle(caption);
    // Dialog units: a quarter of the average letter width, an eighth of the line height.
    const QFontMetrics fm(dialog.font());
    // Example: if the 52 letters measure 364 pixels, unitX is 7, so dx(8) is 14, dx(164) is 287
    // and the dialog is dx(180) = 315 wide. max keeps unitX at least 1 for tiny fonts.
    const int unitX = std::max(1, fm.horizontalAdvance(QStringLiteral(
                                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                                      52);
    const int unitY = fm.height();
    auto dx = [unitX](int units) { return units * unitX / 4; };
    auto dy = [unitY](int units) { return units * unitY / 8; };
    auto *label = new QLabel(prompt, &dialog);
    label->setWordWrap(true);
    label->setGeometry(dx(8), dy(8), dx(164), label->heightForWidth(dx(164)));
    auto *edit = new QLineEdit(value, &dialog);
    edit->setObjectName(QStringLiteral("edtValue"));
    edit->setMaxLength(255);
    // "\d*" accepts digits only and also accepts empty text, so value can come back empty.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edit));
    edit->setEnabled(enabled);
    // The edit sits 5 pixels below the label's wrapped height, which heightForWidth computed for
    // the label's width, so a long prompt pushes the edit and the buttons down.
    edit->setGeometry(dx(8), label->geometry().bottom() + 5, dx(148), edit->sizeHint().height());
    edit->selectAll();
    const int buttonsTop = edit->geometry().bottom() + 15;
    auto *ok = new QPushButton(QStringLiteral("确定"), &dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    ok->setGeometry(dx(38), buttonsTop, dx(50), dy(14));
    auto *cancel = new QPushButton(QStringLiteral("取消"), &dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(dx(92), buttonsTop, dx(50), dy(14));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // The height follows the buttons' bottom plus 13 pixels, so it grows with the prompt, and the
    // fixed size prevents resizing.
    dialog.setFixedSize(dx(180), ok->geometry().bottom() + 13);
    edit->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = edit->text();
    return true;
}
