#include "modules/master/dictionaries/list_tools.h"

#include "modules/master/dictionaries/dict_pattern.h"

namespace qel::master
{

TListTools BuildListTools(TfFilterBase *list, qint64 windowId)
{
    TListTools t;
    t.ac_PinYin = new TQelAction(QStringLiteral("ac_PinYin"), QStringLiteral("拼音/五笔维护"),
                                 QKeySequence(), list);
    SetUpListBar(list, &t, windowId, {t.ac_PinYin});
    return t;
}

} // namespace qel::master
