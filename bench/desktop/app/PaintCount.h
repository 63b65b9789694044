#pragma once

// Counts the paints of one widget, for the window benchmarks to report or check what a step painted.
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace tavlin::bench {

class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

}  // namespace tavlin::bench
