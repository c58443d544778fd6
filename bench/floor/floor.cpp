// The floor program: the toolkit's own cost of the game's window, to measure the game against.
#include "floorwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    FloorWindow window;
    window.show();
    return QApplication::exec();
}
