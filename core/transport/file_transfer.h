#pragma once
// Local side of the file transfers. The transfer requests themselves are members of
// TkivTCPClient (core/transport/tcp_client.h), defined in file_transfer.cpp.

#include <QString>

// The path under base for a name the server gave. Empty when the name is absolute, has
// a drive letter or ".." parts, or leads out of base through a link already on disk.
QString SafeLocalPath(const QString &base, const QString &name);
