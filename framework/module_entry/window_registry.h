#pragma once
// One window registry per module library: the classes the module makes by name, and the
// table rows that say which class a privilege id opens and how. Each module declares its
// rows once (an array of TWindowRow) and answers DLLForm with FindForm over them; the
// classes register their makers by name from an explicit list the module runs
// (SetWindow/SetLentDialog).
//
// A class name has two uses, kept apart because a class may be made differently for each:
// a window the table opens for an id (made without an owner: the host takes it), and a
// dialog one window lends another (made with the caller's owner, found with MakeLentDialog).
//
// Registrations live in the module library's copy of this code (module-wide statics), so
// modules cannot see each other's classes. Main thread only.

#include <QString>
#include <QtGlobal>
#include <functional>
#include <span>

class QAction;
class QWidget;
class TQelForm;

namespace qel::module
{

enum class TFormUse { Window, Lent };

// Makes a new form of one class. owner is null for a window (the caller owns it); id is the
// privilege id the window is opened for (0 for a lent dialog).
using TFormMaker = std::function<TQelForm *(QWidget *owner, qint64 id)>;

// Registers a maker; refuses (false, with a warning) a name the use already holds.
bool AddForm(TFormUse use, const QString &className, TFormMaker maker);
// Replaces the maker (a test's stand-in, a list run again); an empty maker removes it.
void SetForm(TFormUse use, const QString &className, TFormMaker maker);
bool HasForm(TFormUse use, const QString &className);
// The maker registered (empty when none), e.g. to put it back after a stand-in.
TFormMaker FormMaker(TFormUse use, const QString &className);
// A new form of a registered class; nullptr when the class is not registered.
TQelForm *MakeForm(TFormUse use, const QString &className, QWidget *owner = nullptr, qint64 id = 0);

// Shorthands of the two uses.
void SetWindow(const QString &className, std::function<TQelForm *()> maker);
// A window whose make depends on the id it opens for (one class behind several ids).
void SetWindowForId(const QString &className, std::function<TQelForm *(qint64 id)> maker);
void SetLentDialog(const QString &className, std::function<TQelForm *(QWidget *owner)> maker);
bool IsWindow(const QString &className);
// A new window of the class (a window one window lends another by name); nullptr when none.
TQelForm *MakeWindow(const QString &className);
bool IsLentDialog(const QString &className);
// A new lent dialog; nullptr and a log line when the class is not registered.
TQelForm *MakeLentDialog(const QString &className, QWidget *owner);
// When the dialog is not registered: disables the action, logs why once per action and
// answers false. Call it wherever the form (re)enables the action.
bool RequireLentDialog(QAction *action, const QString &className);

// How a row's window is shown.
enum class TOpenKind {
    Tab,   // created, initialised (initFm) and handed to the host
    Modal, // created, initialised, shown modally and freed; nullptr answered
};

// What isFind answers after a row's window was made (it tells the host to stop asking).
enum class TFindRule {
    IfRefused, // true only when the window refused its initFm
    Always,
    Never,
};

// How an asked id is compared with the row's ids.
enum class TIdMatch {
    Whole, // the whole 64-bit id
    Low32, // its low 32 bits; the window then receives that 32-bit value
};

struct TWindowRow {
    qint64 ids[3]; // unused places are 0
    const char *className;
    const char *caption; // UTF-8
    TOpenKind kind = TOpenKind::Tab;
    TFindRule find = TFindRule::IfRefused;
    TIdMatch match = TIdMatch::Whole;

    bool Matches(qint64 iPrivilegeID) const;
    QString ClassName() const { return QString::fromLatin1(className); }
    QString Caption() const { return QString::fromUtf8(caption); }
};

using TWindowRows = std::span<const TWindowRow>;

// The first row whose ids hold the id; null when none.
const TWindowRow *FindRow(TWindowRows rows, qint64 iPrivilegeID);
// Opens the row's window for the id: nullptr with isFind false when its class is not
// registered (the next module may know the id); otherwise as the row's kind and find rule
// say. A refusing window is freed.
TQelForm *OpenRow(const TWindowRow &row, const QString &sValue, bool &isFind, qint64 iPrivilegeID);
// DLLForm's table: isFind false and nullptr for an id no row holds; else OpenRow.
TQelForm *FindForm(TWindowRows rows, const QString &sValue, bool &isFind, qint64 iPrivilegeID);

} // namespace qel::module
