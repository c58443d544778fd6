// Seeded noise, the marble texture and the dithering to a small palette.
#include "marble.h"

#include <algorithm>
#include <cmath>
#include <numbers>

std::uint32_t XorShift::next()
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

ValueNoise::ValueNoise(std::uint32_t seed)
{
    XorShift rng(seed);
    for (int i = 0; i < 256; ++i) {
        perm[i] = std::uint8_t(i);
        values[i] = rng.unit();
    }
    // Shuffle by hand: std::shuffle's steps are not fixed across libraries.
    for (int i = 255; i > 0; --i)
        std::swap(perm[i], perm[rng.next() % std::uint32_t(i + 1)]);
    for (int i = 0; i < 256; ++i)
        perm[256 + i] = perm[i];
}

double ValueNoise::at(double x, double y) const
{
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx) & 255, iy = int(fy) & 255;
    // Smoothstep between the four lattice corners hides the grid.
    const double tx = x - fx, ty = y - fy;
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    auto corner = [&](int dx, int dy) { return values[perm[perm[ix + dx] + iy + dy]]; };
    const double top = corner(0, 0) + sx * (corner(1, 0) - corner(0, 0));
    const double bottom = corner(0, 1) + sx * (corner(1, 1) - corner(0, 1));
    return top + sy * (bottom - top);
}

double ValueNoise::fbm(double x, double y, int octaves) const
{
    double sum = 0, amplitude = 0.5, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * at(x, y);
        total += amplitude;
        amplitude *= 0.5;
        // Each octave is also turned a little so their grids do not line up.
        const double nx = 1.6 * x + 1.2 * y + 31.7, ny = -1.2 * x + 1.6 * y + 11.3;
        x = nx;
        y = ny;
    }
    return sum / total;
}

Marble::Marble(std::uint32_t seed, const MarbleStyle &style)
    : clouds(seed)
    , warp(seed * 2654435761u + 1)
    , style(style)
{
    XorShift rng(seed ^ 0x5bd1e995u);
    offsetX = rng.unit() * 200;
    offsetY = rng.unit() * 200;
}

double Marble::at(double x, double y) const
{
    x += offsetX;
    y += offsetY;
    const double cloud = clouds.fbm(x / style.cloudSize, y / style.cloudSize, 5);
    const double bend = warp.fbm(x / (style.cloudSize * 1.7), y / (style.cloudSize * 1.7), 4) - 0.5;

    // Veins are where a bent stripe pattern crosses zero: sharp dark lines.
    const double across = x * std::cos(style.veinAngle) + y * std::sin(style.veinAngle);
    const double phase = (across + style.veinWander * 8 * bend) / style.veinSpacing * std::numbers::pi;
    const double vein = std::pow(1 - std::abs(std::sin(phase)), style.veinWidth);

    const double fineAcross = x * std::cos(style.fineAngle) + y * std::sin(style.fineAngle);
    // The fine veins also follow the clouds, so they meander more than the main ones.
    const double fineBend = style.veinWander * 5 * bend + style.fineSpacing * 0.9 * (cloud - 0.5);
    const double finePhase = (fineAcross + fineBend) / style.fineSpacing * std::numbers::pi;
    const double fine = std::pow(1 - std::abs(std::sin(finePhase)), style.fineWidth);

    // The fine veins show only in patches, so they never form a regular grid.
    const double patch = std::clamp((warp.fbm(x / 45 + 50, y / 45 + 50, 2) - 0.45) * 5, 0.0, 1.0);

    const double v = 0.62 + 1.1 * (cloud - 0.5) - 0.42 * vein - 0.2 * fine * patch;
    return std::clamp(v, 0.0, 1.0);
}

std::vector<int> diffuse(ShadeField field, int lowest, int highest)
{
    std::vector<int> out(field.level.size());
    for (int y = 0; y < field.height; ++y) {
        for (int x = 0; x < field.width; ++x) {
            const double wanted = field(x, y);
            const int chosen = std::clamp(int(std::lround(wanted)), lowest, highest);
            out[std::size_t(y) * field.width + x] = chosen;
            const double error = wanted - chosen;
            if (x + 1 < field.width)
                field(x + 1, y) += error * 7 / 16;
            if (y + 1 < field.height) {
                if (x > 0)
                    field(x - 1, y + 1) += error * 3 / 16;
                field(x, y + 1) += error * 5 / 16;
                if (x + 1 < field.width)
                    field(x + 1, y + 1) += error * 1 / 16;
            }
        }
    }
    return out;
}

QList<QRgb> tintRamp(QColor main, int mainIndex)
{
    // The dark end keeps the tint's hue at 30 % of its brightness.
    const double r = main.red(), g = main.green(), b = main.blue();
    auto shade = [](double from, double to, double t) { return int(std::lround(from + t * (to - from))); };
    QList<QRgb> ramp{qRgb(0, 0, 0)};
    for (int i = 1; i <= 15; ++i) {
        if (i <= mainIndex) {
            const double t = double(i - 1) / (mainIndex - 1);
            ramp.append(qRgb(shade(0.3 * r, r, t), shade(0.3 * g, g, t), shade(0.3 * b, b, t)));
        } else {
            const double t = double(i - mainIndex) / (15 - mainIndex);
            ramp.append(qRgb(shade(r, 255, t), shade(g, 255, t), shade(b, 255, t)));
        }
    }
    return ramp;
}

QImage indexedImage(int width, int height, const std::vector<int> &indices, const QList<QRgb> &palette)
{
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(palette);
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            line[x] = uchar(indices[std::size_t(y) * width + x]);
    }
    return image;
}
