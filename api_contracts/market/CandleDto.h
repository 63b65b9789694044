#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/market/TimeframeJson.h"
#include "core/candles/ICandle.h"
#include "core/market/TavlinTimeframe.h"
#include "core/time/DateTime.h"

namespace tavlin {

// The server's candle, and the candle type of every backtest: the engine also reads each candle's
// timeframe. An immutable value; the class is final and its getters inline, so code generic over
// CandleLike reads it without virtual calls.
class CandleDto final : public ICandle {
public:
    // Zero values and no timeframe, as a candle read from an object without members.
    CandleDto() = default;
    CandleDto(DateTime openTime, std::optional<TavlinTimeframe> timeFrame, double open, double high, double low,
              double close, double volume, bool isFinalized, std::optional<DateTime> closeTime = std::nullopt)
        : openTime_(openTime),
          timeFrame_(std::move(timeFrame)),
          open_(open),
          high_(high),
          low_(low),
          close_(close),
          volume_(volume),
          isFinalized_(isFinalized),
          closeTime_(closeTime) {}

    CandleDto(const CandleDto&) = default;
    CandleDto(CandleDto&&) noexcept = default;
    CandleDto& operator=(const CandleDto&) = default;
    CandleDto& operator=(CandleDto&&) noexcept = default;
    ~CandleDto() override = default;

    DateTime OpenTime() const override { return openTime_; }  // UTC start of the period
    // Nothing only when the server's JSON had no timeframe; every candle the program builds has one.
    const std::optional<TavlinTimeframe>& TimeFrame() const { return timeFrame_; }
    double Open() const override { return open_; }
    double High() const override { return high_; }
    double Low() const override { return low_; }
    double Close() const override { return close_; }
    double Volume() const override { return volume_; }
    // False for the candle still forming.
    bool IsFinalized() const { return isFinalized_; }
    // End of the period when the server gives it.
    const std::optional<DateTime>& CloseTime() const { return closeTime_; }

    // CandleDto { OpenTime = 2024-05-01T13:45:00Z, TimeFrame = 4h, Open = 1, ... }, for logs and test failures.
    std::string ToString() const;

    // Over all members: NaN equals NaN, times by instant, the timeframe by its code.
    bool operator==(const CandleDto& other) const;

private:
    DateTime openTime_;
    std::optional<TavlinTimeframe> timeFrame_;
    double open_ = 0;
    double high_ = 0;
    double low_ = 0;
    double close_ = 0;
    double volume_ = 0;
    bool isFinalized_ = false;
    std::optional<DateTime> closeTime_;
};

TAVLIN_API_JSON_CONTRACT(CandleDto, "CandleDto");
TAVLIN_API_JSON_CONTRACT(std::vector<CandleDto>, "List<CandleDto>");

// Every chart load reads a candle list, so plain candle text is read without a document.
template <>
struct ApiJsonDirectRead<CandleDto> {
    static std::optional<CandleDto> TryRead(std::string_view text);
};
template <>
struct ApiJsonDirectRead<std::vector<CandleDto>> {
    static std::optional<std::vector<CandleDto>> TryRead(std::string_view text);
};

}  // namespace tavlin

template <>
struct std::hash<tavlin::CandleDto> {
    std::size_t operator()(const tavlin::CandleDto& candle) const noexcept;
};
