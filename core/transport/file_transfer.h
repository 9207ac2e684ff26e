#pragma once
// Local side of the file transfers. The transfer requests themselves are members of
// TkivTCPClient (core/transport/tcp_client.h), defined in file_transfer.cpp.

#include <QByteArray>
#include <QString>

// The path under base for a name the server gave (qel::path::ConfinedPath: the same rule
// the server applies to its own folder). Empty when refused.
QString SafeLocalPath(const QString &base, const QString &name);

// A file time on the wire: the eight little-endian bytes of its day number.
QByteArray FileTimeBytes(double dayNumber);
