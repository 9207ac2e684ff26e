#pragma once
// dbo.f_getDateCode(format, date): the date as text in a format made of the tokens yyyy,
// mm, dd, hh, mi and ss (any case; other characters stay), e.g. 'yyyymmdd' gives
// "20261208". Null for a null or unreadable date. Dates are read as
// "yyyy-MM-dd[ HH:mm:ss[.zzz]]" (or with a "T").

#include <QString>
#include <QVariant>

namespace qel::appserver
{

class ProcedureRegistry;

QVariant DateCode(const QVariant &format, const QVariant &date);

void RegisterDateCodeFunction(ProcedureRegistry &registry);

} // namespace qel::appserver
