#pragma once
// Small helpers shared by the transport, the grids and the host.

#include <QString>

class TADOQuery;
class TStringList;

// Closes the query and loads it from a saved recordset file; false when the file is
// missing or unreadable.
bool LoadQueryFromFile(TADOQuery *query, const QString &fileName);
// Splits text by the list's delimiter without breaking at blanks.
void SetDelimitedKeepSpace(const QString &text, TStringList &list, bool deleteEmpty);
// Makes the file's folder (every missing level); "\" and "/" both separate.
bool ForceFileDirectory(const QString &fileName);
// Sets the process's clock (never the machine's) to the date-time text. An empty text
// keeps the clock and answers true; a text that is not a date is refused.
bool SetLocalClock(const QString &dateTimeText);
// Version of a file as "major.minor.release.build"; "0.0.0.0" when it has none. The
// running program answers the application version when one is set.
QString GetFileVersionStr(const QString &fileName);
// Keeps one ".bak" copy: deletes an older one, renames the file. message on failure.
bool BackupToBak(const QString &fileName, QString &message);
// Like BackupToBak; a failed rename is answered as false with the reason in error.
bool RotateToBak(const QString &fileName, QString *error = nullptr);
// Installed data-access components: there are none to ask on this platform.
void GetDataAccessVersion(double &number, QString &text);
// Number of a version text: first part + second part / 10; 0 when fewer than two parts.
double DataAccessVersionNumber(const QString &text);
