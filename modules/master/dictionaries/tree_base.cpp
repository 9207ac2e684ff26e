/*
 * Extends the paged list with a class tree to the left of a splitter. Selecting a node stores its
 * id as the class filter, retitles the detail label and requests a delayed list query. Requests go
 * through the form's named event, so a burst of them runs one query. The tree loads from
 * m_sTVInitSql on first show or on refresh, then the first node or its first child is selected.
 * FindNodeAfterSelected searches node texts in a ring that starts after the selection.
 */
#include "modules/master/dictionaries/tree_base.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "framework/form_ex.h"

#include <QLabel>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

// Moves the base list's search panel, tabs and grid into the splitter's right pane. This needs the
// base layout to be a QVBoxLayout that holds kivPanel1.
TfTreeBase::TfTreeBase(QWidget *parent, qint64 tag) : TfFilterBase(parent, tag)
{
    setObjectName(QStringLiteral("fTreeBase"));
    act_Bas_Tx = new TQelAction(QStringLiteral("act_Bas_Tx"), QString(),
                                QKeySequence(Qt::CTRL | Qt::Key_T), this);

    // The paged list's search row, tabs and grid move to the right of a splitter; the tree
    // panel goes on its left.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    splMain = new QSplitter(Qt::Horizontal, this);
    splMain->setObjectName(QStringLiteral("splMain"));
    splMain->setChildrenCollapsible(true);

    pnlTree = new QWidget(splMain);
    pnlTree->setObjectName(QStringLiteral("pnlTree"));
    auto *treeLayout = new QVBoxLayout(pnlTree);
    treeLayout->setContentsMargins(2, 2, 2, 2);
    grpClassFroup = new QLabel(pnlTree);
    grpClassFroup->setObjectName(QStringLiteral("grpClassFroup"));
    treeLayout->addWidget(grpClassFroup);
    TV = new TkivTreeView(pnlTree);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setQelIDName(QStringLiteral("id"));
    TV->setQelParentName(QStringLiteral("pid"));
    TV->setQelTextName(QStringLiteral("name"));
    // The tree is built from rows carrying id, pid and name, with the root id "0".
    TV->setQelRootID(QStringLiteral("0"));
    TV->setQelNodeHeight(20);
    TV->setQelCheckBox(false);
    TV->setQelAutoCheckChild(true);
    treeLayout->addWidget(TV, 1);

    auto *right = new QWidget(splMain);
    right->setObjectName(QStringLiteral("pnlDetail"));
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    gbDetial = new QLabel(QStringLiteral("明细信息"), right);
    gbDetial->setObjectName(QStringLiteral("gbDetial"));
    rightLayout->addWidget(gbDetial);
    // The splitter takes kivPanel1's old index, so widgets above it keep their place. It gets
    // stretch 1 in place of the moved grid.
    const int at = layout->indexOf(kivPanel1);
    for (QWidget *w : {static_cast<QWidget *>(kivPanel1), static_cast<QWidget *>(TC),
                       static_cast<QWidget *>(SG)}) {
        layout->removeWidget(w);
        // Only the grid stretches inside the right pane; the search row and the tabs keep their
        // height.
        rightLayout->addWidget(w, w == SG ? 1 : 0);
    }
    // The tree pane has no stretch, so resizing the window widens only the list. The tree starts
    // 273 pixels wide.
    splMain->setStretchFactor(0, 0);
    splMain->setStretchFactor(1, 1);
    splMain->setSizes({273, 627});
    layout->insertWidget(at, splMain, 1);

    TV->Loaded();
    TV->OnChange = [this](QObject *, TTreeNode *) { TVChange(); };
    act_Refresh->OnExecute = [this](QObject *s) { act_RefreshExecute(s); };
}

// Shows a wait hint for 1.5 seconds and requests a query after kListWaitMs. Then it returns focus
// to the search edit with the cursor at the end, so typing continues.
bool TfTreeBase::bteSearchQelDelayChange()
{
    ShowHintMessage(QStringLiteral("现在查询数据，请稍候..."), false, 1500);
    requestQuery(kListWaitMs, bteSearch);
    SetControlFocus(bteSearch);
    bteSearch->setCursorPosition(bteSearch->text().size());
    return true;
}

void TfTreeBase::requestQuery(int waitMs, QObject *sender)
{
    // The last request sets the wait; of a burst only the last runs.
    QelFormEx1->SetEventEx(QLatin1String(kQueryEvent), [this](QObject *) { runQuery(); }, waitMs,
                           sender);
}

// A missing class is taken as "0". The remembered cell is restored only when the query ran. The
// request flag is dropped either way, so a failed query does not carry it to the next.
void TfTreeBase::runQuery()
{
    if (m_sClassid.isEmpty())
        m_sClassid = QStringLiteral("0");
    const bool ran = RunListQuery();
    if (ran && m_goToCell)
        GoToRememberedCell();
    m_goToCell = false;
}

// Copies the remembered row and column into iRow and iCol, then requests a query that moves to
// that cell once it has run.
void TfTreeBase::SetSelectedRow()
{
    iRow = m_iRow;
    iCol = m_iCol;
    m_goToCell = true;
    bteSearchQelDelayChange();
}

// Uses the same "0" default as runQuery, so the parameter is never empty, even before any node is
// selected.
QList<QPair<QString, QString>> TfTreeBase::ListValueParams() const
{
    return {{QStringLiteral("classid"), m_sClassid.isEmpty() ? QStringLiteral("0") : m_sClassid}};
}

// The class is cleared first. With no selected node it stays empty and no query is requested.
void TfTreeBase::TVChange()
{
    m_sClassid.clear();
    TTreeNode *node = TV->Selected();
    if (!node)
        return;
    m_sClassid = TV->GetValue(node, QStringLiteral("id"));
    // A class with subclasses shows its first subclass's name (the filter stays its own).
    QString name = TV->GetValue(node, QStringLiteral("name"), node->Text());
    // Example: a node whose pid is "0" always shows its own name, while a deeper node with
    // children shows its first child's name.
    if (TV->GetValue(node, QStringLiteral("pid")) != QLatin1String("0") && node->HasChildren())
        name = TV->GetValue(node->getFirstChild(), QStringLiteral("name"),
                            node->getFirstChild()->Text());
    gbDetial->setText(QStringLiteral("明细信息【") + name + QStringLiteral("】："));
    requestQuery(kNodeWaitMs, TV);
}

// Returns false when no tree SQL is set or the load fails. The tree is cleared only once SQL is
// present, and every node is expanded after a successful load.
bool TfTreeBase::OpenTree()
{
    if (m_sTVInitSql.isEmpty())
        return false;
    TV->ClearTree(nullptr, true);
    if (!TV->OpenData(m_sTVInitSql))
        return false;
    TV->expandAll();
    return true;
}

void TfTreeBase::SelectFirstNode()
{
    TTreeNode *first = TV->GetFirstNode();
    if (!first)
        return;
    // When the first node has children, its first child is selected instead.
    TV->setSelected(first->HasChildren() ? first->getFirstChild() : first);
}

// Returns the first node after the selection whose text contains the trimmed text. It returns null
// for an empty text, fewer than two nodes or no match.
TTreeNode *TfTreeBase::FindNodeAfterSelected(const QString &text, Qt::CaseSensitivity cs) const
{
    const QString wanted = text.trimmed();
    const int count = TV->NodeCount();
    if (wanted.isEmpty() || count < 2)
        return nullptr;
    // Nodes 1..count-1 form the ring; start after the selection.
    const int ring = count - 1;
    const TTreeNode *selected = TV->Selected();
    // Example: five nodes with the selection at index 2 give at = 1, and steps 1 to 4 visit nodes
    // 3, 4, 1, 2, so the selection comes last. With no selection or node 0 selected, at is -1 and
    // the order is 1, 2, 3, 4.
    const int at = selected && selected->AbsoluteIndex() >= 1 ? selected->AbsoluteIndex() - 1 : -1;
    for (int step = 1; step <= ring; ++step) {
        TTreeNode *node = TV->Node((at + step) % ring + 1);
        if (node && node->Text().contains(wanted, cs))
            return node;
    }
    return nullptr;
}

// Refresh shows the grid and requests the delayed list query before the tree is reloaded and its
// first node selected; focus then returns to the search edit.
void TfTreeBase::act_RefreshExecute(QObject *)
{
    SG->show();
    bteSearchQelDelayChange();
    OpenTree();
    SelectFirstNode();
    SetControlFocus(bteSearch);
}

// Only the first non-spontaneous show loads the tree, and only while it is empty. The first node
// is selected after the base show handling has run.
void TfTreeBase::showEvent(QShowEvent *e)
{
    const bool first = !m_treeShown && !e->spontaneous();
    if (first) {
        m_treeShown = true;
        if (!TV->GetFirstNode())
            OpenTree();
    }
    TfFilterBase::showEvent(e);
    if (first)
        SelectFirstNode();
}
