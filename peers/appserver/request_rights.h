#pragma once
// Which privilege a request needs when it acts on another client, on another user's data
// lock or upload, or on the server itself. The same requests on the connection's own
// client, own locks and own uploads need none. One row per guarded request; the server
// section of README.md lists the same table.

#include <QString>

namespace qel::appserver
{

enum class GuardedRequest {
    OtherClientAction,   // ClientAction on another connection's handle
    PublishUpdateFolder, // ServerAction 256
    ServerAction,        // ServerAction, every other action
    ServerParameters,    // ServerPara
    ClearOthersLocks,    // DataLock operation 1 on keys another client holds
    BroadcastCommand,    // BroadCast or P2P text the receiving clients act on
    ReplaceOthersFile,   // PutOverriteFile, PutFileAndTime over a file not uploaded by the user
    DeleteOthersFile,    // DeleteRemoteFile of a file not uploaded by the user
    RightsTables,        // SQL that writes roles, role privileges or logins (rights_guard.h)
};

struct RequestRight {
    GuardedRequest request;
    qint64 privilege; // menu privilege id the user's role must hold
    const char *what; // UTF-8, in the refusal text and the log line
};

const RequestRight &RightOf(GuardedRequest request);

// The text the refused client receives: what was refused and the privilege it needs.
QString RefusalText(const RequestRight &right);

// True when a broadcast text makes the receiving clients act (an update run), with or
// without a hint prefix.
bool IsBroadcastCommand(const QString &text);

} // namespace qel::appserver
