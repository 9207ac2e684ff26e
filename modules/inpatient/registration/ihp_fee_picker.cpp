/*
 * Runs a picker list of inpatient fee items. A tree of categories filters a paged, checkable grid,
 * and every change of tree node, search text or page reloads through LoadList. Checked item ids
 * persist across pages in m_chosen, with the joined text kept in m_XMidList. ac_Select closes with
 * modal result 1 only when some id is chosen. m_loading is raised while the program itself fills
 * the tree or grid, so the tree-change and checkbox handlers leave the filter and the choice
 * untouched.
 */
#include "modules/inpatient/registration/ihp_fee_picker.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/status_bar.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/set_page.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "modules/shared/baseforms/set_page.h"
#include "modules/inpatient/registration/ward.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/sysutils.h"

#include <QEvent>
#include <QMouseEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qel::inpatient;

TfmIhpFee::TfmIhpFee(QWidget *parent, qint64 tag) : TQelForm(parent, tag)
{
    setObjectName(QStringLiteral("fmIhpFee"));
    setWindowTitle(QStringLiteral("住院项目"));
    resize(820, 520);
    // F5 runs the select action, and refresh loses its shortcut.
    ac_Select->setShortcut(QKeySequence(Qt::Key_F5));
    act_Refresh->setShortcut(QKeySequence());

    auto *layout = NewListFormLayout(this);
    auto *bar = NewListToolBar(this);
    btnSelect = ListToolButton(bar, "btnSelect", ac_Select);
    btnRefresh = ListToolButton(bar, "btnRefresh", act_Refresh);
    btnSet = ListToolButton(bar, "btnSet", ac_ShowCol);
    btnClose = ListToolButton(bar, "btnClose", act_Close);
    AddListToolBar(layout, bar, {btnSelect, btnRefresh, btnSet, btnClose});
    bteSearch = AddListSearchRow(this, layout, QStringLiteral("编号、名称、拼音、五笔"));

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splMain"));
    TV = new TkivTreeView(split);
    TV->setObjectName(QStringLiteral("TV"));
    BindIdTree(TV);
    TV->setQelCheckBox(false);
    sg = new TkivInputGrid(split);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setQelRowSelect(true);
    sg->setQelCheckBoxed(true);
    split->setSizes({200, 620});
    layout->addWidget(split, 1);

    SB = new TkivStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SetUpPageStatusBar(SB, {60, 260, 50, 360, 50});
    layout->addWidget(SB);
    frSetPage1 = new TfrSetPage(this);
    frSetPage1->setObjectName(QStringLiteral("frSetPage1"));
    frSetPage1->hide();

    TV->Loaded();
    sg->Loaded();
    bteSearch->Loaded();
    if (TDM *dm = GetDM())
        SB->setQelSkinData(dm->kivSkinData1);
    SB->Loaded();
    // Mouse events of the grid arrive at its viewport, so the filter is installed there.
    sg->viewport()->installEventFilter(this); // a double click toggles the row's box

    ac_Select->OnExecute = [this](QObject *) { ac_SelectExecute(); };
    // Refresh discards every choice, including ids chosen on other pages, before reloading.
    act_Refresh->OnExecute = [this](QObject *) {
        m_chosen.clear();
        m_XMidList.clear();
        LoadList();
        SetControlFocus(bteSearch);
    };
    ac_ShowCol->OnExecute = [this](QObject *) {
        ShowDictShowSet(sg, QStringLiteral("处方选择明细"), this);
    };
    TV->OnChange = [this](QObject *, TTreeNode *) {
        // A change raised while initFm rebuilds the tree or LoadList fills the grid is ignored.
        if (m_loading)
            return;
        // Each new tree filter starts again from page 1.
        frSetPage1->setPageNumber(1);
        LoadList();
    };
    bteSearch->OnQelDelayChange = [this](QObject *) {
        frSetPage1->setPageNumber(1);
        LoadList();
    };
    bteSearch->OnQelButtonClick = [this](QObject *, int, int, QString &, QString &, bool &) {
        frSetPage1->setPageNumber(1);
        LoadList();
    };
    // Any box change re-reads the whole page's boxes into the chosen set.
    sg->OnQelCheckBox = [this](QObject *, int, bool) { syncPageChoice(); };
    QelFormEx1->OnQelFormHint = [this](const QString &hint, const QString &) {
        SB->setPanelText(1, QStringLiteral("  ") + hint);
    };
    Loaded();
    // The page frame is given LoadList as its callback, so turning a page reloads with the current
    // filters.
    frSetPage1->SetStatusBar(SB, [this] { LoadList(); });
    LoadControlHint(QStringLiteral("druginlist"), windowTitle());
}

bool TfmIhpFee::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    // Text that is not a number gives type 0.
    return initFm(iOpt, StrToIntDef(sValue.trimmed(), 0), iPrivilegeID);
}

bool TfmIhpFee::initFm(int iOpt, int iType, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, QString::number(iType), iPrivilegeID);
    m_iType = iType;
    m_actselect = false;
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("sql"), QStringLiteral("Clibase_XMselect_SQL")))
        return false;
    const QString treeSql = session->qelResSql()->getsql();
    {
        // m_loading stays raised across ClearTree and OpenData, so the tree's change events do not
        // load the grid before the dictionary is open.
        m_loading = true;
        TV->ClearTree(nullptr, true);
        const bool opened = !treeSql.isEmpty() && TV->OpenData(treeSql);
        m_loading = false;
        if (!opened)
            return false;
    }
    TV->expandAll();
    // The grid's dictionary is opened only once per form and reused by later initFm calls.
    if (!sg->IsDictLoaded() &&
        !sg->OpenDict(GetDataDictSQL(QStringLiteral("t_ihp_bed_feedict"), true)))
        return false;
    return LoadList();
}

void TfmIhpFee::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    if (m_shown || e->spontaneous())
        return;
    m_shown = true;
    SetControlFocus(bteSearch);
    QelFormEx1->SetControlHint();
    QelFormEx1->SetFormHint(GetFormHint());
}

bool TfmIhpFee::LoadList()
{
    // The grid and the total are cleared first, so a failed load leaves an empty page with a total
    // of 0.
    sg->ClearGrid(2);
    SB->setPanelText(3, frSetPage1->SetTotalRecord(0));
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("fIhpFeeDict")))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("srcwhid"),
                  TqelParam::getLocalParam(QStringLiteral("DispenDwh"), QStringLiteral("1")),
                  qelStrQuoted);
    // Only a node whose parent carries data adds a filter. A parent sID of 8888 passes the node's
    // sID as category, 9999 as feeclassid, and any other parent adds no filter.
    if (TTreeNode *node = TV->Selected();
        node && node->Data() && node->Parent() && node->Parent()->Data()) {
        const QString parent = node->Parent()->Data()->sID;
        if (parent == QLatin1String("8888"))
            res->AddParam(QStringLiteral("category"), node->Data()->sID, qelStrQuoted);
        else if (parent == QLatin1String("9999"))
            res->AddParam(QStringLiteral("feeclassid"), node->Data()->sID, qelStrQuoted);
    }
    res->AddParam(QStringLiteral("socode"), QString::number(m_iType), qelStrQuoted);
    res->AddParam(QStringLiteral("VALUES"), bteSearch->text().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("PageNumber"), QString::number(frSetPage1->PageNumber()),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("PageSize"), QString::number(frSetPage1->PageSize()),
                  qelStrQuoted);
    // The same builder produces both texts: isCount 0 for the page, then isCount 1 for the total.
    res->AddParam(QStringLiteral("isCount"), QStringLiteral("0"), qelStrQuoted);
    // Both texts are built before either runs: opening may use the session's builder.
    const QString pageSql = res->getsql();
    res->AddParam(QStringLiteral("isCount"), QStringLiteral("1"), qelStrQuoted);
    const QString countSql = res->getsql();
    // Loading and re-checking run with m_loading raised, so the checkbox events from
    // SetCheckedValue do not rewrite m_chosen.
    m_loading = true;
    const bool opened = !pageSql.isEmpty() && sg->OpenData(pageSql, true);
    if (opened)
        checkChosenRows();
    m_loading = false;
    TDM *dm = GetDM();
    // The answer is false when the count query fails, even though the page may already be shown.
    if (!opened || !dm || countSql.isEmpty() || !OpenSQL(countSql, dm->qry1))
        return false;
    // A missing or non-numeric count field gives a total of 0.
    const int total = StrToIntDef(dm->getFieldByName(QStringLiteral("count")).trimmed(), 0);
    SB->setPanelText(3, frSetPage1->SetTotalRecord(total));
    return true;
}

void TfmIhpFee::checkChosenRows()
{
    // The rows of the new page whose item id is among the chosen ids are checked again.
    sg->SetCheckedValue(QStringLiteral("项目名称id"), m_chosen.join());
}

void TfmIhpFee::syncPageChoice()
{
    if (m_loading)
        return;
    // Only this page's rows are added or removed, so ids chosen on other pages stay in m_chosen.
    for (int r = 1; r < sg->GetUseRowCount(); ++r) {
        const std::optional<qint64> id =
            RowId(sg->GetValue(QStringLiteral("项目名称id"), QString(), r));
        // Rows whose id RowId refuses are neither added nor removed.
        if (!id)
            continue;
        const QString text = QString::number(*id);
        if (sg->GetChecked(r))
            m_chosen.add(text);
        else
            m_chosen.remove(text);
    }
    m_XMidList = m_chosen.join();
}

bool TfmIhpFee::eventFilter(QObject *watched, QEvent *e)
{
    // A double click toggles the current row's box through SetChecked and consumes the event;
    // clicks on fixed or empty rows go on to the base filter.
    if (watched == sg->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        const int row = sg->Row();
        if (row >= sg->FixedRows() && row < sg->GetUseRowCount() && !sg->IsEmptyRow(row)) {
            sg->SetChecked(!sg->GetChecked(row), row, true);
            return true;
        }
    }
    return TQelForm::eventFilter(watched, e);
}

void TfmIhpFee::ac_SelectExecute()
{
    // With nothing chosen, a hint is shown and the picker stays open.
    if (m_XMidList.isEmpty()) {
        ShowHintMessage(QStringLiteral("未选择的数据,请在表格前复选框打勾选择!"), true, 1500);
        return;
    }
    // m_actselect lets the caller tell a select from other closes.
    m_actselect = true;
    setModalResult(1);
}
