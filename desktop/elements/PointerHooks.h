#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QEvent;
class QWidget;

namespace tavlin {

// Runs the handler with the element and the event when a pointer button goes down on the element or
// on any child that lets the press through (the bubbling route); presses a child accepted are not seen.
void OnPointerPressed(QWidget* element, std::function<void(QObject*, QEvent*)> handler);

// What makes a border, text or panel act as a button: the hand cursor and its tooltip (none when empty).
void Clickable(QWidget* element, const QString& tooltip = QString());

}  // namespace tavlin
