#pragma once
// Per-user runtime files (locks, local sockets) named after any text.

#include <QString>

namespace qel::win
{

// <runtime folder>/qelhis-<kind>-<readable part of name>-<digest><suffix>. The digest keeps
// names apart that differ only in characters a file name cannot carry.
QString runtimeFilePath(const QString &kind, const QString &name, const QString &suffix);

// The folder (XDG_RUNTIME_DIR, else the temporary folder); tests point it elsewhere,
// empty restores the default.
QString runtimeFolder();
void setRuntimeFolder(const QString &folder);

} // namespace qel::win
