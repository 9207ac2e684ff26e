#pragma once
// The four functions every module library exports and the host looks up with dlsym.
// Host and modules link the same qelcore and qelframework, so C++ objects pass
// directly; only the symbol names are unmangled.

#include <QtGlobal>

class QObject;
class QString;
class TAppPara;
class TQelForm;

// The host loads a module only when its GetDLLVersions answers this.
inline constexpr int kQelModuleInterfaceVersion = 30;

extern "C" {
using TGetDLLVersionsFn = int (*)(int ignored);
// application: the host's application object (ignored by modules, which take the one
// in appPara); answers whether the shared objects were found.
using TDLLEnterFn = bool (*)(QObject *application, TAppPara *appPara);
// The window of a privilege id, or nullptr. isFind true with nullptr: the module knows
// the id but the window refused to open (or was a dialog already shown).
using TDLLFormFn = TQelForm *(*)(const QString &sValue, int iType, bool &isFind, qint64 iPrivilegeID);
using TDLLLeaveFn = bool (*)();
}

inline constexpr const char *kQelModuleSymVersions = "GetDLLVersions";
inline constexpr const char *kQelModuleSymEnter = "DLLEnter";
inline constexpr const char *kQelModuleSymForm = "DLLForm";
inline constexpr const char *kQelModuleSymLeave = "DLLLeave";
