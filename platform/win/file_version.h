#pragma once
// File versions. Linux programs and libraries carry no version resource: the running
// program's version is the application version it sets at start-up; other files have none.

#include <QString>

namespace qel::win
{

// Four numbers joined by "." ("3.0.0" becomes "3.0.0.0"); "0.0.0.0" when there is none.
// An empty path means the running program.
QString fileVersion(const QString &path = QString());

// A version text as four numbers (missing parts 0, anything unreadable 0).
QString normaliseVersion(const QString &version);

} // namespace qel::win
