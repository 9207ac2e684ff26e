/*
 * Runs the ward list: a searchable grid of wards split into in-use and disabled tabs, beside a
 * tree of the selected ward's users. Toolbar actions add or edit a ward through a modal TfWard or
 * disable and enable the current ward, and the tree's menu removes one user's right to the ward.
 * Every reload goes through LoadWards, which renders the "sgward" template with the tab's state
 * and the search text. A row change rebuilds the user tree from WardUsersTreeSql and updates the
 * status bar. RefreshWards keeps the current ward selected across a reload by finding its id
 * again.
 */
#include "modules/inpatient/registration/ward_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/form_messages.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/filter_base.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "modules/shared/baseforms/filter_base.h"
#include "modules/inpatient/registration/ward.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// True only for text that parses as an amount below zero; empty or non-numeric text never counts
// as negative.
bool negativeAmount(const QString &text)
{
    Currency value;
    return Currency::tryParse(text.trimmed(), value) && value < Currency();
}
} // namespace

TfWardView::TfWardView(QWidget *parent) : TQelIhpFrom(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fWardView"));
    setWindowTitle(QStringLiteral("病区管理"));
    resize(900, 560);
    SetComponentTag(act_Add, kAddID);
    SetComponentTag(act_Modify, kModifyID);
    SetComponentTag(act_Disable, kDisableID);
    SetComponentTag(ac_ShowCol, kSettingsID);
    SetComponentTag(act_Enable, kEnableID);
    act_Disable->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    act_Enable->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));

    auto *layout = NewListFormLayout(this);
    auto *bar = NewListToolBar(this);
    btnAdd = qel::inpatient::ListToolButton(bar, "btnAdd", act_Add);
    btnModify = qel::inpatient::ListToolButton(bar, "btnModify", act_Modify);
    btnDisable = qel::inpatient::ListToolButton(bar, "btnDisable", act_Disable);
    btnSet = qel::inpatient::ListToolButton(bar, "btnSet", ac_ShowCol);
    btnRefresh = qel::inpatient::ListToolButton(bar, "btnRefresh", act_Refresh);
    auto *btnExpand = qel::inpatient::ListToolButton(bar, "btnExpand", ac_Expand);
    auto *btnCollapse = qel::inpatient::ListToolButton(bar, "btnCollapse", ac_Collapse);
    auto *btnHelp = qel::inpatient::ListToolButton(bar, "btnHelp", ac_help);
    btnClose = qel::inpatient::ListToolButton(bar, "btnClose", act_Close);
    AddListToolBar(layout, bar,
                   {btnAdd, btnModify, btnDisable, btnSet, btnRefresh, btnExpand, btnCollapse,
                    btnHelp, btnClose});

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splMain"));
    const TInUseListPane pane =
        AddInUseListPane(split, QStringLiteral("编号、名称、拼音、五笔"), "sgWard");
    bteSearch = pane.search;
    tcState = pane.tabs;
    sgWard = pane.grid;
    TV = new TkivTreeView(split);
    TV->setObjectName(QStringLiteral("TV"));
    qel::inpatient::BindIdTree(TV);
    TV->setQelCheckBox(false);
    TV->setContextMenuPolicy(Qt::CustomContextMenu);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 1);
    split->setSizes({560, 300});
    layout->addWidget(split, 1);

    sbMain = AddListStatusBar(this, layout, "sbMain", {320, 220, 220, 300});

    pmUser = new QMenu(this);
    pmUser->setObjectName(QStringLiteral("pmUser"));
    mnuStopUser = pmUser->addAction(QStringLiteral("停用"));
    mnuStopUser->setObjectName(QStringLiteral("mnuStopUser"));

    sgWard->Loaded();
    sgWard->viewport()->installEventFilter(this); // double click modifies
    TV->Loaded();
    bteSearch->Loaded();

    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    act_Disable->OnExecute = [this](QObject *s) { act_DisableExecute(s); };
    act_Enable->OnExecute = [this](QObject *s) { act_EnableExecute(s); };
    act_Refresh->OnExecute = [this](QObject *) { RefreshWards(); };
    ac_ShowCol->OnExecute = [this](QObject *) {
        ShowDictShowSet(sgWard, QStringLiteral("T_Ihp_Ward"), this);
    };
    ac_Expand->OnExecute = [this](QObject *) { TV->expandAll(); };
    ac_Collapse->OnExecute = [this](QObject *) {
        LoadUsers();
        TV->collapseAll();
    };
    // The tab of the host shows this window again.
    act_tsQelAction->OnExecute = [this](QObject *) {
        RefreshWards();
        SetHisMainMess(qel::fmmess::kRestartPushTimer, m_iPrivilegeID);
    };
    connect(mnuStopUser, &QAction::triggered, this, [this] { mnuStopUserExecute(); });
    connect(TV, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        TTreeNode *node = TV->GetNodeAt(pos);
        // Only user nodes get the menu: department nodes hang under root "0", and a click off any
        // node does nothing. The node is selected first because mnuStopUserExecute acts on the
        // selection.
        if (!node || !node->Data() || node->Data()->sParentID == QLatin1String("0"))
            return;
        TV->setSelected(node);
        pmUser->popup(TV->viewport()->mapToGlobal(pos));
    });
    tcState->OnChange = [this](QObject *) { tabChanged(); };
    bteSearch->OnQelDelayChange = [this](QObject *) { LoadWards(); };
    bteSearch->OnQelButtonClick = [this](QObject *, int, int, QString &, QString &, bool &) {
        LoadWards();
    };
    sgWard->OnQelRowChange = [this](QObject *, int) { rowChanged(); };
    // A negative deposit alert amount is drawn in red.
    sgWard->OnQelCellDrawStyle = [this](QObject *, int col, int row, TCellDrawStyle &style) {
        // Header rows are skipped; cdsCustomer is set for the same cells that the drawn-cell
        // handler below paints red.
        if (row >= sgWard->FixedRows() && sgWard->GetFieldName(col) == QLatin1String("alertamt") &&
            negativeAmount(sgWard->GetValue(QStringLiteral("alertamt"), QString(), row)))
            style = cdsCustomer;
    };
    sgWard->OnQelDrawedCell = [this](QObject *, int col, int row, const QRect &r, QPainter *p) {
        // This is the same test as the style handler; all other cells stay as the grid drew them.
        if (row < sgWard->FixedRows() || sgWard->GetFieldName(col) != QLatin1String("alertamt") ||
            !negativeAmount(sgWard->GetValue(QStringLiteral("alertamt"), QString(), row)))
            return;
        p->save();
        p->setPen(ToQColor(clRed));
        // The cell text is drawn right-aligned with a two-pixel inset; save and restore keep the
        // painter's pen unchanged for later cells.
        p->drawText(r.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter,
                    sgWard->GetCellData(col, row));
        p->restore();
    };
    RouteListHints(QelFormEx1, sbMain, 2, QStringLiteral("  "), 3);
    FormCreate();
    sgWard->OpenDict(GetDataDictSQL(QStringLiteral("T_Ihp_Ward"), true));
    sgWard->ClearGrid(2);
}

void TfWardView::showEvent(QShowEvent *e)
{
    TQelIhpFrom::showEvent(e);
    // Runs only on the first show that the program causes; shows from the window system and any
    // later shows do nothing, so the tab is loaded here only once.
    if (m_shown || e->spontaneous())
        return;
    m_shown = true;
    tabChanged();
    SetControlFocus(bteSearch);
    QelFormEx1->SetControlHint();
    QelFormEx1->SetFormHint(GetFormHint());
    sbMain->setPanelText(0, qel::inpatient::OperatorPanelText());
}

bool TfWardView::eventFilter(QObject *watched, QEvent *e)
{
    // A left double-click on a data row, not the header, runs Modify just as the toolbar does, and
    // the event is consumed.
    if (sgWard && watched == sgWard->viewport() && e->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton &&
        sgWard->Row() >= sgWard->FixedRows()) {
        act_Modify->Execute(sgWard);
        return true;
    }
    return TQelIhpFrom::eventFilter(watched, e);
}

void TfWardView::tabChanged()
{
    // Any tab other than index 1 counts as in use; the one button swaps between Disable and
    // Enable, so the same slot serves both tabs.
    const bool inUse = tcState->TabIndex() != 1;
    btnDisable->setDefaultAction(inUse ? act_Disable : act_Enable);
    btnDisable->setToolTip(inUse ? QStringLiteral("停用病区(ctrl+D)")
                                 : QStringLiteral("启用病区(ctrl+W)"));
    LoadWards();
}

QString TfWardView::currentId() const
{
    // Empty when the current row is a header row, as in an empty grid; callers treat an empty id
    // as no ward.
    if (sgWard->Row() < sgWard->FixedRows())
        return QString();
    return sgWard->GetValue(QStringLiteral("id")).trimmed();
}

QString TfWardView::currentName() const
{
    if (sgWard->Row() < sgWard->FixedRows())
        return QString();
    return sgWard->GetValue(QStringLiteral("name"));
}

bool TfWardView::LoadWards()
{
    TqelParam *session = GetQelParam();
    // A missing template is shown by the session itself.
    if (!session->setSqlAppCode(QStringLiteral("sgward"), QStringLiteral("fWard")))
        return false;
    TResSql *res = session->qelResSql();
    // State 1 for the disabled tab and 0 otherwise, the same values that the disable and enable
    // updates write.
    res->AddParam(QStringLiteral("state"), QString::number(tcState->TabIndex() == 1 ? 1 : 0),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("condition"), bteSearch->text().trimmed(), qelStrQuoted);
    const QString sql = res->getsql();
    // OpenData runs only for non-empty SQL; SetPrivilege runs in either case.
    const bool ok = !sql.isEmpty() && sgWard->OpenData(sql, true);
    SetPrivilege();
    // During RefreshWards m_bOpendata suppresses this row update, because the refresh first
    // locates the row again and then updates once.
    if (!m_bOpendata)
        rowChanged();
    return ok;
}

void TfWardView::RefreshWards()
{
    // The id is taken before the reload so the same ward can be located afterwards; an empty id
    // skips the locating.
    const QString id = currentId();
    m_bOpendata = true;
    LoadWards();
    m_bOpendata = false;
    if (!id.isEmpty())
        sgWard->LocationRow(QStringLiteral("id"), id);
    rowChanged();
    SetControlFocus(bteSearch);
}

void TfWardView::rowChanged()
{
    LoadUsers();
    sbMain->setPanelText(1, QStringLiteral(" 第") + QString::number(sgWard->Row()) +
                                QStringLiteral("行  病区：") + currentName());
}

bool TfWardView::LoadUsers()
{
    TV->ClearTree(nullptr, true);
    // No ward id, on a header row or an empty grid, leaves the tree empty and still counts as
    // success.
    const std::optional<qint64> ward = qel::inpatient::RowId(currentId());
    if (!ward)
        return true;
    if (!TV->OpenData(qel::inpatient::WardUsersTreeSql(*ward)))
        return false;
    // Only the first department node is expanded.
    if (TTreeNode *first = TV->GetFirstNode())
        first->setExpanded(true);
    return true;
}

void TfWardView::act_AddExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Add);
    if (lock.Skipped())
        return;
    TfWard ward;
    // The dialog is shown only when initFm succeeded; after a successful add the list reloads
    // without keeping the current row.
    if (!ward.initFm(1, QString(), int(kAddID)))
        return;
    ShowModalDialog(&ward);
    if (ward.m_isOK)
        LoadWards();
}

void TfWardView::act_ModifyExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Modify);
    if (lock.Skipped())
        return;
    if (currentId().isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择要病区"), true, 1500);
        return;
    }
    TfWard ward;
    // The dialog receives the grid, so it edits the current row and can move through the other
    // rows.
    if (!ward.initAltBySG(sgWard, QString(), int(kModifyID)))
        return;
    ShowModalDialog(&ward);
    // After an edit, RefreshWards keeps the edited ward selected.
    if (ward.m_isOK)
        RefreshWards();
}

void TfWardView::act_DisableExecute(QObject *)
{
    // The tab decides, not the row: on the disabled tab this action only shows a hint.
    if (tcState->TabIndex() == 1) {
        ShowHintMessage(QStringLiteral("该病区已停用!"), true, 1500);
        return;
    }
    TQelFormEx::TEventLock lock(QelFormEx1, act_Disable);
    if (lock.Skipped())
        return;
    const QString name = currentName();
    const std::optional<qint64> id = qel::inpatient::RowId(currentId());
    TDM *dm = GetDM();
    TAppPara *para = GetAppPara();
    if (name.isEmpty() || !id || !dm || !para)
        return;
    const QString ward = QString::number(*id);
    const QString refusal = QStringLiteral("该病区还有在用床位，不能停用");
    // A failed count stops: nothing is known about the beds.
    if (!OpenSQL(QStringLiteral("select count(*) num from t_Ihp_bed where state=1 and wardid=") +
                     ward,
                 dm->qry1))
        return;
    // Any bed in state 1 on the ward refuses the disable.
    if (dm->getFieldByName(QStringLiteral("num")).toLongLong() > 0) {
        ShowHintMessage(refusal, true, 1500);
        return;
    }
    if (para->qelMessageBox(QStringLiteral("是否停用【") + name + QStringLiteral("】"),
                            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // A bed allotted since the count leaves the ward as it is.
    const QString sql = QStringLiteral("update T_Ihp_Ward set state=1 where name=") +
                        SqlQuoted(name) + QStringLiteral(" and id=") + ward +
                        QStringLiteral(" and not exists (select 1 from t_Ihp_bed where state=1 "
                                       "and wardid=") +
                        ward + QLatin1Char(')');
    // The update repeats the bed check inside its where clause, so the count above only gives an
    // early answer; it also matches the name, so a ward renamed since the list loaded is not
    // disabled.
    if (!qel::inpatient::ExecGuarded(this, sql, 1, refusal))
        return;
    LoadWards();
    ShowHintMessage(QStringLiteral("停用病区【") + name + QStringLiteral("】成功"), false, 1500);
}

void TfWardView::act_EnableExecute(QObject *)
{
    // On the in-use tab the action only shows a hint.
    if (tcState->TabIndex() != 1) {
        ShowHintMessage(QStringLiteral("该病区已启用！"), true, 1500);
        return;
    }
    TQelFormEx::TEventLock lock(QelFormEx1, act_Enable);
    if (lock.Skipped())
        return;
    const QString name = currentName();
    const std::optional<qint64> id = qel::inpatient::RowId(currentId());
    TAppPara *para = GetAppPara();
    if (name.isEmpty() || !id || !para)
        return;
    if (para->qelMessageBox(QStringLiteral("是否启用【") + name + QStringLiteral("】"),
                            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Matches both name and id, like the disable; enabling needs no bed check.
    if (!ExecSQL(QStringLiteral("update T_Ihp_Ward set state=0 where name=") + SqlQuoted(name) +
                 QStringLiteral(" and id=") + QString::number(*id)))
        return;
    LoadWards();
    ShowHintMessage(QStringLiteral("启用病区【") + name + QStringLiteral("】成功"), false, 1500);
}

void TfWardView::mnuStopUserExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, mnuStopUser);
    if (lock.Skipped())
        return;
    TTreeNode *node = TV->Selected();
    const std::optional<qint64> ward = qel::inpatient::RowId(currentId());
    // A missing selection, a department node (parent "0") or no current ward stops without a
    // message.
    if (!node || !node->Data() || node->Data()->sParentID == QLatin1String("0") || !ward)
        return;
    const std::optional<qint64> user = qel::inpatient::RowId(node->Data()->sID);
    TAppPara *para = GetAppPara();
    if (!user || !para)
        return;
    const QString userText = node->Text();
    const QString name = currentName();
    if (para->qelMessageBox(QStringLiteral("是否停用 ") + userText + QStringLiteral("在【") + name +
                                QStringLiteral("】的权限"),
                            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Only this user's row for this ward is deleted, so the user keeps rights on other wards; the
    // tree is reloaded afterwards.
    if (!ExecSQL(QStringLiteral("delete t_ihp_user_ward where wardId = ") + QString::number(*ward) +
                 QStringLiteral(" and userId = ") + QString::number(*user)))
        return;
    ShowHintMessage(userText + QStringLiteral("在【") + name + QStringLiteral("】的权限取消成功"),
                    false, 1500);
    LoadUsers();
}
