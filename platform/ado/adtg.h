#pragma once
// ADTG (persisted recordset TableGram) reader and writer for flat results.
//
// The reader treats its input as untrusted: every length is checked against the bytes
// present, allocation follows the bytes actually read, and malformed input, hierarchical
// recordsets and pending changes are refused with an error naming the byte offset.
// ANSI string columns go through the workstation code page (qel::ansi).

#include "platform/ado/recordset.h"

#include <QByteArray>
#include <QString>

namespace qel::adtg
{

struct ReadOptions {
    // Upper bound on decoded values (texts, binaries and cells), normally the frame limit.
    qint64 maxDecodedBytes = 0x20000000;
};

// Decodes a TableGram (optionally behind the RDS envelope) into rs, replacing its
// columns and rows; hidden columns are read and dropped. False with the reason in error
// (rs is then closed). Never throws.
bool Read(const char *data, qsizetype size, TRecordset &rs, QString &error,
          const ReadOptions &options = {});
bool Read(const QByteArray &bytes, TRecordset &rs, QString &error, const ReadOptions &options = {});

struct WriteOptions {
    // Adds the property sets a Microsoft server writes into the result descriptor and
    // the recordset context. Off: the minimal form, which readers accept as well.
    bool adoPropertySets = false;
    // When not empty, one table descriptor names the base table of every column.
    QString baseTable;
};

// Encodes the visible rows of rs (in view order) as a TableGram. Declared sizes grow
// when a value is longer (never truncated); an ANSI column holding text the code page
// cannot hold is written as a Unicode column. False with the reason in error.
bool Write(const TRecordset &rs, QByteArray &out, QString &error, const WriteOptions &options = {});

} // namespace qel::adtg
