#include "modules/inpatient/registration/list_chrome.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/qel_param.h"
#include "modules/shared/baseforms/filter_base.h"

#include <QHBoxLayout>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qel::inpatient
{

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

QString OperatorPanelText()
{
    TqelParam *session = GetQelParam();
    return QStringLiteral("操作员：") + session->m_opterName + QStringLiteral("  编号：") +
           session->m_opterCode + QStringLiteral(" 科室：") + session->m_deptName;
}

} // namespace qel::inpatient
