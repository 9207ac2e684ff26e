#pragma once
// What the privilege and doctor-scope windows share: their tool buttons, the expand and
// collapse actions of a check-box tree, and loading stored ids as ticks.

#include <QSet>
#include <QString>
#include <functional>

class QAction;
class QToolButton;
class QWidget;
class TQelForm;
class TkivTreeView;
class TTreeNode;

namespace qel::master::users
{

// A text-only button for action, appended to bar's layout.
QToolButton *ToolButton(QWidget *bar, const char *name, QAction *action);

// 展开 expands the whole tree; 收起 collapses every descendant of the first top-level node.
// Both under the form's event lock.
void BindExpandCollapse(TQelForm *form, TkivTreeView *tree);

// Ticks exactly the nodes whose id is stored (those `skip` names stay unticked), then gives
// every parent the state of its children (grey when mixed), without events; the tree's
// change mark is cleared.
void ApplyChecks(TkivTreeView *tree, const QSet<QString> &stored,
                 const std::function<bool(const TTreeNode *)> &skip);

} // namespace qel::master::users
