#pragma once
// The capture workstation as its tests drive it: a data module in a folder of the test's own
// (the host program's folder), fake capture devices (and sound) for every device object, the
// tick of the debounced reconnect and the clock under the test's control, and message boxes
// answered by the test. No foot-switch port opens unless a test maps one.
#include "connectors/imaging/capture/fake_capture_device.h"
#include "connectors/imaging/foot_switch.h"
#include "connectors/imaging/imaging_tm3000.h"
#include "connectors/imaging/pacs_dm.h"
#include "connectors/imaging/tm3000_browser.h"
#include "core/session/qel_ini.h"
#include "core/system/event_ex.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/message_box.h"
#include "tests/connectors/imaging/imaging_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <memory>

namespace imagingtest
{

struct Workstation : ::testing::Test {
    Workstation()
        : appDir(qeltest::tempDir() + "/"), dm(appDir),
          clock(QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)))
    {
        // Port 1 (the default) names a device that is not there.
        settings().writeIni("ComMap", "1", "qel-no-such-device");
        SetCaptureDeviceFactory([this] {
            auto device = std::make_unique<FakeCaptureDevice>();
            fake = device.get();
            return device;
        });
        SetAudioSourceFactory([] { return std::make_unique<FakeAudioSource>(); });
        SetTickSource([this] { return tick; });
        SetMessageBoxAnswer([this](const QString &caption, const QString &text, int) {
            boxes << caption + "|" + text;
            return answer;
        });
    }
    ~Workstation() override
    {
        SetCaptureDeviceFactory({});
        SetAudioSourceFactory({});
        SetTickSource({});
        SetMessageBoxAnswer({});
    }

    TqelINI settings() const { return TqelINI(appDir + "QelImagingVideo.ini"); }

    // A window that has taken the request and shows.
    std::unique_ptr<TfTM3000Browser> open(const QJsonObject &request = {})
    {
        auto w = std::make_unique<TfTM3000Browser>();
        QJsonObject r = request;
        r.insert("PacsName", "天敏3000");
        EXPECT_TRUE(w->InitPacs(r));
        w->show();
        return w;
    }
    // The debounced reconnect once its quiet period has passed.
    void settle(TfTM3000Browser &w)
    {
        tick += TfTM3000Browser::ReconnectWaitMs;
        w.FAgainEventEx->Tick();
    }
    std::unique_ptr<TfTM3000Browser> connected(const QJsonObject &request = {})
    {
        auto w = open(request);
        settle(*w);
        EXPECT_EQ(w->APacs->QelVideoState(), 1);
        return w;
    }

    QString appDir;
    TPacsDM dm;
    FixedClock clock;
    FakeCaptureDevice *fake = nullptr; // of the device object made last
    qint64 tick = 1000;
    QStringList boxes;
    int answer = IDOK;
};

} // namespace imagingtest
