#pragma once
// QelMaster's window table: which window a privilege id opens and how (a tab handed to the
// host, or a dialog shown and freed at once). The ids are compared on their low 32 bits,
// and that 32-bit value is what the window's initFm receives.
//
// Windows register their creators by class name, each in its own source file with
// QEL_MASTER_WINDOW(Class) (the libraries holding them are linked whole into the module,
// so the registrations run when the module is loaded). An id whose class is not
// registered answers nullptr with isFind false, so the host asks the next module.
// Main thread only.

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

class TQelForm;

namespace qel::master
{

// Makes a new window of one class, owned by the caller.
using TFormCreator = std::function<TQelForm *()>;

// Replaces an earlier creator of the class; an empty creator removes it. Answers true, so
// that it can initialise a static (QEL_MASTER_WINDOW).
bool RegisterWindow(const QString &className, TFormCreator creator);
bool IsRegistered(const QString &className);
// The creator registered for the class (empty when none), e.g. to put it back after a stand-in.
TFormCreator RegisteredCreator(const QString &className);
// A new form of a registered class (a window or a dialog one window lends another), owned
// by the caller; nullptr when the class is not registered.
TQelForm *CreateRegistered(const QString &className);

enum class TOpenKind { Tab, Modal };

struct TMasterWindow {
    const char *className;
    TOpenKind kind;
};

// The table's row for an id (low 32 bits), none for an id the module does not know.
std::optional<TMasterWindow> WindowFor(qint64 iPrivilegeID);

// DLLForm's table: tab windows through qel::module::InitForm (isFind true), modal ones
// through qel::module::ShowDialog (isFind true, nullptr). iType has no effect.
TQelForm *FindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID);

} // namespace qel::master

// Registers a window class of the table; write it once at namespace scope in the window's
// source file.
#define QEL_MASTER_WINDOW(Class)                                                                   \
    [[maybe_unused]] static const bool qelMasterWindowRegistered_##Class =                        \
        ::qel::master::RegisterWindow(QStringLiteral(#Class),                                      \
                                      []() -> TQelForm * { return new Class(); })
