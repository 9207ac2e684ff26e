/*
 * Builds the shared parts of list forms: zero-margin vertical layouts, tool bars and tool rows, a
 * search row, state tabs, a status bar, a save and close row, an in-use list pane and the operator
 * caption. Most helpers create the widget with the form as parent, add it to the given layout and
 * return it so the caller can wire it up. TWideToolRow places its items by hand from left to right
 * and parks those that do not fit past its right edge. It offers their actions through a "»" menu
 * that is rebuilt each time it opens, and it places its items again on resize, on layout requests
 * and when an item is added to a visible row.
 */
#include "modules/inpatient/registration/list_chrome.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "core/session/qel_param.h"
#include "framework/form_ex.h"
#include "modules/shared/baseforms/filter_base.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qel::inpatient
{

QVBoxLayout *NewListFormLayout(QWidget *form)
{
    auto *layout = new QVBoxLayout(form);
    // Zero margins and spacing let the form's tool bars, grids and status bar sit edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QToolButton *ListToolButton(QWidget *parent, const char *name, QAction *action)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // With a default action, the button takes the action's text and enabled state and triggers it
    // when clicked.
    b->setDefaultAction(action);
    return b;
}

QWidget *NewListToolBar(QWidget *form)
{
    auto *bar = new QWidget(form);
    bar->setObjectName(QStringLiteral("pnlTool"));
    // AddListToolBar casts this layout back to QHBoxLayout, so the bars passed there must be made
    // here.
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

namespace
{
// Hidden by its owner (a child not shown yet counts as shown: it shows with the row).
bool ownerHidden(const QWidget *w)
{
    return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
}
} // namespace

TWideToolRow::TWideToolRow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlTool"));
    setContentsMargins(4, 2, 4, 2);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The "»" button is a child of the row but is not in m_items, so sizeHint never counts it
    // among the items and placeItems positions it separately.
    m_more = new QToolButton(this);
    m_more->setObjectName(QStringLiteral("btnMore"));
    m_more->setText(QStringLiteral("»"));
    m_more->setAutoRaise(true);
    m_more->setFocusPolicy(Qt::NoFocus);
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_moreMenu = new QMenu(m_more);
    m_moreMenu->setObjectName(QStringLiteral("pmMore"));
    m_more->setMenu(m_moreMenu);
    // It stays hidden until placeItems finds that the visible items are wider than the row.
    m_more->hide();
    // Made when it opens: the actions' states are those of the moment.
    connect(m_moreMenu, &QMenu::aboutToShow, this, [this] { fillMoreMenu(); });
}

void TWideToolRow::addWidget(QWidget *w)
{
    w->setParent(this);
    m_items << w;
    // Only a widget that nobody has explicitly shown or hidden is shown here, so a widget its
    // owner hid stays hidden.
    if (isVisible() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
        w->show();
    updateGeometry();
    // A row not shown yet is placed when it shows: a window adds a dozen buttons first.
    if (isVisible())
        placeItems();
}

QSize TWideToolRow::sizeHint() const
{
    const QMargins m = contentsMargins();
    const int spacing = style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, this);
    // The height starts at the "»" button's height, so an empty row still has room for it.
    int width = 0, height = m_more->sizeHint().height();
    bool first = true;
    for (QWidget *w : m_items) {
        if (ownerHidden(w))
            continue;
        const QSize s = w->sizeHint();
        // Spacing goes only between items: widths 60 and 40 with spacing 6 give 106, and margins
        // of 4 and 4 make the hint 114.
        width += s.width() + (first ? 0 : spacing);
        height = qMax(height, s.height());
        first = false;
    }
    return {m.left() + width + m.right(), m.top() + height + m.bottom()};
}

QSize TWideToolRow::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    // The minimum width fits only the "»" button, so the row can shrink to any width and move
    // every item into the menu.
    return {m.left() + m_more->sizeHint().width() + m.right(), sizeHint().height()};
}

bool TWideToolRow::event(QEvent *e)
{
    // A button shown, hidden or given a longer caption.
    if (e->type() == QEvent::LayoutRequest) {
        // Calling updateGeometry first lets the parent layout learn the new size hint before the
        // items are placed.
        updateGeometry();
        placeItems();
    }
    return QWidget::event(e);
}

void TWideToolRow::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    placeItems();
}

void TWideToolRow::placeItems()
{
    const QRect area = contentsRect();
    const int spacing = style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, this);
    QList<QWidget *> shown;
    QList<int> widths; // a tool button's size hint measures its text each time
    int total = 0;
    for (QWidget *w : m_items)
        if (!ownerHidden(w)) {
            widths << w->sizeHint().width();
            total += widths.last() + (shown.isEmpty() ? 0 : spacing);
            shown << w;
        }
    // Overflow is judged on all visible items together, before room is kept for the "»" button.
    const bool more = total > area.width();
    const int moreWidth = m_more->sizeHint().width();
    // Worked example: area 0..299, "»" width 20, spacing 6 gives right = 274. Items 100, 100 and
    // 100 land at 0 and 106; the third needs 212+100 = 312, which is more than 274, so it
    // overflows.
    const int right = more ? area.right() + 1 - moreWidth - spacing : area.right() + 1;
    m_overflowed.clear();
    int x = area.left();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        QWidget *w = shown.at(i);
        const int width = widths.at(i);
        // Once one item has overflowed, every later item overflows too, even a narrower one, so
        // the menu keeps the row's order.
        if (m_overflowed.isEmpty() && x + width <= right) {
            w->setGeometry(x, area.top(), width, area.height());
            x += width + spacing;
        } else {
            // Out of sight past the right edge; shown or hidden as its owner says.
            m_overflowed << w;
            // Moving the item to x = width() puts it outside the row instead of hiding it, which
            // leaves the owner's show and hide state for ownerHidden to read.
            w->setGeometry(this->width(), area.top(), width, area.height());
        }
    }
    // The "»" button is positioned even while hidden; its visibility follows the overflow test.
    m_more->setGeometry(area.right() + 1 - moreWidth, area.top(), moreWidth, area.height());
    m_more->setVisible(more);
}

void TWideToolRow::fillMoreMenu()
{
    // The menu is rebuilt from the overflow list of the latest placement.
    m_moreMenu->clear();
    for (QWidget *w : m_overflowed) {
        auto *b = qobject_cast<QToolButton *>(w);
        if (!b || ownerHidden(b))
            continue;
        // The button's own action is added to the menu, so the menu entry runs the same handler
        // and shows the action's current enabled state.
        if (QAction *a = b->defaultAction())
            m_moreMenu->addAction(a);
        if (QMenu *menu = b->menu()) {
            // A titleless menu takes the button's caption so its entry is not blank; the title is
            // set on the button's menu itself and stays set.
            if (menu->title().isEmpty())
                menu->setTitle(b->text());
            // The submenu entry is enabled only while its button is enabled.
            m_moreMenu->addMenu(menu)->setEnabled(b->isEnabled());
        }
    }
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
    // The trailing stretch keeps the buttons packed at the left.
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
    // The edit is placed at fixed coordinates inside the 26-high row, not by a layout, so it stays
    // 240 wide at x 48 whatever the row's width.
    edit->setGeometry(48, 2, 240, 22);
    layout->addWidget(searchRow);
    return edit;
}

TkivTabControl *AddListStateTabs(QWidget *parent, QVBoxLayout *layout, const QStringList &tabs)
{
    auto *tc = new TkivTabControl(parent);
    tc->setObjectName(QStringLiteral("tcState"));
    tc->setTabs(tabs);
    // The height is fixed to the tab strip so the tabs take no height from the grid below.
    tc->setFixedHeight(tc->StripHeight());
    layout->addWidget(tc);
    return tc;
}

TkivStatusBar *AddListStatusBar(QWidget *form, QVBoxLayout *layout, const char *name,
                                std::initializer_list<int> widths)
{
    auto *bar = new TkivStatusBar(form);
    bar->setObjectName(QLatin1String(name));
    // One empty panel is added per width, in order, so panel indexes match the positions in
    // widths.
    for (int w : widths)
        bar->AddPanel(QString(), w);
    layout->addWidget(bar);
    return bar;
}

void RouteListHints(TQelFormEx *ex, TkivStatusBar *bar, int formPanel, const QString &formIndent,
                    int showPanel)
{
    // The hint's second argument is ignored; form hints get formIndent in front, and show hints
    // get two spaces.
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
    // Stretch factor 1 gives the grid all the pane's height left over after the search row and
    // tabs.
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
