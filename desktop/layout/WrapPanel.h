#pragma once

#include <QHBoxLayout>
#include <QWidget>

namespace tavlin {

// A host of small chips laid left to right.
class WrapPanel : public QWidget {
    Q_OBJECT

public:
    explicit WrapPanel(QWidget* parent = nullptr) : QWidget(parent), layout_(new QHBoxLayout(this)) {
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(4);
        layout_->addStretch(1);
    }
    QHBoxLayout* Layout() const { return layout_; }

private:
    QHBoxLayout* layout_;
};

}  // namespace tavlin
