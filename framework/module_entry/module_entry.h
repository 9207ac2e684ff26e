#pragma once
// The module side of the module-library interface, linked (whole) into every module
// library as the static library qelmodule. A module library declares its window table
// (window_registry.h), answers QelModuleFindForm from it and writes QEL_MODULE_EXPORTS
// once; the four entry points and the objects borrowed from the host are here.
//
// Call order (host side): dlopen, GetDLLVersions, DLLEnter once, then DLLForm for
// every window asked for, DLLLeave before the library is unloaded. Everything borrowed
// (host context, data module, session object, application object) belongs to the host
// and outlives the module's windows; the module never frees it. Main thread only.

#include "framework/module_api.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <type_traits>

class TDM;
class TqelParam;

namespace qel::module
{

// The host's objects as bound by DLLEnter (null before, or when the map lacked them).
TAppPara *AppPara();
TDM *DM();
TqelParam *QelParam();
// The owner of module windows: the host's application object.
QObject *Owner();
// True once DLLEnter found both the data module and the session object.
bool IsBound();

// The entry points' bodies.
int GetVersions();
bool Enter(QObject *application, TAppPara *appPara);
// DLLLeave's body: the module's leave step, if it has one. True.
bool Leave();
// Runs the module's table unless DLLEnter left the module unbound (then logs why and
// answers nullptr with isFind false).
TQelForm *Form(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID);

// Step "create and initialise": initFm(0, sValue, id); a refusing window is freed,
// isFind becomes true and nullptr is answered. A null form answers nullptr.
TQelForm *InitForm(TQelForm *form, const QString &sValue, qint64 iPrivilegeID, bool &isFind);
// A dialog: initFm, on success shown modally (normal state) through the data module,
// then freed; always nullptr. isFind becomes setFind.
TQelForm *ShowDialog(TQelForm *form, const QString &sValue, qint64 iPrivilegeID, bool &isFind,
                     bool setFind);

// Forgets what DLLEnter bound (tests).
void Reset();

} // namespace qel::module

// Defined by each module library: its window table. isFind comes in false.
TQelForm *QelModuleFindForm(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID);

// Optional steps a module library may define beside its table: QelModuleEnterStep runs at
// the end of a DLLEnter that bound the host's objects, QelModuleLeaveStep in DLLLeave,
// which the host calls before it unloads the module. A module that defines neither
// behaves as before. Exceptions do not leave the steps.
__attribute__((weak, visibility("hidden"))) void QelModuleEnterStep();
__attribute__((weak, visibility("hidden"))) void QelModuleLeaveStep();

#define QEL_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

// The four exported entry points of a module library, written once in one of its
// sources.
#define QEL_MODULE_EXPORTS                                                                         \
    QEL_MODULE_EXPORT int GetDLLVersions(int)                                                      \
    {                                                                                              \
        return qel::module::GetVersions();                                                         \
    }                                                                                              \
    QEL_MODULE_EXPORT bool DLLEnter(QObject *application, TAppPara *appPara)                       \
    {                                                                                              \
        return qel::module::Enter(application, appPara);                                           \
    }                                                                                              \
    QEL_MODULE_EXPORT TQelForm *DLLForm(const QString &sValue, int iType, bool &isFind,            \
                                        qint64 iPrivilegeID)                                       \
    {                                                                                              \
        return qel::module::Form(sValue, iType, isFind, iPrivilegeID);                             \
    }                                                                                              \
    QEL_MODULE_EXPORT bool DLLLeave()                                                              \
    {                                                                                              \
        return qel::module::Leave();                                                               \
    }                                                                                              \
    static_assert(std::is_same_v<decltype(&GetDLLVersions), TGetDLLVersionsFn> &&                  \
                  std::is_same_v<decltype(&DLLEnter), TDLLEnterFn> &&                              \
                  std::is_same_v<decltype(&DLLForm), TDLLFormFn> &&                                \
                  std::is_same_v<decltype(&DLLLeave), TDLLLeaveFn>)
