#include "charts/bitmap_filters.h"

#include <QColor>
#include <QImage>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <queue>
#include <vector>

namespace
{

QImage Filled(int w, int h, QColor c)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(c);
    return image;
}

// A picture where every pixel differs from its neighbours.
QImage Noise(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           qRgb((x * 37 + y * 91) % 256, (x * 53 + y * 17) % 256,
                                (x * 11 + y * 71 + 5) % 256));
    return image;
}

QRgb Px(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

} // namespace

TEST(BitmapFilters, GrayLinearMapsLuminanceBands)
{
    // Grey inputs and their luminance: 87 -> 79, 88 -> 80, 89 -> 81, 174 -> 159, 176 -> 160,
    // 255 -> 233.
    struct Case {
        int in;
        bool changeWhite;
        int out;
    } cases[] = {{87, false, 59},   {88, false, 50},   {89, false, 111},
                 {174, false, 189}, {176, false, 130}, {255, false, 255},
                 {255, true, 203},  {88, true, 50},    {0, false, 20}};
    for (const Case &c : cases) {
        QImage image = Filled(2, 2, QColor(c.in, c.in, c.in));
        BitmapGrayLinear(image, c.changeWhite);
        EXPECT_EQ(Px(image, 1, 1), qRgb(c.out, c.out, c.out) & 0xFFFFFF)
            << "grey " << c.in << " flag " << c.changeWhite;
        EXPECT_EQ(image.format(), QImage::Format_RGB888);
    }
}

TEST(BitmapFilters, ChannelKinds)
{
    const QRgb expected[] = {qRgb(10, 0, 0),  qRgb(0, 20, 0),  qRgb(0, 0, 30),  qRgb(0, 20, 30),
                             qRgb(10, 0, 30), qRgb(10, 20, 0), qRgb(10, 20, 30)};
    for (int kind = 0; kind <= 6; ++kind) {
        QImage image(3, 1, QImage::Format_RGB32);
        image.fill(QColor(10, 20, 30));
        BitmapChannel(image, kind);
        EXPECT_EQ(image.format(), QImage::Format_RGB888) << kind;
        EXPECT_EQ(Px(image, 2, 0), expected[kind] & 0xFFFFFF) << "kind " << kind;
    }
}

TEST(BitmapFilters, PerPixelFilters)
{
    QImage tinted = Filled(1, 1, QColor(200, 100, 255));
    BitmapHighlight(tinted, RGBColor(255, 128, 0)); // red 255, green 128, blue 0
    EXPECT_EQ(Px(tinted, 0, 0), qRgb(200, 50, 0) & 0xFFFFFF);

    QImage inverted = Filled(1, 1, QColor(0, 100, 255));
    BitmapInvert(inverted);
    EXPECT_EQ(Px(inverted, 0, 0), qRgb(255, 155, 0) & 0xFFFFFF);

    // Luminance 0 gives 0 (the logarithm is undefined there); 79 -> round(8 log10 79) = 15;
    // 81 -> 15 + 20; 80 -> 15 - 10; 160 -> 18 - 10.
    const int greys[][2] = {{0, 0}, {87, 15}, {89, 35}, {88, 5}, {176, 8}};
    for (const auto &g : greys) {
        QImage image = Filled(1, 1, QColor(g[0], g[0], g[0]));
        BitmapGrayNonlinear(image);
        EXPECT_EQ(qRed(image.pixel(0, 0)), g[1]) << "grey " << g[0];
    }
}

TEST(BitmapFilters, NeighbourhoodFiltersKeepTheBorderAndSmallPictures)
{
    const std::vector<std::pair<const char *, std::function<void(QImage &)>>> filters = {
        {"scatter", [](QImage &i) { BitmapScatter(i, SeededRandomSource(7)); }},
        {"colour relief", BitmapColorRelief},
        {"median", BitmapFilterMidValue},
        {"smooth", BitmapSmooth},
        {"sharpen", BitmapSharpen}};
    for (const auto &[name, filter] : filters) {
        const QImage original = Noise(6, 5);
        QImage image = original;
        filter(image);
        bool innerChanged = false;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool border = x == 0 || y == 0 || x == 5 || y == 4;
                if (border)
                    EXPECT_EQ(Px(image, x, y), Px(original, x, y)) << name << " " << x << "," << y;
                else if (Px(image, x, y) != Px(original, x, y))
                    innerChanged = true;
            }
        EXPECT_TRUE(innerChanged) << name;

        const QImage flat = Noise(5, 2);
        QImage two = flat;
        filter(two);
        EXPECT_EQ(two, flat) << name << " on a picture two pixels high";
    }
}

TEST(BitmapFilters, NeighbourhoodValues)
{
    // 3x3 picture, red channel only; the centre is the only pixel written.
    const int red[3][3] = {{10, 20, 30}, {40, 100, 60}, {70, 80, 5}};
    QImage base(3, 3, QImage::Format_RGB888);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            base.setPixel(x, y, qRgb(red[y][x], 0, 0));
    struct Case {
        const char *name;
        std::function<void(QImage &)> filter;
        int centre;
    } cases[] = {
        {"median", BitmapFilterMidValue, 40},
        // (10 + 2 * 20 + 30 + 2 * 40 + 4 * 100 + 2 * 60 + 70 + 2 * 80 + 5) / 16 = 915 / 16
        {"smooth", BitmapSmooth, 57},
        // 5 * 100 - 20 - 40 - 60 - 80 clipped
        {"sharpen", BitmapSharpen, 255},
        // 10 + 20 + 70 - 2 * 5
        {"colour relief", BitmapColorRelief, 90},
    };
    for (const Case &c : cases) {
        QImage image = base;
        c.filter(image);
        EXPECT_EQ(qRed(image.pixel(1, 1)), c.centre) << c.name;
    }
}

TEST(BitmapFilters, GrayRelief)
{
    QImage uniform = Filled(4, 3, QColor(77, 77, 77));
    BitmapGrayRelief(uniform);
    EXPECT_EQ(Px(uniform, 2, 0), qRgb(128, 128, 128) & 0xFFFFFF);
    EXPECT_EQ(Px(uniform, 2, 1), qRgb(128, 128, 128) & 0xFFFFFF);
    EXPECT_EQ(Px(uniform, 2, 2), qRgb(77, 77, 77) & 0xFFFFFF);

    QImage steps(1, 3, QImage::Format_RGB888);
    steps.setPixel(0, 0, qRgb(250, 250, 250));
    steps.setPixel(0, 1, qRgb(5, 5, 5));
    steps.setPixel(0, 2, qRgb(250, 250, 250));
    BitmapGrayRelief(steps);
    EXPECT_EQ(qRed(steps.pixel(0, 0)), 255); // bright over dark
    EXPECT_EQ(qRed(steps.pixel(0, 1)), 0);   // dark over bright
}

TEST(BitmapFilters, PseudoColour)
{
    QImage image(3, 1, QImage::Format_RGB888);
    image.setPixel(0, 0, qRgb(17, 17, 17)); // brightest grey: entry 16, black
    image.setPixel(1, 0, qRgb(1, 1, 1));    // 16 / 17 = entry 0
    image.setPixel(2, 0, qRgb(10, 10, 10)); // 160 / 17 = entry 9, red
    BitmapIncPseudoColor(image);
    EXPECT_EQ(Px(image, 0, 0), 0u);
    EXPECT_EQ(Px(image, 1, 0), 0u);
    EXPECT_EQ(Px(image, 2, 0), qRgb(255, 0, 0) & 0xFFFFFF);

    QImage black = Filled(2, 2, Qt::black);
    BitmapIncPseudoColor(black);
    EXPECT_EQ(Px(black, 1, 1), 0u);
}

TEST(BitmapFilters, GrayStretch)
{
    QImage image(3, 1, QImage::Format_RGB888);
    image.setPixel(0, 0, qRgb(50, 50, 50));
    image.setPixel(1, 0, qRgb(100, 100, 100));
    image.setPixel(2, 0, qRgb(60, 60, 60));
    BitmapGrayStretch(image);
    EXPECT_EQ(qRed(image.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(image.pixel(1, 0)), 255);
    EXPECT_EQ(qRed(image.pixel(2, 0)), 51); // round(10 * 5.1)

    QImage level = Filled(2, 2, QColor(90, 90, 90));
    BitmapGrayStretch(level);
    EXPECT_EQ(Px(level, 0, 0), qRgb(90, 90, 90) & 0xFFFFFF);
}

TEST(BitmapFilters, ScatterRepeatsWithAFixedSeed)
{
    QImage a = Noise(20, 20);
    QImage b = a;
    BitmapScatter(a, SeededRandomSource(42));
    BitmapScatter(b, SeededRandomSource(42));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, Noise(20, 20));
    // Each pixel comes from its own neighbourhood: a draw of 4 always is the pixel itself.
    QImage same = Noise(8, 8);
    BitmapScatter(same, [](int) { return 4; });
    EXPECT_EQ(same, Noise(8, 8).convertToFormat(QImage::Format_RGB888));
    QImage left = Noise(8, 8);
    BitmapScatter(left, [](int) { return 3; }); // west neighbour
    EXPECT_EQ(Px(left, 4, 4), Px(Noise(8, 8), 3, 4));
}

namespace
{

// 4-connected region of the seed's colour, found the slow way.
std::vector<bool> Region(const QImage &image, QPoint seed)
{
    const int w = image.width(), h = image.height();
    std::vector<bool> in(static_cast<size_t>(w) * h);
    const QRgb target = image.pixel(seed);
    std::queue<QPoint> todo;
    todo.push(seed);
    in[seed.y() * w + seed.x()] = true;
    while (!todo.empty()) {
        const QPoint p = todo.front();
        todo.pop();
        const QPoint next[] = {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1),
                               p - QPoint(0, 1)};
        for (const QPoint &n : next)
            if (n.x() >= 0 && n.y() >= 0 && n.x() < w && n.y() < h && !in[n.y() * w + n.x()] &&
                image.pixel(n) == target) {
                in[n.y() * w + n.x()] = true;
                todo.push(n);
            }
    }
    return in;
}

// A maze of walls: rings, a diagonal wall with gaps only at corners, and pockets that the
// scan must reach by turning back.
QImage Maze()
{
    QImage image = Filled(40, 30, Qt::white);
    auto wall = [&](int x, int y) { image.setPixel(x, y, qRgb(0, 0, 0)); };
    for (int x = 5; x < 35; ++x) {
        wall(x, 5);
        wall(x, 24);
    }
    for (int y = 5; y < 25; ++y) {
        wall(5, y);
        wall(34, y);
    }
    for (int i = 0; i < 12; ++i) // diagonal staircase: touches only at corners
        wall(10 + i, 8 + i);
    for (int y = 8; y < 22; ++y) // a comb with teeth open to the top and bottom
        if (y != 15)
            for (int x = 24; x < 32; x += 2)
                wall(x, y);
    wall(0, 1); // corner pocket at the left edge
    wall(1, 0);
    return image;
}

} // namespace

TEST(BitmapFilters, FloodFillFillsExactlyTheRegion)
{
    const QPoint seeds[] = {{12, 15}, {20, 10}, {2, 2}, {0, 29}, {39, 29}, {0, 0}, {28, 12}};
    for (const QPoint &seed : seeds) {
        const QImage original = Maze();
        const std::vector<bool> region = Region(original, seed);
        QImage image = original;
        BitmapFloodFill(image, seed, RGBColor(0, 200, 0));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb want =
                    region[y * image.width() + x] ? qRgb(0, 200, 0) : original.pixel(x, y);
                ASSERT_EQ(image.pixel(x, y), want)
                    << "seed " << seed.x() << "," << seed.y() << " at " << x << "," << y;
            }
    }
}

TEST(BitmapFilters, FloodFillMatchesASlowFillOnRandomPictures)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        const TRandomSource random = SeededRandomSource(seed);
        QImage original(23, 17, QImage::Format_RGB888);
        for (int y = 0; y < original.height(); ++y)
            for (int x = 0; x < original.width(); ++x)
                original.setPixel(x, y, random(100) < 55 ? qRgb(255, 255, 255) : qRgb(9, 9, 9));
        const QPoint start(random(23), random(17));
        const std::vector<bool> region = Region(original, start);
        QImage image = original;
        BitmapFloodFill(image, start, clRed);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixel(x, y),
                          region[y * image.width() + x] ? qRgb(255, 0, 0) : original.pixel(x, y))
                    << "seed " << seed << " at " << x << "," << y;
    }
}

TEST(BitmapFilters, FloodFillLeavesThePictureAloneOnFillColourOrOutside)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    BitmapFloodFill(image, {1, 1}, clBlue);
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    for (const QPoint p : {QPoint(-1, 0), QPoint(0, -1), QPoint(4, 0), QPoint(0, 4)}) {
        BitmapFloodFill(image, p, clRed);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_EQ(Px(image, 0, 0), qRgb(0, 0, 255) & 0xFFFFFF);
    }
    // A system colour fills with the colour it stands for.
    BitmapFloodFill(image, {3, 3}, clBtnFace);
    EXPECT_EQ(Px(image, 0, 0), qRgb(0xF0, 0xF0, 0xF0) & 0xFFFFFF);
}

// The rotation as its steps are written: the arc tangent, radius, cosine and sine of every
// destination pixel, in extended precision.
static QImage RotatedStepByStep(const QImage &source, double angle)
{
    const QImage bitmap = source.convertToFormat(QImage::Format_RGB888);
    const int w = bitmap.width(), h = bitmap.height(), side = std::max(w, h);
    QImage dest(side, side, QImage::Format_RGB888);
    dest.fill(Qt::black);
    const long double pi = 3.14159265358979323846264338327950288L;
    const long double theta = (360.0L - angle) * pi / 180.0L;
    const auto copy = [&](int x, int y, int dx, int dy) {
        if (dx < 0 || dy < 0 || dx >= side || dy >= side)
            return;
        const bool inside = x >= 0 && y >= 0 && x < w && y < h;
        dest.setPixel(dx, dy, inside ? bitmap.pixel(x, y) : qRgb(0, 0, 0));
    };
    const int n = side / 2;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const long double phi = i == 0 ? pi / 2 : std::atan2((long double)j, (long double)i);
            const long double r = std::nearbyint(std::sqrt((long double)(i * i + j * j)));
            const int e = int(std::nearbyint(r * std::cos(theta + phi)));
            const int f = int(std::nearbyint(r * std::sin(theta + phi)));
            copy(w / 2 + e, h / 2 + f, side / 2 + i, side / 2 + j);
            copy(w / 2 - e, h / 2 - f, side / 2 - i, side / 2 - j);
            copy(w / 2 + f, h / 2 - e, side / 2 + j, side / 2 - i);
            copy(w / 2 - f, h / 2 + e, side / 2 - j, side / 2 + i);
        }
    return dest;
}

// The same samples as the steps give. (Where the exact value is a half, as on the diagonal
// at 15 degrees, the rotation rounds it to even as the steps say; the step-by-step cosine's
// own error decides those few pixels either way, so such angles are left out here.)
TEST(BitmapFilters, RotationSamplesExactlyAsItsStepsSay)
{
    const QImage source = Noise(61, 37);
    for (const double angle : {0.0, 1.0, 30.0, 45.0, 90.0, 123.4, 180.0, 270.0, 359.9, -17.0}) {
        SCOPED_TRACE(angle);
        QImage rotated = source;
        BitmapRotate(rotated, angle);
        const QImage expected = RotatedStepByStep(source, angle);
        ASSERT_EQ(rotated.size(), expected.size());
        int differing = 0;
        for (int y = 0; y < rotated.height(); ++y)
            for (int x = 0; x < rotated.width(); ++x)
                differing += Px(rotated, x, y) != Px(expected, x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST(BitmapFilters, RotateByNinetyTurnsClockwiseIntoASquare)
{
    // 200 x 100: top half red, bottom half blue, a green mark near the top-left corner.
    QImage image(200, 100, QImage::Format_RGB888);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            image.setPixel(x, y, y < 50 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x)
            image.setPixel(x, y, qRgb(0, 255, 0));
    BitmapRotate(image, 90);
    ASSERT_EQ(image.size(), QSize(200, 200));
    EXPECT_EQ(Px(image, 20, 100), 0u);  // left band
    EXPECT_EQ(Px(image, 180, 100), 0u); // right band
    EXPECT_EQ(Px(image, 0, 0), 0u);     // never reached
    // Turned clockwise: the old top is now on the right, the old left at the top.
    EXPECT_EQ(Px(image, 120, 100), qRgb(255, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(Px(image, 80, 100), qRgb(0, 0, 255) & 0xFFFFFF);
    EXPECT_EQ(Px(image, 140, 10), qRgb(0, 255, 0) & 0xFFFFFF);
}
