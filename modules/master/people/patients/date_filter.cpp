/*
 * Adds labelled from and to time boxes and a preset range box to a filter row, all parented to the
 * row's widget, and formats a box's time for list templates.
 */
#include "modules/master/people/patients/date_filter.h"

#include "controls/grids/edits/date_edits.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

namespace qel::people
{

namespace
{
constexpr int kDateFilterLastWeek = 3; // "近一周" among the presets
}

TDateFilter AddDateFilter(QHBoxLayout *row, const QString &caption)
{
    QWidget *panel = row->parentWidget();
    TDateFilter f;
    row->addWidget(new QLabel(caption, panel));
    f.from = new TkivDateTimeEdit(panel);
    f.from->setObjectName(QStringLiteral("dtSDate"));
    f.to = new TkivDateTimeEdit(panel);
    f.to->setObjectName(QStringLiteral("dtEDate"));
    for (TkivDateTimeEdit *e : {f.from, f.to}) {
        e->QelSetDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        e->setFixedWidth(170);
    }
    row->addWidget(f.from);
    row->addWidget(new QLabel(QStringLiteral("至"), panel));
    row->addWidget(f.to);
    f.range = new TkivDateRange(panel);
    f.range->setObjectName(QStringLiteral("dtDR"));
    f.range->setFixedWidth(80);
    row->addWidget(f.range);
    // TDateTime counts days, so floor gives today's midnight; minus 7 is the same midnight a week
    // back, and 86399/86400 adds one second less than a day. The preset index is set first, then
    // both times are written explicitly.
    const double today = std::floor(double(Now()));
    f.range->setCurrentIndex(kDateFilterLastWeek);
    f.from->setDateTime(TDateTime(today - 7));
    f.to->setDateTime(TDateTime(today + 86399.0 / 86400.0));
    return f;
}

// FormatDateTime takes VCL letters, nn being minutes, so the text matches the boxes' own
// yyyy-MM-dd HH:mm:ss layout.
QString DateFilterText(const TkivDateTimeEdit *edit)
{
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), edit->DateTime());
}

} // namespace qel::people
