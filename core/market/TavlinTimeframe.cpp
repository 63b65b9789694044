/*
 * Parses bar sizes, measures them and moves times by them, all from one constant table. A
 * timeframe object carries only its code, so its length and display name are looked up again on
 * each call. The calendar month has no fixed length, so the time calculations branch on
 * IsCalendarBased before they use the table's seconds. A code outside the table can still be
 * constructed: it serves as its own display name, but fails as soon as a length is needed.
 */
#include "core/market/TavlinTimeframe.h"

#include <array>

#include "core/errors/Errors.h"
#include "core/market/TimeExtensions.h"
#include "core/text/TextCase.h"

namespace tavlin {

namespace {

struct TimeframeInfo {
    std::string_view code;
    std::string_view displayName;
    std::int64_t seconds;  // 0 for the calendar month
};

// Row order matters: Shared copies it, and the named accessors pick their rows by fixed index. A
// row inserted in the middle would shift what the accessors after it return.
constexpr std::array<TimeframeInfo, 17> Table{{
    {"1m", "1 Minute", 60},
    {"5m", "5 Minutes", 300},
    {"10m", "10 Minutes", 600},
    {"15m", "15 Minutes", 900},
    {"30m", "30 Minutes", 1'800},
    {"1h", "1 Hour", 3'600},
    {"2h", "2 Hours", 7'200},
    {"4h", "4 Hours", 14'400},
    {"6h", "6 Hours", 21'600},
    {"8h", "8 Hours", 28'800},
    {"12h", "12 Hours", 43'200},
    {"1d", "1 Day", 86'400},
    {"2d", "2 Days", 172'800},
    {"3d", "3 Days", 259'200},
    {"1w", "1 Week", 604'800},
    {"2w", "2 Weeks", 1'209'600},
    {"1M", "1 Month", 0},
}};

// One object per table row, at the same index, built on the first call. The accessors return
// references into this array, which stay valid until the program's static objects are destroyed.
const std::array<TavlinTimeframe, 17>& Shared() {
    static const std::array<TavlinTimeframe, 17> shared = [] {
        std::array<TavlinTimeframe, 17> result;
        for (std::size_t i = 0; i < Table.size(); ++i) result[i] = TavlinTimeframe(std::string(Table[i].code));
        return result;
    }();
    return shared;
}

const TimeframeInfo* Find(std::string_view code) {
    for (const auto& info : Table) {
        if (info.code == code) return &info;
    }
    return nullptr;
}

// Strips the six ASCII white-space characters only; the result is a view into the caller's text.
std::string_view TrimWhiteSpace(std::string_view text) {
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

const TavlinTimeframe& TavlinTimeframe::OneMinute() { return Shared()[0]; }
const TavlinTimeframe& TavlinTimeframe::FiveMinutes() { return Shared()[1]; }
const TavlinTimeframe& TavlinTimeframe::TenMinutes() { return Shared()[2]; }
const TavlinTimeframe& TavlinTimeframe::FifteenMinutes() { return Shared()[3]; }
const TavlinTimeframe& TavlinTimeframe::ThirtyMinutes() { return Shared()[4]; }
const TavlinTimeframe& TavlinTimeframe::OneHour() { return Shared()[5]; }
const TavlinTimeframe& TavlinTimeframe::TwoHours() { return Shared()[6]; }
const TavlinTimeframe& TavlinTimeframe::FourHours() { return Shared()[7]; }
const TavlinTimeframe& TavlinTimeframe::SixHours() { return Shared()[8]; }
const TavlinTimeframe& TavlinTimeframe::EightHours() { return Shared()[9]; }
const TavlinTimeframe& TavlinTimeframe::TwelveHours() { return Shared()[10]; }
const TavlinTimeframe& TavlinTimeframe::OneDay() { return Shared()[11]; }
const TavlinTimeframe& TavlinTimeframe::TwoDays() { return Shared()[12]; }
const TavlinTimeframe& TavlinTimeframe::ThreeDays() { return Shared()[13]; }
const TavlinTimeframe& TavlinTimeframe::OneWeek() { return Shared()[14]; }
const TavlinTimeframe& TavlinTimeframe::TwoWeeks() { return Shared()[15]; }
const TavlinTimeframe& TavlinTimeframe::OneMonth() { return Shared()[16]; }

std::vector<TavlinTimeframe> TavlinTimeframe::All() { return {Shared().begin(), Shared().end()}; }

bool TavlinTimeframe::TryParse(std::optional<std::string_view> code, TavlinTimeframe& result) {
    if (!code) return false;
    const std::string_view trimmed = TrimWhiteSpace(*code);
    // The month code must skip the lower-casing, which would turn it into "1m", one minute. So "
    // 1H " finds "1h", while " 1M " stays the month.
    const std::string normalized = trimmed == "1M" ? std::string(trimmed) : ToLowerInvariant(trimmed);
    for (std::size_t i = 0; i < Table.size(); ++i) {
        if (Table[i].code == normalized) {
            result = Shared()[i];
            return true;
        }
    }
    // On failure the caller's result keeps its earlier value.
    return false;
}

std::optional<TavlinTimeframe> TavlinTimeframe::TryParse(std::optional<std::string_view> code) {
    TavlinTimeframe result;
    if (!TryParse(code, result)) return std::nullopt;
    return result;
}

TavlinTimeframe TavlinTimeframe::Parse(std::optional<std::string_view> code) {
    TavlinTimeframe result;
    if (!TryParse(code, result)) {
        throw ArgumentError("Invalid timeframe: '" + std::string(code.value_or("")) + "'");
    }
    return result;
}

TavlinTimeframe TavlinTimeframe::FromTimeSpan(TimeSpan span) {
    // Integer division drops the fraction of a second, so a span of 60.9 seconds counts as 60 and
    // matches "1m".
    const std::int64_t seconds = span.Ticks() / TimeSpan::TicksPerSecond;
    for (std::size_t i = 0; i < Table.size(); ++i) {
        // Without the test for 0, a span shorter than one second would match the month's row.
        if (Table[i].seconds != 0 && Table[i].seconds == seconds) return Shared()[i];
    }
    throw ArgumentError("Unsupported timeframe: " + span.ToString());
}

std::string TavlinTimeframe::DisplayName() const {
    const TimeframeInfo* info = Find(value_);
    return info ? std::string(info->displayName) : value_;
}

TimeSpan TavlinTimeframe::ToTimeSpan() const {
    // This test has to come before the lookup: the month is in the table with 0 seconds and would
    // otherwise yield an empty span.
    if (IsCalendarBased()) {
        throw InvalidOperationError("1M (month) is calendar-based and cannot be represented as a fixed TimeSpan.");
    }
    const TimeframeInfo* info = Find(value_);
    if (!info) throw InvalidOperationError("No TimeSpan mapping for timeframe '" + value_ + "'");
    return TimeSpan(info->seconds * TimeSpan::TicksPerSecond);
}

TimeSpan TavlinTimeframe::ApproximateSpan() const {
    // Unknown codes still raise ToTimeSpan's error here.
    return IsCalendarBased() ? TimeSpan(30 * TimeSpan::TicksPerDay) : ToTimeSpan();
}

DateTime TavlinTimeframe::Floor(DateTime time) const {
    if (IsCalendarBased()) return DateTime(time.Year(), time.Month(), 1, 0, 0, 0, 0, time.Kind());
    // With "15m", 10:37 becomes 10:30.
    return TimeExtensions::FloorToStep(time, ToTimeSpan());
}

DateTime TavlinTimeframe::AddSteps(DateTime time, int n) const {
    if (IsCalendarBased()) return time.AddMonths(n);
    // The time is not floored first, so it keeps its offset within the bar: 10:07 plus two "1h"
    // steps is 12:07. A negative n steps back.
    return time.AddTicks(ToTimeSpan().Ticks() * n);
}

}  // namespace tavlin
