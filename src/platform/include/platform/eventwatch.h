// Watching one object's events until something has happened once.
#pragma once

#include <QObject>

#include <functional>

class QEvent;

// Calls handle with each event object receives, before object handles it, until
// handle returns true; then stops watching. The watch goes with object.
void watchUntil(QObject *object, std::function<bool(QEvent *event)> handle);
