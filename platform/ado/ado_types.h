#pragma once
// ADO field type codes (DataTypeEnum) and the read-only view of a field that text and
// SQL helpers take, so they do not depend on the recordset's storage.

#include <QString>
#include <QVariant>

enum TFieldType : int {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adError = 10,
    adBoolean = 11,
    adVariant = 12,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adChapter = 136,
    adVarNumeric = 139,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

// True for the numeric ADO types (integers, floats, currency, decimal, numeric).
bool IsNumericFieldType(int type);
bool IsTextFieldType(int type);
bool IsBinaryFieldType(int type);
bool IsDateFieldType(int type);

// What a field says about itself and its current value. The recordset's field
// implements it; helpers that format or quote values take it.
class IQelField
{
public:
    virtual ~IQelField() = default;
    virtual QString FieldName() const = 0;
    virtual int DataType() const = 0;        // a TFieldType code
    virtual int DefinedSize() const = 0;     // bytes for ANSI text, characters for Unicode
    virtual int Precision() const = 0;
    virtual int NumericScale() const = 0;
    virtual bool IsNull() const = 0;
    // The value: qint64 for integers and booleans as 0/1, double for floats,
    // Currency raw (qint64 of ten-thousandths) for currency, QString for text and
    // numeric/decimal (exact decimal text), double (TDateTime) for dates,
    // QByteArray for binary, QString "{...}" for GUIDs. Invalid QVariant when null.
    virtual QVariant Value() const = 0;
};
