/*
 * Keeps the chart's candles and one cached set of finer candles, valid only for the span whose key
 * it was stored under.
 */
#include "desktop/Views/MainWindow/features/strategy/ChartFeed.h"

#include <algorithm>

#include "core/enums/EnumInfo.h"
#include "core/market/TimeExtensions.h"

namespace tavlin {

std::optional<std::string> ChartFeed::IntrabarKey() const {
    if (candles_.size() < 2) return std::nullopt;
    return EnumToString(market_.Exchange) + "|" + market_.Symbol + "|" + EnumToString(market_.Market) + "|" +
           std::to_string(TimeExtensions::ToUnixMs(candles_.front().OpenTime())) + "|" +
           std::to_string(TimeExtensions::ToUnixMs(candles_.back().OpenTime()));
}

const IntrabarCandles* ChartFeed::CachedIntrabar() const {
    const std::optional<std::string> key = IntrabarKey();
    // The key is rebuilt from the present candles, so a changed first or last candle time makes
    // the cached set unusable without an explicit clear.
    if (!intrabarFilled_ || !key || *key != intrabarKey_ || !intrabar_) return nullptr;
    return &*intrabar_;
}

void ChartFeed::FillIntrabar(std::string key, std::optional<IntrabarCandles> candles) {
    intrabarFilled_ = true;
    intrabarKey_ = std::move(key);
    intrabar_ = std::move(candles);
}

void ChartFeed::ClearIntrabar() {
    intrabarFilled_ = false;
    intrabarKey_.clear();
    intrabar_.reset();
}

void ChartFeed::SetChartCandles(const std::vector<CandleDto>& candles, std::uint64_t revision,
                                std::size_t changedFrom) {
    if (revision_ && *revision_ == revision && candles_.size() == candles.size()) return;
    // A partial copy needs the directly preceding revision and a start within the kept list;
    // otherwise everything is copied.
    if (!revision_ || *revision_ + 1 != revision || changedFrom > candles_.size()) {
        candles_ = candles;
    } else {
        // With 500 kept, 501 given and changedFrom 499, 499 stay and two are copied. The minimum
        // keeps the start in range when the list shrank.
        const std::size_t from = std::min(changedFrom, candles.size());
        candles_.resize(from);
        candles_.insert(candles_.end(), candles.begin() + static_cast<std::ptrdiff_t>(from), candles.end());
    }
    revision_ = revision;
}

}  // namespace tavlin
