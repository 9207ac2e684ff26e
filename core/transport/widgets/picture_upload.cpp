#include "core/transport/widgets/picture_upload.h"

#include "core/transport/tcp_client.h"
#include "core/transport/transport_helpers.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <QtEndian>

namespace
{

bool knownPicture(const QString &ext)
{
    return ext == QLatin1String(".bmp") || ext == QLatin1String(".jpg") ||
           ext == QLatin1String(".png") || ext == QLatin1String(".gif");
}

void putWord(QByteArray &out, quint16 v)
{
    out.append(static_cast<char>(v & 0xff));
    out.append(static_cast<char>(v >> 8));
}

// Variable-length LZW codes packed least significant bit first, in sub-blocks of 255.
class LzwWriter
{
public:
    explicit LzwWriter(QByteArray &out) : m_out(out) {}
    void code(int c, int bits)
    {
        m_acc |= static_cast<quint32>(c) << m_bits;
        m_bits += bits;
        while (m_bits >= 8) {
            byte(static_cast<char>(m_acc & 0xff));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    void finish()
    {
        if (m_bits > 0)
            byte(static_cast<char>(m_acc & 0xff));
        flushBlock();
        m_out.append('\0');
    }

private:
    void byte(char b)
    {
        m_block.append(b);
        if (m_block.size() == 255)
            flushBlock();
    }
    void flushBlock()
    {
        if (m_block.isEmpty())
            return;
        m_out.append(static_cast<char>(m_block.size()));
        m_out.append(m_block);
        m_block.clear();
    }
    QByteArray &m_out;
    QByteArray m_block;
    quint32 m_acc = 0;
    int m_bits = 0;
};

// Qt reads GIF but cannot write it: a small GIF89a writer with one 256-colour palette.
QByteArray encodeGif(const QImage &source)
{
    const QImage img = source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QByteArray out("GIF89a");
    putWord(out, static_cast<quint16>(img.width()));
    putWord(out, static_cast<quint16>(img.height()));
    out.append(static_cast<char>(0xF7)); // global table of 256 entries
    out.append('\0');
    out.append('\0');
    const QList<QRgb> table = img.colorTable();
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < table.size() ? table[i] : 0;
        out.append(static_cast<char>(qRed(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qBlue(c)));
    }
    out.append(',');
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, static_cast<quint16>(img.width()));
    putWord(out, static_cast<quint16>(img.height()));
    out.append('\0');
    out.append('\x08'); // minimum code size
    const int clear = 256, end = 257;
    QHash<quint32, int> dict; // (prefix code << 8 | byte) -> code
    int next = 258, bits = 9;
    LzwWriter w(out);
    w.code(clear, bits);
    int prefix = -1;
    for (int y = 0; y < img.height(); ++y) {
        const uchar *row = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            const int k = row[x];
            if (prefix < 0) {
                prefix = k;
                continue;
            }
            const quint32 key = (static_cast<quint32>(prefix) << 8) | static_cast<quint32>(k);
            const auto it = dict.constFind(key);
            if (it != dict.constEnd()) {
                prefix = it.value();
                continue;
            }
            w.code(prefix, bits);
            dict.insert(key, next);
            if (next >= (1 << bits))
                ++bits;
            if (next == 4095) { // table full: start afresh
                w.code(clear, bits);
                dict.clear();
                next = 258;
                bits = 9;
            } else {
                ++next;
            }
            prefix = k;
        }
    }
    if (prefix >= 0)
        w.code(prefix, bits);
    w.code(end, bits);
    w.finish();
    out.append(';');
    return out;
}

bool uploadPicture(TkivTCPClient &client, const QImage &picture, const QString &RFileName)
{
    QByteArray bytes;
    if (!SaveBitmapToStream(picture, bytes, LowerFileExt(RFileName)))
        return false;
    return client.PutStream(bytes, RFileName, true);
}

} // namespace

QString LowerFileExt(const QString &fileName)
{
    const QString name = fileName.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

bool SaveBitmapToStream(const QImage &bitmap, QByteArray &stream, const QString &ext)
{
    stream.clear();
    const QString e = ext.toLower();
    if (bitmap.isNull() || !knownPicture(e))
        return false;
    if (e == QLatin1String(".gif")) {
        stream = encodeGif(bitmap);
        return true;
    }
    QBuffer buffer(&stream);
    buffer.open(QIODevice::WriteOnly);
    const char *format = e == QLatin1String(".bmp")   ? "BMP"
                         : e == QLatin1String(".jpg") ? "JPEG"
                                                      : "PNG";
    if (!bitmap.save(&buffer, format)) {
        stream.clear();
        return false;
    }
    return true;
}

bool SaveBitmapAs(const QImage &bitmap, const QString &fileName)
{
    QByteArray bytes;
    if (!SaveBitmapToStream(bitmap, bytes, LowerFileExt(fileName)))
        return false;
    ForceFileDirectory(fileName);
    QSaveFile f(fileName);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

QImage FitIntoSquare(const QImage &picture, int size)
{
    QImage square(size, size, QImage::Format_RGB32);
    square.fill(Qt::white);
    if (picture.isNull())
        return square;
    const QImage scaled =
        picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter p(&square);
    p.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    return square;
}

bool LoadPictureScaled(const QString &fileName, QImage &bitmap, int maximum)
{
    if (!knownPicture(LowerFileExt(fileName)))
        return false;
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    QImage picture = reader.read();
    if (picture.isNull())
        return false;
    if (picture.width() <= maximum && picture.height() <= maximum)
        bitmap = picture;
    else
        bitmap = FitIntoSquare(picture, maximum);
    return !bitmap.isNull();
}

bool PutImage(TkivTCPClient &client, const QString &LFileName, const QString &RFileName)
{
    QImage picture;
    if (!QFileInfo(LFileName).isFile() || !LoadPictureScaled(LFileName, picture, 512))
        return false;
    return uploadPicture(client, picture, RFileName);
}

bool PutThumbImage(TkivTCPClient &client, const QString &LFileName, const QString &RFileName,
                   int ImageSize)
{
    if (!QFileInfo(LFileName).isFile())
        return false;
    QImageReader reader(LFileName);
    reader.setDecideFormatFromContent(true);
    const QImage picture = reader.read();
    if (picture.isNull())
        return false;
    return uploadPicture(client, ImageSize < 1 ? picture : FitIntoSquare(picture, ImageSize),
                         RFileName);
}
