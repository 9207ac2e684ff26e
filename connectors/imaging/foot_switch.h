#pragma once
// TFootSwitch: the foot switch of the capture workstation, on the CTS line of a serial port.
// Opening a port number (CommPort, PortOpen) maps it to a device: the entry of that number in
// section [ComMap] of the settings file ("1=ttyUSB0": /dev/ttyUSB0; a path under /dev also
// goes), else ttyS(N - 1). Only terminals under /dev are opened (a disk, /dev/null or a path
// leading out of /dev is refused).
//
// While the port is open the CTS line is read every PollMs on the main thread (PollTimer, on
// the timer interface); a change raises OnComm with CommEvent() = CtsChanged (the first
// reading only sets the level). A port without modem lines (a pseudo-terminal, say) is logged
// once and no longer read; a device that disappears while open closes the port with one log
// line, and the switch does nothing until the port is opened again.
//
// The CTS line is read through a TCtsSource: the serial port by default, a fake in tests.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class TTimer;

class TCtsSource
{
public:
    enum TReading { ctsLow, ctsHigh, ctsNoModemLines, ctsGone };
    virtual ~TCtsSource();
    // device: a path; why gets the reason of a refusal.
    virtual bool open(const QString &device, QString &why) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual TReading read() = 0;
};

// The serial port (QSerialPort) as a CTS source; incoming bytes are read and dropped.
std::unique_ptr<TCtsSource> MakeSerialCtsSource();

class TFootSwitch : public QObject
{
    Q_OBJECT
public:
    static constexpr int PollMs = 20;
    static constexpr int CtsChanged = 3;

    // source: none means the serial port.
    explicit TFootSwitch(std::unique_ptr<TCtsSource> source = nullptr, QObject *parent = nullptr);
    ~TFootSwitch() override;

    // The device a port number opens; empty for numbers below 1 or a map entry that is no
    // name under /dev.
    static QString DeviceOfPort(int port, const QString &settingsFile);

    QString SettingsFile; // "QelImagingVideo.ini" of the host program
    // The time of the last accepted press, "yyyy-mm-dd hh:nn:ss" (its owner keeps it here).
    QString Hint;

    int CommPort() const { return m_commPort; }
    void setCommPort(int port) { m_commPort = port; }
    bool PortOpen() const { return m_open; }
    // Opening answers whether the port is open afterwards; closing always succeeds.
    bool setPortOpen(bool open);
    int CommEvent() const { return m_commEvent; }
    QString Device() const { return m_device; }

    std::function<void(TFootSwitch *sender)> OnComm;
    std::function<void(const QString &line)> OnLog;

    TTimer *PollTimer() const { return m_timer; }
    // One reading of the CTS line (what the timer runs).
    void Poll();

private:
    void log(const QString &line) const;

    std::unique_ptr<TCtsSource> m_source;
    TTimer *m_timer = nullptr;
    int m_commPort = 1;
    bool m_open = false;
    QString m_device;
    int m_commEvent = 0;
    int m_level = -1; // unknown until the first reading
    bool m_noLinesLogged = false;
};
