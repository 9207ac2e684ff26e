// The capture workstation's frame path: 640 x 480 MJPEG frames from the fake device, checked
// and decoded, painted into the live panel and written to an AVI recording, against the least
// any viewer must do for them, QImage::fromData of the same JPEG bytes. The counter
// ratio_vs_decoding is the path's time a frame over that one; goal: at most 2.
#include "bench/bench_widgets.h"
#include "connectors/imaging/capture/fake_capture_device.h"
#include "connectors/imaging/imaging_tm3000.h"
#include "connectors/imaging/video_panel.h"

#include <QTemporaryDir>
#include <vector>

namespace
{

constexpr int kFrames = 200;

const std::vector<QByteArray> &frames()
{
    static const std::vector<QByteArray> bytes = [] {
        TFrameFormat format;
        format.size = QSize(640, 480);
        format.pixelFormat = TPixelFormat::Mjpeg;
        std::vector<QByteArray> out;
        for (quint32 n = 1; n <= 8; ++n)
            out.push_back(FakeCaptureDevice::EncodeFrame(
                FakeCaptureDevice::TestPattern(format.size, n * 977), format));
        return out;
    }();
    return bytes;
}

// Frames through the device object into the shown panel and the recording; answers the
// frames recorded, and painted gets the frames painted.
int capturePath(int *painted = nullptr)
{
    static QTemporaryDir dir;
    TQelVideoPanel panel;
    panel.resize(644, 484);
    panel.show();
    QCoreApplication::processEvents(); // exposed, so that repaint paints
    auto device = std::make_unique<FakeCaptureDevice>();
    device->frameOnStart = false;
    FakeCaptureDevice *fake = device.get();
    TQelImagingTM3000 pacs(&panel, std::move(device));
    pacs.setQelCapturePath(dir.path());
    pacs.QelConnectDevice();
    QString file = QStringLiteral("bench.avi");
    pacs.QelCaptureVideoStart(file);
    for (int i = 0; i < kFrames; ++i) {
        fake->deliverBytes(frames()[size_t(i) % frames().size()]);
        panel.repaint();
    }
    const int recorded = pacs.Recorder().frames();
    pacs.QelCaptureVideoStop();
    if (painted)
        *painted = panel.framesShown();
    return recorded;
}

void decodeOnly()
{
    for (int i = 0; i < kFrames; ++i) {
        const QImage image = QImage::fromData(frames()[size_t(i) % frames().size()], "JPEG");
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_CaptureFramePath(benchmark::State &state)
{
    int recorded = 0;
    int painted = 0;
    for (auto _ : state)
        recorded = capturePath(&painted);
    const double oursMs = qelbench::bestMs([] { capturePath(); }, 5);
    const double decodingMs = qelbench::bestMs([] { decodeOnly(); }, 5);
    state.counters["recorded"] = recorded;
    state.counters["painted"] = painted;
    state.counters["path_ms_per_frame"] = oursMs / kFrames;
    state.counters["decode_ms_per_frame"] = decodingMs / kFrames;
    state.counters["ratio_vs_decoding"] = oursMs / decodingMs; // goal: <= 2
}

BENCHMARK(BM_CaptureFramePath)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}
