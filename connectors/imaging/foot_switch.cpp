#include "connectors/imaging/foot_switch.h"

#include "core/session/qel_ini.h"
#include "platform/vcl/timer.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSerialPort>

namespace
{
class SerialCtsSource : public TCtsSource
{
public:
    SerialCtsSource()
    {
        m_port.setReadBufferSize(256);
        QObject::connect(&m_port, &QSerialPort::readyRead, &m_port, [this] { m_port.readAll(); });
    }
    ~SerialCtsSource() override { close(); }

    bool open(const QString &device, QString &why) override
    {
        close();
        const QString path = QFileInfo(device).canonicalFilePath();
        if (path.isEmpty()) {
            why = QStringLiteral("设备不存在");
            return false;
        }
        if (!path.startsWith(QLatin1String("/dev/"))) {
            why = QStringLiteral("%1 不在/dev下").arg(path);
            return false;
        }
        // The serial port takes terminals only (it needs their line settings): /dev/null
        // or a disk fails to open here.
        m_path = path;
        m_port.setPortName(path);
        if (!m_port.open(QIODevice::ReadWrite)) {
            why = m_port.errorString();
            m_port.clearError();
            return false;
        }
        return true;
    }

    void close() override
    {
        if (m_port.isOpen())
            m_port.close();
        m_port.clearError();
    }

    bool isOpen() const override { return m_port.isOpen(); }

    TReading read() override
    {
        if (!m_port.isOpen())
            return ctsGone;
        const QSerialPort::PinoutSignals lines = m_port.pinoutSignals();
        const QSerialPort::SerialPortError error = m_port.error();
        if (error != QSerialPort::NoError) {
            m_port.clearError();
            if (error == QSerialPort::ResourceError || error == QSerialPort::DeviceNotFoundError ||
                !QFileInfo::exists(m_path))
                return ctsGone;
            return ctsNoModemLines;
        }
        return (lines & QSerialPort::ClearToSendSignal) ? ctsHigh : ctsLow;
    }

private:
    QSerialPort m_port;
    QString m_path;
};

bool plainDeviceName(const QString &name)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)*$"));
    if (!form.match(name).hasMatch())
        return false;
    for (const QString &part : name.split(QLatin1Char('/')))
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}
} // namespace

TCtsSource::~TCtsSource() = default;

std::unique_ptr<TCtsSource> MakeSerialCtsSource()
{
    return std::make_unique<SerialCtsSource>();
}

TFootSwitch::TFootSwitch(std::unique_ptr<TCtsSource> source, QObject *parent)
    : QObject(parent), m_source(source ? std::move(source) : MakeSerialCtsSource())
{
    m_timer = new TTimer(this);
    m_timer->setInterval(PollMs);
    m_timer->OnTimer = [this] { Poll(); };
}

TFootSwitch::~TFootSwitch()
{
    m_timer->stop();
    m_source->close();
}

QString TFootSwitch::DeviceOfPort(int port, const QString &settingsFile)
{
    if (port < 1)
        return QString();
    QString name = TqelINI(settingsFile)
                       .readIni(QStringLiteral("ComMap"), QString::number(port), QString())
                       .trimmed();
    if (name.isEmpty())
        return QStringLiteral("/dev/ttyS%1").arg(port - 1);
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    return plainDeviceName(name) ? QStringLiteral("/dev/") + name : QString();
}

void TFootSwitch::log(const QString &line) const
{
    if (OnLog)
        OnLog(line);
}

bool TFootSwitch::setPortOpen(bool open)
{
    if (!open) {
        m_timer->stop();
        m_source->close();
        m_open = false;
        return true;
    }
    if (m_open)
        return true;
    m_device = DeviceOfPort(m_commPort, SettingsFile);
    QString why = QStringLiteral("端口号或[ComMap]中的设备名无效");
    if (m_device.isEmpty() || !m_source->open(m_device, why)) {
        log(QStringLiteral("脚踏开关串口%1（%2）无法打开：%3").arg(m_commPort).arg(m_device, why));
        return false;
    }
    m_open = true;
    m_level = -1;
    m_noLinesLogged = false;
    m_timer->start();
    return true;
}

void TFootSwitch::Poll()
{
    if (!m_open)
        return;
    const TCtsSource::TReading reading = m_source->read();
    switch (reading) {
    case TCtsSource::ctsGone:
        log(QStringLiteral("脚踏开关串口%1（%2）已断开，串口已关闭").arg(m_commPort).arg(m_device));
        setPortOpen(false);
        return;
    case TCtsSource::ctsNoModemLines:
        if (!m_noLinesLogged) {
            m_noLinesLogged = true;
            log(QStringLiteral("脚踏开关串口%1（%2）读不到CTS信号线，脚踏开关不可用")
                    .arg(m_commPort)
                    .arg(m_device));
        }
        m_timer->stop();
        return;
    case TCtsSource::ctsLow:
    case TCtsSource::ctsHigh:
        break;
    }
    const int level = reading == TCtsSource::ctsHigh ? 1 : 0;
    const bool changed = m_level >= 0 && level != m_level;
    m_level = level;
    if (!changed)
        return;
    m_commEvent = CtsChanged;
    QPointer<TFootSwitch> alive(this);
    if (OnComm)
        OnComm(this);
    if (alive)
        m_commEvent = 0;
}
