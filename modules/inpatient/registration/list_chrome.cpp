#include "modules/inpatient/registration/list_chrome.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "core/session/qel_param.h"
#include "framework/form_ex.h"
#include "modules/shared/baseforms/filter_base.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qel::inpatient
{

QVBoxLayout *NewListFormLayout(QWidget *form)
{
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QToolButton *ListToolButton(QWidget *parent, const char *name, QAction *action)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setDefaultAction(action);
    return b;
}

QWidget *NewListToolBar(QWidget *form)
{
    auto *bar = new QWidget(form);
    bar->setObjectName(QStringLiteral("pnlTool"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    return bar;
}

QToolBar *NewWideToolBar(QWidget *form)
{
    auto *bar = new QToolBar(form);
    bar->setObjectName(QStringLiteral("pnlTool"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContentsMargins(4, 2, 4, 2);
    return bar;
}

QToolBar *AddActionToolBar(QWidget *form, QVBoxLayout *layout,
                           std::initializer_list<QAction *> actions)
{
    auto *bar = new QToolBar(form);
    bar->setObjectName(QStringLiteral("tbMain"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (QAction *a : actions)
        bar->addAction(a);
    layout->addWidget(bar);
    return bar;
}

void AddListToolBar(QVBoxLayout *formLayout, QWidget *bar,
                    std::initializer_list<QToolButton *> buttons)
{
    auto *barLayout = static_cast<QHBoxLayout *>(bar->layout());
    for (QToolButton *b : buttons)
        barLayout->addWidget(b);
    barLayout->addStretch(1);
    formLayout->addWidget(bar);
}

TkivButtonedEdit *AddListSearchRow(QWidget *parent, QVBoxLayout *layout, const QString &hint)
{
    auto *searchRow = new QWidget(parent);
    searchRow->setObjectName(QStringLiteral("pnlSearch"));
    searchRow->setFixedHeight(26);
    auto *edit = new TkivButtonedEdit(searchRow);
    edit->setObjectName(QStringLiteral("bteSearch"));
    qel::baseforms::SetUpSearchEdit(edit, hint);
    edit->setQelHasButton(true);
    edit->setGeometry(48, 2, 240, 22);
    layout->addWidget(searchRow);
    return edit;
}

TkivTabControl *AddListStateTabs(QWidget *parent, QVBoxLayout *layout, const QStringList &tabs)
{
    auto *tc = new TkivTabControl(parent);
    tc->setObjectName(QStringLiteral("tcState"));
    tc->setTabs(tabs);
    tc->setFixedHeight(tc->StripHeight());
    layout->addWidget(tc);
    return tc;
}

TkivStatusBar *AddListStatusBar(QWidget *form, QVBoxLayout *layout, const char *name,
                                std::initializer_list<int> widths)
{
    auto *bar = new TkivStatusBar(form);
    bar->setObjectName(QLatin1String(name));
    for (int w : widths)
        bar->AddPanel(QString(), w);
    layout->addWidget(bar);
    return bar;
}

void RouteListHints(TQelFormEx *ex, TkivStatusBar *bar, int formPanel, const QString &formIndent,
                    int showPanel)
{
    ex->OnQelFormHint = [bar, formPanel, formIndent](const QString &hint, const QString &) {
        bar->setPanelText(formPanel, formIndent + hint);
    };
    ex->OnQelShowHint = [bar, showPanel](const QString &hint, const QString &) {
        bar->setPanelText(showPanel, QStringLiteral("  ") + hint);
    };
}

void AddSaveCloseRow(QWidget *form, QVBoxLayout *layout, QAction *save, QAction *close)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *btnSave = new QPushButton(QStringLiteral("保存"), form);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    auto *btnClose = new QPushButton(QStringLiteral("关闭"), form);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    QObject::connect(btnSave, &QPushButton::clicked, save, &QAction::trigger);
    QObject::connect(btnClose, &QPushButton::clicked, close, &QAction::trigger);
}

TInUseListPane AddInUseListPane(QSplitter *split, const QString &hint, const char *gridName)
{
    auto *left = new QWidget(split);
    left->setObjectName(QStringLiteral("pnlLeft"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(4, 4, 4, 4);
    TInUseListPane pane;
    pane.search = AddListSearchRow(left, leftLayout, hint);
    pane.tabs =
        AddListStateTabs(left, leftLayout, {QStringLiteral("在用"), QStringLiteral("停用")});
    pane.grid = new TkivInputGrid(left);
    pane.grid->setObjectName(QLatin1String(gridName));
    pane.grid->setQelRowSelect(true);
    leftLayout->addWidget(pane.grid, 1);
    return pane;
}

QString OperatorPanelText()
{
    TqelParam *session = GetQelParam();
    return QStringLiteral("操作员：") + session->m_opterName + QStringLiteral("  编号：") +
           session->m_opterCode + QStringLiteral(" 科室：") + session->m_deptName;
}

} // namespace qel::inpatient
