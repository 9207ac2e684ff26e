// The input grid's lookup editor: its settings as an in-cell editor and the drop-down
// events the grid hands straight through to it.
#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"

void TkivInputGrid::SetUpLookupEditor()
{
    TkivButtonedEdit *e = FQelButtonedEdit;
    e->setQelLockHeight(false);
    e->setQelWantTabs(true);
    e->QelAutoLocate = true;
    e->QelShowTitle = false;
    e->resize(e->width(), DefaultRowHeight());
}

void TkivInputGrid::setOnQelShowGridSize(const TOnShowGridSize &h)
{
    FQelButtonedEdit->OnQelShowGridSize = h;
}

void TkivInputGrid::setOnQelDropDownShowGrid(const TOnShowHideGrid &h)
{
    FQelButtonedEdit->OnQelShowGrid = h;
}

void TkivInputGrid::setOnQelDropDownHideGrid(const TOnShowHideGrid &h)
{
    FQelButtonedEdit->OnQelHideGrid = h;
}

void TkivInputGrid::setOnQelDropDowned(const TNotifyEvent &h)
{
    FQelButtonedEdit->OnShowDropDown = h;
}

void TkivInputGrid::setOnQelDDButtonClick(const TQelPopupWindow &h)
{
    FQelButtonedEdit->OnQelButtonClick = h;
}

void TkivInputGrid::setOnQelSearchClick(const TQelPopupWindow &h)
{
    FQelButtonedEdit->OnQelButtonClick = h;
}
