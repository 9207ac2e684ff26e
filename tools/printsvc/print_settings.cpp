/*
 * Finds and reads the service's INI settings. Every value except HsName is trimmed, and a missing
 * or out-of-range value keeps the struct's default.
 */
#include "tools/printsvc/print_settings.h"

#include "platform/vcl/ini_file.h"

#include <QDir>
#include <QStandardPaths>

namespace qel::printsvc
{

QString DefaultSettingsFile()
{
    // GenericConfigLocation is, for example, ~/.config on Linux, so the file lies in its qelhis
    // folder.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("qelhis/qelreportsvc.conf"));
}

TPrintServiceSettings ReadPrintServiceSettings(const QString &fileName)
{
    TPrintServiceSettings s;
    const TIniFile ini(fileName);
    const QString server = QStringLiteral("Server"), print = QStringLiteral("Print");
    s.serverHost = ini.ReadString(server, QStringLiteral("Host"), QString()).trimmed();
    const int port = ini.ReadInteger(server, QStringLiteral("Port"), 0);
    // A port of 0, -1 or 70000 becomes 0, which pins no port.
    s.serverPort = port > 0 && port <= 65535 ? static_cast<quint16>(port) : 0;
    const QString reports = ini.ReadString(print, QStringLiteral("Reports"), QString()).trimmed();
    // An empty Reports keeps the default "reports".
    if (!reports.isEmpty())
        s.reports = reports;
    s.printer = ini.ReadString(print, QStringLiteral("Printer"), QString()).trimmed();
    s.pdfFolder = ini.ReadString(print, QStringLiteral("PdfFolder"), QString()).trimmed();
    // HsName is not trimmed, so spaces written around the text reach the memo.
    s.hsName = ini.ReadString(print, QStringLiteral("HsName"), QString());
    s.sqlBatch = ini.ReadBool(print, QStringLiteral("SqlBatch"), false);
    return s;
}

} // namespace qel::printsvc
