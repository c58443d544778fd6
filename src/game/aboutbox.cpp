// The about box's definition: its texts and tiles, each with its place, look and name.
#include "game/aboutbox.h"

#include "game/windowstyle.h"
#include "platform/application.h"
#include "platform/image.h"
#include "platform/panel.h"
#include "platform/screenreader.h"
#include "platform/windowframe.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace {
// The name and credits start at textLeft; a long credit wraps before the
// panel's inner margin.
constexpr int textLeft = 112;
constexpr int panelMargin = 8;

// Where a text of the box stands and how it lies, always from the top.
struct TextLook
{
    // Relative to the parent's top left corner, not to the dialog's.
    QPoint at;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool bold = false;
};

// The label comes back without a size of its own; callers either fit it to its text or resize it.
// The object name must be Latin-1.
QLabel *makeText(QWidget *parent, const char *name, const QString &text, const TextLook &look)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(windowFont(11, look.bold));
    label->move(look.at);
    label->setAlignment(look.alignment | Qt::AlignTop);
    return label;
}

// The box is laid out in Liberation Sans's narrow letters. In a wider font, as where
// that one is missing, a text that would reach past its room is set a pixel smaller at
// a time until it fits.
void fitWithin(QLabel *label, QSize room)
{
    const auto fits = [&] {
        const QSize needed
                = label->wordWrap() ? QSize(room.width(), label->heightForWidth(room.width())) : label->sizeHint();
        return needed.width() <= room.width() && needed.height() <= room.height();
    };
    QFont font = label->font();
    while (!fits() && font.pixelSize() > 8) {
        font.setPixelSize(font.pixelSize() - 1);
        label->setFont(font);
    }
}

// What a screen reader speaks of the box, in the player's language, without the
// colon and hyphen it would read out by name.
void nameForScreenReaders(AboutBox *box)
{
    box->setAccessibleName(AboutBox::tr("Tietoja Vormasta"));
    box->nameLabel()->setAccessibleName(AboutBox::tr("Vormat"));
    box->creditsHeading()->setAccessibleName(AboutBox::tr("Koodaus, grafiikka ja äänet"));
    box->creditsLabel()->setAccessibleName(AboutBox::tr("Vormat tiimi"));
    box->rulesLabel()->setAccessibleName(
            AboutBox::tr("Ohje. Yritä saada tavoitepistesumma klikkailemalla numeroituja vormia. Jos tavoite arvo "
                         "ylittyy, pisteesi vähenevät ja kenelläkään ei ole enää hauskaa..."));
    box->okButton()->setAccessibleName(AboutBox::tr("SELVÄ!"));
    renewAccessibleWhenShown(box);
}

// The number ends up in the picture's name, so 5 asks for "block5".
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

AboutBox::AboutBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(QStringLiteral("Tietoja Vormasta"));
    setFont(windowFont(11, false));
    setBackground(this, QColor(128, 0, 0));
    setFixedSize(298, 193);
    // Only the main window's closing ends the program, even while this box is open.
    setAttribute(Qt::WA_QuitOnClose, false);

    m_panel = new Panel(this);
    m_panel->setObjectName(QStringLiteral("panel"));
    m_panel->setGeometry(8, 8, 281, 153);
    m_panel->setBevels(Panel::Bevel::Lowered, Panel::Bevel::Raised, 1);
    m_panel->setColor(QColor(0, 128, 0));

    m_nineTile = makeTile(m_panel, "nineTile", 9, {8, 8, 65, 57});

    m_nameLabel = makeText(m_panel, "nameLabel", QStringLiteral("Vormat"),
                           {.at = {textLeft, 16}, .alignment = Qt::AlignRight, .bold = true});
    m_nameLabel->adjustSize();
    m_creditsHeading = makeText(m_panel, "creditsHeading", QStringLiteral("Koodaus, grafiikka ja äänet:"),
                                {.at = {textLeft, 40}, .alignment = Qt::AlignRight, .bold = true});
    // Within the panel's bevels, above the credits.
    fitWithin(m_creditsHeading, {m_panel->width() - 2 - textLeft, 24});
    m_creditsHeading->adjustSize();
    m_creditsLabel = makeText(m_panel, "creditsLabel", QStringLiteral("Vormat-tiimi"),
                              {.at = {textLeft, 64}, .alignment = Qt::AlignRight, .bold = true});
    m_creditsLabel->setWordWrap(true);  // a long credit wraps within the panel
    const int room = m_panel->width() - textLeft - panelMargin;
    m_creditsLabel->setFixedWidth(
            std::min(room, m_creditsLabel->fontMetrics().horizontalAdvance(m_creditsLabel->text()) + 1));
    m_creditsLabel->adjustSize();

    m_okButton = new QPushButton(QStringLiteral("SELVÄ!"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setGeometry(111, 164, 75, 25);
    m_okButton->setFont(windowFont(11, true));
    m_okButton->setDefault(true);  // Enter presses it

    m_rulesLabel = makeText(m_panel, "rulesLabel",
                            QStringLiteral("Ohje: Yritä saada tavoitepistesumma klikkailemalla numeroituja vormia. "
                                           "Jos tavoite arvo ylittyy, pisteesi vähenevät ja kenelläkään ei ole enää "
                                           "hauskaa..."),
                            {.at = {13, 96}});
    m_rulesLabel->resize(257, 49);
    m_rulesLabel->setWordWrap(true);
    fitWithin(m_rulesLabel, m_rulesLabel->size());

    m_fiveTile = makeTile(m_panel, "fiveTile", 5, {40, 24, 65, 57});

    connect(m_okButton, &QPushButton::clicked, this, [this] { guarded([this] { hide(); }); });

    nameForScreenReaders(this);

    // Placed where it is shown: over the window it belongs to.
    setFixedFrame(this, Application::title());
}
