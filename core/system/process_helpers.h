#pragma once
// Process helpers of the client shell: listings of processes, threads and modules read
// from the proc file system into a stream of fixed-size records, name masks, the chat
// link launcher and a file-time text. Window listings have no meaning on a Linux desktop
// without a window-system connection here: kinds 3 and 4 and FindProcessWindow answer
// "not supported". Any thread may call them.

#include <QString>
#include <QStringList>
#include <functional>

class TMemoryStream;

// Listing kinds.
enum TSystemObjectKind : quint8 {
    soProcess = 0, // first id: parent process, second: process, name: program, path: folder
    soThread = 1,  // of the filter's first id: owner process, thread
    soModule = 2,  // of the filter's first id: process, module id, name: module path
    soWindow = 3,  // top-level windows (not supported)
    soChildWindow = 4, // child windows (not supported)
};

// One record; also the filter of a listing. Stored as: kind byte, two 32-bit ids (little
// endian), name as a short string of 200 ANSI bytes, path as one of 100 (length byte,
// then the bytes, padded), so records follow each other at a fixed size.
struct TSystemObject {
    quint8 kind = 0;
    quint32 id1 = 0;
    quint32 id2 = 0;
    QString name;
    QString path;
};
inline constexpr int SystemObjectNameMax = 200;
inline constexpr int SystemObjectPathMax = 100;
inline constexpr int SystemObjectRecordSize = 1 + 4 + 4 + 1 + SystemObjectNameMax + 1 +
                                              SystemObjectPathMax;

void WriteSystemObject(TMemoryStream &stream, const TSystemObject &rec);
// Reads the record at the stream's position; false at the end.
bool ReadSystemObject(TMemoryStream &stream, TSystemObject &rec);

// Mask rules: "*x*" contains, "x*" begins with, "*x" ends with, "x" equals; case ignored.
bool MatchMask(const QString &text, const QString &mask);
// Splits into trimmed, non-empty items.
void SplitTrimmed(QStringList &list, const QString &text, const QString &separator);
// Ids of the filter are 0 or equal, and each non-empty filter text holds a "|"-separated
// mask that matches.
bool SystemObjectPasses(const TSystemObject &rec, const TSystemObject &filter);

// Empties the stream and fills it with the matching records of the kind, positioned at its
// start. False with the reason for kinds without a listing here (3, 4: "not supported";
// others: unknown kind).
bool EnumSystemObjects(TMemoryStream &stream, int kind, const TSystemObject &filter,
                       QString *error = nullptr);
// The main window of another instance; this platform lists no windows: 0, "not supported".
quint64 FindProcessWindow(const QString &fileName, const QString &className,
                          const QString &caption, QString *error = nullptr);
// The full path of the process's program; empty when it cannot be read.
QString GetProcessFilePath(quint32 pid);

// Opens a chat with the contact through the desktop's URL handler. The link is the site's
// template (a setting) with "%1" replaced by the contact number, percent-encoded; nothing
// happens for an empty number or an empty template. False when nothing was opened.
void SetChatLinkTemplate(const QString &urlTemplate);
QString ChatLinkTemplate();
QString ChatLinkUrl(const QString &contact);
bool OpenChatLink(const QString &contact);
// Opens a link through the same URL opener; false for an empty link.
bool OpenUrl(const QString &url);
// What opens URLs (default: "xdg-open" started detached); tests replace it.
void SetUrlOpener(std::function<bool(const QString &url)> opener);

// The file's last-write time "yyyy-mm-dd hh:nn" (the program file for an empty name);
// empty when the file does not exist.
QString GetFileTimeText(const QString &fileName = QString());
