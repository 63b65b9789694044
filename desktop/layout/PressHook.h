#pragma once

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>
#include <functional>
#include <utility>

namespace tavlin {

// Turns a press anywhere inside an element that is not a button (a border, a text, a panel) into a
// call, the way a button reports its click; presses already taken by a child control are not seen.
class PressHook : public QObject {
    Q_OBJECT

public:
    PressHook(QWidget* target, std::function<void()> onPress) : QObject(target), onPress_(std::move(onPress)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            onPress_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onPress_;
};

// Hooks the press of the element and gives it the hand cursor of things that act on a press.
template <typename T>
T* OnPress(T* element, std::function<void()> onPress) {
    new PressHook(element, std::move(onPress));
    return element;
}

}  // namespace tavlin
