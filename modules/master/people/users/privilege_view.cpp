/*
 * Manages roles. The left grid lists active roles (t_sys_role with state 0). On the right, a tab
 * control switches between a checkable tree, used for the function, report and warehouse tabs, and
 * an editable operator grid, used for the operator tab. A change of role row or tab calls
 * RoleClick, which loads the role's stored ticks or the operator rows. Changed reads the modified
 * marks of the tree and the grid; clearMarks resets them after every load and save, and a tab
 * change offers to save while they are set. Saves build statement lists that run in transactions.
 * Add and modify open TfRole, delete retires a role, and ac_relative opens the doctor scope
 * window.
 */
#include "modules/master/people/users/privilege_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/people/users/doc_dept_privilege_view.h"
#include "modules/master/people/users/privilege_ids.h"
#include "modules/master/people/users/role_dialog.h"
#include "modules/master/people/users/tree_checks.h"
#include "modules/shared/guards/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using namespace qel::master::users;
using qel::guards::RowId;
using qel::guards::RowsGuardStatement;

namespace
{
// The memo text written into every report-scope and patient-scope row by OperatorSaveStatements.
const QString kScopeMemo = QStringLiteral("1 全部 2 科室 其他 个人");
// The classes whose next code nextCodes reads on each operator save. kCodeClass is not among them.
constexpr int kOperatorClasses[] = {kCashClass, kDateClass, kPriceClass, kReportScopeClass,
                                    kPatientScopeClass};

// Only the grid columns "Report" and "PatView", in any case, get the column-wide menu item.
bool isScopeField(const QString &field)
{
    return field.compare(QLatin1String("Report"), Qt::CaseInsensitive) == 0 ||
           field.compare(QLatin1String("PatView"), Qt::CaseInsensitive) == 0;
}
} // namespace

// Builds the toolbar, the role grid, the tab strip, the search row, the tree and the hidden
// operator grid with its context menu. It then wires the handlers, opens the dictionaries, loads
// the roles and the current tab, and selects the first data row if there is one.
TfPrivilegeView::TfPrivilegeView(QWidget *parent) : TQelForm(parent, kMenuID)
{
    setObjectName(QStringLiteral("fPrivilegeView"));
    setWindowTitle(QStringLiteral("权限管理"));
    resize(1000, 620);
    act_Add->setText(QStringLiteral("新增"));
    act_Modify->setText(QStringLiteral("修改"));
    act_Delete->setText(QStringLiteral("删除"));
    act_Save->setText(QStringLiteral("保存"));
    act_Save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    ac_relative->setText(QStringLiteral("多科室"));
    ac_Expand->setText(QStringLiteral("展开"));
    ac_Collapse->setText(QStringLiteral("收起"));
    SetComponentTag(act_Add, kRoleAdd);
    SetComponentTag(act_Modify, kRoleModify);
    SetComponentTag(act_Delete, kRoleDelete);
    SetComponentTag(act_Save, kPrivilegeSave);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlTool"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    btnAdd = ToolButton(bar, "btnAdd", act_Add);
    btnModify = ToolButton(bar, "btnModify", act_Modify);
    btnDelete = ToolButton(bar, "btnDelete", act_Delete);
    btnSave = ToolButton(bar, "btnSave", act_Save);
    btnRelative = ToolButton(bar, "btnRelative", ac_relative);
    btnExpand = ToolButton(bar, "btnExpand", ac_Expand);
    btnCollapse = ToolButton(bar, "btnCollapse", ac_Collapse);
    btnHelp = ToolButton(bar, "btnHelp", ac_help);
    btnClose = ToolButton(bar, "btnClose", act_Close);
    barLayout->addStretch(1);
    layout->addWidget(bar);

    auto *split = new QSplitter(this);
    split->setObjectName(QStringLiteral("Splitter1"));
    auto *left = new QWidget(split);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(2, 2, 2, 2);
    leftLayout->addWidget(new QLabel(QStringLiteral("角色信息："), left));
    SG = new TkivInputGrid(left);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelRowSelect(true);
    leftLayout->addWidget(SG, 1);
    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(2, 2, 2, 2);
    rightLayout->addWidget(new QLabel(QStringLiteral("权限信息："), right));
    TC = new TkivTabControl(right);
    TC->setObjectName(QStringLiteral("TC"));
    TC->setTabs({QStringLiteral("功能权限"), QStringLiteral("报表权限"), QStringLiteral("仓库权限"),
                 QStringLiteral("业务权限")});
    TC->setFixedHeight(TC->StripHeight());
    rightLayout->addWidget(TC);
    auto *searchRow = new QWidget(right);
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->addWidget(new QLabel(QStringLiteral("检索："), searchRow));
    bteSearch = new TkivButtonedEdit(searchRow);
    bteSearch->setObjectName(QStringLiteral("bteSearch"));
    bteSearch->QelAutoOpen = false;
    bteSearch->QelAutoSearch = false;
    bteSearch->QelOnlyFocusDropDown = false;
    searchLayout->addWidget(bteSearch, 1);
    rightLayout->addWidget(searchRow);
    TV = new TkivTreeView(right);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setQelIDName(QStringLiteral("id"));
    TV->setQelParentName(QStringLiteral("pid"));
    TV->setQelTextName(QStringLiteral("name"));
    TV->setQelRootName(QStringLiteral("所有权限"));
    TV->setQelCheckBox(true);
    TV->setQelAutoCheckChild(true);
    rightLayout->addWidget(TV, 1);
    pnl1 = new QWidget(right);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    auto *pnlLayout = new QVBoxLayout(pnl1);
    pnlLayout->setContentsMargins(0, 0, 0, 0);
    SG1 = new TkivInputGrid(pnl1);
    SG1->setObjectName(QStringLiteral("SG1"));
    SG1->setQelEdit(true);
    SG1->setQelSetAllField(true);
    SG1->setContextMenuPolicy(Qt::CustomContextMenu);
    pnlLayout->addWidget(SG1);
    rightLayout->addWidget(pnl1, 1);
    pnl1->hide();
    split->setStretchFactor(1, 3);
    layout->addWidget(split, 1);

    pmSG1 = new QMenu(this);
    pmSG1->setObjectName(QStringLiteral("pmSG1"));
    N1 = pmSG1->addAction(QStringLiteral("全部修改全院"));
    N1->setObjectName(QStringLiteral("N1"));
    N1->setVisible(false);

    SG->Loaded();
    SG1->Loaded();
    bteSearch->Loaded();

    act_Save->setWrites(true);
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    act_Add->OnExecute = [this](QObject *) { act_AddExecute(); };
    act_Modify->OnExecute = [this](QObject *) { act_ModifyExecute(); };
    act_Delete->OnExecute = [this](QObject *) { act_DeleteExecute(); };
    ac_relative->OnExecute = [this](QObject *) { ac_relativeExecute(); };
    BindExpandCollapse(this, TV);
    // m_loadingTab is set while LoadRoles reopens the grid, so the reload does not call RoleClick
    // for each row passing by.
    SG->OnQelRowChange = [this](QObject *, int) {
        if (!m_loadingTab)
            RoleClick();
    };
    // The bool argument is never set, so the tab change always goes ahead. If the user answers no,
    // the unsaved ticks are lost when TabChanged reloads.
    TC->OnQelBeforeChange = [this](QObject *, bool &) {
        if (!Changed())
            return;
        TAppPara *para = GetAppPara();
        if (para && para->qelMessageBox(QStringLiteral("数据已经改变，是否保存？"),
                                        MB_YESNO | MB_ICONQUESTION) == IDYES)
            act_Save->Execute(act_Save);
    };
    TC->OnChange = [this](QObject *) { TabChanged(); };
    // Return runs the tree search on the tree tabs only. On the operator tab, the delayed text
    // change below reloads the operator grid filtered by the text.
    connect(bteSearch, &QLineEdit::returnPressed, this, [this] {
        if (TC->TabIndex() == tabOperator)
            return;
        SearchTree();
        TV->setFocus();
    });
    bteSearch->OnQelDelayChange = [this](QObject *) {
        if (TC->TabIndex() == tabOperator)
            RoleClick();
    };
    // PrepareColumnMenu decides whether N1 applies to the clicked cell; the menu pops up only when
    // it does.
    connect(SG1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const TGridCoord cell = SG1->MouseCoord(pos.x(), pos.y());
        PrepareColumnMenu(cell.X, cell.Y);
        if (N1->isVisible())
            pmSG1->popup(SG1->mapToGlobal(pos));
    });
    connect(N1, &QAction::triggered, this, [this] { N1Execute(); });

    Loaded();
    ac_relative->setVisible(false);
    // The column dictionaries from the data-dictionary cache.
    SG->OpenDict(GetDataDictSQL(QStringLiteral("t_role"), true));
    SG1->OpenDict(GetDataDictSQL(QStringLiteral("t_role_SG1"), true));
    // The multi-department button is shown only when the session's multi-department flow parameter
    // equals 1.
    if (TqelParam *session = GetQelParam();
        session && session->GetFlowParam(qel::params::kFlowMultiDepartment, 0) == 1)
        ac_relative->setVisible(true);
    LoadRoles();
    TabChanged();
    if (SG->GetUseRowCount() > SG->FixedRows())
        SG->setRow(SG->FixedRows());
}

// The warehouse tab lists the warehouses with state 0, each with pid 0, so the tree is flat under
// its root. The other tabs read v_sys_privilege filtered on rifelyflag: "1,2" on the report tab,
// "0" otherwise.
QString TfPrivilegeView::TreeSql(int tab)
{
    if (tab == tabWarehouse)
        return QStringLiteral("select id,name,0 pid  from dbo.T_Bas_Drug_Warehouse where state =0");
    return QStringLiteral(" select code id ,name ,pcode pid from v_sys_privilege  where rifelyflag "
                          "in (%1) order by pcode,orderno, groupNo ,code ")
        .arg(tab == tabReport ? QStringLiteral("1,2") : QStringLiteral("0"));
}

// Returns empty when the current row is a fixed row or an empty row; otherwise the trimmed id
// text.
QString TfPrivilegeView::CurrentRoleId() const
{
    if (SG->Row() < SG->FixedRows() || SG->IsEmptyRow(SG->Row()))
        return QString();
    return SG->GetValue(QStringLiteral("id")).trimmed();
}

// True when either the tree's checks or the operator grid's cells were changed since the last
// clearMarks.
bool TfPrivilegeView::Changed() const
{
    return TV->QelCheckChanged() || SG1->QelModified();
}

void TfPrivilegeView::clearMarks()
{
    TV->setQelCheckChanged(false);
    SG1->setQelModified(false);
}

// Remembers the current row and restores it after the reopen, but only while that row is still
// within the refilled grid.
void TfPrivilegeView::LoadRoles()
{
    const int row = SG->Row();
    m_loadingTab = true;
    SG->OpenData(QStringLiteral("select id,name,flag from t_sys_role where state = 0 "), true);
    m_loadingTab = false;
    if (row >= SG->FixedRows() && row < SG->GetUseRowCount())
        SG->setRow(row);
}

// Expand and collapse are disabled on the flat warehouse tree and on the operator grid. The tree's
// root id is "1" on the report tab and "0" elsewhere. Role ticks load only when the tree opens
// successfully. The final clearMarks keeps the load from counting as a change.
void TfPrivilegeView::TabChanged()
{
    const int tab = TC->TabIndex();
    if (tab != tabOperator) {
        pnl1->hide();
        TV->show();
        ac_Expand->setEnabled(tab != tabWarehouse);
        ac_Collapse->setEnabled(tab != tabWarehouse);
        bteSearch->setPlaceholderText(QStringLiteral("输入汉字检索，按回车，按F3检索，找到下一个"));
        TV->setQelRootID(tab == tabReport ? QStringLiteral("1") : QStringLiteral("0"));
        if (TV->OpenData(TreeSql(tab)))
            RoleClick();
    } else {
        TV->hide();
        pnl1->show();
        ac_Expand->setEnabled(false);
        ac_Collapse->setEnabled(false);
        bteSearch->setPlaceholderText(QStringLiteral("输入操作员拼音，五笔检索"));
        RoleClick();
    }
    bteSearch->setToolTip(bteSearch->placeholderText());
    clearMarks();
}

// On the operator tab, the "OptRole" template for "sg" receives the role id unquoted, or -1 when
// no role is valid, plus the quoted search text. On the tree tabs, the tree is ticked from the
// role's stored rows.
void TfPrivilegeView::RoleClick()
{
    const QString role = CurrentRoleId();
    const int tab = TC->TabIndex();
    if (tab == tabOperator) {
        const auto id = RowId(role);
        TqelParam *session = GetQelParam();
        if (!session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("OptRole")))
            return;
        TResSql *res = session->qelResSql();
        res->AddParam(QStringLiteral("Roleid"), id ? QString::number(*id) : QStringLiteral("-1"),
                      0);
        res->AddParam(QStringLiteral("condition"), bteSearch->text().trimmed(), qelStrQuoted);
        const QString sql = res->getsql();
        if (!sql.isEmpty())
            SG1->OpenData(sql, true);
        clearMarks();
        return;
    }
    TTreeNode *root = TV->GetFirstNode();
    if (!root)
        return;
    // Loaded checks set every node; only a role without them leaves the tree cleared.
    const auto id = RowId(role);
    // Unticking the root with auto-check clears every node of the tree.
    if (!id) {
        TV->SetNodeChecked(root, false);
        clearMarks();
        return;
    }
    TDM *dm = GetDM();
    // The warehouse query aliases dwhid as privilegeid, so the same loop below reads either table.
    const QString sql =
        tab == tabWarehouse
            ? QStringLiteral("select dwhid privilegeid  from T_Sys_Role_Dwh where roleID = %1")
            : QStringLiteral("select privilegeid from t_sys_role_privilege where roleID = %1");
    // A failed query also unticks the whole tree.
    if (!dm || !OpenSQL(sql.arg(*id), dm->qry1)) {
        TV->SetNodeChecked(root, false);
        return;
    }
    QSet<QString> granted;
    for (dm->qry1->First(); !dm->qry1->Eof(); dm->qry1->Next())
        granted.insert(dm->getFieldByName(QStringLiteral("privilegeid")).trimmed());
    // Only the root is passed as a group, so every other node's state comes from the loaded set.
    ApplyChecks(TV, granted, [root](const TTreeNode *n) { return n == root; });
    clearMarks();
}

// On the warehouse tab the delete removes all of the role's warehouse rows. On other tabs it
// removes only privileges whose rifelyflag matches the tab, so saving the function tab leaves
// report rights alone. Inserts follow for each non-root node whose id is numeric and whose state
// is 2 or 3. Example: role 7 on the function tab, with node 101 at state 2, node 102 at state 3
// and node 103 unticked, gives the delete, then inserts (101,7) and (102,7).
QStringList TfPrivilegeView::TreeSaveStatements(TkivTreeView *tree, int tab, qint64 roleId,
                                                bool &adminLost)
{
    QStringList out;
    adminLost = false;
    if (tab == tabWarehouse)
        out << QStringLiteral("delete T_Sys_Role_Dwh where  roleID = %1").arg(roleId);
    else
        out << QStringLiteral("delete t_sys_role_privilege  where  roleID = %1 and privilegeid in "
                              "(select  code from t_sys_privilege  where rifelyflag in (%2))")
                   .arg(roleId)
                   .arg(tab == tabReport ? QStringLiteral("1,2") : QStringLiteral("0"));
    TTreeNode *root = tree->GetFirstNode();
    for (int i = 0; i < tree->NodeCount(); ++i) {
        TTreeNode *n = tree->Node(i);
        if (!n || n == root || !n->Data())
            continue;
        const auto id = RowId(n->Data()->sID);
        if (!id)
            continue;
        const int state = tree->GetNodeCheckeState(n);
        const bool granted = state == 2 || state == 3;
        // adminLost is raised only for the administrator role, when the node carrying this
        // window's own menu id ends up not granted.
        if (roleId == kAdminRole && *id == kMenuID && !granted)
            adminLost = true;
        if (!granted)
            continue;
        out << (tab == tabWarehouse
                    ? QStringLiteral("insert into T_Sys_Role_Dwh (dwhid,roleID) values (%1,%2)")
                    : QStringLiteral(
                          "insert into t_sys_role_privilege (privilegeid,roleID) values (%1,%2)"))
                   .arg(*id)
                   .arg(roleId);
    }
    return out;
}

// For each class, reads the highest numeric code plus one; a class with no numeric code gives 1,
// through isnull(…, 0)+1. Any failure returns an empty hash, which saveOperators treats as
// failure.
QHash<int, qint64> TfPrivilegeView::nextCodes()
{
    QHash<int, qint64> next;
    TDM *dm = GetDM();
    for (int cls : kOperatorClasses) {
        if (!dm || !OpenSQL(QStringLiteral("select isnull(max(convert(int,code)), 0)+1 code from "
                                           "t_bas_Code_detail where ISNUMERIC(code) = 1 and "
                                           "classid = %1")
                                .arg(cls),
                            dm->qry1))
            return {};
        next.insert(cls, dm->getFieldByName(QStringLiteral("code")).toLongLong());
    }
    return next;
}

// Each grid row with a staff code first has its rows in the five classes deleted; the numbers in
// the delete match the class constants. Its rows are then inserted again. Cash, Date and Cprice
// rows are written only when the cell is exactly "1". Both scope rows are always written, with "3"
// when the cell is blank. Rows without a code are skipped, so a grid with no codes gives an empty
// list.
QStringList TfPrivilegeView::OperatorSaveStatements(TkivInputGrid *grid,
                                                    const QHash<int, qint64> &next)
{
    QStringList out;
    int number = 0;
    for (int row = grid->FixedRows(); row < grid->GetUseRowCount(); ++row) {
        const QString code = grid->GetValue(QStringLiteral("code"), QString(), row).trimmed();
        if (code.isEmpty())
            continue;
        ++number;
        const QString name = SqlQuoted(code);
        out << QStringLiteral("delete t_bas_code_detail where classid in (86,87,88,90,108) and "
                              "name=") +
                   name;
        // number counts coded rows, starting at 1. Example: with next[86] = 40, the first coded
        // row's cash row gets code '41' and the second row's gets '42'.
        const auto codeOf = [&](int cls) {
            return SqlQuoted(QString::number(next.value(cls, 1) + number));
        };
        const std::pair<const char *, int> rights[] = {
            {"Cash", kCashClass}, {"Date", kDateClass}, {"Cprice", kPriceClass}};
        for (const auto &[field, cls] : rights)
            if (grid->GetValue(QLatin1String(field), QString(), row).trimmed() == u"1")
                out << QStringLiteral("insert into t_bas_code_detail (code,classID,name) values "
                                      "(%1,'%2',%3)")
                           .arg(codeOf(cls))
                           .arg(cls)
                           .arg(name);
        const std::pair<const char *, int> scopes[] = {{"Reportid", kReportScopeClass},
                                                       {"PatViewID", kPatientScopeClass}};
        for (const auto &[field, cls] : scopes) {
            QString value = grid->GetValue(QLatin1String(field), QString(), row).trimmed();
            if (value.isEmpty())
                value = QStringLiteral("3");
            out << QStringLiteral("insert into t_bas_code_detail (code,classID,name,value,memo) "
                                  "values (%1,'%2',%3,%4,%5)")
                       .arg(codeOf(cls))
                       .arg(cls)
                       .arg(name, SqlQuoted(value), SqlQuoted(kScopeMemo));
        }
    }
    return out;
}

bool TfPrivilegeView::saveOperators(qint64)
{
    // Another workstation may take a code between the numbering and the write: the unique
    // code refuses this save, which numbers once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Numbering is repeated on each attempt, and m_sqlList is cleared first, so a retry never
        // reuses the refused batch.
        const QHash<int, qint64> next = nextCodes();
        if (next.isEmpty())
            return false;
        const QStringList sqls = OperatorSaveStatements(SG1, next);
        // An empty list means no row had a code: a hint is shown and nothing is written.
        if (sqls.isEmpty()) {
            ShowHintMessage(QStringLiteral("请选择要设置用户权限！"), false, 1500);
            return false;
        }
        m_sqlList->Clear();
        for (const QString &s : sqls)
            m_sqlList->Add(s);
        if (TransSQL(*m_sqlList))
            return true;
    }
    return false;
}

void TfPrivilegeView::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return;
    // Without a role row accepted by RowId, the save does nothing.
    const auto role = RowId(CurrentRoleId());
    if (!role)
        return;
    const int tab = TC->TabIndex();
    bool adminLost = false;
    // adminLost can only be set by the tree save; the operator branch leaves it false.
    if (tab == tabOperator) {
        if (!saveOperators(*role))
            return;
    } else {
        const QStringList sqls = TreeSaveStatements(TV, tab, *role, adminLost);
        m_sqlList->Clear();
        for (const QString &s : sqls)
            m_sqlList->Add(s);
        if (!TransSQL(*m_sqlList))
            return;
    }
    // Offers to give role 1 the privilege menu and privilege save rights back. Deleting them
    // before inserting keeps the pair from being stored twice.
    if (adminLost) {
        TAppPara *para = GetAppPara();
        if (para && para->qelMessageBox(QStringLiteral("管理员没有权限管理是否固定管理员权限？"),
                                        MB_YESNO | MB_ICONQUESTION) == IDYES) {
            TStringList repair;
            repair.Add(QStringLiteral("delete T_Sys_Role_Privilege where roleid=1 and privilegeid "
                                      "in(%1,%2)")
                           .arg(kPrivilegeMenu)
                           .arg(kPrivilegeSave));
            for (const qint64 id : {kPrivilegeMenu, kPrivilegeSave})
                repair.Add(
                    QStringLiteral("insert into T_Sys_Role_Privilege (roleid,privilegeid)values"
                                   "(1,%1)")
                        .arg(id));
            TransSQL(repair);
        }
    }
    clearMarks();
    SetLogByDB(QStringLiteral("修改") + SG->GetValue(QStringLiteral("name")) +
                   QStringLiteral("权限"),
               QString());
    // The operator grid is reloaded so it shows the stored rows. The tree tabs keep their current
    // ticks, which now match what was saved.
    if (tab == tabOperator)
        RoleClick();
    ShowHintMessage(QStringLiteral("保存成功 权限生效需重新打开软件"), false, 1500);
}

void TfPrivilegeView::act_AddExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Add);
    if (lock.Skipped())
        return;
    // Mode 1 is add. The roles are reloaded only when the dialog reports m_isOK == 1; the dialog
    // is destroyed on return.
    auto dialog = std::make_unique<TfRole>(this);
    if (dialog->initFm(1, QString(), kRoleAdd))
        dialog->qelShowModal(wsNormal);
    if (dialog->m_isOK == 1)
        LoadRoles();
}

void TfPrivilegeView::act_ModifyExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Modify);
    if (lock.Skipped())
        return;
    const QString role = CurrentRoleId();
    if (role.isEmpty())
        return;
    // Mode 2 opens the selected role by its id text.
    auto dialog = std::make_unique<TfRole>(this);
    if (dialog->initFm(2, role, kRoleModify))
        dialog->qelShowModal(wsNormal);
    if (dialog->m_isOK == 1)
        LoadRoles();
}

void TfPrivilegeView::act_DeleteExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Delete);
    if (lock.Skipped())
        return;
    const auto role = RowId(CurrentRoleId());
    if (!role)
        return;
    const QString name = SG->GetValue(QStringLiteral("name"));
    // The administrator role, and any role whose flag is "1", is refused before any query runs.
    if (*role == kAdminRole || SG->GetValue(QStringLiteral("flag")).trimmed() == u"1") {
        ShowHintMessage(QStringLiteral("系统角色,不允许删除"), true, 1500);
        return;
    }
    const QString used = QStringLiteral("【") + name + QStringLiteral("】角色已被使用,不允许删除");
    TDM *dm = GetDM();
    // A role still set on any staff record is refused and keeps its row.
    if (!dm || !OpenSQL(QStringLiteral("select count(*) isExist from T_Bas_Personnel_Files where "
                                       "roleid=%1")
                            .arg(*role),
                        dm->qry1))
        return;
    if (dm->getFieldByName(QStringLiteral("isExist")).toLongLong() > 0) {
        ShowHintMessage(used, true, 1500);
        return;
    }
    TAppPara *para = GetAppPara();
    if (!para || para->qelMessageBox(QStringLiteral("是否删除【") + name + QStringLiteral("】"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The checks again inside the transaction: a staff record given the role since, or a
    // role made a system role, keeps it.
    TStringList sqls;
    // The role is retired by setting state 1, so it drops out of LoadRoles' list.
    // RowsGuardStatement(1, used) then checks the update, with the in-use text as its message.
    // After that, the role's rows in t_sys_role_privilege are removed.
    sqls.Add(QStringLiteral("update t_sys_role set state = 1 where id = %1 and state = 0 and "
                            "id <> 1 and isnull(flag,0) <> 1 and not exists (select 1 from "
                            "T_Bas_Personnel_Files where roleid = %1)")
                 .arg(*role));
    sqls.Add(RowsGuardStatement(1, used));
    sqls.Add(QStringLiteral("delete t_sys_role_privilege where roleID = %1").arg(*role));
    if (!TransSQL(sqls))
        return;
    ShowHintMessage(QStringLiteral("删除成功"), false, 1500);
    // Reloading the roles and calling RoleClick refreshes the right side for whichever row is
    // current afterwards.
    LoadRoles();
    RoleClick();
}

void TfPrivilegeView::ac_relativeExecute()
{
    // Modal; the view is destroyed when it closes.
    auto view = std::make_unique<TfDocDeptPrivilegeView>(this);
    view->qelShowModal(wsNormal);
}

// Searches forward from the node after the selection, wrapping past the end and skipping the root,
// for a case-insensitive substring of the node text. It stops at the first match, or without
// change on reaching the selection again.
void TfPrivilegeView::SearchTree()
{
    const QString text = bteSearch->text().trimmed();
    if (text.isEmpty())
        return;
    TTreeNode *root = TV->GetFirstNode();
    const int count = TV->NodeCount();
    if (!root || count < 2)
        return;
    TTreeNode *selected = TV->Selected();
    const int start = selected && selected != root ? selected->AbsoluteIndex() : 0;
    for (int step = 1; step < count; ++step) {
        // After the root: indexes 1 .. count-1, wrapping.
        const int i = 1 + (start - 1 + step + (count - 1)) % (count - 1);
        TTreeNode *n = TV->Node(i);
        if (n == selected)
            return;
        if (n && n->Text().contains(text, Qt::CaseInsensitive)) {
            TV->setSelected(n);
            return;
        }
    }
}

bool TfPrivilegeView::FormKeyDown(QKeyEvent *e)
{
    if (TQelForm::FormKeyDown(e))
        return true;
    // F3 without modifiers repeats the search, but only while the tree has focus on a tree tab. It
    // returns true so the key goes no further.
    if (e->key() == Qt::Key_F3 && e->modifiers() == Qt::NoModifier && TV->hasFocus() &&
        TC->TabIndex() != tabOperator) {
        SearchTree();
        return true;
    }
    return false;
}

// Hides N1 and forgets the field for a fixed row, a row past the data or a non-scope column.
// Otherwise it labels N1 with the clicked value, "3" when blank, and remembers the field and row
// for N1Execute.
void TfPrivilegeView::PrepareColumnMenu(int col, int row)
{
    const QString field = col >= 0 ? SG1->GetFieldName(col) : QString();
    if (row < SG1->FixedRows() || row >= SG1->GetUseRowCount() || !isScopeField(field)) {
        N1->setVisible(false);
        m_menuField.clear();
        return;
    }
    QString value = SG1->GetValue(field, QString(), row).trimmed();
    if (value.isEmpty())
        value = QStringLiteral("3");
    N1->setText(QStringLiteral("列全部修改") + value);
    N1->setVisible(true);
    m_menuField = field;
    m_menuRow = row;
}

// Copies the clicked row's display cell and its id cell (Report with Reportid, PatView with
// PatViewID) to every non-empty data row. It sets the grid's modified mark so Changed reports the
// edit; nothing is written until the operator save.
void TfPrivilegeView::N1Execute()
{
    if (m_menuField.isEmpty() || m_menuRow < SG1->FixedRows())
        return;
    const bool report = m_menuField.compare(QLatin1String("Report"), Qt::CaseInsensitive) == 0;
    const QString idField = report ? QStringLiteral("Reportid") : QStringLiteral("PatViewID");
    const QString name = SG1->GetValue(m_menuField, QString(), m_menuRow);
    const QString id = SG1->GetValue(idField, QString(), m_menuRow);
    for (int row = SG1->FixedRows(); row < SG1->GetUseRowCount(); ++row) {
        if (SG1->IsEmptyRow(row))
            continue;
        SG1->SetValue(m_menuField, name, row);
        SG1->SetValue(idField, id, row);
    }
    SG1->setQelModified(true);
}
