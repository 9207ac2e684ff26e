#pragma once
// Field values as text: as SQL literals for generated statements, and in the fixed
// display forms grids, trees and JSON exports use. Fields are seen through IQelField,
// which the recordset's fields implement; data sets and queries are any class with
// FindField(name), Fields(index) and FieldCount() answering IQelField pointers.

#include "platform/ado/ado_types.h"

#include <QString>

// The value as a variant turns into text (as the recordset's AsString): integers in
// decimal, floats to 15 significant digits (7 for singles), currency and decimals exact
// without trailing zeros, booleans "True"/"False", dates "yyyy-mm-dd hh:nn:ss"
// ("yyyy-mm-dd" at midnight and for date fields, "hh:nn:ss" for time fields), binary as
// "0x" and upper-case hex, NULL empty.
QString FieldValueText(const IQelField &field);

// SQL literal of the field's value. NULL gives nullText as it is. Integers, currency
// and numeric (in fixed notation with the field's scale) and binary ("0x" + hex) are
// bare; time stamps are "yyyy-mm-dd hh:nn:ss". With quote, everything else is a quoted
// literal (quotes doubled); without quote, floats and decimals are bare too, while text,
// dates and other values stay quoted. An empty value gives '' when nullText is empty,
// else nullText.
QString FieldToSqlValue(const IQelField &field, const QString &nullText, bool quote);

// Display text: binary "0x" + hex; numeric (131) at least scale + 2 wide, left-filled
// with blanks, with scale decimals; time stamps "yyyy-mm-dd hh:nn:ss"; otherwise the
// variant text. NULL and unreadable values give an empty text.
QString ADOFieldValueToText(const IQelField &field);

// The text of a plain decimal (or any number) rounded half away from zero to scale
// decimals; "0" at that scale when the text is no number.
QString FixedDecimalText(const QString &number, int scale);

// Null-safe forms used by the data-set and query functions below.
QString FieldStringOf(const IQelField *field);
int FieldIntegerOf(const IQelField *field);
QString ADOFieldTextOf(const IQelField *field);
int ADOFieldIntOf(const IQelField *field);

// Fields of a data set: missing fields and unreadable values give "" or 0.
template <class DataSet> int GetFieldInteger(const DataSet &dataSet, const QString &name)
{
    return FieldIntegerOf(dataSet.FindField(name));
}
template <class DataSet> QString GetFieldString(const DataSet &dataSet, const QString &name)
{
    return FieldStringOf(dataSet.FindField(name));
}
template <class DataSet> QString GetFieldStringByIndex(const DataSet &dataSet, int index)
{
    return index < 0 || index >= dataSet.FieldCount() ? QString()
                                                      : FieldStringOf(dataSet.Fields(index));
}

// Fields of a query's current record in the display form of ADOFieldValueToText.
template <class Query> QString GetADOFieldText(const Query &query, const QString &name)
{
    return ADOFieldTextOf(query.FindField(name));
}
template <class Query> int GetADOFieldInt(const Query &query, const QString &name)
{
    return ADOFieldIntOf(query.FindField(name));
}
template <class Query> QString GetADOFieldTextByIndex(const Query &query, int index)
{
    return index < 0 || index >= query.FieldCount() ? QString()
                                                    : ADOFieldTextOf(query.Fields(index));
}

// The same for data sets and queries held by pointer; null reads as "" or 0.
template <class DataSet> int GetFieldInteger(DataSet *dataSet, const QString &name)
{
    return dataSet ? GetFieldInteger(*dataSet, name) : 0;
}
template <class DataSet> QString GetFieldString(DataSet *dataSet, const QString &name)
{
    return dataSet ? GetFieldString(*dataSet, name) : QString();
}
template <class DataSet> QString GetFieldStringByIndex(DataSet *dataSet, int index)
{
    return dataSet ? GetFieldStringByIndex(*dataSet, index) : QString();
}
template <class Query> QString GetADOFieldText(Query *query, const QString &name)
{
    return query ? GetADOFieldText(*query, name) : QString();
}
template <class Query> int GetADOFieldInt(Query *query, const QString &name)
{
    return query ? GetADOFieldInt(*query, name) : 0;
}
template <class Query> QString GetADOFieldTextByIndex(Query *query, int index)
{
    return query ? GetADOFieldTextByIndex(*query, index) : QString();
}
