#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/time/DateTime.h"
#include "core/time/TimeSpan.h"

namespace tavlin {

// A bar size, named by its code ("1m" .. "1M"). Equality and hashing use the code alone, compared
// case-sensitively: "1m" is one minute, "1M" the calendar month. Codes outside the seventeen known
// ones can exist; each operation says how it treats them.
class TavlinTimeframe {
public:
    TavlinTimeframe() = default;
    explicit TavlinTimeframe(std::string value) : value_(std::move(value)) {}

    static const TavlinTimeframe& OneMinute();
    static const TavlinTimeframe& FiveMinutes();
    static const TavlinTimeframe& TenMinutes();
    static const TavlinTimeframe& FifteenMinutes();
    static const TavlinTimeframe& ThirtyMinutes();
    static const TavlinTimeframe& OneHour();
    static const TavlinTimeframe& TwoHours();
    static const TavlinTimeframe& FourHours();
    static const TavlinTimeframe& SixHours();
    static const TavlinTimeframe& EightHours();
    static const TavlinTimeframe& TwelveHours();
    static const TavlinTimeframe& OneDay();
    static const TavlinTimeframe& TwoDays();
    static const TavlinTimeframe& ThreeDays();
    static const TavlinTimeframe& OneWeek();
    static const TavlinTimeframe& TwoWeeks();
    static const TavlinTimeframe& OneMonth();

    // A new list of the seventeen shared timeframes, shortest first, "1M" last.
    static std::vector<TavlinTimeframe> All();

    // Trims, lower-cases anything but "1M" and looks the code up; nothing for a missing or unknown code.
    static bool TryParse(std::optional<std::string_view> code, TavlinTimeframe& result);
    static std::optional<TavlinTimeframe> TryParse(std::optional<std::string_view> code);
    // As TryParse, or ArgumentError "Invalid timeframe: '<code>'" quoting the code as passed.
    static TavlinTimeframe Parse(std::optional<std::string_view> code);
    // The shared timeframe whose fixed length equals the span's whole seconds; never "1M".
    static TavlinTimeframe FromTimeSpan(TimeSpan span);

    const std::string& Value() const { return value_; }
    bool IsCalendarBased() const { return value_ == "1M"; }
    // The table's name ("1 Hour"), or the code itself for an unknown one.
    std::string DisplayName() const;

    // The fixed bar length; InvalidOperationError for "1M" and for unknown codes.
    TimeSpan ToTimeSpan() const;
    // 30 days for "1M", otherwise ToTimeSpan.
    TimeSpan ApproximateSpan() const;
    // Start of the bar holding the time: the month's first day for "1M", otherwise multiples of the
    // length counted from 0001-01-01 (a Monday), so weeks start on Mondays.
    DateTime Floor(DateTime time) const;
    // The time moved by n bars; calendar months for "1M" with the day clamped.
    DateTime AddSteps(DateTime time, int n) const;

    const std::string& ToString() const { return value_; }

    bool operator==(const TavlinTimeframe& other) const { return value_ == other.value_; }

private:
    std::string value_;
};

}  // namespace tavlin

template <>
struct std::hash<tavlin::TavlinTimeframe> {
    std::size_t operator()(const tavlin::TavlinTimeframe& timeframe) const noexcept {
        return std::hash<std::string>{}(timeframe.Value());
    }
};
