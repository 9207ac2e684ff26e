#pragma once
// Frames as a capture device hands them over: outside bytes, checked against the format the
// device and the layer agreed on before anything is decoded.
//
// A YUYV frame must hold exactly bytesPerLine * height bytes. An MJPEG frame must be no longer
// than the format's byte bound, be a baseline or extended sequential JPEG of 8-bit samples
// with one or three components and at most four scans, and its header must claim exactly the
// agreed size; a frame without Huffman tables (as many cameras send them) gets the standard
// ones. So one frame costs at most one picture of the agreed size, and decoding stays linear
// in the frame's bytes. Sizes above MaxFrameSide on either side are never agreed.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstddef>

enum class TPixelFormat { Mjpeg, Yuyv };

struct TFrameFormat {
    QSize size;
    TPixelFormat pixelFormat = TPixelFormat::Mjpeg;
    qsizetype bytesPerLine = 0;  // YUYV: at least 2 * width
    qsizetype maxFrameBytes = 0; // MJPEG: the longest frame accepted
    int frameRate = 25;
};

constexpr int MaxFrameSide = 4096;

// Whether a format can be decoded at all (sides in 1 .. MaxFrameSide; YUYV: an even width and
// a line of at least 2 * width bytes; MJPEG: a positive bound).
bool IsUsableFormat(const TFrameFormat &format);
// The MJPEG byte bound the layer sets for a size: the bytes of the raw RGB picture and 64 KiB
// for headers.
qsizetype MjpegFrameBound(const QSize &size);

// What the marker walk of a JPEG found.
struct TJpegInfo {
    bool valid = false;       // SOI, a frame header, at least one scan, all within the bytes
    bool sequential = false;  // SOF0 or SOF1 with 8-bit samples
    int width = 0;
    int height = 0;
    int components = 0;
    int scans = 0;
    bool hasHuffmanTables = false;
    qsizetype firstScan = -1; // offset of the first SOS marker
    QString why;              // what made it invalid or not sequential
};
TJpegInfo ScanJpeg(const uchar *data, qsizetype size);

// The JPEG with the standard Huffman tables put in front of its first scan.
QByteArray WithStandardHuffmanTables(const uchar *data, qsizetype size, qsizetype firstScan);

// YUYV 4:2:2 (BT.601, studio range) as an RGB32 picture. The caller has checked that the
// bytes cover height lines of bytesPerLine and that the width is even.
QImage ConvertYuyv(const uchar *data, qsizetype bytesPerLine, const QSize &size);

struct TDecodedFrame {
    QImage image;    // null when the frame was dropped
    QByteArray jpeg; // MJPEG: the frame as a complete JPEG (tables included)
    QString why;     // why it was dropped
};
// One frame in the given format.
TDecodedFrame DecodeFrame(const uchar *data, qsizetype size, const TFrameFormat &format);
