/*
 * Implements two windows over one class table: TfClassTreeView shows the classes as a tree under a
 * toolbar, and TfClassTreeDialog adds or modifies one class. The view hands a row to the dialog
 * through RunDialog; when that reports a save, AfterSave reloads the tree and selects the saved
 * id. In the dialog, initFm clears the edits and loads one row, and CheckFMErr and FunSave then
 * validate and write it. FunSave writes the row and runs the path procedure in one transaction.
 * initAltByTV links the dialog to the view's tree so that "连续修改" can step from class to class with
 * the record navigator.
 */
#include "modules/master/dictionaries/class_tree.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/fr_record.h"
#include "framework/qel_print.h"
#include "modules/shared/guards/guarded_write.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/baseforms/filter_base.h"
#include "framework/sql_steps.h"
#include "modules/shared/guards/guarded_write.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/baseforms/filter_base.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using qel::baseforms::CountOf;

namespace
{

// Adds a text-under-icon button to the bar; the button's default action supplies its text, icon,
// enabled state and click.
QToolButton *classToolButton(QToolBar *bar, const char *name, QAction *action)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setDefaultAction(action);
    bar->addWidget(b);
    return b;
}

// MenuButtonPopup splits the button: a click on the face runs its default action, and the arrow
// opens the menu. The menu is parented to the button, so it is deleted with it.
QMenu *classButtonMenu(QToolButton *button, std::initializer_list<QAction *> actions)
{
    auto *menu = new QMenu(button);
    for (QAction *a : actions)
        menu->addAction(a);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    return menu;
}

// Answers false when no application parameters exist, so the caller treats a missing dialog the
// same as "no".
bool classTreeAsk(const QString &text)
{
    TAppPara *para = GetAppPara();
    return para && para->qelMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The trimmed id of the node's data, or empty for a null node or a node without data; callers
// compare it with "0" to recognise the root.
QString classNodeId(const TTreeNode *node)
{
    return node && node->Data() ? node->Data()->sID.trimmed() : QString();
}

} // namespace

// ---------------------------------------------------------------------------- list

TfClassTreeView::TfClassTreeView(QWidget *parent, qint64 tag) : TQelForm(parent, tag)
{
    resize(900, 560);
    // Ctrl+N and Ctrl+E are set here; the delete action loses its shortcut below, so deleting
    // needs the button.
    act_Add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    act_Modify->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    act_Disable->setText(QStringLiteral("删除"));
    act_Disable->setShortcut(QKeySequence());
    // All four actions that change rows are flagged as writing actions.
    act_Disable->setWrites(true);
    act_Enable->setWrites(true);
    act_Add->setWrites(true);
    act_Modify->setWrites(true);
    ac_PinYin = new TQelAction(QStringLiteral("ac_PinYin"), QStringLiteral("拼音/五笔维护"),
                               QKeySequence(), this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setIconSize(QSize(32, 32));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnAdd = classToolButton(ToolBar2, "btnAdd", act_Add);
    btnModify = classToolButton(ToolBar2, "btnModify", act_Modify);
    pmModify = classButtonMenu(btnModify, {ac_PinYin});
    btnDelete = classToolButton(ToolBar2, "btnDelete", act_Disable);
    btnRefresh = classToolButton(ToolBar2, "btnRefresh", act_Refresh);
    btnPrint = classToolButton(ToolBar2, "btnPrint", act_Print);
    pmPrint = classButtonMenu(btnPrint, {act_Print, act_PrintPreview, act_PrintDesign});
    btnHelp = classToolButton(ToolBar2, "btnHelp", ac_help);
    btnClose = classToolButton(ToolBar2, "btnClose", act_Close);
    layout->addWidget(ToolBar2);

    kivPanel1 = new QWidget(this);
    kivPanel1->setObjectName(QStringLiteral("kivPanel1"));
    kivPanel1->setFixedHeight(30);
    auto *searchRow = new QHBoxLayout(kivPanel1);
    searchRow->setContentsMargins(52, 4, 4, 4);
    bteSearch = new TkivButtonedEdit(kivPanel1);
    bteSearch->setObjectName(QStringLiteral("bteSearch"));
    qel::baseforms::SetUpSearchEdit(bteSearch, QStringLiteral("编号、名称、拼音、五笔"));
    bteSearch->setFixedWidth(260);
    searchRow->addWidget(bteSearch);
    searchRow->addStretch(1);
    layout->addWidget(kivPanel1);

    TC = new TkivTabControl(this);
    TC->setObjectName(QStringLiteral("TC"));
    TC->setFixedHeight(TC->StripHeight());
    TC->hide();
    layout->addWidget(TC);

    TV = new TkivTreeView(this);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setQelIDName(QStringLiteral("id"));
    TV->setQelParentName(QStringLiteral("pid"));
    TV->setQelTextName(QStringLiteral("name"));
    TV->setQelRootID(QStringLiteral("0"));
    TV->setQelNodeHeight(20);
    TV->setQelCheckBox(false);
    layout->addWidget(TV, 1);

    SB = new TkivStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->AddPanel(QString(), 200);
    SB->AddPanel(QString(), 300);
    SB->AddPanel(QString(), 300);
    layout->addWidget(SB);

    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    act_Disable->OnExecute = [this](QObject *s) { act_DeleteExecute(s); };
    act_Enable->OnExecute = [this](QObject *s) { act_EnableExecute(s); };
    act_Refresh->OnExecute = [this](QObject *s) { act_RefreshExecute(s); };
    ac_PinYin->OnExecute = [this](QObject *s) { ac_PinYinExecute(s); };
    // Print's argument picks the mode: 0 design, 1 preview, 2 print.
    act_PrintDesign->OnExecute = [this](QObject *) { Print(0); };
    act_PrintPreview->OnExecute = [this](QObject *) { Print(1); };
    act_Print->OnExecute = [this](QObject *) { Print(2); };
    TV->OnChange = [this](QObject *, TTreeNode *) { TVChange(); };
    // A double click on a node runs the same path as the modify button, lock and system-class
    // checks included.
    connect(TV, &QTreeView::doubleClicked, this, [this] { act_Modify->Execute(act_Modify); });
    QelFormEx1->OnQelShowHint = [this](const QString &hint, const QString &) {
        SB->setPanelText(2, hint);
    };
}

// Each control gets its skin data before its own Loaded call, and the form's Loaded runs last,
// once every child is ready.
void TfClassTreeView::FormCreate()
{
    bteSearch->Loaded();
    TV->Loaded();
    if (TDM *dm = GetDM())
        SB->setQelSkinData(dm->kivSkinData1);
    SB->Loaded();
    // The filters route Enter in the search edit and F3 in the tree to SearchNext.
    bteSearch->installEventFilter(this);
    TV->installEventFilter(this);
    Loaded();
}

// Only the first non-spontaneous show loads data. A show caused by restoring from the taskbar is
// spontaneous and is skipped. The tree is opened only if it is still empty.
void TfClassTreeView::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    if (m_shown || e->spontaneous())
        return;
    m_shown = true;
    if (!TV->GetFirstNode())
        InitTV();
    SetControlFocus(bteSearch);
}

bool TfClassTreeView::eventFilter(QObject *watched, QEvent *e)
{
    // The key is consumed when it starts a search, so the edit and the tree never see it; every
    // other event goes to the base form.
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if ((watched == bteSearch && (key == Qt::Key_Return || key == Qt::Key_Enter)) ||
            (watched == TV && key == Qt::Key_F3)) {
            SearchNext();
            return true;
        }
    }
    return TQelForm::eventFilter(watched, e);
}

// The tree is cleared before it is reopened, so a failed open leaves it empty rather than stale.
// It is expanded only after a successful open, and only when m_bExpand is set.
bool TfClassTreeView::InitTV()
{
    TV->ClearTree(nullptr, true);
    const bool ok = TV->OpenData(TreeSql());
    if (ok && m_bExpand)
        TV->expandAll();
    return ok;
}

QString TfClassTreeView::SelectedId() const
{
    return classNodeId(TV->Selected());
}

QString TfClassTreeView::SelectedValue(const char *field) const
{
    TTreeNode *node = TV->Selected();
    return node ? TV->GetValue(node, QString::fromLatin1(field)).trimmed() : QString();
}

void TfClassTreeView::TVChange()
{
    TTreeNode *node = TV->Selected();
    m_sName = node ? node->Text() : QString();
    SB->setPanelText(1, QStringLiteral("名称：") + m_sName);
}

// An empty id still reloads the tree, but the selection is then left wherever the reload puts it.
void TfClassTreeView::AfterSave(const QString &savedId)
{
    InitTV();
    if (!savedId.isEmpty())
        TV->SetSelectNodeID(savedId);
}

void TfClassTreeView::act_AddExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Add);
    if (lock.Skipped())
        return;
    // With system classes, adding is refused when the selected node has no isdir value, which
    // includes the case of no selection at all.
    if (m_bSystemClasses && SelectedValue("isdir").isEmpty()) {
        ShowHintMessage(QStringLiteral("系统分类不可增加"), false, 1500);
        return;
    }
    QString saved;
    if (RunDialog(1, saved))
        AfterSave(saved);
}

void TfClassTreeView::act_ModifyExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Modify);
    if (lock.Skipped())
        return;
    // Modify and delete go further than add: they need isdir to be exactly "1".
    if (m_bSystemClasses && SelectedValue("isdir") != QLatin1String("1")) {
        ShowHintMessage(QStringLiteral("系统分类不可修改"), false, 1500);
        return;
    }
    // The root "0" cannot be modified; the hint is m_sChooseHint and is shown as an error.
    if (SelectedId() == QLatin1String("0")) {
        ShowHintMessage(m_sChooseHint, true, 1500);
        return;
    }
    QString saved;
    if (RunDialog(2, saved))
        AfterSave(saved);
}

// Appends one state update per direct child row of the class. A child whose id RowIdText rejects
// is skipped. Returns false only when the query itself fails, and the callers then stop before
// anything is written.
bool TfClassTreeView::ChildStateStatements(const QString &id, int state, QStringList &out)
{
    TDM *dm = GetDM();
    if (!dm || !OpenSQL(QStringLiteral("select id from ") + s_AppEnvName +
                            QStringLiteral(" where parentid=") + id,
                        dm->qry1))
        return false;
    TADOQuery *q = dm->qry1;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString child = qel::sql::RowIdText(q->FieldByName(QStringLiteral("id"))->AsString());
        if (!child.isEmpty())
            out << QStringLiteral("update ") + s_AppEnvName + QStringLiteral(" set state=") +
                       QString::number(state) + QStringLiteral(" where id =") + child;
    }
    return true;
}

void TfClassTreeView::act_DeleteExecute(QObject *)
{
    if (!act_Disable->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Disable);
    if (lock.Skipped())
        return;
    if (m_bSystemClasses && SelectedValue("isdir") != QLatin1String("1")) {
        ShowHintMessage(QStringLiteral("系统分类不可删除"), false, 1500);
        return;
    }
    TTreeNode *node = TV->Selected();
    if (!node)
        return;
    // This check only sees children in the loaded tree. Children with a state other than 0 can
    // still exist in the table; they are handled by ChildStateStatements below.
    if (node->HasChildren()) {
        ShowHintMessage(QStringLiteral("有子分类不可删除！请先删除子分类再删除！"), false, 1500);
        return;
    }
    const QString id = qel::sql::RowIdText(classNodeId(node));
    if (id.isEmpty() || id == QLatin1String("0"))
        return;
    // A negative count means the query failed; the delete is abandoned without a message of its
    // own.
    const qint64 used = CountOf(this, QStringLiteral("select count(*) count from "
                                                     "T_Bas_Commodities_Dict where ") +
                                          m_sUseColumn + QStringLiteral(" = ") + id);
    if (used < 0)
        return;
    if (used > 0) {
        ShowHintMessage(m_sUsedHint, false, 1500);
        return;
    }
    const QString name = node->Text();
    if (!classTreeAsk(QStringLiteral("是否删除【") + name + QStringLiteral("】")))
        return;
    // The checks above ran before the transaction: the guards repeat them inside it, so a
    // class or goods row added meanwhile refuses the whole delete.
    using qel::guards::RowsGuardStatement;
    TStringList sqls;
    // This update changes nothing. Its row count is 1 only while the class has no child with state
    // 0, and the guard that follows is given 1 as its expected count.
    sqls.Add(QStringLiteral("update ") + s_AppEnvName + QStringLiteral(" set state = state where id = ") +
             id + QStringLiteral(" and not exists (select 1 from ") + s_AppEnvName +
             QStringLiteral(" where parentid = ") + id + QStringLiteral(" and state = 0)"));
    sqls.Add(RowsGuardStatement(1, QStringLiteral("有子分类不可删除！请先删除子分类再删除！")));
    sqls.Add(QStringLiteral("update ") + s_AppEnvName + QStringLiteral(" set state = state where id = ") +
             id + QStringLiteral(" and not exists (select 1 from T_Bas_Commodities_Dict where ") +
             m_sUseColumn + QStringLiteral(" = ") + id + QLatin1Char(')'));
    sqls.Add(RowsGuardStatement(1, m_sUsedHint));
    QStringList children;
    // Remaining child rows are set to state 1 in the same transaction, just before the class row
    // itself is deleted.
    if (!ChildStateStatements(id, 1, children))
        return;
    for (const QString &s : std::as_const(children))
        sqls.Add(s);
    sqls.Add(QStringLiteral("delete from ") + s_AppEnvName + QStringLiteral(" where id =  ") + id);
    // The log entry is written and the node removed only after the whole transaction has
    // committed.
    if (!TransSQL(sqls))
        return;
    SetLogByDB(QStringLiteral("删除") + name, id);
    TV->DeleteNode(node);
}

void TfClassTreeView::act_EnableExecute(QObject *)
{
    if (!act_Enable->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Enable);
    if (lock.Skipped())
        return;
    TTreeNode *node = TV->Selected();
    // A missing selection and a system class that is not a directory both return silently, without
    // a hint.
    if (!node || (m_bSystemClasses && SelectedValue("isdir") != QLatin1String("1")))
        return;
    const QString id = qel::sql::RowIdText(classNodeId(node));
    if (id.isEmpty() || id == QLatin1String("0"))
        return;
    const QString name = node->Text();
    if (!classTreeAsk(QStringLiteral("是否启用【") + name + QStringLiteral("】")))
        return;
    TStringList sqls;
    // Child rows are enabled only when m_bEnableChildren is set; otherwise only the selected class
    // gets state 0.
    if (m_bEnableChildren) {
        QStringList children;
        if (!ChildStateStatements(id, 0, children))
            return;
        for (const QString &s : std::as_const(children))
            sqls.Add(s);
    }
    sqls.Add(QStringLiteral("update ") + s_AppEnvName + QStringLiteral("  set state = 0 where id = ") +
             id);
    if (!TransSQL(sqls))
        return;
    SetLogByDB(QStringLiteral("启用") + name, id);
    // On success the enabled class is removed from the shown tree, the same way a deleted one is.
    TV->DeleteNode(node);
}

void TfClassTreeView::act_RefreshExecute(QObject *)
{
    InitTV();
    // The first node is selected only when m_bSelectFirst is set; the focus goes back to the
    // search edit either way.
    if (m_bSelectFirst && TV->GetFirstNode())
        TV->setSelected(TV->GetFirstNode());
    SetControlFocus(bteSearch);
}

void TfClassTreeView::ac_PinYinExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_PinYin);
    if (lock.Skipped())
        return;
    // The statement has no where clause, so it recomputes pinyin and wubi for every row in the
    // table, not just for the selected class.
    const bool ok = ExecSQL(QStringLiteral("update ") + s_AppEnvName +
                            QStringLiteral(" set pinyin = dbo.f_getPinyin(name,0), wb= "
                                           "dbo.f_getPinyin(name,1)"));
    ShowHintMessage(ok ? QStringLiteral("拼音五笔维护成功") : QStringLiteral("拼音五笔维护失败"),
                    !ok, 1500);
}

void TfClassTreeView::Print(int iType)
{
    // Any type other than 0 or 1 is treated as a real print. The disabled check applies to the
    // action that was chosen.
    TQelAction *action = iType == 0 ? act_PrintDesign : iType == 1 ? act_PrintPreview : act_Print;
    if (!action->isEnabled() || m_sPrintAppName.isEmpty())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, action);
    if (lock.Skipped())
        return;
    TfQelPrint *print = GetPrintStyleForm();
    if (!print || !print->setAPPCode(m_sPrintAppName))
        return;
    // The report receives PrintState() as its "state" parameter.
    print->AddParam(QStringLiteral("state"), PrintState(), true);
    print->report(iType, QString(), true);
}

// Answers true when a node whose "name" value, falling back to its text, contains the search text
// has been selected and focused.
bool TfClassTreeView::SearchNext()
{
    const QString text = bteSearch->text().trimmed();
    const int count = TV->NodeCount();
    if (text.isEmpty() || count == 0)
        return false;
    TTreeNode *selected = TV->Selected();
    // With no selection the start is 0, so the loop first tests index 1.
    const int start = selected ? selected->AbsoluteIndex() : 0;
    // After the last node the search goes on at the second one: the first is never tested.
    int at = start;
    // Example with 5 nodes and index 3 selected: the loop tests 4, wraps to 1, tests 2, then stops
    // on reaching 3. The selected node itself is never tested. With no selection the loop runs
    // count+1 times and gives up.
    for (int visits = 0; visits <= count; ++visits) {
        ++at;
        if (at >= count)
            at = 1;
        if (selected && at == start)
            break;
        TTreeNode *node = TV->Node(at);
        if (node && TV->GetValue(node, QStringLiteral("name"), node->Text()).contains(text)) {
            TV->setSelected(node);
            TV->setFocus();
            return true;
        }
    }
    return false;
}

// -------------------------------------------------------------------------- dialog

TfClassTreeDialog::TfClassTreeDialog(QWidget *parent, qint64 tag) : TfInputBase(parent, tag)
{
    resize(560, 400);
    lblGroup = new QLabel(QStringLiteral("分类信息："), pnlClient);
    lblGroup->setObjectName(QStringLiteral("lblGroup"));
    lblGroup->setGeometry(16, 4, 200, 18);
    edtparent = NewEdit("edtparent", QStringLiteral("上  级："), 0, QRect(70, 28, 190, 22));
    edtparent->setReadOnly(true);
    edtparent->setEnabled(false);
    edtparent->setQelNeeded(true);
    TV = new TkivTreeView(pnlClient);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setToolTip(QStringLiteral("双击选择商品类型"));
    TV->setQelIDName(QStringLiteral("id"));
    TV->setQelParentName(QStringLiteral("pid"));
    TV->setQelTextName(QStringLiteral("name"));
    TV->setQelRootID(QStringLiteral("0"));
    TV->setQelCheckBox(false);
    TV->setGeometry(16, 58, 244, 250);
    TV->Loaded();
    edtCode = NewEdit("edtCode", QStringLiteral("编  号："), kCodeMaxLength, QRect(340, 28, 190, 22));
    edtCode->setQelNeeded(true);
    edtName = NewEdit("edtName", QStringLiteral("名  称："), 15, QRect(340, 62, 190, 22));
    edtName->setQelNeeded(true);
    edtSCode = NewEdit("edtSCode", QStringLiteral("简  码："), 1, QRect(340, 96, 190, 22));
    edtOrderNo = NewEdit("edtOrderNo", QStringLiteral("排序号："), 5, QRect(340, 164, 190, 22));
    edtPinYin = NewEdit("edtPinYin", QStringLiteral("拼  音："), 15, QRect(340, 198, 190, 22));
    edtwb = NewEdit("edtwb", QStringLiteral("五  笔："), 15, QRect(340, 232, 190, 22));
    // The code keeps what is typed or proposed: the check refuses a longer one.
    edtCode->setMaxLength(32767);

    connect(edtName, &QLineEdit::textChanged, this,
            [this] { qel::baseforms::FillInitials(edtName, edtPinYin, edtwb); });
    connect(TV, &QTreeView::doubleClicked, this, [this] { ParentChoice(); });
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    ac_Reload->OnExecute = [this](QObject *) {
        TTreeNode *node = m_tv ? m_tv->Selected() : nullptr;
        m_isNoErr = node && initFm(2, classNodeId(node), m_iPrivilegeID);
    };
}

bool TfClassTreeDialog::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    // m_sFirstParent is kept only when adding, so that continuous adding in FunSave restarts under
    // the same parent.
    TfInputBase::initFm(iOpt, sValue, iPrivilegeID);
    if (iOpt == 1)
        m_sFirstParent = sValue;
    initControl();
    // The old name and code are set again only after a successful modify load, so in add mode they
    // stay empty.
    m_sOldName.clear();
    m_sOldCode.clear();
    bool ok = false;
    if (iOpt == 1) {
        ok = initAdd();
    } else if (iOpt == 2) {
        ok = initModify(sValue);
        if (ok) {
            m_sOldName = edtName->text();
            m_sOldCode = edtCode->text();
        }
    }
    return ok;
}

// Links the dialog to the view's tree. The navigator's callback is gotoTreeNode, so "next" and
// "previous" move the tree's selection and reload the dialog from it. Continuous modify is
// switched on.
bool TfClassTreeDialog::initAltByTV(TkivTreeView *tv, const QString &sValue, int iPrivilegeID)
{
    m_isNoErr = true;
    m_tv = tv;
    m_sValue = sValue;
    m_iPrivilegeID = iPrivilegeID;
    TTreeNode *selected = tv ? tv->Selected() : nullptr;
    // Without a selection the walk starts at the first class, so "next" moves on from it.
    frRecord1->setIndex(
        selected ? std::max(selected->AbsoluteIndex(), 1) : 1,
        [this](int index, int &count) { return gotoTreeNode(index, count); }, true);
    chkSeries->setText(QStringLiteral("连续修改"));
    chkSeries->setChecked(true);
    return m_isNoErr;
}

// Clamps the index to the range 1..NodeCount-1 and reports that upper bound as the count. Example:
// 6 nodes give a count of 5, and index 9 becomes 5. When only the root exists the count is 0,
// nothing is selected, and the reload still runs, which fails for lack of a selection.
bool TfClassTreeDialog::gotoTreeNode(int index, int &count)
{
    if (!m_tv)
        return false;
    // The first node is a root: the walk never reaches it.
    count = m_tv->NodeCount() - 1;
    index = std::min(std::max(index, 1), count);
    if (index >= 1)
        m_tv->setSelected(m_tv->Node(index));
    ac_Reload->Execute(ac_Reload);
    return m_isNoErr;
}

// Proposes the largest all-digit code plus one. Example: the codes "12", "A3" and "007" give 12,
// so the proposal is "13". An empty table gives "1"; a failed query gives an empty string.
QString TfClassTreeDialog::ProposeClassCode()
{
    TDM *dm = GetDM();
    if (!dm || !OpenSQL(QStringLiteral("select code from ") + TableName(), dm->qry1))
        return QString();
    // Filtered here: the server's numeric test takes exponents, signs and currency marks.
    qint64 largest = 0;
    TADOQuery *q = dm->qry1;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString code = q->FieldByName(QStringLiteral("code"))->AsString().trimmed();
        // The 18-character limit keeps toLongLong inside qint64, whose maximum has 19 digits.
        if (code.isEmpty() || code.size() > 18)
            continue;
        if (std::all_of(code.begin(), code.end(),
                        [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
            largest = std::max(largest, code.toLongLong());
    }
    return QString::number(largest + 1);
}

// Puts the dialog in modify mode for the id before the row is read. Answers true only when the
// "fm" scene yields SQL and that SQL returns at least one row.
bool TfClassTreeDialog::OpenClassRow(const QString &sId)
{
    const QString id = qel::sql::RowIdText(sId);
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    if (id.isEmpty() || !dm || !session->setSqlAppCode(QStringLiteral("fm"), ModifyScene()))
        return false;
    m_iOpt = 2;
    m_sInitValues = id;
    session->qelResSql()->AddParam(QStringLiteral("id"), id, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    return !sql.isEmpty() && OpenSQL(sql, dm->qry1) && !dm->qry1->IsEmpty();
}

void TfClassTreeDialog::LoadCommonFields()
{
    TDM *dm = GetDM();
    const auto field = [dm](const char *name) {
        return dm->getFieldByName(QString::fromLatin1(name)).trimmed();
    };
    edtCode->setText(field("code"));
    edtName->setText(field("name"));
    // The edit shows the row's "parentid" value, while the id used for saving is taken from "pid".
    edtparent->setText(field("parentid"));
    edtOrderNo->setText(field("orderno"));
    edtPinYin->setText(field("pinyin"));
    edtwb->setText(field("wb"));
    edtSCode->setText(field("scode"));
    parentid = field("pid");
}

// Selects the first node of the dialog's tree whose id matches; with no match the selection is
// left as it was.
void TfClassTreeDialog::SelectTreeNode(const QString &id)
{
    for (int i = 0; i < TV->NodeCount(); ++i)
        if (classNodeId(TV->Node(i)) == id) {
            TV->setSelected(TV->Node(i));
            return;
        }
}

// True when the id is the class being modified or any node with that id has it as an ancestor.
// This is the check that stops a class from being moved under itself. In add mode it is always
// false.
bool TfClassTreeDialog::IsOwnSubtree(const QString &id) const
{
    const QString own = m_sInitValues;
    if (m_iOpt != 2 || own.isEmpty())
        return false;
    if (id == own)
        return true;
    for (int i = 0; i < TV->NodeCount(); ++i) {
        TTreeNode *node = TV->Node(i);
        if (classNodeId(node) != id)
            continue;
        for (TTreeNode *up = node; up; up = up->Parent())
            if (classNodeId(up) == own)
                return true;
    }
    return false;
}

// Answers true when errors were found, which is why FunSave stops on true. The taken-code check
// gets ProposeClassCode, so it can offer a free code.
bool TfClassTreeDialog::CheckFMErr()
{
    qel::baseforms::TEditErrors errors(this, {edtCode, edtparent, edtName});
    const QString code = edtCode->text().trimmed();
    if (code.size() > kCodeMaxLength)
        errors.Add(edtCode, QStringLiteral("编号超出范围"));
    // When ParentMustBeClass() holds, the root "0" is not accepted as a parent.
    if (edtparent->text().trimmed().isEmpty() || (ParentMustBeClass() && parentid == u"0"))
        errors.Add(edtparent, QStringLiteral("上级不可为空"));
    if (code.isEmpty())
        errors.Add(edtCode, QStringLiteral("编号不可为空"));
    if (edtName->text().trimmed().isEmpty())
        errors.Add(edtName, QStringLiteral("名称不可为空"));
    qel::baseforms::CheckCodeTaken(this, {TableName(), qel::baseforms::EditedRecordId(this)},
                                   edtCode, errors, [this] { return ProposeClassCode(); });
    return errors.Finish();
}

bool TfClassTreeDialog::FunSave()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    const QString name = edtName->text().trimmed();
    const QString code = edtCode->text().trimmed();
    if (!ConfirmName(name))
        return false;
    // This runs only after the field checks and the name confirmation have passed.
    if (IsOwnSubtree(parentid)) {
        ShowHintMessage(QStringLiteral("分类不能划分到自身分类下"), true, 1500);
        return false;
    }
    const QString parent = qel::sql::RowIdText(parentid);
    if (parent.isEmpty())
        return false;
    const bool adding = m_iOpt != 2;
    TResSql *res = GetQelParam()->qelResSql();
    // The table's where clause uses the edited id. In add mode that id is whatever m_sInitValues
    // holds, and getInsert ignores it.
    res->setTable(TableName(), QStringLiteral(" id = ") + qel::sql::RowIdText(m_sInitValues), true);
    const auto text = [](const TkivLabeledEdit *e) { return e->text().trimmed(); };
    QList<QPair<QString, QString>> values{{QStringLiteral("code"), code},
                                          {QStringLiteral("name"), name},
                                          {QStringLiteral("parentid"), parent},
                                          {QStringLiteral("scode"), text(edtSCode)},
                                          {QStringLiteral("orderno"), text(edtOrderNo)},
                                          {QStringLiteral("pinyin"), text(edtPinYin)},
                                          {QStringLiteral("wb"), text(edtwb)}};
    values += ExtraColumns();
    // When KeyFromHost() holds, a new row's id is drawn from the application before the insert.
    // Without application parameters the save is abandoned.
    if (adding && KeyFromHost()) {
        TAppPara *para = GetAppPara();
        if (!para)
            return false;
        values.prepend({QStringLiteral("id"), QString::number(para->GetKeyID())});
    }
    for (const auto &[column, value] : std::as_const(values))
        res->AddParam(column, value, qelStrQuoted);
    const QString sql = adding ? res->getInsert(false) : res->getUpdate(false);
    if (sql.isEmpty() || (!adding && qel::sql::RowIdText(m_sInitValues).isEmpty()))
        return false;
    // The row and every search path together: no class keeps a stale path, and a parent
    // chain that loops refuses the save.
    TStringList sqls;
    sqls.Add(sql);
    sqls.Add(QStringLiteral("exec ") + PathProcedure());
    // After a failed transaction the checks run again, so a code taken in the meantime is shown
    // against its field.
    if (!TransSQL(sqls)) {
        if (CheckFMErr())
            ShowFormErrors(QString());
        return false;
    }
    // The code is unique: the row read back is the one just saved.
    TDM *dm = GetDM();
    if (dm && OpenSQL(QStringLiteral("select max(id) id from ") + TableName() +
                          QStringLiteral(" where name = ") + SqlQuoted(name) +
                          QStringLiteral(" and code = ") + SqlQuoted(code),
                      dm->qry1))
        m_sOnlyid = dm->getFieldByName(QStringLiteral("id")).trimmed();
    m_isOK = true;
    // A new row is logged under id "0", because its id comes from the read-back above, not from
    // m_sInitValues.
    SetLogByDB(windowTitle() + QLatin1Char(':') + name,
               adding ? QStringLiteral("0") : qel::sql::RowIdText(m_sInitValues));
    ShowHintMessage(adding ? QStringLiteral("增加成功") : QStringLiteral("修改成功"), false, 1500);
    // With continuous mode off, the dialog closes with result 1. In add mode it is reset for
    // another class under the first parent. In modify mode it moves to the next class unless it is
    // already at the last one.
    if (!chkSeries->isChecked()) {
        setModalResult(1);
    } else if (adding) {
        initFm(1, m_sFirstParent, m_iPrivilegeID);
    } else if (m_tv && frRecord1->imgNext->OnClick && frRecord1->Index() < frRecord1->Count()) {
        frRecord1->imgNext->OnClick();
    }
    SetControlFocus(edtName);
    return true;
}
