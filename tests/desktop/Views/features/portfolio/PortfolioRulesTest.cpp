// The portfolio's rules without a window: free cash and over-allocation, whole-percent rows, the
// configuration key and the unsaved test, automatic and typed names, finding an item's strategy with the
// backfill of ids, the list's order and card texts, the coin stack's assets and the result texts.
#include <gtest/gtest.h>

#include <QLocale>
#include <memory>

#include "desktop/Views/MainWindow/features/portfolio/PortfolioAllocation.h"
#include "desktop/Views/MainWindow/features/portfolio/PortfolioCoinStack.h"
#include "desktop/Views/MainWindow/features/portfolio/PortfolioListOrder.h"
#include "desktop/Views/MainWindow/features/portfolio/PortfolioLookup.h"
#include "desktop/Views/MainWindow/features/portfolio/PortfolioNaming.h"
#include "desktop/Views/MainWindow/features/portfolio/PortfolioResultTexts.h"

namespace tavlin::testing {
namespace {

using Shares = std::vector<PortfolioAllocation::Share>;

// An item without a name has only its id to be found by; the lookup cases need both kinds.
PortfolioItemDto Item(std::string id, double pct, std::optional<std::string> name = std::nullopt) {
    PortfolioItemDto item;
    item.StrategyId = std::move(id);
    item.Pct = pct;
    item.StrategyName = std::move(name);
    return item;
}

// The defaults give a capital of 10,000, no id and no return, so a test names only what it is
// about.
SavedPortfolio Portfolio(std::string name, std::vector<PortfolioItemDto> items, double capital = 10000,
                         std::string id = {}, std::optional<double> ret = std::nullopt) {
    SavedPortfolio p(std::move(name), capital, std::make_shared<const std::vector<PortfolioItemDto>>(std::move(items)),
                     std::move(id));
    p.Return = ret;
    return p;
}

SavedStrategy Named(std::string name, std::string id) {
    SavedStrategy s;
    s.Name = std::move(name);
    s.Id = std::move(id);
    return s;
}

TEST(PortfolioAllocationTest, FreeCashAndOverAllocationFollowTheTotal) {
    struct Case {
        double Total;
        const char* Text;
        bool Over;
        bool Refused;
    } cases[] = {
        {0, "Free cash: 100%", false, false},
        {100, "Free cash: 0%", false, false},
        {60, "Free cash: 40%", false, false},
        {110, "Over-allocated by 10% \u2014 reduce a slider", true, true},
        {101, "Over-allocated by 1% \u2014 reduce a slider", true, true},
        // Above 100 for the label, not yet refused: only above 100.0001.
        {100.00005, "Over-allocated by 0% \u2014 reduce a slider", true, false},
        {100.0002, "Over-allocated by 0% \u2014 reduce a slider", true, true},
    };
    // The label's flag and the refusal are checked separately because their limits differ: at
    // 100.00005 the label already warns while IsOverAllocated still answers false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Total);
        const PortfolioAllocation::FreeCash cash = PortfolioAllocation::FreeCashOf(c.Total);
        EXPECT_EQ(cash.Text.toStdString(), c.Text);
        EXPECT_EQ(cash.Over, c.Over);
        EXPECT_EQ(PortfolioAllocation::IsOverAllocated(c.Total), c.Refused);
    }
}

TEST(PortfolioAllocationTest, ARowTakesItsPercentRoundedHalfToEvenWithinTheSlidersRange) {
    // Halves go to the even neighbour, so 32.5 becomes 32 but 33.5 becomes 34. Values outside 0 to
    // 100 are held at the ends: -3 gives 0 and 130 gives 100.
    const std::pair<double, int> cases[] = {{32.5, 32}, {33.5, 34}, {0.5, 0},   {1.5, 2}, {40.4, 40},
                                            {40.6, 41}, {-3, 0},    {130, 100}, {0, 0},   {100, 100}};
    for (const auto& [stored, row] : cases) EXPECT_EQ(PortfolioAllocation::RowPercent(stored), row) << stored;
}

TEST(PortfolioAllocationTest, TheConfigurationKeyOrdersByIdAndNamesTheCapital) {
    // US English groups digits with commas. With it as the default locale, the plain 1234567
    // expected below shows that the key doesn't follow the user's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The rows go in as b, a and come out as a, b. Each is written as id:percent, joined by a bar,
    // with the capital after the @.
    EXPECT_EQ(PortfolioAllocation::ConfigKey({{"b", 30}, {"a", 40.25}}, 10000), "a:40.25|b:30@10000");
    EXPECT_EQ(PortfolioAllocation::ConfigKey({{"b", 30}, {"a", 40.25}}, 10000),
              PortfolioAllocation::ConfigKey({{"a", 40.25}, {"b", 30}}, 10000));
    // Percentages keep at most four decimals, so 12.345678 is written as 12.3457, and a missing
    // capital counts as 0.
    EXPECT_EQ(PortfolioAllocation::ConfigKey({{"a", 12.345678}}, std::nullopt), "a:12.3457@0");
    EXPECT_EQ(PortfolioAllocation::ConfigKey({}, 1234567), "@1234567");
    // The same rows with another capital are another configuration; without the capital in the key
    // the two would share one result.
    EXPECT_NE(PortfolioAllocation::ConfigKey({{"a", 40}}, 10000), PortfolioAllocation::ConfigKey({{"a", 40}}, 11000));
    // The default locale belongs to the whole process, so it is set to C again for the tests that
    // run after this one.
    QLocale::setDefault(QLocale::c());
}

TEST(PortfolioAllocationTest, TheDrawerIsDirtyExactlyWhenItDiffersFromTheLoadedPortfolio) {
    // Most cases compare with this portfolio: 40 and 60 at the default capital of 10,000.
    const SavedPortfolio loaded = Portfolio("P", {Item("a", 40), Item("b", 60)});
    // Rows and stored items are not treated alike: a drawer row at 0 % counts as a change, while a
    // stored item at 0 % is ignored. Loaded without a value stands for a new drawer, which is
    // clean only as long as it has no rows.
    struct Case {
        const char* Name;
        Shares Rows;
        std::optional<double> Capital;
        std::optional<SavedPortfolio> Loaded;
        bool Dirty;
    } cases[] = {
        {"a new drawer without rows", {}, 10000, std::nullopt, false},
        {"a new drawer with one row at 0 %", {{"a", 0}}, 10000, std::nullopt, true},
        {"the loaded rows in another order", {{"b", 60}, {"a", 40}}, 10000, loaded, false},
        {"a moved slider", {{"a", 41}, {"b", 60}}, 10000, loaded, true},
        {"another capital", {{"a", 40}, {"b", 60}}, 10001, loaded, true},
        {"an empty capital", {{"a", 40}, {"b", 60}}, std::nullopt, loaded, true},
        {"an added row at 0 %", {{"a", 40}, {"b", 60}, {"c", 0}}, 10000, loaded, true},
        // A stored 32.5 loads as 32, a stored 33.5 as 34: both differ from what is stored.
        {"32.5 loaded as 32", {{"a", 32}}, 10000, Portfolio("Q", {Item("a", 32.5)}), true},
        {"33.5 loaded as 34", {{"a", 34}}, 10000, Portfolio("Q", {Item("a", 33.5)}), true},
        {"a whole stored share", {{"a", 33}}, 10000, Portfolio("Q", {Item("a", 33)}), false},
        // A deleted strategy's item stays stored; its row is missing.
        {"a deleted strategy", {{"a", 40}}, 10000, loaded, true},
        // Items at 0 % or without an id are not compared.
        {"stored items at 0 % and without id",
         {{"a", 40}},
         10000,
         Portfolio("R", {Item("a", 40), Item("b", 0), Item("", 20, "Gone")}),
         false},
    };
    for (const Case& c : cases) {
        // The case's name is printed on a failure, since all cases share this one line.
        EXPECT_EQ(PortfolioAllocation::IsDirty(c.Rows, c.Capital, c.Loaded), c.Dirty) << c.Name;
    }
}

TEST(PortfolioNamingTest, AutomaticNamesCountTheStrategiesAndStepPastClashesIgnoringCase) {
    // The names taken differ from the automatic ones in case or carry a number already; the ids x,
    // y and z let a call leave one portfolio out of the comparison.
    const std::vector<SavedPortfolio> taken = {Portfolio("portfolio \u00B7 3 STRATEGIES", {}, 1, "x"),
                                               Portfolio("Portfolio \u00B7 3 strategies (2)", {}, 1, "y"),
                                               Portfolio("Portfolio \u00B7 1 strategies", {}, 1, "z")};
    // For three strategies the plain name clashes despite its capitals, and (2) is taken as well,
    // so the first free number is 3.
    EXPECT_EQ(PortfolioNaming::UniqueAutoPortfolioName(3, std::nullopt, taken), "Portfolio \u00B7 3 strategies (3)");
    EXPECT_EQ(PortfolioNaming::UniqueAutoPortfolioName(2, std::nullopt, taken), "Portfolio \u00B7 2 strategies");
    EXPECT_EQ(PortfolioNaming::UniqueAutoPortfolioName(1, std::nullopt, taken), "Portfolio \u00B7 1 strategies (2)");
    // The portfolio named is not a clash with itself.
    EXPECT_EQ(PortfolioNaming::UniqueAutoPortfolioName(1, std::string("z"), taken), "Portfolio \u00B7 1 strategies");

    // A blank name is no error here: no value means there is nothing to complain about.
    EXPECT_EQ(PortfolioNaming::ValidatePortfolioName("  ", std::nullopt, taken), std::nullopt);
    // The spaces around the name are dropped and case is ignored before comparing, so this is the
    // name of portfolio z and is refused.
    EXPECT_EQ(PortfolioNaming::ValidatePortfolioName(" Portfolio \u00B7 1 Strategies ", std::nullopt, taken),
              std::optional<std::string>(PortfolioNaming::TakenText));
    // With its own id given, a portfolio may keep the name it has.
    EXPECT_EQ(PortfolioNaming::ValidatePortfolioName("Portfolio \u00B7 1 strategies", std::string("z"), taken),
              std::nullopt);
    EXPECT_EQ(PortfolioNaming::ValidatePortfolioName("Majors", std::nullopt, taken), std::nullopt);
}

TEST(PortfolioLookupTest, AnItemFindsItsStrategyByIdThenByNameAndTheBackfillWritesTheIds) {
    // Two strategies are called Beta, so that a search by name has to choose between them.
    const std::vector<SavedStrategy> strategies = {Named("Alpha", "id-a"), Named("Beta", "id-b"),
                                                   Named("Beta", "id-b2")};
    struct Case {
        PortfolioItemDto Item;
        const char* Found;  // nullptr: none
    } cases[] = {
        {Item("id-b", 10, "Alpha"), "id-b"},  // the id decides
        {Item("gone", 10, "Alpha"), "id-a"},  // an unknown id falls back to the name
        {Item("", 10, "Beta"), "id-b"},       // the first of that name
        {Item("", 10, "beta"), nullptr},      // names compare exactly
        {Item("gone", 10), nullptr},          // no name to fall back on
    };
    for (const Case& c : cases) {
        // The result is a pointer and null means that no strategy was found, so the test asserts
        // on it before reading the id.
        const SavedStrategy* found = PortfolioLookup::ResolvePortfolioStrategy(c.Item, strategies);
        if (c.Found) {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->Id, c.Found);
        } else {
            EXPECT_EQ(found, nullptr);
        }
    }

    // The first item can be found by its name and the second cannot, so one portfolio holds both
    // outcomes. The other portfolio already has its id.
    std::vector<SavedPortfolio> portfolios = {Portfolio("One", {Item("", 40, "Beta"), Item("", 30, "Nobody")}),
                                              Portfolio("Two", {Item("id-a", 50, "Alpha")})};
    // Kept from before the backfill, to check that a portfolio with nothing to fill in keeps its
    // items.
    const auto untouched = portfolios[1].Items;
    // The answer tells whether an id was written, not whether every item now has one.
    EXPECT_TRUE(PortfolioLookup::BackfillPortfolioStrategyIds(portfolios, strategies));
    EXPECT_EQ((*portfolios[0].Items)[0].StrategyId, "id-b");
    // No strategy is called Nobody, so the item stays without an id and is not dropped.
    EXPECT_EQ((*portfolios[0].Items)[1].StrategyId, "");
    EXPECT_EQ(portfolios[1].Items, untouched);
    // The second pass has nothing left to write. Nobody's missing id alone doesn't count as a
    // change, or each pass would report one.
    EXPECT_FALSE(PortfolioLookup::BackfillPortfolioStrategyIds(portfolios, strategies));
}

TEST(PortfolioListOrderTest, FilterAndSortsKeepTiesAndPutMissingReturnsLast) {
    // Two portfolios share the return 0.2 and one has none, which gives the sorts a tie and a
    // missing value; the names mix upper and lower case.
    const std::vector<SavedPortfolio> list = {Portfolio("beta", {}, 1, "1", 0.2), Portfolio("Alpha", {}, 1, "2"),
                                              Portfolio("GAMMA", {}, 1, "3", -0.1),
                                              Portfolio("delta", {}, 1, "4", 0.2)};
    // The ids are joined into one string, so that a single comparison checks both which portfolios
    // are shown and their order.
    const auto ids = [](const std::vector<SavedPortfolio>& shown) {
        std::string text;
        for (const SavedPortfolio& p : shown) text += p.Id;
        return text;
    };
    // Recent leaves the list in the order it was given.
    EXPECT_EQ(ids(PortfolioListOrder::ApplyPortfolioView(list, "", PortfolioListOrder::Recent)), "1234");
    // A filter of spaces filters nothing. By name without regard to case the order is Alpha, beta,
    // delta, GAMMA, hence 2143.
    EXPECT_EQ(ids(PortfolioListOrder::ApplyPortfolioView(list, "   ", PortfolioListOrder::Name)), "2143");
    // Portfolios 1 and 4 tie at 0.2 and keep their list order, then comes -0.1, and the one
    // without a return is last.
    EXPECT_EQ(ids(PortfolioListOrder::ApplyPortfolioView(list, "", PortfolioListOrder::ReturnHighToLow)), "1432");
    // The missing return is last in this direction too, so this is not simply the other order
    // reversed: 3, then the tie 1 and 4, then 2.
    EXPECT_EQ(ids(PortfolioListOrder::ApplyPortfolioView(list, "", PortfolioListOrder::ReturnLowToHigh)), "3142");
    // The filter is trimmed and ignores case, so " gam " finds GAMMA.
    EXPECT_EQ(ids(PortfolioListOrder::ApplyPortfolioView(list, " gam ", PortfolioListOrder::Recent)), "3");
    // The text may stand anywhere in the name: beta and delta both contain "ta".
    EXPECT_EQ(ids(PortfolioListOrder::ApplyPortfolioView(list, "TA", PortfolioListOrder::Recent)), "14");
}

TEST(PortfolioListOrderTest, CardTextsCountEveryItem) {
    // The captions hold money amounts, so the locale is fixed to keep the commas and the decimal
    // point the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The allocated share is the sum of the items: 40 + 30 + 30 gives 100 %.
    EXPECT_EQ(
        PortfolioListOrder::CardCaption(Portfolio("P", {Item("a", 40), Item("b", 30), Item("c", 30)})).toStdString(),
        "3 strategies \u00B7 $10,000.00 \u00B7 100% allocated");
    // One item takes the singular "strategy".
    EXPECT_EQ(PortfolioListOrder::CardCaption(Portfolio("P", {Item("a", 25)}, 2500)).toStdString(),
              "1 strategy \u00B7 $2,500.00 \u00B7 25% allocated");
    // A gain carries its plus sign and one decimal; a portfolio without a return shows a dash, not
    // 0 %.
    EXPECT_EQ(PortfolioListOrder::ReturnText(0.123).toStdString(), "+12.3%");
    EXPECT_EQ(PortfolioListOrder::ReturnText(std::nullopt).toStdString(), "\u2014");
    QLocale::setDefault(QLocale::c());
}

TEST(PortfolioCoinStackTest, OneAssetPerCoinInOrderWithBlanksLeftOut) {
    const auto base = [](const std::optional<std::string>& symbol) {
        std::string s = *symbol;
        for (const char* quote : {"USDT", "USDC", "USD"}) {
            const std::string q(quote);
            // The longer quotes are tried before USD, and a symbol that is nothing but a quote is
            // kept whole, since the size must be greater.
            if (s.size() > q.size() && s.ends_with(q)) return s.substr(0, s.size() - q.size());
        }
        return s;
    };
    const std::vector<std::optional<std::string>> seven = {"BTCUSDT", "ETHUSDT", "SOLUSDT", "ADAUSDT",
                                                           "XRPUSDT", "DOTUSDT", "LTCUSDT"};
    // All seven assets come back; the limit on icons is not applied here but left to whoever draws
    // the stack.
    const std::vector<QString> assets = PortfolioCoinStack::StackAssets(seven, base);
    ASSERT_EQ(assets.size(), 7u);
    EXPECT_EQ(assets.size() - PortfolioCoinStack::MaxIcons, 1u);  // 6 icons and "+1"
    // BTC comes twice, the second time as "btc" after its quote is stripped, with a missing and a
    // blank symbol between. Coins are matched without regard to case, so two assets remain, in
    // order of first appearance.
    const std::vector<std::optional<std::string>> repeats = {"BTCUSDT", std::nullopt, " ", "btcUSDC", "ETHUSD"};
    const std::vector<QString> two = PortfolioCoinStack::StackAssets(repeats, base);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], "BTC");
    EXPECT_EQ(two[1], "ETH");
}

TEST(PortfolioResultTextsTest, ContributionsSharesAndFigures) {
    // Contributions are rounded to whole dollars, with halves away from zero: -56.5 gives -$57.
    // What rounds to nothing loses its sign, so 0.4 and -0.4 both read $0.
    const std::pair<double, const char*> contributions[] = {{1234, "+$1,234"}, {1234.4, "+$1,234"}, {-56.4, "-$56"},
                                                            {-56.5, "-$57"},   {0.4, "$0"},         {-0.4, "$0"},
                                                            {0, "$0"},         {1e6, "+$1,000,000"}};
    for (const auto& [dollars, text] : contributions) {
        EXPECT_EQ(PortfolioResultTexts::ContributionText(dollars).toStdString(), text) << dollars;
    }
    EXPECT_EQ(PortfolioResultTexts::FreeCashShare(2500, 10000).toStdString(), "25 %");
    // With a capital of 0 there is no share to compute, and the text is 0 % instead of the outcome
    // of a division by zero.
    EXPECT_EQ(PortfolioResultTexts::FreeCashShare(2500, 0).toStdString(), "0 %");
    EXPECT_EQ(PortfolioResultTexts::AllocationCell(4000, 40).toStdString(), "$4,000.00 (40%)");

    PortfolioJobResult result;
    result.TotalReturn = 0.1234;
    result.SharpeRatio = 1.5;
    // Not a number stands for a ratio that could not be computed; the expected text for it is a
    // dash.
    result.SortinoRatio = std::numeric_limits<double>::quiet_NaN();
    result.MaxDrawdown = 0.1234;
    result.FinalCapital = 11234;
    result.WinRate = 0.5;
    result.TotalTrades = 17;
    result.FreeCapital = 2500;
    result.InitialCapital = 10000;
    std::vector<std::string> shown;
    // Label and value are joined, so that one comparison checks the wording, the formatting and
    // the order of the metrics.
    for (const ResultsViews::MetricEntry& e : PortfolioResultTexts::MetricEntries(result)) {
        shown.push_back(e.Label.toStdString() + "=" + e.Value.toStdString());
    }
    // Total return and drawdown have the same value here but are written differently: the return
    // with a sign and no space, the drawdown without a sign and with a space.
    EXPECT_EQ(shown, (std::vector<std::string>{"Total Return=+12.34%", "Sharpe=1.50", "Sortino=\u2014",
                                               "Max Drawdown=12.34 %", "Final Capital=$11,234.00", "Win Rate=50 %",
                                               "Total Trades=17", "Free Cash=25 %"}));
}

}  // namespace
}  // namespace tavlin::testing
