#pragma once
// The dictionary array: the in-memory form of a data dictionary (rows of t_sys_DataDict).
// List 0 is the header (one attribute name per entry); lists 1..n hold one field each,
// entry k being the value of the attribute named by header entry k. A field's dictionary
// row number is its list position.

#include "controls/grids/edits/input_para.h"
#include "platform/vcl/string_list.h"

#include <QString>
#include <utility>
#include <vector>

class IQelField;

class TADOQuery;
class TQelCacheParam;

using TDictArr = std::vector<TStringList>;

// The eighteen attributes of the standard header, in order.
const QStringList &DefaultDictHead();

// Position of attribute name in the header (any case); -1 without lists or name.
int GetDictArrFieldIndex(const TDictArr &arr, const QString &name);
// First row (from 1) whose attribute name equals value ignoring case; -1 when none. A row
// shorter than the header reads the missing entries as empty.
int FindDictArrRow(const TDictArr &arr, const QString &name, const QString &value);
// The entry at (row, col); empty for negative or missing positions. Never fails.
void GetDictArrValue(const TDictArr &arr, int row, int col, QString &value);
QString DictArrValue(const TDictArr &arr, int row, int col);
// The row (from 1) of the field whose "f_Name" equals f_Name in lower case; -1 when none.
int FindDictArrFieldRow(const TDictArr &arr, const QString &f_Name);
// Sets attribute f_Field of field f_Name; an unknown field first gets a row of empty
// entries. Answers the field's row, -1 when the header lacks "f_name". known says whether
// the header has f_Field (any case); the entry is written only when the row reaches it.
int SetDictArrAttribute(TDictArr &arr, const QString &f_Name, const QString &f_Field,
                        const QString &f_Value, bool *known = nullptr);
// Orders rows 1..n by the integer "f_ShowOrder" (0 when no number): each row, in its present
// order, goes before the first placed row with an equal or greater order, so equal orders
// end reversed (stored dictionaries rely on that). Nothing without the attribute.
void SortDictArrByShowOrder(TDictArr &arr);
// "f_Name" of every row whose "f_UseState" is above 0, in row order.
QStringList DictArrShownFields(const TDictArr &arr);
// The dictionary attributes of a column described by a field at position AIndex, f_Name
// first: name, label, order AIndex x 10, in use, length, show length (size x 8), data type
// and alignment by the field's type.
std::vector<std::pair<QString, QString>> FieldDictAttributes(const IQelField &field, int AIndex);

// Frees every list, header included.
void FreeDictArrRows(TDictArr &arr);
// Appends the rows of an open query (or of the cache slice cacheParam names when its cache
// use is on). An empty array first gets a header: the field names in lower case, or the
// cache's own header.
void FillDictArr(TADOQuery *query, TDictArr &arr, TQelCacheParam *cacheParam);
void DataSetToDictArr(TADOQuery *query, TDictArr &arr);

// The input type of an f_DataType text (any case); itUnknow for anything unknown.
TInputType DataTypeToInputType(const QString &dataType);
// Fills para from array row row; only InputType (itString) changes when the row does not
// exist. Missing attributes read as empty, so their defaults apply.
void DictArr2InputPara(const TDictArr &arr, int row, TInputPara &para);
// Fills para from the current record of a dictionary query. False (with the attribute in
// missing) when the query lacks an attribute; para then changes only its InputType.
bool DataSetToInputPara(TInputPara &para, TADOQuery *dataSet, QString *missing = nullptr);
