/*
 * Turns the discovery records, their lists and a few plain values into JSON text and back. Write
 * and Read pick a Codec by the static type; a record's codec walks a table of members, and each
 * row hands its field to the Codec of that field's own type. A value that does not fit ends in
 * Refuse, which throws, so no partly filled record reaches the caller. The templates are defined
 * here rather than in the header, so the instantiations at the end decide which types callers can
 * use. The tables are built once and only read afterwards.
 */
#include "discovery_contracts/json/DiscoveryJsonContext.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/errors/Errors.h"
#include "core/json/Json.h"
#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
#include "core/time/DateTime.h"
#include "discovery_contracts/records/DiscoveryHealthDto.h"
#include "discovery_contracts/records/DiscoveryResultDto.h"
#include "discovery_contracts/records/DiscoveryRunRequest.h"
#include "discovery_contracts/records/DiscoveryRunState.h"
#include "discovery_contracts/records/DiscoveryScanTarget.h"
#include "discovery_contracts/records/DiscoveryStatusDto.h"
#include "discovery_contracts/records/DiscoveryThoroughness.h"
#include "discovery_contracts/records/DiscoveryWorkerStatusDto.h"
#include "discovery_contracts/records/RobustnessVerdict.h"
#include "discovery_contracts/records/WalkForwardVerdict.h"

namespace tavlin {

namespace {

using json::Json;

// Being noreturn lets the FromJson functions end in this call without a return statement. The
// argument is a sentence fragment: the prefix and the final full stop are added here.
[[noreturn]] void Refuse(const std::string& what) {
    throw JsonFormatError("The discovery service sent data that could not be read: " + what + ".");
}

bool IsInteger(const Json& node) { return node.is_number_integer() || node.is_number_unsigned(); }

// The string's text as one JSON number token, nothing around it.
std::optional<Json> NumberInString(const std::string& text) {
    // JSON allows whitespace around a value, so a text such as " 1.5" has to be turned away before
    // parsing.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) ||
        std::isspace(static_cast<unsigned char>(text.back()))) {
        return std::nullopt;
    }
    try {
        Json number = json::Parse(text);
        // Texts such as "true" or "[1]" are valid JSON but no number; they fall through to the
        // empty result, as malformed text does, and the caller words the refusal.
        if (number.is_number()) return number;
    } catch (const JsonFormatError&) {
    }
    return std::nullopt;
}

// Shortens the fraction by its trailing zeros and keeps what follows it. With ".1200000", keep
// moves from dot + 8 back to dot + 3, leaving ".12"; with ".0000000" it stops at dot + 1 and the
// dot goes as well.
std::string WriteDateTime(const DateTime& value) {
    std::string text = value.ToRoundTripString();  // always seven fractional digits
    const std::size_t dot = text.find('.');
    std::size_t end = dot + 8;
    std::size_t keep = end;
    while (keep > dot + 1 && text[keep - 1] == '0') --keep;
    if (keep == dot + 1) keep = dot;
    return text.substr(0, keep) + text.substr(end);
}

// Left undefined on purpose of the design: a type without a specialisation below fails to compile.
// The second parameter is the slot for the enable_if conditions of the enum and record versions.
template <class T, class = void>
struct Codec;

// Null and the empty string stay distinct: null reads as no value, "" as a present, empty text. A
// number is refused, not converted to text.
template <>
struct Codec<std::optional<std::string>> {
    static Json ToJson(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }
    static std::optional<std::string> FromJson(const Json& node) {
        if (node.is_null()) return std::nullopt;
        if (!node.is_string()) Refuse("a text is not a JSON string");
        return node.get<std::string>();
    }
};

// Reads a whole number from a JSON integer or from a string of decimal digits with an optional
// leading minus.
template <>
struct Codec<std::int32_t> {
    static Json ToJson(std::int32_t value) { return Json(value); }
    static std::int32_t FromJson(const Json& node) {
        if (node.is_string()) {
            const std::string& text = node.get_ref<const std::string&>();
            std::int64_t value = 0;
            // Steps over one minus sign so that the rest can be tested as digits only. A lone "-"
            // and an empty text leave nothing to test and are refused; so are "+5", " 5" and
            // "5.0".
            const char* first = text.data() + (!text.empty() && text.front() == '-' ? 1 : 0);
            const bool digits =
                first != text.data() + text.size() &&
                std::all_of(first, text.data() + text.size(), [](char c) { return c >= '0' && c <= '9'; });
            // Parsing into 64 bits lets "3000000000" arrive whole and be reported as out of range.
            // A text too long even for 64 bits sets error and gets the general message instead.
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (!digits || error != std::errc() || end != text.data() + text.size()) {
                Refuse("a whole number is expected");
            }
            return InRange(value);
        }
        if (node.is_number_integer()) return InRange(node.get<std::int64_t>());
        if (node.is_number_unsigned()) {
            const auto value = node.get<std::uint64_t>();
            if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                Refuse("a whole number is out of range");
            }
            return static_cast<std::int32_t>(value);
        }
        // A number that gets this far was parsed as floating point, so 5.0 and 1e3 are refused
        // although their values are whole.
        Refuse(node.is_number() ? "a whole number is expected, without fraction or exponent"
                                : "a whole number is expected");
    }
    // Both limits are included: 2147483647 passes and 2147483648 is refused. The check must come
    // before the cast, which would otherwise change the value silently.
    static std::int32_t InRange(std::int64_t value) {
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
            Refuse("a whole number is out of range");
        }
        return static_cast<std::int32_t>(value);
    }
};

template <>
struct Codec<double> {
    static Json ToJson(double value) {
        // The formatted text is dropped; the call matters only for its exception. The nlohmann
        // serializer by itself would write such a value as null.
        json::FormatNumber(value);  // refuses NaN and the infinities
        return Json(value);
    }
    static double FromJson(const Json& node) {
        // Integers are accepted for a double field too, so 3 and 3.0 both read.
        if (node.is_number()) return json::NumberAsDouble(node);
        if (node.is_string()) {
            // Unlike the int32 codec, a string may hold a fraction or an exponent here, such as
            // "1.5e3", because it is parsed as a JSON number token.
            if (const auto number = NumberInString(node.get_ref<const std::string&>())) {
                return json::NumberAsDouble(*number);
            }
        }
        Refuse("a number is expected");
    }
};

// No conversion takes place: 1, 0 and "true" are refused.
template <>
struct Codec<bool> {
    static Json ToJson(bool value) { return Json(value); }
    static bool FromJson(const Json& node) {
        if (!node.is_boolean()) Refuse("true or false is expected");
        return node.get<bool>();
    }
};

template <>
struct Codec<DateTime> {
    static Json ToJson(const DateTime& value) { return Json(WriteDateTime(value)); }
    // Null is refused here; a field that may lack a time needs the std::optional<DateTime> codec
    // below.
    static DateTime FromJson(const Json& node) {
        if (!node.is_string()) Refuse("a date and time is expected");
        const auto value = DateTime::TryParseIso8601(node.get_ref<const std::string&>());
        if (!value) Refuse("a date and time is not in ISO 8601 form");
        return *value;
    }
};

template <>
struct Codec<std::optional<DateTime>> {
    static Json ToJson(const std::optional<DateTime>& value) {
        return value ? Codec<DateTime>::ToJson(*value) : Json(nullptr);
    }
    static std::optional<DateTime> FromJson(const Json& node) {
        if (node.is_null()) return std::nullopt;
        return Codec<DateTime>::FromJson(node);
    }
};

// Covers enums whose underlying type is int, which is what makes the detour through the int32
// codec fit. The number is not compared with the enumerators, so a read can yield a value that has
// no name, and a switch over it must allow for that.
template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static_assert(std::is_same_v<std::underlying_type_t<E>, int>);
    static Json ToJson(E value) { return Json(static_cast<int>(value)); }
    static E FromJson(const Json& node) {
        // The int32 codec would take the string "2" as well; this test keeps enums to real JSON
        // numbers.
        if (!IsInteger(node)) Refuse("an enum member is expected as its number");
        return static_cast<E>(Codec<std::int32_t>::FromJson(node));
    }
};

// Passes the node through unchecked, null included, so what it contains is for the caller to
// judge.
template <>
struct Codec<Json> {
    static Json ToJson(const Json& value) { return value; }
    static Json FromJson(const Json& node) { return node; }
};

// One member of a record: its JSON name, and how it is written and read.
template <class R>
struct Member {
    std::string Name;
    std::function<Json(const R&)> Write;
    std::function<void(R&, const Json&)> Read;
};

// V is deduced from the member pointer, so the field's declared type alone selects the codec.
// Changing that type in the record changes the accepted and written JSON without any edit to the
// table.
template <class R, class V>
Member<R> Field(std::string name, V R::*field) {
    return {std::move(name), [field](const R& record) { return Codec<V>::ToJson(record.*field); },
            [field](R& record, const Json& node) { record.*field = Codec<V>::FromJson(node); }};
}

// A new record needs a specialisation of this, an IsRecord entry, a line in Default and an
// instantiation at the end. Without the IsRecord entry no record codec applies to it.
template <class R>
struct Members;

template <>
struct Members<DiscoveryRunRequest> {
    using R = DiscoveryRunRequest;
    static const std::vector<Member<R>>& Table() {
        // A function-local static is initialised once even when several threads arrive together.
        // Writing goes through the rows in this order.
        static const std::vector<Member<R>> table = {
            Field("tickerId", &R::TickerId),
            Field("symbol", &R::Symbol),
            Field("exchange", &R::Exchange),
            Field("market", &R::Market),
            Field("timeframe", &R::Timeframe),
            Field("maxEntryConditions", &R::MaxEntryConditions),
            Field("thoroughness", &R::Thoroughness),
            Field("timeLimitSeconds", &R::TimeLimitSeconds),
            Field("stopLossMinPct", &R::StopLossMinPct),
            Field("stopLossMaxPct", &R::StopLossMaxPct),
            Field("takeProfitMinPct", &R::TakeProfitMinPct),
            Field("takeProfitMaxPct", &R::TakeProfitMaxPct),
            Field("budget", &R::Budget),
            Field("trainFraction", &R::TrainFraction),
            Field("topN", &R::TopN),
            Field("objective", &R::Objective),
            Field("windowStart", &R::WindowStart),
            Field("windowEnd", &R::WindowEnd),
        };
        return table;
    }
};

template <>
struct Members<DiscoveryScanTarget> {
    using R = DiscoveryScanTarget;
    static const std::vector<Member<R>>& Table() {
        static const std::vector<Member<R>> table = {
            Field("tickerId", &R::TickerId),
            Field("symbol", &R::Symbol),
            Field("exchange", &R::Exchange),
            Field("market", &R::Market),
        };
        return table;
    }
};

// Shows how defaults and null differ: a body without "ok" leaves Ok false and one with "ok": null
// is refused, while "version": null simply gives no version.
template <>
struct Members<DiscoveryHealthDto> {
    using R = DiscoveryHealthDto;
    static const std::vector<Member<R>>& Table() {
        static const std::vector<Member<R>> table = {
            Field("ok", &R::Ok),
            Field("bootstrapped", &R::Bootstrapped),
            Field("service", &R::Service),
            Field("version", &R::Version),
        };
        return table;
    }
};

template <>
struct Members<DiscoveryStatusDto> {
    using R = DiscoveryStatusDto;
    static const std::vector<Member<R>>& Table() {
        // A misspelt name would raise no error on reading: the received member would count as
        // unknown and be skipped, leaving the field at its default.
        static const std::vector<Member<R>> table = {
            Field("runId", &R::RunId),
            Field("state", &R::State),
            Field("symbol", &R::Symbol),
            Field("timeframe", &R::Timeframe),
            Field("evaluationsDone", &R::EvaluationsDone),
            Field("evaluationsTotal", &R::EvaluationsTotal),
            Field("bestScoreSoFar", &R::BestScoreSoFar),
            Field("resultCount", &R::ResultCount),
            Field("message", &R::Message),
            Field("startedAtUtc", &R::StartedAtUtc),
            Field("finishedAtUtc", &R::FinishedAtUtc),
        };
        return table;
    }
};

template <>
struct Members<DiscoveryWorkerStatusDto> {
    using R = DiscoveryWorkerStatusDto;
    static const std::vector<Member<R>>& Table() {
        static const std::vector<Member<R>> table = {
            Field("enabled", &R::Enabled),
            Field("targetCount", &R::TargetCount),
            Field("message", &R::Message),
            Field("lastActivityUtc", &R::LastActivityUtc),
            Field("lastScannedPair", &R::LastScannedPair),
            Field("nextDuePair", &R::NextDuePair),
            Field("leaderboardCount", &R::LeaderboardCount),
        };
        return table;
    }
};

// The record's constructor fills Id with a random UUID, and a received "id" replaces it. If the
// body has none, the random one stays, so reading the same text twice gives two different Ids.
template <>
struct Members<DiscoveryResultDto> {
    using R = DiscoveryResultDto;
    static const std::vector<Member<R>>& Table() {
        static const std::vector<Member<R>> table = {
            Field("id", &R::Id),
            Field("runId", &R::RunId),
            Field("rank", &R::Rank),
            Field("tickerId", &R::TickerId),
            Field("symbol", &R::Symbol),
            Field("exchange", &R::Exchange),
            Field("market", &R::Market),
            Field("timeframe", &R::Timeframe),
            Field("strategyJson", &R::StrategyJson),
            Field("summaryText", &R::SummaryText),
            Field("inSampleScore", &R::InSampleScore),
            Field("outOfSampleScore", &R::OutOfSampleScore),
            Field("verdict", &R::Verdict),
            Field("objective", &R::Objective),
            Field("foldsPassed", &R::FoldsPassed),
            Field("foldsTotal", &R::FoldsTotal),
            Field("lockboxReturn", &R::LockboxReturn),
            Field("lockboxAlpha", &R::LockboxAlpha),
            Field("lockboxTrades", &R::LockboxTrades),
            Field("totalReturn", &R::TotalReturn),
            Field("sharpeRatio", &R::SharpeRatio),
            Field("sortinoRatio", &R::SortinoRatio),
            Field("maxDrawdown", &R::MaxDrawdown),
            Field("winRate", &R::WinRate),
            Field("totalTrades", &R::TotalTrades),
            Field("inSampleReturn", &R::InSampleReturn),
            Field("buyHoldReturn", &R::BuyHoldReturn),
            Field("buyHoldSharpe", &R::BuyHoldSharpe),
            Field("robustnessVerdict", &R::RobustnessVerdict),
            Field("robustnessMedianReturn", &R::RobustnessMedianReturn),
            Field("robustnessBestReturn", &R::RobustnessBestReturn),
            Field("robustnessWorstReturn", &R::RobustnessWorstReturn),
            Field("robustnessSamples", &R::RobustnessSamples),
            Field("evaluationsRun", &R::EvaluationsRun),
            Field("elapsedSeconds", &R::ElapsedSeconds),
            Field("foundAtUtc", &R::FoundAtUtc),
        };
        return table;
    }
};

// The sizes must be compared first, because this form of std::equal reads as many characters from
// b as a has. The casts to unsigned char are needed since std::tolower is undefined for negative
// values, which bytes of non-ASCII names can be.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Shared reader and writer for the records, driven by the Members table of R.
template <class R>
struct RecordCodec {
    static Json ToJson(const R& record) {
        Json object = Json::object();
        // No member is left out when writing; an empty optional appears as null.
        for (const Member<R>& member : Members<R>::Table()) object[member.Name] = member.Write(record);
        return object;
    }
    static R FromJson(const Json& node) {
        if (!node.is_object()) Refuse("an object is expected");
        R record;
        const auto& table = Members<R>::Table();
        // The loop follows the received members, not the table, so an absent member is no error
        // and its field keeps the value from R's default constructor.
        for (const auto& [name, value] : node.items()) {
            // The init-capture gives the lambda a name of its own, as C++17 does not let it
            // capture a structured binding directly.
            const auto found = std::find_if(table.begin(), table.end(), [&name = name](const Member<R>& member) {
                return SameNameIgnoringCase(member.Name, name);
            });
            // Unknown members are skipped, so the service can add some without breaking this
            // reader.
            if (found == table.end()) continue;
            // Names that differ only in case, such as "symbol" and "Symbol", reach the same row,
            // and the one visited last wins.
            found->Read(record, value);
        }
        return record;
    }
};

// Marks the types that have a Members table. The generic codecs below test it, so they apply to
// these records and stay out of the way of the enum codec and the optional text and time codecs.
template <class T>
struct IsRecord : std::false_type {};
template <>
struct IsRecord<DiscoveryRunRequest> : std::true_type {};
template <>
struct IsRecord<DiscoveryScanTarget> : std::true_type {};
template <>
struct IsRecord<DiscoveryHealthDto> : std::true_type {};
template <>
struct IsRecord<DiscoveryStatusDto> : std::true_type {};
template <>
struct IsRecord<DiscoveryWorkerStatusDto> : std::true_type {};
template <>
struct IsRecord<DiscoveryResultDto> : std::true_type {};

template <class R>
struct Codec<R, std::enable_if_t<IsRecord<R>::value>> : RecordCodec<R> {};

// Makes null a legal body that reads as no record; the plain record codec refuses null because it
// is not an object.
template <class R>
struct Codec<std::optional<R>, std::enable_if_t<IsRecord<R>::value>> {
    static Json ToJson(const std::optional<R>& value) { return value ? Codec<R>::ToJson(*value) : Json(nullptr); }
    static std::optional<R> FromJson(const Json& node) {
        if (node.is_null()) return std::nullopt;
        return Codec<R>::FromJson(node);
    }
};

// An empty array gives an empty list. One element that cannot be read fails the whole list, since
// its exception leaves FromJson.
template <class R>
struct Codec<std::vector<R>, std::enable_if_t<IsRecord<R>::value>> {
    static Json ToJson(const std::vector<R>& list) {
        Json array = Json::array();
        for (const R& element : list) array.push_back(Codec<R>::ToJson(element));
        return array;
    }
    static std::vector<R> FromJson(const Json& node) {
        if (!node.is_array()) Refuse("a list is expected");
        std::vector<R> list;
        list.reserve(node.size());
        for (const Json& element : node) {
            // The record codec would refuse null too, but only with the general message that an
            // object is expected.
            if (element.is_null()) Refuse("a list holds null in place of a record");
            list.push_back(Codec<R>::FromJson(element));
        }
        return list;
    }
};

// Keeps null apart from []: the first reads as no list, the second as a list without elements.
template <class R>
struct Codec<std::optional<std::vector<R>>, std::enable_if_t<IsRecord<R>::value>> {
    static Json ToJson(const std::optional<std::vector<R>>& value) {
        return value ? Codec<std::vector<R>>::ToJson(*value) : Json(nullptr);
    }
    static std::optional<std::vector<R>> FromJson(const Json& node) {
        if (node.is_null()) return std::nullopt;
        return Codec<std::vector<R>>::FromJson(node);
    }
};

}  // namespace

// Hands out the one shared context. It has no data members, and the tables it relies on are
// complete by the time the static is initialised, so later calls only read them.
const DiscoveryJsonContext& DiscoveryJsonContext::Default() {
    static const DiscoveryJsonContext context = [] {
        // Every member table is made here, once, before the context is handed out.
        Members<DiscoveryRunRequest>::Table();
        Members<DiscoveryScanTarget>::Table();
        Members<DiscoveryHealthDto>::Table();
        Members<DiscoveryStatusDto>::Table();
        Members<DiscoveryWorkerStatusDto>::Table();
        Members<DiscoveryResultDto>::Table();
        return DiscoveryJsonContext();
    }();
    return context;
}

// The node tree is built in full before any text is made, so a refused double leaves no partial
// output.
template <class T>
std::string DiscoveryJsonContext::Write(const T& value) const {
    return json::Write(Codec<T>::ToJson(value));
}

// Fails in two stages: Parse for text that is not JSON, then the codec for JSON of the wrong shape
// or range.
template <class T>
T DiscoveryJsonContext::Read(std::string_view text) const {
    return Codec<T>::FromJson(json::Parse(text));
}

// Instantiates Write and Read for one type. Callers see only the declarations in the header, so a
// type missing from the list below compiles on their side and fails at link time. The variadic
// parameter lets a type with commas among its template arguments through.
#define TAVLIN_DISCOVERY_JSON_TYPE(...)                                                      \
    template std::string DiscoveryJsonContext::Write<__VA_ARGS__>(const __VA_ARGS__&) const; \
    template __VA_ARGS__ DiscoveryJsonContext::Read<__VA_ARGS__>(std::string_view) const;

// Covers a record and its optional form together; list forms have to be named separately.
#define TAVLIN_DISCOVERY_JSON_RECORD(R) \
    TAVLIN_DISCOVERY_JSON_TYPE(R)       \
    TAVLIN_DISCOVERY_JSON_TYPE(std::optional<R>)

// This list must stay below the Codec specialisations, as instantiating a type needs its codec to
// be complete. Only the result and scan target records have list forms here.
TAVLIN_DISCOVERY_JSON_RECORD(DiscoveryRunRequest)
TAVLIN_DISCOVERY_JSON_RECORD(DiscoveryScanTarget)
TAVLIN_DISCOVERY_JSON_RECORD(DiscoveryHealthDto)
TAVLIN_DISCOVERY_JSON_RECORD(DiscoveryStatusDto)
TAVLIN_DISCOVERY_JSON_RECORD(DiscoveryWorkerStatusDto)
TAVLIN_DISCOVERY_JSON_RECORD(DiscoveryResultDto)
TAVLIN_DISCOVERY_JSON_TYPE(std::vector<DiscoveryResultDto>)
TAVLIN_DISCOVERY_JSON_TYPE(std::optional<std::vector<DiscoveryResultDto>>)
TAVLIN_DISCOVERY_JSON_TYPE(std::vector<DiscoveryScanTarget>)
TAVLIN_DISCOVERY_JSON_TYPE(std::optional<std::vector<DiscoveryScanTarget>>)
TAVLIN_DISCOVERY_JSON_TYPE(DiscoveryRunState)
TAVLIN_DISCOVERY_JSON_TYPE(DiscoveryThoroughness)
TAVLIN_DISCOVERY_JSON_TYPE(RobustnessVerdict)
TAVLIN_DISCOVERY_JSON_TYPE(WalkForwardVerdict)
TAVLIN_DISCOVERY_JSON_TYPE(TavlinExchange)
TAVLIN_DISCOVERY_JSON_TYPE(TavlinMarket)
TAVLIN_DISCOVERY_JSON_TYPE(std::optional<std::string>)
TAVLIN_DISCOVERY_JSON_TYPE(std::int32_t)
TAVLIN_DISCOVERY_JSON_TYPE(double)
TAVLIN_DISCOVERY_JSON_TYPE(bool)
TAVLIN_DISCOVERY_JSON_TYPE(DateTime)
TAVLIN_DISCOVERY_JSON_TYPE(std::optional<DateTime>)
TAVLIN_DISCOVERY_JSON_TYPE(json::Json)

}  // namespace tavlin
