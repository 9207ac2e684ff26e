#pragma once
// Result column types as a SQL Server result carries them: the ADO type code, defined
// size, precision, scale and nullability. Built from SQL Server type names as the schema
// declares them ("varchar(20)", "numeric(18,2)", "datetime", "money", "int", "bit"...)
// and combined for expressions by SQL Server's type precedence.

#include "platform/ado/ado_types.h"

#include <QString>

namespace qel::sqldialect
{

struct SqlType {
    int adoType = adEmpty; // a TFieldType code; adEmpty when unknown
    int size = 0;          // DefinedSize: bytes for ANSI text, characters for Unicode text
    int precision = 0;
    int scale = 0;
    bool nullable = true;

    bool known() const { return adoType != adEmpty; }
    bool isText() const { return IsTextFieldType(adoType); }
    bool isNumeric() const { return IsNumericFieldType(adoType); }
    bool isDate() const { return IsDateFieldType(adoType); }
    // Exact or floating numbers with a fraction (decimal, numeric, money, float, real).
    bool isFractional() const;
    bool operator==(const SqlType &) const = default;
};

// The SQL Server type a declared type name stands for, case-insensitive, with its
// length or precision in brackets: "varchar(20)", "nvarchar(max)", "numeric(18,2)",
// "decimal", "money", "datetime", "int", "bit", "uniqueidentifier", "varbinary(16)"...
// SQLite's own names ("integer", "real", "text", "blob") map to their nearest SQL
// Server type. Unknown or empty names give an unknown type.
SqlType typeFromName(const QString &declared);

// Fixed descriptions of the common types.
SqlType intType();
SqlType bigintType();
SqlType bitType();
SqlType floatType();
SqlType datetimeType();
SqlType guidType();
SqlType varcharType(int bytes);
SqlType nvarcharType(int chars);
SqlType numericType(int precision, int scale);

// The type of `a op b` for arithmetic and of branches meeting in case/union/isnull:
// the operand with the higher SQL Server precedence wins; text lengths and numeric
// scales are widened to hold both. An unknown side gives the other side.
SqlType dominantType(const SqlType &a, const SqlType &b);

// The name SQL Server would show for the type ("varchar(20)", "numeric(18,2)"); for logs.
QString typeName(const SqlType &t);

} // namespace qel::sqldialect
