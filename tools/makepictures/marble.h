// Seeded noise, the marble texture built on it, and the step that turns a
// continuous shade into the few palette entries of a 16-colour picture.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRgb>

#include <array>
#include <cstdint>
#include <vector>

// Small xorshift generator: the pictures must come out byte for byte the same.
class XorShift
{
public:
    explicit XorShift(std::uint32_t seed)
        : state(seed ? seed : 0x9e3779b9u)
    {
    }
    std::uint32_t next();
    double unit() { return next() / 4294967296.0; }  // [0, 1)

private:
    std::uint32_t state;
};

// Value noise on a 256-cell lattice, smoothly interpolated; fbm() sums octaves.
class ValueNoise
{
public:
    explicit ValueNoise(std::uint32_t seed);
    double at(double x, double y) const;                // in [0, 1]
    double fbm(double x, double y, int octaves) const;  // about [0, 1]

private:
    std::array<std::uint8_t, 512> perm{};
    std::array<double, 256> values{};
};

// How one slab of marble looks. Lengths are in pixels.
struct MarbleStyle
{
    double cloudSize = 24;    // size of the large blotches
    double veinAngle = 0.6;   // direction the veins run across, radians
    double veinSpacing = 30;  // distance between neighbouring veins
    double veinWander = 5;    // how far the turbulence bends them
    double veinWidth = 6;     // higher is thinner
    double fineAngle = -0.9;  // a second, fainter family of veins
    double fineSpacing = 13;
    double fineWidth = 14;
};

// A marble field: 0 = darkest vein, 1 = brightest cloud, mostly around 0.6.
class Marble
{
public:
    Marble(std::uint32_t seed, const MarbleStyle &style);
    double at(double x, double y) const;

private:
    ValueNoise clouds, warp;
    MarbleStyle style;
    double offsetX, offsetY;
};

// A picture as continuous palette positions, row by row.
struct ShadeField
{
    int width = 0, height = 0;
    std::vector<double> level;
    double &operator()(int x, int y) { return level[std::size_t(y) * width + x]; }
};

// Floyd–Steinberg: rounds each level to an index in [lowest, highest] and
// spreads the rounding error to the neighbours, so the blend survives.
std::vector<int> diffuse(ShadeField field, int lowest, int highest);

// Black, then fifteen shades from dark through `main` (entry `mainIndex`) to white.
QList<QRgb> tintRamp(QColor main, int mainIndex);

// An 8-bit indexed image holding `indices` (row by row) with the given palette.
QImage indexedImage(int width, int height, const std::vector<int> &indices, const QList<QRgb> &palette);
