// Vormat: start-up. The main window deals its first level while it is built and
// shows it; the sound device, held meanwhile, opens and the about box, which waits
// hidden for the window's "Tietoja", is built once that first frame is on the
// screen, so that neither competes with it. The event loop runs until the main
// window closes.
#include "audio/audiooutput.h"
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
    AudioOutput &audio = AudioOutput::instance();
    audio.hold();  // the start cue is played while the main window is built
    MainWindow mainWindow;
    std::unique_ptr<AboutBox> aboutBox;
    return application.run(mainWindow, [&] {
        audio.release();
        aboutBox = std::make_unique<AboutBox>();
        mainWindow.setAboutBox(aboutBox.get());
    });
}
