#include "modules/master/people/users/tree_checks.h"

#include "controls/grids/trees/tree_view.h"
#include "framework/form_ex.h"
#include "framework/qel_form.h"

#include <QLayout>
#include <QToolButton>

namespace qel::master::users
{

QToolButton *ToolButton(QWidget *bar, const char *name, QAction *action)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setDefaultAction(action);
    bar->layout()->addWidget(b);
    return b;
}

void BindExpandCollapse(TQelForm *form, TkivTreeView *tree)
{
    form->ac_Expand->OnExecute = [form, tree](QObject *) {
        TQelFormEx::TEventLock lock(form->QelFormEx1, form->ac_Expand);
        if (!lock.Skipped())
            tree->expandAll();
    };
    form->ac_Collapse->OnExecute = [form, tree](QObject *) {
        TQelFormEx::TEventLock lock(form->QelFormEx1, form->ac_Collapse);
        TTreeNode *top = tree->GetFirstNode();
        if (lock.Skipped() || !top)
            return;
        // The top node's subtree follows it in node order.
        const int end = top->AbsoluteIndex() + 1;
        for (int i = end; i < tree->NodeCount(); ++i) {
            TTreeNode *n = tree->Node(i);
            if (!n || n->Level() == 0)
                break;
            n->setExpanded(false);
        }
    };
}

void ApplyChecks(TkivTreeView *tree, const QSet<QString> &stored,
                 const std::function<bool(const TTreeNode *)> &skip)
{
    const bool autoCheck = tree->QelAutoCheckChild();
    tree->setQelAutoCheckChild(false);
    for (int i = 0; i < tree->NodeCount(); ++i) {
        TTreeNode *n = tree->Node(i);
        if (!n)
            continue;
        tree->SetNodeChecked(n, !skip(n) && n->Data() && stored.contains(n->Data()->sID.trimmed()));
    }
    // States first, parents from their children after: one pass over the tree.
    tree->SetParentState();
    tree->setQelAutoCheckChild(autoCheck);
    tree->setQelCheckChanged(false);
}

} // namespace qel::master::users
