// The smoothing filter of the picture edit window on the whole selection of a 2,000 x 1,500
// picture, with its undo snapshot, against the bare BitmapSmooth of the same bitmap plus one
// PackStream of its pixels, in the same run. Goal: ratio_vs_bare at most 1.2.
// ratio_vs_bare_smoothed packs the smoothed pixels instead (they pack faster).
// "任意角度旋转" of a long strip (8,000 x 500, 30 degrees, into a square of 8,000) against one
// invert pass over a square of that size, in the same run: the rotation is linear in the
// square's pixels. Goal: ratio_vs_invert at most 15 (about 1 s here; it took 35 s when every
// pixel had its own arc tangent, cosine and sine).
#include "bench/bench_widgets.h"
#include "charts/bitmap_filters.h"
#include "core/transport/qel_stream.h"
#include "modules/startup/documents/widgets/image_edit.h"
#include "modules/startup/documents/widgets/picture_dialogs.h"

#include <QAction>
#include <random>

namespace
{

// A photograph-like picture: soft gradients with a little grain.
QImage benchPicture()
{
    QImage picture(2000, 1500, QImage::Format_RGB888);
    std::mt19937 random(11);
    for (int y = 0; y < picture.height(); ++y) {
        uchar *line = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            const int grain = int(random() % 9);
            line[3 * x] = uchar((x / 8 + grain) & 0xFF);
            line[3 * x + 1] = uchar((y / 6 + grain) & 0xFF);
            line[3 * x + 2] = uchar(((x + y) / 14 + grain) & 0xFF);
        }
    }
    return picture;
}

void packPixels(const QImage &bitmap)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char *>(bitmap.constBits()),
                                    qsizetype(bitmap.sizeInBytes())));
    PackStream(stream);
    benchmark::DoNotOptimize(stream.Size());
}

void BM_SmoothThroughTheEditWindow(benchmark::State &state)
{
    const QImage picture = benchPicture();
    TfrmRVImageEdit dialog;
    QAction *smooth = dialog.Action(QStringLiteral("平滑"));
    if (!smooth || !dialog.simg->LoadImage(picture)) {
        state.SkipWithError("the edit window did not take the picture");
        return;
    }
    dialog.simg->SelectAll();
    double windowMs = 1e18, bareMs = 1e18, bareSmoothedMs = 1e18;
    for (auto _ : state) {
        dialog.simg->LoadImage(picture);
        dialog.simg->SelectAll();
        dialog.simg->ClearUndoList();
        windowMs = std::min(windowMs, qelbench::msOf([smooth] { smooth->trigger(); }));
        // The snapshot holds the picture before the filter; zlib's speed depends on the
        // content, so the reference packs the same pixels (and, second, the smoothed ones).
        QImage bare = picture;
        bare.detach();
        bareMs = std::min(bareMs, qelbench::msOf([&bare] {
                              packPixels(bare);
                              BitmapSmooth(bare);
                          }));
        QImage second = picture;
        second.detach();
        bareSmoothedMs = std::min(bareSmoothedMs, qelbench::msOf([&second] {
                                      BitmapSmooth(second);
                                      packPixels(second);
                                  }));
    }
    if (dialog.simg->QelUndoList().QelStreamCount() != 1)
        state.SkipWithError("no undo snapshot was taken");
    state.counters["window_ms"] = windowMs;
    state.counters["bare_ms"] = bareMs;
    state.counters["bare_smoothed_ms"] = bareSmoothedMs;
    state.counters["ratio_vs_bare"] = windowMs / bareMs; // goal: <= 1.2
    state.counters["ratio_vs_bare_smoothed"] = windowMs / bareSmoothedMs;
}

BENCHMARK(BM_SmoothThroughTheEditWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RotateALongStrip(benchmark::State &state)
{
    QImage strip(8000, 500, QImage::Format_RGB888);
    strip.fill(QColor(40, 90, 160));
    double rotateMs = 1e18, invertMs = 1e18;
    for (auto _ : state) {
        QImage turned = strip;
        rotateMs = std::min(rotateMs, qelbench::msOf([&turned] { BitmapRotate(turned, 30); }));
        if (turned.size() != QSize(8000, 8000)) {
            state.SkipWithError("the rotation gave another size");
            return;
        }
        invertMs = std::min(invertMs, qelbench::msOf([&turned] { BitmapInvert(turned); }));
    }
    state.counters["rotate_ms"] = rotateMs;
    state.counters["invert_ms"] = invertMs;
    state.counters["ratio_vs_invert"] = rotateMs / invertMs; // goal: <= 15
}

BENCHMARK(BM_RotateALongStrip)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}
