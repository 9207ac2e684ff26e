// The window makers of qelmaster_settings.

#include "framework/module_entry/window_registry.h"
#include "modules/master/master_windows.h"
#include "modules/master/settings/local_param.h"
#include "modules/master/settings/sys_set.h"

namespace qel::master
{

// Pairs each window class name with a maker that constructs a new parentless window of that class.
void RegisterSettingsWindows()
{
    qel::module::SetWindow(QStringLiteral("TfSysSet"), [] { return new TfSysSet; });
    qel::module::SetWindow(QStringLiteral("TfParam"), [] { return new TfParam; });
}

} // namespace qel::master
