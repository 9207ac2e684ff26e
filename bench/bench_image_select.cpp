// The thumbnail list on a folder of 1,000 pictures: from LoadImagePath to the first painted
// screen, against the least any list must do for it, listing the folder with QDir and reading
// the pictures of one screen at thumbnail size with QImageReader. The counter ratio_vs_reading
// is the list's time over that one; goal: at most 1.5 (thumbnails are built only for shown
// items).
#include "bench/bench_widgets.h"
#include "connectors/imaging/image_select.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>

namespace
{

constexpr int kPictures = 1000;

const QString &pictureFolder()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        // Photograph-like 640 x 480 JPEG pictures, each a little different.
        QImage image(640, 480, QImage::Format_RGB32);
        for (int i = 0; i < kPictures; ++i) {
            QPainter p(&image);
            p.fillRect(image.rect(), QColor::fromHsv(i * 7 % 360, 120, 200));
            p.setPen(QPen(Qt::darkBlue, 9));
            for (int k = 0; k < 12; ++k)
                p.drawEllipse(QPoint(40 + k * 50, 60 + (i * 13 + k * 37) % 360), 30 + k, 20);
            p.end();
            image.save(dir.path() + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')),
                       "JPG", 85);
        }
        return dir.path();
    }();
    return path;
}

// The list as a picture source shows it, loaded and painted once; answers the thumbnails it
// built.
int listToFirstScreen()
{
    TkivImageSelect list;
    list.setQelShowCheckBox(true);
    list.resize(840, 520);
    list.show();
    list.LoadImagePath(pictureFolder(), false);
    const QPixmap screen = list.grab();
    benchmark::DoNotOptimize(screen.cacheKey());
    return list.ThumbnailsBuilt();
}

void listAndRead(int shown)
{
    const QStringList names =
        QDir(pictureFolder()).entryList({QStringLiteral("*.jpg")}, QDir::Files);
    for (int i = 0; i < std::min<int>(shown, int(names.size())); ++i) {
        QImageReader reader(pictureFolder() + QLatin1Char('/') + names[i]);
        reader.setScaledSize(reader.size().scaled(128, 128, Qt::KeepAspectRatio));
        const QImage thumb = reader.read();
        benchmark::DoNotOptimize(thumb.constBits());
    }
}

void BM_ImageSelectFirstScreen(benchmark::State &state)
{
    int shown = 0;
    for (auto _ : state)
        shown = listToFirstScreen();
    const double oursMs = qelbench::bestMs([] { listToFirstScreen(); }, 15);
    const double readingMs = qelbench::bestMs([shown] { listAndRead(shown); }, 15);
    state.counters["thumbnails"] = shown;
    state.counters["list_ms"] = oursMs;
    state.counters["reading_ms"] = readingMs;
    state.counters["ratio_vs_reading"] = oursMs / readingMs; // goal: <= 1.5
}

BENCHMARK(BM_ImageSelectFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}
