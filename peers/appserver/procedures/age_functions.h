#pragma once
// Age and birthday as the admission window computes them, as database functions:
//   dbo.f_getAgeUtil(birthday, date, flag): flag 0 the unit, 1 the age between the two
//     dates, in the largest unit that gives at least 1: years (unit 1), months (2), days (3),
//     else hours (4). A birthday after the date gives age 0 in hours; an unreadable date
//     gives null.
//   dbo.f_getBirthday(age, unit, date): the date that lies age units (1 years, 2 months,
//     3 days, 4 hours) before date, as "yyyy-MM-dd HH:mm:ss"; null for an unreadable date,
//     an age that is no number or an unknown unit.
// Dates are read as "yyyy-MM-dd[ HH:mm:ss[.zzz]]" (or with a "T").

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace qel::appserver
{

class ProcedureRegistry;

QVariant AgeOrUnitBetween(const QVariant &birthday, const QVariant &date, int flag);
QVariant BirthdayBefore(const QVariant &age, const QVariant &unit, const QVariant &date);

void RegisterAgeFunctions(ProcedureRegistry &registry);

} // namespace qel::appserver
