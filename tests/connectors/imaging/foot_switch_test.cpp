// The foot switch: port numbers mapped to terminals (over pseudo-terminals), and CTS edges
// from a fake source under an injected clock taking pictures at most once a second.
#include "connectors/imaging/image_select.h"
#include "tests/connectors/imaging/workstation_fixture.h"

#include <QDir>
#include <pty.h>
#include <unistd.h>

using imagingtest::Workstation;

namespace
{
// A pseudo-terminal pair; slave() is the path a serial port opens.
class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        char name[256] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0)
            m_path = QString::fromLocal8Bit(name);
    }
    ~PseudoTerminal()
    {
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
    }
    QString slave() const { return m_path; }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

struct FakeCts : TCtsSource {
    struct State {
        bool open = false;
        TReading level = ctsLow;
        QString device;
    };
    explicit FakeCts(std::shared_ptr<State> s) : state(std::move(s)) {}
    bool open(const QString &device, QString &) override
    {
        state->open = true;
        state->device = device;
        return true;
    }
    void close() override { state->open = false; }
    bool isOpen() const override { return state->open; }
    TReading read() override { return state->level; }
    std::shared_ptr<State> state;
};
} // namespace

TEST(FootSwitchPorts, NumbersMapToTerminalsUnderDev)
{
    const QString ini = qeltest::tempDir() + "/QelImagingVideo.ini";
    TqelINI settings(ini);
    settings.writeIni("ComMap", "1", "ttyUSB0");
    settings.writeIni("ComMap", "2", "/dev/pts/7");
    settings.writeIni("ComMap", "3", "../etc/passwd");
    settings.writeIni("ComMap", "4", "pts/../../etc/shadow");
    settings.writeIni("ComMap", "5", "/etc/passwd");
    const struct {
        int port;
        const char *device;
    } cases[] = {
        {1, "/dev/ttyUSB0"}, {2, "/dev/pts/7"}, {3, ""},   {4, ""},
        {5, ""},             {6, "/dev/ttyS5"}, {0, ""},   {-1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFootSwitch::DeviceOfPort(c.port, ini), QString::fromLatin1(c.device))
            << "port " << c.port;
}

TEST_F(Workstation, ThePortOpensThroughTheMapAndOnTheRequestsNumber)
{
    PseudoTerminal first, second;
    ASSERT_FALSE(first.slave().isEmpty());
    settings().writeIni("ComMap", "1", first.slave());
    settings().writeIni("ComMap", "5", second.slave().mid(5)); // "pts/N"
    settings().writeIni("ComMap", "6", "null");

    auto w = open();
    EXPECT_TRUE(w->AMSComm->PortOpen()) << "[App] ComPort missing: port 1";
    EXPECT_EQ(w->AMSComm->Device(), first.slave());

    auto again = open({{"config", QJsonObject{{"脚踏开关COM", 5}}}});
    EXPECT_TRUE(again->AMSComm->PortOpen());
    EXPECT_EQ(again->AMSComm->CommPort(), 5);
    EXPECT_EQ(again->AMSComm->Device(), second.slave());

    settings().writeIni("App", "ComPort", "5");
    EXPECT_EQ(open()->AMSComm->Device(), second.slave()) << "[App] ComPort";

    for (int port : {40, 6}) {
        SCOPED_TRACE(port); // a missing device, and one that is no terminal
        EXPECT_FALSE(w->OpenFootSwitchPort(port));
        EXPECT_FALSE(w->AMSComm->PortOpen());
    }
    EXPECT_TRUE(boxes.isEmpty()) << "silent for the user";
}

TEST(FootSwitchPorts, APseudoTerminalHasNoModemLinesSoNoPressCounts)
{
    PseudoTerminal terminal;
    ASSERT_FALSE(terminal.slave().isEmpty());
    const QString ini = qeltest::tempDir() + "/QelImagingVideo.ini";
    TqelINI(ini).writeIni("ComMap", "2", terminal.slave());
    TFootSwitch sw;
    sw.SettingsFile = ini;
    QStringList lines;
    int presses = 0;
    sw.OnLog = [&](const QString &l) { lines << l; };
    sw.OnComm = [&](TFootSwitch *) { ++presses; };
    sw.setCommPort(2);
    ASSERT_TRUE(sw.setPortOpen(true)) << lines.join('\n').toStdString();
    for (int i = 0; i < 3; ++i) {
        sw.PollTimer()->Fire();
        sw.Poll();
    }
    EXPECT_EQ(presses, 0);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("CTS")) << lines[0].toStdString();
    EXPECT_FALSE(sw.PollTimer()->Enabled());
}

TEST_F(Workstation, CtsEdgesTakeAPictureAtMostOnceASecond)
{
    auto cts = std::make_shared<FakeCts::State>();
    auto w = connected();
    w->UseFootSwitch(std::make_unique<TFootSwitch>(std::make_unique<FakeCts>(cts)));
    ASSERT_TRUE(w->OpenFootSwitchPort(3));
    EXPECT_EQ(cts->device, "/dev/ttyS2");
    const struct {
        QTime at;
        TCtsSource::TReading level;
        int pictures;
    } steps[] = {
        {QTime(10, 0, 0, 0), TCtsSource::ctsLow, 0},      // the first reading: no change
        {QTime(10, 0, 0, 900), TCtsSource::ctsHigh, 1},   // pressed
        {QTime(10, 0, 0, 900), TCtsSource::ctsHigh, 1},   // held: no change
        {QTime(10, 0, 0, 950), TCtsSource::ctsLow, 1},    // 950 ms after 10:00:00
        {QTime(10, 0, 1, 200), TCtsSource::ctsHigh, 2},   // 1200 ms after 10:00:00
        {QTime(10, 0, 1, 999), TCtsSource::ctsLow, 2},    // 799 ms after 10:00:01
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.at.toString("hh:mm:ss.zzz").toStdString());
        clock.set(QDateTime(QDate(2024, 3, 5), s.at));
        cts->level = s.level;
        w->AMSComm->PollTimer()->Fire();
        EXPECT_EQ(w->sis->count(), s.pictures);
    }
    EXPECT_EQ(w->AMSComm->Hint, "2024-03-05 10:00:01");

    // Before the device is connected a press takes nothing.
    auto idle = open();
    auto idleCts = std::make_shared<FakeCts::State>();
    idle->UseFootSwitch(std::make_unique<TFootSwitch>(std::make_unique<FakeCts>(idleCts)));
    ASSERT_TRUE(idle->OpenFootSwitchPort(1));
    for (auto level : {TCtsSource::ctsLow, TCtsSource::ctsHigh}) {
        clock.advanceMs(2000);
        idleCts->level = level;
        idle->AMSComm->PollTimer()->Fire();
    }
    EXPECT_EQ(idle->sis->count(), 0);
    EXPECT_EQ(fake->opens, 0);
}

TEST(FootSwitchPorts, AVanishedDeviceClosesThePortWithOneLine)
{
    auto cts = std::make_shared<FakeCts::State>();
    TFootSwitch sw(std::make_unique<FakeCts>(cts));
    QStringList lines;
    int presses = 0;
    sw.OnLog = [&](const QString &l) { lines << l; };
    sw.OnComm = [&](TFootSwitch *) { ++presses; };
    ASSERT_TRUE(sw.setPortOpen(true));
    sw.Poll();
    cts->level = TCtsSource::ctsGone;
    sw.Poll();
    cts->level = TCtsSource::ctsHigh;
    sw.Poll();
    sw.PollTimer()->Fire();
    EXPECT_FALSE(sw.PortOpen());
    EXPECT_FALSE(cts->open);
    EXPECT_EQ(lines.size(), 1);
    EXPECT_EQ(presses, 0) << "nothing until the port is opened again";

    ASSERT_TRUE(sw.setPortOpen(true));
    sw.Poll();
    cts->level = TCtsSource::ctsLow;
    sw.Poll();
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(sw.CommEvent(), 0) << "the event code lasts for its handler only";
}
