/*
 * Implements a paged, searchable list of one table's rows. The constructor builds a toolbar with
 * the state button, a search row, state tabs, the grid, a status bar and a hidden paging frame,
 * and wires actions and widget events to the handlers. Every listing goes through RunListQuery,
 * which fills the session template "sg" with the tab's state, the search text, the descendant's
 * conditions and the paging values, then opens the page into the grid and a count into the paging
 * frame. Tab changes, Enter, the search pause, refresh and the paging keys all end in that query.
 * Disable and enable update the selected row's state and then re-query back to the remembered
 * cell. FormCreate must run once after the leaf's own construction, and the first non-spontaneous
 * show opens the dictionary and runs the first query.
 */
#include "modules/shared/baseforms/filter_base.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/qel_print.h"
#include "modules/shared/baseforms/set_page.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/sysutils.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The owner drives the search: automatic open and automatic search are turned off, so the box only
// reports its text and its pause event.
void qel::baseforms::SetUpSearchEdit(TkivButtonedEdit *edit, const QString &hint)
{
    edit->setQelLabelPosition(lpLeft);
    edit->setQelCaption(QStringLiteral("检索："));
    edit->setQelLabelVisible(true);
    edit->setPlaceholderText(hint);
    edit->setToolTip(hint);
    edit->QelAutoOpen = false;
    edit->QelAutoSearch = false;
    edit->QelOnlyFocusDropDown = false;
}

TfFilterBase::TfFilterBase(QWidget *parent, qint64 tag) : TQelForm(parent, tag)
{
    setObjectName(QStringLiteral("fFilterBase"));
    setWindowTitle(QStringLiteral("表格查询"));
    resize(900, 560);
    // Ctrl+D and Ctrl+W are the shortcuts for the two state actions whose handlers call
    // setRowState.
    act_Disable->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    act_Enable->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    act_Disable->setWrites(true);
    act_Enable->setWrites(true);
    ac_Dimission = new TQelAction(QStringLiteral("ac_Dimission"), QStringLiteral("离职"),
                                  QKeySequence(Qt::CTRL | Qt::Key_L), this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setIconSize(QSize(32, 32));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnstate = new QToolButton(ToolBar2);
    btnstate->setObjectName(QStringLiteral("btnstate"));
    btnstate->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnstate->setDefaultAction(act_Disable);
    ToolBar2->addWidget(btnstate);
    layout->addWidget(ToolBar2);

    kivPanel1 = new QWidget(this);
    kivPanel1->setObjectName(QStringLiteral("kivPanel1"));
    kivPanel1->setFixedHeight(30);
    auto *searchRow = new QHBoxLayout(kivPanel1);
    searchRow->setContentsMargins(52, 4, 4, 4);
    bteSearch = new TkivButtonedEdit(kivPanel1);
    bteSearch->setObjectName(QStringLiteral("bteSearch"));
    qel::baseforms::SetUpSearchEdit(bteSearch, QStringLiteral("编号、名称、拼音、五笔"));
    // OnQelDelayChange fires after a 500 ms pause in typing; Enter bypasses the pause through
    // eventFilter.
    bteSearch->setQelSearchWaitMs(500);
    bteSearch->setFixedWidth(260);
    searchRow->addWidget(bteSearch);
    searchRow->addStretch(1);
    layout->addWidget(kivPanel1);

    TC = new TkivTabControl(this);
    TC->setObjectName(QStringLiteral("TC"));
    TC->setTabs({QStringLiteral("在用"), QStringLiteral("停用")});
    // The tab control is fixed to its strip height because it only switches the state; the grid
    // sits below it as a separate widget.
    TC->setFixedHeight(TC->StripHeight());
    layout->addWidget(TC);

    SG = new TkivInputGrid(this);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelEdit(false);
    SG->setQelRowSelect(true);
    SG->setQelLineNumber(true);
    SG->setQelSortTitle(true);
    layout->addWidget(SG, 1);

    SB = new TkivStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    // The status bar has six panels. This file writes to panel 1 (row and name), panel 3 (paging
    // total) and panel 4 (hints).
    SetUpPageStatusBar(SB, {50, 250, 120, 350, 500, 50});
    layout->addWidget(SB);

    frSetPage1 = new TfrSetPage(this);
    frSetPage1->setObjectName(QStringLiteral("frSetPage1"));
    // The paging frame is never shown. It is reached through the status bar (registered in
    // FormCreate) and through the Ctrl keys handled in FormKeyDown.
    frSetPage1->hide();

    bteSearch->Loaded();
    SG->Loaded();
    // Enter and a click in the search box, a double click on a row (eventFilter).
    bteSearch->installEventFilter(this);
    // The filter goes on the viewport because the grid's mouse events arrive at its viewport.
    SG->viewport()->installEventFilter(this);
    // The skin is applied only when a data module exists.
    if (TDM *dm = GetDM())
        SB->setQelSkinData(dm->kivSkinData1);
    SB->Loaded();

    act_Disable->OnExecute = [this](QObject *s) { act_DisableExecute(s); };
    act_Enable->OnExecute = [this](QObject *s) { act_EnableExecute(s); };
    act_Refresh->OnExecute = [this](QObject *s) { act_RefreshExecute(s); };
    ac_ShowCol->OnExecute = [this](QObject *s) { ac_ShowColExecute(s); };
    ac_Export->OnExecute = [this](QObject *s) { ac_ExportExecute(s); };
    act_PrintDesign->OnExecute = [this](QObject *) { PrintList(0); };
    act_PrintPreview->OnExecute = [this](QObject *) { PrintList(1); };
    act_Print->OnExecute = [this](QObject *) { PrintList(2); };
    bteSearch->OnQelDelayChange = [this](QObject *) { bteSearchQelDelayChange(); };
    TC->OnChange = [this](QObject *) { TCChange(); };
    SG->OnQelClick = [this](QObject *) { SGClick(); };
    // A cell gets a tooltip only when its "WidthOverload" parameter is "1"; the tooltip is the
    // cell's full shown text.
    SG->OnQelCellHint = [this](QObject *, int col, int row, QString &hint, QPoint &) {
        if (SG->GetCellPara(col, row, QStringLiteral("WidthOverload")) == QLatin1String("1"))
            hint = SG->GetShownText(col, row);
    };
    // Form hints go to panel 4, the same panel SGClick uses for the key hints.
    QelFormEx1->OnQelShowHint = [this](const QString &hint, const QString &) {
        SB->setPanelText(4, hint);
    };
}

void TfFilterBase::FormCreate()
{
    // The starting flags match tab 0 ("在用"): disable is available and enable is not, in line with
    // btnstate's default action set in the constructor.
    act_Enable->setEnabled(false);
    act_Disable->setEnabled(true);
    m_SGClickShow = 0;
    Loaded();
    // The paging frame's callback goes through the virtual bteSearchQelDelayChange, so page moves
    // follow any deferral a descendant adds.
    frSetPage1->SetStatusBar(SB, [this] { bteSearchQelDelayChange(); });
}

void TfFilterBase::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    // This runs only once, on the first non-spontaneous show. Spontaneous shows such as a restore
    // from minimized, and all later shows, return here.
    if (m_shown || e->spontaneous())
        return;
    m_shown = true;
    QelFormEx1->SetFormHint(GetFormHint());
    // The grid's dictionary is opened before the first query, using s_AppEnvDict when it is set
    // and s_AppEnvName otherwise.
    SG->OpenDict(GetDataDictSQL(s_AppEnvDict.isEmpty() ? s_AppEnvName : s_AppEnvDict, true));
    bteSearchQelDelayChange();
    SetControlFocus(bteSearch);
}

int TfFilterBase::stateTab() const
{
    // Any tab other than index 1 maps to state 0.
    return TC->TabIndex() == 1 ? 1 : 0;
}

void TfFilterBase::SetCondition()
{
    // Emptying the sequence first keeps one query's conditions out of the next query.
    m_ConditionSeq.clear();
}

void TfFilterBase::AddCondition(const QString &sName, const QString &sComposedSql)
{
    // The name is lowercased, and qelStrBare passes the composed SQL without quoting.
    SetDataSeqItem(m_ConditionSeq, TqelData{sName.toLower(), sComposedSql, QString(), qelStrBare});
}

bool TfFilterBase::bteSearchQelDelayChange()
{
    // The base runs the query at once; descendants may override this hook to defer it.
    return RunListQuery();
}

bool TfFilterBase::RunListQuery()
{
    TqelParam *session = GetQelParam();
    // Without a scene name, or when the session finds no "sg" template for it, the method returns
    // false and nothing is listed.
    if (m_sInitAppName.isEmpty() || !session->setSqlAppCode(QStringLiteral("sg"), m_sInitAppName))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("state"), QString::number(stateTab()), qelStrQuoted);
    res->AddParam(QStringLiteral("condition"), bteSearch->text().trimmed(), qelStrQuoted);
    // Parameter order: state and search text first, then SetCondition and ListValueParams, then
    // paging and isCount, and m_ConditionSeq last.
    SetCondition();
    for (const auto &[name, value] : ListValueParams())
        res->AddParam(name, value, qelStrQuoted);
    res->AddParam(QStringLiteral("PageNumber"), QString::number(frSetPage1->PageNumber()),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("PageSize"), QString::number(frSetPage1->PageSize()),
                  qelStrQuoted);
    // isCount "0" produces the page text; the same builder with isCount switched to "1" produces
    // the count text.
    res->AddParam(QStringLiteral("isCount"), QStringLiteral("0"), qelStrQuoted);
    res->AddParamSeq(m_ConditionSeq);
    // Both texts are built before either runs: opening may use the session's builder.
    const QString pageSql = res->getsql();
    res->AddParam(QStringLiteral("isCount"), QStringLiteral("1"), qelStrQuoted);
    const QString countSql = res->getsql();
    // The page opens first; if it fails, the count query and the status update are skipped.
    if (pageSql.isEmpty() || !SG->OpenData(pageSql, true))
        return false;
    TDM *dm = GetDM();
    if (!dm || countSql.isEmpty() || !OpenSQL(countSql, dm->qry1))
        return false;
    // The count is read from the "count" column of qry1 after trimming. For example, " 137 " gives
    // 137, and an empty or non-numeric value gives 0.
    const int total = StrToIntDef(dm->getFieldByName(QStringLiteral("count")).trimmed(), 0);
    // SetTotalRecord returns the text that panel 3 shows.
    SB->setPanelText(3, frSetPage1->SetTotalRecord(total));
    // SGClick refreshes the row panel for the reloaded grid, and focus then returns to the search
    // box so typing can continue.
    SGClick();
    SetControlFocus(bteSearch);
    return true;
}

void TfFilterBase::SGClick()
{
    // A non-zero m_SGClickShow suppresses this whole update, including remembering the cell.
    if (m_SGClickShow != 0)
        return;
    // The cell is remembered here for SetSelectedRow, and every query also updates it through
    // RunListQuery.
    m_iRow = SG->Row();
    m_iCol = SG->Col();
    // Title rows have no name. For example, row 0 with one fixed row shows "第0行  名称：" with an
    // empty name.
    const QString name =
        m_iRow >= SG->FixedRows() ? SG->GetValue(QStringLiteral("name")) : QString();
    SB->setPanelText(1, QStringLiteral("第") + QString::number(m_iRow) +
                            QStringLiteral("行  名称：") + name);
    // Key hints are written only while the search box lacks focus, so the tooltip hint shown in
    // panel 4 on a click in the box is not overwritten then.
    if (!bteSearch->hasFocus())
        SB->setPanelText(4, stateTab() == 0
                                ? QStringLiteral("Ctrl+N 新增, Ctrl+E 修改, Ctrl+D 停用")
                                : QStringLiteral("Ctrl+N 新增, Ctrl+E 修改, Ctrl+W 启用"));
}

void TfFilterBase::SetSelectedRow()
{
    // The clicked cell is copied before the re-query, because the query's SGClick overwrites
    // m_iRow and m_iCol with the grid's new position.
    iRow = m_iRow;
    iCol = m_iCol;
    bteSearchQelDelayChange();
    GoToRememberedCell();
}

void TfFilterBase::GoToRememberedCell()
{
    // With no data rows there is nothing to focus.
    if (SG->RowCount() <= SG->FixedRows())
        return;
    // Worked clamping: a remembered row 25 with RowCount 21 and one fixed row becomes row 20. The
    // std::max keeps the column range valid when the grid has no non-fixed columns.
    const int row = std::clamp(iRow, SG->FixedRows(), SG->RowCount() - 1);
    const int col =
        std::clamp(iCol, SG->FixedCols(), std::max(SG->FixedCols(), SG->ColCount() - 1));
    SG->GoToCell(col, row);
    SetControlFocus(SG);
    // SGClick records the cell actually reached and updates the status bar.
    SGClick();
}

void TfFilterBase::TCChange()
{
    // The search text is cleared on each tab switch, so the new state lists unfiltered from the
    // current page settings.
    bteSearch->setText(QString());
    // The cleared text would search again after the pause; the query below does it now.
    bteSearch->SearchTimer().stop();
    // The button flips between the two actions on each change instead of reading the tab index:
    // leaving "在用" makes it show enable, and leaving "停用" makes it show disable.
    if (btnstate->defaultAction() == act_Enable) {
        btnstate->setDefaultAction(act_Disable);
        act_Disable->setEnabled(true);
        act_Enable->setEnabled(false);
    } else {
        btnstate->setDefaultAction(act_Enable);
        act_Enable->setEnabled(true);
        act_Disable->setEnabled(false);
    }
    SetPrivilege();
    bteSearchQelDelayChange();
}

void TfFilterBase::setRowState(TQelAction *action, int state)
{
    // A disabled action does nothing, even when triggered by its shortcut.
    if (!action->isEnabled())
        return;
    // The lock is held to the end of the method; when it reports Skipped, the action does nothing.
    TQelFormEx::TEventLock lock(QelFormEx1, action);
    if (lock.Skipped())
        return;
    // A row counts only if it is below the fixed rows and inside the row count.
    const bool hasRow = SG->Row() >= SG->FixedRows() && SG->Row() < SG->RowCount();
    const QString name =
        hasRow ? SG->GetValue(QStringLiteral("name"), QStringLiteral("0")) : QStringLiteral("0");
    bool idOk = false;
    const qint64 id = hasRow ? SG->GetValue(QStringLiteral("id")).trimmed().toLongLong(&idOk) : 0;
    // A name of "0" or empty, or an id that does not parse as an integer, counts as no row. For
    // example, id " 42 " parses to 42, while "A42" fails.
    if (name == QLatin1String("0") || name.isEmpty() || !idOk) {
        if (m_bHintNoRow)
            ShowHintMessage(QStringLiteral("选中行无信息"), false, 1500);
        return;
    }
    // Without a table name there is nothing to update, so the method returns silently.
    if (s_AppEnvName.isEmpty())
        return;
    const QString verb = state == 1 ? QStringLiteral("停用") : QStringLiteral("启用");
    TAppPara *para = GetAppPara();
    // The user must answer Yes; a missing application parameter object also cancels the change.
    if (!para || para->qelMessageBox(QStringLiteral("是否") + verb + QStringLiteral("【") + name +
                                         QStringLiteral("】"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The key is rebuilt from the parsed qint64, so only digits of the id reach the statement.
    const QString key = QString::number(id);
    // With m_sStateCondition "classid=7 and " and state 1, the text reads "update <table>  set
    // state = 1 where classid=7 and id =  42". The log is written only when ExecSQL succeeds,
    // while the re-query below runs either way.
    if (ExecSQL(QStringLiteral("update ") + s_AppEnvName + QStringLiteral("  set state = ") +
                QString::number(state) + QStringLiteral(" where ") + m_sStateCondition +
                QStringLiteral("id =  ") + key))
        SetLogByDB(verb + name, key);
    SetSelectedRow();
}

void TfFilterBase::act_DisableExecute(QObject *)
{
    // Disable writes state 1, and enable below writes state 0.
    setRowState(act_Disable, 1);
}

void TfFilterBase::act_EnableExecute(QObject *)
{
    setRowState(act_Enable, 0);
}

void TfFilterBase::act_RefreshExecute(QObject *)
{
    SG->show();
    // Refresh re-runs the list with the current tab, search text and page, then returns focus to
    // the search box.
    bteSearchQelDelayChange();
    SetControlFocus(bteSearch);
}

void TfFilterBase::ac_ShowColExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_ShowCol);
    if (lock.Skipped())
        return;
    // The column settings use the same dictionary name that showEvent opened.
    ShowDictShowSet(SG, s_AppEnvDict.isEmpty() ? s_AppEnvName : s_AppEnvDict, this);
}

void TfFilterBase::ac_ExportExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Export);
    if (lock.Skipped())
        return;
    // The file name is the window title plus ".xls". An empty result means nothing was saved, so
    // no message is shown.
    const QString file = SG->SaveToExcellSheet(windowTitle() + QStringLiteral(".xls"), 1, true);
    if (!file.isEmpty())
        ShowHintMessage(file + QStringLiteral("   导出成功！"), false, 1500);
}

void TfFilterBase::PrintList(int iType)
{
    // Any iType other than 0 or 1 is treated as print.
    TQelAction *action = iType == 0 ? act_PrintDesign : iType == 1 ? act_PrintPreview : act_Print;
    // Without a print application code, printing does nothing.
    if (!action->isEnabled() || m_sPrintAppName.isEmpty())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, action);
    if (lock.Skipped())
        return;
    TfQelPrint *print = GetPrintStyleForm();
    if (!print || !print->setAPPCode(m_sPrintAppName))
        return;
    // The print gets the same state, text, conditions and value parameters as the list query, but
    // no page number, page size or isCount.
    SetCondition();
    print->AddParam(QStringLiteral("state"), QString::number(stateTab()), true);
    print->AddParam(QStringLiteral("condition"), bteSearch->text().trimmed(), false);
    print->AddParamSeq(m_ConditionSeq, false);
    for (const auto &[name, value] : ListValueParams())
        print->AddParam(name, value, false);
    print->report(iType, QString(), true);
}

bool TfFilterBase::eventFilter(QObject *watched, QEvent *e)
{
    // Enter stops the pending pause timer so the search does not run twice, runs it now, moves
    // focus to the grid, and consumes the key.
    if (bteSearch && watched == bteSearch && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            bteSearch->SearchTimer().stop();
            bteSearchQelDelayChange();
            SetControlFocus(SG);
            return true;
        }
    }
    // A mouse press in the search box shows its tooltip hint in panel 4 and is not consumed.
    if (bteSearch && watched == bteSearch && e->type() == QEvent::MouseButtonPress)
        SB->setPanelText(4, bteSearch->toolTip());
    // A left double click remembers the clicked row and opens modify with the grid as sender, but
    // only for rows 1 up to the row count. Double clicks on row 0 or outside the rows are consumed
    // without action.
    if (SG && watched == SG->viewport() && e->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        const QPoint at = static_cast<QMouseEvent *>(e)->position().toPoint();
        const TGridCoord cell = SG->MouseCoord(at.x(), at.y());
        m_iRow = cell.Y;
        if (cell.Y > 0 && cell.Y < SG->RowCount())
            act_Modify->Execute(SG);
        return true;
    }
    return TQelForm::eventFilter(watched, e);
}

bool TfFilterBase::FormKeyDown(QKeyEvent *e)
{
    // The base handling goes first; only keys it leaves unhandled and that are pressed with Ctrl
    // reach the paging switch.
    if (TQelForm::FormKeyDown(e))
        return true;
    if ((e->modifiers() & Qt::ControlModifier) == 0)
        return false;
    // Home, PgUp, PgDn and End map to indices 0 to 3 for the paging frame's navigation. Any other
    // Ctrl key is left unhandled.
    int button = -1;
    switch (e->key()) {
    case Qt::Key_Home:
        button = 0;
        break;
    case Qt::Key_PageUp:
        button = 1;
        break;
    case Qt::Key_PageDown:
        button = 2;
        break;
    case Qt::Key_End:
        button = 3;
        break;
    default:
        return false;
    }
    frSetPage1->SBQelNavigateClick(SB, button);
    return true;
}
