/*
 * Registers the reports module's administration windows and builds pieces their forms share: a
 * text-only tool button bound to an action, a column layout whose first row is a tool bar of such
 * buttons, and a labelled search edit. Forms add their content to the returned layout, below the
 * bar.
 */
#include "modules/startup/admin/admin_windows.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "modules/startup/admin/formula_view.h"
#include "modules/startup/admin/msg_view.h"
#include "modules/startup/admin/pat_type_price.h"
#include "modules/startup/admin/patient_query.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace qel::startup
{
void RegisterAdminWindows()
{
    // Each group registers its own windows, in this order.
    RegisterFormulaWindows();
    RegisterMsgWindows();
    RegisterPriceWindows();
    RegisterPatientQueryWindows();
}

QToolButton *AdminToolButton(QWidget *parent, const char *name, QAction *action)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // With a default action, the button takes its text, enabled state and trigger from the action.
    b->setDefaultAction(action);
    return b;
}

QVBoxLayout *AdminToolBarLayout(QWidget *form,
                                std::initializer_list<std::pair<const char *, QAction *>> actions,
                                QList<QToolButton *> &buttons)
{
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget(form);
    bar->setObjectName(QStringLiteral("pnlTool"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    // Cleared first so that buttons holds only this bar's buttons, in the order of actions.
    buttons.clear();
    for (const auto &[name, action] : actions) {
        buttons << AdminToolButton(bar, name, action);
        barLayout->addWidget(buttons.last());
    }
    // The stretch keeps the buttons packed to the left.
    barLayout->addStretch(1);
    layout->addWidget(bar);
    return layout;
}

TkivButtonedEdit *AdminSearchEdit(QWidget *parent)
{
    auto *edit = AdminLabelled(new TkivButtonedEdit(parent), "btnSearch", QStringLiteral("检索："));
    edit->QelAutoOpen = false;
    edit->QelAutoSearch = false;
    edit->QelOnlyFocusDropDown = false;
    return edit;
}
} // namespace qel::startup
