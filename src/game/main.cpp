// The rules: dealing a level, taking a block, judging the sum against the target.
// Every handler runs under the error reporter: a sound cue that fails abandons
// the handler at that call, with whatever it changed before kept as it is.
#include "game/main.h"

#include "game/about.h"
#include "platform/application.h"
#include "platform/audio/mediaplayer.h"
#include "platform/image.h"
#include "platform/panel.h"
#include "platform/random.h"

#include <QLabel>

namespace {
// Values by block index: one 1, three 3s, five 5s, seven 7s and nine 9s.
constexpr std::array<std::int32_t, TForm1::blockCount> blockValues = {
        1, 3, 3, 3, 5, 5, 5, 5, 5, 7, 7, 7, 7, 7, 7, 7, 9, 9, 9, 9, 9, 9, 9, 9, 9,
};

// The score wraps as 32-bit two's complement instead of overflowing.
std::int32_t wrappingAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

void showNumber(QLabel *label, std::int32_t value)
{
    label->setText(QString::number(value));
}
}  // namespace

TForm1::TForm1(std::unique_ptr<RandomSource> random)
    : m_random(std::move(random))
{
    createControls();
    m_blocks = {
            YKKONEN, KOLMO1,  KOLMO2,  KOLMO3,  VIISI1,  VIISI2,  VIISI3,  VIISI4, VIISI5,
            SEITSE1, SEITSE2, SEITSE3, SEITSE4, SEITSE5, SEITSE6, SEITSE7, YSI1,   YSI2,
            YSI3,    YSI4,    YSI5,    YSI6,    YSI7,    YSI8,    YSI9,
    };
    connectEvents();
    guarded([this] { FormCreate(); });
}

TForm1::TForm1()
    : TForm1(std::make_unique<Random>())
{
}

TForm1::~TForm1() = default;

std::int32_t TForm1::blockValue(int index)
{
    return blockValues.at(index);
}

void TForm1::connectEvents()
{
    for (Image *block : m_blocks)
        connect(block, &Image::clicked, this, [this, block] { guarded([&] { YKKONENClick(block); }); });
    connect(Uusi1, &QAction::triggered, this, [this] { guarded([this] { Uusi1Click(); }); });
    connect(Lopeta1, &QAction::triggered, this, [this] { guarded([this] { Lopeta1Click(); }); });
    connect(Tietoja2, &QAction::triggered, this, [this] { guarded([this] { Tietoja2Click(); }); });
}

void TForm1::ALUSTA()
{
    SUMMA = 0;
    KENTTA = wrappingAdd(KENTTA, 1);
    showNumber(Label6, KENTTA);
    NAKYVAT.fill(false);

    // The draws come in a fixed order, so one seed deals one game:
    // first a coin per block for taking part, then a column and a row per block.
    std::int8_t inPlay = 0;
    for (int i = 0; i < blockCount; ++i) {
        NAKYVAT[i] = m_random->random(2) == 0;
        if (NAKYVAT[i])
            ++inPlay;
    }
    TAVOITE = 5 * inPlay;
    showNumber(Label4, TAVOITE);
    Label2->setText(QStringLiteral("0"));

    for (Image *block : m_blocks) {
        const int column = m_random->random(KOKO);
        const int row = m_random->random(KOKO);
        block->move(cellCorner(column, row));
    }
    PAIVITA();
}

void TForm1::PAIVITA()
{
    for (int i = 0; i < blockCount; ++i)
        m_blocks[i]->setVisible(NAKYVAT[i]);

    // Both tests run: after an overshoot has dealt, a new level with nothing in
    // play (target 0, sum 0) is met at once. The cues follow the deal, which
    // has already happened if one of them fails.
    if (SUMMA > TAVOITE) {
        PISTEET = wrappingAdd(PISTEET, -25);
        showNumber(Label5, PISTEET);
        ALUSTA();
        MediaPlayer4->stop();
        MediaPlayer4->rewind();
        MediaPlayer1->play();
    }
    if (SUMMA == TAVOITE) {
        PISTEET = wrappingAdd(PISTEET, 50);
        showNumber(Label5, PISTEET);
        ALUSTA();
        MediaPlayer4->stop();
        MediaPlayer4->rewind();
        MediaPlayer2->play();
    }
    if (PISTEET < 1)
        Panel1->hide();
}

void TForm1::YKKONENClick(QObject *Sender)
{
    MediaPlayer4->play();  // first: with no click cue, nothing is taken

    int taken = -1;
    for (int i = 0; i < blockCount; ++i) {
        if (Sender == m_blocks[i]) {
            ARVO = blockValues[i];
            m_blocks[i]->lower();  // a taken block goes under every other
            taken = i;
        }
    }
    if (taken < 0)
        return;
    SUMMA += ARVO;
    showNumber(Label2, SUMMA);
    NAKYVAT[taken] = false;
    PAIVITA();
}

void TForm1::FormCreate()
{
    m_random->randomize();
    // Opened in this order; a file that fails leaves the ones after it closed.
    MediaPlayer1->setFileName(QStringLiteral("voiei.wav"));
    MediaPlayer1->open();
    MediaPlayer2->setFileName(QStringLiteral("jiihaa.wav"));
    MediaPlayer2->open();
    MediaPlayer3->setFileName(QStringLiteral("alku.wav"));
    MediaPlayer3->open();
    MediaPlayer4->setFileName(QStringLiteral("vink.wav"));
    MediaPlayer4->open();
    MediaPlayer3->play();
    ALUSTA();  // dealt behind the hidden board; the first new game deals again
}

void TForm1::Uusi1Click()
{
    KENTTA = 0;
    Panel1->show();
    Panel2->show();
    MediaPlayer3->play();
    SUMMA = 0;
    PISTEET = 10;
    Label6->setText(QStringLiteral("0"));
    Label5->setText(QStringLiteral("10"));
    Label2->setText(QStringLiteral("0"));
    Label4->setText(QStringLiteral("0"));
    ALUSTA();
}

void TForm1::Lopeta1Click()
{
    close();
}

void TForm1::Tietoja2Click()
{
    // Not modal: the game goes on beside it. Shown again, it comes to the front.
    if (!AboutBox)
        return;  // not from the menu: the item is disabled then
    AboutBox->show();
    AboutBox->raise();
    AboutBox->activateWindow();
}

void TForm1::setAboutBox(TAboutBox *box)
{
    if (AboutBox)
        disconnect(AboutBox, &QObject::destroyed, this, nullptr);
    AboutBox = box;
    Tietoja2->setEnabled(box != nullptr);
    if (box)
        connect(box, &QObject::destroyed, this, [this] { Tietoja2->setEnabled(false); });
}

TAboutBox *TForm1::aboutBox() const
{
    return AboutBox;
}
