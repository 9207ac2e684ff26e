// The drop-down events the input grid hands straight through to its lookup editor.
#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"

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
