#pragma once

#include <string>
#include <string_view>

namespace tavlin {

// The one JSON form of every body exchanged with the discovery service: member names in camel case,
// matched without regard to case on reading; numbers also from strings that hold them; compact writing
// with no text or date-time written as null; enums as their numbers both ways. Each covered type has a
// fixed writer (members in declaration order) and a member table for reading, made once on first use.
//
// Covered types (T of Write and Read):
//   records           DiscoveryRunRequest, DiscoveryScanTarget, DiscoveryHealthDto, DiscoveryStatusDto,
//                     DiscoveryWorkerStatusDto, DiscoveryResultDto, and std::optional of each (none: null)
//   lists             std::vector and std::optional<std::vector> of DiscoveryResultDto, DiscoveryScanTarget
//   enums             DiscoveryRunState, DiscoveryThoroughness, RobustnessVerdict, WalkForwardVerdict,
//                     TavlinExchange, TavlinMarket
//   values            std::optional<std::string> (text), std::int32_t, double, bool, DateTime,
//                     std::optional<DateTime>
//   a free-form value json::Json
//
// Write raises ArgumentError for a NaN or infinite double. Read raises JsonFormatError for malformed
// text or a value that does not fit; a failed read gives no partly filled value.
class DiscoveryJsonContext {
public:
    static const DiscoveryJsonContext& Default();

    template <class T>
    std::string Write(const T& value) const;
    template <class T>
    T Read(std::string_view text) const;

private:
    DiscoveryJsonContext() = default;
};

}  // namespace tavlin
