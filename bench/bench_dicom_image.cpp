// DICOM picture: our holder's rendering of a 512 x 512 16-bit CT slice against DCMTK's own
// DicomImage rendering of the same file to 8 bits, both from the file. The ratio counter is
// ours over DCMTK's time per picture; goal: within 1.5.
#include "charts/dicom_image.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <vector>

namespace
{

constexpr int kSide = 512;

// Writes the slice once, on the first call, into a temporary directory that lives as long as the
// program. Both renderers open this path on every run, so reading the file is part of each time.
const QString &sliceFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.path() + "/slice.dcm";
        std::vector<Uint16> pixels(kSide * kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const int dx = x - kSide / 2, dy = y - kSide / 2;
                // Points within radius 200 of the centre get 1000 + (7x + 3y) % 400, between 1000
                // and 1399; the rest get 24. For example, x = y = 256 gives 1000 + 2560 % 400 =
                // 1160.
                const int body = dx * dx + dy * dy < 200 * 200 ? 1000 + (x * 7 + y * 3) % 400 : 24;
                pixels[y * kSide + x] = static_cast<Uint16>(body);
            }
        DcmFileFormat file;
        DcmDataset *ds = file.getDataset();
        // Buffer that dcmGenerateUniqueIdentifier writes the new instance UID into.
        char uid[100];
        ds->putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
        ds->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid));
        ds->putAndInsertUint16(DCM_Rows, kSide);
        ds->putAndInsertUint16(DCM_Columns, kSide);
        ds->putAndInsertUint16(DCM_BitsAllocated, 16);
        ds->putAndInsertUint16(DCM_BitsStored, 16);
        ds->putAndInsertUint16(DCM_HighBit, 15);
        // The pixels are marked signed; every stored value is below 32768, so it reads the same as
        // the unsigned samples written.
        ds->putAndInsertUint16(DCM_PixelRepresentation, 1);
        ds->putAndInsertUint16(DCM_SamplesPerPixel, 1);
        ds->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
        ds->putAndInsertString(DCM_RescaleSlope, "1");
        ds->putAndInsertString(DCM_RescaleIntercept, "-1024");
        ds->putAndInsertString(DCM_WindowCenter, "40");
        ds->putAndInsertString(DCM_WindowWidth, "400");
        ds->putAndInsertUint16Array(DCM_PixelData, pixels.data(), pixels.size());
        file.saveFile(QFile::encodeName(p).constData(), EXS_LittleEndianExplicit);
        return p;
    }();
    return path;
}

bool ours()
{
    TkivDicomImage dicom;
    QImage bitmap;
    // The holder renders from the file path, just as DicomImage does, which keeps the comparison
    // even.
    const bool ok = dicom.DrawDicomImage(sliceFile(), bitmap, 1);
    benchmark::DoNotOptimize(bitmap.constBits());
    return ok;
}

bool dcmtk()
{
    DicomImage image(QFile::encodeName(sliceFile()).constData());
    // setWindow(0) applies the first VOI window stored in the file, centre 40 and width 400,
    // before the output is produced.
    if (image.getStatus() != EIS_Normal || !image.setWindow(0))
        return false;
    // Requests 8 bits per sample; a null pointer means rendering failed.
    const void *data = image.getOutputData(8);
    benchmark::DoNotOptimize(data);
    return data != nullptr;
}

// Returns the fastest of 30 runs in seconds. Taking the minimum discards runs slowed by other
// load.
template <typename F> double secondsPerRun(F run)
{
    double best = 1e9;
    for (int i = 0; i < 30; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void BM_DcmtkDicomImage(benchmark::State &state)
{
    for (auto _ : state)
        if (!dcmtk())
            state.SkipWithError("DCMTK could not render the slice");
}

void BM_DrawDicomImage(benchmark::State &state)
{
    for (auto _ : state)
        if (!ours())
            state.SkipWithError("DrawDicomImage failed");
    // The counters come from separate best-of-30 timings, not from the loop above. For example, 6
    // ms for ours against 5 ms for DCMTK gives 1.2.
    const double dcmtkSec = secondsPerRun(dcmtk);
    const double oursSec = secondsPerRun(ours);
    state.counters["dcmtk_ms"] = dcmtkSec * 1e3;
    state.counters["ours_ms"] = oursSec * 1e3;
    state.counters["ratio_vs_dcmtk"] = oursSec / dcmtkSec; // goal: <= 1.5
}

BENCHMARK(BM_DcmtkDicomImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawDicomImage)->Unit(benchmark::kMillisecond);

} // namespace

// Provides main from the benchmark library; unlike the other files, this one needs no widget
// runner.
BENCHMARK_MAIN();
