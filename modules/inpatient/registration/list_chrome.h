#pragma once
// The chrome of the inpatient list windows (wards, beds, bed grades, the stay lists and
// the billing lists): the tool bar row, its text-only buttons, the search row, the state
// tabs and the operator panel of the status bar. Main thread only.

#include <QStringList>
#include <initializer_list>

class QAction;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TkivButtonedEdit;
class TkivTabControl;

namespace qel::inpatient
{
// A text-only button of a list window's toolbar (wards, beds, bed grades) showing action.
QToolButton *ListToolButton(QWidget *parent, const char *name, QAction *action);
// Those windows' toolbar row "pnlTool" (made by NewListToolBar, the buttons made on it)
// holding the buttons in order and a stretch, added to the form's layout.
QWidget *NewListToolBar(QWidget *form);
// The toolbar row "pnlTool" of a window with many buttons: what does not fit a narrow tab
// moves into the bar's extension menu instead of every caption being squeezed.
QToolBar *NewWideToolBar(QWidget *form);
void AddListToolBar(QVBoxLayout *formLayout, QWidget *bar,
                    std::initializer_list<QToolButton *> buttons);
// Their search row "pnlSearch" with the search edit "bteSearch" showing hint, added to layout.
TkivButtonedEdit *AddListSearchRow(QWidget *parent, QVBoxLayout *layout, const QString &hint);
// Their state tabs "tcState" (tab captions in order), added to layout.
TkivTabControl *AddListStateTabs(QWidget *parent, QVBoxLayout *layout, const QStringList &tabs);
// Status panel 0 of those windows: "操作员：" + name + "  编号：" + code + " 科室：" + department.
QString OperatorPanelText();
} // namespace qel::inpatient
