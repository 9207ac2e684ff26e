#include "platform/vcl/widgets/image_list.h"

#include <QPainter>
#include <algorithm>

TImageList::TImageList(int width, int height)
    : m_width(std::max(1, width)), m_height(std::max(1, height))
{
}

void TImageList::setWidth(int width)
{
    SetSize(width, m_height);
}

void TImageList::setHeight(int height)
{
    SetSize(m_width, height);
}

void TImageList::SetSize(int width, int height)
{
    width = std::max(1, width);
    height = std::max(1, height);
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    m_images.clear();
}

int TImageList::AddMasked(const QImage &strip, TColor maskColor)
{
    if (strip.isNull() || strip.width() < m_width)
        return -1;
    const QImage masked = MaskedImage(strip, maskColor);
    const int first = Count();
    const int n = strip.width() / m_width;
    for (int i = 0; i < n; ++i) {
        // A strip lower than the list leaves the rest of each picture transparent.
        QImage picture(m_width, m_height, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, masked, i * m_width, 0, m_width, std::min(m_height, strip.height()));
        p.end();
        m_images.push_back(std::move(picture));
    }
    return first;
}

QImage TImageList::Image(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return m_images[static_cast<size_t>(index)];
}

void TImageList::Draw(QPainter &painter, int x, int y, int index) const
{
    if (index < 0 || index >= Count())
        return;
    painter.drawImage(x, y, m_images[static_cast<size_t>(index)]);
}

QImage MaskedImage(const QImage &image, TColor maskColor)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    if (maskColor == clNone || out.isNull())
        return out;
    const TColor rgb = ColorToRGB(maskColor);
    const QRgb key = qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (qAlpha(line[x]) == 255 && (line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                line[x] = 0;
    }
    return out;
}
