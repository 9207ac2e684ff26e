#pragma once
// Privilege ids of the knowledge base.

#include <QtGlobal>

namespace qel::knowledge::ids
{

inline constexpr qint64 kKbTool = 80199200;  // the knowledge-base window
inline constexpr qint64 kFreeSql = 80199201; // run free SQL from it and its dialogs

} // namespace qel::knowledge::ids
