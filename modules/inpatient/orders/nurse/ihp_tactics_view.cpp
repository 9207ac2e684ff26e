/*
 * Lays out the plan-strategy browser with its actions and widgets but sets no action handler and
 * loads no data. A toolbar of refresh, save, help and exit sits above a body. On the left is a
 * group with a tab, a search field and a read-only grid; on the right is a fixed-width group of
 * the plan's fields. The widgets are locals, reachable only through their object names.
 */
#include "modules/inpatient/orders/nurse/ihp_tactics_view.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "modules/inpatient/registration/list_chrome.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

TfIhpTacticsView::TfIhpTacticsView(QWidget *parent) : TQelIhpFrom(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fIhpTacticsView"));
    setWindowTitle(QStringLiteral("医嘱计划策略"));
    resize(1000, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    act_Refresh->setText(QStringLiteral("刷新"));
    act_Save->setText(QStringLiteral("保存"));
    ac_help->setText(QStringLiteral("帮助"));
    act_Close->setText(QStringLiteral("退出"));
    // The actions appear on the toolbar in this order, added to the layout above the body.
    qel::inpatient::AddActionToolBar(this, layout, {act_Refresh, act_Save, ac_help, act_Close});

    auto *body = new QHBoxLayout;
    auto *left = new QGroupBox(QStringLiteral("计划策略列表"), this);
    left->setObjectName(QStringLiteral("grpList"));
    auto *ll = new QVBoxLayout(left);
    auto *tabs = new QTabBar(left);
    tabs->setObjectName(QStringLiteral("tcList"));
    tabs->addTab(QStringLiteral("计划策略"));
    ll->addWidget(tabs);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("检索:"), left));
    auto *search = new QLineEdit(left);
    search->setObjectName(QStringLiteral("edtSearch"));
    search->setPlaceholderText(QStringLiteral("检索范围:住院号,卡号,姓名,姓名拼音,姓名五笔"));
    search->setToolTip(search->placeholderText());
    searchRow->addWidget(search, 1);
    ll->addLayout(searchRow);
    auto *list = new TkivInputGrid(left);
    list->setObjectName(QStringLiteral("SG"));
    list->setQelEdit(false);
    ll->addWidget(list, 1);
    // Stretch 1 gives the list all spare width, because the info group beside it has a fixed
    // width.
    body->addWidget(left, 1);

    auto *right = new QGroupBox(QStringLiteral("计划策略信息"), this);
    right->setObjectName(QStringLiteral("grpInfo"));
    // With the width fixed at 289, resizing the window only changes the list's share.
    right->setFixedWidth(289);
    auto *form = new QFormLayout(right);
    auto *name = new QLineEdit(right);
    name->setObjectName(QStringLiteral("edtName"));
    form->addRow(QStringLiteral("名称:"), name);
    auto *unit = new QComboBox(right);
    unit->setObjectName(QStringLiteral("cbbUnit"));
    unit->addItems({QStringLiteral("周"), QStringLiteral("月")});
    form->addRow(QStringLiteral("周期单位:"), unit);
    auto *memo = new QPlainTextEdit(right);
    memo->setObjectName(QStringLiteral("mmoMemo"));
    form->addRow(QStringLiteral("说明:"), memo);
    // The sequence field starts filled with "周一,周二,", comma-separated in the form the entries
    // take.
    auto *seq = new QPlainTextEdit(QStringLiteral("周一,周二,"), right);
    seq->setObjectName(QStringLiteral("mmoSeq"));
    form->addRow(QStringLiteral("周期序号:"), seq);
    // Both dates start at the day the window is built.
    auto *from = new QDateEdit(QDate::currentDate(), right);
    from->setObjectName(QStringLiteral("dtStart"));
    form->addRow(QStringLiteral("开始日期:"), from);
    auto *to = new QDateEdit(QDate::currentDate(), right);
    to->setObjectName(QStringLiteral("dtEnd"));
    form->addRow(QStringLiteral("结束日期:"), to);
    body->addWidget(right);
    layout->addLayout(body, 1);
    // Loaded() comes after the grid's name and read-only setting, and before FormCreate().
    list->Loaded();
    FormCreate();
}
