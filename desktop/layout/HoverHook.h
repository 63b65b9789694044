/*
 * Watches a widget's events through an event filter and passes enter and leave on to a callback.
 * The hook is a child of its target and is deleted with it.
 */
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <functional>
#include <utility>

namespace tavlin {

// Reports the pointer entering (true) and leaving (false) an element.
class HoverHook : public QObject {
    Q_OBJECT

public:
    HoverHook(QWidget* target, std::function<void(bool)> onHover) : QObject(target), onHover_(std::move(onHover)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Enter) {
            onHover_(true);
        } else if (event->type() == QEvent::Leave) {
            onHover_(false);
        }
        // The event is not consumed, so the element still handles its own hover.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(bool)> onHover_;
};

}  // namespace tavlin
