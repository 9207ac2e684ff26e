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

namespace
{

// A plain decimal id ("0", "-12", no sign "+", no leading zero, at most 18 digits) as its
// number; the same text a number prints as, so comparing numbers compares the texts.
bool TreeChecksPlainNumber(QStringView s, qint64 &value)
{
    const qsizetype start = s.startsWith(u'-') ? 1 : 0;
    const qsizetype digits = s.size() - start;
    if (digits < 1 || digits > 18 || (digits > 1 && s[start] == u'0') ||
        (start == 1 && digits == 1 && s[1] == u'0'))
        return false;
    qint64 v = 0;
    for (qsizetype i = start; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    value = start ? -v : v;
    return true;
}

} // namespace

void ApplyChecks(TkivTreeView *tree, const QSet<QString> &stored,
                 const std::function<bool(const TTreeNode *)> &skip)
{
    // Ids are numbers nearly always: those are looked up as numbers, without hashing text.
    QSet<qint64> numbers;
    QSet<QString> texts;
    numbers.reserve(stored.size());
    for (const QString &s : stored) {
        qint64 v = 0;
        if (TreeChecksPlainNumber(s, v))
            numbers.insert(v);
        else
            texts.insert(s);
    }
    auto isStored = [&](const QString &id) {
        const QStringView trimmed = QStringView(id).trimmed();
        qint64 v = 0;
        if (TreeChecksPlainNumber(trimmed, v))
            return numbers.contains(v);
        return !texts.isEmpty() && texts.contains(trimmed.toString());
    };
    const bool autoCheck = tree->QelAutoCheckChild();
    tree->setQelAutoCheckChild(false);
    for (int i = 0; i < tree->NodeCount(); ++i) {
        TTreeNode *n = tree->Node(i);
        if (!n)
            continue;
        tree->SetNodeChecked(n, !skip(n) && n->Data() && isStored(n->Data()->sID));
    }
    // States first, parents from their children after: one pass over the tree.
    tree->SetParentState();
    tree->setQelAutoCheckChild(autoCheck);
    tree->setQelCheckChanged(false);
}

} // namespace qel::master::users
