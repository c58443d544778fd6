#include "gamefixture.h"

#include "platform/application.h"
#include "platform/image.h"
#include "platform/panel.h"
#include "wavefixtures.h"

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
    sounds = std::make_unique<SoundFolder>();
    errors = {};
    Application::setErrorHook([this](const QString &caption, const QString &text) {
        errors.captions << caption;
        errors.texts << text;
    });
}

void GameFixture::cleanup()
{
    Application::setErrorHook({});
    sounds.reset();
    if (m_errorsExpected == Errors::Unexpected)
        QVERIFY2(errors.texts.isEmpty(), qPrintable(errors.texts.join('\n')));
}

void GameFixture::showErrorBoxes()
{
    Application::setErrorHook({});
}

std::unique_ptr<TForm1> startedGame(const std::vector<bool> &inPlay, const Cells &cells, ScriptedRandom **random)
{
    auto scripted = std::make_unique<ScriptedRandom>(dealDraws({true}, {}));
    scripted->script(dealDraws(inPlay, cells));
    if (random)
        *random = scripted.get();
    auto form = std::make_unique<TForm1>(std::move(scripted));
    form->Uusi1->trigger();
    return form;
}

Labels labels(const TForm1 &form)
{
    return {form.Label5->text(), form.Label6->text(), form.Label4->text(), form.Label2->text()};
}

Labels counters(const TForm1 &form)
{
    return {QString::number(form.PISTEET), QString::number(form.KENTTA), QString::number(form.TAVOITE),
            QString::number(form.SUMMA)};
}

QPoint cellCentre(int column, int row)
{
    return {64 * column + 8 + 30, 64 * row + 8 + 30};
}

void clickBoard(TForm1 &form, QPoint onBoard)
{
    if (!form.isVisible()) {
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            qFatal("the game's window was not shown");
    }
    const QPoint inWindow = form.Panel1->mapTo(&form, onBoard);
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
}

Image *topBlockAt(const TForm1 &form, int column, int row)
{
    return qobject_cast<Image *>(form.Panel1->childAt(cellCentre(column, row)));
}

Image *firstTopBlock(const TForm1 &form)
{
    Image *top = nullptr;
    for (int cell = 0; cell < 9 && !top; ++cell)
        top = topBlockAt(form, cell % 3, cell / 3);
    return top;
}
