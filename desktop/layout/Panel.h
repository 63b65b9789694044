#pragma once

#include <QStackedLayout>
#include <QWidget>

namespace tavlin {

// Children laid over one another, each filling the panel; later children lie on top.
class Panel : public QWidget {
    Q_OBJECT

public:
    explicit Panel(QWidget* parent = nullptr) : QWidget(parent), layout_(new QStackedLayout(this)) {
        layout_->setStackingMode(QStackedLayout::StackAll);
        layout_->setContentsMargins(0, 0, 0, 0);
    }

    template <typename T>
    T* Add(T* child) {
        layout_->addWidget(child);
        child->raise();
        return child;
    }

private:
    QStackedLayout* layout_;
};

}  // namespace tavlin
