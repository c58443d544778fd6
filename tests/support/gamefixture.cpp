#include "gamefixture.h"

#include "application.h"
#include "image.h"
#include "panel.h"
#include "wavefixtures.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

SoundFolder::SoundFolder(const QStringList &present)
    : m_previous(QDir::currentPath())
{
    for (const QString &name : present)
        write(name, gameSound(name));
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

QStringList SoundFolder::allSounds()
{
    return {QStringLiteral("voiei.wav"), QStringLiteral("jiihaa.wav"), QStringLiteral("alku.wav"),
            QStringLiteral("vink.wav")};
}

QByteArray SoundFolder::gameSound(const QString &name)
{
    QFile file(QStringLiteral(VORMAT_SOUNDS_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing game sound %s", qPrintable(file.fileName()));
    return file.readAll();
}

ErrorLog::ErrorLog()
{
    Application::setErrorHook([this](const QString &caption, const QString &text) {
        captions << caption;
        texts << text;
    });
}

ErrorLog::~ErrorLog()
{
    Application::setErrorHook({});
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
