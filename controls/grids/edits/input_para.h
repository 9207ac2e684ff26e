#pragma once
// One field's input parameters and current value, the field input kinds and character
// styles, and the event types shared by the edit controls and the grids that host them.

#include "platform/vcl/date_time.h"

#include <QString>
#include <functional>

class QObject;
class QWidget;
class TADOQuery;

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

// Characters an edit accepts.
enum TEditStyle { esDefault, esInteger, esABSInteger, esFloat, esABSFloat, esCode, esCard };

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };

// Input parameters of one field plus the value its control shows. Every edit control owns
// one; grids fill it when they set up an in-cell editor.
class TInputPara
{
public:
    TInputPara() { InitData(); }

    // Back to the empty state (FTag, Scale, FieldValue, s_SQL are kept).
    void InitData();

    QString FTableName;
    QString FFieldName;
    QString FTag; // free tag; the code-list lookup keeps its code class here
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
    QString DataValue;  // the value as the control shows it
    QString FieldValue; // the stored key of a lookup
    bool DataNull = true;
    TAlignment HAlign = taLeftJustify;
    TVerticalAlignment VAlign = taVerticalCenter;
    bool Modified = false;
    bool b_ReadOnly = false;
    QString s_SQL; // lookup SQL with the search placeholder "{QELHISV3}"
    int DataIndex = 0;
    int ShowIndex = 1;

    QString QelTableName() const { return FTableName; }
    void setQelTableName(const QString &v) { FTableName = v; }
    QString QelFieldName() const { return FFieldName; }
    void setQelFieldName(const QString &v) { FFieldName = v; }
    bool QelRequired() const { return Required; }
    void setQelRequired(bool v) { Required = v; }
    QString QelFieldSQL() const { return s_SQL; }
    void setQelFieldSQL(const QString &v) { s_SQL = v; }
    QString QelTag() const { return FTag; }
    void setQelTag(const QString &v) { FTag = v; }
    int QelShowIndex() const { return ShowIndex; }
    void setQelShowIndex(int v) { ShowIndex = v; }
    int QelDataIndex() const { return DataIndex; }
    void setQelDataIndex(int v) { DataIndex = v; }
};

// Event types of the edit family (single handlers; var parameters are references).
using TQelGetData = std::function<bool(QObject *sender, TADOQuery *dataSet)>;
using TQelPopupWindow =
    std::function<void(QObject *sender, int x, int y, QString &text, QString &value, bool &cancel)>;
using TQelEditorChange = std::function<void(QWidget *editor, const QString &value)>;
using TQelBeforeSetValue =
    std::function<void(QObject *sender, const QString &newValue, bool &cancel)>;
using TOnNextCtrl = std::function<void(QObject *sender, bool isNext, bool &cancel)>;
using TOnTabKeyDown = std::function<void(QObject *sender, bool shiftPressed)>;
using TOnShowHideGrid = std::function<void(QObject *sender, bool &cancel)>;
using TOnShowGridSize = std::function<void(QObject *sender, int &width, int &height)>;
using TOnSetSQL = std::function<void(QObject *sender, QString &sql)>;
using TOnFormFocus = std::function<void(QObject *sender, bool &formFocus)>;
using TOnOpenedData = std::function<void(QObject *sender, bool &proceed)>;
using TOnRangeChange = std::function<void(QObject *sender, TDateTime fromDate, TDateTime toDate)>;
using TOnChangeIndex =
    std::function<void(QObject *sender, int index, TDateTime &fromDate, TDateTime &toDate)>;
