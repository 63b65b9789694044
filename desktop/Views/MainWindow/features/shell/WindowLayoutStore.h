#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api_contracts/values/Uuid.h"
#include "client_core/candles/ChartSeries.h"
#include "client_core/logging/Logger.h"
#include "core/market/TavlinTimeframe.h"

namespace tavlin {

class ILocalStorageService;
class WorkspaceState;

// The window's layout as the device's key-value store keeps it, per server (and, for the last chart and
// the loaded strategy and portfolio, per account on that server): every key, the text form of every
// value, and what a missing, malformed, out-of-range or unreadable value reads as. Each value is judged
// on its own, so one bad value never costs the others. A failed write or read is logged and leaves the
// layout as it was; nothing here throws.
class WindowLayoutStore {
public:
    // Library sections, in the order their values are stored: watchlist, strategies, portfolios, discovery.
    static constexpr int SectionCount = 4;
    // Narrower than this the library cannot be, so a smaller stored width is not one the user dragged to.
    static constexpr double MinimumLibraryWidth = 170;
    // Stored sizes beyond this are not a layout anyone dragged to; they are skipped like other bad values.
    static constexpr double LargestStoredSize = 10000;
    // The right drawer opens at least this wide; lower panes are at least this tall.
    static constexpr double MinimumRightDrawerWidth = 240;
    static constexpr double MinimumPaneHeight = 60;
    // The bottom panel's tabs that are remembered.
    static constexpr std::array<std::string_view, 4> BottomTabNames{"stats", "results", "trades", "returns"};

    // Per section: collapsed, expanded, or not named by the stored value.
    using SectionFlags = std::array<std::optional<bool>, SectionCount>;
    // Per section: the stored star height, or none where the stored part is not a usable height.
    using SectionHeights = std::array<std::optional<double>, SectionCount>;
    // Lower pane heights by pane label, in the order they are stored.
    using PaneHeights = std::vector<std::pair<std::string, double>>;
    // A chart as the last-chart key keeps it.
    struct StoredChart {
        ChartMarket Market;
        TavlinTimeframe Timeframe;
        bool operator==(const StoredChart&) const = default;
    };

    // `apiBase` is the server address exactly as the program read it; every key ends with it.
    WindowLayoutStore(ILocalStorageService& store, std::string apiBase, Logger log = {});

    // A server-scoped key: the literal (ending "::") followed by the server address.
    std::string ServerKey(std::string_view literal) const;
    // An account-scoped key: the server-scoped key, "::" and the account's dashed id.
    std::string AccountKey(std::string_view literal, const Uuid& account) const;

    // "library_open::": "1" or "0". Only exactly "0" reads as closed.
    void SaveLibraryOpen(bool open);
    bool LibraryClosed() const;

    // "library_collapsed::": "watch=", "strategy=", "discovery=" and, when it has a value, "portfolio=", each
    // with 1 (collapsed) or 0, joined by "," in that order. A watchlist, strategies or discovery entry
    // without a value is written as expanded. Reading keeps the entries of one "=" whose value is "1"
    // (collapsed) or anything else (expanded); a name given twice takes its last value.
    void SaveCollapsedSections(const SectionFlags& collapsed);
    SectionFlags ReadCollapsedSections() const;

    // "library_sections::": the four star heights with at most one decimal ("0.#"), joined by ",".
    // Reading gives nothing unless there are exactly four parts; a part that is not a number above 0 and
    // at most LargestStoredSize has no height.
    void SaveSectionHeights(const std::array<double, SectionCount>& heights);
    std::optional<SectionHeights> ReadSectionHeights() const;

    // "library_width::": the width in DIPs as a whole number. Reading gives only a width between
    // MinimumLibraryWidth and LargestStoredSize.
    void SaveLibraryWidth(double width);
    std::optional<double> ReadLibraryWidth() const;

    // "right_drawer_width::": as the library width, read only from MinimumRightDrawerWidth up.
    void SaveRightDrawerWidth(double width);
    std::optional<double> ReadRightDrawerWidth() const;

    // "pane_heights::": one line per pane, its label, a tab and the height as a whole number, lines joined
    // by line feeds. Labels that are empty or hold a tab or line feed cannot be read back and are not
    // written. Reading skips lines without a tab after the first character and heights below
    // MinimumPaneHeight (or above LargestStoredSize); a label given twice takes its last height.
    void SavePaneHeights(const PaneHeights& heights);
    PaneHeights ReadPaneHeights() const;

    // "right_drawer::": the open drawer's name ("backtest", "research", "portfolio", "discovery",
    // "history" for the drawer states 1 to 5), or "" for none. Reading gives the state; anything else is 0.
    void SaveRightDrawer(int drawerState);
    int ReadRightDrawer() const;
    static std::string_view DrawerName(int drawerState);

    // "bottom_tab::": one of BottomTabNames; other names are not stored and not read.
    void SaveBottomTab(std::string_view tab);
    std::optional<std::string> ReadBottomTab() const;
    // The stored tab to select again: one that belongs to the panel's mode and is not selected already.
    std::optional<std::string> ReadBottomTabFor(const WorkspaceState& workspace) const;

    // "bottom_panel_state::": "min", "max" or "normal". Only exactly "min" or "max" read as other than
    // normal (0); 1 minimised, 2 maximised.
    void SavePanelSizeState(int panelSize);
    int ReadPanelSizeState() const;

    // "last_chart::" of the account: the exchange's member name, the symbol, the market's member name and
    // the timeframe code joined by "|" (Kraken|BTCUSD|Spot|1d). Reading needs exactly four parts, member
    // names in their exact case, a symbol and a known timeframe; anything else is no last chart.
    void SaveLastChart(const Uuid& account, const ChartMarket& market, const TavlinTimeframe& timeframe);
    std::optional<StoredChart> ReadLastChart(const Uuid& account) const;

    // "loaded_strategy::" and "loaded_portfolio::" of the account: the loaded item's id, or "" for none.
    void SaveLoadedStrategy(const Uuid& account, const std::optional<std::string>& id);
    std::optional<std::string> ReadLoadedStrategy(const Uuid& account) const;
    void SaveLoadedPortfolio(const Uuid& account, const std::optional<std::string>& id);
    std::optional<std::string> ReadLoadedPortfolio(const Uuid& account) const;

private:
    void StoreKey(const std::string& key, const std::string& value);
    std::string ReadKey(const std::string& key) const;
    void Store(std::string_view literal, const std::string& value);
    std::string Read(std::string_view literal) const;

    ILocalStorageService& store_;
    std::string apiBase_;
    Logger log_;
};

}  // namespace tavlin
