#pragma once
// The title layout of a grid lookup whose list comes from a template (the composition and
// material grids of the fee item dialog, the items of the administration routes): the
// template's title text ("settings|columns", read by TQelControlEx::SetButtonedEditGrid) is
// kept in the form companion's parameter map under "sgDown_<field>" whenever the lookup's
// query is built, and applied to the drop-down (hidden columns, size, column widths) each
// time it drops down or the grid asks for its size. Main thread only.

#include <QString>

class TkivButtonedEdit;
class TkivInputGrid;
class TQelForm;

namespace qel::master
{

// Keeps title as the layout of field's lookup and applies it to the grid's lookup editor.
void StoreLookupTitle(TQelForm *form, TkivInputGrid *grid, const QString &field,
                      const QString &title);

// The layout kept for field ("" when none).
QString LookupTitle(TQelForm *form, const QString &field);

// Applies the kept layout of the field of the grid's editor column when the lookup drops
// down and when the grid asks for its size. Once per grid.
void BindLookupTitle(TQelForm *form, TkivInputGrid *grid);

} // namespace qel::master
