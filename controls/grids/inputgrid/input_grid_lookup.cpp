// The drop-down events the input grid hands straight through to its lookup editor.
#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"

void TkivInputGrid::setOnQelShowGridSize(const TOnShowGridSize &h)
{
    ButtonedEdit()->OnQelShowGridSize = h;
}

void TkivInputGrid::setOnQelDropDownShowGrid(const TOnShowHideGrid &h)
{
    ButtonedEdit()->OnQelShowGrid = h;
}

void TkivInputGrid::setOnQelDropDownHideGrid(const TOnShowHideGrid &h)
{
    ButtonedEdit()->OnQelHideGrid = h;
}

void TkivInputGrid::setOnQelDropDowned(const TNotifyEvent &h)
{
    ButtonedEdit()->OnShowDropDown = h;
}

void TkivInputGrid::setOnQelDDButtonClick(const TQelPopupWindow &h)
{
    ButtonedEdit()->OnQelButtonClick = h;
}

void TkivInputGrid::setOnQelSearchClick(const TQelPopupWindow &h)
{
    ButtonedEdit()->OnQelButtonClick = h;
}
