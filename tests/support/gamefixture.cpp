#include "gamefixture.h"

#include "platform/application.h"
#include "platform/image.h"
#include "platform/panel.h"
#include "wavefixtures.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

SoundFolder::SoundFolder()
    : m_previous(QDir::currentPath())
{
    for (const char *name : {"voiei.wav", "jiihaa.wav", "alku.wav", "vink.wav"})
        write(QLatin1String(name), gameSound(QLatin1String(name)));
    QDir::setCurrent(m_dir.path());
}

SoundFolder::~SoundFolder()
{
    // Leaves the folder before m_dir is destroyed, since some platforms refuse to remove a
    // process's current directory.
    QDir::setCurrent(m_previous);
}

void SoundFolder::write(const QString &name, const QByteArray &bytes)
{
    if (!wave::write(m_dir.filePath(name), bytes))
        qFatal("cannot write %s", qPrintable(name));
}

void SoundFolder::remove(const QString &name)
{
    if (!QFile::remove(m_dir.filePath(name)))
        qFatal("cannot remove %s", qPrintable(name));
}

QByteArray SoundFolder::gameSound(const QString &name)
{
    QFile file(QStringLiteral(VORMAT_SOUNDS_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing game sound %s", qPrintable(file.fileName()));
    return file.readAll();
}

GameFixture::GameFixture(Errors errors)
    : m_errorsExpected(errors)
{
}

void GameFixture::init()
{
    m_sounds = std::make_unique<SoundFolder>();
    m_audioSystem = std::make_unique<ScriptedAudioSystem>();
    m_audio = std::make_unique<AudioOutput>(*m_audioSystem, AudioWorker::Runs::WhenStepped);
    m_errors = {};
    Application::setErrorHook([this](const QString &caption, const QString &text) {
        m_errors.captions << caption;
        m_errors.texts << text;
    });
}

void GameFixture::cleanup()
{
    Application::setErrorHook({});
    // The tasks the output posted run first: a retired device's close frees it, and the
    // device left running is closed with the output.
    m_audio->worker().runTasks();
    m_audio.reset();
    m_audioSystem.reset();
    m_sounds.reset();
    if (m_errorsExpected == Errors::Unexpected)
        QVERIFY2(m_errors.texts.isEmpty(), qPrintable(m_errors.texts.join('\n')));
}

void GameFixture::showErrorBoxes()
{
    Application::setErrorHook({});
}

void GameFixture::playBuffers(int buffers)
{
    m_audio->worker().runTasks();
    const AudioSystem::DeviceId device = m_audioSystem->resumed();
    QVERIFY2(device != 0, "no device playing");
    for (int i = 0; i < buffers; ++i)
        m_audioSystem->pump(device, AudioSystem::bufferFrames);
}

std::unique_ptr<MainWindow> GameFixture::startedGame(const std::vector<bool> &inPlay, const Cells &cells,
                                                     ScriptedRandom **random)
{
    auto scripted = std::make_unique<ScriptedRandom>(dealDraws({true}, {}));
    scripted->script(dealDraws(inPlay, cells));
    if (random)
        *random = scripted.get();
    auto window = std::make_unique<MainWindow>(*m_audio, std::move(scripted));
    window->startUp();
    window->newGameAction()->trigger();
    return window;
}

std::vector<bool> onBoard(const Game &game)
{
    std::vector<bool> shown;
    for (int block = 0; block < Game::blockCount; ++block)
        shown.push_back(game.isOnBoard(block));
    return shown;
}

Labels labels(const MainWindow &window)
{
    return {window.scoreLabel()->text(), window.levelLabel()->text(), window.targetLabel()->text(),
            window.sumLabel()->text()};
}

Labels counters(const MainWindow &window)
{
    const Game &game = window.game();
    return {QString::number(game.score()), QString::number(game.level()), QString::number(game.target()),
            QString::number(game.sum())};
}

QPoint cellCentre(int column, int row)
{
    // Cell (0, 0) gives (38, 38), and column 2, row 1 gives (166, 102).
    return {64 * column + 8 + 30, 64 * row + 8 + 30};
}

void clickBoard(MainWindow &window, QPoint onBoard)
{
    // windowHandle() is null until the window has been created natively, so it has to be shown
    // before the click.
    if (!window.isVisible()) {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the game's window was not shown");
    }
    const QPoint inWindow = window.board()->mapTo(&window, onBoard);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
}

Image *topBlockAt(const MainWindow &window, int column, int row)
{
    // childAt() passes over hidden children, so a block taken off the board does not cover the one
    // beneath it.
    return qobject_cast<Image *>(window.board()->childAt(cellCentre(column, row)));
}

Image *firstTopBlock(const MainWindow &window)
{
    Image *top = nullptr;
    for (int cell = 0; cell < 9 && !top; ++cell)
        top = topBlockAt(window, cell % 3, cell / 3);
    return top;
}
