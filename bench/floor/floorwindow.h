// A bare main window of the game's size, with the game's two menus and nothing else.
#pragma once

#include <QMainWindow>

class FloorWindow : public QMainWindow
{
public:
    FloorWindow();
};
