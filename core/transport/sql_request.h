#pragma once
// Request frames of the SQL messages: OpenSQL (2), ExecSQL (3), TransSQL (4), BatchSQL (37).
// The memo (the caller's caption) goes first in the body; its length travels in ClientUser
// as a count of UTF-16 code units of the memo after the round trip through the code page.

#include "core/transport/mess_head.h"

#include <QString>
#include <QStringList>

struct TSqlRequestFrame {
    TQelMessHead head;
    QByteArray body;  // before packing; the frame writer packs TransSQL and BatchSQL
};

// OpenSQL: memo + SQL text; Reverse 1; MessTag = time-out in seconds; not compressed.
TSqlRequestFrame MakeOpenSqlRequest(const QString &memo, const QString &sql, int timeoutSeconds);
// ExecSQL: memo + SQL text; not compressed.
TSqlRequestFrame MakeExecSqlRequest(const QString &memo, const QString &sql);
// TransSQL / BatchSQL: memo, then one string-list record per statement; Reverse = number of
// statements; MessTag 255 when the memo is exactly "SQLTEST"; compressed.
TSqlRequestFrame MakeTransSqlRequest(const QString &memo, const QStringList &statements,
                                     bool batch = false);

// Server side: splits a request body into memo and SQL text (types 2 and 3) using the memo
// length in UTF-16 units; answers false when the body is shorter than the memo claims.
bool SplitSqlRequest(const TQelMessHead &head, const QByteArray &body, QString &memo,
                     QString &sql);
// Server side: memo and statements of a TransSQL/BatchSQL body. The statement count comes
// from Reverse; records must fill the rest of the body exactly.
bool SplitTransRequest(const TQelMessHead &head, const QByteArray &body, QString &memo,
                       QStringList &statements);
