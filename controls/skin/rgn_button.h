#pragma once
// TkivRGNButton: a push button shaped like its picture. The button's mask is cut from the
// normal picture (white pixels are not part of it) and the button draws the picture of its
// state instead of a frame and caption: the enable picture, the focus picture while focused,
// the disable picture while disabled (each falling back to the enable picture when empty),
// one pixel down and right while pressed. The skin pack is not owned.

#include "platform/vcl/color.h"

#include <QImage>
#include <QPushButton>
#include <QRegion>

class TkivSkinData;

// The region of every pixel that is not the transparent colour, as one-pixel-wide vertical
// runs per column. A column just right of the picture counts as opaque (it lies outside any
// widget the picture sizes, so it changes nothing).
QRegion RegionFromBitmap(const QImage &bitmap, TColor transparentColor = clWhite);

class TkivRGNButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TkivRGNButton(QWidget *parent = nullptr);

    TkivSkinData *QelSkinData() const { return m_skinData; }
    void setQelSkinData(TkivSkinData *skin);
    QString QelRgnEnableImage() const { return m_enableImage; }
    // Loads the picture, takes its size and reshapes the button.
    void setQelRgnEnableImage(const QString &name);
    QString QelRgnDisableImage() const { return m_disableImage; }
    void setQelRgnDisableImage(const QString &name);
    QString QelRgnFocusImage() const { return m_focusImage; }
    void setQelRgnFocusImage(const QString &name);

    // The picture name the button draws in its present state.
    QString StateImageName() const;
    // The integer tag the page control keeps its tab index in.
    int Tag = 0;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool loadPicture(const QString &name, QImage &out) const;

    TkivSkinData *m_skinData = nullptr;
    QString m_enableImage;
    QString m_disableImage;
    QString m_focusImage;
};
