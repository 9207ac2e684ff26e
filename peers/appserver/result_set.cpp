/*
 * Finds a column's position by name, ignoring case: the first match, or -1.
 */
#include "peers/appserver/result_set.h"

namespace qel::appserver
{

int ResultSet::columnIndex(const QString &name) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

} // namespace qel::appserver
