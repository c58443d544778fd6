// What a screen reader needs of the platform beyond Qt 6.4's own bridge: to find
// the game when it starts after it, and to see controls as they are once shown.
#pragma once

class QWidget;

// A screen reader switched on after the game has started, as the desktop says on
// the accessibility bus's status, finds the game accessible, as one that was there
// first does. Once, after the application object exists; does nothing where there
// is no session bus or no accessibility bridge.
void followScreenReader();

// The widget and everything on it are presented anew to assistive technology each
// time the widget is shown. Qt tells a screen reader only that a shown control is
// "showing", never that it is "visible"; one that the screen reader met hidden
// stays "not visible" in its cache, and its flat review skips it.
void renewAccessibleWhenShown(QWidget *widget);
