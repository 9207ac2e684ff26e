/*
 * Computes ages and birthdays for two SQL scalar functions. readDate accepts a datetime value or
 * text in several forms. AgeOrUnitBetween picks the largest unit with a whole count (1 years, 2
 * months, 3 days, 4 hours) and returns either the unit or the count. BirthdayBefore goes the other
 * way, subtracting a count of a unit from a date.
 */
#include "peers/appserver/procedures/age_functions.h"

#include "peers/appserver/procedure_registry.h"

namespace qel::appserver
{

namespace
{

QDateTime readDate(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    QString s = v.toString().trimmed();
    // Replacing the ISO 'T' separator with a space lets the space-separated patterns parse it.
    s.replace(QLatin1Char('T'), QLatin1Char(' '));
    for (const char *f :
         {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime d = QDateTime::fromString(s, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return {};
}

// Whole months from a to b (b not before a).
int wholeMonths(const QDateTime &a, const QDateTime &b)
{
    // The calendar month difference, less one if adding it overshoots b. Example: from the 31st of
    // a month to the 1st two months later gives 2, but adding 2 months lands past b, so 1.
    int months = (b.date().year() - a.date().year()) * 12 + b.date().month() - a.date().month();
    if (months > 0 && a.addMonths(months) > b)
        --months;
    return months;
}

} // namespace

QVariant AgeOrUnitBetween(const QVariant &birthday, const QVariant &date, int flag)
{
    const QDateTime from = readDate(birthday), to = readDate(date);
    if (!from.isValid() || !to.isValid())
        return {};
    // When the birthday is not before the date, the result stays unit 4 with a count of 0.
    int unit = 4;
    qint64 age = 0;
    if (from < to) {
        const int months = wholeMonths(from, to);
        // daysTo counts date changes, so one is taken off when a full-day step overshoots.
        // Example: 23:00 to 01:00 the next day gives 1 minus 1, 0 days, and the hours branch then
        // gives 2.
        const qint64 days = from.daysTo(to) - (from.addDays(from.daysTo(to)) > to ? 1 : 0);
        if (months >= 12) {
            unit = 1;
            age = months / 12;
        } else if (months >= 1) {
            unit = 2;
            age = months;
        } else if (days >= 1) {
            unit = 3;
            age = days;
        } else {
            // Under one day, whole hours, truncated.
            age = from.secsTo(to) / 3600;
        }
    }
    return flag == 0 ? QVariant(unit) : QVariant(age);
}

QVariant BirthdayBefore(const QVariant &age, const QVariant &unit, const QVariant &date)
{
    const QDateTime to = readDate(date);
    bool ageOk = false, unitOk = false;
    const int n = age.toString().trimmed().toInt(&ageOk);
    const int u = unit.toString().trimmed().toInt(&unitOk);
    // Any non-integer input, invalid date, or count below 0 or above 100000 gives null.
    if (!to.isValid() || !ageOk || !unitOk || n < 0 || n > 100000)
        return {};
    QDateTime d;
    switch (u) {
    case 1:
        d = to.addYears(-n);
        break;
    case 2:
        d = to.addMonths(-n);
        break;
    case 3:
        d = to.addDays(-n);
        break;
    case 4:
        d = to.addSecs(-qint64(n) * 3600);
        break;
    default:
        return {};
    }
    // Written in a form readDate reads back; an unknown unit returns null instead.
    return QVariant(d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void RegisterAgeFunctions(ProcedureRegistry &registry)
{
    // The third argument 0 gives the unit, and any other value gives the count.
    registry.addFunction(QStringLiteral("f_getAgeUtil"), 3, [](const QVariantList &args) {
        return AgeOrUnitBetween(args.value(0), args.value(1), args.value(2).toInt());
    });
    registry.addFunction(QStringLiteral("f_getBirthday"), 3, [](const QVariantList &args) {
        return BirthdayBefore(args.value(0), args.value(1), args.value(2));
    });
}

} // namespace qel::appserver
