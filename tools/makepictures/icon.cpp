// The application icon: a slanted torch with a yellow and red flame before a
// dark blue dotted disc. The design lives on a 32-unit grid and each pixel
// takes the colour found at its centre, so every size shows the same picture.
#include "marble.h"
#include "pictures.h"

#include <algorithm>
#include <cmath>

namespace {

// The sixteen standard colours, in their usual palette order.
enum Colour {
    Black,
    Maroon,
    Green,
    Olive,
    Navy,
    Purple,
    Teal,
    Silver,
    Grey,
    Red,
    Lime,
    Yellow,
    Blue,
    Fuchsia,
    Aqua,
    White
};
const QRgb Standard[16] = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};
// Fuchsia is unused by the design and stands for "no colour" around the disc.
constexpr Colour Clear = Fuchsia;

struct Vec
{
    double x, y;
};
Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y};
}
Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y};
}
Vec operator*(Vec a, double k)
{
    return {a.x * k, a.y * k};
}
double dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y;
}
double length(Vec a)
{
    return std::sqrt(dot(a, a));
}

constexpr Vec DiscCentre{16, 16.5};
constexpr double DiscRadius = 14.5, DotSpacing = 4, DotRadius = 0.6;
constexpr Vec HandleEnd{5.5, 30}, TorchTop{17.5, 15.5};
constexpr double HandleHalfWidth = 1.5, HeadLength = 6, Outline = 0.9;
constexpr Vec FlameBase{18.2, 11.5}, FlameTip{21.5, 0.5};
constexpr double FlameRadius = 4.6;

// Distance along the torch from the handle's end, and across it (positive to the lower right).
struct Frame
{
    double along, across;
};
Frame torchFrame(Vec p)
{
    const Vec axis = TorchTop - HandleEnd;
    const Vec unit = axis * (1 / length(axis));
    const Vec d = p - HandleEnd;
    return {dot(d, unit), d.x * -unit.y + d.y * unit.x};
}

double torchHalfWidth(double along)
{
    const double headStart = length(TorchTop - HandleEnd) - HeadLength;
    if (along < headStart)
        return HandleHalfWidth;
    return 1.9 + 1.3 * (along - headStart) / HeadLength;  // the metal cup widens upwards
}

bool inTorch(Vec p, double grow)
{
    const Frame f = torchFrame(p);
    const double top = length(TorchTop - HandleEnd);
    if (f.along < 0)
        return length(p - HandleEnd) < HandleHalfWidth + grow;
    return f.along <= top + grow && std::abs(f.across) < torchHalfWidth(std::min(f.along, top)) + grow;
}

// A flickering teardrop: round at `base`, narrowing to `tip`.
bool inFlame(Vec p, Vec base, Vec tip, double radius)
{
    const Vec axis = tip - base;
    const double reach = length(axis);
    const Vec unit = axis * (1 / reach);
    const Vec d = p - base;
    const double along = dot(d, unit);
    if (along < 0)
        return length(d) < radius;
    if (along > reach)
        return false;
    const double across = d.x * -unit.y + d.y * unit.x + 0.7 * std::sin(along * 0.9);
    return std::abs(across) < radius * std::sqrt(1 - along / reach);
}

Colour colourAt(Vec p)
{
    // Inner flames are smaller copies sitting lower inside the outer one.
    const Vec rise = FlameTip - FlameBase;
    if (inFlame(p, FlameBase + rise * 0.08, FlameBase + rise * 0.38, FlameRadius * 0.32))
        return White;
    if (inFlame(p, FlameBase + rise * 0.04, FlameBase + rise * 0.72, FlameRadius * 0.64))
        return Yellow;
    if (inFlame(p, FlameBase, FlameTip, FlameRadius))
        return Red;

    if (inTorch(p, 0)) {
        const Frame f = torchFrame(p);
        const double half = torchHalfWidth(f.along);
        const bool head = f.along > length(TorchTop - HandleEnd) - HeadLength;
        if (head) {
            const double ring = std::fmod(f.along, 2.0);
            if (ring < 0.7)
                return Grey;
            return f.across > half * 0.35 ? Grey : (f.across < -half * 0.4 ? White : Silver);
        }
        return f.across > half * 0.3 ? Maroon : Olive;
    }
    if (inTorch(p, Outline))
        return Black;

    if (length(p - DiscCentre) < DiscRadius) {
        // Staggered rows of dots, each centred on a pixel at the design size.
        const double row = std::floor(p.y / DotSpacing);
        const double shift = std::fmod(row, 2.0) * DotSpacing / 2;
        const Vec dot{std::floor((p.x - shift) / DotSpacing) * DotSpacing + shift + 1.5, row * DotSpacing + 1.5};
        return length(p - dot) < DotRadius ? Blue : Navy;
    }
    return Clear;
}

}  // namespace

QImage makeIcon(int size)
{
    QList<QRgb> palette(std::begin(Standard), std::end(Standard));
    palette[Clear] = qRgba(255, 0, 255, 0);
    std::vector<int> indices(std::size_t(size) * size);
    const double unit = 32.0 / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            indices[std::size_t(y) * size + x] = colourAt({(x + 0.5) * unit, (y + 0.5) * unit});
    return indexedImage(size, size, indices, palette);
}
