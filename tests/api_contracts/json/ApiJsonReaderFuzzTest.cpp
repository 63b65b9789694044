/*
 * Runs a table of readers, each pairing a valid JSON document with a call that parses it as one
 * request or response type, against damaged input. The tests take a fresh table from Readers(),
 * damage each sample by cutting, random edits or a raw NUL, or replace it with deep nesting and
 * huge numbers, and pass the text to the stored call. The parsed value is thrown away, so what is
 * checked is the way a read ends: a normal return or JsonFormatError. Each test has its own loop
 * over the table, so a type added there is covered by all of them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "api_contracts/auth/AcceptTermsRequest.h"
#include "api_contracts/auth/AuthResponse.h"
#include "api_contracts/auth/ForgotPasswordRequest.h"
#include "api_contracts/auth/LoginRequest.h"
#include "api_contracts/auth/RefreshRequest.h"
#include "api_contracts/auth/RegisterRequest.h"
#include "api_contracts/auth/ResendVerificationRequest.h"
#include "api_contracts/auth/ResetPasswordRequest.h"
#include "api_contracts/auth/VerifyEmailRequest.h"
#include "api_contracts/json/ApiJsonValues.h"
#include "api_contracts/market/CandleDto.h"
#include "api_contracts/market/TickerDto.h"
#include "api_contracts/market/TickerKey.h"
#include "api_contracts/market/TickerTickDto.h"
#include "api_contracts/market/VersionInfoDto.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/storedcandles/StoredCandleLayoutDto.h"
#include "api_contracts/storedcandles/StoredCandlesPageDto.h"
#include "api_contracts/storedcandles/StoredHistoryChangesDto.h"
#include "api_contracts/support/FeatureUsedRequest.h"
#include "api_contracts/support/OnboardingDefaultsDto.h"
#include "api_contracts/support/SupportMessageDto.h"
#include "api_contracts/sync/SyncPullResponse.h"
#include "api_contracts/sync/SyncPushRequest.h"
#include "api_contracts/sync/SyncPushResponse.h"
#include "core/errors/Errors.h"

namespace tavlin {
namespace {

// Hides the parsed type behind a plain call, so types with nothing in common can sit in one
// vector. The name is a bare pointer that is not copied, which suits string literals; it is used
// only in failure messages.
struct Reader {
    const char* name;
    std::string sample;  // a full document of the type
    std::function<void(std::string_view)> read;
};

// T cannot be deduced from the arguments, so the caller has to name it. The lambda captures
// nothing: the type is fixed by the template and the text arrives with each call, which lets one
// Reader be used on many damaged copies of its sample.
template <class T>
Reader For(const char* name, std::string sample) {
    return {name, std::move(sample), [](std::string_view text) { (void)ApiJsonContext::Read<T>(text); }};
}

// Number members appear both as bare tokens and in quotes, and the volume is a quoted NaN, so
// edits to this text reach the number, string and non-finite forms alike. It must stay a whole
// object, because the list sample joins two copies with a comma.
const std::string Candle =
    R"({"openTime":"2024-05-01T13:45:00.5Z","timeFrame":{"value":"4h","isCalendarBased":false,"displayName":"4 Hours"},)"
    R"("open":1,"high":"2.5","low":0.5,"close":2,"volume":"NaN","isFinalized":true,"closeTime":"2024-05-01T17:44:59Z"})";
// The payload is itself JSON held in a string, so its inner quotes are escaped and an edit can
// break an escape sequence as well as the outer structure. The sort value is a number in quotes.
const std::string Item = R"({"kind":"watchlist","key":"main","payload":"{\"symbols\":[\"BTCUSDT\"]}","sort":"3",)"
                         R"("updatedAt":"2024-05-01T13:45:00Z","deleted":false,"rev":42})";

// A sample must be valid for its type and start with its first real character, without leading
// space, because the truncation test looks at that character to choose its check. The last entries
// cover bare lists and single values, which have no enclosing object.
std::vector<Reader> Readers() {
    return {
        For<LoginRequest>("LoginRequest", R"({"email":"a@b.c","password":"p\u00e4ss"})"),
        For<RegisterRequest>(
            "RegisterRequest",
            R"({"email":"a@b.c","password":"p","displayName":"Ann","acceptedTermsVersion":"2026-10-08"})"),
        For<AcceptTermsRequest>("AcceptTermsRequest", R"({"email":"a","password":"p","acceptedTermsVersion":"1"})"),
        For<VerifyEmailRequest>("VerifyEmailRequest", R"({"email":"a","code":"123456"})"),
        For<ResendVerificationRequest>("ResendVerificationRequest", R"({"email":"a"})"),
        For<ForgotPasswordRequest>("ForgotPasswordRequest", R"({"email":"a"})"),
        For<ResetPasswordRequest>("ResetPasswordRequest", R"({"email":"a","code":"1","newPassword":"n"})"),
        For<RefreshRequest>("RefreshRequest", R"({"refreshToken":"r"})"),
        For<AuthResponse>("AuthResponse",
                          R"({"accessToken":"a","refreshToken":"r","accessTokenExpiresAt":"2024-05-01T13:45:00Z",)"
                          R"("user":{"id":"0f8fad5b-d9cb-469f-a165-70867728950e","email":"a","displayName":null},)"
                          R"("verificationRequired":false,"termsAcceptanceRequired":true})"),
        For<CandleDto>("CandleDto", Candle),
        For<std::vector<CandleDto>>("List<CandleDto>", "[" + Candle + "," + Candle + "]"),
        For<TickerDto>(
            "TickerDto",
            R"({"tickerId":7,"symbol":"BTCUSDT","exchangeName":"Binance","marketType":"Spot","baseAsset":"BTC",)"
            R"("quoteAsset":"USDT","isActive":true,"inceptionDate":"2017-08-17"})"),
        For<std::vector<TickerKey>>("TickerKey[]", R"([{"exchange":"binance","symbol":"BTCUSDT","market":"spot"}])"),
        For<TickerTickDto>("TickerTickDto",
                           R"({"exchange":"binance","symbol":"BTCUSDT","market":"spot","last":64000.5,)"
                           R"("changePercent":-1.25,"quoteVolume":"1e9","timestamp":"2024-05-01T13:45:00+02:00"})"),
        For<VersionInfoDto>(
            "VersionInfoDto",
            R"({"server":"2.1.0","minimumClient":"1.2","latestClient":"1.4.2","downloadUrl":"https://x/y"})"),
        For<StoredCandleLayoutDto>(
            "StoredCandleLayoutDto",
            R"({"tickerId":7,"latestChangeId":99,"tiers":[{"timeframe":"1h","firstMs":1,"lastMs":"2","count":2}]})"),
        For<StoredCandlesPageDto>(
            "StoredCandlesPageDto",
            R"({"tickerId":7,"rows":[[1714521600000,60,1,2,0.5,1.5,10],["1","5","1","1","1","1","0"]],)"
            R"("nextFromMs":1714525200000})"),
        For<StoredHistoryChangesDto>("StoredHistoryChangesDto",
                                     R"({"tickerId":7,"latestChangeId":3,"changes":[{"id":3,"fromMs":1,"toMs":2}]})"),
        For<SyncPullResponse>("SyncPullResponse",
                              R"({"items":[)" + Item + "," + Item + R"(],"rev":42,"hasMore":true})"),
        For<SyncPushRequest>("SyncPushRequest", R"({"items":[)" + Item + "]}"),
        For<SyncPushResponse>("SyncPushResponse", R"({"rev":43,"rejected":[)" + Item + "]}"),
        For<SupportMessageDto>(
            "SupportMessageDto",
            R"({"category":"bug","message":"It broke","email":null,"appVersion":"1.4.2","os":"macOS 14.5",)"
            R"("appLog":"line 1\nline 2"})"),
        For<OnboardingDefaultsDto>("OnboardingDefaultsDto", R"({"watchlistSymbols":["BTCUSDT","ETHUSDT"]})"),
        For<FeatureUsedRequest>("FeatureUsedRequest", R"({"feature":"backtest"})"),
        For<std::vector<double>>("List<Double>", R"([1,"2.5","Infinity",-3e-5])"),
        For<std::optional<std::int64_t>>("Nullable<Int64>", R"("-12")"),
        For<DateTime>("DateTime", R"("2024-05-01T13:45:00.1234567Z")"),
        For<Uuid>("Uuid", R"("0f8fad5b-d9cb-469f-a165-70867728950e")"),
    };
}

// Either the text reads, or it fails with the JSON format error; any other outcome is a fault.
void ExpectReadsOrFormatError(const Reader& reader, const std::string& text) {
    // The format error has its own handler with nothing in it, so it counts as a pass. The general
    // handler turns other standard exceptions into a failure that shows the exact text, which is
    // enough to replay a random case.
    try {
        reader.read(text);
    } catch (const JsonFormatError&) {
    } catch (const std::exception& error) {
        ADD_FAILURE() << reader.name << " raised " << typeid(error).name() << " (" << error.what() << ") for " << text;
    }
}

// The other tests lean on this one: if a sample were already invalid, the truncation and NUL tests
// would get their format error for the wrong reason and prove nothing.
TEST(ApiJsonReaderFuzzTest, EverySampleReads) {
    for (const auto& reader : Readers()) EXPECT_NO_THROW(reader.read(reader.sample)) << reader.name;
}

TEST(ApiJsonReaderFuzzTest, TruncatedDocumentsFailWithTheFormatError) {
    for (const auto& reader : Readers()) {
        // A shortened object or array lacks its final bracket, so it can never be a complete
        // document and must fail. For a single value that need not hold in general, since a number
        // such as 12 cut to 1 is still a number, so those samples get the looser check.
        const bool structured = reader.sample.front() == '{' || reader.sample.front() == '[';
        // Starting at zero includes the empty text, and stopping before the full size leaves out
        // the intact sample, which would read and break the strict check.
        for (std::size_t length = 0; length < reader.sample.size(); ++length) {
            const std::string prefix = reader.sample.substr(0, length);
            if (structured) {
                EXPECT_THROW(reader.read(prefix), JsonFormatError) << reader.name << ": " << prefix;
            } else {
                ExpectReadsOrFormatError(reader, prefix);
            }
        }
    }
}

TEST(ApiJsonReaderFuzzTest, GarbledDocumentsReadOrFailWithTheFormatError) {
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failure
    // comes back on each run. One generator serves the whole loop, so adding or moving a reader
    // changes the edits that later readers receive.
    std::mt19937 random(20240501);
    // JSON punctuation, digits and letters from the literals keep many edits close to valid
    // syntax. The last three bytes are a control character, a byte that cannot occur in UTF-8, and
    // a lead byte with no guaranteed continuation.
    const std::string alphabet = "{}[]\":,0123456789.eE+-tfnulNaIiy \\\x01\xff\xc3";
    for (const auto& reader : Readers()) {
        for (int round = 0; round < 400; ++round) {
            std::string text = reader.sample;
            const int edits = 1 + static_cast<int>(random() % 4);
            // Erasing can use up a short text before the edits are done. The emptiness check then
            // ends the loop, since the next position would be taken modulo zero.
            for (int e = 0; e < edits && !text.empty(); ++e) {
                const std::size_t at = random() % text.size();
                const char c = alphabet[random() % alphabet.size()];
                switch (random() % 3) {
                    case 0: text[at] = c; break;
                    case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
                    // The count may run past the end: erasing 3 characters at the last position
                    // removes just one, because erase stops at the end of the string.
                    default: text.erase(at, 1 + random() % 3); break;
                }
            }
            ExpectReadsOrFormatError(reader, text);
        }
    }
}

// A NUL after a complete document would otherwise end the text there and hide what follows.
TEST(ApiJsonReaderFuzzTest, ARawNulAnywhereFailsWithTheFormatError) {
    for (const auto& reader : Readers()) {
        const std::string& sample = reader.sample;
        // The three positions put the NUL before the document, inside it and after it. The last
        // one equals the size, which is a valid insertion point.
        for (const std::size_t at : {std::size_t{0}, sample.size() / 2, sample.size()}) {
            std::string text = sample;
            text.insert(at, 1, '\0');
            // With this tail the text is a complete document, a NUL and a second document, so a
            // reader that stopped at the NUL would accept it and the test would fail.
            if (at == sample.size()) text += R"({"email":"evil"})";
            EXPECT_THROW(reader.read(text), JsonFormatError) << reader.name << " at " << at;
        }
    }
}

TEST(ApiJsonReaderFuzzTest, DeeplyNestedAndOversizedInputFailsWithoutExhaustingTheStack) {
    // The brackets balance, so the text is well-formed JSON, 100000 levels deep. A reader that
    // recursed once per level without a limit could overflow the stack, which ends the whole test
    // process instead of raising something a handler can catch.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const auto& reader : Readers()) {
        EXPECT_THROW(reader.read(deep), JsonFormatError) << reader.name;
        // Here the nesting sits under a member that no sample has, so a reader that skips unknown
        // members must also limit the depth while skipping.
        EXPECT_THROW(reader.read(R"({"x":)" + deep + "}"), JsonFormatError) << reader.name;
        // A 1 followed by 5000 zeros is far beyond the range of a double, and the next line sends
        // 5000 digits in quotes through the string form. Whether such text is refused may depend
        // on the type, so both outcomes pass.
        ExpectReadsOrFormatError(reader, "1" + std::string(5000, '0'));
        ExpectReadsOrFormatError(reader, "\"" + std::string(5000, '9') + "\"");
    }
}

}  // namespace
}  // namespace tavlin
