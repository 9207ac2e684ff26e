/*
 * Lets a doctor picked in the left grid be given entries of the right-hand tree, stored as rows of
 * T_Sys_dept_user_Privilege. Search reloads the doctor grid, filtered by the search text, and the
 * tree from the session's SQL templates. It then calls LoadChecks, which ticks the tree from the
 * current doctor's stored rows; each row change in the grid calls LoadChecks again. A save builds
 * its statements with SaveStatements, runs them as one transaction, logs them and reloads the
 * ticks from the database. Nodes that isGroup accepts are shown but are never written.
 */
#include "modules/master/people/users/doc_dept_privilege_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/people/users/tree_checks.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/guards/guarded_write.h"
#include "platform/ado/ado_query.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace rights = qel::master::rights;

using qel::guards::RowId;
using namespace qel::master::users;

namespace
{
// A node with no data record counts as a group, as does a node whose parent id is "0". The same
// test is passed to ApplyChecks and applied by SaveStatements.
bool isGroup(const TTreeNode *n)
{
    // Trimming lets a padded parent id such as "0 " still mark a top node.
    return !n->Data() || n->Data()->sParentID.trimmed() == u"0";
}
} // namespace

// Builds a toolbar bound to the form's actions, and a splitter with the search edit and doctor
// grid on the left and the checkable tree on the right. The save action carries the privilege-save
// tag, while the window uses the privilege menu's id.
TfDocDeptPrivilegeView::TfDocDeptPrivilegeView(QWidget *parent)
    : TQelForm(parent, rights::kPrivilegeMenu)
{
    setObjectName(QStringLiteral("fDocDeptPrivilegeView"));
    setWindowTitle(QStringLiteral("医生指定科室权限"));
    resize(820, 560);
    act_Refresh->setText(QStringLiteral("刷新"));
    act_Save->setText(QStringLiteral("保存"));
    ac_Expand->setText(QStringLiteral("展开"));
    ac_Collapse->setText(QStringLiteral("收起"));
    SetComponentTag(act_Save, rights::kPrivilegeSave);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    btnRefresh = ToolButton(bar, "btnRefresh", act_Refresh);
    btnSave = ToolButton(bar, "btnSave", act_Save);
    btnExpand = ToolButton(bar, "btnExpand", ac_Expand);
    btnCollapse = ToolButton(bar, "btnCollapse", ac_Collapse);
    btnClose = ToolButton(bar, "btnClose", act_Close);
    barLayout->addStretch(1);
    layout->addWidget(bar);
    auto *split = new QSplitter(this);
    auto *left = new QWidget(split);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(new QLabel(QStringLiteral("医生信息："), left));
    bteSearch = new TkivButtonedEdit(left);
    bteSearch->setObjectName(QStringLiteral("bteSearch"));
    // Automatic opening and searching are switched off, so typed text reaches the grid only
    // through OnQelDelayChange below, which calls Search.
    bteSearch->QelAutoOpen = false;
    bteSearch->QelAutoSearch = false;
    bteSearch->QelOnlyFocusDropDown = false;
    bteSearch->setPlaceholderText(QStringLiteral("编号、名称、拼音、五笔"));
    leftLayout->addWidget(bteSearch);
    SG = new TkivInputGrid(left);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelRowSelect(true);
    leftLayout->addWidget(SG, 1);
    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(new QLabel(QStringLiteral("科室权限信息："), right));
    TV = new TkivTreeView(right);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setQelIDName(QStringLiteral("id"));
    TV->setQelParentName(QStringLiteral("pid"));
    TV->setQelTextName(QStringLiteral("name"));
    // With auto-check, ticking a group ticks its children, so one click selects every entry under
    // it. SaveStatements then reads only the non-group nodes.
    TV->setQelCheckBox(true);
    TV->setQelAutoCheckChild(true);
    rightLayout->addWidget(TV, 1);
    layout->addWidget(split, 1);
    SG->Loaded();
    bteSearch->Loaded();

    act_Refresh->OnExecute = [this](QObject *) { Search(); };
    act_Save->setWrites(true);
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    BindExpandCollapse(this, TV);
    bteSearch->OnQelDelayChange = [this](QObject *) { Search(); };
    SG->OnQelRowChange = [this](QObject *, int) { LoadChecks(); };
    Loaded();
    // The grid's column dictionary comes from the "t_dept_user" entry of the data-dictionary cache
    // and must be in place before the first Search fills the grid.
    SG->OpenDict(GetDataDictSQL(QStringLiteral("t_dept_user"), true));
    Search();
}

// Both SQL templates are looked up under app code "DocDeptPrivilege", one per control name. A
// template that is not found, or that yields empty SQL, leaves that control as it was. LoadChecks
// runs last, so the ticks match whichever doctor row is current after the reload.
void TfDocDeptPrivilegeView::Search()
{
    TqelParam *session = GetQelParam();
    if (session->setSqlAppCode(QStringLiteral("SG"), QStringLiteral("DocDeptPrivilege"))) {
        TResSql *res = session->qelResSql();
        // The search text goes into the template's "condition" parameter as a quoted string, after
        // trimming.
        res->AddParam(QStringLiteral("condition"), bteSearch->text().trimmed(), qelStrQuoted);
        const QString sql = res->getsql();
        if (!sql.isEmpty())
            SG->OpenData(sql, true);
    }
    if (session->setSqlAppCode(QStringLiteral("TV"), QStringLiteral("DocDeptPrivilege"))) {
        const QString sql = session->qelResSql()->getsql();
        if (!sql.isEmpty())
            TV->OpenData(sql);
    }
    LoadChecks();
}

void TfDocDeptPrivilegeView::LoadChecks()
{
    // The docid column is read only when the current row lies below the grid's fixed rows;
    // otherwise an empty text is passed. When RowId does not accept the value, the tree keeps its
    // present ticks.
    const auto doc = RowId(SG->Row() >= SG->FixedRows() ? SG->GetValue(QStringLiteral("docid"))
                                                        : QString());
    if (!doc)
        return;
    TDM *dm = GetDM();
    // The doctor id is inserted as the number RowId produced, not as text. With no data module, or
    // a failed query, the ticks are left untouched.
    if (!dm || !OpenSQL(QStringLiteral("select userid from T_Sys_dept_user_Privilege where "
                                       "classuserid=%1")
                            .arg(*doc),
                        dm->qry1))
        return;
    // The stored ids are trimmed and collected into a set. ApplyChecks ticks the tree from that
    // set, with isGroup naming the nodes it treats as groups.
    QSet<QString> granted;
    for (dm->qry1->First(); !dm->qry1->Eof(); dm->qry1->Next())
        granted.insert(dm->getFieldByName(QStringLiteral("userid")).trimmed());
    ApplyChecks(TV, granted, isGroup);
}

// The delete comes first, so a save replaces the doctor's whole set; with nothing ticked, only the
// delete is returned and the doctor's rows are cleared. Only check state 2 counts as ticked.
// Example: doctor 15 with entries "A1" and "7" ticked gives "delete … classuserid=15", then
// inserts of (15,'A1') and (15,'7').
QStringList TfDocDeptPrivilegeView::SaveStatements(TkivTreeView *tree, qint64 docId)
{
    QStringList out{
        QStringLiteral("delete T_Sys_dept_user_Privilege where classuserid=%1").arg(docId)};
    for (int i = 0; i < tree->NodeCount(); ++i) {
        TTreeNode *n = tree->Node(i);
        if (!n || isGroup(n) || tree->GetNodeCheckeState(n) != 2)
            continue;
        // The entry's id as the scope tree's template gives it, numeric or not.
        const QString id = n->Data()->sID.trimmed();
        // A node whose id trims to empty is skipped, so no blank entry is ever stored.
        if (!id.isEmpty())
            out << QStringLiteral("insert into T_Sys_dept_user_Privilege (classuserid,userId) "
                                  "values (%1,%2)")
                       .arg(docId)
                       .arg(SqlQuoted(id));
    }
    return out;
}

void TfDocDeptPrivilegeView::act_SaveExecute()
{
    // The form's event lock around act_Save; when it reports Skipped, nothing is read or written.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return;
    const auto doc = RowId(SG->Row() >= SG->FixedRows() ? SG->GetValue(QStringLiteral("docid"))
                                                        : QString());
    // A save with no doctor row selected only shows a hint; the table is not touched.
    if (!doc) {
        ShowHintMessage(QStringLiteral("请选择医生"), false, 1500);
        return;
    }
    TStringList sqls;
    for (const QString &s : SaveStatements(TV, *doc))
        sqls.Add(s);
    // On a failed transaction there is no log and no reload, so the user's ticks remain for
    // another attempt.
    if (!TransSQL(sqls))
        return;
    m_isOK = 1;
    // The log entry holds the doctor's "doc" column and the numeric doctor id.
    SetLogByDB(SG->GetValue(QStringLiteral("doc")), QString::number(*doc));
    ShowHintMessage(QStringLiteral("成功"), false, 1500);
    // Reloading from the database makes the tree show exactly what was stored.
    LoadChecks();
}
