// Vormat: start-up, in the order it happens.
#include "audio/audiooutput.h"
#include "audio/desktopaudio.h"
#include "game/aboutbox.h"
#include "game/mainwindow.h"
#include "game/windowstyle.h"
#include "platform/application.h"

#include <memory>

int main(int argc, char *argv[])
{
    Application application(argc, argv);
    // Wayland's app id and the desktop's match with the menu entry follow this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(VORMAT_APP_ID));
    QApplication::setWindowIcon(programIcon());

    // The one output every cue plays through, never destroyed: its threads may still
    // run at exit (see desktopaudio.h). Its work is held until the window's first frame
    // is on the screen: bringing up the sound system would compete with painting it.
    // What plays meanwhile waits, playing, for the device, as long as a slow sink takes.
    AudioOutput &audio = desktopAudioOutput();
    audio.hold();

    MainWindow mainWindow(audio);
    // A sound file that cannot be used is reported here, in a box before the window
    // shows. The start cue is played here too, into the held output.
    mainWindow.startUp();

    // The window shows; once its first frame is painted, the sound device opens (the
    // start cue is heard from then on) and the about box, which waits hidden for the
    // window's "Tietoja", is built. The event loop runs until the main window closes.
    std::unique_ptr<AboutBox> aboutBox;
    return application.run(mainWindow, [&] {
        audio.release();
        aboutBox = std::make_unique<AboutBox>();
        mainWindow.setAboutBox(aboutBox.get());
    });
}
