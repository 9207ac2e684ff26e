#include "controls/skin/rgn_button.h"

#include "controls/skin/skin_data.h"
#include "core/transport/widgets/picture_loader.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QPainter>

QRegion RegionFromBitmap(const QImage &bitmap, TColor transparentColor)
{
    QRegion region;
    if (bitmap.isNull())
        return region;
    const QRgb clear = ToQColor(transparentColor).rgb() & 0xFFFFFF;
    const QImage image = bitmap.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    for (int x = 0; x <= w; ++x) {
        int runStart = -1;
        for (int y = 0; y <= h; ++y) {
            // Past the last row a run always ends; past the last column every pixel counts.
            bool opaque = false;
            if (y < h)
                opaque = x == w || (image.pixel(x, y) & 0xFFFFFF) != clear;
            if (opaque && runStart < 0)
                runStart = y;
            if (!opaque && runStart >= 0) {
                region += QRect(x, runStart, 1, y - runStart);
                runStart = -1;
            }
        }
    }
    return region;
}

TkivRGNButton::TkivRGNButton(QWidget *parent) : QPushButton(parent)
{
    setText(QString());
}

void TkivRGNButton::setQelSkinData(TkivSkinData *skin)
{
    m_skinData = skin;
    update();
}

bool TkivRGNButton::loadPicture(const QString &name, QImage &out) const
{
    if (name.isEmpty())
        return false;
    if (m_skinData)
        return m_skinData->LoadDefaultBmp(out, name) && !out.isNull();
    QPixmap pixmap;
    if (LoadPictureByName(pixmap, name) == 0)
        return false;
    out = pixmap.toImage();
    return !out.isNull();
}

void TkivRGNButton::setQelRgnEnableImage(const QString &name)
{
    m_enableImage = name;
    QImage picture;
    if (loadPicture(name, picture)) {
        resize(picture.size());
        setMask(RegionFromBitmap(picture, clWhite));
    }
    update();
}

void TkivRGNButton::setQelRgnDisableImage(const QString &name)
{
    m_disableImage = name;
    update();
}

void TkivRGNButton::setQelRgnFocusImage(const QString &name)
{
    m_focusImage = name;
    update();
}

QString TkivRGNButton::StateImageName() const
{
    QString name;
    if (!isEnabled())
        name = m_disableImage;
    else if (hasFocus())
        name = m_focusImage;
    return name.isEmpty() ? m_enableImage : name;
}

void TkivRGNButton::paintEvent(QPaintEvent *)
{
    QImage picture;
    if (!loadPicture(StateImageName(), picture))
        return;
    QPainter p(this);
    const int offset = isDown() ? 1 : 0;
    p.drawImage(offset, offset, picture);
}
