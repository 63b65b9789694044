/*
 * Reads one candle or a list of candles straight from JSON text, without building a document. One
 * ApiJsonScanner passes by reference through all the readers, and its position is their shared
 * state: each reader consumes its own value and leaves the scanner at the comma or bracket behind
 * it. The first false ends the whole read, and TryRead turns it into nullopt. ApiJsonContext::Read
 * then gives the same text to the document reader, so a refusal here costs time but isn't yet an
 * error.
 */
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "api_contracts/json/ApiJsonScanner.h"
#include "api_contracts/market/CandleDto.h"
#include "core/text/TextCase.h"

namespace tavlin {

namespace {

// The candle's members as its contract names them, matched without regard to case as the document
// reader does. A member given twice is left to that reader: which of the two wins depends on the
// spellings there.
enum Member : std::uint32_t { OpenTime, TimeFrame, Open, High, Low, Close, Volume, IsFinalized, CloseTime, Unknown };

// The index in names is cast to Member, so both lists must keep the same order: "high" stands at
// index 3, which is High.
Member MemberNamed(std::string_view name) {
    constexpr std::string_view names[] = {"openTime", "timeFrame", "open",        "high",     "low",
                                          "close",    "volume",    "isFinalized", "closeTime"};
    for (std::uint32_t i = 0; i < std::size(names); ++i) {
        // The exact spelling first: it is what the server writes.
        if (name == names[i] || EqualsIgnoreCase(name, names[i])) return static_cast<Member>(i);
    }
    return Unknown;
}

// Leaves time untouched when the value isn't a string or doesn't parse as ISO 8601.
bool ReadTime(ApiJsonScanner& scanner, DateTime& time) {
    std::string_view text;
    if (!scanner.String(text)) return false;
    const auto parsed = DateTime::TryParseIso8601(text);
    if (!parsed) return false;
    time = parsed->SpecifyKind(DateTimeKind::Utc);
    return true;
}

// The first character only chooses which literal to require: anything but 't' is checked against
// "false", so a quoted "true" is refused. value is set before that check and counts only when the
// result is true.
bool ReadBool(ApiJsonScanner& scanner, bool& value) {
    if (scanner.Peek() == 't') return (value = true, scanner.Literal("true"));
    return (value = false, scanner.Literal("false"));
}

// The timeframe keeps only its code, as its contract reads it; the derived members may hold anything.
bool ReadTimeframe(ApiJsonScanner& scanner, std::optional<TavlinTimeframe>& timeframe) {
    // A null timeframe leaves the optional empty, whereas {} or {"value":null} gives a timeframe
    // with an empty code.
    if (scanner.Peek() == 'n') {
        timeframe.reset();
        return scanner.Literal("null");
    }
    if (!scanner.Take('{')) return false;
    std::string_view code;
    bool seen = false;
    if (!scanner.Take('}')) {
        do {
            std::string_view name;
            if (!scanner.String(name) || !scanner.Take(':')) return false;
            if (name == "value" || EqualsIgnoreCase(name, "value")) {
                // A second "value" is refused, as repeated candle members are.
                if (seen) return false;
                seen = true;
                if (scanner.Peek() == 'n') {
                    if (!scanner.Literal("null")) return false;
                    code = {};
                } else if (!scanner.String(code)) {
                    return false;
                }
            } else if (!scanner.Skip(ApiJsonScanner::MaxDepth - 3)) {
                return false;
            }
        } while (scanner.Take(','));
        if (!scanner.Take('}')) return false;
    }
    // code is only a view, so the timeframe gets a string of its own.
    timeframe.emplace(std::string(code));
    return true;
}

// Collects the members in locals, because CandleDto has no setters, and assigns candle only at the
// end. After a false result the caller's candle is as it was.
bool ReadCandle(ApiJsonScanner& scanner, CandleDto& candle) {
    // The zero values of an absent member, as the contract's reader starts from.
    DateTime openTime{};
    std::optional<TavlinTimeframe> timeFrame;
    double open = 0, high = 0, low = 0, close = 0, volume = 0;
    bool isFinalized = false;
    std::optional<DateTime> closeTime;
    std::uint32_t seen = 0;

    if (!scanner.Take('{')) return false;
    if (!scanner.Take('}')) {
        do {
            std::string_view name;
            if (!scanner.String(name) || !scanner.Take(':')) return false;
            const Member member = MemberNamed(name);
            if (member != Unknown) {
                // One bit per known member: High is 3, so it sets bit value 8, and a second "high"
                // or "HIGH" finds it set. Unknown names have no bit and may repeat.
                if (seen & (1u << member)) return false;
                seen |= 1u << member;
            }
            bool read = false;
            switch (member) {
                case OpenTime: read = ReadTime(scanner, openTime); break;
                case TimeFrame: read = ReadTimeframe(scanner, timeFrame); break;
                case Open: read = scanner.ApiDouble(open); break;
                case High: read = scanner.ApiDouble(high); break;
                case Low: read = scanner.ApiDouble(low); break;
                case Close: read = scanner.ApiDouble(close); break;
                case Volume: read = scanner.ApiDouble(volume); break;
                case IsFinalized: read = ReadBool(scanner, isFinalized); break;
                case CloseTime:
                    // Null and an absent member both leave closeTime empty.
                    if (scanner.Peek() == 'n') {
                        read = scanner.Literal("null");
                    } else {
                        DateTime time;
                        read = ReadTime(scanner, time);
                        closeTime = time;
                    }
                    break;
                // Two levels are taken off the limit for the list and the candle around this
                // value; ReadTimeframe takes off three, for its own object as well.
                case Unknown: read = scanner.Skip(ApiJsonScanner::MaxDepth - 2); break;
            }
            if (!read) return false;
        } while (scanner.Take(','));
        if (!scanner.Take('}')) return false;
    }
    candle = CandleDto(openTime, std::move(timeFrame), open, high, low, close, volume, isFinalized, closeTime);
    return true;
}

}  // namespace

std::optional<CandleDto> ApiJsonDirectRead<CandleDto>::TryRead(std::string_view text) {
    ApiJsonScanner scanner(text);
    CandleDto candle;
    // Text left over after the candle refuses the whole read.
    if (!ReadCandle(scanner, candle) || !scanner.AtEnd()) return std::nullopt;
    return candle;
}

std::optional<std::vector<CandleDto>> ApiJsonDirectRead<std::vector<CandleDto>>::TryRead(std::string_view text) {
    ApiJsonScanner scanner(text);
    std::vector<CandleDto> candles;
    if (scanner.Peek() == 'n') {
        // A null list reads as an empty one.
        if (!scanner.Literal("null") || !scanner.AtEnd()) return std::nullopt;
        return candles;
    }
    if (!scanner.Take('[')) return std::nullopt;
    // For 32,000 characters the reserve below makes room for 101 candles; the added 1 keeps it
    // above zero for short texts.
    if (!scanner.Take(']')) {
        // The server writes about 250 bytes a candle; a guess on the low side saves most regrowth.
        candles.reserve(text.size() / 320 + 1);
        do {
            // The reference holds only until the next emplace_back, which may move the elements. A
            // candle that fails leaves an empty element behind, but the whole list is dropped with
            // it.
            CandleDto& candle = candles.emplace_back();
            if (!ReadCandle(scanner, candle)) return std::nullopt;
        } while (scanner.Take(','));
        if (!scanner.Take(']')) return std::nullopt;
    }
    if (!scanner.AtEnd()) return std::nullopt;
    return candles;
}

}  // namespace tavlin
