/*
 * Turns presses on a widget into calls of a handler, through an event filter that is the widget's
 * child and so is deleted with it.
 */
#include "desktop/elements/PointerHooks.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace tavlin {

namespace {

class PressFilter : public QObject {
public:
    PressFilter(QWidget* element, std::function<void(QObject*, QEvent*)> handler)
        : QObject(element), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A press that a child handled never reaches the element; one it ignored arrives here.
        if (event->type() == QEvent::MouseButtonPress) {
            handler_(watched, event);
            // Accepted after the handler ran, so the handler cannot pass the press on. Returning
            // true also keeps it from the element's own mousePressEvent and from filters installed
            // earlier: of two handlers on one element, the later one runs.
            event->accept();
            return true;
        }
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> handler_;
};

}  // namespace

void OnPointerPressed(QWidget* element, std::function<void(QObject*, QEvent*)> handler) {
    element->installEventFilter(new PressFilter(element, std::move(handler)));
}

void Clickable(QWidget* element, const QString& tooltip) {
    element->setCursor(Qt::PointingHandCursor);
    if (!tooltip.isEmpty()) {
        element->setToolTip(tooltip);
    }
}

}  // namespace tavlin
