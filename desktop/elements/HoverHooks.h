#pragma once

#include <QObject>
#include <functional>

class QEvent;
class QWidget;

namespace tavlin {

// Runs the handler with the element and the event when the pointer enters the element, and when it
// leaves it; the element's own handling of those events is left alone.
void OnPointerEntered(QWidget* element, std::function<void(QObject*, QEvent*)> handler);
void OnPointerExited(QWidget* element, std::function<void(QObject*, QEvent*)> handler);

}  // namespace tavlin
