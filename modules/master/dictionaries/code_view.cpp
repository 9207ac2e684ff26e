/*
 * Lists parameter codes grouped under a tree of parameter classes, and lets them be added,
 * modified, disabled, enabled, refreshed and given rebuilt pinyin/wubi initials. The tree is
 * loaded once from the type-1 classes, and each selection change re-runs ClassEditable, which
 * gates every editing action. A search box (Enter) or F3 in the tree finds the next class whose
 * text matches. After a dialog saves, disable or enable, a pinyin rebuild, or a refresh, the code
 * list is re-read or the main window is asked to reload its cache, so lookups elsewhere see the
 * change.
 */
#include "modules/master/dictionaries/code_view.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "core/session/form_messages.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/code_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace rights = qel::master::rights;

TfCodeView::TfCodeView(QWidget *parent) : TfTreeBase(parent, kMenuID)
{
    qel::master::SetUpListNames(
        this, kMenuID,
        {"fCodeView", "参数管理", QLatin1String(kTable), "fCodeView", "fCodeViewPrint"});
    // Ordered by pid, then orderno, then id, so siblings come out in their order number with id
    // breaking ties.
    m_sTVInitSql = QStringLiteral(
        "select id,name,pid from T_Bas_code_class where type = 1 order by pid, orderno,id");
    TV->setQelRootName(QString::fromUtf8(kRootName));
    TV->setQelRootID(QStringLiteral("0"));
    TV->setQelCheckBox(false);
    grpClassFroup->setText(QStringLiteral("参数分类"));

    auto *searchRow = new QWidget(pnlTree);
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    auto *searchLabel = new QLabel(QStringLiteral("检索："), searchRow);
    edtSearch = new QLineEdit(searchRow);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    searchLabel->setBuddy(edtSearch);
    searchLayout->addWidget(searchLabel);
    searchLayout->addWidget(edtSearch, 1);
    // Index 1 places the search row second in the panel's vertical layout, after its first widget.
    static_cast<QVBoxLayout *>(pnlTree->layout())->insertWidget(1, searchRow);
    connect(edtSearch, &QLineEdit::returnPressed, this, [this] { FindClass(edtSearch->text()); });
    // The filter catches F3 on the tree (see eventFilter).
    TV->installEventFilter(this);

    ac_PinYin = new TQelAction(QStringLiteral("ac_PinYin"), QStringLiteral("拼音/五笔维护"),
                               QKeySequence(), this);
    act_Add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    act_Modify->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    qel::master::TagShortListRights(this, kMenuID);
    // Pinyin maintenance is granted by the menu's modify right, not by a right of its own.
    SetComponentTag(ac_PinYin, kMenuID + rights::kModify);

    using qel::master::AddButtonMenu;
    using qel::master::AddListButton;
    QAction *stateButton = ToolBar2->actions().value(0);
    btnAdd = AddListButton(this, "btnAdd", act_Add, stateButton);
    btnModify = AddListButton(this, "btnModify", act_Modify, stateButton);
    pmModify = AddButtonMenu(btnModify, {ac_PinYin});
    btnRefresh = AddListButton(this, "btnRefresh", act_Refresh);
    btnShowCol = AddListButton(this, "btnShowCol", ac_ShowCol);
    btnHelp = AddListButton(this, "btnHelp", ac_help);
    btnClose = AddListButton(this, "btnClose", act_Close);

    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    act_Disable->OnExecute = [this](QObject *s) { act_CodeDisableExecute(s); };
    act_Enable->OnExecute = [this](QObject *s) { act_CodeEnableExecute(s); };
    act_Refresh->OnExecute = [this](QObject *s) { act_CodeRefreshExecute(s); };
    ac_PinYin->OnExecute = [this](QObject *s) { ac_PinYinExecute(s); };
    // FormCreate runs last, after every handler above is wired.
    FormCreate();
}

TfCodeView::~TfCodeView()
{
    // Tearing the tree down selects nothing that should reach the list.
    TV->OnChange = nullptr;
}

// Only nodes at level 2 or deeper with a real class id count: the root (level 0) and top-level
// nodes (level 1) return false, and so does a node whose class id is empty or "0".
bool TfCodeView::ClassEditable() const
{
    const TTreeNode *node = TV->Selected();
    return node && node->Level() >= 2 && !m_sClassid.isEmpty() && m_sClassid != QLatin1String("0");
}

void TfCodeView::applyLevel()
{
    const bool editable = ClassEditable();
    act_Add->setEnabled(editable);
    act_Modify->setEnabled(editable);
    // The state button holds disable on the "在用" tab, enable on "停用".
    act_Disable->setEnabled(editable && btnstate->defaultAction() == act_Disable);
    act_Enable->setEnabled(editable && btnstate->defaultAction() == act_Enable);
    SetPrivilege();
}

void TfCodeView::TVChange()
{
    // The base handler runs before applyLevel, so the enabled state is computed after the base has
    // handled the new selection.
    TfTreeBase::TVChange();
    TTreeNode *node = TV->Selected();
    applyLevel();
    if (!node)
        return;
    // The root (level 0) leaves m_sClass empty, so the heading shows the root name instead.
    m_sClass = node->Level() == 0 ? QString() : TV->GetValue(node, QStringLiteral("name"));
    gbDetial->setText(QStringLiteral("明细信息【") +
                      (m_sClass.isEmpty() ? QString::fromUtf8(kRootName) : m_sClass) +
                      QStringLiteral("】："));
    TV->setFocus();
}

void TfCodeView::showEvent(QShowEvent *e)
{
    TfTreeBase::showEvent(e);
    // Only a show the program triggers moves focus to the search box; a spontaneous show from the
    // window system leaves focus where it was.
    if (!e->spontaneous())
        edtSearch->setFocus();
}

bool TfCodeView::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == TV && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        // Returning true consumes F3 so the tree does not handle it as well.
        FindClass(edtSearch->text());
        return true;
    }
    return TfTreeBase::eventFilter(watched, e);
}

bool TfCodeView::FindClass(const QString &text)
{
    // The search starts after the selected node and ignores case; on no match the selection stays
    // and false is returned.
    TTreeNode *found = FindNodeAfterSelected(text, Qt::CaseInsensitive);
    if (found)
        TV->setSelected(found);
    return found != nullptr;
}

void TfCodeView::act_AddExecute(QObject *)
{
    // Enabled state and editability are checked again because the handler can be reached while the
    // action is disabled, for example through its shortcut.
    if (!act_Add->isEnabled() || !ClassEditable())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Add);
    if (lock.Skipped())
        return;
    auto dialog = std::make_unique<TfCode>(nullptr, ComponentTag(act_Add));
    // A false result from setClassName returns before the dialog is shown.
    if (!dialog->setClassName(m_sClassid, m_sClass))
        return;
    qel::baseforms::ShowModalDialog(dialog.get());
    // The code list is re-read only when the dialog reports a save.
    if (dialog->m_isOK)
        bteSearchQelDelayChange();
}

void TfCodeView::act_ModifyExecute(QObject *)
{
    if (!act_Modify->isEnabled() || !ClassEditable())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Modify);
    if (lock.Skipped())
        return;
    // A valid row lies between the fixed rows and the row count and must carry a non-empty code;
    // otherwise a 1500 ms hint is shown instead.
    const bool hasRow = SG->Row() >= SG->FixedRows() && SG->Row() < SG->RowCount();
    if (!hasRow || SG->GetValue(QStringLiteral("code")).trimmed().isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择要修改的记录"), true, 1500);
        return;
    }
    auto dialog = std::make_unique<TfCode>(nullptr, ComponentTag(act_Modify));
    if (!dialog->initAltBySG(SG, m_sClassid, int(ComponentTag(act_Modify))))
        return;
    qel::baseforms::ShowModalDialog(dialog.get());
    if (dialog->m_isOK)
        SetSelectedRow();
}

void TfCodeView::act_CodeDisableExecute(QObject *Sender)
{
    if (!ClassEditable())
        return;
    act_DisableExecute(Sender);
    // After a disable, the main window is asked to reload its cache so the lookups drop the code.
    SetHisMainMess(qel::fmmess::kReloadCache, 0);
}

void TfCodeView::act_CodeEnableExecute(QObject *Sender)
{
    if (!ClassEditable())
        return;
    act_EnableExecute(Sender);
    // An enabled code must be in the lookups too, not only after a restart.
    SetHisMainMess(qel::fmmess::kReloadCache, 0);
}

void TfCodeView::act_CodeRefreshExecute(QObject *)
{
    // The tree stays as loaded: only the codes are listed again.
    if (TTreeNode *first = TV->Node(1))
        TV->setSelected(first);
    SG->show();
    bteSearchQelDelayChange();
    edtSearch->setFocus();
}

void TfCodeView::ac_PinYinExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_PinYin);
    if (lock.Skipped())
        return;
    if (qel::master::RebuildInitials(this, QLatin1String(kTable)))
        SetHisMainMess(qel::fmmess::kReloadCache, 0);
    // The list is refreshed whether or not the rebuild succeeded, but the cache reload is
    // requested only on success.
    act_CodeRefreshExecute(ac_PinYin);
}
