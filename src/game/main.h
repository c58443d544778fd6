// The main window and the game it carries: the board, the score panel, the menu,
// the four sound cues, and the rules that deal, take and judge. The unit keeps
// its original name, main; the program's main() lives in src/vormat.cpp.
#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>

class Image;
class MediaPlayer;
class Panel;
class QAction;
class QLabel;
class QMenu;
class RandomSource;
class TAboutBox;

class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int blockCount = 25;

    // The board's cells lie cellPitch apart, the first boardMargin in from the
    // board's corner; a block is a square of blockSize in its cell's corner.
    static constexpr int cellPitch = 64;
    static constexpr int boardMargin = 8;
    static constexpr int blockSize = 60;
    static constexpr QPoint cellCorner(int column, int row)
    {
        return {boardMargin + cellPitch * column, boardMargin + cellPitch * row};
    }

    // FormCreate runs inside the constructor, once every control exists.
    explicit TForm1(std::unique_ptr<RandomSource> random);
    TForm1();  // chance from the clock
    ~TForm1() override;

    // Controls, in the order the window creates them.
    Image *Image1 = nullptr;   // title picture
    Panel *Panel1 = nullptr;   // the board
    Image *YKKONEN = nullptr;  // the one (1)
    // The threes, fives, sevens and nines.
    Image *KOLMO2 = nullptr, *KOLMO1 = nullptr, *KOLMO3 = nullptr;
    Image *VIISI1 = nullptr, *VIISI2 = nullptr, *VIISI3 = nullptr, *VIISI4 = nullptr, *VIISI5 = nullptr;
    Image *SEITSE1 = nullptr, *SEITSE2 = nullptr, *SEITSE7 = nullptr, *SEITSE6 = nullptr, *SEITSE5 = nullptr,
          *SEITSE4 = nullptr, *SEITSE3 = nullptr;
    Image *YSI1 = nullptr, *YSI2 = nullptr, *YSI7 = nullptr, *YSI6 = nullptr, *YSI5 = nullptr, *YSI4 = nullptr,
          *YSI3 = nullptr, *YSI8 = nullptr, *YSI9 = nullptr;
    MediaPlayer *MediaPlayer1 = nullptr;  // overshoot cue
    MediaPlayer *MediaPlayer2 = nullptr;  // hit cue
    MediaPlayer *MediaPlayer3 = nullptr;  // start cue
    MediaPlayer *MediaPlayer4 = nullptr;  // click cue
    Panel *Panel2 = nullptr;              // the score panel
    QLabel *Label5 = nullptr;             // score
    QLabel *Label7 = nullptr;             // "KENTTÄ" heading
    QLabel *Label6 = nullptr;             // level
    QLabel *Label3 = nullptr;             // "TAVOITE" heading
    QLabel *Label4 = nullptr;             // target
    QLabel *Label1 = nullptr;             // "SUMMA" heading
    QLabel *Label2 = nullptr;             // sum
    QMenu *Tiedosto1 = nullptr;           // "Tiedosto" — File
    QAction *Uusi1 = nullptr;             // "Uusi" — new game
    QAction *Lopeta1 = nullptr;           // "Lopeta" — quit
    QMenu *Tietoja1 = nullptr;            // "Ohje" — Help
    QAction *Tietoja2 = nullptr;          // "Tietoja" — About

    // Game state, from the moment the window exists; nothing else initialises it.
    std::int32_t ARVO = 0;                   // value of the block taken last
    std::int8_t KOKO = 3;                    // cells along each side of the board
    std::int32_t SUMMA = 0;                  // sum of the blocks taken this level
    std::int32_t TAVOITE = 0;                // target of this level
    std::int32_t PISTEET = 10;               // score
    std::int32_t KENTTA = 0;                 // level number since the last new game
    std::array<bool, blockCount> NAKYVAT{};  // block i is on the board: in play and not taken

    // The blocks in index order, the order dealing and showing walk them.
    const std::array<Image *, blockCount> &blocks() const { return m_blocks; }
    static std::int32_t blockValue(int index);

    void ALUSTA();   // deal a new level
    void PAIVITA();  // show the blocks on the board and judge the level

    void YKKONENClick(QObject *Sender);  // take a clicked block
    void FormCreate();                   // start-up: chance, sounds, the first hidden deal
    void Uusi1Click();                   // new game
    void Lopeta1Click();                 // quit
    void Tietoja2Click();                // about box

    // The about box "Tietoja" shows, told by whoever builds both windows. Until
    // then, and once the box is destroyed, "Tietoja" is disabled.
    void setAboutBox(TAboutBox *box);
    TAboutBox *aboutBox() const;

private:
    void createControls();  // the window's definition, in maindefinition.cpp
    void connectEvents();

    std::unique_ptr<RandomSource> m_random;
    std::array<Image *, blockCount> m_blocks{};
    QPointer<TAboutBox> AboutBox;
};
