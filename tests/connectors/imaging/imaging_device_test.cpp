// The capture device object on the fake device: file names and folders, states, bursts on
// fired timers, recordings, and the capture parameter dialog.
#include "connectors/imaging/capture/audio_source.h"
#include "connectors/imaging/capture/fake_capture_device.h"
#include "connectors/imaging/imaging_tm3000.h"
#include "connectors/imaging/pacs_dm.h"
#include "connectors/imaging/tm3000_config.h"
#include "platform/vcl/timer.h"
#include "tests/connectors/imaging/imaging_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QtEndian>

namespace
{
struct DeviceObject : ::testing::Test {
    DeviceObject() : dm(qeltest::tempDir())
    {
        SetAudioSourceFactory([this] {
            auto source = std::make_unique<FakeAudioSource>();
            sound = source.get();
            return source;
        });
        auto device = std::make_unique<FakeCaptureDevice>();
        fake = device.get();
        pacs = std::make_unique<TQelImagingTM3000>(nullptr, std::move(device));
        folder = qeltest::tempDir() + "/采集/";
        pacs->setQelCapturePath(folder);
    }
    ~DeviceObject() override { SetAudioSourceFactory({}); }
    QString capture()
    {
        QString file;
        return pacs->QelCaptureImage(file) ? file : QStringLiteral("failed: ") + file;
    }
    int numberIn(const QString &file) const
    {
        return FakeCaptureDevice::PatternNumber(QImage(file));
    }

    TPacsDM dm;
    FakeCaptureDevice *fake = nullptr;
    FakeAudioSource *sound = nullptr;
    std::unique_ptr<TQelImagingTM3000> pacs;
    QString folder;
};
} // namespace

TEST_F(DeviceObject, PicturesAreNumberedInTheCaptureFolderFromTheLatestFrame)
{
    EXPECT_EQ(capture(), "failed: " + folder + "Pic00001.jpg") << "named, but not connected";
    ASSERT_TRUE(pacs->QelConnectDevice());
    EXPECT_EQ(pacs->QelVideoState(), 1);
    EXPECT_EQ(fake->openedIndex, 0);
    EXPECT_EQ(fake->format().size, QSize(640, 480));

    EXPECT_EQ(capture(), folder + "Pic00002.jpg");
    EXPECT_EQ(numberIn(folder + "Pic00002.jpg"), 1) << "the frame delivered at start";
    fake->deliverFrames(3);
    EXPECT_EQ(capture(), folder + "Pic00003.jpg");
    EXPECT_EQ(numberIn(folder + "Pic00003.jpg"), 4) << "the latest frame";

    // A caller's folder is dropped; the name is kept.
    QString own = qeltest::tempDir() + "/elsewhere/own.jpg";
    ASSERT_TRUE(pacs->QelCaptureImage(own));
    EXPECT_EQ(own, folder + "own.jpg");
    EXPECT_FALSE(QFileInfo::exists(qeltest::tempDir() + "/elsewhere"));
    QString windows = "D:\\Img\\win.jpg";
    ASSERT_TRUE(pacs->QelCaptureImage(windows));
    EXPECT_EQ(windows, folder + "win.jpg");

    // A folder used again is never overwritten: taken numbers are skipped.
    imagingtest::writePicture(folder + "Pic00004.jpg", 8, 8, Qt::red);
    imagingtest::writePicture(folder + "Pic00005_001.jpg", 8, 8, Qt::red);
    EXPECT_EQ(capture(), folder + "Pic00006.jpg");
    EXPECT_NE(numberIn(folder + "Pic00004.jpg"), 4);
}

TEST_F(DeviceObject, PicturesOnlyWhileRunning)
{
    ASSERT_TRUE(pacs->QelConnectDevice());
    const struct {
        const char *name;
        std::function<bool()> step;
        int state;
    } cases[] = {
        {"paused", [&] { return pacs->QelPauseVideo(); }, 2},
        {"stopped", [&] { return pacs->QelStopVideo(); }, 3},
        {"disconnected", [&] { pacs->QelDisconnctDevice(); return true; }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.step());
        EXPECT_EQ(pacs->QelVideoState(), c.state);
        QString file;
        EXPECT_FALSE(pacs->QelCaptureImage(file));
        EXPECT_FALSE(QFileInfo::exists(file));
        QString first;
        EXPECT_FALSE(pacs->QelCaptureImages(first, 10, [](bool) { ADD_FAILURE() << "ran"; }));
        if (c.state != 0) {
            ASSERT_TRUE(pacs->QelStartVideo());
            EXPECT_EQ(pacs->QelVideoState(), 1);
        }
    }
    EXPECT_FALSE(pacs->QelStartVideo()) << "nothing to start without a connection";
    EXPECT_FALSE(pacs->QelPauseVideo());
    EXPECT_EQ(pacs->QelVideoState(), 0);
}

TEST_F(DeviceObject, ABurstTakesOnePictureAStepOnFiredTimers)
{
    imagingtest::ManualTimers manual;
    ASSERT_TRUE(pacs->QelConnectDevice());
    QString first;
    int calls = 0;
    bool result = false;
    ASSERT_TRUE(pacs->QelCaptureImages(first, 10, [&](bool ok) {
        ++calls;
        result = ok;
    }));
    EXPECT_EQ(first, folder + "Pic00001.jpg");
    EXPECT_EQ(pacs->QelCaptureFileList(), QStringList{folder + "Pic00001_001.jpg"});
    QString second;
    EXPECT_FALSE(pacs->QelCaptureImages(second, 10, {})) << "one burst at a time";
    EXPECT_EQ(pacs->BurstTimer()->Interval(), 200);
    for (int step = 2; step <= 10; ++step) {
        EXPECT_EQ(calls, 0) << "step " << step;
        fake->deliverFrames(1);
        pacs->BurstTimer()->Fire();
    }
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(result);
    QStringList expected;
    for (int k = 1; k <= 10; ++k)
        expected << folder + QStringLiteral("Pic00001_%1.jpg").arg(k, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(pacs->QelCaptureFileList(), expected);
    EXPECT_EQ(numberIn(expected.last()), 1 + 9) << "each step took the frame of its time";
    EXPECT_FALSE(pacs->BurstTimer()->Enabled());

    // A burst cut off by a disconnect ends with the pictures it got.
    calls = 0;
    QString cut;
    ASSERT_TRUE(pacs->QelCaptureImages(cut, 3, [&](bool ok) {
        ++calls;
        result = ok;
    }));
    pacs->QelDisconnctDevice();
    pacs->BurstTimer()->Fire();
    pacs->BurstTimer()->Fire();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(result) << "at least one was written";
    EXPECT_EQ(pacs->QelCaptureFileList().size(), 1);
}

TEST_F(DeviceObject, StoppingARecordingReconnectsToStateOne)
{
    ASSERT_TRUE(pacs->QelConnectDevice());
    QString file;
    ASSERT_TRUE(pacs->QelCaptureVideoStart(file));
    EXPECT_EQ(file, folder + "vid00001.avi");
    EXPECT_EQ(pacs->QelCaptureFileList(), QStringList{file});
    fake->deliverFrames(3);
    EXPECT_EQ(pacs->Recorder().frames(), 3);
    ASSERT_TRUE(pacs->QelPauseVideo());
    const int opens = fake->opens;
    EXPECT_TRUE(pacs->QelCaptureVideoStop());
    EXPECT_EQ(pacs->QelVideoState(), 1);
    EXPECT_EQ(fake->opens, opens + 1) << "through a new connect";
    EXPECT_FALSE(pacs->Recording());
    EXPECT_GT(QFileInfo(file).size(), 224 + 3 * 8);

    // A recording that reaches the size limit ends itself with a log line; stopping it then
    // still answers a complete file.
    QString second;
    ASSERT_TRUE(pacs->QelCaptureVideoStart(second));
    EXPECT_EQ(second, folder + "vid00002.avi");
    pacs->Recorder().setMaxFileBytes(pacs->Recorder().fileBytes() + 1);
    fake->deliverFrames(1);
    EXPECT_FALSE(pacs->Recording());
    EXPECT_TRUE(pacs->QelCaptureVideoStop());

    QString none;
    pacs->QelDisconnctDevice();
    EXPECT_FALSE(pacs->QelCaptureVideoStart(none)) << "no recording without a connection";
}

// "录制音频" ticked in the capture dialog: the next recordings carry what the audio device
// captured, in order; unticked, or without a device, they are silent.
TEST_F(DeviceObject, TheAudioBoxGivesRecordingsTheirSound)
{
    ASSERT_TRUE(pacs->QelConnectDevice());
    const auto confirm = [this](bool audio) {
        TfTM3000Config dialog(pacs.get());
        dialog.show();
        if (dialog.checkAudio->isChecked() != audio)
            QTest::mouseClick(dialog.checkAudio, Qt::LeftButton);
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    };
    // The samples of the recording's sound chunks, in the file's order.
    const auto samplesOf = [](const QString &file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QList<qint16> out;
        // The chunks of the "movi" list, one after the other, up to the index.
        qsizetype at = bytes.indexOf("movi") + 4;
        while (at > 3 && at + 8 <= bytes.size() && bytes.mid(at, 4) != "idx1") {
            const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
            if (at + 8 + qint64(size) > bytes.size())
                break;
            if (bytes.mid(at, 4) == "01wb")
                for (quint32 k = 0; k + 1 < size; k += 2)
                    out << qFromLittleEndian<qint16>(bytes.constData() + at + 8 + k);
            at += 8 + qsizetype(size) + qsizetype(size & 1);
        }
        return out;
    };
    const auto record = [&](int frames) {
        QString file;
        EXPECT_TRUE(pacs->QelCaptureVideoStart(file));
        for (int i = 0; i < frames; ++i) {
            sound->capture(40);
            fake->deliverFrames(1);
        }
        sound->capture(20); // taken when the recording ends
        EXPECT_TRUE(pacs->QelCaptureVideoStop());
        return file;
    };

    confirm(true);
    EXPECT_TRUE(pacs->AudioWanted());
    const QString withSound = record(3);
    const QList<qint16> samples = samplesOf(withSound);
    ASSERT_EQ(samples.size(), 3 * 882 + 441) << "22,050 a second: 882 in 40 ms, 441 in 20";
    for (int k = 0; k < samples.size(); ++k)
        ASSERT_EQ(samples[k], FakeAudioSource::Sample(quint64(k))) << k;
    EXPECT_FALSE(sound->isOpen()) << "closed with the recording";

    confirm(false); // a new dialog shows the box ticked, as recordings are now
    EXPECT_FALSE(pacs->AudioWanted());
    EXPECT_TRUE(samplesOf(record(2)).isEmpty());

    // Without an audio device the box changes nothing.
    TQelImagingTM3000 other(nullptr, std::make_unique<FakeCaptureDevice>());
    sound->devices = 0; // the source of `other`
    TfTM3000Config dialog(&other);
    dialog.show();
    QTest::mouseClick(dialog.checkAudio, Qt::LeftButton);
    QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    EXPECT_FALSE(other.AudioWanted());
}

TEST_F(DeviceObject, ConfirmingASizeReconnectsAtIt)
{
    ASSERT_TRUE(pacs->QelConnectDevice());
    const int opens = fake->opens;
    TfTM3000Config dialog(pacs.get());
    dialog.show();
    EXPECT_EQ(dialog.comboCapSize->currentText(), "640 * 480");
    EXPECT_EQ(dialog.comboVideoComp->currentText(), "MJPEG");
    EXPECT_EQ(dialog.editFrameRate->text(), "25");
    QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(fake->opens, opens + 1) << "the previous size starts at the list's first";
    EXPECT_EQ(fake->format().size, QSize(640, 480));
    EXPECT_EQ(pacs->QelVideoState(), 1);

    TfTM3000Config again(pacs.get());
    again.show();
    again.comboCapSize->setCurrentText("320 * 240");
    again.editFrameRate->setText("15");
    QTest::mouseClick(again.btnOk, Qt::LeftButton);
    EXPECT_EQ(fake->format().size, QSize(320, 240));
    EXPECT_EQ(pacs->g_nFrameRate, 15) << "kept for the next connect";
    EXPECT_EQ(fake->format().frameRate, 25);

    TfTM3000Config third(pacs.get());
    third.show();
    EXPECT_EQ(third.comboCapSize->currentText(), "320 * 240") << "shows the size in use";
}

TEST_F(DeviceObject, SlidersMoveTheDeviceControlsAtOnce)
{
    ASSERT_TRUE(pacs->QelConnectDevice());
    TfTM3000Config dialog(pacs.get());
    dialog.show();
    QSlider *brightness = dialog.sliders[0];
    EXPECT_EQ(brightness->minimum(), 0);
    EXPECT_EQ(brightness->maximum(), 255);
    EXPECT_EQ(brightness->value(), 128);
    EXPECT_EQ(dialog.sliders[4]->minimum(), -8);
    EXPECT_EQ(dialog.sliders[4]->value(), -5);
    EXPECT_TRUE(fake->controlWrites.empty()) << "opening the dialog writes nothing";

    brightness->setFocus();
    QTest::keyClick(brightness, Qt::Key_Right);
    QTest::keyClick(dialog.sliders[2], Qt::Key_End);
    EXPECT_EQ(fake->control(pcBrightness), 129);
    EXPECT_EQ(fake->control(pcHue), 127);
    EXPECT_EQ(dialog.sliderValues[0]->text(), "129");

    QTest::mouseClick(dialog.btnDefault, Qt::LeftButton);
    EXPECT_EQ(fake->control(pcBrightness), 128);
    EXPECT_EQ(fake->control(pcHue), 0);
    QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(fake->control(pcBrightness), 128) << "cancel takes nothing back";
}

TEST_F(DeviceObject, AFrameRateThatIsNoNumberIsRefusedAndNothingApplied)
{
    ASSERT_TRUE(pacs->QelConnectDevice());
    const int opens = fake->opens;
    TfTM3000Config dialog(pacs.get());
    dialog.show();
    dialog.comboCapSize->setCurrentText("352 * 288");
    dialog.checkAudio->setChecked(true);
    for (const char *text : {"abc", "", "12.5", "0", "-3", "121"}) {
        SCOPED_TRACE(text);
        dialog.editFrameRate->setText(QString::fromLatin1(text));
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.FrameRateMarked());
        EXPECT_EQ(fake->opens, opens) << "the size was not applied";
        EXPECT_EQ(pacs->g_nFrameRate, 25);
    }
    dialog.editFrameRate->setText("30");
    QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    EXPECT_FALSE(dialog.FrameRateMarked());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(fake->format().size, QSize(352, 288));
    EXPECT_EQ(pacs->g_nFrameRate, 30);
    EXPECT_TRUE(dialog.HasAudioDevice()) << "the test's audio source has one";
}
