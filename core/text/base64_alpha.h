#pragma once
// Base64 in the ANSI code page and the scrambler of stored settings values: standard
// base64 re-mapped through a 64-character alphabet. The scrambler has no key: it only
// keeps values from being read at a glance and must never be taken for encryption.
// New secrets are stored as digests; the scrambler stays to read existing files.

#include <QByteArray>
#include <QString>

// The standard RFC 4648 alphabet and the system's own permutation of it. Every
// program uses the same permutation so that one can read what another wrote.
extern const QString StdBase64Alphabet;
extern const QString QelBase64Alphabet;

// Each character found in fromAlpha (first occurrence) becomes the character at the
// same index of toAlpha; other characters stay. Equal alphabets give the text as is.
QString TranslateChars(const QString &text, const QString &fromAlpha, const QString &toAlpha);

// Standard base64 with "=" padding and CR LF after every 76 output characters.
QString Base64EncodeLines(const QByteArray &bytes);
// Decodes standard base64, skipping every character outside the alphabet and "=".
QByteArray Base64DecodeLoose(const QString &text);

// The text as ANSI bytes, base64 (lines of 76), translated into alphabet. An empty
// alphabet means QelBase64Alphabet; an empty text gives an empty text.
QString Base64EncodeAlpha(const QString &text, const QString &alphabet = QString());
// The reverse. Characters outside the alphabet are skipped; invalid input gives
// whatever bytes the valid characters make, never an error.
QString Base64DecodeAlpha(const QString &text, const QString &alphabet = QString());
