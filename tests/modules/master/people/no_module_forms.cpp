// The module-entry layer asks its module for windows by privilege id; these tests open
// their dialogs directly, so the test program answers none.
#include "framework/module_entry/module_entry.h"

TQelForm *QelModuleFindForm(const QString &, int, bool &isFind, qint64)
{
    isFind = false;
    return nullptr;
}
