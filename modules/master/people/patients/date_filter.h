#pragma once
// The time filter of the patient windows' lists: a caption, the from and to times
// ("yyyy-MM-dd HH:mm:ss") and the range presets on a filter row, starting on the last seven
// days (from 00:00:00 seven days back to today at 23:59:59, the preset "近一周"). A chosen
// preset sets both times; what else it does is the list's.

#include <QString>

class QHBoxLayout;
class TkivDateRange;
class TkivDateTimeEdit;

namespace qel::people
{

struct TDateFilter {
    TkivDateRange *range = nullptr;
    TkivDateTimeEdit *from = nullptr, *to = nullptr;
};

TDateFilter AddDateFilter(QHBoxLayout *row, const QString &caption);
// A time box as the list templates take it.
QString DateFilterText(const TkivDateTimeEdit *edit);

} // namespace qel::people
