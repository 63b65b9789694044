#pragma once

#include <QWidget>
#include <optional>

namespace tavlin {

// Holds one drawing. With a size it is the icon frame: a square of that many DIPs (times the
// interface scale) with the drawing centred, which code shows, hides or swaps as a whole; without one
// it takes its child's size.
class Viewbox : public QWidget {
    Q_OBJECT

public:
    explicit Viewbox(QWidget* parent = nullptr) : Viewbox(std::nullopt, parent) {}
    explicit Viewbox(std::optional<double> size, QWidget* parent = nullptr);

    // Places the drawing inside, replacing any earlier one (which is deleted).
    template <typename T>
    T* SetChild(T* child) {
        SetChildWidget(child);
        return child;
    }
    QWidget* Child() const { return child_; }
    const std::optional<double>& SizeDips() const { return size_; }

private:
    void SetChildWidget(QWidget* child);
    void ApplySize();

    std::optional<double> size_;
    QWidget* child_ = nullptr;
};

}  // namespace tavlin
