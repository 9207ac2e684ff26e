/*
 * Lets the user tick drugs or billing items for one warehouse. A two-tab form (药品, 项目) uses a tree
 * on the left to narrow a paged, checkboxed grid on the right. initFm checks the type and
 * warehouse id, opens the grid dictionary, builds the tree for the current tab and loads the first
 * page; changing the tab, the tree node or the search text resets to page 1 and reloads. Ticks are
 * kept per tab as comma-joined id strings (m_DrugIdList, m_XMidList), so they survive paging and
 * filtering. m_loading mutes the handlers while the code itself fills controls, and
 * ac_SelectExecute ends the modal form with result 1.
 */
#include "modules/inpatient/billing/shared/drug_xm.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/shared/baseforms/set_page.h"
#include "framework/sql_steps.h"
#include "modules/shared/baseforms/set_page.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/sysutils.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace qel::billing
{

// True only for a non-empty comma-separated list of integers with no blanks or empty parts:
// "12,15" passes, while "12, 15", "12,,15" and "" fail. Each part must parse with toLongLong, so a
// leading sign is accepted.
bool IsIdList(const QString &list)
{
    if (list.isEmpty())
        return false;
    for (const QString &part : list.split(QLatin1Char(','))) {
        bool ok = false;
        if (part.isEmpty() || part.trimmed() != part)
            return false;
        part.toLongLong(&ok);
        if (!ok)
            return false;
    }
    return true;
}

// Picks the SQL parameter name and value that narrow the list for a selected tree node, going by
// the node's pid. A non-numeric or unmatched pid gives an empty pair, and LoadList then adds no
// filter.
QPair<QString, QString> DrugXMTreeFilter(int tab, const QString &pid, const QString &id,
                                         const QString &searchpath)
{
    bool numeric = false;
    const qint64 p = pid.trimmed().toLongLong(&numeric);
    if (!numeric)
        return {};
    // On the 项目 tab only pids 8888 and 9999 filter, both by the node's id; the same 8888 means a
    // searchpath filter on the other tab.
    if (tab == 1) {
        if (p == 8888)
            return {QStringLiteral("category"), id};
        if (p == 9999)
            return {QStringLiteral("feeclassid"), id};
        return {};
    }
    if (p == 6666)
        return {QStringLiteral("feeclassid"), id};
    if (p == 7777)
        return {QStringLiteral("typecode"), id};
    if (p == 8888)
        return {QStringLiteral("drugclassid"), searchpath};
    // The 8888 test comes before the ranges; any other pid below 10001 filters nothing, e.g. pid
    // 10000 gives an empty pair, while 15000 gives commoditiesclassid with searchpath.
    if (p >= 10001 && p <= 19999)
        return {QStringLiteral("commoditiesclassid"), searchpath};
    if (p >= 20000)
        return {QStringLiteral("drugclassid"), searchpath};
    return {};
}

} // namespace qel::billing

using namespace qel::billing;

namespace
{
// A text-only button driven by one of the form's actions, so clicking runs that action's OnExecute
// and the button takes the action's text.
QToolButton *drugXmButton(QWidget *bar, const char *name, QAction *action)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setDefaultAction(action);
    return b;
}
} // namespace

// Builds the toolbar, tabs, tree/grid splitter, status bar and hidden paging frame, and wires the
// handlers; nothing is queried until initFm.
TfDrugXM::TfDrugXM(QWidget *parent, qint64 tag) : TQelForm(parent, tag)
{
    setObjectName(QStringLiteral("fDrugXM"));
    setWindowTitle(QStringLiteral("药品项目库"));
    resize(900, 560);
    ac_Select->setText(QStringLiteral("选择"));
    act_Refresh->setText(QStringLiteral("刷新"));
    act_Close->setText(QStringLiteral("退出"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlTool"));
    auto *bl = new QHBoxLayout(bar);
    bl->setContentsMargins(4, 2, 4, 2);
    btnSelect = drugXmButton(bar, "btnSelect", ac_Select);
    btnRefresh = drugXmButton(bar, "btnRefresh", act_Refresh);
    btnClose = drugXmButton(bar, "btnClose", act_Close);
    for (QToolButton *b : {btnSelect, btnRefresh, btnClose})
        bl->addWidget(b);
    bl->addSpacing(20);
    bl->addWidget(new QLabel(QStringLiteral("检索："), bar));
    btnSearch = new TkivButtonedEdit(bar);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setToolTip(QStringLiteral("编号、名称、拼音、五笔"));
    bl->addWidget(btnSearch, 1);
    layout->addWidget(bar);
    TC = new TkivTabControl(this);
    TC->setObjectName(QStringLiteral("TC"));
    TC->setTabs({QStringLiteral("药品"), QStringLiteral("项目")});
    TC->setFixedHeight(26);
    layout->addWidget(TC);
    auto *split = new QSplitter(Qt::Horizontal, this);
    TV = new TkivTreeView(split);
    TV->setObjectName(QStringLiteral("TV"));
    // Nodes are keyed by "nodeid"; "id" and "pid" are the filter's value and kind.
    TV->setQelIDName(QStringLiteral("nodeid"));
    TV->setQelParentName(QStringLiteral("pnodeid"));
    TV->setQelTextName(QStringLiteral("name"));
    TV->setQelRootID(QStringLiteral("0"));
    TV->setQelCheckBox(false);
    sg = new TkivInputGrid(split);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setQelRowSelect(true);
    sg->setQelCheckBoxed(true);
    split->setSizes({200, 700});
    layout->addWidget(split, 1);
    SB = new TkivStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    // Panel 1 receives the form hints (see OnQelFormHint) and panel 3 the paging text from
    // frSetPage1.
    SetUpPageStatusBar(SB, {60, 260, 50, 360, 50});
    layout->addWidget(SB);
    // Never shown. Its page number, page size and total text feed LoadList, and SetStatusBar below
    // gives it SB and LoadList as its reload callback.
    frSetPage1 = new TfrSetPage(this);
    frSetPage1->setObjectName(QStringLiteral("frSetPage1"));
    frSetPage1->hide();
    TV->Loaded();
    sg->Loaded();
    btnSearch->Loaded();
    if (TDM *dm = GetDM())
        SB->setQelSkinData(dm->kivSkinData1);
    SB->Loaded();
    // Watched so that a double-click on a row toggles its tick (see eventFilter).
    sg->viewport()->installEventFilter(this);

    ac_Select->OnExecute = [this](QObject *) { ac_SelectExecute(); };
    // Refresh drops every tick on both tabs before reloading.
    act_Refresh->OnExecute = [this](QObject *) {
        m_DrugIdList.clear();
        m_XMidList.clear();
        LoadList();
    };
    act_Close->OnExecute = [this](QObject *) { close(); };
    // The tree rebuild runs with m_tcChangFlag false so TV->OnChange does not load a list; a
    // single LoadList then runs from page 1.
    TC->OnChange = [this](QObject *) {
        if (m_loading)
            return;
        m_tcChangFlag = false;
        loadTree();
        m_tcChangFlag = true;
        frSetPage1->setPageNumber(1);
        LoadList();
    };
    TV->OnChange = [this](QObject *, TTreeNode *) {
        if (m_loading || !m_tcChangFlag)
            return;
        frSetPage1->setPageNumber(1);
        LoadList();
    };
    btnSearch->OnQelDelayChange = [this](QObject *) {
        frSetPage1->setPageNumber(1);
        LoadList();
    };
    sg->OnQelClick = [this](QObject *) { TakeRow(sg->Row()); };
    // Rescans every used row rather than only the toggled one, so a tick change on many rows at
    // once is also recorded. It is skipped while LoadList re-ticks rows.
    sg->OnQelCheckBox = [this](QObject *, int, bool) {
        if (m_loading)
            return;
        for (int r = sg->FixedRows(); r < sg->GetUseRowCount(); ++r)
            TakeRow(r);
    };
    QelFormEx1->OnQelFormHint = [this](const QString &hint, const QString &) {
        SB->setPanelText(1, QStringLiteral("  ") + hint);
    };
    Loaded();
    frSetPage1->SetStatusBar(SB, [this] { LoadList(); });
    LoadControlHint(QStringLiteral("druginlist"), windowTitle());
}

// A non-numeric sValue becomes type 0, and the warehouse id already held in m_sDwhID is reused.
bool TfDrugXM::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    return initFm(iOpt, StrToIntDef(sValue.trimmed(), 0), m_sDwhID, iPrivilegeID);
}

// Fails before any data loads when iType is 2 or more or the trimmed warehouse id is not an
// integer (blank included); e.g. " 12 " with type 1 passes as "12". m_actselect is cleared on each
// call.
bool TfDrugXM::initFm(int iOpt, int iType, const QString &sDwhID, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, QString::number(iType), iPrivilegeID);
    m_iType = iType;
    m_sDwhID = sDwhID.trimmed();
    m_actselect = false;
    bool ok = false;
    m_sDwhID.toLongLong(&ok);
    if (iType >= 2 || !ok)
        return false;
    // The dictionary is opened only on the first successful call.
    if (!sg->IsDictLoaded() &&
        !sg->OpenDict(GetDataDictSQL(QStringLiteral("处方选择明细"), true)))
        return false;
    // Setting the tab under m_loading keeps TC->OnChange from loading; m_bIfSwitchToXm decides
    // whether the form opens on 项目.
    m_loading = true;
    TC->SetTabIndex(m_bIfSwitchToXm ? 1 : 0);
    m_loading = false;
    m_tcChangFlag = false;
    if (!loadTree())
        return false;
    m_tcChangFlag = true;
    return LoadList();
}

// Fills the tree from the tab's SQL (item tree on tab 1, drug tree otherwise). It returns false
// when there is no session, the app code cannot be set, the SQL is empty or opening fails. The
// rebuild runs under m_loading so its selection changes are ignored, and the tree is expanded only
// after a successful open.
bool TfDrugXM::loadTree()
{
    const QString app = TC->TabIndex() == 1 ? QStringLiteral("Clibase_XMselect_SQL")
                                            : QStringLiteral("Clibase_drugselect_SQL");
    TqelParam *session = GetQelParam();
    if (!session || !session->setSqlAppCode(QStringLiteral("sql"), app))
        return false;
    const QString sql = session->qelResSql()->getsql();
    m_loading = true;
    TV->ClearTree(nullptr, true);
    const bool opened = !sql.isEmpty() && TV->OpenData(sql);
    m_loading = false;
    if (opened)
        TV->expandAll();
    return opened;
}

void TfDrugXM::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    // Focuses the search box on the first non-spontaneous show only.
    if (m_shown || e->spontaneous())
        return;
    m_shown = true;
    SetControlFocus(btnSearch);
}

// Returns a reference so callers change the current tab's tick list in place.
QString &TfDrugXM::currentList()
{
    return TC->TabIndex() == 1 ? m_XMidList : m_DrugIdList;
}

// Clears the grid and the total first, so a failure leaves an empty grid with a zero total. The
// page and count SQL share all parameters and differ only in isCount 0 or 1. socode carries
// m_iType only on the 项目 tab.
bool TfDrugXM::LoadList()
{
    sg->ClearGrid(2);
    SB->setPanelText(3, frSetPage1->SetTotalRecord(0));
    TqelParam *session = GetQelParam();
    const int tab = TC->TabIndex();
    if (!session || !session->setSqlAppCode(QStringLiteral("sg"),
                                            tab == 1 ? QStringLiteral("ClibaseXZXMSearch")
                                                     : QStringLiteral("ClibaseXZSearch")))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("srcwhid"), m_sDwhID, qelStrQuoted);
    if (TTreeNode *node = TV->Selected()) {
        const auto filter =
            DrugXMTreeFilter(tab, TV->GetValue(node, QStringLiteral("pid")),
                             TV->GetValue(node, QStringLiteral("id")),
                             TV->GetValue(node, QStringLiteral("searchpath")));
        if (!filter.first.isEmpty())
            res->AddParam(filter.first, filter.second, qelStrQuoted);
    }
    if (tab == 1)
        res->AddParam(QStringLiteral("socode"), QString::number(m_iType), qelStrQuoted);
    res->AddParam(QStringLiteral("VALUES"), btnSearch->text().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("PageNumber"), QString::number(frSetPage1->PageNumber()),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("PageSize"), QString::number(frSetPage1->PageSize()),
                  qelStrQuoted);
    if (TDM *dm = GetDM())
        dm->SetMorePriceAndPatienttype(m_sPatienttype, true, true);
    res->AddParam(QStringLiteral("isCount"), QStringLiteral("0"), qelStrQuoted);
    // Both texts are built before either runs: opening may use the session's builder.
    const QString pageSql = res->getsql();
    res->AddParam(QStringLiteral("isCount"), QStringLiteral("1"), qelStrQuoted);
    const QString countSql = res->getsql();
    // Rows are re-ticked under m_loading so OnQelCheckBox does not rewrite the list being applied.
    m_loading = true;
    const bool opened = !pageSql.isEmpty() && sg->OpenData(pageSql, true);
    if (opened)
        checkChosenRows();
    m_loading = false;
    // The count runs only after the page opened; a missing "count" field or a non-numeric value
    // shows a total of 0.
    TADOQuery count;
    if (!opened || countSql.isEmpty() || !OpenSQL(countSql, &count))
        return false;
    TField *f = count.FindField(QStringLiteral("count"));
    const int total = f ? StrToIntDef(f->AsString().trimmed(), 0) : 0;
    SB->setPanelText(3, frSetPage1->SetTotalRecord(total));
    return true;
}

// Ticks each listed row whose 项目名称id appears in the current tab's list.
void TfDrugXM::checkChosenRows()
{
    sg->SetCheckedValue(QStringLiteral("项目名称id"), currentList());
}

// Ignores fixed rows, rows past the used count, empty rows and non-integer ids. Otherwise it adds
// or removes the row's id according to its tick. The id is rewritten with QString::number, so "
// 0012" is stored as "12".
void TfDrugXM::TakeRow(int row)
{
    if (m_loading || row < sg->FixedRows() || row >= sg->GetUseRowCount() || sg->IsEmptyRow(row))
        return;
    bool ok = false;
    const qint64 id = sg->GetValue(QStringLiteral("项目名称id"), QString(), row).trimmed().toLongLong(&ok);
    if (!ok)
        return;
    QString &list = currentList();
    qel::sql::TCheckedIdSet ticked(list);
    if (sg->GetChecked(row))
        ticked.add(QString::number(id));
    else
        ticked.remove(QString::number(id));
    list = ticked.join();
}

// A double-click on a data row flips its tick, records it through TakeRow and consumes the event;
// other events pass to the base form.
bool TfDrugXM::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == sg->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        const int row = sg->Row();
        if (row >= sg->FixedRows() && row < sg->GetUseRowCount() && !sg->IsEmptyRow(row)) {
            sg->SetChecked(!sg->GetChecked(row), row, false);
            TakeRow(row);
            return true;
        }
    }
    return TQelForm::eventFilter(watched, e);
}

// Needs at least one tick on either tab, and both lists are accepted together. The limit
// kMaxListChars is compared with each joined string's character length, not its id count. On
// success, m_actselect is set and the modal result becomes 1.
void TfDrugXM::ac_SelectExecute()
{
    if (m_DrugIdList.isEmpty() && m_XMidList.isEmpty()) {
        ShowHintMessage(QStringLiteral("未选择的数据,请在表格前复选框打勾选择!"), true, 1500);
        return;
    }
    if (m_DrugIdList.size() > kMaxListChars) {
        ShowHintMessage(QStringLiteral("药品一次性不能选太多,请重新选择!"), true, 1500);
        return;
    }
    if (m_XMidList.size() > kMaxListChars) {
        ShowHintMessage(QStringLiteral("项目一次性不能选太多,请重新选择!"), true, 1500);
        return;
    }
    m_actselect = true;
    setModalResult(1);
}
