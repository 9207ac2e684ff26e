#pragma once
// The print service's own settings: an INI file of this user
// (~/.config/qelhis/qelreportsvc.conf unless --settings names another).
//
//   [Server] Host, Port   a server the service keeps to: message 120 and tasks that name
//                         another server are refused. Empty: the server message 120 or the
//                         task names, as the print queue sends them.
//   [Print]  Reports      template folder inside the program folder (default "reports");
//                         a task's "path" counts only when it lies inside the program folder.
//            Printer      printer name (empty: the workstation's default printer).
//            PdfFolder    when set, every print is written there as a PDF file instead of
//                         going to a printer (workstations without one).
//            HsName       text of a template's "HsName" memo (empty: left as designed).
//            SqlBatch     1 runs SQL-batch tasks (TaskType 1); off by default, since such
//                         a task runs any statements and no sender of the system writes one.

#include <QString>

namespace qel::printsvc
{

struct TPrintServiceSettings {
    QString serverHost;
    quint16 serverPort = 0;
    QString reports = QStringLiteral("reports");
    QString printer;
    QString pdfFolder;
    QString hsName;
    bool sqlBatch = false;
};

// The default settings file of this user.
QString DefaultSettingsFile();
// Reads the file; a missing file or key keeps the defaults.
TPrintServiceSettings ReadPrintServiceSettings(const QString &fileName);

} // namespace qel::printsvc
