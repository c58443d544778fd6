/*
 * Builds an empty client area and two menus, where only the quit entry does anything.
 */
#include "floorwindow.h"

#include <QLayout>
#include <QMenuBar>

FloorWindow::FloorWindow()
{
    setWindowTitle(QStringLiteral("floor"));

    // The game's client area: 367 × 241 below the menu bar, not resizable.
    auto *client = new QWidget(this);
    client->setFixedSize(367, 241);
    setCentralWidget(client);

    QMenu *file = menuBar()->addMenu(QStringLiteral("Tiedosto"));
    file->addAction(QStringLiteral("Uusi"));
    QAction *quit = file->addAction(QStringLiteral("Lopeta"));
    // Closing the last window also ends QApplication::exec(), by Qt's default.
    connect(quit, &QAction::triggered, this, &QWidget::close);
    QMenu *help = menuBar()->addMenu(QStringLiteral("Ohje"));
    help->addAction(QStringLiteral("Tietoja"));

    // Keeps the window at its layout's size hint, so it follows the fixed client area plus the
    // menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}
