#pragma once
// The one text form in which dates are stored and compared in the SQLite database:
// "yyyy-MM-dd HH:mm:ss", followed by ".zzz" only when the milliseconds are not zero.
// Every instant has exactly one text, and texts sort in time order (a shorter text is
// a prefix of a later instant with milliseconds), so plain text comparison is correct.

#include <QDateTime>
#include <QString>

namespace qel::sqldialect
{

// The stored text of a date-time (local wall-clock time, no zone shift).
QString toDbDateTime(const QDateTime &dt);
// Parses the forms SQL Server accepts in literals: "yyyy-mm-dd[ hh:nn[:ss[.zzz]]]",
// "yyyy/mm/dd ...", "yyyymmdd[ hh:nn[:ss]]", with an optional "T" between date and
// time. Answers an invalid QDateTime for anything else.
QDateTime parseDbDateTime(const QString &text);
// The stored text of any accepted date text; an empty string when it is not a date.
QString normalizeDbDateTime(const QString &text);

// TDateTime (days since 1899-12-30, fraction = time of day) to and from the stored text.
QString toDbDateTime(double tdatetime);
bool fromDbDateTime(const QString &text, double &tdatetime);
// The same from the UTF-8 bytes of a text (as SQLite hands them over).
bool fromDbDateTime(const char *utf8, qsizetype size, double &tdatetime);

} // namespace qel::sqldialect
