/*
 * Checks the JSON of three small support records: what a message and a feature report look like
 * when written, and how onboarding defaults are read. The cases centre on absent values, where
 * null, a missing member and an empty list must stay distinct.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/support/FeatureUsedRequest.h"
#include "api_contracts/support/OnboardingDefaultsDto.h"
#include "api_contracts/support/SupportMessageDto.h"
#include "tests/api_contracts/ApiJsonTesting.h"

namespace tavlin {
namespace {

using testing::ReadError;

TEST(SupportRecordsTest, SupportMessageWritesNullsForWhatTheUserLeftOut) {
    SupportMessageDto message;
    // An untouched message already has a category and an empty text, while the four optional
    // members are written as null instead of being left out.
    EXPECT_EQ(ApiJsonContext::Write(message),
              R"({"category":"feedback","message":"","email":null,"appVersion":null,"os":null,"appLog":null})");
    // Email stays unset here, so the filled message still has to write it as null.
    message.Category = "question";
    message.Message = "How do I export?";
    message.AppVersion = "1.4.2";
    message.Os = "macOS 14.5";
    message.AppLog = "12:00:01 [info] started\n12:00:02 [warn] slow";
    // In this raw string \n is a backslash and an n: the log's line break must be written as an
    // escape.
    EXPECT_EQ(ApiJsonContext::Write(message),
              R"({"category":"question","message":"How do I export?","email":null,"appVersion":"1.4.2",)"
              R"("os":"macOS 14.5","appLog":"12:00:01 [info] started\n12:00:02 [warn] slow"})");
}

TEST(SupportRecordsTest, OnboardingDefaultsWithoutSymbolsHaveAnEmptyListAndWithNullNone) {
    EXPECT_EQ(
        ApiJsonContext::Read<OnboardingDefaultsDto>(R"({"WatchlistSymbols":["BTCUSDT","ETHUSDT"]})").WatchlistSymbols,
        (std::vector<std::string>{"BTCUSDT", "ETHUSDT"}));
    // A missing member gives an empty list but an explicit null gives no list, so readers must
    // check has_value before using it.
    const auto missing = ApiJsonContext::Read<OnboardingDefaultsDto>("{}");
    ASSERT_TRUE(missing.WatchlistSymbols.has_value());
    EXPECT_TRUE(missing.WatchlistSymbols->empty());
    EXPECT_FALSE(
        ApiJsonContext::Read<OnboardingDefaultsDto>(R"({"watchlistSymbols":null})").WatchlistSymbols.has_value());
    // Text is stricter than numbers: 7 is not turned into "7", and the error names the element by
    // its zero-based index.
    EXPECT_EQ(ReadError<OnboardingDefaultsDto>(R"({"watchlistSymbols":["BTCUSDT",7]})"),
              "The JSON value at $.watchlistSymbols[1] cannot be read as text.");
}

TEST(SupportRecordsTest, FeatureReportCarriesTheFeaturesName) {
    FeatureUsedRequest report;
    report.Feature = "backtest";
    EXPECT_EQ(ApiJsonContext::Write(report), R"({"feature":"backtest"})");
}

}  // namespace
}  // namespace tavlin
