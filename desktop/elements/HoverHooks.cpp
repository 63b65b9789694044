/*
 * Calls a handler when the pointer enters or leaves a widget, by way of an event filter that
 * watches for one event type. Each call installs another filter, so earlier handlers stay in
 * place.
 */
#include "desktop/elements/HoverHooks.h"

#include <QEvent>
#include <QWidget>

namespace tavlin {

namespace {

class HoverFilter : public QObject {
public:
    HoverFilter(QWidget* element, QEvent::Type type, std::function<void(QObject*, QEvent*)> handler)
        : QObject(element), type_(type), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == type_) {
            handler_(watched, event);
        }
        // False lets the event go on to the element.
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void(QObject*, QEvent*)> handler_;
};

}  // namespace

void OnPointerEntered(QWidget* element, std::function<void(QObject*, QEvent*)> handler) {
    element->installEventFilter(new HoverFilter(element, QEvent::Enter, std::move(handler)));
}

void OnPointerExited(QWidget* element, std::function<void(QObject*, QEvent*)> handler) {
    element->installEventFilter(new HoverFilter(element, QEvent::Leave, std::move(handler)));
}

}  // namespace tavlin
