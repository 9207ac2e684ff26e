// DICOM picture from a stream of untrusted bytes: never crash, never claim more memory than
// the picture's limit, and answer True only with a picture of the size its header names.
#include "charts/dicom_image.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    TkivDicomImage dicom;
    QImage bitmap;
    if (dicom.DrawDicomImage(stream, bitmap)) {
        const TDicomData &hd = dicom.DicomData();
        if (bitmap.width() != hd.XYZdim[0] || bitmap.height() != hd.XYZdim[1])
            abort();
        // A redraw with another window must hold as well.
        QImage again;
        dicom.DisplayImage(again, false, 1, 7, 3);
    }
    return 0;
}
