#pragma once
// The tool bar most dictionary lists share, built in one call: add, modify with the
// drop-down "拼音/五笔维护", refresh, export, print (drop-down print, preview, design),
// column settings, help and close, the state button of the base kept between modify and
// refresh. The rights follow the window's id: +1 add, +2 modify and the initials rebuild,
// +3 disable and enable, +5 export, +6 print, +7 refresh, +8 column settings.

#include "modules/inpatient/registration/shared/filter_base.h"

class QMenu;
class QToolButton;

namespace qel::master
{

struct TListTools {
    QToolButton *btnAdd = nullptr, *btnModify = nullptr, *btnRefresh = nullptr;
    QToolButton *btnExport = nullptr, *btnPrint = nullptr, *btnShowCol = nullptr;
    QToolButton *btnHelp = nullptr, *btnClose = nullptr;
    QMenu *pmModify = nullptr, *pmPrint = nullptr;
    TQelAction *ac_PinYin = nullptr;
};

// Builds the tool bar and tags the actions with the rights of windowId (see above).
TListTools BuildListTools(TfFilterBase *list, qint64 windowId);

} // namespace qel::master
