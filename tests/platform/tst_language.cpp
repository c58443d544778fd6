// The platform's own messages follow the user's language: Finnish under a Finnish
// locale, as written (English) under any other, Swedish too. CTest runs this under LANG=fi_FI.UTF-8 and
// under LANG=C.
#include "audio/audiooutput.h"
#include "audio/mediaplayer.h"
#include "openerror.h"
#include "platform/application.h"
#include "scriptedaudiosystem.h"

#include <QtTest>

class TstLanguage : public QObject
{
    Q_OBJECT

private slots:
    void messagesFollowTheLocale();
};

void TstLanguage::messagesFollowTheLocale()
{
    const QString english = "The sound file \"no-such-cue.wav\" was not found.";
    const QString finnish = "Äänitiedostoa \"no-such-cue.wav\" ei löytynyt.";
    ScriptedAudioSystem system;
    AudioOutput output(system);
    MediaPlayer player(output);
    player.setFileName("no-such-cue.wav");

    // As start-up does, from the environment.
    Application::loadTranslations(QLocale());
    const bool inFinnish = qEnvironmentVariable("LANG").startsWith("fi");
    QCOMPARE(openError(player), inFinnish ? finnish : english);
    // The one text that is the same in every language.
    try {
        player.play();
        QFAIL("played unopened");
    } catch (const PlatformError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QString("No MCI device open"));
    }

    // And back and forth, whatever the environment.
    Application::loadTranslations(QLocale(QLocale::Finnish, QLocale::Finland));
    QCOMPARE(openError(player), finnish);
    Application::loadTranslations(QLocale::c());
    QCOMPARE(openError(player), english);
    Application::loadTranslations(QLocale(QLocale::Swedish, QLocale::Finland));
    QCOMPARE(openError(player), english);
}

QTEST_MAIN(TstLanguage)
#include "tst_language.moc"
