/*
 * Sorts ADO type codes into numeric, text, binary and date groups by plain membership tests. Codes
 * outside all four groups, such as adBoolean, adGUID, adVariant and adEmpty, answer false from
 * every function.
 */
#include "platform/ado/ado_types.h"

bool IsNumericFieldType(int t)
{
    switch (t) {
    // adCurrency, adDecimal and adNumeric count as numeric even though their values come as raw
    // currency or decimal text.
    case adSmallInt: case adInteger: case adSingle: case adDouble: case adCurrency:
    case adDecimal: case adTinyInt: case adUnsignedTinyInt: case adUnsignedSmallInt:
    case adUnsignedInt: case adBigInt: case adUnsignedBigInt: case adNumeric:
    case adVarNumeric:
        return true;
    default:
        return false;
    }
}

bool IsTextFieldType(int t)
{
    switch (t) {
    case adBSTR: case adChar: case adWChar: case adVarChar: case adLongVarChar:
    case adVarWChar: case adLongVarWChar:
        return true;
    default:
        return false;
    }
}

bool IsBinaryFieldType(int t)
{
    return t == adBinary || t == adVarBinary || t == adLongVarBinary;
}

bool IsDateFieldType(int t)
{
    return t == adDate || t == adDBDate || t == adDBTime || t == adDBTimeStamp;
}
