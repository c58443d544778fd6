// Vormat: start-up. The main window deals its first level while it is built,
// the about box waits hidden for the window's "Tietoja", and the event loop runs
// until the main window closes.
#include "about.h"
#include "application.h"
#include "main.h"
#include "windowstyle.h"

int main(int argc, char *argv[])
{
    Application application(argc, argv);
    // Wayland's app id and the desktop's match with the menu entry follow this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(VORMAT_APP_ID));
    QApplication::setWindowIcon(programIcon());
    TForm1 form1;
    TAboutBox aboutBox;
    form1.setAboutBox(&aboutBox);
    return application.run(form1);
}
