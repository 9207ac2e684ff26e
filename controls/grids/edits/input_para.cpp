#include "controls/grids/edits/input_para.h"

void TInputPara::InitData()
{
    FTableName.clear();
    FFieldName.clear();
    TableName.clear();
    FieldName.clear();
    DisplayName.clear();
    Required = false;
    f_Order = 0;
    InputType = itString;
    Length = 255;
    ShowLen = 80;
    DefaultValue.clear();
    DataValue.clear();
    DataNull = true;
    HAlign = taLeftJustify;
    VAlign = taVerticalCenter;
    Modified = false;
    b_ReadOnly = false;
    DataIndex = 0;
    ShowIndex = 1;
}
