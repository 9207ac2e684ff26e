#pragma once
// Paths that come from settings files or from the server are written the Windows way
// (backslashes, any letter case). These helpers turn them into paths inside a base
// folder and refuse anything that could leave it.

#include <QString>

namespace qel::path {

// Splits a relative Windows- or Unix-style path into its parts. Refuses (answers false)
// absolute paths ("/x", "\x", "C:\x", "\\host\x"), ".." parts (also as Windows reads
// them: "...", ".. "), control characters (NUL, TAB, CR, LF, ...) and drive letters
// anywhere; "." parts and doubled separators are dropped.
bool SplitRelative(const QString &path, QStringList &parts);

// The path under baseDir for a relative path, each existing part matched without regard
// to case (the first match in directory order wins). Parts that do not exist yet keep the
// spelling given. Answers an empty text when the path is refused.
QString ResolveUnder(const QString &baseDir, const QString &relativePath);

// The folder of the running program (where settings files and modules live).
QString ProgramDir();

// A program-folder path for a settings or server path ("Images\logo.png").
inline QString ProgramPath(const QString &relativePath)
{
    return ResolveUnder(ProgramDir(), relativePath);
}

// The one confinement rule for names from outside (the server's file store, the client's
// download and sync targets): ResolveUnder, and then no symbolic link between baseDir and
// the last part, the last part included, whether its target exists or not. Empty when
// refused. baseDir itself is trusted.
QString ConfinedPath(const QString &baseDir, const QString &relativePath);

// True when `path` lies inside `baseDir` after resolving "." and ".." (no link check).
bool IsInside(const QString &baseDir, const QString &path);

}  // namespace qel::path
