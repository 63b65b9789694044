/*
 * Checks the tables that translate enum values to and from the lower-case names used in saved or
 * sent text. The exchange and market wrappers are exercised through their static functions, the
 * generic table through a small enum made for the purpose. Expected messages are compared word for
 * word, so a change of wording in the errors fails here.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/errors/Errors.h"
#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
#include "core/market/WireNames.h"
#include "tavlin_testing/ErrorMessage.h"

namespace tavlin {

// The members cover 0 to 2, so the 9 cast to this type further down matches no member.
enum class Colour { Red = 0, Green = 1, Blue = 2 };

// The table's messages take the type's name and its missing members from here. The specialization
// stands outside the unnamed namespace because it must be declared in a scope that encloses the
// primary template.
template <>
struct EnumInfo<Colour> {
    static constexpr std::string_view Name = "Colour";
    static constexpr std::pair<Colour, std::string_view> Members[] = {
        {Colour::Red, "Red"}, {Colour::Green, "Green"}, {Colour::Blue, "Blue"}};
};

namespace {

using testing::MessageOf;

TEST(ExchangeWireNamesTest, NamesBothWays) {
    struct Case {
        TavlinExchange exchange;
        const char* name;
    };
    const Case cases[] = {{TavlinExchange::Binance, "binance"},
                          {TavlinExchange::Coinbase, "coinbase"},
                          {TavlinExchange::CoinGecko, "coingecko"},
                          {TavlinExchange::Bitstamp, "bitstamp"},
                          {TavlinExchange::Kraken, "kraken"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ExchangeWireNames::ToWireName(c.exchange), c.name);
        EXPECT_EQ(ExchangeWireNames::ParseWireName(c.name), c.exchange);
    }
    EXPECT_EQ(ExchangeWireNames::ParseWireName("Binance"), TavlinExchange::Binance);
    EXPECT_EQ(ExchangeWireNames::ParseWireName("KRAKEN"), TavlinExchange::Kraken);
}

TEST(ExchangeWireNamesTest, Refusals) {
    // Only case is forgiven: the trailing space is not trimmed, and the message repeats the input
    // with it.
    EXPECT_EQ(MessageOf<ArgumentError>([] { ExchangeWireNames::ParseWireName("binance "); }),
              "Unknown exchange: binance ");
    // A missing name is refused like an unknown one and prints as nothing after the colon.
    EXPECT_EQ(MessageOf<ArgumentError>([] { ExchangeWireNames::ParseWireName(std::nullopt); }), "Unknown exchange: ");
    EXPECT_EQ(MessageOf<ArgumentError>([] { ExchangeWireNames::ToWireName(static_cast<TavlinExchange>(5)); }),
              "Unknown exchange: 5");
    EXPECT_EQ(MessageOf<ArgumentError>([] { ExchangeWireNames::ToWireName(static_cast<TavlinExchange>(-1)); }),
              "Unknown exchange: -1");
}

TEST(MarketWireNamesTest, NamesBothWaysAndRefusals) {
    EXPECT_EQ(MarketWireNames::ToWireName(TavlinMarket::Spot), "spot");
    EXPECT_EQ(MarketWireNames::ToWireName(TavlinMarket::Futures), "futures");
    EXPECT_EQ(MarketWireNames::ToWireName(TavlinMarket::Margin), "margin");
    EXPECT_EQ(MarketWireNames::ParseWireName("FUTURES"), TavlinMarket::Futures);
    EXPECT_EQ(MessageOf<ArgumentError>([] { MarketWireNames::ToWireName(static_cast<TavlinMarket>(7)); }),
              "Unknown market type: 7");
    EXPECT_EQ(MessageOf<ArgumentError>([] { MarketWireNames::ParseWireName("perp"); }), "Unknown market type: perp");
}

TEST(WireNamesTest, ParseIgnoresCaseAndRefusesUnknownNames) {
    const WireNames<Colour> names{{Colour::Red, "red"}, {Colour::Green, "green"}, {Colour::Blue, "blue"}};
    EXPECT_EQ(names.ToName(Colour::Green), "green");
    EXPECT_EQ(names.Parse("GrEeN"), Colour::Green);
    EXPECT_EQ(MessageOf<JsonFormatError>([&] { names.Parse("purple"); }), "Unknown Colour 'purple'");
    EXPECT_EQ(MessageOf<JsonFormatError>([&] { names.Parse(std::nullopt); }), "Unknown Colour ''");
    // A value without a name raises another error type than an unknown name does.
    EXPECT_THROW(names.ToName(static_cast<Colour>(9)), MissingKeyError);
}

TEST(WireNamesTest, ConstructionRefusesIncompleteOrDuplicateTables) {
    // Only Green is given, so the message lists Red and Blue, in the order of Members.
    EXPECT_EQ(MessageOf<InvalidOperationError>([] {
                  WireNames<Colour> names{{Colour::Green, "green"}};
              }),
              "Colour has no saved name for: Red, Blue");
    // "RED" equals "red" once case is ignored, so parsing could not tell them apart. The extra
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_THROW((WireNames<Colour>{{Colour::Red, "red"}, {Colour::Green, "RED"}, {Colour::Blue, "blue"}}),
                 ArgumentError);
    // Red appears twice and Green is missing as well; the expected type shows that the duplicate
    // is reported ahead of the gap.
    EXPECT_THROW((WireNames<Colour>{{Colour::Red, "red"}, {Colour::Red, "rouge"}, {Colour::Blue, "blue"}}),
                 ArgumentError);
}

}  // namespace
}  // namespace tavlin
