#pragma once
// The two bridges between a recordset and a byte stream in ADTG form (query replies and
// query-cache files).

#include "platform/ado/recordset.h"
#include "platform/vcl/memory_stream.h"

#include <QString>

// Clears both outputs; an empty stream gives no recordset and no error. Otherwise reads
// the whole stream (from offset 0) as a TableGram; on failure the recordset stays empty
// and error holds the reason.
void LoadRecordsetFromStream(TMemoryStream &stream, QString &error, TRecordsetPtr &recordset);

// False at once without a recordset. Otherwise replaces the stream's content with the
// TableGram of the recordset's visible rows, rewinds it and answers true; on failure
// false with the reason in error.
bool SaveRecordsetToStream(const TRecordsetPtr &recordset, TMemoryStream &stream, QString &error);
