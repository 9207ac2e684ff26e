/*
 * Implements TqelINI. Every settings call opens the file anew through TIniFile, and scrambled
 * values pass through the alphabet-based Base64 helpers. The variate list is written to and read
 * from a zipped TQelStream file. Service calls go through a TServiceControl that services() picks
 * at each call: one installed with setServiceControl wins, otherwise the user's systemd is probed
 * with the installed or default process runner. The hooks live in file-level globals guarded by
 * g_hookLock. Failures are recorded in m_lastError, which later successes do not clear.
 */
#include "core/session/qel_ini.h"

#include "core/text/base64_alpha.h"
#include "core/text/md5_digest.h"
#include "core/text/text_utils.h"
#include "core/transport/qel_stream.h"
#include "platform/vcl/ini_file.h"
#include "platform/vcl/memory_stream.h"
#include "platform/win/autostart.h"
#include "platform/win/desktop.h"
#include "platform/win/registry.h"
#include "platform/win/service_manager.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <algorithm>
#include <exception>

namespace
{

const QString IniNotSupported =
    QStringLiteral("services are not supported on this system (no service manager runs)");

// Guards g_services and g_runner. services() copies them under the lock and runs the probes after
// releasing it, so a slow systemctl call does not hold the lock.
QMutex g_hookLock;
TServiceControl g_services;
qel::win::TProcessRunner g_runner;

// The installed manager, else the user's systemd when one runs, else none.
TServiceControl services()
{
    qel::win::TProcessRunner runner;
    {
        QMutexLocker lock(&g_hookLock);
        if (g_services.query)
            return g_services;
        // An empty installed runner falls back to qel::win::RunProcess.
        runner = g_runner ? g_runner : qel::win::TProcessRunner(qel::win::RunProcess);
    }
    // With no user manager, the empty TServiceControl sends GetServiceStatus and CtrlService down
    // their not-supported path. GetRegByImagePath falls through to the registry instead.
    if (!qel::win::SystemdUserManagerRuns(runner))
        return {};
    return qel::win::SystemdUserServices(runner);
}

// Strips CR and LF so a value cannot spill onto a second line of the file. For example, "a\r\nb"
// is stored as "ab".
QString iniOneLine(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

} // namespace

TqelINI::TqelINI(const QString &sIniFileName) : m_sIniFileName(sIniFileName) {}

TqelINI::~TqelINI() = default;

QString TqelINI::readIni(const QString &key, const QString &name, const QString &sDefault,
                         bool ispass) const
{
    QString value = TIniFile(m_sIniFileName).ReadString(key, name, sDefault);
    // The default is compared before decoding, so a caller's default comes back exactly as given
    // and is never unscrambled.
    if (ispass && value != sDefault)
        value = Decode(value);
    // An empty value, stored or decoded, yields sDefault. An explicitly empty entry therefore
    // cannot be told apart from a missing one.
    return value.isEmpty() ? sDefault : value;
}

bool TqelINI::writeIni(const QString &key, const QString &name, const QString &str, bool ispass)
{
    const QString text = iniOneLine(ispass ? Encode(str) : str);
    if (TIniFile(m_sIniFileName).WriteString(key, name, text))
        return true;
    m_lastError = QStringLiteral("cannot write %1").arg(m_sIniFileName);
    return false;
}

bool TqelINI::DelIniKey(const QString &key, const QString &name)
{
    return TIniFile(m_sIniFileName).DeleteKey(key, name);
}

void TqelINI::ReadIniValues(const QString &key, TStringList &AList) const
{
    AList.Clear();
    TIniFile(m_sIniFileName).ReadSectionValues(key, AList);
}

QString TqelINI::ReadIniValues(const QString &key, const QString &delimiter) const
{
    TStringList lines;
    ReadIniValues(key, lines);
    QString result;
    // Each line is followed by the delimiter, the last one included: lines a=1 and b=2 with ";"
    // give "a=1;b=2;".
    for (int i = 0; i < lines.Count(); ++i)
        result += lines[i] + delimiter;
    return result;
}

bool TqelINI::writeIniValues(const QString &key, const TStringList &AList)
{
    // One replacement of the file: a failure leaves no half-written set behind.
    QList<QPair<QString, QString>> pairs;
    for (int i = 0; i < AList.Count(); ++i) {
        const QString name = AList.Names(i);
        // Lines whose Names(i) is empty are skipped rather than written.
        if (!name.isEmpty())
            pairs.append({name, iniOneLine(AList.ValueFromIndex(i))});
    }
    TIniFile ini(m_sIniFileName);
    const bool ok = ini.WriteStrings(key, pairs);
    if (!ok)
        m_lastError = QStringLiteral("cannot write %1").arg(m_sIniFileName);
    return ok;
}

QString TqelINI::Encode(const QString &str) const
{
    // Line breaks in the encoded text are removed so the scrambled value stays on one INI line.
    return iniOneLine(Base64EncodeAlpha(str, m_sBase64));
}

QString TqelINI::Decode(const QString &str) const
{
    return Base64DecodeAlpha(str, m_sBase64);
}

bool TqelINI::LoadVariate(const QString &AFile)
{
    const QString file = AFile.isEmpty() ? FVariateFile : AFile;
    // An empty AFile falls back to VariateFile. With neither set, or with the file absent, the
    // list is left untouched and false is returned.
    if (file.isEmpty() || !QFileInfo::exists(file))
        return false;
    try {
        TMemoryStream packed;
        if (!packed.LoadFromFile(file))
            return false;
        TMemoryStream plain;
        TQelStream qs;
        qs.UnZipStream(packed, plain);
        TStringList list;
        qs.Stream2StrList(list, plain, 0, 0);
        // The list is replaced only after both the unzip and the parse succeed. An exception
        // midway leaves FVariateList as it was.
        FVariateList.Assign(list);
        return true;
    } catch (const std::exception &e) {
        // Only std::exception is caught. Its message goes to lastError together with the file
        // name.
        m_lastError = QStringLiteral("variate file %1: %2").arg(file, QString::fromUtf8(e.what()));
        return false;
    }
}

bool TqelINI::SaveVariate(const QString &AFile) const
{
    const QString file = AFile.isEmpty() ? FVariateFile : AFile;
    if (file.isEmpty())
        return false;
    try {
        TQelStream qs;
        TMemoryStream plain;
        qs.StrList2Stream(FVariateList, plain);
        TMemoryStream packed;
        qs.ZipStream(plain, packed, 3);
        // A thrown std::exception also gives false. Unlike LoadVariate, this const method leaves
        // lastError unchanged.
        return packed.SaveToFile(file);
    } catch (const std::exception &) {
        return false;
    }
}

bool TqelINI::ReadResource(const QString &sResName, QByteArray &st)
{
    // Resources are looked up under the prefix ":/rcdata/" joined to the name exactly as given.
    QFile f(QStringLiteral(":/rcdata/") + sResName);
    if (!f.open(QIODevice::ReadOnly)) {
        m_lastError = QStringLiteral("resource not found: %1").arg(sResName);
        return false;
    }
    st = f.readAll();
    // An empty resource reads without error yet answers false, and lastError is not set.
    return !st.isEmpty();
}

QString TqelINI::GetMD5(const QString &sValue)
{
    return GetStringMD5(sValue);
}

QString TqelINI::ReadAutoRunValue(const QString &RunName) const
{
    return qel::win::readAutoRunValue(RunName);
}

bool TqelINI::SetAutoRun(const QString &RunName, bool ISAutoRun)
{
    return qel::win::setAutoRun(RunName, ISAutoRun, QString(), &m_lastError);
}

bool TqelINI::GetRegByImagePath(const QString &AImagePath, TStringList *AList) const
{
    TServiceEntry found;
    const TServiceControl sc = services();
    // The service manager is asked first; its findByImagePath hook is optional. A miss falls
    // through to the registry scan.
    if (sc.findByImagePath && sc.findByImagePath(AImagePath, found)) {
        if (AList) {
            AList->setValues(QStringLiteral("Name"), found.name);
            AList->setValues(QStringLiteral("DisplayName"), found.displayName);
            AList->setValues(QStringLiteral("Description"), found.description);
        }
        return true;
    }
    // Services registered the Windows way, in the registry's service list.
    const QString root = QStringLiteral("\\SYSTEM\\CurrentControlSet\\Services\\");
    qel::win::TRegistry reg(qel::win::RegRoot::LocalMachine);
    if (!reg.OpenKeyReadOnly(root))
        return false;
    // Each subkey is opened on its own, read-only. One that cannot be opened is skipped rather
    // than ending the scan.
    const QStringList names = reg.GetKeyNames();
    for (const QString &name : names) {
        qel::win::TRegistry svc(qel::win::RegRoot::LocalMachine);
        if (!svc.OpenKeyReadOnly(root + name))
            continue;
        // compare returns 0 on a case-insensitive match, so any non-zero result moves on to the
        // next service. The first match wins.
        if (svc.ReadString(QStringLiteral("ImagePath")).compare(AImagePath, Qt::CaseInsensitive))
            continue;
        if (AList) {
            AList->setValues(QStringLiteral("Name"), name);
            AList->setValues(QStringLiteral("DisplayName"),
                             svc.ReadString(QStringLiteral("DisplayName")));
            AList->setValues(QStringLiteral("Description"),
                             svc.ReadString(QStringLiteral("Description")));
        }
        return true;
    }
    return false;
}

quint32 TqelINI::GetServiceStatus(const QString &ServiceName)
{
    const TServiceControl sc = services();
    if (!sc.query) {
        m_lastError = IniNotSupported;
        // svcUnknown is also the answer on an unsupported system. Only lastError tells the two
        // cases apart.
        return svcUnknown;
    }
    return sc.query(ServiceName);
}

bool TqelINI::CtrlService(const QString &ServiceName, bool Status, int OverTime, bool Hint)
{
    const TServiceControl sc = services();
    if (!sc.query || !sc.control) {
        m_lastError = IniNotSupported;
        return false;
    }
    quint32 state = sc.query(ServiceName);
    // A query answering svcUnknown counts as the service being unreachable. It is shown in a
    // message box only when Hint is set.
    if (state == svcUnknown) {
        if (Hint)
            ShowMessageBox(QStringLiteral("操作服务失败，可能权限不足，请以管理员方式打开！"),
                           QStringLiteral("警告"), MB_ICONERROR);
        m_lastError = QStringLiteral("service %1 cannot be opened").arg(ServiceName);
        return false;
    }
    const quint32 wanted = Status ? svcRunning : svcStopped;
    const quint32 from = Status ? svcStopped : svcRunning;
    // A request is sent only from the opposite settled state: starting needs svcStopped, stopping
    // needs svcRunning. A service already in the wanted state, or in any other state, gets no
    // request and is only polled.
    if (state == from) {
        if (!sc.control(ServiceName, Status)) {
            m_lastError = QStringLiteral("service %1 refused the request").arg(ServiceName);
            return false;
        }
        // The state is read again only when a wait was asked for. With OverTime 0 the pre-request
        // state is not looked at further.
        if (OverTime > 0)
            state = sc.query(ServiceName);
    }
    // Polls once a second, at most OverTime times, using the manager's own sleep hook when it has
    // one. OverTime 5 waits up to about 5 s.
    for (int i = 0; i < OverTime && state != wanted; ++i) {
        if (sc.sleep)
            sc.sleep(1000);
        else
            QThread::msleep(1000);
        state = sc.query(ServiceName);
    }
    // OverTime 0 asks for no wait: an accepted request is the answer. A wait that was
    // asked for and ran out is a failure, so the caller does not go on as if it ran.
    if (OverTime > 0 && state != wanted) {
        m_lastError = QStringLiteral("service %1 did not reach the state in time").arg(ServiceName);
        return false;
    }
    return true;
}

void TqelINI::setTrayHandler(TTrayHandler handler)
{
    qel::win::setTrayHandler(std::move(handler));
}

void TqelINI::setServiceControl(TServiceControl control)
{
    QMutexLocker lock(&g_hookLock);
    g_services = std::move(control);
}

void TqelINI::setServiceRunner(qel::win::TProcessRunner runner)
{
    QMutexLocker lock(&g_hookLock);
    g_runner = std::move(runner);
}

bool TqelINI::AddIconToTray(const QString &sTip)
{
    // The tip is cut to 127 characters before the handler sees it.
    return qel::win::showTrayIcon(sTip.left(127));
}

bool TqelINI::DelIconFromTray()
{
    return qel::win::removeTrayIcon();
}

QString ProgramIniFileName(const QString &programPath)
{
    const QString path =
        programPath.isEmpty() ? QCoreApplication::applicationFilePath() : programPath;
    // The name starts after the later of the last '/' and the last '\\'. With neither, both give
    // -1 and nameStart is 0.
    const qsizetype nameStart =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
    // A dot inside a directory name also fails dot > nameStart: "/opt/q.d/app" gives
    // "/opt/q.d/app.ini".
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot that starts the name (".hidden") is no extension.
    const bool hasExtension = dot > nameStart;
    return (hasExtension ? path.left(dot) : path) + QStringLiteral(".ini");
}
