#pragma once

#include <QFrame>
#include <QScrollArea>

namespace tavlin {

// A vertically scrolling viewport (never sideways) over one content element that fills its width.
class ScrollViewer : public QScrollArea {
    Q_OBJECT

public:
    explicit ScrollViewer(QWidget* parent = nullptr) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    }

    template <typename T>
    T* SetContent(T* content) {
        content->setAutoFillBackground(false);
        setWidget(content);
        return content;
    }
};

}  // namespace tavlin
