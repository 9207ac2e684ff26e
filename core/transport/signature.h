#pragma once
// Ed25519 signatures of update files (the automatic update's manifests, update packages).

#include <QByteArray>

namespace qel
{

// Whether sig is a valid Ed25519 signature of message under the PEM public key; false
// for a key that is not Ed25519 or cannot be read.
bool VerifyEd25519(const QByteArray &pem, const QByteArray &message, const QByteArray &sig);

} // namespace qel
