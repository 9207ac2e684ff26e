#pragma once
// Field input kinds and the field binding that dictionary rows fill. The edit controls own
// the binding type; until they are part of the build this header carries the same shape.

#if __has_include("controls/grids/edits/input_para.h")
#include "controls/grids/edits/input_para.h"
#else
#include <QString>

// Field input kinds, in the order stored dictionaries number them.
enum TInputType {
    itUnknow,
    itInteger,
    itWord,
    itString,
    itStringMemo,
    itTextMemo,
    itDateTime,
    itCheckbox,
    itABSFloat,
    itFloat,
    itSearch,
    itCode,
    itMoney,
    itCard,
    itCount,
    itImageFile,
    itDate,
    itTime,
    itButton,
    itColor
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };

// Input parameters of one field plus the value its control shows.
class TInputPara
{
public:
    TInputPara() { InitData(); }

    // Back to the empty state (FTag, Scale, FieldValue, s_SQL are kept).
    void InitData()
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

    QString FTableName;
    QString FFieldName;
    QString FTag;
    QString TableName;
    QString FieldName;
    QString DisplayName;
    bool Required = false;
    int f_Order = 0;
    TInputType InputType = itString;
    int Length = 255;
    int ShowLen = 80;
    int Scale = 0;
    QString DefaultValue;
    QString DataValue;
    QString FieldValue;
    bool DataNull = true;
    TAlignment HAlign = taLeftJustify;
    TVerticalAlignment VAlign = taVerticalCenter;
    bool Modified = false;
    bool b_ReadOnly = false;
    QString s_SQL;
    int DataIndex = 0;
    int ShowIndex = 1;
};
#endif
