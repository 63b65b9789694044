#pragma once

namespace tavlin {

// Left, top, right, bottom in device-independent pixels; one number means all four sides.
struct Thickness {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;

    constexpr Thickness() = default;
    constexpr Thickness(double all) : Left(all), Top(all), Right(all), Bottom(all) {}  // NOLINT: as written in layouts
    constexpr Thickness(double horizontal, double vertical)
        : Left(horizontal), Top(vertical), Right(horizontal), Bottom(vertical) {}
    constexpr Thickness(double left, double top, double right, double bottom)
        : Left(left), Top(top), Right(right), Bottom(bottom) {}

    bool operator==(const Thickness&) const = default;
};

}  // namespace tavlin
