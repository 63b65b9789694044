#pragma once

#include <QScrollArea>

namespace tavlin {

// A scrolling viewport whose content keeps the viewport's width; bars are hidden or disabled as the
// layout asks, and the wheel scrolls either way.
class ScrollViewer : public QScrollArea {
    Q_OBJECT

public:
    explicit ScrollViewer(QWidget* parent = nullptr) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        viewport()->setAutoFillBackground(false);
    }

    // As large as its content wants; the owner limits it where room is short.
    QSize sizeHint() const override {
        if (widget() == nullptr) {
            return QScrollArea::sizeHint();
        }
        const QMargins m = viewportMargins();
        return widget()->sizeHint() + QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    QSize minimumSizeHint() const override { return {0, 0}; }

    // Room kept free inside the viewport's edges, in pixels.
    void SetPadding(int left, int top, int right, int bottom) { setViewportMargins(left, top, right, bottom); }
    QMargins Padding() const { return viewportMargins(); }

    template <typename T>
    T* SetContent(T* content) {
        setWidget(content);
        content->setAutoFillBackground(false);
        return content;
    }
};

}  // namespace tavlin
