#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlin {

// An exact decimal number: a 64-bit integer of units of 10^-Scale (Scale 0..18), so 0.1 + 0.3 is
// exactly 0.4 and a stepper's increments never drift. Values compare by their worth (1.0 == 1.00).
// Arithmetic that does not fit throws OverflowError.
class Decimal {
public:
    static constexpr int MaxScale = 18;

    constexpr Decimal() = default;
    // Throws ArgumentOutOfRangeError for a scale outside 0..18.
    Decimal(std::int64_t units, int scale);
    static Decimal FromInteger(std::int64_t value) { return Decimal(value, 0); }

    // Invariant-culture text in any number style: surrounding white space, a leading or trailing
    // sign, parentheses for negatives, a decimal point, thousands separators, an exponent and the
    // currency sign; none when it is not a number or does not fit. Digits beyond 18 decimals are
    // rounded half away from zero.
    static std::optional<Decimal> Parse(std::string_view text);
    static std::optional<Decimal> Parse(const QString& text);

    std::int64_t Units() const { return units_; }
    int Scale() const { return scale_; }
    // The same worth with trailing fractional zeros dropped (0.10 -> 0.1).
    Decimal Normalized() const;
    // Fixed-point text with exactly `decimals` decimals, rounded half away from zero, point as mark.
    QString ToFixed(int decimals) const;
    std::string ToString() const;
    double ToDouble() const;
    bool IsZero() const { return units_ == 0; }

    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    Decimal operator-() const;
    // Times a whole number (a step of direction times increment).
    Decimal operator*(std::int64_t factor) const;

    friend bool operator==(const Decimal& a, const Decimal& b) { return Compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) { return Compare(a, b) <=> 0; }

private:
    static int Compare(const Decimal& a, const Decimal& b);

    std::int64_t units_ = 0;
    int scale_ = 0;
};

}  // namespace tavlin
