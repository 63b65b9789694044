#include "devserver/market/SyntheticMarket.h"

#include <QUrlQuery>
#include <algorithm>
#include <cmath>
#include <string>

#include "api_contracts/market/VersionInfoDto.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "devserver/http/HttpServer.h"

namespace tavlin::devserver {

namespace {

std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

double Unit(std::uint64_t x) { return static_cast<double>(Mix(x) >> 11) * (1.0 / 9007199254740992.0); }

std::uint64_t KeyOf(const std::string& text, std::uint32_t seed) {
    std::uint64_t key = seed;
    for (const char c : text) {
        key = Mix(key ^ static_cast<unsigned char>(c));
    }
    return key;
}

std::int64_t UnixMinutes(DateTime time) { return (time.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMinute; }

DateTime NextOpen(const TavlinTimeframe& timeframe, DateTime open) {
    // A month is at most 31 days, so 32 days on always lands in the next one.
    return timeframe.IsCalendarBased() ? timeframe.Floor(open + TimeSpan(32 * TimeSpan::TicksPerDay))
                                       : open + timeframe.ToTimeSpan();
}

struct Seeded {
    const char* symbol;
    const char* base;
    double price;
};

constexpr Seeded seededTickers[] = {
    {"BTCUSDT", "BTC", 60000}, {"ETHUSDT", "ETH", 3000}, {"SOLUSDT", "SOL", 150},
    {"ADAUSDT", "ADA", 0.45},  {"XRPUSDT", "XRP", 0.6},  {"DOGEUSDT", "DOGE", 0.12},
};

double BasePrice(const TickerDto& ticker) {
    for (const Seeded& seeded : seededTickers) {
        if (ticker.Symbol == seeded.symbol) {
            return seeded.price;
        }
    }
    return 1;
}

QByteArray ToBytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

// The volume traded in one minute, to the cent.
double MinuteVolume(std::uint64_t key, std::int64_t unixMinute) {
    return std::round(50 + 950 * Unit(key ^ static_cast<std::uint64_t>(unixMinute) ^ 0x5151)) / 100;
}

}  // namespace

SyntheticMarket::SyntheticMarket(std::uint32_t seed) : seed_(seed) {
    std::int32_t id = 1;
    for (const char* market : {"spot", "futures"}) {
        for (const Seeded& seeded : seededTickers) {
            TickerDto ticker;
            ticker.TickerId = id++;
            ticker.Symbol = seeded.symbol;
            ticker.ExchangeName = "binance";
            ticker.MarketType = market;
            ticker.BaseAsset = seeded.base;
            ticker.QuoteAsset = "USDT";
            ticker.IsActive = true;
            ticker.InceptionDate = DateTime::Utc(2019, 1, 1);
            tickers_.push_back(ticker);
        }
    }
}

double SyntheticMarket::PriceAt(std::uint64_t key, double base, std::int64_t unixMinutes) const {
    // Slow swings plus per-minute noise: smooth enough to chart, never negative.
    const double t = static_cast<double>(unixMinutes);
    const double phase = Unit(key) * 6.283;
    const double swing = 0.25 * std::sin(t / 43200.0 + phase) + 0.08 * std::sin(t / 3100.0 + 2 * phase) +
                         0.02 * std::sin(t / 170.0 + 3 * phase);
    const double noise = 0.004 * (Unit(key ^ static_cast<std::uint64_t>(unixMinutes)) - 0.5);
    return base * std::exp(swing + noise);
}

CandleDto SyntheticMarket::CandleAt(const TickerDto& ticker, const TavlinTimeframe& timeframe, DateTime open,
                                    DateTime now) const {
    const std::uint64_t key = KeyOf(ticker.Symbol + "/" + ticker.MarketType, seed_);
    const double base = BasePrice(ticker);
    const DateTime close = NextOpen(timeframe, open);
    const std::int64_t first = UnixMinutes(open);
    const std::int64_t last = std::max(first, std::min(UnixMinutes(close), UnixMinutes(now)) - 1);
    const double openPrice = PriceAt(key, base, first);
    const double closePrice = PriceAt(key, base, last);
    // Every minute of the bar, so that its high, low and volume are those of its one-minute candles
    // folded together (what the stored history and the chart's aggregation make of them).
    double high = std::max(openPrice, closePrice);
    double low = std::min(openPrice, closePrice);
    double volume = 0;
    for (std::int64_t m = first; m <= last; ++m) {
        const double p = PriceAt(key, base, m);
        high = std::max(high, p);
        low = std::min(low, p);
        volume += MinuteVolume(key, m);
    }
    return CandleDto(open, timeframe, openPrice, high, low, closePrice, volume, close <= now, close);
}

std::vector<CandleDto> SyntheticMarket::Candles(const std::string& symbol, const std::string& market,
                                                const TavlinTimeframe& timeframe, int limit,
                                                std::optional<DateTime> start, std::optional<DateTime> end,
                                                DateTime now) const {
    std::vector<CandleDto> candles;
    const auto ticker = std::find_if(tickers_.begin(), tickers_.end(), [&](const TickerDto& t) {
        return t.Symbol == symbol && (market.empty() || t.MarketType == market);
    });
    if (ticker == tickers_.end() || limit <= 0) {
        return candles;
    }
    const DateTime inception = *ticker->InceptionDate;
    const DateTime stop = std::min(end.value_or(now), now);
    limit = std::min(limit, 5000);
    if (start) {
        for (DateTime open = timeframe.Floor(std::max(*start, inception));
             open <= stop && static_cast<int>(candles.size()) < limit; open = NextOpen(timeframe, open)) {
            if (open >= *start) {
                candles.push_back(CandleAt(*ticker, timeframe, open, now));
            }
        }
        return candles;
    }
    for (DateTime open = timeframe.Floor(stop); open >= inception && static_cast<int>(candles.size()) < limit;) {
        candles.push_back(CandleAt(*ticker, timeframe, open, now));
        const DateTime previous = timeframe.Floor(open - TimeSpan(TimeSpan::TicksPerMinute));
        if (previous >= open) {
            break;
        }
        open = previous;
    }
    std::reverse(candles.begin(), candles.end());
    return candles;
}

std::optional<CandleDto> SyntheticMarket::MinuteCandle(std::int32_t tickerId, std::int64_t unixMinute) const {
    const auto ticker =
        std::find_if(tickers_.begin(), tickers_.end(), [&](const TickerDto& t) { return t.TickerId == tickerId; });
    if (ticker == tickers_.end()) {
        return std::nullopt;
    }
    const DateTime open = DateTime::FromUnixMilliseconds(unixMinute * 60'000);
    return CandleAt(*ticker, TavlinTimeframe::OneMinute(), open, open + TimeSpan::FromMinutes(1));
}

void SyntheticMarket::Serve(HttpServer& server) const {
    server.Route("GET", "/api/version")
        .Respond(ScriptedResponse::Json(ToBytes(ApiJsonContext::Write(VersionInfoDto("dev", "0.0.0", "0.1.0", {})))));

    server.Route("GET", "/api/tickers").Respond([this](const RecordedRequest& request) {
        const bool all = QUrlQuery(QString::fromUtf8(request.Query)).queryItemValue("includeInactive") == "true";
        std::vector<TickerDto> list;
        for (const TickerDto& ticker : tickers_) {
            if (all || ticker.IsActive) {
                list.push_back(ticker);
            }
        }
        return ScriptedResponse::Json(ToBytes(ApiJsonContext::Write(list)));
    });

    server.Route("GET", "/api/tickers/names").Respond([this](const RecordedRequest& request) {
        const QString ids = QUrlQuery(QString::fromUtf8(request.Query)).queryItemValue("ids");
        std::vector<TickerDto> list;
        for (const QString& id : ids.split(',', Qt::SkipEmptyParts)) {
            for (const TickerDto& ticker : tickers_) {
                if (ticker.TickerId == id.toInt()) {
                    list.push_back(ticker);
                }
            }
        }
        return ScriptedResponse::Json(ToBytes(ApiJsonContext::Write(list)));
    });

    server.Route("GET", "/api/tickers/{asset}/icon").Respond(ScriptedResponse::WithStatus(204));

    server.Route("GET", "/api/candles/historical").Respond([this](const RecordedRequest& request) {
        const QUrlQuery query(QString::fromUtf8(request.Query));
        const auto value = [&](const char* key) { return query.queryItemValue(key, QUrl::FullyDecoded).toStdString(); };
        const auto timeframe = TavlinTimeframe::TryParse(value("timeframe"));
        if (!timeframe) {
            return ScriptedResponse::Error(400, "Unknown timeframe");
        }
        const std::string startText = value("startTime");
        const std::string endText = value("endTime");
        const std::optional<DateTime> start = startText.empty() ? std::nullopt : DateTime::TryParseIso8601(startText);
        const std::optional<DateTime> end = endText.empty() ? std::nullopt : DateTime::TryParseIso8601(endText);
        if ((!startText.empty() && !start) || (!endText.empty() && !end)) {
            return ScriptedResponse::Error(400, "Invalid time");
        }
        const int limit = query.hasQueryItem("limit") ? QString::fromStdString(value("limit")).toInt() : 500;
        const auto candles =
            Candles(value("symbol"), value("market"), *timeframe, limit, start, end, DateTime::UtcNow());
        return ScriptedResponse::Json(ToBytes(ApiJsonContext::Write(candles)));
    });
}

}  // namespace tavlin::devserver
