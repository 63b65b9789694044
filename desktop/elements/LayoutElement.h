#pragma once

#include <QWidget>
#include <optional>

namespace tavlin {

// What every element of a layout shares: sizes and minimums declared in DIPs and applied
// under the interface scale, again whenever the scale changes.
class LayoutSizing {
public:
    explicit LayoutSizing(QWidget* owner);

    void SetWidth(std::optional<double> dips);
    void SetHeight(std::optional<double> dips);
    void SetMinWidth(double dips);
    void SetMinHeight(double dips);

    const std::optional<double>& Width() const { return width_; }
    const std::optional<double>& Height() const { return height_; }
    double MinWidth() const { return minWidth_; }
    double MinHeight() const { return minHeight_; }

    // Writes the declared sizes onto the widget in pixels.
    void Apply();

private:
    QWidget* owner_;
    std::optional<double> width_;
    std::optional<double> height_;
    double minWidth_ = 0;
    double minHeight_ = 0;
};

}  // namespace tavlin
