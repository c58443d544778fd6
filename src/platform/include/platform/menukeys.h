// The menu bar from the keyboard as desktops have it: F10 opens the first menu,
// and a menu bar armed by a lone Alt shows which menu is selected. The menus keep
// no accelerator letters and no shortcut keys.
#pragma once

class QAction;
class QMenuBar;
class QString;

// Once per menu bar, when its menus are in place.
void enableMenuKeys(QMenuBar *menuBar);

// What F10 does: the first menu opens, with its first item selected.
void openFirstMenu(QMenuBar *menuBar);

// The name a screen reader speaks for a menu item, where it is not the item's text:
// the visible text stays as it is.
void setMenuItemName(QAction *item, const QString &name);
