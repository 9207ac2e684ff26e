#pragma once
// MD5 (RFC 1321) of ANSI texts, byte streams and files. Texts are hashed as their bytes
// in the workstation's ANSI code page, so "张三" gives the digest of its GBK bytes.
// Callable from any thread.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

class QIODevice;

using TMD5Digest = std::array<std::uint8_t, 16>;

// The three RFC steps. A context is reusable: MD5Final wipes it and MD5Init starts
// again. Not copyable.
class TMD5Context
{
public:
    TMD5Context();
    ~TMD5Context();
    TMD5Context(const TMD5Context &) = delete;
    TMD5Context &operator=(const TMD5Context &) = delete;

private:
    friend void MD5Init(TMD5Context &context);
    friend void MD5Update(TMD5Context &context, const void *data, std::size_t length);
    friend void MD5Final(TMD5Context &context, TMD5Digest &digest);
    struct Impl;
    Impl *d;
};

void MD5Init(TMD5Context &context);
void MD5Update(TMD5Context &context, const void *data, std::size_t length);
void MD5Final(TMD5Context &context, TMD5Digest &digest);

// Digest of bytes already in the ANSI code page.
void GetAnsiMD5Digest(const QByteArray &ansiText, TMD5Digest &digest);
// Digest of what the device yields from its position to its end. False (and the
// reason in *error) when the device is not readable or a read fails.
bool GetStreamMD5Digest(QIODevice &device, TMD5Digest &digest, QString *error = nullptr);
// Digest of a file's bytes, any size. A missing or unreadable file is an error
// (false and *error), not the digest of nothing; an empty file is the empty digest.
bool GetFileMD5Digest(const QString &fileName, TMD5Digest &digest, QString *error = nullptr);

// 32 upper-case hexadecimal digits in byte order.
QString MD5DigestToHex(const TMD5Digest &digest);
// Hex digest of the text in the ANSI code page.
QString GetStringMD5(const QString &text);
// Hex digest of a file; empty (and *error) when it cannot be read.
QString GetFileMD5(const QString &fileName, QString *error = nullptr);
