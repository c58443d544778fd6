// The main window's definition: every control with its place, look and name,
// created in a fixed order. Later children lie above earlier ones, so the order
// of the block images is also their first stacking order, bottom to top.
#include "game/main.h"

#include "game/windowstyle.h"
#include "platform/application.h"
#include "platform/audio/mediaplayer.h"
#include "platform/image.h"
#include "platform/panel.h"
#include "platform/windowframe.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>

namespace {
// Fits a label to its text the first time it is shown. Measuring loads the label's
// font, which the title screen, where the score panel is hidden, does not use.
class FitToTextWhenShown : public QObject
{
    Q_OBJECT

public:
    explicit FitToTextWhenShown(QLabel *label)
        : QObject(label)
    {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *label, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            static_cast<QLabel *>(label)->adjustSize();
            label->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

// How a label of the score panel is drawn: bold, top-aligned, in one colour.
// A heading shrinks to its text; a number keeps its box to stay centred in it.
struct LabelLook
{
    Qt::Alignment alignment = Qt::AlignLeft;
    int pixels = 16;
    QColor color = Qt::black;
    bool sizedToText = false;
};

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, QRect geometry, const LabelLook &look)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setAlignment(look.alignment | Qt::AlignTop);
    label->setFont(windowFont(look.pixels, true));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, look.color);
    label->setPalette(palette);
    if (look.sizedToText)
        new FitToTextWhenShown(label);
    return label;
}

Image *makeBlock(Panel *board, const char *name, int value)
{
    auto *block = new Image(board);
    block->setObjectName(QLatin1String(name));
    block->setPicture(picture(QStringLiteral("block%1").arg(value)));
    block->setGeometry(QRect(TForm1::cellCorner(0, 0), QSize(TForm1::blockSize, TForm1::blockSize)));
    block->setCursor(Qt::PointingHandCursor);
    block->setAccessibleName(QString::number(value));
    return block;
}

MediaPlayer *makePlayer(QObject *owner, const char *name)
{
    auto *player = new MediaPlayer(owner);
    player->setObjectName(QLatin1String(name));
    return player;
}
}  // namespace

void TForm1::createControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("VORMAT"));
    // A fixed border with only the system menu and the close button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFont(windowFont(11, false));
    setWindowIcon(programIcon());

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(367, 241);
    setBackground(client, Qt::black);
    setCentralWidget(client);

    Image1 = new Image(client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPicture(picture(QStringLiteral("title")));
    Image1->setGeometry(-2, -2, 371, 244);
    Image1->setAccessibleName(QStringLiteral("VORMAT"));

    Panel1 = new Panel(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(18, 18, 209, 205);
    Panel1->setBevels(Panel::Bevel::Lowered, Panel::Bevel::None, 2);
    Panel1->setColor(QColor(0, 128, 0));
    Panel1->hide();

    YKKONEN = makeBlock(Panel1, "YKKONEN", 1);
    KOLMO2 = makeBlock(Panel1, "KOLMO2", 3);
    KOLMO1 = makeBlock(Panel1, "KOLMO1", 3);
    KOLMO3 = makeBlock(Panel1, "KOLMO3", 3);
    VIISI1 = makeBlock(Panel1, "VIISI1", 5);
    VIISI2 = makeBlock(Panel1, "VIISI2", 5);
    VIISI3 = makeBlock(Panel1, "VIISI3", 5);
    VIISI4 = makeBlock(Panel1, "VIISI4", 5);
    VIISI5 = makeBlock(Panel1, "VIISI5", 5);
    SEITSE1 = makeBlock(Panel1, "SEITSE1", 7);
    SEITSE2 = makeBlock(Panel1, "SEITSE2", 7);
    SEITSE7 = makeBlock(Panel1, "SEITSE7", 7);
    SEITSE6 = makeBlock(Panel1, "SEITSE6", 7);
    SEITSE5 = makeBlock(Panel1, "SEITSE5", 7);
    SEITSE4 = makeBlock(Panel1, "SEITSE4", 7);
    SEITSE3 = makeBlock(Panel1, "SEITSE3", 7);
    YSI1 = makeBlock(Panel1, "YSI1", 9);
    YSI2 = makeBlock(Panel1, "YSI2", 9);
    YSI7 = makeBlock(Panel1, "YSI7", 9);
    YSI6 = makeBlock(Panel1, "YSI6", 9);
    YSI5 = makeBlock(Panel1, "YSI5", 9);
    YSI4 = makeBlock(Panel1, "YSI4", 9);
    YSI3 = makeBlock(Panel1, "YSI3", 9);
    YSI8 = makeBlock(Panel1, "YSI8", 9);
    YSI9 = makeBlock(Panel1, "YSI9", 9);

    MediaPlayer1 = makePlayer(this, "MediaPlayer1");
    MediaPlayer2 = makePlayer(this, "MediaPlayer2");
    MediaPlayer3 = makePlayer(this, "MediaPlayer3");
    MediaPlayer4 = makePlayer(this, "MediaPlayer4");

    Panel2 = new Panel(client);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(248, 8, 105, 225);
    Panel2->setBevels(Panel::Bevel::Lowered, Panel::Bevel::Raised, 1);
    Panel2->setColor(QColor(128, 128, 128));
    Panel2->hide();

    const LabelLook score{.alignment = Qt::AlignHCenter, .pixels = 24, .color = QColor(128, 0, 0)};
    const LabelLook heading{.alignment = Qt::AlignLeft, .pixels = 16, .color = Qt::black, .sizedToText = true};
    const LabelLook number{.alignment = Qt::AlignHCenter, .pixels = 19, .color = Qt::white};
    Label5 = makeLabel(Panel2, "Label5", QStringLiteral("10"), {8, 8, 89, 33}, score);
    Label7 = makeLabel(Panel2, "Label7", QStringLiteral("KENTTÄ"), {16, 72, 68, 20}, heading);
    Label6 = makeLabel(Panel2, "Label6", QStringLiteral("0"), {16, 88, 73, 24}, number);
    Label3 = makeLabel(Panel2, "Label3", QStringLiteral("TAVOITE"), {13, 120, 76, 20}, heading);
    Label4 = makeLabel(Panel2, "Label4", QStringLiteral("0"), {15, 138, 74, 25}, number);
    Label1 = makeLabel(Panel2, "Label1", QStringLiteral("SUMMA"), {15, 168, 66, 20}, heading);
    Label2 = makeLabel(Panel2, "Label2", QStringLiteral("0"), {15, 184, 74, 27}, number);
    // The numbers read out with what they count; the score has no heading on screen.
    Label5->setAccessibleDescription(QStringLiteral("Pisteet"));
    Label6->setAccessibleDescription(QStringLiteral("Kenttä"));
    Label4->setAccessibleDescription(QStringLiteral("Tavoite"));
    Label2->setAccessibleDescription(QStringLiteral("Summa"));

    // No accelerator letters and no shortcut keys.
    Tiedosto1 = menuBar()->addMenu(QStringLiteral("Tiedosto"));
    Tiedosto1->setObjectName(QStringLiteral("Tiedosto1"));
    Uusi1 = Tiedosto1->addAction(QStringLiteral("Uusi"));
    Uusi1->setObjectName(QStringLiteral("Uusi1"));
    Lopeta1 = Tiedosto1->addAction(QStringLiteral("Lopeta"));
    Lopeta1->setObjectName(QStringLiteral("Lopeta1"));
    Tietoja1 = menuBar()->addMenu(QStringLiteral("Ohje"));
    Tietoja1->setObjectName(QStringLiteral("Tietoja1"));
    Tietoja2 = Tietoja1->addAction(QStringLiteral("Tietoja"));
    Tietoja2->setObjectName(QStringLiteral("Tietoja2"));
    Tietoja2->setEnabled(false);  // until the form is told of its about box

    // The client area keeps its size below the menu bar, and the window cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    setFixedFrame(this, Application::title());
    centreOnScreen(this);
}

#include "maindefinition.moc"
