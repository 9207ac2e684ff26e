#pragma once
// Validators of imported cell values by data-dictionary type. A value is checked in its
// ANSI form (a Chinese character counts two bytes), the way the target column stores it.
// The answer is the error text shown beside the cell, empty when the value is valid.

#include <QString>

namespace qel::startup
{

enum class TCheckKind {
    Number,   // money, int, tinyint, smallint and every decimal(p,s)
    Date,     // "date"
    DateTime, // "datetime"
    Text,     // anything else
};

// The kind of a data-dictionary type ("decimal(18,2)", "money", "varchar", ...).
TCheckKind GetCheckKind(const QString &dataType);
// The error text of one value, empty when valid. iLength is the length limit: digits before
// the point for numbers, years back from now for dates, ANSI bytes for texts (0: none).
// An empty value is a valid text but no valid number or date.
QString CheckValueByKind(const QString &value, TCheckKind kind, int iLength);
QString CheckStrByType(const QString &value, int iLength, const QString &dataType);

} // namespace qel::startup
