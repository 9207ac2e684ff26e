#pragma once
// The order sheet's print arithmetic and report data, apart from the window so that the
// benchmark and tests drive it alone.
//
// A sheet prints from the first order of the page shown (offset O = (page - 1) x size) to
// the last order of the sheet. A continued sheet ("从第 n 条打印") leaves the first n orders
// of that page off the list ("Dl1") and hands n blank lines to the template ("D" with n
// records) so that the printout lines up with the paper already printed.

#include <QString>
#include <QStringList>

class TfrxUserDataSet;
class TQelDataSet;
class TqelMap;

namespace qel::inpatient
{

struct TAdviceSheetRange {
    bool ok = false;
    QString error;     // the hint shown when !ok
    int offset = 0;    // work-table row of report row 0 of "Dl1"
    int listRows = 1;  // records of "Dl1" (at least 1)
    int blankRows = 1; // records of "D" (at least 1)
};

// orders: rows of the work table; pageSize and pageNo of the paging frame; startNo the
// typed line number (used only when continued; below 1 counts as 1).
TAdviceSheetRange AdviceSheetRange(int orders, int pageSize, int pageNo, bool continued,
                                   int startNo);

// The template of a sheet: long-term or temporary, fresh or continued.
QString AdviceSheetTemplate(bool longTerm, bool continued);

// Binds "Dl1" to the work table from range.offset (rows beyond the table answer empty
// values) and "D" to the print information (every record answers the map's values).
// Both data sets keep pointers to table and info: they must outlive the report run.
void BindAdviceSheetData(TfrxUserDataSet &dl1, TfrxUserDataSet &d, const TQelDataSet &table,
                         const TqelMap &info, const TAdviceSheetRange &range);

} // namespace qel::inpatient
