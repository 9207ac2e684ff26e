#pragma once
// QelStartup's window table: which window of the reports, statistics and administration
// tools opens for a privilege id, and how (a window for a tab, or a dialog shown at
// once). The windows themselves register their creators by class name as they are
// built; an id whose window is not registered answers nothing (nullptr, isFind false),
// so the host asks the next module. Main thread only.

#include <QString>
#include <functional>
#include <optional>

class TQelForm;

namespace qel::startup
{

// Makes a new window of one class (owned by the caller).
using TFormCreator = std::function<TQelForm *()>;

// Replaces an earlier creator of the class; an empty creator removes it.
void RegisterWindow(const QString &className, TFormCreator creator);
bool IsRegistered(const QString &className);

enum class TOpenKind {
    Form,       // created, initialised and handed to the host
    Dialog,     // created, initialised, shown modally and freed
    FindAlways, // like Form, but isFind is true even when the window refuses
};

struct TStartupWindow {
    QString className;
    QString caption;
    TOpenKind kind = TOpenKind::Form;
    bool setFind = false; // dialogs: whether the host stops asking afterwards
};

// The window for the id (compared on its low 32 bits) given the kind of its menu
// privilege (field "rf" of basic parameter "pri_" + id; -1 when none).
std::optional<TStartupWindow> WindowFor(qint64 iPrivilegeID, int riFelyFlag);

// DLLForm's table: the kind comes from the session's GetRiFelyFlag.
TQelForm *FindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID);

} // namespace qel::startup
