// The labels beside a market's symbol.
#include "desktop/Views/MainWindow/features/chart/MarketTags.h"

#include <gtest/gtest.h>

#include <memory>

#include "desktop/elements/Border.h"
#include "desktop/elements/TextBlock.h"

namespace tavlin::testing {
namespace {

// Checks the rule that decides whether a market gets the futures label, then the labels
// themselves: their text, and the brushes behind them. The rule works on the raw wire name and
// knows two outcomes only.
TEST(MarketTagsTest, EverythingButSpotIsAFuturesMarket) {
    struct Case {
        std::optional<std::string_view> Market;
        bool Futures;
    };
    // A missing or blank name counts as spot, and so does a name with spot inside it, like
    // usd-spot. Margin is futures here, although MarketAvailability::ParseMarket keeps it as a
    // market of its own.
    const Case cases[] = {
        {std::nullopt, false}, {"", false},         {" ", false},        {"spot", false},
        {"SPOT", false},       {"Spot", false},     {"usd-spot", false}, {"futures", true},
        {"margin", true},      {"perpetual", true}, {"FUT", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MarketTags::IsFuturesMarket(c.Market), c.Futures) << c.Market.value_or("<none>");
    }
}

TEST(MarketTagsTest, TagsCarryTheirTextAndLook) {
    EXPECT_EQ(MarketTags::MarketDataText(TavlinExchange::Kraken), "Market Data: Kraken");
    EXPECT_EQ(MarketTags::MarketDataText(TavlinExchange::CoinGecko), "Market Data: CoinGecko");

    // The tag comes back as a raw pointer without a parent to delete it here, so the test takes
    // ownership.
    const std::unique_ptr<Border> futures(MarketTags::FuturesTag());
    const auto* fut = qobject_cast<TextBlock*>(futures->Child());
    ASSERT_NE(fut, nullptr);
    EXPECT_EQ(fut->text(), "FUT");
    EXPECT_EQ(futures->BackgroundRef().Key(), "");
    // The last argument is alpha: 0x33 is 51 of 255, a 20 percent tint.
    EXPECT_EQ(futures->BackgroundRef().Resolve(), QColor(0xFF, 0xB7, 0x4D, 0x33));

    const std::unique_ptr<Border> delisted(MarketTags::SmallTag(QStringLiteral("DELISTED")));
    const auto* text = qobject_cast<TextBlock*>(delisted->Child());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "DELISTED");
    EXPECT_EQ(delisted->BackgroundRef().Key(), "SelectedPill");
    EXPECT_EQ(delisted->BorderBrushRef().Key(), "WhiteHair");
}

}  // namespace
}  // namespace tavlin::testing
