/*
 * Lists the asset ledger through the equipment list base, with two lookup filters and a two-item
 * state menu added. The constructor hides the state tabs, strips Disable and Enable, builds the
 * toolbar, places the filters and wires the menu. showEvent binds the lookups on the first show,
 * and SetCondition turns both lookups into numeric template values. SGClick decides for the
 * current row whether the menu is offered, and changeState writes a state move as one guarded
 * update before the list is refreshed.
 */
#include "modules/equipment/dev_purch_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/status_bar.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "modules/equipment/dev_purch_dialog.h"
#include "modules/shared/guards/guarded_write.h"
#include "modules/shared/baseforms/dialog_fields.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>

namespace
{
// These are the two state texts the grid shows and the menu offers. SGClick and changeState
// compare the trimmed cell with them, so a row in any other state gets no menu.
const QString kIdle = QStringLiteral("空闲");
const QString kOccupied = QStringLiteral("占用");
} // namespace

TfDevPurchView::TfDevPurchView(QWidget *parent)
    : qel::equipment::TfEqFilterBase(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fDevPurchView"));
    setWindowTitle(QStringLiteral("设备购增"));
    s_AppEnvName = QStringLiteral("T_Dev_Detail");
    m_sInitAppName = QStringLiteral("fDevPurchView");
    m_sPrintAppName = QStringLiteral("fDevPurchViewPrint");
    m_iPrivilegeID = int(kPrivilegeID);
    m_bExportNamed = false;

    // No state tabs and no disable or enable here.
    TC->hide();
    // The first ToolBar2 action is made invisible rather than removed. BuildToolBar, called a few
    // lines below, inserts Add and Modify before it, so it still serves as their anchor.
    if (QAction *state = ToolBar2->actions().value(0))
        state->setVisible(false);
    // Disable and Enable stay in the base's action set but lose their shortcut and handler, so no
    // key or click reaches them.
    for (TQelAction *a : {act_Disable, act_Enable}) {
        a->setShortcut(QKeySequence());
        a->OnExecute = nullptr;
    }

    BuildToolBar({kAddID, kModifyID, kExportID, kRefreshID, kPrintID, kShowColID});
    act_Add->OnExecute = [this](QObject *) { act_AddExecute(); };
    act_Modify->OnExecute = [this](QObject *) { act_ModifyExecute(); };
    // Show-columns returns the focus to the grid after its own work.
    ac_ShowCol->OnExecute = [this](QObject *s) {
        ac_ShowColExecute(s);
        SetControlFocus(SG);
    };

    // The two filters beside the search box.
    auto *row = static_cast<QHBoxLayout *>(kivPanel1->layout());
    const auto filter = [&](const char *name, const QString &caption, int width) {
        auto *edit = new TkivButtonedEdit(kivPanel1);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setQelLabelPosition(lpLeft);
        edit->setQelCaption(caption);
        edit->setQelLabelVisible(true);
        edit->setQelHasButton(true);
        edit->setFixedWidth(width);
        // The caption is drawn left of the edit, in room the row keeps free for it.
        row->insertSpacing(row->count() - 1, fontMetrics().horizontalAdvance(caption) + 16);
        row->insertWidget(row->count() - 1, edit);
        edit->Loaded();
        // Either lookup's selection resets the list to page 1 and relists it.
        edit->OnQelSelected = [this](QObject *) { filterChanged(); };
        return edit;
    };
    btnDevState = filter("btnstate", QStringLiteral("状态："), 120);
    btedept = filter("btedept", QStringLiteral("保管科室："), 180);

    statechange = new QMenu(this);
    statechange->setObjectName(QStringLiteral("statechange"));
    Nfree = statechange->addAction(kIdle);
    Nfree->setObjectName(QStringLiteral("Nfree"));
    N2occupy = statechange->addAction(kOccupied);
    N2occupy->setObjectName(QStringLiteral("N2occupy"));
    connect(Nfree, &QAction::triggered, this, [this] { NfreeClick(); });
    connect(N2occupy, &QAction::triggered, this, [this] { N2occupyClick(); });
    connect(SG, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The menu pops up only while SGClick has judged the current row idle or occupied. The
        // flag is checked here as well as through the context-menu policy.
        if (m_stateMenu)
            statechange->popup(SG->mapToGlobal(at));
    });
    FormCreate();
    // Both actions end disabled after FormCreate, the constructor's last step.
    act_Disable->setEnabled(false);
    act_Enable->setEnabled(false);
}

void TfDevPurchView::showEvent(QShowEvent *e)
{
    // The lookups are bound once, on the first show the program triggers rather than the window
    // system. This happens before the base's show handler, which does the first listing, so that
    // listing already reads state 5 and an empty department.
    if (!e->spontaneous() && !m_bound) {
        m_bound = true;
        InitCodeLookupEdit(btnDevState, QStringLiteral("btnstate"), false);
        btnDevState->InitValue(QStringLiteral("5"), QStringLiteral("全部"));
        InitCodeLookupEdit(btedept, QStringLiteral("deptid"), false);
        btedept->InitValue(QString(), QStringLiteral("全部科室"));
    }
    qel::equipment::TfEqFilterBase::showEvent(e);
}

void TfDevPurchView::filterChanged()
{
    // A filter change always restarts at page 1. Before the first show nothing is listed here,
    // because the show itself lists.
    frSetPage1->setPageNumber(1);
    if (isVisible())
        bteSearchQelDelayChange();
}

void TfDevPurchView::SetCondition()
{
    qel::equipment::TfEqFilterBase::SetCondition();
    // Both filters enter the templates as parsed numbers only.
    bool ok = false;
    // For example, "2" gives 2, while "abc", "-1" or "9" fall back to 5.
    int state = btnDevState->QelValue().trimmed().toInt(&ok);
    if (!ok || state < 0 || state > 5)
        state = 5;
    // A department value that RowId does not read as a row id becomes an empty deptid, the same as
    // "全部科室".
    const std::optional<qint64> dept = qel::guards::RowId(btedept->QelValue());
    SetDataSeqItem(m_ConditionSeq,
                   TqelData{QStringLiteral("state"), QString::number(state), QString(),
                            qelStrQuoted});
    SetDataSeqItem(m_ConditionSeq,
                   TqelData{QStringLiteral("deptid"), dept ? QString::number(*dept) : QString(),
                            QString(), qelStrQuoted});
}

void TfDevPurchView::SGClick()
{
    qel::equipment::TfEqFilterBase::SGClick();
    // When m_SGClickShow is nonzero, the menu flag and the grid's policy keep their previous
    // values.
    if (m_SGClickShow != 0)
        return;
    // A cursor on a fixed row or past the last row counts as no row, which yields an empty state
    // and no menu.
    const bool hasRow = SG->Row() >= SG->FixedRows() && SG->Row() < SG->RowCount();
    const QString state = hasRow ? SG->GetValue(QStringLiteral("state")).trimmed() : QString();
    m_stateMenu = state == kIdle || state == kOccupied;
    SG->setContextMenuPolicy(m_stateMenu ? Qt::CustomContextMenu : Qt::NoContextMenu);
    if (!bteSearch->hasFocus())
        SB->setPanelText(4, QStringLiteral("Ctrl+N 新增, Ctrl+E 修改"));
}

void TfDevPurchView::act_AddExecute()
{
    if (act_Add->isEnabled() && AddThrough<TfDevPurch>(kAddID))
        bteSearchQelDelayChange();
}

void TfDevPurchView::act_ModifyExecute()
{
    if (ModifyThrough<TfDevPurch>(QStringLiteral("id"), kModifyID).value_or(false))
        SetSelectedRow();
}

void TfDevPurchView::changeState(const QString &from, int fromState, int toState)
{
    const bool hasRow = SG->Row() >= SG->FixedRows() && SG->Row() < SG->RowCount();
    // Nothing is sent unless the grid still shows the expected state on a data row. For example,
    // choosing 占用 on a row that already reads 占用 does nothing.
    if (!hasRow || SG->GetValue(QStringLiteral("state")).trimmed() != from)
        return;
    const std::optional<qint64> id = qel::guards::RowId(SG->GetValue(QStringLiteral("id")));
    if (!id)
        return;
    TResSql *res = GetQelParam()->qelResSql();
    // The where clause carries fromState as well as the id, so the update changes the row only if
    // it is still in that state. ExecGuarded is given 1 and the message 数据有变动请刷新后再试, which the
    // user sees when the asset was moved meanwhile.
    res->setTable(QStringLiteral("T_Dev_Detail"),
                  QStringLiteral(" id = ") + QString::number(*id) +
                      QStringLiteral(" and state = ") + QString::number(fromState),
                  true);
    res->AddParam(QStringLiteral("state"), QString::number(toState), qelStrQuoted);
    const QString sql = res->getUpdate(false);
    if (!sql.isEmpty() &&
        qel::guards::ExecGuarded(this, sql, 1, QStringLiteral("数据有变动请刷新后再试")))
        ShowHintMessage(QStringLiteral("修改成功"), true);
    // The list is refreshed whether or not the update went through, so the grid shows the row's
    // present state.
    SetSelectedRow();
}

void TfDevPurchView::N2occupyClick()
{
    // 占用 moves an idle row (0) to occupied (1).
    changeState(kIdle, 0, 1);
}

void TfDevPurchView::NfreeClick()
{
    // 空闲 moves an occupied row (1) back to idle (0).
    changeState(kOccupied, 1, 0);
}
