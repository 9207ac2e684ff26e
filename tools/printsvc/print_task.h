#pragma once
// The local print protocol as the print service reads it. A datagram is a 4-byte
// little-endian code and a body in the workstation's ANSI code page (TkivUDPMess splits
// them); code 120 names the application server as {"Host", "Port"}, code 121 carries one
// task as a JSON object, any other code is a liveness ping. Everything here is pure: the
// service and its worker call it, and so does the fuzz target.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class TStringList;

namespace qel::printsvc
{

enum TServiceMess : qint32 { smAnnounce = 0, smServer = 120, smTask = 121 };

constexpr quint16 DefaultServicePort = 1802;
constexpr quint16 DefaultAnnouncePort = 1801;
constexpr quint16 DefaultServerPort = 6608;
// Record sets "A0" to "A4" the service fills; "Data_A5" and beyond are not read.
constexpr int RecordSetCount = 5;

// Sets name := the member's value as text for every member of a JSON object (strings as
// they are, whole numbers without a fraction, Booleans "true"/"false", objects and arrays
// as compact JSON); an empty value removes the name, as string-list values do.
void CopyJsonPairsToList(const QJsonObject &object, TStringList &list);

// A JSON value as the text a string list keeps (see CopyJsonPairsToList).
QString JsonValueText(const QJsonValue &value);

// A port given as a number or as numeric text; nothing for anything else or a number
// outside 1 .. 65535.
std::optional<quint16> PortValue(const QJsonValue &value);

// Message 120: the server the next tasks run their SQL on.
struct TServerParam {
    QString host;
    std::optional<quint16> port;
};
// False when the text is no JSON object.
bool ParseServerParam(const QString &text, TServerParam &out);

// One record set of a print task ("Data_A" + n).
struct TTaskDataSet {
    bool present = false;  // the member is an object
    QString sql;
    bool isField = false;  // one report record per row; false: the rows are variables
    QString json;          // the object as compact JSON, for the debug line
};

// Message 121, read once. TaskType: 0 (or missing) print, 1 SQL batch, anything else
// fails the task.
struct TPrintTask {
    QString text;  // the task as received
    int taskType = 0;
    QString printName;
    QString path;
    QString host;      // "TCPHost" as text
    QString portText;  // "TCPPort" as text, for the log line
    std::optional<quint16> port;
    bool hasDataD = false;
    QJsonObject dataD;
    std::array<TTaskDataSet, RecordSetCount> dataSets;
    // SQL batch: "sql0" .. "sql<sqlCount-1>", a missing member an empty statement.
    QStringList sqls;
    bool sqlCountValid = true;  // sqlCount is no larger than the members present
};

// False (with a reason) when the text is no JSON object.
bool ParsePrintTask(const QString &text, TPrintTask &out, QString *why = nullptr);

// A template name that may be looked up inside the template folder: not empty, no folder
// part ("/" or "\"), not "." or "..", no control characters.
bool IsPlainFileName(const QString &name);

} // namespace qel::printsvc
