#pragma once
// TqelINI: one settings file (profile-function rules of TIniFile: sections and keys
// without regard to case, ANSI text, the file looked at anew for every call), scrambled
// values, a compressed side file of name=value lines (the variate file) and the
// desktop services the programs keep beside their settings.
//
// Scrambled values only hide text from a glance; they are no protection. Services are
// the user's systemd units (platform/win/service_manager.h); where no user manager runs
// the service helpers answer "not supported": false or 0, with lastError() saying so.

#include "platform/vcl/string_list.h"
#include "platform/win/service_manager.h"

#include <QByteArray>
#include <QString>
#include <functional>

class TqelINI
{
public:
    explicit TqelINI(const QString &sIniFileName);
    ~TqelINI();

    QString IniFileName() const { return m_sIniFileName; }
    void setIniFileName(const QString &name) { m_sIniFileName = name; }
    QString VariateFile() const { return FVariateFile; }
    void setVariateFile(const QString &name) { FVariateFile = name; }
    // Alphabet of scrambled values; empty means the system's own.
    QString Base64() const { return m_sBase64; }
    void setBase64(const QString &alphabet) { m_sBase64 = alphabet; }
    TStringList &VariateList() { return FVariateList; }
    const TStringList &VariateList() const { return FVariateList; }
    QString lastError() const { return m_lastError; }

    // Value of key (section) / name; sDefault when missing or empty. With ispass a
    // stored value other than sDefault is unscrambled.
    QString readIni(const QString &key, const QString &name, const QString &sDefault,
                    bool ispass = false) const;
    // Writes on one line (CR and LF removed), scrambled with ispass. False when the
    // file cannot be written.
    bool writeIni(const QString &key, const QString &name, const QString &str, bool ispass = false);
    bool DelIniKey(const QString &key, const QString &name);
    // The section's name=value lines (the list is cleared first).
    void ReadIniValues(const QString &key, TStringList &AList) const;
    // The lines, each followed by the delimiter; empty for a missing section.
    QString ReadIniValues(const QString &key, const QString &delimiter) const;
    // The name=value lines into section key with one replacement of the file: all of
    // them, or (false) none.
    bool writeIniValues(const QString &key, const TStringList &AList);

    QString Encode(const QString &str) const;
    QString Decode(const QString &str) const;

    // Variate file (AFile, or VariateFile when empty). Loading keeps the list as it is
    // when the file is missing or broken; saving with no name does nothing. Both
    // answer whether they read or wrote the file.
    bool LoadVariate(const QString &AFile = QString());
    bool SaveVariate(const QString &AFile = QString()) const;

    // Raw data resource of that name: the Qt resource ":/rcdata/<name>". False with
    // lastError() when it is missing or empty.
    bool ReadResource(const QString &sResName, QByteArray &st);
    // MD5 of the text's ANSI bytes, 32 upper-case hex digits.
    static QString GetMD5(const QString &sValue);

    // Start with the desktop session (an XDG autostart entry named RunName).
    QString ReadAutoRunValue(const QString &RunName) const;
    bool SetAutoRun(const QString &RunName, bool ISAutoRun);

    // Service lookup by program path: the service manager's units, then the registry's
    // service list; fills Name, DisplayName and Description when AList is given.
    bool GetRegByImagePath(const QString &AImagePath, TStringList *AList) const;
    quint32 GetServiceStatus(const QString &ServiceName);
    // Starts or stops the service, then polls up to OverTime times a second until it
    // reaches the wanted state. False when the service cannot be opened, refuses, or a
    // wait (OverTime > 0) ran out; with OverTime 0 an accepted request answers true.
    bool CtrlService(const QString &ServiceName, bool Status, int OverTime, bool Hint);

    // The notification-area icon (platform/win/desktop.h). The widget library installs
    // the handler (add: tip cut to 127 characters; remove: tip empty); without one, or
    // where the desktop has no tray, both answer false.
    using TTrayHandler = std::function<bool(bool add, const QString &tip)>;
    static void setTrayHandler(TTrayHandler handler);
    bool AddIconToTray(const QString &sTip);
    bool DelIconFromTray();

    // The service manager; an empty one means the user's systemd where it runs.
    static void setServiceControl(TServiceControl control);
    // Runs `systemctl` for the systemd manager; empty means the real program (tests).
    static void setServiceRunner(qel::win::TProcessRunner runner);

private:
    QString m_sIniFileName;
    QString FVariateFile;
    QString m_sBase64;
    TStringList FVariateList;
    QString m_lastError;
};

// The running program's own settings file: its full path with the extension replaced by
// ".ini" ("C:\App\QelClient.exe" gives "C:\App\QelClient.ini"; "/opt/qel/qelclient"
// gives "/opt/qel/qelclient.ini"). An empty programPath means the running program.
QString ProgramIniFileName(const QString &programPath = QString());
