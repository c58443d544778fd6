// The five block tiles: tinted marble, a black numeral, a shadow to the lower right.
#include "marble.h"
#include "pictures.h"

#include <QString>

namespace {

constexpr int Size = 60;
constexpr int Shadow = 2;                 // black band along the right and bottom edges
constexpr int InkTop = 13, InkRows = 32;  // the numeral fills rows 13 to 44
constexpr int InkCentre = 27;             // a little left of the face's middle, 29
constexpr int MainIndex = 11;             // where the tint's own colour sits in the ramp

struct Tint
{
    int value;
    QColor main;
    std::uint32_t seed;
    double veinAngle;
};

constexpr Tint Tints[] = {
        {1, QColor(189, 189, 189), 101, 0.55}, {3, QColor(206, 222, 206), 303, -0.7},
        {5, QColor(214, 189, 231), 505, 0.95}, {7, QColor(255, 189, 181), 707, -0.35},
        {9, QColor(255, 231, 189), 909, 0.25},
};

}  // namespace

QImage makeTile(int value, const QRawFont &numerals)
{
    const Tint *tint = nullptr;
    for (const Tint &t : Tints)
        if (t.value == value)
            tint = &t;
    if (!tint)
        return {};

    MarbleStyle style;
    style.veinAngle = tint->veinAngle;
    style.fineAngle = tint->veinAngle - 1.4;
    const Marble marble(tint->seed, style);

    // Shades 1..15 only: black (0) is kept for the numeral and the shadow.
    ShadeField field{Size, Size, std::vector<double>(Size * Size)};
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            field(x, y) = 2.5 + 13 * marble.at(x, y);
    std::vector<int> indices = diffuse(field, 1, 15);

    const Mask ink = fitInk(textPath(numerals, QString::number(value)), QSize(40, InkRows),
                            {.keepAspect = true, .trimSpurs = true});
    const int left = InkCentre - ink.width / 2, top = InkTop + (InkRows - ink.height) / 2;
    for (int y = 0; y < ink.height; ++y)
        for (int x = 0; x < ink.width; ++x)
            if (ink.at(x, y))
                indices[std::size_t(top + y) * Size + left + x] = 0;

    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            if (x >= Size - Shadow || y >= Size - Shadow)
                indices[std::size_t(y) * Size + x] = 0;

    return indexedImage(Size, Size, indices, tintRamp(tint->main, MainIndex));
}
