/*
 * Builds a fixed-size dialog by hand, with absolute coordinates and no layout: a bevelled panel,
 * two number tiles, four labels and a button. Two helpers make the labels and the tiles, and the
 * constructor places them from top to bottom. Every widget has a Qt parent, the panel or the
 * dialog, which deletes it, so the pointers kept in the class own nothing. The button only hides
 * the dialog, so the same object can be shown again.
 */
#include "game/about.h"

#include "game/windowstyle.h"
#include "platform/application.h"
#include "platform/image.h"
#include "platform/panel.h"
#include "platform/windowframe.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace {
// The name and credits start at textLeft; a long credit wraps before the
// panel's inner margin.
constexpr int textLeft = 112;
constexpr int panelMargin = 8;

// Where a label of the box stands and how its text lies, always from the top.
struct LabelLook
{
    // Top left corner, in the coordinates of the parent widget.
    QPoint at;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool bold = false;
};

// Sets no size, so the caller must follow with adjustSize or resize; the font is set here, before
// the text is measured.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const LabelLook &look)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(windowFont(11, look.bold));
    label->move(look.at);
    label->setAlignment(look.alignment | Qt::AlignTop);
    return label;
}

// The value picks the picture by name: 9 asks for "block9".
Image *makeTile(QWidget *parent, const char *name, int value, QRect geometry)
{
    auto *tile = new Image(parent);
    tile->setObjectName(QLatin1String(name));
    tile->setStretch(true);
    tile->setPicture(picture(QStringLiteral("block%1").arg(value)));
    tile->setGeometry(geometry);
    return tile;
}
}  // namespace

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Tietoja Vormasta"));
    setFont(windowFont(11, false));
    setBackground(this, QColor(128, 0, 0));
    setFixedSize(298, 193);
    // Only the main window's closing ends the program, even while this box is open.
    setAttribute(Qt::WA_QuitOnClose, false);

    Panel1 = new Panel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 281, 153);
    Panel1->setBevels(Panel::Bevel::Lowered, Panel::Bevel::Raised, 1);
    Panel1->setColor(QColor(0, 128, 0));

    ProgramIcon = makeTile(Panel1, "ProgramIcon", 9, {8, 8, 65, 57});

    // After adjustSize the label is as wide as its text, so the text begins at textLeft in spite
    // of the right alignment.
    ProductName = makeLabel(Panel1, "ProductName", QStringLiteral("Vormat"),
                            {.at = {textLeft, 16}, .alignment = Qt::AlignRight, .bold = true});
    ProductName->adjustSize();
    Version = makeLabel(Panel1, "Version", QStringLiteral("Koodaus, grafiikka ja äänet:"),
                        {.at = {textLeft, 40}, .alignment = Qt::AlignRight, .bold = true});
    Version->adjustSize();
    Comments = makeLabel(Panel1, "Comments", QStringLiteral("Vormat-tiimi"),
                         {.at = {textLeft, 64}, .alignment = Qt::AlignRight, .bold = true});
    Comments->setWordWrap(true);  // a long credit wraps within the panel
    // 281 - 112 - 8 leaves 161 pixels. A credit 90 pixels wide gets a label of 91, the spare pixel
    // keeping it on one line; one of 200 gets 161 and wraps. The width is fixed before adjustSize,
    // which then finds the height for it.
    const int room = Panel1->width() - textLeft - panelMargin;
    Comments->setFixedWidth(std::min(room, Comments->fontMetrics().horizontalAdvance(Comments->text()) + 1));
    Comments->adjustSize();

    OKButton = new QPushButton(QStringLiteral("SELVÄ!"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(111, 164, 75, 25);
    OKButton->setFont(windowFont(11, true));
    OKButton->setDefault(true);  // Enter presses it

    Label1 = makeLabel(Panel1, "Label1",
                       QStringLiteral("Ohje: Yritä saada tavoitepistesumma klikkailemalla numeroituja vormia. "
                                      "Jos tavoite arvo ylittyy, pisteesi vähenevät ja kenelläkään ei ole enää "
                                      "hauskaa..."),
                       {.at = {13, 96}});
    Label1->resize(257, 49);
    Label1->setWordWrap(true);

    // Made after the nine tile, so it lies on top where they overlap; its right edge at 105 stays
    // clear of textLeft.
    Image1 = makeTile(Panel1, "Image1", 5, {40, 24, 65, 57});

    connect(OKButton, &QPushButton::clicked, this, [this] { guarded([this] { OKButtonClick(); }); });

    setFixedFrame(this, Application::title());
    centreOnScreen(this);
}

// The box must outlive the click, as the main window keeps a pointer to it and shows it again from
// the menu.
void TAboutBox::OKButtonClick()
{
    hide();
}
