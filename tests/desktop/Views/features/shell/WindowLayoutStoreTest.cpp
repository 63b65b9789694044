// The window layout's stored form, without a window: the keys and texts written, what stored texts read
// as (users' existing values among them), and a store that fails.
#include "desktop/Views/MainWindow/features/shell/WindowLayoutStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "client_core/account/WorkspaceState.h"
#include "tavlin_testing/CapturedLog.h"
#include "tavlin_testing/InMemoryLocalStorage.h"

namespace tavlin::testing {
namespace {

// Pins the texts that WindowLayoutStore keeps, from both ends: saves are compared with the raw
// stored text, and raw texts with what the reads make of them. A key is a literal followed by the
// server's address; the last chart and the loaded strategy and portfolio add the account's id,
// which keeps accounts apart. A text that cannot be used reads as empty or as the default and does
// not disturb other keys. When the storage throws, a save or read logs a warning and returns
// normally.
const std::string Server = "https://api.example.test";
using Flags = WindowLayoutStore::SectionFlags;
using Heights = WindowLayoutStore::SectionHeights;

TEST(WindowLayoutStoreTest, EachSaveWritesOneServerScopedKeyInItsTextForm) {
    struct Case {
        const char* Name;
        // Holds the one call under test, so that saves with different argument types fit into one
        // table.
        std::function<void(WindowLayoutStore&)> Save;
        const char* Key;
        const char* Value;
    };
    // Widths are rounded to whole numbers with halves going up: 299.5 becomes 300 and 240.4
    // becomes 240. Flags are written as 1 for collapsed and 0 for expanded.
    const Case cases[] = {
        {"library open", [](WindowLayoutStore& s) { s.SaveLibraryOpen(true); }, "library_open::", "1"},
        {"library closed", [](WindowLayoutStore& s) { s.SaveLibraryOpen(false); }, "library_open::", "0"},
        {"portfolio not chosen is left out",
         [](WindowLayoutStore& s) {
             // The third flag is the portfolio and the fourth is discovery, although the text puts
             // the portfolio last. Without a value the portfolio entry is left out, so a later
             // read can tell "not chosen" from "expanded".
             s.SaveCollapsedSections({true, false, std::nullopt, false});
         },
         "library_collapsed::", "watch=1,strategy=0,discovery=0"},
        {"portfolio chosen comes last",
         [](WindowLayoutStore& s) {
             s.SaveCollapsedSections({false, true, true, true});
         },
         "library_collapsed::", "watch=0,strategy=1,discovery=1,portfolio=1"},
        {"sections without a value are written expanded",
         [](WindowLayoutStore& s) {
             // Only the portfolio may be left out. The other three have no value here and are
             // still written as 0, and the portfolio appears because false is a value.
             s.SaveCollapsedSections({std::nullopt, std::nullopt, false, std::nullopt});
         },
         "library_collapsed::", "watch=0,strategy=0,discovery=0,portfolio=0"},
        {"heights with at most one decimal",
         [](WindowLayoutStore& s) {
             // 250.46 becomes 250.5, and 99.95 rounds to 100 and drops its decimal. Zero is
             // written as it is, though a read skips it later.
             s.SaveSectionHeights({1, 250.46, 99.95, 0});
         },
         "library_sections::", "1,250.5,100,0"},
        {"width as a whole number", [](WindowLayoutStore& s) { s.SaveLibraryWidth(299.5); }, "library_width::", "300"},
        {"width rounds down below one half", [](WindowLayoutStore& s) { s.SaveLibraryWidth(240.4); },
         "library_width::", "240"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        InMemoryLocalStorage storage;
        WindowLayoutStore store(storage, Server);
        c.Save(store);
        // The list of writes must hold this one key, so a save that also touched another key would
        // fail here.
        ASSERT_EQ(storage.Writes(), std::vector<std::string>{c.Key + Server});
        // The fallback text tells a missing key from one stored as an empty text.
        EXPECT_EQ(storage.Get(c.Key + Server, "<none>"), c.Value);
    }
}

TEST(WindowLayoutStoreTest, StoredTextsReadAsTheWindowHasAlwaysReadThem) {
    struct Case {
        const char* Name;
        // The four stored texts, each null when its key is to be missing.
        const char* Open;
        const char* Collapsed;
        const char* Sections;
        const char* Width;
        bool ExpectClosed;
        // An empty flag means that the text said nothing usable about that section, which is not
        // the same as expanded.
        Flags ExpectCollapsed;
        // Empty at two levels: the outer value is missing when the list as a whole cannot be used,
        // and a single height is missing when only that entry is bad.
        std::optional<Heights> ExpectHeights;
        std::optional<double> ExpectWidth;
    };
    // In "watch,=1,strategy=1=1,tide=1,discovery=yes" the first entry has no equals sign, the
    // second no name, the third two signs and the fourth an unknown name, so all are skipped.
    // Discovery is known, and its "yes" is not 1, so it reads as false. Heights need exactly four
    // entries, each above 0 and at most 10000. Widths are accepted from 170, and 10001 is too
    // wide.
    const Case cases[] = {
        {"nothing stored", nullptr, nullptr, nullptr, nullptr, false, {}, std::nullopt, std::nullopt},
        {"open", "1", nullptr, nullptr, nullptr, false, {}, std::nullopt, std::nullopt},
        {"only exactly 0 closes", "false", nullptr, nullptr, nullptr, false, {}, std::nullopt, std::nullopt},
        {"closed", "0", nullptr, nullptr, nullptr, true, {}, std::nullopt, std::nullopt},
        {"as the window writes it",
         nullptr,
         "watch=1,strategy=0,discovery=0,portfolio=1",
         nullptr,
         nullptr,
         false,
         {true, false, true, false},
         std::nullopt,
         std::nullopt},
        {"without the portfolio entry",
         nullptr,
         "watch=0,strategy=1,discovery=1",
         nullptr,
         nullptr,
         false,
         {false, true, std::nullopt, true},
         std::nullopt,
         std::nullopt},
        {"entries without one =, unknown names, other flags",
         nullptr,
         "watch,=1,strategy=1=1,tide=1,discovery=yes",
         nullptr,
         nullptr,
         false,
         {std::nullopt, std::nullopt, std::nullopt, false},
         std::nullopt,
         std::nullopt},
        {"a name given twice takes its last value",
         nullptr,
         "watch=1,watch=0",
         nullptr,
         nullptr,
         false,
         {false, std::nullopt, std::nullopt, std::nullopt},
         std::nullopt,
         std::nullopt},
        {"four heights",
         nullptr,
         nullptr,
         "300,100,100.5,1",
         nullptr,
         false,
         {},
         Heights{300, 100, 100.5, 1},
         std::nullopt},
        {"spaces and exponents are numbers",
         nullptr,
         nullptr,
         " 2 ,1e2,+3,4.",
         nullptr,
         false,
         {},
         Heights{2, 100, 3, 4},
         std::nullopt},
        {"three heights are ignored as a whole",
         nullptr,
         nullptr,
         "300,100,100",
         nullptr,
         false,
         {},
         std::nullopt,
         std::nullopt},
        {"five heights are ignored as a whole",
         nullptr,
         nullptr,
         "1,1,1,1,1",
         nullptr,
         false,
         {},
         std::nullopt,
         std::nullopt},
        {"bad heights are skipped one by one",
         nullptr,
         nullptr,
         "abc,-5,0,250.5",
         nullptr,
         false,
         {},
         Heights{std::nullopt, std::nullopt, std::nullopt, 250.5},
         std::nullopt},
        {"heights past any screen, and not numbers",
         nullptr,
         nullptr,
         "1e300,inf,nan,10000",
         nullptr,
         false,
         {},
         Heights{std::nullopt, std::nullopt, std::nullopt, 10000},
         std::nullopt},
        {"a width", nullptr, nullptr, nullptr, "320", false, {}, std::nullopt, 320},
        {"the narrowest width", nullptr, nullptr, nullptr, "170", false, {}, std::nullopt, 170},
        {"a width below the minimum", nullptr, nullptr, nullptr, "169.9", false, {}, std::nullopt, std::nullopt},
        {"a width past any screen", nullptr, nullptr, nullptr, "10001", false, {}, std::nullopt, std::nullopt},
        {"a width that is not a number", nullptr, nullptr, nullptr, "wide", false, {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        InMemoryLocalStorage storage;
        // Builds the same server key that the store uses, and writes nothing for null so that the
        // key stays missing.
        const auto put = [&](const char* literal, const char* value) {
            if (value != nullptr) {
                storage.Set(literal + Server, value);
            }
        };
        put("library_open::", c.Open);
        put("library_collapsed::", c.Collapsed);
        put("library_sections::", c.Sections);
        put("library_width::", c.Width);
        const WindowLayoutStore store(storage, Server);
        // All four reads run for every row, so a text under one key is also shown to leave the
        // other three at their defaults.
        EXPECT_EQ(store.LibraryClosed(), c.ExpectClosed);
        EXPECT_EQ(store.ReadCollapsedSections(), c.ExpectCollapsed);
        EXPECT_EQ(store.ReadSectionHeights(), c.ExpectHeights);
        EXPECT_EQ(store.ReadLibraryWidth(), c.ExpectWidth);
    }
}

// Both stores share one storage, so nothing but the server's address in the key keeps their values
// apart.
TEST(WindowLayoutStoreTest, EachServerReadsOnlyItsOwnValues) {
    InMemoryLocalStorage storage;
    WindowLayoutStore here(storage, Server);
    WindowLayoutStore there(storage, "http://127.0.0.1:5080");
    there.SaveLibraryOpen(false);
    there.SaveLibraryWidth(300);
    // The address is appended as it stands, with its scheme and port.
    EXPECT_EQ(there.ServerKey("library_open::"), "library_open::http://127.0.0.1:5080");
    // The other server stored "0", while this one has no value of its own and so counts as open.
    EXPECT_FALSE(here.LibraryClosed());
    EXPECT_EQ(here.ReadLibraryWidth(), std::nullopt);
    EXPECT_TRUE(there.LibraryClosed());
    EXPECT_EQ(there.ReadLibraryWidth(), 300);
}

// A store whose every read and write fails, as a broken database would.
class BrokenStorage : public ILocalStorageService {
public:
    void Set(const std::string&, const std::optional<std::string>&) override { throw std::runtime_error("disk full"); }
    std::string Get(const std::string&, const std::string&) const override {
        throw std::runtime_error("database is locked");
    }
};

TEST(WindowLayoutStoreTest, AFailingStoreIsLoggedAndReadsAsNothingStored) {
    BrokenStorage broken;
    // Captures the store's log, since the warnings are the only sign that a save was lost.
    auto [log, logger] = CapturedLog::Make("MainWindow");
    WindowLayoutStore store(broken, Server, logger);
    EXPECT_NO_THROW(store.SaveLibraryOpen(false));
    EXPECT_NO_THROW(store.SaveCollapsedSections({true, true, true, true}));
    EXPECT_NO_THROW(store.SaveSectionHeights({1, 2, 3, 4}));
    EXPECT_NO_THROW(store.SaveLibraryWidth(300));
    // One warning for each of the four saves.
    EXPECT_EQ(log->Count(LogLevel::Warning, "could not store"), 4u);
    // The warning names the full key with the server, so the log shows which value was not stored.
    EXPECT_EQ(log->Count(LogLevel::Warning, "library_width::" + Server), 1u);

    EXPECT_FALSE(store.LibraryClosed());
    // The same result as for a missing key: no flag has a value, so the caller applies its own
    // defaults.
    EXPECT_EQ(store.ReadCollapsedSections(), Flags{});
    EXPECT_EQ(store.ReadSectionHeights(), std::nullopt);
    EXPECT_EQ(store.ReadLibraryWidth(), std::nullopt);
    // Reads fail with a text of their own, one warning each, so the two counts do not mix.
    EXPECT_EQ(log->Count(LogLevel::Warning, "could not read"), 4u);
}

// TryParseExact returns an optional. It is dereferenced without a check because the text is a
// constant in the right form.
const Uuid AccountA = *Uuid::TryParseExact("0f8fad5b-d9cb-469f-a165-70867728950e");
const Uuid AccountB = *Uuid::TryParseExact("7c9e6679-7425-40de-944b-e07fc1f90ae7");
using Panes = WindowLayoutStore::PaneHeights;
using Chart = WindowLayoutStore::StoredChart;

TEST(WindowLayoutStoreTest, DrawerPaneTabAndAccountSavesWriteTheirKeysInTheirTextForm) {
    // The id follows the server after two colons, in lower case and with its hyphens.
    const std::string account = "::0f8fad5b-d9cb-469f-a165-70867728950e";
    struct Case {
        const char* Name;
        std::function<void(WindowLayoutStore&)> Save;
        std::string Key;  // after the literal and the server
        const char* Value;
    };
    // Drawer states 1 to 5 are stored by name, and 0 or an unknown number such as 9 as an empty
    // text. An empty text is also how "no strategy", "no portfolio" and "no panes" are stored: the
    // key is overwritten and not removed, so an earlier choice does not come back.
    const Case cases[] = {
        {"drawer width", [](WindowLayoutStore& s) { s.SaveRightDrawerWidth(412.6); }, "right_drawer_width::", "413"},
        {"pane heights in their order",
         [](WindowLayoutStore& s) {
             // Each pane takes a line, with a tab between label and height, in the order given.
             // Heights become whole numbers, so 120.4 is written as 120.
             s.SavePaneHeights({{"RSI 14", 120.4}, {"MACD 12 26 9", 96}});
         },
         "pane_heights::", "RSI 14\t120\nMACD 12 26 9\t96"},
        {"labels that cannot be read back are left out",
         [](WindowLayoutStore& s) {
             // A tab ends the label and a line break ends the pane, so labels holding either would
             // be read back wrongly, and an empty label is refused on reading. Only such panes are
             // dropped; "MFI 14" is still written.
             s.SavePaneHeights({{"", 100}, {"A\tB", 100}, {"C\nD", 100}, {"MFI 14", 80}});
         },
         "pane_heights::", "MFI 14\t80"},
        {"no panes", [](WindowLayoutStore& s) { s.SavePaneHeights({}); }, "pane_heights::", ""},
        {"backtest drawer", [](WindowLayoutStore& s) { s.SaveRightDrawer(1); }, "right_drawer::", "backtest"},
        {"research drawer", [](WindowLayoutStore& s) { s.SaveRightDrawer(2); }, "right_drawer::", "research"},
        {"portfolio drawer", [](WindowLayoutStore& s) { s.SaveRightDrawer(3); }, "right_drawer::", "portfolio"},
        {"discovery drawer", [](WindowLayoutStore& s) { s.SaveRightDrawer(4); }, "right_drawer::", "discovery"},
        {"history drawer", [](WindowLayoutStore& s) { s.SaveRightDrawer(5); }, "right_drawer::", "history"},
        {"no drawer", [](WindowLayoutStore& s) { s.SaveRightDrawer(0); }, "right_drawer::", ""},
        {"a state that is no drawer", [](WindowLayoutStore& s) { s.SaveRightDrawer(9); }, "right_drawer::", ""},
        {"tab", [](WindowLayoutStore& s) { s.SaveBottomTab("trades"); }, "bottom_tab::", "trades"},
        {"panel minimised", [](WindowLayoutStore& s) { s.SavePanelSizeState(1); }, "bottom_panel_state::", "min"},
        {"panel maximised", [](WindowLayoutStore& s) { s.SavePanelSizeState(2); }, "bottom_panel_state::", "max"},
        {"panel normal", [](WindowLayoutStore& s) { s.SavePanelSizeState(0); }, "bottom_panel_state::", "normal"},
        {"the default chart",
         [](WindowLayoutStore& s) {
             // A chart is stored as exchange, symbol, market and timeframe with bars between them.
             s.SaveLastChart(AccountA, {TavlinExchange::Kraken, "BTCUSD", TavlinMarket::Spot},
                             TavlinTimeframe::OneDay());
         },
         "last_chart::", "Kraken|BTCUSD|Spot|1d"},
        {"a futures chart by the month",
         [](WindowLayoutStore& s) {
             // The month is written with a capital M, and the read accepts it in the same form.
             s.SaveLastChart(AccountA, {TavlinExchange::Binance, "ETHUSDT", TavlinMarket::Futures},
                             TavlinTimeframe::OneMonth());
         },
         "last_chart::", "Binance|ETHUSDT|Futures|1M"},
        {"loaded strategy", [](WindowLayoutStore& s) { s.SaveLoadedStrategy(AccountA, "strategy-7"); },
         "loaded_strategy::", "strategy-7"},
        {"no loaded strategy", [](WindowLayoutStore& s) { s.SaveLoadedStrategy(AccountA, std::nullopt); },
         "loaded_strategy::", ""},
        {"loaded portfolio", [](WindowLayoutStore& s) { s.SaveLoadedPortfolio(AccountA, "p-1"); },
         "loaded_portfolio::", "p-1"},
        {"no loaded portfolio", [](WindowLayoutStore& s) { s.SaveLoadedPortfolio(AccountA, std::nullopt); },
         "loaded_portfolio::", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        InMemoryLocalStorage storage;
        WindowLayoutStore store(storage, Server);
        c.Save(store);
        // These three literals carry the account; all the others in the table belong to the server
        // as a whole.
        const bool perAccount = c.Key == "last_chart::" || c.Key.starts_with("loaded_");
        const std::string key = c.Key + Server + (perAccount ? account : "");
        // Also proves that the account's id is absent from the layout keys, since the whole key is
        // compared.
        ASSERT_EQ(storage.Writes(), std::vector<std::string>{key});
        EXPECT_EQ(storage.Get(key, "<none>"), c.Value);
    }
    // Only the four remembered tabs are written.
    InMemoryLocalStorage storage;
    WindowLayoutStore store(storage, Server);
    // A tab that is not remembered causes no write at all, not even an empty text, so the last
    // remembered tab stays in the storage.
    store.SaveBottomTab("portfolio");
    store.SaveBottomTab("");
    EXPECT_TRUE(storage.Writes().empty());
}

// Member by member: GCC 12's optimiser misreads a temporary chart compared with an optional as uninitialised.
void ExpectChart(const std::optional<Chart>& read, TavlinExchange exchange, const char* symbol, TavlinMarket market,
                 const char* timeframe) {
    // The assertion returns from this helper only. That is enough to keep the lines below from
    // reading an empty optional, and the calling test goes on.
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Market.Exchange, exchange);
    EXPECT_EQ(read->Market.Symbol, symbol);
    EXPECT_EQ(read->Market.Market, market);
    EXPECT_EQ(read->Timeframe.Value(), timeframe);
}

TEST(WindowLayoutStoreTest, EachBadValueOfTheNewKeysIsIgnoredAlone) {
    struct Case {
        const char* Name;
        const char* Key;  // literal; account keys are the first account's
        const char* Stored;
        // Takes a const store, so a row can only read.
        std::function<void(const WindowLayoutStore&)> Check;
    };
    // A drawer width is accepted from 240 and a pane height from 60. Names are compared exactly:
    // "Backtest", "Stats" and "MAX" are not recognised. A chart needs exactly four parts, so the
    // trailing bar in "Kraken|ETHUSD|Spot|4h|" makes a fifth, empty part and spoils it.
    const Case cases[] = {
        {"drawer width", "right_drawer_width::", "412",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadRightDrawerWidth(), 412); }},
        {"drawer width at its minimum", "right_drawer_width::", "240",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadRightDrawerWidth(), 240); }},
        {"drawer width with white space and an exponent", "right_drawer_width::", " 3.5e2 ",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadRightDrawerWidth(), 350); }},
        {"drawer width narrower than a drawer", "right_drawer_width::", "239",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadRightDrawerWidth(), std::nullopt); }},
        {"drawer width garbled", "right_drawer_width::", "wide",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadRightDrawerWidth(), std::nullopt); }},
        {"drawer width not finite", "right_drawer_width::", "inf",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadRightDrawerWidth(), std::nullopt); }},
        {"drawer width beyond any screen", "right_drawer_width::", "1e9",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadRightDrawerWidth(), std::nullopt); }},
        {"pane lines: tab first, no tab, too low, garbled, a repeated label",
         "pane_heights::", "\t120\nRSI 14 120\nMFI 14\t59\nATR 14\tabc\nRSI 14\t100\nMACD\t60\nRSI 14\t140\n\n",
         [](const WindowLayoutStore& s) {
             // The first line has no label, the second no tab, the third a height of 59 below the
             // minimum and the fourth no number. "RSI 14" comes twice: it keeps its first place
             // and takes its last height, so 140 stands before MACD's 60. The blank lines at the
             // end are skipped.
             EXPECT_EQ(s.ReadPaneHeights(), (Panes{{"RSI 14", 140}, {"MACD", 60}}));
         }},
        {"a pane label may hold spaces and bars", "pane_heights::", "Tide 9|12|3\t200",
         [](const WindowLayoutStore& s) {
             // Only the tab splits a pane line. The bars that separate a chart's parts have no
             // meaning here.
             EXPECT_EQ(s.ReadPaneHeights(), (Panes{{"Tide 9|12|3", 200}}));
         }},
        {"a pane height beyond any screen", "pane_heights::", "RSI 14\t99999",
         [](const WindowLayoutStore& s) { EXPECT_TRUE(s.ReadPaneHeights().empty()); }},
        {"each drawer name", "right_drawer::", "history",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadRightDrawer(), 5); }},
        {"a drawer name in another case", "right_drawer::", "Backtest",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadRightDrawer(), 0); }},
        {"an unknown drawer", "right_drawer::", "settings",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadRightDrawer(), 0); }},
        {"a tab", "bottom_tab::", "returns",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadBottomTab(), "returns"); }},
        {"an unknown tab", "bottom_tab::", "tools",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadBottomTab(), std::nullopt); }},
        {"a tab in another case", "bottom_tab::", "Stats",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadBottomTab(), std::nullopt); }},
        {"panel min", "bottom_panel_state::", "min",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadPanelSizeState(), 1); }},
        {"panel max", "bottom_panel_state::", "max",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadPanelSizeState(), 2); }},
        {"panel anything else", "bottom_panel_state::", "MAX",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadPanelSizeState(), 0); }},
        {"last chart", "last_chart::", "Kraken|ETHUSD|Spot|4h",
         [](const WindowLayoutStore& s) {
             ExpectChart(s.ReadLastChart(AccountA), TavlinExchange::Kraken, "ETHUSD", TavlinMarket::Spot, "4h");
         }},
        {"last chart by the month", "last_chart::", "Binance|ETHUSDT|Futures|1M",
         [](const WindowLayoutStore& s) {
             ExpectChart(s.ReadLastChart(AccountA), TavlinExchange::Binance, "ETHUSDT", TavlinMarket::Futures, "1M");
         }},
        {"last chart of three parts", "last_chart::", "Kraken|ETHUSD|Spot",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadLastChart(AccountA), std::nullopt); }},
        {"last chart of five parts", "last_chart::", "Kraken|ETHUSD|Spot|4h|",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadLastChart(AccountA), std::nullopt); }},
        {"last chart with an unknown timeframe", "last_chart::", "Kraken|ETHUSD|Spot|7h",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadLastChart(AccountA), std::nullopt); }},
        {"last chart with a wire name for the exchange", "last_chart::", "kraken|ETHUSD|Spot|4h",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadLastChart(AccountA), std::nullopt); }},
        {"last chart with a market number", "last_chart::", "Kraken|ETHUSD|0|4h",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadLastChart(AccountA), std::nullopt); }},
        {"last chart in the old order", "last_chart::", "Kraken|ETHUSD|4h|Spot",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadLastChart(AccountA), std::nullopt); }},
        {"last chart without a symbol", "last_chart::", "Kraken||Spot|4h",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadLastChart(AccountA), std::nullopt); }},
        {"a loaded strategy", "loaded_strategy::", "strategy-7",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadLoadedStrategy(AccountA), "strategy-7"); }},
        {"no loaded strategy", "loaded_strategy::", "",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadLoadedStrategy(AccountA), std::nullopt); }},
        {"a loaded portfolio", "loaded_portfolio::", "p-1",
         [](const WindowLayoutStore& s) { EXPECT_EQ(s.ReadLoadedPortfolio(AccountA), "p-1"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        InMemoryLocalStorage storage;
        WindowLayoutStore store(storage, Server);
        const std::string literal = c.Key;
        const bool perAccount = literal == "last_chart::" || literal.starts_with("loaded_");
        // The key comes from the store's own functions, so the row tests how a text is read and
        // not how a key is spelled.
        storage.Set(perAccount ? store.AccountKey(literal, AccountA) : store.ServerKey(literal), std::string(c.Stored));
        // Good values of every other key stay readable beside the bad one.
        if (literal != "right_drawer_width::") storage.Set(store.ServerKey("right_drawer_width::"), "300");
        // Each neighbour is skipped when it is the key under test, because writing it would
        // replace the row's own text.
        if (literal != "bottom_tab::") storage.Set(store.ServerKey("bottom_tab::"), "results");
        if (literal != "last_chart::") storage.Set(store.AccountKey("last_chart::", AccountA), "Kraken|SOLUSD|Spot|1h");
        c.Check(store);
        // Left out for rows about this key, whose expected value is in their own check.
        if (literal != "right_drawer_width::") {
            EXPECT_EQ(store.ReadRightDrawerWidth(), 300);
        }
        if (literal != "bottom_tab::") {
            EXPECT_EQ(store.ReadBottomTab(), "results");
        }
        if (literal != "last_chart::") {
            EXPECT_EQ(store.ReadLastChart(AccountA)->Market.Symbol, "SOLUSD");
        }
    }
}

// A read for a workspace gives a tab only when there is something to do: the stored tab must
// belong to the workspace's mode and differ from the panel already selected. Otherwise it gives
// nothing and the selection can stay.
TEST(WindowLayoutStoreTest, AStoredTabIsReopenedOnlyInItsModeAndWhenNotShownAlready) {
    struct Case {
        const char* Stored;
        int Mode;
        const char* Selected;
        std::optional<std::string> Expected;
    };
    // "trades" is given in mode 1 but not in mode 0, and "stats" is not given in mode 1. "returns"
    // is not given in mode 2. In the last row "results" belongs to mode 1 and another tab is
    // selected, so it is reopened.
    const Case cases[] = {
        {"trades", 1, "results", "trades"},
        {"trades", 0, "stats", std::nullopt},  // the chart statistics mode has no trades
        {"stats", 1, "results", std::nullopt},
        {"stats", 0, "stats", std::nullopt},  // already shown
        {"returns", 2, "portfolio", std::nullopt},
        {"results", 1, "trades", "results"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Stored) + " in mode " + std::to_string(c.Mode));
        InMemoryLocalStorage storage;
        WindowLayoutStore store(storage, Server);
        // Stored through the save, which ignores unknown tabs, so a row may only use one of the
        // remembered names.
        store.SaveBottomTab(c.Stored);
        WorkspaceState workspace;
        // The mode and the selected panel are the only fields set; the rest of the workspace keeps
        // its defaults.
        workspace.Mode = c.Mode;
        workspace.SelectedPanel = c.Selected;
        EXPECT_EQ(store.ReadBottomTabFor(workspace), c.Expected);
    }
}

// One storage holds two servers and two accounts. Charts and loaded items are separated by both,
// the drawer and pane heights by the server alone.
TEST(WindowLayoutStoreTest, TwoAccountsOnOneServerShareTheLayoutButNotTheirCharts) {
    InMemoryLocalStorage storage;
    WindowLayoutStore here(storage, Server);
    WindowLayoutStore there(storage, "http://127.0.0.1:5080");
    const ChartMarket eth{TavlinExchange::Kraken, "ETHUSD", TavlinMarket::Spot};
    const ChartMarket sol{TavlinExchange::Kraken, "SOLUSD", TavlinMarket::Spot};
    here.SaveLastChart(AccountA, eth, TavlinTimeframe::FourHours());
    here.SaveLoadedStrategy(AccountA, "a-strategy");
    here.SaveLoadedPortfolio(AccountA, "a-portfolio");
    // These two calls take no account, which is why the second account sees the same drawer and
    // panes.
    here.SaveRightDrawer(3);
    here.SavePaneHeights({{"RSI 14", 150}});
    // The same account as above with a different chart, to show that the server is part of an
    // account's key too.
    there.SaveLastChart(AccountA, sol, TavlinTimeframe::OneHour());

    EXPECT_EQ(here.AccountKey("last_chart::", AccountA),
              "last_chart::" + Server + "::0f8fad5b-d9cb-469f-a165-70867728950e");
    // The second account on this server: its own chart and items, the shared layout.
    EXPECT_EQ(here.ReadLastChart(AccountB), std::nullopt);
    // The first account's strategy is stored by now, so an empty result shows that it does not
    // leak into the second account.
    EXPECT_EQ(here.ReadLoadedStrategy(AccountB), std::nullopt);
    EXPECT_EQ(here.ReadLoadedPortfolio(AccountB), std::nullopt);
    EXPECT_EQ(here.ReadRightDrawer(), 3);
    EXPECT_EQ(here.ReadPaneHeights(), (Panes{{"RSI 14", 150}}));
    // Written after the first account's chart and read back together with it, so an overwrite
    // through a shared key would show in either comparison.
    here.SaveLastChart(AccountB, sol, TavlinTimeframe::OneDay());
    EXPECT_EQ(here.ReadLastChart(AccountA), (Chart{eth, TavlinTimeframe::FourHours()}));
    EXPECT_EQ(here.ReadLastChart(AccountB), (Chart{sol, TavlinTimeframe::OneDay()}));
    EXPECT_EQ(here.ReadLoadedStrategy(AccountA), "a-strategy");
    EXPECT_EQ(here.ReadLoadedPortfolio(AccountA), "a-portfolio");

    // The same account on another server keeps another chart and no layout of this server's.
    EXPECT_EQ(there.ReadLastChart(AccountA), (Chart{sol, TavlinTimeframe::OneHour()}));
    EXPECT_EQ(there.ReadLoadedStrategy(AccountA), std::nullopt);
    // Drawer 3 was saved for the other server. Here the key is missing, which reads as 0, no
    // drawer.
    EXPECT_EQ(there.ReadRightDrawer(), 0);
    EXPECT_TRUE(there.ReadPaneHeights().empty());
}

TEST(WindowLayoutStoreTest, TheNewKeysSurviveAFailingStore) {
    // Derives from the storage interface directly, so the store has no working storage behind it
    // to fall back on.
    class Broken : public ILocalStorageService {
    public:
        void Set(const std::string&, const std::optional<std::string>&) override {
            throw std::runtime_error("disk full");
        }
        std::string Get(const std::string&, const std::string&) const override {
            throw std::runtime_error("database is locked");
        }
    } broken;
    auto [log, logger] = CapturedLog::Make("MainWindow");
    WindowLayoutStore store(broken, Server, logger);
    EXPECT_NO_THROW(store.SaveRightDrawerWidth(400));
    EXPECT_NO_THROW(store.SavePaneHeights({{"RSI 14", 100}}));
    EXPECT_NO_THROW(store.SaveRightDrawer(1));
    // Has to be a remembered tab. An unknown one would be dropped before reaching the storage, and
    // the count of warnings would be one short.
    EXPECT_NO_THROW(store.SaveBottomTab("stats"));
    EXPECT_NO_THROW(store.SavePanelSizeState(1));
    // An empty chart market is enough here, since the save still reaches the storage and fails
    // there.
    EXPECT_NO_THROW(store.SaveLastChart(AccountA, {}, TavlinTimeframe::OneDay()));
    EXPECT_NO_THROW(store.SaveLoadedStrategy(AccountA, "s"));
    EXPECT_NO_THROW(store.SaveLoadedPortfolio(AccountA, "p"));
    // One warning for each of the eight saves, so no save fails silently and none is tried twice
    // with a second warning.
    EXPECT_EQ(log->Count(LogLevel::Warning, "could not store"), 8u);
    EXPECT_EQ(store.ReadRightDrawerWidth(), std::nullopt);
    EXPECT_TRUE(store.ReadPaneHeights().empty());
    // The drawer and the panel state have no empty value, so a failed read gives 0: no drawer, and
    // a panel of normal size.
    EXPECT_EQ(store.ReadRightDrawer(), 0);
    EXPECT_EQ(store.ReadBottomTab(), std::nullopt);
    EXPECT_EQ(store.ReadPanelSizeState(), 0);
    // Account keys fail in the same way as server keys: the error stays inside the store and the
    // caller sees no stored chart.
    EXPECT_EQ(store.ReadLastChart(AccountA), std::nullopt);
    EXPECT_EQ(store.ReadLoadedStrategy(AccountA), std::nullopt);
    EXPECT_EQ(store.ReadLoadedPortfolio(AccountA), std::nullopt);
    // Each of the eight reads logs its own warning, so a failure is not remembered to skip later
    // reads.
    EXPECT_EQ(log->Count(LogLevel::Warning, "could not read"), 8u);
}

}  // namespace
}  // namespace tavlin::testing
