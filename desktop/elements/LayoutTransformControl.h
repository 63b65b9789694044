#pragma once

#include <QVBoxLayout>
#include <QWidget>

namespace tavlin {

// The container whose content the window's interface scale applies to. The scale itself is the one
// process-wide factor that every element reads; this records which factor it was last given.
class LayoutTransformControl : public QWidget {
    Q_OBJECT

public:
    explicit LayoutTransformControl(QWidget* parent = nullptr) : QWidget(parent), layout_(new QVBoxLayout(this)) {
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(0);
    }

    template <typename T>
    T* SetChild(T* child) {
        layout_->addWidget(child);
        return child;
    }

    double Scale() const { return scale_; }
    void SetScale(double scale) { scale_ = scale; }

private:
    QVBoxLayout* layout_;
    double scale_ = 1.0;
};

}  // namespace tavlin
