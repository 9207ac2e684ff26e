#pragma once
// TImageList: pictures of one fixed size, added from strips and drawn by index, as the
// original's image list. A masked strip makes every pixel of the mask colour transparent.

#include "platform/vcl/color.h"

#include <QImage>
#include <vector>

class QPainter;

class TImageList
{
public:
    explicit TImageList(int width = 16, int height = 16);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Changing a size empties the list, as the original does.
    void setWidth(int width);
    void setHeight(int height);
    void SetSize(int width, int height);

    int Count() const { return static_cast<int>(m_images.size()); }
    void Clear() { m_images.clear(); }

    // Cuts the strip into pictures of the list's width (from its top rows, columns that do
    // not fill a whole picture are dropped); pixels of maskColor become transparent unless
    // it is clNone. Answers the index of the first picture added, -1 when none was.
    int AddMasked(const QImage &strip, TColor maskColor);
    int Add(const QImage &strip) { return AddMasked(strip, clNone); }

    // The picture at index (ARGB32), a null image outside the list.
    QImage Image(int index) const;
    // Draws the picture with its top-left at (x, y); nothing for an index outside the list.
    void Draw(QPainter &painter, int x, int y, int index) const;

private:
    int m_width;
    int m_height;
    std::vector<QImage> m_images;
};

// The image with every pixel of the colour (after resolving system colours) transparent;
// clNone keeps it unchanged (converted to ARGB32).
QImage MaskedImage(const QImage &image, TColor maskColor);
