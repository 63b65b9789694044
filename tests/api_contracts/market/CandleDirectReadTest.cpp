/*
 * Checks that the fast candle reader, which works straight on the text, gives the same candles as
 * the slower route through a parsed document. TryRead may decline by returning no value, and then
 * the document route decides. One test lists texts that must be read directly, another lists texts
 * that must be declined, and two random tests look for disagreements in damaged text and in number
 * conversion. AgreesWithTheDocument and SameBits do the comparing, with DocumentRead as the
 * reference.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "api_contracts/json/ApiJsonPath.h"
#include "api_contracts/market/CandleDto.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "core/errors/Errors.h"

namespace tavlin {
namespace {

// Candle text is read straight from the text where it can be, and through the parsed document
// otherwise. The two must never disagree: every candle read directly is compared, bit for bit, with
// the document reader's.

::testing::AssertionResult SameBits(const CandleDto& direct, const CandleDto& document) {
    // Comparing doubles with == would call two NaNs different and treat -0 and 0 as equal. The raw
    // bits avoid both, so a lost sign on a zero is caught.
    const auto bits = [](double value) { return std::bit_cast<std::uint64_t>(value); };
    // The kind is part of the text because DateTime equality looks only at the instant and would
    // hide a difference in kind. An absent time becomes a word that no pair of numbers can match.
    const auto time = [](const std::optional<DateTime>& t) {
        return t ? std::to_string(t->Ticks()) + "/" + std::to_string(static_cast<int>(t->Kind())) : "none";
    };
    if (time(direct.OpenTime()) != time(document.OpenTime()) ||
        time(direct.CloseTime()) != time(document.CloseTime()) || direct.TimeFrame() != document.TimeFrame() ||
        bits(direct.Open()) != bits(document.Open()) || bits(direct.High()) != bits(document.High()) ||
        bits(direct.Low()) != bits(document.Low()) || bits(direct.Close()) != bits(document.Close()) ||
        bits(direct.Volume()) != bits(document.Volume()) || direct.IsFinalized() != document.IsFinalized()) {
        return ::testing::AssertionFailure()
               << direct.ToString() << " read directly, " << document.ToString() << " through the document";
    }
    return ::testing::AssertionSuccess();
}

// Calls the contract on a parsed document instead of going through ApiJsonContext::Read, which may
// take the direct route and would then be compared with itself.
std::vector<CandleDto> DocumentRead(const std::string& text) {
    return ApiJsonContract<std::vector<CandleDto>>::Read(json::Parse(text), ApiJsonPath::Root());
}

// Reads directly when it can; then the document reader must read the same.
::testing::AssertionResult AgreesWithTheDocument(const std::string& text, bool mustReadDirectly) {
    // No value means the direct reader declined, which is not an error in itself. It fails only
    // where the caller insists on a direct read; elsewhere there is nothing to compare.
    const auto direct = ApiJsonDirectRead<std::vector<CandleDto>>::TryRead(text);
    if (!direct) {
        if (mustReadDirectly) return ::testing::AssertionFailure() << "not read directly: " << text;
        return ::testing::AssertionSuccess();
    }
    // Declared outside the try block so that only the document read is guarded. If that read
    // throws, the direct reader has accepted text the reference refuses, which counts as a
    // disagreement.
    std::vector<CandleDto> document;
    try {
        document = DocumentRead(text);
    } catch (const std::exception& error) {
        return ::testing::AssertionFailure()
               << "read directly, refused by the document (" << error.what() << "): " << text;
    }
    // Must come before the loop, which indexes both lists with the direct list's size.
    if (direct->size() != document.size()) return ::testing::AssertionFailure() << "count differs: " << text;
    for (std::size_t i = 0; i < direct->size(); ++i) {
        if (auto same = SameBits((*direct)[i], document[i]); !same) return same << " in " << text;
    }
    return ::testing::AssertionSuccess();
}

// Two places depend on this being one bare object: list texts add their own brackets and commas
// around it, and the single-candle read takes it as it is.
const std::string ServerCandle =
    R"({"openTime":"2024-05-01T13:45:00Z","timeFrame":{"value":"4h","isCalendarBased":false,"displayName":"4 Hours"},)"
    R"("open":64000.5,"high":64100.25,"low":63900,"close":64050.125,"volume":1234.5678,"isFinalized":true,)"
    R"("closeTime":"2024-05-01T17:44:59.999Z"})";

TEST(CandleDirectReadTest, ReadsTheFormsTheApiAllowsAsTheDocumentReaderDoes) {
    // The integers sit on type boundaries: 18446744073709551615 is the largest unsigned 64-bit
    // value and the next text is one more, while -9223372036854775808 is the smallest signed one
    // and its neighbour is one less. 9007199254740993 is 2^53 + 1, which no double can hold, so
    // both readers must round it the same way.
    const std::string cases[] = {
        "[" + ServerCandle + "," + ServerCandle + "]",
        "[]",
        "null",
        " \t\r\n[ " + ServerCandle + " ]\n",
        // Other letter case, numbers as strings and the non-finite names, unknown members of any shape.
        R"([{"OPENTIME":"2024-05-01T15:45:00+02:00","TimeFrame":{"VALUE":"1M","x":[1,{"y":null}]},"open":"1",)"
        R"("High":"5E-1","low":"NaN","close":"-Infinity","volume":"Infinity","isfinalized":false,"extra":{"a":[true]}}])",
        // Zeros keep their sign; integer tokens of every size, exponents, the smallest doubles.
        R"([{"open":-0,"high":0,"low":-0.0,"close":-0e5,"volume":"-0"}])",
        R"([{"open":18446744073709551615,"high":18446744073709551616,"low":-9223372036854775808,)"
        R"("close":-9223372036854775809,"volume":123456789012345678901234567890}])",
        R"([{"open":1e308,"high":-2.2250738585072014E-308,"low":4.9e-324,"close":1E+2,"volume":0.1e1}])",
        R"([{"open":9007199254740993,"high":0.30000000000000004,"low":2.5e-5,"close":"1e-7","volume":"12"}])",
        // Members that are null or absent, a timeframe without a code, an empty object.
        R"([{"timeFrame":null,"closeTime":null},{},{"timeFrame":{}},{"timeFrame":{"value":null,"displayName":7}}])",
        R"([{"openTime":"2024-05-01","closeTime":"2024-05-01T13:45"}])",
    };
    // Passing true makes a declined text a failure. Without it, a direct reader that declined
    // everything would pass.
    for (const auto& text : cases) EXPECT_TRUE(AgreesWithTheDocument(text, true));

    // A single candle has its own direct entry point. The reference reads lists only, so the same
    // text is wrapped in brackets and its first element compared.
    const auto single = ApiJsonDirectRead<CandleDto>::TryRead(ServerCandle);
    ASSERT_TRUE(single.has_value());
    EXPECT_TRUE(SameBits(*single, DocumentRead("[" + ServerCandle + "]").at(0)));
}

// Turns a list into text that can be compared with an error message. Only the last candle is
// rendered, which is enough here because the cases hold at most one, and its values show which of
// two duplicate members won.
std::string Outcome(const std::vector<CandleDto>& list) {
    std::string text = "read ";
    text += std::to_string(list.size());
    if (!list.empty()) text.append(" ").append(list.back().ToString());
    return text;
}

// What the direct reader cannot be sure of goes through the document, with the document's result or error.
TEST(CandleDirectReadTest, LeavesTheRestToTheDocumentReader) {
    // The case with an embedded NUL passes its length of 5 explicitly. Built from the bare
    // literal, the string would end at the NUL and become a plain empty list, which the direct
    // reader accepts.
    const std::string cases[] = {
        R"([{"open":1,"open":2}])",                        // the same member twice: the document decides which wins
        R"([{"open":1,"OPEN":2,"open":3}])",               //
        R"([{"timeFrame":{"value":"1h","Value":"4h"}}])",  //
        R"([{"openTime":"2024-05-01T13:45:00\u005a"}])",   // escapes, text beyond ASCII
        R"([{"x":"\u00e4"}])",                             //
        "[{\"x\":\"\xc3\xa4\"}]",                          //
        R"([{"open":1e400}])",                             // beyond a double's range
        R"([{"open":1e-400}])",                            //
        R"([{"open":null}])",                              // values that do not fit
        R"([{"open":"1.5 "}])",                            //
        R"([{"isFinalized":1}])",                          //
        R"([{"timeFrame":"4h"}])",                         //
        R"([{"openTime":"yesterday"}])",                   //
        R"([null])",                                       //
        R"([{"open":01}])",                                // not JSON
        R"([{"open":1,}])",                                //
        R"([{"open":1}] x)",                               //
        std::string("[]\0[]", 5),                          //
        "\xef\xbb\xbf[]",                                  // a byte-order mark
        std::string(40, '[') + std::string(40, ']'),       // deeper than the direct reader goes
    };
    for (const auto& text : cases) {
        EXPECT_FALSE(ApiJsonDirectRead<std::vector<CandleDto>>::TryRead(text).has_value()) << text;
        std::string expected, actual;
        // The reference may fail with any standard exception, and its message becomes the expected
        // text. The public read below may fail only with JsonFormatError; another type escapes the
        // handler and fails the test.
        try {
            expected = Outcome(DocumentRead(text));
        } catch (const std::exception& error) {
            expected = error.what();
        }
        try {
            actual = Outcome(ApiJsonContext::Read<std::vector<CandleDto>>(text));
        } catch (const JsonFormatError& error) {
            actual = error.what();
        }
        EXPECT_EQ(actual, expected) << text;
    }
}

TEST(CandleDirectReadTest, GarbledTextIsNeverReadDifferently) {
    std::mt19937 random(20261226);
    const std::string alphabet = "{}[]\":,0123456789.eE+-tfnulNaIiy \\\x01\xff";
    // The short second candle adds a quoted number, null members and an unknown member holding an
    // array, so that random edits also land on those forms.
    const std::string sample = "[" + ServerCandle + R"(,{"open":"2.5","timeFrame":null,"closeTime":null,"x":[1]}])";
    for (int round = 0; round < 4000; ++round) {
        std::string text = sample;
        const int edits = 1 + static_cast<int>(random() % 3);
        // Up to three edits are made, and the loop stops early if erasing has emptied the text,
        // since a position modulo zero is undefined.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
                case 0: text[at] = c; break;
                case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
                default: text.erase(at, 1 + random() % 3); break;
            }
        }
        // Most checks of this kind need false, because a damaged text may rightly be declined. The
        // test therefore proves agreement on what is accepted, not how much is accepted.
        EXPECT_TRUE(AgreesWithTheDocument(text, false));
    }
}

TEST(CandleDirectReadTest, NumbersReadToTheSameDoubleAsThroughTheDocument) {
    std::mt19937_64 random(7);
    std::string text = "[";
    char buffer[64];
    for (int i = 0; i < 20000; ++i) {
        // Random bits spread the values over all exponents, from subnormal to huge, which a
        // uniform range would not. Patterns for NaN and infinity are skipped because printf writes
        // them as words that are not JSON numbers.
        const double value = std::bit_cast<double>(random());
        if (!std::isfinite(value)) continue;
        // Precision runs from 1 to 19 digits. Seventeen significant digits are enough to identify
        // a double, so the longer texts test rounding on digits beyond that.
        const int digits = 1 + static_cast<int>(random() % 19);
        std::snprintf(buffer, sizeof buffer, random() % 2 ? "%.*g" : "%.*e", digits, value);
        // The length tells whether a candle has been written yet. The loop index would not do,
        // because the first values may have been skipped and the list would start with a comma.
        if (text.size() > 1) text += ",";
        // The same digits go in bare and in quotes, so both number forms are tested on each value.
        text += std::string(R"({"open":)") + buffer + R"(,"close":")" + buffer + "\"}";
    }
    text += "]";
    EXPECT_TRUE(AgreesWithTheDocument(text, false));
    // The line above also passes when the text is declined, so this one makes sure that the direct
    // reader really took the whole list.
    EXPECT_TRUE(ApiJsonDirectRead<std::vector<CandleDto>>::TryRead(text).has_value());
}

}  // namespace
}  // namespace tavlin
