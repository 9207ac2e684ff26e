#include "charts/bitmap_filters.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace
{

// The picture as 24 bits per pixel, red, green, blue bytes.
void To24(QImage &bitmap)
{
    if (bitmap.format() != QImage::Format_RGB888)
        bitmap = bitmap.convertToFormat(QImage::Format_RGB888);
}

int clipByte(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Luminance of the grey linear and non-linear filters.
int Luminance(const uchar *p)
{
    return (55 * p[0] + 151 * p[1] + 28 * p[2]) >> 8;
}

// Grey of the pseudo-colour and stretch filters, rounded halves to even.
int Grey(const uchar *p)
{
    const long double g = 0.3L * p[0] + 0.59L * p[1] + 0.11L * p[2];
    return static_cast<int>(std::nearbyint(g));
}

template <typename F> void ForEachPixel(QImage &bitmap, F f)
{
    for (int y = 0; y < bitmap.height(); ++y) {
        uchar *row = bitmap.scanLine(y);
        for (int x = 0; x < bitmap.width(); ++x)
            f(row + 3 * x);
    }
}

// Calls f(source, x, y, out) for every inner pixel with an unchanged copy of the picture;
// the outermost rows and columns, and pictures under three pixels wide or high, stay as
// they are.
template <typename F> void ForEachInnerPixel(QImage &bitmap, F f)
{
    To24(bitmap);
    const int w = bitmap.width();
    const int h = bitmap.height();
    if (w < 3 || h < 3)
        return;
    const QImage source = bitmap.copy();
    for (int y = 1; y < h - 1; ++y) {
        uchar *out = bitmap.scanLine(y);
        for (int x = 1; x < w - 1; ++x)
            f(source, x, y, out + 3 * x);
    }
}

// Each channel of every inner pixel from the 3x3 neighbourhood: f(rows above/at/below, byte
// offset of the pixel's channel) answers the value.
template <typename F> void Neighbourhood(QImage &bitmap, F f)
{
    ForEachInnerPixel(bitmap, [&f](const QImage &source, int x, int y, uchar *out) {
        const uchar *rows[3] = {source.constScanLine(y - 1), source.constScanLine(y),
                                source.constScanLine(y + 1)};
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<uchar>(f(rows, 3 * x + c));
    });
}

} // namespace

TRandomSource SeededRandomSource(std::uint32_t seed)
{
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine](int n) { return std::uniform_int_distribution<int>(0, n - 1)(*engine); };
}

void BitmapFloodFill(QImage &bitmap, QPoint point, TColor fillColor)
{
    const int w = bitmap.width();
    const int h = bitmap.height();
    if (point.x() < 0 || point.y() < 0 || point.x() >= w || point.y() >= h)
        return;
    const TColor fill = ColorToRGB(fillColor);
    const QRgb seed = bitmap.pixel(point);
    const TColor target = RGBColor(qRed(seed), qGreen(seed), qBlue(seed));
    if (target == fill)
        return;
    To24(bitmap);

    const uchar fr = static_cast<uchar>(GetRValue(fill));
    const uchar fg = static_cast<uchar>(GetGValue(fill));
    const uchar fb = static_cast<uchar>(GetBValue(fill));
    const uchar tr = static_cast<uchar>(GetRValue(target));
    const uchar tg = static_cast<uchar>(GetGValue(target));
    const uchar tb = static_cast<uchar>(GetBValue(target));
    uchar *row = nullptr;
    auto isTarget = [&](int x) {
        const uchar *p = row + 3 * x;
        return p[0] == tr && p[1] == tg && p[2] == tb;
    };
    auto paint = [&](int x) {
        uchar *p = row + 3 * x;
        p[0] = fr;
        p[1] = fg;
        p[2] = fb;
    };
    // Paints leftwards from x while the pixel has the target colour; answers the leftmost
    // painted column, or x + 1 when none was painted.
    auto paintLeft = [&](int x) {
        while (x >= 0 && isTarget(x))
            paint(x--);
        return x + 1;
    };
    // Paints rightwards from x; answers the first column not painted.
    auto paintRight = [&](int x) {
        while (x < w && isTarget(x))
            paint(x++);
        return x;
    };

    // A span of a row to look at: columns x1..x2 of row |s|, reached moving up when s < 0.
    struct Span {
        int x1, x2, s;
    };
    std::vector<Span> stack;

    const int y0 = point.y();
    row = bitmap.scanLine(y0);
    const int seedRight = paintRight(point.x()) - 1;
    const int seedLeft = std::min(paintLeft(point.x() - 1), point.x());
    if (y0 > 0)
        stack.push_back({seedLeft, seedRight, -(y0 - 1)});
    if (y0 < h - 1)
        stack.push_back({seedLeft, seedRight, y0 + 1});

    auto inside = [h](int s) { return std::abs(s) < h; };
    while (!stack.empty()) {
        const Span span = stack.back();
        stack.pop_back();
        const int x1 = span.x1;
        const int x2 = span.x2;
        const int s = span.s;
        row = bitmap.scanLine(std::abs(s));
        int left;
        int x;
        if (isTarget(x1)) {
            left = paintLeft(x1 - 1);
            x = x1;
        } else {
            // A run starting left of x1 while x1 itself differs touches the parent span only
            // at a corner: it is not 4-connected, so it is not entered from here.
            x = x1;
            while (x < w && !isTarget(x))
                ++x;
            if (x >= w)
                x = w + 1;
            left = x;
        }
        // Runs start at most at x2: a run starting at x2 + 1 would touch the span only at
        // a corner.
        while (x <= x2) {
            x = paintRight(std::min(x, w));
            const int right = x - 1;
            if (inside(s - 1)) {
                if (left <= x1 - 1)
                    stack.push_back({left, x1 - 1, 1 - s});
                if (x2 + 1 <= right)
                    stack.push_back({x2 + 1, right, 1 - s});
            }
            if (inside(s + 1))
                stack.push_back({left, right, s + 1});
            if (x == w)
                x = w + 1;
            if (x <= w - 1) {
                while (x <= x2 && !isTarget(x)) {
                    if (++x == w) {
                        x = w + 1;
                        break;
                    }
                }
            }
            left = x;
        }
    }
}

void BitmapChannel(QImage &bitmap, int kind)
{
    To24(bitmap);
    // Which of red, green, blue each kind clears.
    static const bool clear[6][3] = {{false, true, true},  {true, false, true},
                                     {true, true, false},  {true, false, false},
                                     {false, true, false}, {false, false, true}};
    if (kind < 0 || kind > 5)
        return;
    ForEachPixel(bitmap, [&](uchar *p) {
        for (int c = 0; c < 3; ++c)
            if (clear[kind][c])
                p[c] = 0;
    });
}

void BitmapHighlight(QImage &bitmap, TColor tint)
{
    To24(bitmap);
    const TColor rgb = ColorToRGB(tint);
    const int k[3] = {GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)};
    ForEachPixel(bitmap, [&](uchar *p) {
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uchar>(p[c] * k[c] / 255);
    });
}

void BitmapInvert(QImage &bitmap)
{
    To24(bitmap);
    ForEachPixel(bitmap, [](uchar *p) {
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uchar>(255 - p[c]);
    });
}

void BitmapScatter(QImage &bitmap, const TRandomSource &random)
{
    const TRandomSource draw =
        random
            ? random
            : SeededRandomSource(static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch()));
    ForEachInnerPixel(bitmap, [&draw](const QImage &source, int x, int y, uchar *out) {
        const int k = draw(9); // 0 NW, 1 N, 2 NE, 3 W, 4 itself, 5 E, 6 SW, 7 S, 8 SE
        const uchar *p = source.constScanLine(y - 1 + k / 3) + 3 * (x - 1 + k % 3);
        std::copy(p, p + 3, out);
    });
}

void BitmapGrayRelief(QImage &bitmap)
{
    To24(bitmap);
    const int bytes = 3 * bitmap.width();
    for (int y = 0; y + 1 < bitmap.height(); ++y) {
        uchar *row = bitmap.scanLine(y);
        const uchar *below = bitmap.constScanLine(y + 1);
        for (int i = 0; i < bytes; ++i)
            row[i] = static_cast<uchar>(clipByte(row[i] - below[i] + 128));
    }
}

void BitmapColorRelief(QImage &bitmap)
{
    Neighbourhood(bitmap, [](const uchar *const r[3], int i) {
        return clipByte(r[0][i - 3] + r[0][i] + r[2][i - 3] - 2 * r[2][i + 3]);
    });
}

void BitmapFilterMidValue(QImage &bitmap)
{
    Neighbourhood(bitmap, [](const uchar *const r[3], int i) {
        std::array<uchar, 9> v = {r[0][i - 3], r[0][i],     r[0][i + 3], r[1][i - 3], r[1][i],
                                  r[1][i + 3], r[2][i - 3], r[2][i],     r[2][i + 3]};
        std::nth_element(v.begin(), v.begin() + 4, v.end());
        return static_cast<int>(v[4]);
    });
}

void BitmapSmooth(QImage &bitmap)
{
    Neighbourhood(bitmap, [](const uchar *const r[3], int i) {
        const int sum = r[0][i - 3] + 2 * r[0][i] + r[0][i + 3] + 2 * r[1][i - 3] + 4 * r[1][i] +
                        2 * r[1][i + 3] + r[2][i - 3] + 2 * r[2][i] + r[2][i + 3];
        return clipByte(sum / 16);
    });
}

void BitmapSharpen(QImage &bitmap)
{
    Neighbourhood(bitmap, [](const uchar *const r[3], int i) {
        return clipByte(5 * r[1][i] - r[0][i] - r[1][i - 3] - r[1][i + 3] - r[2][i]);
    });
}

void BitmapIncPseudoColor(QImage &bitmap)
{
    // Red, green, blue of each entry; entry 16 is reached only by the brightest grey.
    static const uchar table[17][3] = {
        {0, 0, 0},     {0, 0, 85},      {0, 85, 0},  {85, 0, 0},    {63, 63, 63},    {85, 0, 85},
        {0, 0, 255},   {85, 85, 0},     {0, 255, 0}, {255, 0, 0},   {128, 128, 128}, {0, 255, 255},
        {255, 255, 0}, {255, 255, 255}, {0, 85, 85}, {255, 0, 255}, {0, 0, 0}};
    To24(bitmap);
    const int w = bitmap.width();
    const int h = bitmap.height();
    if (w == 0 || h == 0)
        return;
    std::vector<int> grey(static_cast<size_t>(w) * h);
    int gmax = Grey(bitmap.constScanLine(0));
    for (int y = 0; y < h; ++y) {
        const uchar *row = bitmap.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const int g = Grey(row + 3 * x);
            grey[static_cast<size_t>(y) * w + x] = g;
            gmax = std::max(gmax, g);
        }
    }
    if (gmax == 0)
        return; // all black: every pixel would take entry 0, black
    for (int y = 0; y < h; ++y) {
        uchar *row = bitmap.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const uchar *c = table[grey[static_cast<size_t>(y) * w + x] * 16 / gmax];
            std::copy(c, c + 3, row + 3 * x);
        }
    }
}

void BitmapGrayStretch(QImage &bitmap)
{
    To24(bitmap);
    int histogram[256] = {};
    ForEachPixel(bitmap, [&](uchar *p) { ++histogram[Grey(p) & 0xFF]; });
    int gmin = 0;
    while (gmin < 256 && histogram[gmin] == 0)
        ++gmin;
    int gmax = 255;
    while (gmax >= 0 && histogram[gmax] == 0)
        --gmax;
    if (gmin >= gmax)
        return; // empty or a single level: nothing to stretch
    const double factor = 255.0 / (gmax - gmin);
    ForEachPixel(bitmap, [&](uchar *p) {
        const auto v =
            static_cast<uchar>(clipByte(static_cast<int>(std::nearbyint((Grey(p) - gmin) * factor))));
        p[0] = p[1] = p[2] = v;
    });
}

void BitmapGrayNonlinear(QImage &bitmap)
{
    To24(bitmap);
    ForEachPixel(bitmap, [](uchar *p) {
        const int l = Luminance(p);
        int v = 0;
        if (l > 0) {
            const float l8 = std::pow(static_cast<float>(l), 8.0f);
            v = static_cast<int>(std::nearbyint(std::log10(static_cast<long double>(l8))));
            if (l < 80)
                ;
            else if (l > 80 && l < 160)
                v += 20;
            else
                v -= 10;
        }
        p[0] = p[1] = p[2] = static_cast<uchar>(clipByte(v));
    });
}

void BitmapGrayLinear(QImage &bitmap, bool changeWhite)
{
    To24(bitmap);
    ForEachPixel(bitmap, [changeWhite](uchar *p) {
        if (!changeWhite && p[0] == 255 && p[1] == 255 && p[2] == 255)
            return;
        const int l = Luminance(p);
        int v;
        if (l < 80)
            v = (l >> 1) + 20;
        else if (l > 80 && l < 160)
            v = l + 30;
        else
            v = l - 30;
        p[0] = p[1] = p[2] = static_cast<uchar>(v);
    });
}

void BitmapRotate(QImage &bitmap, double angle)
{
    To24(bitmap);
    const int w = bitmap.width();
    const int h = bitmap.height();
    const int side = std::max(w, h);
    QImage dest(side, side, QImage::Format_RGB888);
    dest.fill(Qt::black);
    const long double pi = 3.14159265358979323846264338327950288L;
    const long double theta = (360.0L - angle) * pi / 180.0L;
    const int sx = w / 2;
    const int sy = h / 2;
    const int cx = side / 2;
    const int cy = side / 2;
    const int n = side / 2;
    auto read = [&](int x, int y, const uchar *&p) {
        p = (x >= 0 && y >= 0 && x < w && y < h) ? bitmap.constScanLine(y) + 3 * x : nullptr;
    };
    static const uchar black[3] = {0, 0, 0};
    auto write = [&](int x, int y, const uchar *p) {
        if (x < 0 || y < 0 || x >= side || y >= side)
            return;
        const uchar *s = p ? p : black;
        std::copy(s, s + 3, dest.scanLine(y) + 3 * x);
    };
    // r·cos(θ + φ) = (r / ρ)·(i·cos θ − j·sin θ) and r·sin(θ + φ) = (r / ρ)·(i·sin θ +
    // j·cos θ), with ρ = √(i² + j²) and r = round(ρ): the same samples without an arc
    // tangent, a cosine and a sine per pixel. At the centre (ρ = 0) r is 0 as well.
    const long double cosT = std::cos(theta);
    const long double sinT = std::sin(theta);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const long double rho =
                std::sqrt(static_cast<long double>(qint64(i) * i + qint64(j) * j));
            const long double r = std::nearbyint(rho);
            const long double k = rho > 0 ? r / rho : 0;
            const int e = static_cast<int>(std::nearbyint(k * (i * cosT - j * sinT)));
            const int f = static_cast<int>(std::nearbyint(k * (i * sinT + j * cosT)));
            const uchar *p1, *p2, *p3, *p4;
            read(sx + e, sy + f, p1);
            read(sx - e, sy - f, p2);
            read(sx + f, sy - e, p3);
            read(sx - f, sy + e, p4);
            write(cx + i, cy + j, p1);
            write(cx - i, cy - j, p2);
            write(cx + j, cy - i, p3);
            write(cx - j, cy + i, p4);
        }
    }
    bitmap = dest;
}
