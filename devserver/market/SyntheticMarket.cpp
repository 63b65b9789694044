/*
 * Makes up a whole exchange market from one seed and serves it over HTTP, storing no candles: a
 * price is a pure function of a key, a base price and a minute number. The key hashes symbol,
 * market type and seed, so the same question gets the same answer in any order and after a
 * restart. CandleAt folds one-minute paths into a bar of any timeframe, and the candle lists,
 * single minutes and ticks all go through it, which keeps them consistent with each other. The
 * constructor fills the ticker lists that the lookups and routes then read; the current time is
 * passed in by the caller.
 */
#include "devserver/market/SyntheticMarket.h"

#include <QUrlQuery>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "api_contracts/registry/ApiJsonContext.h"
#include "devserver/http/HttpServer.h"

namespace tavlin::devserver {

namespace {

// The SplitMix64 step: neighbouring inputs, such as two consecutive minute numbers, come out
// unrelated. The arithmetic relies on unsigned 64-bit wraparound, and changing a constant or shift
// changes every generated price.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Keeps the top 53 bits of the hash, as many as a double holds exactly, and divides by 2^53, so
// the result is at least 0 and always below 1.
double Unit(std::uint64_t x) { return static_cast<double>(Mix(x) >> 11) * (1.0 / 9007199254740992.0); }

// Each character is mixed into the result of those before it, so order counts. The cast to
// unsigned char keeps the key the same on platforms where char is signed and where it is not.
std::uint64_t KeyOf(const std::string& text, std::uint32_t seed) {
    std::uint64_t key = seed;
    for (const char c : text) {
        key = Mix(key ^ static_cast<unsigned char>(c));
    }
    return key;
}

// Drops the seconds: 00:01:59 on 1 January 1970 gives 1. The division truncates toward zero, so
// this is a floor only from 1970 on.
std::int64_t UnixMinutes(DateTime time) { return (time.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMinute; }

DateTime MinuteStart(std::int64_t unixMinute) {
    return DateTime(DateTime::UnixEpochTicks + unixMinute * TimeSpan::TicksPerMinute, DateTimeKind::Utc);
}

// The open of the following bar, which is also this bar's close. Months differ in length, so they
// can't be stepped by a fixed span: 1 February plus 32 days is early March, which floors to 1
// March.
DateTime NextOpen(const TavlinTimeframe& timeframe, DateTime open) {
    // A month is at most 31 days, so 32 days on always lands in the next one.
    return timeframe.IsCalendarBased() ? timeframe.Floor(open + TimeSpan(32 * TimeSpan::TicksPerDay))
                                       : open + timeframe.ToTimeSpan();
}

// The four-iterator form of std::equal also compares lengths, so a prefix does not match. The
// casts are needed because tolower is undefined for negative char values.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

QByteArray ToBytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

// Slow swings plus per-minute noise: smooth enough to chart, never negative. The price at the start of
// the minute, which is the open of its candle and the close of the one before.
double PriceAt(std::uint64_t key, double base, std::int64_t unixMinutes) {
    // Time is in minutes, so the three waves repeat after about 188 days, 13.5 days and 18 hours.
    // The phase comes from the key, which keeps coins from moving in step.
    const double t = static_cast<double>(unixMinutes);
    const double phase = Unit(key) * 6.283;
    const double swing = 0.25 * std::sin(t / 43200.0 + phase) + 0.08 * std::sin(t / 3100.0 + 2 * phase) +
                         0.02 * std::sin(t / 170.0 + 3 * phase);
    // At most 0.002 either way. With the waves' 0.35 the exponent stays within 0.352, so a base of
    // 60000 moves between about 42200 and 85300, and exp keeps the price above zero.
    const double noise = 0.004 * (Unit(key ^ static_cast<std::uint64_t>(unixMinutes)) - 0.5);
    return base * std::exp(swing + noise);
}

// The volume traded in one minute, to the cent.
double MinuteVolume(std::uint64_t key, std::int64_t unixMinute) {
    // Between 0.5 and 10: a draw of 0.5 gives 525 / 100 = 5.25. The extra constant separates this
    // draw from the price noise, which hashes the same key and minute.
    return std::round(50 + 950 * Unit(key ^ static_cast<std::uint64_t>(unixMinute) ^ 0x5151)) / 100;
}

struct Bar {
    double Open = 0;
    double High = 0;
    double Low = 0;
    double Close = 0;
    double Volume = 0;
};

// One minute of prices: from the open through the high and the low (which first is seeded) to the
// close, in straight lines between those four points.
class MinutePath {
public:
    // The high lies up to 0.12% above the larger of open and close, the low up to 0.12% below the
    // smaller. For 100 to 101 the high is at least 101 and below 101.13, so the range always
    // contains both ends.
    MinutePath(std::uint64_t key, std::int64_t unixMinute, double open, double close) {
        const std::uint64_t salt = key ^ static_cast<std::uint64_t>(unixMinute);
        whole_.Open = open;
        whole_.Close = close;
        whole_.High = std::max(open, close) * (1 + 0.0012 * Unit(salt ^ 0x1111));
        whole_.Low = std::min(open, close) * (1 - 0.0012 * Unit(salt ^ 0x2222));
        whole_.Volume = MinuteVolume(key, unixMinute);
        salt_ = salt;
    }

    const Bar& Whole() const { return whole_; }

    // The minute's candle up to that second (0 to 60) of it.
    Bar Until(double second) const {
        // Each draw has its own constant, so the order and the turning times don't depend on the
        // second asked for. Repeated calls within a minute therefore follow one and the same path.
        const bool highFirst = Unit(salt_ ^ 0x3333) < 0.5;
        // The first turn falls in seconds 4 to 26 and the second in 32 to 54, so the times
        // strictly increase and the division below never meets a zero span.
        const double turns[4] = {0, 4 + 22 * Unit(salt_ ^ 0x4444), 32 + 22 * Unit(salt_ ^ 0x5555), 60};
        const double prices[4] = {whole_.Open, highFirst ? whole_.High : whole_.Low,
                                  highFirst ? whole_.Low : whole_.High, whole_.Close};
        second = std::clamp(second, 0.0, 60.0);
        // Volume grows evenly with time, so 15 seconds in, a quarter of the minute's volume has
        // traded.
        Bar bar{whole_.Open, whole_.Open, whole_.Open, whole_.Open, whole_.Volume * second / 60};
        for (int i = 1; i < 4; ++i) {
            if (second >= turns[i]) {
                bar.Close = prices[i];
            } else {
                // With the high of 102 first, at second 10, and an open of 100, second 5 is
                // halfway along: the close is 101, the high so far 101 and the low still 100.
                const double along = (second - turns[i - 1]) / (turns[i] - turns[i - 1]);
                bar.Close = prices[i - 1] + (prices[i] - prices[i - 1]) * along;
            }
            bar.High = std::max(bar.High, bar.Close);
            bar.Low = std::min(bar.Low, bar.Close);
            // Later turns have not happened yet; going on would extrapolate backwards along a
            // segment still to come.
            if (second < turns[i]) break;
        }
        return bar;
    }

private:
    Bar whole_;
    std::uint64_t salt_ = 0;
};

// The price is the level PriceAt swings around, not the price at a particular time.
struct SeededCoin {
    const char* base;
    double price;
};

// The first twelve tickers (ids 1 to 12): these coins against USDT on Binance, spot then futures.
constexpr SeededCoin binanceCoins[] = {
    {"BTC", 60000}, {"ETH", 3000}, {"SOL", 150}, {"ADA", 0.45}, {"XRP", 0.6}, {"DOGE", 0.12},
};

// Then these against USD on Kraken's spot market.
constexpr SeededCoin krakenCoins[] = {
    {"BTC", 60000}, {"ETH", 3000}, {"SOL", 150},      {"XRP", 0.6},      {"DOGE", 0.12},    {"ADA", 0.45},
    {"DOT", 7},     {"LINK", 15},  {"LTC", 80},       {"BCH", 400},      {"AVAX", 35},      {"MATIC", 0.7},
    {"ATOM", 8},    {"UNI", 7},    {"XLM", 0.11},     {"ALGO", 0.18},    {"TRX", 0.12},     {"ETC", 25},
    {"FIL", 5},     {"AAVE", 90},  {"XTZ", 0.9},      {"EOS", 0.7},      {"MKR", 2500},     {"COMP", 55},
    {"SNX", 2.5},   {"GRT", 0.2},  {"SUSHI", 1},      {"YFI", 7000},     {"CRV", 0.5},      {"BAT", 0.25},
    {"ZEC", 25},    {"DASH", 30},  {"XMR", 130},      {"MANA", 0.45},    {"SAND", 0.45},    {"AXS", 7},
    {"APE", 1.5},   {"ENJ", 0.3},  {"CHZ", 0.1},      {"FLOW", 0.8},     {"NEAR", 5},       {"FTM", 0.6},
    {"KSM", 30},    {"OP", 2.5},   {"ARB", 1.1},      {"INJ", 25},       {"APT", 9},        {"SUI", 1},
    {"SEI", 0.5},   {"TIA", 8},    {"PEPE", 0.00001}, {"SHIB", 0.00002}, {"BONK", 0.00002}, {"WIF", 2.5},
    {"RENDER", 8},  {"FET", 1.5},  {"OCEAN", 0.7},    {"LDO", 2},        {"RPL", 25},       {"IMX", 2},
    {"BLUR", 0.3},  {"GMX", 30},   {"DYDX", 2},       {"1INCH", 0.4},    {"BAL", 4},        {"BAND", 1.5},
    {"KNC", 0.6},   {"ZRX", 0.4},  {"STORJ", 0.5},    {"LRC", 0.25},     {"ANKR", 0.04},    {"SKL", 0.07},
    {"CELO", 0.7},  {"QNT", 100},  {"ICP", 12},       {"HBAR", 0.1},     {"VET", 0.03},     {"EGLD", 40},
    {"MINA", 0.8},  {"KAVA", 0.7}, {"ROSE", 0.1},     {"WOO", 0.3},      {"JASMY", 0.02},   {"GALA", 0.04},
    {"AUDIO", 0.2}, {"BICO", 0.4}, {"API3", 2},       {"RARI", 1.5},     {"LPT", 12},       {"PAXG", 2300},
    {"TON", 6},     {"STX", 2},    {"ORCA", 2},       {"RAY", 1.8},      {"JUP", 1},        {"PYTH", 0.5},
    {"JTO", 3},     {"GLMR", 0.3}, {"MOVR", 12},      {"ASTR", 0.1},     {"ENS", 15},       {"AKT", 3},
    {"NANO", 1},    {"SC", 0.006}, {"ICX", 0.25},     {"QTUM", 3.5},     {"LSK", 1.2},      {"KEEP", 0.15},
};

// A seeded history start between 2016 and 2023 for the n-th Kraken coin; the first two are older.
DateTime KrakenInception(int n) {
    if (n == 0) return DateTime::Utc(2013, 10, 6);
    if (n == 1) return DateTime::Utc(2015, 8, 7);
    // For n = 2 this gives 15 November 2022. The day never exceeds 28, so the date is valid in
    // every month.
    return DateTime::Utc(2016 + (n * 3) % 8, 1 + (n * 5) % 12, 1 + (n * 7) % 28);
}

}  // namespace

// Ids follow the order of adding: 1 to 12 for Binance, 13 to 120 for the Kraken spot table, 121 to
// 124 for the extra listings and 125 to 127 for the retired ones. Inserting a coin shifts the ids
// after it, but not its neighbours' prices, since the id is no part of the key.
SyntheticMarket::SyntheticMarket(std::uint32_t seed) : seed_(seed) {
    std::int32_t id = 1;
    const auto add = [&](const char* exchange, const char* market, std::string base, const char* quote, double price,
                         std::optional<DateTime> inception, std::optional<DateTime> delisted = std::nullopt) {
        TickerDto ticker;
        ticker.TickerId = id++;
        // Must come before base is moved into BaseAsset below.
        ticker.Symbol = base + quote;
        ticker.ExchangeName = exchange;
        ticker.MarketType = market;
        ticker.BaseAsset = std::move(base);
        ticker.QuoteAsset = quote;
        ticker.IsActive = !delisted;
        ticker.InceptionDate = inception;
        tickers_.push_back(ticker);
        // Pushed together with the ticker, so both vectors share an index; ListingOf depends on
        // that.
        listings_.push_back(Listing{price, delisted});
    };
    for (const char* market : {"spot", "futures"}) {
        for (const SeededCoin& coin : binanceCoins)
            add("binance", market, coin.base, "USDT", coin.price, DateTime::Utc(2019, 1, 1));
    }
    int n = 0;
    for (const SeededCoin& coin : krakenCoins)
        add("kraken", "spot", coin.base, "USD", coin.price, KrakenInception(n++));
    add("kraken", "futures", "BTC", "USD", 60000, DateTime::Utc(2018, 8, 31));
    add("kraken", "margin", "ETH", "USD", 3000, DateTime::Utc(2017, 3, 1));
    // Delisted at midnight, so that every bar up to a day long ends with the history.
    add("kraken", "spot", "LUNA", "USD", 80, DateTime::Utc(2021, 2, 1), DateTime::Utc(2022, 5, 13));
    // Without an inception date there is no history: the candle list comes back empty, and single
    // minutes and ticks yield nothing.
    add("kraken", "spot", "FTT", "USD", 25, std::nullopt, DateTime::Utc(2022, 11, 12));

    for (const auto& [base, inception] :
         {std::pair{"BSV", std::optional(DateTime::Utc(2018, 11, 15))},
          std::pair{"REP", std::optional(DateTime::Utc(2016, 10, 1))}, std::pair{"GNO", std::optional<DateTime>()}}) {
        TickerDto ticker;
        ticker.TickerId = id++;
        ticker.Symbol = std::string(base) + "USD";
        ticker.ExchangeName = "kraken";
        ticker.MarketType = "spot";
        ticker.BaseAsset = base;
        ticker.QuoteAsset = "USD";
        ticker.IsActive = false;
        ticker.InceptionDate = inception;
        // Kept out of tickers_ and without a listing, so Find and the full ticker list don't show
        // them; only the names route looks them up by id.
        retired_.push_back(ticker);
    }
}

// The symbol must match exactly, while exchange and market ignore case and match anything when
// empty. The first match in list order wins: BTCUSD with no market gives Kraken's spot ticker,
// added before the futures one. The pointer refers into tickers_, as ListingOf needs.
const TickerDto* SyntheticMarket::Find(std::string_view exchange, std::string_view symbol,
                                       std::string_view market) const {
    for (const TickerDto& ticker : tickers_) {
        if (ticker.Symbol == symbol && (exchange.empty() || SameIgnoringCase(ticker.ExchangeName, exchange)) &&
            (market.empty() || SameIgnoringCase(ticker.MarketType, market))) {
            return &ticker;
        }
    }
    return nullptr;
}

const SyntheticMarket::Listing& SyntheticMarket::ListingOf(const TickerDto& ticker) const {
    // The index comes from the address, so the ticker must be the element of tickers_ itself; a
    // copy or a retired ticker has no valid index here.
    return listings_[static_cast<std::size_t>(&ticker - tickers_.data())];
}

// Builds the bar as it stands at now. For a five-minute bar opening at 12:00, seen at 12:03:30, it
// folds the minutes 12:00 to 12:02 whole and adds the first 30 seconds of 12:03. The open must be
// on a whole minute. The work grows with the minutes elapsed, up to 1440 for a day.
CandleDto SyntheticMarket::CandleAt(const TickerDto& ticker, const TavlinTimeframe& timeframe, DateTime open,
                                    DateTime now) const {
    const Listing& listing = ListingOf(ticker);
    const bool ended = listing.Delisted && now >= *listing.Delisted;
    // Time stops at the delisting, so a bar reaching past it holds only the minutes before and is
    // reported as closed.
    if (ended) now = *listing.Delisted;
    const std::uint64_t key = KeyOf(ticker.Symbol + "/" + ticker.MarketType, seed_);
    const DateTime close = NextOpen(timeframe, open);
    // What of the bar has happened: its whole minutes, then the part of the minute forming.
    const DateTime until = std::max(open, std::min(close, now));
    const std::int64_t first = UnixMinutes(open);
    const std::int64_t whole = UnixMinutes(until);
    const double second =
        static_cast<double>(until.Ticks() - MinuteStart(whole).Ticks()) / static_cast<double>(TimeSpan::TicksPerSecond);
    // Every minute of the bar, so that its high, low and volume are those of its one-minute candles
    // folded together (what the stored history and the chart's aggregation make of them).
    double price = PriceAt(key, listing.Price, first);
    Bar bar{price, price, price, price, 0};
    for (std::int64_t m = first; m < whole; ++m) {
        const double next = PriceAt(key, listing.Price, m + 1);
        const Bar minute = MinutePath(key, m, price, next).Whole();
        bar.High = std::max(bar.High, minute.High);
        bar.Low = std::min(bar.Low, minute.Low);
        bar.Volume += minute.Volume;
        // One minute's close is the next one's open, so the prices join up without a gap and each
        // is computed once. After the loop this is the price at the start of the forming minute.
        price = next;
    }
    if (second > 0) {
        const Bar forming = MinutePath(key, whole, price, PriceAt(key, listing.Price, whole + 1)).Until(second);
        bar.High = std::max(bar.High, forming.High);
        bar.Low = std::min(bar.Low, forming.Low);
        bar.Volume += forming.Volume;
        price = forming.Close;
    }
    return CandleDto(open, timeframe, bar.Open, bar.High, bar.Low, price, bar.Volume, ended || close <= now, close);
}

std::vector<CandleDto> SyntheticMarket::Candles(const std::string& symbol, const std::string& market,
                                                const TavlinTimeframe& timeframe, int limit,
                                                std::optional<DateTime> start, std::optional<DateTime> end,
                                                DateTime now) const {
    // No exchange is given, so the first listing with this symbol and market is taken, whichever
    // exchange it is on.
    const TickerDto* ticker = Find("", symbol, market);
    if (ticker == nullptr) return {};
    return Candles(*ticker, timeframe, limit, start, end, now);
}

std::vector<CandleDto> SyntheticMarket::Candles(const TickerDto& ticker, const TavlinTimeframe& timeframe, int limit,
                                                std::optional<DateTime> start, std::optional<DateTime> end,
                                                DateTime now) const {
    std::vector<CandleDto> candles;
    if (!ticker.InceptionDate || limit <= 0) {
        return candles;
    }
    const Listing& listing = ListingOf(ticker);
    const DateTime inception = *ticker.InceptionDate;
    // An end in the future is cut to now, so no bar is returned that has not opened yet. A bar
    // opening exactly at the stop is included.
    const DateTime stop = std::min(end.value_or(now), now);
    // The bars that open before the history ends.
    const auto opened = [&](DateTime open) { return open <= stop && (!listing.Delisted || open < *listing.Delisted); };
    limit = std::min(limit, 5000);
    if (start) {
        for (DateTime open = timeframe.Floor(std::max(*start, inception));
             opened(open) && static_cast<int>(candles.size()) < limit; open = NextOpen(timeframe, open)) {
            // Flooring can land before the requested start: 12:03 on five-minute bars floors to
            // 12:00, which is skipped, and 12:05 comes first.
            if (open >= *start) {
                candles.push_back(CandleAt(ticker, timeframe, open, now));
            }
        }
        return candles;
    }
    DateTime open = timeframe.Floor(stop);
    // A floored stop can't be later than the stop, so only a delisting makes this test fail and
    // the dereference is valid. The walk then begins at the bar holding the last minute traded:
    // for a delisting at midnight and hourly bars, 23:00 the day before.
    if (!opened(open)) open = timeframe.Floor(*listing.Delisted - TimeSpan(TimeSpan::TicksPerMinute));
    for (; open >= inception && static_cast<int>(candles.size()) < limit;) {
        // Computed as of now rather than stop, so a past bar that straddles the requested end
        // still comes out complete.
        candles.push_back(CandleAt(ticker, timeframe, open, now));
        // One minute before the open lies in the previous bar whatever its length, so months work
        // too: 1 March steps to the last day of February, then floors to 1 February.
        const DateTime previous = timeframe.Floor(open - TimeSpan(TimeSpan::TicksPerMinute));
        // Ends the walk if flooring fails to move back, which would otherwise repeat the same bar
        // up to the limit.
        if (previous >= open) {
            break;
        }
        open = previous;
    }
    // Gathered newest first so that the limit keeps the latest bars; callers get them oldest
    // first, as from the branch with a start.
    std::reverse(candles.begin(), candles.end());
    return candles;
}

std::optional<CandleDto> SyntheticMarket::MinuteCandle(std::int32_t tickerId, std::int64_t unixMinute) const {
    const auto ticker =
        std::find_if(tickers_.begin(), tickers_.end(), [&](const TickerDto& t) { return t.TickerId == tickerId; });
    if (ticker == tickers_.end()) {
        return std::nullopt;
    }
    const DateTime open = MinuteStart(unixMinute);
    // Nothing before the history began or after the coin was delisted.
    const std::optional<DateTime>& delisted = ListingOf(*ticker).Delisted;
    if (!ticker->InceptionDate || open < *ticker->InceptionDate || (delisted && open >= *delisted)) {
        return std::nullopt;
    }
    // Passing the minute's own end as now makes the candle complete and closed, whatever the real
    // time is. Callers must not ask for minutes that have yet to pass if they don't want them.
    return CandleAt(*ticker, TavlinTimeframe::OneMinute(), open, open + TimeSpan::FromMinutes(1));
}

std::optional<TickerTickDto> SyntheticMarket::Tick(const TickerDto& ticker, DateTime now) const {
    if (!ticker.IsActive || !ticker.InceptionDate || now < *ticker.InceptionDate) {
        return std::nullopt;
    }
    const TavlinTimeframe& day = TavlinTimeframe::OneDay();
    const CandleDto today = CandleAt(ticker, day, day.Floor(now), now);
    // A fraction of the day's open, not a percentage: 60000 to 61500 gives 0.025.
    const double change = today.Open() > 0 ? (today.Close() - today.Open()) / today.Open() : 0;
    // The day's volume is turned into quote currency at the latest price, not at the price of each
    // minute.
    return TickerTickDto(ticker.ExchangeName, ticker.Symbol, ticker.MarketType, today.Close(), change,
                         today.Volume() * today.Close(), now);
}

// The handlers keep this pointer, so the market must outlive the server's use of the routes. The
// clock is copied into the candle handler and read on each request, so forming bars advance
// between calls.
void SyntheticMarket::Serve(HttpServer& server, Clock clock) const {
    // Delisted coins are listed too, with or without includeInactive: the window tags them "DELISTED".
    const auto listed = [this](const RecordedRequest&) {
        return ScriptedResponse::Json(ToBytes(ApiJsonContext::Write(tickers_)));
    };
    server.Route("GET", "/api/tickers").Respond(listed);

    // Answers in the order of the ids asked for, repeats included, and skips those that are
    // unknown or not numbers: "125,x,1" returns ticker 125, then ticker 1.
    server.Route("GET", "/api/tickers/names").Respond([this](const RecordedRequest& request) {
        const QString ids = QUrlQuery(QString::fromUtf8(request.Query)).queryItemValue("ids");
        std::vector<TickerDto> list;
        for (const QString& id : ids.split(',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const int wanted = id.trimmed().toInt(&ok);
            if (!ok) continue;
            for (const auto* known : {&tickers_, &retired_}) {
                for (const TickerDto& ticker : *known) {
                    if (ticker.TickerId == wanted) list.push_back(ticker);
                }
            }
        }
        return ScriptedResponse::Json(ToBytes(ApiJsonContext::Write(list)));
    });

    server.Route("GET", "/api/tickers/{asset}/icon").Respond(ScriptedResponse::WithStatus(204));

    server.Route("GET", "/api/candles/historical").Respond([this, clock](const RecordedRequest& request) {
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
        // An empty time counts as not given; only text that was sent but can't be parsed is
        // refused.
        if ((!startText.empty() && !start) || (!endText.empty() && !end)) {
            return ScriptedResponse::Error(400, "Invalid time");
        }
        // A limit that isn't a number converts to 0, which yields an empty list, while leaving it
        // out means 500. Candles caps larger values at 5000.
        const int limit = query.hasQueryItem("limit") ? QString::fromStdString(value("limit")).toInt() : 500;
        const TickerDto* ticker = Find(value("exchange"), value("symbol"), value("market"));
        // An unknown ticker gets an empty list rather than an error, just like one without
        // history.
        const auto candles =
            ticker == nullptr ? std::vector<CandleDto>() : Candles(*ticker, *timeframe, limit, start, end, clock());
        return ScriptedResponse::Json(ToBytes(ApiJsonContext::Write(candles)));
    });
}

}  // namespace tavlin::devserver
