#pragma once
// The list side of the dictionary-window pattern, written once for every list window of
// the module (on TfFilterBase or TfTreeBase):
//   act_Add->OnExecute = [this](QObject *) { qel::master::AddRecord<TfFrequency>(this); };
//   act_Modify->OnExecute = [this](QObject *) {
//       qel::master::ModifyRecord<TfFrequency>(this, QStringLiteral("请选择频次"));
//   };
// Both hold the action's event lock for their whole run (a held key opens no second
// dialog), open the window's edit dialog (a TfInputBase descendant) without a parent, show
// it modally and free it; after a saved add the list is queried again, after a saved modify
// it is queried again and the remembered cell is focused. The actions run through
// TQelAction::Execute, which asks the session for their privilege once more.

#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/baseforms/filter_base.h"

#include <functional>
#include <memory>

class QHBoxLayout;
class QMenu;
class QToolBar;
class QToolButton;

namespace qel::master
{

// The names a dictionary list sets before FormCreate(): its object name, caption, table
// (disable and enable), list scene, print code and, when given, the search box's hint.
struct TListNames {
    const char *objectName;
    const char *caption;
    QString table;
    const char *scene;
    const char *printCode;
    const char *searchHint = nullptr;
};
void SetUpListNames(TfFilterBase *list, qint64 menuId, const TListNames &names);

// True when the list's grid has a data row selected whose "id" is set and not "0".
bool HasSelectedRecord(TfFilterBase *list);

// prepare, when given, presets the new entry (a class chosen on the list) before it shows;
// setUp sets the dialog's fields before it is initialised (a kind chosen on the list).
template <typename D>
bool AddRecord(TfFilterBase *list, const std::function<void(D &)> &prepare = {},
               const std::function<void(D &)> &setUp = {})
{
    TQelFormEx::TEventLock lock(list->QelFormEx1, list->act_Add);
    if (lock.Skipped())
        return false;
    auto dialog = std::make_unique<D>();
    if (setUp)
        setUp(*dialog);
    if (dialog->initFm(1, QString(), int(ComponentTag(list->act_Add)))) {
        if (prepare)
            prepare(*dialog);
        qel::baseforms::ShowModalDialog(dialog.get());
    }
    const bool saved = dialog->m_isOK;
    if (saved)
        list->bteSearchQelDelayChange();
    return saved;
}

// setUp, when given, sets the dialog's fields before it is initialised.
template <typename D>
bool ModifyRecord(TfFilterBase *list, const QString &chooseHint,
                  const std::function<void(D &)> &setUp = {})
{
    TQelFormEx::TEventLock lock(list->QelFormEx1, list->act_Modify);
    if (lock.Skipped())
        return false;
    if (!HasSelectedRecord(list)) {
        list->ShowHintMessage(chooseHint, true, 1500);
        return false;
    }
    auto dialog = std::make_unique<D>();
    if (setUp)
        setUp(*dialog);
    if (dialog->initAltBySG(list->SG, QString(), int(ComponentTag(list->act_Modify))))
        qel::baseforms::ShowModalDialog(dialog.get());
    const bool saved = dialog->m_isOK;
    if (saved)
        list->SetSelectedRow();
    return saved;
}

// "拼音/五笔维护": the initials of every row's name of the table (a constant of the
// window) from the database function; the hint says how it went. True when it ran.
// alsoSet: further assignments of the window's own (constant text), e.g. "namelen=len(name)".
bool RebuildInitials(TfFilterBase *list, const QString &table, const QString &alsoSet = {});
// The same as the list's action: under the action's event lock (a held key runs it once),
// then, with requery, the list queried again. False when the lock was held.
bool RebuildInitials(TfFilterBase *list, QAction *action, const QString &table, bool requery,
                     const QString &alsoSet = {});

// The tool bar and rights every dictionary list has, for a list whose menu id is menuId:
// add (Ctrl+N, right menuId + 1), modify (Ctrl+E, + 2; its drop-down holds modifyMenu, which
// take + 2 too), disable and enable (+ 3), export (+ 5), print with preview and design
// (+ 6), refresh (+ 7), column settings (+ 8), help and close. A list window derives from
// TListBar beside its list base and calls SetUpListBar(this, menuId, {...}) in its
// constructor, before FormCreate().
struct TListBar {
    QToolButton *btnAdd = nullptr, *btnModify = nullptr, *btnRefresh = nullptr;
    QToolButton *btnExport = nullptr, *btnPrint = nullptr, *btnShowCol = nullptr;
    QToolButton *btnHelp = nullptr, *btnClose = nullptr;
    QMenu *pmModify = nullptr, *pmPrint = nullptr;
};
void SetUpListBar(TfFilterBase *list, TListBar *bar, qint64 menuId,
                  std::initializer_list<QAction *> modifyMenu);
template <typename L>
void SetUpListBar(L *list, qint64 menuId, std::initializer_list<QAction *> modifyMenu)
{
    SetUpListBar(list, static_cast<TListBar *>(list), menuId, modifyMenu);
}

// The rights of a list without import, export and print (code classes, routes, SMS
// templates): add (+ 1), modify (+ 2), disable and enable (+ 3), refresh (+ 4) and column
// settings (+ 5).
void TagShortListRights(TQelForm *list, qint64 menuId);

// A tool button for the action on the list's tool bar (before `before` when given).
QToolButton *AddListButton(TfFilterBase *list, const char *name, QAction *action,
                           QAction *before = nullptr);
// A drop-down of further actions on a tool button.
QMenu *AddButtonMenu(QToolButton *button, std::initializer_list<QAction *> actions);
// Takes a widget off the tool bar (its place goes with it): a list without the base's
// state button, or an action the server cannot serve.
void HideToolBarWidget(QToolBar *bar, QWidget *widget);
// A second filter row under the list's search row (times, kinds), aligned with the search
// box; its layout, for the caller's editors.
QHBoxLayout *AddFilterRow(TfFilterBase *list);

} // namespace qel::master
