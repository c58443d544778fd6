// Without SDL, what our own decoder reads still opens, and a cue that needs SDL to be
// converted is refused with a sentence that names the file, in the player's language.
// CTest runs this with a library in SDL's name that offers nothing ahead of the real one.
#include "audio/audiooutput.h"
#include "audio/mediaplayer.h"
#include "openerror.h"
#include "platform/application.h"
#include "scriptedaudiosystem.h"
#include "wavefixtures.h"

#include <QtTest>

class TstWithoutSdl : public QObject
{
    Q_OBJECT

private slots:
    void cueNeedingConversionIsRefusedByName();
};

void TstWithoutSdl::cueNeedingConversionIsRefusedByName()
{
    QTemporaryDir dir;
    ScriptedAudioSystem system;
    AudioOutput output(system);
    MediaPlayer player(output);
    player.setFileName(wave::cue(dir, "plain.wav", 4800));
    QCOMPARE(openError(player), QString());
    QCOMPARE(player.length(), 4800);

    // At 44.1 kHz, as a cue made elsewhere may well be.
    const QString vink = dir.filePath("vink.wav");
    QVERIFY(wave::write(vink, wave::tone(4410, 3000, 44100)));
    player.setFileName(vink);
    Application::loadTranslations(QLocale::c());
    QCOMPARE(openError(player),
             QString("The sound file \"%1\" cannot be converted to the game's sound format.").arg(vink));
    QVERIFY(!player.isOpen());
    Application::loadTranslations(QLocale(QLocale::Finnish, QLocale::Finland));
    QCOMPARE(openError(player), QString("Äänitiedostoa \"%1\" ei voi muuntaa pelin äänimuotoon.").arg(vink));
}

QTEST_MAIN(TstWithoutSdl)
#include "tst_withoutsdl.moc"
