/*
 * Turns optional timeframe codes into labels, timeframes and sort places, with a fallback for a
 * code that is missing or does not parse, so callers need no check of their own.
 */
#include "desktop/Views/MainWindow/features/discovery/DiscoveryTimeframes.h"

namespace tavlin {

namespace {

std::optional<TavlinTimeframe> Parse(const std::optional<std::string>& code) {
    if (!code) return std::nullopt;
    return TavlinTimeframe::TryParse(std::optional<std::string_view>(*code));
}

}  // namespace

QString DiscoveryTimeframes::TimeframeLabel(const std::optional<std::string>& code) {
    if (const auto timeframe = Parse(code)) return QString::fromStdString(timeframe->DisplayName());
    return QString::fromStdString(code.value_or(std::string()));
}

TavlinTimeframe DiscoveryTimeframes::ParseTimeframeOrDay(const std::optional<std::string>& code) {
    return Parse(code).value_or(TavlinTimeframe::OneDay());
}

// Compares text exactly and does not parse: "1h" gives 4, while "1H" or a missing code gives 10,
// which sorts after the listed ones.
std::size_t DiscoveryTimeframes::ScanPosition(const std::optional<std::string>& code) {
    for (std::size_t i = 0; i < DiscoveryScanTimeframes.size(); ++i) {
        if (code && *code == DiscoveryScanTimeframes[i]) return i;
    }
    return DiscoveryScanTimeframes.size();
}

}  // namespace tavlin
