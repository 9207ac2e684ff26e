#pragma once
// The administration windows of the reports module: report formulas, patient-type prices,
// the patient consumption and bill trees, and notices. RegisterAdminWindows puts them into
// the window table. The helpers are what their forms share.

#include "controls/grids/edits/edit_labels.h"

#include <QList>
#include <QString>
#include <initializer_list>
#include <utility>

class QAction;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TkivButtonedEdit;

namespace qel::startup
{
void RegisterAdminWindows();

// A text-only tool button showing the action.
QToolButton *AdminToolButton(QWidget *parent, const char *name, QAction *action);
// The form's column layout with a tool bar of such buttons on top; buttons gets them in order.
QVBoxLayout *AdminToolBarLayout(QWidget *form,
                                std::initializer_list<std::pair<const char *, QAction *>> actions,
                                QList<QToolButton *> &buttons);
// The "检索：" box of a window: searched by the window itself, never dropped down.
TkivButtonedEdit *AdminSearchEdit(QWidget *parent);

// Names an edit of the edit family and gives it its caption on the left.
template <class Edit> Edit *AdminLabelled(Edit *edit, const char *name, const QString &caption)
{
    edit->setObjectName(QLatin1String(name));
    edit->setQelLabelPosition(lpLeft);
    edit->setQelCaption(caption);
    edit->setQelLabelVisible(true);
    return edit;
}
} // namespace qel::startup
