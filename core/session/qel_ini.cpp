#include "core/session/qel_ini.h"

#include "core/text/base64_alpha.h"
#include "core/text/md5_digest.h"
#include "core/text/text_utils.h"
#include "core/transport/qel_stream.h"
#include "platform/vcl/ini_file.h"
#include "platform/vcl/memory_stream.h"
#include "platform/win/autostart.h"
#include "platform/win/registry.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <exception>

namespace
{

const QString NotSupported = QStringLiteral("Windows services are not supported on this system");

QMutex g_hookLock;
TqelINI::TTrayHandler g_tray;
TServiceControl g_services;

TServiceControl services()
{
    QMutexLocker lock(&g_hookLock);
    return g_services;
}

QString oneLine(QString text)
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
    if (ispass && value != sDefault)
        value = Decode(value);
    return value.isEmpty() ? sDefault : value;
}

bool TqelINI::writeIni(const QString &key, const QString &name, const QString &str, bool ispass)
{
    const QString text = oneLine(ispass ? Encode(str) : str);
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
    for (int i = 0; i < lines.Count(); ++i)
        result += lines[i] + delimiter;
    return result;
}

bool TqelINI::writeIniValues(const QString &key, const TStringList &AList)
{
    TIniFile ini(m_sIniFileName);
    bool ok = true;
    for (int i = 0; i < AList.Count(); ++i) {
        const QString name = AList.Names(i);
        if (!name.isEmpty())
            ok = ini.WriteString(key, name, oneLine(AList.ValueFromIndex(i))) && ok;
    }
    if (!ok)
        m_lastError = QStringLiteral("cannot write %1").arg(m_sIniFileName);
    return ok;
}

QString TqelINI::Encode(const QString &str) const
{
    return oneLine(Base64EncodeAlpha(str, m_sBase64));
}

QString TqelINI::Decode(const QString &str) const
{
    return Base64DecodeAlpha(str, m_sBase64);
}

bool TqelINI::LoadVariate(const QString &AFile)
{
    const QString file = AFile.isEmpty() ? FVariateFile : AFile;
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
        FVariateList.Assign(list);
        return true;
    } catch (const std::exception &e) {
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
        return packed.SaveToFile(file);
    } catch (const std::exception &) {
        return false;
    }
}

bool TqelINI::ReadResource(const QString &sResName, QByteArray &st)
{
    QFile f(QStringLiteral(":/rcdata/") + sResName);
    if (!f.open(QIODevice::ReadOnly)) {
        m_lastError = QStringLiteral("resource not found: %1").arg(sResName);
        return false;
    }
    st = f.readAll();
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
    const QString root = QStringLiteral("\\SYSTEM\\CurrentControlSet\\Services\\");
    qel::win::TRegistry reg(qel::win::RegRoot::LocalMachine);
    if (!reg.OpenKeyReadOnly(root))
        return false;
    const QStringList names = reg.GetKeyNames();
    for (const QString &name : names) {
        qel::win::TRegistry svc(qel::win::RegRoot::LocalMachine);
        if (!svc.OpenKeyReadOnly(root + name))
            continue;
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
        m_lastError = NotSupported;
        return svcUnknown;
    }
    return sc.query(ServiceName);
}

bool TqelINI::CtrlService(const QString &ServiceName, bool Status, int OverTime, bool Hint)
{
    const TServiceControl sc = services();
    if (!sc.query || !sc.control) {
        m_lastError = NotSupported;
        return false;
    }
    quint32 state = sc.query(ServiceName);
    if (state == svcUnknown) {
        if (Hint)
            ShowMessageBox(QStringLiteral("操作服务失败，可能权限不足，请以管理员方式打开！"),
                           MB_ICONERROR);
        m_lastError = QStringLiteral("service %1 cannot be opened").arg(ServiceName);
        return false;
    }
    const quint32 wanted = Status ? svcRunning : svcStopped;
    const quint32 from = Status ? svcStopped : svcRunning;
    if (state == from) {
        if (!sc.control(ServiceName, Status)) {
            m_lastError = QStringLiteral("service %1 refused the request").arg(ServiceName);
            return false;
        }
        state = sc.query(ServiceName);
    }
    // A timed-out wait is a failure: the caller must not go on as if the service ran.
    for (int i = 0; i < OverTime && state != wanted; ++i) {
        if (sc.sleep)
            sc.sleep(1000);
        else
            QThread::msleep(1000);
        state = sc.query(ServiceName);
    }
    if (state != wanted) {
        m_lastError = QStringLiteral("service %1 did not reach the state in time").arg(ServiceName);
        return false;
    }
    return true;
}

void TqelINI::setTrayHandler(TTrayHandler handler)
{
    QMutexLocker lock(&g_hookLock);
    g_tray = std::move(handler);
}

void TqelINI::setServiceControl(TServiceControl control)
{
    QMutexLocker lock(&g_hookLock);
    g_services = std::move(control);
}

bool TqelINI::AddIconToTray(const QString &sTip)
{
    TTrayHandler tray;
    {
        QMutexLocker lock(&g_hookLock);
        tray = g_tray;
    }
    return tray && tray(true, sTip.left(127));
}

bool TqelINI::DelIconFromTray()
{
    TTrayHandler tray;
    {
        QMutexLocker lock(&g_hookLock);
        tray = g_tray;
    }
    return tray && tray(false, QString());
}
