// The title picture: a wall of grey marble tiles with "VORMAT" across it.
#include "marble.h"
#include "pictures.h"

#include <QString>

#include <algorithm>
#include <optional>

namespace {

constexpr int Width = 371, Height = 244;

struct Span
{
    int first, last;
};

// Dark joints between the six by four tiles of the wall.
constexpr Span RowJoints[] = {{0, 2}, {61, 62}, {121, 122}, {181, 182}, {241, 243}};
constexpr Span ColumnJoints[] = {{0, 2}, {62, 63}, {123, 124}, {184, 185}, {245, 246}, {306, 307}, {368, 370}};

// The title and its shadow fill rows 95 to 161; the credit line rows 40 to 55.
constexpr int TitleTop = 95, TitleRows = 64, TitleWidth = 336, ShadowDepth = 3;
constexpr int CreditTop = 40, CreditRows = 16, CreditWidth = 250;
const char *const Credit = "Vormat-tiimi esittää";

// Which tile of the wall a coordinate falls in along one axis, or none on a joint.
template<std::size_t N>
std::optional<int> tileAlong(const Span (&joints)[N], int at)
{
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (at > joints[i].last && at < joints[i + 1].first)
            return int(i);
    return std::nullopt;
}

// The first and last pixel of tile `i` along one axis.
template<std::size_t N>
Span tileSpan(const Span (&joints)[N], int i)
{
    return {joints[i].last + 1, joints[i + 1].first - 1};
}

QList<QRgb> greys()
{
    QList<QRgb> palette;
    for (int i = 0; i < 16; ++i) {
        const int v = (i * 230 + 7) / 15;
        palette.append(qRgb(v, v, v));
    }
    return palette;
}

}  // namespace

QImage makeTitle(const QRawFont &capitals, const QRawFont &italic)
{
    ShadeField field{Width, Height, std::vector<double>(Width * Height)};
    std::vector<bool> joint(Width * Height);

    // Each tile is its own slab: its own veins and a slightly different grey.
    XorShift rng(2024);
    std::vector<Marble> slabs;
    std::vector<double> tone;
    for (int i = 0; i < 24; ++i) {
        MarbleStyle style;
        style.cloudSize = 20;
        style.veinAngle = rng.unit() * 3.1;
        style.fineAngle = style.veinAngle - 1.2;
        style.veinSpacing = 34;
        slabs.emplace_back(7000 + i, style);
        tone.push_back(2.0 + rng.unit() * 1.2);
    }
    const ValueNoise grit(99);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const auto row = tileAlong(RowJoints, y), column = tileAlong(ColumnJoints, x);
            if (!row || !column) {
                joint[std::size_t(y) * Width + x] = true;
                field(x, y) = 1.2 + 0.6 * grit.at(x * 0.7, y * 0.7);
                continue;
            }
            const int i = *row * 6 + *column;
            double level = tone[i] + 8 * slabs[i].at(x, y);
            // Light falls from the upper left: bright top and left rims, dark lower ones.
            const Span across = tileSpan(ColumnJoints, *column), down = tileSpan(RowJoints, *row);
            if (x == across.first || y == down.first)
                level += 3;
            else if (x == across.last || y == down.last)
                level -= 2.5;
            field(x, y) = level;
        }
    }

    // The title letters carry their own, lighter marble.
    const Mask title = fitInk(textPath(capitals, "VORMAT"), QSize(TitleWidth, TitleRows),
                              {.keepAspect = false, .trimSpurs = true});
    const int titleLeft = (Width - ShadowDepth - title.width) / 2;
    const int titleTop = TitleTop + (TitleRows - title.height) / 2;
    auto inTitle = [&](int x, int y) { return title.at(x - titleLeft, y - titleTop); };
    MarbleStyle letterStyle;
    letterStyle.cloudSize = 14;
    letterStyle.veinSpacing = 22;
    letterStyle.veinAngle = 1.1;
    const Marble letterMarble(4242, letterStyle);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (inTitle(x, y))
                field(x, y) = 9 + 7 * letterMarble.at(x, y);

    std::vector<int> indices = diffuse(field, 1, 15);
    auto index = [&](int x, int y) -> int & { return indices[std::size_t(y) * Width + x]; };
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (joint[std::size_t(y) * Width + x])
                index(x, y) = std::min(index(x, y), 2);

    // Chiselled edges on the letters, then the black shadow they throw.
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            if (inTitle(x, y)) {
                if (!inTitle(x - 1, y) || !inTitle(x, y - 1) || !inTitle(x - 1, y - 1))
                    index(x, y) = 15;
                else if (!inTitle(x + 1, y) || !inTitle(x, y + 1) || !inTitle(x + 1, y + 1))
                    index(x, y) = 5;
                continue;
            }
            for (int d = 1; d <= ShadowDepth; ++d)
                if (inTitle(x - d, y - d))
                    index(x, y) = 0;
        }
    }

    const Mask credit = fitInk(textPath(italic, QString::fromUtf8(Credit)), QSize(CreditWidth, CreditRows),
                               {.keepAspect = true, .trimSpurs = false});
    const int creditLeft = (Width - credit.width) / 2;
    const int creditTop = CreditTop + (CreditRows - credit.height) / 2;
    auto inCredit = [&](int x, int y) { return credit.at(x - creditLeft, y - creditTop); };
    for (int y = CreditTop - 1; y <= CreditTop + CreditRows; ++y) {
        for (int x = 0; x < Width; ++x) {
            if (inCredit(x, y)) {
                index(x, y) = 0;
                continue;
            }
            // Where the letters cross a joint or a dark vein, a thin light rim keeps them apart.
            const bool rim = inCredit(x - 1, y) || inCredit(x + 1, y) || inCredit(x, y - 1) || inCredit(x, y + 1);
            if (rim && index(x, y) < 8)
                index(x, y) = 10;
        }
    }

    return indexedImage(Width, Height, indices, greys());
}
