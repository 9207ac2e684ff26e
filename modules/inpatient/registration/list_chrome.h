#pragma once
// The chrome of the inpatient list windows (wards, beds, bed grades, the stay lists and
// the billing lists): the form's layout, the tool bar row, its text-only buttons, the search
// row, the state tabs, the status bar with its hints and operator panel, and the save/close
// row of the small dialogs. Main thread only.

#include <QList>
#include <QStringList>
#include <QWidget>
#include <initializer_list>

class QAction;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TkivStatusBar;
class TQelFormEx;
class TkivButtonedEdit;
class TkivInputGrid;
class TkivTabControl;

namespace qel::inpatient
{
// The form's own column layout, edge to edge: tool bar, search row and grids touch.
QVBoxLayout *NewListFormLayout(QWidget *form);
// A text-only button of a list window's toolbar (wards, beds, bed grades) showing action.
QToolButton *ListToolButton(QWidget *parent, const char *name, QAction *action);
// Those windows' toolbar row "pnlTool" (made by NewListToolBar, the buttons made on it)
// holding the buttons in order and a stretch, added to the form's layout.
QWidget *NewListToolBar(QWidget *form);
// The toolbar row "pnlTool" of a window with many buttons: what does not fit a narrow tab
// moves into the bar's extension menu instead of every caption being squeezed.
QToolBar *NewWideToolBar(QWidget *form);
// A row of tool buttons as a wide tool bar has them: the buttons that do not fit its width
// are left out of sight and their actions offered in the menu of its "»" button (btnMore)
// at the right end. Unlike QToolBar it loads no pictures: a QToolBar loads its extension
// button's pictures for every bar it makes, which costs more than the rest of the bar.
// Showing and hiding the buttons stays the owner's business.
class TWideToolRow : public QWidget
{
public:
    explicit TWideToolRow(QWidget *parent);
    // Adds w at the right of the buttons added so far (as QToolBar::addWidget).
    void addWidget(QWidget *w);
    QToolButton *moreButton() const { return m_more; }
    // The buttons left out of sight at the present width, in order.
    QList<QWidget *> overflowed() const { return m_overflowed; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void placeItems();
    void fillMoreMenu();
    QList<QWidget *> m_items, m_overflowed;
    QToolButton *m_more = nullptr;
    QMenu *m_moreMenu = nullptr;
};

// The tool bar "tbMain" of a window with icon buttons: actions in order, text beside icon,
// added to the form's layout.
QToolBar *AddActionToolBar(QWidget *form, QVBoxLayout *layout,
                           std::initializer_list<QAction *> actions);
void AddListToolBar(QVBoxLayout *formLayout, QWidget *bar,
                    std::initializer_list<QToolButton *> buttons);
// Their search row "pnlSearch" with the search edit "bteSearch" showing hint, added to layout.
TkivButtonedEdit *AddListSearchRow(QWidget *parent, QVBoxLayout *layout, const QString &hint);
// Their state tabs "tcState" (tab captions in order), added to layout.
TkivTabControl *AddListStateTabs(QWidget *parent, QVBoxLayout *layout, const QStringList &tabs);
// The status bar called name with panels of those widths, added to the form's layout.
TkivStatusBar *AddListStatusBar(QWidget *form, QVBoxLayout *layout, const char *name,
                                std::initializer_list<int> widths);
// The form's hints in the status bar: its own hint in formPanel after formIndent, a shown
// hint in showPanel after two spaces.
void RouteListHints(TQelFormEx *ex, TkivStatusBar *bar, int formPanel, const QString &formIndent,
                    int showPanel);
// A dialog's bottom row: "保存" (btnSave) and "关闭" (btnClose) at the right, pressing
// save and close.
void AddSaveCloseRow(QWidget *form, QVBoxLayout *layout, QAction *save, QAction *close);
// The left pane "pnlLeft" of the ward and bed-grade lists: the search row showing hint, the
// "在用"/"停用" state tabs and a row-select grid called gridName below them.
struct TInUseListPane {
    TkivButtonedEdit *search;
    TkivTabControl *tabs;
    TkivInputGrid *grid;
};
TInUseListPane AddInUseListPane(QSplitter *split, const QString &hint, const char *gridName);
// Status panel 0 of those windows: "操作员：" + name + "  编号：" + code + " 科室：" + department.
QString OperatorPanelText();
} // namespace qel::inpatient
