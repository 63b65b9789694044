#pragma once

namespace tavlin {

// A grid row's height or column's width: fixed DIPs, sized to the content, or a share of the rest.
struct GridLength {
    enum class Unit { Pixel, Auto, Star };
    Unit Kind = Unit::Star;
    double Value = 1;

    static constexpr GridLength Pixels(double dips) { return {Unit::Pixel, dips}; }
    static constexpr GridLength Auto() { return {Unit::Auto, 0}; }
    static constexpr GridLength Star(double weight = 1) { return {Unit::Star, weight}; }
};

}  // namespace tavlin
